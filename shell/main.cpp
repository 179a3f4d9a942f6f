#include "shell/CliMain.h"

int main(int argc, char **argv)
{
    return OrvCliMain(argc, argv);
}
