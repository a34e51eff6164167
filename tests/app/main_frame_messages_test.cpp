// The main frame's message table: one row per number and receiver, in order; the session's
// message numbers and names (and the frame's other names for four of them) agree with it; where a
// record travels agrees with the session's own record list; and every record the frame owns is
// freed exactly once by the table's rule, whether the frame handles its message or is gone
// before it could (checked by ASan and LSan in the sanitizer build).
#include "app/frame_messages.h"

#include "platform/msg/msg.h"
#include "session/room_object.h"
#include "session/room_records.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using mainframe::FindMessage;
using mainframe::Handling;
using mainframe::kMessageTable;
using mainframe::MessageRow;
using mainframe::Receiver;
using mainframe::Record;
using mainframe::RecordIn;

TEST(MainFrameMessagesTest, RowsAreInOrderAndNoNumberIsGivenTwiceToOneReceiver)
{
    EXPECT_TRUE(mainframe::TableIsWellFormed());
    std::map<std::pair<UINT, Receiver>, int> seen;
    std::map<UINT, std::set<Receiver>> receivers;
    UINT last = 0;
    for (const MessageRow& r : kMessageTable) {
        EXPECT_GE(r.number, last) << r.name;
        last = r.number;
        const int times = ++seen[std::make_pair(r.number, r.receiver)];
        EXPECT_EQ(times, 1) << r.name << " twice for one receiver";
        receivers[r.number].insert(r.receiver);
        EXPECT_EQ(r.record == Record::None, r.recordIn == RecordIn::Neither) << r.name;
        EXPECT_STRNE(r.name, "");
        EXPECT_STRNE(r.from, "");
        EXPECT_STRNE(mainframe::HandlingDescription(r.handling), "");
    }
    // Only the two numbers that the frame passes on or answers with reach a second window.
    std::set<UINT> shared;
    for (const auto& [number, who] : receivers)
        if (who.size() > 1) shared.insert(number);
    EXPECT_EQ(shared, (std::set<UINT>{WM_AUTO_REPLY, WM_CHAT_WINDOW_CMD}));
    // A number another window owns never reaches the frame.
    for (UINT other :
         {0x040Du, 0x040Eu, 0x040Fu, 0x07ECu, 0x085Au, 0x2642u, 0x7402u, 0x7409u, 0x741Au, 0x7427u, 0x7460u, 0x7461u}) {
        EXPECT_EQ(FindMessage(other), nullptr) << std::hex << other;
        EXPECT_EQ(receivers[other].size(), 1u) << std::hex << other;
    }
    EXPECT_EQ(FindMessage(0x7461, Receiver::UiThread)->name, std::string("WM_WAKE_MODAL_LOOP"));
}

// Every number the session layer names, with the name it gives it.
struct SessionName {
    UINT number;
    const char* name;
};
#define ORMA_SESSION_NAME(constant)                                                                                    \
    SessionName { constant, #constant }
const SessionName kSessionNames[] = {
    ORMA_SESSION_NAME(WM_NET_CONNECT_RESULT),
    ORMA_SESSION_NAME(WM_ROOM_CONNECT_LOST),
    ORMA_SESSION_NAME(WM_LOGIN_REPLY),
    ORMA_SESSION_NAME(WM_LOGIN_FAILED),
    ORMA_SESSION_NAME(WM_ROOM_LOGIN_OK),
    ORMA_SESSION_NAME(WM_ROOM_OP_FAILED),
    ORMA_SESSION_NAME(WM_ROOM_RECONNECT_FAILED),
    ORMA_SESSION_NAME(WM_NICKNAME_EXISTS),
    ORMA_SESSION_NAME(WM_GIFT_NOTICE),
    ORMA_SESSION_NAME(WM_SYSTEM_MESSAGE),
    ORMA_SESSION_NAME(WM_SERVER_DELAY_REQUEST),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_745C),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_745F),
    ORMA_SESSION_NAME(WM_EGG_START),
    ORMA_SESSION_NAME(WM_EGG_QUOTA_FULL),
    ORMA_SESSION_NAME(WM_PICTURE_UPLOAD),
    ORMA_SESSION_NAME(WM_ROOM_USER_LIST_CHANGED),
    ORMA_SESSION_NAME(WM_PROP_RESULT),
    ORMA_SESSION_NAME(WM_USER_EVENT_LINE),
    ORMA_SESSION_NAME(WM_ROOM_INFO_CHANGED),
    ORMA_SESSION_NAME(WM_ROOM_EVENT_740D),
    ORMA_SESSION_NAME(WM_USER_ENTER_ROOM),
    ORMA_SESSION_NAME(WM_ROOM_DISCONNECTED),
    ORMA_SESSION_NAME(WM_ROOM_INFO_REPLY),
    ORMA_SESSION_NAME(WM_ROOM_ENTERED),
    ORMA_SESSION_NAME(WM_ROOM_CHAT_MESSAGE),
    ORMA_SESSION_NAME(WM_MIC_STATE_CHANGED),
    ORMA_SESSION_NAME(WM_USER_ADDED_TO_LIST),
    ORMA_SESSION_NAME(WM_VIDEO_CALL_REQUEST),
    ORMA_SESSION_NAME(WM_BALANCE_TOO_LOW),
    ORMA_SESSION_NAME(WM_ROOM_ENTER_REFUSED),
    ORMA_SESSION_NAME(WM_DAILY_NOTICE),
    ORMA_SESSION_NAME(WM_MEDIA_SERVERS_CHANGED),
    ORMA_SESSION_NAME(WM_FIREWORKS_SENT),
    ORMA_SESSION_NAME(WM_HORN_MESSAGE),
    ORMA_SESSION_NAME(WM_VOTE_OK),
    ORMA_SESSION_NAME(WM_VOTE_REFUSED),
    ORMA_SESSION_NAME(WM_VOTE_RECEIVED),
    ORMA_SESSION_NAME(WM_USER_INFO_UPDATED),
    ORMA_SESSION_NAME(WM_ROOM_DISCONNECTED_005),
    ORMA_SESSION_NAME(WM_BROADCAST_BANNED),
    ORMA_SESSION_NAME(WM_KICK_MUTE_REPORT),
    ORMA_SESSION_NAME(WM_BANNER_MESSAGE),
    ORMA_SESSION_NAME(WM_MUTED),
    ORMA_SESSION_NAME(WM_USER_LIST_UPDATE),
    ORMA_SESSION_NAME(WM_GIFT_EXCHANGE_RESULT),
    ORMA_SESSION_NAME(WM_SIEGE_BANNER),
    ORMA_SESSION_NAME(WM_ROOM_TITLE_NOTICE),
    ORMA_SESSION_NAME(WM_RESUME_PENDING_ROOM),
    ORMA_SESSION_NAME(WM_TREAT_COST),
    ORMA_SESSION_NAME(WM_SYSTEM_HINT_LINE),
    ORMA_SESSION_NAME(WM_MUTE_NOTICE),
    ORMA_SESSION_NAME(WM_UNMUTE_FAILED),
    ORMA_SESSION_NAME(WM_UNMUTE_NOTICE),
    ORMA_SESSION_NAME(WM_UNKICK_RESULT),
    ORMA_SESSION_NAME(WM_RELOAD_USER_MGR_LISTS),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_746B),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_746C),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_746D),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_746F),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_7470),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_7472),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_7473),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_7475),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_7479),
    ORMA_SESSION_NAME(WM_SERVER_RECORD_747A),
    ORMA_SESSION_NAME(WM_EGG_RESULT),
    ORMA_SESSION_NAME(WM_DICE_ROLL),
    ORMA_SESSION_NAME(WM_USER_ACTION_REPORT),
    ORMA_SESSION_NAME(WM_GAME_HINT),
    ORMA_SESSION_NAME(WM_NET_DATA),
    ORMA_SESSION_NAME(WM_NET_OPEN),
    ORMA_SESSION_NAME(WM_NET_CLOSE),
};
#undef ORMA_SESSION_NAME

TEST(MainFrameMessagesTest, TheSessionsNumbersAndNamesAgreeWithTheTable)
{
    // The frame's names for numbers the session names otherwise.
    const std::map<std::string, std::string> frameNames = {
        {"WM_ROOM_USER_LIST_CHANGED", "WM_BALANCE_CHANGED"},
        {"WM_MUTE_NOTICE", "WM_MUTE_LIFTED"},
        {"WM_UNMUTE_NOTICE", "WM_KICK_LIFTED"},
    };
    for (const SessionName& s : kSessionNames) {
        const MessageRow* row = FindMessage(s.number);
        if (!row) row = FindMessage(s.number, Receiver::LoginWindow);
        if (!row) row = FindMessage(s.number, Receiver::ConnectionWindow);
        ASSERT_NE(row, nullptr) << s.name << " is missing from the table";
        const auto renamed = frameNames.find(s.name);
        EXPECT_EQ(std::string(row->name), renamed == frameNames.end() ? s.name : renamed->second);
    }
    EXPECT_EQ(WM_BALANCE_CHANGED, WM_ROOM_USER_LIST_CHANGED);
    EXPECT_EQ(WM_MUTE_LIFTED, WM_MUTE_NOTICE);
    EXPECT_EQ(WM_KICK_LIFTED, WM_UNMUTE_NOTICE);
    EXPECT_EQ(WM_MEDIASET_MIC_CHANGED, WM_MEDIASET_CLOSED);
    EXPECT_EQ(WM_TRAY_NOTIFY, 0x07EBu);
    // The posted numbers that no window acts on, and the one the frame takes without acting.
    std::set<UINT> unhandled;
    for (const MessageRow& r : kMessageTable)
        if (r.handling == Handling::Unhandled) unhandled.insert(r.number);
    EXPECT_EQ(unhandled,
              (std::set<UINT>{0x7410, 0x7428, 0x746B, 0x746C, 0x746D, 0x746F, 0x7470, 0x7472, 0x7473, 0x747A}));
    EXPECT_EQ(FindMessage(WM_UI_USER_MENU_744F)->handling, Handling::NoAction);
}

TEST(MainFrameMessagesTest, RecordsTravelWhereTheSessionPutsThem)
{
    for (const MessageRow& r : kMessageTable) {
        const SessionRecordInfo info = SessionRecordOf(r.number);
        if (r.receiver != Receiver::MainFrame) continue;
        if (r.record == Record::SessionRecord) {
            EXPECT_NE(info.kind, SessionRecordKind::kNone) << r.name;
            EXPECT_EQ(info.inWParam, r.recordIn == RecordIn::WParam) << r.name;
        } else {
            EXPECT_EQ(info.kind, SessionRecordKind::kNone) << r.name << ": the session sends a record";
        }
    }
    // A user id, not a record.
    EXPECT_EQ(FindMessage(WM_USER_INFO_UPDATED)->record, Record::None);
    // Sent by the session with a record the frame frees.
    EXPECT_EQ(FindMessage(WM_ROOM_DISCONNECTED)->delivery, mainframe::Delivery::Sent);
    EXPECT_EQ(FindMessage(WM_ROOM_DISCONNECTED)->record, Record::SessionRecord);
}

// ---- freeing ----------------------------------------------------------------------------------

// A record of the kind a row says, in the parameter it says.
struct Made {
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
Made MakeRecord(const MessageRow& r)
{
    std::uintptr_t p = 0;
    if (r.record == Record::HeapText || r.record == Record::TextUnlessShown) {
        p = reinterpret_cast<std::uintptr_t>(new char16_t[12]{u'e', u'r', u'r'});
    } else {
        const SessionRecordInfo info = SessionRecordOf(r.number);
        switch (info.kind) {
        case SessionRecordKind::kBytes: p = reinterpret_cast<std::uintptr_t>(new std::uint8_t[info.size]()); break;
        case SessionRecordKind::kChat: p = reinterpret_cast<std::uintptr_t>(new RoomChatRecord()); break;
        case SessionRecordKind::kHorn: p = reinterpret_cast<std::uintptr_t>(new HornRecord()); break;
        case SessionRecordKind::kVideoCall: p = reinterpret_cast<std::uintptr_t>(new VideoCallRecord()); break;
        case SessionRecordKind::kDeparture: {
            // A departure holds a counted reference: the member outlives the record only while
            // someone else holds him.
            auto* d = new DepartureRecord();
            d->userId = 2001;
            d->user = CRefPtr<CUserObject>(new CUserObject(2001));
            p = reinterpret_cast<std::uintptr_t>(d);
            break;
        }
        case SessionRecordKind::kNone: break;
        }
    }
    Made m;
    if (r.recordIn == RecordIn::WParam) m.wParam = static_cast<WPARAM>(p);
    if (r.recordIn == RecordIn::LParam) m.lParam = static_cast<LPARAM>(p);
    return m;
}

bool FrameOwnsRecord(const MessageRow& r)
{
    return r.receiver == Receiver::MainFrame &&
           (r.record == Record::SessionRecord || r.record == Record::HeapText || r.record == Record::TextUnlessShown);
}

TEST(MainFrameMessagesTest, EveryRecordTheFrameOwnsIsFreedOnceAndNoOtherPointerIs)
{
    int owned = 0;
    for (const MessageRow& r : kMessageTable) {
        if (r.receiver != Receiver::MainFrame) continue;
        if (FrameOwnsRecord(r)) {
            const Made m = MakeRecord(r);
            ASSERT_TRUE(m.wParam || m.lParam) << r.name;
            mainframe::FreeFrameMessageRecord(r.number, m.wParam, m.lParam);  // LSan: nothing left
            mainframe::FreeFrameMessageRecord(r.number, 0, 0);                // a null record is ignored
            ++owned;
        } else {
            // Plain values and pointers the frame does not own: a stack object, which ASan would
            // catch being freed.
            int senders = 7;
            const WPARAM wp = r.recordIn == RecordIn::WParam ? reinterpret_cast<WPARAM>(&senders) : 3;
            const LPARAM lp = r.recordIn == RecordIn::LParam ? reinterpret_cast<LPARAM>(&senders) : 4;
            mainframe::FreeFrameMessageRecord(r.number, wp, lp);
            EXPECT_EQ(senders, 7);
        }
    }
    EXPECT_EQ(owned, 41);  // 39 session records, the connection error text, the unsent line text
    // Numbers the frame does not receive free nothing.
    int login = 1;
    mainframe::FreeFrameMessageRecord(WM_LOGIN_REPLY, reinterpret_cast<WPARAM>(&login), 0);
}

// A message window that frees what its messages carry, as the frame's entries do.
LRESULT FreeingProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER) mainframe::FreeFrameMessageRecord(message, wParam, lParam);
    return 0;
}

// Posts a row's record the way its poster does: the layer frees it if the window is gone.
bool PostAsThePosterDoes(HWND w, const MessageRow& r, const Made& m)
{
    if (r.record == Record::HeapText) {
        return plat::PostMessageWithDeleter(w, r.number, 0, m.lParam,
                                            [](LPARAM p) { delete[] reinterpret_cast<char16_t*>(p); });
    }
    const SessionRecordInfo info = SessionRecordOf(r.number);
    switch (info.kind) {
    case SessionRecordKind::kBytes:
        return info.inWParam ? PostWParamRecord(w, r.number, 0, reinterpret_cast<std::uint8_t*>(m.wParam))
                             : PostByteRecord(w, r.number, 0, reinterpret_cast<std::uint8_t*>(m.lParam));
    case SessionRecordKind::kChat:
        return plat::PostOwnedMessage(w, r.number, 0, reinterpret_cast<RoomChatRecord*>(m.lParam));
    case SessionRecordKind::kHorn:
        return plat::PostOwnedMessage(w, r.number, 0, reinterpret_cast<HornRecord*>(m.lParam));
    case SessionRecordKind::kVideoCall:
        return plat::PostOwnedMessage(w, r.number, 0, reinterpret_cast<VideoCallRecord*>(m.lParam));
    case SessionRecordKind::kDeparture:
        return plat::PostOwnedMessage(w, r.number, 0, reinterpret_cast<DepartureRecord*>(m.lParam));
    case SessionRecordKind::kNone: break;
    }
    return false;
}

TEST(MainFrameMessagesTest, PostedRecordsAreFreedOnceByTheHandlerOrByTheLayerForAGoneFrame)
{
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "frame destroyed before dispatch" : "live frame");
        HWND frame = plat::CreateMessageWindow(&FreeingProc);
        ASSERT_TRUE(frame);
        const std::size_t freedBefore = plat::FreedOwnedRecords();
        std::size_t posted = 0;
        for (const MessageRow& r : kMessageTable) {
            if (!FrameOwnsRecord(r) || r.delivery != mainframe::Delivery::Posted) continue;
            ASSERT_TRUE(PostAsThePosterDoes(frame, r, MakeRecord(r))) << r.name;
            ++posted;
        }
        EXPECT_GT(posted, 35u);
        if (gone) {
            DestroyWindow(frame);
            EXPECT_EQ(plat::FreedOwnedRecords() - freedBefore, posted);
        } else {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            EXPECT_EQ(plat::FreedOwnedRecords(), freedBefore);
            DestroyWindow(frame);
        }
    }
}

TEST(MainFrameMessagesTest, RoomOperationKindsAndTheStandardEntries)
{
    for (std::size_t i = 0; i < std::size(mainframe::kRoomOpFailureKinds); ++i) {
        EXPECT_EQ(mainframe::kRoomOpFailureKinds[i].kind, static_cast<int>(i));
        EXPECT_NE(mainframe::kRoomOpFailureKinds[i].replies[0], 0u);
    }
    EXPECT_EQ(mainframe::kRoomOpFailureKinds[9].replies[1], 0x1048u);
    // Command ranges of the map do not overlap, and the tray's are its items' low words.
    std::vector<std::pair<UINT, UINT>> ranges;
    for (const mainframe::StandardEntry& e : mainframe::kStandardEntries) {
        if (e.message != WM_COMMAND) continue;
        for (const auto& [first, last] : ranges) EXPECT_TRUE(e.lastCommand < first || e.firstCommand > last);
        ranges.emplace_back(e.firstCommand, e.lastCommand);
    }
    EXPECT_EQ(ranges.size(), 5u);
    EXPECT_EQ(kTrayShowCommand, LOWORD(kTrayMenuShow));
    EXPECT_EQ(kTrayExitCommand, 35582u);
}

}  // namespace
