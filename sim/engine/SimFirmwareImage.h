// orvsim's firmware image form: a 64-byte header (magic text, the model the
// image is for, its version text, the payload length and a CRC-32 of the
// payload) followed by the payload. sim/CONTROLLER_CONTRACT.md describes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t SIM_FIRMWARE_HEADER_SIZE = 64;
constexpr size_t SIM_FIRMWARE_MODEL_LEN = 16;
constexpr size_t SIM_FIRMWARE_VERSION_LEN = 16;
inline constexpr char SIM_FIRMWARE_MAGIC[] = "ORVFWIMG";

// CRC-32 (the reflected 0xEDB88320 polynomial, as zip and Ethernet use).
uint32_t SimCrc32(const uint8_t *data, size_t length);

// An image for model with the given version text and payloadBytes of payload.
std::vector<uint8_t> SimMakeFirmwareImage(const std::string &model, const std::string &version, size_t payloadBytes);

enum class SimFirmwareCheck {
    Good,
    BadCrc,   // the form is right but the payload does not match its CRC
    Invalid,  // not this form, a length that does not match, or another model's image
};

// Checks a whole image against the controller's model; version receives the
// image's version text when it is good.
SimFirmwareCheck SimCheckFirmwareImage(const std::vector<uint8_t> &image, const std::string &model,
                                       std::string &version);
