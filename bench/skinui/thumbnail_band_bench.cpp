// thumbnail_band_move_ms: one move of a band selection over a thumbnail view of 500 items,
// 600 x 400, offscreen: the selection of every item the band touches, the full repaint of the view
// (cell images, item pictures, captions) into its memory picture, and the band's highlight blended
// over it. The band's corner moves between two points, so every move changes the selection.
// Prints `name value`: the median of the runs, in milliseconds.
#include "platform/base/text.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_thumbnail_ctrl.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

HBITMAP Picture(int width, int height, COLORREF colour)
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    FillSolidRect(dc, &all, colour);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();

    CWnd parent;
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 100, 100, 640, 440, nullptr, 0);
    SkinKit::CThumbnailCtrl view;
    view.SetImages(Picture(84, 110, RGB(230, 230, 240)), Picture(86, 112, RGB(200, 220, 250)),
                   Picture(86, 112, RGB(120, 160, 230)), Picture(84, 110, RGB(200, 200, 200)));
    view.SetCellSize(90, 120);
    const RECT picture{6, 6, 84, 84}, caption{4, 90, 86, 114};
    view.SetItemRects(&picture, &caption, &picture, &caption);
    view.Create(WS_VISIBLE | WS_CLIPCHILDREN, CRect(10, 10, 610, 410), &parent, 1);
    for (int i = 0; i < 500; ++i) {
        view.InsertItem(i, plat::Utf8ToUtf16("图片 " + std::to_string(i)).c_str());
        view.SetItemPicture(i, Picture(64, 64, RGB(i % 256, 128, 255 - i % 256)));
    }
    plat::ui::PumpMessages();

    // The press in the gap left of the first cell: a band starts.
    RECT first{};
    view.GetItemRect(0, &first);
    const int x0 = first.left / 2;
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, 5));
    const LPARAM corners[2] = {MAKELPARAM(400, 200), MAKELPARAM(500, 350)};
    constexpr int kRuns = 200;
    std::vector<double> ms;
    int selectedA = 0, selectedB = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, corners[i % 2]);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        (i % 2 ? selectedB : selectedA) = view.GetSelectedCount();
    }
    view.SendMessage(WM_LBUTTONUP, 0, corners[1]);
    // The figure counts only if the band selected, and differently at its two corners.
    if (selectedA <= 0 || selectedB <= selectedA) {
        std::fprintf(stderr, "the band did not select (%d, %d)\n", selectedA, selectedB);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("thumbnail_band_move_ms %.3f\n", ms[ms.size() / 2]);

    view.DestroyWindow();
    parent.DestroyWindow();
    return 0;
}
