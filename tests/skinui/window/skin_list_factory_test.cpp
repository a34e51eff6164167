// The factory's skinned lists from tiny skins and the gallery: the style table read back from the
// windows, the two backgrounds, the header's five images from their files and its height scaled
// from the skin's resolution to the screen's, the tag, and the gallery's list going with its
// window without leaving anything behind.
#include "skin_list_fixture.h"

#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_list_ctrl.h"

#include <memory>

namespace {

using namespace skinlist;
using namespace SkinKit;

// The skin gives the window this id and the windows are created with it; the list ids used below
// start right after it at 3301.
constexpr int kWin = 3300;
constexpr QRgb kWindowN = qRgb(30, 140, 60);
constexpr QRgb kWindowD = qRgb(100, 100, 100);

// A test calls Window, then List once for each control, then Create, which loads the collected
// skin text and makes the window. Text added after Create has no part in that load.
class SkinListFactoryTest : public LeakCheckedTest {
protected:
    // The window goes first, while the skin it was made from is still loaded. m_wnd may already be
    // null or without a handle, as some tests destroy it themselves. The record count is read
    // last, when nothing is left that could hold one.
    void TearDown() override
    {
        if (m_wnd && m_wnd->GetSafeHwnd()) m_wnd->DestroyWindow();
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        unsetenv("ORMA_DPI");
        LeakCheckedTest::TearDown();
        EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 0);
    }
    void Window(const std::vector<std::string>& settings = {})
    {
        // With no settings the section is left out altogether, which the height test needs for its
        // case of a skin that names no resolution.
        if (!settings.empty()) {
            std::vector<std::string> lines = {"[Settings]"};
            lines.insert(lines.end(), settings.begin(), settings.end());
            m_skin->Lines(lines);
        }
        m_skin->Window("IDW_L", kWin, {"BkN=w_n.bmp", "BkD=w_d.bmp"});
        m_skin->Image("w_n.bmp", FilledImage(400, 300, kWindowN));
        m_skin->Image("w_d.bmp", FilledImage(400, 300, kWindowD));
        // The four state images and the separator are all 20 pixels high, so one height check
        // serves for all five.
        for (const char* s : {"n", "h", "s", "d"})
            m_skin->Image(std::string("h_") + s + ".bmp", FilledImage(40, 20, qRgb(9, 9, 9)));
        m_skin->Image("h_sep.bmp", FilledImage(2, 20, qRgb(200, 0, 0)));
        m_skin->Image("l_n.bmp", FilledImage(30, 30, qRgb(250, 200, 0)));
    }
    // The number serves three times: in the section name, in the symbol and as the symbol's value.
    // The caller's keys follow the fixed ones.
    void List(int id, const std::string& rect, const std::vector<std::string>& keys)
    {
        const std::string ids = "IDC_L" + std::to_string(id);
        m_skin->Define(ids, id);
        std::vector<std::string> lines = {"[IDW_L_" + std::to_string(id) + "]", "Type=LISTCTRL", "IDs=" + ids,
                                          "Rect=" + rect};
        lines.insert(lines.end(), keys.begin(), keys.end());
        m_skin->Lines(lines);
    }
    // The returned reference is to the window m_wnd owns, so it dangles once m_wnd is reset. A
    // failed load is only recorded, and the test goes on.
    TestSkinWnd& Create()
    {
        EXPECT_EQ(m_skin->Load(), kSkinOk);
        m_wnd = std::make_unique<TestSkinWnd>(kWin);
        EXPECT_TRUE(m_wnd->Create(kWin, WS_POPUP | WS_VISIBLE, nullptr));
        plat::ui::PumpMessages();
        return *m_wnd;
    }
    // Null means either that there is no such control or that its window is not wrapped by a
    // CSkinListCtrl. The permanent lookup makes no temporary wrapper, so the cast sees the object
    // that was really attached.
    CSkinListCtrl* ListOf(int id) const
    {
        return dynamic_cast<CSkinListCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(m_wnd->GetSafeHwnd(), id)));
    }
    // -1 stands for a missing list or header window, which keeps it apart from 0, a height that
    // some cases expect.
    int HeaderHeight(int id) const
    {
        CSkinListCtrl* list = ListOf(id);
        if (!list || !list->GetSkinHeader().GetSafeHwnd()) return -1;
        const RECT r = WindowRectOf(list->GetSkinHeader().GetSafeHwnd());
        return r.bottom - r.top;
    }

    std::unique_ptr<TinySkin> m_skin = std::make_unique<TinySkin>();
    std::unique_ptr<TestSkinWnd> m_wnd;
};

TEST_F(SkinListFactoryTest, StylesAsTheRecordSays)
{
    struct Case {
        const char* key;
        DWORD style;  // beyond WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE (visible unless the record says not)
    };
    // The key's number is not the style bit: ListStyle=3 gives LVS_REPORT, which is 1, so
    // 0x52000001 is expected. Numbers outside the table, such as 7 and -1, fall back to the icon
    // view, and ListSort=3 adds no bit. The negated WS_VISIBLE is only a marker for the row whose
    // list is hidden; it is never combined into a style.
    const Case cases[] = {
        {"ListStyle=0", LVS_ICON},
        {"ListStyle=1", LVS_SMALLICON},
        {"ListStyle=2", LVS_LIST},
        {"ListStyle=3", LVS_REPORT},
        {"ListStyle=7", LVS_ICON},
        {"ListStyle=-1", LVS_ICON},
        {"ListAlign=1", LVS_ALIGNLEFT},
        {"ListAlign=2", 0},
        {"ListSort=1", LVS_SORTASCENDING},
        {"ListSort=2", LVS_SORTDESCENDING},
        {"ListSort=3", 0},
        {"IsAutoArrange=1", LVS_AUTOARRANGE},
        {"IsEditLabels=1", LVS_EDITLABELS},
        {"IsNoHeader=1", LVS_NOCOLUMNHEADER},
        {"IsNoLabelWrap=1", LVS_NOLABELWRAP},
        {"IsNoScroll=1", LVS_NOSCROLL},
        {"IsNoSortHeader=1", LVS_NOSORTHEADER},
        {"IsShowSelAlways=1", LVS_SHOWSELALWAYS},
        {"IsSingleSel=1", LVS_SINGLESEL},
        {"IsTabStop=1", WS_TABSTOP},
        {"IsVisible=0", static_cast<DWORD>(-WS_VISIBLE)},
        {"IsDisabled=1", WS_DISABLED},
        {"Tag=x", 0},
    };
    Window();
    int id = 3301;
    // One list for each key, so a wrong bit points to a single row. The ids follow the table's
    // order, and the second loop must walk it the same way to meet the same lists.
    for (const Case& c : cases) List(id++, "0,0,50,40", {c.key});
    TestSkinWnd& wnd = Create();
    id = 3301;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const HWND list = GetDlgItem(wnd.GetSafeHwnd(), id++);
        ASSERT_NE(list, nullptr);
        char16_t name[32] = {};
        GetClassNameW(list, name, 32);
        EXPECT_EQ(std::u16string(name), WC_LISTVIEWW);
        EXPECT_NE(dynamic_cast<CSkinListCtrl*>(CWnd::FromHandlePermanent(list)), nullptr);
        // The conditional binds more loosely than the bitwise or, so the marker row yields
        // 0x42000000 alone, the base without WS_VISIBLE. The whole style word is compared, so an
        // extra bit fails as well as a missing one.
        const DWORD expected = c.style == static_cast<DWORD>(-WS_VISIBLE) ? 0x42000000u : 0x52000000u | c.style;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE)), expected);
    }
}

TEST_F(SkinListFactoryTest, BackgroundsHeaderImagesAndTag)
{
    Window({"LogPixelsY=96"});
    // Cut from the window's backgrounds; header images from their files.
    List(3301, "20,30,220,150",
         {"ListStyle=3", "IsVisible=1", "HeaderBkN=h_n.bmp", "HeaderBkH=h_h.bmp", "HeaderBkS=h_s.bmp",
          "HeaderBkD=h_d.bmp", "HeaderSeparatorBkN=h_sep.bmp", "Tag=\"成员列表\""});
    // Its own background file; header images missing.
    List(3302, "230,30,390,150",
         {"ListStyle=3", "IsVisible=1", "IsSpecifyImages=1", "BkN=l_n.bmp", "HeaderBkN=none.bmp"});
    TestSkinWnd& wnd = Create();
    CSkinListCtrl* cut = ListOf(3301);
    CSkinListCtrl* own = ListOf(3302);
    ASSERT_TRUE(cut && own);
    EXPECT_EQ(cut->GetTag(), u"成员列表");
    HBITMAP held[5] = {};
    cut->GetHeaderBitmaps(&held[0], &held[1], &held[2], &held[3], &held[4]);
    for (HBITMAP b : held) {
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        GetObjectW(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmHeight, 20) << "the file itself, not a cut-out";
    }
    // The array still holds the first list's handles, so the nulls below show that this call
    // overwrites all five slots.
    own->GetHeaderBitmaps(&held[0], &held[1], &held[2], &held[3], &held[4]);
    for (HBITMAP b : held) EXPECT_EQ(b, nullptr);
    EXPECT_EQ(HeaderHeight(3301), 17);
    EXPECT_EQ(HeaderHeight(3302), 17);
    // The pictures: the window's green under the first list, the file's yellow (30 x 30, copied
    // from its corner: the window has no resize point) under the second; the first one's header
    // from its files.
    const QImage first = WindowPicture(cut->GetSafeHwnd());
    // The list has no rows and the point lies below the 17-pixel header, so only the background
    // can show there.
    EXPECT_EQ(Opaque(first.pixel(100, 100)), kWindowN);
    const QImage header = WindowPicture(cut->GetSkinHeader().GetSafeHwnd());
    EXPECT_EQ(Opaque(header.pixel(100, 8)), qRgb(9, 9, 9));
    const QImage second = WindowPicture(own->GetSafeHwnd());
    // The header covers rows 0 to 16 and the image ends at 29, so the point has to lie between
    // them, with x below 30 too.
    EXPECT_EQ(Opaque(second.pixel(20, 25)), qRgb(250, 200, 0));
    cut->EnableWindow(FALSE);
    EXPECT_EQ(Opaque(WindowPicture(cut->GetSafeHwnd()).pixel(100, 100)), kWindowD);
    wnd.DestroyWindow();
}

TEST_F(SkinListFactoryTest, TheHeaderHeightFollowsTheScreensResolution)
{
    struct Case {
        const char* logPixelsY;  // null: the skin gives none
        int height;
    };
    // The height is 17 * 120 / LogPixelsY with the fraction dropped: 96 gives 21.25, so 21, and 80
    // gives 25.5, so 25. The huge value brings it down to 0. Zero, negative, unreadable or absent
    // values leave the 17 unscaled.
    const Case cases[] = {{"96", 21}, {"120", 17}, {"80", 25},    {"-1", 17},       {"0", 17},
                          {"-5", 17}, {"x", 17},   {nullptr, 17}, {"2000000000", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logPixelsY ? c.logPixelsY : "none");
        // Each round needs an empty skin, or the sections and settings of the round before would
        // still be in it.
        m_skin = std::make_unique<TinySkin>();
        Window(c.logPixelsY ? std::vector<std::string>{std::string("LogPixelsY=") + c.logPixelsY}
                            : std::vector<std::string>{});
        List(3301, "10,10,210,110", {"ListStyle=3", "IsVisible=1"});
        List(3302, "10,120,210,220", {"ListStyle=3", "IsVisible=1", "IsNoHeader=1"});
        // Set before Create, so that the skin is loaded and the lists are made at this resolution.
        setenv("ORMA_DPI", "120", 1);
        Create();
        EXPECT_EQ(HeaderHeight(3301), c.height);
        EXPECT_EQ(ListOf(3301)->GetSkinHeader().GetHeight(), c.height);
        // The header object stores the scaled height even here, though its window stays at 0.
        EXPECT_EQ(ListOf(3302)->GetSkinHeader().GetHeight(), c.height);
        EXPECT_EQ(HeaderHeight(3302), 0) << "a list without a column header keeps its own";
        // The same order as in TearDown, so that the next round loads its skin with no window or
        // skin left from this one.
        m_wnd->DestroyWindow();
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        unsetenv("ORMA_DPI");
    }
}

TEST_F(SkinListFactoryTest, TheGallerysListGoesWithItsWindow)
{
    ASSERT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
    // The names are looked up only after the load, since their numbers come from the loaded skin.
    m_wnd = std::make_unique<TestSkinWnd>(GetResourceValue(u"IDW_GALLERY"));
    ASSERT_TRUE(m_wnd->Create(0, WS_POPUP | WS_VISIBLE, nullptr));
    plat::ui::PumpMessages();
    const int id = GetResourceValue(u"IDC_G_LISTCTRL");
    CSkinListCtrl* list = ListOf(id);
    ASSERT_NE(list, nullptr);
    const RECT placed = ClientRectIn(m_wnd->GetSafeHwnd(), list->GetSafeHwnd());
    EXPECT_EQ(CRect(placed), CRect(10, 160, 160, 250)) << "in its place";
    EXPECT_EQ(list->GetStyle() & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_EQ(HeaderHeight(id), 17);
    HBITMAP held[5] = {};
    list->GetHeaderBitmaps(&held[0], &held[1], &held[2], &held[3], &held[4]);
    for (HBITMAP b : held) EXPECT_NE(b, nullptr);
    list->InsertColumn(0, u"名称", LVCFMT_LEFT, 80);
    list->InsertColumn(1, u"值", LVCFMT_LEFT, 60);
    // The first row's value is 0, and it still counts among the 20 records expected below.
    for (int i = 0; i < 20; ++i) list->InsertItem(LVIF_TEXT | LVIF_PARAM, i, u"项", 0, 0, 0, i);
    WindowPicture(m_wnd->GetSafeHwnd());
    EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 20);
    m_wnd->DestroyWindow();
    // Checked while the window object still exists, so it is the destruction of the window, not of
    // the object, that has to free the records.
    EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 0);
    m_wnd.reset();
}

}  // namespace
