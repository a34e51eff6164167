// The mixer over the PulseAudio daemon: one device whose speakers are the default sink and whose
// recording lines are the daemon's sources, with the default source as the recording's selector.
//
// Every exchange with the daemon runs on the caller's thread through a main loop of the device's
// own, bounded in time: a daemon that does not answer fails the call, it never hangs it.
#include "platform/media/mixer.h"

#include "platform/base/text.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;
// Connecting has its own bound. A call that makes two exchanges, such as setting a volume, which
// reads first and then writes, can take twice this.
constexpr int kCallMs = 2000;  // the bound of one exchange once connected

// Built as high half for the source, low half for the destination, with 0xFFFF marking a
// destination itself. The played wave is source 0 of destination 0, hence id 0.
constexpr DWORD kSpeakersLine = 0xFFFF0000u;
constexpr DWORD kWaveOutLine = 0x00000000u;
// These fixed ids must stay below kFirstSourceControl, from which SourceOf computes the source a
// control belongs to.
constexpr DWORD kSinkVolume = 1;
constexpr DWORD kSinkMute = 2;
constexpr DWORD kSelector = 3;
constexpr DWORD kFirstSourceControl = 100;  // volume 100 + 2i, mute 101 + 2i

// Owns the main loop and the context on it. The loop turns only inside Connect and Wait, so the
// daemon's callbacks run on the calling thread during those calls and may write to the caller's
// local variables.
class Connection {
public:
    ~Connection()
    {
        // The context works through the loop's API, so it has to go before the loop is freed. The
        // checks cover a Connect that stopped partway.
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop) pa_mainloop_free(m_loop);
    }

    // To be called once per object. On failure the parts already made stay for the destructor.
    bool Connect(int ms)
    {
        m_loop = pa_mainloop_new();
        if (!m_loop) return false;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "orma mixer");
        if (!m_context) return false;
        // Without a running daemon this fails instead of starting one.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        // One deadline covers the whole handshake, however many passes of the loop it takes.
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) return true;
            // The states on the way to ready count as good; only a failed or ended connection
            // stops the wait early.
            if (!PA_CONTEXT_IS_GOOD(state)) return false;
            if (!Iterate(deadline)) return false;
        }
    }

    // Runs the loop until `op` is done; false when it fails or the time runs out.
    bool Wait(pa_operation* op)
    {
        // A request that could not even be sent comes as null, so callers can pass the result of a
        // pa_context call straight in.
        if (!op) return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kCallMs);
        bool ok = true;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) || !Iterate(deadline)) {
                // Cancelling keeps the callback from running later, when the variable its data
                // pointer refers to is gone.
                pa_operation_cancel(op);
                ok = false;
                break;
            }
        }
        // Wait takes over the caller's reference to the operation and drops it on either outcome.
        pa_operation_unref(op);
        // True means the operation has ended, not that the daemon agreed. This is why ReadSink,
        // ReadSource and the setters also check what their callback stored.
        return ok;
    }

    pa_context* Context() const { return m_context; }

private:
    // Makes one pass of the loop, in the order prepare, poll, dispatch that the library requires.
    // A pass sleeps at most 100000 microseconds, so the callers look at the state again every
    // tenth of a second; with 30 ms left it sleeps no longer than that. The cap also keeps the
    // cast to int in range.
    bool Iterate(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (pa_mainloop_prepare(m_loop, static_cast<int>(std::min<long long>(left, 100000))) < 0) return false;
        if (pa_mainloop_poll(m_loop) < 0) return false;
        return pa_mainloop_dispatch(m_loop) >= 0;
    }

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

struct ServerNames {
    std::string sink;
    std::string source;
    bool done = false;
};

// Holds a sink or a source alike; `microphone` is filled in for sources only. `found` tells a real
// answer from the initial values when no such device exists.
struct DeviceState {
    std::string name;
    std::u16string description;
    bool microphone = false;
    pa_cvolume volume{};
    int mute = 0;
    bool found = false;
};

// The text is lowered but `word` is not, so `word` must be given in lower case. The unsigned char
// parameter matters: tolower is undefined for negative values, which bytes above 127 could be.
bool Contains(std::string text, const char* word)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find(word) != std::string::npos;
}

// The lambda captures nothing so that it can serve as a C callback; the result travels through the
// data pointer. A default the daemon does not name becomes an empty string.
bool ReadServer(Connection& c, ServerNames& names)
{
    auto cb = [](pa_context*, const pa_server_info* info, void* data) {
        auto* n = static_cast<ServerNames*>(data);
        if (info) {
            n->sink = info->default_sink_name ? info->default_sink_name : "";
            n->source = info->default_source_name ? info->default_source_name : "";
        }
        n->done = true;
    };
    return c.Wait(pa_context_get_server_info(c.Context(), cb, &names)) && names.done;
}

bool ReadSink(Connection& c, const std::string& name, DeviceState& out)
{
    auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        // The callback is called for the sink and then once more with `eol` set and no info; a
        // negative `eol` reports an error. In those cases `found` is left as it was.
        if (eol || !info) return;
        auto* s = static_cast<DeviceState*>(data);
        // The strings are copied because the info is valid only during the callback.
        s->name = info->name;
        s->description = Utf8ToUtf16(info->description ? info->description : info->name);
        s->volume = info->volume;
        s->mute = info->mute;
        s->found = true;
    };
    return c.Wait(pa_context_get_sink_info_by_name(c.Context(), name.c_str(), cb, &out)) && out.found;
}

// Shared by ReadSources and ReadSource. The source's name often says nothing about a microphone
// while the port in use does, as with "analog-input-internal-mic", so the port's name and
// description count too. A source may have no active port.
void TakeSource(const pa_source_info* info, DeviceState& s)
{
    s.name = info->name;
    s.description = Utf8ToUtf16(info->description ? info->description : info->name);
    s.volume = info->volume;
    s.mute = info->mute;
    s.microphone = Contains(info->name, "mic");
    if (info->active_port) {
        s.microphone = s.microphone || Contains(info->active_port->name ? info->active_port->name : "", "mic") ||
                       Contains(info->active_port->description ? info->active_port->description : "", "mic");
    }
    s.found = true;
}

// Keeps the daemon's order, which Open turns into line and control ids.
bool ReadSources(Connection& c, std::vector<DeviceState>& out)
{
    auto cb = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        if (eol || !info) return;
        DeviceState s;
        TakeSource(info, s);
        static_cast<std::vector<DeviceState>*>(data)->push_back(std::move(s));
    };
    return c.Wait(pa_context_get_source_info_list(c.Context(), cb, &out));
}

bool ReadSource(Connection& c, const std::string& name, DeviceState& out)
{
    auto cb = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        if (eol || !info) return;
        TakeSource(info, *static_cast<DeviceState*>(data));
    };
    return c.Wait(pa_context_get_source_info_by_name(c.Context(), name.c_str(), cb, &out)) && out.found;
}

// `ok` stays 0 unless the daemon reports success, so a callback that never ran reads as a failure.
struct Success {
    int ok = 0;
};

void OnSuccess(pa_context*, int success, void* data) { static_cast<Success*>(data)->ok = success; }

// Reduces all channels to their average and caps it at PA_VOLUME_NORM (65536), the control's
// maximum. Channels at 65536 and 32768 give 49152; a sink boosted beyond 100 % reads as 65536.
LONG VolumeValue(const pa_cvolume& v)
{
    if (!pa_cvolume_valid(&v)) return 0;
    return static_cast<LONG>(std::min<pa_volume_t>(pa_cvolume_avg(&v), PA_VOLUME_NORM));
}

MixerControlInfo Control(DWORD id, DWORD type, const char16_t* name, LONG maximum)
{
    MixerControlInfo c;
    c.id = id;
    c.type = type;
    c.name = name;
    c.maximum = maximum;
    return c;
}

// The layout is taken once in Open and stays fixed, while values are asked of the daemon on every
// call. Devices are remembered by name, so the speakers remain the sink that was the default at
// opening, even if the default changes later.
class PulseMixerDevice : public IMixerDevice {
public:
    bool Open(int connectMs)
    {
        if (!m_connection.Connect(connectMs)) return false;
        ServerNames names;
        if (!ReadServer(m_connection, names)) return false;
        m_info.name = u"PulseAudio";
        DeviceState sink;
        // Without a default sink the device still opens, only without speakers, and the recording
        // then becomes destination 0.
        if (!names.sink.empty() && ReadSink(m_connection, names.sink, sink)) {
            m_sink = sink.name;
            MixerDestinationInfo speakers;
            speakers.line = MixerLineInfo{
                kSpeakersLine, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, u"Speakers", sink.volume.channels, {}};
            MixerLineInfo wave{
                kWaveOutLine, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, sink.description, sink.volume.channels, {}};
            // The sink's volume and mute sit on the wave line; the speakers line itself has no
            // controls.
            wave.controls.push_back(Control(kSinkVolume, MIXERCONTROL_CONTROLTYPE_VOLUME, u"Volume", PA_VOLUME_NORM));
            wave.controls.push_back(Control(kSinkMute, MIXERCONTROL_CONTROLTYPE_MUTE, u"Mute", 1));
            speakers.sources.push_back(std::move(wave));
            m_info.destinations.push_back(std::move(speakers));
        }
        std::vector<DeviceState> sources;
        if (!ReadSources(m_connection, sources)) return false;
        const DWORD destination = static_cast<DWORD>(m_info.destinations.size());
        MixerDestinationInfo recording;
        recording.line =
            MixerLineInfo{0xFFFF0000u | destination, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, u"Recording", 2, {}};
        MixerControlInfo selector = Control(kSelector, MIXERCONTROL_CONTROLTYPE_MUX, u"Recording Source", 1);
        for (DWORD i = 0; i < sources.size(); ++i) {
            const DeviceState& s = sources[i];
            // With the speakers present, the third source (i = 2) gets line id 0x00020001, volume
            // control 104 and mute control 105.
            MixerLineInfo line{(i << 16) | destination,
                               s.microphone ? MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE : MIXERLINE_COMPONENTTYPE_SRC_LINE,
                               s.description,
                               s.volume.channels,
                               {}};
            line.controls.push_back(
                Control(kFirstSourceControl + 2 * i, MIXERCONTROL_CONTROLTYPE_VOLUME, u"Volume", PA_VOLUME_NORM));
            line.controls.push_back(
                Control(kFirstSourceControl + 2 * i + 1, MIXERCONTROL_CONTROLTYPE_MUTE, u"Mute", 1));
            // The items, their line ids, the source lines and m_sources grow together, one entry
            // per source. GetValues and SetValues rely on item n being m_sources[n].
            selector.items.push_back(s.description);
            selector.itemLines.push_back(line.id);
            recording.sources.push_back(std::move(line));
            m_sources.push_back(s.name);
        }
        // Without any source there is no recording destination, and the selector is dropped with
        // it.
        if (!sources.empty()) {
            recording.line.controls.push_back(std::move(selector));
            m_info.destinations.push_back(std::move(recording));
        }
        return true;
    }

    const MixerDeviceInfo& Info() const override { return m_info; }

    bool GetValues(DWORD controlId, std::vector<LONG>& values) override
    {
        values.clear();
        if (controlId == kSinkVolume || controlId == kSinkMute) {
            DeviceState sink;
            if (m_sink.empty() || !ReadSink(m_connection, m_sink, sink)) return false;
            values.push_back(controlId == kSinkVolume ? VolumeValue(sink.volume) : (sink.mute ? 1 : 0));
            return true;
        }
        if (controlId == kSelector) {
            ServerNames names;
            if (!ReadServer(m_connection, names)) return false;
            // If the default source was not in the list when the device was opened, all values are
            // 0.
            for (const std::string& name : m_sources) values.push_back(name == names.source ? 1 : 0);
            return true;
        }
        const std::string* source = SourceOf(controlId);
        DeviceState s;
        if (!source || !ReadSource(m_connection, *source, s)) return false;
        // An even offset from kFirstSourceControl is a volume, an odd one a mute.
        values.push_back((controlId - kFirstSourceControl) % 2 == 0 ? VolumeValue(s.volume) : (s.mute ? 1 : 0));
        return true;
    }

    // Only the first value counts, except for the selector, which needs one value per source.
    // Success means the daemon both answered in time and accepted the change.
    bool SetValues(DWORD controlId, const std::vector<LONG>& values) override
    {
        if (values.empty()) return false;
        pa_context* ctx = m_connection.Context();
        Success done;
        if (controlId == kSinkVolume || controlId == kSinkMute) {
            if (m_sink.empty()) return false;
            if (controlId == kSinkMute) {
                return m_connection.Wait(
                           pa_context_set_sink_mute_by_name(ctx, m_sink.c_str(), values[0], OnSuccess, &done)) &&
                       done.ok;
            }
            DeviceState sink;
            // The sink is read first because the new volume needs its current channel count. All
            // channels then get the same value, so any balance between them is lost.
            if (!ReadSink(m_connection, m_sink, sink)) return false;
            pa_cvolume v = sink.volume;
            pa_cvolume_set(&v, v.channels, static_cast<pa_volume_t>(values[0]));
            return m_connection.Wait(pa_context_set_sink_volume_by_name(ctx, m_sink.c_str(), &v, OnSuccess, &done)) &&
                   done.ok;
        }
        if (controlId == kSelector) {
            const auto chosen = std::find(values.begin(), values.end(), 1);
            // The size check keeps the chosen position within m_sources.
            if (chosen == values.end() || values.size() != m_sources.size()) return false;
            const std::string& name = m_sources[static_cast<std::size_t>(chosen - values.begin())];
            // This changes the daemon's default source, which affects other programs that record
            // from the default as well.
            return m_connection.Wait(pa_context_set_default_source(ctx, name.c_str(), OnSuccess, &done)) && done.ok;
        }
        const std::string* source = SourceOf(controlId);
        if (!source) return false;
        if ((controlId - kFirstSourceControl) % 2 == 1) {
            return m_connection.Wait(
                       pa_context_set_source_mute_by_name(ctx, source->c_str(), values[0], OnSuccess, &done)) &&
                   done.ok;
        }
        DeviceState s;
        if (!ReadSource(m_connection, *source, s)) return false;
        pa_cvolume v = s.volume;
        pa_cvolume_set(&v, v.channels, static_cast<pa_volume_t>(values[0]));
        return m_connection.Wait(pa_context_set_source_volume_by_name(ctx, source->c_str(), &v, OnSuccess, &done)) &&
               done.ok;
    }

private:
    // Maps a control id back to its source: 103 gives (103 - 100) / 2 = 1, the second source. The
    // first check keeps the unsigned subtraction from wrapping for smaller ids. The pointer stays
    // valid because m_sources does not change after Open.
    const std::string* SourceOf(DWORD controlId) const
    {
        if (controlId < kFirstSourceControl) return nullptr;
        const std::size_t i = (controlId - kFirstSourceControl) / 2;
        return i < m_sources.size() ? &m_sources[i] : nullptr;
    }

    Connection m_connection;
    MixerDeviceInfo m_info;
    std::string m_sink;
    std::vector<std::string> m_sources;  // by line index under the recording
};

// Nothing is kept between calls: DeviceCount and each Open make their own connection.
class PulseMixerBackend : public IMixerBackend {
public:
    explicit PulseMixerBackend(int connectMs) : m_connectMs(connectMs) { }
    UINT DeviceCount() override
    {
        // The probe disconnects on return. An unresponsive daemon can hold this call for up to
        // m_connectMs.
        Connection probe;
        return probe.Connect(m_connectMs) ? 1 : 0;
    }
    std::u16string DeviceName(UINT index) override { return index == 0 ? u"PulseAudio" : u""; }
    std::unique_ptr<IMixerDevice> Open(UINT index) override
    {
        if (index != 0) return nullptr;
        auto device = std::make_unique<PulseMixerDevice>();
        // Connects anew rather than relying on DeviceCount, so it returns null if the daemon has
        // gone away in between.
        if (!device->Open(m_connectMs)) return nullptr;
        return device;
    }

private:
    int m_connectMs;
};

}  // namespace

// The daemon is not contacted here, only once DeviceCount or Open is called.
std::unique_ptr<IMixerBackend> MakePulseMixerBackend(int connectMs)
{
    return std::make_unique<PulseMixerBackend>(connectMs);
}

}  // namespace plat
