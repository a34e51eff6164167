// Microphone requests and private video calls of the main frame: the texts of a call checked on
// their own (the link read back by the chat view's reader, hostile fields, the exact invitation),
// then in process and offscreen against the fake servers (a separate process) and the media
// relay: the control bar's microphone menu driven with keys, calls the room server delivers, the
// invitation's links clicked with the mouse in the real chat view, and what reaches the server
// read back from its log of deciphered frames. Rights come from the generated resource pack.
#include "room_test_fixture.h"

#include "chat_test_support.h"
#include "chat_view_probe.h"
#include "media_test_support.h"
#include "modal_runs.h"

#include "chat/chat_window.h"
#include "chat/vcx_link.h"
#include "chat/video_call_rule.h"
#include "chat/video_call_text.h"
#include "media/manager/client_media_manager.h"
#include "platform/media/wave_file_backend.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/menu.h"
#include "room/wnd_main_room.h"
#include "room/wnd_media_set.h"
#include "room/wnd_room_control.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// LeakSanitizer looks up this function by its exact unmangled name, so it needs C linkage even
// inside the unnamed namespace. It drops reports of leaks whose stack passes through
// libfontconfig, so that they don't fail the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

// ---- a record as the session builds it -----------------------------------------------------------

struct RecordFields {
    // Initialisers are positional, so the order matters: seq, vcbid, caller, callee and action are
    // adjacent integers that would swap without a compile error.
    std::string callId;
    std::int32_t seq, vcbid, caller, callee, action;
    std::string mediaType;
    std::int32_t host, port;
};

// Writes four bytes at a raw byte offset, which ties the tests to the record's layout rather than
// to its member names. The copy is not bounds-checked: the offset plus four must stay inside the
// record.
void Put(VideoCallRecord& r, std::size_t offset, std::int32_t value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + offset, &value, sizeof value);
}

// The record is zeroed first so that the bytes behind short texts are defined; the round-trip test
// compares whole records with memcmp and would otherwise see garbage there.
VideoCallRecord MakeRecord(const RecordFields& f)
{
    VideoCallRecord r;
    std::memset(&r, 0, sizeof r);
    // Up to 36 bytes are copied, right up to the number at offset 36. The limit is above the 32
    // that a link accepts, so a 33-character id arrives uncut and the link builder itself has to
    // refuse it.
    std::memcpy(r.callId, f.callId.data(), std::min<std::size_t>(f.callId.size(), 36));
    Put(r, 36, f.seq);
    Put(r, 40, f.vcbid);
    Put(r, 44, f.caller);
    Put(r, 48, f.callee);
    // The media type text goes into the member named action, while the numeric action code is
    // written at offset 568. One byte is held back so that the zeroed buffer keeps its terminator.
    std::memcpy(r.action, f.mediaType.data(), std::min(f.mediaType.size(), sizeof r.action - 1));
    Put(r, 568, f.action);
    Put(r, 572, f.host);
    Put(r, 576, f.port);
    return r;
}

// The baseline call: seq 7 in room 3001, caller 2002, callee 1001, action 1, media type "2", no
// host or port. Other tests copy it and change one or two fields, so changing a value here also
// changes the literal links they expect.
const RecordFields kPlain{"0123456789ABCDEF0123456789ABCDEF", 7, 3001, 2002, 1001, 1, "2", 0, 0};

// ---- the call link and its reader ------------------------------------------------------------------

TEST(CallLink, ReadsBackAsTheRecordItWasBuiltFrom)
{
    // These cases sit at the edges of what a link carries: the smallest and largest 32-bit
    // integers, negative numbers, a call id of exactly 32 characters, a media type of 512 and the
    // permitted punctuation. The smallest integer is written as a subtraction because 2147483648
    // does not fit an int literal.
    const RecordFields cases[] = {
        kPlain,
        {"a", -1, 0, -2147483647 - 1, 2147483647, 3, "2/127.0.0.1:7001", 16777343, 9000},
        {std::string(32, 'z'), 0, 1, 2, 3, 0, std::string(512, 'm'), -5, 65535},
        {"x.y_z:/+-", 1, 2, 3, 4, 5, "Aa0._:/+-", 6, 7},
    };
    for (const RecordFields& f : cases) {
        SCOPED_TRACE(f.callId + " " + f.mediaType.substr(0, 20));
        const VideoCallRecord record = MakeRecord(f);
        std::string link;
        ASSERT_TRUE(videocall::BuildCallLink(record, link));
        EXPECT_TRUE(IsWellFormedVcxLink(plat::Utf8ToUtf16(link)));
        for (const bool refusing : {false, true}) {
            // The target is left uninitialised on purpose: the memcmp below passes only if the
            // reader fills the whole record, including the bytes behind the texts.
            VideoCallRecord back;
            // Starts as the opposite of the expected answer, so the reader has to write the flag
            // for both forms of the link; leaving it untouched fails.
            bool refuse = !refusing;
            ASSERT_TRUE(ParseVcxLink(plat::Utf8ToUtf16(refusing ? link + "refuse;" : link), back, refuse));
            EXPECT_EQ(refuse, refusing);
            EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
        }
    }
    std::string link;
    ASSERT_TRUE(videocall::BuildCallLink(MakeRecord(kPlain), link));
    // The link's field order is not the record's: vcbid comes second among the numbers in the
    // record but after callee in the link. The literal pins names, order and the closing
    // semicolon, to which the refusing form appends "refuse;".
    EXPECT_EQ(link, "VCX://callid:0123456789ABCDEF0123456789ABCDEF;seq:7;caller:2002;callee:1001;vcbid:3001;action:1;"
                    "mediatype:2;host:0;port:0;");
}

TEST(CallLink, RefusesFieldsOutsideTheLinkAlphabet)
{
    struct Case {
        const char* name;
        std::string callId, mediaType;
    };
    // Apart from the one field named by the case, the values are valid, so a refusal can be put
    // down to that field. Blanks, quotes and angle brackets would end the unquoted href of the
    // invitation, and a semicolon would start a new field, as in "2;callee:1".
    const Case cases[] = {
        {"quote in the call id", "ab\"onmouseover=x", "2"},
        {"blank in the call id", "ab cd", "2"},
        {"angle in the call id", "<b>", "2"},
        {"empty call id", "", "2"},
        {"call id over 32", std::string(33, 'c'), "2"},
        {"field separator in the media type", "id", "2;callee:1"},
        {"markup in the media type", "id", "2><script>"},
        {"equals in the media type", "id", "a=b"},
        {"empty media type", "id", ""},
        {"non-ascii media type", "id", "视频"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordFields f = kPlain;
        f.callId = c.callId;
        f.mediaType = c.mediaType;
        const VideoCallRecord record = MakeRecord(f);
        // Both outputs start with old text because a failed build must also empty them; a caller
        // that ignores the result then has nothing left over to show.
        std::string link = "stale";
        EXPECT_FALSE(videocall::BuildCallLink(record, link));
        EXPECT_TRUE(link.empty());
        std::u16string line = u"stale";
        EXPECT_FALSE(videocall::BuildInvitationLine(record, u"Mike", 2002, line));
        EXPECT_TRUE(line.empty());
    }
}

TEST(InvitationLine, IsTheFixedTextWithTheCallerAndBothLinks)
{
    // The expected line is spelled out in full, byte for byte. The href values have no quotes, so
    // the blank before onclick is what ends each link; the second link is the first one with
    // "refuse;" attached directly.
    const std::string link = "VCX://callid:0123456789ABCDEF0123456789ABCDEF;seq:7;caller:2002;callee:1001;vcbid:3001;"
                             "action:1;mediatype:2;host:0;port:0;";
    const std::string expected =
        "<style>#connect a:link {color:#FF0000;text-decoration:underline} "
        "a:visited{color:#999999;text-decoration:none}</style><span id=\"connect\"><font color=green>"
        "Mike[2002]请求与你进行视频连接，<script>function Click(obj){if(obj.disabled==false){obj.disabled=true;}else{"
        "obj.removeAttribute(\"href\");obj.onclick=null;}}</script><a href=" +
        link + " onclick=\"Click(this)\"><u>接受</u></a></font> 或者 <a href=" + link +
        "refuse; onclick=\"Click(this)\"><u>拒绝</u></a></font></span>";
    std::u16string line;
    ASSERT_TRUE(videocall::BuildInvitationLine(MakeRecord(kPlain), u"Mike", 2002, line));
    EXPECT_EQ(plat::Utf16ToUtf8(line), expected);

    struct Nick {
        std::u16string given;
        std::string shown;
    };
    // Names are escaped for HTML and cut to 32 characters. The cut counts the name as given: the
    // img case has 28 characters and is 34 long once escaped, yet it appears whole, whereas 40
    // wide characters come out as 32.
    const Nick nicks[] = {
        {u"a\"b", "a&quot;b"},
        {u"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
        {u"Tom & 'Jerry'", "Tom &amp; &#39;Jerry&#39;"},
        {u"a b", "a b"},
        {std::u16string(40, u'长'), plat::Utf16ToUtf8(std::u16string(32, u'长'))},
    };
    for (const Nick& n : nicks) {
        ASSERT_TRUE(videocall::BuildInvitationLine(MakeRecord(kPlain), n.given, 2002, line));
        const std::string text = plat::Utf16ToUtf8(line);
        // The search includes the opening font tag and the "[2002]" behind the name, so the name
        // must match from end to end; a leftover or an unescaped character on either side breaks
        // the match.
        EXPECT_NE(text.find("<font color=green>" + n.shown + "[2002]"), std::string::npos) << text;
    }
    EXPECT_EQ(plat::Utf16ToUtf8(videocall::AcceptedLine(2002)),
              "<font color=green>你接受了用户(2002)的视频连接请求.</font>");
}

TEST(AcceptText, IsTheActionCodeAndTheVideoServerOrNothing)
{
    struct Case {
        std::string mediaType, host;
        std::uint32_t port;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {"2", "127.0.0.1", 7001, true, "2/127.0.0.1:7001"},
        {"12a", "10.0.0.2", 0, true, "12/10.0.0.2:0"},
        {"", "h", 1, true, "0/h:1"},
        {"2", "", 7001, false, "2"},
        {"2", "bad host", 7001, false, "2"},
        {"2", "a<b", 7001, false, "2"},
        {"2", std::string(36, '1'), 7001, false, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaType + " " + c.host);
        RecordFields f = kPlain;
        f.mediaType = c.mediaType;
        VideoCallRecord r = MakeRecord(f);
        EXPECT_EQ(videocall::RewriteAcceptText(r, c.host, c.port), c.ok);
        // The rewrite happens inside the record, so the result is read back from there; the
        // refused cases show that nothing was half written.
        EXPECT_EQ(videocall::MediaType(r), c.text);
    }
}

// ---- the answer rule over the generated pack (guest 1, member 2: right 52, VIP 3: 52 and 68) ----

class WithPack : public ::testing::Test {
protected:
    // Loads the generated pack and then publishes its instance through the global pointer. An
    // assertion that fails here makes the test framework skip the test body, so no case runs
    // without the pack.
    void SetUp() override
    {
        const std::string run = ORMA_RUN_DIR;
        ASSERT_TRUE(Res_InitializeConfigfile(plat::Utf8ToUtf16(run + "/resource/config.db").c_str(),
                                             plat::Utf8ToUtf16(run + "/resource").c_str()));
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    void TearDown() override { Res_UnInitializeResMrg(); }
};

TEST_F(WithPack, TheOwnMicrophoneAndTheCallersRightsDecideTheAnswer)
{
    using videocall::Answer;
    struct Case {
        bool known;
        std::uint32_t status;
        int callerLevel;
        Answer answer;
    };
    // Status 0x1 or 0x100 accepts whatever the caller's level, and a known status of 0 or 0x800
    // refuses even level 9. With 0x200 or 0x400, or with an unknown status, the caller's rights
    // decide: level 2 is accepted, level 3 invited, level 1 or 77 refused. 0x0401 at level 3
    // invites although 0x1 is also set, so 0x400 is weighed first.
    const Case cases[] = {
        {true, 0x0001, 1, Answer::Accept},  {true, 0x0100, 1, Answer::Accept}, {true, 0x0101, 77, Answer::Accept},
        {true, 0, 9, Answer::Refuse},       {true, 0x0800, 9, Answer::Refuse}, {true, 0x0200, 1, Answer::Refuse},
        {true, 0x0200, 2, Answer::Accept},  {true, 0x0400, 3, Answer::Invite}, {true, 0x0401, 3, Answer::Invite},
        {true, 0x0400, 77, Answer::Refuse}, {false, 0, 2, Answer::Accept},     {false, 0, 3, Answer::Invite},
        {false, 0, 1, Answer::Refuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " level " + std::to_string(c.callerLevel));
        EXPECT_EQ(videocall::Decide(c.known, c.status, c.callerLevel, 4), c.answer);
    }
}

// ---- in the room --------------------------------------------------------------------------------------

std::string Le32(std::uint32_t w) { return Words({w}); }

// A whole 0x104C as the room server forwards a member's request.
std::string CallMessage(std::uint32_t sender, std::uint32_t target, std::uint32_t kind, const std::string& action,
                        const std::string& callId)
{
    // The body is 16 bytes of numbers, a 513-byte text at 16 and a 67-byte call id at 529, which
    // ends at 596. Each replace swaps as many bytes as it inserts, so the size holds as long as
    // the texts fit their fields; zeros behind them serve as terminators.
    std::string body(596, '\0');
    body.replace(0, 16, Words({kRoom, sender, target, kind}));
    body.replace(16, action.size(), action);
    body.replace(529, callId.size(), callId);
    // The length counts the 8-byte header too: 8 + 596 = 604, or 0x025C. It is sent low byte first
    // as 5C 02, followed by the message code 0x104C as 4C 10 and four zero bytes.
    const std::uint32_t length = 8 + static_cast<std::uint32_t>(body.size());
    std::string message;
    message += static_cast<char>(length & 0xFF);
    message += static_cast<char>(length >> 8);
    message += static_cast<char>(0x4C);
    message += static_cast<char>(0x10);
    message += std::string(4, '\0');
    return message + body;
}

// Cuts a fixed-size field at its first zero byte. Without one, find returns npos and the whole
// field comes back, so an unterminated text shows up as too long. An offset beyond the body
// throws.
std::string TextOf(const std::string& body, std::size_t offset, std::size_t size)
{
    const std::string field = body.substr(offset, size);
    return field.substr(0, field.find('\0'));
}

// Adds the resource pack and the room's media servers to the entry fixture. A test calls EnterRoom
// first, since the other helpers use the frame and the room without checking them, then sets
// statuses, sends calls through the server and reads the outcome from the server's log, the
// private pane or the media manager.
class RoomMediaTest : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        const std::string run = ORMA_RUN_DIR;
        ASSERT_TRUE(Res_InitializeConfigfile(plat::Utf8ToUtf16(run + "/resource/config.db").c_str(),
                                             plat::Utf8ToUtf16(run + "/resource").c_str()));
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    // Undoes the set-up in reverse: the main window registered by EnterRoom is cleared before the
    // base fixture's teardown, and the pack is released last.
    void TearDown() override
    {
        plat::ui::SetMainWnd(nullptr);
        RoomEntryTest::TearDown();
        Res_UnInitializeResMrg();
    }

    // Enters room 3001 with its media servers at `relayPort` (both lines); the frame is the
    // application's main window, as start-up names it.
    void EnterRoom(std::vector<std::string> overrides, std::uint16_t relayPort)
    {
        const std::string servers =
            "xx127.0.0.1:" + std::to_string(relayPort) + ";yy127.0.0.1:" + std::to_string(relayPort);
        overrides.push_back("room 3001/video=" + servers);
        overrides.push_back("room 3001/audio=" + servers);
        // The overrides have to be complete before this call hands them over, and the frame is
        // registered as main window only afterwards.
        Start(overrides);
        plat::ui::SetMainWnd(m_frame.get());
        CClientApplication::GetInstance()->OwnUser()->nettype = 0;
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        // The entry's own microphone request has had its answer.
        const std::string granted = "mic user=1001 status=";
        // The granted status is taken from the server's log instead of being assumed. Once the
        // client shows the same value, the entry's own news has been applied and cannot arrive
        // late and overwrite a status that a test sets next.
        ASSERT_TRUE(Wait([&] { return m_server->Log().find(granted) != std::string::npos; }));
        const std::string log = m_server->Log();
        // stoul stops at the first character that is not a digit, so the rest of the log behind
        // the number does no harm. The search finds the first grant in the log, which is the
        // entry's.
        const auto status = static_cast<std::uint32_t>(std::stoul(log.substr(log.find(granted) + granted.size())));
        ASSERT_TRUE(Wait([&] { return Room() && Room()->GetUserStatus(1001) == status; }));
        ASSERT_TRUE(Wait([&] { return Room() && Room()->GetUser(2002); }));
    }
    // Returns null when there is no room manager, which is why the waits during entry test the
    // result before using it.
    static CClientRoomObject* Room()
    {
        CClientRoomManager* manager = CClientApplication::GetInstance()->RoomManager();
        return manager ? manager->Room() : nullptr;
    }
    // The server tells the room that the member's microphone is now `status`.
    void SetOwnStatus(std::uint32_t status)
    {
        ASSERT_TRUE(m_server->Control("event room mic event=3001 user=1001 status=" + std::to_string(status)));
        ASSERT_TRUE(Wait([&] {
            // The impossible start value and the check of the return code keep a failed query from
            // passing as a match, which matters most when the expected status is 0.
            std::uint32_t s = 0xFFFFFFFF;
            return Room()->QueryUserStatus(1001, &s) == 0 && s == status;
        }));
    }
    // The call goes through the server's control channel as hex and is always addressed to the own
    // user. The tests use kind 1 for a request and kind 3 for a later signal in the call.
    void SendCall(std::uint32_t sender, std::uint32_t kind, const std::string& action, const std::string& callId)
    {
        ASSERT_TRUE(m_server->Control("send room " + Hex(CallMessage(sender, kOwnId, kind, action, callId))));
    }
    CChatOutputPane& PrivatePane() { return *Inside(*m_frame).RoomWindow()->ChatWindow()->GetPrivatePane(); }
    std::string PrivateText() { return chattest::PaneBody(PrivatePane()).text; }
    // Looks for a piece of text anywhere in the pane, so an older line matches as well. Tests that
    // expect the same wording twice reset the pane in between.
    bool WaitPrivateText(const std::string& needle)
    {
        return Wait([&] { return PrivateText().find(needle) != std::string::npos; }, 30000);
    }

    // Opens the microphone menu with a click on its button and chooses the item at `index` with
    // the keys; `publicChecked` gets whether "上公麦" was checked while the menu was up. A fatal
    // failure when no menu opened (the caller's ASSERT_NO_FATAL_FAILURE ends the test there).
    void ChooseMicItem(int index, bool* publicChecked = nullptr)
    {
        CWndRoomControl& bar = Inside(*m_frame).RoomWindow()->RoomControl();
        const HMENU menu = bar.MicMenu().GetSafeHmenu();
        QWidget* button = plat::ui::WidgetForWindow(GetDlgItem(bar.GetSafeHwnd(), CWndRoomControl::kMicButton));
        ASSERT_NE(button, nullptr);
        // Runs while the menu is open, which is the moment the check mark must be read. The ASSERT
        // in here leaves only this lambda, not the test.
        const auto choose = [&](HWND window) {
            if (publicChecked)
                *publicChecked = (GetMenuState(menu, CWndRoomControl::kItemPublicMic, MF_BYCOMMAND) & MF_CHECKED) != 0;
            QWidget* w = plat::ui::WidgetForWindow(window);
            ASSERT_NE(w, nullptr);
            // The first Down selects the item at 0, so index + 1 presses are needed: the leave
            // item at 3 takes four.
            for (int i = 0; i <= index; ++i) QTest::keyClick(w, Qt::Key_Down);
            QTest::keyClick(w, Qt::Key_Return);
        };
        ASSERT_TRUE(testsupport::PressIntoMenu(
            [&] { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }, choose))
            << "the microphone button opened no menu";
    }
};

// Positions in the open menu, counted for the arrow keys. They are not command ids such as
// kItemPublicMic and must follow the menu if its order changes.
constexpr int kPublicItem = 0;
constexpr int kLeaveItem = 3;

TEST_F(RoomMediaTest, TheMicrophoneMenuTakesAndLeavesThePublicMicrophone)
{
    mediatest::RelayProcess relay({});
    ASSERT_GT(relay.Port(), 0);
    EnterRoom({}, relay.Port());
    // Three minutes are the 180000 milliseconds advanced further down, so exactly one snapshot
    // falls due there.
    CClientApplication::GetInstance()->Settings().snapshotIntervalMinutes = 3;
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    own->level = 2;  // right 11, no right 57; the room allows the free microphone (0x2000)
    // Entering has already sent a microphone request of its own, so later counts are relative to
    // this number.
    const std::size_t before = Bodies(0x102B).size();

    // Set to the wrong answer so that the check below passes only if the menu's state was really
    // read.
    bool checked = true;
    ASSERT_NO_FATAL_FAILURE(ChooseMicItem(kPublicItem, &checked));
    EXPECT_FALSE(checked);
    ASSERT_TRUE(WaitBodies(0x102B, before + 1)) << m_server->Log();
    EXPECT_EQ(Bodies(0x102B).back(), Words({kRoom, kOwnId, 1}));
    // The server's answer and its news to the room set the status; the snapshot timer runs.
    ASSERT_TRUE(Wait([&] { return Room()->GetUserStatus(1001) == 1; })) << m_server->Log();
    // Timers recorded earlier are dropped so that the count of one below covers only the advanced
    // interval.
    m_frame->timers.clear();
    Advance(180000);
    EXPECT_EQ(std::count(m_frame->timers.begin(), m_frame->timers.end(), kTimerPictureUpload), 1);

    // Again: the menu shows the seat, the bar says so, nothing goes out.
    ASSERT_TRUE(chattest::ResetPane(PrivatePane()));
    ASSERT_NO_FATAL_FAILURE(ChooseMicItem(kPublicItem, &checked));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(WaitPrivateText("您已经在公麦上了!"));
    // Leaving needs no right; a member without right 11 is refused the seat.
    own->level = 77;
    ASSERT_NO_FATAL_FAILURE(ChooseMicItem(kLeaveItem));
    ASSERT_TRUE(WaitBodies(0x102B, before + 2)) << m_server->Log();
    EXPECT_EQ(Bodies(0x102B).back(), Words({kRoom, kOwnId, 0})) << Hex(Bodies(0x102B).back()) << m_server->Log();
    // The seat must be given up on the client before the next try, or the bar would answer that
    // the member already holds it instead of refusing for the missing right.
    ASSERT_TRUE(Wait([&] { return Room()->GetUserStatus(1001) == 0; }));
    ASSERT_NO_FATAL_FAILURE(ChooseMicItem(kPublicItem));
    EXPECT_TRUE(WaitPrivateText("对不起,您没有权限!"));
    // Without the free microphone and without right 57 the room refuses it.
    own->level = 2;
    // Changes only the client's copy of the room flags. With level 2 the member still has right
    // 11, so the refusal now comes from the room's rule and not from the right.
    Room()->flags &= ~kRoomFlagFreeMic;
    ASSERT_NO_FATAL_FAILURE(ChooseMicItem(kPublicItem));
    EXPECT_TRUE(WaitPrivateText("房间当前禁止上麦，请与导播或管理员联系!"));
    Inside(*m_frame).SetMicState(5);
    plat::ui::PumpMessages();
    // Only two requests left the client in the whole test, the one taking the seat and the one
    // leaving it; the repeated choice, both refusals and the state 5 added none.
    EXPECT_EQ(Bodies(0x102B).size(), before + 2);
}

TEST_F(RoomMediaTest, ThreeHeldSeatsRefuseThePublicMicrophone)
{
    mediatest::RelayProcess relay({});
    EnterRoom({"member 2002/status=0x1", "member 2003/status=0x1"}, relay.Port());
    CClientApplication::GetInstance()->OwnUser()->level = 2;
    // Taken before the attempt because the entry decides this value; equality at the end shows
    // that the refused request did not touch the member's status.
    const std::uint32_t status = Room()->GetUserStatus(1001);
    ASSERT_NO_FATAL_FAILURE(ChooseMicItem(kPublicItem));
    ASSERT_TRUE(Wait([&] { return !m_frame->opFailures.empty(); })) << m_server->Log();
    EXPECT_EQ(HIWORD(m_frame->opFailures[0].first), 3);
    EXPECT_EQ(m_frame->opFailures[0].second, 0x800F);
    EXPECT_EQ(Room()->GetUserStatus(1001), status);
}

// An incoming request from Mike (2002, a configured member of the room) by the member's own
// microphone and Mike's level.
struct CallCase {
    const char* name;
    std::uint32_t ownStatus;
    int callerLevel;
    // Accept and Refuse expect exactly one 0x104D answer; Invite expects a line in the private
    // pane and no answer yet.
    enum { Accept, Refuse, Invite } outcome;
    std::string callId = "0123456789ABCDEF0123456789ABCDEF";
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failures instead of its raw bytes.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class IncomingCalls : public RoomMediaTest, public ::testing::WithParamInterface<CallCase> { };

TEST_P(IncomingCalls, AreAcceptedRefusedOrShownAsAnInvitation)
{
    const CallCase& cc = GetParam();
    mediatest::RelayProcess relay({});
    ASSERT_GT(relay.Port(), 0);
    EnterRoom({"member 2002/level=" + std::to_string(cc.callerLevel)}, relay.Port());
    SetOwnStatus(cc.ownStatus);
    // A caller who is not in the room gets no answer at all.
    SendCall(2999, 1, "2", "ABSENT");
    // Sent after the absent caller's request. A single answer carrying this call id therefore
    // shows that the earlier request was passed over and not merely slow.
    SendCall(2002, 1, "2", cc.callId);
    CClientMediaManager* media = Inside(*m_frame).MediaManager();
    ASSERT_NE(media, nullptr);
    if (cc.outcome == CallCase::Invite) {
        ASSERT_TRUE(WaitPrivateText("Mike[2002]请求与你进行视频连接，接受 或者 拒绝")) << PrivateText();
        const std::string html = chattest::PaneBody(PrivatePane()).html;
        // The sequence number is 0 because the forwarded message carries none. Searching the HTML
        // is needed since the pane's text shows only the words of the links.
        EXPECT_NE(html.find("VCX://callid:0123456789ABCDEF0123456789ABCDEF;seq:0;caller:2002;callee:1001;vcbid:3001;"
                            "action:1;mediatype:2;host:0;port:0;refuse;"),
                  std::string::npos)
            << html;
        // Until a link is clicked nothing is decided: no media go to the caller and the server has
        // no answer.
        EXPECT_EQ(media->SendSetSize(), 0u);
        EXPECT_TRUE(Bodies(0x104D).empty());
        return;
    }
    ASSERT_TRUE(WaitBodies(0x104D, 1)) << m_server->Log();
    const auto answers = Bodies(0x104D);
    ASSERT_EQ(answers.size(), 1u);
    const std::string& a = answers[0];
    // An answer is a result word, 0 or 0x8014, followed by the request's layout, which shifts the
    // offsets by 4. Caller and callee keep their places from the request and are not swapped.
    EXPECT_EQ(a.substr(0, 4), Le32(cc.outcome == CallCase::Accept ? 0 : 0x8014));
    EXPECT_EQ(a.substr(4, 16), Words({kRoom, 2002, kOwnId, 1}));
    EXPECT_EQ(TextOf(a, 4 + 529, 67), cc.callId);
    if (cc.outcome == CallCase::Accept) {
        EXPECT_EQ(TextOf(a, 4 + 16, 513), "2/127.0.0.1:" + std::to_string(relay.Port()));
        EXPECT_EQ(media->SendSetSize(), 1u);
        // The caller ends the call: "2" stops the sending (stopping the microphone's capture
        // rests on the clock).
        LetSleepsPass();
        SendCall(2002, 3, "2", "0123456789ABCDEF0123456789ABCDEF");
        EXPECT_TRUE(Wait([&] { return media->SendSetSize() == 0; }));
    } else {
        EXPECT_EQ(TextOf(a, 4 + 16, 513), "2");
        EXPECT_EQ(media->SendSetSize(), 0u);
    }
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// and underscores. The last case has the status and level that would invite, but its id contains a
// quote and angle brackets, no link can be built, and the outcome turns into a refusal.
INSTANTIATE_TEST_SUITE_P(Frame, IncomingCalls,
                         ::testing::Values(CallCase{"public_mic_accepts", 0x1, 1, CallCase::Accept},
                                           CallCase{"private_mic_accepts", 0x100, 1, CallCase::Accept},
                                           CallCase{"no_mic_refuses", 0, 9, CallCase::Refuse},
                                           CallCase{"friend_mic_without_52_refuses", 0x200, 1, CallCase::Refuse},
                                           CallCase{"friend_mic_with_52_accepts", 0x200, 2, CallCase::Accept},
                                           CallCase{"friend_mic_with_52_and_68_invites", 0x400, 3, CallCase::Invite},
                                           // A call id that cannot travel in a link is answered at once.
                                           CallCase{"hostile_call_id_refused_instead_of_shown", 0x400, 3,
                                                    CallCase::Refuse, "A\"B><x"}),
                         [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST_F(RoomMediaTest, TheInvitationsLinksAnswerWhenClicked)
{
    mediatest::RelayProcess relay({});
    EnterRoom({"member 2002/level=3"}, relay.Port());
    SetOwnStatus(0x400);
    const HWND view = PrivatePane().View().GetBrowserWindow();
    struct Click {
        const char* callId;
        const char* link;  // which of the two links
        std::uint32_t result;
    };
    // The order matters: accepting first puts the caller into the send set, so the later refusal
    // can be seen to leave that set at one.
    const Click clicks[] = {{"FIRST", "接受", 0}, {"SECOND", "拒绝", 0x8014}};
    std::size_t answered = 0;
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.link);
        // Both invitations have the same wording, so without a reset the second wait would succeed
        // on the first one's text.
        ASSERT_TRUE(chattest::ResetPane(PrivatePane()));
        SendCall(2002, 1, "2", c.callId);
        ASSERT_TRUE(WaitPrivateText("Mike[2002]请求与你进行视频连接")) << PrivateText();
        // The link's position is measured next, so the page has to finish its layout first or the
        // click could land beside it.
        ASSERT_TRUE(chattest::WaitIdle(PrivatePane()));
        // Picks the link by its exact text and takes the last match, which is the newest
        // invitation if several are on the page.
        const std::string element = std::string("Array.from(document.querySelectorAll('a')).filter(function(a){return "
                                                "a.textContent=='") +
                                    c.link + "';}).pop()";
        const QPoint p = chattest::PointOf(view, element);
        ASSERT_GE(p.x(), 0);
        chattest::Click(view, p);
        ASSERT_TRUE(WaitBodies(0x104D, ++answered)) << m_server->Log();
        const std::string a = Bodies(0x104D).back();
        EXPECT_EQ(a.substr(0, 4), Le32(c.result));
        EXPECT_EQ(TextOf(a, 4 + 529, 67), c.callId);
        EXPECT_EQ(a.substr(4, 16), Words({kRoom, 2002, kOwnId, 1}));
        // An accepted call is told in the pane and its media go to Mike; a refused one changes
        // nothing.
        if (c.result == 0) {
            EXPECT_TRUE(WaitPrivateText("你接受了用户(2002)的视频连接请求.")) << PrivateText();
        }
        EXPECT_EQ(Inside(*m_frame).MediaManager()->SendSetSize(), 1u);
    }
}

TEST_F(RoomMediaTest, RequestsGoToOthersOnlyAndSignalsCarryTheirCode)
{
    mediatest::RelayProcess relay({});
    EnterRoom({}, relay.Port());
    Inside(*m_frame).RequestVideoCall(kOwnId, kRoom);
    Inside(*m_frame).RequestVideoCall(0, kRoom);
    Inside(*m_frame).RequestVideoCall(2002, kRoom);
    // A signal carries its own code as its text: one other than the request's "2" shows it.
    Inside(*m_frame).SendVideoCallSignal(2002, kRoom, 7);
    Inside(*m_frame).SendVideoCallSignal(2002, kRoom, 2);
    ASSERT_TRUE(WaitBodies(0x104C, 3)) << m_server->Log();
    const auto requests = Bodies(0x104C);
    // The calls to the own id and to 0 were made first, so had they sent anything it would show
    // here as extra or wrongly ordered messages.
    ASSERT_EQ(requests.size(), 3u);
    const std::uint32_t kinds[] = {1, 3, 3};
    const char* const texts[] = {"2", "7", "2"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string& r = requests[i];
        EXPECT_EQ(r.substr(0, 16), Words({kRoom, kOwnId, 2002, kinds[i]}));
        EXPECT_EQ(TextOf(r, 16, 513), texts[i]);
        // The client makes up the call id itself: 32 upper-case hex digits, exactly the longest id
        // that a call link accepts.
        const std::string id = TextOf(r, 529, 67);
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    }
}

TEST_F(RoomMediaTest, NewMediaServersForTheOpenRoomMoveTheTraffic)
{
    // Separate logs show which relay the traffic reaches, since both run at the same address and
    // differ only by port.
    const std::string log1 = mediatest::TempPath("relay1.log"), log2 = mediatest::TempPath("relay2.log");
    mediatest::RelayProcess first({"--log", log1}), second({"--log", log2});
    ASSERT_GT(first.Port(), 0);
    ASSERT_GT(second.Port(), 0);
    EnterRoom({}, first.Port());
    SetOwnStatus(0x1);
    SendCall(2002, 1, "2", "MOVE");
    ASSERT_TRUE(WaitBodies(0x104D, 1)) << m_server->Log();
    CClientMediaManager* media = Inside(*m_frame).MediaManager();
    // Traffic must have reached the first relay before the servers change; otherwise the test
    // would show a first connection and not a move.
    ASSERT_TRUE(Wait([&] { return mediatest::ReadFile(log1).find("cmd code=") != std::string::npos; }));

    auto servers = [](int port) {
        const std::string s = "xx127.0.0.1:" + std::to_string(port) + ";yy127.0.0.1:" + std::to_string(port);
        return "video=" + s + " audio=" + s;
    };
    // Another room's servers change nothing.
    ASSERT_TRUE(m_server->Control("event room servers event=3002 " + servers(second.Port())));
    // The room object takes the port even from this event, which serves as the sign that the event
    // was handled. After the pump the manager must still point at the first relay.
    ASSERT_TRUE(Wait([&] { return Room()->VideoServers().port1 == second.Port(); }));
    plat::ui::PumpMessages();
    EXPECT_EQ(media->VideoServer().port, first.Port());
    ASSERT_TRUE(m_server->Control("event room servers event=3001 " + servers(second.Port())));
    ASSERT_TRUE(Wait([&] { return media->VideoServer().port == second.Port(); }));
    EXPECT_EQ(media->AudioServer().port, second.Port());
    // The new port in the manager is not enough: commands arriving in the second log prove that
    // the connection itself moved.
    EXPECT_TRUE(Wait([&] { return mediatest::ReadFile(log2).find("cmd code=") != std::string::npos; }))
        << mediatest::ReadFile(log2);
}

TEST_F(RoomMediaTest, TheMediaSettingsReachTheManager)
{
    mediatest::RelayProcess relay({});
    EnterRoom({}, relay.Port());
    CClientMediaManager* media = Inside(*m_frame).MediaManager();
    ASSERT_NE(media, nullptr);
    // Pairs a frame message with the settings byte it makes the frame pass on and the manager's
    // getter that shows the effect, through member pointers so that one loop covers them.
    struct Case {
        UINT message;
        BYTE ClientSettingsBlock::*setting;
        bool (CClientMediaManager::*read)() const;
    };
    const Case cases[] = {
        {WM_MEDIASET_CLOSED, &ClientSettingsBlock::ownAudioSending, &CClientMediaManager::MicrophoneSending},
        {WM_CHAT_INPUT_7457, &ClientSettingsBlock::muteIncomingAudio, &CClientMediaManager::IncomingAudioMuted},
        {WM_CHAT_INPUT_7458, &ClientSettingsBlock::dropIncomingVideo, &CClientMediaManager::IncomingVideoOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The settings are global to the process, so the old value is put back below. The check in
        // between is an EXPECT, which does not leave the loop and so cannot skip the restore.
        const BYTE saved = g_clientSettings.*c.setting;
        // Going 1, 0, 1 forces a real change in both directions whatever the manager held before.
        for (const BYTE value : {BYTE{1}, BYTE{0}, BYTE{1}}) {
            g_clientSettings.*c.setting = value;
            m_frame->SendMessage(c.message, 0, 0);
            EXPECT_EQ((media->*c.read)(), value != 0);
        }
        g_clientSettings.*c.setting = saved;
    }
}

// A member enters with his microphone muted; letting it speak while he already holds the public
// microphone and sends to a caller makes his sound go out from then on.
TEST_F(RoomMediaTest, UnmutingWhileOnTheMicrophoneSendsTheOwnSound)
{
    // The microphone records a second of a tone from a prepared buffer, not a sound card.
    plat::WaveFileBackend device;
    // One second of sound: 22050 frames of two 16-bit channels, 4 bytes a frame, 88200 bytes in
    // all. Both channels get the same 1000 Hz sample with a peak of 8000.
    std::vector<std::uint8_t> tone(22050 * 4);
    for (std::size_t i = 0; i < 22050; ++i) {
        const auto s =
            static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2 * 3.14159265358979 * 1000.0 * i / 22050)));
        for (int c = 0; c < 2; ++c) std::memcpy(&tone[i * 4 + c * 2], &s, 2);
    }
    device.SetCaptureData(tone);
    // The backend is declared after the device and is therefore destroyed before it, so the device
    // outlives its use. It has to be in place before the room is entered.
    plat::ScopedAudioBackend useDevice(device);
    const std::string log = mediatest::TempPath("relay_unmute.log");
    mediatest::RelayProcess relay({"--log", log});
    EnterRoom({}, relay.Port());
    CWndMediaSet* pane = Inside(*m_frame).RoomWindow()->MediaSet();
    ASSERT_NE(pane, nullptr);
    CWnd* box = pane->GetDlgItem(CWndMediaSet::kMicrophoneMuteBox);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED) << "the room starts with the microphone muted";

    // On the public microphone, a member's call is accepted: the picture goes out, no sound.
    SetOwnStatus(0x1);
    SendCall(2002, 1, "2", "HEARME");
    ASSERT_TRUE(WaitBodies(0x104D, 1)) << m_server->Log();
    CClientMediaManager* media = Inside(*m_frame).MediaManager();
    ASSERT_EQ(media->SendSetSize(), 1u);
    // Looks for a relay log line with the member's ssrc and " pt=0 ". Each hit is cut at its line
    // end so that a payload type from another sender's line doesn't count, and the blank behind
    // 1001 keeps longer numbers out. A last line without a line break is taken to the end of the
    // text.
    const auto ownSound = [&] {
        const std::string text = mediatest::ReadFile(log);
        for (std::size_t at = text.find("media ssrc=1001 "); at != std::string::npos;
             at = text.find("media ssrc=1001 ", at + 1)) {
            const std::string line = text.substr(at, text.find('\n', at) - at);
            if (line.find(" pt=0 ") != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_FALSE(ownSound()) << mediatest::ReadFile(log);

    // The member clicks the mute box away.
    QWidget* widget = plat::ui::WidgetForWindow(box->GetSafeHwnd());
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    plat::ui::PumpMessages();
    ASSERT_EQ(box->SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(Wait(ownSound, 20000)) << "no sound of the member reaches the relay\n" << mediatest::ReadFile(log);
    LetSleepsPass();
}

TEST_F(RoomMediaTest, AnAcceptedCallRunsTheCameraWhenItIsOn)
{
    // The test program runs with the synthetic camera (ORMA_CAMERA, chosen once per process).
    mediatest::RelayProcess relay({});
    EnterRoom({}, relay.Port());
    CClientMediaManager* media = Inside(*m_frame).MediaManager();
    // The camera is opened as the own video window opens it; it runs only for a call.
    ASSERT_TRUE(media->StartVideoCapture());
    ASSERT_TRUE(media->CaptureBuilt());
    ASSERT_TRUE(media->CameraOn());
    // Opening the camera only prepares it; this check before the call makes the running state at
    // the end attributable to the accepted call.
    EXPECT_FALSE(media->Capture()->IsRunning());
    SetOwnStatus(0x1);
    SendCall(2002, 1, "2", "CAMERA");
    ASSERT_TRUE(WaitBodies(0x104D, 1)) << m_server->Log();
    EXPECT_EQ(media->SendSetSize(), 1u);
    EXPECT_TRUE(media->Capture()->IsRunning());
    LetSleepsPass();
}

}  // namespace
