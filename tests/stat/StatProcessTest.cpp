// orvstat as a process against orvsim over UDP, and orvstat-demo on the
// simulated host: its JSON validates against the schema and agrees with
// orvcli's screens, promtool accepts its metrics, and check's exit status
// follows the controllers' health.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OrvVersion.h"
#include "stat/StatOutput.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/SimProcess.h"
#include "tests/stat/NodeExporter.h"
#include "tests/stat/StatTestSupport.h"

namespace {

// Simulator profiles. Tests that start one simulator per profile number the controllers in this
// order, 1 for sata up to 5 for sata-newmon.
const char *const kProfiles[] = {"sata", "sas", "old", "ext7105", "sata-newmon"};

std::string Target(const SimProcess &sim)
{
    // host:port in the form --ctrl takes. The same text appears as the controller's address in the
    // JSON and in its no-answer error.
    return sim.Address() + ":" + std::to_string(sim.Port());
}

std::unique_ptr<SimProcess> StartSim(const std::vector<std::string> &args)
{
    auto sim = std::make_unique<SimProcess>();
    // EXPECT, not ASSERT, because a fatal gtest assertion needs a void function. A failed start is
    // reported, and the test then fails where it uses the simulator.
    EXPECT_TRUE(sim->Start(ORVSIM_PATH, args)) << sim->Error();
    return sim;
}

ProcessResult Stat(const std::vector<std::string> &args)
{
    return RunProcess(ORVSTAT_PATH, args);
}

// Runs the checker script on a JSON file; with a controller number, also
// against the four screens of that controller in the folder.
ProcessResult CheckJson(const ScratchDir &dir, const std::string &json, int controller = 0)
{
    // The checker script with the schema; on its own, it validates the JSON against the schema.
    std::vector<std::string> args = {STAT_JSON_CHECK, STAT_SCHEMA_PATH, json};
    if (controller > 0) {
        args.push_back(std::to_string(controller));
        // Screen files go in this order and use the names SaveScreens writes, such as rsf1.txt for
        // controller 1.
        for (const char *screen : {"rsf", "vsf", "disk", "hw"}) {
            args.push_back(dir.File(std::string(screen) + std::to_string(controller) + ".txt"));
        }
    }
    return RunProcess("/usr/bin/python3", args);
}

// orvcli's four information screens of one controller, into the folder.
void SaveScreens(const ScratchDir &dir, int controller, const std::string &program,
                 const std::vector<std::string> &selector, const std::vector<std::string> &environment = {})
{
    // Each screen is "<screen> info" after the selector words, and the environment is passed to
    // every run.
    for (const char *screen : {"rsf", "vsf", "disk", "hw"}) {
        std::vector<std::string> args = selector;
        args.push_back(screen);
        args.push_back("info");
        const ProcessResult result = RunProcess(program, args, "", environment);
        // A fatal failure here returns only from this helper, not from the calling test.
        ASSERT_EQ(result.exitStatus, 0) << screen << ": " << result.output;
        // Saved under the screen's name and the controller number, the names that CheckJson passes
        // on.
        WriteText(dir.File(std::string(screen) + std::to_string(controller) + ".txt"), result.output);
    }
}

TEST(StatJson, ValidatesAndAgreesWithTheScreensOnEveryProfile)
{
    struct Case {
        std::vector<std::string> simArgs;
    };
    // One case per profile, followed by the failure cases below.
    std::vector<Case> cases;
    for (const char *profile : kProfiles) {
        cases.push_back({{"--profile", profile}});
    }
    // A rebuild onto the hot spare, and a raid set left without a member.
    cases.push_back({{"--profile", "sata", "--fail-drive", "2"}});
    cases.push_back({{"--profile", "sata-newmon", "--fail-drive", "2"}});
    cases.push_back({{"--profile", "sas", "--fail-drive", "1:5", "--fail-drive", "1:3"}});
    for (const Case &c : cases) {
        // The simulator arguments, printed with each failure to tell the cases apart.
        const std::string what = testing::PrintToString(c.simArgs);
        auto sim = StartSim(c.simArgs);
        ScratchDir dir("orvstat-test");
        // The simulator is the only controller, so it is controller 1.
        const ProcessResult json = Stat({"--ctrl", Target(*sim), "json"});
        ASSERT_EQ(json.exitStatus, 0) << what << json.errors;
        WriteText(dir.File("stat.json"), json.output);
        // The command-line tool reads the same simulator through its own selector words.
        SaveScreens(dir, 1, ORVCLI_PATH, {"curctrl=" + sim->Address(), sim->PortWord()});
        // Given controller 1, the script also compares the JSON with the four screens.
        const ProcessResult check = CheckJson(dir, dir.File("stat.json"), 1);
        // The JSON is printed as well, to show what disagreed.
        EXPECT_EQ(check.exitStatus, 0) << what << "\n" << check.output << check.errors << json.output;
    }
}

// A Raid50 volume set made with orvcli: it names both raid sets its parts live on.
TEST(StatJson, ASpanningVolumeSetNamesTheRaidSetsOfItsParts)
{
    auto sim = StartSim({"--profile", "sas"});
    // Selector words that point the command-line tool at this simulator.
    const std::vector<std::string> selector = {"curctrl=" + sim->Address(), sim->PortWord()};
    // Two new raid sets built from free drives, then a RAID 50 volume set across both.
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
             {"rsf", "create", "drv=6,7,8", "name=Two"},
             {"rsf", "create", "drv=13,14,15", "name=Three"},
             {"vsf", "create5060", "raid=2,3", "capacity=100", "level=50", "name=Span"}}) {
        // Selector words first, then the command.
        words.insert(words.begin(), selector.begin(), selector.end());
        const ProcessResult made = RunProcess(ORVCLI_PATH, words);
        ASSERT_EQ(made.exitStatus, 0) << made.output;
    }
    ScratchDir dir("orvstat-test");
    const ProcessResult json = Stat({"--ctrl", Target(*sim), "json"});
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    // A literal substring, so it also fixes the key order and the compact form of the JSON.
    EXPECT_NE(json.output.find("\"number\":1,\"name\":\"Span\",\"raid_sets\":[2,3],\"level\":\"raid50\""),
              std::string::npos)
        << json.output;
    WriteText(dir.File("stat.json"), json.output);
    // The screens are taken after the changes, so the comparison covers the new sets.
    SaveScreens(dir, 1, ORVCLI_PATH, selector);
    const ProcessResult check = CheckJson(dir, dir.File("stat.json"), 1);
    EXPECT_EQ(check.exitStatus, 0) << check.output << check.errors;
}

TEST(StatJson, TheDemoAgreesWithOrvcliDemo)
{
    // Folder for the demo's state. Both demo programs share it through the environment, so the
    // tool's screens show the same host the stat demo read.
    ScratchDir state("orvstat-test");
    ScratchDir dir("orvstat-test");
    // Five profiles give five controllers, which the loop below walks one by one.
    const std::vector<std::string> environment = {"ORVCLI_DEMO_STATE=" + state.Path(),
                                                  "ORVCLI_DEMO_PROFILES=sata,sas,old,ext7105,sata-newmon"};
    const ProcessResult json = RunProcess(ORVSTAT_DEMO_PATH, {"json", "--events", "5"}, "", environment);
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    WriteText(dir.File("stat.json"), json.output);
    // Controllers 1 to 5, one for each listed profile.
    for (int controller = 1; controller <= 5; ++controller) {
        SaveScreens(dir, controller, ORVCLI_DEMO_PATH, {"curctrl=" + std::to_string(controller)}, environment);
        const ProcessResult check = CheckJson(dir, dir.File("stat.json"), controller);
        EXPECT_EQ(check.exitStatus, 0) << "controller " << controller << "\n" << check.output << check.errors;
    }
    // Every controller is reached through the kernel driver, and --ctrl picks among them.
    EXPECT_EQ(json.output.find("\"reached\":\"ethernet\""), std::string::npos);
    // Controller 4 is asked for twice, and before 2.
    const ProcessResult picked =
        RunProcess(ORVSTAT_DEMO_PATH, {"--ctrl", "4", "--ctrl", "2", "--ctrl", "4", "json"}, "", environment);
    ASSERT_EQ(picked.exitStatus, 0) << picked.errors;
    const size_t second = picked.output.find("\"number\":2,\"reached\":\"pci\"");
    const size_t fourth = picked.output.find("\"number\":4,\"reached\":\"pci\"");
    EXPECT_NE(fourth, std::string::npos) << picked.output;
    EXPECT_NE(second, std::string::npos) << picked.output;
    // The output follows the order of the --ctrl options, not the controller numbers.
    EXPECT_LT(fourth, second) << "in the order asked for";
    // The repeated 4 is read only once: there is no second match after the first.
    EXPECT_EQ(picked.output.find("\"number\":4,\"reached\"", fourth + 1), std::string::npos) << "once each";
    // Controllers that were not asked for are left out.
    EXPECT_EQ(picked.output.find("\"number\":1,\"reached\""), std::string::npos);
}

TEST(StatJson, EventsAreTheNewestWithIsoTimes)
{
    auto sim = StartSim({"--profile", "sata-newmon", "--fail-drive", "2"});
    // --events 2 keeps the two newest events.
    const ProcessResult json = Stat({"--ctrl", Target(*sim), "--events", "2", "json"});
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    // The drive failure recorded three events, newest first: the volume's, the raid set's, the drive's.
    const size_t events = json.output.find("\"events\":[");
    ASSERT_NE(events, std::string::npos) << json.output;
    const std::string list = json.output.substr(events);
    // Followed by },{, so another event comes after the volume's.
    EXPECT_NE(list.find("\"category\":\"volume_set\",\"device\":\"Volume Set # 000\",\"event\":\"Volume Degraded\"},{"),
              std::string::npos)
        << list;
    // Followed by }], so the raid set's event ends the list.
    EXPECT_NE(list.find("\"category\":\"raid_set\",\"device\":\"Raid Set # 000\",\"event\":\"RaidSet Degraded\"}]"),
              std::string::npos)
        << list;
    // The third and oldest event is cut.
    EXPECT_EQ(list.find("Device Failed"), std::string::npos) << "only the newest two";
}

TEST(StatCheck, ExitStatusFollowsTheControllersHealth)
{
    struct Case {
        std::vector<std::string> simArgs;
        int status;
        const char *line;  // a part of the status line
    };
    // Exit statuses 0, 1, 2 and 3 stand for OK, WARNING, CRITICAL and UNKNOWN. The sas profile has
    // a failed power supply in its enclosure. A failed drive on sata is rebuilt and only warns,
    // while on sata-newmon it leaves the raid set missing a drive. --silent-after 0 gets no answer
    // at all.
    const Case cases[] = {
        {{"--profile", "sata"}, 0, "ORVAN OK - 1 controller, 1 raid sets, 1 volume sets, 8 drives healthy | "},
        {{"--profile", "old"}, 0, "ORVAN OK - "},
        {{"--profile", "sas"},
         2,
         "ORVAN CRITICAL - controller 1 enclosure 2 (ORVAN SAS JBOD 8) power supply 'Power Supply 2' failed | "},
        {{"--profile", "sata-newmon", "--fail-drive", "2"},
         2,
         "ORVAN CRITICAL - controller 1 raid set 1 (Raid Set # 000) has a missing drive; controller 1 volume set 1 "
         "(Volume Set # 000) degraded"},
        {{"--profile", "sata", "--fail-drive", "2"},
         1,
         "ORVAN WARNING - controller 1 volume set 1 (Volume Set # 000) rebuilding"},
        {{"--profile", "sata", "--silent-after", "0"},
         3,
         "ORVAN UNKNOWN - controller 1 cannot be read (no answer from "},
    };
    for (const Case &c : cases) {
        auto sim = StartSim(c.simArgs);
        // Here the verb comes first and the options after it.
        const ProcessResult result = Stat({"check", "--ctrl", Target(*sim)});
        EXPECT_EQ(result.exitStatus, c.status) << testing::PrintToString(c.simArgs) << result.output;
        EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
        // Exactly one line, ending in its newline.
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << "one line: " << result.output;
    }
}

// A monitoring system shows standard output: a usage error of check is an
// UNKNOWN status line there, wherever the verb stands among the options.
TEST(StatCheck, UsageErrorsAreUnknownForCheckAndTwoOtherwise)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *message;  // on standard error, and in the status line for check
    };
    // Each message goes to standard error. For check, the status line on standard output also
    // carries it, so status 3 marks the cases where check was the command.
    const Case cases[] = {
        {{"check", "--ctrl", "300.1.1.1"},
         3,
         "orvstat: bad controller 300.1.1.1 (a number, or an IPv4 address with an optional :PORT)"},
        {{"--ctrl", "300.1.1.1", "check"},
         3,
         "orvstat: bad controller 300.1.1.1 (a number, or an IPv4 address with an optional :PORT)"},
        {{"--bogus", "check"}, 3, "orvstat: unknown option --bogus"},
        {{"check", "--events"}, 3, "orvstat: --events needs a value"},
        {{"--textfile", "/tmp/x.prom", "check"}, 3, "orvstat: --textfile goes with prometheus only"},
        {{"json", "check"}, 3, "orvstat: only one of json, prometheus and check"},
        {{"--temp-warning", "hot", "check"}, 3, "orvstat: bad temperature hot"},
        {{"json", "--events", "-1"}, 2, "orvstat: bad event count -1"},
        {{"json", "--textfile", "/tmp/x.prom"}, 2, "orvstat: --textfile goes with prometheus only"},
        {{"--textfile", "check", "json"}, 2, "orvstat: --textfile goes with prometheus only"},
        {{}, 2, "orvstat: no command (json, prometheus or check)"},
        {{"--textfile=", "prometheus"}, 2, "orvstat: --textfile needs a file name"},
        {{"prometheus", "--jobs=65"}, 2, "orvstat: bad job count 65 (1 to 64)"},
        {{"json", "extra"}, 2, "orvstat: unknown command extra"},
    };
    // In {--textfile, check, json}, check is taken as the file name, so the command is json,
    // --textfile does not go with it, and the status is 2.
    for (const Case &c : cases) {
        const std::string what = testing::PrintToString(c.args);
        const ProcessResult result = Stat(c.args);
        EXPECT_EQ(result.exitStatus, c.status) << what;
        // Every message ends with the same hint to --help.
        EXPECT_EQ(result.errors, std::string(c.message) + " (see orvstat --help)\n") << what;
        if (c.status == 3) {
            EXPECT_EQ(result.output, "ORVAN UNKNOWN - " + std::string(c.message) + "\n") << what;
        } else {
            EXPECT_EQ(result.output, "") << what;
        }
    }
    const ProcessResult help = Stat({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // rfind at 0 checks that the output starts with the usage line.
    EXPECT_EQ(help.output.rfind("Usage: orvstat ", 0), 0u) << help.output;
}

// A controller that does not answer is reported in every output while the
// others are still read.
TEST(StatOutputs, ASilentControllerIsReportedAndTheOthersRead)
{
    auto healthy = StartSim({"--profile", "sata"});
    // This simulator never answers.
    auto silent = StartSim({"--profile", "sas", "--silent-after", "0"});
    // The order of the --ctrl options numbers the controllers: 1 is the healthy one, 2 the silent
    // one.
    const std::vector<std::string> targets = {"--ctrl", Target(*healthy), "--ctrl", Target(*silent)};
    ScratchDir dir("orvstat-test");

    std::vector<std::string> args = targets;
    args.push_back("json");
    const ProcessResult json = Stat(args);
    // The JSON run still succeeds with one controller down.
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    WriteText(dir.File("stat.json"), json.output);
    // No controller number, so only the schema is checked, with no screens.
    const ProcessResult valid = CheckJson(dir, dir.File("stat.json"));
    EXPECT_EQ(valid.exitStatus, 0) << valid.output << valid.errors;
    // Up, with a null error.
    EXPECT_NE(json.output.find("\"number\":1,\"reached\":\"ethernet\",\"address\":\"" + Target(*healthy) +
                               "\",\"up\":true,\"error\":null"),
              std::string::npos)
        << json.output;
    // Down, with the no-answer error naming its address.
    EXPECT_NE(json.output.find("\"number\":2,\"reached\":\"ethernet\",\"address\":\"" + Target(*silent) +
                               "\",\"up\":false,\"error\":\"no answer from " + Target(*silent) + "\""),
              std::string::npos)
        << json.output;

    args = targets;
    args.push_back("prometheus");
    const ProcessResult metrics = Stat(args);
    ASSERT_EQ(metrics.exitStatus, 0) << metrics.errors;
    // orv_up tells the two apart, and the down controller gets no info series.
    EXPECT_NE(metrics.output.find("orv_up{controller=\"1\"} 1\norv_up{controller=\"2\"} 0\n"), std::string::npos)
        << metrics.output;
    EXPECT_NE(metrics.output.find("orv_controller_info{controller=\"1\",model=\"ORV-7151\""), std::string::npos);
    EXPECT_EQ(metrics.output.find("orv_controller_info{controller=\"2\""), std::string::npos);

    args = targets;
    args.push_back("check");
    const ProcessResult check = Stat(args);
    // check reports the down controller as UNKNOWN, and its performance data counts two
    // controllers with one of them up.
    EXPECT_EQ(check.exitStatus, 3) << check.output;
    EXPECT_NE(check.output.find(" controllers=2;;;0 controllers_up=1;;;0 "), std::string::npos) << check.output;
}

ProcessResult Promtool(const std::string &file)
{
    // The file's text goes to promtool on its standard input.
    return RunProcess(PROMTOOL_PATH, {"check", "metrics"}, ReadText(file));
}

TEST(StatPrometheus, PromtoolAcceptsTheMetricsOfEveryProfile)
{
    // The path is empty when the build found no promtool; the message says how to install it.
    ASSERT_STRNE(PROMTOOL_PATH, "") << "promtool is missing: scripts/setup installs it (Debian package prometheus)";
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::string> args;
    for (const char *profile : kProfiles) {
        sims.push_back(StartSim({"--profile", profile}));
        args.insert(args.end(), {"--ctrl", Target(*sims.back())});
    }
    // A sixth controller with a failed drive, so that a volume is rebuilding.
    sims.push_back(StartSim({"--profile", "sata", "--fail-drive", "2"}));
    args.insert(args.end(), {"--ctrl", Target(*sims.back())});
    ScratchDir dir("orvstat-test");
    const std::string path = dir.File("orvstat.prom");
    // --textfile writes the metrics to a file instead of standard output.
    args.insert(args.end(), {"prometheus", "--textfile", path});
    const ProcessResult written = Stat(args);
    ASSERT_EQ(written.exitStatus, 0) << written.errors;
    EXPECT_EQ(written.output, "");
    // Only the file is left in the folder.
    EXPECT_EQ(dir.Listing(), "orvstat.prom");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    const std::string text = ReadText(path);
    const ProcessResult lint = Promtool(path);
    EXPECT_EQ(lint.exitStatus, 0) << lint.output << lint.errors << text;
    // Controller numbers follow the --ctrl order: 2 is sas with its failed power supply, 3 old, 4
    // ext7105, 5 sata-newmon and 6 the rebuilding sata. Samples that end at the space before the
    // value leave the value unchecked.
    for (const char *sample : {
             "orv_up{controller=\"6\"} 1\n",
             "orv_power_supply_ok{controller=\"2\",enclosure=\"2\",sensor=\"Power Supply 2\",index=\"2\"} 0\n",
             "orv_drive_temperature_celsius{controller=\"2\",enclosure=\"1\",slot=\"1\"} 38\n",
             "orv_raid_set_capacity_bytes{controller=\"1\",raid_set=\"1\"} 2000431448064\n",
             "orv_volume_work_progress_ratio{controller=\"6\",volume=\"1\",work=\"rebuilding\"} ",
             "orv_battery_charge_ratio{controller=\"5\",enclosure=\"0\",sensor=\"Battery Status\",index=\"1\"} 0.87\n",
             "orv_voltage_volts{controller=\"4\",enclosure=\"0\",sensor=\"Power +12.00V\",index=\"1\"} 12.048\n",
             "orv_fan_speed_rpm{controller=\"3\",enclosure=\"0\",sensor=\"Fan#1\",index=\"1\"} 4218\n",
             "# TYPE orv_scrape_duration_seconds gauge\norv_scrape_duration_seconds ",
             // Three rails of one name, kept apart by their index.
             "orv_voltage_volts{controller=\"1\",enclosure=\"0\",sensor=\"Power +1.80V\",index=\"5\"} 1.808\n"
             "orv_voltage_volts{controller=\"1\",enclosure=\"0\",sensor=\"Power +1.80V\",index=\"6\"} 1.792\n"
             "orv_voltage_volts{controller=\"1\",enclosure=\"0\",sensor=\"Power +1.80V\",index=\"7\"} 1.824\n",
             "orv_temperature_celsius{controller=\"3\",enclosure=\"0\",sensor=\"HDD #4 Temp.\",index=\"5\"} 35\n"
             "orv_temperature_celsius{controller=\"3\",enclosure=\"0\",sensor=\"HDD #6 Temp.\",index=\"7\"} 33\n",
         }) {
        EXPECT_NE(text.find(sample), std::string::npos) << sample;
    }
    // An empty drive slot (slot 5 of the old profile) has no temperature sensor, not one at 0.
    EXPECT_EQ(text.find("controller=\"3\",enclosure=\"0\",sensor=\"HDD #5 Temp.\""), std::string::npos);
}

// Debian's node_exporter reads the textfile of every profile (one host with
// all of them) and serves every series of it: a series given twice, a label
// value its parser refuses or a broken line would make it drop the file.
// A controller built for a backup battery reports it charged, failed or not
// installed: two series tell the three apart, so that the alert for a failed
// battery does not fire for one that was never fitted, and the check agrees.
TEST(StatPrometheus, BatteryStatesAreTwoSeriesAndTheCheckAgrees)
{
    // battery is the value put into the profile, ok and installed are the values expected in the
    // two series, and checkStatus is the exit status of check.
    struct Case {
        const char *battery;  // the profile's value
        const char *ok;
        const char *installed;
        int checkStatus;
    };
    const Case cases[] = {
        {"87", "1", "1", 0},
        {"failed", "0", "1", 2},
        {"not-installed", "0", "0", 0},
    };
    // The battery line is replaced below. Without this assertion, find could return npos and
    // replace would throw.
    const std::string sata = ReadText(std::string(SIM_PROFILES_DIR) + "/sata.ini");
    const std::string charged = "battery=100\n";
    ASSERT_NE(sata.find(charged), std::string::npos);
    ScratchDir dir("orvstat-test");
    for (const Case &c : cases) {
        std::string profile = sata;
        profile.replace(profile.find(charged), charged.size(), std::string("battery=") + c.battery + "\n");
        // One profile file per case, named after the value.
        const std::string file = dir.File(std::string("battery-") + c.battery + ".ini");
        WriteText(file, profile);
        // --profile takes a file path as well as a profile name.
        auto sim = StartSim({"--profile", file});
        const ProcessResult metrics = Stat({"--ctrl", Target(*sim), "prometheus"});
        // The battery sensor's label set, ending with the space before the value.
        const std::string labels = "{controller=\"1\",enclosure=\"0\",sensor=\"Battery Status\",index=\"1\"} ";
        EXPECT_NE(metrics.output.find("orv_battery_ok" + labels + c.ok + "\n"), std::string::npos) << c.battery << "\n"
                                                                                                   << metrics.output;
        EXPECT_NE(metrics.output.find("orv_battery_installed" + labels + c.installed + "\n"), std::string::npos)
            << c.battery << "\n"
            << metrics.output;
        const ProcessResult check = Stat({"--ctrl", Target(*sim), "check"});
        // A failed battery is critical, and a battery that is not installed raises nothing.
        EXPECT_EQ(check.exitStatus, c.checkStatus) << c.battery << ": " << check.output;
    }
}

TEST(StatPrometheus, NodeExporterServesEverySeriesOfEveryProfile)
{
    // Empty when the build found no node_exporter.
    ASSERT_STRNE(NODE_EXPORTER_PATH, "")
        << "prometheus-node-exporter is missing: scripts/setup installs it (Debian package prometheus-node-exporter)";
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::string> args;
    for (const char *profile : kProfiles) {
        sims.push_back(StartSim({"--profile", profile}));
        args.insert(args.end(), {"--ctrl", Target(*sims.back())});
    }
    sims.push_back(StartSim({"--profile", "sata", "--fail-drive", "2"}));
    args.insert(args.end(), {"--ctrl", Target(*sims.back())});
    ScratchDir dir("orvstat-test");
    args.insert(args.end(), {"prometheus", "--textfile", dir.File("orvstat.prom")});
    const ProcessResult written = Stat(args);
    ASSERT_EQ(written.exitStatus, 0) << written.errors;
    const std::string text = ReadText(dir.File("orvstat.prom"));
    // Parsed before the exporter runs, to compare with what it serves.
    const auto samples = ParseSamples(text);

    NodeExporter exporter;
    // The textfile collector is pointed at the folder that holds orvstat.prom.
    ASSERT_TRUE(exporter.Start(NODE_EXPORTER_PATH, dir.Path())) << exporter.Error();
    std::string body;
    EXPECT_EQ(exporter.Scrape(body), 200) << body;
    // Stopped before the checks, so that Log() holds everything the exporter wrote.
    exporter.Stop();
    std::map<std::string, double> served;
    // ParseSamples keys on both sides, so differences in label order or escaping do not count.
    for (const auto &[series, value] : ParseSamples(body)) {
        served[series] = value;
    }
    // The collector's own error flag. It has no labels and so is keyed with {}; 0 means the
    // collector read the file.
    EXPECT_EQ(served.count("node_textfile_scrape_error{}"), 1u) << body;
    EXPECT_EQ(served["node_textfile_scrape_error{}"], 0) << exporter.Log();
    // Any error line in the exporter's log fails the test, even when the flag is 0.
    EXPECT_EQ(exporter.Log().find("level=error"), std::string::npos) << exporter.Log();

    std::set<std::string> seen;
    for (const auto &[series, value] : samples) {
        // Catches duplicates within the file itself.
        EXPECT_TRUE(seen.insert(series).second) << "given twice: " << series;
        const auto found = served.find(series);
        if (found == served.end()) {
            ADD_FAILURE() << "not served: " << series;
        } else if (!(std::isnan(value) && std::isnan(found->second))) {
            EXPECT_EQ(found->second, value) << series;
        }
    }
    // A lower bound, so a nearly empty file cannot pass.
    EXPECT_GT(samples.size(), 100u) << text;
}

// Names come from the controller: quotes and backslashes in them must be
// escaped in label values.
TEST(StatPrometheus, LabelValuesAreEscaped)
{
    ASSERT_STRNE(PROMTOOL_PATH, "");
    // A controller built by hand without a simulator, carrying only names that need escaping.
    CStatController c;
    c.number = 1;
    c.up = true;
    c.model = "ORV-\"1\"";
    c.serial = "back\\slash";
    CStatRaidSet raid;
    raid.number = 1;
    raid.name = "say \"hi\" \\o/";
    raid.state = "normal";
    c.raidSets.push_back(raid);
    const std::string text = StatPrometheus({c}, 0.25);
    // In the label value a quote becomes \" and a backslash becomes \\.
    EXPECT_NE(text.find("name=\"say \\\"hi\\\" \\\\o/\""), std::string::npos) << text;
    ScratchDir dir("orvstat-test");
    WriteText(dir.File("m.prom"), text);
    const ProcessResult lint = Promtool(dir.File("m.prom"));
    EXPECT_EQ(lint.exitStatus, 0) << lint.output << lint.errors << text;
}

// Names of every kind, made with orvcli: valid UTF-8 comes out as it is,
// a control character as "?", a byte that is no UTF-8 as "\xHH", the same in
// the JSON document (which validates against the schema) and in the label
// values (which promtool and node_exporter accept).
TEST(StatNames, EveryKindOfNameIsKeptOrMarkedTheSameInEveryOutput)
{
    ASSERT_STRNE(PROMTOOL_PATH, "");
    ASSERT_STRNE(NODE_EXPORTER_PATH, "");
    auto sim = StartSim({"--profile", "sata"});
    struct Name {
        const char *drives;
        std::string bytes;
        const char *json;   // as it stands in the JSON text
        const char *label;  // as it stands in a label value
    };
    // The expectations hold the escaped forms: a quote as \" and a backslash as \\. The \xHH
    // marker starts with a backslash, so it appears with two.
    const Name names[] = {
        {"drv=6",
         "Gr\xC3\xB6\xC3\x9F"
         "e\"x\"\\",
         "\"Gr\xC3\xB6\xC3\x9F"
         "e\\\"x\\\"\\\\\"",
         "name=\"Gr\xC3\xB6\xC3\x9F"
         "e\\\"x\\\"\\\\\""},
        {"drv=7",
         "A\xFF"
         "B\x01"
         "C\xC3",
         "\"A\\\\xFFB?C\\\\xC3\"", "name=\"A\\\\xFFB?C\\\\xC3\""},
    };
    for (const Name &name : names) {
        // CliArgs puts the simulator's selector in front. The served series below expect the
        // second set to be raid set 3, after the profile's own set 1 and the first new set.
        const ProcessResult made =
            RunProcess(ORVCLI_PATH, sim->CliArgs({"rsf", "create", name.drives, "name=" + name.bytes}));
        ASSERT_EQ(made.exitStatus, 0) << made.output;
    }
    ScratchDir dir("orvstat-test");
    const ProcessResult json = Stat({"--ctrl", Target(*sim), "json"});
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    WriteText(dir.File("stat.json"), json.output);
    // No controller number, so only the schema is checked.
    const ProcessResult valid = CheckJson(dir, dir.File("stat.json"));
    EXPECT_EQ(valid.exitStatus, 0) << valid.output << valid.errors;
    const ProcessResult written = Stat({"--ctrl", Target(*sim), "prometheus", "--textfile", dir.File("orvstat.prom")});
    ASSERT_EQ(written.exitStatus, 0) << written.errors;
    const std::string metrics = ReadText(dir.File("orvstat.prom"));
    for (const Name &name : names) {
        // The same kept or marked form in both outputs.
        EXPECT_NE(json.output.find(std::string("\"name\":") + name.json), std::string::npos) << name.json;
        EXPECT_NE(metrics.find(name.label), std::string::npos) << name.label << "\n" << metrics;
    }
    const ProcessResult lint = Promtool(dir.File("orvstat.prom"));
    EXPECT_EQ(lint.exitStatus, 0) << lint.output << lint.errors;
    NodeExporter exporter;
    ASSERT_TRUE(exporter.Start(NODE_EXPORTER_PATH, dir.Path())) << exporter.Error();
    std::string body;
    EXPECT_EQ(exporter.Scrape(body), 200);
    exporter.Stop();
    // As the exporter serves it: a series without labels has no braces.
    EXPECT_NE(body.find("node_textfile_scrape_error 0\n"), std::string::npos) << body;
    // The marked name survives the exporter's parsing and comes back with its labels in the
    // exporter's order.
    EXPECT_NE(
        body.find(
            "orv_raid_set_info{controller=\"1\",name=\"A\\\\xFFB?C\\\\xC3\",raid_set=\"3\",state=\"normal\"} 1\n"),
        std::string::npos)
        << body << exporter.Log();
}

// S.M.A.R.T. data as "disk smart" shows it, on a sata controller whose
// drive 7 has an attribute at its threshold and whose drive 6 runs a
// self-test: the JSON agrees with the screen, the metrics count the failing
// attribute, check warns of it, and --no-smart leaves it all out.
TEST(StatSmart, AgreesWithDiskSmartAndTheCheckWarnsOfAPreFailure)
{
    ScratchDir dir("orvstat-test");
    std::string profile = ReadText(std::string(SIM_PROFILES_DIR) + "/sata.ini");
    // The sata profile's S.M.A.R.T. line, with one value:threshold pair per attribute.
    const std::string healthy = "smart=100:6,97:0,100:36,78:30,100:97";
    ASSERT_NE(profile.find(healthy), std::string::npos);
    // Reallocated Sector Count at 30 with its threshold 36.
    profile.replace(profile.find(healthy), healthy.size(), "smart=100:6,97:0,30:36,78:30,100:97");
    WriteText(dir.File("worn.ini"), profile);
    auto sim = StartSim({"--profile", dir.File("worn.ini")});
    // An extended self-test is started on drive 6 before the reads.
    const ProcessResult started = RunProcess(ORVCLI_PATH, sim->CliArgs({"disk", "sttest", "drv=6", "mode=extended"}));
    ASSERT_EQ(started.exitStatus, 0) << started.output;

    const ProcessResult json = Stat({"--ctrl", Target(*sim), "json"});
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    WriteText(dir.File("stat.json"), json.output);
    SaveScreens(dir, 1, ORVCLI_PATH, {"curctrl=" + sim->Address(), sim->PortWord()});
    // The smart screen for drives 1 to 8. It must show the pre-failure for the comparison to mean
    // anything.
    const ProcessResult smart = RunProcess(ORVCLI_PATH, sim->CliArgs({"disk", "smart", "drv=1~8"}));
    ASSERT_EQ(smart.exitStatus, 0) << smart.output;
    ASSERT_NE(smart.output.find("pre-Failure"), std::string::npos) << smart.output;
    WriteText(dir.File("smart1.txt"), smart.output);
    // The smart screen is a fifth file, after the four that CheckJson passes.
    std::vector<std::string> args = {STAT_JSON_CHECK, STAT_SCHEMA_PATH, dir.File("stat.json"), "1"};
    for (const char *screen : {"rsf1", "vsf1", "disk1", "hw1", "smart1"}) {
        args.push_back(dir.File(std::string(screen) + ".txt"));
    }
    const ProcessResult agrees = RunProcess("/usr/bin/python3", args);
    EXPECT_EQ(agrees.exitStatus, 0) << agrees.output << agrees.errors << json.output;

    const ProcessResult metrics = Stat({"--ctrl", Target(*sim), "prometheus"});
    EXPECT_NE(
        metrics.output.find("orv_drive_smart_failing_attributes{controller=\"1\",enclosure=\"0\",slot=\"7\"} 1\n"),
        std::string::npos)
        << metrics.output;
    EXPECT_NE(metrics.output.find("orv_drive_smart_attribute_value{controller=\"1\",enclosure=\"0\",slot=\"7\","
                                  "attribute=\"5\",name=\"Reallocated Sector Count\"} 30\n"),
              std::string::npos);
    EXPECT_NE(metrics.output.find("orv_drive_smart_self_test_running{controller=\"1\",enclosure=\"0\",slot=\"6\"} 1\n"),
              std::string::npos);
    // No attribute values for the drive under test.
    EXPECT_EQ(metrics.output.find("slot=\"6\",attribute="), std::string::npos) << "no values during a self-test";

    const ProcessResult check = Stat({"--ctrl", Target(*sim), "check"});
    // A pre-failure only warns.
    EXPECT_EQ(check.exitStatus, 1) << check.output;
    EXPECT_EQ(check.output.rfind("ORVAN WARNING - controller 1 drive at slot 7 S.M.A.R.T. pre-failure (Reallocated "
                                 "Sector Count) | ",
                                 0),
              0u)
        << check.output;
    // The warning threshold is 0, so one failing attribute is above it.
    EXPECT_NE(check.output.find(" drives_smart_failing=1;0;;0 "), std::string::npos) << check.output;

    // --no-smart, in any position, removes S.M.A.R.T. from each output. Without it the check finds
    // nothing wrong and exits 0.
    const ProcessResult without = Stat({"--ctrl", Target(*sim), "--no-smart", "json"});
    EXPECT_EQ(without.output.find("\"smart\""), std::string::npos) << without.output;
    const ProcessResult withoutMetrics = Stat({"--no-smart", "--ctrl", Target(*sim), "prometheus"});
    EXPECT_EQ(withoutMetrics.output.find("orv_drive_smart"), std::string::npos);
    const ProcessResult withoutCheck = Stat({"check", "--no-smart", "--ctrl", Target(*sim)});
    EXPECT_EQ(withoutCheck.exitStatus, 0) << withoutCheck.output;
}

// A SAS controller gives no S.M.A.R.T. data: its drives have none, and it is not asked.
TEST(StatSmart, ASasControllerHasNone)
{
    auto sim = StartSim({"--profile", "sas"});
    const ProcessResult json = Stat({"--ctrl", Target(*sim), "json"});
    ASSERT_EQ(json.exitStatus, 0) << json.errors;
    EXPECT_NE(json.output.find("\"up\":true"), std::string::npos);
    // No smart key at all, not even an empty one.
    EXPECT_EQ(json.output.find("\"smart\""), std::string::npos);
}

// Every program names itself and the package version first, as packagers and
// bug reports expect.
TEST(Programs, VersionIsThePackageVersion)
{
    const std::pair<const char *, const char *> programs[] = {
        {"orvcli", ORVCLI_PATH}, {"orvsim", ORVSIM_PATH}, {"orvstat", ORVSTAT_PATH}, {"orvproxy", ORVPROXY_PATH}};
    for (const auto &[name, path] : programs) {
        const ProcessResult result = RunProcess(path, {"--version"});
        EXPECT_EQ(result.exitStatus, 0) << name;
        // The output starts with the program's name, a space and the version.
        EXPECT_EQ(result.output.rfind(std::string(name) + " " + ORV_VERSION, 0), 0u) << result.output;
    }
}

}  // namespace
