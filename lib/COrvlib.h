// The controller library: one object per controller, holding the attached
// transport and the controller's cached system information. Every operation is
// one or more exchanges through OrvCmdReadWrite and returns a status code of
// lib/OrvStatus.h; none throws.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "lib/OrvSnmpUtil.h"
#include "lib/OrvStatus.h"
#include "transport/OrvInterface.h"
#include "wire/OrvFrame.h"
#include "wire/SystemInfo.h"
#include "wire/records/ArrayRecords.h"
#include "wire/records/EventRecords.h"
#include "wire/records/InfoRecords.h"
#include "wire/records/MonitorRecords.h"
#include "wire/records/NotifyRecords.h"
#include "wire/records/SetupRecords.h"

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
    // Slots 3 to 7: information and monitor reads.
    // Command 0x20; 18 with a zeroed record when the raid set does not exist.
    virtual uint32_t OrvGetRaidSetInfo(unsigned char raidSet, sGUI_RAIDSET *info);
    // Command 0x21; 18 with a zeroed record when the volume set does not exist.
    virtual uint32_t OrvGetVolSetInfo(unsigned char volumeSet, sGUI_VOLUMESET *info);
    // Command 0x22 on a channel controller (0x48 on a SAS one); 18 with a
    // zeroed record for an empty channel.
    virtual uint32_t OrvGetPhysicalDriveInfo(unsigned char channel, sGUI_PHY_DRV *info);
    // Command 0x1B on a channel controller: one kind (HWMON_FANS to 7) of its monitor.
    virtual uint32_t OrvGetHWMon(unsigned int type, _HWMON_INFO *info);
    // Command 0x1B on the ORV-7105: its whole monitor reply.
    virtual uint32_t OrvGetHWMon7105(_HWMON_7105 *info);
    // Slots 8-10: serial number, vendor and model names (commands 0x10-0x12).
    virtual uint32_t OrvSetSerial(char *serial);
    virtual uint32_t OrvSetVendor(char *vendor);
    virtual uint32_t OrvSetModel(char *model);
    // Slot 11: command 0x13; copies the 44-byte identify string to text.
    virtual uint32_t OrvGetIdentifyString(char *text);
    // Slot 12: 0 when the identify string names one of the maker's products, else 1.
    virtual uint32_t OrvIdentify();
    // Slots 13-15: beeper (commands 0x30, 0x31) and MAC address (command 0x17).
    virtual uint32_t OrvMuteBeeper();
    virtual uint32_t OrvSetBeeper(unsigned char on);
    virtual uint32_t OrvSetMacAddr(char *mac);
    // Slot 17: command 0x1D; sets the controller's clock to the host's local time.
    virtual uint32_t OrvSetTime();
    // The time request for a given local time (OrvSetTime passes the host's).
    uint32_t OrvSetTimeAt(const struct tm &local);
    // Slots 18-19: the controller's own SNMP agent through command 0x1E.
    // Passes one SNMP message and copies the agent's reply message to output.
    // *outputLength is the capacity of output on entry and the reply's length
    // on return; a reply larger than the capacity gives ORV_BUFFER_TOO_SMALL
    // (with the length it needs) and copies nothing. An agent that does not
    // answer (wrong community) gives success with length 0.
    virtual uint32_t OrvSNMP(char *data, int dataLength, char *output, int *outputLength);
    // One-variable GetRequest (exact non-zero) or GetNextRequest. oidLength is
    // the request OID's length on entry and the reply OID's on return;
    // replyOid must have room for ORV_SNMP_MAX_OID_LEN components. INTEGER
    // values point *value at a 32-bit number (length 4), OCTET STRING values
    // at a terminated copy of the bytes (length their count); other types set
    // only valueType. Statuses besides the exchange's: ORV_INVALID_DATA for a
    // reply that is not the answer to this request (empty, malformed, another
    // request id, no variable binding), ORV_FAILURE when the agent reports an
    // error (such as the end of its objects after a GetNextRequest),
    // ORV_BUFFER_TOO_SMALL for a text value over 255 bytes. The community
    // defaults to "public".
    virtual uint32_t OrvSNMPWithOid(long *requestOid, int *oidLength, unsigned char *community, long *replyOid,
                                    unsigned char *valueType, unsigned char **value, int *valueLength,
                                    unsigned char exact);
    // Slots 20-27: settings with a command code of their own.
    virtual uint32_t OrvSetPassword(char *password);
    virtual uint32_t OrvSetHostMode(unsigned char mode);
    virtual uint32_t OrvSetRebuildPriority(unsigned char priority);
    // Kind-1 controllers number the modes 3..0; the value is reversed for them.
    virtual uint32_t OrvSetMaxAtaMode(unsigned char mode);
    // The DHCP flag and the dotted local address are always set together.
    virtual uint32_t OrvSetDhcpIp(unsigned char dhcp, unsigned char *ipText);
    virtual uint32_t OrvSetTermPort(unsigned char port, unsigned char baudRate, unsigned char stopBit);
    // A wrong password comes back as the controller's status 0x4A.
    virtual uint32_t OrvChkPassword(char *password);
    virtual uint32_t OrvLogOut();
    // Slot 28: the controller's web server. Sends the HTTP request in frames of
    // command 0x16 packed back to back inside one raw pass-through and copies
    // the server's response (the reply frame's body) to response.
    // *responseLength is the capacity of response on entry and the response's
    // length on return (ORV_BUFFER_TOO_SMALL with the length it needs when it
    // does not fit). A raw reply under 6 bytes gives ORV_READ_FAILED, one that
    // is not a whole reply frame ORV_INVALID_DATA.
    virtual uint32_t OrvHttp(char *request, int requestLength, char *response, int *responseLength);

    // Maintenance. Firmware from a file or from memory: blocks of 512 bytes
    // through the memory channel, the first failure ends the load.
    virtual uint32_t OrvUpdateFirmware(char *path);
    virtual uint32_t OrvUpdateFirmware(char *image, int length);
    // Logo image into the logo pages; a null image clears every page.
    virtual uint32_t OrvSetLogo(char *image, int length);
    uint32_t SetLogoPage(unsigned char page, unsigned char *data, int length);
    // Command 0x36; an unreadable reply counts as success (the controller is restarting).
    virtual uint32_t OrvResetController();
    // Called after each firmware block with the blocks sent and their total.
    std::function<void(int sent, int total)> firmwareProgress;

    // Slots 29-32: the event log (commands 0x19, 0x1A, 0x24). Each returns
    // ORV_INVALID_HANDLE on an object without event buffers.
    // Command 0x19; the counter becomes the current counter.
    virtual uint32_t OrvPollEvent(int *counter);
    // Fetches the whole log (newOnly 0) or the events since the last fetch
    // into the event store; count receives the records available.
    virtual uint32_t OrvGetReqEventPage(char newOnly, int *count);
    // Copies record index of the last fetch; false when there is none.
    virtual bool OrvGetEventObject(int index, sEVET_DATA *event);
    // Command 0x24; empties the controller's log and resets the paging state.
    virtual uint32_t OrvClearEvent();

    // Slots 33-47: array configuration (raid sets, hot spares, volume sets,
    // pass-through disks, identify), channel-addressed forms.
    virtual uint32_t OrvCreateRaidSet(unsigned int driveMask, char *name);
    virtual uint32_t OrvDelRaidSet(char raidSet);
    virtual uint32_t OrvExpandRaidSet(unsigned char raidSet, unsigned int driveMask, _VOL_MOD_LIST *changes);
    virtual uint32_t OrvActiveRaidSet(unsigned char raidSet);
    virtual uint32_t OrvCreateHotSpare(unsigned int driveMask);
    virtual uint32_t OrvDeleteHotSpare(unsigned int driveMask);
    virtual uint32_t OrvCreateVolSet(_VOLUMESET_CAP *cap, unsigned char gt2tbWin);
    virtual uint32_t OrvModifyVolSet(_NEW_VOLUMESET_CAP *cap);
    virtual uint32_t OrvDelVolSet(unsigned char volumeSet);
    virtual uint32_t OrvStartCheckVolume(unsigned char volumeSet);
    virtual uint32_t OrvStopCheckVolume();
    virtual uint32_t OrvCreatePassthroughDisk(_PASS_DISK_CAP *cap);
    virtual uint32_t OrvModifyPassthroughDisk(_PASS_DISK_CAP *cap);
    virtual uint32_t OrvDelPassthroughDisk(unsigned char channel);
    virtual uint32_t OrvIdentifyDisk(unsigned int driveMask);

    // Slots 51-64: summaries read from the setup pages and setters of single
    // setup fields (0x48 where the controller has no setup pages or the layout
    // lacks the field).
    virtual uint32_t OrvGetOnBoardNetInfo(_NET_INFO *net);
    virtual uint32_t OrvGetSystemConfigInfo(_SYS_CONFIG_INFO *config);
    virtual uint32_t OrvSetStaggerPowerOn(unsigned char value);
    virtual uint32_t OrvSetDiskCache(unsigned char value);
    virtual uint32_t OrvSetHddReadAhead(unsigned char value);
    virtual uint32_t OrvSetTruncateMode(unsigned char value);
    virtual uint32_t OrvSetHTTPPort(unsigned short port);
    virtual uint32_t OrvSetTelnetPort(unsigned short port);
    virtual uint32_t OrvSetSMTPPort(unsigned short port);
    virtual uint32_t OrvSetAutoActivate(unsigned char value);
    virtual uint32_t OrvSetSMARTHddPoll(unsigned char value);
    virtual uint32_t OrvSetHddSpinDownMode(unsigned char value);
    virtual uint32_t OrvSetEmptyHddSlotLed(unsigned char value);
    virtual uint32_t OrvSetCpuFanDetection(unsigned char value);

    // Slots 65 to 68: SAS enclosures and drives (0x48 on other controllers).
    // Enclosure number gsiEnclosures addresses the controller's own monitor.
    virtual uint32_t OrvGetEnclosureProperty(unsigned char enclosure, sGUI_ENC_PROPERTY *property);
    // The names of one kind of element (ENC_DESC_...); 12 when they do not fit size bytes.
    virtual uint32_t OrvGetEnclosureDescriptor(unsigned char enclosure, unsigned char type, unsigned char *names,
                                               int size);
    // Property, descriptors, sensor values and battery of one enclosure.
    virtual uint32_t OrvGetEnclosureHwMonitor(unsigned char enclosure, sSENSORS *sensors);
    // Command 0x22 on a SAS controller; 18 with a zeroed record for an empty slot.
    virtual uint32_t OrvSASGetPhysicalDriveInfo(unsigned char enclosure, unsigned char slot, sGUI_PHY_DRV *info);

    // Slots 69-77: array configuration on SAS controllers, and volume sets
    // spanning raid sets.
    virtual uint32_t OrvSASCreateRaidSet(_DEVICE_LIST *devices, char *name);
    virtual uint32_t OrvSASExpandRaidSet(unsigned char raidSet, _DEVICE_LIST *devices, _VOL_MOD_LIST *changes);
    virtual uint32_t OrvSASCreateHotSpare(_DEVICE_LIST *devices);
    virtual uint32_t OrvSASDeleteHotSpare(_DEVICE_LIST *devices);
    virtual uint32_t OrvSASCreatePassthroughDisk(unsigned char enclosure, unsigned char slot, _PASS_DISK_CAP *cap);
    virtual uint32_t OrvSASModifyPassthroughDisk(unsigned char enclosure, unsigned char slot, _PASS_DISK_CAP *cap);
    virtual uint32_t OrvSASDelPassthroughDisk(unsigned char enclosure, unsigned char slot);
    virtual uint32_t OrvSASIdentifyDisk(unsigned char mode, unsigned char enclosure, unsigned char slot);
    virtual uint32_t OrvCreateVolSetR5060(unsigned char count, unsigned char *raidSets, _VOLUMESET_CAP *cap,
                                          unsigned char gt2tbWin);

    // Slots 78-91: mail and SNMP trap alerts, kept in setup fields. Each needs
    // the on-board network port (0x48 without it) except the trap ports and,
    // because the controller's SNMP agent also answers through the controller
    // channel, the community and the SNMP summary read.
    virtual uint32_t OrvGetMailInfo(_MAIL_CONFIG *config);
    // A dotted IPv4 address; 255.255.255.255 is refused.
    virtual uint32_t OrvSetMailSmtpIp(char *ipText);
    // Writes the account (at most 49 characters) and then the password (at most
    // 19); a null or longer one is skipped. The first failed write ends it.
    virtual uint32_t OrvSetMailSmtpLoginAccount(char *account, char *password);
    // index 0 is the sender, 1 to 4 the recipients.
    virtual uint32_t OrvSetMailAddr(unsigned int index, _MAIL_ADDR *address);
    virtual uint32_t OrvSetMailEvtLevel(unsigned int level);
    virtual uint32_t OrvSetMailNoEvtFor24Hours(unsigned int on);
    virtual uint32_t OrvGetSnmpInfo(_SNMP_CONFIG *config);
    // index 0 to 2.
    virtual uint32_t OrvSetSnmpTrapIp(unsigned int index, char *ipText);
    virtual uint32_t OrvSetSnmpTrapPort(unsigned int index, unsigned short port);
    // The texts are cut to their field (16 characters for the community, 32 for the others).
    virtual uint32_t OrvSetSnmpCommunity(char *text);
    virtual uint32_t OrvSetSnmpContact(char *text);
    virtual uint32_t OrvSetSnmpName(char *text);
    virtual uint32_t OrvSetSnmpLocation(char *text);
    virtual uint32_t OrvSetSnmpEvtLevel(unsigned int level);

    // One request/reply exchange: sends cmd with inLen parameter bytes and
    // copies the reply body to out when it fits outLen. retLen receives the
    // body length (for ORV_CMD_RAW the raw reply length). The time limit comes
    // from the command code; the last argument is not used.
    uint32_t OrvCmdReadWrite(unsigned char cmd, void *in, int inLen, void *out, int outLen, int &retLen,
                             unsigned int timeout);

    // Map builders: one entry per existing drive, raid set or volume set, at
    // most GUI_MAP_ENTRIES; the caller owns the map.
    uint32_t OrvHelpBuildDeviceMap(_DRV_MAP *map);
    uint32_t OrvHelpBuildRaidSetMap(_RAID_MAP *map);
    uint32_t OrvHelpBuildVolumeSetMap(_VOL_MAP *map);

    // Command 0x1A: event page page into the page buffer (zeroed first).
    uint32_t OrvGetEvent(char page);

    // Setup pages through the memory channel (command 0x1F). Reads every page
    // into pages (page k at 512 * k), at most size / 512 of them.
    uint32_t OrvGetSetupPage(unsigned char *pages, int size);
    // One field's bytes out of a fresh read of all pages; length receives its size.
    uint32_t OrvReadSetupData(int field, char *data, int size, int *length);
    // Writes the first length bytes of one field.
    uint32_t OrvWriteSetupData(int field, const char *data, int length);
    // The layout table (0, 1, 2) of this controller, -1 when it has no setup pages.
    int DetermineTableNumber();
    // The layout table of the setup pages in `table`: 0 when there is one,
    // 0x48 when the model has none, or the status of the identify read when
    // that read failed (a lost reply is not a missing layout).
    uint32_t OrvSetupLayout(int &table);
    // The decimal model number of the identify string.
    uint32_t OrvGetModelNumber(unsigned int *model);
    // The (offset, size) of a field in a layout, or null.
    static const _SETUP_FIELD_INFO *gettablefieldinfo(unsigned char table, int field);
    // True when the identify string names an external JBOD enclosure.
    bool IsEnclosure();

    bool IsValidHandle() const { return pInterface != nullptr; }
    static int OrvGetLibVersion() { return ORV_LIB_VERSION; }

    // The system information as last read; zeros before the first read.
    const sSYSTEM_INFO &GetCachedSysInfo() const { return SysInfo; }
    // False on an object whose session start failed: event operations must
    // then return a status instead of touching the missing buffers.
    bool HasEventBuffers() const { return pEventPage != nullptr && pEventStore != nullptr; }
    // After an exchange timed out, every further exchange fails at once with
    // the same status instead of waiting out its own time limit: a controller
    // that fell silent costs one time limit per command, not one per request.
    // The interactive shell clears it before each command line.
    void OrvClearTimedOut() { nTimedOutStatus = ORV_SUCCESS; }
    uint32_t OrvTimedOutStatus() const { return nTimedOutStatus; }
    // The log size used by every read of the log: the controller's latest
    // count, never more than the buffers were sized for.
    int EventLogSize() const;

protected:
    void FreeEventBuffers();
    uint32_t AllocateEventBuffers();
    // One settings request answered by a status reply.
    uint32_t SendSetting(unsigned char cmd, const void *params, int length);
    // 15, the serial access code, then length bytes of serial space-padded to 16.
    uint32_t SendSerialRequest(unsigned char cmd, const char *serial, int length);
    // Length byte, then the characters zero-padded to 15.
    uint32_t SendPasswordRequest(unsigned char cmd, const char *password);
    // A one-byte setup field whose value must stay below limit.
    uint32_t WriteSettingByte(int field, unsigned char value, unsigned char limit);
    // A two-byte service port field (HTTP, Telnet, SMTP).
    uint32_t WriteServicePort(int field, unsigned short port);
    // Every setup page (eight at most) and the layout table; 0x48 when the
    // controller has no layout.
    uint32_t ReadSetupArea(unsigned char *pages, int size, int &table);
    // text, cut to width and zero-padded to it, into one setup field.
    uint32_t WriteTextField(int field, const char *text, int width);

    OrvInterface *pInterface;    // owned from OrvInitSession on
    sSYSTEM_INFO SysInfo;        // refreshed by every successful OrvGetSysInfo
    int32_t nEventLastRead;      // event counter at the end of the last fetch
    int32_t nEventCurrent;       // event counter of the latest poll
    int32_t nEventLoaded;        // records made available by the last fetch
    unsigned char *pEventPage;   // ORV_EVENT_PAGE_SIZE bytes
    unsigned char *pEventStore;  // nEventCapacity pages of ORV_EVENT_PAGE_SIZE bytes
    // The event count the buffers were sized for. The controller's count is
    // read again by every system-information read and may have grown since.
    int32_t nEventCapacity;
    uint32_t nTimedOutStatus;  // 0, or the status of the exchange that timed out
    int32_t nMTU;              // the transport's transfer unit, at least 8

private:
    bool HasExchangeBuffers() const { return pRequestFrame && pReplyFrame; }

    // The request and reply frames of every exchange but the raw one, each
    // ORV_EXCHANGE_BUFFER_SIZE bytes, allocated by the first exchange.
    std::unique_ptr<unsigned char[]> pRequestFrame;
    std::unique_ptr<unsigned char[]> pReplyFrame;
};

// Reads a whole image file (firmware or logo). 7 when it cannot be opened or
// is not a regular file (a FIFO is opened without waiting for a writer), 6
// when it is larger than ORV_FIRMWARE_MAX_IMAGE (16 MiB, the most a load can
// number; nothing is read), 5 when a
// read fails or the file changes size while it is read. An empty file is read
// as an empty image, which the operations refuse with 6.
uint32_t OrvReadImageFile(const char *path, std::vector<char> &image);
