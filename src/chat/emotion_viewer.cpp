// The emoticon picker page: grid, pictures, hover frame, preview, tooltips and the picked post.
#include "chat/emotion_viewer.h"

#include "chat/emotion_picture.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/msg/msg.h"
#include "skinui/img_static.h"

namespace {

constexpr const char16_t* kClassName = u"OVEmotionViewer 1.x";
// Pictures are drawn this far inside their cells.
constexpr int kPictureInset = 3;

// Matches the `new EmotionPickedRecord` in OnLButtonUp. It is handed over with the posted message
// and runs only if the message never reaches its handler; otherwise HandleEmotionPicked frees the
// record.
void FreePickedRecord(WPARAM wParam) { delete reinterpret_cast<EmotionPickedRecord*>(wParam); }

}  // namespace

// Create calls this for every page, so registering a name again has to succeed; AfxRegisterClass
// answers TRUE for a class it already knows.
bool RegisterEmotionPickerClass(const char16_t* name)
{
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(5));
    wc.lpszClassName = name;
    return AfxRegisterClass(&wc) != FALSE;
}

BEGIN_MESSAGE_MAP(CEmotionViewer, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_KILLFOCUS()
ON_WM_MOUSELEAVE()
ON_WM_SHOWWINDOW()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CEmotionViewer::CEmotionViewer(int cellWidth, int cellHeight, CWnd* owner)
    : m_cellWidth(cellWidth + 1), m_cellHeight(cellHeight + 1), m_owner(owner), m_previewWidth(3 * (cellWidth + 1)),
      m_previewHeight(3 * (cellHeight + 1))
{ }

// DestroyWindow runs OnDestroy, which frees the pictures and nulls their handles. The loop
// therefore only deletes bitmaps of a page that has no window any more or never had one.
CEmotionViewer::~CEmotionViewer()
{
    if (m_hWnd) DestroyWindow();
    for (EMOTION_INFO& cell : m_cells) {
        if (cell.picture) DeleteObject(cell.picture);
    }
}

// The box becomes the owner of this popup, not its parent, so the page is placed in screen
// coordinates. OnCreate runs inside CreateEx, so the tooltip exists before the first AddEmotion.
BOOL CEmotionViewer::Create(CWnd* box)
{
    if (!RegisterEmotionPickerClass(kClassName)) return FALSE;
    m_box = box;
    const CSize size = GridSize();
    return CreateEx(WS_EX_TOOLWINDOW, kClassName, u"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, size.cx, size.cy,
                    box ? box->GetSafeHwnd() : nullptr, 0);
}

// Must agree with CellRect: n columns have n - 1 gaps between them. For example, 11 columns of 30
// pixels without gaps take 330 pixels plus both side margins.
CSize CEmotionViewer::GridSize() const
{
    return CSize(m_columns * m_cellWidth + (m_columns - 1) * m_gapX + m_marginLeft + m_marginRight,
                 m_rows * m_cellHeight + (m_rows - 1) * m_gapY + m_marginTop + m_marginBottom);
}

int CEmotionViewer::OnCreate(CREATESTRUCTW* cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    m_tooltip.Create(this);
    const CSize size = GridSize();
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_tooltip.Activate(TRUE);
    return 0;
}

// Adds the next cell in reading order. On false nothing has changed, and BuildEmotionPicker relies
// on that: it then skips the table entry as well, which keeps cell numbers and table indices in
// step.
bool CEmotionViewer::AddEmotion(const CEmotionLoader::EMOTION_INFO& record)
{
    // The file is read whole under the size bound of an emoticon, and only its first frame kept.
    HBITMAP picture = LoadPictureFirstFrame(record.path);
    if (!picture) return false;
    // The cell owns the bitmap from here on; OnDestroy or the destructor deletes it.
    m_cells.push_back(EMOTION_INFO{record.id, record.path, record.code, record.tooltip, picture});
    const int index = static_cast<int>(m_cells.size()) - 1;
    if (m_tooltip.GetSafeHwnd()) {
        const std::u16string text = record.tooltip + u" " + record.code;
        const CRect rect = CellRectOf(index);
        // Tool ids start at 1 because a tool with a rectangle needs a nonzero id. The rectangle is
        // fixed here, so later changes to cell sizes, gaps or margins would not move the tool.
        m_tooltip.AddTool(this, text.c_str(), &rect, static_cast<UINT_PTR>(index + 1));
    }
    return true;
}

CRect CEmotionViewer::CellRect(int row, int column) const
{
    const int left = m_marginLeft + column * (m_cellWidth + m_gapX);
    const int top = m_marginTop + row * (m_cellHeight + m_gapY);
    return CRect(left, top, left + m_cellWidth, top + m_cellHeight);
}

CRect CEmotionViewer::CellRectOf(int index) const { return CellRect(index / m_columns, index % m_columns); }

// Only filled cells count: an empty grid cell, a margin or a gap gives -1. PtInRect leaves out the
// right and bottom edges, so touching cells never both match.
int CEmotionViewer::HitTest(CPoint point) const
{
    for (int i = 0; i < static_cast<int>(m_cells.size()); ++i) {
        if (CellRectOf(i).PtInRect(point)) return i;
    }
    return -1;
}

// The tooltip control sees mouse messages only if they are relayed to it before they are
// dispatched.
BOOL CEmotionViewer::PreTranslateMessage(MSG* msg)
{
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

void CEmotionViewer::DrawPage(HDC dc) const
{
    CRect client;
    GetClientRect(&client);
    FillSolidRect(dc, &client, m_background);
    HBRUSH frame = CreateSolidBrush(m_frameColour);
    FrameRect(dc, &client, frame);
    DeleteObject(frame);

    // Every cell of the grid, filled or not; inner cells reach one pixel left and up so that
    // neighbours share their lines.
    HBRUSH grid = CreateSolidBrush(m_gridColour);
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            CRect cell = CellRect(row, column);
            // With 30 pixel cells and no gap, column 0 draws its right line at offset 29; column 1
            // would start at 30 and is pulled back to 29, giving one line instead of two.
            if (column > 0) --cell.left;
            if (row > 0) --cell.top;
            FrameRect(dc, &cell, grid);
        }
    }
    DeleteObject(grid);

    HDC source = CreateCompatibleDC(dc);
    SetStretchBltMode(dc, HALFTONE);
    for (int i = 0; i < static_cast<int>(m_cells.size()); ++i) {
        const EMOTION_INFO& cell = m_cells[static_cast<size_t>(i)];
        BITMAP info{};
        if (!cell.picture || !GetObjectW(cell.picture, sizeof(info), &info)) continue;
        CRect at = CellRectOf(i);
        // A 30 x 30 cell leaves 24 x 24 for the picture, which is stretched to fit whatever its
        // own proportions.
        at.DeflateRect(kPictureInset, kPictureInset);
        HGDIOBJ old = SelectObject(source, cell.picture);
        StretchBlt(dc, at.left, at.top, at.Width(), at.Height(), source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        // The picture must leave the DC before the next one goes in, and a bitmap still selected
        // cannot be deleted.
        SelectObject(source, old);
    }
    DeleteDC(source);
}

void CEmotionViewer::OnPaint()
{
    CPaintDC dc(this);
    DrawPage(dc);
    // A repaint keeps the hovered cell framed, so that the next inversion takes the frame off.
    if (m_hover >= 0) InvertFrame(dc, m_hover);
}

// DrawPage fills the whole client area, so erasing first would only add flicker.
BOOL CEmotionViewer::OnEraseBkgnd(CDC*) { return TRUE; }

// Inverting twice restores the pixels, so each call toggles the frame. Callers must keep m_hover
// equal to the cell framed on screen, or a stray frame stays behind.
void CEmotionViewer::InvertFrame(HDC dc, int index) const
{
    CRect r = CellRectOf(index);
    r.InflateRect(1, 1);
    PatBlt(dc, r.left, r.top, r.Width(), 1, DSTINVERT);
    PatBlt(dc, r.left, r.bottom - 1, r.Width(), 1, DSTINVERT);
    // The side strips skip the top and bottom rows, since inverting a corner twice would leave it
    // unframed. A 30 pixel cell gives a 32 pixel frame with sides of 30.
    PatBlt(dc, r.left, r.top + 1, 1, r.Height() - 2, DSTINVERT);
    PatBlt(dc, r.right - 1, r.top + 1, 1, r.Height() - 2, DSTINVERT);
}

void CEmotionViewer::ClearHover()
{
    if (m_hover >= 0 && m_hWnd) {
        CClientDC dc(this);
        InvertFrame(dc, m_hover);
    }
    m_hover = -1;
}

void CEmotionViewer::OnMouseMove(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point) && ::GetCapture() == m_hWnd) {
        // Back to the box, which hands the capture to whichever page the pointer comes to.
        ::ReleaseCapture();
        if (m_box && m_box->GetSafeHwnd()) m_box->SetCapture();
    }
    const int hit = HitTest(point);
    if (hit != m_hover) {
        if (hit < 0) {
            ClearHover();
        } else {
            {
                // Frames of neighbouring cells can overlap, but inversions cancel in any order, so
                // the old one still comes off whole. The inner block releases the DC before
                // ShowPreview works on the preview window.
                CClientDC dc(this);
                if (m_hover >= 0) InvertFrame(dc, m_hover);
                InvertFrame(dc, hit);
            }
            m_hover = hit;
            ShowPreview(hit);
        }
    }
    // A leave request is good for one WM_MOUSELEAVE. The flag avoids asking on every move, and a
    // failed request is tried again on the next one.
    if (!m_leaveRequested) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
        m_leaveRequested = ::TrackMouseEvent(&tme) != FALSE;
    }
    CWnd::OnMouseMove(flags, point);
}

void CEmotionViewer::OnLButtonUp(UINT flags, CPoint point)
{
    // The pick is the framed cell, not a fresh hit test. The record holds the cell's number within
    // this page; HandleEmotionPicked adds the page's first index, so cell 5 on a page starting at
    // 66 becomes 71.
    if (m_hover >= 0 && m_owner && m_owner->GetSafeHwnd()) {
        const EMOTION_INFO& cell = m_cells[static_cast<size_t>(m_hover)];
        auto* record = new EmotionPickedRecord{0, m_hover, cell.path, cell.code};
        // The layer frees the record when the owner is gone before it is handled.
        plat::PostMessageWithDeleters(m_owner->GetSafeHwnd(), WM_EMOTION_PICKED, reinterpret_cast<WPARAM>(record), 0,
                                      FreePickedRecord, nullptr);
    }
    ClearHover();
    CWnd::OnLButtonUp(flags, point);
}

void CEmotionViewer::OnKillFocus(CWnd* next)
{
    ClearHover();
    CWnd::OnKillFocus(next);
}

void CEmotionViewer::OnMouseLeave()
{
    DeletePreview();
    ClearHover();
    // Without this, coming back to the same cell would show no preview, as ShowPreview ignores the
    // index it already has.
    m_previewIndex = -1;
    m_leaveRequested = false;
}

void CEmotionViewer::OnShowWindow(BOOL show, UINT status)
{
    // A page put away (its box hidden, another page turned to) forgets its pointer, as if the
    // pointer had left: shown again, it has no stale frame or preview.
    if (!show) {
        DeletePreview();
        // No inversion is needed here: the page is drawn afresh when shown, and OnPaint frames a
        // cell only if m_hover is set.
        m_hover = -1;
        m_previewIndex = -1;
        if (m_leaveRequested) {
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_CANCEL, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
        }
        m_leaveRequested = false;
    }
    CWnd::OnShowWindow(show, status);
}

void CEmotionViewer::OnClose()
{
    DeletePreview();
    CWnd::OnClose();
}

void CEmotionViewer::OnDestroy()
{
    DeletePreview();
    if (m_tooltip.GetSafeHwnd()) m_tooltip.DestroyWindow();
    for (EMOTION_INFO& cell : m_cells) {
        if (cell.picture) DeleteObject(cell.picture);
        // The cells stay in the list, so the destructor walks them again; the null keeps it from
        // deleting a bitmap twice.
        cell.picture = nullptr;
    }
    CWnd::OnDestroy();
}

// Leaves m_previewIndex alone: a caller whose page lives on resets it too, as OnMouseLeave and
// OnShowWindow do.
void CEmotionViewer::DeletePreview()
{
    if (!m_preview) return;
    m_preview->HideImage();
    if (m_preview->GetSafeHwnd()) m_preview->DestroyWindow();
    m_preview.reset();
}

void CEmotionViewer::ShowPreview(int index)
{
    if (index < 0 || index == m_previewIndex) return;
    if (!m_preview) m_preview = std::make_unique<CImgStatic>();
    m_preview->HideImage();
    m_previewIndex = index;
    // Always on the side away from the pointer: right of a cell in the left half, else left.
    CRect client;
    GetClientRect(&client);
    CRect at;
    // With 11 columns, 0 to 5 put the preview at the right edge and 6 to 10 at the left; the
    // middle column counts as left half.
    if (index % m_columns <= m_columns / 2) {
        const int right = client.Width() - m_marginRight;
        at = CRect(right - m_previewWidth, m_marginTop, right, m_marginTop + m_previewHeight);
    } else {
        at = CRect(m_marginLeft, m_marginTop, m_marginLeft + m_previewWidth, m_marginTop + m_previewHeight);
    }
    if (!m_previewEnabled || m_cells.empty() || index >= static_cast<int>(m_cells.size())) return;
    if (m_preview->GetSafeHwnd()) m_preview->MoveWindow(&at, FALSE);
    // The preview gets the picture's path, not the cell's bitmap, which holds only the first
    // frame.
    m_preview->ShowImage(at.left, at.top, at.right, at.bottom, this, m_cells[static_cast<size_t>(index)].path.c_str());
}
