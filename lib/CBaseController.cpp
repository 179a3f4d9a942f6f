/*
 * Defines the source type names; a controller starts with an unknown source type until discovery
 * sets it.
 */
#include "lib/CBaseController.h"

const char *const gSourceStr[SOURCE_TYPE_COUNT] = {"COM", "PCI", "SCSI-INBAND", "ETHERNET", "UNKNOWN"};

CBaseController::CBaseController() : nSourceType(SOURCE_UNKNOWN)
{
    OnInit();
}

CBaseController::~CBaseController() = default;

bool CBaseController::OnInit()
{
    return true;
}
