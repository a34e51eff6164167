// The pane base: its class, its creation and the messages it answers.
#include "skinui/skin_wnd.h"

BEGIN_MESSAGE_MAP(CSkinWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_SIZE()
END_MESSAGE_MAP()

CSkinWnd::CSkinWnd() = default;

CSkinWnd::~CSkinWnd() = default;

const char16_t* CSkinWnd::PaneClassName()
{
    static const char16_t kName[] = u"OrmaSkinPane";
    WNDCLASSW existing{};
    if (!GetClassInfoW(nullptr, kName, &existing)) {
        WNDCLASSW wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW;
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The stock black brush: solid RGB(0, 0, 0), and it lives as long as the class does.
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kName;
        RegisterClassW(&wc);
    }
    return kName;
}

BOOL CSkinWnd::Create(CWnd* parent, UINT id)
{
    m_controlId = id;
    return CreatePane(parent, id);
}

BOOL CSkinWnd::CreatePane(CWnd* parent, UINT windowId)
{
    if (!CreateEx(WS_EX_TOOLWINDOW, PaneClassName(), u"", kChildWindowStyle, 0, 0, 0, 0,
                  parent ? parent->GetSafeHwnd() : nullptr, windowId)) {
        return FALSE;
    }
    if (CWnd* main = AfxGetMainWnd(); main && IsWindow(main->GetSafeHwnd())) {
        SendMessage(WM_SETFONT, static_cast<WPARAM>(main->SendMessage(WM_GETFONT)), TRUE);
    }
    return TRUE;
}

void CSkinWnd::OnDraw(CDC*, const CRect&) { }

void CSkinWnd::OnLayout() { }

int CSkinWnd::OnCreate(CREATESTRUCTW*) { return Default() == -1 ? -1 : 0; }

void CSkinWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect clip;
    GetClipBox(dc, &clip);
    if (!clip.IsRectEmpty()) OnDraw(&dc, clip);
}

BOOL CSkinWnd::OnEraseBkgnd(CDC*) { return FALSE; }

void CSkinWnd::OnLButtonDown(UINT, CPoint point)
{
    if (point.y < kDragBandHeight && m_dragByTopBand) {
        // The move runs until the button is released; the press goes no further.
        SendMessage(WM_SYSCOMMAND, SC_DRAGMOVE, MAKELPARAM(point.x, point.y));
        return;
    }
    Default();
}

void CSkinWnd::OnSize(UINT type, int, int)
{
    Default();
    if (type != SIZE_MINIMIZED) OnLayout();
}
