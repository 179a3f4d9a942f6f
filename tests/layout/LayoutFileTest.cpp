// The layout file: what orvlayout reads from it, what it refuses, and what
// export writes, read back through the project's INI class.
#include <gtest/gtest.h>

#include <string>

#include "layout/LayoutFile.h"
#include "layout/LayoutPlan.h"
#include "tests/layout/LayoutTestSupport.h"
#include "wire/records/ArrayRecords.h"

namespace {

// One file mixing # and ; comments, CRLF line ends, section kinds in either letter case, quoted
// names and indented keys.
TEST(LayoutFile, ReadsEverySectionWithCommentsAndCrLf)
{
    const std::string text = "# made by hand\r\n"
                             "[controller]\r\nmodel=ORV-7151\r\n"
                             "; a raid set\r\n[raidset \"Raid Set # 000\"]\r\n  drv = 1~3,5\r\n"
                             "[VOLUME \"Data\"]\r\nraid=Raid Set # 000\r\nlevel=50\r\n"
                             "[volume \"Span\"]\r\nraid=A,B\r\nlevel=50\r\ncapacity=10.25\r\ntag=n\r\n"
                             "[hotspares]\r\ndrv=\r\n"
                             "[snmp]\r\ncontact=\r\n";
    CLayout wanted;
    std::string error;
    // The whole text is refused because volume "Data" gives level 50 over one raid set. The error
    // starts with the section header as written, upper-case VOLUME included.
    EXPECT_FALSE(LayoutParse(text, wanted, error));
    EXPECT_EQ(error, "[VOLUME \"Data\"] raid: Raid30/50/60 spans 2 to 8 raid sets");

    // The same file without the "Data" section; the checks below expect wanted to hold only this
    // file even though it also took the failed parse.
    const std::string good = "# made by hand\r\n"
                             "[controller]\r\nmodel=ORV-7151\r\n"
                             "; a raid set\r\n[raidset \"Raid Set # 000\"]\r\n  drv = 1~3,5\r\n"
                             "[volume \"Span\"]\r\nraid=A,B\r\nlevel=50\r\ncapacity=10.25\r\ntag=n\r\n"
                             "[hotspares]\r\ndrv=\r\n"
                             "[snmp]\r\ncontact=\r\n";
    ASSERT_TRUE(LayoutParse(good, wanted, error)) << error;
    EXPECT_EQ(wanted.model, "ORV-7151");
    ASSERT_EQ(wanted.raidSets.size(), 1u);
    EXPECT_EQ(wanted.raidSets[0].name, "Raid Set # 000");
    // "1~3" is an inclusive range, so "1~3,5" lists slots 1, 2, 3 and 5.
    EXPECT_EQ(LayoutDriveListText(wanted.raidSets[0].drives), "1,2,3,5");
    ASSERT_EQ(wanted.volumes.size(), 1u);
    EXPECT_EQ(wanted.volumes[0].raidSets, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(wanted.volumes[0].sectors, 20019531u);  // 10.25e9 / 512, truncated
    // Lower-case "n" reads as false. Cache is not given, so it stays unset rather than taking a
    // default.
    EXPECT_EQ(wanted.volumes[0].tag, std::optional<bool>(false));
    EXPECT_FALSE(wanted.volumes[0].cache.has_value());
    // An empty drv= under [hotspares] gives a present but empty list, distinct from having no
    // [hotspares] section at all.
    ASSERT_TRUE(wanted.hotSpares.has_value());
    EXPECT_TRUE(wanted.hotSpares->empty());
    // Sections such as [snmp] land in settings by section and key, and empty values are kept.
    EXPECT_EQ(wanted.settings["snmp"]["contact"], "");
}

// Each row is a small file and the exact error LayoutParse must report for it.
TEST(LayoutFile, RefusesWhatItCannotTakeAsItStands)
{
    // A 17-character name is over the 16 limit. [RaidSet "a"] clashes with "A" because case is
    // ignored. "1e3" is refused with the same message as 0.05. A SLOT in one section and
    // ENCLOSURE:SLOT in another are refused together.
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"[raidsets \"A\"]\ndrv=1\n", "[raidsets \"A\"]: unknown section"},
        {"[raidset \"A\"]\ndrv=1\nname=B\n", "[raidset \"A\"] name: unknown key"},
        {"[raidset \"A\"]\n", "[raidset \"A\"] drv: missing"},
        {"[raidset \"ABCDEFGHIJKLMNOPQ\"]\ndrv=1\n",
         "[raidset \"ABCDEFGHIJKLMNOPQ\"] name: a raid set name is 1 to 16 printable characters, in quotes"},
        {"[raidset \"A\"]\ndrv=1\n[RaidSet \"a\"]\ndrv=2\n",
         "section [RaidSet \"a\"] appears twice (names compare ignoring letter case)"},
        {"[raidset \"A\"]\ndrv=1\ndrv=2\n", "[raidset \"A\"] drv: given twice"},
        {"[raidset \"A\"]\ndrv=1,1\n", "[raidset \"A\"] drv: drive 1 is listed twice"},
        {"[raidset \"A\"]\ndrv=0\n",
         "[raidset \"A\"] drv: bad drive \"0\" (a slot number, or ENCLOSURE:SLOT; ranges as 1~4)"},
        {"[raidset \"A\"]\ndrv=1,2\n[hotspares]\ndrv=2\n", "drive 2 is used by raid set \"A\" and by [hotspares]"},
        {"[raidset \"A\"]\ndrv=1:1\n[hotspares]\ndrv=2\n", "drives are given both as SLOT and as ENCLOSURE:SLOT"},
        {"[volume \"V\"]\nraid=A\nlevel=4\ncapacity=1\n",
         "[volume \"V\"] level: 0, 1, 3, 5, 6, or 30, 50, 60 over several raid sets"},
        {"[volume \"V\"]\nraid=A\nlevel=5\ncapacity=0.05\n",
         "[volume \"V\"] capacity: decimal gigabytes, at least 0.1"},
        {"[volume \"V\"]\nraid=A\nlevel=5\ncapacity=1e3\n", "[volume \"V\"] capacity: decimal gigabytes, at least 0.1"},
        {"[volume \"V\"]\nraid=A\nlevel=5\ncapacity=1\nstripe=48\n", "[volume \"V\"] stripe: 4, 8, 16, 32, 64 or 128"},
        {"[volume \"V\"]\nraid=A\nlevel=5\ncapacity=1\nid=16\n", "[volume \"V\"] id: 0 to 15"},
        {"[volume \"V\"]\nraid=A\nlevel=5\ncapacity=1\ncache=yes\n", "[volume \"V\"] cache: Y or N"},
        {"[passthrough 1,2]\n",
         "[passthrough 1,2] drive: the section names one drive: [passthrough 8] or [passthrough 1:8]"},
        {"[system]\nbeeper=0\n", "[system] beeper: 1 to 2"},
        {"[system]\npassword=x\n", "[system] password: unknown key"},
        {"[network]\nipaddr=10.0.0\n", "[network] ipaddr: an IPv4 address such as 192.168.10.20"},
        {"[snmp]\ncommunity=ABCDEFGHIJKLMNOPQ\n", "[snmp] community: at most 16 characters"},
    };
    // A fresh CLayout for each row, so no earlier case's content can leak in.
    for (const auto &c : cases) {
        CLayout wanted;
        std::string error;
        EXPECT_FALSE(LayoutParse(c.text, wanted, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(LayoutFile, CapacityTextIsExactBothWays)
{
    // The 512-byte-sector values include 195312, which is 99,999,744 bytes, just under the 0.1 GB
    // minimum, and 2929687 (1,499,999,744 bytes), which is not a whole number of megabytes.
    for (const uint64_t sectors : {585937500ull, 976773168ull, 195312ull, 1ull << 40, 2929687ull}) {
        uint64_t back = 0;
        const std::string text = LayoutCapacityText(sectors);
        // Parsing may fail only below 195313 sectors (100,000,256 bytes, the first count at or
        // above 0.1 GB); the || lets those cases through.
        ASSERT_TRUE(LayoutParseCapacity(text, back) || sectors < 195313) << text;
        if (sectors >= 195313) {
            EXPECT_EQ(back, sectors) << text;
        }
        // The request's gigabytes come back to the same sectors through the library's conversion.
        EXPECT_EQ(OrvCapacityToSectors(LayoutRequestGigabytes(sectors)), sectors) << text;
    }
    // 585937500 × 512 is exactly 300,000,000,000 bytes, so no decimals are written; 976773168 ×
    // 512 is 500,107,862,016 bytes, which needs nine decimals.
    EXPECT_EQ(LayoutCapacityText(585937500), "300");
    EXPECT_EQ(LayoutCapacityText(976773168), "500.107862016");
}

// What export writes is a file that plans nothing against the same controller.
TEST(LayoutFile, ExportReadsBackAsTheSameLayout)
{
    // This controller addresses drives as ENCLOSURE:SLOT, and the raid sets, hot spare and
    // pass-through disk all use that form.
    CLayout current = CurrentOf(R"([controller]
model=ORV-9001
firmware=V1.49 2010-12-02
[raidset "A"]
drv=1:1,1:2,2:3
[raidset "B"]
drv=1:4,1:5,1:6
[hotspares]
drv=2:1
[volume "Span"]
raid=A,B
level=50
capacity=12.5
[volume "Plain"]
raid=B
level=3
capacity=1
[passthrough 2:2]
[system]
beeper=1
[mail]
sender_name=ops
)",
                                0, 0);
    // Adds a disk entry for every address from 1:1 to 2:6, which covers each drive the layout
    // above names.
    for (int enclosure = 1; enclosure <= 2; ++enclosure) {
        for (int slot = 1; slot <= 6; ++slot) {
            current.disks.push_back({{enclosure, slot}, CLayoutDisk::Use::Free, -1});
        }
    }
    current.sas = true;
    const std::string text = LayoutExport(current, "a test");
    // 12.5 GB is not a whole number of sectors: the file holds what the controller does.
    EXPECT_NE(
        text.find(
            "[volume \"Span\"]\nraid=A,B\nlevel=50\ncapacity=12.499999744\nstripe=64\ncache=Y\ntag=Y\nch=0\nid=0\n"
            "lun=0\n"),
        std::string::npos)
        << text;
    // Export writes every field of the pass-through disk, including ch/id/lun, cache and tag,
    // which the source text left out.
    EXPECT_NE(text.find("[passthrough 2:2]\nch=0\nid=1\nlun=0\ncache=Y\ntag=Y\n"), std::string::npos) << text;
    // Each exported setting carries a comment listing its allowed values.
    EXPECT_NE(text.find("# 1 disabled, 2 enabled\nbeeper=1\n"), std::string::npos) << text;
    CLayout again;
    std::string error;
    ASSERT_TRUE(LayoutParse(text, again, error)) << error << "\n" << text;
    // Exclusive is on, so anything the export left out would show up as a delete step; an empty
    // plan therefore shows the export covers the whole controller.
    const CLayoutPlan plan = LayoutMakePlan(again, current, {true, false});
    // gtest evaluates a streamed message only when the check fails, so steps[0] is read only when
    // there is a step.
    EXPECT_TRUE(plan.steps.empty()) << plan.steps[0].Line({});
    EXPECT_TRUE(plan.errors.empty()) << plan.errors[0];
}

}  // namespace
