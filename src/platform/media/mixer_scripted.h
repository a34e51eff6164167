// A mixer backend whose devices are a table the caller writes: their lines, controls and values.
// Every value set through the mixer calls is written into the table and down in `sets`, in order;
// `openDevices` counts the devices open now. A device marked `failOpen` cannot be opened.
//
// Which thread calls: any; read the table and the records while no mixer call runs.
#pragma once

#include "platform/media/mixer.h"

#include <map>
#include <mutex>
#include <vector>

namespace plat {

class ScriptedMixerBackend : public IMixerBackend {
public:
    struct Device {
        MixerDeviceInfo info;
        std::map<DWORD, std::vector<LONG>> values;  // by control id
        bool failOpen = false;
    };
    struct Set {
        UINT device;
        DWORD controlId;
        std::vector<LONG> values;
    };

    std::vector<Device> devices;
    std::vector<Set> sets;
    int openDevices = 0;

    UINT DeviceCount() override;
    std::u16string DeviceName(UINT index) override;
    std::unique_ptr<IMixerDevice> Open(UINT index) override;

private:
    friend class ScriptedMixerDevice;
    std::mutex m_lock;
};

}  // namespace plat
