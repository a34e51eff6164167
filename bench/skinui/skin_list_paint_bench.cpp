// skin_list_paint_ms: one paint of a 200-row report list, 400 x 300, over a skin picture stretched
// around its parent's resize point (the list view drawn into a memory picture, keyed onto the
// skin, copied to the window), offscreen, with a skinned header and an icon in every row. Prints
// `name value` lines: the median of the runs, in milliseconds.
#include "skin_paint_bench_util.h"

#include "platform/base/text.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_list_ctrl.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using benchutil::Picture;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();

    // Its resize point in the middle of the list.
    benchutil::ResizePointParent parent(60, 50);
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 100, 100, 440, 340, nullptr, 0);
    SkinKit::CSkinListCtrl list;
    list.Create(WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(10, 10, 410, 310), &parent, 1);
    list.SetBkBitmaps(Picture(100, 80, [](int x, int y) { return RGB(180 + x / 2, 200 + y / 4, 230); }), nullptr);
    list.GetSkinHeader().SetBitmaps(
        Picture(60, 22, [](int, int y) { return RGB(230 - y, 236 - y, 246); }),
        Picture(60, 22, [](int, int) { return RGB(238, 244, 253); }),
        Picture(60, 22, [](int, int) { return RGB(186, 203, 226); }),
        Picture(60, 22, [](int, int) { return RGB(214, 214, 214); }),
        Picture(2, 22, [](int x, int) { return x ? RGB(255, 255, 255) : RGB(140, 150, 170); }));
    HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    HBITMAP strip = Picture(32, 16, [](int x, int y) {
        return (x % 16 - 8) * (x % 16 - 8) + (y - 8) * (y - 8) < 36 ? (x < 16 ? RGB(40, 120, 220) : RGB(220, 120, 40))
                                                                    : RGB(255, 0, 255);
    });
    ImageList_AddMasked(icons, strip, RGB(255, 0, 255));
    DeleteObject(strip);
    list.SetImageList(icons, LVSIL_SMALL);
    list.InsertColumn(0, u"昵称", LVCFMT_LEFT, 150);
    list.InsertColumn(1, u"号码", LVCFMT_RIGHT, 100);
    list.InsertColumn(2, u"状态", LVCFMT_LEFT, 120);
    for (int i = 0; i < 200; ++i) {
        const std::u16string n = plat::Utf8ToUtf16(std::to_string(10000 + i * 37));
        list.InsertItem(i, (u"成员 " + n).c_str(), i % 2);
        list.SetItemText(i, 1, n.c_str());
        list.SetItemText(i, 2, i % 3 ? u"在线" : u"离开");
    }
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    plat::ui::PumpMessages();

    constexpr int kRuns = 200;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        list.Invalidate(FALSE);
        const auto start = std::chrono::steady_clock::now();
        list.UpdateWindow();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // The figure counts only if the paint showed the skin through the rows' white: the far right of
    // row 5 (past the text) is the stretched picture, not white.
    RECT row{};
    list.GetItemRect(5, &row, LVIR_BOUNDS);
    const QImage shown = plat::ui::GrabClient(list.GetSafeHwnd()).convertToFormat(QImage::Format_RGB32);
    const QRgb far = shown.pixel(row.right - 3, row.top + 2);
    if (far == qRgb(255, 255, 255) || qBlue(far) != 230) {
        std::fprintf(stderr, "the list did not paint over the skin\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("skin_list_paint_ms %.3f\n", ms[ms.size() / 2]);

    list.DestroyWindow();
    ImageList_Destroy(icons);
    parent.DestroyWindow();
    return 0;
}
