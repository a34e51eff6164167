// The room's user list control (child 10000 of each list window): a skinned report list whose
// rows it paints itself, one member a row, into an off-screen picture: the level icon (or the
// birthday cake), the state icon, the nickname in the member's own colour and the member's id.
// Each row's item data is its UserListItemData (the list window owns the records).
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_list_ctrl.h"

#include <cstdint>
#include <map>

class CClientRoomObject;
class CUserObject;

class CSkinUserListCtrl : public SkinKit::CSkinListCtrl {
public:
    static constexpr int kIconSize = 16;
    // The picture files under the program's folder.
    static constexpr char16_t kStateStripFile[] = u"\\skins\\ui\\ICOS\\ImgsControl.bmp";
    static constexpr char16_t kBirthdayCakeFile[] = u"\\skins\\ui\\ICOS\\IDB_ICO_BIRTHDAY_CAKE.bmp";
    // The room's birthday list: its first id set, which the session keeps for the windows.
    static constexpr int kBirthdaySet = 1;

    CSkinUserListCtrl();
    ~CSkinUserListCtrl() override;

    // The room whose birthday list decides the cake (null: no cakes).
    void SetRoom(CClientRoomObject* room) { m_room = room; }
    // The row colours: the band colour behind every row (and its bottom line).
    void SetBandColor(COLORREF colour) { m_bandColour = colour; }

    // One row into `dc` (the off-screen picture of the paint).
    virtual void DrawItem(CDC* dc, int row);
    // The 16 x 16 cell `state` of the state strip at the cell's top left corner; nothing for a
    // negative state.
    virtual void DrawStateIcon(CDC* dc, const RECT& cell, int state);
    // The member's level icon at the cell's top left corner, clipped to the cell.
    virtual void DrawLevelIcon(CDC* dc, const RECT& cell, const CUserObject* user);

    // Reads the level icons of every level, the state strip and the birthday cake again.
    void LoadLevelIcons();
    // How many level icons of each kind are loaded (first, second).
    std::size_t FirstIconCount() const { return m_firstIcons.size(); }
    std::size_t SecondIconCount() const { return m_secondIcons.size(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void FreeIcons();
    // `bitmap` at (x, y), clipped to `cell`; the icons' magenta ground stays transparent.
    static void DrawIcon(CDC* dc, HBITMAP bitmap, const RECT& cell, int sourceX, int width, int height, bool keyed);

    std::map<int, HBITMAP> m_firstIcons;
    std::map<int, HBITMAP> m_secondIcons;
    HBITMAP m_stateStrip = nullptr;
    HBITMAP m_birthdayCake = nullptr;
    CClientRoomObject* m_room = nullptr;
    COLORREF m_bandColour = RGB(255, 255, 255);
};
