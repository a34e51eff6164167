// A small demo: a frameless window shaped by a colour key (an ellipse with a greeting), and a
// child shaped by a window region (a pill) that paints a patterned face and its caption through a
// memory context. Dragging the window anywhere moves it; clicking the pill closes it. Run it
// under xvfb-run; with an argument it saves a screenshot of the client area there and exits
// (status 1 when the picture could not be saved).
#include "platform/ui/cwnd.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QTimer>

// fontconfig, D-Bus and the X libraries keep one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);

HFONT MakeFont(int pixels, LONG weight)
{
    LOGFONTW lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = weight;
    lf.lfCharSet = GB2312_CHARSET;
    const std::u16string yahei = u"微软雅黑";
    std::copy(yahei.begin(), yahei.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// Paints the client area into a memory bitmap with `draw`, then copies it to the window.
template <typename Draw>
void PaintBuffered(HWND h, Draw draw)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, c.right, c.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    draw(mem, c);
    BitBlt(dc, 0, 0, c.right, c.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    plat::ForgetDrawState(mem);
    DeleteDC(mem);
    EndPaint(h, &ps);
}

void DrawCaption(HDC mem, RECT c, const char16_t* text, int pixels, LONG weight)
{
    HFONT font = MakeFont(pixels, weight);
    HGDIOBJ oldFont = plat::SelectDcObject(mem, font);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, RGB(255, 255, 255));
    DrawTextW(mem, text, -1, &c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    plat::SelectDcObject(mem, oldFont);
    DeleteObject(font);
}

LRESULT MainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTCAPTION;  // drag anywhere: the layer moves the window
    case WM_PAINT:
        PaintBuffered(h, [](HDC mem, RECT c) {
            FillSolidRect(mem, &c, kKey);  // the key colour becomes the shape's outside
            HRGN round = CreateEllipticRgn(0, 0, c.right, c.bottom);
            HBRUSH face = CreateSolidBrush(RGB(40, 110, 200));
            FillRgn(mem, round, face);
            DeleteObject(face);
            DeleteObject(round);
            RECT upper{c.left, c.top + 10, c.right, c.bottom / 2 + 10};
            DrawCaption(mem, upper, u"欢迎光临 Orma", 22, FW_NORMAL);
        });
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(h, m, w, l);
    }
}

LRESULT PillProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: {
        // A pill: two end circles and the band between them; the window owns the region.
        const int cx = LOWORD(l), cy = HIWORD(l);
        HRGN pill = CreateRectRgn(cy / 2, 0, cx - cy / 2, cy);
        HRGN left = CreateEllipticRgn(0, 0, cy, cy);
        HRGN right = CreateEllipticRgn(cx - cy, 0, cx, cy);
        CombineRgn(pill, pill, left, RGN_OR);
        CombineRgn(pill, pill, right, RGN_OR);
        DeleteObject(left);
        DeleteObject(right);
        SetWindowRgn(h, pill, TRUE);
        return 0;
    }
    case WM_PAINT:
        PaintBuffered(h, [](HDC mem, RECT c) {
            // A two-colour 8 x 8 stripe pattern from a monochrome bitmap.
            unsigned char bits[16];
            for (int y = 0; y < 8; ++y) {
                bits[y * 2] = static_cast<unsigned char>(0xF0u >> (y % 4));
                bits[y * 2 + 1] = 0;
            }
            HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
            HBRUSH stripes = CreatePatternBrush(pattern);
            DeleteObject(pattern);
            SetTextColor(mem, RGB(230, 120, 20));
            SetBkColor(mem, RGB(250, 160, 40));
            FillRect(mem, &c, stripes);
            DeleteObject(stripes);
            DrawCaption(mem, c, u"进入房间", 16, FW_BOLD);
        });
        return 0;
    case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_HAND)); return TRUE;
    case WM_LBUTTONUP: DestroyWindow(GetParent(h)); return 0;
    default: return DefWindowProcW(h, m, w, l);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &MainProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"OrmaShapedDemo";
    RegisterClassW(&wc);
    wc.lpfnWndProc = &PillProc;
    wc.lpszClassName = u"OrmaShapedDemoPill";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(WS_EX_LAYERED, u"OrmaShapedDemo", u"Orma", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100,
                               100, 360, 180, nullptr, nullptr, nullptr, nullptr);
    SetLayeredWindowAttributes(top, kKey, 255, LWA_COLORKEY);
    CreateWindowExW(0, u"OrmaShapedDemoPill", u"", WS_CHILD | WS_VISIBLE, 120, 110, 120, 32, top,
                    reinterpret_cast<HMENU>(1), nullptr, nullptr);
    UpdateWindow(top);
    bool saved = true;
    if (argc > 1) {
        // Once the loop runs: the grab paints what is still invalid itself.
        const std::string path = argv[1];
        QTimer::singleShot(0, [top, path, &saved] {
            saved = plat::ui::SaveClientShot(top, path);
            DestroyWindow(top);
        });
    }
    const int code = plat::ui::RunMessageLoop();
    return saved ? code : 1;
}
