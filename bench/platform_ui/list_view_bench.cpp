// The standard list view, offscreen:
//   list_view_paint_ms        one paint of a 400 x 300 report list of 200 rows (four columns,
//                             16 x 16 images, a selected row) into a memory context, as a skinned
//                             list lets it paint into its picture (WM_PAINT with the context)
//   list_view_paint_20k_ms    the same with 20000 rows: a paint costs what shows, not what is kept
// Prints `name value` lines: the median of the runs, in milliseconds.
#include "platform/ui/ui_loop.h"
#include "platform/ui/winuser.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Widens the digits one char at a time, which is enough because std::to_string gives only ASCII
// for an int.
std::u16string Num(int i)
{
    const std::string s = std::to_string(i);
    return std::u16string(s.begin(), s.end());
}

// Builds the whole list through window messages, as a client would, and hands the window to the
// caller, who destroys it. Rows go in ascending order, so each insert appends and row i keeps
// index i for the subitem texts that follow.
HWND MakeList(HWND parent, int rows, HIMAGELIST images)
{
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 400, 300, parent,
                                nullptr, nullptr, nullptr);
    // A zero mask in wParam applies the whole style value, not just selected bits.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    int c = 0;
    for (const char16_t* caption : {u"等级", u"昵称", u"号码", u"备注"}) {
        // The structure takes a non-const pointer, so the literal is copied into a string that
        // outlives the send.
        std::u16string text = caption;
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = 100;
        col.pszText = text.data();
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c++), reinterpret_cast<LPARAM>(&col));
    }
    for (int i = 0; i < rows; ++i) {
        // Level and image vary with the row: row 10 gets level 10 % 9 + 1 = 2 and image 10 % 2 =
        // 0.
        std::u16string label = u"第" + Num(i % 9 + 1) + u"级";
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.iImage = i % 2;
        item.pszText = label.data();
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int sub = 1; sub < 4; ++sub) {
            std::u16string text = sub == 1 ? u"会员 " + Num(i) : sub == 2 ? Num(40000 + i) : u"一段说明文字";
            LVITEMW set{};
            set.iSubItem = sub;
            set.pszText = text.data();
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&set));
        }
    }
    // Only the bits named in stateMask change. The item index travels in wParam, so this selects
    // the fourth row, near the top of the unscrolled list.
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&state));
    return list;
}

// Returns the upper median of 40 paints, ms[20] after sorting, so a slow first paint or a few
// interrupted ones hardly move the figure.
double PaintMs(HWND list)
{
    HBITMAP picture = CreateCompatibleBitmap(nullptr, 400, 300);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
        RECT all{0, 0, 400, 300};
        // Each run starts from the same white picture; the fill comes before the clock starts and
        // is not counted.
        FillSolidRect(dc, &all, RGB(255, 255, 255));
        const auto start = std::chrono::steady_clock::now();
        // SendMessageW returns only after the window procedure has handled the message, so the two
        // clock readings enclose the paint.
        SendMessageW(list, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();
    HWND parent =
        CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 320, nullptr, nullptr, nullptr, nullptr);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 2, 1);
    for (COLORREF colour : {RGB(200, 60, 60), RGB(60, 90, 200)}) {
        HBITMAP square = CreateCompatibleBitmap(nullptr, 16, 16);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, square);
        RECT all{0, 0, 16, 16};
        FillSolidRect(dc, &all, colour);
        // The square must be out of the context before ImageList_Add reads it. The image list
        // keeps its own copy, so the bitmap can be deleted right after.
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_Add(images, square, nullptr);
        DeleteObject(square);
    }
    HWND list = MakeList(parent, 200, images);
    std::printf("list_view_paint_ms %.2f\n", PaintMs(list));
    // The short list goes before the long one is built, so the parent holds one list at a time.
    DestroyWindow(list);
    list = MakeList(parent, 20000, images);
    std::printf("list_view_paint_20k_ms %.2f\n", PaintMs(list));
    DestroyWindow(list);
    DestroyWindow(parent);
    ImageList_Destroy(images);
    return 0;
}
