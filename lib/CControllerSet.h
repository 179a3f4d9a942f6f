// The controllers known to the process, in discovery order, and the discovery
// passes that find them behind each kind of transport.
#pragma once

#include <memory>
#include <vector>

#include "lib/CBaseController.h"
#include "transport/LinuxCommInterface.h"
#include "transport/LinuxPassIoctlInterface.h"
#include "transport/LinuxSCSIInterface.h"

template <class T> class CControllerSet {
public:
    static constexpr int kLastSgDevice = 256;  // sg devices 0 to 256 are tried
    static constexpr int kMaxPassIoctlControllers = 64;
    static constexpr int kMaxInbandControllers = 4;
    static constexpr int kInbandInitTries = 5;   // the last of five inits decides
    static constexpr int kSerialPorts = 4;       // /dev/ttyS0 to /dev/ttyS3
    static constexpr char kSerialSpeedCode = 7;  // 115200 baud

    CControllerSet() { OnInit(); }
    // Controllers live as long as the set, which the shell keeps until the
    // process ends; the set's end closes their devices in order.
    virtual ~CControllerSet() = default;
    CControllerSet(const CControllerSet &) = delete;
    CControllerSet &operator=(const CControllerSet &) = delete;

    virtual bool OnInit() { return true; }

    // Tries every transport in turn; returns the number of controllers found and appended.
    virtual int DiscoveryAllDevice()
    {
        int found = DiscoveryIoctlDevice();
        if (found == 0) {
            found += DiscoveryPassIoctlDevice();
        }
        found += DiscoveryInbandDevice();
        found += DiscoveryCommDevice();
        found += DiscoveryEthernetDevice();
        return found;
    }

    // The driver's own ioctl interface has no controllers behind it on this platform.
    int DiscoveryIoctlDevice() { return 0; }

    // Controllers behind the kernel driver, lowest sg device number first.
    int DiscoveryPassIoctlDevice()
    {
        int found = 0;
        for (int device = 0; device <= kLastSgDevice && found < kMaxPassIoctlControllers; ++device) {
            auto transport = std::make_unique<LinuxPassIoctlInterface>();
            if (!transport->init(device)) {
                continue;
            }
            Adopt(std::move(transport), SOURCE_PCI);
            ++found;
        }
        return found;
    }

    // Controllers that present themselves as in-band SCSI processor devices.
    int DiscoveryInbandDevice()
    {
        int found = 0;
        for (int device = 0; device <= kLastSgDevice && found < kMaxInbandControllers; ++device) {
            auto transport = std::make_unique<LinuxSCSIInterface>();
            bool answered = false;
            for (int attempt = 0; attempt < kInbandInitTries; ++attempt) {
                answered = transport->init(device);
            }
            if (!answered) {
                continue;
            }
            Adopt(std::move(transport), SOURCE_SCSI_INBAND);
            ++found;
        }
        return found;
    }

    // Controllers and enclosures on the serial ports.
    int DiscoveryCommDevice()
    {
        int found = 0;
        for (int port = 0; port < kSerialPorts; ++port) {
            auto transport = std::make_unique<LinuxCommInterface>();
            if (!transport->init(static_cast<char>(port), kSerialSpeedCode, 0)) {
                continue;
            }
            Adopt(std::move(transport), SOURCE_COM);
            ++found;
        }
        return found;
    }

    // Network controllers are only added by address.
    int DiscoveryEthernetDevice() { return 0; }

    T *at(int index) { return list_[static_cast<size_t>(index)].get(); }
    int GetCtrlCount() const { return static_cast<int>(list_.size()); }
    // The set takes ownership of the controller.
    void Append(T *controller) { list_.emplace_back(controller); }

private:
    // A found controller joins the set whether or not its session started:
    // its first operation then reports the failure.
    // The controller owns its transport from the session start on.
    void Adopt(std::unique_ptr<OrvInterface> transport, int sourceType)
    {
        auto controller = std::make_unique<T>();
        controller->nSourceType = sourceType;
        controller->OrvInitSession(transport.release());
        list_.push_back(std::move(controller));
    }

    std::vector<std::unique_ptr<T>> list_;
};

template <class T> class CControllerSetCLI : public CControllerSet<T> {
public:
    // Start-up looks behind the kernel driver only.
    int DiscoveryAllDevice() override
    {
        int found = this->DiscoveryIoctlDevice();
        if (found == 0) {
            found += this->DiscoveryPassIoctlDevice();
        }
        return found;
    }
};
