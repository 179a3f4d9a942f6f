// Layer of the per-controller object that holds the S.M.A.R.T. and disk-test
// operation; it adds no virtual operation and no field.
#pragma once

#include "lib/COrvlib.h"

class COrvlibSMART : public COrvlib {
public:
    COrvlibSMART() = default;
};
