// Profiles: lookup by name, the shipped profiles, and the refusal of
// profiles that describe an impossible controller.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/host/SimUnit.h"
#include "tests/sim/SimTestSupport.h"
#include "tests/support/ScratchDir.h"
#include "wire/records/InfoRecords.h"

namespace fs = std::filesystem;

namespace {
// A minimal controller section that loads. Most refusal cases start from it and add one bad piece.
const char kBase[] = "[controller]\nkind=2\nmodel=ORV-7151\nfirmware=V1.49\nchannels=4\nraid6=0\n";
// Three drives in slots 1 to 3, with drive 3 a hot spare. The member cases rely on slot 4 being
// empty and slot 3 being a spare.
const char kDrives[] = "[drive1]\nslot=1\nmodel=D\nsectors=100000000\n"
                       "[drive2]\nslot=2\nmodel=D\nsectors=100000000\n"
                       "[drive3]\nslot=3\nmodel=D\nsectors=100000000\nhotspare=1\n";

// Each test gets its own scratch directory. Write gives every text a new file (p0.ini, p1.ini and
// so on), so no case reads another case's profile.
class ProfileTest : public ::testing::Test {
protected:
    // An empty path means the scratch directory was not made; the fatal assertion stops the test
    // before any Write.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    std::string Write(const std::string &text)
    {
        std::string name = std::to_string(count++);
        std::string path = (dir / ("p" + name + ".ini")).string();
        std::ofstream(path) << text;
        return path;
    }

    ScratchDir scratch{"orvsim-profile-test"};
    // Declared after scratch so that scratch is built first and Path() is ready when dir is
    // initialised.
    const fs::path dir{scratch.Path()};
    int count = 0;
};
}  // namespace

TEST_F(ProfileTest, NamesAndFiles)
{
    // A bare name finds a shipped profile; a path to an existing file comes back unchanged; an
    // unknown name or a missing file gives "".
    EXPECT_EQ(fs::path(SimFindProfile("sas")).filename(), "sas.ini");
    EXPECT_EQ(SimFindProfile("no-such-profile"), "");
    std::string file = Write(std::string(kBase));
    EXPECT_EQ(SimFindProfile(file), file);
    EXPECT_EQ(SimFindProfile((dir / "absent.ini").string()), "");

    CSimController model;
    std::string error;
    EXPECT_TRUE(SimLoadProfile(file, model, error)) << error;
    EXPECT_FALSE(SimLoadProfile((dir / "absent.ini").string(), model, error));
    // A failed load names the file it could not read.
    EXPECT_NE(error.find("absent.ini"), std::string::npos);
}

TEST_F(ProfileTest, ReadingAProfileLeavesTheFileAsItWas)
{
    // The INI class writes its file back when it goes; a profile must not be
    // rewritten (comments with ';' would become '#', for one).
    std::string text = std::string("; a comment the writer would turn into '#'\n") + kBase + kDrives;
    std::string path = Write(text);
    // Making the file read-only as well as comparing its text afterwards catches a write-back
    // either way.
    chmod(path.c_str(), 0444);
    CSimController model;
    std::string error;
    ASSERT_TRUE(SimLoadProfile(path, model, error)) << error;
    std::ifstream in(path);
    std::stringstream after;
    after << in.rdbuf();
    EXPECT_EQ(after.str(), text);
}

TEST_F(ProfileTest, ShippedProfilesHaveDrivesAndTheirArrays)
{
    struct {
        const char *name;
        size_t drives;
        int raidSets;
        int volumes;
    } cases[] = {
        {"sata", 8, 1, 1}, {"sas", 11, 1, 1}, {"old", 6, 1, 1}, {"ext7105", 5, 0, 0}, {"sata-newmon", 4, 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSimController model;
        ASSERT_NO_FATAL_FAILURE(LoadProfile(c.name, model));
        EXPECT_EQ(model.drives.size(), c.drives);
        // Only entries with exists set count; the arrays may also hold entries that are not in
        // use.
        EXPECT_EQ(std::count_if(model.raidSets.begin(), model.raidSets.end(), [](auto &r) { return r.exists; }),
                  c.raidSets);
        EXPECT_EQ(std::count_if(model.volumes.begin(), model.volumes.end(), [](auto &v) { return v.exists; }),
                  c.volumes);
        // Every shipped profile's model name fills exactly the 8-character identity field.
        EXPECT_EQ(model.identity.model.size(), 8u);
    }
}

TEST_F(ProfileTest, ImpossibleControllersAreRefused)
{
    // Each case must fail to load with an error that contains its fragment. In "volume too big",
    // 103 GB is 201171875 sectors, which spread over two members needs about 100585938 sectors on
    // each, more than a drive's 100000000. "slot outside" uses slot 5 against channels=4, and
    // "raid6 unsupported" relies on raid6=0 in kBase.
    std::string base = kBase;
    std::string drives = kDrives;
    const std::string raid = "[raidset1]\nmembers=1,2\n";
    struct {
        const char *why;
        std::string text;
        const char *message;
    } cases[] = {
        {"no controller section", "[drive1]\nslot=1\n", "[controller]"},
        {"model too long", base + "model=ORV-9151X\n", "model"},
        {"unknown kind", "[controller]\nkind=4\nmodel=ORV-9001\nchannels=4\n", "kind"},
        {"no channels", "[controller]\nkind=2\nmodel=ORV-9001\n", "channels"},
        {"event ring", base + "event_count=100\n", "event_count"},
        {"bad number", base + "max_raid_sets=many\n", "max_raid_sets"},
        {"bad mac", base + "mac=00:11:22\n", "mac"},
        {"wrong product", base + "product=Orvan Subsystem\n", "product"},
        {"slot outside", base + "[drive1]\nslot=5\nmodel=D\nsectors=1000\n", "slot"},
        {"slot taken", base + drives + "[drive4]\nslot=1\nmodel=D\nsectors=1000\n", "already"},
        {"sas drive on channels", base + "[drive1]\nslot=1\nmodel=D\nsectors=1000\ntype=sas\n", "type"},
        {"no capacity", base + "[drive1]\nslot=1\nmodel=D\n", "capacity"},
        {"member missing", base + drives + "[raidset1]\nmembers=1,4\n", "member 4"},
        {"member hot spare", base + drives + "[raidset1]\nmembers=1,3\n", "member 3"},
        {"member twice", base + drives + "[raidset1]\nmembers=1,1\n", "twice"},
        {"no members", base + drives + "[raidset1]\nname=x\n", "member"},
        {"volume too big", base + drives + raid + "[volume1]\nraidset=1\nlevel=0\ncapacity_gb=103\n", "fit"},
        {"raid6 unsupported", base + drives + raid + "[volume1]\nraidset=1\nlevel=6\ncapacity_gb=1\n", "level"},
        {"too few members", base + drives + raid + "[volume1]\nraidset=1\nlevel=5\ncapacity_gb=1\n", "few"},
        {"unknown raid set", base + drives + raid + "[volume1]\nraidset=2\ncapacity_gb=1\nlevel=0\n", "raidset"},
        {"same address",
         base + drives + raid + "[volume1]\nraidset=1\nlevel=0\ncapacity_gb=1\nid=3\n" +
             "[volume2]\nraidset=1\nlevel=0\ncapacity_gb=1\nid=3\n",
         "channel/ID/LUN"},
        {"bad stripe", base + drives + raid + "[volume1]\nraidset=1\nlevel=0\ncapacity_gb=1\nstripe=48\n", "stripe"},
        {"sensor", base + "[monitor]\nfan1=Fan\n", "fan1"},
        {"two controller temperatures in the older monitor layout",
         base + "[monitor]\ntemp1=CPU Temperature,50\ntemp2=Ctrl Temperature,40\ndrive_temps=1\n", "older monitor"},
        {"setup value", base + "[setup]\nfield15=300\n", "field15"},
        {"sas without enclosures", "[controller]\nkind=3\nmodel=ORV-9680\n", "enclosure"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        CSimController model;
        std::string error;
        EXPECT_FALSE(SimLoadProfile(Write(c.text), model, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(ProfileTest, VolumesArePlacedOneAfterAnother)
{
    std::string text = std::string(kBase) + kDrives + "[raidset1]\nmembers=1,2\nname=Pair\n" +
                       "[volume1]\nraidset=1\nlevel=1\ncapacity_gb=10\n" +
                       "[volume2]\nraidset=1\nlevel=0\ncapacity_gb=20\nid=1\n";
    CSimController model;
    std::string error;
    ASSERT_TRUE(SimLoadProfile(Write(text), model, error)) << error;
    // Volumes keep the order of their sections, and both belong to raid set 0, as the last checks
    // confirm.
    const CSimVolume &mirror = model.volumes[0];
    const CSimVolume &stripe = model.volumes[1];
    // 10 GB mirrored over two members takes the whole 10 GB on each.
    EXPECT_EQ(mirror.memberSectors, SimMemberSectors(GUI_LEVEL_RAID10, 2, 19531250));
    // 10 GB is 19531250 sectors of 512 bytes. Each member holds all of them, rounded up to
    // 19531264, which is 152588 × 128.
    EXPECT_EQ(mirror.memberSectors, 19531264u);
    // The second volume starts on each member right where the first one ends. Its 20 GB (39062500
    // sectors) striped over two members is also 19531250 per member before rounding.
    EXPECT_EQ(stripe.memberStart, mirror.memberSectors);
    EXPECT_EQ(stripe.memberSectors, 19531264u);
    EXPECT_EQ(model.raidSets[0].volumes, (std::vector<int>{0, 1}));
    EXPECT_EQ(model.raidSets[0].name, "Pair");
}

// A profile's [answer] section gives the controller's answer times by kind
// (each missing key keeps its default); a bad one is refused like any other
// value. They are read again from the profile for a controller whose state
// file exists, since the state does not hold them.
TEST_F(ProfileTest, AnswerTimesComeFromTheProfile)
{
    struct {
        const char *why;
        std::string section;
        bool accepted;
        sSimAnswerTimes expected;
    } cases[] = {
        {"none", "", true, sSimAnswerTimes{}},
        {"all", "[answer]\ninfo_us=0\nsmart_us=50000\nchange_us=7000\n", true, {0, 50000, 7000}},
        {"only S.M.A.R.T.", "[answer]\nsmart_us=9\n", true, {sSimAnswerTimes{}.infoUs, 9, sSimAnswerTimes{}.changeUs}},
        {"the longest", "[answer]\ninfo_us=600000000\n", true, {600000000, 2000, 1000}},
        {"too long", "[answer]\ninfo_us=600000001\n", false, {}},
        {"no number", "[answer]\nchange_us=slow\n", false, {}},
        {"misspelt key", "[answer]\nsmart=9\n", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = Write(kBase + c.section);
        CSimController model;
        // Filled with 12345 first, so the "none" case proves a load resets every time to the
        // defaults rather than keeping what was there.
        sSimAnswerTimes loaded = sSimAnswerTimes::All(12345);
        std::string error;
        EXPECT_EQ(SimLoadProfile(path, model, error, &loaded), c.accepted) << error;
        sSimAnswerTimes alone = sSimAnswerTimes::All(12345);
        // The answer times alone do not judge the rest of the file.
        const bool misspelt = c.section.find("smart=") != std::string::npos;
        EXPECT_EQ(SimLoadAnswerTimes(path, alone, error), c.accepted || misspelt) << error;
        if (c.accepted) {
            EXPECT_EQ(loaded, c.expected);
            EXPECT_EQ(alone, c.expected);
        }
    }

    // A controller from its state file takes its profile's answer times again.
    const std::string profile = Write(kBase + std::string("[answer]\ninfo_us=5\nsmart_us=6\nchange_us=7\n"));
    const std::string state = (dir / "unit.state").string();
    // Run 0 starts from the profile and writes the state file; run 1 starts from that file. Both
    // must still show 5, 6 and 7.
    for (int run = 0; run < 2; ++run) {
        CSimUnit unit;
        std::string error;
        ASSERT_TRUE(unit.Load(profile, state, error)) << error;
        EXPECT_EQ(unit.Engine().AnswerTimes(), (sSimAnswerTimes{5, 6, 7})) << run;
    }
}
