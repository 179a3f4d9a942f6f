/*
 * Implements the common SCSI generic device. ScsiIo checks the header as the driver would, resets
 * the status fields, answers INQUIRY from the entry's type and the device's strings, and hands
 * every other command to Execute. Good, CheckCondition, DataIn and DataOut let subclasses set the
 * outcome and move data through the request's buffer.
 */
#include "sim/host/SimScsiDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wire/OrvSgWire.h"

namespace {

constexpr int kMaxCdb = 16;
constexpr uint8_t kFixedSense = 0x70;
constexpr uint8_t kSenseLength = 18;
constexpr uint8_t kDriverSense = 0x08;
constexpr uint8_t kMaskedCheckCondition = 0x01;

// Standard inquiry data: type, then vendor (8), product (16) and revision (4) from byte 8.
std::vector<uint8_t> InquiryData(int type, const std::string &vendor, const std::string &product,
                                 const std::string &revision)
{
    std::vector<uint8_t> data(96, 0);
    data[0] = static_cast<uint8_t>(type & 0x1F);
    data[2] = 0x05;  // SPC-3
    data[3] = 0x02;
    // The additional length counts the bytes after byte 4, which makes 91 here.
    data[4] = static_cast<uint8_t>(data.size() - 5);
    auto put = [&data](size_t at, size_t width, const std::string &text) {
        // Each field is padded with spaces and cut to its width, so a longer product name loses
        // its tail.
        std::fill_n(data.begin() + static_cast<long>(at), width, ' ');
        std::memcpy(data.data() + at, text.data(), std::min(width, text.size()));
    };
    put(8, 8, vendor);
    put(16, 16, product);
    put(32, 4, revision);
    return data;
}

}  // namespace

sSG_DEVICE_ENTRY SimSgEntry(int host, int channel, int id, int lun, int type, int online)
{
    sSG_DEVICE_ENTRY entry;
    entry.sgdHost = host;
    entry.sgdChannel = channel;
    entry.sgdId = id;
    entry.sgdLun = lun;
    entry.sgdType = type;
    entry.sgdOpens = 0;
    entry.sgdQueueDepth = 1;
    entry.sgdBusy = 0;
    entry.sgdOnline = online;
    entry.sgdComplete = true;
    return entry;
}

CSimSgDevice::CSimSgDevice(sSG_DEVICE_ENTRY entryValue, std::string vendorText, std::string productText,
                           std::string revisionText)
    : entry(std::move(entryValue)), vendor(std::move(vendorText)), product(std::move(productText)),
      revision(std::move(revisionText))
{}

int CSimSgDevice::ScsiIo(sg_io_hdr_t *hdr)
{
    if (hdr == nullptr || hdr->interface_id != 'S') {
        errno = ENOSYS;
        return -1;
    }
    if (hdr->cmdp == nullptr || hdr->cmd_len < 6 || hdr->cmd_len > kMaxCdb ||
        (hdr->dxfer_len > 0 && hdr->dxferp == nullptr) || hdr->iovec_count != 0) {
        errno = EINVAL;
        return -1;
    }
    // Only requests that pass these checks are counted.
    ++requests;
    // Every output field is reset first, so a device sets only what differs; duration is always
    // reported as 1.
    hdr->status = 0;
    hdr->masked_status = 0;
    hdr->msg_status = 0;
    hdr->sb_len_wr = 0;
    hdr->host_status = 0;
    hdr->driver_status = 0;
    hdr->resid = 0;
    hdr->duration = 1;
    hdr->info = 0;
    if (hdr->cmdp[0] == SCSI_OP_INQUIRY) {
        Inquiry(hdr);
    } else {
        Execute(hdr);
    }
    return 0;
}

void CSimSgDevice::Execute(sg_io_hdr_t *hdr)
{
    CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, SIM_ASC_INVALID_OPCODE);
}

void CSimSgDevice::Inquiry(sg_io_hdr_t *hdr)
{
    if (hdr->dxfer_direction != SG_DXFER_FROM_DEV) {
        CheckCondition(hdr, SIM_SENSE_ILLEGAL_REQUEST, SIM_ASC_INVALID_FIELD);
        return;
    }
    std::vector<uint8_t> data = InquiryData(entry.sgdType, vendor, product, revision);
    // The allocation length is CDB bytes 3 and 4, high byte first. An allocation of 36 returns the
    // first 36 bytes, and 0 returns none, which leaves resid at dxfer_len.
    const size_t allocation = static_cast<size_t>(hdr->cmdp[3] << 8 | hdr->cmdp[4]);
    data.resize(std::min(data.size(), allocation));
    DataIn(hdr, data.data(), data.size());
    Good(hdr);
}

void CSimSgDevice::Good(sg_io_hdr_t *hdr)
{
    hdr->status = 0;
    hdr->masked_status = 0;
}

void CSimSgDevice::CheckCondition(sg_io_hdr_t *hdr, uint8_t senseKey, uint8_t asc)
{
    hdr->status = SCSI_STATUS_CHECK_CONDITION;
    hdr->masked_status = kMaskedCheckCondition;
    // masked_status is the status shifted right by one, and driver_status reports that sense data
    // is present.
    hdr->driver_status = kDriverSense;
    uint8_t sense[kSenseLength] = {};
    sense[0] = kFixedSense;
    sense[2] = senseKey;
    // This is fixed-format sense: the key is in byte 2, the additional length of 10 in byte 7 and
    // the code in byte 12. At most mx_sb_len bytes are copied.
    sense[7] = kSenseLength - 8;
    sense[12] = asc;
    const size_t count = hdr->sbp == nullptr ? 0 : std::min<size_t>(hdr->mx_sb_len, sizeof sense);
    if (count > 0) {
        std::memcpy(hdr->sbp, sense, count);
    }
    hdr->sb_len_wr = static_cast<unsigned char>(count);
    // A refused request transfers no data, so all of it is residual.
    hdr->resid = static_cast<int>(hdr->dxfer_len);
}

void CSimSgDevice::DataIn(sg_io_hdr_t *hdr, const uint8_t *data, size_t length)
{
    const size_t count = std::min<size_t>(length, hdr->dxfer_len);
    if (count > 0) {
        std::memcpy(hdr->dxferp, data, count);
    }
    // For example, 40 bytes into a 96-byte buffer leave resid at 56.
    hdr->resid = static_cast<int>(hdr->dxfer_len - count);
}

std::vector<uint8_t> CSimSgDevice::DataOut(const sg_io_hdr_t *hdr)
{
    const auto *data = static_cast<const uint8_t *>(hdr->dxferp);
    // All dxfer_len bytes are copied, and a missing buffer gives an empty vector.
    return data == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(data, data + hdr->dxfer_len);
}
