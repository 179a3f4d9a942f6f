// Layer of the per-controller object that holds the volume placement helpers
// used by the command handlers; no field, no virtual operation.
#pragma once

#include "lib/CBaseController.h"

class COrvlibEx : public CBaseController {
public:
    COrvlibEx();
    ~COrvlibEx() override;
};
