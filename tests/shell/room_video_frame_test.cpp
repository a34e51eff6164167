// The frame's microphone, video-call, media-settings and showing handlers as the room's video
// windows see them: in process and offscreen, the real frame in room 3001 against the fake servers
// (a separate process) and the media relay, with the synthetic camera. The server's news (a
// member's microphone, an answer to a request, a notice) comes over the room connection; what the
// frame sends is read back from the server's log of deciphered frames; the windows are the real
// video windows of the room window's manager.
#include "room_test_fixture.h"

#include "chat_test_support.h"
#include "chat_view_probe.h"
#include "media_test_support.h"

#include "chat/chat_window.h"
#include "chat/wnd_tab_user_list.h"
#include "chat/wnd_user_list.h"
#include "foundation/util/net_utils.h"
#include "media/display/video_show_wnd.h"
#include "media/audio/audio_manager.h"
#include "media/manager/client_media_manager.h"
#include "media/capture/sample_grabber.h"
#include "platform/respack/resource_mrg.h"
#include "room/video_wnd_manager.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "room/wnd_video.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"

#include <QTest>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

constexpr std::uint32_t kManager = 2001;  // on the public microphone when the room opens
constexpr std::uint32_t kMike = 2002;     // on the private microphone
constexpr std::uint32_t kFirstFiller = 2901;
constexpr std::uint32_t kFillers = 10;

// A video-call message as the room server sends it: 0x104C (a request or signal) or 0x104D (an
// answer: its result word, then the request's layout; above 0 a refusal).
std::string CallLayout(std::uint32_t room, std::uint32_t sender, std::uint32_t target, std::uint32_t kind,
                       const std::string& action)
{
    std::string body(596, '\0');
    body.replace(0, 16, Words({room, sender, target, kind}));
    body.replace(16, action.size(), action);
    body.replace(529, 6, "CALLID");
    return body;
}

std::string Framed(std::uint16_t type, const std::string& body)
{
    const auto length = static_cast<std::uint32_t>(8 + body.size());
    std::string m;
    m += static_cast<char>(length & 0xFF);
    m += static_cast<char>(length >> 8);
    m += static_cast<char>(type & 0xFF);
    m += static_cast<char>(type >> 8);
    m += std::string(4, '\0');
    return m + body;
}

class RoomVideoFrame : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        const std::string run = ORMA_RUN_DIR;
        ASSERT_TRUE(Res_InitializeConfigfile(plat::Utf8ToUtf16(run + "/resource/config.db").c_str(),
                                             plat::Utf8ToUtf16(run + "/resource").c_str()));
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    void TearDown() override
    {
        plat::ui::SetMainWnd(nullptr);
        RoomEntryTest::TearDown();
        m_relay.reset();
        Res_UnInitializeResMrg();
    }

    // Enters room 3001 with both media servers at a relay of its own; the frame is the
    // application's main window, as start-up names it. The member is a registered member
    // (level 2: rights 51 and 52, six video windows).
    void EnterRoom(std::vector<std::string> overrides = {})
    {
        // More members, off the microphone, to fill the windows with.
        for (std::uint32_t user = kFirstFiller; user < kFirstFiller + kFillers; ++user) {
            const std::string section = "member " + std::to_string(user);
            overrides.push_back(section + "/room=3001");
            overrides.push_back(section + "/nickname=m" + std::to_string(user));
            overrides.push_back(section + "/status=0");
        }
        m_relay = std::make_unique<mediatest::RelayProcess>(std::vector<std::string>{});
        ASSERT_GT(m_relay->Port(), 0);
        const std::string servers =
            "xx127.0.0.1:" + std::to_string(m_relay->Port()) + ";yy127.0.0.1:" + std::to_string(m_relay->Port());
        overrides.push_back("room 3001/video=" + servers);
        overrides.push_back("room 3001/audio=" + servers);
        Start(overrides);
        plat::ui::SetMainWnd(m_frame.get());
        CUserObject* own = CClientApplication::GetInstance()->OwnUser();
        own->nettype = 0;
        own->level = 2;
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(WaitLog("mic user=1001 status="));
        ASSERT_TRUE(Wait([&] { return SessionRoom() && SessionRoom()->GetUser(kMike); }));
        // The server's answers to the entry's microphone request must be handled before a test
        // takes a microphone, or the late answer (no microphone) closes the window just opened.
        // A line the server sends after them is seen once they are.
        ASSERT_TRUE(m_server->Control(
            "event @1001 userlist user=2002 t8=" + Percent(SessionRoom()->GetUser(kMike)->nickname) + " t176=synced"));
        ASSERT_TRUE(Wait([&] { return SessionRoom()->GetUser(kMike)->idiograph == u"synced"; })) << m_server->Log();
        plat::ui::PumpMessages();
    }
    // A text as the server's event lines take it.
    static std::string Percent(const std::u16string& text)
    {
        std::string out;
        for (unsigned char c : plat::Utf16ToUtf8(text)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
        return out;
    }
    static CClientRoomObject* SessionRoom()
    {
        CClientRoomManager* manager = CClientApplication::GetInstance()->RoomManager();
        return manager ? manager->Room() : nullptr;
    }
    CWndMainRoom& Room() { return *Inside(*m_frame).RoomWindow(); }
    CVideoWndManager& Windows() { return Room().VideoManager(); }
    CClientMediaManager* Media() { return Inside(*m_frame).MediaManager(); }
    CWndVideo* WindowOf(std::uint32_t user) { return Windows().FindWindowByUser(static_cast<std::int32_t>(user)); }

    // The server tells the room that `user`'s microphone is now `status`.
    void SetStatus(std::uint32_t user, std::uint32_t status)
    {
        ASSERT_TRUE(m_server->Control("event room mic event=3001 user=" + std::to_string(user) +
                                      " status=" + std::to_string(status)));
        ASSERT_TRUE(Wait([&] {
            std::uint32_t s = 0xFFFFFFFF;
            return SessionRoom()->QueryUserStatus(user, &s) == 0 && s == status;
        }));
        plat::ui::PumpMessages();
    }
    void SendRoom(std::uint16_t type, const std::string& body)
    {
        ASSERT_TRUE(m_server->Control("send room " + Hex(Framed(type, body))));
    }
    // Mike answers alice's request: 0x104D with result 0 (accepted) or 1 (refused).
    void MikeAnswers(std::uint32_t result, std::uint32_t room = kRoom, std::uint32_t callee = kMike)
    {
        SendRoom(0x104D, Words({result}) + CallLayout(room, kOwnId, callee, 1, "2"));
    }
    // The video-call requests and signals alice sent to `target`: {kind, action text}.
    std::vector<std::pair<std::uint32_t, std::string>> CallsTo(std::uint32_t target)
    {
        std::vector<std::pair<std::uint32_t, std::string>> out;
        for (const std::string& b : Bodies(0x104C)) {
            std::uint32_t words[4];
            std::memcpy(words, b.data(), sizeof words);
            if (words[2] == target) out.emplace_back(words[3], std::string(b.c_str() + 16));
        }
        return out;
    }
    std::string PrivateText() { return chattest::PaneBody(*Room().ChatWindow()->GetPrivatePane()).text; }
    bool WaitPrivateText(const std::string& needle)
    {
        return Wait([&] { return PrivateText().find(needle) != std::string::npos; }, 30000);
    }
    std::u16string MicButtonText()
    {
        char16_t text[64] = {};
        ::GetWindowTextW(::GetDlgItem(Room().RoomControl().GetSafeHwnd(), CWndRoomControl::kMicButton), text, 64);
        return text;
    }
    int OccupiedSlots()
    {
        int n = 0;
        for (int i = 0; i < CVideoWndManager::kSlotCount; ++i) n += Windows().SlotAt(i).userId != 0 ? 1 : 0;
        return n;
    }
    // Fills the free allowed slots: the more members take the public microphone (their
    // windows come from the news, as anyone's do).
    void FillAllowedSlots()
    {
        for (std::uint32_t user = kFirstFiller; OccupiedSlots() < Room().VideoWindowCount(); ++user) {
            ASSERT_LT(user, kFirstFiller + kFillers);
            SetStatus(user, 1);
            ASSERT_TRUE(Wait([&] { return WindowOf(user) != nullptr; })) << user;
        }
    }

    std::unique_ptr<mediatest::RelayProcess> m_relay;
};

// ---- a member's microphone -------------------------------------------------------------------------

TEST_F(RoomVideoFrame, AMicrophoneChangeGivesOrTakesTheMembersWindow)
{
    EnterRoom();
    // The room opened with the manager on the public microphone: his window and a request to him.
    ASSERT_TRUE(Wait([&] { return WindowOf(kManager) != nullptr; })) << m_server->Log();
    ASSERT_TRUE(WaitBodies(0x104C, 1)) << m_server->Log();
    EXPECT_EQ(CallsTo(kManager).front(), std::make_pair(1u, std::string("2")));

    struct Step {
        const char* what;
        std::uint32_t user, status;
        bool window;                // the member has a window afterwards
        std::size_t requestsToHim;  // alice's 0x104C to him so far
        const char16_t* micButton;  // the bar's microphone button (the own member only)
    };
    const Step steps[] = {
        {"Mike takes the public microphone", kMike, 0x1, true, 1, nullptr},
        {"Mike moves to a private microphone", kMike, 0x100, false, 2, nullptr},
        {"alice takes the public microphone", kOwnId, 0x1, true, 0, u"     下麦"},
        {"alice leaves it", kOwnId, 0x0, false, 0, u"     上麦"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SetStatus(s.user, s.status);
        EXPECT_TRUE(Wait([&] { return (WindowOf(s.user) != nullptr) == s.window; })) << m_server->Log();
        EXPECT_TRUE(Wait([&] { return CallsTo(s.user).size() == s.requestsToHim; })) << m_server->Log();
        if (s.micButton) {
            EXPECT_EQ(plat::Utf16ToUtf8(MicButtonText()), plat::Utf16ToUtf8(s.micButton));
        }
        if (s.user == kOwnId && s.window) {
            // Her own window is the preview; the camera runs.
            EXPECT_TRUE(WindowOf(kOwnId)->IsSelf());
            ASSERT_NE(Media()->Capture(), nullptr);
            EXPECT_TRUE(Wait([&] { return Media()->Capture()->IsRunning(); }));
        }
    }
    // Closing Mike's window signalled the end of his video (kind 3, "2").
    EXPECT_EQ(CallsTo(kMike).back(), std::make_pair(3u, std::string("2")));
    LetSleepsPass();
}

// ---- the answers to the member's own requests -------------------------------------------------------

TEST_F(RoomVideoFrame, AnAcceptedRequestStartsTheCalleesWindow)
{
    EnterRoom();
    SetStatus(kMike, 0x1);
    ASSERT_TRUE(Wait([&] { return WindowOf(kMike) != nullptr; }));
    const std::size_t relayed = Bodies(0x104C).size();

    MikeAnswers(0);
    EXPECT_TRUE(WaitPrivateText("用户(2002) 同意了建立与你连接")) << PrivateText();
    EXPECT_TRUE(WindowOf(kMike)->Started());
    // The member's media was asked of the relay.
    EXPECT_TRUE(Wait([&] { return Media()->Streams() != nullptr; }));

    // An answer for another room, or to a request of someone else's, changes nothing.
    ASSERT_TRUE(chattest::ResetPane(*Room().ChatWindow()->GetPrivatePane()));
    MikeAnswers(0, 3002);
    SendRoom(0x104D, Words({0}) + CallLayout(kRoom, 1003, kMike, 1, "2"));
    MikeAnswers(1, 3002);
    plat::ui::PumpMessages();
    EXPECT_EQ(PrivateText().find("同意"), std::string::npos);
    EXPECT_NE(WindowOf(kMike), nullptr);
    EXPECT_EQ(Bodies(0x104C).size(), relayed);
    LetSleepsPass();
}

TEST_F(RoomVideoFrame, AnAcceptanceWithEveryAllowedWindowInUseSaysSoAndSendsNothing)
{
    EnterRoom();
    FillAllowedSlots();
    ASSERT_EQ(WindowOf(kMike), nullptr);
    const std::size_t before = CallsTo(kMike).size();
    MikeAnswers(0);
    EXPECT_TRUE(WaitPrivateText("视频窗口数目达到上限,请关闭部分视频后重试.")) << PrivateText();
    EXPECT_EQ(WindowOf(kMike), nullptr);
    EXPECT_EQ(CallsTo(kMike).size(), before);
    LetSleepsPass();
}

TEST_F(RoomVideoFrame, ARefusalFreesTheCalleesWindowWithTheRefusalLine)
{
    EnterRoom();
    SetStatus(kMike, 0x1);
    ASSERT_TRUE(Wait([&] { return WindowOf(kMike) != nullptr; }));
    MikeAnswers(1);
    EXPECT_TRUE(WaitPrivateText("Mike (2002)拒绝了和你连接.")) << PrivateText();
    EXPECT_EQ(WindowOf(kMike), nullptr);
    LetSleepsPass();
}

// ---- the media settings' messages ---------------------------------------------------------------------

TEST_F(RoomVideoFrame, TheVideoSourceMessagesOpenTheOwnWindowOrSwitchTheCamera)
{
    EnterRoom();
    ASSERT_EQ(WindowOf(kOwnId), nullptr);
    m_frame->SendMessage(WM_MEDIASET_VIDEO_DEVICE, 1, 0);
    ASSERT_NE(WindowOf(kOwnId), nullptr);
    EXPECT_TRUE(WindowOf(kOwnId)->IsSelf());
    EXPECT_TRUE(BoxLines().empty());

    // (0, i): the camera of that index, and the own display built again.
    ASSERT_TRUE(Wait([&] { return WindowOf(kOwnId)->Display() != nullptr; }));
    ASSERT_TRUE(Wait([&] { return WindowOf(kOwnId)->Display()->ShownCount() > 20; }));
    const std::uint64_t shownBefore = WindowOf(kOwnId)->Display()->ShownCount();
    m_frame->SendMessage(WM_MEDIASET_VIDEO_DEVICE, 0, 0);
    // A display built again counts its pictures from 0, and shows the camera's again.
    EXPECT_TRUE(Wait([&] {
        const CDSVideoShowWnd* display = WindowOf(kOwnId)->Display();
        return display && display->ShownCount() < shownBefore;
    }));
    EXPECT_TRUE(Wait([&] { return WindowOf(kOwnId)->Display() && WindowOf(kOwnId)->Display()->ShownCount() > 0; }));
    EXPECT_TRUE(Media()->CaptureBuilt());

    // Every allowed window in use: the box says so.
    Inside(*m_frame).SetMicState(4);
    ASSERT_EQ(WindowOf(kOwnId), nullptr);
    FillAllowedSlots();
    m_frame->SendMessage(WM_MEDIASET_VIDEO_DEVICE, 1, 0);
    EXPECT_EQ(WindowOf(kOwnId), nullptr);
    ASSERT_TRUE(Wait([&] { return !BoxLines().empty(); }));
    EXPECT_TRUE(Contains(BoxLines().back(), "您的可用视频窗口数达到上限。")) << BoxLines().back();
    LetSleepsPass();
}

TEST_F(RoomVideoFrame, ThePlaybackSwitchMutesAndResumesEveryShownMember)
{
    EnterRoom();
    SetStatus(kMike, 0x1);
    ASSERT_TRUE(Wait([&] { return WindowOf(kMike) != nullptr && WindowOf(kManager) != nullptr; }));
    MikeAnswers(0);
    ASSERT_TRUE(WaitPrivateText("同意了建立与你连接"));
    CAudioManager* audio = Media()->Audio();
    ASSERT_NE(audio, nullptr);
    const std::uint32_t shown[] = {kManager, kMike};
    for (const LPARAM mute : {LPARAM{1}, LPARAM{0}, LPARAM{1}}) {
        SCOPED_TRACE(mute);
        for (std::uint32_t user : shown) WindowOf(user)->SetLevel(37);
        m_frame->SendMessage(WM_MEDIASET_PLAYBACK, 0, mute);
        for (std::uint32_t user : shown) {
            CWndVideo* w = WindowOf(user);
            EXPECT_EQ(::SendMessageW(::GetDlgItem(w->GetSafeHwnd(), CWndVideo::kMuteBox), BM_GETCHECK, 0, 0), mute)
                << user;
            EXPECT_EQ(w->Level(), mute ? 0 : 37) << user;
            DWORD state = 0;
            if (audio->WithChain(user, [&](auto& chain) { state = chain.State(); })) {
                EXPECT_EQ(state == CAudioFaadWaveOutPlay::kStateMuted, mute != 0) << user;
            }
        }
    }
    // Every allowed window in use, the floating ones past the three fixed among them: the switch
    // reaches each.
    FillAllowedSlots();
    ASSERT_GT(Room().VideoWindowCount(), CVideoWndManager::kFixedWindowCount);
    for (const LPARAM mute : {LPARAM{0}, LPARAM{1}}) {
        SCOPED_TRACE(mute);
        m_frame->SendMessage(WM_MEDIASET_PLAYBACK, 0, mute);
        int reached = 0;
        for (int i = 0; i < CVideoWndManager::kSlotCount; ++i) {
            const CVideoWndManager::Slot slot = Room().VideoManager().SlotAt(i);
            if (!slot.window || slot.userId == 0) continue;
            SCOPED_TRACE(i);
            EXPECT_EQ(::SendMessageW(::GetDlgItem(slot.window->GetSafeHwnd(), CWndVideo::kMuteBox), BM_GETCHECK, 0, 0),
                      mute);
            ++reached;
        }
        EXPECT_EQ(reached, Room().VideoWindowCount());
    }
    LetSleepsPass();
}

// ---- the own microphone -------------------------------------------------------------------------------

TEST_F(RoomVideoFrame, EveryMicrophoneKindOpensTheOwnWindowAndLeavingClosesIt)
{
    EnterRoom();
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        Inside(*m_frame).SetMicState(kind);
        ASSERT_NE(WindowOf(kOwnId), nullptr);
        EXPECT_TRUE(WindowOf(kOwnId)->IsSelf());
        Inside(*m_frame).SetMicState(4);
        EXPECT_EQ(WindowOf(kOwnId), nullptr);
    }
    // Another kind changes nothing.
    Inside(*m_frame).SetMicState(5);
    EXPECT_EQ(WindowOf(kOwnId), nullptr);
    LetSleepsPass();
}

// ---- asking to see a member from the user list ---------------------------------------------------------

TEST_F(RoomVideoFrame, ADoubleClickOnAMembersRowAsksForHisVideoUnderTheRights)
{
    EnterRoom();
    CWndUserList* list = Room().UserList();
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* what;
        std::uint32_t user, status;
        int ownLevel;
        const char* line;
        bool asked;
    };
    const Case cases[] = {
        {"a private microphone with right 51", kMike, 0x100, 2, "向用户(2002)发出视频连接请求,正在等待对方连接...",
         true},
        {"a private microphone without it", kMike, 0x100, 1, "你没有权限查看用户视频", false},
        {"a friend microphone with right 52", kMike, 0x200, 2, "向用户(2002)发出视频连接请求,正在等待对方连接...",
         true},
        {"a friend microphone without it", kMike, 0x400, 1, "你没有权限查看用户视频", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStatus(c.user, c.status);
        CClientApplication::GetInstance()->OwnUser()->level = c.ownLevel;
        ASSERT_TRUE(chattest::ResetPane(*Room().ChatWindow()->GetPrivatePane()));
        const std::size_t before = CallsTo(c.user).size();
        CSkinUserListCtrl& rows = list->AllList().List();
        ASSERT_TRUE(Wait([&] { return list->AllList().FindUserItem(c.user) >= 0; }));
        const int row = list->AllList().FindUserItem(c.user);
        ASSERT_GE(row, 0);
        RECT r{};
        rows.GetSubItemRect(row, 2, LVIR_BOUNDS, r);
        QTest::mouseDClick(plat::ui::WidgetForWindow(rows.GetSafeHwnd()), Qt::LeftButton, {},
                           QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        plat::ui::PumpMessages();
        EXPECT_TRUE(WaitPrivateText(c.line)) << PrivateText();
        if (c.asked) {
            ASSERT_TRUE(Wait([&] { return CallsTo(c.user).size() == before + 1; })) << m_server->Log();
            EXPECT_EQ(CallsTo(c.user).back(), std::make_pair(1u, std::string("2")));
        } else {
            EXPECT_EQ(CallsTo(c.user).size(), before);
        }
    }
    LetSleepsPass();
}

// ---- the own picture's upload ----------------------------------------------------------------------

TEST_F(RoomVideoFrame, TheUploadStepSendsTheOwnPicturesNameOnceTheImageServerHasIt)
{
    namespace fs = std::filesystem;
    EnterRoom();
    const fs::path upload = fs::path(plat::Utf16ToUtf8(GetModuleDirectory())) / "skins" / "Orma" / "UpLoad";
    fs::create_directories(upload);
    UploadFolderLock lock(upload.string());
    const fs::path src = upload / "1001src";
    fs::remove_all(src);
    // Without the own window nothing goes out.
    m_frame->SendMessage(WM_PICTURE_UPLOAD, 0, 1700000000);
    EXPECT_TRUE(Bodies(0x108A).empty());

    Inside(*m_frame).SetMicState(0);
    ASSERT_NE(WindowOf(kOwnId), nullptr);
    ASSERT_TRUE(Wait([&] {
        CWndVideo* own = WindowOf(kOwnId);
        return own && own->Display() && own->Display()->ShownCount() > 0;
    }));
    m_frame->SendMessage(WM_PICTURE_UPLOAD, 1, 1700000000);
    ASSERT_TRUE(WaitBodies(0x108A, 1)) << m_server->Log();
    // The picture saved in the upload folder, named by its bytes on the image server.
    std::string saved;
    for (const auto& e : fs::directory_iterator(src))
        if (e.path().extension() == ".jpg") saved = e.path().string();
    ASSERT_FALSE(saved.empty());
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string digest = sessiontest::HexUpper(sessiontest::Md5(bytes));
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    const std::string body = Bodies(0x108A).front();
    EXPECT_EQ(body.substr(0, 8), Words({kRoom, kOwnId}));
    std::string name = std::string(body.c_str() + 8);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(name, digest + ".jpg");
    // Step 2 ends the sequence.
    m_frame->SendMessage(WM_PICTURE_UPLOAD, 2, 1700000001);
    plat::ui::PumpMessages();
    EXPECT_EQ(Bodies(0x108A).size(), 1u);
    fs::remove_all(src);
    LetSleepsPass();
}

// ---- showing and hiding ---------------------------------------------------------------------------------

TEST_F(RoomVideoFrame, TheFramesAndTheRoomWindowsShowingCarryTheVideoWindows)
{
    EnterRoom();
    m_frame->ShowWindow(SW_SHOW);
    Inside(*m_frame).ShowRoom();
    FillAllowedSlots();
    std::vector<HWND> windows;
    for (int i = 0; i < CVideoWndManager::kSlotCount; ++i)
        if (CWndVideo* w = Windows().SlotAt(i).window; w && Windows().SlotAt(i).userId)
            windows.push_back(w->GetSafeHwnd());
    ASSERT_EQ(windows.size(), static_cast<std::size_t>(Room().VideoWindowCount()));
    auto allVisible = [&](bool visible) {
        return std::all_of(windows.begin(), windows.end(),
                           [&](HWND h) { return (::IsWindowVisible(h) != FALSE) == visible; });
    };
    ASSERT_TRUE(allVisible(true));
    struct Step {
        CWnd* window;
        int show;
        bool visible;
    };
    const Step steps[] = {{m_frame.get(), SW_HIDE, false},
                          {m_frame.get(), SW_SHOW, true},
                          {&Room(), SW_HIDE, false},
                          {&Room(), SW_SHOW, true}};
    for (const Step& s : steps) {
        s.window->ShowWindow(s.show);
        plat::ui::PumpMessages();
        EXPECT_TRUE(allVisible(s.visible)) << (s.window == m_frame.get() ? "frame " : "room ") << s.show;
    }
    LetSleepsPass();
}

// ---- notices that end the program ----------------------------------------------------------------------

class EndingNotices : public RoomVideoFrame, public ::testing::WithParamInterface<int> { };

TEST_P(EndingNotices, DestroyEveryVideoWindowBeforeTheProgramEnds)
{
    EnterRoom();
    SetStatus(kMike, 0x1);
    Inside(*m_frame).SetMicState(0);
    ASSERT_TRUE(Wait([&] { return WindowOf(kMike) && WindowOf(kOwnId) && WindowOf(kManager); }));
    std::vector<HWND> windows;
    for (int i = 0; i < CVideoWndManager::kSlotCount; ++i)
        if (CWndVideo* w = Windows().SlotAt(i).window) windows.push_back(w->GetSafeHwnd());
    ASSERT_TRUE(
        m_server->Control("event @1001 kick room=3001 detail=9 user=1001 reason=" + std::to_string(GetParam())));
    // The windows go in the notice's handler, while the room window still stands (the program's
    // end, with code 1, follows through the normal shut-down; the entry tests pin that).
    ASSERT_TRUE(Wait([&] {
        return std::none_of(windows.begin(), windows.end(), [](HWND h) { return ::IsWindow(h); });
    })) << m_server->Log();
    ASSERT_NE(Inside(*m_frame).RoomWindow(), nullptr);
    for (int i = 0; i < CVideoWndManager::kSlotCount; ++i) EXPECT_EQ(Windows().SlotAt(i).window, nullptr) << i;
    LetSleepsPass();
}

INSTANTIATE_TEST_SUITE_P(Frame, EndingNotices, ::testing::Values(2, 3));

}  // namespace
