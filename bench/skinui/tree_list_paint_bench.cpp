// treelist_paint_ms: one paint of a tree list of 2,000 items under a three-column skinned header,
// 400 x 300, over a skin picture stretched around the parent's resize point (offscreen), every
// cell of the rows shown read from the column store. Prints `name value` lines: the median of the
// runs, in milliseconds.
#include "skin_paint_bench_util.h"

#include "platform/base/text.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_tree_list_ctrl.h"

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

    // Its resize point in the middle of the tree list.
    benchutil::ResizePointParent parent(200, 150);
    parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 100, 100, 440, 340, nullptr, 0);
    SkinKit::CTreeListCtrl ctrl;
    ctrl.Create(TRUE, WS_VISIBLE, CRect(10, 10, 410, 310), &parent, 1);
    SkinKit::CTreeList& tree = ctrl.GetTreeList();
    tree.SetBkBitmaps(Picture(100, 80, [](int x, int y) { return RGB(180 + x / 2, 200 + y / 4, 230); }), nullptr);
    const char16_t* captions[3] = {u"名称", u"大小", u"类型"};
    const int widths[3] = {170, 100, 130};
    for (int c = 0; c < 3; ++c) {
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.cxy = widths[c];
        item.pszText = const_cast<char16_t*>(captions[c]);
        ctrl.GetHeader().InsertItem(c, &item);
    }
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 2000; ++i) {
        const std::u16string n = plat::Utf8ToUtf16(std::to_string(10000 + i * 37));
        HTREEITEM item = tree.InsertItem((u"文件 " + n).c_str());
        tree.SetItemText(item, 1, (n + u" KB").c_str());
        tree.SetItemText(item, 2, i % 3 ? u"文档" : u"图片");
        items.push_back(item);
    }
    tree.SelectItem(items[3]);
    plat::ui::PumpMessages();

    constexpr int kRuns = 200;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        tree.Invalidate(FALSE);
        const auto start = std::chrono::steady_clock::now();
        tree.UpdateWindow();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // The figure counts only if the paint showed the rows: the selected row in its colour at the
    // far right of the first column, and the skin picture past the text of an unselected one.
    RECT selected{};
    RECT plain{};
    if (!tree.GetItemRect(items[3], &selected, FALSE) || !tree.GetItemRect(items[5], &plain, FALSE)) {
        std::fprintf(stderr, "the rows are not shown\n");
        return 1;
    }
    const QImage shown = plat::ui::GrabClient(tree.GetSafeHwnd()).convertToFormat(QImage::Format_RGB32);
    const QRgb fill = shown.pixel(widths[0] - 3, (selected.top + selected.bottom) / 2);
    const QRgb skin = shown.pixel(widths[0] - 3, (plain.top + plain.bottom) / 2);
    if (fill != qRgb(0, 0, 128) || qBlue(skin) != 230) {
        std::fprintf(stderr, "the tree list did not paint its rows over the skin\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("treelist_paint_ms %.3f\n", ms[ms.size() / 2]);

    ctrl.DestroyWindow();
    parent.DestroyWindow();
    return 0;
}
