// The controller's command handlers, looked up by command code. Each area of
// commands registers its handlers in one file (SimInfoCommands.cpp and so on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "sim/model/SimController.h"

// One request as a handler sees it: the command code and its parameter bytes.
struct sSimRequest {
    uint8_t command = 0;
    const uint8_t *params = nullptr;
    size_t length = 0;

    // Parameter byte i, 0 past the end.
    uint8_t At(size_t i) const { return i < length ? params[i] : 0; }
};

// What a handler answers: a reply body, a one-byte status, a whole frame of
// its own making (the extended-length form), or nothing at all (a piece of a
// request that is answered once it is whole).
class CSimResponse {
public:
    void Status(uint8_t code)
    {
        status = code;
        body.clear();
        kind = Kind::Framed;
    }
    void Data(const void *bytes, size_t n)
    {
        status = 0;
        body.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + n);
        kind = Kind::Framed;
    }
    void Frame(std::vector<uint8_t> frame)
    {
        status = 0;
        body = std::move(frame);
        kind = Kind::WholeFrame;
    }
    void Silence()
    {
        status = 0;
        body.clear();
        kind = Kind::Silent;
    }
    bool IsWholeFrame() const { return kind == Kind::WholeFrame; }
    bool IsSilent() const { return kind == Kind::Silent; }
    void Data(const std::vector<uint8_t> &bytes) { Data(bytes.data(), bytes.size()); }
    template <class T> void Record(const T &record) { Data(&record, sizeof(record)); }

    bool IsStatus() const { return status != 0; }
    uint8_t StatusCode() const { return status; }
    const std::vector<uint8_t> &Body() const { return body; }

private:
    enum class Kind {
        Framed,
        WholeFrame,
        Silent
    };
    uint8_t status = 0x41;  // done
    std::vector<uint8_t> body;
    Kind kind = Kind::Framed;
};

using SimHandler = void (*)(CSimController &model, const sSimRequest &request, CSimResponse &response);
// Whether a request changes the controller (and so needs a login while a
// password is set).
using SimChangeTest = bool (*)(const sSimRequest &request);

bool SimNeverChanges(const sSimRequest &request);
bool SimAlwaysChanges(const sSimRequest &request);

struct sSimCommand {
    uint8_t code = 0;
    SimHandler handler = nullptr;
    SimChangeTest changes = SimNeverChanges;
    bool openWithoutLogin = false;  // answered even while a login is needed (password check, log out)
};

class CSimCommandTable {
public:
    void Add(const sSimCommand &command);
    const sSimCommand *Find(uint8_t code) const;

private:
    std::vector<sSimCommand> commands;
};

// Registration of each area's handlers.
void SimAddInfoCommands(CSimCommandTable &table);             // 0x13, 0x20 .. 0x23
void SimAddPasswordCommands(CSimCommandTable &table);         // 0x14, 0x15
void SimAddEventCommands(CSimCommandTable &table);            // 0x19, 0x1A
void SimAddMonitorCommands(CSimCommandTable &table);          // 0x1B
void SimAddMemoryChannel(CSimCommandTable &table);            // 0x1F
void SimAddEventClearClockCommands(CSimCommandTable &table);  // 0x1D, 0x24
void SimAddMaintenanceCommands(CSimCommandTable &table);      // 0x18, 0x36
// One firmware block of the memory channel: reassembled in order, the whole
// image checked after the last block.
void SimFirmwareBlock(CSimController &model, const sSimRequest &request, CSimResponse &response);

// Every command the simulated controller knows.
CSimCommandTable SimStandardCommands();
