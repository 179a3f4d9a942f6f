// The controller library: one object per controller, holding the attached
// transport and the controller's cached system information. Every operation is
// one or more exchanges through OrvCmdReadWrite and returns a status code of
// lib/OrvStatus.h; none throws.
#pragma once

#include <cstdint>

#include "lib/OrvFrame.h"
#include "lib/OrvStatus.h"
#include "lib/SystemInfo.h"
#include "transport/OrvInterface.h"

constexpr int ORV_LIB_VERSION = 260;
constexpr int ORV_EVENT_PAGE_SIZE = 512;
constexpr int ORV_MIN_TRANSFER_UNIT = 8;
// An event count beyond this is taken for a damaged record rather than a log
// to allocate room for (the log is paged with a one-byte page number).
constexpr uint32_t ORV_MAX_EVENT_COUNT = 65536;
// A transport asking for a repeat more often than this is given up on.
constexpr int ORV_MAX_EXCHANGE_ATTEMPTS = 100;

class COrvlib {
public:
    COrvlib();
    // Frees the event buffers and destroys the transport.
    virtual ~COrvlib();
    COrvlib(const COrvlib &) = delete;
    COrvlib &operator=(const COrvlib &) = delete;

    // Virtual operations, in the order of the library's operation table.
    // The attached transport, null before OrvInitSession.
    virtual OrvInterface *OrvGetInterface();
    // Takes ownership of an opened transport and reads the system information;
    // on success also allocates the event buffers.
    virtual uint32_t OrvInitSession(OrvInterface *transport);
    // Command 0x23; copies the record to info and to the cached copy.
    virtual uint32_t OrvGetSysInfo(sSYSTEM_INFO *info);

    // One request/reply exchange: sends cmd with inLen parameter bytes and
    // copies the reply body to out when it fits outLen. retLen receives the
    // body length (for ORV_CMD_RAW the raw reply length). The time limit comes
    // from the command code; the last argument is not used.
    uint32_t OrvCmdReadWrite(unsigned char cmd, void *in, int inLen, void *out, int outLen, int &retLen,
                             unsigned int timeout);

    bool IsValidHandle() const { return pInterface != nullptr; }
    static int OrvGetLibVersion() { return ORV_LIB_VERSION; }

    // The system information as last read; zeros before the first read.
    const sSYSTEM_INFO &GetCachedSysInfo() const { return SysInfo; }
    // False on an object whose session start failed: event operations must
    // then return a status instead of touching the missing buffers.
    bool HasEventBuffers() const { return pEventPage != nullptr && pEventStore != nullptr; }

protected:
    void FreeEventBuffers();
    uint32_t AllocateEventBuffers();

    OrvInterface *pInterface;       // owned from OrvInitSession on
    sSYSTEM_INFO SysInfo;           // refreshed by every successful OrvGetSysInfo
    int32_t nEventLastRead;         // event counter at the end of the last fetch
    int32_t nEventCurrent;          // event counter of the latest poll
    int32_t nEventLoaded;           // records made available by the last fetch
    unsigned char *pEventPage;      // ORV_EVENT_PAGE_SIZE bytes
    unsigned char *pEventStore;     // gsiEventCount pages of ORV_EVENT_PAGE_SIZE bytes
    int32_t nMTU;                   // the transport's transfer unit, at least 8
};
