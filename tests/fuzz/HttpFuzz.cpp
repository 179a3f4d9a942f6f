// orvsim's web server: the input is the bytes a client sends. The request
// parser must give one verdict however the bytes are cut, since the TCP
// server parses what has arrived so far and answers at the first verdict that
// is not Incomplete: every prefix shorter than a whole request is Incomplete,
// the whole request reads the same on its own, and bytes after a verdict do
// not change it. The response to any verdict is a whole HTTP/1.1 message whose
// Content-Length is its body. Then the same bytes go through the controller
// channel in command 0x16 pieces, and every reply must be a whole frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/engine/SimWebServer.h"
#include "sim/host/SimUnit.h"
#include "sim/model/SimClock.h"
#include "tests/fuzz/ReplyFrameCheck.h"
#include "wire/OrvFrame.h"
#include "wire/PassThrough.h"

namespace {

class CFixedClock : public CSimClock {
public:
    uint64_t NowMicros() override { return 0; }
    time_t WallTime() override { return 1262300398; }
};

CSimUnit &Unit()
{
    static CFixedClock clock;
    static const std::unique_ptr<CSimUnit> unit = [] {
        auto made = std::make_unique<CSimUnit>(clock);
        std::string error;
        if (!made->Load("sata", "", error)) {
            std::abort();  // the shipped profile must load
        }
        return made;
    }();
    return *unit;
}

void Expect(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

bool SameVerdict(SimHttpState state, const sSimHttpRequest &request, SimHttpState other,
                 const sSimHttpRequest &otherRequest)
{
    return state == other && (state != SimHttpState::Complete || request.length == otherRequest.length);
}

// The prefixes a receiver may have seen: every one of a short input, else
// an even spread of them.
std::vector<size_t> Cuts(size_t size)
{
    std::vector<size_t> cuts;
    const size_t step = size <= 512 ? 1 : size / 64;
    for (size_t cut = 0; cut < size; cut += step) {
        cuts.push_back(cut);
    }
    return cuts;
}

void CheckParser(const std::string &bytes)
{
    sSimHttpRequest request;
    const SimHttpState state = SimHttpParse(bytes, request);
    if (state == SimHttpState::Complete) {
        Expect(request.length > 0 && request.length <= bytes.size());
        sSimHttpRequest alone;
        Expect(SimHttpParse(bytes.substr(0, request.length), alone) == SimHttpState::Complete &&
               alone.length == request.length);
        for (size_t cut : Cuts(request.length)) {
            sSimHttpRequest part;
            Expect(SimHttpParse(bytes.substr(0, cut), part) == SimHttpState::Incomplete);
        }
    }
    if (state != SimHttpState::Incomplete) {
        sSimHttpRequest longer;
        Expect(SameVerdict(state, request, SimHttpParse(bytes + "\r\n\r\nX", longer), longer));

        const std::string response = SimHttpRespond(Unit().Model(), bytes);
        const size_t headEnd = response.find("\r\n\r\n");
        Expect(response.rfind("HTTP/1.1 ", 0) == 0 && headEnd != std::string::npos);
        const std::string head = response.substr(0, headEnd + 2);
        const size_t at = head.find("\r\nContent-Length: ");
        Expect(at != std::string::npos);
        const size_t declared = std::stoul(head.substr(at + 18));
        const size_t body = response.size() - headEnd - 4;
        // A HEAD answer declares the body it leaves out.
        Expect(body == declared || (body == 0 && request.method == "HEAD"));
    }
}

void CheckChannel(const std::string &bytes)
{
    // A piece shorter than a full one ends a request, so an empty piece ends
    // an input whose last piece is full: no request is left for the next input.
    size_t at = 0;
    do {
        const size_t piece = std::min(bytes.size() - at, static_cast<size_t>(ORV_HTTP_PIECE_MAX));
        std::vector<uint8_t> frame(piece + ORV_REQUEST_OVERHEAD);
        OrvBuildRequest(frame.data(), ORV_CMD_HTTP_PIECE, bytes.data() + at, static_cast<int>(piece));
        const sSimReply reply = Unit().Process(frame);
        Expect(reply.frame.empty() || ReplyFrameIntact(reply.frame));
        at += piece;
        if (piece < static_cast<size_t>(ORV_HTTP_PIECE_MAX)) {
            break;
        }
    } while (true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    CheckParser(bytes);
    CheckChannel(bytes);
    return 0;
}
