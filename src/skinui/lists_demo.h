// The lists demo (skinviewer --demo lists): a skinned report list of kRows members with an icon
// each, over the demo's skin picture, under the skinned header, with a self-drawn scroll bar
// beside it that scrolls it (the list's own bar is clipped away), and the tooltip of the cell
// under the pointer; a column on the right holds the small skinned controls. The header's and the
// bar's images come from the loaded skin's files (without a skin they paint the plain way).
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skin_wnd.h"
#include "skinui/skinkit/skin_list_ctrl.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/small_controls_demo.h"

#include <functional>

class CListsDemo : public CSkinWnd {
public:
    // Ids of the demo's windows.
    static constexpr UINT kDemoId = 4200;
    static constexpr UINT kFrameId = 4201;
    static constexpr UINT kListId = 4202;
    static constexpr UINT kBarId = 4203;
    static constexpr int kRows = 200;
    // The list and its bar take this much of the width; the rest is the right-hand column.
    static constexpr int kListWidth = 380;

    ~CListsDemo() override;

    SkinKit::CSkinListCtrl& List() { return m_list; }
    SkinKit::CScrollBarEx& Bar() { return m_bar; }

    void OnDraw(CDC* dc, const CRect& clip) override;
    void OnLayout() override;

protected:
    LRESULT OnBarScroll(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    template <class Demo>
    friend Demo* BuildDemoWindow(HWND parent);
    // Made on the heap by BuildListsDemo only: the demo deletes itself with its window.
    CListsDemo();
    BOOL Build(CWnd* parent);
    BOOL BuildList();
    // The small skinned controls (sliders, spin, progress bar, hot key, IP field) in the right-hand
    // column `area` of the demo's client area.
    void AddSmallControls(const CRect& area);
    // The list's scroll position onto the bar.
    void MirrorBar();
    // The demo's skin picture at the demo's size, and the list's part of it as the list's background.
    void Repaint();

    // A skinned list that says when it has scrolled by itself (wheel, keys).
    class DemoList : public SkinKit::CSkinListCtrl {
    public:
        std::function<void()> onScrolled;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    };

    CSkinWnd m_frame;  // holds the list and clips its own scroll bar away
    DemoList m_list;
    SkinKit::CScrollBarEx m_bar;
    HIMAGELIST m_icons = nullptr;
    HFONT m_font = nullptr;
    HBITMAP m_picture = nullptr;  // the demo's skin picture at its client size
    CSmallControlsDemo m_small;
};

// Builds the lists demo into `parent` (a window of the caller's), over its whole client area; the
// demo goes with that window. Null when it cannot be made.
CListsDemo* BuildListsDemo(HWND parent);
