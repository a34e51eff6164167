/*
 * Paints a room's member list: WindowProc takes the paint message, Paint builds the whole client
 * area in an off-screen bitmap, and DrawItem fills it row by row from the item data and the
 * header's columns. LoadLevelIcons fills the bitmap handles that the icon methods look up while
 * painting; until it has run, those cells stay blank and the text is still drawn. The control owns
 * these handles and releases them through FreeIcons, both before a reload and on destruction.
 */
#include "chat/skin_user_list_ctrl.h"

#include "app/config_values.h"
#include "chat/user_list_item_data.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"

#include <algorithm>
#include <vector>

namespace {

// The icon files leave this colour out (their ground).
constexpr COLORREF kIconKey = RGB(255, 0, 255);
// The cell's text starts this far inside its left edge and ends this far inside its right one.
constexpr int kTextInsetLeft = 4;
constexpr int kTextInsetRight = 2;
// Right 28: the level shows the birthday cake on the member's birthday.
constexpr int kRightBirthdayCake = 28;

// A null or unreadable bitmap measures 0 x 0, which DrawIcon turns into drawing nothing, so
// callers need no check of their own.
SIZE SizeOf(HBITMAP bitmap)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

HBITMAP LoadProgramPicture(const char16_t* name)
{
    return SkinKit::LoadBitmapFile(plat::Utf8ToUtf16(plat::ResolvePath(std::u16string_view(name))));
}

}  // namespace

CSkinUserListCtrl::CSkinUserListCtrl() = default;

CSkinUserListCtrl::~CSkinUserListCtrl()
{
    // Only a live window still mapped to this object is destroyed here, so a handle that has since
    // passed to another object is left alone. It goes before the icons because painting uses them.
    if (m_hWnd && IsWindow(m_hWnd) && CWnd::FromHandlePermanent(m_hWnd) == this) DestroyWindow();
    FreeIcons();
}

void CSkinUserListCtrl::FreeIcons()
{
    for (auto* icons : {&m_firstIcons, &m_secondIcons}) {
        for (auto& [level, bitmap] : *icons) DeleteObject(bitmap);
        icons->clear();
    }
    for (HBITMAP* bitmap : {&m_stateStrip, &m_birthdayCake}) {
        if (*bitmap) DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
}

void CSkinUserListCtrl::LoadLevelIcons()
{
    IResourceMrg* mgr = g_pResourceMrg.load();
    std::vector<std::int32_t> levels;
    // Without a manager the list stays empty, so the loop below never reaches the null pointer;
    // the two program pictures are still loaded.
    if (mgr) mgr->GetLevels(levels);
    FreeIcons();
    for (std::int32_t level : levels) {
        std::u16string file;
        if (mgr->GetLevelIcon(file, level))
            if (HBITMAP bitmap = SkinKit::LoadBitmapFile(file)) m_firstIcons[level] = bitmap;
        if (mgr->GetLevelIcon2(file, level))
            if (HBITMAP bitmap = SkinKit::LoadBitmapFile(file)) m_secondIcons[level] = bitmap;
    }
    m_stateStrip = LoadProgramPicture(kStateStripFile);
    m_birthdayCake = LoadProgramPicture(kBirthdayCakeFile);
}

// ---- painting -----------------------------------------------------------------------------------

LRESULT CSkinUserListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && wParam == 0) {
        Paint();
        return 0;
    }
    return CSkinListCtrl::WindowProc(message, wParam, lParam);
}

void CSkinUserListCtrl::Paint()
{
    // Made before the early returns: beginning and ending the paint validates the window, and
    // without that Windows would keep sending the message.
    CPaintDC screen(this);
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    if (w < 1 || h < 1) return;
    HDC memory = CreateCompatibleDC(screen.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(screen.GetSafeHdc(), w, h);
    if (!memory || !picture) {
        if (memory) DeleteDC(memory);
        if (picture) DeleteObject(picture);
        return;
    }
    HGDIOBJ old = SelectObject(memory, picture);
    CDC dc(memory);
    dc.FillSolidRect(&client, RGB(255, 255, 255));

    const int count = GetItemCount();
    const int top = std::max(0, GetTopIndex());
    RECT first{};
    if (count > 0 && GetItemRect(top, &first, LVIR_BOUNDS)) {
        // A band per row place, down to the bottom of the client area, each closed by a line.
        const int rowHeight = std::max(1, static_cast<int>(first.bottom - first.top));
        // The top row gives both the first band's place and the height: a row from 20 to 38 puts
        // bands at 20, 38, 56 and so on. The minimum height of 1 keeps the loop moving.
        for (int y = first.top; y < h; y += rowHeight) {
            dc.FillSolidRect(0, y, w, rowHeight, m_bandColour);
            dc.FillSolidRect(0, y + rowHeight - 1, w, 1, m_bandColour);
        }
        for (int row = top; row < count; ++row) {
            RECT bounds{};
            if (!GetItemRect(row, &bounds, LVIR_BOUNDS) || bounds.top >= h) break;
            DrawItem(&dc, row);
        }
    }
    BitBlt(screen.GetSafeHdc(), 0, 0, w, h, memory, 0, 0, SRCCOPY);
    // A bitmap can't be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
}

void CSkinUserListCtrl::DrawItem(CDC* dc, int row)
{
    if (!dc) return;
    RECT bounds{};
    if (!GetItemRect(row, &bounds, LVIR_BOUNDS)) return;
    // Selection wins over hot tracking; a row with neither keeps the band Paint laid down.
    if (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) {
        dc->FillSolidRect(&bounds, GetSelectedColor());
    } else if (IsHotTracking() && row == GetHotRow()) {
        dc->FillSolidRect(&bounds, GetHotColor());
    }
    const auto* data = reinterpret_cast<const UserListItemData*>(GetItemData(row));
    const CUserObject* user = data ? data->user.Get() : nullptr;

    // Saved so that the font, text colour and background mode set for this row don't carry over to
    // the next.
    const int saved = dc->SaveDC();
    if (HFONT font = GetItemFont() ? GetItemFont() : GetFont()) dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    const COLORREF textColour = user ? userlist::NameColour(data->nameColour) : RGB(0, 0, 0);

    const HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    const int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int column = 0; column < columns; ++column) {
        RECT r{};
        if (!::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
            continue;
        // The header reports its item in its own coordinates; mapping to the list's follows
        // horizontal scrolling. An item from 0 to 60 then gives a cell from 4 to 58, and one 6
        // pixels wide or less is skipped.
        MapWindowPoints(header, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        RECT cell{r.left + kTextInsetLeft, bounds.top, r.right - kTextInsetRight, bounds.bottom};
        if (cell.right <= cell.left) continue;
        switch (column) {
        case 0: DrawLevelIcon(dc, cell, user); break;
        case 1: DrawStateIcon(dc, cell, data ? data->state : -1); break;
        default: {
            HDITEMW item{};
            item.mask = HDI_FORMAT;
            ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
            UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
            if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) format |= DT_RIGHT;
            if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) format |= DT_CENTER;
            // Set per cell: the icons' transparent copies change the context's colours.
            dc->SetTextColor(textColour);
            dc->DrawText(GetItemText(row, column), &cell, format);
            break;
        }
        }
    }
    dc->RestoreDC(saved);
}

void CSkinUserListCtrl::DrawIcon(CDC* dc, HBITMAP bitmap, const RECT& cell, int sourceX, int width, int height,
                                 bool keyed)
{
    if (!dc || !bitmap) return;
    // The clipped size serves both source and target, so an icon is cut and not scaled: 16 pixels
    // wide in a 10 pixel cell shows its left 10 columns.
    const int w = std::min(width, static_cast<int>(cell.right - cell.left));
    const int h = std::min(height, static_cast<int>(cell.bottom - cell.top));
    if (w < 1 || h < 1) return;
    HDC source = CreateCompatibleDC(dc->GetSafeHdc());
    if (!source) return;
    HGDIOBJ old = SelectObject(source, bitmap);
    if (keyed) {
        SkinKit::DrawTransparentBitmap(dc->GetSafeHdc(), cell.left, cell.top, w, h, source, sourceX, 0, w, h, kIconKey);
    } else {
        BitBlt(dc->GetSafeHdc(), cell.left, cell.top, w, h, source, sourceX, 0, SRCCOPY);
    }
    SelectObject(source, old);
    DeleteDC(source);
}

void CSkinUserListCtrl::DrawStateIcon(CDC* dc, const RECT& cell, int state)
{
    if (state < 0 || !m_stateStrip) return;
    const SIZE size = SizeOf(m_stateStrip);
    // The strip must hold the whole cell: state 3 covers pixels 48 to 63 and needs a width of 64,
    // otherwise nothing is drawn.
    if ((state + 1) * kIconSize > size.cx) return;
    DrawIcon(dc, m_stateStrip, cell, state * kIconSize, kIconSize, std::min<int>(kIconSize, size.cy), true);
}

void CSkinUserListCtrl::DrawLevelIcon(CDC* dc, const RECT& cell, const CUserObject* user)
{
    if (!user) return;
    HBITMAP icon = nullptr;
    // The cake comes first and replaces the level icon, even for level 0; a member whose level
    // lacks the right falls through to the usual icon.
    if (m_room && m_birthdayCake && m_room->IdSet(kBirthdaySet).count(user->userid)) {
        int value = 0;
        if (CheckUserRight(user->level, 0, kRightBirthdayCake, &value)) icon = m_birthdayCake;
    }
    if (!icon) {
        if (user->level == 0) return;
        // A level that differs from auxlevel1 is looked up by itself, with no fallback. When they
        // are equal, userlevel picks the icon, from the first map if it has one and else from the
        // second.
        if (user->level != user->auxlevel1) {
            const auto it = m_firstIcons.find(user->level);
            if (it != m_firstIcons.end()) icon = it->second;
        } else if (const auto it = m_firstIcons.find(user->userlevel); it != m_firstIcons.end()) {
            icon = it->second;
        } else if (const auto second = m_secondIcons.find(user->userlevel); second != m_secondIcons.end()) {
            icon = second->second;
        }
    }
    const SIZE size = SizeOf(icon);
    DrawIcon(dc, icon, cell, 0, size.cx, size.cy, true);
}
