// The vsf command word: volume sets. Creation is in VsfCreate.cpp,
// modification in VsfModify.cpp, the screens in VsfInfo.cpp.
#include "commands/ArraySupport.h"
#include "commands/COrvlibCLI.h"

namespace {

// Given when a sub-command receives the wrong number of words.
const char kVsfUsage[] = "Invalid Parameter. Use \"vsf -h\" For Details.";

}  // namespace

// Built once on first call, like the sys table; the dispatcher and the vsf help both read it.
std::span<const COrvlibCLI::SubCommand> COrvlibCLI::VsfSubCommands()
{
    // create and create5060 take the same options, but create5060's raid= takes a list of raid
    // sets for levels 30, 50 and 60.
    static const SubCommand subCommands[] = {
        {
            .word = "create",
            .handler = &COrvlibCLI::Exe_Vol_Create_Cmd,
            .parameters = "raid=N capacity=GB level=level [ch=N] [id=N] [lun=N] [name=text] [tag=Y|N] [cache=Y|N] "
                          "[stripe=KB] [fginit=Y|N] [gt2tb=64BIT|WIN]",
            .manual = "Create a volume set of raid level 0, 1, 3, 5 or 6 on a raid set.",
            .help = "create      Parameter: <raid=xx> <capacity=xxx> <level=<0|1|3|5|6>> [ch=<0>]\n"
                    "                       [id=<0~15>] [lun=<0~7>] [name=xxxx] [tag=<Y|N>]\n"
                    "                       [cache=<Y|N>] [stripe=<4|8|16|32|64|128>]\n"
                    "                       [fginit=<Y|N>] [gt2tb=<64BIT|WIN>]\n"
                    "            Fn: Create A VolumeSet.\n"
                    "            Ex: Create A 10.5GB Raid5 VolumeSet Named MyVol On RaidSet#1.\n"
                    "            Command: vsf create raid=1 capacity=10.5 level=5 name=MyVol[Enter]\n"
                    "            Note: The Greater Two TB Volume Support Can Be 64BitLBA or \n"
                    "                  4KByte For Windows, 64BitLBA Default.\n",
        },
        {
            .word = "create5060",
            .handler = &COrvlibCLI::Exe_Vol_Create_R5060_Cmd,
            .parameters = "raid=list capacity=GB level=level [ch=N] [id=N] [lun=N] [name=text] [tag=Y|N] [cache=Y|N] "
                          "[stripe=KB] [fginit=Y|N] [gt2tb=64BIT|WIN]",
            .manual = "Create a volume set of raid level 30, 50 or 60 spanning raid sets.",
            .help = "create5060  Parameter: <raid=xx> <capacity=xxx> <level=<30|50|60>> [ch=<0>]\n"
                    "                       [id=<0~15>] [lun=<0~7>] [name=xxxx] [tag=<Y|N>]\n"
                    "                       [cache=<Y|N>] [stripe=<4|8|16|32|64|128>]\n"
                    "                       [fginit=<Y|N>] [gt2tb=<64BIT|WIN>]\n"
                    "            Fn: Create A VolumeSet.\n"
                    "            Ex: Create A 100GB Raid50 VolumeSet Over RaidSets 1 And 2.\n"
                    "            Command: vsf create5060 raid=1,2 capacity=100 level=50 [Enter]\n"
                    "            Note: The Greater Two TB Volume Support Can Be 64BitLBA or \n"
                    "                  4KByte For Windows, 64BitLBA Default.\n",
        },
        {
            .word = "delete",
            .handler = &COrvlibCLI::Exe_Vol_Del_Cmd,
            .parameters = "vol=N",
            .manual = "Delete a volume set.",
            .help = "delete      Parameter: <vol=xx>\n"
                    "            Fn: Delete A VolumeSet.\n"
                    "            Ex: Delete VolumeSet#1.\n"
                    "            Command: vsf delete vol=1 [Enter]\n",
        },
        {
            .word = "modify",
            .handler = &COrvlibCLI::Exe_Vol_Modify_Cmd,
            .parameters =
                "vol=N [capacity=GB] [level=level] [ch=N] [id=N] [lun=N] [name=text] [tag=Y|N] [cache=Y|N] [stripe=KB]",
            .manual = "Change a volume set's capacity, level, address, name or caching.",
            .help = "modify      Parameter: <vol=xx> [capacity=xxx] [level=<0|1|3|5|6>] [ch=<0>]\n"
                    "                       [id=<0~15>] [lun=<0~7>] [name=xx] [tag=<Y|N>]\n"
                    "                       [cache=<Y|N>] [stripe=<4|8|16|32|64|128>]\n"
                    "            Fn: Modify VolumeSet.\n"
                    "            Ex: Migrate VolumeSet#1 To Raid6 And Name It MyVol.\n"
                    "            Command: vsf modify vol=1 level=6 name=MyVol [Enter]\n",
        },
        {
            .word = "check",
            .handler = &COrvlibCLI::Exe_Vol_Start_Check_Cmd,
            .parameters = "vol=N",
            .manual = "Start a consistency check.",
            .help = "check       Parameter: <vol=xx>\n"
                    "            Fn: Check Consistency Of VolumeSet.\n"
                    "            Ex: Check The Consistency Of VolumeSet#1.\n"
                    "            Command: vsf check vol=1 [Enter]\n",
        },
        {
            .word = "stopcheck",
            .handler = &COrvlibCLI::Exe_Vol_Stop_Check_Cmd,
            .parameters = "",
            .manual = "Stop the running consistency check.",
            .help = "stopcheck   Parameter: None.\n"
                    "            Fn: Stop Consistency Check.\n"
                    "            Ex: Stop The Running Consistency Check.\n"
                    "            Command: vsf stopcheck [Enter]\n",
        },
        {
            .word = "info",
            .handler = &COrvlibCLI::Exe_Vol_Info_Cmd,
            .parameters = "[vol=N]",
            .manual = "List the volume sets, or show one in detail.",
            .help = "info        Parameter: [vol=<xxx>].\n"
                    "            Fn: Display VolumeSet Info.\n"
                    "            Ex: Display The Details Of VolumeSet#1.\n"
                    "            Command: vsf info vol=1 [Enter]\n",
        },
    };
    // Static storage keeps the returned span valid for the whole run.
    return subCommands;
}

int COrvlibCLI::ExeVSFCmd(int argc, char **argv)
{
    // Const, since none of the dispatch flags are changed here.
    const CommandDispatch dispatch{"vsf", DispatchVariant::Standard, VsfSubCommands(),
                                   &COrvlibCLI::Display_Vsf_CMD_Help};
    return RunCommandDispatch(dispatch, argc, argv);
}

int COrvlibCLI::Exe_Vol_Del_Cmd(int argc, char **argv)
{
    // Exactly one word, the volume choice, is accepted.
    if (argc != 1) {
        return RefuseWithUsage(kVsfUsage);
    }
    ArrayCmd::VolumeSetChoice choice;
    // A nonzero result means the lookup has already reported its refusal, so that code is returned
    // unchanged.
    const int refused = ArrayCmd::LookUpVolumeSet(*this, argc, argv, choice);
    if (refused != 0) {
        return refused;
    }
    // A pass-through volume is refused with 1 without asking the controller; the message points to
    // the disk command.
    if (choice.record.gvsRaidLevel == GUI_LEVEL_PASSTHROUGH) {
        ErrMsg("VolumeSet Type Is PassThrough, Use \"disk delete\" Command Instead");
        return 1;
    }
    // A volume that is part of a span is refused too, and the message names the raid 30/50/60
    // volume to delete first.
    if (ArrayCmd::IsSpanPart(choice.record)) {
        ErrMsg("Please Delete Raid30/50/60 Volume First");
        return 1;
    }
    // Reached only after both refusals above, with the index narrowed to the controller's byte.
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
    // Only raid 3, 5 and 6 are accepted; every other level, including 0, 1 and the spanning
    // levels, is refused.
    if (level != GUI_LEVEL_RAID3 && level != GUI_LEVEL_RAID5 && level != GUI_LEVEL_RAID6) {
        ErrMsg("Only Raid3&5&6 Can Be Checked");
        return 1;
    }
    // A state value of 0 is taken as normal, and any other state is refused before the controller
    // is asked.
    if (choice.record.gvsState != 0) {
        ErrMsg("Volume Must Be In Normal State For Consistency Check");
        return 1;
    }
    const uint32_t status = OrvStartCheckVolume(static_cast<unsigned char>(choice.volumeSet));
    return ReportStatus(status);
}

int COrvlibCLI::Exe_Vol_Stop_Check_Cmd(int argc, char **)
{
    // Takes no words at all, because the stop call names no volume.
    if (argc != 0) {
        return RefuseWithUsage(kVsfUsage);
    }
    const uint32_t status = OrvStopCheckVolume();
    return ReportStatus(status);
}

void COrvlibCLI::Display_Vsf_CMD_Help()
{
    // Passes true as the last argument where the sys help passes false, with the same width of 79.
    PrintSubCommandHelp("vsf", VsfSubCommands(), 79, true);
}
