// The shell's start screen as the tests expect it, written once: the banner, the controller
// list lines given, and the category help.
#pragma once

#include <string>

// The tests compare this text byte for byte, including the tab after "exit" where the other lines
// use spaces.
inline const char kCategoryHelp[] = "\n"
                                    "CMD     Description\n"
                                    "==========================================================\n"
                                    "main    Show Command Categories.\n"
                                    "set     General Settings.\n"
                                    "rsf     RaidSet Functions.\n"
                                    "vsf     VolumeSet Functions.\n"
                                    "disk    Physical Drive Functions.\n"
                                    "sys     System Functions.\n"
                                    "net     Ethernet Functions.\n"
                                    "event   Event Functions.\n"
                                    "hw      Hardware Monitor Functions.\n"
                                    "mail    Mail Notification Functions.\n"
                                    "snmp    SNMP Functions.\n"
                                    "exit\tExit CLI.\n"
                                    "==========================================================\n"
                                    "Command Format: <CMD> [Sub-Command] [Parameters].\n"
                                    "Note: Use <CMD> -h or -help to get details.\n";

// Starts with the ANSI sequences that clear the screen and put the cursor at the top left. It ends
// with the heading that the controller lines follow.
inline const char kMainBanner[] = "\x1b[2J\x1b[1;1H"
                                  "Orvan RAID Controller Command Line Interface\n"
                                  "Orvan CLI, Version: 1.80A, Orvlib: 260, Date: Oct 12 2007( Linux )\n\n\n"
                                  "Controllers List\n";

// controllers: the "Controller#NN(TYPE): NAME\n" lines.
inline std::string MainScreen(const std::string &controllers, int current = 1)
{
    // The same rule is printed before the controller lines and after the current controller line.
    const std::string rule = "----------------------------------------\n";
    char currentLine[64];
    // %02d pads the number, so the default of 1 gives "Controller#01". snprintf cuts the text at
    // 64 bytes rather than overrunning.
    snprintf(currentLine, sizeof currentLine, "Current Controller: Controller#%02d\n", current);
    // The order is: banner, rule, controller lines, current controller, rule, then the category
    // help.
    return kMainBanner + rule + controllers + currentLine + rule + kCategoryHelp;
}
