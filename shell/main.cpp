/*
 * Entry point of orvcli: shell completion first, then the standard options, then the command
 * itself.
 */
#include "shell/CliMain.h"
#include "shell/ProgramOptions.h"

int main(int argc, char **argv)
{
    // A completion request is answered by OrvCliCompletion alone and ends the program with 0.
    if (OrvCliCompletion(argc, argv)) {
        return 0;
    }
    // A standard option handled here, such as help or version, also ends the program with 0 before
    // any command runs.
    if (OrvStandardOption(argc, argv, "orvcli", OrvCliUsage("orvcli"))) {
        return 0;
    }
    return OrvCliMain(argc, argv);
}
