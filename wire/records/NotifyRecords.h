// Alert settings gathered from the setup pages: the mail settings with their
// sender and recipient entries, and the SNMP trap and system settings. Both
// records are built by the library from the setup fields; they never cross
// the wire whole, but their layout is fixed because callers rely on it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little);

// Event levels of mail and SNMP trap notification: 0 disabled, 1 urgent,
// 2 serious, 3 warning, 4 information.
constexpr unsigned int ORV_NOTIFY_LEVELS = 5;

constexpr int ORV_MAIL_NAME_SIZE = 20;
constexpr int ORV_MAIL_ADDRESS_SIZE = 50;
constexpr int ORV_MAIL_ACCOUNT_SIZE = 50;
constexpr int ORV_MAIL_PASSWORD_SIZE = 20;
constexpr int ORV_MAIL_RECIPIENTS = 4;
constexpr int ORV_SNMP_TRAPS = 3;
constexpr int ORV_SNMP_COMMUNITY_SIZE = 16;
constexpr int ORV_SNMP_TEXT_SIZE = 32;  // contact, location, system name

#pragma pack(push, 1)

// One mail sender or recipient: name and address, each zero-padded.
struct _MAIL_ADDR {
    char maName[ORV_MAIL_NAME_SIZE];
    char maAddress[ORV_MAIL_ADDRESS_SIZE];
};

struct _MAIL_CONFIG {
    uint8_t mcSmtpIp[4];                       // dotted order
    char mcAccount[ORV_MAIL_ACCOUNT_SIZE];     // login account
    char mcPassword[ORV_MAIL_PASSWORD_SIZE];   // login password, never shown
    _MAIL_ADDR mcSender;                       //
    _MAIL_ADDR mcMailTo[ORV_MAIL_RECIPIENTS];  // recipients 1 to 4
    uint32_t mcEventLevel;                     // 0 to 4
    uint32_t mcNoEventFor24Hours;              // 0 or 1
};

struct _SNMP_CONFIG {
    uint8_t scTrapIp[ORV_SNMP_TRAPS][4];  // dotted order
    uint16_t scTrapPort[ORV_SNMP_TRAPS];
    char scCommunity[ORV_SNMP_COMMUNITY_SIZE];
    char scContact[ORV_SNMP_TEXT_SIZE];
    char scLocation[ORV_SNMP_TEXT_SIZE];
    char scName[ORV_SNMP_TEXT_SIZE];
    uint32_t scEventLevel;  // 0 to 4
    uint8_t scReserved[2];  // the record is 136 bytes
};

#pragma pack(pop)

static_assert(sizeof(_MAIL_ADDR) == 70);
static_assert(offsetof(_MAIL_ADDR, maName) == 0);
static_assert(offsetof(_MAIL_ADDR, maAddress) == 20);

static_assert(sizeof(_MAIL_CONFIG) == 432);
static_assert(offsetof(_MAIL_CONFIG, mcSmtpIp) == 0);
static_assert(offsetof(_MAIL_CONFIG, mcAccount) == 4);
static_assert(offsetof(_MAIL_CONFIG, mcPassword) == 54);
static_assert(offsetof(_MAIL_CONFIG, mcSender) == 74);
static_assert(offsetof(_MAIL_CONFIG, mcMailTo) == 144);
static_assert(offsetof(_MAIL_CONFIG, mcMailTo) + 1 * sizeof(_MAIL_ADDR) == 214);
static_assert(offsetof(_MAIL_CONFIG, mcMailTo) + 2 * sizeof(_MAIL_ADDR) == 284);
static_assert(offsetof(_MAIL_CONFIG, mcMailTo) + 3 * sizeof(_MAIL_ADDR) == 354);
static_assert(offsetof(_MAIL_CONFIG, mcEventLevel) == 424);
static_assert(offsetof(_MAIL_CONFIG, mcNoEventFor24Hours) == 428);

static_assert(sizeof(_SNMP_CONFIG) == 136);
static_assert(offsetof(_SNMP_CONFIG, scTrapIp) == 0);
static_assert(offsetof(_SNMP_CONFIG, scTrapPort) == 12);
static_assert(offsetof(_SNMP_CONFIG, scTrapPort) + 2 == 14);
static_assert(offsetof(_SNMP_CONFIG, scTrapPort) + 4 == 16);
static_assert(offsetof(_SNMP_CONFIG, scCommunity) == 18);
static_assert(offsetof(_SNMP_CONFIG, scContact) == 34);
static_assert(offsetof(_SNMP_CONFIG, scLocation) == 66);
static_assert(offsetof(_SNMP_CONFIG, scName) == 98);
static_assert(offsetof(_SNMP_CONFIG, scEventLevel) == 130);
