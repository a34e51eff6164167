// The mixer calls: handles over the backend's devices, and the records filled from what a device
// says it holds.
#include "platform/media/mixer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

// What an HMIXER points to. mixerOpen creates it and enters it in `g_handles`; mixerClose takes it
// out and deletes it.
struct HMIXER__ {
    std::unique_ptr<plat::IMixerDevice> device;
    std::mutex lock;  // serialises the calls on this handle
};

namespace plat {
namespace {

// PulseAudio first, then the sound cards.
class DefaultMixerBackend : public IMixerBackend {
public:
    UINT DeviceCount() override
    {
        // Remembered so that a name or an open uses the same split as the count the caller was
        // given.
        m_pulseCount = m_pulse->DeviceCount();
        return m_pulseCount + m_alsa->DeviceCount();
    }
    std::u16string DeviceName(UINT index) override
    {
        return index < m_pulseCount ? m_pulse->DeviceName(index) : m_alsa->DeviceName(index - m_pulseCount);
    }
    std::unique_ptr<IMixerDevice> Open(UINT index) override
    {
        return index < m_pulseCount ? m_pulse->Open(index) : m_alsa->Open(index - m_pulseCount);
    }

private:
    std::unique_ptr<IMixerBackend> m_pulse = MakePulseMixerBackend();
    std::unique_ptr<IMixerBackend> m_alsa = MakeAlsaMixerBackend();
    UINT m_pulseCount = 0;
};

// Where both locks are needed, this one is taken first and the handle's second; the reverse order
// could deadlock.
std::mutex g_lock;  // the backend in use, the device count last seen and the open handles
IMixerBackend* g_installed = nullptr;
std::unique_ptr<IMixerBackend> g_default;
UINT g_lastCount = 0;
bool g_counted = false;
std::set<HMIXER> g_handles;

// Call with `g_lock` held. An installed backend wins and is only borrowed; the default one is
// built on first need and then kept.
IMixerBackend& Backend()
{
    if (g_installed) return *g_installed;
    if (!g_default) g_default = std::make_unique<DefaultMixerBackend>();
    return *g_default;
}

// Call with `g_lock` held. The count is remembered so that later calls can check an index without
// asking the backend again.
UINT CountLocked()
{
    g_lastCount = Backend().DeviceCount();
    g_counted = true;
    return g_lastCount;
}

// Call with `g_lock` held. Only the pointer's value is compared, so a closed handle or a plain
// index can be looked up without being dereferenced.
HMIXER FindHandle(const void* h)
{
    const auto found = g_handles.find(static_cast<HMIXER>(const_cast<void*>(h)));
    return found == g_handles.end() ? nullptr : *found;
}

// Cuts the name to chars - 1 units and fills the rest with zeros, so the result is terminated:
// with room for 16, a name of 20 units keeps its first 15. `chars` must be at least 1.
void CopyName(WCHAR* to, int chars, const std::u16string& from)
{
    const std::size_t n = std::min<std::size_t>(from.size(), static_cast<std::size_t>(chars - 1));
    std::copy_n(from.data(), n, to);
    std::fill(to + n, to + chars, u'\0');
}

// The device a call names: an open handle (MIXER_OBJECTF_HMIXER), or a device index
// (MIXER_OBJECTF_MIXER) opened for the call alone. Holds the handle's lock while it lives.
class Target {
public:
    MMRESULT Resolve(HMIXEROBJ object, DWORD flags)
    {
        const DWORD kind = flags & 0xF0000000u;
        if (kind == MIXER_OBJECTF_HMIXER) {
            std::lock_guard<std::mutex> g(g_lock);
            HMIXER h = FindHandle(object);
            if (!h) return MMSYSERR_INVALHANDLE;
            // Taken while `g_lock` is still held. mixerClose needs `g_lock` to remove a handle, so
            // whoever found the handle owns its lock before it can be removed, and the close then
            // waits for that call.
            m_guard = std::unique_lock<std::mutex>(h->lock);
            m_device = h->device.get();
            return MMSYSERR_NOERROR;
        }
        if (kind != MIXER_OBJECTF_MIXER) return MMSYSERR_INVALFLAG;
        std::lock_guard<std::mutex> g(g_lock);
        const auto index = reinterpret_cast<std::uintptr_t>(object);
        const UINT count = g_counted ? g_lastCount : CountLocked();
        // Compared at full pointer width, before the cast to UINT could cut a large value down to
        // a valid index.
        if (index >= count) return MMSYSERR_BADDEVICEID;
        // This device belongs to the one call and closes with the Target, so it needs no lock of
        // its own.
        m_own = Backend().Open(static_cast<UINT>(index));
        if (!m_own) return MMSYSERR_NODRIVER;
        m_device = m_own.get();
        return MMSYSERR_NOERROR;
    }
    // Only after Resolve has returned MMSYSERR_NOERROR; until then there is no device behind it.
    IMixerDevice& Device() const { return *m_device; }

private:
    std::unique_lock<std::mutex> m_guard;
    std::unique_ptr<IMixerDevice> m_own;
    IMixerDevice* m_device = nullptr;
};

// A null `line` means not found. The pointer goes into the device's info, so it must not outlive
// the Target that holds the device.
struct FoundLine {
    const MixerLineInfo* line = nullptr;
    DWORD destination = 0;
    DWORD source = 0;
    bool isSource = false;
    DWORD connections = 0;
};

// Looks at each destination and then at its sources, and the first match wins, so the IDs have to
// be unique across the whole device. `connections` counts the sources of a destination and is 0
// for a source.
FoundLine FindLine(const MixerDeviceInfo& info, DWORD lineId)
{
    for (DWORD d = 0; d < info.destinations.size(); ++d) {
        const MixerDestinationInfo& dest = info.destinations[d];
        if (dest.line.id == lineId) {
            return FoundLine{&dest.line, d, 0, false, static_cast<DWORD>(dest.sources.size())};
        }
        for (DWORD s = 0; s < dest.sources.size(); ++s) {
            if (dest.sources[s].id == lineId) return FoundLine{&dest.sources[s], d, s, true, 0};
        }
    }
    return {};
}

// A control is named by its ID alone, without its line, so all lines of the device are searched.
// Null when there is no match.
const MixerControlInfo* FindControl(const MixerDeviceInfo& info, DWORD controlId)
{
    auto inLine = [&](const MixerLineInfo& line) -> const MixerControlInfo* {
        for (const MixerControlInfo& c : line.controls) {
            if (c.id == controlId) return &c;
        }
        return nullptr;
    };
    for (const MixerDestinationInfo& dest : info.destinations) {
        if (const MixerControlInfo* c = inLine(dest.line)) return c;
        for (const MixerLineInfo& source : dest.sources) {
            if (const MixerControlInfo* c = inLine(source)) return c;
        }
    }
    return nullptr;
}

bool IsList(const MixerControlInfo& c) { return (c.type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST; }

// Overwrites the caller's whole struct, which also carried the query, so the query fields must
// have been read before this. Only the caller's cbStruct is put back after the clearing.
void FillLine(MIXERLINEW* out, const FoundLine& found, const std::u16string& deviceName)
{
    const MixerLineInfo& line = *found.line;
    const DWORD size = out->cbStruct;
    std::memset(out, 0, sizeof(*out));
    out->cbStruct = size;
    out->dwDestination = found.destination;
    out->dwSource = found.source;
    out->dwLineID = line.id;
    out->fdwLine = MIXERLINE_LINEF_ACTIVE | (found.isSource ? MIXERLINE_LINEF_SOURCE : 0);
    out->dwComponentType = line.componentType;
    out->cChannels = line.channels;
    out->cConnections = found.connections;
    out->cControls = static_cast<DWORD>(line.controls.size());
    CopyName(out->szShortName, MIXER_SHORT_NAME_CHARS, line.name);
    CopyName(out->szName, MIXER_LONG_NAME_CHARS, line.name);
    CopyName(out->Target.szPname, MAXPNAMELEN, deviceName);
}

void FillControl(MIXERCONTROLW* out, const MixerControlInfo& c)
{
    std::memset(out, 0, sizeof(*out));
    out->cbStruct = sizeof(*out);
    out->dwControlID = c.id;
    out->dwControlType = c.type;
    out->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | (IsList(c) ? MIXERCONTROL_CONTROLF_MULTIPLE : 0);
    out->cMultipleItems = IsList(c) ? static_cast<DWORD>(c.items.size()) : 0;
    CopyName(out->szShortName, MIXER_SHORT_NAME_CHARS, c.name);
    CopyName(out->szName, MIXER_LONG_NAME_CHARS, c.name);
    out->Bounds.lMinimum = c.minimum;
    out->Bounds.lMaximum = c.maximum;
    // Subtracted in 64 bits, since the distance between two LONG limits may not fit in a LONG: 0
    // to 65535 gives 65535 steps, and a range from a negative minimum works too.
    out->Metrics.cSteps = static_cast<DWORD>(static_cast<long long>(c.maximum) - c.minimum);
}

// The checks both detail calls share; the control, or null with `result` set.
const MixerControlInfo* CheckDetails(const MixerDeviceInfo& info, const MIXERCONTROLDETAILS* d, DWORD elementSize,
                                     MMRESULT& result)
{
    // The default for the early returns below; only an unknown control and success set something
    // else.
    result = MMSYSERR_INVALPARAM;
    if (!d || d->cbStruct < sizeof(MIXERCONTROLDETAILS) || !d->paDetails || d->cbDetails < elementSize) return nullptr;
    const MixerControlInfo* c = FindControl(info, d->dwControlID);
    if (!c) {
        result = MIXERR_INVALCONTROL;
        return nullptr;
    }
    // Every control here is uniform: one channel.
    if (d->cChannels != 1) return nullptr;
    // The caller must state the exact item count: 3 for a list control with three inputs, 0 for a
    // switch or a fader. The detail loops rely on it, as they visit every item, and paDetails must
    // have room for that many elements.
    const DWORD items = IsList(*c) ? static_cast<DWORD>(c->items.size()) : 0;
    if (d->cMultipleItems != items) return nullptr;
    result = MMSYSERR_NOERROR;
    return c;
}

// Steps by the caller's cbDetails and not by sizeof(T), so larger elements work too: element 2 at
// a stride of 8 starts at byte 16. CheckDetails has already ensured that the stride is not too
// small.
template <class T>
T* Element(const MIXERCONTROLDETAILS* d, DWORD i)
{
    return reinterpret_cast<T*>(static_cast<char*>(d->paDetails) + static_cast<std::size_t>(i) * d->cbDetails);
}

}  // namespace

// Borrows the backend, which must stay alive while it is installed; null brings the default back.
// Handles already open keep the devices they have.
void SetMixerBackend(IMixerBackend* backend)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_installed = backend;
    // Forces a new count before the next index is used, because the old one belongs to another
    // backend.
    g_counted = false;
}

}  // namespace plat

using namespace plat;

// Asks the backend afresh on each call, while the calls that take an index use the remembered
// count.
UINT mixerGetNumDevs()
{
    std::lock_guard<std::mutex> g(g_lock);
    return CountLocked();
}

MMRESULT mixerOpen(HMIXER* phmx, UINT deviceId, DWORD_PTR callback, DWORD_PTR /*instance*/, DWORD flags)
{
    if (!phmx) return MMSYSERR_INVALPARAM;
    *phmx = nullptr;
    // Change notifications are not offered, so a request for a callback is refused instead of
    // being silently ignored.
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_NULL || (flags & 0xF0000000u) != MIXER_OBJECTF_MIXER || callback) {
        return MMSYSERR_INVALFLAG;
    }
    std::lock_guard<std::mutex> g(g_lock);
    const UINT count = g_counted ? g_lastCount : CountLocked();
    if (deviceId >= count) return MMSYSERR_BADDEVICEID;
    std::unique_ptr<IMixerDevice> device = Backend().Open(deviceId);
    if (!device) return MMSYSERR_NODRIVER;
    auto h = std::make_unique<HMIXER__>();
    h->device = std::move(device);
    *phmx = h.release();
    g_handles.insert(*phmx);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        // An unknown or already closed handle stops here, before `hmx` is dereferenced. Once it is
        // out of the set, no new call can find it.
        if (!g_handles.erase(hmx)) return MMSYSERR_INVALHANDLE;
    }
    // A call still running on it holds its lock; wait for it.
    {
        std::lock_guard<std::mutex> wait(hmx->lock);
    }
    delete hmx;
    return MMSYSERR_NOERROR;
}

// `mixerId` may be an index or an open handle and no flag says which, so the set of open handles
// decides.
MMRESULT mixerGetDevCapsW(UINT_PTR mixerId, MIXERCAPSW* caps, UINT size)
{
    if (!caps || size < sizeof(MIXERCAPSW)) return MMSYSERR_INVALPARAM;
    bool isHandle = false;
    {
        // Released before Resolve, which locks `g_lock` again; the mutex is not recursive. If the
        // handle is closed in between, Resolve reports an invalid handle.
        std::lock_guard<std::mutex> g(g_lock);
        isHandle = FindHandle(reinterpret_cast<void*>(mixerId)) != nullptr;
    }
    Target target;
    const MMRESULT r =
        target.Resolve(reinterpret_cast<HMIXEROBJ>(mixerId), isHandle ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER);
    if (r != MMSYSERR_NOERROR) return r;
    const MixerDeviceInfo& info = target.Device().Info();
    std::memset(caps, 0, sizeof(*caps));
    CopyName(caps->szPname, MAXPNAMELEN, info.name);
    caps->cDestinations = static_cast<DWORD>(info.destinations.size());
    return MMSYSERR_NOERROR;
}

// Finds a line by position or by component type and fills the caller's struct with it. The
// device's info is read through a reference, so `target` must live to the end of the call.
MMRESULT mixerGetLineInfoW(HMIXEROBJ hmxobj, MIXERLINEW* line, DWORD flags)
{
    if (!line || line->cbStruct < sizeof(MIXERLINEW)) return MMSYSERR_INVALPARAM;
    Target target;
    if (const MMRESULT r = target.Resolve(hmxobj, flags); r != MMSYSERR_NOERROR) return r;
    const MixerDeviceInfo& info = target.Device().Info();
    FoundLine found;
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
        if (line->dwDestination >= info.destinations.size()) return MIXERR_INVALLINE;
        // Goes through the line's ID so that FindLine also supplies the position and the
        // connection count.
        found = FindLine(info, info.destinations[line->dwDestination].line.id);
        break;
    case MIXER_GETLINEINFOF_SOURCE: {
        if (line->dwDestination >= info.destinations.size()) return MIXERR_INVALLINE;
        const MixerDestinationInfo& dest = info.destinations[line->dwDestination];
        if (line->dwSource >= dest.sources.size()) return MIXERR_INVALLINE;
        found = FindLine(info, dest.sources[line->dwSource].id);
        break;
    }
    // Looks at destinations only; the first one of that type is taken, and a source of the same
    // type is not found this way.
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        for (const MixerDestinationInfo& dest : info.destinations) {
            if (dest.line.componentType == line->dwComponentType) {
                found = FindLine(info, dest.line.id);
                break;
            }
        }
        if (!found.line) return MIXERR_INVALLINE;
        break;
    default: return MMSYSERR_INVALFLAG;
    }
    if (!found.line) return MIXERR_INVALLINE;
    FillLine(line, found, info.name);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsW(HMIXEROBJ hmxobj, MIXERLINECONTROLSW* controls, DWORD flags)
{
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSW) || !controls->pamxctrl ||
        controls->cbmxctrl < sizeof(MIXERCONTROLW)) {
        return MMSYSERR_INVALPARAM;
    }
    Target target;
    if (const MMRESULT r = target.Resolve(hmxobj, flags); r != MMSYSERR_NOERROR) return r;
    const MixerDeviceInfo& info = target.Device().Info();
    const FoundLine found = FindLine(info, controls->dwLineID);
    if (!found.line) return MIXERR_INVALLINE;
    const std::vector<MixerControlInfo>& list = found.line->controls;
    // The caller's cbmxctrl is the step between records, so an array of larger records is filled
    // correctly.
    auto at = [&](DWORD i) {
        return reinterpret_cast<MIXERCONTROLW*>(reinterpret_cast<char*>(controls->pamxctrl) +
                                                static_cast<std::size_t>(i) * controls->cbmxctrl);
    };
    switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL:
        // The count must be exactly what mixerGetLineInfoW gave in cControls. A line without
        // controls has nothing to return and is refused as well.
        if (controls->cControls != list.size() || list.empty()) return MMSYSERR_INVALPARAM;
        for (DWORD i = 0; i < list.size(); ++i) FillControl(at(i), list[i]);
        return MMSYSERR_NOERROR;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
        const DWORD wanted = controls->dwControlType;
        // A type with only its class bits set stands for the whole class: asking for the fader
        // class finds a volume control, while a full type must match exactly. The first match in
        // the list's order is returned.
        const bool wholeClass = (wanted & ~MIXERCONTROL_CT_CLASS_MASK) == 0;
        for (const MixerControlInfo& c : list) {
            const bool match = wholeClass ? (c.type & MIXERCONTROL_CT_CLASS_MASK) == wanted : c.type == wanted;
            if (match) {
                FillControl(at(0), c);
                controls->dwControlID = c.id;
                return MMSYSERR_NOERROR;
            }
        }
        return MIXERR_INVALCONTROL;
    }
    default: return MMSYSERR_INVALFLAG;
    }
}

// Reads a control's values, or for a list control the names of its items. The caller's buffer is
// checked against the element size of the chosen query before anything is written.
MMRESULT mixerGetControlDetailsW(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* details, DWORD flags)
{
    Target target;
    if (const MMRESULT r = target.Resolve(hmxobj, flags); r != MMSYSERR_NOERROR) return r;
    IMixerDevice& device = target.Device();
    const DWORD query = flags & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    if (query != MIXER_GETCONTROLDETAILSF_VALUE && query != MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        return MMSYSERR_INVALFLAG;
    }
    MMRESULT result = MMSYSERR_NOERROR;
    const DWORD elementSize = query == MIXER_GETCONTROLDETAILSF_LISTTEXT ? sizeof(MIXERCONTROLDETAILS_LISTTEXTW)
                                                                         : sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    const MixerControlInfo* c = CheckDetails(device.Info(), details, elementSize, result);
    if (!c) return result;
    if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        if (!IsList(*c)) return MMSYSERR_INVALPARAM;
        for (DWORD i = 0; i < c->items.size(); ++i) {
            auto* text = Element<MIXERCONTROLDETAILS_LISTTEXTW>(details, i);
            // dwParam1 names the line an item stands for and dwParam2 gives that line's component
            // type. An item without an entry in `itemLines` gets 0 as its line.
            text->dwParam1 = i < c->itemLines.size() ? c->itemLines[i] : 0;
            const FoundLine line = FindLine(device.Info(), text->dwParam1);
            text->dwParam2 = line.line ? line.line->componentType : 0;
            CopyName(text->szName, MIXER_LONG_NAME_CHARS, c->items[i]);
        }
        return MMSYSERR_NOERROR;
    }
    std::vector<LONG> values;
    if (!device.GetValues(c->id, values)) return MMSYSERR_ERROR;
    const std::size_t expected = IsList(*c) ? c->items.size() : 1;
    // The device must deliver one value per list item, or a single one otherwise; a different
    // number would make the loop below read past `values`.
    if (values.size() != expected) return MMSYSERR_ERROR;
    // Faders go out through fValue too; the boolean and the unsigned element each hold a single
    // 32-bit field, so the caller can read it as dwValue.
    for (DWORD i = 0; i < expected; ++i) Element<MIXERCONTROLDETAILS_BOOLEAN>(details, i)->fValue = values[i];
    return MMSYSERR_NOERROR;
}

// Collects and checks all the new values before the one SetValues call at the end, so a refused
// request leaves the device as it was.
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* details, DWORD flags)
{
    Target target;
    if (const MMRESULT r = target.Resolve(hmxobj, flags); r != MMSYSERR_NOERROR) return r;
    if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    IMixerDevice& device = target.Device();
    MMRESULT result = MMSYSERR_NOERROR;
    const MixerControlInfo* c = CheckDetails(device.Info(), details, sizeof(MIXERCONTROLDETAILS_UNSIGNED), result);
    if (!c) return result;
    std::vector<LONG> values;
    const DWORD cls = c->type & MIXERCONTROL_CT_CLASS_MASK;
    if (cls == MIXERCONTROL_CT_CLASS_LIST) {
        int chosen = 0;
        for (DWORD i = 0; i < c->items.size(); ++i) {
            // Any non-zero flag counts as 1, so `chosen` is the number of selected items and not a
            // sum of the caller's values.
            const LONG v = Element<MIXERCONTROLDETAILS_BOOLEAN>(details, i)->fValue ? 1 : 0;
            chosen += v;
            values.push_back(v);
        }
        // A selector takes exactly one input.
        if (c->type == MIXERCONTROL_CONTROLTYPE_MUX && chosen != 1) return MIXERR_INVALVALUE;
    } else if (cls == MIXERCONTROL_CT_CLASS_SWITCH) {
        values.push_back(Element<MIXERCONTROLDETAILS_BOOLEAN>(details, 0)->fValue ? 1 : 0);
    } else {
        const DWORD v = Element<MIXERCONTROLDETAILS_UNSIGNED>(details, 0)->dwValue;
        // Compared in 64 bits so that a large DWORD stays large: 0xFFFFFFFF is 4294967295 here and
        // fails a maximum of 65535, where a cast to LONG would have made it -1.
        if (static_cast<long long>(v) < c->minimum || static_cast<long long>(v) > c->maximum) return MIXERR_INVALVALUE;
        values.push_back(static_cast<LONG>(v));
    }
    return device.SetValues(c->id, values) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}
