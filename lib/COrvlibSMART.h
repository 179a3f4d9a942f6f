// Layer of the per-controller object that holds the S.M.A.R.T. and disk-test
// operation; it adds no virtual operation and no field.
#pragma once

#include "lib/COrvlib.h"
#include "wire/records/SmartRecords.h"

class COrvlibSMART : public COrvlib {
public:
    COrvlibSMART() = default;

    // Sends one S.M.A.R.T. or drive-test request to the drive on a channel and
    // interprets the reply by sub-function; data may be null.
    uint32_t OrvExeSMART(int subFunction, unsigned char channel, unsigned char argument, unsigned char *data);
};
