// Hand-built reply bodies for the information and monitor reads, and a
// controller whose session has started on a scripted transport.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/FakeTransport.h"

namespace info_test {

using Bytes = std::vector<unsigned char>;

// A field of a packed record, by value: the test macros bind references, which
// a misaligned field cannot take.
template <typename T> T Val(T value)
{
    return value;
}

struct Shape {
    uint8_t controllerType = 2;  // 3: SAS
    uint8_t channels = 8;
    uint8_t enclosures = 0;
    uint8_t maxRaidSets = 16;
    uint8_t maxVolumeSets = 16;
};

inline Bytes SystemInfoBody(const Shape &shape)
{
    Bytes body(256, 0);
    std::memcpy(&body[104], "ORV-9230", 8);
    body[148] = 64;  // event count
    body[174] = shape.channels;
    body[177] = shape.maxVolumeSets;
    body[178] = shape.maxRaidSets;
    body[189] = shape.controllerType;
    body[193] = shape.enclosures;
    return body;
}

inline void Put16(Bytes &body, size_t at, uint16_t value)
{
    body[at] = static_cast<unsigned char>(value);
    body[at + 1] = static_cast<unsigned char>(value >> 8);
}

inline void Put32(Bytes &body, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        body[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

inline void PutText(Bytes &body, size_t at, const std::string &text)
{
    std::memcpy(&body[at], text.data(), text.size());
}

// A raid set with the given member count and volume numbers.
inline Bytes RaidSetBody(const std::string &name, uint8_t members, const Bytes &volumes)
{
    Bytes body(272, 0);
    PutText(body, 0, name);
    body[61] = members;
    body[62] = 0x04;
    body[63] = static_cast<unsigned char>(volumes.size());
    for (size_t k = 0; k < volumes.size(); ++k) {
        body[k < 16 ? 64 + k : 112 + k] = volumes[k];
    }
    return body;
}

inline Bytes VolumeBody(const std::string &name, uint32_t capacityLow, uint32_t capacityHigh = 0)
{
    Bytes body(128, 0);
    PutText(body, 0, name);
    Put32(body, 16, capacityLow);
    Put32(body, 20, capacityHigh);
    return body;
}

inline Bytes DriveBody(const std::string &model, uint16_t flags)
{
    Bytes body(256, 0);
    PutText(body, 0, model);
    Put16(body, 76, flags);
    return body;
}

// A controller of the given shape whose session start has been answered; the
// answers that follow are the test's.
class Controller {
public:
    explicit Controller(const Shape &shape = {})
    {
        transport->answers = {FakeTransport::Reply(SystemInfoBody(shape))};
        started = lib.OrvInitSession(transport);
        transport->requests.clear();
        transport->blocks.clear();
    }

    void Script(std::initializer_list<FakeTransport::Answer> answers) { transport->answers = answers; }
    const Bytes &Request(size_t i) const { return transport->requests.at(i); }
    size_t RequestCount() const { return transport->requests.size(); }

    TestController lib;
    FakeTransport *transport = new FakeTransport;  // owned by lib
    uint32_t started = 0;
};

inline FakeTransport::Answer Status(unsigned char code)
{
    return FakeTransport::Reply({code});
}

}  // namespace info_test
