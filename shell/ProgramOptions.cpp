/*
 * Produces the usage text of orvcli-style programs and answers the standard options: OrvCliUsage
 * builds the text around the program name it is given, and OrvStandardOption prints that text, or
 * the version, when it is the sole argument.
 */
#include "shell/ProgramOptions.h"

#include <cstdio>
#include <cstring>

#include "OrvVersion.h"

std::string OrvCliUsage(const std::string &program, const std::string &extra)
{
    // One space per character of the name: for "orvcli", the 7 spaces of "       ", 6 more and one
    // after put "[Parameters]" at column 14, under "[curctrl=" on the line above.
    const std::string indent(program.size(), ' ');
    return "Usage: " + program + "\n" +                                                                //
           "       " + program + " [curctrl=N | curctrl=ADDRESS [port=PORT]] <CMD> [Sub-Command]\n" +  //
           "       " + indent + " [Parameters]\n" +
           "\n"
           "Manages Orvan RAID controllers. With no arguments it lists the controllers it\n"
           "finds and reads commands at the prompt \"CLI> \" until \"exit\". With arguments\n"
           "it runs them as one command and exits with the command's result.\n"
           "\n"
           "  curctrl=N        the controller to use, numbered from 1 as in the controller\n"
           "                   list (also ctrl=N; default: the first one)\n"
           "  curctrl=ADDRESS  a controller reached over the network by its IPv4 address\n"
           "  port=PORT        the UDP port of that controller (default: 7890)\n"
           "  -h, --help       show this text\n"
           "  --version        show the version\n"
           "\n"
           "Commands: main set rsf vsf disk sys net event hw mail snmp exit.\n"
           "\"" +
           program + " main\" lists them and \"" + program +
           " <CMD> -h\" shows a command's sub-commands\n"
           "and parameters; the full help is the manual page orvcli(1).\n" +
           extra;
}

bool OrvStandardOption(int argc, char **argv, const char *program, const std::string &usage)
{
    // Any other count, including "-h" followed by more words, is left to the caller's normal
    // argument handling.
    if (argc != 2) {
        return false;
    }
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        fputs(usage.c_str(), stdout);
    } else if (strcmp(argv[1], "--version") == 0) {
        // The version string is the one ORV_VERSION gives at build time.
        printf("%s %s\n", program, ORV_VERSION);
    } else {
        return false;
    }
    fflush(stdout);
    return true;
}
