// The video-window manager: slots, places and the windows in them.
#include "room/video_wnd_manager.h"

#include "room/wnd_main_room.h"
#include "room/wnd_video.h"

CVideoWndManager::CVideoWndManager()
{
    InitializeCriticalSection(&m_lock);
    Init();
}

CVideoWndManager::~CVideoWndManager()
{
    DestroyAll();
    DeleteCriticalSection(&m_lock);
}

void CVideoWndManager::Init()
{
    m_allowed = kDefaultAllowedCount;
    m_owner = nullptr;
    for (int i = 0; i < kSlotCount; ++i) {
        m_slots[i] = Slot{};
        m_places[i] = Place{};
    }
}

void CVideoWndManager::LayoutSlots() { }
int CVideoWndManager::AddWindow(std::int32_t) { return 0; }
void CVideoWndManager::CloseWindowForUser(std::int32_t) { }
void CVideoWndManager::StartVideo(std::int32_t) { }
void CVideoWndManager::RestoreWindowPosition(CWndVideo*) { }
int CVideoWndManager::CountWindows() { return 0; }
int CVideoWndManager::HasUser(std::int32_t) const { return 0; }
CWndVideo* CVideoWndManager::FindWindowByUser(std::int32_t) const { return nullptr; }
int CVideoWndManager::GetUserIds(std::int32_t*, int*) { return 0; }
void CVideoWndManager::ShowAll(int) { }

void CVideoWndManager::DestroyAll()
{
    EnterCriticalSection(&m_lock);
    for (int i = 0; i < kSlotCount; ++i) {
        CWndVideo* window = m_slots[i].window;
        m_slots[i] = Slot{};
        m_places[i].userId = 0;
        delete window;
    }
    LeaveCriticalSection(&m_lock);
}

CVideoWndManager::Slot CVideoWndManager::SlotAt(int index) const
{
    if (index < 0 || index >= kSlotCount) return Slot{};
    EnterCriticalSection(&m_lock);
    const Slot slot = m_slots[index];
    LeaveCriticalSection(&m_lock);
    return slot;
}

CVideoWndManager::Place CVideoWndManager::PlaceAt(int index) const
{
    if (index < 0 || index >= kSlotCount) return Place{};
    EnterCriticalSection(&m_lock);
    const Place place = m_places[index];
    LeaveCriticalSection(&m_lock);
    return place;
}
