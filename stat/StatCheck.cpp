// orvstat check: the rules that turn the controllers' health into one
// monitoring-plugin status line and exit status.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "stat/StatOutput.h"
#include "stat/StatText.h"

namespace {

// One finding: the status it demands and the text it adds to the status line.
struct CProblem {
    StatCheckStatus status;
    std::string text;
};

// CRITICAL outranks UNKNOWN, which outranks WARNING: a controller that cannot
// be read must not hide a failed drive on another, nor be hidden by a warning.
int Rank(StatCheckStatus status)
{
    switch (status) {
    case STAT_CRITICAL:
        return 3;
    case STAT_UNKNOWN:
        return 2;
    case STAT_WARNING:
        return 1;
    default:
        // Only the three alert statuses are ever pushed as problems; anything else ranks lowest.
        return 0;
    }
}

const char *StatusWord(StatCheckStatus status)
{
    switch (status) {
    case STAT_CRITICAL:
        return "CRITICAL";
    case STAT_UNKNOWN:
        return "UNKNOWN";
    case STAT_WARNING:
        return "WARNING";
    default:
        return "OK";
    }
}

std::string Where(const CStatSlot &slot)
{
    char text[32];
    // Enclosure 0 marks a channel controller, whose drives are named by slot alone.
    if (slot.enclosure > 0) {
        std::snprintf(text, sizeof text, "enclosure %d slot %d", slot.enclosure, slot.slot);
    } else {
        std::snprintf(text, sizeof text, "slot %d", slot.slot);
    }
    return text;
}

}  // namespace

CStatCheckResult StatCheck(const std::vector<CStatController> &controllers, const CStatCheckOptions &options)
{
    std::vector<CProblem> problems;
    int up = 0, raidSets = 0, volumes = 0, drives = 0;
    int degraded = 0, degradedVolumes = 0, failedDrives = 0, working = 0, failedSensors = 0, smartFailing = 0;
    // Stays 0 when no drive reports a temperature, and drive_temp_max then reads 0.
    int hottest = 0;
    for (const CStatController &c : controllers) {
        const std::string ctrl = "controller " + std::to_string(c.number);
        // An unreadable controller adds only an UNKNOWN problem; none of its sets, volumes or
        // drives are counted.
        if (!c.up) {
            problems.push_back({STAT_UNKNOWN, ctrl + " cannot be read (" + c.error + ")"});
            continue;
        }
        ++up;
        raidSets += static_cast<int>(c.raidSets.size());
        volumes += static_cast<int>(c.volumes.size());
        for (const CStatRaidSet &r : c.raidSets) {
            const bool missing =
                std::any_of(r.members.begin(), r.members.end(), [](const CStatMember &m) { return m.missing; });
            // A missing member makes the set degraded whatever its state word says, and the text
            // then names the missing drive instead of the state.
            if (missing || r.state == "degraded" || r.state == "failed" || r.state == "incomplete") {
                ++degraded;
                problems.push_back({STAT_CRITICAL, ctrl + " raid set " + std::to_string(r.number) + " (" + r.name +
                                                       ") " + (missing ? "has a missing drive" : r.state)});
            }
        }
        for (const CStatVolume &v : c.volumes) {
            const std::string vol = ctrl + " volume set " + std::to_string(v.number) + " (" + v.name + ") ";
            // The state is checked before the work, so a degraded volume that is also rebuilding
            // is reported once as CRITICAL and is not counted as working.
            if (v.state == "failed" || v.state == "degraded" || v.state == "need_rebuild") {
                ++degradedVolumes;
                problems.push_back({STAT_CRITICAL, vol + v.state});
            } else if (v.state == "unknown") {
                // State bits of no known meaning ("Unknown" on "vsf info"): someone should look.
                problems.push_back({STAT_WARNING, vol + "in an unknown state"});
            } else if (v.work == "rebuilding" || v.work == "migrating") {
                ++working;
                char progress[16];
                // Progress runs from 0 to 1 and is shown as a percentage: 0.4567 gives " 45.7%".
                std::snprintf(progress, sizeof progress, " %.1f%%", v.progress * 100);
                problems.push_back({STAT_WARNING, vol + v.work + progress});
            }
        }
        for (const CStatDrive &d : c.drives) {
            // Empty slots are neither counted nor checked.
            if (!d.present) {
                continue;
            }
            ++drives;
            if (d.state == "failed") {
                ++failedDrives;
                // A member that fails leaves its raid set with a missing member,
                // reported above; a failed spare or free drive needs replacing too.
                problems.push_back({STAT_WARNING, ctrl + " drive at " + Where(d.where) + " failed"});
            }
            // smart is absent when it was not read, so such drives skip this check.
            if (d.smart && d.smart->failing > 0) {
                ++smartFailing;
                std::string names;
                for (const CStatSmartAttribute &a : d.smart->attributes) {
                    if (a.failing) {
                        names += (names.empty() ? "" : ", ") + a.name;
                    }
                }
                problems.push_back(
                    {STAT_WARNING, ctrl + " drive at " + Where(d.where) + " S.M.A.R.T. pre-failure (" + names + ")"});
            }
            if (d.temperature) {
                hottest = std::max(hottest, *d.temperature);
                // The comparison is strict, so a drive exactly at driveTempWarning raises nothing,
                // which matches the "alert above N" rule of the performance data.
                if (*d.temperature > options.driveTempWarning) {
                    problems.push_back({STAT_WARNING, ctrl + " drive at " + Where(d.where) + " at " +
                                                          std::to_string(*d.temperature) + " C"});
                }
            }
        }
        for (const CStatSensorGroup &g : c.sensors) {
            for (const CStatSensor &s : g.sensors) {
                // Only fans, power supplies and batteries can raise a problem; voltage and
                // temperature sensors never do.
                const bool watched = s.kind == "fan" || s.kind == "power_supply" || s.kind == "battery";
                if (watched && s.state == "failed") {
                    ++failedSensors;
                    const std::string source =
                        g.enclosure ? " enclosure " + std::to_string(g.enclosure) + " (" + g.name + ")" : "";
                    const char *kind = s.kind == "fan" ? "fan" : s.kind == "battery" ? "battery" : "power supply";
                    problems.push_back({STAT_CRITICAL, ctrl + source + " " + kind + " '" + s.name + "' failed"});
                }
            }
        }
    }

    CStatCheckResult result;
    // A stable sort keeps problems of equal rank in the order they were found, and the front holds
    // the worst status.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const CProblem &a, const CProblem &b) { return Rank(a.status) > Rank(b.status); });
    std::string reason;
    // An empty list gives UNKNOWN here because the loop finds no problem to report.
    if (controllers.empty()) {
        result.status = STAT_UNKNOWN;
        reason = "no controller found";
    } else if (problems.empty()) {
        result.status = STAT_OK;
        reason = std::to_string(up) + (up == 1 ? " controller" : " controllers") + ", " + std::to_string(raidSets) +
                 " raid sets, " + std::to_string(volumes) + " volume sets, " + std::to_string(drives) +
                 " drives healthy";
    } else {
        result.status = problems.front().status;
        constexpr size_t kShown = 3;
        // At most three texts are shown: with five problems the line carries three, then "; and 2
        // more".
        for (size_t i = 0; i < problems.size() && i < kShown; ++i) {
            reason += (i ? "; " : "") + problems[i].text;
        }
        if (problems.size() > kShown) {
            reason += "; and " + std::to_string(problems.size() - kShown) + " more";
        }
    }
    // Nagios reads everything after the first '|' as performance data.
    std::replace(reason.begin(), reason.end(), '|', '/');
    // A threshold N means "alert above N": a count of which one problem
    // already gives a warning or critical status carries 0, in the field of
    // that status, so that a grapher's alerts and the check's agree.
    char perf[400];
    // Each field reads value;warning;critical;min;max. drive_temp_max takes its warning field from
    // the same option the drive loop compares against.
    std::snprintf(perf, sizeof perf,
                  "controllers=%zu;;;0 controllers_up=%d;;;0 raid_sets=%d;;;0 raid_sets_degraded=%d;;0;0 "
                  "volume_sets=%d;;;0 volume_sets_degraded=%d;;0;0 volume_sets_working=%d;0;;0 drives=%d;;;0 "
                  "drives_failed=%d;0;;0 drives_smart_failing=%d;0;;0 sensors_failed=%d;;0;0 drive_temp_max=%d;%d;;",
                  controllers.size(), up, raidSets, degraded, volumes, degradedVolumes, working, drives, failedDrives,
                  smartFailing, failedSensors, hottest, options.driveTempWarning);
    // The status word comes from the worst problem, and the line ends with a newline.
    result.line = std::string("ORVAN ") + StatusWord(result.status) + " - " + StatText(reason) + " | " + perf + "\n";
    return result;
}
