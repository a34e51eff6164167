// A small demo: a frameless window shaped by a colour key, with a child that paints a Chinese
// greeting through a memory context. Run it under xvfb-run; with an argument it saves a
// screenshot there and exits.
#include "platform/ui/cwnd.h"
#include "platform/ui/screenshot.h"

#include <QApplication>
#include <QTimer>

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);

LRESULT DemoProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTCAPTION;  // drag anywhere: the layer moves the window
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c;
        GetClientRect(h, &c);
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, c.right, c.bottom);
        HGDIOBJ old = SelectObject(mem, bmp);
        FillSolidRect(mem, &c, kKey);
        HRGN round = CreateEllipticRgn(0, 0, c.right, c.bottom);
        HBRUSH face = CreateSolidBrush(RGB(40, 110, 200));
        FillRgn(mem, round, face);
        LOGFONTW lf{};
        lf.lfHeight = -22;
        std::u16string yahei = u"微软雅黑";
        std::copy(yahei.begin(), yahei.end(), lf.lfFaceName);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ oldFont = plat::SelectDcObject(mem, font);
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, RGB(255, 255, 255));
        DrawTextW(mem, u"欢迎光临 Orma", -1, &c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        BitBlt(dc, 0, 0, c.right, c.bottom, mem, 0, 0, SRCCOPY);
        plat::SelectDcObject(mem, oldFont);
        DeleteObject(font);
        DeleteObject(face);
        DeleteObject(round);
        SelectObject(mem, old);
        DeleteObject(bmp);
        plat::ForgetDrawState(mem);
        DeleteDC(mem);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(h, m, w, l);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &DemoProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"OrmaShapedDemo";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(WS_EX_LAYERED, u"OrmaShapedDemo", u"Orma", WS_POPUP | WS_VISIBLE, 100, 100, 360, 160, nullptr,
                               nullptr, nullptr, nullptr);
    SetLayeredWindowAttributes(top, kKey, 255, LWA_COLORKEY);
    UpdateWindow(top);
    if (argc > 1) {
        const std::string path = argv[1];
        QTimer::singleShot(300, [top, path] {
            plat::ui::SaveClientShot(top, path);
            DestroyWindow(top);
        });
    }
    return plat::ui::RunMessageLoop();
}
