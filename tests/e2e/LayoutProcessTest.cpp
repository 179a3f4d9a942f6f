// orvlayout as a process against orvsim over UDP, and orvlayout-demo on the
// simulated host: the JSON plan validates against its schema, the model and
// password rules hold, and an apply killed half-way is finished by the next.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/ChildExec.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/SimProcess.h"
#include "tests/layout/LayoutProfileChanges.h"
#include "tests/support/ScratchDir.h"

namespace {

// The password file at a mode of its own: orvlayout refuses one others may read.
std::string WithMode(const std::string &file, mode_t mode)
{
    // The same path comes back so a call can wrap dir.Write and hand the file straight to
    // --password-file at the mode the case needs.
    chmod(file.c_str(), mode);
    return file;
}

std::string Target(const SimProcess &sim)
{
    // "ADDR:PORT" of the simulator's UDP endpoint, the form given to --ctrl here.
    return sim.Address() + ":" + std::to_string(sim.Port());
}

ProcessResult Layout(const SimProcess &sim, std::vector<std::string> args,
                     const std::vector<std::string> &environment = {})
{
    // --ctrl goes in front of the caller's words, so options such as --password-file still come
    // before the subcommand: {"apply", f} becomes {"--ctrl", "ADDR:PORT", "apply", f}.
    args.insert(args.begin(), {"--ctrl", Target(sim)});
    return RunProcess(ORVLAYOUT_PATH, args, "", environment);
}

// A layout with a %MODEL% slot: raid set Fast on drives 6 and 7, a level 1 volume Data of capacity
// 2 with cache off, hot spare 8 and beeper 1.
const char kChange[] = "[controller]\nmodel=%MODEL%\n[raidset \"Fast\"]\ndrv=6,7\n[volume \"Data\"]\nraid=Fast\n"
                       "level=1\ncapacity=2\ncache=N\n[hotspares]\ndrv=8\n[system]\nbeeper=1\n";

std::string WithModel(std::string text, const std::string &model)
{
    // 7 is the length of "%MODEL%"; only its first occurrence is replaced.
    text.replace(text.find("%MODEL%"), 7, model);
    return text;
}

// The model of the controller, from its export.
std::string ModelOf(const SimProcess &sim)
{
    const std::string text = Layout(sim, {"export"}).output;
    const size_t at = text.find("model=");
    // The text between "model=" and the end of that line, so "model=X\n" gives "X"; an export
    // without that key gives an empty model.
    return at == std::string::npos ? "" : text.substr(at + 6, text.find('\n', at) - at - 6);
}

TEST(LayoutProcess, PlanJsonValidatesAndApplyConvergesOverUdp)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sata"})) << sim.Error();
    ScratchDir dir("orvlayout-e2e");
    const std::string file = dir.Write("change.ini", WithModel(kChange, ModelOf(sim)));
    ProcessResult plan = Layout(sim, {"plan", file});
    // Exit 2 means changes are pending, 0 nothing to do, as at the plain plan after the apply
    // below.
    EXPECT_EQ(plan.exitStatus, 2) << plan.errors;
    // The sata profile's hot spare 5 is not in the file, so it is deleted first; the creations
    // follow, then the setting change.
    EXPECT_EQ(plan.output, "- delete hot spare 5\n"
                           "+ create raid set \"Fast\": drives 6,7\n"
                           "+ create hot spare 8\n"
                           "+ create volume \"Data\" on raid set \"Fast\": Raid1+0, 2 GB, stripe 64 KB, cache off "
                           "[long-running: initialization]\n"
                           "~ system beeper: 2 -> 1\n");
    // Plan, apply, then plan again, so both a pending and an empty plan and the apply report are
    // checked against the schema; the apply here is what leaves the later plain plan empty.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"plan", "--json", file}, std::vector<std::string>{"apply", "--json", file},
          std::vector<std::string>{"plan", "--json", file}}) {
        const ProcessResult run = Layout(sim, args);
        const std::string json = dir.Write("out.json", run.output);
        // argv[1] is the schema and argv[2] the output, matching validate(instance, schema).
        const ProcessResult check = RunProcess(
            "/usr/bin/python3", {"-c",
                                 "import json,sys,jsonschema\n"
                                 "jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))\n",
                                 LAYOUT_SCHEMA_PATH, json});
        EXPECT_EQ(check.exitStatus, 0) << check.errors << run.output;
    }
    plan = Layout(sim, {"plan", file});
    EXPECT_EQ(plan.exitStatus, 0) << plan.errors;
    EXPECT_EQ(plan.output, "");
    // --dry-run is plan.
    const std::string back = dir.Write("back.ini", "[system]\nbeeper=2\n");
    // Besides matching plan's output and status, --dry-run changes nothing: the plain plan after
    // it still shows the same change.
    const ProcessResult dry = Layout(sim, {"apply", "--dry-run", back});
    EXPECT_EQ(dry.exitStatus, 2);
    EXPECT_EQ(dry.output, "~ system beeper: 1 -> 2\n");
    EXPECT_EQ(Layout(sim, {"plan", back}).output, dry.output);
}

TEST(LayoutProcess, AnotherModelNeedsAnyModel)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sata"})) << sim.Error();
    ScratchDir dir("orvlayout-e2e");
    const std::string model = ModelOf(sim);
    const std::string file = dir.Write("other.ini", WithModel(kChange, "ORV-9999"));
    const ProcessResult plan = Layout(sim, {"plan", file});
    // A file for another model is refused with status 1 before any plan is printed.
    EXPECT_EQ(plan.exitStatus, 1);
    EXPECT_EQ(plan.errors, "orvlayout: the file is for a ORV-9999 and this controller is a " + model +
                               " (--any-model to use it anyway)\n");
    // --any-model lets the same file be planned, with changes pending.
    EXPECT_EQ(Layout(sim, {"plan", "--any-model", file}).exitStatus, 2);
}

TEST(LayoutProcess, PasswordComesFromAPrivateFileOrTheEnvironment)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sata", "--password", "Secret1"})) << sim.Error();
    ScratchDir dir("orvlayout-e2e");
    const std::string file = dir.Write("change.ini", "[system]\nbeeper=1\n");
    ProcessResult run = Layout(sim, {"apply", file});
    EXPECT_EQ(run.exitStatus, 1);
    // Without a password the apply reports the step it tried as refused, with the controller's
    // error, and ends with status 1.
    EXPECT_EQ(run.output, "refused: ~ system beeper: 2 -> 1\nGuiErrMsg<0x08>: Password Required.\n");

    const std::string open = WithMode(dir.Write("open.pw", "Secret1\n"), 0644);
    run = Layout(sim, {"--password-file", open, "apply", file});
    EXPECT_EQ(run.exitStatus, 1);
    // A file others may read is refused before any login.
    EXPECT_EQ(run.errors, "orvlayout: permissions 0644 for " + open +
                              " are too open: the password file must not be readable by others (chmod 600)\n");

    const std::string wrong = WithMode(dir.Write("wrong.pw", "Secret2\n"), 0600);
    run = Layout(sim, {"--password-file", wrong, "apply", file});
    EXPECT_EQ(run.exitStatus, 1);
    // A private file with the wrong password passes the mode check and fails at login; only the
    // message's start is fixed, not the error code.
    EXPECT_NE(run.errors.find("orvlayout: login: GuiErrMsg<0x"), std::string::npos) << run.errors;

    const std::string good = WithMode(dir.Write("good.pw", "Secret1\n"), 0600);
    run = Layout(sim, {"--password-file", good, "apply", file});
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const std::string back = dir.Write("back.ini", "[system]\nbeeper=2\n");
    // The environment variable is the other source; this also puts the beeper back to 2.
    run = Layout(sim, {"apply", back}, {"ORVLAYOUT_PASSWORD=Secret1"});
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
}

// A process killed after its first step leaves the controller half-way;
// the next apply finishes it.
TEST(LayoutProcess, KilledApplyIsFinishedByTheNext)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(ORVSIM_PATH, {"--profile", "sas"})) << sim.Error();
    ScratchDir dir("orvlayout-e2e");
    const std::string file =
        dir.Write("change.ini", "[raidset \"Fast\"]\ndrv=2:1,2:2\n[volume \"Data\"]\nraid=Fast\nlevel=1\ncapacity=2\n"
                                "[hotspares]\ndrv=1:6\n[snmp]\ncommunity=ops\n");
    int out = -1;
    std::string error;
    // out receives the read end of a pipe joined to the child's standard output.
    const pid_t pid =
        SpawnWithPipe(STDOUT_FILENO, ORVLAYOUT_PATH, {"--ctrl", Target(sim), "apply", file}, {}, out, error);
    ASSERT_GT(pid, 0) << error;
    // Killed once the first step is reported done.
    std::string first;
    char ch = 0;
    // One byte at a time, so reading stops at the first line end or at end of input.
    while (read(out, &ch, 1) == 1 && ch != '\n') {
        first += ch;
    }
    // SIGKILL leaves orvlayout no chance to finish or undo the step it had begun.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out);
    // On the sas profile the first step is deleting hot spare 1:5, which is not in the file.
    EXPECT_EQ(first, "- delete hot spare 1:5");
    // The killed run left work undone, so a plan still finds changes; the next apply must finish
    // them and leave nothing for a later plan.
    EXPECT_EQ(Layout(sim, {"plan", file}).exitStatus, 2);
    const ProcessResult run = Layout(sim, {"apply", file});
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(Layout(sim, {"plan", file}).exitStatus, 0);
}

// Over UDP on every profile: a controller taken off its profile by orvcli,
// its export applied to a second one from the profile; orvcli then shows the
// same screens of both, and plan finds nothing to do on either.
class LayoutOverUdp : public ::testing::TestWithParam<LayoutProfileCase> {};

TEST_P(LayoutOverUdp, ExportAppliedToAFactoryControllerGivesTheSameScreens)
{
    const LayoutProfileCase &c = GetParam();
    SimProcess one, two;
    ASSERT_TRUE(one.Start(ORVSIM_PATH, {"--profile", c.profile})) << one.Error();
    ASSERT_TRUE(two.Start(ORVSIM_PATH, {"--profile", c.profile})) << two.Error();
    for (const std::vector<std::string> &words : c.changes) {
        const ProcessResult run = RunProcess(ORVCLI_PATH, one.CliArgs(words));
        // Each change that moves controller one off its profile must succeed, or the comparison
        // below would prove nothing.
        ASSERT_EQ(run.exitStatus, 0) << run.output;
    }
    ScratchDir dir("orvlayout-e2e");
    const std::string file = dir.File("one.ini");
    ProcessResult run = Layout(one, {"export", "-o", file});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    run = Layout(two, {"apply", file});
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    for (const std::vector<std::string> &screen : kLayoutScreens) {
        // Progress is stripped because the copy's long-running work may be at another stage than
        // the original's.
        EXPECT_EQ(WithoutProgress(RunProcess(ORVCLI_PATH, two.CliArgs(screen)).output),
                  WithoutProgress(RunProcess(ORVCLI_PATH, one.CliArgs(screen)).output))
            << screen[0] << " " << screen[1];
    }
    for (const SimProcess *sim : {&one, &two}) {
        run = Layout(*sim, {"plan", file});
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(run.output, "");
    }
    // A second apply on an already matching controller makes no change and prints nothing.
    run = Layout(two, {"apply", file});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(Profiles, LayoutOverUdp, ::testing::ValuesIn(kLayoutProfileCases),
                         [](const auto &info) { return std::string(info.param.label); });

// orvlayout-demo: the first controller's export applied to the second, both
// from the sas profile, on the simulated host's virtual clock.
TEST(LayoutProcess, DemoCopiesOneControllerToAnother)
{
    ScratchDir dir("orvlayout-e2e");
    // Two sas controllers on the simulated host, their state kept in the test's folder and their
    // waits passed on the virtual clock.
    const std::vector<std::string> env = {"ORVCLI_DEMO_PROFILES=sas,sas", "ORVCLI_DEMO_STATE=" + dir.Path(),
                                          "ORVCLI_DEMO_CLOCK=virtual"};
    const std::string change = dir.Write("change.ini", "[raidset \"Fast\"]\ndrv=2:1,2:2\n[volume \"Data\"]\nraid=Fast\n"
                                                       "level=1\ncapacity=2\n[snmp]\ncommunity=ops\n");
    // Controller 1 is changed first, so its export differs from factory controller 2, whose plan
    // is then expected to find work.
    ProcessResult run = RunProcess(ORVLAYOUT_DEMO_PATH, {"--ctrl", "1", "apply", change}, "", env);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string file = dir.File("one.ini");
    run = RunProcess(ORVLAYOUT_DEMO_PATH, {"--ctrl", "1", "export", "-o", file}, "", env);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(RunProcess(ORVLAYOUT_DEMO_PATH, {"--ctrl", "2", "plan", file}, "", env).exitStatus, 2);
    run = RunProcess(ORVLAYOUT_DEMO_PATH, {"--ctrl", "2", "apply", file}, "", env);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    run = RunProcess(ORVLAYOUT_DEMO_PATH, {"--ctrl", "2", "plan", file}, "", env);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "");
    for (const std::vector<std::string> &screen : kLayoutScreens) {
        // curctrl=N as the first word picks the controller for orvcli-demo.
        std::vector<std::string> first = {"curctrl=1"}, second = {"curctrl=2"};
        first.insert(first.end(), screen.begin(), screen.end());
        second.insert(second.end(), screen.begin(), screen.end());
        EXPECT_EQ(WithoutProgress(RunProcess(ORVCLI_DEMO_PATH, second, "", env).output),
                  WithoutProgress(RunProcess(ORVCLI_DEMO_PATH, first, "", env).output))
            << screen[0] << " " << screen[1];
    }
    run = RunProcess(ORVLAYOUT_DEMO_PATH, {"plan", file}, "", env);
    // With two controllers and no --ctrl, orvlayout-demo will not pick one and exits with status
    // 1.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "orvlayout: 2 controllers found: choose one with --ctrl N\n");
}

}  // namespace
