// The panes demo (skinviewer --demo panes): two panes with a split bar between them, an animated
// picture in an image static in the upper pane and a rich edit that takes Chinese text in the
// lower one, built into a window the caller gives. Dragging the bar shows its hatched tracker;
// the drop lays the panes out again.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/img_static.h"
#include "skinui/skin_split_bar.h"
#include "skinui/skin_wnd.h"
#include "skinui/skinkit/skin_rich_edit_ctrl.h"

#include <filesystem>

class CPanesDemo : public CSkinWnd {
public:
    // Ids of the demo's windows.
    static constexpr UINT kDemoId = 4100;
    static constexpr UINT kBarId = 4101;
    static constexpr UINT kEditId = 4102;
    // The least height of either pane: the bar's range keeps this much above and below it.
    static constexpr int kLeastPane = 60;

    ~CPanesDemo() override;

    CSkinWnd& UpperPane() { return m_upper; }
    CSkinWnd& LowerPane() { return m_lower; }
    CSkinSplitBar& Bar() { return m_bar; }
    CImgStatic& Picture() { return m_picture; }
    CRichEditCtrl& Editor() { return m_editor; }
    // The animation's file, written by the demo and removed with it.
    const std::filesystem::path& AnimationFile() const { return m_animation; }

    void OnLayout() override;

protected:
    LRESULT OnSplitBarMoved(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    template <class Demo>
    friend Demo* BuildDemoWindow(HWND parent);
    // Made on the heap by BuildPanesDemo only: the demo deletes itself with its window.
    CPanesDemo();
    // Builds the demo over the whole client area of `parent`; the caller may move and size it
    // afterwards. FALSE when it cannot be made.
    BOOL Build(CWnd* parent);

    class ColourPane : public CSkinWnd {
    public:
        ColourPane(COLORREF colour, const char16_t* caption) : m_colour(colour), m_caption(caption) { }
        void OnDraw(CDC* dc, const CRect& clip) override;

    private:
        COLORREF m_colour;
        const char16_t* m_caption;
    };

    ColourPane m_upper;
    ColourPane m_lower;
    CSkinSplitBar m_bar;
    CImgStatic m_picture;
    SkinKit::CSkinRichEditCtrl m_editor;
    HFONT m_font = nullptr;
    std::filesystem::path m_animation;  // the picture's file, written by the demo
    int m_split = 0;                    // where the bar's centre is, in the demo's client area
};

// Builds the panes demo into `parent` (a window of the caller's), over its whole client area; the
// demo goes with that window. Null when it cannot be made.
CPanesDemo* BuildPanesDemo(HWND parent);
