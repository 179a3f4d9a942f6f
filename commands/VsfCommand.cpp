// The vsf command word: volume sets. Creation is in VsfCreate.cpp,
// modification in VsfModify.cpp, the screens in VsfInfo.cpp.
#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"

namespace {

const char kVsfUsage[] = "Invalid Parameter. Use \"vsf -h\" For Details.";

}  // namespace

std::span<const COrvlibCLI::SubCommand> COrvlibCLI::VsfSubCommands()
{
    static const SubCommand subCommands[] = {
        {"create", &COrvlibCLI::Exe_Vol_Create_Cmd},     {"create5060", &COrvlibCLI::Exe_Vol_Create_R5060_Cmd},
        {"delete", &COrvlibCLI::Exe_Vol_Del_Cmd},        {"modify", &COrvlibCLI::Exe_Vol_Modify_Cmd},
        {"check", &COrvlibCLI::Exe_Vol_Start_Check_Cmd}, {"stopcheck", &COrvlibCLI::Exe_Vol_Stop_Check_Cmd},
        {"info", &COrvlibCLI::Exe_Vol_Info_Cmd},
    };
    return subCommands;
}

int COrvlibCLI::ExeVSFCmd(int argc, char **argv)
{
    const CommandDispatch dispatch{"vsf", DispatchVariant::Standard, VsfSubCommands(),
                                   &COrvlibCLI::Display_Vsf_CMD_Help};
    return RunCommandDispatch(dispatch, argc, argv);
}

int COrvlibCLI::Exe_Vol_Del_Cmd(int argc, char **argv)
{
    if (argc != 1) {
        return RefuseWithUsage(kVsfUsage);
    }
    ArrayCmd::VolumeSetChoice choice;
    const int refused = ArrayCmd::LookUpVolumeSet(*this, argc, argv, choice);
    if (refused != 0) {
        return refused;
    }
    if (choice.record.gvsRaidLevel == GUI_LEVEL_PASSTHROUGH) {
        ErrMsg("VolumeSet Type Is PassThrough, Use \"disk delete\" Command Instead");
        return 1;
    }
    if (ArrayCmd::IsSpanPart(choice.record)) {
        ErrMsg("Please Delete Raid30/50/60 Volume First");
        return 1;
    }
    const uint32_t status = OrvDelVolSet(static_cast<unsigned char>(choice.volumeSet));
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Vol_Start_Check_Cmd(int argc, char **argv)
{
    if (argc != 1) {
        return RefuseWithUsage(kVsfUsage);
    }
    ArrayCmd::VolumeSetChoice choice;
    const int refused = ArrayCmd::LookUpVolumeSet(*this, argc, argv, choice);
    if (refused != 0) {
        return refused;
    }
    const uint8_t level = choice.record.gvsRaidLevel;
    if (level != GUI_LEVEL_RAID3 && level != GUI_LEVEL_RAID5 && level != GUI_LEVEL_RAID6) {
        ErrMsg("Only Raid3&5&6 Can Be Checked");
        return 1;
    }
    if (choice.record.gvsState != 0) {
        ErrMsg("Volume Must Be In Normal State For Consistency Check");
        return 1;
    }
    const uint32_t status = OrvStartCheckVolume(static_cast<unsigned char>(choice.volumeSet));
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Vol_Stop_Check_Cmd(int argc, char **)
{
    if (argc != 0) {
        return RefuseWithUsage(kVsfUsage);
    }
    const uint32_t status = OrvStopCheckVolume();
    return ReportStatus(status);
}

void COrvlibCLI::Display_Vsf_CMD_Help()
{
    static const char *const lines[] = {
        "\n",
        "Sub-Command & Parameters Of [ vsf ]\n",
        "Sub-Command Description\n",
        "===============================================================================\n",
        "\n",
        "create      Parameter: <raid=xx> <capacity=xxx> <level=<0|1|3|5|6>> [ch=<0>]\n",
        "                       [id=<0~15>] [lun=<0~7>] [name=xxxx] [tag=<Y|N>]\n",
        "                       [cache=<Y|N>] [stripe=<4|8|16|32|64|128>]\n",
        "                       [fginit=<Y|N>] [gt2tb=<64BIT|WIN>]\n",
        "            Fn: Create A VolumeSet.\n",
        "            Ex: Create A 10.5GB Raid5 VolumeSet Named MyVol On RaidSet#1.\n",
        "            Command: vsf create raid=1 capacity=10.5 level=5 name=MyVol[Enter]\n",
        "            Note: The Greater Two TB Volume Support Can Be 64BitLBA or \n",
        "                  4KByte For Windows, 64BitLBA Default.\n",
        "\n",
        "create5060  Parameter: <raid=xx> <capacity=xxx> <level=<30|50|60>> [ch=<0>]\n",
        "                       [id=<0~15>] [lun=<0~7>] [name=xxxx] [tag=<Y|N>]\n",
        "                       [cache=<Y|N>] [stripe=<4|8|16|32|64|128>]\n",
        "                       [fginit=<Y|N>] [gt2tb=<64BIT|WIN>]\n",
        "            Fn: Create A VolumeSet.\n",
        "            Ex: Create A 100GB Raid50 VolumeSet Over RaidSets 1 And 2.\n",
        "            Command: vsf create5060 raid=1,2 capacity=100 level=50 [Enter]\n",
        "            Note: The Greater Two TB Volume Support Can Be 64BitLBA or \n",
        "                  4KByte For Windows, 64BitLBA Default.\n",
        "\n",
        "delete      Parameter: <vol=xx>\n",
        "            Fn: Delete A VolumeSet.\n",
        "            Ex: Delete VolumeSet#1.\n",
        "            Command: vsf delete vol=1 [Enter]\n",
        "\n",
        "modify      Parameter: <vol=xx> [capacity=xxx] [level=<0|1|3|5|6>] [ch=<0>]\n",
        "                       [id=<0~15>] [lun=<0~7>] [name=xx] [tag=<Y|N>]\n",
        "                       [cache=<Y|N>] [stripe=<4|8|16|32|64|128>]\n",
        "            Fn: Modify VolumeSet.\n",
        "            Ex: Migrate VolumeSet#1 To Raid6 And Name It MyVol.\n",
        "            Command: vsf modify vol=1 level=6 name=MyVol [Enter]\n",
        "\n",
        "check       Parameter: <vol=xx>\n",
        "            Fn: Check Consistency Of VolumeSet.\n",
        "            Ex: Check The Consistency Of VolumeSet#1.\n",
        "            Command: vsf check vol=1 [Enter]\n",
        "\n",
        "stopcheck   Parameter: None.\n",
        "            Fn: Stop Consistency Check.\n",
        "            Ex: Stop The Running Consistency Check.\n",
        "            Command: vsf stopcheck [Enter]\n",
        "\n",
        "info        Parameter: [vol=<xxx>].\n",
        "            Fn: Display VolumeSet Info.\n",
        "            Ex: Display The Details Of VolumeSet#1.\n",
        "            Command: vsf info vol=1 [Enter]\n",
        "===============================================================================\n",
    };
    for (const char *line : lines) {
        Output("%s", line);
    }
}
