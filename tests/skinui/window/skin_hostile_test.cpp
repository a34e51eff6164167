// Hostile skins: broken window and control records and bitmaps give a window (painted, resized,
// shaped, destroyed) or a clear failure, never a crash, a read outside a bitmap or a leak: among
// them lists whose header images are missing, empty or larger than the list, a skin resolution
// below 0, and scroll bars whose images are missing, empty or too large or whose arrow source
// points are no numbers or lie far outside their images. The ASan build runs these too.
#include "skin_window_fixture.h"

#include "skinui/skinkit/skin_button.h"
#include "skinui/skinkit/skin_combo_box.h"
#include "skinui/skinkit/skin_list_ctrl.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"

#include <string>

namespace {

using namespace skinwin;
using namespace SkinKit;

// The id under which each case defines its window in the skin and then creates it.
constexpr int kWin = 3200;

// A BMP header of width x height with no pixels after it.
std::string EmptyBmp(int width, int height)
{
    // 54 bytes are the 14 of the file header and the 40 of the info header. Fields not set below
    // stay 0.
    std::string b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // Writes a 32-bit value with its lowest byte first, the byte order of BMP files.
    auto put = [&](int at, unsigned v) {
        for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The file size and the offset of the pixels are both 54, so the pixel data would start
    // exactly where the file ends.
    put(2, 54);
    put(10, 54);
    put(14, 40);
    // The cast keeps the bit pattern, so a negative size could be written too.
    put(18, static_cast<unsigned>(width));
    put(22, static_cast<unsigned>(height));
    // One plane and 24 bits per pixel. Both fields are 16 bits wide, and their upper bytes are
    // already 0.
    b[26] = 1;
    b[28] = 24;
    return b;
}

// One row of the table: the lines that go into the skin and what must come of them.
struct Hostile {
    const char* name;
    std::vector<std::string> windowKeys;    // after BkN (unless it is replaced)
    std::vector<std::string> controlLines;  // after the section header
    // Whether Create succeeds. If it doesn't, the case ends there and the fields after this one
    // play no part.
    bool windowMade;
    // Compared with the number of layout records, so a control that is refused is told apart from
    // one that was made.
    int controlsMade;
    // Runs after the window has been painted, resized to 200 x 160 and painted again; null means
    // there is nothing more to look at.
    std::function<void(TestSkinWnd&)> check;  // more to look at
    // The default lets a row leave the section out.
    std::vector<std::string> settings = {};   // lines of the skin's [Settings] section
};

class SkinHostileTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        // Also covers the ways out of the test that skip the loop's own release: a failed
        // assertion and a window that wasn't made. It comes before the base class's TearDown, so
        // the skin is gone by then.
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
};

// The list's rows and header painted, and its header as high as `height`.
std::function<void(TestSkinWnd&)> ListShows(int height)
{
    // `height` is captured by value because the function returned here runs long after ListShows
    // has ended. All list cases expect 17: neither broken header images nor a LogPixelsY of -5 may
    // change the header's height.
    return [height](TestSkinWnd& w) {
        // A missing control and one of another class both end as null, so one assertion covers
        // both.
        auto* list = dynamic_cast<CSkinListCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(w.GetSafeHwnd(), 1)));
        ASSERT_NE(list, nullptr);
        // Columns and rows are added so that painting has to draw column faces, separators and
        // cells, the places where the broken images are used.
        list->InsertColumn(0, u"列", LVCFMT_LEFT, 30);
        list->InsertColumn(1, u"列", LVCFMT_LEFT, 30);
        for (int i = 0; i < 5; ++i) list->InsertItem(i, u"行");
        const HWND header = list->GetSkinHeader().GetSafeHwnd();
        ASSERT_NE(header, nullptr);
        const RECT r = WindowRectOf(header);
        EXPECT_EQ(r.bottom - r.top, height);
        // The pictures are thrown away. What counts is that painting with these images neither
        // crashes nor reads outside a bitmap.
        WindowPicture(header);
        WindowPicture(list->GetSafeHwnd());
    };
}

// The bar with a thumb, painted at rest and with the pointer on each part.
void BarShows(TestSkinWnd& w)
{
    const HWND hwnd = GetDlgItem(w.GetSafeHwnd(), 1);
    auto* bar = dynamic_cast<CScrollBarEx*>(CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(bar, nullptr);
    // Range 0 to 99, a page of 20 and position 40: the page is smaller than the range, so there is
    // something to scroll and a thumb to draw.
    bar->SetScrollInfo(SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 20, 40, 0});
    WindowPicture(hwnd);
    // The bars in the table are 60 high (10 to 70). 3 and 57 lie near the two ends, where the
    // arrows are, and 20 and 30 lie between them.
    for (int y : {3, 20, 30, 57}) {
        MouseMoveTo(hwnd, ScreenOf(hwnd, POINT{5, y}));
        // Painted after each move, since the part under the pointer may use another image than the
        // bar at rest.
        WindowPicture(hwnd);
    }
}

TEST_F(SkinHostileTest, BrokenRecordsAndBitmaps)
{
    // The record's rectangle is 27 high. A negative or unreadable DropListHeight must still leave
    // the closed box with a height above 0 and below 200.
    auto comboHeight = [](TestSkinWnd& w) {
        const RECT r = WindowRectOf(GetDlgItem(w.GetSafeHwnd(), 1));
        EXPECT_GT(r.bottom - r.top, 0);
        EXPECT_LT(r.bottom - r.top, 200);
    };
    // The values of a row are: name, window keys, control lines, window made, controls made,
    // further check, settings. A broken window background refuses the window. Of the broken
    // control records, only the two whose rectangle is 10^9 wide or lies far away lose the
    // control; the others keep it, whatever is wrong with its images or numbers.
    const Hostile cases[] = {
        {"BkN corrupt", {"BkN=corrupt.bmp"}, {}, false, 0, nullptr},
        {"BkN 0 x 0", {"BkN=empty.bmp"}, {}, false, 0, nullptr},
        {"BkN missing, BkNo given", {"BkN=", "BkNo=ok.bmp"}, {}, false, 0, nullptr},
        {"Rect inverted", {}, {"Type=PUSHBUTTON", "IDs=IDC_X", "Rect=80,60,10,20", "Caption=x"}, true, 1, nullptr},
        {"Rect 10^9 wide", {}, {"Type=EDIT", "IDs=IDC_X", "Rect=10,10,1000000000,30"}, true, 0, nullptr},
        {"Rect far away", {}, {"Type=STATIC", "IDs=IDC_X", "Rect=-2000000000,10,-1999999990,30"}, true, 0, nullptr},
        {"resize point outside the bitmap",
         {"IsResizing=1", "ResizingPtX=5000", "ResizingPtY=-7", "IsUseMaskColor=1"},
         {"Type=PUSHBUTTON", "IDs=IDC_X", "Rect=10,10,50,30"},
         true,
         1,
         [](TestSkinWnd& w) {
             EXPECT_EQ(w.EnableLayeredColorKey(FALSE), 0);
             // 150 x 120 is larger than the 120 x 90 background, so the picture has to be
             // stretched around a resize point that lies outside it.
             w.SetWindowPos(nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER);
             WindowPicture(w.GetSafeHwnd());
         }},
        {"resize point 10^9",
         {"IsResizing=1", "ResizingPtX=1000000000", "ResizingPtY=1000000000"},
         {"Type=EDIT", "IDs=IDC_X", "Rect=10,10,50,30"},
         true,
         1,
         nullptr},
        {"DropListHeight -500",
         {},
         {"Type=COMBOBOX", "IDs=IDC_X", "Rect=10,10,90,37", "DropListHeight=-500"},
         true,
         1,
         comboHeight},
        {"DropListHeight x",
         {},
         {"Type=COMBOBOX", "IDs=IDC_X", "Rect=10,10,90,37", "DropListHeight=x"},
         true,
         1,
         comboHeight},
        {"DropListHeight 10^9",
         {},
         {"Type=COMBOBOX", "IDs=IDC_X", "Rect=10,10,90,37", "DropListHeight=1000000000"},
         true,
         1,
         nullptr},
        {"BtnWidth wider than the combo box",
         {},
         {"Type=COMBOBOX", "IDs=IDC_X", "Rect=10,10,50,37", "BtnWidth=400"},
         true,
         1,
         [](TestSkinWnd& w) {
             auto* combo = dynamic_cast<CSkinComboBox*>(CWnd::FromHandlePermanent(GetDlgItem(w.GetSafeHwnd(), 1)));
             ASSERT_NE(combo, nullptr);
             RECT r{};
             combo->Edit().GetWindowRect(&r);
             // The box is 40 wide and the button 400. The width left for the edit would be 40 -
             // 400 = -360 and has to end at 0.
             EXPECT_EQ(r.right - r.left, 0);
         }},
        {"BtnWidth negative", {}, {"Type=COMBOBOX", "IDs=IDC_X", "Rect=10,10,90,37", "BtnWidth=-40"}, true, 1, nullptr},
        {"BkCombine narrower than its states",
         {},
         {"Type=CHECK", "IDs=IDC_X", "Rect=10,10,50,30", "IsSpecifyImages=1", "IsCombineImages=1",
          "BkCombine=thin.bmp"},
         true,
         1,
         [](TestSkinWnd& w) {
             auto* check = dynamic_cast<CSkinButton*>(CWnd::FromHandlePermanent(GetDlgItem(w.GetSafeHwnd(), 1)));
             ASSERT_NE(check, nullptr);
             // thin.bmp is only 5 pixels wide, too narrow to cut into one piece per state, so no
             // look gets a bitmap.
             for (int look = 0; look < kLookCount; ++look) EXPECT_EQ(check->GetLookBitmap(look), nullptr);
         }},
        {"BkCombine corrupt",
         {},
         {"Type=PUSHBUTTON", "IDs=IDC_X", "Rect=10,10,50,30", "IsSpecifyImages=1", "IsCombineImages=1",
          "BkCombine=corrupt.bmp"},
         true,
         1,
         nullptr},
        {"MaskBmp of the wrong size",
         {},
         {"Type=PUSHBUTTON", "IDs=IDC_X", "Rect=10,10,50,30", "MaskBmp=big.bmp"},
         true,
         1,
         nullptr},
        {"MaskBmp corrupt",
         {},
         {"Type=RADIO", "IDs=IDC_X", "Rect=10,10,50,30", "MaskBmp=corrupt.bmp"},
         true,
         1,
         nullptr},
        {"control images missing",
         {},
         {"Type=STATIC", "IDs=IDC_X", "Rect=10,10,50,30", "IsSpecifyImages=1", "BkN=nothing.bmp", "Caption=字"},
         true,
         1,
         nullptr},
        {"font text broken", {}, {"Type=EDIT", "IDs=IDC_X", "Rect=10,10,50,30", "FontN=ABCDEF"}, true, 1, nullptr},
        {"header images missing",
         {},
         {"Type=LISTCTRL", "IDs=IDC_X", "Rect=10,10,110,80", "ListStyle=3", "HeaderBkN=nothing.bmp",
          "HeaderBkH=nothing.bmp", "HeaderSeparatorBkN=nothing.bmp"},
         true,
         1,
         ListShows(17)},
        {"header images 0 x 0",
         {},
         {"Type=LISTCTRL", "IDs=IDC_X", "Rect=10,10,110,80", "ListStyle=3", "HeaderBkN=empty.bmp",
          "HeaderBkH=empty.bmp", "HeaderBkS=empty.bmp", "HeaderBkD=empty.bmp", "HeaderSeparatorBkN=empty.bmp",
          "IsSpecifyImages=1", "BkN=empty.bmp"},
         true,
         1,
         ListShows(17)},
        {"header images larger than the list",
         {},
         {"Type=LISTCTRL", "IDs=IDC_X", "Rect=10,10,60,40", "ListStyle=3", "HeaderBkN=big.bmp", "HeaderBkH=big.bmp",
          "HeaderBkS=big.bmp", "HeaderBkD=big.bmp", "HeaderSeparatorBkN=big.bmp", "IsSpecifyImages=1", "BkN=big.bmp"},
         true,
         1,
         ListShows(17)},
        {"LogPixelsY -5",
         {},
         {"Type=LISTCTRL", "IDs=IDC_X", "Rect=10,10,110,80", "ListStyle=3", "HeaderBkN=ok.bmp",
          "HeaderSeparatorBkN=ok.bmp"},
         true,
         1,
         ListShows(17),
         {"LogPixelsY=-5"}},
        {"thumb images missing",
         {},
         {"Type=SCROLLBAREX", "IDs=IDC_X", "Rect=10,10,26,70", "IsVertical=1", "ThumbN=nothing.bmp",
          "ThumbH=nothing.bmp", "ThumbS=nothing.bmp", "ThumbD=nothing.bmp", "BkN=ok.bmp", "BkH=ok.bmp", "BkS=ok.bmp",
          "BkD=ok.bmp"},
         true,
         1,
         BarShows},
        {"thumb images 0 x 0",
         {},
         {"Type=SCROLLBAREX", "IDs=IDC_X", "Rect=10,10,26,70", "IsVertical=1", "ThumbN=empty.bmp", "ThumbH=empty.bmp",
          "ThumbS=empty.bmp", "ThumbD=empty.bmp", "BkN=empty.bmp", "BkH=empty.bmp", "BkS=empty.bmp", "BkD=empty.bmp"},
         true,
         1,
         BarShows},
        {"thumb images larger than the bar",
         {},
         {"Type=SCROLLBAREX", "IDs=IDC_X", "Rect=10,10,26,70", "IsVertical=1", "ThumbN=big.bmp", "ThumbH=big.bmp",
          "ThumbS=big.bmp", "ThumbD=big.bmp", "BkN=big.bmp", "BkH=big.bmp", "BkS=big.bmp", "BkD=big.bmp", "RTDNy=290"},
         true,
         1,
         BarShows},
        {"LTUPx x",
         {},
         {"Type=SCROLLBAREX", "IDs=IDC_X", "Rect=10,10,26,70", "IsVertical=1", "ThumbN=ok.bmp", "ThumbH=ok.bmp",
          "ThumbS=ok.bmp", "ThumbD=ok.bmp", "BkN=ok.bmp", "BkH=ok.bmp", "BkS=ok.bmp", "BkD=ok.bmp", "LTUPx=x",
          "LTUPy=x", "RTDNx=x", "RTDNy=x"},
         true,
         1,
         BarShows},
        {"LTUPx -99999",
         {},
         {"Type=SCROLLBAREX", "IDs=IDC_X", "Rect=10,10,26,70", "IsVertical=1", "ThumbN=ok.bmp", "ThumbH=ok.bmp",
          "ThumbS=ok.bmp", "ThumbD=ok.bmp", "BkN=ok.bmp", "BkH=ok.bmp", "BkS=ok.bmp", "BkD=ok.bmp", "LTUPx=-99999",
          "LTUPy=-99999", "RTDNx=99999", "RTDNy=-99999"},
         true,
         1,
         BarShows},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        TinySkin skin;
        // Every window starts with a valid background, so a case breaks only what it names.
        std::vector<std::string> keys = {"BkN=ok.bmp"};
        for (const std::string& k : c.windowKeys) {
            // rfind with position 0 tests for a prefix. "BkNo=ok.bmp" doesn't match, as its fourth
            // character is no equals sign, and is added as a key of its own. A real BkN takes the
            // place of the default, so the key isn't written twice.
            if (k.rfind("BkN=", 0) == 0)
                keys[0] = k;
            else
                keys.push_back(k);
        }
        // The section is written only for cases that have settings.
        if (!c.settings.empty()) {
            std::vector<std::string> lines = {"[Settings]"};
            lines.insert(lines.end(), c.settings.begin(), c.settings.end());
            skin.Lines(lines);
        }
        skin.Window("IDW_H", kWin, keys);
        // All images are written for every case, used or not. nothing.bmp is left out on purpose:
        // rows that name it test a missing file.
        skin.Image("ok.bmp", CoordinateImage(120, 90, 5));
        skin.Image("thin.bmp", CoordinateImage(5, 10, 5));
        skin.Image("big.bmp", FilledImage(300, 300, qRgb(255, 0, 255)));
        skin.Raw("corrupt.bmp", "BM\x10\x00\x00\x00 not a bitmap at all");
        skin.Raw("empty.bmp", EmptyBmp(0, 0));
        // The id 1 is the one the checks pass to GetDlgItem.
        skin.Define("IDC_X", 1);
        if (!c.controlLines.empty()) {
            // The section name starts with the window's name, IDW_H, which ties the control to
            // that window.
            std::vector<std::string> lines = {"[IDW_H_X]"};
            lines.insert(lines.end(), c.controlLines.begin(), c.controlLines.end());
            skin.Lines(lines);
        }
        // Loading must succeed in every case: the damage shows only when the window and its
        // controls are made.
        ASSERT_EQ(skin.Load(), kSkinOk);
        TestSkinWnd wnd(kWin);
        const BOOL made = wnd.Create(kWin, WS_POPUP | WS_VISIBLE, nullptr);
        EXPECT_EQ(made != FALSE, c.windowMade);
        // Without a window there is nothing to paint or to check.
        if (!made) continue;
        EXPECT_EQ(static_cast<int>(wnd.LayoutRecords().size()), c.controlsMade);
        WindowPicture(wnd.GetSafeHwnd());
        // A second size makes backgrounds and controls be laid out and drawn again; the first
        // picture used the size the window was created with.
        wnd.SetWindowPos(nullptr, 0, 0, 200, 160, SWP_NOMOVE | SWP_NOZORDER);
        WindowPicture(wnd.GetSafeHwnd());
        if (c.check) c.check(wnd);
        // The window goes first, then the skin it was made from, so each case starts with neither.
        wnd.DestroyWindow();
        SkinKit::ReleaseSkin();
    }
}

}  // namespace
