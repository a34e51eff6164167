// The chat records, user events and system messages the session posts to the frame are freed
// once on every way through their handlers: without a room window, with one, for another room,
// for every chat kind (and two that are none), shown or dropped. The records are posted as the
// session posts them; the sanitizer build (leaks, double frees) is the judge. The lines themselves
// are read in room_broadcast_test.cpp.
#include "frame_test_access.h"
#include "main_frame_fixture.h"

#include "app/config_values.h"
#include "platform/base/files.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/winuser.h"
#include "room/wnd_main_room.h"
#include "session/room_object.h"
#include "session/room_records.h"
#include "session/session_messages.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using mainframetest::MainFrameTest;

class FrameRecords : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        const std::u16string folder = plat::ModuleFolderW();
        ASSERT_TRUE(Res_InitializeConfigfile((folder + u"/config.db").c_str(), (folder + u"/resource").c_str()))
            << Res_LastError();
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    void TearDown() override
    {
        Res_UnInitializeResMrg();
        MainFrameTest::TearDown();
    }

    // Posts every record kind to the frame as the session does, then lets the frame handle them.
    static void PostAll(HWND frame, std::uint32_t roomId)
    {
        for (std::uint32_t kind = 0; kind <= 8; ++kind) {
            auto* r = new RoomChatRecord;
            r->kind = kind;
            r->word44 = 3;
            r->senderId = 2001;
            r->name = u"管理员";
            r->word48 = 1002;
            r->eventWord = roomId;
            r->kind6Words[0] = 201;
            r->kind6Words[1] = 2;
            r->kind6Text1 = u"大厅";
            r->kind6Text2 = u"Bob";
            r->kind7Word = 0x1200;
            r->text = kind == 4 ? u"{2001,管理员,255}喇叭" : u"第" + std::u16string(1, u'0' + kind) + u"行";
            ASSERT_TRUE(plat::PostOwnedMessage(frame, WM_ROOM_CHAT_MESSAGE, roomId, r));
        }
        const std::uint32_t words[7] = {1, 2001, 1001, 101, 2, 0, 0};
        ASSERT_TRUE(PostByteRecord(frame, WM_USER_EVENT_LINE, 1,
                                   CopyBytes(reinterpret_cast<const std::uint8_t*>(words), sizeof(words))));
        std::uint8_t text[501];
        std::memset(text, 'x', sizeof(text));  // no zero inside: the handler reads 500 bytes
        ASSERT_TRUE(PostByteRecord(frame, WM_SYSTEM_MESSAGE, 0, CopyBytes(text, sizeof(text))));
        plat::ui::PumpMessages();
    }
};

TEST_F(FrameRecords, EveryRecordIsFreedOnceWithAndWithoutARoomWindow)
{
    auto frame = MakeFrame();
    const HWND hwnd = frame->GetSafeHwnd();
    // No room window: everything freed unread, nothing flashes.
    PostAll(hwnd, 3001);
    EXPECT_EQ(plat::ui::FlashCount(hwnd), 0);

    CClientRoomObject room(3001, nullptr);
    room.name = u"大厅";
    ASSERT_EQ(Inside(*frame).CreateRoomWindow(&room), 0);
    plat::ui::PumpMessages();
    ASSERT_NE(Inside(*frame).RoomWindow(), nullptr);
    // The open room's records, then another room's: the broadcast kinds show in both (horn, plain
    // broadcast, big present, gold box, system message), each flashing the frame once.
    PostAll(hwnd, 3001);
    const int open = plat::ui::FlashCount(hwnd);
    EXPECT_GE(open, 5);
    PostAll(hwnd, 4001);
    EXPECT_GE(plat::ui::FlashCount(hwnd) - open, 5);

    frame->DestroyWindow();
}

// A departure (WM_ROOM_DISCONNECTED_005) holds the departed member's record: the frame lets it go
// once, without a room window, for the open room, for another room and without a record, and the
// window layer does when the frame is gone before the message is handled.
TEST_F(FrameRecords, ADepartureLetsTheMembersRecordGoOnEveryWay)
{
    const CRefPtr<CUserObject> member(new CUserObject(2001));
    member->nickname = u"管理员";
    member->ishide = 1;
    const auto post = [&](HWND frame, std::uint32_t roomId, bool withRecord) {
        auto* departure = new DepartureRecord;
        departure->userId = 2001;
        if (withRecord) departure->user = member;
        ASSERT_TRUE(plat::PostOwnedMessage(frame, WM_ROOM_DISCONNECTED_005, roomId, departure));
    };
    auto frame = MakeFrame();
    const HWND hwnd = frame->GetSafeHwnd();
    post(hwnd, 3001, true);
    plat::ui::PumpMessages();
    EXPECT_EQ(member.UseCount(), 1) << "without a room window";

    CClientRoomObject room(3001, nullptr);
    room.name = u"大厅";
    ASSERT_EQ(Inside(*frame).CreateRoomWindow(&room), 0);
    plat::ui::PumpMessages();
    ASSERT_NE(Inside(*frame).RoomWindow(), nullptr);
    for (const std::uint32_t roomId : {3001u, 4001u}) {
        for (const bool withRecord : {true, false}) {
            SCOPED_TRACE(std::to_string(roomId) + (withRecord ? " with" : " without") + " the record");
            post(hwnd, roomId, withRecord);
            plat::ui::PumpMessages();
            EXPECT_EQ(member.UseCount(), 1);
        }
    }

    // Gone before the message is handled: the layer frees it.
    post(hwnd, 3001, true);
    EXPECT_EQ(member.UseCount(), 2);
    frame->DestroyWindow();
    frame.reset();
    plat::ui::PumpMessages();
    EXPECT_EQ(member.UseCount(), 1);
}

}  // namespace
