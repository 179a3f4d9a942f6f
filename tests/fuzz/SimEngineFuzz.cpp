// orvsim's protocol engine: request bytes in, reply out. One controller per
// shipped profile lives for the whole run, so what one input changes (raid
// sets, settings, password, event log, background work) is the state the next
// input meets. The input's first byte picks the controller; then chunks are
// request bodies framed with a right checksum, or raw bytes cut into frames
// as the front ends cut a byte stream. A chunk's flags also move the
// controller's clock, so background work progresses between requests. Every
// reply must be a whole frame (the web server's in its extended-length form).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/engine/SimEngine.h"
#include "sim/engine/SimFrameAssembler.h"
#include "sim/host/SimUnit.h"
#include "tests/fuzz/FuzzBytes.h"
#include "tests/fuzz/ReplyFrameCheck.h"
#include "wire/OrvFrame.h"

namespace {

class CFuzzClock : public CSimClock {
public:
    uint64_t NowMicros() override { return micros; }
    time_t WallTime() override { return 1262300398 + time_t(micros / 1000000); }
    uint64_t micros = 0;
};

struct SimUnderFuzz {
    CFuzzClock clock;
    std::unique_ptr<CSimUnit> unit;
};

std::vector<SimUnderFuzz> &Units()
{
    static std::vector<SimUnderFuzz> units = [] {
        std::vector<SimUnderFuzz> made(5);
        const char *const profiles[] = {"sata", "sas", "old", "ext7105", "sata-newmon"};
        for (size_t i = 0; i < made.size(); ++i) {
            made[i].unit = std::make_unique<CSimUnit>(made[i].clock);
            std::string error;
            if (!made[i].unit->Load(profiles[i], "", error)) {
                std::abort();  // the shipped profiles must load
            }
        }
        return made;
    }();
    return units;
}

void Answer(CSimUnit &unit, const std::vector<uint8_t> &frame)
{
    const sSimReply reply = unit.Process(frame);
    if (!reply.frame.empty() && !ReplyFrameIntact(reply.frame)) {
        std::abort();  // the controller sent a broken frame
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBytes input(data, size);
    SimUnderFuzz &sim = Units()[input.Byte() % Units().size()];
    CSimFrameAssembler assembler;
    FuzzChunk chunk;
    while (NextChunk(input, chunk)) {
        sim.clock.micros += uint64_t(chunk.flags >> 1) * 10000000;
        std::vector<uint8_t> frame;
        if ((chunk.flags & FUZZ_CHUNK_RAW) != 0) {
            assembler.Push(chunk.bytes.data(), chunk.bytes.size());
            while (assembler.Next(frame)) {
                Answer(*sim.unit, frame);
            }
            continue;
        }
        frame.resize(chunk.bytes.size() + ORV_FRAME_OVERHEAD);
        OrvBuildFrame(frame.data(), chunk.bytes.data(), static_cast<int>(chunk.bytes.size()));
        Answer(*sim.unit, frame);
    }
    return 0;
}
