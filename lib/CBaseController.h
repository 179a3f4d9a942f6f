// Layer of the per-controller object that records how the controller is reached.
#pragma once

#include "lib/COrvlibALL.h"

// Values of nSourceType, indexes into gSourceStr.
enum OrvSourceType : int {
    SOURCE_COM = 0,
    SOURCE_PCI = 1,
    SOURCE_SCSI_INBAND = 2,
    SOURCE_ETHERNET = 3,
    SOURCE_UNKNOWN = 4,
};
constexpr int SOURCE_TYPE_COUNT = 5;

// Names of the source types, shown in the controller list.
extern const char *const gSourceStr[SOURCE_TYPE_COUNT];

class CBaseController : public COrvlibALL {
public:
    CBaseController();
    ~CBaseController() override;
    // Returns true and does nothing else.
    virtual bool OnInit();

    int32_t nSourceType;
};
