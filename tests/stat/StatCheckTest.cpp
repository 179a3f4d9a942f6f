// The rules of orvstat check on hand-made health pictures.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "stat/StatOutput.h"

namespace {

// One controller with a healthy four-drive raid set and volume set.
CStatController Healthy(int number = 1)
{
    CStatController c;
    c.number = number;
    c.up = true;
    c.kind = "channel";
    CStatRaidSet raid;
    raid.number = 1;
    raid.name = "Data";
    raid.state = "normal";
    // Drives sit in enclosure 0, slots 1 to 4. Each one is listed both as a member of raid set 1
    // (false: not missing) and as a drive assigned to that set.
    for (int slot = 1; slot <= 4; ++slot) {
        raid.members.push_back({{0, slot}, false});
        CStatDrive drive;
        drive.where = {0, slot};
        drive.present = true;
        drive.usage = "raid_set";
        drive.state = "normal";
        drive.raidSet = 1;
        // 38 C is well below the default warning threshold, which the threshold cases place at 55:
        // 55 passes and 56 warns.
        drive.temperature = 38;
        c.drives.push_back(drive);
    }
    c.raidSets.push_back(raid);
    CStatVolume volume;
    volume.number = 1;
    // The bar in the name serves the one-line check below. Reasons must show the name as Vol/One,
    // so that the only bar is the one before the performance data.
    volume.name = "Vol|One";
    volume.raidSets = {1};
    volume.state = "normal";
    volume.work = "none";
    c.volumes.push_back(volume);
    CStatSensorGroup group;
    group.name = "Controller";
    // Fields in order: kind, name, value, an unset optional and state. The reasons quote the kind
    // and the name, as in fan 'Fan#1' failed.
    group.sensors.push_back({"fan", "Fan#1", 3000.0, std::nullopt, "ok"});
    group.sensors.push_back({"battery", "Battery Status", 1.0, std::nullopt, "ok"});
    c.sensors.push_back(group);
    return c;
}

CStatController Down(int number)
{
    CStatController c;
    c.number = number;
    c.error = "no answer from 127.0.0.1:7890";
    return c;
}

TEST(StatCheckRules, EachProblemGivesItsStatusAndReason)
{
    struct Case {
        const char *what;
        void (*change)(CStatController &);
        StatCheckStatus status;
        const char *reason;
    };
    // Each case changes one thing in Healthy(). The initializing, not-available fan and 55 C cases
    // show changes the rules leave alone.
    const Case cases[] = {
        {"healthy", [](CStatController &) {}, STAT_OK,
         "ORVAN OK - 1 controller, 1 raid sets, 1 volume sets, 4 drives healthy"},
        {"missing member",
         [](CStatController &c) {
             // An empty location with the flag set to true is the member slot that has lost its
             // drive.
             c.raidSets[0].members[1] = {{}, true};
         },
         STAT_CRITICAL, "raid set 1 (Data) has a missing drive"},
        {"degraded raid set", [](CStatController &c) { c.raidSets[0].state = "degraded"; }, STAT_CRITICAL,
         "raid set 1 (Data) degraded"},
        {"incomplete raid set", [](CStatController &c) { c.raidSets[0].state = "incomplete"; }, STAT_CRITICAL,
         "raid set 1 (Data) incomplete"},
        {"failed volume", [](CStatController &c) { c.volumes[0].state = "failed"; }, STAT_CRITICAL,
         "volume set 1 (Vol/One) failed"},
        {"degraded volume", [](CStatController &c) { c.volumes[0].state = "degraded"; }, STAT_CRITICAL,
         "volume set 1 (Vol/One) degraded"},
        {"failed fan", [](CStatController &c) { c.sensors[0].sensors[0].state = "failed"; }, STAT_CRITICAL,
         "fan 'Fan#1' failed"},
        {"failed battery", [](CStatController &c) { c.sensors[0].sensors[1].state = "failed"; }, STAT_CRITICAL,
         "battery 'Battery Status' failed"},
        {"failed enclosure power supply",
         [](CStatController &c) {
             CStatSensorGroup enclosure;
             // The reason quotes both the enclosure number and its name.
             enclosure.enclosure = 2;
             enclosure.name = "ORVAN JBOD";
             enclosure.sensors.push_back({"power_supply", "PSU 2", std::nullopt, std::nullopt, "failed"});
             c.sensors.push_back(enclosure);
         },
         STAT_CRITICAL, "enclosure 2 (ORVAN JBOD) power supply 'PSU 2' failed"},
        {"rebuilding",
         [](CStatController &c) {
             c.volumes[0].state = "rebuilding";
             c.volumes[0].work = "rebuilding";
             // 0.125 appears as 12.5% in the reason.
             c.volumes[0].progress = 0.125;
         },
         STAT_WARNING, "volume set 1 (Vol/One) rebuilding 12.5%"},
        {"migrating",
         [](CStatController &c) {
             // Only the word is looked for in the reason; unlike the rebuilding case, no progress
             // is set.
             c.volumes[0].state = "migrating";
             c.volumes[0].work = "migrating";
         },
         STAT_WARNING, "migrating"},
        {"initializing is no problem",
         [](CStatController &c) {
             // Initializing is normal work. The expected "healthy" matches the OK line's "4 drives
             // healthy".
             c.volumes[0].state = "initializing";
             c.volumes[0].work = "initializing";
         },
         STAT_OK, "healthy"},
        {"volume in an unknown state", [](CStatController &c) { c.volumes[0].state = "unknown"; }, STAT_WARNING,
         "volume set 1 (Vol/One) in an unknown state"},
        {"hot drive", [](CStatController &c) { c.drives[2].temperature = 56; }, STAT_WARNING,
         "drive at slot 3 at 56 C"},
        {"drive at the threshold", [](CStatController &c) { c.drives[2].temperature = 55; }, STAT_OK, "healthy"},
        {"failed spare",
         [](CStatController &c) {
             // Index 3 is slot 4. With its state and usage both failed, the drive gives a WARNING
             // that names its slot.
             c.drives[3].state = "failed";
             c.drives[3].usage = "failed";
         },
         STAT_WARNING, "drive at slot 4 failed"},
        {"fan not available is no problem", [](CStatController &c) { c.sensors[0].sensors[0].state = "not_available"; },
         STAT_OK, "healthy"},
    };
    for (const Case &c : cases) {
        // A fresh healthy controller for each case, so no change leaks into the next case.
        std::vector<CStatController> controllers = {Healthy()};
        c.change(controllers[0]);
        const CStatCheckResult result = StatCheck(controllers, {});
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.line;
        // The reason is looked for as a substring, so the text around it is free to change.
        EXPECT_NE(result.line.find(c.reason), std::string::npos) << c.what << ": " << result.line;
        // One line; everything after the bar is performance data, so the reason holds none.
        EXPECT_EQ(result.line.find('\n'), result.line.size() - 1) << c.what;
        // The first bar must be the one inside " | ". If Vol|One were copied unchanged into a
        // reason, find('|') would land earlier and the case would fail.
        EXPECT_EQ(result.line.find('|'), result.line.find(" | ") + 1) << c.what << ": " << result.line;
    }
}

// The status a monitoring system works out from the performance data alone:
// "label=value;warn;crit;min;max", a threshold N alerting above N (or below 0).
StatCheckStatus PerformanceDataStatus(const std::string &line)
{
    // Only the words after " | " are read. A word such as drive_temp_max=60;50;; splits into 60,
    // 50 and an empty field: 60 > 50 makes it WARNING, and the empty critical field cannot alert.
    std::istringstream words(line.substr(line.find(" | ") + 3));
    StatCheckStatus status = STAT_OK;
    std::string word;
    while (words >> word) {
        std::vector<std::string> fields;
        std::istringstream parts(word.substr(word.find('=') + 1));
        for (std::string field; std::getline(parts, field, ';');) {
            fields.push_back(field);
        }
        // A word without a number makes stod or at throw, and that fails the test that called this
        // function.
        const double value = std::stod(fields.at(0));
        auto beyond = [&](size_t i) { return fields.size() > i && !fields[i].empty() && value > std::stod(fields[i]); };
        // CRITICAL is taken from any word. WARNING is taken only while nothing worse has been
        // seen, so a later warning never lowers a critical.
        if (beyond(2)) {
            status = STAT_CRITICAL;
        } else if (beyond(1) && status == STAT_OK) {
            status = STAT_WARNING;
        }
    }
    return status;
}

// The performance data's thresholds say what the rules say, for every
// problem that has a count there.
TEST(StatCheckRules, PerformanceDataThresholdsAlertWhereTheRulesDo)
{
    struct Case {
        const char *what;
        void (*change)(CStatController &);
    };
    // No expected status here: each case only requires the thresholds and the rules to agree. The
    // 55 C case must not alert by either.
    const Case cases[] = {
        {"healthy", [](CStatController &) {}},
        {"missing member",
         [](CStatController &c) {
             c.raidSets[0].members[1] = {{}, true};
         }},
        {"degraded raid set", [](CStatController &c) { c.raidSets[0].state = "degraded"; }},
        {"failed volume", [](CStatController &c) { c.volumes[0].state = "failed"; }},
        {"need rebuild", [](CStatController &c) { c.volumes[0].state = "need_rebuild"; }},
        {"rebuilding", [](CStatController &c) { c.volumes[0].work = "rebuilding"; }},
        {"failed fan", [](CStatController &c) { c.sensors[0].sensors[0].state = "failed"; }},
        {"hot drive", [](CStatController &c) { c.drives[2].temperature = 56; }},
        {"drive at the threshold", [](CStatController &c) { c.drives[2].temperature = 55; }},
        {"failed spare",
         [](CStatController &c) {
             c.drives[3].state = "failed";
             c.drives[3].usage = "failed";
         }},
    };
    for (const Case &c : cases) {
        std::vector<CStatController> controllers = {Healthy()};
        c.change(controllers[0]);
        const CStatCheckResult result = StatCheck(controllers, {});
        EXPECT_EQ(PerformanceDataStatus(result.line), result.status) << c.what << ": " << result.line;
    }
}

TEST(StatCheckRules, TheWorstStatusOfAllControllersWins)
{
    auto degraded = Healthy(2);
    degraded.raidSets[0].state = "degraded";
    auto rebuilding = Healthy(3);
    rebuilding.volumes[0].work = "rebuilding";
    struct Case {
        std::vector<CStatController> controllers;
        StatCheckStatus status;
        const char *first;  // the reason given first
    };
    // The cases bear out this order: CRITICAL outranks UNKNOWN, and UNKNOWN outranks WARNING. The
    // first reason is the worst controller's even when a down controller is listed before it. No
    // controller at all is UNKNOWN, not OK.
    const Case cases[] = {
        {{Healthy(1), Down(2)}, STAT_UNKNOWN, "controller 2 cannot be read (no answer from 127.0.0.1:7890)"},
        {{Down(1), degraded}, STAT_CRITICAL, "ORVAN CRITICAL - controller 2 raid set 1"},
        {{rebuilding, Down(4)}, STAT_UNKNOWN, "ORVAN UNKNOWN - controller 4 cannot be read"},
        {{}, STAT_UNKNOWN, "ORVAN UNKNOWN - no controller found"},
    };
    for (const Case &c : cases) {
        const CStatCheckResult result = StatCheck(c.controllers, {});
        EXPECT_EQ(result.status, c.status) << result.line;
        EXPECT_NE(result.line.find(c.first), std::string::npos) << result.line;
    }
}

TEST(StatCheckRules, ManyProblemsAreCutShortAndCountedInThePerformanceData)
{
    CStatController c = Healthy();
    for (CStatDrive &drive : c.drives) {
        // Above the 50 C threshold set below, so each of the four drives warns.
        drive.temperature = 60;
    }
    CStatCheckOptions options;
    options.driveTempWarning = 50;
    // Four hot drives give four reasons; the line keeps three of them and counts the rest.
    const CStatCheckResult result = StatCheck({c}, options);
    EXPECT_EQ(result.status, STAT_WARNING);
    EXPECT_NE(result.line.find("; and 1 more | "), std::string::npos) << result.line;
    // The highest temperature, with the warning threshold from the options and no critical
    // threshold.
    EXPECT_NE(result.line.find(" drive_temp_max=60;50;;\n"), std::string::npos) << result.line;
    // The drive count has no thresholds, only a minimum of 0.
    EXPECT_NE(result.line.find(" drives=4;;;0 "), std::string::npos) << result.line;
}

}  // namespace
