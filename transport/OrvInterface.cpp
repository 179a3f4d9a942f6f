/*
 * Default lock hooks of the abstract transport, which take no lock, and the positive-only time-out
 * setter.
 */
#include "transport/OrvInterface.h"

OrvInterface::~OrvInterface() = default;

bool OrvInterface::requirelock()
{
    return true;
}

void OrvInterface::releaselock() {}

void OrvInterface::setTimeOut(int seconds)
{
    if (seconds > 0) {
        nDefaultTimeOut = seconds;
    }
}
