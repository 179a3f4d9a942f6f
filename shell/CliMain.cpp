/*
 * Starts the program: ioctl discovery, then the prompt loop when no arguments are given or else
 * the one command they form; OrvCliCompletion answers the bash completion's query.
 */
#include "shell/CliMain.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/CCLI.h"
#include "shell/CommandCatalog.h"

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

bool OrvCliCompletion(int argc, char **argv)
{
    if (argc < 2 || strcmp(argv[1], "--complete") != 0) {
        return false;
    }
    // "--complete rsf cr" gives words {"rsf"} and partial "cr"; a bare "--complete" gives no words
    // and an empty partial.
    const std::vector<std::string> words(argv + 2, argv + (argc > 2 ? argc - 1 : 2));
    const std::string partial = argc > 2 ? argv[argc - 1] : "";
    for (const std::string &word : CatalogCompletions(words, partial)) {
        printf("%s\n", word.c_str());
    }
    fflush(stdout);
    return true;
}
