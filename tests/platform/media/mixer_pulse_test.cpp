// The mixer over a PulseAudio daemon of the test's own (private_pulse.h), read back with pactl:
// the PulseAudio backend, ALSA's simple mixer through the daemon's ALSA plugin, the default
// backend's order, and a server that does not answer.
#include "platform/media/mixer.h"

#include "private_pulse.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

using testsupport::PrivatePulse;

// Runs the mixer calls against a live PulseAudio daemon and compares what they read and write with
// what pactl reports for the same sink or source. The fixture's tests share one daemon, and SetUp
// puts the default source and two volumes back before each. A test that touches controls opens
// device 0, goes from a destination line to a source line to a control id, and reads or writes by
// that id. The last test stands outside the fixture and points PULSE_SERVER elsewhere, so it
// restores the variable itself.
HMIXEROBJ Obj(HMIXER h) { return reinterpret_cast<HMIXEROBJ>(h); }

// One daemon serves the whole suite, so what a test changes is still there for the next one unless
// SetUp resets it. Mutes are not reset, so a test that mutes has to unmute before it ends.
class MixerPulseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pulse = new PrivatePulse(); }
    static void TearDownTestSuite()
    {
        delete s_pulse;
        s_pulse = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_pulse->Ready()) << "pulseaudio did not start";
        // The default source is what the selector reports and what ALSA's Capture drives, and the
        // first test leaves it at orma_mic. Without this line the expected {1, 0} and the
        // null.monitor reading would depend on the order of the tests.
        ASSERT_EQ(PrivatePulse::Pactl("set-default-source null.monitor"), 0);
        ASSERT_EQ(PrivatePulse::Pactl("set-sink-volume null 65536"), 0);
        ASSERT_EQ(PrivatePulse::Pactl("set-source-volume orma_mic 65536"), 0);
    }
    void TearDown() override { plat::SetMixerBackend(nullptr); }

    // The flags decide whether the index fields or the component type are used, so callers pass 0
    // for the others. A failed lookup is recorded but does not end the test, which then goes on
    // with the line as the call left it.
    static MIXERLINEW Line(HMIXER h, DWORD flags, DWORD destination, DWORD source, DWORD type)
    {
        MIXERLINEW line{};
        line.cbStruct = sizeof(line);
        line.dwDestination = destination;
        line.dwSource = source;
        line.dwComponentType = type;
        EXPECT_EQ(mixerGetLineInfoW(Obj(h), &line, MIXER_OBJECTF_HMIXER | flags), MMSYSERR_NOERROR);
        return line;
    }
    static MIXERCONTROLW Control(HMIXER h, DWORD lineId, DWORD type)
    {
        MIXERCONTROLW control{};
        MIXERLINECONTROLSW q{};
        q.cbStruct = sizeof(q);
        q.dwLineID = lineId;
        q.dwControlType = type;
        q.cControls = 1;
        q.cbmxctrl = sizeof(control);
        q.pamxctrl = &control;
        EXPECT_EQ(mixerGetLineControlsW(Obj(h), &q, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
                  MMSYSERR_NOERROR);
        return control;
    }
    // With items at 0 there is still one value to read. The buffer starts at -1, so a value the
    // call did not write shows up as a mismatch rather than as a plausible 0.
    static std::vector<LONG> Get(HMIXER h, DWORD id, DWORD items = 0)
    {
        std::vector<LONG> v(std::max<DWORD>(items, 1), -1);
        MIXERCONTROLDETAILS d{sizeof(MIXERCONTROLDETAILS), id, 1, {}, 4, v.data()};
        d.cMultipleItems = items;
        EXPECT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
        return v;
    }
    // Takes the values by copy because paDetails needs a writable pointer, and leaves the result
    // for the caller to check.
    static MMRESULT Set(HMIXER h, DWORD id, std::vector<LONG> v, DWORD items = 0)
    {
        MIXERCONTROLDETAILS d{sizeof(MIXERCONTROLDETAILS), id, 1, {}, 4, v.data()};
        d.cMultipleItems = items;
        return mixerSetControlDetails(Obj(h), &d, MIXER_OBJECTF_HMIXER);
    }
    // The source lines under the recording: name and component type.
    static std::vector<std::pair<std::u16string, DWORD>> Sources(HMIXER h, const MIXERLINEW& recording)
    {
        std::vector<std::pair<std::u16string, DWORD>> out;
        for (DWORD s = 0; s < recording.cConnections; ++s) {
            const MIXERLINEW line = Line(h, MIXER_GETLINEINFOF_SOURCE, recording.dwDestination, s, 0);
            out.emplace_back(line.szName, line.dwComponentType);
        }
        return out;
    }

    static PrivatePulse* s_pulse;
};

PrivatePulse* MixerPulseTest::s_pulse = nullptr;

TEST_F(MixerPulseTest, TheDaemonIsOneDeviceWhoseVolumesMutesAndInputAreTheDaemons)
{
    auto backend = plat::MakePulseMixerBackend();
    // The local variable keeps ownership and only a plain pointer is passed on, so the handle is
    // closed below while the backend still exists.
    plat::SetMixerBackend(backend.get());
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    HMIXER h = nullptr;
    ASSERT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_NOERROR);

    // The speakers: the default sink, played into by the wave line.
    const MIXERLINEW speakers = Line(h, MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    ASSERT_EQ(speakers.cConnections, 1u);
    const MIXERLINEW wave = Line(h, MIXER_GETLINEINFOF_SOURCE, speakers.dwDestination, 0, 0);
    EXPECT_EQ(wave.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    const MIXERCONTROLW sinkVolume = Control(h, wave.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
    EXPECT_EQ(sinkVolume.Bounds.lMinimum, 0);
    // The control uses the daemon's own raw scale, where 65536 is full volume, so the numbers can
    // be compared with pactl directly: 32768 written here is 32768 there.
    EXPECT_EQ(sinkVolume.Bounds.lMaximum, 65536);
    EXPECT_EQ(Get(h, sinkVolume.dwControlID), std::vector<LONG>{65536});
    ASSERT_EQ(Set(h, sinkVolume.dwControlID, {32768}), MMSYSERR_NOERROR);
    EXPECT_EQ(PrivatePulse::RawVolume(PrivatePulse::PactlOutput("get-sink-volume null")), 32768);
    // Changes the volume behind the mixer's back. A value remembered from the write above would
    // still read 32768, so 20000 shows that the read asks the daemon.
    ASSERT_EQ(PrivatePulse::Pactl("set-sink-volume null 20000"), 0);
    EXPECT_EQ(Get(h, sinkVolume.dwControlID), std::vector<LONG>{20000});
    const MIXERCONTROLW sinkMute = Control(h, wave.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE);
    ASSERT_EQ(Set(h, sinkMute.dwControlID, {1}), MMSYSERR_NOERROR);
    EXPECT_EQ(PrivatePulse::PactlOutput("get-sink-mute null"), "Mute: yes");
    ASSERT_EQ(Set(h, sinkMute.dwControlID, {0}), MMSYSERR_NOERROR);
    EXPECT_EQ(PrivatePulse::PactlOutput("get-sink-mute null"), "Mute: no");

    // The recording: every source, the one whose name says so a microphone; its selector is the
    // default source.
    const MIXERLINEW recording = Line(h, MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    const auto sources = Sources(h, recording);
    const std::vector<std::pair<std::u16string, DWORD>> expected{
        {u"Monitor of Null Output", MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {u"Orma Microphone", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE}};
    EXPECT_EQ(sources, expected);
    const MIXERCONTROLW selector = Control(h, recording.dwLineID, MIXERCONTROL_CT_CLASS_LIST);
    ASSERT_EQ(selector.cMultipleItems, 2u);
    // Item 0 is null.monitor, made the default source by SetUp. Writing {0, 1} moves the default
    // to item 1, orma_mic.
    EXPECT_EQ(Get(h, selector.dwControlID, 2), (std::vector<LONG>{1, 0}));
    ASSERT_EQ(Set(h, selector.dwControlID, {0, 1}, 2), MMSYSERR_NOERROR);
    EXPECT_EQ(PrivatePulse::PactlOutput("get-default-source"), "orma_mic");
    EXPECT_EQ(Get(h, selector.dwControlID, 2), (std::vector<LONG>{0, 1}));

    const MIXERLINEW mic = Line(h, MIXER_GETLINEINFOF_SOURCE, recording.dwDestination, 1, 0);
    const MIXERCONTROLW micVolume = Control(h, mic.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
    ASSERT_EQ(Set(h, micVolume.dwControlID, {12345}), MMSYSERR_NOERROR);
    EXPECT_EQ(PrivatePulse::RawVolume(PrivatePulse::PactlOutput("get-source-volume orma_mic")), 12345);
    const MIXERCONTROLW micMute = Control(h, mic.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE);
    ASSERT_EQ(Set(h, micMute.dwControlID, {1}), MMSYSERR_NOERROR);
    EXPECT_EQ(PrivatePulse::PactlOutput("get-source-mute orma_mic"), "Mute: yes");
    EXPECT_EQ(Get(h, micMute.dwControlID), std::vector<LONG>{1});
    ASSERT_EQ(Set(h, micMute.dwControlID, {0}), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
}

TEST_F(MixerPulseTest, AlsaSimpleMixerDrivesTheDaemonThroughItsPlugin)
{
    auto backend = plat::MakeAlsaMixerBackend({"pulse"});
    plat::SetMixerBackend(backend.get());
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    HMIXER h = nullptr;
    ASSERT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_NOERROR);
    // "Master" is the played wave (the plugin has no "PCM"); "Capture" the microphone.
    const MIXERLINEW speakers = Line(h, MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    const MIXERLINEW wave = Line(h, MIXER_GETLINEINFOF_SOURCE, speakers.dwDestination, 0, 0);
    EXPECT_EQ(std::u16string(wave.szName), u"Master");
    EXPECT_EQ(wave.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    const MIXERCONTROLW volume = Control(h, wave.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
    ASSERT_GT(volume.Bounds.lMaximum, 0);
    // The range is taken from the control, not assumed. Half of it should land near half of 65536,
    // and the margin of 400, about 0.6 percent, leaves room for rounding between the two scales.
    ASSERT_EQ(Set(h, volume.dwControlID, {volume.Bounds.lMaximum / 2}), MMSYSERR_NOERROR);
    const long sink = PrivatePulse::RawVolume(PrivatePulse::PactlOutput("get-sink-volume null"));
    EXPECT_NEAR(sink, 32768, 400);
    const MIXERCONTROLW mute = Control(h, wave.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE);
    ASSERT_EQ(Set(h, mute.dwControlID, {1}), MMSYSERR_NOERROR);
    EXPECT_EQ(PrivatePulse::PactlOutput("get-sink-mute null"), "Mute: yes");
    ASSERT_EQ(Set(h, mute.dwControlID, {0}), MMSYSERR_NOERROR);

    const MIXERLINEW recording = Line(h, MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    ASSERT_GE(recording.cConnections, 1u);
    const MIXERLINEW capture = Line(h, MIXER_GETLINEINFOF_SOURCE, recording.dwDestination, 0, 0);
    EXPECT_EQ(std::u16string(capture.szName), u"Capture");
    EXPECT_EQ(capture.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
    const MIXERCONTROLW gain = Control(h, capture.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
    ASSERT_EQ(Set(h, gain.dwControlID, {gain.Bounds.lMaximum / 4}), MMSYSERR_NOERROR);
    // A quarter of the range is 16384 on the daemon's scale. It arrives at null.monitor because
    // that is the default source.
    EXPECT_NEAR(PrivatePulse::RawVolume(PrivatePulse::PactlOutput("get-source-volume null.monitor")), 16384, 400);
    EXPECT_NEAR(Get(h, gain.dwControlID)[0], gain.Bounds.lMaximum / 4, 1);
    EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
}

// Passing a null backend selects the default one. Other devices may follow the daemon, so the
// count is only a lower bound and just device 0 is named.
TEST_F(MixerPulseTest, TheDefaultBackendListsTheDaemonFirst)
{
    plat::SetMixerBackend(nullptr);
    ASSERT_GE(mixerGetNumDevs(), 1u);
    MIXERCAPSW caps{};
    ASSERT_EQ(mixerGetDevCapsW(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(std::u16string(caps.szPname), u"PulseAudio");
}

// A server that is not there, and one that takes the connection and never answers: no device,
// and the call returns.
TEST(MixerPulseAbsent, AServerThatDoesNotAnswerGivesNoDevice)
{
    // setenv may invalidate the pointer from getenv, so the text is copied now. Later the pointer
    // is only tested for null, to tell an unset variable from an empty one.
    const char* previous = std::getenv("PULSE_SERVER");
    const std::string saved = previous ? previous : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/orma-no-pulse", 1);
    EXPECT_EQ(plat::MakePulseMixerBackend(300)->DeviceCount(), 0u);

    // Nothing ever accepts on this socket. The kernel completes the connection from the listen
    // backlog, so the client gets connected and then waits for a reply that does not come.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the kernel picks a free one, and getsockname reads it back for the
    // server string.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    ::setenv("PULSE_SERVER", ("tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str(), 1);
    auto silent = plat::MakePulseMixerBackend(300);
    EXPECT_EQ(silent->DeviceCount(), 0u);
    EXPECT_EQ(silent->Open(0), nullptr);
    ::close(listener);
    if (previous)
        ::setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
}

}  // namespace
