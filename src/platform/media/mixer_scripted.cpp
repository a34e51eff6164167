// The scripted mixer backend.
#include "platform/media/mixer_scripted.h"

namespace plat {

// Keeps an index into the backend's table instead of a pointer to a row, so the value calls look
// the row up again under the backend's lock. The backend must outlive it, because the destructor
// still locks and updates it.
class ScriptedMixerDevice : public IMixerDevice {
public:
    // Reads the table without locking because Open, which constructs it, already holds m_lock, and
    // a std::mutex must not be locked twice by one thread.
    ScriptedMixerDevice(ScriptedMixerBackend& backend, UINT index)
        : m_backend(backend), m_index(index), m_info(backend.devices[index].info)
    { }
    ~ScriptedMixerDevice() override
    {
        std::lock_guard<std::mutex> g(m_backend.m_lock);
        --m_backend.openDevices;
    }
    const MixerDeviceInfo& Info() const override { return m_info; }
    bool GetValues(DWORD controlId, std::vector<LONG>& values) override
    {
        std::lock_guard<std::mutex> g(m_backend.m_lock);
        // Open checked the index, but the caller may have shortened the table since.
        if (m_index >= m_backend.devices.size()) return false;
        const auto& table = m_backend.devices[m_index].values;
        const auto found = table.find(controlId);
        if (found == table.end()) return false;
        values = found->second;
        return true;
    }
    bool SetValues(DWORD controlId, const std::vector<LONG>& values) override
    {
        std::lock_guard<std::mutex> g(m_backend.m_lock);
        if (m_index >= m_backend.devices.size()) return false;
        // Creates the entry if the id is new, so GetValues succeeds for that id afterwards.
        m_backend.devices[m_index].values[controlId] = values;
        m_backend.sets.push_back(ScriptedMixerBackend::Set{m_index, controlId, values});
        return true;
    }

private:
    ScriptedMixerBackend& m_backend;
    UINT m_index;
    MixerDeviceInfo m_info;  // as the table stood when the device was opened
};

UINT ScriptedMixerBackend::DeviceCount()
{
    std::lock_guard<std::mutex> g(m_lock);
    return static_cast<UINT>(devices.size());
}

std::u16string ScriptedMixerBackend::DeviceName(UINT index)
{
    std::lock_guard<std::mutex> g(m_lock);
    return index < devices.size() ? devices[index].info.name : std::u16string();
}

std::unique_ptr<IMixerDevice> ScriptedMixerBackend::Open(UINT index)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (index >= devices.size() || devices[index].failOpen) return nullptr;
    // Balanced by the decrement in the device's destructor.
    ++openDevices;
    return std::make_unique<ScriptedMixerDevice>(*this, index);
}

}  // namespace plat
