// The sound and camera pane (offscreen, the generated skin) in a stand-in room window, telling a
// stand-in frame window what changed: over scripted mixers (mixer_tables.h) and over a PulseAudio
// daemon of the test's own read back with pactl (private_pulse.h). Menus are opened by clicks on
// their buttons and their items chosen by clicks; the sliders are moved by clicks on them.
#include "room/wnd_media_set.h"

#include "client_start.h"
#include "mixer_tables.h"
#include "modal_runs.h"
#include "private_pulse.h"
#include "recording_hosts.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "platform/base/text.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using mixertest::ControlId;
using mixertest::DeviceSpec;
using mixertest::LineSpec;
using mixertest::MakeDevice;
using testsupport::PrivatePulse;

// fontconfig keeps one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// The kinds of mixer line the device tables below are built from. A line of kind kMic among a
// mixer's inputs is what the pane looks for while it is made; kLine inputs are listed in the menu
// but not chosen then.
constexpr DWORD kMic = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
constexpr DWORD kLine = MIXERLINE_COMPONENTTYPE_SRC_LINE;
constexpr DWORD kWave = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;

// The frame's window: writes down the frame's numbered messages it is sent.
class FrameStandIn : public CWnd {
public:
    // Kept whole and comparable, so a test can check a list of messages in one step: their number,
    // order and both parameters.
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Message& o) const
        {
            return message == o.message && wParam == o.wParam && lParam == o.lParam;
        }
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Window messages outside this range (creation, painting, sizing) would otherwise mix with
        // the pane's notifications and spoil comparisons of the whole list. A recorded message
        // still goes on to the base class.
        if (message >= 0x7400 && message <= 0x74FF) received.push_back(Message{message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<Message> received;
    std::size_t Count(UINT message) const
    {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Message& m : received) n += m.message == message;
        return n;
    }
};

// The room window: the pane's parent.
class RoomStandIn : public CWnd { };

// Puts a pane between two plain windows: the room is its parent, and the frame, reached through
// m_hosts, receives its notifications. Tests fill m_backend.devices first and then call MakePane,
// because the menu, ranges and positions they check come from the mixers found while the pane is
// made.
class MediaSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::StartSkinnedQt("media-set-test")); }

    void SetUp() override
    {
        // The mixer backend is one setting for the whole process, so it is put in place before a
        // pane can look for devices.
        plat::SetMixerBackend(&m_backend);
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, u"frame", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, 0));
        ASSERT_TRUE(m_room.CreateEx(0, nullptr, u"room", WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 400,
                                    300, nullptr, 0));
        m_hosts.SetWindow(m_frame.GetSafeHwnd());
        // Starts as sending, so that the mute made during creation shows as a change from 1 to 0.
        g_clientSettings.ownAudioSending = 1;
    }
    void TearDown() override
    {
        // The pane goes before its parent and while the backend is still set, since closing its
        // window is what closes its mixer handles. Some tests have already destroyed the window,
        // hence the check of the handle.
        if (m_pane && m_pane->GetSafeHwnd()) m_pane->DestroyWindow();
        m_pane.reset();
        m_room.DestroyWindow();
        m_frame.DestroyWindow();
        plat::ui::PumpMessages();
        // The backend is a member of this fixture and dies with it, so the process must not keep
        // the pointer for the next test.
        plat::SetMixerBackend(nullptr);
    }

    // The pane where the room window puts it: (4, H - 56), 192 x 53.
    CWndMediaSet& MakePane(const std::vector<std::u16string>* cameras = nullptr)
    {
        // Replaces the pane of an earlier call, so references to that pane or its menus end here.
        // Tests that make several panes destroy the old window first.
        m_pane = std::make_unique<CWndMediaSet>(&m_hosts);
        m_pane->SetVideoDevices(cameras);
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a function
        // without a result and this one returns the pane.
        EXPECT_TRUE(m_pane->Create(&m_room, 20009));
        m_pane->MoveWindow(4, 300 - 56, 192, 53, TRUE);
        plat::ui::PumpMessages();
        return *m_pane;
    }

    // Finds the Qt widget behind a control of the current pane, so real mouse events can be sent
    // to it.
    QWidget* Widget(UINT id) const { return plat::ui::WidgetForWindow(GetDlgItem(m_pane->GetSafeHwnd(), id)); }

    void Click(UINT id, QPoint at = QPoint(-1, -1))
    {
        QWidget* w = Widget(id);
        ASSERT_NE(w, nullptr) << id;
        // A negative x, as in the default point, means the middle of the control; the sliders pass
        // a point of their own because there the place of the click matters.
        QTest::mouseClick(w, Qt::LeftButton, {}, at.x() < 0 ? w->rect().center() : at);
        plat::ui::PumpMessages();
    }

    bool Checked(UINT id) const
    {
        // Asks the control itself, so the tests compare what the member sees with ownAudioSending,
        // which is kept apart from it.
        return SendMessageW(GetDlgItem(m_pane->GetSafeHwnd(), id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    SkinKit::CSliderCtrlEx* Slider(UINT id) const
    {
        // Gives null when the control is missing or of another class; the callers use the result
        // unchecked, so the id must be one of the two sliders.
        return dynamic_cast<SkinKit::CSliderCtrlEx*>(m_pane->GetDlgItem(id));
    }

    // Opens a menu with a click on its button; `inside` runs while it shows, gets the menu's
    // window and chooses an item (ClickItem) or leaves it to be cancelled.
    void WithMenu(UINT button, const std::function<void(HWND)>& inside)
    {
        const auto insideThenLeave = [&](HWND window) {
            inside(window);
            // A chosen item has already closed the menu, and its window may be gone. Escape is
            // sent only while a menu is still open, which lets a callback that merely looks at the
            // items end the menu as well.
            if (!plat::ui::OpenMenuWindows().empty())
                QTest::keyClick(plat::ui::WidgetForWindow(window), Qt::Key_Escape);
        };
        EXPECT_TRUE(testsupport::PressIntoMenu([&] { Click(button); }, insideThenLeave))
            << "button " << button << " opened no menu";
    }

    // A click on the item at `position` of the menu showing in `window`.
    static void ClickItem(HWND window, HMENU menu, int position)
    {
        RECT r{};
        // Positions count from 0 and include separators: in the video menu 0 is the local video, 1
        // the separator and 2 the first camera.
        ASSERT_TRUE(GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &r)) << position;
        QWidget* w = plat::ui::WidgetForWindow(window);
        // The item's rectangle is in screen coordinates, so its middle is mapped into the menu's
        // widget before the click.
        QTest::mouseClick(w, Qt::LeftButton, {},
                          w->mapFromGlobal(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
    }

    void Choose(UINT button, CMenuEx& menu, int position)
    {
        // The menu's handle is asked for inside the callback, when the menu is showing. That
        // matters for the video menu, which is built when it is first opened.
        WithMenu(button, [&](HWND window) { ClickItem(window, menu.GetSafeHmenu(), position); });
    }

    static std::u16string Text(CMenuEx& menu, UINT id)
    {
        tagMENUITEM info;
        // A missing item gives a text no real item has, so a comparison fails with a readable
        // message.
        return menu.GetItemInfo(id, info) ? info.text : u"<none>";
    }
    static bool ItemChecked(CMenuEx& menu, UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    // The ids of the items a menu holds among 0x8000-0xFFFF, in increasing order.
    static std::vector<UINT> Ids(CMenuEx& menu)
    {
        std::vector<UINT> ids;
        // Asks for the state of each id in turn; -1 means the menu has no such item. This finds
        // stray ids anywhere in the range, which a look at the expected ids alone would miss. The
        // counter is wider than 16 bits, so it can pass 0xFFFF and end the loop.
        for (UINT id = 0x8000; id <= 0xFFFF; ++id)
            if (menu.GetMenuState(id, MF_BYCOMMAND) != static_cast<UINT>(-1)) ids.push_back(id);
        return ids;
    }

    // Declared before the windows and the pane, so it is destroyed after them.
    plat::ScriptedMixerBackend m_backend;
    FrameStandIn m_frame;
    RoomStandIn m_room;
    testsupport::RecordingHosts m_hosts;
    std::unique_ptr<CWndMediaSet> m_pane;
};

// A card whose recording has a microphone and a line in, with or without a selector, and whose
// speakers have the played wave and a microphone that plays through them (muted).
DeviceSpec Card(const char16_t* name, bool selector = true)
{
    // The slider tests rely on these numbers: the microphone stands at 250 of 1000 and the wave at
    // 40000 of 65535. The last number of a line is its mute, so "Mic Playback" starts muted and
    // "Line In" starts muted among the inputs.
    return DeviceSpec{
        name,
        {LineSpec{u"Wave", kWave, 65535, 40000, true, 0}, LineSpec{u"Mic Playback", kMic, 0, 0, true, 1}},
        {LineSpec{u"Microphone", kMic, 1000, 250, true, 0}, LineSpec{u"Line In", kLine, 1000, 10, true, 1}},
        selector};
}

// Makes a new pane for each row of mixers and compares what creation left behind: messages to the
// frame, the mute box, the menu, both sliders and the mixer's own controls.
TEST_F(MediaSetTest, CreationMutesTheMicrophoneAndReadsTheVolumes)
{
    struct Case {
        const char* what;
        std::vector<DeviceSpec> devices;
        // Two when a microphone is found, one for choosing it and one for the mute that follows;
        // one when there are lines but no microphone, for the mute alone; none when no line could
        // be listed.
        std::size_t micChanged;             // WM_MEDIASET_MIC_CHANGED sent while made
        std::vector<std::u16string> items;  // the microphone menu, in order
        // A slider with nothing to control keeps the range 0 to 100 and stands at 0.
        std::pair<int, int> micRange, speakerRange;
        int micPos, speakerPos;
        // The microphone's playback line starts with mute 1, so reading 0 afterwards shows that
        // creation changed it.
        std::vector<std::pair<std::size_t, std::u16string>> unmuted;  // (device, line): mute set to 0
    };
    // The last row takes its speaker values from the first mixer (50 of 500, not the second one's
    // 40000) and its microphone from the second. In the row with lines but no microphone, the 3 of
    // 10 of "Line In" does not reach the microphone slider.
    const std::vector<Case> cases = {
        {"a card with a microphone",
         {Card(u"Card")},
         2,
         {u"Microphone", u"Line In", u"(静音)"},
         {0, 1000},
         {0, 65535},
         250,
         40000,
         {{0, u"Mic Playback"}}},
        {"lines without a microphone",
         {DeviceSpec{u"Card",
                     {LineSpec{u"Wave", kWave, 100, 7}},
                     {LineSpec{u"Line In", kLine, 10, 3}, LineSpec{u"CD", kLine}}}},
         1,
         {u"Line In", u"CD", u"(静音)"},
         {0, 100},
         {0, 100},
         0,
         7,
         {}},
        {"no mixer", {}, 0, {u"(没有声音设备)"}, {0, 100}, {0, 100}, 0, 0, {}},
        {"a mixer that cannot be opened",
         {DeviceSpec{u"Card", {}, {LineSpec{u"Mic", kMic}}, true, true}},
         0,
         {},
         {0, 100},
         {0, 100},
         0,
         0,
         {}},
        {"two mixers, the microphone on the second",
         {DeviceSpec{u"Speakers only", {LineSpec{u"Wave", kWave, 500, 50}}, {}}, Card(u"Card")},
         2,
         {u"Microphone", u"Line In", u"(静音)"},
         {0, 1000},
         {0, 500},
         250,
         50,
         {{1, u"Mic Playback"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each row clears what the row before left:
        // devices, recorded settings and messages. The sending flag goes back to 1 below for the
        // same reason, as the pane before may have cleared it.
        m_backend.devices.clear();
        m_backend.sets.clear();
        m_frame.received.clear();
        for (const DeviceSpec& d : c.devices) m_backend.devices.push_back(MakeDevice(d));
        g_clientSettings.ownAudioSending = 1;
        CWndMediaSet& pane = MakePane();

        // That many equal messages. Comparing the whole list also shows that both parameters are 0
        // and that creation told the frame nothing else.
        const std::vector<FrameStandIn::Message> sent(c.micChanged, {WM_MEDIASET_MIC_CHANGED, 0, 0});
        EXPECT_EQ(m_frame.received, sent);
        // With no usable line the pane leaves the member's sending flag at 1 and the box unticked.
        const bool made = c.micChanged > 0;
        EXPECT_EQ(g_clientSettings.ownAudioSending, made ? 0 : 1);
        EXPECT_EQ(Checked(CWndMediaSet::kMicrophoneMuteBox), made);
        CMenuEx& menu = pane.MicrophoneMenu();
        ASSERT_EQ(menu.GetMenuItemCount(), static_cast<int>(c.items.size()));
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const UINT id = CWndMediaSet::kFirstMicrophoneItem + static_cast<UINT>(i);
            EXPECT_EQ(Text(menu, id), c.items[i]);
            // Only "(静音)" is checked.
            EXPECT_EQ(ItemChecked(menu, id), c.items[i] == u"(静音)") << i;
        }
        // Starts at values no slider range here has, so a range that was not filled in fails the
        // comparison.
        int lo = -1, hi = -1;
        Slider(CWndMediaSet::kMicrophoneSlider)->GetRange(lo, hi);
        EXPECT_EQ(std::make_pair(lo, hi), c.micRange);
        EXPECT_EQ(Slider(CWndMediaSet::kMicrophoneSlider)->GetPos(), c.micPos);
        Slider(CWndMediaSet::kSpeakerSlider)->GetRange(lo, hi);
        EXPECT_EQ(std::make_pair(lo, hi), c.speakerRange);
        EXPECT_EQ(Slider(CWndMediaSet::kSpeakerSlider)->GetPos(), c.speakerPos);
        for (const auto& [device, line] : c.unmuted) {
            const DWORD mute = ControlId(m_backend.devices[device], line, MIXERCONTROL_CONTROLTYPE_MUTE);
            EXPECT_EQ(m_backend.devices[device].values[mute], std::vector<LONG>{0});
        }
        // The microphone chosen while made is the selected input of its mixer.
        if (c.micChanged == 2) {
            // In the rows with a microphone its card stands last: index 0 with one mixer, 1 with
            // two.
            const std::size_t card = c.devices.size() - 1;
            const DWORD mux = ControlId(m_backend.devices[card], u"Recording", MIXERCONTROL_CONTROLTYPE_MUX);
            // One value per input in the order of the lines: 1 for "Microphone", 0 for "Line In".
            EXPECT_EQ(m_backend.devices[card].values[mux], (std::vector<LONG>{1, 0}));
        }
        // Every handle goes with the window.
        EXPECT_EQ(m_backend.openDevices,
                  static_cast<int>(std::count_if(c.devices.begin(), c.devices.end(),
                                                 [](const DeviceSpec& d) { return !d.failOpen; })));
        // With two mixers the count of open handles goes from 2 to 0 here. The window must also be
        // gone before the next row empties the device list its handles belong to.
        pane.DestroyWindow();
        EXPECT_EQ(m_backend.openDevices, 0);
    }
}

// Without any sound device (no sound server and no card) the microphone button still opens its
// menu, and its one line says so; choosing the line does nothing. A mixer that is there but cannot be
// opened is a device: its menu stays empty.
TEST_F(MediaSetTest, WithoutASoundDeviceTheMicrophoneMenuSaysSo)
{
    // The device list is still empty, as no test row has filled it.
    CWndMediaSet& pane = MakePane();
    CMenuEx& menu = pane.MicrophoneMenu();
    // Stays -1 if the callback never runs, which tells a menu that did not open from an empty one.
    int items = -1;
    WithMenu(CWndMediaSet::kMicrophoneMenuButton, [&](HWND window) {
        items = menu.GetMenuItemCount();
        ClickItem(window, menu.GetSafeHmenu(), 0);
    });
    EXPECT_EQ(items, 1);
    EXPECT_EQ(Text(menu, CWndMediaSet::kFirstMicrophoneItem), u"(没有声音设备)");
    EXPECT_TRUE(m_frame.received.empty()) << "the line is no choice";
    EXPECT_EQ(g_clientSettings.ownAudioSending, 1);
    // The old window is closed before MakePane replaces the pane below; after that, neither `pane`
    // nor `menu` may be used.
    pane.DestroyWindow();

    m_backend.devices.push_back(MakeDevice(DeviceSpec{u"Card", {}, {LineSpec{u"Mic", kMic}}, true, true}));
    EXPECT_EQ(MakePane().MicrophoneMenu().GetMenuItemCount(), 0);
}

// Overfills both menus. The first mixer's 20 lines and the mute item take the 21 ids 0x9000 to
// 0x9014, so the second mixer's lines are left out, and of 40 cameras the first 19 are listed.
TEST_F(MediaSetTest, FortyLinesAndFortyCamerasNeverGiveAnIdOutsideTheMenusRanges)
{
    DeviceSpec a{u"A", {}, {}}, b{u"B", {}, {}};
    for (int i = 0; i < 20; ++i) {
        a.waveIn.push_back(LineSpec{u"A" + plat::Utf8ToUtf16(std::to_string(i)), kLine});
        // The second mixer's microphone comes after the last id the lines may take.
        b.waveIn.push_back(LineSpec{u"B" + plat::Utf8ToUtf16(std::to_string(i)), i == 5 ? kMic : kLine});
    }
    m_backend.devices = {MakeDevice(a), MakeDevice(b)};
    std::vector<std::u16string> cameras;
    for (int i = 0; i < 40; ++i) cameras.push_back(u"Camera " + plat::Utf8ToUtf16(std::to_string(i)));
    CWndMediaSet& pane = MakePane(&cameras);

    CMenuEx& mic = pane.MicrophoneMenu();
    std::vector<UINT> expected;
    for (UINT id = 0x9000; id <= 0x9014; ++id) expected.push_back(id);
    EXPECT_EQ(Ids(mic), expected);
    EXPECT_EQ(mic.GetMenuItemCount(), 21);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Text(mic, 0x9000 + i), u"A" + plat::Utf8ToUtf16(std::to_string(i)));
    EXPECT_EQ(Text(mic, 0x9014), u"(静音)");
    EXPECT_TRUE(ItemChecked(mic, 0x9014));
    // One message, the mute: the microphone that got no item was not chosen either, or there would
    // be two as with an ordinary card.
    EXPECT_EQ(m_frame.Count(WM_MEDIASET_MIC_CHANGED), 1u);
    // The mute item works from its place at the end.
    Choose(CWndMediaSet::kMicrophoneMenuButton, mic, 20);
    // Creation had muted, so choosing the mute item once turns sending on again.
    EXPECT_EQ(g_clientSettings.ownAudioSending, 1);

    // The video menu, made when first opened.
    WithMenu(CWndMediaSet::kVideoMenuButton, [](HWND) {});
    CMenuEx& video = pane.VideoMenu();
    expected.clear();
    expected.push_back(0x9100);
    // 0x9101 belongs to no item. Cameras start at 0x9102, so camera 18 has 0x9102 + 18 = 0x9114,
    // the last id of the range.
    for (UINT id = 0x9102; id <= 0x9114; ++id) expected.push_back(id);
    EXPECT_EQ(Ids(video), expected);
    EXPECT_EQ(video.GetMenuItemCount(), 21);  // with the separator
    EXPECT_EQ(Text(video, 0x9114), u"Camera 18");
    // A command past the list chooses nothing.
    m_frame.received.clear();
    // Sent straight to the pane, since no click can produce this id. Counted from 0x9102 as the
    // cameras are, it would stand for camera -1.
    pane.SendMessage(WM_COMMAND, 0x9101);
    EXPECT_TRUE(m_frame.received.empty());
}

// Follows the microphone's state through its three controls (a line's item, the mute item and the
// box) on a card with a selector and on one without. The running count of messages shows that each
// action tells the frame once.
TEST_F(MediaSetTest, ChoosingALineSelectsItOnTheMixerAndTurnsTheMicrophoneOn)
{
    for (const bool selector : {true, false}) {
        SCOPED_TRACE(selector ? "with a selector" : "without a selector: the sources' mutes");
        m_backend.devices = {MakeDevice(Card(u"Card", selector))};
        m_backend.sets.clear();
        m_frame.received.clear();
        CWndMediaSet& pane = MakePane();
        CMenuEx& menu = pane.MicrophoneMenu();
        // A reference into the device list, valid until the next round assigns a new list; the
        // pane is destroyed before that.
        plat::ScriptedMixerBackend::Device& card = m_backend.devices[0];
        const DWORD mux = ControlId(card, u"Recording", MIXERCONTROL_CONTROLTYPE_MUX);
        const DWORD micMute = ControlId(card, u"Microphone", MIXERCONTROL_CONTROLTYPE_MUTE);
        const DWORD lineMute = ControlId(card, u"Line In", MIXERCONTROL_CONTROLTYPE_MUTE);
        // Brings both kinds of card to one form, 1 for the input in use, so the same expectations
        // serve both. Without a selector, mutes of 0 and 1 read as {1, 0}.
        auto selected = [&] {
            if (selector) return card.values[mux];
            // Unmuted is selected.
            return std::vector<LONG>{1 - card.values[micMute][0], 1 - card.values[lineMute][0]};
        };
        EXPECT_EQ(selected(), (std::vector<LONG>{1, 0}));  // the microphone, chosen while made

        Choose(CWndMediaSet::kMicrophoneMenuButton, menu, 1);  // "Line In"
        // Choosing a line takes the other one out: only one input is in use at a time.
        EXPECT_EQ(selected(), (std::vector<LONG>{0, 1}));
        EXPECT_EQ(g_clientSettings.ownAudioSending, 1);
        EXPECT_FALSE(Checked(CWndMediaSet::kMicrophoneMuteBox));
        EXPECT_FALSE(ItemChecked(menu, 0x9000));
        EXPECT_TRUE(ItemChecked(menu, 0x9001));
        EXPECT_FALSE(ItemChecked(menu, 0x9002));
        // Two from creation, choosing and muting, and one for this choice, which also ended the
        // mute.
        EXPECT_EQ(m_frame.Count(WM_MEDIASET_MIC_CHANGED), 3u);

        // "(静音)" mutes, and unmutes when chosen again; the line stays selected.
        Choose(CWndMediaSet::kMicrophoneMenuButton, menu, 2);
        EXPECT_EQ(g_clientSettings.ownAudioSending, 0);
        EXPECT_TRUE(Checked(CWndMediaSet::kMicrophoneMuteBox));
        EXPECT_TRUE(ItemChecked(menu, 0x9002));
        // Muting through the menu moves the tick from the line to the mute item, unlike the box
        // below, which ticks both.
        EXPECT_FALSE(ItemChecked(menu, 0x9001));
        Choose(CWndMediaSet::kMicrophoneMenuButton, menu, 2);
        EXPECT_EQ(g_clientSettings.ownAudioSending, 1);
        EXPECT_FALSE(Checked(CWndMediaSet::kMicrophoneMuteBox));
        EXPECT_FALSE(ItemChecked(menu, 0x9002));
        // The mute is the pane's own state; the mixer's chosen input did not move.
        EXPECT_EQ(selected(), (std::vector<LONG>{0, 1}));
        EXPECT_EQ(m_frame.Count(WM_MEDIASET_MIC_CHANGED), 5u);

        // The box: muted ticks "(静音)" and the current line, unmuted unticks both.
        Click(CWndMediaSet::kMicrophoneMuteBox);
        EXPECT_EQ(g_clientSettings.ownAudioSending, 0);
        EXPECT_TRUE(ItemChecked(menu, 0x9002));
        EXPECT_TRUE(ItemChecked(menu, 0x9001));
        Click(CWndMediaSet::kMicrophoneMuteBox);
        EXPECT_EQ(g_clientSettings.ownAudioSending, 1);
        EXPECT_FALSE(ItemChecked(menu, 0x9002));
        EXPECT_FALSE(ItemChecked(menu, 0x9001));
        // Five so far and one for each of the two clicks on the box.
        EXPECT_EQ(m_frame.Count(WM_MEDIASET_MIC_CHANGED), 7u);
        pane.DestroyWindow();
    }
}

TEST_F(MediaSetTest, ThePlaybackBoxAndTheVideoMenuTellTheFrame)
{
    const std::vector<std::u16string> cameras{u"Orma Synthetic Camera", u"USB Camera"};
    CWndMediaSet& pane = MakePane(&cameras);
    // Drops anything creation may have sent, so that the list compared below holds the clicks
    // alone.
    m_frame.received.clear();
    Click(CWndMediaSet::kPlaybackBox);
    Click(CWndMediaSet::kPlaybackBox);
    // The last parameter carries the box's new state: 1 after the first click, 0 after the second.
    const std::vector<FrameStandIn::Message> playback{{WM_MEDIASET_PLAYBACK, 0, 1}, {WM_MEDIASET_PLAYBACK, 0, 0}};
    EXPECT_EQ(m_frame.received, playback);

    CMenuEx& video = pane.VideoMenu();
    int count = 0;
    UINT separator = 0;
    // Count and separator are read while the menu shows, because it has no items before its first
    // opening.
    WithMenu(CWndMediaSet::kVideoMenuButton, [&](HWND) {
        count = video.GetMenuItemCount();
        separator = video.GetMenuState(1, MF_BYPOSITION);
    });
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(separator & MF_SEPARATOR);
    EXPECT_EQ(Text(video, 0x9100), u"本地视频");
    EXPECT_EQ(Text(video, 0x9102), u"Orma Synthetic Camera");
    EXPECT_EQ(Text(video, 0x9103), u"USB Camera");

    m_frame.received.clear();
    // Positions 0, 2 and 3: the separator at 1 is passed over.
    Choose(CWndMediaSet::kVideoMenuButton, video, 0);
    Choose(CWndMediaSet::kVideoMenuButton, video, 2);
    EXPECT_TRUE(ItemChecked(video, 0x9102));
    Choose(CWndMediaSet::kVideoMenuButton, video, 3);
    // The tick moves with the choice, so one camera at most is marked.
    EXPECT_FALSE(ItemChecked(video, 0x9102));
    EXPECT_TRUE(ItemChecked(video, 0x9103));
    // The first parameter is 1 for the local video and 0 for a camera; the second is then the
    // camera's place in the list, not its id: 0x9103 gives 1.
    const std::vector<FrameStandIn::Message> chosen{
        {WM_MEDIASET_VIDEO_DEVICE, 1, 0}, {WM_MEDIASET_VIDEO_DEVICE, 0, 0}, {WM_MEDIASET_VIDEO_DEVICE, 0, 1}};
    EXPECT_EQ(m_frame.received, chosen);
    // Still four after three more openings, so the items were not added again.
    EXPECT_EQ(video.GetMenuItemCount(), 4);  // made once
}

TEST_F(MediaSetTest, TheSlidersSetTheVolumes)
{
    m_backend.devices = {MakeDevice(Card(u"Card"))};
    MakePane();
    const plat::ScriptedMixerBackend::Device& card = m_backend.devices[0];
    struct Case {
        UINT slider;
        const char16_t* line;
        // The position read at creation, as set in Card.
        int before;
    };
    for (const Case& c : {Case{CWndMediaSet::kMicrophoneSlider, u"Microphone", 250},
                          Case{CWndMediaSet::kSpeakerSlider, u"Wave", 40000}}) {
        SCOPED_TRACE(c.slider);
        const DWORD volume = ControlId(card, c.line, MIXERCONTROL_CONTROLTYPE_VOLUME);
        // Forgets what creation or the slider before wrote to the mixer, so the records below come
        // from this click.
        m_backend.sets.clear();
        QWidget* w = Widget(c.slider);
        // At 7/8 of the width the click lies right of both starting positions (250 of 1000 is a
        // quarter, 40000 of 65535 about 61%), so the position must rise.
        Click(c.slider, QPoint(w->width() * 7 / 8, w->height() / 2));
        const int pos = Slider(c.slider)->GetPos();
        EXPECT_GT(pos, c.before);
        ASSERT_FALSE(m_backend.sets.empty());
        EXPECT_EQ(m_backend.sets.back().controlId, volume);
        EXPECT_EQ(m_backend.sets.back().values, std::vector<LONG>{pos});
        // Moving one slider must not write to the other line's volume or to a mute.
        for (const auto& s : m_backend.sets) EXPECT_EQ(s.controlId, volume);
    }
}

// The pane over a PulseAudio daemon of the test's own.
TEST_F(MediaSetTest, OverPulseAudioTheMenuIsTheDaemonsSourcesAndTheSlidersItsVolumes)
{
    // Declared before the backend, so the daemon outlives the object that talks to it.
    PrivatePulse pulse;
    ASSERT_TRUE(pulse.Ready()) << "pulseaudio did not start";
    // 65536 is PulseAudio's 100%. Starting both volumes there gives known slider positions, and a
    // click further left must lower them.
    ASSERT_EQ(PrivatePulse::Pactl("set-sink-volume null 65536"), 0);
    ASSERT_EQ(PrivatePulse::Pactl("set-source-volume orma_mic 65536"), 0);
    auto backend = plat::MakePulseMixerBackend();
    plat::SetMixerBackend(backend.get());
    CWndMediaSet& pane = MakePane();

    // The microphone is chosen while the pane is made, then muted.
    EXPECT_EQ(PrivatePulse::PactlOutput("get-default-source"), "orma_mic");
    EXPECT_EQ(g_clientSettings.ownAudioSending, 0);
    EXPECT_TRUE(Checked(CWndMediaSet::kMicrophoneMuteBox));
    CMenuEx& menu = pane.MicrophoneMenu();
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(Text(menu, 0x9000), u"Monitor of Null Output");
    EXPECT_EQ(Text(menu, 0x9001), u"Orma Microphone");
    EXPECT_EQ(Text(menu, 0x9002), u"(静音)");

    Choose(CWndMediaSet::kMicrophoneMenuButton, menu, 0);
    EXPECT_EQ(PrivatePulse::PactlOutput("get-default-source"), "null.monitor");
    EXPECT_EQ(g_clientSettings.ownAudioSending, 1);
    EXPECT_FALSE(Checked(CWndMediaSet::kMicrophoneMuteBox));
    // Back to the microphone, the source whose volume is read for the first slider below.
    Choose(CWndMediaSet::kMicrophoneMenuButton, menu, 1);
    EXPECT_EQ(PrivatePulse::PactlOutput("get-default-source"), "orma_mic");

    struct Case {
        UINT slider;
        const char* read;
    };
    for (const Case& c : {Case{CWndMediaSet::kMicrophoneSlider, "get-source-volume orma_mic"},
                          Case{CWndMediaSet::kSpeakerSlider, "get-sink-volume null"}}) {
        SCOPED_TRACE(c.read);
        int lo = -1, hi = -1;
        Slider(c.slider)->GetRange(lo, hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 65536);
        EXPECT_EQ(Slider(c.slider)->GetPos(), 65536);
        QWidget* w = Widget(c.slider);
        // A third of the way along lies clear of both ends, so the new position can be told from
        // silence and from the old full volume.
        Click(c.slider, QPoint(w->width() / 3, w->height() / 2));
        const int pos = Slider(c.slider)->GetPos();
        EXPECT_LT(pos, 65536);
        EXPECT_GT(pos, 0);
        // Reads the volume back through pactl, not the backend, so the slider's value must really
        // have reached the daemon.
        EXPECT_EQ(PrivatePulse::RawVolume(PrivatePulse::PactlOutput(c.read)), pos);
    }

    // With ORMA_SHOT_DIR set, the pane with its microphone menu open is saved for a person to
    // look at (the room's client area with the menu drawn where it shows).
    if (const char* shots = std::getenv("ORMA_SHOT_DIR")) {
        // The callback chooses nothing, so WithMenu closes the menu with Escape once the picture
        // is saved.
        WithMenu(CWndMediaSet::kMicrophoneMenuButton, [&](HWND window) {
            plat::ui::PumpMessages();
            // The menu is a window of its own and does not appear in the room's picture; the two
            // are grabbed apart and joined below.
            QImage room = plat::ui::GrabClient(m_room.GetSafeHwnd());
            const QImage popup = plat::ui::GrabClient(window);
            RECT r{};
            GetWindowRect(window, &r);
            POINT at{r.left, r.top};
            // From screen coordinates to the room's client area, whose top left corner is the
            // canvas's origin.
            ScreenToClient(m_room.GetSafeHwnd(), &at);
            // Large enough for a menu that reaches past the room's right or lower edge.
            QImage canvas(std::max(room.width(), at.x + popup.width()), std::max(room.height(), at.y + popup.height()),
                          QImage::Format_RGB32);
            canvas.fill(Qt::darkGray);
            QPainter p(&canvas);
            p.drawImage(0, 0, room);
            p.drawImage(at.x, at.y, popup);
            p.end();
            canvas.save(QString::fromStdString(std::string(shots) + "/media_set_mic_menu.png"));
        });
    }
    // The pane closes its mixers through the backend made in this test, so it goes first; then the
    // scripted backend returns before the local one is destroyed.
    pane.DestroyWindow();
    plat::SetMixerBackend(&m_backend);
}

}  // namespace
