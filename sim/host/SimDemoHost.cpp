/*
 * Builds a demonstration host. It adds a plain disk and an optical drive, then, for each profile,
 * a simulated controller unit with its kernel driver entry and the volume set it presents. Start
 * loads each unit from its profile and, when a state folder is given, from that unit's own state
 * file there, named by SimDemoStateFile. PrepareStateDir runs first and can clear earlier state
 * files. The units are kept in units, and each kernel driver is built on one of them.
 */
#include "sim/host/SimDemoHost.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "sim/host/SimKernelDriver.h"

namespace {

// What a host with controllers also has on its SCSI generic driver.
std::unique_ptr<CSimSgDevice> Disk()
{
    // The disk takes host number 0 and OpticalDrive takes 1, so the controllers' host numbers
    // start above both.
    return std::make_unique<CSimPlainDevice>(SimSgEntry(0, 0, 0, 0, 0), "ATA", "ORVD-500DSK", "CC38");
}

std::unique_ptr<CSimSgDevice> OpticalDrive()
{
    return std::make_unique<CSimPlainDevice>(SimSgEntry(1, 0, 0, 0, 5), "HL-DT-ST", "DVDRAM GH22NS50", "TN03");
}

// A volume set the controller presents to the host: vendor Orvan, but a disk.
std::unique_ptr<CSimSgDevice> Volume(int hostNumber, const std::string &model)
{
    return std::make_unique<CSimPlainDevice>(SimSgEntry(hostNumber, 0, 0, 0, 0), "Orvan", model + " VOLUME", "R001");
}

// A file-name-safe form of a profile name or file.
std::string ProfileTag(const std::string &profile)
{
    // stem drops the folder and the extension: for example, "profiles/big box.json" gives "big
    // box", which then becomes "big_box".
    std::string tag = std::filesystem::path(profile).stem().string();
    for (char &c : tag) {
        const bool safe =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!safe) {
            c = '_';
        }
    }
    // A profile with no stem falls back to "controller".
    return tag.empty() ? "controller" : tag;
}

}  // namespace

std::vector<std::string> SimDemoProfiles(const std::string &text)
{
    std::vector<std::string> profiles;
    size_t start = 0;
    // The test is <= so that the item after the last comma, even an empty one, is still looked at.
    // For example, " a, ,b\t" gives a and b, with the blank item dropped, and empty text gives no
    // profiles.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string item = text.substr(start, end - start);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        if (first != std::string::npos) {
            profiles.push_back(item.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return profiles;
}

std::string SimDemoStateFile(const std::string &stateDir, int number, const std::string &profile)
{
    char name[32];
    // For example, stateDir "state", number 3 and profile "x/big box.json" give
    // "state/controller03-big_box.state".
    std::snprintf(name, sizeof name, "controller%02d-", number);
    return (std::filesystem::path(stateDir) / (name + ProfileTag(profile) + ".state")).string();
}

CSimDemoHost::CSimDemoHost(COrvHost &inner) : clock(std::make_unique<CSimHostClock>(inner)), host(inner) {}

bool CSimDemoHost::PrepareStateDir(const sSimDemoOptions &options, std::string &error)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::create_directories(options.stateDir, failure);
    // is_directory confirms that a folder is there, whether it existed before or was made just
    // now.
    if (failure || !fs::is_directory(options.stateDir)) {
        error = "cannot make the state folder " + options.stateDir + ": " + failure.message();
        return false;
    }
    if (options.reset) {
        // Only the files this program keeps there; the folder may hold others.
        for (const fs::directory_entry &entry : fs::directory_iterator(options.stateDir, failure)) {
            const std::string name = entry.path().filename().string();
            // The match is names starting with "controller" and ending in ".state", the pattern
            // SimDemoStateFile produces.
            if (name.rfind("controller", 0) == 0 && entry.path().extension() == ".state") {
                fs::remove(entry.path(), failure);
            }
        }
    }
    host.SetLockDirectory(options.stateDir);
    return true;
}

bool CSimDemoHost::Start(const sSimDemoOptions &options, std::string &error)
{
    // An empty stateDir skips the folder altogether and gives each unit an empty state path.
    if (!options.stateDir.empty() && !PrepareStateDir(options, error)) {
        return false;
    }
    // The two plain devices are added before any controller, whatever the profiles.
    host.AddDevice(Disk());
    host.AddDevice(OpticalDrive());
    int number = 0;
    for (const std::string &profile : options.profiles) {
        ++number;
        auto unit = std::make_unique<CSimUnit>(*clock);
        const std::string state =
            options.stateDir.empty() ? std::string() : SimDemoStateFile(options.stateDir, number, profile);
        if (!unit->Load(profile, state, error)) {
            // The failing controller's number, counted from 1, is put before Load's message.
            error = "controller " + std::to_string(number) + ": " + error;
            return false;
        }
        // When answerUs is set, it gives all of the engine's answer times the same value.
        if (options.answerUs) {
            unit->Engine().SetAnswerTimes(sSimAnswerTimes::All(*options.answerUs));
        }
        // Host numbers 0 and 1 belong to the disk and the optical drive, so controller 1 is host 2
        // and controller 2 is host 3.
        const int hostNumber = number + 1;
        const std::string model = unit->Model().identity.model;
        host.AddDevice(std::make_unique<CSimKernelDriver>(
            *unit, host.Inner(), CSimKernelDriver::ControllerEntry(hostNumber), static_cast<uint32_t>(number)));
        host.AddDevice(Volume(hostNumber, model));
        // Each unit lives on the heap, so moving its pointer into units leaves the unit its kernel
        // driver was built on where it was.
        units.push_back(std::move(unit));
    }
    return true;
}
