// The controllers known to the process, in discovery order.
#pragma once

#include <vector>

template <class T>
class CControllerSet {
public:
    CControllerSet() { OnInit(); }
    // Controllers live as long as the set, which the shell keeps until the process ends.
    virtual ~CControllerSet()
    {
        for (T *controller : list_) {
            delete controller;
        }
    }
    CControllerSet(const CControllerSet &) = delete;
    CControllerSet &operator=(const CControllerSet &) = delete;

    virtual bool OnInit() { return true; }

    // Tries every transport in turn; returns the number of controllers found and appended.
    virtual int DiscoveryAllDevice()
    {
        int found = DiscoveryIoctlDevice();
        found += DiscoveryEthernetDevice();
        return found;
    }

    // The driver's own ioctl interface has no controllers behind it on this platform.
    int DiscoveryIoctlDevice() { return 0; }
    // Network controllers are only added by address.
    int DiscoveryEthernetDevice() { return 0; }

    T *at(int index) { return list_[static_cast<size_t>(index)]; }
    int GetCtrlCount() const { return static_cast<int>(list_.size()); }
    void Append(T *controller) { list_.push_back(controller); }

private:
    std::vector<T *> list_;
};

template <class T>
class CControllerSetCLI : public CControllerSet<T> {
public:
    // Start-up looks behind the kernel driver only.
    int DiscoveryAllDevice() override
    {
        return this->DiscoveryIoctlDevice();
    }
};
