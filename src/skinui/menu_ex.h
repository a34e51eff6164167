// The client's popup menu: every item owner-drawn in a flat look of its own (a light
// background, a grey column at the left, a framed highlight over the item under the pointer, a
// "√" check mark, an etched separator line), with colours that can be set per menu tree.
//
// The menu keeps one record per item it makes; the record's address is the item's owner-draw
// data, so the window that shows the menu hands it back in WM_MEASUREITEM and WM_DRAWITEM, and
// the window framework passes those to MeasureItem and DrawItem here. Records live until their
// item is removed, the menu is emptied or the object goes.
//
// Use: construct, CreatePopupMenu (the framework's), colour, AppendMenu, TrackPopupMenu; before
// filling it anew, RemoveAllItems and DestroyMenu.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cmenu.h"

#include <memory>
#include <string>
#include <vector>

// One item made by CMenuEx.
struct tagMENUITEM {
    std::u16string text;
    UINT id = 0;  // the command id; 0 for a separator, the sub-menu's handle for a popup item
};

class CMenuEx : public CMenu {
public:
    CMenuEx();
    // Deletes the sub-menu objects and the records, then destroys the menu.
    ~CMenuEx() override;

    // Appends an owner-drawn item: a separator when flags is MF_SEPARATOR alone, else an item with
    // the flags given (MF_POPUP with the sub-menu's handle as id). The system call's result; 0
    // when no record could be made.
    BOOL AppendMenu(UINT flags, UINT_PTR id, const char16_t* text);
    // The first record with the id takes the new text and id (a record is made when none has
    // the id); then the item with the id becomes an owner-drawn item with the new id.
    BOOL ModifyMenu(UINT id, UINT newId, const char16_t* text);
    // Deletes the first record with the id (none for an id that is negative as a signed number),
    // then removes the item with the id from the menu.
    BOOL RemoveMenu(UINT id);
    // Deletes every sub-menu object and every record; the menu handle stays.
    void RemoveAllItems();
    // A copy of the first record with the id; FALSE (info untouched) when there is none.
    BOOL GetItemInfo(UINT id, tagMENUITEM& info) const;

    // Each sets this menu's colour and that of every menu in the sub-menus list, recursively.
    void SetTextColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    void SetHighlightTextColor(COLORREF colour);
    void SetHighlightColors(COLORREF fill, COLORREF frame);
    void SetIconBarColor(COLORREF colour);

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

    // Sub-menu objects owned by this menu. No operation of the class adds to the list: a menu
    // that should be coloured and deleted with this one is added by its maker.
    std::vector<std::unique_ptr<CMenuEx>> m_subMenus;

    // Read-only looks, for the code that lays out around the menu.
    COLORREF TextColor() const { return m_textColor; }
    COLORREF BkColor() const { return m_bkColor; }
    COLORREF HighlightTextColor() const { return m_highlightTextColor; }
    COLORREF HighlightFillColor() const { return m_highlightFillColor; }
    COLORREF HighlightFrameColor() const { return m_highlightFrameColor; }
    COLORREF IconBarColor() const { return m_iconBarColor; }

protected:
    // One record per item made, in the order made; each is its item's owner-draw data.
    std::vector<std::unique_ptr<tagMENUITEM>> m_items;

private:
    tagMENUITEM* FindRecord(UINT id) const;
    bool Owns(const tagMENUITEM* record) const;

    char16_t m_checkMark[2];
    int m_separatorHeight = 10;
    COLORREF m_highlightFrameColor;
    COLORREF m_highlightFillColor;
    COLORREF m_bkColor;
    COLORREF m_highlightTextColor;
    COLORREF m_iconBarColor;
    COLORREF m_textColor;
    int m_iconWidth = 16;
    int m_iconHeight = 15;
};
