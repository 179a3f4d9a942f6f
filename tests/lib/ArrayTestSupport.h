// A controller object for the array operation tests: a scripted transport
// attached, and the cached system information open to the test.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/FakeTransport.h"

class ArrayController : public CBaseController {
public:
    explicit ArrayController(bool sas = false)
    {
        transport = new FakeTransport();
        pInterface = transport;
        SysInfo.gsiControllerType = sas ? ORV_CONTROLLER_SAS : 2;
        SysInfo.gsiRaid50Support = 1;
        SysInfo.gsiRaid6Support = 1;
    }
    sSYSTEM_INFO &Info() { return SysInfo; }

    // Scripts the next replies: status bytes become status replies.
    void Status(unsigned char status) { transport->answers.push_back(FakeTransport::Reply({status})); }
    template <typename T> void Reply(const T &record)
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(&record);
        transport->answers.push_back(FakeTransport::Reply({bytes, bytes + sizeof record}));
    }

    const std::vector<std::vector<unsigned char>> &Requests() const { return transport->requests; }

    FakeTransport *transport;  // owned by the library object
};

// The whole request frame of cmd with these parameter bytes.
inline std::vector<unsigned char> RequestFrame(unsigned char cmd, const std::vector<unsigned char> &params)
{
    std::vector<unsigned char> frame(params.size() + ORV_REQUEST_OVERHEAD);
    OrvBuildRequest(frame.data(), cmd, params.data(), static_cast<int>(params.size()));
    return frame;
}

// Parameter bytes put together from pieces.
class Bytes {
public:
    Bytes &u8(unsigned char value)
    {
        bytes_.push_back(value);
        return *this;
    }
    Bytes &u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            bytes_.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
        return *this;
    }
    Bytes &u64(uint64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            bytes_.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
        return *this;
    }
    Bytes &text(const std::string &value)
    {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        return *this;
    }
    Bytes &fill(size_t count, unsigned char value = 0)
    {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }
    Bytes &padTo(size_t size, unsigned char value = 0)
    {
        if (bytes_.size() < size) {
            bytes_.resize(size, value);
        }
        return *this;
    }
    std::vector<unsigned char> operator()() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};
