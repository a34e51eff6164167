// The factory's thumbnail views from tiny skins: the style table read back from the windows, the
// defaults (cells of 140 x 140, the picture at 4,4,96,83), number texts read as the runtime reads
// them, the list style taking only its row height, the background cut from the window's, and
// hostile texts ("0", "-5", "x", "99999") and missing cell images giving a sane picture.
#include "skin_thumbnail_fixture.h"

#include "skinui/skinkit/skin_factory.h"

namespace {

using namespace skinthumb;
using namespace SkinKit;

// Id of the single skin window. The views take ids from 3601 up, so none of them equals it.
constexpr int kWin = 3600;

// Each test first describes its views with Thumb, then calls Create once, then looks the controls
// up with ViewOf. The order matters because Create loads the skin text, so a record added later
// would not be in the window it builds.
class ThumbFactoryTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        // The window goes before the skin is released, and its child views go with it. The test
        // for null covers a test that ended before Create.
        if (m_wnd && m_wnd->GetSafeHwnd()) m_wnd->DestroyWindow();
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
        // Checked last, when the views are gone: a count above 0 means a view left item records
        // behind.
        EXPECT_EQ(CThumbnailCtrl::LiveItemRecords(), 0);
    }
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        m_skin.Window("IDW_T", kWin, {"BkN=w_n.bmp"});
        // Each pixel tells its own place: red is x, green is y and blue is 7. A colour read from a
        // view therefore shows which part of the window's background it was cut from.
        m_skin.Image("w_n.bmp", CoordinateImage(400, 300, 7));
    }
    // Writes one control record. Id 3611 gives the section [IDW_T_3611] and the name IDC_T3611,
    // defined as 3611; the keys under test follow the fixed lines.
    void Thumb(int id, const std::string& rect, const std::vector<std::string>& keys)
    {
        const std::string ids = "IDC_T" + std::to_string(id);
        m_skin.Define(ids, id);
        std::vector<std::string> lines = {"[IDW_T_" + std::to_string(id) + "]", "Type=THUMBNAIL", "IDs=" + ids,
                                          "Rect=" + rect};
        lines.insert(lines.end(), keys.begin(), keys.end());
        m_skin.Lines(lines);
    }
    TestSkinWnd& Create()
    {
        // EXPECT rather than ASSERT, as ASSERT needs a function returning void and this one
        // returns the window.
        EXPECT_EQ(m_skin.Load(), kSkinOk);
        m_wnd = std::make_unique<TestSkinWnd>(kWin);
        EXPECT_TRUE(m_wnd->Create(kWin, WS_POPUP | WS_VISIBLE, nullptr));
        plat::ui::PumpMessages();
        return *m_wnd;
    }
    // Gives null when the object behind the handle is not a CThumbnailCtrl, so the tests assert
    // the result before using it.
    CThumbnailCtrl* ViewOf(int id) const
    {
        return dynamic_cast<CThumbnailCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(m_wnd->GetSafeHwnd(), id)));
    }

    TinySkin m_skin;
    std::unique_ptr<TestSkinWnd> m_wnd;
};

TEST_F(ThumbFactoryTest, StylesAsTheRecordSays)
{
    struct Case {
        const char* key;
        DWORD style;
    };
    const DWORD base = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE;
    EXPECT_EQ(base, 0x56000000u);
    const Case cases[] = {
        {"Tag=x", base},
        {"IsListStyle=1", base | LVS_LIST},
        {"IsTabStop=1", base | WS_TABSTOP},
        {"IsDisabled=1", base | WS_DISABLED},
        {"IsVisible=0", base & ~WS_VISIBLE},
    };
    int id = 3601;
    for (const Case& c : cases) Thumb(id++, "0,0,50,40", {c.key});
    TestSkinWnd& wnd = Create();
    // Starts again at the first id, so that both loops pair the same case with the same view.
    id = 3601;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const HWND view = GetDlgItem(wnd.GetSafeHwnd(), id++);
        ASSERT_NE(view, nullptr);
        char16_t name[32] = {};
        GetClassNameW(view, name, 32);
        EXPECT_EQ(std::u16string(name), u"SysThumbnailView32");
        // The whole style word is compared, so a bit too many fails as well as a missing one.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(view, GWL_STYLE)), c.style);
    }
}

TEST_F(ThumbFactoryTest, DefaultsNumbersListStyleAndBackground)
{
    Thumb(3611, "20,30,320,230", {});
    // Leading blanks are skipped and the number ends at the first letter: " 30px" gives 30.
    Thumb(3612, "0,0,100,100", {"TotalWidth=12px", "TotalHeight= 30px"});
    Thumb(3613, "0,0,100,100", {"IsListStyle=1", "TotalWidth=5", "TotalHeight=30"});
    Create();
    CThumbnailCtrl* view = ViewOf(3611);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->InsertItem(0, u"a"), 0);
    EXPECT_EQ(view->InsertItem(1, u"b"), 1);
    // The source is only 10 x 10, so the probes also show that it is stretched over the 92 x 79
    // picture area.
    view->SetItemPicture(0, skinlist::Plain(10, 10, RGB(0, 180, 0)));
    plat::ui::PumpMessages();
    RECT cell{};
    ASSERT_TRUE(view->GetItemRect(0, &cell));
    EXPECT_EQ(cell.right - cell.left, 140);
    EXPECT_EQ(cell.bottom - cell.top, 140);
    const QImage picture = WindowPicture(view->GetSafeHwnd());
    struct Probe {
        const char* name;
        int x, y;  // in the view
        QRgb colour;
    };
    // The right and bottom edges are exclusive: 95 and 82 are the last picture pixels, 96 and 83
    // already show the cell. Both cells fit in one row (280 wide), so y = 150 lies below them; the
    // view's point (2, 150) is (22, 180) in the window.
    const Probe probes[] = {
        {"picture's top-left", cell.left + 4, cell.top + 4, qRgb(0, 180, 0)},
        {"picture's bottom-right", cell.left + 95, cell.top + 82, qRgb(0, 180, 0)},
        {"right of the picture", cell.left + 96, cell.top + 40, qRgb(255, 255, 255)},
        {"below the picture", cell.left + 40, cell.top + 83, qRgb(255, 255, 255)},
        // Below the first row: the window's own background under the view (x + 20, y + 30).
        {"background", 2, 150, qRgb(22, 180, 7)},
        {"background further", 200, 190, qRgb(220, 220, 7)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(skinlist::Opaque(picture.pixel(p.x, p.y)), p.colour);
    }

    CThumbnailCtrl* small = ViewOf(3612);
    ASSERT_NE(small, nullptr);
    small->InsertItem(0, u"a");
    ASSERT_TRUE(small->GetItemRect(0, &cell));
    EXPECT_EQ(CRect(cell).Width(), 12) << "\"12px\" reads as 12";
    EXPECT_EQ(CRect(cell).Height(), 30);

    CThumbnailCtrl* list = ViewOf(3613);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 3; ++i) list->InsertItem(i, u"row");
    ASSERT_TRUE(list->GetItemRect(2, &cell));
    // Row 2 starts at 2 x 30 = 60 and spans the view's full width of 100, which shows that
    // TotalWidth=5 is ignored.
    EXPECT_EQ(CRect(cell), CRect(0, 60, 100, 90)) << "rows of TotalHeight; no cells";
}

TEST_F(ThumbFactoryTest, HostileTextsGiveASanePicture)
{
    const char* values[] = {"0", "-5", "x", "99999"};
    int id = 3621;
    // Each value makes three views in a fixed order: cell size, rectangles and images, list rows.
    // The checks below rely on that order to tell them apart by id.
    for (const char* v : values) {
        const std::string s = v;
        Thumb(id++, "0,0,200,150", {"TotalWidth=" + s, "TotalHeight=" + s});
        Thumb(id++, "0,0,200,150",
              {"ThmRectLeftN=" + s, "ThmRectTopN=" + s, "ThmRectRightN=" + s, "ThmRectBottomN=" + s,
               "LblRectLeftN=" + s, "LblRectRightN=" + s, "ThmBkN=missing.bmp", "ThmBkH=missing.bmp",
               "ThmBkS=missing.bmp", "TotalWidth=60", "TotalHeight=60"});
        Thumb(id++, "0,0,200,150", {"IsListStyle=1", "TotalHeight=" + s});
    }
    Create();
    for (int i = 3621; i < id; ++i) {
        SCOPED_TRACE(i);
        CThumbnailCtrl* view = ViewOf(i);
        ASSERT_NE(view, nullptr);
        for (int n = 0; n < 30; ++n) view->InsertItem(n, u"item");
        view->SetItemPicture(0, skinlist::Plain(4, 4, RGB(9, 9, 9)));
        // At most three cells of 60 fit across 200, so 30 items need at least ten rows, 600 high
        // in a view of 150. Reaching the last item makes such a view scroll.
        view->EnsureVisible(29);
        view->Invalidate(FALSE);
        // Paints at once, so the drawing code runs with the odd values before anything is checked.
        view->UpdateWindow();
        const QImage picture = WindowPicture(view->GetSafeHwnd());
        EXPECT_FALSE(picture.isNull());
        // Recovers the record's place in its group of three: 3626 gives 5 % 3 = 2, the list view
        // made with "-5".
        const int kind = (i - 3621) % 3;
        RECT cell{};
        if (kind == 0) {
            // A size of 0 or less, or wider than the view: nothing laid out, no bar.
            EXPECT_FALSE(view->GetItemRect(0, &cell));
            EXPECT_FALSE(view->GetScrollBar().IsWindowVisible());
        } else if (kind == 1) {
            // Rectangles of any value, missing images: the cells are laid out as frames.
            ASSERT_TRUE(view->GetItemRect(0, &cell));
            EXPECT_EQ(CRect(cell).Width(), 60);
        } else {
            // The list style keeps its own row height for a height of 0 or less.
            ASSERT_TRUE(view->GetItemRect(0, &cell));
            EXPECT_GT(CRect(cell).Height(), 0);
        }
    }
}

}  // namespace
