/*
 * Hands the arguments to OrvStatMain and returns its result as the exit status.
 */
#include "stat/StatMain.h"

int main(int argc, char **argv)
{
    return OrvStatMain(argc, argv);
}
