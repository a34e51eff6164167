// One page of the emoticon picker: a borderless popup grid of pictures (6 rows by 11 columns of
// 30-pixel cells for the pickers), with the hovered cell framed, an enlarged animated preview on
// the side away from the pointer and a tooltip per cell ("tooltip code"). A click posts the
// hovered cell to the page's owner as WM_EMOTION_PICKED.
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/emotion_loader.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/framework_controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImgStatic;

// Posted by a page to its owner: wParam an EmotionPickedRecord the handler takes over (the window
// layer frees it when the owner is gone before it is handled), lParam 0.
constexpr UINT WM_EMOTION_PICKED = 0x085A;

// Registers (once) the window class the picker's box and pages are made of: redrawn on resize,
// double clicks, the arrow cursor, the application icon and class background brush value 5.
bool RegisterEmotionPickerClass(const char16_t* name);

struct EmotionPickedRecord {
    std::int32_t first = 0;  // always 0 from a page; a record with first and cell both -1 is ignored
    std::int32_t cell = 0;   // the cell's index on its page
    std::u16string path;     // the cell's picture file
    std::u16string code;     // the cell's code text
};

class CEmotionViewer : public CWnd {
public:
    struct EMOTION_INFO {
        std::int32_t id = 0;
        std::u16string path;
        std::u16string code;
        std::u16string tooltip;
        HBITMAP picture = nullptr;  // the first frame, the picture's own size; freed with the page
    };

    // Cells are (cellWidth + 1) x (cellHeight + 1); `owner` gets the picked cells.
    CEmotionViewer(int cellWidth, int cellHeight, CWnd* owner);
    ~CEmotionViewer() override;

    // A hidden popup owned by `box`, sized to the grid; the box gets the mouse capture back when
    // the pointer leaves the page.
    using CWnd::Create;
    BOOL Create(CWnd* box);
    // Loads the record's picture and fills the next cell; false (nothing added) when the picture
    // cannot be read or decoded.
    bool AddEmotion(const CEmotionLoader::EMOTION_INFO& record);

    CRect CellRect(int row, int column) const;
    // The filled cell under a client point, or -1.
    int HitTest(CPoint point) const;
    // The window size the grid needs (342 x 192 for 30-pixel cells).
    CSize GridSize() const;
    int EmotionCount() const { return static_cast<int>(m_cells.size()); }
    const EMOTION_INFO& Emotion(int index) const { return m_cells[static_cast<size_t>(index)]; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnKillFocus(CWnd* next);
    void OnMouseLeave();
    void OnShowWindow(BOOL show, UINT status);
    void OnClose();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CRect CellRectOf(int index) const;
    // Inverts the one-pixel frame just outside the cell: drawn twice, it is gone.
    void InvertFrame(HDC dc, int index) const;
    // Takes the frame off the hovered cell and forgets it.
    void ClearHover();
    void ShowPreview(int index);
    void DeletePreview();
    void DrawPage(HDC dc) const;

    std::vector<EMOTION_INFO> m_cells;
    int m_rows = 6;
    int m_columns = 11;
    int m_cellWidth;
    int m_cellHeight;
    int m_marginLeft = 6;
    int m_marginRight = 6;
    int m_marginTop = 6;
    int m_marginBottom = 6;
    int m_gapX = 0;
    int m_gapY = 0;
    COLORREF m_background = 0x00FFFFFF;
    COLORREF m_gridColour = 0x00F2E0C8;
    COLORREF m_frameColour = 0x00A06B4F;
    int m_hover = -1;
    CWnd* m_owner;
    CWnd* m_box = nullptr;
    int m_previewWidth;
    int m_previewHeight;
    bool m_previewEnabled = true;
    std::unique_ptr<CImgStatic> m_preview;
    int m_previewIndex = -1;
    bool m_leaveRequested = false;
    CToolTipCtrl m_tooltip;
};
