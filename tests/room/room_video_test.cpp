// The room window's video operations over a real room window with real video windows, recording
// hosts and a real media manager whose media server is the test's UDP socket: microphone changes
// (the lines, the windows, the calls asked, the own capture and button), the own window and its
// boxes, ending a member's video (the signal 2 before his media is given up), leaving, asking for
// a member's video under the rights of his microphone, the answers to the own requests, and the
// windows members get or lose as they arrive and leave.
#include "room_video_fixture.h"

#include "room/wnd_room_control.h"

#include <gtest/gtest.h>

namespace {

using namespace roomvideotest;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using Call = testsupport::RecordingHosts::Call;

::testing::AssertionResult SameCalls(const std::vector<Call>& got, const std::vector<Call>& want)
{
    auto text = [](const std::vector<Call>& calls) {
        std::string out;
        for (const Call& c : calls)
            out +=
                "{" + std::to_string(c.targetId) + "," + std::to_string(c.extra) + "," + std::to_string(c.code) + "}";
        return out;
    };
    if (text(got) == text(want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text(got) << " instead of " << text(want);
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string AppName() { return plat::Utf16ToUtf8(g_szAppName); }

class RoomVideoOpsTest : public RoomVideoTest {
protected:
    std::u16string MicButtonText()
    {
        CWnd* button = m_window->RoomControl().GetDlgItem(CWndRoomControl::kMicButton);
        return button ? button->GetWindowText() : u"(no button)";
    }
};

TEST_F(RoomVideoOpsTest, AnotherMembersMicrophoneGivesTheLineAndOnlyThePublicOneAWindow)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    MakeMedia();
    struct Case {
        std::uint32_t status;
        const char* line;  // as the member reads it; null: no line
    };
    const Case cases[] = {
        {0x100, " 上了私麦!"}, {0x200 | 0x2, " 上了好友麦!"}, {0x400, " 进入好友聊天状态!"}, {0, nullptr}};
    std::int32_t id = 2010;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ++id;
        Member(id, u"<b>人" + plat::Utf8ToUtf16(std::to_string(id)) + u"</b>", c.status);
        room->OnMicStateChanged(id);
        EXPECT_EQ(Manager().HasUser(id), 0);
        if (c.line) {
            EXPECT_EQ(Occurrences(PublicText(), "<b>人" + std::to_string(id) + "</b>" + c.line), 1u);
        }
    }
    EXPECT_TRUE(m_hosts.calls.empty());

    // The public microphone: the line with the nickname as text, a window and the call asked.
    Member(2002, u"<b>鲍勃</b>&", 0x1);
    room->OnMicStateChanged(2002);
    EXPECT_EQ(Occurrences(PublicText(), "<b>鲍勃</b>& 上了公麦!"), 1u);
    EXPECT_EQ(PublicHtml().find("<b>鲍勃"), std::string::npos);
    ASSERT_EQ(Manager().HasUser(2002), 1);
    // The title holds the nickname as plain text (shortened to the title's room) and the id.
    const std::u16string title = Title(Handle(Manager().FindWindowByUser(2002)));
    EXPECT_EQ(title.rfind(u"<b>鲍勃", 0), 0u);
    EXPECT_EQ(title.substr(title.size() - 6), u"(2002)");
    EXPECT_TRUE(SameCalls(m_hosts.calls, {{2002, 3001, -1}}));
    // The same change again asks nothing more.
    room->OnMicStateChanged(2002);
    EXPECT_EQ(m_hosts.calls.size(), 1u);

    // Moving to a private microphone ends his video: the signal 2, then his media, then the window.
    SetStatus(2002, 0x100);
    room->OnMicStateChanged(2002);
    EXPECT_EQ(Manager().HasUser(2002), 0);
    EXPECT_EQ(Manager().FindWindowByUser(2002), nullptr);
    EXPECT_TRUE(SameCalls(m_hosts.calls, {{2002, 3001, -1}, {2002, 3001, 2}}));
    EXPECT_TRUE(WaitCommands(kCommandUnsubscribe, 2002, 1));
    EXPECT_EQ(Occurrences(PublicText(), "<b>鲍勃</b>& 上了私麦!"), 1u);

    // A member the room does not know, or whose status it cannot give, changes nothing.
    room->OnMicStateChanged(4242);
    EXPECT_EQ(m_hosts.calls.size(), 2u);
}

TEST_F(RoomVideoOpsTest, TheOwnMicrophoneOpensAndClosesTheSelfWindowAndNamesTheButton)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    // Without the media manager the own change shows its line and stops there.
    SetStatus(kOwnId, 0x1);
    room->OnMicStateChanged(kOwnId);
    EXPECT_EQ(Manager().HasUser(kOwnId), 0);
    const std::u16string before = MicButtonText();
    EXPECT_NE(before, u"     下麦");
    EXPECT_EQ(Occurrences(PublicText(), "爱丽丝 上了公麦!"), 1u);

    CClientMediaManager* media = MakeMedia();
    room->OnMicStateChanged(kOwnId);
    ASSERT_EQ(Manager().HasUser(kOwnId), 1);
    const HWND self = Handle(Manager().FindWindowByUser(kOwnId));
    EXPECT_EQ(self, SlotWindow(0));
    EXPECT_TRUE(Manager().FindWindowByUser(kOwnId)->IsSelf());
    EXPECT_EQ(Title(self), u"本地视频预览");
    EXPECT_EQ(MicButtonText(), u"     下麦");
    EXPECT_TRUE(m_hosts.calls.empty());

    // Off every microphone: sending ends, the window is emptied, the button offers the microphone.
    media->StartSending(2002);
    ASSERT_EQ(media->SendSetSize(), 1u);
    SetStatus(kOwnId, 0);
    room->OnMicStateChanged(kOwnId);
    EXPECT_EQ(media->SendSetSize(), 0u);
    EXPECT_FALSE(media->Sending());
    EXPECT_EQ(Manager().HasUser(kOwnId), 0);
    EXPECT_EQ(Title(self), u"远程视频");
    EXPECT_EQ(MicButtonText(), u"     上麦");
    EXPECT_TRUE(m_hosts.calls.empty());
}

TEST_F(RoomVideoOpsTest, OpenVideoWindowOpensTheOwnWindowOnceOrSaysWhyNot)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    room->OpenVideoWindow();  // no media manager: nothing
    EXPECT_EQ(Manager().CountWindows(), 0);
    MakeMedia();
    room->OpenVideoWindow();
    ASSERT_EQ(Manager().HasUser(kOwnId), 1);
    room->OpenVideoWindow();
    EXPECT_EQ(Manager().CountWindows(), 1);
    EXPECT_TRUE(Boxes().empty());

    // Every allowed window in use.
    Manager().CloseWindowForUser(kOwnId);
    for (int i = 1; i <= 6; ++i) {
        Member(2000 + i, u"m");
        ASSERT_EQ(Manager().AddWindow(2000 + i), 1);
    }
    room->OpenVideoWindow();
    EXPECT_EQ(Manager().HasUser(kOwnId), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind(AppName() + "\t您的可用视频窗口数达到上限。\t", 0), 0u) << Boxes()[0];

    // Room to spare, but the window cannot be had (the room's record is gone).
    Manager().CloseWindowForUser(2006);
    room->CloseRoom();
    room->OpenVideoWindow();
    EXPECT_EQ(Manager().HasUser(kOwnId), 0);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].rfind(AppName() + "\t增加视频窗口出错。\t", 0), 0u) << Boxes()[1];
}

TEST_F(RoomVideoOpsTest, EndingAMembersVideoSignalsHimBeforeHisMediaIsGivenUp)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    CClientMediaManager* media = MakeMedia();
    for (std::int32_t id : {2001, 2002, 2003, 2004}) {
        Member(id, u"m", 0x1);
        room->OnMicStateChanged(id);
    }
    const HWND floating = SlotWindow(3);
    ASSERT_EQ(Handle(Manager().FindWindowByUser(2004)), floating);
    ASSERT_TRUE(WaitCommands(kCommandSubscribe, 2004, 1));
    ASSERT_NE(media->Streams()->FindStreamForTest(2004), nullptr);

    // What had happened when the signal went out: no cancel sent, the stream and window still there.
    struct Seen {
        int cancels = -1;
        bool stream = false, window = false;
    } seen;
    m_hosts.onSignal = [&](DWORD target, int code) {
        if (target != 2004 || code != 2) return;
        seen.cancels = m_listener.Count(kCommandUnsubscribe, 2004);
        seen.stream = media->Streams()->FindStreamForTest(2004) != nullptr;
        seen.window = IsWindow(floating);
    };
    m_hosts.calls.clear();
    room->CloseUserVideo(2004);
    EXPECT_TRUE(SameCalls(m_hosts.calls, {{2004, 3001, 2}}));
    EXPECT_EQ(seen.cancels, 0);
    EXPECT_TRUE(seen.stream);
    EXPECT_TRUE(seen.window);
    // Afterwards: the cancel on both media lines, no stream, the floating window gone.
    EXPECT_TRUE(WaitCommands(kCommandUnsubscribe, 2004, 2));
    EXPECT_EQ(media->Streams()->FindStreamForTest(2004), nullptr);
    EXPECT_FALSE(IsWindow(floating));
    EXPECT_EQ(Manager().HasUser(2004), 0);

    // Nothing for a member without a window, for id 0, or without the media manager.
    room->CloseUserVideo(2004);
    room->CloseUserVideo(0);
    m_hosts.mediaManager = nullptr;
    room->CloseUserVideo(2001);
    EXPECT_EQ(Manager().HasUser(2001), 1);
    EXPECT_EQ(m_hosts.calls.size(), 1u);
    m_hosts.mediaManager = media;

    // The own window: no signal, only the stream and the window.
    room->OpenVideoWindow();
    ASSERT_EQ(Manager().HasUser(kOwnId), 1);
    room->CloseUserVideo(kOwnId);
    EXPECT_EQ(Manager().HasUser(kOwnId), 0);
    EXPECT_EQ(m_hosts.calls.size(), 1u);
}

TEST_F(RoomVideoOpsTest, LeavingEndsEveryShownMembersMediaAndKeepsTheWindows)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    CClientMediaManager* media = MakeMedia();
    room->CloseAllVideo();  // nothing shown: nothing sent
    EXPECT_TRUE(m_hosts.calls.empty());
    room->OpenVideoWindow();
    for (std::int32_t id : {2001, 2002, 2003}) {
        Member(id, u"m", 0x1);
        room->OnMicStateChanged(id);
    }
    ASSERT_EQ(Manager().CountWindows(), 4);
    std::vector<HWND> windows;
    for (int i = 0; i < 4; ++i) windows.push_back(SlotWindow(i));
    m_hosts.calls.clear();

    room->CloseAllVideo();
    EXPECT_TRUE(SameCalls(m_hosts.calls, {{2001, 3001, 2}, {2002, 3001, 2}, {2003, 3001, 2}}));
    for (std::int32_t id : {2001, 2002, 2003}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(WaitCommands(kCommandUnsubscribe, static_cast<std::uint32_t>(id), 2));
    }
    for (std::int32_t id : {kOwnId, 2001, 2002, 2003}) EXPECT_EQ(media->Streams()->FindStreamForTest(id), nullptr);
    EXPECT_EQ(Manager().CountWindows(), 4);
    for (HWND w : windows) EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(Boxes().empty());

    // Without the media manager nothing is sent.
    m_hosts.calls.clear();
    m_hosts.mediaManager = nullptr;
    room->CloseAllVideo();
    EXPECT_TRUE(m_hosts.calls.empty());
    m_hosts.mediaManager = media;
}

TEST_F(RoomVideoOpsTest, AskingForAMembersVideoFollowsTheRightsOfHisMicrophone)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    MakeMedia();
    // Level 1 lacks rights 51 and 52, level 2 has both.
    struct Case {
        int ownLevel;
        std::uint32_t status;
        bool asked;
    };
    const Case cases[] = {
        {1, 0x1, true},    {1, 0, true},     {1, 0x100, false}, {1, 0x200, false},
        {1, 0x400, false}, {2, 0x100, true}, {2, 0x200, true},  {2, 0x400 | 0x2, true},
    };
    const std::string refusal = "你没有权限查看用户视频";
    std::size_t refusals = 0;
    std::int32_t id = 2100;
    for (const Case& c : cases) {
        ++id;
        SCOPED_TRACE(testing::Message() << "own level " << c.ownLevel << " status " << c.status);
        Own()->level = c.ownLevel;
        Member(id, u"m", c.status);
        const std::size_t callsBefore = m_hosts.calls.size();
        room->RequestUserVideo(id);
        const std::string text = PrivateText();
        const std::string request = "向用户(" + std::to_string(id) + ")发出视频连接请求,正在等待对方连接...";
        if (c.asked) {
            ASSERT_EQ(m_hosts.calls.size(), callsBefore + 1);
            EXPECT_EQ(m_hosts.calls.back().targetId, static_cast<DWORD>(id));
            EXPECT_EQ(m_hosts.calls.back().extra, 3001u);
            EXPECT_EQ(m_hosts.calls.back().code, -1);
            EXPECT_EQ(Occurrences(text, request), 1u);
        } else {
            ++refusals;
            EXPECT_EQ(m_hosts.calls.size(), callsBefore);
            EXPECT_EQ(Occurrences(text, request), 0u);
        }
        EXPECT_EQ(Occurrences(text, refusal), refusals);
        // Asking opens no window: the answer does.
        EXPECT_EQ(Manager().HasUser(id), 0);
    }

    // A member already shown: the hint, no new request.
    Own()->level = 2;
    Member(2200, u"m", 0x1);
    ASSERT_EQ(Manager().AddWindow(2200), 1);
    const std::size_t callsBefore = m_hosts.calls.size();
    room->RequestUserVideo(2200);
    EXPECT_EQ(m_hosts.calls.size(), callsBefore);
    EXPECT_EQ(Occurrences(PrivateText(), "用户视频窗口打开,如长时间没有画面,请先关闭后再重试请求连接."), 1u);

    // The member himself: his own window. A member not in the room: nothing.
    room->RequestUserVideo(kOwnId);
    EXPECT_EQ(Manager().HasUser(kOwnId), 1);
    room->RequestUserVideo(4242);
    EXPECT_EQ(m_hosts.calls.size(), callsBefore);
}

TEST_F(RoomVideoOpsTest, AnAcceptedRequestStartsTheCalleesWindow)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    MakeMedia();
    Member(2002, u"鲍勃");
    // Answers that are not this room's accepted video call do nothing.
    struct Ignored {
        std::uint32_t room;
        const char* mediaType;
        std::uint32_t action;
    };
    for (const Ignored& c : {Ignored{3002, "2", 1}, Ignored{3001, "2", 0}, Ignored{3001, "3", 1},
                             Ignored{3001, "abc", 1}, Ignored{3001, "", 1}, Ignored{3001, "99999999999999999999", 1}}) {
        SCOPED_TRACE(c.mediaType);
        room->OnVideoRequestAccepted(Answer(c.room, 2002, c.mediaType, c.action));
        EXPECT_EQ(Manager().HasUser(2002), 0);
    }
    EXPECT_TRUE(m_hosts.calls.empty());

    // The callee's answer carries "2/host:port": his window starts with his media.
    room->OnVideoRequestAccepted(Answer(3001, 2002, "2/127.0.0.1:7100"));
    ASSERT_EQ(Manager().HasUser(2002), 1);
    CWndVideo* window = Manager().FindWindowByUser(2002);
    EXPECT_TRUE(window->Started());
    EXPECT_EQ(Title(window->GetSafeHwnd()), u"鲍勃(2002)");
    EXPECT_TRUE(WaitCommands(kCommandSubscribe, 2002, 2));
    EXPECT_NE(m_media->Streams()->FindStreamForTest(2002), nullptr);
    const std::string text = PrivateText();
    EXPECT_EQ(Occurrences(text, "用户(2002) 同意了建立与你连接"), 1u);
    EXPECT_EQ(Occurrences(text, "视频窗口数目达到上限"), 0u);
    EXPECT_TRUE(m_hosts.calls.empty());
}

TEST_F(RoomVideoOpsTest, AnAcceptedRequestWithoutAWindowSaysTheLimitOrSignalsTheCallee)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    MakeMedia();
    for (int i = 1; i <= 7; ++i) Member(2000 + i, u"m");
    for (int i = 1; i <= 6; ++i) ASSERT_EQ(Manager().AddWindow(2000 + i), 1);

    // Every allowed window in use: the line, no signal.
    room->OnVideoRequestAccepted(Answer(3001, 2007, "2"));
    EXPECT_EQ(Manager().HasUser(2007), 0);
    EXPECT_EQ(Occurrences(PrivateText(), "视频窗口数目达到上限,请关闭部分视频后重试."), 1u);
    EXPECT_EQ(Occurrences(PrivateText(), "同意了建立与你连接"), 0u);
    EXPECT_TRUE(m_hosts.calls.empty());

    // Room to spare but no window to be had (the room's record is gone): the signal 2, no line.
    Manager().CloseWindowForUser(2006);
    room->CloseRoom();
    room->OnVideoRequestAccepted(Answer(3001, 2007, "2"));
    EXPECT_EQ(Manager().HasUser(2007), 0);
    EXPECT_TRUE(SameCalls(m_hosts.calls, {{2007, 3001, 2}}));
}

TEST_F(RoomVideoOpsTest, ARefusedRequestFreesTheCalleesWindowWithTheLine)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    MakeMedia();
    Member(2001, u"<i>艾</i>");
    Member(2002, u"m");
    Member(2003, u"m");
    Member(2004, u"m");
    for (std::int32_t id : {2001, 2002, 2003, 2004}) ASSERT_EQ(Manager().AddWindow(id), 1);
    const HWND floating = SlotWindow(3);

    // Not this room, or not a video call: the window stays.
    room->OnVideoRequestRefused(Answer(3002, 2001, "2", 0));
    room->OnVideoRequestRefused(Answer(3001, 2001, "x", 0));
    EXPECT_EQ(Manager().HasUser(2001), 1);

    room->OnVideoRequestRefused(Answer(3001, 2001, "2", 0));
    EXPECT_EQ(Manager().HasUser(2001), 0);
    EXPECT_EQ(Occurrences(PrivateText(), "<i>艾</i> (2001)拒绝了和你连接."), 1u);
    EXPECT_EQ(PrivateHtml().find("<i>艾"), std::string::npos);

    // A callee the room no longer knows: the line with his id; his floating window goes.
    m_room->RemoveUser(2004);
    room->OnVideoRequestRefused(Answer(3001, 2004, "2", 0));
    EXPECT_FALSE(IsWindow(floating));
    EXPECT_EQ(Occurrences(PrivateText(), "2004 拒绝了和你连接."), 1u);

    // A callee without a window: nothing.
    room->OnVideoRequestRefused(Answer(3001, 2004, "2", 0));
    EXPECT_EQ(Occurrences(PrivateText(), "拒绝了和你连接."), 2u);
    EXPECT_TRUE(m_hosts.calls.empty());
}

TEST_F(RoomVideoOpsTest, MembersOnThePublicMicrophoneAreShownAsTheListIsFilled)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    MakeMedia();
    SetStatus(kOwnId, 0x1);
    Member(2001, u"m", 0x1 | 0x2);
    Member(2002, u"m", 0x100);
    Member(2003, u"m");
    room->RefreshUserList();
    EXPECT_EQ(Manager().HasUser(kOwnId), 1);
    EXPECT_EQ(Manager().HasUser(2001), 1);
    EXPECT_EQ(Manager().HasUser(2002), 0);
    EXPECT_EQ(Manager().HasUser(2003), 0);
    // The call goes to the other member only.
    EXPECT_TRUE(SameCalls(m_hosts.calls, {{2001, 3001, -1}}));
    // Filling the list again asks nothing more.
    room->RefreshUserList();
    EXPECT_EQ(m_hosts.calls.size(), 1u);
    EXPECT_EQ(Manager().CountWindows(), 2);
}

TEST_F(RoomVideoOpsTest, AMemberWhoLeavesOrIsExpelledLosesHisWindowAfterTheSignal)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    CClientMediaManager* media = MakeMedia();
    for (std::int32_t id : {2001, 2002, 2003, 2004, 2005}) {
        Member(id, u"m", 0x1);
        room->OnMicStateChanged(id);
    }
    const HWND leaving = Handle(Manager().FindWindowByUser(2004));
    const HWND expelled = Handle(Manager().FindWindowByUser(2005));
    ASSERT_TRUE(Floating(leaving));
    ASSERT_TRUE(Floating(expelled));
    bool windowAtSignal = false;
    m_hosts.onSignal = [&](DWORD target, int) {
        if (target == 2004) windowAtSignal = IsWindow(leaving);
    };
    m_hosts.calls.clear();

    room->OnUserLeaveRoom(2004, 0);
    EXPECT_TRUE(windowAtSignal);
    EXPECT_FALSE(IsWindow(leaving));
    EXPECT_EQ(media->Streams()->FindStreamForTest(2004), nullptr);
    EXPECT_TRUE(WaitCommands(kCommandUnsubscribe, 2004, 2));

    // Expelled for advertising without a manager: no line, but the window goes all the same.
    room->OnUserKickedForAds(2005, 0);
    EXPECT_FALSE(IsWindow(expelled));
    EXPECT_TRUE(SameCalls(m_hosts.calls, {{2004, 3001, 2}, {2005, 3001, 2}}));
    EXPECT_EQ(Manager().CountWindows(), 3);
}

}  // namespace

namespace {

TEST_F(RoomVideoOpsTest, TheCloseButtonOfAMembersWindowEndsHisVideo)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    MakeMedia();
    for (std::int32_t id : {2001, 2002, 2003, 2004}) {
        Member(id, u"m", 0x1);
        room->OnMicStateChanged(id);
    }
    const HWND fixed = Handle(Manager().FindWindowByUser(2001));
    const HWND floating = Handle(Manager().FindWindowByUser(2004));
    ASSERT_TRUE(Floating(floating));
    m_hosts.calls.clear();

    Click(floating, CWndVideo::kCloseButton);
    EXPECT_FALSE(IsWindow(floating));
    EXPECT_EQ(Manager().HasUser(2004), 0);
    Click(fixed, CWndVideo::kCloseButton);
    EXPECT_TRUE(IsWindow(fixed));
    EXPECT_EQ(Title(fixed), u"远程视频");
    EXPECT_TRUE(SameCalls(m_hosts.calls, {{2004, 3001, 2}, {2001, 3001, 2}}));
    EXPECT_TRUE(WaitCommands(kCommandUnsubscribe, 2004, 2));
    EXPECT_TRUE(WaitCommands(kCommandUnsubscribe, 2001, 2));
}

}  // namespace
