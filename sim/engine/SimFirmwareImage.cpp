/*
 * Builds and checks firmware images in the simulator's form. SimMakeFirmwareImage lays out the
 * 64-byte header (magic, model, version, payload length, CRC-32 of the payload) over a generated
 * payload, and SimCheckFirmwareImage verifies those fields before handing back the version text.
 * Both rely on SimCrc32, whose lookup tables are built once on first use. Length and CRC are
 * stored little-endian through PutU32 and read back through GetU32.
 */
#include "sim/engine/SimFirmwareImage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Header offsets: magic 0 to 7, model from 8, version from 24, length at 40, CRC at 44; bytes 48
// to 63 stay zero.
constexpr size_t MODEL_AT = 8;
constexpr size_t VERSION_AT = MODEL_AT + SIM_FIRMWARE_MODEL_LEN;
constexpr size_t LENGTH_AT = VERSION_AT + SIM_FIRMWARE_VERSION_LEN;
constexpr size_t CRC_AT = LENGTH_AT + 4;
constexpr size_t MAGIC_LEN = 8;

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// The byte table of the reflected CRC-32 polynomial, and seven more that
// carry it over the next seven bytes, so that eight bytes take eight lookups
// and no shifts between them (an 8 MiB image is checked at the last block).
CrcTables MakeCrcTables()
{
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tables[0][i] = c;
    }
    for (size_t t = 1; t < tables.size(); ++t) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = tables[t - 1][i];
            // Table t is table t-1 advanced by one more zero byte, so it gives the effect of a
            // byte followed by t further bytes.
            tables[t][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

void PutU32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t GetU32(const std::vector<uint8_t> &bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<size_t>(i)];
    }
    return value;
}

// A NUL-padded text field, ended at its first NUL.
std::string FieldText(const std::vector<uint8_t> &bytes, size_t at, size_t length)
{
    std::string text(reinterpret_cast<const char *>(bytes.data()) + at, length);
    return text.substr(0, text.find('\0'));
}

}  // namespace

uint32_t SimCrc32(const uint8_t *data, size_t length)
{
    static const CrcTables tables = MakeCrcTables();
    uint32_t crc = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        // The running CRC is folded into the first four bytes, read little-endian; those bytes
        // still have seven to four bytes to pass, hence tables 7 to 4, while bytes 4 to 7 use
        // tables 3 to 0.
        const uint32_t low = crc ^ (data[i] | data[i + 1] << 8 | data[i + 2] << 16 | uint32_t{data[i + 3]} << 24);
        crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
              tables[4][low >> 24] ^ tables[3][data[i + 4]] ^ tables[2][data[i + 5]] ^ tables[1][data[i + 6]] ^
              tables[0][data[i + 7]];
    }
    // The 0 to 7 bytes left after the last full group of eight go one at a time.
    for (; i < length; ++i) {
        crc = tables[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> SimMakeFirmwareImage(const std::string &model, const std::string &version, size_t payloadBytes)
{
    std::vector<uint8_t> image(SIM_FIRMWARE_HEADER_SIZE + payloadBytes, 0);
    std::memcpy(image.data(), SIM_FIRMWARE_MAGIC, MAGIC_LEN);
    std::memcpy(image.data() + MODEL_AT, model.data(), std::min(model.size(), SIM_FIRMWARE_MODEL_LEN));
    std::memcpy(image.data() + VERSION_AT, version.data(), std::min(version.size(), SIM_FIRMWARE_VERSION_LEN));
    // A payload that differs from block to block, so a block sent twice or out
    // of place shows in the CRC.
    uint32_t state = SimCrc32(reinterpret_cast<const uint8_t *>(version.data()), version.size()) | 1u;
    // The seed is ORed with 1 so it is never zero; a zero xorshift state stays zero and would give
    // an all-zero payload.
    for (size_t i = 0; i < payloadBytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[SIM_FIRMWARE_HEADER_SIZE + i] = static_cast<uint8_t>(state);
    }
    PutU32(image, LENGTH_AT, static_cast<uint32_t>(payloadBytes));
    PutU32(image, CRC_AT, SimCrc32(image.data() + SIM_FIRMWARE_HEADER_SIZE, payloadBytes));
    return image;
}

SimFirmwareCheck SimCheckFirmwareImage(const std::vector<uint8_t> &image, const std::string &model,
                                       std::string &version)
{
    // The size is checked first so the header reads stay inside the image; a length field that
    // disagrees with the real size, such as an image cut short, is Invalid rather than BadCrc.
    if (image.size() < SIM_FIRMWARE_HEADER_SIZE || std::memcmp(image.data(), SIM_FIRMWARE_MAGIC, MAGIC_LEN) != 0 ||
        GetU32(image, LENGTH_AT) != image.size() - SIM_FIRMWARE_HEADER_SIZE ||
        FieldText(image, MODEL_AT, SIM_FIRMWARE_MODEL_LEN) != model) {
        return SimFirmwareCheck::Invalid;
    }
    const uint32_t crc = SimCrc32(image.data() + SIM_FIRMWARE_HEADER_SIZE, image.size() - SIM_FIRMWARE_HEADER_SIZE);
    if (crc != GetU32(image, CRC_AT)) {
        return SimFirmwareCheck::BadCrc;
    }
    // Version is written only on Good; on any failure the caller's string is left as it was.
    version = FieldText(image, VERSION_AT, SIM_FIRMWARE_VERSION_LEN);
    return SimFirmwareCheck::Good;
}
