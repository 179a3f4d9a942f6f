// orvcli's screens and orvstat never disagree about one state: for every
// raid-set, volume-set and drive state a controller's records can hold, the
// screen's text ("rsf info", "vsf info", "disk info") and orvstat's word (read
// through its whole read of the same records) name the same thing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "stat/StatHealth.h"
#include "tests/support/ModelTransport.h"

namespace {

// The text after "label: " up to the line end, "" when the screen has no such line.
std::string Field(const std::string &screen, const std::string &label)
{
    const size_t at = screen.find(label);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = screen.find(": ", at) + 2;
    return screen.substr(start, screen.find('\n', start) - start);
}

// The word orvstat must give for a screen's text: the screens' fixed texts
// and orvstat's words, side by side.
std::string WordOf(const std::string &text)
{
    static const std::map<std::string, std::string> words = {
        {"Normal", "normal"},
        {"Degraded", "degraded"},
        {"Degrade", "degraded"},
        {"Incompleted", "incomplete"},
        {"Failed", "failed"},
        {"Initializing", "initializing"},
        {"Migrating", "migrating"},
        {"Rebuilding", "rebuilding"},
        {"Checking", "checking"},
        {"Need Init", "need_init"},
        {"Need Migrate", "need_migrate"},
        {"Need Rebuild", "need_rebuild"},
        {"Need Check", "need_check"},
        {"Unknown", "unknown"},
        {"NORMAL", "normal"},
        {"FAILED", "failed"},
        {"Offlined", "offline"},
        {"HotSpare", "hot_spare"},
        {"Free", "free"},
        {"PassThr", "pass_through"},
        {"Pass Through", "pass_through"},
        {"JBOD", "pass_through"},
        {"N.A.", "none"},
        {"Members", "raid_set"},  // the name of the raid set below
    };
    const auto found = words.find(text.substr(0, text.find('(')));
    return found == words.end() ? "no word for " + text : found->second;
}

// A channel controller with raid set 1 ("Members", on channel 0) holding
// volume set 1, and the drive at channel 0.
struct Picture {
    CliUnderTest cli;

    Picture()
    {
        cli.RaidSet(0, "Members", {0}, {0});
        cli.Volume(0, "Data", 0, GUI_LEVEL_RAID0, 1);
        cli.Drive(0, GUI_DRV_ASSIGNED | GUI_DRV_RAID_MEMBER, 0);
    }
    CStatController Stat()
    {
        CStatController out;
        StatReadController(cli, CStatReadOptions{0, false}, out);
        return out;
    }
};

// Every combination of the ten known state bits, and bits of no known meaning.
std::vector<uint32_t> VolumeStates()
{
    std::vector<uint32_t> states;
    for (uint32_t bits = 0; bits < 0x400; ++bits) {
        states.push_back(bits);
    }
    for (uint32_t unknown : {0x040u, 0x400u, 0x80000000u, 0x440u}) {
        states.push_back(unknown);
        states.push_back(unknown | GUI_VOL_NEED_CHECK);
    }
    return states;
}

TEST(StateAgreement, VolumeSetStates)
{
    Picture picture;
    for (const uint32_t state : VolumeStates()) {
        for (const uint32_t degraded : {0u, 1u}) {
            sGUI_VOLUMESET &volume = picture.cli.model->volumes[0];
            volume.gvsState = state;
            volume.gvsDegraded = degraded;
            volume.gvsProgress = 500;
            const std::string text = Field(picture.cli.Run("vsf info vol=1"), "Volume State    ");
            const CStatController stat = picture.Stat();
            ASSERT_EQ(stat.volumes.size(), 1u);
            EXPECT_EQ(stat.volumes[0].state, WordOf(text)) << "state " << state << " degraded " << degraded;
            // Work shown with its progress on the screen is orvstat's running work.
            const bool running = text.find('(') != std::string::npos;
            EXPECT_EQ(stat.volumes[0].work, running ? WordOf(text) : "none") << text;
        }
    }
}

TEST(StateAgreement, RaidSetStates)
{
    Picture picture;
    for (const uint8_t complete : {uint8_t{0}, GUI_RAIDSET_COMPLETE}) {
        for (const uint32_t degraded : {0u, 1u}) {
            for (const uint32_t volumeState : VolumeStates()) {
                for (const int volumes : {0, 1}) {
                    sGUI_RAIDSET &raidSet = picture.cli.model->raidSets[0];
                    raidSet.grsState = complete;
                    raidSet.grsDegraded = degraded;
                    raidSet.grsVolumeCount = static_cast<uint8_t>(volumes);
                    picture.cli.model->volumes[0].gvsState = volumeState;
                    if (volumes == 0) {
                        picture.cli.model->volumes.erase(0);
                    } else {
                        picture.cli.Volume(0, "Data", 0, GUI_LEVEL_RAID0, 1).gvsState = volumeState;
                    }
                    const std::string text = Field(picture.cli.Run("rsf info raid=1"), "Raid Set State       ");
                    const CStatController stat = picture.Stat();
                    ASSERT_EQ(stat.raidSets.size(), 1u);
                    EXPECT_EQ(stat.raidSets[0].state, WordOf(text))
                        << "complete " << int{complete} << " degraded " << degraded << " volume state " << volumeState
                        << " volumes " << volumes;
                }
            }
        }
    }
}

TEST(StateAgreement, DriveUsagesAndStates)
{
    Picture picture;
    for (uint32_t flags = 0; flags < 0x200; ++flags) {
        for (const uint8_t raidSet : {uint8_t{0}, GUI_NO_RAIDSET_INDEX}) {
            for (const uint8_t jbod : {uint8_t{0}, uint8_t{1}}) {
                picture.cli.model->sys.gsiJbodMode = jbod;
                picture.cli.Drive(0, static_cast<uint16_t>(flags), raidSet);
                const std::string what = "flags " + std::to_string(flags) + " raid set " + std::to_string(raidSet);
                const CStatController stat = picture.Stat();
                ASSERT_FALSE(stat.drives.empty()) << what;
                const CStatDrive &drive = stat.drives[0];
                // The list's usage column: after the capacity, up to the line end.
                const std::string list = picture.cli.Run("disk info");
                const size_t row = list.find("  1  ");
                ASSERT_NE(row, std::string::npos) << list;
                const size_t gb = list.find("GB  ", row);
                std::string usage = list.substr(gb + 4, list.find('\n', gb) - gb - 4);
                usage.erase(usage.find_last_not_of(' ') + 1);
                const std::string detail = picture.cli.Run("disk info drv=1");
                const std::string state = Field(detail, "Device State                       ");
                if (!drive.present) {
                    EXPECT_EQ(drive.usage, "empty") << what;
                    EXPECT_EQ(drive.state, "empty") << what;
                    EXPECT_EQ(usage, "N.A.") << what;
                    EXPECT_EQ(detail, "GuiErrMsg<0x12>: No Such Device.\n") << what;
                    continue;
                }
                EXPECT_EQ(drive.usage, WordOf(usage)) << what;
                EXPECT_EQ(drive.state, WordOf(state)) << what;
            }
        }
    }
}

}  // namespace
