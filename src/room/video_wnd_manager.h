// Which room members are shown in video windows, in which window and where in the room window:
// 28 slots {window, user id} and 28 places {user id, rectangle}, a user's slot and place always
// taken (first free) and freed together, so they share an index. Slots 0-2 are the fixed windows
// made when the room window is laid out and kept while it lives; from slot 3 on a window floats
// (a tool window) and exists only while a member holds the slot.
//
// Only the first AllowedCount() entries are given out (6, or the 7-24 that right 67 allows); the
// lookups that must find every window (FindWindowByUser, RestoreWindowPosition, CountWindows,
// ShowAll, DestroyAll) cover all 28.
//
// A plain member of the room window; owns the floating windows it makes.
//
// Which thread calls: the UI thread. The lock guards the two tables.
#pragma once

#include "platform/base/sync.h"
#include "platform/base/wintypes.h"

#include <cstdint>

class CWndMainRoom;
class CWndVideo;

class CVideoWndManager {
public:
    static constexpr int kSlotCount = 28;
    static constexpr int kDefaultAllowedCount = 6;
    static constexpr int kFixedWindowCount = 3;
    // The grid of places: column c spans x 9 + 195c .. 199 + 195c, row r y 71 + 203r .. 269 + 203r.
    static constexpr int kGridLeft = 9, kGridTop = 71, kColumnStep = 195, kRowStep = 203;
    static constexpr int kCellWidth = 190, kCellHeight = 198;

    struct Slot {
        CWndVideo* window = nullptr;
        std::int32_t userId = 0;
    };
    struct Place {
        std::int32_t userId = 0;
        RECT rect{0, 0, 0, 0};
    };

    CVideoWndManager();
    ~CVideoWndManager();
    CVideoWndManager(const CVideoWndManager&) = delete;
    CVideoWndManager& operator=(const CVideoWndManager&) = delete;

    // Allowed count 6, no owner, every slot and place zero.
    void Init();
    // Before LayoutSlots: the room window's count from right 67 (7 to 24).
    void SetAllowedCount(int count) { m_allowed = count; }
    int AllowedCount() const { return m_allowed; }
    // The room window that is the parent of every video window and gives the room id.
    void SetOwner(CWndMainRoom* owner) { m_owner = owner; }
    CWndMainRoom* Owner() const { return m_owner; }

    // Fills the places' rectangles and makes the three fixed windows. Once, at the room window's
    // creation.
    void LayoutSlots();
    // 1 when the member got a slot (and the window shows him), 0 when he already has one among
    // the allowed slots, none is free, or the id, the room or the own member is missing.
    int AddWindow(std::int32_t userId);
    // Frees the member's slot and place: a floating window is deleted, a fixed one emptied.
    void CloseWindowForUser(std::int32_t userId);
    // Starts the member's media into his window.
    void StartVideo(std::int32_t userId);
    // Puts the window back at its place (a double click on an enlarged window).
    void RestoreWindowPosition(CWndVideo* window);
    // Occupied slots among all 28.
    int CountWindows();
    // 1 when the member holds one of the allowed slots.
    int HasUser(std::int32_t userId) const;
    // The window of the first of the 28 slots that holds the member, or null.
    CWndVideo* FindWindowByUser(std::int32_t userId) const;
    // The ids of the occupied allowed slots in slot order; 0 (nothing copied) without `count` or
    // when *count, the caller's room, is below the allowed count.
    int GetUserIds(std::int32_t* ids, int* count);
    // 0 hides every visible window, anything else shows every hidden one.
    void ShowAll(int flag);
    // Takes every window out of its slot and deletes it (fixed ones too); every place is freed.
    void DestroyAll();

    // What the tables hold now (a copy), for the room window's walks and for tests.
    Slot SlotAt(int index) const;
    Place PlaceAt(int index) const;

private:
    // The allowed count as a number of entries (0 to 28).
    int AllowedEntries() const;
    // A video window made under the owner (null without an owner or when it cannot be made).
    CWndVideo* MakeWindow();
    static void DeleteWindow(CWndVideo* window);

    mutable CRITICAL_SECTION m_lock;
    Slot m_slots[kSlotCount];
    Place m_places[kSlotCount];
    int m_allowed = kDefaultAllowedCount;
    CWndMainRoom* m_owner = nullptr;
};
