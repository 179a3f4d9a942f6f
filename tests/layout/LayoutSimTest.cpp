// orvlayout in-process against simulated controllers behind the simulated
// kernel driver, on a virtual clock: export of one controller applied to a
// second one from its factory profile gives the same screens; a second apply
// sends no changing request; an apply cut short by a controller that stops
// answering or loses replies is finished by a clean one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/LayoutMain.h"
#include "shell/CCLI.h"
#include "sim/store/SimState.h"
#include "tests/e2e/SimHolding.h"
#include "tests/layout/LayoutProfileChanges.h"
#include "tests/sim/SimHostSupport.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/ScratchDir.h"

namespace {

struct LayoutRun {
    int status = -1;
    std::string out;
    std::string err;
};

LayoutRun Layout(std::vector<std::string> args)
{
    args.insert(args.begin(), "orvlayout");
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    LayoutRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = OrvLayoutMain(static_cast<int>(argv.size()), argv.data());
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

// orvcli's one-command run on controller number (from 1); returns the screen.
std::string Cli(int controller, std::vector<std::string> words, int *status = nullptr)
{
    CCLI shell;
    shell.CtrlSet.DiscoveryAllDevice();
    shell.nCurrentUseCtrlNumber = controller - 1;
    words.insert(words.begin(), "orvcli");
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    OutputCapture capture;
    const int result = shell.RunAsNonInteractiveMode(static_cast<int>(argv.size()), argv.data());
    if (status != nullptr) {
        *status = result;
    }
    return capture.Text();
}

// Counts the requests a controller receives that change it, by the command
// table's own judgement, standing in front of every handler.
struct ChangeLog {
    CSimCommandTable original;
    std::vector<uint8_t> changes;
};
ChangeLog *gChanges = nullptr;

void LoggedHandler(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    const sSimCommand *command = gChanges->original.Find(request.command);
    if (command->changes(request)) {
        gChanges->changes.push_back(request.command);
    }
    command->handler(model, request, response);
}

class ChangeLogScope {
public:
    explicit ChangeLogScope(CSimEngine &engine) : engine(engine)
    {
        log.original = engine.Commands();
        for (int code = 0; code < 256; ++code) {
            if (const sSimCommand *command = log.original.Find(static_cast<uint8_t>(code))) {
                sSimCommand logged = *command;
                logged.handler = LoggedHandler;
                engine.Commands().Add(logged);
            }
        }
        gChanges = &log;
    }
    ~ChangeLogScope()
    {
        engine.Commands() = log.original;
        gChanges = nullptr;
    }
    ChangeLogScope(const ChangeLogScope &) = delete;
    ChangeLogScope &operator=(const ChangeLogScope &) = delete;
    CSimEngine &engine;
    ChangeLog log;
};

class LayoutRoundTrip : public ::testing::TestWithParam<LayoutProfileCase> {};

TEST_P(LayoutRoundTrip, ExportAppliedToAFactoryControllerGivesTheSameScreens)
{
    const LayoutProfileCase &c = GetParam();
    CSimHostBench bench;
    COrvHostScope scope{bench.host};
    bench.AddDriverController("ORV-9001", {}, c.profile);
    bench.AddDriverController("ORV-9001", {}, c.profile);
    for (const std::vector<std::string> &words : c.changes) {
        int status = -1;
        const std::string screen = Cli(1, words, &status);
        ASSERT_EQ(status, 0) << screen;
    }
    const ScratchDir folder("orvlayout-test");
    const std::string file = folder.File("layout.ini");
    LayoutRun run = Layout({"--ctrl", "1", "export", "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Layout({"--ctrl", "2", "apply", file});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(run.out.empty());

    for (const std::vector<std::string> &screen : std::vector<std::vector<std::string>>{{"rsf", "info"},
                                                                                        {"vsf", "info"},
                                                                                        {"disk", "info"},
                                                                                        {"sys", "showcfg"},
                                                                                        {"net", "info"},
                                                                                        {"mail", "info"},
                                                                                        {"snmp", "info"}}) {
        EXPECT_EQ(WithoutProgress(Cli(2, screen)), WithoutProgress(Cli(1, screen))) << screen[0] << " " << screen[1];
    }
    for (const char *controller : {"1", "2"}) {
        run = Layout({"--ctrl", controller, "plan", file});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
    }

    ChangeLogScope changes(bench.units[1]->Engine());
    run = Layout({"--ctrl", "2", "apply", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(changes.log.changes.empty()) << "command 0x" << std::hex << int(changes.log.changes[0]);
}

INSTANTIATE_TEST_SUITE_P(Profiles, LayoutRoundTrip, ::testing::ValuesIn(kLayoutProfileCases),
                         [](const auto &info) { return std::string(info.param.label); });

// A full layout for the sata profile: two raid sets with volume sets, hot
// spares, a pass-through disk and settings.
const char kFullLayout[] = R"([raidset "Raid Set # 000"]
drv=1,2,3,4
[raidset "Fast"]
drv=6,7
[hotspares]
drv=8
[volume "Volume Set # 000"]
raid=Raid Set # 000
level=5
capacity=300
cache=N
[volume "Data"]
raid=Raid Set # 000
level=6
capacity=20
[volume "Scratch"]
raid=Fast
level=0
capacity=30
stripe=128
[passthrough 5]
lun=3
[system]
beeper=1
changept=1
[snmp]
community=ops
location=Hall 2
[mail]
sender_name=ops
sender_addr=ops@example.com
)";

// What the faults leave is finished by a clean apply, which reaches the file
// and changes nothing the file does not name.
TEST(LayoutFaults, CleanApplyAfterAFaultConverges)
{
    struct FaultCase {
        const char *name;
        sSimFaultOptions faults;
    };
    std::vector<FaultCase> cases;
    for (const uint64_t after : {3, 40, 60, 80, 100, 120, 140}) {
        FaultCase c{"silent", {}};
        c.faults.silentAfter = after;
        cases.push_back(c);
    }
    for (const uint32_t every : {7, 23, 61}) {
        FaultCase c{"drop", {}};
        c.faults.dropEvery = every;
        cases.push_back(c);
    }
    const ScratchDir folder("orvlayout-test");
    const std::string file = folder.Write("full.ini", kFullLayout);
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.faults.silentAfter.value_or(c.faults.dropEvery)));
        std::string faulted;
        {
            CSimHostBench bench;
            COrvHostScope scope{bench.host};
            bench.AddDriverController("ORV-9001", c.faults, "sata");
            Layout({"apply", file});
            faulted = SimStateBytes(bench.units[0]->Model());
        }
        CSimHostBench bench;
        COrvHostScope scope{bench.host};
        bench.AddDriverController("ORV-9001", {}, "sata");
        std::string error;
        ASSERT_TRUE(SimStateFromBytes(faulted, bench.units[0]->Model(), error)) << error;
        // The file leaves the mail recipients alone.
        Cli(1, {"mail", "mailto2", "name=night", "addr=night@example.com"});
        const LayoutRun run = Layout({"apply", file});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const LayoutRun plan = Layout({"plan", file});
        EXPECT_EQ(plan.status, 0) << plan.out << plan.err;
        const std::string mail = Cli(1, {"mail", "info"});
        EXPECT_NE(mail.find("  MailTo Name2              : night\n  MailTo Address2           : night@example.com\n"),
                  std::string::npos)
            << mail;
    }
}

// A refused step ends the apply: what came before it is done, what comes
// after it is not, and the status line is the controller's.
TEST(LayoutFaults, RefusedStepStopsTheApply)
{
    const ScratchDir folder("orvlayout-test");
    const std::string file = folder.Write("f.ini", "[raidset \"Fast\"]\ndrv=6,7\n[volume \"V\"]\nraid=Fast\nlevel=0\n"
                                                   "capacity=10\n[system]\nbeeper=1\n");
    sSimFaultOptions faults;
    faults.forcedStatus[ORV_CMD_CREATE_VOLSET] = GUI_NO_DISK_SPACE;
    CSimHostBench bench;
    COrvHostScope scope{bench.host};
    bench.AddDriverController("ORV-9001", faults, "sata");
    const LayoutRun run = Layout({"apply", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "+ create raid set \"Fast\": drives 6,7\n"
                       "refused: + create volume \"V\" on raid set \"Fast\": Raid0, 10 GB, stripe 64 KB "
                       "[long-running: initialization]\n"
                       "GuiErrMsg<0x4B>: No Disk Space.\n"
                       "not done: ~ system beeper: 2 -> 1\n");
}

// Steps that need a volume set at rest wait for the controller's work: the
// expansion migrates the volume set, whose change then waits for the
// migration to end (on the virtual clock, at once).
TEST(LayoutWaits, ChangeAfterExpansionWaitsForTheMigration)
{
    const ScratchDir folder("orvlayout-test");
    const std::string file = folder.Write("grow.ini", "[raidset \"Raid Set # 000\"]\ndrv=1,2,3,4,6\n"
                                                      "[volume \"Volume Set # 000\"]\nraid=Raid Set # 000\n"
                                                      "level=5\ncapacity=400\ncache=N\n");
    CSimHostBench bench;
    COrvHostScope scope{bench.host};
    bench.AddDriverController("ORV-9001", {}, "sata");
    const uint64_t start = bench.virtualHost.NowMicros();
    const LayoutRun run = Layout({"apply", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "~ expand raid set \"Raid Set # 000\": drives 1,2,3,4 -> 1,2,3,4,6 [long-running: expansion]\n"
                       "~ modify volume \"Volume Set # 000\": capacity 300 GB -> 400 GB, cache on -> off "
                       "[long-running: migration]\n");
    // The migration of 300 GB takes the simulated controller 150 s.
    EXPECT_GE(bench.virtualHost.NowMicros() - start, 100'000'000u);
    EXPECT_EQ(Layout({"plan", file}).status, 0);
}

// Changes that need an option are refused before anything is sent: a raid
// set that loses a drive is made again, which destroys its volume set, and
// that volume set is not in the file.
TEST(LayoutSafety, BlockedPlanChangesNothing)
{
    const ScratchDir folder("orvlayout-test");
    const std::string file = folder.Write("f.ini", "[raidset \"Raid Set # 000\"]\ndrv=1,2,3\n[system]\nbeeper=1\n");
    CSimHostBench bench;
    COrvHostScope scope{bench.host};
    bench.AddDriverController("ORV-9001", {}, "sata");
    const std::string before = Holding(bench.units[0]->Model());
    LayoutRun run = Layout({"apply", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orvlayout: refused before any change: - delete volume \"Volume Set # 000\" (its raid set is "
                       "deleted) [destroys data] [needs --allow-destroy] [needs --exclusive]\n"
                       "orvlayout: refused before any change: - delete raid set \"Raid Set # 000\" (to create it "
                       "again with drives 1,2,3) [destroys data] [needs --allow-destroy]\n");
    EXPECT_EQ(Holding(bench.units[0]->Model()), before);
    run = Layout({"apply", "--allow-destroy", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orvlayout: refused before any change: - delete volume \"Volume Set # 000\" (its raid set is "
                       "deleted) [destroys data] [needs --exclusive]\n");
    EXPECT_EQ(Holding(bench.units[0]->Model()), before);
    run = Layout({"apply", "--allow-destroy", "--exclusive", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Layout({"plan", file}).status, 0);
}

}  // namespace
