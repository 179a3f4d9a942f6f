// The fault matrix: the main reads and changes of every command word, each run
// once cleanly and then once per request it sends with a fault on that request
// (reply lost, reply held back beyond the time limit, controller silent from
// then on, wrong checksum, refusal status, reply sent twice), and once with
// replies cut into one-byte pieces. Each run is the real shell, command handler
// and library against the simulated controller behind the simulated kernel
// driver, on a virtual clock, so a time limit passes at once.
//
// After every run: the command ends with the status the exchange gives for the
// fault, within the time limit of the faulted request; the controller holds the
// whole change or none of it; and a run that printed success left the change
// in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/CCLI.h"
#include "sim/engine/SimFirmwareImage.h"
#include "sim/store/SimState.h"
#include "tests/e2e/SimHolding.h"
#include "tests/sim/SimHostSupport.h"
#include "tests/support/OutputCapture.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

namespace {

constexpr uint32_t kRefusal = GUI_INTERNAL_ERROR;
constexpr uint32_t kBeyondLimitMs = 61000;  // longer than the longest exchange limit (60 s)
constexpr uint64_t kSlackMicros = 1'000'000;
const char kSuccessLine[] = "GuiErrMsg<0x00>: Success.\n";

enum class Fault {
    None,
    Drop,       // the reply is lost (the request is still carried out)
    Delay,      // the reply comes after the time limit
    Silence,    // nothing is answered from this request on (nor carried out)
    Corrupt,    // the reply's checksum is wrong
    Refusal,    // the controller refuses the request with a status
    Duplicate,  // the reply comes twice
    Split,      // every reply arrives a byte at a time
};

const char *FaultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::Drop:
        return "drop";
    case Fault::Delay:
        return "delay";
    case Fault::Silence:
        return "silence";
    case Fault::Corrupt:
        return "corrupt";
    case Fault::Refusal:
        return "refusal";
    case Fault::Duplicate:
        return "duplicate";
    case Fault::Split:
        return "split";
    }
    return "?";
}

// Records which command each request carried and refuses one request, by
// standing in front of every handler of the controller's command table.
struct RequestLog {
    CSimEngine *engine = nullptr;
    CSimCommandTable original;
    std::map<uint64_t, uint8_t> codes;  // request number -> command code
    uint64_t refuseAt = 0;              // request number to refuse (0: none)
};
RequestLog *gLog = nullptr;

void LoggedHandler(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    const uint64_t number = gLog->engine->Requests();
    gLog->codes[number] = request.command;
    if (number == gLog->refuseAt) {
        response.Status(static_cast<uint8_t>(kRefusal));
        return;
    }
    gLog->original.Find(request.command)->handler(model, request, response);
}

void InstallLog(RequestLog &log, CSimEngine &engine)
{
    log.engine = &engine;
    log.original = engine.Commands();
    for (int code = 0; code < 256; ++code) {
        if (const sSimCommand *command = log.original.Find(static_cast<uint8_t>(code))) {
            sSimCommand logged = *command;
            logged.handler = LoggedHandler;
            engine.Commands().Add(logged);
        }
    }
    gLog = &log;
}

// A screen with its date-and-time texts blanked: an event's time comes from
// the host's calendar, which moves between runs.
std::string WithoutTimes(std::string screen)
{
    static const std::string shape = "dddd-dd-dd  dd:dd:dd";
    for (size_t at = 0; at + shape.size() <= screen.size(); ++at) {
        bool stamp = true;
        for (size_t i = 0; i < shape.size() && stamp; ++i) {
            const char ch = screen[at + i];
            stamp = shape[i] == 'd' ? isdigit(static_cast<unsigned char>(ch)) != 0 : ch == shape[i];
        }
        if (stamp) {
            screen.replace(at, shape.size(), shape);
        }
    }
    return screen;
}

// Where two holdings first differ, for a failure message.
std::string Difference(const std::string &a, const std::string &b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    return "the controller's state differs from byte " + std::to_string(at) + " of " + std::to_string(a.size());
}

struct MatrixCase {
    const char *profile;
    std::vector<std::vector<std::string>> setup;  // lines run cleanly first
    std::vector<std::string> words;
    bool change;
    // Commands whose failure this command line deliberately passes over or
    // reports in its own words (a drive's S.M.A.R.T. message, an enclosure
    // left off the monitor screen): their status is not the line's, but the
    // line must still end within its limit with the whole change or none.
    std::vector<uint8_t> ownHandling = {};
    // Commands whose refused or broken reply (not a lost one, which ends the
    // command) it passes over.
    std::vector<uint8_t> badReplyPassedOver = {};
    // False for a change made by separate writes (a mail account's name, then
    // its password): a fault between them leaves the first in place, and the
    // line reports the failure.
    bool oneWrite = true;
};

std::string Line(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &word : words) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

void PrintTo(const MatrixCase &c, std::ostream *out)
{
    *out << c.profile << ": " << Line(c.words);
}

// One run of a case, with a fault on one request (counted from the first
// request of the faulted line, from 1).
struct Outcome {
    int result = 0;
    std::string output;
    std::string before;  // the controller's state before the line
    std::string after;   // and after it
    uint64_t elapsedMicros = 0;
    uint64_t requests = 0;              // requests the line sent
    std::map<uint64_t, uint8_t> codes;  // by position in the line, from 1
};

// A case's word that stands for a firmware image file made for the faulted
// controller's model: good, and a few blocks long.
const char kFirmwareWord[] = "path=<firmware image>";

class FirmwareFile {
public:
    explicit FirmwareFile(const std::string &model)
        : path("/tmp/orv-fault-matrix-fw-" + std::to_string(getpid()) + ".bin")
    {
        const std::vector<uint8_t> image = SimMakeFirmwareImage(model, "V1.60 2026-12-13", 8000);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    ~FirmwareFile() { unlink(path.c_str()); }
    FirmwareFile(const FirmwareFile &) = delete;
    FirmwareFile &operator=(const FirmwareFile &) = delete;

    const std::string path;
};

int RunLine(CCLI &shell, const std::vector<std::string> &words)
{
    std::vector<std::string> args = {"orvcli"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    return shell.RunAsNonInteractiveMode(static_cast<int>(argv.size()), argv.data());
}

class FaultRun {
public:
    // position counts from the line's first request; prelude is the number of
    // requests before the line (0 for a run without a fault).
    FaultRun(const MatrixCase &c, Fault fault, uint64_t position, uint64_t prelude)
    {
        const uint64_t at = prelude + position;
        sSimFaultOptions faults;
        switch (fault) {
        case Fault::Drop:
            faults.dropEvery = static_cast<uint32_t>(at);
            break;
        case Fault::Delay:
            faults.delayMs = kBeyondLimitMs;
            faults.delayEvery = static_cast<uint32_t>(at);
            break;
        case Fault::Silence:
            faults.silentAfter = at - 1;
            break;
        case Fault::Corrupt:
            faults.corruptEvery = static_cast<uint32_t>(at);
            break;
        case Fault::Duplicate:
            faults.duplicateEvery = static_cast<uint32_t>(at);
            break;
        case Fault::Split:
            faults.splitBytes = 1;
            break;
        case Fault::None:
        case Fault::Refusal:
            break;
        }
        bench.AddDriverController("ORV-FM", faults, c.profile);
        CSimUnit &unit = *bench.units.back();
        InstallLog(log, unit.Engine());
        if (fault == Fault::Refusal) {
            log.refuseAt = at;
        }
        CCLI shell;
        shell.CtrlSet.DiscoveryAllDevice();
        shell.nCurrentUseCtrlNumber = 0;
        for (const std::vector<std::string> &words : c.setup) {
            OutputCapture quiet;
            setupResults.push_back(RunLine(shell, words));
        }
        FirmwareFile firmware(unit.Model().identity.model);
        std::vector<std::string> words = c.words;
        std::replace(words.begin(), words.end(), std::string(kFirmwareWord), "path=" + firmware.path);
        lineStart = unit.Engine().Requests();
        outcome.before = Holding(unit.Model());
        const uint64_t start = bench.virtualHost.NowMicros();
        {
            OutputCapture capture;
            outcome.result = RunLine(shell, words);
            outcome.output = capture.Text();
        }
        outcome.elapsedMicros = bench.virtualHost.NowMicros() - start;
        outcome.after = Holding(unit.Model());
        outcome.requests = unit.Engine().Requests() - lineStart;
        for (const auto &[number, code] : log.codes) {
            if (number > lineStart) {
                outcome.codes[number - lineStart] = code;
            }
        }
        gLog = nullptr;
    }

    CSimHostBench bench;
    COrvHostScope scope{bench.host};
    RequestLog log;
    uint64_t lineStart = 0;
    std::vector<int> setupResults;
    Outcome outcome;
};

// The status the exchange gives for a fault on a request of this command.
uint32_t FaultStatus(Fault fault, uint8_t code)
{
    switch (fault) {
    case Fault::Drop:
    case Fault::Delay:
    case Fault::Silence:
        return ORV_REPLY_TIMEOUT;
    case Fault::Corrupt:
        // A reset's reply need not be a frame.
        return code == ORV_CMD_RESET ? ORV_SUCCESS : ORV_INVALID_DATA;
    case Fault::Refusal:
        return kRefusal;
    default:
        return ORV_SUCCESS;
    }
}

bool Listed(const std::vector<uint8_t> &codes, uint8_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class FaultMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(FaultMatrix, EveryFaultEndsWithItsStatusAndWholeOrNoChange)
{
    const MatrixCase &c = GetParam();
    FaultRun cleanRun(c, Fault::None, 0, 0);
    // The requests the controller answers before the line (discovery and the
    // setup lines): a fault is placed on a request of the line after them.
    const uint64_t prelude = cleanRun.lineStart;
    for (int result : cleanRun.setupResults) {
        ASSERT_EQ(result, 0) << "a setup line failed";
    }
    const Outcome &clean = cleanRun.outcome;
    ASSERT_EQ(clean.result, 0) << clean.output;
    ASSERT_GT(clean.requests, 0u);
    if (c.change) {
        ASSERT_TRUE(clean.after != clean.before) << "the clean run changed nothing";
    } else {
        ASSERT_TRUE(clean.after == clean.before)
            << "a read changed the controller: " << Difference(clean.after, clean.before);
    }

    auto check = [&](Fault fault, uint64_t position, const Outcome &run) {
        const uint8_t code = clean.codes.count(position) != 0 ? clean.codes.at(position) : 0;
        char codeText[8];
        snprintf(codeText, sizeof codeText, "0x%02X", code);
        const std::string where = std::string(FaultName(fault)) + " at request " + std::to_string(position) + " of " +
                                  std::to_string(clean.requests) + " (command " + codeText + "), printing:\n" +
                                  run.output;
        const bool sameAsClean =
            fault == Fault::Duplicate || fault == Fault::Split || (fault == Fault::Corrupt && code == ORV_CMD_RESET);
        if (sameAsClean) {
            EXPECT_EQ(run.result, clean.result) << where;
            EXPECT_EQ(WithoutTimes(run.output), WithoutTimes(clean.output)) << where;
            EXPECT_TRUE(run.after == clean.after) << where << Difference(run.after, clean.after);
        } else if (!Listed(c.ownHandling, code) &&
                   !((fault == Fault::Refusal || fault == Fault::Corrupt) && Listed(c.badReplyPassedOver, code)) &&
                   !(fault == Fault::Refusal && code == ORV_CMD_POLL_EVENT)) {
            // (The event counter's one-byte reply is data, whatever its value.)
            EXPECT_EQ(static_cast<uint32_t>(run.result), FaultStatus(fault, code)) << where;
        }
        // The whole change or none of it.
        if (c.oneWrite) {
            EXPECT_TRUE(run.after == clean.after || run.after == run.before) << where;
        }
        // Success is only printed for a change the controller holds.
        if (run.output.find(kSuccessLine) != std::string::npos || run.result == 0) {
            EXPECT_TRUE(run.after == clean.after) << where << Difference(run.after, clean.after);
        }
        // Within the time limit of the faulted request.
        const bool timesOut = fault == Fault::Drop || fault == Fault::Delay || fault == Fault::Silence;
        const uint64_t limit = timesOut ? uint64_t{OrvCommandTimeOut(code)} * 1000 : 0;
        if (fault != Fault::Split) {
            EXPECT_LE(run.elapsedMicros, clean.elapsedMicros + limit + kSlackMicros) << where;
        }
        if (timesOut) {
            EXPECT_GE(run.elapsedMicros, limit) << where;
        }
    };

    // The first and the last request of each command the line sends, and its
    // last request: every kind of exchange the line makes, its walks cut short
    // at their start and at their end, and the change itself.
    std::set<uint64_t> positions = {clean.requests};
    std::map<uint8_t, uint64_t> last;
    for (const auto &[position, code] : clean.codes) {
        if (last.count(code) == 0) {
            positions.insert(position);
        }
        last[code] = position;
    }
    for (const auto &[code, position] : last) {
        positions.insert(position);
    }
    for (Fault fault : {Fault::Drop, Fault::Corrupt, Fault::Refusal, Fault::Duplicate}) {
        for (uint64_t position : positions) {
            FaultRun run(c, fault, position, prelude);
            check(fault, position, run.outcome);
        }
    }
    // A late reply and a controller gone silent end a line as a lost reply
    // does, once the time limit has passed; they differ only in whether the
    // request was carried out, which matters for the change, the last request.
    for (Fault fault : {Fault::Delay, Fault::Silence}) {
        for (uint64_t position : {uint64_t{1}, clean.requests}) {
            FaultRun run(c, fault, position, prelude);
            check(fault, position, run.outcome);
        }
    }
    FaultRun split(c, Fault::Split, 0, prelude);
    check(Fault::Split, 0, split.outcome);
}

const MatrixCase kCases[] = {
    // Reads.
    {"sata", {}, {"main"}, false},
    {"sata", {}, {"rsf", "info"}, false},
    {"sata", {}, {"rsf", "info", "raid=1"}, false},
    {"sata", {}, {"vsf", "info"}, false},
    {"sata", {}, {"vsf", "info", "vol=1"}, false},
    {"sata", {}, {"disk", "info"}, false},
    {"sata", {}, {"disk", "info", "drv=1"}, false, {ORV_CMD_RAIDSET_INFO}},
    {"sata", {}, {"disk", "smart", "drv=1"}, false, {ORV_CMD_SMART}},
    {"sata", {}, {"sys", "info"}, false},
    {"sata", {}, {"sys", "showcfg"}, false},
    {"sata", {}, {"net", "info"}, false},
    {"sata", {}, {"event", "info"}, false},
    {"sata", {}, {"hw", "info"}, false},
    {"sata", {}, {"mail", "info"}, false},
    {"sata", {}, {"snmp", "info"}, false},
    {"sas", {}, {"disk", "info"}, false, {}, {ORV_CMD_DRIVE_INFO}},
    {"sas", {}, {"hw", "info"}, false, {ORV_CMD_HWMON}},
    // The shell's own word: the password is checked with the controller, which keeps nothing.
    {"sata", {}, {"set", "password=Secret1"}, false},
    // Changes.
    {"sata", {}, {"rsf", "create", "drv=6~7", "name=Data"}, true},
    {"sas", {}, {"rsf", "create", "drv=13,14", "name=Data"}, true, {}, {ORV_CMD_DRIVE_INFO}},
    {"sata", {}, {"rsf", "expand", "raid=1", "drv=8"}, true, {ORV_CMD_VOLSET_INFO}},
    {"sata", {}, {"rsf", "createhs", "drv=6"}, true},
    {"sata", {}, {"rsf", "deletehs", "drv=5"}, true},
    {"sata", {{"vsf", "delete", "vol=1"}}, {"rsf", "delete", "raid=1"}, true},
    {"sata", {}, {"vsf", "create", "raid=1", "capacity=10", "level=5"}, true, {ORV_CMD_VOLSET_INFO}},
    {"sata", {}, {"vsf", "modify", "vol=1", "name=Renamed"}, true},
    {"sata", {}, {"vsf", "check", "vol=1"}, true},
    {"sata", {}, {"vsf", "delete", "vol=1"}, true},
    {"sata", {}, {"disk", "create", "drv=6"}, true, {ORV_CMD_VOLSET_INFO}},
    {"sata", {{"disk", "create", "drv=6"}}, {"disk", "modify", "drv=6", "lun=2"}, true, {ORV_CMD_VOLSET_INFO}},
    {"sata", {{"disk", "create", "drv=6"}}, {"disk", "delete", "drv=6"}, true},
    {"sata", {}, {"disk", "dctest", "drv=6"}, true},
    {"sata", {}, {"disk", "rwtest", "drv=6", "p=5"}, true},
    {"sata", {}, {"sys", "beeper", "p=1"}, true},
    {"sata", {}, {"sys", "changepwd", "p=Secret1"}, true},
    {"sata", {}, {"sys", "unitserial", "p=ORV-UNIT-0042"}, true, {}, {ORV_CMD_IDENTIFY}},
    {"sata", {}, {"sys", "diskcache", "p=2"}, true},
    // A load cut off by a fault leaves the controller's installed and pending firmware alone.
    {"sata", {}, {"sys", "updatefw", kFirmwareWord}, true},
    {"sata", {}, {"sys", "spindown", "p=4"}, true},
    {"sata", {}, {"net", "ipaddr", "p=10.0.0.7"}, true, {ORV_CMD_IDENTIFY, ORV_CMD_MEMORY_CHANNEL}},
    {"sata", {}, {"net", "httpport", "p=81"}, true},
    {"sata", {}, {"event", "clear"}, true},
    {"sata", {}, {"mail", "account", "name=alerts", "password=Secret01"}, true, {}, {}, false},
    {"sata", {}, {"mail", "mailto1", "name=Ops", "addr=ops@example.org"}, true},
    {"sata", {}, {"snmp", "ipaddr1", "p=10.0.0.1"}, true},
    {"sata", {}, {"snmp", "community", "p=orvmon"}, true},
};

std::string CaseName(const ::testing::TestParamInfo<MatrixCase> &info)
{
    std::string name = std::string(info.param.profile) + "_" + Line(info.param.words);
    for (char &ch : name) {
        if (isalnum(static_cast<unsigned char>(ch)) == 0) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultMatrix, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
