// Scripted mixer devices written as short tables: a speakers destination and a recording
// destination, each with its source lines, each line with the controls the table asks for, and
// the recording's input selector over its sources.
#pragma once

#include "platform/media/mixer_scripted.h"

#include <string>
#include <vector>

namespace mixertest {

struct LineSpec {
    std::u16string name;
    DWORD type;
    LONG volumeMax = 0;  // 0: no volume control
    LONG volume = 0;
    bool hasMute = false;
    LONG muted = 1;
};

struct DeviceSpec {
    std::u16string name;
    std::vector<LineSpec> speakers;  // none: no speakers destination
    std::vector<LineSpec> waveIn;    // none: no recording destination
    bool selector = true;            // the recording's selector (a multiplexer)
    bool failOpen = false;
};

inline plat::ScriptedMixerBackend::Device MakeDevice(const DeviceSpec& spec)
{
    plat::ScriptedMixerBackend::Device device;
    device.info.name = spec.name;
    device.failOpen = spec.failOpen;
    DWORD nextControl = 1;
    auto addLine = [&](const LineSpec& l, DWORD id) {
        plat::MixerLineInfo line{id, l.type, l.name, 2, {}};
        if (l.volumeMax) {
            line.controls.push_back({nextControl, MIXERCONTROL_CONTROLTYPE_VOLUME, u"Volume", 0, l.volumeMax, {}, {}});
            device.values[nextControl++] = {l.volume};
        }
        if (l.hasMute) {
            line.controls.push_back({nextControl, MIXERCONTROL_CONTROLTYPE_MUTE, u"Mute", 0, 1, {}, {}});
            device.values[nextControl++] = {l.muted};
        }
        return line;
    };
    auto addDestination = [&](DWORD type, const std::u16string& name, const std::vector<LineSpec>& sources,
                              bool selector) {
        const DWORD d = static_cast<DWORD>(device.info.destinations.size());
        plat::MixerDestinationInfo dest;
        dest.line = plat::MixerLineInfo{0xFFFF0000u | d, type, name, 2, {}};
        plat::MixerControlInfo mux{0, MIXERCONTROL_CONTROLTYPE_MUX, u"Select", 0, 1, {}, {}};
        for (DWORD s = 0; s < sources.size(); ++s) {
            dest.sources.push_back(addLine(sources[s], (s << 16) | d));
            mux.items.push_back(sources[s].name);
            mux.itemLines.push_back((s << 16) | d);
        }
        if (selector) {
            mux.id = nextControl++;
            device.values[mux.id] = std::vector<LONG>(sources.size(), 0);
            if (!sources.empty()) device.values[mux.id][0] = 1;
            dest.line.controls.push_back(mux);
        }
        device.info.destinations.push_back(std::move(dest));
    };
    if (!spec.speakers.empty()) addDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, u"Speakers", spec.speakers, false);
    if (!spec.waveIn.empty()) {
        addDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, u"Recording", spec.waveIn,
                       spec.selector && !spec.waveIn.empty());
    }
    return device;
}

// The id of the control of `type` on the line named `line` (the destination's own controls under
// its name); 0 when there is none.
inline DWORD ControlId(const plat::ScriptedMixerBackend::Device& device, const std::u16string& line, DWORD type)
{
    auto in = [&](const plat::MixerLineInfo& l) -> DWORD {
        if (l.name != line) return 0;
        for (const plat::MixerControlInfo& c : l.controls)
            if (c.type == type) return c.id;
        return 0;
    };
    for (const plat::MixerDestinationInfo& d : device.info.destinations) {
        if (DWORD id = in(d.line)) return id;
        for (const plat::MixerLineInfo& s : d.sources)
            if (DWORD id = in(s)) return id;
    }
    return 0;
}

}  // namespace mixertest
