#include "transport/OrvInterface.h"

OrvInterface::~OrvInterface() = default;

void OrvInterface::requirelock() {}

void OrvInterface::releaselock() {}

void OrvInterface::setTimeOut(int seconds)
{
    if (seconds > 0) {
        nDefaultTimeOut = seconds;
    }
}
