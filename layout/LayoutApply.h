// Carrying out one plan step through the library, and waiting for the
// controller's own work (initialisation, migration) where a step needs a
// volume set at rest.
#pragma once

#include <functional>
#include <string>

#include "layout/LayoutModel.h"
#include "layout/LayoutPlan.h"
#include "lib/COrvlib.h"

// Sends the step's request(s). `wanted` is the file's layout and `current`
// the controller as last read. Returns the library status (0 done).
uint32_t LayoutExecuteStep(COrvlib &lib, const CLayoutStep &step, const CLayout &wanted, const CLayout &current);

// Waits while a volume set the step works on has running work. progress is
// called with a line to show (empty when the wait ends). Returns 0, or the
// status of a read that failed.
uint32_t LayoutWaitForStep(COrvlib &lib, const CLayoutStep &step, const CLayout &current,
                           const std::function<void(const std::string &)> &progress);

// The first free SCSI address at or after the wanted one (unset parts from
// 0), as the commands choose one: channels 0 and 1, ID 0 to 15, LUN 0 to 7;
// a volume set on channel 2 answers on both channels.
void LayoutFreeAddress(const CLayout &current, std::optional<int> channel, std::optional<int> id,
                       std::optional<int> lun, int &outChannel, int &outId, int &outLun);
