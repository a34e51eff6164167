// The video-window manager inside a real room window (offscreen) with real video windows: which
// member gets which window at which place under the default count, a larger count and right 67,
// the 28 places, the fixed windows kept and reused, the floating ones deleted, the lookups that
// see only the allowed entries against those that see all 28, showing and hiding with the room
// window, and the windows going with the room window.
#include "room_video_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using namespace roomvideotest;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// The grid cell of each of the 28 places, written out: the first two columns top-down, columns
// 2-6 column by column over rows 0-2, then the bottom row.
struct Cell {
    int column, row;
};
constexpr Cell kCells[28] = {
    {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2},                          // 0-5
    {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1}, {4, 2},  // 6-14
    {5, 0}, {5, 1}, {5, 2}, {6, 0}, {6, 1}, {6, 2},                          // 15-20
    {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3},                  // 21-27
};
RECT CellRect(int place)
{
    const Cell c = kCells[place];
    return RECT{9 + 195 * c.column, 71 + 203 * c.row, 199 + 195 * c.column, 269 + 203 * c.row};
}

::testing::AssertionResult SameRect(const RECT& got, const RECT& want)
{
    if (got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.left << ", " << got.top << ")-(" << got.right << ", "
                                         << got.bottom << ") instead of (" << want.left << ", " << want.top << ")-("
                                         << want.right << ", " << want.bottom << ")";
}

class VideoSlotsTest : public RoomVideoTest {
protected:
    // Members 2001.. in the room, named "成员N".
    void Members(int count)
    {
        for (int i = 1; i <= count; ++i) Member(2000 + i, u"成员" + plat::Utf8ToUtf16(std::to_string(i)));
    }
};

TEST_F(VideoSlotsTest, SevenMembersUnderTheDefaultCountFillThreeFixedAndThreeFloatingWindows)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->VideoWindowCount(), 6);
    Members(7);
    // The three fixed windows stand from the start, empty, at places 0-2.
    HWND fixed[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        fixed[i] = SlotWindow(i);
        ASSERT_NE(fixed[i], nullptr);
        EXPECT_TRUE(IsWindowVisible(fixed[i]));
        EXPECT_FALSE(Floating(fixed[i]));
        EXPECT_TRUE(GetWindowLongW(fixed[i], GWL_STYLE) & WS_CLIPSIBLINGS);
        EXPECT_TRUE(SameRect(PlaceOf(fixed[i]), CellRect(i)));
        EXPECT_EQ(Title(fixed[i]), u"远程视频");
    }
    for (int i = 3; i < 28; ++i) EXPECT_EQ(SlotWindow(i), nullptr) << i;
    // A free slot's id 0 names no member: the empty fixed windows are nobody's.
    EXPECT_EQ(Manager().FindWindowByUser(0), nullptr);
    EXPECT_EQ(Manager().HasUser(0), 0);
    // Under the default count only the first two columns are places.
    for (int i = 0; i < 28; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameRect(Manager().PlaceAt(i).rect, i < 6 ? CellRect(i) : RECT{0, 0, 0, 0}));
    }

    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const std::int32_t id = 2001 + i;
        const int given = Manager().AddWindow(id);
        if (i == 6) {
            EXPECT_EQ(given, 0);
            EXPECT_EQ(Manager().FindWindowByUser(id), nullptr);
            continue;
        }
        ASSERT_EQ(given, 1);
        const HWND w = SlotWindow(i);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Handle(Manager().FindWindowByUser(id)), w);
        EXPECT_EQ(Manager().SlotAt(i).userId, id);
        EXPECT_EQ(Manager().PlaceAt(i).userId, id);
        if (i < 3) {
            EXPECT_EQ(w, fixed[i]);  // the fixed window itself, not a new one
        }
        EXPECT_EQ(Floating(w), i >= 3);
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_TRUE(SameRect(PlaceOf(w), CellRect(i)));
        EXPECT_EQ(Title(w), u"成员" + plat::Utf8ToUtf16(std::to_string(i + 1)) + u"(" +
                                plat::Utf8ToUtf16(std::to_string(id)) + u")");
        CWndVideo* video = Manager().FindWindowByUser(id);
        EXPECT_EQ(video->RoomId(), 3001);
        EXPECT_FALSE(video->IsSelf());
    }
    EXPECT_EQ(Manager().CountWindows(), 6);
    Screenshot("room_six_video_windows");
    // A member already shown gets nothing more.
    EXPECT_EQ(Manager().AddWindow(2002), 0);
    EXPECT_EQ(Manager().CountWindows(), 6);
    // Ids below 1 are never shown.
    EXPECT_EQ(Manager().AddWindow(0), 0);
    EXPECT_EQ(Manager().AddWindow(-5), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(VideoSlotsTest, TheSeventhMemberGetsColumnTwoWhenTheCountAllowsIt)
{
    // The count comes from right 67 of the own level (7 to 24 count, anything else leaves 6), or
    // is set on the manager before the window is made.
    struct Case {
        int level, preset, count;
    };
    for (const Case c : {Case{2, 0, 6}, Case{1, 0, 6}, Case{3, 0, 8}, Case{2, 24, 24}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " preset " << c.preset);
        Own()->level = c.level;
        CWndMainRoom* room = MakeRoom(c.preset);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->VideoWindowCount(), c.count);
        Members(7);
        for (int i = 0; i < 6; ++i) ASSERT_EQ(Manager().AddWindow(2001 + i), 1);
        if (c.count == 6) {
            EXPECT_EQ(Manager().AddWindow(2007), 0);
        } else {
            ASSERT_EQ(Manager().AddWindow(2007), 1);
            const HWND seventh = Handle(Manager().FindWindowByUser(2007));
            ASSERT_EQ(seventh, SlotWindow(6));
            EXPECT_TRUE(Floating(seventh));
            EXPECT_TRUE(SameRect(PlaceOf(seventh), RECT{399, 71, 589, 269}));
        }
        m_window.reset();
        m_frame.reset();
        m_room.reset();
    }
}

TEST_F(VideoSlotsTest, AnyCountButTheDefaultLaysOutAll28Places)
{
    ASSERT_NE(MakeRoom(24), nullptr);
    for (int i = 0; i < 28; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameRect(Manager().PlaceAt(i).rect, CellRect(i)));
    }
    // Twenty-four members take places 0-23 in order; the places past the count stay free.
    for (int i = 1; i <= 25; ++i) Member(2000 + i, u"m");
    for (int i = 0; i < 24; ++i) ASSERT_EQ(Manager().AddWindow(2001 + i), 1) << i;
    EXPECT_EQ(Manager().AddWindow(2025), 0);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const HWND w = Handle(Manager().FindWindowByUser(2001 + i));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(SameRect(PlaceOf(w), CellRect(i)));
    }
    for (int i = 24; i < 28; ++i) EXPECT_EQ(Manager().PlaceAt(i).userId, 0);
    // The slots as the frame's walks over every window read them (its playback switch, tested
    // through the frame in room_video_frame_test.cpp): all 24 windows, slots 16-23 too, each with
    // its member.
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const CVideoWndManager::Slot slot = Manager().SlotAt(i);
        EXPECT_EQ(slot.userId, 2001 + i);
        ASSERT_NE(slot.window, nullptr);
        EXPECT_EQ(slot.window->UserId(), 2001 + i);
    }
}

TEST_F(VideoSlotsTest, ACountBeyondTheTablesGivesOutNoMoreThan28Slots)
{
    ASSERT_NE(MakeRoom(40), nullptr);
    for (int i = 1; i <= 29; ++i) Member(2000 + i, u"m");
    for (int i = 0; i < 28; ++i) ASSERT_EQ(Manager().AddWindow(2001 + i), 1) << i;
    EXPECT_EQ(Manager().AddWindow(2029), 0);
    EXPECT_EQ(Manager().CountWindows(), 28);
    std::int32_t ids[28] = {};
    int count = 28;
    EXPECT_EQ(Manager().GetUserIds(ids, &count), 1);
    EXPECT_EQ(count, 28);
}

TEST_F(VideoSlotsTest, AFixedWindowIsEmptiedAndReusedAFloatingOneIsDeleted)
{
    ASSERT_NE(MakeRoom(), nullptr);
    Members(5);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Manager().AddWindow(2001 + i), 1);
    const HWND fixed = SlotWindow(1);
    const HWND floating = SlotWindow(3);
    ASSERT_TRUE(Floating(floating));

    // Slot 1's member goes: the fixed window stays where it was, empty.
    Manager().CloseWindowForUser(2002);
    plat::ui::PumpMessages();
    EXPECT_EQ(SlotWindow(1), fixed);
    EXPECT_TRUE(IsWindow(fixed));
    EXPECT_TRUE(IsWindowVisible(fixed));
    EXPECT_EQ(Title(fixed), u"远程视频");
    EXPECT_EQ(Manager().SlotAt(1).userId, 0);
    EXPECT_EQ(Manager().PlaceAt(1).userId, 0);
    EXPECT_TRUE(SameRect(PlaceOf(fixed), CellRect(1)));
    EXPECT_EQ(Manager().HasUser(2002), 0);

    // The next member takes slot 1 and its place again, in the same window.
    ASSERT_EQ(Manager().AddWindow(2005), 1);
    EXPECT_EQ(Handle(Manager().FindWindowByUser(2005)), fixed);
    EXPECT_EQ(Manager().SlotAt(1).userId, 2005);
    EXPECT_EQ(Manager().PlaceAt(1).userId, 2005);
    EXPECT_EQ(Title(fixed), u"成员5(2005)");

    // A floating window's member goes: the window is gone with its handle.
    Manager().CloseWindowForUser(2004);
    plat::ui::PumpMessages();
    EXPECT_FALSE(IsWindow(floating));
    EXPECT_EQ(Manager().SlotAt(3).window, nullptr);
    EXPECT_EQ(Manager().SlotAt(3).userId, 0);
    EXPECT_EQ(Manager().PlaceAt(3).userId, 0);
    EXPECT_EQ(Manager().CountWindows(), 3);
    // Closing again, or closing a member never shown, changes nothing.
    Manager().CloseWindowForUser(2004);
    Manager().CloseWindowForUser(0);
    EXPECT_EQ(Manager().CountWindows(), 3);

    // Place 3 is free for the next member, in a new floating window.
    ASSERT_EQ(Manager().AddWindow(2004), 1);
    const HWND again = SlotWindow(3);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(IsWindow(again));
    EXPECT_TRUE(Floating(again));
    EXPECT_TRUE(SameRect(PlaceOf(again), CellRect(3)));
}

TEST_F(VideoSlotsTest, TheOwnMemberGetsTheSelfWindow)
{
    ASSERT_NE(MakeRoom(), nullptr);
    ASSERT_EQ(Manager().AddWindow(kOwnId), 1);
    CWndVideo* own = Manager().FindWindowByUser(kOwnId);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsSelf());
    EXPECT_EQ(Title(own->GetSafeHwnd()), u"本地视频预览");
}

TEST_F(VideoSlotsTest, GetUserIdsNeedsRoomForTheWholeAllowedCount)
{
    ASSERT_NE(MakeRoom(), nullptr);
    Members(4);
    ASSERT_EQ(Manager().AddWindow(2003), 1);
    ASSERT_EQ(Manager().AddWindow(2001), 1);
    ASSERT_EQ(Manager().AddWindow(2004), 1);
    Manager().CloseWindowForUser(2001);  // slot 1 free between two members

    std::int32_t ids[28];
    std::fill(std::begin(ids), std::end(ids), -7);
    int count = 5;
    EXPECT_EQ(Manager().GetUserIds(ids, &count), 0);
    EXPECT_EQ(count, 5);
    for (std::int32_t id : ids) EXPECT_EQ(id, -7);
    EXPECT_EQ(Manager().GetUserIds(ids, nullptr), 0);

    count = 6;
    ASSERT_EQ(Manager().GetUserIds(ids, &count), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ids[0], 2003);
    EXPECT_EQ(ids[1], 2004);
}

TEST_F(VideoSlotsTest, LookupsOfTheAllowedEntriesMissSlotTenWhileThoseOfAll28FindIt)
{
    ASSERT_NE(MakeRoom(24), nullptr);
    Members(12);
    for (int i = 0; i < 11; ++i) ASSERT_EQ(Manager().AddWindow(2001 + i), 1);
    CWndVideo* tenth = Manager().SlotAt(10).window;
    ASSERT_NE(tenth, nullptr);
    const HWND tenthHandle = tenth->GetSafeHwnd();
    // Back to six allowed entries: slot 10 holds member 2011 beyond them.
    Manager().SetAllowedCount(6);

    // All 28: the lookup, the count, the way back to the place, showing, hiding.
    EXPECT_EQ(Manager().FindWindowByUser(2011), tenth);
    EXPECT_EQ(Manager().CountWindows(), 11);
    tenth->MoveWindow(500, 500, 190, 198, TRUE);
    Manager().RestoreWindowPosition(tenth);
    EXPECT_TRUE(SameRect(PlaceOf(tenthHandle), CellRect(10)));
    Manager().RestoreWindowPosition(nullptr);
    Manager().ShowAll(0);
    EXPECT_FALSE(IsWindowVisible(tenthHandle));
    Manager().ShowAll(1);
    EXPECT_TRUE(IsWindowVisible(tenthHandle));

    // The allowed entries only: asking, adding (all six taken), closing, listing.
    EXPECT_EQ(Manager().HasUser(2011), 0);
    EXPECT_EQ(Manager().HasUser(2006), 1);
    EXPECT_EQ(Manager().AddWindow(2012), 0);
    Manager().CloseWindowForUser(2011);
    EXPECT_TRUE(IsWindow(tenthHandle));
    EXPECT_EQ(Manager().SlotAt(10).userId, 2011);
    std::int32_t ids[28] = {};
    int count = 6;
    ASSERT_EQ(Manager().GetUserIds(ids, &count), 1);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::vector<std::int32_t>(ids, ids + count),
              (std::vector<std::int32_t>{2001, 2002, 2003, 2004, 2005, 2006}));

    // Every window goes, fixed and beyond the count alike, and every place is free.
    std::vector<HWND> handles;
    for (int i = 0; i < 11; ++i) handles.push_back(SlotWindow(i));
    Manager().DestroyAll();
    for (HWND h : handles) EXPECT_FALSE(IsWindow(h));
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(Manager().SlotAt(i).window, nullptr);
        EXPECT_EQ(Manager().PlaceAt(i).userId, 0);
    }
    EXPECT_EQ(Manager().CountWindows(), 0);
}

TEST_F(VideoSlotsTest, TheVideoWindowsHideAndShowWithTheRoomWindowAndGoWithIt)
{
    CWndMainRoom* room = MakeRoom();
    ASSERT_NE(room, nullptr);
    Members(4);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Manager().AddWindow(2001 + i), 1);
    std::vector<HWND> windows;
    for (int i = 0; i < 4; ++i) windows.push_back(SlotWindow(i));

    room->ShowWindow(SW_HIDE);
    plat::ui::PumpMessages();
    for (HWND w : windows) EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE);
    room->ShowWindow(SW_SHOW);
    plat::ui::PumpMessages();
    for (HWND w : windows) EXPECT_TRUE(IsWindowVisible(w));

    m_window.reset();
    plat::ui::PumpMessages();
    for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
}

}  // namespace
