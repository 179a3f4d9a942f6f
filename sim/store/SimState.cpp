/*
 * Saves the controller model as a binary state file and loads it back. SimStateBytes copies the
 * model into a CStateImage and serialises it with CStateWriter, framed by an 8-byte magic, a
 * 4-byte version and a 4-byte trailer. SimStateFromBytes checks that frame and reads the body with
 * CStateReader through the same Image and Fields functions, so both directions share one field
 * order. It refuses a short, over-long or out-of-range image before anything in the model is
 * touched. Running drive tests are saved as the time they have left and restarted from the current
 * clock, less the calendar time that passed. SimSaveState writes through a temporary file and a
 * rename, and SimLoadState treats a missing file as no state at all.
 */
#include "sim/store/SimState.h"

#include "base/UniqueFd.h"
#include "sim/model/SimModelTypes.h"
#include "wire/records/ArrayRecords.h"
#include "wire/records/EventRecords.h"
#include "wire/records/InfoRecords.h"
#include "wire/records/SmartRecords.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <type_traits>

namespace {
// Only the 8 letters are written, without the NUL. A file is laid out as 8 magic bytes, a 4-byte
// version, the body and 4 trailer bytes, which is why 16 bytes is the minimum.
constexpr char MAGIC[] = "ORVSIMST";
// Each version appends fields to the one before, so every older file still
// loads (the fields it lacks keep their defaults). 2: firmware waiting for a
// reset, logo pages, time of the last work; 3: the drive tests.
constexpr uint32_t VERSION = 3;
// Checked before parsing, so a file cut short is refused as incomplete.
constexpr char TRAILER[] = "END.";

// One list of fields drives both directions: Archive is a writer or a reader.
class CStateWriter {
public:
    // Numbers are stored as their raw bytes in host byte order and size.
    template <class T> std::enable_if_t<std::is_arithmetic_v<T>> operator()(T &value) { Raw(&value, sizeof(T)); }
    void operator()(bool &flag)
    {
        uint8_t byte = flag ? 1 : 0;
        (*this)(byte);
    }
    // A string is stored as a uint32_t length followed by its bytes.
    void operator()(std::string &text)
    {
        uint32_t n = static_cast<uint32_t>(text.size());
        (*this)(n);
        Raw(text.data(), n);
    }
    // A fixed array is stored with no count, so the reader must use the same N.
    template <class T, size_t N> void operator()(std::array<T, N> &items)
    {
        for (T &item : items) {
            (*this)(item);
        }
    }
    template <class T> void operator()(std::vector<T> &items)
    {
        uint32_t n = static_cast<uint32_t>(items.size());
        (*this)(n);
        for (T &item : items) {
            (*this)(item);
        }
    }
    void Raw(const void *data, size_t n) { out.append(static_cast<const char *>(data), n); }
    // Reading and Room let List treat both archives alike; the writer always has room.
    bool Reading() const { return false; }
    bool Room(size_t) { return true; }
    std::string out;
};

// Reads from a cursor over the body. Once any read runs past the end, ok stays false and every
// later read yields zeros, so parsing finishes and the caller checks Done().
class CStateReader {
public:
    explicit CStateReader(const std::string &in) : in(in) {}
    template <class T> std::enable_if_t<std::is_arithmetic_v<T>> operator()(T &value) { Raw(&value, sizeof(T)); }
    void operator()(bool &flag)
    {
        uint8_t byte = 0;
        (*this)(byte);
        flag = byte != 0;
    }
    void operator()(std::string &text)
    {
        uint32_t n = 0;
        (*this)(n);
        if (!Room(n)) {
            return;
        }
        text.assign(in, at, n);
        at += n;
    }
    template <class T, size_t N> void operator()(std::array<T, N> &items)
    {
        for (T &item : items) {
            (*this)(item);
        }
    }
    template <class T> void operator()(std::vector<T> &items)
    {
        uint32_t n = 0;
        (*this)(n);
        // A count larger than the remaining bytes is refused before assign can allocate.
        if (!Room(n)) {  // every item takes at least one byte
            return;
        }
        items.assign(n, T{});
        for (T &item : items) {
            (*this)(item);
        }
    }
    void Raw(void *data, size_t n)
    {
        if (!Room(n)) {
            // Zero-filling keeps the value defined after a short read.
            memset(data, 0, n);
            return;
        }
        memcpy(data, in.data() + at, n);
        at += n;
    }
    bool Room(size_t n)
    {
        // at never passes in.size(), so the subtraction cannot wrap.
        if (in.size() - at < n) {
            ok = false;
        }
        return ok;
    }
    bool Reading() const { return true; }
    // Also demands that every byte was consumed, so trailing bytes count as damage.
    bool Done() const { return ok && at == in.size(); }
    bool ok = true;

private:
    // A reference only, so the body string must outlive the reader.
    const std::string &in;
    size_t at = 0;
};

// Lists of records go through Fields (found at instantiation: the archives
// live in this namespace); numbers, texts and arrays go to the archive itself.
template <class A, class T> void List(A &ar, std::vector<T> &items)
{
    // Writes a count and then each record's Fields. When reading, records take at least one byte
    // each, so a count larger than the remaining bytes stops before items.assign allocates.
    uint32_t n = static_cast<uint32_t>(items.size());
    ar(n);
    if (ar.Reading()) {
        if (!ar.Room(n)) {
            return;
        }
        items.assign(n, T{});
    }
    for (T &item : items) {
        Fields(ar, item);
    }
}

// The order of fields in each Fields function is the file format. A new field must go at the end
// of the image, behind a version check in Image.
template <class A> void Fields(A &ar, CSimDriveAddr &a)
{
    ar(a.enclosure), ar(a.slot);
}
template <class A> void Fields(A &ar, CSimSensor &s)
{
    ar(s.name), ar(s.value), ar(s.nominal);
}
template <class A> void Fields(A &ar, CSimMember &m)
{
    Fields(ar, m.addr), ar(m.missing);
}
template <class A> void Fields(A &ar, CSimDrive &d)
{
    Fields(ar, d.addr);
    ar(d.model), ar(d.serial), ar(d.firmware), ar(d.sectors), ar(d.sas), ar(d.sasAddress), ar(d.failed);
    ar(d.offline), ar(d.hotSpare), ar(d.mediaErrors), ar(d.timeouts), ar(d.temperature), ar(d.rpm);
    ar(d.smartValue), ar(d.smartThreshold), ar(d.calRetriesValue), ar(d.calRetriesThreshold), ar(d.errorLog);
}
template <class A> void Fields(A &ar, CSimRaidSet &r)
{
    ar(r.exists), ar(r.name), ar(r.complete), ar(r.passThrough), ar(r.degraded), ar(r.volumes);
    List(ar, r.members);
}
template <class A> void Fields(A &ar, CSimVolume &v)
{
    ar(v.exists), ar(v.name), ar(v.capacity), ar(v.level), ar(v.stripeSectors), ar(v.channel), ar(v.id);
    ar(v.lun), ar(v.tagQueuing), ar(v.cacheMode), ar(v.speed), ar(v.state), ar(v.progress), ar(v.raidSet);
    ar(v.memberStart), ar(v.memberSectors), ar(v.flags), ar(v.raidSetCount), ar(v.spanParts);
}
template <class A> void Fields(A &ar, CSimMonitor &m)
{
    List(ar, m.voltages), List(ar, m.fans), List(ar, m.powers), List(ar, m.temps);
    ar(m.battery), ar(m.ups), ar(m.driveTemps);
}
template <class A> void Fields(A &ar, CSimEnclosure &e)
{
    ar(e.vendor), ar(e.product), ar(e.revision), ar(e.type), ar(e.slots), ar(e.slotNames);
    Fields(ar, e.monitor);
}
template <class A> void Fields(A &ar, CSimIdentity &i)
{
    ar(i.product), ar(i.model), ar(i.serial), ar(i.firmware), ar(i.bootRom), ar(i.controllerType);
    ar(i.boardType), ar(i.channels), ar(i.maxRaidSets), ar(i.maxVolumeSets), ar(i.hasNetwork), ar(i.raid6);
    ar(i.raid50), ar(i.scsiHost), ar(i.jbodMode), ar(i.maxSataMode), ar(i.eccMemory), ar(i.cpuMhz);
    ar(i.iCache), ar(i.dCache), ar(i.sCache), ar(i.memoryMb), ar(i.memoryMhz), ar(i.eventCount), ar(i.mac);
    ar(i.setupPages);
}
// Events are stored as the struct's raw bytes, so its layout is part of the format.
template <class A> void Fields(A &ar, sEVET_DATA &e)
{
    ar.Raw(&e, sizeof(e));
}

// A drive's tests, saved as the time each has still to run: the clock
// readings they end at mean nothing to the next process.
struct CDriveTests {
    uint8_t selfTest = 0;
    uint64_t selfTestLeft = 0;  // microseconds
    uint8_t rwState = 0;
    uint64_t rwLeft = 0;  // microseconds
};
template <class A> void Fields(A &ar, CDriveTests &t)
{
    ar(t.selfTest), ar(t.selfTestLeft), ar(t.rwState), ar(t.rwLeft);
}

// Everything that is saved, in file order.
struct CStateImage {
    CSimIdentity identity;
    std::vector<CSimDrive> drives;
    std::vector<CSimRaidSet> raidSets;
    std::vector<CSimVolume> volumes;
    std::vector<CSimEnclosure> enclosures;
    std::vector<CSimEnclosure> unit;  // the controller's own, as a list of one
    std::vector<uint8_t> setup;
    std::vector<sEVET_DATA> events;
    uint64_t eventTotal = 0;
    int64_t clockOffset = 0;
    std::string pendingFirmware;
    std::vector<uint8_t> logo;
    int64_t workWall = 0;
    int64_t testsWall = 0;                // calendar second the tests' times were taken at, 0 if none runs
    std::vector<CDriveTests> driveTests;  // one per drive, in the order of drives
};

// Fields added by versions 2 and 3 are read only when the file's version has them; an older file
// leaves them at their defaults.
template <class A> void Image(A &ar, CStateImage &s, uint32_t version)
{
    Fields(ar, s.identity);
    List(ar, s.drives);
    List(ar, s.raidSets);
    List(ar, s.volumes);
    List(ar, s.enclosures);
    List(ar, s.unit);
    ar(s.setup);
    List(ar, s.events);
    ar(s.eventTotal), ar(s.clockOffset);
    if (version >= 2) {
        ar(s.pendingFirmware), ar(s.logo), ar(s.workWall);
    }
    if (version >= 3) {
        ar(s.testsWall);
        List(ar, s.driveTests);
    }
}
// The first value of the image that no controller could hold (a bit flipped
// on disk, a file edited by hand), described; empty when every value is in range.
std::string OutOfRange(const CStateImage &s)
{
    const CSimIdentity &id = s.identity;
    // Kinds 1 to 3 only. Kind 3 takes its drive addresses from enclosures, so the channel count is
    // checked only for the other kinds.
    if (id.controllerType < 1 || id.controllerType > 3) {
        return "controller kind " + std::to_string(id.controllerType);
    }
    if (id.controllerType != 3 && (id.channels < 1 || id.channels > 32)) {
        return "channel count " + std::to_string(id.channels);
    }
    // The event log must hold whole pages, from one page up to 4096 events.
    if (id.eventCount < EVENTS_PER_PAGE || id.eventCount > 4096 || id.eventCount % EVENTS_PER_PAGE != 0) {
        return "event log size " + std::to_string(id.eventCount);
    }
    if (id.maxRaidSets < 1 || id.maxRaidSets > 128 || id.maxVolumeSets < 1) {
        return "raid set or volume set limit";
    }
    if (s.events.size() > id.eventCount) {
        return "event count " + std::to_string(s.events.size());
    }
    // Kinds 1 and 2 have slots only in enclosure 0, one per channel. Kind 3 uses the slot count of
    // the enclosure the address names. For example, with 8 channels, address {0, 8} is refused.
    auto validAddress = [&](const CSimDriveAddr &a) {
        const int slots = id.controllerType != 3              ? (a.enclosure == 0 ? id.channels : 0)
                          : a.enclosure < s.enclosures.size() ? s.enclosures[a.enclosure].slots
                                                              : 0;
        return a.slot < slots;
    };
    auto volumeNumber = [&](int v) { return v >= 0 && v < id.maxVolumeSets; };
    for (const CSimDrive &d : s.drives) {
        if (!validAddress(d.addr)) {
            return "drive at " + std::to_string(d.addr.enclosure) + "/" + std::to_string(d.addr.slot);
        }
    }
    // Only the known test codes are accepted, and the time left may be no more than a full test
    // takes.
    for (const CDriveTests &t : s.driveTests) {
        const bool selfTest =
            t.selfTest == 0 || t.selfTest == SMART_SHORT_SELF_TEST || t.selfTest == SMART_EXTENDED_SELF_TEST;
        const bool rwState = t.rwState == 0 || t.rwState == SMART_RW_DONE || t.rwState == SMART_RW_RUNNING ||
                             t.rwState == SIM_RW_STOPPED;
        if (!selfTest || !rwState || t.selfTestLeft > SIM_EXTENDED_TEST_MICROS ||
            t.rwLeft > 100 * SIM_RW_TEST_MICROS_PER_PERCENT) {
            return "drive test";
        }
    }
    for (size_t r = 0; r < s.raidSets.size(); ++r) {
        const CSimRaidSet &set = s.raidSets[r];
        for (const CSimMember &m : set.members) {
            // Members and volume numbers are checked only in raid sets that exist.
            if (set.exists && !validAddress(m.addr)) {
                return "raid set " + std::to_string(r) + " member";
            }
        }
        for (int v : set.volumes) {
            if (set.exists && !volumeNumber(v)) {
                return "raid set " + std::to_string(r) + " volume set " + std::to_string(v);
            }
        }
    }
    for (size_t v = 0; v < s.volumes.size(); ++v) {
        const CSimVolume &vol = s.volumes[v];
        if (!vol.exists) {
            continue;
        }
        const std::string which = "volume set " + std::to_string(v) + " ";
        if (vol.level > GUI_LEVEL_PASSTHROUGH) {
            return which + "level " + std::to_string(vol.level);
        }
        // A stripe size without a stripe code is refused.
        if (OrvStripeCodeOfSectors(vol.stripeSectors) < 0) {
            return which + "stripe size " + std::to_string(vol.stripeSectors);
        }
        if (vol.channel > 2 || vol.id > 15 || vol.lun > 7) {
            return which + "SCSI address";
        }
        if (vol.raidSet < 0 || vol.raidSet >= id.maxRaidSets || vol.progress > 1000) {
            return which + "raid set or progress";
        }
        for (int part : vol.spanParts) {
            if (!volumeNumber(part)) {
                return which + "part " + std::to_string(part);
            }
        }
    }
    return "";
}
}  // namespace

std::string SimStateBytes(const CSimController &model)
{
    CStateImage image;
    image.identity = model.identity;
    image.drives = model.drives;
    image.raidSets = model.raidSets;
    image.volumes = model.volumes;
    image.enclosures = model.enclosures;
    image.unit = {model.controllerUnit};
    image.setup = model.setup.Bytes();
    image.events.assign(model.events.Events().begin(), model.events.Events().end());
    image.eventTotal = model.events.Total();
    image.clockOffset = model.ClockOffset();
    image.pendingFirmware = model.pendingFirmware;
    image.logo = model.logo;
    image.workWall = model.workWall;
    const uint64_t now = model.Clock().NowMicros();
    // Microseconds still to run, or 0 when the test is not running or is already past its end.
    // With end 5000000 and now 3000000 it gives 2000000.
    auto left = [now](bool running, uint64_t end) { return running && end > now ? end - now : 0; };
    bool running = false;
    for (const CSimDrive &d : model.drives) {
        image.driveTests.push_back({d.selfTest, left(d.selfTest != 0, d.selfTestEnd), d.rwState,
                                    left(d.rwState == SMART_RW_RUNNING, d.rwEnd)});
        // running is set if any drive still has time left on either test.
        running = running || image.driveTests.back().selfTestLeft != 0 || image.driveTests.back().rwLeft != 0;
    }
    // Only a running test needs the calendar; without one the same state saves
    // to the same bytes at any time.
    image.testsWall = running ? static_cast<int64_t>(model.Clock().WallTime()) : 0;
    CStateWriter writer;
    // The frame goes around the body: magic and version first, trailer last.
    writer.Raw(MAGIC, 8);
    uint32_t version = VERSION;
    writer(version);
    Image(writer, image, version);
    writer.Raw(TRAILER, 4);
    return writer.out;
}

bool SimStateFromBytes(const std::string &bytes, CSimController &model, std::string &error)
{
    uint32_t version = 0;
    // Under 16 bytes there is no room for magic, version and trailer.
    if (bytes.size() < 16 || bytes.compare(0, 8, MAGIC) != 0 || bytes.compare(bytes.size() - 4, 4, TRAILER) != 0) {
        error = "not a complete orvsim state file";
        return false;
    }
    // The version is read in host byte order, the same order in which it was written.
    memcpy(&version, bytes.data() + 8, 4);
    if (version > VERSION) {
        error = "state file version " + std::to_string(version) + " is newer than this orvsim reads (" +
                std::to_string(VERSION) + "); the file is left as it is";
        return false;
    }
    if (version < 1) {
        error = "state file version 0 is no orvsim state";
        return false;
    }
    // The body is everything between the 12-byte header and the 4-byte trailer.
    std::string body = bytes.substr(12, bytes.size() - 16);
    CStateReader reader(body);
    CStateImage image;
    Image(reader, image, version);
    // Files before version 3 hold no tests, so each drive gets one empty record and the count
    // check below still holds.
    if (version < 3) {
        image.driveTests.resize(image.drives.size());
    }
    // Counts must match the identity's limits and the setup area size, so that later code can
    // index these lists by number.
    if (!reader.Done() || image.unit.size() != 1 || image.driveTests.size() != image.drives.size() ||
        image.raidSets.size() != image.identity.maxRaidSets || image.volumes.size() != image.identity.maxVolumeSets ||
        image.setup.size() != static_cast<size_t>(ORV_SETUP_AREA_SIZE)) {
        error = "state file is damaged";
        return false;
    }
    if (const std::string fault = OutOfRange(image); !fault.empty()) {
        error = "state file holds a value out of range (" + fault + ")";
        return false;
    }
    model.identity = image.identity;
    // Configure runs with the loaded identity before the saved lists are assigned.
    model.Configure();
    model.drives = image.drives;
    model.raidSets = image.raidSets;
    model.volumes = image.volumes;
    model.enclosures = image.enclosures;
    model.controllerUnit = image.unit[0];
    model.setup.Restore(image.setup);
    model.events.Restore({image.events.begin(), image.events.end()}, image.eventTotal);
    model.SetClockOffset(image.clockOffset);
    model.pendingFirmware = image.pendingFirmware;
    model.logo = image.logo;
    model.workWall = image.workWall;
    // The tests went on while the state lay saved, by the calendar.
    const uint64_t now = model.Clock().NowMicros();
    const int64_t wall = static_cast<int64_t>(model.Clock().WallTime());
    // Unsigned, so that a time stamp from a damaged file cannot overflow; no
    // test runs an hour, so more than that is counted as an hour.
    const uint64_t seconds =
        wall > image.testsWall ? static_cast<uint64_t>(wall) - static_cast<uint64_t>(image.testsWall) : 0;
    const uint64_t passed = std::min<uint64_t>(seconds, 3600) * 1000000;
    // With 10 s left and 4 s passed, a test ends 6 s from now; with 3 s left it ends now.
    auto end = [now, passed](uint64_t left) { return now + (left > passed ? left - passed : 0); };
    for (size_t d = 0; d < model.drives.size(); d++) {
        const CDriveTests &t = image.driveTests[d];
        CSimDrive &drive = model.drives[d];
        drive.selfTest = t.selfTest;
        // An end time is set only for a running test; otherwise it is 0.
        drive.selfTestEnd = t.selfTest != 0 ? end(t.selfTestLeft) : 0;
        drive.rwState = t.rwState;
        drive.rwEnd = t.rwState == SMART_RW_RUNNING ? end(t.rwLeft) : 0;
    }
    return true;
}

bool SimSaveState(const CSimController &model, const std::string &path, std::string &error)
{
    std::string bytes = SimStateBytes(model);
    // The temporary file sits beside the target, so rename replaces the target in one step on the
    // same file system.
    std::string temp = path + ".XXXXXX";
    CUniqueFd fd(mkstemp(temp.data()));
    if (!fd) {
        error = "cannot create " + temp + ": " + strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd.Get(), bytes.data() + done, bytes.size() - done);
        // EINTR retries the write; any other failure, or a zero-byte write, gives up with done
        // short.
        if (n <= 0 && errno != EINTR) {
            break;
        }
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    // fsync makes sure the new content is on disk before it replaces the old file.
    bool ok = done == bytes.size() && fsync(fd.Get()) == 0;
    ok = fd.Close() && ok;
    // On any failure the temporary file is removed and the old state file stays as it was.
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool SimLoadState(const std::string &path, CSimController &model, bool &exists, std::string &error)
{
    // A missing file is no error: exists is false, true is returned, and the model is not touched.
    exists = access(path.c_str(), F_OK) == 0;
    if (!exists) {
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    // An empty file is read as such (and refused as incomplete), not reported unreadable.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in || in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (!SimStateFromBytes(bytes, model, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
