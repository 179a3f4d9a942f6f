/*
 * Keeps the controller's command handlers in a list keyed by their one-byte command code and
 * builds the standard table from each area's registration function. Add keeps codes unique by
 * replacing an entry with the same code, so Find's first match is the only match. Find scans
 * linearly and returns a pointer into the list.
 */
#include "sim/engine/SimCommandTable.h"

#include "sim/engine/SimArray.h"
#include "sim/engine/SimDisk.h"
#include "sim/engine/SimSnmpAgent.h"
#include "sim/engine/SimWebServer.h"

// The default change test of sSimCommand: such commands never need a login, even while a password
// is set.
bool SimNeverChanges(const sSimRequest &)
{
    return false;
}

bool SimAlwaysChanges(const sSimRequest &)
{
    return true;
}

// Adding code 0x1C twice leaves one entry holding the second command, in the first one's position.
void CSimCommandTable::Add(const sSimCommand &command)
{
    for (sSimCommand &existing : commands) {
        if (existing.code == command.code) {
            existing = command;
            return;
        }
    }
    commands.push_back(command);
}

const sSimCommand *CSimCommandTable::Find(uint8_t code) const
{
    for (const sSimCommand &command : commands) {
        if (command.code == code) {
            return &command;
        }
    }
    return nullptr;
}

// Settings with a command code of their own (SimSettingCommands.cpp).
void SimAddSettingCommands(CSimCommandTable &table);

// Because Add keeps the later of two registrations for one code, an area registered further down
// overrides any earlier area that uses the same code.
CSimCommandTable SimStandardCommands()
{
    CSimCommandTable table;
    SimAddInfoCommands(table);
    SimAddPasswordCommands(table);
    SimAddEventCommands(table);
    SimAddEventClearClockCommands(table);
    SimAddMonitorCommands(table);
    SimAddMemoryChannel(table);
    SimAddArrayCommands(table);
    SimAddVolumeCommands(table);
    SimAddPassthroughCommands(table);
    SimAddSmartCommands(table);
    SimAddSettingCommands(table);
    SimAddMaintenanceCommands(table);
    SimAddSnmpCommands(table);
    SimAddWebCommands(table);
    return table;
}
