// The sys command word: controller-wide settings and the system screens.
#include "commands/COrvlibCLI.h"

int COrvlibCLI::ExeSYSCmd(int argc, char **argv)
{
    static const SubCommand subCommands[] = {
        {"info", &COrvlibCLI::Exe_Sys_Info_Cmd},
    };
    CommandDispatch dispatch{"sys", DispatchVariant::Standard, subCommands, &COrvlibCLI::Display_Sys_CMD_Help};
    dispatch.reportsSysInfoFailure = true;
    return RunCommandDispatch(dispatch, argc, argv);
}
