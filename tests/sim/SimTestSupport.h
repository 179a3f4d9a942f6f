// Shared helpers of the simulator tests: a clock that only moves when told,
// models loaded from the shipped profiles, and request/reply frames built and
// read with the library's frame functions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/engine/SimEngine.h"
#include "sim/model/SimClock.h"
#include "sim/model/SimController.h"
#include "sim/store/SimProfile.h"
#include "wire/OrvFrame.h"

class CManualClock : public CSimClock {
public:
    uint64_t NowMicros() override { return micros; }
    time_t WallTime() override { return wall + time_t(micros / 1000000); }
    void Advance(uint64_t us) { micros += us; }

    uint64_t micros = 0;
    time_t wall = 1262300398;  // 2009-12-31 23:59:58 UTC
};

// A model loaded from a shipped profile; the test fails when it does not load.
// A test body calls it inside ASSERT_NO_FATAL_FAILURE, so that it stops there
// rather than reading a model that was never filled (SetUp stops by itself).
inline void LoadProfile(const std::string &name, CSimController &model)
{
    std::string error;
    std::string path = SimFindProfile(name);
    ASSERT_FALSE(path.empty()) << "no profile " << name;
    ASSERT_TRUE(SimLoadProfile(path, model, error)) << error;
}

inline std::vector<uint8_t> Request(uint8_t cmd, const std::vector<uint8_t> &params = {})
{
    std::vector<uint8_t> frame(params.size() + ORV_REQUEST_OVERHEAD);
    OrvBuildRequest(frame.data(), cmd, params.data(), int(params.size()));
    return frame;
}

// A reply frame taken apart: the library's validity test, status or body.
struct sReply {
    bool valid = false;
    bool isStatus = false;
    uint8_t status = 0;
    std::vector<uint8_t> body;
};

inline sReply Parse(uint8_t cmd, std::vector<uint8_t> frame)
{
    sReply reply;
    reply.valid = !frame.empty() && OrvCkFrameValid(frame.data(), int(frame.size())) == 1 &&
                  size_t(OrvFrameBodyLength(frame.data())) + ORV_FRAME_OVERHEAD == frame.size();
    if (!reply.valid)
        return reply;
    reply.isStatus = OrvIsStatusReply(cmd, frame.data(), int(frame.size()));
    reply.body.assign(frame.begin() + ORV_FRAME_BODY_OFFSET, frame.end() - 1);
    if (reply.isStatus)
        reply.status = reply.body[0];
    return reply;
}

inline sReply Ask(CSimEngine &engine, uint8_t cmd, const std::vector<uint8_t> &params = {})
{
    std::vector<uint8_t> request = Request(cmd, params);
    return Parse(cmd, engine.Answer(request.data(), request.size()));
}

// A data reply read as a record; the test fails unless the body has exactly its size.
template <class T> T As(const sReply &reply)
{
    T record{};
    EXPECT_TRUE(reply.valid);
    EXPECT_FALSE(reply.isStatus) << "status " << std::hex << int(reply.status);
    EXPECT_EQ(reply.body.size(), sizeof(T));
    if (reply.body.size() == sizeof(T))
        memcpy(&record, reply.body.data(), sizeof(T));
    return record;
}

inline std::string Text(const char *field, size_t width)
{
    return std::string(field, strnlen(field, width));
}
