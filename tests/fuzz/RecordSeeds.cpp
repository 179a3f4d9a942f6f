// Writes the seed corpora of the fuzz targets from real exchanges: every
// reply operation of tests/fuzz/ReplyOps.h runs in the library against the
// simulated controller of each shipped profile, and what crossed the channel
// is kept: the replies (reply target), the requests (sim target) and single
// frames (frame target). The BER, INI and command-line seeds are encoded
// messages, a saved controller state and command lines of the handlers.
//
//   ORVSIM_PROFILES=sim/profiles orv_fuzz_seeds tests/fuzz/corpus
//
// Files are written over; seeds kept only as regressions are never touched.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/CBaseController.h"
#include "sim/host/SimUnit.h"
#include "sim/model/SimClock.h"
#include "sim/store/SimState.h"
#include "snmp/SNMP.h"
#include "tests/fuzz/ReplyOps.h"
#include "transport/OrvInterface.h"
#include "wire/OrvFrame.h"

namespace {

namespace fs = std::filesystem;

// Time stands still for the recorder: the microsecond clock stays at zero and the wall time at the
// value SimEngineFuzz's clock starts from, so background work never moves and the recorded replies
// do not depend on when the recorder runs.
class FixedClock : public CSimClock {
public:
    uint64_t NowMicros() override { return 0; }
    time_t WallTime() override { return 1262300398; }
};

// Carries each request to the simulated controller and keeps both sides.
class RecordingTransport : public OrvInterface {
public:
    // The unit is held by reference, so it must outlive the transport; RecordProfile keeps one
    // unit alive for every session of a profile.
    explicit RecordingTransport(CSimUnit &unit) : unit(unit) {}

    // Only syncSend carries exchanges; send and recv report zero and leave the block untouched.
    int send(_IF_CMD_BLOCK *) override { return 0; }
    int recv(_IF_CMD_BLOCK *) override { return 0; }
    int syncSend(_IF_CMD_BLOCK *block) override
    {
        const std::vector<uint8_t> request(block->pSendBuf, block->pSendBuf + block->nSendLen);
        // A single frame is kept as its body; anything else (pieces packed
        // back to back) as the bytes that went out.
        const bool single =
            request.size() >= static_cast<size_t>(ORV_FRAME_OVERHEAD) &&
            static_cast<size_t>(OrvFrameBodyLength(request.data()) + ORV_FRAME_OVERHEAD) == request.size();
        // On replay the sim target frames a body chunk again with a right checksum, while a raw
        // chunk goes through its frame assembler as the byte stream it was.
        AppendChunk(requests, single ? 0 : FUZZ_CHUNK_RAW, single ? Body(request) : request);
        // The unit answers from whatever state the earlier operations of this profile left behind.
        const sSimReply reply = unit.Process(request);
        // No reply is kept as a result chunk rather than bytes, so the reply target answers that
        // exchange with a failure instead of a frame.
        if (reply.frame.empty()) {
            AppendChunk(replies, FUZZ_CHUNK_RESULT | 5, {});  // IF_REPLY_TIMEOUT
            return IF_REPLY_TIMEOUT;
        }
        // A web server reply is kept whole: its extended length is not the
        // form the fuzz transport frames a chunk in.
        const bool extended = reply.frame.size() >= static_cast<size_t>(ORV_FRAME_BODY_OFFSET) &&
                              OrvFrameBodyLength(reply.frame.data()) == ORV_EXTENDED_LENGTH_MARK;
        // Other replies are kept as bodies, which the reply target rebuilds into frames with
        // OrvBuildFrame.
        AppendChunk(replies, extended ? FUZZ_CHUNK_RAW : 0, extended ? reply.frame : Body(reply.frame));
        // Every non-empty reply is also kept whole, in order, for the frame seeds.
        frames.push_back(reply.frame);
        // A reply larger than the library's buffer is still recorded above, then refused as a
        // receive error, just as the fuzz transport refuses it on replay.
        if (static_cast<int>(reply.frame.size()) > block->nRecvBufSize) {
            return IF_RECV_FAILED;
        }
        std::memcpy(block->pRecvBuf, reply.frame.data(), reply.frame.size());
        // The frame-length probe sees the bytes in place, as the real transports let it; its
        // result is not used.
        block->pfnGetFrameLength(block->pRecvBuf, static_cast<int>(reply.frame.size()));
        return static_cast<int>(reply.frame.size());
    }
    // These are the same MTU and device handle the fuzz transport reports, so the library sees one
    // transport shape when recording and when replaying.
    int getMTU() override { return 1031; }
    int getDeviceHandle() override { return 3; }

    // These are the sim target chunks, one per request, in order.
    std::vector<uint8_t> requests;
    // These are the reply target chunks, one per exchange, failed exchanges included.
    std::vector<uint8_t> replies;
    // Of these whole reply frames, only the first two of a sata or sas run are written out.
    std::vector<std::vector<uint8_t>> frames;

private:
    // Drops the ORV_FRAME_BODY_OFFSET header bytes and the last byte, the checksum; a frame
    // shorter than ORV_FRAME_OVERHEAD gives an empty body.
    static std::vector<uint8_t> Body(const std::vector<uint8_t> &frame)
    {
        if (frame.size() < static_cast<size_t>(ORV_FRAME_OVERHEAD)) {
            return {};
        }
        return std::vector<uint8_t>(frame.begin() + ORV_FRAME_BODY_OFFSET, frame.end() - 1);
    }

    CSimUnit &unit;
};

// Any existing file is truncated; false when the open or the write failed, since a failed open
// leaves the stream failed.
bool WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteText(const fs::path &path, const std::string &text)
{
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The argument bytes each operation is recorded with.
std::vector<std::pair<uint8_t, uint8_t>> ArgumentsOf(const std::string &op)
{
    if (op == "hwmon") {
        // Each pair yields one seed per profile; the first byte goes to OrvGetHWMon, so three
        // monitor numbers are recorded.
        return {{1, 0}, {3, 0}, {7, 0}};
    }
    if (op == "smart") {
        // Smart sends a modulo 20, so a constant of 20 or more would be recorded under a different
        // command; b goes through as 1.
        return {{SMART_READ_DATA, 1}, {SMART_READ_THRESHOLDS, 1}, {SMART_RW_TEST_STATE, 1}, {SMART_READ_4, 1}};
    }
    if (op == "encdesc") {
        // Descriptor allocates 1 + b * 8 bytes, 1601 for 200 and 1609 for 201, and sends b modulo
        // ENC_DESC_TYPES as the type.
        return {{0, 200}, {0, 201}};
    }
    if (op == "setuppages") {
        // SetupPages asks for a % 9 pages, here 8 pages of ORV_SETUP_PAGE_SIZE bytes, the most it
        // can.
        return {{8, 0}};
    }
    if (op == "setupfield") {
        // Fields 1 and 20 are read, each into a 64-byte buffer.
        return {{1, 64}, {20, 64}};
    }
    if (op == "events") {
        // a & 1 is 0, the value passed to OrvGetReqEventPage.
        return {{0, 0}};
    }
    if (op == "snmp") {
        // a & 1 picks get or get-next, and b is the size of the buffer the whole message is passed
        // into: 255 bytes, then 16.
        return {{1, 255}, {0, 16}};
    }
    if (op == "http") {
        // The web response buffer holds a * 256 + b bytes: 65535 for the first pair and 64 for the
        // second, which a response may not fit.
        return {{255, 255}, {0, 64}};
    }
    if (op == "notify") {
        return {{1, 0}};
    }
    // Operations not named above are recorded once per profile, with both bytes set to 1.
    return {{1, 1}};
}

// Runs every operation with each of its argument pairs against one controller loaded from the
// profile; the unit lives across runs, so each operation meets the state the earlier ones left.
bool RecordProfile(const fs::path &corpus, uint8_t index, const std::string &profile)
{
    FixedClock clock;
    CSimUnit unit(clock);
    std::string error;
    if (!unit.Load(profile, "", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const auto &ops = ReplyOps();
    for (size_t op = 0; op < ops.size(); ++op) {
        for (const auto &[a, b] : ArgumentsOf(ops[op].name)) {
            // A fresh transport and library session per run keep each seed to exactly one run's
            // exchanges; the transport's vectors are read after the run.
            auto *transport = new RecordingTransport(unit);
            CBaseController lib;
            lib.OrvInitSession(transport);
            ops[op].run(lib, a, b);
            // A name such as sata-hwmon-3-0 is shared by the reply and sim seeds of one run.
            const std::string name = profile + "-" + ops[op].name + "-" + std::to_string(a) + "-" + std::to_string(b);
            // Sized first and copied into: GCC 12 at -O3 misreads an insert after a short list.
            std::vector<uint8_t> reply(3 + transport->replies.size());
            // This is the reply seed layout ReplyFuzz reads: the operation number, a and b, then
            // the reply chunks.
            reply[0] = static_cast<uint8_t>(op);
            reply[1] = a;
            reply[2] = b;
            std::copy(transport->replies.begin(), transport->replies.end(), reply.begin() + 3);
            std::vector<uint8_t> sim(1 + transport->requests.size());
            // The profile's index selects the same controller in SimEngineFuzz, whose list has the
            // same order.
            sim[0] = index;
            std::copy(transport->requests.begin(), transport->requests.end(), sim.begin() + 1);
            // && stops at the first failed write.
            bool written = WriteFile(corpus / "reply" / name, reply) && WriteFile(corpus / "sim" / name, sim);
            // Frame seeds come only from sata and sas, at most the first two frames of a run, with
            // name suffixes -0 and -1.
            if (profile == "sata" || profile == "sas") {
                for (size_t f = 0; f < transport->frames.size() && f < 2; ++f) {
                    written =
                        written && WriteFile(corpus / "frame" / (name + "-" + std::to_string(f)), transport->frames[f]);
                }
            }
            if (!written) {
                return false;
            }
        }
    }
    // The state is saved after every operation ran, so the file carries what they changed.
    if (profile == "sata") {
        std::string why;
        if (!SimSaveState(unit.Model(), (corpus / "ini" / "sata-state.ini").string(), why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return false;
        }
    }
    return true;
}

// Returns the BER bytes of one SNMP object, copied out for the length the encoding reports.
std::vector<uint8_t> Encoded(const SNMPObject &object)
{
    ByteArray bytes(4096);
    object.getBEREncoding(&bytes);
    return std::vector<uint8_t>(bytes.getArray(), bytes.getArray() + bytes.getLength());
}

bool RecordBer(const fs::path &folder)
{
    auto *get = new SNMPSequence();
    get->addSNMPObject(new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.2.1.1.1.0"), new SNMPNull()));
    // This is an SNMP version 0 (v1) get of sysDescr.0 with a null value, PDU tag 0xA0.
    const SNMPMessage request(0, "public", new SNMPPDU(0xA0, 1, 0, 0, get));
    auto *values = new SNMPSequence();
    values->addSNMPObject(
        new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.2.1.1.1.0"), new SNMPOctetString("ORV-9260 RAID")));
    values->addSNMPObject(new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.2.1.1.3.0"), new SNMPTimeTicks(4200)));
    values->addSNMPObject(new SNMPVariablePair(new SNMPObjectIdentifier("1.3.6.1.4.1.200.1.2"), new SNMPInteger(-7)));
    // The response, tag 0xA2, carries an octet string, time ticks and a negative integer, so the
    // seeds cover those encodings.
    const SNMPMessage response(0, "public", new SNMPPDU(0xA2, 1, 0, 0, values));
    // A v1 trap has a PDU layout different from both get and response.
    const SNMPMessage trap(0, "private",
                           new SNMPTrapPDU(new SNMPObjectIdentifier("1.3.6.1.4.1.200"), new SNMPIPAddress("10.0.0.9"),
                                           6, 3, new SNMPTimeTicks(100)));
    return WriteFile(folder / "get-request", Encoded(request)) && WriteFile(folder / "response", Encoded(response)) &&
           WriteFile(folder / "trap", Encoded(trap));
}

// Each line becomes its own file, line-1 to line-9, holding the text without a newline.
bool RecordWords(const fs::path &folder)
{
    const char *const lines[] = {
        "rsf create drv=1~3,5 name=Data",
        "vsf create raid=1 capacity=100.5 level=5 stripe=64 name=Volume ch=0 id=1 lun=0",
        "vsf modify vol=1 name=Renamed tag=Enabled cache=Y",
        "disk smart drv=4",
        "rsf expand raid=1 drv=6~8",
        "curctrl=2 hw info",
        "event info",
        "set curctrl=1",
        "\"quoted word\"  \t tabs=1",
    };
    int n = 0;
    for (const char *line : lines) {
        if (!WriteText(folder / ("line-" + std::to_string(++n)), line)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    const fs::path corpus(argv[1]);
    // create_directories throws on failure instead of returning, so a bad corpus path ends the run
    // with an exception.
    for (const char *target : {"reply", "sim", "frame", "ber", "ini", "words"}) {
        fs::create_directories(corpus / target);
    }
    // The order matters: the index written into each sim seed picks from SimEngineFuzz's list,
    // which names these profiles in the same order.
    const char *const profiles[] = {"sata", "sas", "old", "ext7105", "sata-newmon"};
    bool ok = true;
    for (size_t i = 0; i < std::size(profiles); ++i) {
        // Once one profile fails, the later ones are skipped.
        ok = ok && RecordProfile(corpus, static_cast<uint8_t>(i), profiles[i]);
    }
    ok = ok && RecordBer(corpus / "ber") && RecordWords(corpus / "words");
    // Exit code 1 means a failed write and 2 means bad usage.
    if (!ok) {
        std::fprintf(stderr, "orv_fuzz_seeds: could not write the corpus\n");
        return 1;
    }
    return 0;
}
