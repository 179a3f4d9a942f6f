// The messages of the status codes every library operation returns.
#pragma once

#include "wire/OrvStatusCodes.h"

// The message of a status code; never null. Codes without a row of their own
// get "Unknown Status.".
const char *GetErrorString(unsigned long code);
