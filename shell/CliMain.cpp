#include "shell/CliMain.h"

#include <csignal>

#include "shell/CCLI.h"

int OrvCliMain(int argc, char **argv)
{
    if (g_cli.CtrlSet.DiscoveryAllDevice() > 0) {
        g_cli.nCurrentUseCtrlNumber = 0;
    }
    if (argc <= 1) {
        // The interrupt key neither ends the shell nor breaks a running command.
        signal(SIGINT, SIG_IGN);
        return g_cli.RunAsInteractiveMode(argc, argv);
    }
    return g_cli.RunAsNonInteractiveMode(argc, argv);
}
