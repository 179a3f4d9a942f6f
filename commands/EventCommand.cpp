// The event command word: lists and clears the controller's event log.
#include "commands/COrvlibCLI.h"
#include "lib/OrvEventText.h"

namespace {

// Turns the event subcommands into controller calls. ExeEVENTCmd hands the word after "event" to
// the shared dispatcher, along with the table from EventSubCommands. The info handler stamps the
// host time, asks for the event count, then fetches each event and prints it as a row of a table
// ruled above and below by kEventRule. The clear handler makes one library call. Both handlers end
// by passing the last library status to ReportStatus, and its result becomes the command's return
// value.
const char kEventRule[] = "===============================================================================\n";  // 79

}  // namespace

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::EventSubCommands()
{
    // The table is static, so it outlives each call and the returned span never dangles; dispatch
    // and help both read this same array.
    static const SubCommand subCommands[] = {
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_Event_Info_Cmd,
            .parameters = "",
            .manual = "Show the controller's events.",
            .help = "info        Parameter: None.\n"
                    "            Fn: Display System Events.\n"
                    "            Command: event info [Enter]\n",
        },
        {
            .word = "clear",
            .handler = &COrvlibCLI::Exe_Event_Clear_Cmd,
            .parameters = "",
            .manual = "Clear the event log.",
            .help = "clear       Parameter: None.\n"
                    "            Fn: Clear System Events.\n"
                    "            Command: event clear [Enter]\n",
        },
    };
    return subCommands;
}

int COrvlibCLI::ExeEVENTCmd(int argc, char **argv)
{
    const CommandDispatch dispatch{"event", DispatchVariant::SingleWord, EventSubCommands(),
                                   &COrvlibCLI::Display_Event_CMD_Help};
    return RunCommandDispatch(dispatch, argc, argv);
}

int COrvlibCLI::Exe_Event_Info_Cmd(int, char **)
{
    // Events recorded from now on carry the host's time.
    uint32_t status = OrvSetTime();
    int count = 0;
    // If setting the time fails, the page read is skipped and count stays 0, so nothing is listed
    // and that failing status is the one reported.
    if (status == ORV_SUCCESS) {
        status = OrvGetReqEventPage(0, &count);
    }
    if (status == ORV_SUCCESS && count > 0) {
        const sSYSTEM_INFO &info = GetCachedSysInfo();
        // Both flags come from the cached system information and are used only to steer how
        // OrvEventName and OrvEventDevice render each event.
        const bool sas = info.gsiControllerType == ORV_CONTROLLER_SAS;
        const bool scsiHost = info.gsiScsiHost != 0;
        // The whole log is always fetched, empty slots included: the table is
        // opened by its first event, so an empty log shows only the status.
        bool opened = false;
        for (int i = 0; i < count; ++i) {
            sEVET_DATA event;
            if (!OrvGetEventObject(i, &event)) {
                continue;
            }
            const char *name = OrvEventName(event, scsiHost);
            if (name == nullptr) {
                continue;  // category 0 or one the listing does not know
            }
            char time[64];
            char device[64];
            OrvFormatEventTime(event.evTime, time, sizeof(time));
            OrvEventDevice(event, sas, device, sizeof(device));
            MaskControls(device);
            if (!opened) {
                Output("Date-Time               Device              Event Type\t       \n");
                Output("%s", kEventRule);
                opened = true;
            }
            // The widths 24 and 20 match the header: "Date-Time" plus 15 spaces spans 24 columns,
            // and "Device" plus 14 spaces spans 20.
            Output("%-24s", time);
            Output("%-20s%s\n", device, name);
        }
        if (opened) {
            Output("%s", kEventRule);
        }
    }
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Event_Clear_Cmd(int, char **)
{
    const uint32_t status = OrvClearEvent();
    return ReportStatus(status);
}

void COrvlibCLI::Display_Event_CMD_Help()
{
    PrintSubCommandHelp("event", EventSubCommands(), 60, false);
}
