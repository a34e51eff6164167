// The mixer calls over the scripted backend: handles per device, lines found by component type
// and by index, controls by type and by class, values read, written (and recorded) and refused.
#include "platform/media/mixer.h"

#include "mixer_tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using mixertest::ControlId;
using mixertest::DeviceSpec;
using mixertest::LineSpec;
using mixertest::MakeDevice;

// Runs the mixer calls over a scripted backend held in memory, so the cards, ranges and starting
// values are known exactly. A test describes its devices in m_backend, opens one, finds lines and
// controls through the calls and compares the answers with the script. The backend also notes what
// reached it: openDevices counts the opens still in force and sets lists the writes, which lets
// the tests check that a refused call had no effect.
constexpr DWORD kMic = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
constexpr DWORD kLine = MIXERLINE_COMPONENTTYPE_SRC_LINE;
constexpr DWORD kWave = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;

HMIXEROBJ Obj(HMIXER h) { return reinterpret_cast<HMIXEROBJ>(h); }

// The backend is a member, so each test starts with no devices and an empty record. TearDown
// unhooks it before the fixture object, and the backend with it, is destroyed.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetMixerBackend(&m_backend); }
    void TearDown() override { plat::SetMixerBackend(nullptr); }

    // Speakers with the played wave and a microphone; the recording with a microphone and a line.
    void OneCard()
    {
        // The first two numbers of a line are the top of its volume range and its starting value:
        // Microphone runs to 1000 and stands at 250. Mic Playback has a top of 0 and so no volume
        // control, which leaves it one control where the recording lines have two. Speakers is
        // destination 0 and Recording destination 1.
        m_backend.devices.push_back(MakeDevice(DeviceSpec{
            u"Card",
            {LineSpec{u"Wave", kWave, 65535, 40000, true, 0}, LineSpec{u"Mic Playback", kMic, 0, 0, true, 1}},
            {LineSpec{u"Microphone", kMic, 1000, 250, true, 0}, LineSpec{u"Line In", kLine, 1000, 10, true, 1}}}));
    }

    MIXERLINEW Line(HMIXER h, DWORD flags, DWORD destination, DWORD source, DWORD type, MMRESULT* result)
    {
        MIXERLINEW line{};
        line.cbStruct = sizeof(line);
        line.dwDestination = destination;
        line.dwSource = source;
        line.dwComponentType = type;
        *result = mixerGetLineInfoW(Obj(h), &line, MIXER_OBJECTF_HMIXER | flags);
        return line;
    }

    MMRESULT ByType(HMIXER h, DWORD lineId, DWORD type, MIXERCONTROLW& control)
    {
        MIXERLINECONTROLSW q{};
        q.cbStruct = sizeof(q);
        q.dwLineID = lineId;
        q.dwControlType = type;
        q.cControls = 1;
        q.cbmxctrl = sizeof(control);
        q.pamxctrl = &control;
        return mixerGetLineControlsW(Obj(h), &q, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    }

    // The size is that of one element, not of the whole buffer. The structure only points at the
    // data, so the buffer has to stay alive through the call.
    static MIXERCONTROLDETAILS Details(DWORD id, DWORD items, DWORD size, void* data, DWORD channels = 1)
    {
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof(d);
        d.dwControlID = id;
        d.cChannels = channels;
        d.cMultipleItems = items;
        d.cbDetails = size;
        d.paDetails = data;
        return d;
    }

    plat::ScriptedMixerBackend m_backend;
};

TEST_F(MixerTest, DevicesOpenAsHandlesAndCloseOnce)
{
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    // Starts as a non-null value so that the failed open can be seen to clear it.
    HMIXER h = reinterpret_cast<HMIXER>(1);
    EXPECT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(h, nullptr);

    OneCard();
    // This device is listed but cannot be opened: it counts towards the two devices, and opening
    // it gives MMSYSERR_NODRIVER.
    m_backend.devices.push_back(MakeDevice(DeviceSpec{u"Broken", {}, {LineSpec{u"Mic", kMic}}, true, true}));
    ASSERT_EQ(mixerGetNumDevs(), 2u);
    EXPECT_EQ(mixerOpen(&h, 1, 0, 0, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(mixerOpen(&h, 0, 0x1234, 0, CALLBACK_FUNCTION), MMSYSERR_INVALFLAG);
    HMIXER a = nullptr, b = nullptr;
    ASSERT_EQ(mixerOpen(&a, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerOpen(&b, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    EXPECT_NE(a, b);
    // Each handle holds an open of its own on the same card. The count is 2, so the three refused
    // opens above left nothing open.
    EXPECT_EQ(m_backend.openDevices, 2);

    // Capabilities by handle and by index.
    for (UINT_PTR id : {reinterpret_cast<UINT_PTR>(a), UINT_PTR{0}}) {
        // One parameter takes either form: the first pass gives an open handle, the second device
        // index 0, and both must describe the same card.
        MIXERCAPSW caps{};
        ASSERT_EQ(mixerGetDevCapsW(id, &caps, sizeof(caps)), MMSYSERR_NOERROR);
        EXPECT_EQ(std::u16string(caps.szPname), u"Card");
        EXPECT_EQ(caps.cDestinations, 2u);
    }
    MIXERCAPSW caps{};
    EXPECT_EQ(mixerGetDevCapsW(5, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(mixerGetDevCapsW(0, &caps, sizeof(caps) - 1), MMSYSERR_INVALPARAM);

    EXPECT_EQ(mixerClose(a), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(a), MMSYSERR_INVALHANDLE);
    MMRESULT r = 0;
    // A closed handle is refused by the line lookup as well, while b, opened on the same card,
    // still closes normally.
    Line(a, MIXER_GETLINEINFOF_DESTINATION, 0, 0, 0, &r);
    EXPECT_EQ(r, MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerClose(b), MMSYSERR_NOERROR);
    EXPECT_EQ(m_backend.openDevices, 0);
}

TEST_F(MixerTest, LinesAreFoundByComponentTypeAndByIndex)
{
    OneCard();
    HMIXER h = nullptr;
    ASSERT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_NOERROR);
    // The five fields after the result describe the line and are read only for a row that
    // succeeds; refused rows leave the name null.
    struct Case {
        DWORD flags, destination, source, type;
        MMRESULT result;
        const char16_t* name;
        DWORD componentType, connections, controls;
        bool isSource;
    };
    // An index of 9 is out of range on this card. It stands in fields the lookup must ignore, such
    // as both indexes when searching by type or the source when asking for a destination, so a
    // lookup that used it would fail the row.
    const Case cases[] = {
        {MIXER_GETLINEINFOF_COMPONENTTYPE, 9, 9, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, u"Recording", 7, 2, 1, false},
        {MIXER_GETLINEINFOF_COMPONENTTYPE, 9, 9, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, u"Speakers", 4, 2, 0, false},
        {MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, 5, MIXERR_INVALLINE, nullptr, 0, 0, 0, false},
        {MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, kMic, MIXERR_INVALLINE, nullptr, 0, 0, 0, false},  // sources: by index
        {MIXER_GETLINEINFOF_DESTINATION, 1, 9, 0, 0, u"Recording", 7, 2, 1, false},
        {MIXER_GETLINEINFOF_DESTINATION, 2, 0, 0, MIXERR_INVALLINE, nullptr, 0, 0, 0, false},
        {MIXER_GETLINEINFOF_SOURCE, 1, 0, 0, 0, u"Microphone", kMic, 0, 2, true},
        {MIXER_GETLINEINFOF_SOURCE, 1, 1, 0, 0, u"Line In", kLine, 0, 2, true},
        {MIXER_GETLINEINFOF_SOURCE, 0, 1, 0, 0, u"Mic Playback", kMic, 0, 1, true},
        {MIXER_GETLINEINFOF_SOURCE, 1, 2, 0, MIXERR_INVALLINE, nullptr, 0, 0, 0, false},
        {0x7, 0, 0, 0, MMSYSERR_INVALFLAG, nullptr, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.destination << " " << c.source << " " << c.type);
        MMRESULT r = 0;
        const MIXERLINEW line = Line(h, c.flags, c.destination, c.source, c.type, &r);
        ASSERT_EQ(r, c.result);
        // There is no line to compare after a refusal, and the null name must not reach the string
        // comparison below.
        if (r != MMSYSERR_NOERROR) continue;
        EXPECT_EQ(std::u16string(line.szName), c.name);
        EXPECT_EQ(line.dwComponentType, c.componentType);
        EXPECT_EQ(line.cConnections, c.connections);
        EXPECT_EQ(line.cControls, c.controls);
        EXPECT_EQ((line.fdwLine & MIXERLINE_LINEF_SOURCE) != 0, c.isSource);
        EXPECT_EQ(std::u16string(line.Target.szPname), u"Card");
    }
    MIXERLINEW small{};
    // With no other flag the query is for destination 0, which exists, so the short size is the
    // only reason to refuse.
    small.cbStruct = sizeof(small) - 4;
    EXPECT_EQ(mixerGetLineInfoW(Obj(h), &small, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
    mixerClose(h);
}

TEST_F(MixerTest, ControlsAreFoundByTypeAndByClassAndReportTheirBounds)
{
    OneCard();
    HMIXER h = nullptr;
    ASSERT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_NOERROR);
    MMRESULT r = 0;
    const MIXERLINEW recording = Line(h, MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, 7, &r);
    const MIXERLINEW mic = Line(h, MIXER_GETLINEINFOF_SOURCE, recording.dwDestination, 0, 0, &r);
    const MIXERLINEW speakers = Line(h, MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, 4, &r);

    MIXERCONTROLW c{};
    ASSERT_EQ(ByType(h, mic.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, c), MMSYSERR_NOERROR);
    EXPECT_EQ(c.dwControlID, ControlId(m_backend.devices[0], u"Microphone", MIXERCONTROL_CONTROLTYPE_VOLUME));
    EXPECT_EQ(c.Bounds.lMinimum, 0);
    EXPECT_EQ(c.Bounds.lMaximum, 1000);
    ASSERT_EQ(ByType(h, mic.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, c), MMSYSERR_NOERROR);
    EXPECT_EQ(c.dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
    // The bare list class finds the selector.
    ASSERT_EQ(ByType(h, recording.dwLineID, MIXERCONTROL_CT_CLASS_LIST, c), MMSYSERR_NOERROR);
    EXPECT_EQ(c.dwControlType, MIXERCONTROL_CONTROLTYPE_MUX);
    EXPECT_EQ(c.cMultipleItems, 2u);
    // The line exists but has no selector, hence MIXERR_INVALCONTROL. The next lookup fails on the
    // line id itself, which belongs to no line, hence MIXERR_INVALLINE.
    EXPECT_EQ(ByType(h, speakers.dwLineID, MIXERCONTROL_CT_CLASS_LIST, c), MIXERR_INVALCONTROL);
    EXPECT_EQ(ByType(h, 0x12345678, MIXERCONTROL_CONTROLTYPE_VOLUME, c), MIXERR_INVALLINE);

    // All of a line's controls, with the line's count only.
    MIXERCONTROLW all[2]{};
    MIXERLINECONTROLSW q{};
    q.cbStruct = sizeof(q);
    q.dwLineID = mic.dwLineID;
    q.cControls = 2;
    q.cbmxctrl = sizeof(MIXERCONTROLW);
    q.pamxctrl = all;
    ASSERT_EQ(mixerGetLineControlsW(Obj(h), &q, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
    EXPECT_EQ(all[0].dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
    EXPECT_EQ(all[1].dwControlType, MIXERCONTROL_CONTROLTYPE_MUTE);
    // Microphone has two controls, so a count of 3 is refused instead of being cut down to 2.
    q.cControls = 3;
    EXPECT_EQ(mixerGetLineControlsW(Obj(h), &q, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL),
              MMSYSERR_INVALPARAM);
    mixerClose(h);
}

TEST_F(MixerTest, ValuesAreReadWrittenAndRecordedOrRefused)
{
    OneCard();
    // The script is changed before the device is opened. The line name and the selector's item
    // text are separate strings, so both are made 80 long to check the cutting of each.
    m_backend.devices[0].info.destinations[1].sources[1].name = std::u16string(80, u'x');  // cut to 63
    m_backend.devices[0].info.destinations[1].line.controls[0].items[1] = std::u16string(80, u'x');
    // A reference into the device vector, so no device may be added after this point.
    plat::ScriptedMixerBackend::Device& card = m_backend.devices[0];
    const DWORD volume = ControlId(card, u"Microphone", MIXERCONTROL_CONTROLTYPE_VOLUME);
    const DWORD mute = ControlId(card, u"Microphone", MIXERCONTROL_CONTROLTYPE_MUTE);
    const DWORD mux = ControlId(card, u"Recording", MIXERCONTROL_CONTROLTYPE_MUX);
    HMIXER h = nullptr;
    ASSERT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMSYSERR_NOERROR);
    auto get = [&](DWORD id, DWORD items, std::vector<LONG>& out, DWORD channels = 1) {
        out.assign(std::max<DWORD>(items, 1), -7);
        MIXERCONTROLDETAILS d = Details(id, items, 4, out.data(), channels);
        return mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
    };
    auto set = [&](DWORD id, DWORD items, std::vector<LONG> in, DWORD channels = 1) {
        MIXERCONTROLDETAILS d = Details(id, items, 4, in.data(), channels);
        return mixerSetControlDetails(Obj(h), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
    };
    std::vector<LONG> v;
    ASSERT_EQ(get(volume, 0, v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, std::vector<LONG>{250});
    ASSERT_EQ(get(mux, 2, v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, (std::vector<LONG>{1, 0}));

    struct Case {
        const char* what;
        DWORD id, items, channels;
        std::vector<LONG> values;
        MMRESULT result;
    };
    // Rows run in order on the same card. The volume's top is inclusive, so 1000 passes and 1001
    // does not; the selector takes exactly one 1, so {0, 1} passes while {0, 0} and {1, 1} are
    // refused.
    const Case cases[] = {
        {"volume", volume, 0, 1, {700}, MMSYSERR_NOERROR},
        {"volume at its top", volume, 0, 1, {1000}, MMSYSERR_NOERROR},
        {"volume above its top", volume, 0, 1, {1001}, MIXERR_INVALVALUE},
        {"mute", mute, 0, 1, {1}, MMSYSERR_NOERROR},
        {"selector: the second", mux, 2, 1, {0, 1}, MMSYSERR_NOERROR},
        {"selector: none", mux, 2, 1, {0, 0}, MIXERR_INVALVALUE},
        {"selector: both", mux, 2, 1, {1, 1}, MIXERR_INVALVALUE},
        {"selector without its items", mux, 0, 1, {1}, MMSYSERR_INVALPARAM},
        {"two channels of a uniform control", volume, 0, 2, {5, 5}, MMSYSERR_INVALPARAM},
        {"no such control", 999, 0, 1, {1}, MIXERR_INVALCONTROL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused write must leave the record as long as it was, and an accepted one must add
        // exactly one entry and then read back the same.
        const std::size_t before = m_backend.sets.size();
        ASSERT_EQ(set(c.id, c.items, c.values, c.channels), c.result);
        if (c.result != MMSYSERR_NOERROR) {
            EXPECT_EQ(m_backend.sets.size(), before);
            continue;
        }
        ASSERT_EQ(m_backend.sets.size(), before + 1);
        EXPECT_EQ(m_backend.sets.back().controlId, c.id);
        EXPECT_EQ(m_backend.sets.back().values, c.values);
        ASSERT_EQ(get(c.id, c.items, v), MMSYSERR_NOERROR);
        EXPECT_EQ(v, c.values);
    }

    // The selector's items: names (cut to the field), their lines and those lines' types.
    MIXERCONTROLDETAILS_LISTTEXTW texts[2]{};
    MIXERCONTROLDETAILS d = Details(mux, 2, sizeof(MIXERCONTROLDETAILS_LISTTEXTW), texts);
    ASSERT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_NOERROR);
    EXPECT_EQ(std::u16string(texts[0].szName), u"Microphone");
    // The name field has 64 characters with the terminator, so 63 of the 80 remain. The short name
    // has 16 and keeps 15.
    EXPECT_EQ(std::u16string(texts[1].szName), std::u16string(63, u'x'));
    EXPECT_EQ(texts[0].dwParam2, kMic);
    EXPECT_EQ(texts[1].dwParam2, kLine);
    MMRESULT r = 0;
    const MIXERLINEW lineIn = Line(h, MIXER_GETLINEINFOF_SOURCE, 1, 1, 0, &r);
    // dwParam1 ties an item to the id of its source line, so a caller can go from a selector entry
    // to that line's controls.
    EXPECT_EQ(texts[1].dwParam1, lineIn.dwLineID);
    EXPECT_EQ(std::u16string(lineIn.szName), std::u16string(63, u'x'));
    EXPECT_EQ(std::u16string(lineIn.szShortName), std::u16string(15, u'x'));
    // List texts of a control that is no list; too small an element.
    d = Details(volume, 0, sizeof(MIXERCONTROLDETAILS_LISTTEXTW), texts);
    EXPECT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_INVALPARAM);
    // Four bytes suit a LONG value but not a list text, so the element size is refused although
    // the buffer itself is large enough.
    d = Details(mux, 2, 4, texts);
    EXPECT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_INVALPARAM);
    mixerClose(h);
}

}  // namespace
