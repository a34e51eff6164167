// A scripted room session end to end: the real connections, socket runtime and message layer
// against the fake room server, which builds every body from its own table of layouts and plays
// a script of room events once the client has asked for the three id lists.
#include "session_test_support.h"
#include "upload_folder_lock.h"

#include "platform/base/text.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/orma_tcp_client.h"
#include "session/room_object.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

namespace sessiontest {
namespace {

// Everything after `on 0x104a 3` waits for the client's three id-list requests.
const char* const kScript = R"(# the room's events, in order
on 0x104a 3
arrive event=1 user=2005 deco=7 level=2 userlevel=3 templevel=4 aux2=5 aux1=6 nick=Eve idiograph=hi%20there
arrive event=1 user=1001 nick=me
arrive event=1 user=2006 deco=1 level=1 nick=Zed
info event=5 user=2006 deco=9 level=10 aux1=11 aux2=12 templevel=13 userlevel=14
leave user=2003 event=2
mic event=3 user=2002 status=0x1
micreport event=4 w4=44 user=2005 status=0x1
micreply result=0 user=1001 status=0x1
micreply result=0x800F
props word1=9 name=大厅 text2=新的 notice=请文明聊天 short=s text4=fourth word2=21 flags=0x400
props word1=9 name=大厅 text2=新的 notice=请文明聊天 short=s text4=fourth word2=21 flags=0x400
props word1=9 name=小厅 text2=新的 notice=公告 short=s text4=4th owner=21 flags=0x4000
manager op=1 user=2005 key=4
manager op=0 user=2001
idlist event=6 index=0 count=2 ids=2001,2002
servers event=8 video=xxhostA:9001;yyhostB:9002 audio=zzhostC:70000;qqhostD:9004
chat event=10 kind=1 sender=2001 name=管理员 w44=1000 w48=3 text=你好 w1452=77
chat6 event=11 sender=2002 name=Mike t1=gift t2=rose a=1 b=2 c=3 text=送花
chat7 event=12 sender=2005 name=Eve w52=99 text=悄悄话
chat event=0xffffffff kind=1 sender=2001 text=dropped
chat event=13 kind=2 sender=2002 name=hex:4141414141414141414141414141414141414141414141414141414141414141 text=hex:ff41
horn event=14 w4=1 name=Bob w40=2 name2=Ann w76=3 w80=4 w84=5 text=喇叭
banner result=0 w4=5 text=big
banner result=9
siege result=0 user1=2001 user2=2002
words type=0x1034 size=28 w0=15 w1=1 w2=2 w3=3 w4=4 w5=5 w6=6
words type=0x1042 size=4 w0=0
words type=0x1042 size=4 w0=5
words type=0x1043 size=12 w0=1 w1=2 w2=3
money user=1001 money=100 gift=10
money user=2001 money=5 gift=5
hint text=hi money=5 gift=1
words type=0x1035 size=28 w0=1001 w1=7000 w2=200
words type=0x1045 size=40 w0=1 w1=2 w2=0x00030001 w3=0x00020007
muted user=2005
words type=0x107C size=12 w1=0 w2=2002
words type=0x107C size=12 w1=1 w2=2005
kick room=3 user=2002
words type=0x107F size=12 w1=1 w2=2004
words type=0x1081 size=12 w0=1 w1=2 w2=3
words type=0x1086 size=0
words type=0x108F size=604 w0=4 w150=5
call caller=1 sender=2001 target=1001 kind=1 action=hello callid=0123456789ABCDEF0123456789ABCDEF
answer result=0x8014 caller=1 sender=1001 target=2001 kind=3 action=no
mic event=16 user=1001 status=0
words type=0x108D size=24 w0=0
on 0x104f 1
words type=0x1050 size=24 w0=0xffffffff w1=9
on 0x104f 2
words type=0x1050 size=24 w0=17 w1=1 w2=2 w3=3 w4=4 w5=5
)";

// One expected post. An lParam of -1 stands for a pointer whose value cannot be known beforehand.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<std::uint8_t> Le(std::initializer_list<std::uint32_t> words) { return Words(words); }

struct RoomListRow {
    std::int32_t id;
    std::uint32_t status;
    std::u16string nickname;
};

// Called by ForEachUser for each listed member; the context is the caller's vector. A null user
// still gives a row, with id 0, so it would show in the row count.
void CollectRow(CRefPtr<CUserObject> user, std::uint32_t status, void* context)
{
    static_cast<std::vector<RoomListRow>*>(context)->push_back(
        {user ? user->userid : 0, status, user ? user->nickname : u""});
}

class RoomSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a literal.
        char tmpl[] = "/tmp/orma_room_script_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete on disk before a server opens it.
        std::ofstream(m_dir + "/script.txt") << kScript;
    }
    void TearDown() override
    {
        // The callback is static and outlives the room, so it is taken back here for the next
        // test.
        CClientRoomObject::SetAddUserToRoomList(nullptr);
        // Null when the test stopped before LoginAndEnter created the application.
        if (m_app) testsupport::ShutdownHoldingUploadLock(*m_app);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // Logs in as alice and enters room 3001 as the main frame would.
    void LoginAndEnter(FakeServer& server)
    {
        m_app = std::make_unique<CClientApplication>();
        ASSERT_TRUE(m_app->Init());
        m_app->SetReceiverWindow(m_rx.hwnd());
        m_app->OwnUser()->password = "secret";
        m_rx.onMessage = [this](const Received& r) {
            // A wParam of 0 means connected. The flag keeps a repeated result from sending a
            // second login.
            if (r.message == WM_NET_CONNECT_RESULT && r.wParam == 0 && !m_loginSent) {
                m_loginSent = true;
                m_app->InputMsg()->SendXmlLogin(0, u"alice", 0);
            }
        };
        ASSERT_TRUE(m_app->LoginConnection()->Connect(static_cast<std::uint16_t>(server.loginPort()), Loopback()));
        // Waits for either outcome, so a refused login ends the wait at once and the next line
        // reports it.
        ASSERT_TRUE(PumpUntil([&] { return !m_rx.Of(WM_LOGIN_REPLY).empty() || !m_rx.Of(WM_LOGIN_FAILED).empty(); }));
        ASSERT_EQ(m_rx.Of(WM_LOGIN_REPLY).size(), 1u);
        m_app->LoginConnection()->Close();

        // Drops what the login phase left, so the later checks see the room phase alone.
        m_rx.messages.clear();
        // Installed before Connect, so that the result cannot arrive while the old handler is
        // still in place.
        m_rx.onMessage = [this](const Received& r) {
            if (r.message == WM_NET_CONNECT_RESULT && r.wParam == 0 && !m_roomSent) {
                m_roomSent = true;
                m_app->RoomSession().state = kSessionStateLoggedIn;
                // An empty password is a valid text here; with a null pointer BuildLoginRoom gives
                // an empty document.
                m_app->InputMsg()->SendLoginRoom(u"MAC-1", 3001, u"");
            }
        };
        ASSERT_TRUE(m_app->RoomConnection()->Connect(static_cast<std::uint16_t>(server.roomPort()), Loopback()));
    }

    std::string m_dir;
    // Declared before the application and so destroyed after it, which keeps the receiving window
    // alive for as long as the application exists.
    Receiver m_rx;
    std::unique_ptr<CClientApplication> m_app;
    bool m_loginSent = false;
    bool m_roomSent = false;
};

TEST_F(RoomSession, ScriptedSessionUpdatesTheRoomAndPostsInOrder)
{
    // A local of the test body, so the server is gone before TearDown shuts the application down.
    FakeServer server({"room/script=" + m_dir + "/script.txt"});
    ASSERT_TRUE(server.ok());
    LoginAndEnter(server);
    // This post comes from the last script line before the wait for the first 0x104F request, so
    // the events above that line have been handled when it arrives.
    ASSERT_TRUE(PumpUntil([&] { return !m_rx.Of(WM_SERVER_RECORD_747A).empty(); }, 20000)) << server.Log();
    EXPECT_TRUE(server.LogLines("script-error").empty()) << server.Log();
    m_rx.onMessage = nullptr;

    // The three id-list requests, in order, after the entry reply.
    const auto requests = server.Received("room", 0x104A);
    ASSERT_EQ(requests.size(), 3u);
    // The body is room, own id and list kind, so the first request carries 3001, 1001, 3 behind
    // its 8 header bytes.
    const std::uint32_t kinds[] = {3, 6, 7};
    for (int i = 0; i < 3; ++i) {
        const auto& m = requests[static_cast<size_t>(i)];
        ASSERT_EQ(m.size(), 20u);
        EXPECT_EQ(m.substr(8), std::string(reinterpret_cast<const char*>(Le({3001, 1001, kinds[i]}).data()), 12));
    }

    // The exact sequence of what was posted to the receiver from the room login on. The kick
    // notice is sent, not posted: it is handled at once, ahead of posts still queued, so it has no
    // fixed place in this sequence and is checked on its own.
    std::vector<Received> got;
    // Turns true at the room login reply and stays so, which leaves out the connect result before
    // it.
    bool started = false;
    for (const auto& r : m_rx.messages) {
        started |= r.message == WM_ROOM_LOGIN_OK;
        if (started && r.message != WM_ROOM_DISCONNECTED) got.push_back(r);
    }
    ASSERT_EQ(m_rx.Of(WM_ROOM_DISCONNECTED).size(), 1u);
    EXPECT_EQ(m_rx.Of(WM_ROOM_DISCONNECTED)[0].wParam, 3u);
    EXPECT_EQ(m_rx.Of(WM_ROOM_DISCONNECTED)[0].record, Le({3, 0, 2002, 0}));
    // Several script lines post nothing: the own member's arrival, the chat whose event word is
    // 0xffffffff, and the money line for 2001. A failed operation has its number in the upper half
    // of wParam and the result in lParam. Room information gives the new flags and then the former
    // ones, so the repeated props line shows 0x400 twice and a title notice of 0. Money lines add
    // up: 100 and 10 lead to 5100 and 130, the hint's 5 and 1 to 5105 and 131, while 0x1035 sets
    // 7000 and 200 outright.
    const std::vector<Seen> expected = {
        {WM_ROOM_LOGIN_OK, 0, 0},
        {WM_ROOM_ENTERED, 3001, 0},
        {WM_ROOM_EVENT_740D, 0, 0},  // the empty page that ends the user list
        {WM_USER_ENTER_ROOM, 1, 2005},
        {WM_USER_ENTER_ROOM, 1, 2006},
        {WM_USER_INFO_UPDATED, 5, 2006},
        {WM_ROOM_DISCONNECTED_005, 2, -1},
        {WM_MIC_STATE_CHANGED, 3, 2002},
        {WM_MIC_STATE_CHANGED, 4, 2005},
        {WM_USER_ACTION_REPORT, 1, -1},
        {WM_ROOM_OP_FAILED, 3u << 16, 0x800F},
        {WM_ROOM_INFO_CHANGED, 0x400, 0x2800},
        {WM_ROOM_TITLE_NOTICE, 0x2, 0},
        {WM_ROOM_INFO_CHANGED, 0x400, 0x400},
        {WM_ROOM_TITLE_NOTICE, 0, 0},
        {WM_ROOM_INFO_CHANGED, 0x4000, 0x400},
        {WM_ROOM_TITLE_NOTICE, 0x19, 0},
        {WM_USER_ADDED_TO_LIST, 0, -1},
        {WM_USER_ADDED_TO_LIST, 0, -1},
        {WM_RELOAD_USER_MGR_LISTS, 0, 0},  // the id list changed the room's lists
        {WM_MEDIA_SERVERS_CHANGED, 8, 0},
        {WM_ROOM_CHAT_MESSAGE, 10, -1},
        {WM_ROOM_CHAT_MESSAGE, 11, -1},
        {WM_ROOM_CHAT_MESSAGE, 12, -1},
        {WM_ROOM_CHAT_MESSAGE, 13, -1},
        {WM_HORN_MESSAGE, 14, -1},
        {WM_BANNER_MESSAGE, 0, -1},
        {WM_ROOM_OP_FAILED, 12u << 16, 9},
        {WM_SIEGE_BANNER, 0, -1},
        {WM_USER_EVENT_LINE, 15, -1},
        {WM_VOTE_OK, 0, 0},
        {WM_VOTE_REFUSED, 0, 5},
        {WM_VOTE_RECEIVED, 0, -1},
        {WM_ROOM_USER_LIST_CHANGED, 5100, 130},
        {WM_SYSTEM_HINT_LINE, 0, -1},
        {WM_ROOM_USER_LIST_CHANGED, 5105, 131},
        {WM_ROOM_USER_LIST_CHANGED, 7000, 200},
        {WM_FIREWORKS_SENT, 1, 2},
        {WM_MUTED, 0, -1},
        {WM_RELOAD_USER_MGR_LISTS, 0, 0},  // a lifted mute without a manager
        {WM_MUTE_NOTICE, 0, -1},
        {WM_UNMUTE_NOTICE, 0, -1},
        {WM_SERVER_RECORD_7470, 0, -1},
        {WM_SERVER_RECORD_746B, 0, 0},
        {WM_SERVER_RECORD_7479, 0, -1},
        {WM_VIDEO_CALL_REQUEST, 1, -1},
        {WM_VIDEO_CALL_REQUEST, 3, -1},
        {WM_MIC_STATE_CHANGED, 16, 1001},
        {WM_SERVER_RECORD_747A, 2, 0},
    };
    // lParam -1: a heap record, checked below.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].wParam, expected[i].wParam);
        // For heap records the pointer is left alone here; the contents are compared further down.
        if (expected[i].lParam != -1) {
            EXPECT_EQ(got[i].lParam, expected[i].lParam);
        }
    }
    // Returns the post number n, from 0, of one message. The counter moves on matches alone, since
    // && stops at the first false operand. A missing post is recorded as a failure and an empty
    // record is returned, so the later checks still run.
    auto nth = [&](UINT message, size_t n = 0) -> const Received& {
        static const Received none{};
        size_t k = 0;
        for (const auto& r : got)
            if (r.message == message && k++ == n) return r;
        ADD_FAILURE() << "no message " << std::hex << message;
        return none;
    };

    // Records, byte for byte where they are bytes.
    EXPECT_EQ(nth(WM_USER_ACTION_REPORT).record, Le({4, 44, 2005, 1}));
    // From the script's op=1 user=2005 key=4: the operation leads, and user and key are the fourth
    // and fifth words.
    std::vector<std::uint8_t> managerAdd = Le({1, 0, 0, 2005, 4});
    EXPECT_EQ(nth(WM_USER_ADDED_TO_LIST, 0).record, managerAdd);
    EXPECT_EQ(nth(WM_USER_ADDED_TO_LIST, 1).record, Le({0, 0, 0, 2001, 0}));
    // The departure carries the member as the room knew him: 2003 entered hidden.
    const Received& left = nth(WM_ROOM_DISCONNECTED_005);
    EXPECT_EQ(left.departedId, 2003);
    EXPECT_TRUE(left.departedKnown);
    EXPECT_EQ(left.departedNickname, u"访客");
    EXPECT_EQ(left.departedHidden, 1);
    // The script sends 15, 1, 2, 3, 4, 5, 6; the last two words change places in the record.
    EXPECT_EQ(nth(WM_USER_EVENT_LINE).record, Le({15, 1, 2, 3, 4, 6, 5}));
    // Sent as 1, 2, 3: the record gets a leading 0 and has the first two words swapped.
    EXPECT_EQ(nth(WM_VOTE_RECEIVED).record, Le({0, 2, 1, 3}));
    EXPECT_EQ(nth(WM_MUTED).record, Le({0, 0, 2005}));
    EXPECT_EQ(nth(WM_MUTE_NOTICE).record, Le({0, 1, 2005}));
    EXPECT_EQ(nth(WM_UNMUTE_NOTICE).record, Le({0, 1, 2004}));
    EXPECT_EQ(nth(WM_SERVER_RECORD_7470).record, Le({1, 2, 3}));
    std::vector<std::uint8_t> rec7479 = Words({4}, 604);
    // Word 150 of the script line lies at byte 150 * 4 = 600.
    rec7479[600] = 5;
    EXPECT_EQ(nth(WM_SERVER_RECORD_7479).record, rec7479);
    std::vector<std::uint8_t> banner = Words({0, 5}, 848);
    std::memcpy(banner.data() + 8, "big", 3);
    EXPECT_EQ(nth(WM_BANNER_MESSAGE).record, banner);
    std::vector<std::uint8_t> siege = Words({0, 2001}, 92);
    // The second member sits at byte 40. 2002 is 0x07D2, stored low byte first.
    siege[40] = 0xD2, siege[41] = 0x07;  // 2002
    EXPECT_EQ(nth(WM_SIEGE_BANNER).record, siege);
    const auto& hint = nth(WM_SYSTEM_HINT_LINE).record;
    ASSERT_EQ(hint.size(), 152u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hint.data() + 4), 3), std::string("hi\0", 3));
    // These two read the low byte of a word, which is enough for values below 256.
    EXPECT_EQ(hint[144], 5);
    EXPECT_EQ(hint[148], 1);

    const RoomChatRecord& c1 = nth(WM_ROOM_CHAT_MESSAGE, 0).chat;
    EXPECT_EQ(c1.word1452, 77u);
    EXPECT_EQ(c1.senderId, 2001u);
    EXPECT_EQ(c1.word48, 3u);
    EXPECT_EQ(c1.kind, 1u);
    EXPECT_EQ(c1.word44, 1000u);
    EXPECT_EQ(c1.name, u"管理员");
    EXPECT_EQ(c1.eventWord, 10u);
    EXPECT_EQ(c1.text, u"你好");
    // Kind 1 carries no gift texts, so the fields of kind 6 must stay empty. The same holds in the
    // other direction for kind 7 below.
    EXPECT_TRUE(c1.kind6Text1.empty());
    const RoomChatRecord& c6 = nth(WM_ROOM_CHAT_MESSAGE, 1).chat;
    EXPECT_EQ(c6.kind, 6u);
    EXPECT_EQ(c6.kind6Words[0], 1u);
    EXPECT_EQ(c6.kind6Words[2], 3u);
    EXPECT_EQ(c6.kind6Text1, u"gift");
    EXPECT_EQ(c6.kind6Text2, u"rose");
    EXPECT_EQ(c6.text, u"送花");
    const RoomChatRecord& c7 = nth(WM_ROOM_CHAT_MESSAGE, 2).chat;
    EXPECT_EQ(c7.kind, 7u);
    EXPECT_EQ(c7.kind7Word, 99u);
    EXPECT_EQ(c7.text, u"悄悄话");
    EXPECT_EQ(c7.kind6Words[0], 0u);
    EXPECT_TRUE(c7.kind6Text2.empty());
    // A name that fills its field without a zero stops at the field; bad UTF-8 is replaced.
    const RoomChatRecord& bad = nth(WM_ROOM_CHAT_MESSAGE, 3).chat;
    EXPECT_EQ(bad.name, std::u16string(32, u'A'));
    EXPECT_EQ(bad.text, u"\uFFFDA");

    const HornRecord& horn = nth(WM_HORN_MESSAGE).horn;
    EXPECT_EQ(horn.eventWord, 14u);
    EXPECT_EQ(horn.word4, 1u);
    EXPECT_EQ(horn.word40, 2u);
    EXPECT_EQ(horn.word76, 3u);
    EXPECT_EQ(horn.word80, 4u);
    EXPECT_EQ(horn.word84, 5u);
    EXPECT_EQ(horn.name, u"Bob");
    EXPECT_EQ(horn.text, u"喇叭");
    EXPECT_EQ(horn.name2, u"Ann");

    const auto& call = nth(WM_VIDEO_CALL_REQUEST, 0).record;
    ASSERT_EQ(call.size(), 580u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.data())), "0123456789ABCDEF0123456789ABCDEF");
    // The record is laid out differently from the message: the call id comes first, then caller,
    // sender and target from byte 40, the action at 52, and the kind behind it at 568.
    EXPECT_EQ(std::vector<std::uint8_t>(call.begin() + 40, call.begin() + 52), Le({1, 2001, 1001}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.data() + 52)), "hello");
    EXPECT_EQ(call[568], 1);

    // The room record.
    CClientRoomObject* room = m_app->RoomManager()->Room();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->roomid, 3001u);
    EXPECT_EQ(room->roomstage, 2u);
    EXPECT_EQ(room->enterword, 7u);
    EXPECT_EQ(room->roomword1, 9u);
    EXPECT_EQ(room->roomword2, 21u);
    EXPECT_EQ(room->roomword3, 12u);
    EXPECT_EQ(room->flags, 0x4000u);
    EXPECT_EQ(room->name, u"小厅");
    // The props lines replace the texts whole, so the values here are those of the last one.
    EXPECT_EQ(room->text2, u"新的");
    EXPECT_EQ(room->notice, u"公告");
    EXPECT_EQ(room->text4, u"4th");
    EXPECT_EQ(room->shorttext, u"s");
    EXPECT_EQ(room->idlisttext[1], u"2001,2002");
    EXPECT_EQ(room->idlisttext[5], u"2001,2003");
    EXPECT_EQ(room->IdSet(4), (std::set<std::int32_t>{2001, 2003}));
    EXPECT_EQ(room->IdSet(5), (std::set<std::int32_t>{2001}));
    EXPECT_EQ(room->IdSet(6), (std::set<std::int32_t>{}));            // 2002 lifted, 2005 muted then lifted
    EXPECT_EQ(room->IdSet(7), (std::set<std::int32_t>{2002, 2005}));  // 2002 kicked, 2004 lifted
    // The room's managers at the pack's managed levels: 2001 (4) removed, 2005 added at 4, 2002 at 5.
    EXPECT_FALSE(room->IsInManagerList(4, 2001));
    EXPECT_TRUE(room->IsInManagerList(4, 2005));
    EXPECT_TRUE(room->IsInManagerList(5, 2002));
    // The first two characters of a scripted address are not part of the host: xxhostA:9001 gives
    // hostA and 9001.
    EXPECT_EQ(room->VideoServers().host1, "hostA");
    EXPECT_EQ(room->VideoServers().port1, 9001u);
    EXPECT_EQ(room->VideoServers().host2, "hostB");
    EXPECT_EQ(room->VideoServers().port2, 9002u);
    // The audio entry with port 70000 is ignored: line 1 keeps the entry reply's address.
    EXPECT_EQ(room->AudioServers().host1, "ahost1");
    EXPECT_EQ(room->AudioServers().port1, 8001u);
    EXPECT_EQ(room->AudioServers().host2, "hostD");
    EXPECT_EQ(room->AudioServers().port2, 9004u);
    // Seats: 2001 from the page, 2002 and 2005 from the microphone changes; the own member found
    // the row full.
    EXPECT_EQ(room->Seats()[0], 2001u);
    EXPECT_EQ(room->Seats()[1], 0u);  // 2002 was kicked
    EXPECT_EQ(room->Seats()[2], 2005u);
    EXPECT_EQ(room->GetUserStatus(1001), 0u);
    EXPECT_EQ(room->GetUserStatus(2005), 1u);

    std::vector<RoomListRow> rows;
    // Set just before the walk, as ForEachUser hands its members to this callback.
    CClientRoomObject::SetAddUserToRoomList(CollectRow);
    room->ForEachUser(&rows);
    // The rows are expected in ascending id order, not by arrival: 2005 arrived before 1001 in the
    // script but is listed after it. 2002 was kicked and 2003 left, so neither appears.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, 1001);
    EXPECT_EQ(rows[1].id, 2001);
    EXPECT_EQ(rows[1].status, 1u);
    EXPECT_EQ(rows[1].nickname, u"管理员");
    EXPECT_EQ(rows[2].id, 2005);
    EXPECT_EQ(rows[3].id, 2006);

    // The user manager: present members only, with their levels; the arrival's idiograph.
    CClientUserManager* users = m_app->UserManager();
    EXPECT_EQ(users->GetUserCount(), 4);
    EXPECT_FALSE(users->FindUser(2002));
    EXPECT_FALSE(users->FindUser(2003));
    const CRefPtr<CUserObject> admin = users->FindUser(2001);
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->level, 5);
    EXPECT_EQ(admin->userlevel, 6);
    EXPECT_EQ(admin->templevel, 1);
    EXPECT_EQ(admin->auxlevel1, 2);
    EXPECT_EQ(admin->auxlevel2, 3);
    EXPECT_EQ(admin->decocolor, 0xff00);
    // Manager and room must hold the same object, not two equal copies, so that a change made
    // through one is seen through the other.
    EXPECT_EQ(admin.Get(), room->GetUser(2001).Get());
    const CRefPtr<CUserObject> eve = users->FindUser(2005);
    ASSERT_TRUE(eve);
    EXPECT_EQ(eve->nickname, u"Eve");
    EXPECT_EQ(eve->idiograph, u"hi there");
    EXPECT_EQ(eve->decocolor, 7);
    // The script names aux2=5 before aux1=6; a reader that swapped the two would be caught here.
    EXPECT_EQ(eve->auxlevel1, 6);
    EXPECT_EQ(eve->auxlevel2, 5);
    // The member information replaced the arrival's levels and colour.
    const CRefPtr<CUserObject> zed = users->FindUser(2006);
    ASSERT_TRUE(zed);
    EXPECT_EQ(zed->decocolor, 9);
    EXPECT_EQ(zed->level, 10);
    // The level of 1 from the arrival moved here when the member information set the level to 10.
    EXPECT_EQ(zed->lastlevel, 1);
    EXPECT_EQ(zed->auxlevel1, 11);
    EXPECT_EQ(zed->auxlevel2, 12);
    EXPECT_EQ(zed->templevel, 13);
    EXPECT_EQ(zed->userlevel, 14);

    // The daily notice answers the client's request and clears its pending flag, also when its
    // event word (-1) announces nothing.
    m_app->InputMsg()->SendMsg104F(3001, 1);
    EXPECT_TRUE(m_app->InputMsg()->Pending104F());
    m_app->InputMsg()->SendMsg104F(3001, 2);  // not sent while one is pending
    // The script answers the first request with event word 0xffffffff. That clears the flag
    // without a post, so the wait has to look at the flag and not at the messages.
    ASSERT_TRUE(PumpUntil([&] { return !m_app->InputMsg()->Pending104F(); }));
    EXPECT_TRUE(m_rx.Of(WM_DAILY_NOTICE).empty());
    m_app->InputMsg()->SendMsg104F(3001, 3);
    ASSERT_TRUE(PumpUntil([&] { return !m_rx.Of(WM_DAILY_NOTICE).empty(); }));
    EXPECT_FALSE(m_app->InputMsg()->Pending104F());
    // Three calls but two messages. Had the second call gone out, the script's wait for a second
    // request would have ended too early.
    EXPECT_EQ(server.Received("room", 0x104F).size(), 2u);
    EXPECT_EQ(m_rx.Of(WM_DAILY_NOTICE)[0].wParam, 17u);
    // The script sends 17, 1, 2, 3, 4, 5. The record has them in another order, with the event
    // word fifth.
    EXPECT_EQ(m_rx.Of(WM_DAILY_NOTICE)[0].record, Le({2, 3, 1, 4, 17, 5}));

    // The own record: ticket, levels, enter value, money and the fireworks counts.
    CUserObject* own = m_app->OwnUser();
    EXPECT_EQ(own->roomticket.size(), 67u);
    EXPECT_EQ(own->level, 4);
    EXPECT_EQ(own->lastlevel, 4);
    EXPECT_EQ(own->auxlevel1, 1);
    EXPECT_EQ(own->auxlevel2, 0);  // the siege named neither the own member
    EXPECT_EQ(own->entervalue, 42);
    // The figures of the 0x1035 line replace the earlier sums; adding them would have given 12105.
    EXPECT_EQ(own->money, 7000);
    EXPECT_EQ(own->giftmoney, 200);
    // Each word of the 0x1045 line packs a kind in its low half and a count in its high half:
    // 0x00030001 is three of kind 1, and 0x00020007 is two of kind 7.
    EXPECT_EQ(own->GetProtechnyCount(1), 3);
    EXPECT_EQ(own->GetProtechnyCount(7), 2);
}

}  // namespace
}  // namespace sessiontest
