/*
 * A trace hook that ignores its arguments and returns -1.
 */
#include "lib/OrvTrace.h"

int DbgPrint(const char *, ...)
{
    return -1;
}
