// The video-window manager: slots, places and the windows in them.
#include "room/video_wnd_manager.h"

#include "app/config_values.h"
#include "media/display/video_show_wnd.h"
#include "media/manager/client_media_manager.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_main_room.h"
#include "room/wnd_video.h"
#include "session/client_application.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <algorithm>

namespace {

// The grid cell of place `index`: the first two columns top-down, then columns 2-6 column by
// column over rows 0-2, then the bottom row left to right.
void CellOf(int index, int& column, int& row)
{
    // The first two branches both come to index / 3 and index % 3, so places 0 to 20 run in
    // columns of three: 4 is column 1, row 1 and 20 is column 6, row 2. From 21 on the bottom row
    // fills: 21 is column 0 and 27 is column 6, both in row 3.
    if (index < 6) {
        column = index / 3;
        row = index % 3;
    } else if (index < 21) {
        column = 2 + (index - 6) / 3;
        row = (index - 6) % 3;
    } else {
        column = index - 21;
        row = 3;
    }
}

}  // namespace

CVideoWndManager::CVideoWndManager()
{
    InitializeCriticalSection(&m_lock);
    Init();
}

CVideoWndManager::~CVideoWndManager()
{
    // DestroyAll takes the lock, so it has to run before the critical section is deleted.
    DestroyAll();
    DeleteCriticalSection(&m_lock);
}

// Overwrites the window pointers without destroying the windows, so a manager that still holds
// some needs DestroyAll first. The owner is cleared too, so SetOwner and SetAllowedCount must come
// after this call.
void CVideoWndManager::Init()
{
    m_allowed = kDefaultAllowedCount;
    m_owner = nullptr;
    for (int i = 0; i < kSlotCount; ++i) {
        m_slots[i] = Slot{};
        m_places[i] = Place{};
    }
}

// The raw count is stored as given; clamping here keeps each scan inside the tables. A count of 40
// scans 28 entries, a negative one none.
int CVideoWndManager::AllowedEntries() const { return std::clamp(m_allowed, 0, kSlotCount); }

CWndVideo* CVideoWndManager::MakeWindow()
{
    if (!m_owner || !m_owner->GetSafeHwnd()) return nullptr;
    auto* window = new CWndVideo(m_owner, m_owner->FrameHost(), m_owner->RoomHost());
    // A half-made window is deleted here, so the caller gets either a window with a live handle or
    // null.
    if (!window->Create(m_owner) || !window->GetSafeHwnd()) {
        delete window;
        return nullptr;
    }
    return window;
}

void CVideoWndManager::DeleteWindow(CWndVideo* window)
{
    if (!window) return;
    // Destroyed while the object is whole, so the window's own tear-down (a recording stopped,
    // its media closed) runs before the object goes.
    if (window->GetSafeHwnd()) window->DestroyWindow();
    delete window;
}

void CVideoWndManager::LayoutSlots()
{
    {
        // The lock covers only the rectangles and is released before any window is made.
        plat::CritLock lock(m_lock);
        // Under the default count only the first two columns are places; a larger count opens
        // the whole grid.
        const int filled = m_allowed == kDefaultAllowedCount ? kDefaultAllowedCount : kSlotCount;
        for (int i = 0; i < kSlotCount; ++i) {
            RECT& r = m_places[i].rect;
            if (i >= filled) {
                r = RECT{0, 0, 0, 0};
                continue;
            }
            int column = 0, row = 0;
            CellOf(i, column, row);
            // Place 4 (column 1, row 1) gets left 204, top 274, right 394 and bottom 472. The
            // steps exceed the cell size by 5, which leaves a 5-pixel gap between neighbours.
            r.left = kGridLeft + kColumnStep * column;
            r.top = kGridTop + kRowStep * row;
            r.right = r.left + kCellWidth;
            r.bottom = r.top + kCellHeight;
        }
    }
    for (int i = 0; i < kFixedWindowCount; ++i) {
        // A fixed slot that already has a window keeps it, so a repeated call makes only the
        // missing ones and does not move the others.
        if (SlotAt(i).window) continue;
        CWndVideo* window = MakeWindow();
        // After a failure the slot stays without a window, and AddWindow hands the slot back when
        // it meets the null.
        if (!window) continue;
        window->ModifyStyle(0, WS_CLIPSIBLINGS);
        RECT rect{};
        {
            plat::CritLock lock(m_lock);
            m_slots[i].window = window;
            rect = m_places[i].rect;
        }
        window->SetUser(0, u"");
        window->MoveWindow(&rect, TRUE);
    }
}

// Works in three stages: slot and place are reserved under the lock, the window is made or picked
// and filled outside it, and the window is then stored and moved under the place's rectangle. A
// failure before the reservation changes nothing; one after it is rolled back.
int CVideoWndManager::AddWindow(std::int32_t userId)
{
    if (userId < 1 || !m_owner) return 0;
    CClientRoomObject* room = m_owner->RoomObject();
    if (!room) return 0;
    std::u16string nickname;
    // A member the room has no record of is still accepted; the name just stays empty.
    if (CRefPtr<CUserObject> user = room->GetUser(userId)) nickname = user->nickname;
    CUserObject* own = SessionOwnUser();
    if (!own) return 0;
    const bool self = userId == own->userid;

    int slot = -1, place = -1;
    CWndVideo* window = nullptr;
    {
        plat::CritLock lock(m_lock);
        // Checked under the same lock that reserves the slot, so a member cannot get two slots
        // between the test and the reservation.
        if (HasUser(userId)) return 0;
        const int allowed = AllowedEntries();
        for (int i = 0; i < allowed && slot < 0; ++i) {
            if (m_slots[i].userId == 0) slot = i;
        }
        if (slot < 0) return 0;
        // Written before the window exists, so a nested call already sees the slot as taken. For a
        // floating slot FindWindowByUser returns null until the window is stored below.
        m_slots[slot].userId = userId;
        for (int i = 0; i < allowed && place < 0; ++i) {
            if (m_places[i].userId == 0) place = i;
        }
        if (place >= 0) m_places[place].userId = userId;
        window = m_slots[slot].window;
    }

    // A slot past the fixed ones gets a floating window of its own; the slot, not the place,
    // decides, so a fixed window is never replaced and a floating slot never goes without one.
    if (slot >= kFixedWindowCount) {
        window = MakeWindow();
        if (window) window->ModifyStyleEx(0, WS_EX_TOOLWINDOW);
    }
    if (!window) {
        // No window to show the member in: the slot and place go back.
        plat::CritLock lock(m_lock);
        m_slots[slot].userId = 0;
        if (place >= 0) m_places[place].userId = 0;
        return 0;
    }

    if (window->GetSafeHwnd()) {
        // The rectangle is changed through the reference: its top-left corner stays and the size
        // goes back to the standard picture size, which the display is then told.
        RECT& picture = window->PictureRect();
        picture.right = picture.left + CWndVideo::kPictureWidth;
        picture.bottom = picture.top + CWndVideo::kPictureHeight;
        if (CDSVideoShowWnd* display = window->Display())
            display->SetVideoPosition(picture.left, picture.top, picture.right, picture.bottom);
        RECT& second = window->SecondPictureRect();
        second.right = second.left + CWndVideo::kPictureWidth;
        second.bottom = second.top + CWndVideo::kPictureHeight;
    }
    window->SetSelf(self ? TRUE : FALSE);
    window->SetRoomId(static_cast<std::int32_t>(m_owner->RoomId()));
    window->SetSecondId(0);
    window->SetUser(userId, self ? own->nickname : nickname);

    RECT rect{};
    {
        plat::CritLock lock(m_lock);
        m_slots[slot].window = window;
        if (place >= 0) rect = m_places[place].rect;
    }
    if (place >= 0) {
        window->MoveWindow(&rect, TRUE);
        window->ShowWindow(SW_SHOW);
    } else {
        MessageBoxW(m_owner->GetSafeHwnd(), u"new video windows error!", g_szAppName, MB_OK | MB_ICONEXCLAMATION);
    }
    return 1;
}

void CVideoWndManager::CloseWindowForUser(std::int32_t userId)
{
    // Nothing is freed when there is no own user, even if the member holds a slot.
    if (userId < 1 || !SessionOwnUser()) return;
    // Held to the end, through the deletion too. A critical section can be entered again by its
    // own thread, so calls back into the manager during the tear-down do not block.
    plat::CritLock lock(m_lock);
    const int allowed = AllowedEntries();
    int slot = -1;
    for (int i = 0; i < allowed && slot < 0; ++i) {
        if (m_slots[i].userId == userId) slot = i;
    }
    if (slot < 0) return;
    CWndVideo* window = m_slots[slot].window;
    // A floating window leaves the table before it is torn down, so no lookup can return it while
    // it is going; a fixed one stays for the next member.
    if (slot >= kFixedWindowCount) m_slots[slot].window = nullptr;
    if (window) window->SetUser(0, u"");
    m_slots[slot].userId = 0;
    for (int i = 0; i < allowed; ++i) {
        if (m_places[i].userId == userId) {
            m_places[i].userId = 0;
            break;
        }
    }
    if (slot >= kFixedWindowCount) DeleteWindow(window);
}

// Finds the window under the lock and opens the media after releasing it. AddWindow must have come
// first: without a window holding the member nothing starts.
void CVideoWndManager::StartVideo(std::int32_t userId)
{
    CWndVideo* window = nullptr;
    {
        plat::CritLock lock(m_lock);
        const int allowed = AllowedEntries();
        for (int i = 0; i < allowed && !window; ++i) {
            if (userId > 0 && m_slots[i].userId == userId) window = m_slots[i].window;
        }
    }
    if (!window || window->UserId() == 0 || !m_owner || !m_owner->RoomHost()) return;
    CClientMediaManager* media = m_owner->RoomHost()->MediaManager();
    if (!media) return;
    window->SetStarted(TRUE);
    const auto id = static_cast<DWORD>(window->UserId());
    // Another member's media is requested and then both streams are opened into the window. The
    // own member gets only a video stream; his sound level comes from the microphone capture, with
    // the window passed as the callback's context.
    if (!window->IsSelf()) {
        media->RequestUserMedia(id);
        media->OpenVideoStream(id, 2, window);
        media->OpenAudioStream(id, window);
    } else {
        media->OpenVideoStream(id, 0, window);
        if (CWaveInCapture* waveIn = media->WaveIn()) waveIn->SetLevelCallback(&CWndVideo::FeedLevelSamples, window);
    }
}

void CVideoWndManager::RestoreWindowPosition(CWndVideo* window)
{
    if (!window) return;
    plat::CritLock lock(m_lock);
    for (int i = 0; i < kSlotCount; ++i) {
        if (m_slots[i].window != window) continue;
        // The slot's index is used for the place, which is right only while a member's slot and
        // place share one index.
        if (window->GetSafeHwnd()) window->MoveWindow(&m_places[i].rect, TRUE);
        return;
    }
}

int CVideoWndManager::CountWindows()
{
    plat::CritLock lock(m_lock);
    int count = 0;
    for (const Slot& slot : m_slots) {
        // Counted by user id, so an empty fixed window does not count.
        if (slot.userId != 0) ++count;
    }
    return count;
}

// Takes no lock itself; a caller that acts on the answer must hold it, as AddWindow does.
int CVideoWndManager::HasUser(std::int32_t userId) const
{
    if (userId == 0) return 0;
    const int allowed = AllowedEntries();
    for (int i = 0; i < allowed; ++i) {
        if (m_slots[i].userId == userId) return 1;
    }
    return 0;
}

CWndVideo* CVideoWndManager::FindWindowByUser(std::int32_t userId) const
{
    // Id 0 marks a free slot: it names no member.
    if (userId == 0) return nullptr;
    for (const Slot& slot : m_slots) {
        if (slot.userId == userId) return slot.window;
    }
    return nullptr;
}

int CVideoWndManager::GetUserIds(std::int32_t* ids, int* count)
{
    if (!count || !ids) return 0;
    plat::CritLock lock(m_lock);
    const int allowed = AllowedEntries();
    // The room is measured against the allowed count, not the occupied slots: with 6 allowed and
    // one member present, a buffer of 5 is refused.
    if (*count < allowed) return 0;
    int n = 0;
    for (int i = 0; i < allowed; ++i) {
        // The ids are packed: with slots 0 and 3 taken they land in ids[0] and ids[1], and the
        // count becomes 2.
        if (m_slots[i].userId != 0) ids[n++] = m_slots[i].userId;
    }
    *count = n;
    return 1;
}

void CVideoWndManager::ShowAll(int flag)
{
    plat::CritLock lock(m_lock);
    for (const Slot& slot : m_slots) {
        CWndVideo* window = slot.window;
        // Fixed windows without a member are shown and hidden as well.
        if (!window || !window->GetSafeHwnd()) continue;
        const bool visible = window->IsWindowVisible();
        if (flag == 0 && visible) window->ShowWindow(SW_HIDE);
        if (flag != 0 && !visible) window->ShowWindow(SW_SHOW);
    }
}

void CVideoWndManager::DestroyAll()
{
    plat::CritLock lock(m_lock);
    for (int i = 0; i < kSlotCount; ++i) {
        CWndVideo* window = m_slots[i].window;
        // The slot is emptied before its window is deleted, so lookups made during the tear-down
        // do not find it. The places keep their rectangles; only their user ids are cleared.
        m_slots[i] = Slot{};
        m_places[i].userId = 0;
        DeleteWindow(window);
    }
}

CVideoWndManager::Slot CVideoWndManager::SlotAt(int index) const
{
    // An index out of range gives an empty entry, which looks the same as a free slot without a
    // window.
    if (index < 0 || index >= kSlotCount) return Slot{};
    plat::CritLock lock(m_lock);
    return m_slots[index];
}

CVideoWndManager::Place CVideoWndManager::PlaceAt(int index) const
{
    if (index < 0 || index >= kSlotCount) return Place{};
    plat::CritLock lock(m_lock);
    return m_places[index];
}
