// The room management dialog.
#include "room/wnd_room_manager.h"

#include "app/config_values.h"
#include "room/room_properties.h"
#include "room/wnd_main_room.h"
#include "room/wnd_message_box.h"
#include "session/client_application.h"
#include "session/user_object.h"

namespace {

constexpr char16_t kNotAllowed[] = u"对不起，您不能使用该功能！";
// A press this close below the top edge moves the dialog.
constexpr int kCaptionHeight = 24;
constexpr DWORD kPageStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

}  // namespace

BEGIN_MESSAGE_MAP(CWndRoomManager, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_COMMAND(CWndRoomManager::kRadioUsers, OnTabUsers)
ON_COMMAND(CWndRoomManager::kRadioDeclare, OnTabDeclare)
ON_COMMAND(CWndRoomManager::kRadioProperty, OnTabProperty)
ON_COMMAND(CWndRoomManager::kRadioAutoChat, OnTabAutoChat)
ON_COMMAND(CWndRoomManager::kSaveButton, OnSaveAndClose)
ON_COMMAND(CWndRoomManager::kCancelButton, OnCloseDialog)
ON_COMMAND(CWndRoomManager::kCloseButton, OnCloseDialog)
END_MESSAGE_MAP()

CWndRoomManager::CWndRoomManager(CWndMainRoom* room)
    : CSkinBaseWnd(room), m_propertyPage(room), m_declarePage(room), m_userPage(room), m_chatPage(room), m_room(room)
{ }

CWndRoomManager::~CWndRoomManager()
{
    if (GetSafeHwnd()) DestroyWindow();
}

int CWndRoomManager::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    const CRect none(0, 0, 0, 0);
    if (!m_propertyPage.Create(nullptr, nullptr, kPageStyle, none, this, kPropertyPageId) ||
        !m_declarePage.Create(nullptr, nullptr, kPageStyle, none, this, kDeclarePageId) ||
        !m_userPage.Create(nullptr, nullptr, kPageStyle, none, this, kUserPageId) ||
        !m_chatPage.Create(nullptr, nullptr, kPageStyle, none, this, kChatPageId)) {
        return -1;
    }
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());

    m_radioUsers = GetDlgItem(kRadioUsers);
    CheckRadioButton(kRadioUsers, kRadioAutoChat, kRadioUsers);
    m_lastRadio = GetCheckedRadioButton(kRadioUsers, kRadioProperty);
    if (!HasOwnUser()) return -1;
    if (OwnHas(kRightAutoChat)) {
        OnTabAutoChat();
    } else {
        OnTabUsers();
    }
    return 0;
}

void CWndRoomManager::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    if (m_propertyPage.GetSafeHwnd()) m_propertyPage.MoveWindow(8, 58, 330, 251, TRUE);
    if (m_userPage.GetSafeHwnd()) m_userPage.MoveWindow(8, 58, 330, 251, TRUE);
    if (m_declarePage.GetSafeHwnd()) m_declarePage.MoveWindow(7, 57, 329, 250, TRUE);
    if (m_chatPage.GetSafeHwnd()) m_chatPage.MoveWindow(7, 57, 329, 250, TRUE);
}

void CWndRoomManager::OnDestroy()
{
    CSkinBaseWnd::OnDestroy();
    if (m_propertyPage.GetSafeHwnd()) m_propertyPage.DestroyWindow();
    if (m_declarePage.GetSafeHwnd()) m_declarePage.DestroyWindow();
    if (m_userPage.GetSafeHwnd()) m_userPage.DestroyWindow();
    EndRun(0);
}

void CWndRoomManager::OnLButtonDown(UINT flags, CPoint point)
{
    if (point.y < kCaptionHeight) SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(point.x, point.y));
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

bool CWndRoomManager::HasOwnUser() const { return SessionOwnUser() != nullptr; }

bool CWndRoomManager::OwnHas(int right) const
{
    CUserObject* own = SessionOwnUser();
    int value = 0;
    return own && CheckUserRight(own->level, 0, right, &value) && value != 0;
}

void CWndRoomManager::OnTabUsers()
{
    if (!HasOwnUser()) return;
    if (!OwnHas(kRightUsersAndProperty)) {
        OnTabAutoChat();
        return;
    }
    ShowPage(kRadioUsers, m_userPage);
}

void CWndRoomManager::OnTabDeclare()
{
    if (!HasOwnUser()) return;
    if (!OwnHas(kRightDeclare)) {
        OnTabAutoChat();
        return;
    }
    ShowPage(kRadioDeclare, m_declarePage);
}

void CWndRoomManager::OnTabProperty()
{
    if (!HasOwnUser()) return;
    if (!OwnHas(kRightUsersAndProperty)) {
        OnTabAutoChat();
        return;
    }
    ShowPage(kRadioProperty, m_propertyPage);
}

void CWndRoomManager::OnTabAutoChat()
{
    if (!m_room || !m_room->RoomObject() || !HasOwnUser()) return;
    if (OwnHas(kRightAutoChat)) {
        ShowPage(kRadioAutoChat, m_chatPage);
        return;
    }
    FallBack();
}

void CWndRoomManager::FallBack()
{
    // A level with none of the pages' rights would send the fallback back and forth without end:
    // the fallback run from inside another one stops, and the outer one tells the member once.
    if (m_fallingBack) return;
    m_fallingBack = true;
    switch (m_lastRadio) {
    case kRadioUsers: OnTabUsers(); break;
    case kRadioDeclare: OnTabDeclare(); break;
    case kRadioProperty: OnTabProperty(); break;
    default: break;
    }
    m_fallingBack = false;
    // The clicked radio goes back to the page that stays.
    CheckRadioButton(kRadioUsers, kRadioAutoChat, m_lastRadio);
    ShowSkinnedMessage(this, kNotAllowed);
}

void CWndRoomManager::ShowPage(int radio, CWnd& page)
{
    // The click is undone while the two pages are asked about their unsaved changes.
    CheckRadioButton(kRadioUsers, kRadioAutoChat, m_lastRadio);
    const int property = m_propertyPage.ConfirmSave();
    const int declare = m_declarePage.ConfirmSave();
    if (property == 0 || declare == 0) return;
    CheckRadioButton(kRadioUsers, kRadioAutoChat, radio);
    CWnd* pages[] = {&m_propertyPage, &m_declarePage, &m_userPage, &m_chatPage};
    for (CWnd* p : pages) {
        if (p != &page && p->GetSafeHwnd()) p->ShowWindow(SW_HIDE);
    }
    if (page.GetSafeHwnd()) page.ShowWindow(SW_SHOW);
    m_lastRadio = GetCheckedRadioButton(kRadioUsers, kRadioAutoChat);
}

void CWndRoomManager::OnSaveAndClose()
{
    // Both pages store and send first; the member is told once, below, when what they stored
    // still cannot go out.
    m_propertyPage.SaveFields(false);
    m_declarePage.SaveTexts(false);
    // A text the server sent that fills its field keeps every save back: the dialog stays open
    // with the edits (stored in the record, shown in the boxes) until the member shortens it or
    // closes without saving. Edits stored by an earlier refused save go out here too.
    RoomPropertiesRecord* record = m_room ? &m_room->RoomControl().EditedProperties() : nullptr;
    if (record && record->unsent != RoomPropertiesText::None && !SendStoredProperties(*record) &&
        record->unsent != RoomPropertiesText::None) {
        ShowSkinnedMessage(this, TextTooLongMessage(record->unsent));
        return;
    }
    EndRun(1);
}

void CWndRoomManager::OnCloseDialog() { EndRun(1); }

void CWndRoomManager::EndRun(int result)
{
    if (!GetSafeHwnd()) return;
    if (IsModal()) EndDialog(result);
}

void CWndRoomManager::EndWithZero()
{
    if (!GetSafeHwnd()) return;
    if (IsModal()) {
        EndDialog(0);
    } else {
        DestroyWindow();
    }
}
