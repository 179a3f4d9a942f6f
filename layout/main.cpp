/*
 * Passes the command line to OrvLayoutMain and exits with its status.
 */
#include "layout/LayoutMain.h"

int main(int argc, char **argv)
{
    return OrvLayoutMain(argc, argv);
}
