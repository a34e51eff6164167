// The emoticon box: a 346 x 252 popup around the emoticon picker pages, with a row of category
// tabs at the top, the current page of the selected category below them and a page bar at the
// bottom ("%d/%d", "上一页", "下一页"). Each category takes a tab slot (category 5 always the last,
// slot 11) and owns its pages; the box turns a picked cell into the emoticon's global index.
//
// The global order of the emoticons, which the edit's picture table follows: the first slot's,
// then those of the last slot (category 5), then slots 1 to 10.
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/emotion_viewer.h"
#include "platform/ui/cwnd.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CEmotionGatherBox : public CWnd {
public:
    static constexpr int kSlots = 12;
    static constexpr int kWidth = 346;
    static constexpr int kHeight = 252;
    // The category that always takes the last slot.
    static constexpr int kLastSlotCategory = 5;

    CEmotionGatherBox();
    ~CEmotionGatherBox() override;

    // A hidden popup (WS_POPUP, WS_CLIPCHILDREN) owned by `owner`, sized 346 x 252.
    using CWnd::Create;
    BOOL Create(CWnd* owner);
    void SetGrid(int rows, int columns)
    {
        m_rows = rows;
        m_columns = columns;
    }
    int PerPage() const { return m_rows * m_columns; }

    // Adds a category tab: false for one without emoticons or when no slot is free.
    bool AddCategory(int id, const std::u16string& name, int count);
    // Measures the names and gives the occupied slots, in slot order, the left edges 2, 62, ...
    void LayoutTabs();
    // The slot of a category, or -1.
    int SlotOfCategory(int id) const;
    // The occupied slots in the global order of the emoticons: 0, 11, then 1 to 10.
    std::vector<int> SlotsInEmotionOrder() const;
    // Appends the next page of the slot; the box owns and destroys it.
    void AddPage(int slot, std::unique_ptr<CEmotionViewer> page);
    int PageCount(int slot) const;
    CEmotionViewer* Page(int slot, int page) const;  // 1-based page
    int EmotionCount(int slot) const;
    // One emoticon of the slot's count turned out missing (not below 0).
    void LowerEmotionCount(int slot);
    // The global index of the first emoticon on the slot's current page.
    int FirstIndexOfPage(int slot) const;
    // The first tab selected and its first page current.
    void SetReady();
    int SelectedSlot() const { return m_selected; }
    int CategoryCount() const { return m_categoryCount; }
    // Hides the current page and the box and releases the mouse capture.
    void HideBox();

protected:
    int OnCreate(CREATESTRUCTW* cs);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct Slot {
        int id = -1;
        std::u16string name;
        int count = 0;
        int left = 0;
        int nameWidth = 0;
        int pageCount = 0;
        int currentPage = 1;
        bool selected = false;
        std::vector<std::unique_ptr<CEmotionViewer>> pages;
    };
    enum class BarHot { None, Previous, Next };

    // The n-th occupied slot (0-based, in slot order), or -1.
    int OccupiedSlot(int n) const;
    CEmotionViewer* CurrentPageOf(int slot) const;
    // Hides the page shown and shows the selected slot's current page at (2, 30) of the box.
    void ShowCurrentPage();
    void PlacePage(CEmotionViewer* page);
    void Turn(int step);
    void SelectTab(int n);
    void DrawBox(HDC dc);

    std::array<Slot, kSlots> m_slots;
    int m_categoryCount = 0;
    int m_selected = -1;
    int m_rows = 6;
    int m_columns = 11;
    CEmotionViewer* m_current = nullptr;
    bool m_trackMouse = true;
    BarHot m_barHot = BarHot::None;
    HFONT m_font = nullptr;
};
