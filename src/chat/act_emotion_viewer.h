// The action-emoticon picker (skin window 1193, class "OVActEmotionViewer 1.x"): a popup that
// shows the action emoticons in pages, 20 on the first (16 small cells, then 4 wide ones) and 12
// wide cells on every later page, each cell a 24 x 24 picture and the entry's name. A click on a
// cell hands the entry to the owner; button 1194 adds a member's own action emoticon (CAddAction),
// 1196 and 1197 turn the pages, 1195 shows "page/pages". Over a member's own entry (ini section
// 17 and later) a small delete button (1000, tooltip "删除") removes it from the catalogue file.
//
// The owner (the chat input bar) uses it like this:
//     m_picker = new CActEmotionViewer(this);
//     if (!m_picker->CreatePicker(this)) { delete m_picker; ... }
//     CEmotionLoader loader;
//     loader.SetIniPath(kActEmotionIniPath);                 // act_emotion_catalog.h
//     if (loader.LoadActEmotions())
//         for (std::size_t i = 0; i < loader.ActEmotions().size(); ++i)
//             m_picker->AddItem(loader.ActEmotions()[i], i < 20);
//     ... then places the popup (SetWindowPos) and shows it (ShowWindow).
// and handles WM_ACT_EMOTION_PICKED (sent, wParam = const CActEmotionViewer::PickedRecord*, valid
// only during the call; lParam 0; the answer is ignored).
//
// Entries are kept by their ini section (0 for the resource manager's entries), so deleting and
// adding change the right section whatever the manager supplied ahead of the file's entries; the
// picker keeps the names of the deletable entries itself, for the add dialog's duplicate check.
//
// 0x07EA and 0x07E9 are also numbers of the session's connection events to the main frame; here
// they travel only between the picker, its owner and its add dialog.
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/emotion_loader.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CToolTipCtrl;
class CzImageGIF;
namespace SkinKit {
class CSkinButton;
}

// Sent to the owner when the member picks an action emoticon.
constexpr UINT WM_ACT_EMOTION_PICKED = 0x07EA;
// Posted by the add dialog to its picker when it closed because it lost the focus.
constexpr UINT WM_ACT_ADD_DISMISSED = 0x07E9;

// Window class, skin id and control ids.
inline constexpr char16_t kActEmotionViewerClass[] = u"OVActEmotionViewer 1.x";
constexpr int kActEmotionViewerSkinId = 1193;
constexpr UINT kActAddButton = 1194;
constexpr UINT kActPageLabel = 1195;
constexpr UINT kActPrevButton = 1196;
constexpr UINT kActNextButton = 1197;
constexpr UINT kActDeleteButton = 1000;

// The page arithmetic: 20 entries on page 1, 12 on every later page.
namespace actpages {
constexpr int kFirstPageEntries = 20;
constexpr int kLaterPageEntries = 12;
// Pages for `count` entries (1 for none).
int PageCount(int count);
// The array index of the first entry of 1-based `page`.
int FirstIndex(int page);
// The entries shown on `page` of `pages`.
int EntriesOnPage(int count, int page);
// The cell of `slot` on `page`: small cells 109 x 29, wide ones 219 x 29, from (5, 29) with a gap
// of 1 between cells.
RECT SlotRect(int page, int slot);
// Whether the slot is a wide cell (page 1 slots 16-19, every slot of a later page).
bool IsWideSlot(int page, int slot);
}  // namespace actpages

class CActEmotionViewer : public SkinKit::CSkinBaseWnd {
public:
    // What the owner receives with WM_ACT_EMOTION_PICKED.
    struct PickedRecord {
        std::int32_t id = 0;
        std::int32_t page = 0;   // the page it was picked on, from 1
        std::int32_t index = 0;  // its place in the picker's entries
        std::u16string path;
        std::u16string tooltip1;
        std::u16string tooltip2;
    };

    explicit CActEmotionViewer(CWnd* owner);
    ~CActEmotionViewer() override;

    void SetSkinWindowID() override { m_skinWindowId = kActEmotionViewerSkinId; }

    // Makes the hidden popup (WS_POPUP, WS_CLIPCHILDREN, a tool window) owned by `owner`'s window.
    BOOL CreatePicker(CWnd* owner);

    // Loads the entry's picture; when it loads, appends the entry, adds its tooltip when `tooltip`
    // is set and the entry lies on the current page, and renews the page count and label. An entry
    // of section 17 or later goes into the list of deletable names either way. True when appended.
    bool AddItem(const CEmotionLoader::ACTEMOTION_INFO& entry, bool tooltip);

    // Whether the name (first half + "对方" + second half) is one of the deletable entries'.
    bool HasOwnName(const std::u16string& name) const;

    int Count() const { return static_cast<int>(m_items.size()); }
    int CurrentPage() const { return m_page; }
    int PageCount() const { return m_pages; }

    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawBackground(CDC* dc) override;

    // The display name of an entry: its text, else first half + "对方" + second half.
    static std::u16string DisplayName(const CEmotionLoader::ACTEMOTION_INFO& entry);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnLButtonUp(UINT flags, CPoint point);
    void OnKillFocus(CWnd* newFocus);
    void OnAdd();
    void OnPrevPage();
    void OnNextPage();
    void OnDelete();
    LRESULT OnAddDismissed(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Item;

    int HitTest(CPoint point) const;
    int EntryIndexOfSlot(int slot) const;
    void SetHover(int slot);
    void ShowDeleteButton(int slot);
    void DestroyDeleteButton();
    void RenewTooltips();
    void RenewLabel();
    void Recount();
    void Hide();
    void DrawItem(HDC dc, int slot, bool hovered);

    CWnd* m_owner = nullptr;
    std::vector<std::unique_ptr<Item>> m_items;
    std::vector<std::u16string> m_ownNames;
    std::unique_ptr<CToolTipCtrl> m_toolTip;
    std::unique_ptr<SkinKit::CSkinButton> m_deleteButton;
    int m_pages = 1;
    int m_page = 1;
    int m_hover = -1;
    bool m_trackingLeave = false;
    bool m_addRunning = false;
    int m_tools = 0;
    HFONT m_font = nullptr;
    // The skin's page backgrounds (page 1, later pages) and the hovered cell's picture.
    HBITMAP m_pageBackground[2] = {nullptr, nullptr};
    HBITMAP m_selected = nullptr;
};
