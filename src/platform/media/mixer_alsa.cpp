// The mixer over ALSA's simple mixer, one device per sound card (or per named control device).
//
// The card's elements are laid out as two destinations: the speakers, whose own controls are the
// "Master" element's and whose sources are the other playback elements ("PCM" as the played
// wave; "Master" itself when the card has no "PCM"), and the recording, whose sources are the
// capture elements and whose selector is the card's first enumerated capture element ("Capture
// Source", "Input Source"). An element whose name says "Mic" is a microphone; so is "Capture"
// on a card with no such element (as the PulseAudio plugin's control device has it).
#include "platform/media/mixer.h"

#include "platform/base/text.h"
#include "platform/media/library_messages.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdio>

namespace plat {
namespace {

// Line ids pack two halves: a destination has 0xFFFF in the high half and its own index in the low
// one, a source has its index among the sources in the high half and its destination's index in
// the low one. The recording as destination 1 is 0xFFFF0001, and its second source is 0x00010001.
constexpr DWORD kSpeakersLine = 0xFFFF0000u;

// What a control does to its element.
enum class Action { PlaybackVolume, PlaybackMute, CaptureVolume, CaptureMute, Selector };

// Ties a control id to the element it drives. `minimum` is the element's raw lowest volume, so
// that every volume control can start at 0: with a raw range of -10 to 50 the control runs 0 to
// 60, and value 20 is raw 10. Switches and the selector leave it 0. The element belongs to the
// mixer handle and must not be used once that is closed.
struct Binding {
    snd_mixer_elem_t* elem;
    Action action;
    long minimum;
};

// The name leaves out the element's index, so two elements of one card can give the same name.
std::string ElemName(snd_mixer_elem_t* e) { return snd_mixer_selem_get_name(e); }

// The match is case-sensitive and finds the word anywhere: "Front Mic" and "Mic Boost" count,
// "mic" does not.
bool SaysMic(const std::string& name) { return name.find("Mic") != std::string::npos; }

class AlsaMixerDevice : public IMixerDevice {
public:
    // Closing the mixer also frees the elements the bindings point to. This covers an Open that
    // failed halfway too, since Open leaves its handle in place.
    ~AlsaMixerDevice() override
    {
        if (m_mixer) snd_mixer_close(m_mixer);
    }

    // To be called once, before any other method. A card on which Layout finds neither speakers
    // nor recording counts as a failure, so an opened device has at least one destination.
    bool Open(const std::string& control, const std::u16string& name)
    {
        if (snd_mixer_open(&m_mixer, 0) < 0) return false;
        // The order matters: loading creates the simple elements through the class registered just
        // before it, on the control device attached first.
        if (snd_mixer_attach(m_mixer, control.c_str()) < 0 || snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0 ||
            snd_mixer_load(m_mixer) < 0) {
            return false;
        }
        m_info.name = name;
        Layout();
        return !m_info.destinations.empty();
    }

    const MixerDeviceInfo& Info() const override { return m_info; }

    // Control ids start at 1, so 0 is refused along with ids past the last binding. The front left
    // channel speaks for the whole element, whatever the other channels hold.
    bool GetValues(DWORD controlId, std::vector<LONG>& values) override
    {
        if (controlId == 0 || controlId > m_bindings.size()) return false;
        // The library answers from its own copy of the element values; handling the pending events
        // brings in what other programs have changed since the last call.
        snd_mixer_handle_events(m_mixer);
        const Binding& b = m_bindings[controlId - 1];
        values.clear();
        long volume = 0;
        int on = 0;
        switch (b.action) {
        case Action::PlaybackVolume:
            if (snd_mixer_selem_get_playback_volume(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &volume) < 0) return false;
            values.push_back(static_cast<LONG>(volume - b.minimum));
            return true;
        case Action::CaptureVolume:
            if (snd_mixer_selem_get_capture_volume(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &volume) < 0) return false;
            values.push_back(static_cast<LONG>(volume - b.minimum));
            return true;
        case Action::PlaybackMute:
            if (snd_mixer_selem_get_playback_switch(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0) return false;
            // An ALSA switch is on when sound passes, the opposite of a mute, so the value is
            // turned round here and again in SetValues.
            values.push_back(on ? 0 : 1);
            return true;
        case Action::CaptureMute:
            if (snd_mixer_selem_get_capture_switch(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0) return false;
            values.push_back(on ? 0 : 1);
            return true;
        case Action::Selector: {
            unsigned int item = 0;
            if (snd_mixer_selem_get_enum_item(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &item) < 0) return false;
            const int items = snd_mixer_selem_get_enum_items(b.elem);
            // Gives one value per item, with 1 at the current item: the second of three items
            // reads 0, 1, 0.
            for (int i = 0; i < items; ++i) values.push_back(static_cast<unsigned>(i) == item ? 1 : 0);
            return true;
        }
        }
        return false;
    }

    // The reverse of GetValues: volumes get the raw minimum added back and mutes are inverted.
    // Volumes and switches go to all channels at once, so a difference between left and right is
    // lost.
    bool SetValues(DWORD controlId, const std::vector<LONG>& values) override
    {
        if (controlId == 0 || controlId > m_bindings.size() || values.empty()) return false;
        const Binding& b = m_bindings[controlId - 1];
        switch (b.action) {
        case Action::PlaybackVolume: return snd_mixer_selem_set_playback_volume_all(b.elem, values[0] + b.minimum) >= 0;
        case Action::CaptureVolume: return snd_mixer_selem_set_capture_volume_all(b.elem, values[0] + b.minimum) >= 0;
        case Action::PlaybackMute: return snd_mixer_selem_set_playback_switch_all(b.elem, values[0] ? 0 : 1) >= 0;
        case Action::CaptureMute: return snd_mixer_selem_set_capture_switch_all(b.elem, values[0] ? 0 : 1) >= 0;
        case Action::Selector: {
            // The first value equal to 1 picks the item, and its position is the item's number in
            // the element. A list without a 1 chooses nothing and is refused.
            const auto chosen = std::find(values.begin(), values.end(), 1);
            if (chosen == values.end()) return false;
            const auto item = static_cast<unsigned>(chosen - values.begin());
            if (snd_mixer_selem_set_enum_item(b.elem, SND_MIXER_SCHN_FRONT_LEFT, item) < 0) return false;
            // An element with a value per channel takes the item on every other channel too.
            for (int ch = 1; ch <= SND_MIXER_SCHN_LAST; ++ch) {
                // The result is ignored because the loop tries channels the element may not have;
                // the front left channel above has already decided success.
                snd_mixer_selem_set_enum_item(b.elem, static_cast<snd_mixer_selem_channel_id_t>(ch), item);
            }
            return true;
        }
        }
        return false;
    }

private:
    // The id is the count after the push, so the first binding gets 1 and sits at index 0.
    // Bindings are only ever appended, which keeps the ids handed out earlier valid.
    DWORD Bind(snd_mixer_elem_t* e, Action action, long minimum = 0)
    {
        m_bindings.push_back(Binding{e, action, minimum});
        return static_cast<DWORD>(m_bindings.size());
    }

    // Adds a volume, a mute, both or neither, depending on what the element offers. A volume whose
    // range is empty or cannot be read gets no control, as there would be nothing to set.
    void AddPlaybackControls(MixerLineInfo& line, snd_mixer_elem_t* e)
    {
        long lo = 0, hi = 0;
        if (snd_mixer_selem_has_playback_volume(e) && snd_mixer_selem_get_playback_volume_range(e, &lo, &hi) >= 0 &&
            hi > lo) {
            // The control's range is the raw one shifted to start at 0, and `lo` goes into the
            // binding so that GetValues and SetValues can shift back.
            line.controls.push_back(MixerControlInfo{Bind(e, Action::PlaybackVolume, lo),
                                                     MIXERCONTROL_CONTROLTYPE_VOLUME,
                                                     u"Volume",
                                                     0,
                                                     static_cast<LONG>(hi - lo),
                                                     {},
                                                     {}});
        }
        if (snd_mixer_selem_has_playback_switch(e)) {
            line.controls.push_back(
                MixerControlInfo{Bind(e, Action::PlaybackMute), MIXERCONTROL_CONTROLTYPE_MUTE, u"Mute", 0, 1, {}, {}});
        }
    }

    // The capture side of AddPlaybackControls. An element that can do both gets separate bindings
    // for each side, so muting its capture leaves its playback alone.
    void AddCaptureControls(MixerLineInfo& line, snd_mixer_elem_t* e)
    {
        long lo = 0, hi = 0;
        if (snd_mixer_selem_has_capture_volume(e) && snd_mixer_selem_get_capture_volume_range(e, &lo, &hi) >= 0 &&
            hi > lo) {
            line.controls.push_back(MixerControlInfo{Bind(e, Action::CaptureVolume, lo),
                                                     MIXERCONTROL_CONTROLTYPE_VOLUME,
                                                     u"Volume",
                                                     0,
                                                     static_cast<LONG>(hi - lo),
                                                     {},
                                                     {}});
        }
        if (snd_mixer_selem_has_capture_switch(e)) {
            line.controls.push_back(
                MixerControlInfo{Bind(e, Action::CaptureMute), MIXERCONTROL_CONTROLTYPE_MUTE, u"Mute", 0, 1, {}, {}});
        }
    }

    // Works in two passes: the first sorts the card's elements by role, the second builds the
    // destinations from them. The recording needs the first pass complete, because whether
    // "Capture" is a microphone depends on all the other names. The speakers go in first, which
    // fixes them at index 0 when they exist.
    void Layout()
    {
        snd_mixer_elem_t* master = nullptr;
        snd_mixer_elem_t* pcm = nullptr;
        snd_mixer_elem_t* selector = nullptr;
        std::vector<snd_mixer_elem_t*> playback, capture;
        bool anyMic = false;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m_mixer); e; e = snd_mixer_elem_next(e)) {
            if (!snd_mixer_selem_is_active(e)) continue;
            const std::string name = ElemName(e);
            // Enumerated elements never become lines. The first one for capture becomes the
            // selector, and the rest are left out.
            if (snd_mixer_selem_is_enumerated(e)) {
                if (!selector && snd_mixer_selem_is_enum_capture(e)) selector = e;
                continue;
            }
            if (snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e)) {
                if (name == "Master")
                    master = e;
                else if (name == "PCM")
                    pcm = e;
                else
                    playback.push_back(e);
            }
            // This is no alternative to the playback test above: an element with both sides is
            // listed as a source under the speakers and under the recording.
            if (snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e)) {
                capture.push_back(e);
                anyMic = anyMic || SaysMic(name);
            }
        }

        // The speakers.
        if (master || pcm || !playback.empty()) {
            MixerDestinationInfo speakers;
            speakers.line = MixerLineInfo{kSpeakersLine, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, u"Speakers", 2, {}};
            snd_mixer_elem_t* wave = pcm ? pcm : master;
            // With both elements present, "Master" controls the speakers line and "PCM" is the
            // wave. If only one exists it serves as the wave, and the speakers line has no
            // controls of its own, so the same element is not offered twice.
            if (master && pcm) AddPlaybackControls(speakers.line, master);
            DWORD s = 0;
            // The low half of these ids stays 0 because the speakers are destination 0; the
            // sources become 0x00000000, 0x00010000 and so on.
            auto addSource = [&](snd_mixer_elem_t* e, DWORD type) {
                MixerLineInfo line{(s++ << 16), type, Utf8ToUtf16(ElemName(e)), 2, {}};
                AddPlaybackControls(line, e);
                speakers.sources.push_back(std::move(line));
            };
            if (wave) addSource(wave, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
            for (snd_mixer_elem_t* e : playback) {
                addSource(e, SaysMic(ElemName(e)) ? MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE
                                                  : MIXERLINE_COMPONENTTYPE_SRC_LINE);
            }
            m_info.destinations.push_back(std::move(speakers));
        }

        // The recording.
        if (!capture.empty() || selector) {
            // Taken before the push, so it is the index the recording will get: 1 after the
            // speakers, 0 on a card without playback elements.
            const DWORD d = static_cast<DWORD>(m_info.destinations.size());
            MixerDestinationInfo recording;
            recording.line = MixerLineInfo{kSpeakersLine | d, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, u"Recording", 2, {}};
            DWORD s = 0;
            for (snd_mixer_elem_t* e : capture) {
                const std::string name = ElemName(e);
                // "Capture" passes for the microphone only when no capture element on the card has
                // "Mic" in its name.
                const bool mic = SaysMic(name) || (!anyMic && name == "Capture");
                MixerLineInfo line{(s++ << 16) | d,
                                   mic ? MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE : MIXERLINE_COMPONENTTYPE_SRC_LINE,
                                   Utf8ToUtf16(name),
                                   2,
                                   {}};
                AddCaptureControls(line, e);
                recording.sources.push_back(std::move(line));
            }
            if (selector) {
                MixerControlInfo mux{Bind(selector, Action::Selector),
                                     MIXERCONTROL_CONTROLTYPE_MUX,
                                     Utf8ToUtf16(ElemName(selector)),
                                     0,
                                     1,
                                     {},
                                     {}};
                const int items = snd_mixer_selem_get_enum_items(selector);
                // Items are added in the element's own order, since SetValues passes an item's
                // position straight to ALSA as the item number. Skipping one would shift all those
                // after it.
                for (int i = 0; i < items; ++i) {
                    char text[128] = {};
                    // The buffer starts zeroed, so an item whose name cannot be read still takes
                    // its place, with an empty name.
                    snd_mixer_selem_get_enum_item_name(selector, static_cast<unsigned>(i), sizeof text, text);
                    mux.items.push_back(Utf8ToUtf16(text));
                    DWORD lineId = 0;
                    for (const MixerLineInfo& line : recording.sources) {
                        // An item is linked to a source line only when both have exactly the same
                        // name; otherwise its line id stays 0.
                        if (line.name == mux.items.back()) lineId = line.id;
                    }
                    mux.itemLines.push_back(lineId);
                }
                if (items > 0) recording.line.controls.push_back(std::move(mux));
            }
            m_info.destinations.push_back(std::move(recording));
        }
    }

    snd_mixer_t* m_mixer = nullptr;
    MixerDeviceInfo m_info;
    std::vector<Binding> m_bindings;  // control id - 1
};

// DeviceCount fills the list that DeviceName and Open index. Before its first call the list is
// empty, and every index gives an empty name or null.
class AlsaMixerBackend : public IMixerBackend {
public:
    explicit AlsaMixerBackend(std::vector<std::string> named) : m_named(std::move(named)) { }

    UINT DeviceCount() override
    {
        m_devices.clear();
        if (!m_named.empty()) {
            // Named devices are listed without being tried, so one that does not exist shows up
            // only when Open returns null.
            for (const std::string& n : m_named) m_devices.push_back({n, Utf8ToUtf16(n)});
        } else {
            int card = -1;
            // Starting from -1 yields the first card, and -1 comes back after the last. Card
            // numbers can have gaps, so an index here is not a card number: with cards 0 and 2,
            // index 1 is "hw:2".
            while (snd_card_next(&card) >= 0 && card >= 0) {
                char* name = nullptr;
                std::u16string shown = u"Card " + Utf8ToUtf16(std::to_string(card));
                if (snd_card_get_name(card, &name) >= 0 && name) {
                    shown = Utf8ToUtf16(name);
                    // The library allocates the name and leaves freeing it to the caller.
                    std::free(name);
                }
                m_devices.push_back({"hw:" + std::to_string(card), shown});
            }
        }
        return static_cast<UINT>(m_devices.size());
    }
    std::u16string DeviceName(UINT index) override { return index < m_devices.size() ? m_devices[index].second : u""; }
    std::unique_ptr<IMixerDevice> Open(UINT index) override
    {
        if (index >= m_devices.size()) return nullptr;
        auto device = std::make_unique<AlsaMixerDevice>();
        // On failure the half-opened device is destroyed here, which closes its mixer handle.
        if (!device->Open(m_devices[index].first, m_devices[index].second)) return nullptr;
        return device;
    }

private:
    std::vector<std::string> m_named;
    std::vector<std::pair<std::string, std::u16string>> m_devices;  // control device, shown name
};

}  // namespace

std::unique_ptr<IMixerBackend> MakeAlsaMixerBackend(std::vector<std::string> controlDevices)
{
    RouteMediaLibraryMessages();
    return std::make_unique<AlsaMixerBackend>(std::move(controlDevices));
}

}  // namespace plat
