// The base of the program's own child panes (navigation and room-list panes, chat panes, the
// avatar pane, the web-browser pane): a plain child window that hands its painting to OnDraw and
// its layout to OnLayout, and that the user may drag by its top band when the pane allows it.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

#include <string>

// The style of the program's child panes and windows: WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS |
// WS_CLIPCHILDREN.
constexpr DWORD kChildWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
static_assert(kChildWindowStyle == 0x56000000);

class CSkinWnd : public CWnd {
public:
    CSkinWnd();
    ~CSkinWnd() override;

    // A left-button press above this row of the pane (y below it) drags a pane that allows it.
    static constexpr int kDragBandHeight = 26;

    using CWnd::Create;
    // Keeps `id` as the pane's control id and creates the pane: a visible child window of
    // `parent` (FALSE without one), at (0, 0) with no size until its owner places it, with the
    // application main window's font.
    virtual BOOL Create(CWnd* parent, UINT id);
    // Paints the pane. `dc` is the paint context, `clip` its clip box, never empty. Does nothing
    // here.
    virtual void OnDraw(CDC* dc, const CRect& clip);
    // Places what the pane holds, after every size change that is not a minimisation. Does
    // nothing here.
    virtual void OnLayout();

    UINT GetControlId() const { return m_controlId; }
    // Whether a press in the top band starts moving the pane inside its parent.
    void SetDragByTopBand(BOOL on) { m_dragByTopBand = on; }
    BOOL GetDragByTopBand() const { return m_dragByTopBand; }
    // A text of the pane's own, for the panes built on this one.
    const std::u16string& GetPaneText() const { return m_text; }
    void SetPaneText(const std::u16string& text) { m_text = text; }

protected:
    // Registers the pane class (once), creates the pane window in `parent` with the window id
    // `windowId` and gives it the main window's font. Create calls it with the control id; a pane
    // that keeps its control id apart from the window's passes its own window id.
    BOOL CreatePane(CWnd* parent, UINT windowId);
    // The class every pane window belongs to: redrawn whole on a size change, the arrow cursor,
    // a black background brush.
    static const char16_t* PaneClassName();

    int OnCreate(CREATESTRUCTW* cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnSize(UINT type, int cx, int cy);

    UINT m_controlId = 0;
    std::u16string m_text;
    BOOL m_dragByTopBand = FALSE;

    DECLARE_MESSAGE_MAP()
};
