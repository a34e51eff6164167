// The factory's skinned trees from tiny skins and the gallery: the style table read back from the
// windows, the two backgrounds by the image mode, the fonts N and D (made before the tree's window,
// given to the tree, never sent as its window font), the resize-point notice that the tree leaves
// to the ordinary handling, and the gallery's tree going with its window without leaving anything
// behind.
#include "skin_list_fixture.h"

#include "platform/base/text.h"
#include "platform/ui/tree_ctrl.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_tree_ctrl.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace skinlist;
using namespace SkinKit;

constexpr int kWin = 3400;
// No tree image uses either of these colours, so one pixel of a tree tells whether it shows the
// window's cut-out, and for which state.
constexpr QRgb kWindowN = qRgb(30, 140, 60);
constexpr QRgb kWindowD = qRgb(100, 100, 100);

// A font record in the skin's text form.
std::string FontText(int height, const char16_t* face, int weight = 400)
{
    // The record starts zeroed, so a short face keeps its terminator. The copy has no bound of its
    // own: the face must have fewer than LF_FACESIZE units. The count is in bytes, two per
    // char16_t, so the two characters of 宋体 copy 4.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
    return plat::Utf16ToUtf8(WriteStructValue(lf));
}

LOGFONTW FontOf(HFONT font)
{
    LOGFONTW lf{};
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    return lf;
}

// Builds a one-window skin and then the real window from it. Window and Tree only collect text and
// images in m_skin, so they must run before Create, which loads the skin and makes the window with
// its trees. TreeOf is of use only after that.
class SkinTreeFactoryTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        // The window goes before the skin is released, and both before the base class finishes, or
        // live objects would count as leaked. A test may have destroyed the window already, hence
        // the two conditions.
        if (m_wnd && m_wnd->GetSafeHwnd()) m_wnd->DestroyWindow();
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    void Window(const std::vector<std::string>& keys = {})
    {
        std::vector<std::string> all = {"BkN=w_n.bmp", "BkD=w_d.bmp"};
        all.insert(all.end(), keys.begin(), keys.end());
        m_skin.Window("IDW_T", kWin, all);
        m_skin.Image("w_n.bmp", FilledImage(400, 300, kWindowN));
        m_skin.Image("w_d.bmp", FilledImage(400, 300, kWindowD));
        m_skin.Image("t_n.bmp", FilledImage(30, 30, qRgb(250, 200, 0)));
        m_skin.Image("t_d.bmp", FilledImage(30, 30, qRgb(0, 200, 250)));
        m_skin.Image("t_both.bmp", FilledImage(60, 30, qRgb(200, 0, 200)));
    }
    void Tree(int id, const std::string& rect, const std::vector<std::string>& keys)
    {
        // For id 3401 this defines IDC_T3401 and writes the section [IDW_T_3401], whose name
        // starts with the window's. The caller's keys follow the four fixed lines.
        const std::string ids = "IDC_T" + std::to_string(id);
        m_skin.Define(ids, id);
        std::vector<std::string> lines = {"[IDW_T_" + std::to_string(id) + "]", "Type=TREECTRL", "IDs=" + ids,
                                          "Rect=" + rect};
        lines.insert(lines.end(), keys.begin(), keys.end());
        m_skin.Lines(lines);
    }
    TestSkinWnd& Create()
    {
        EXPECT_EQ(m_skin.Load(), kSkinOk);
        m_wnd = std::make_unique<TestSkinWnd>(kWin);
        // Returning false leaves the messages to the window's ordinary handling, so the hook only
        // watches. The rectangle is copied because the pointer in wParam need not outlive the
        // message.
        m_wnd->hook = [this](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
            if (message == WM_RECT_CROSSES_RESIZING_POINT && wParam) asked.push_back(*reinterpret_cast<RECT*>(wParam));
            if (creating) creating(message, wParam);
            return false;
        };
        EXPECT_TRUE(m_wnd->Create(kWin, WS_POPUP | WS_VISIBLE, nullptr));
        // From here on nothing is added to asked, and creating, which may refer to a test's
        // locals, is not called again.
        m_wnd->hook = nullptr;
        plat::ui::PumpMessages();
        return *m_wnd;
    }
    // Null both when the id has no permanent window object and when that object is of another
    // class, so callers assert on the result before using it.
    CSkinTreeCtrl* TreeOf(int id) const
    {
        return dynamic_cast<CSkinTreeCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(m_wnd->GetSafeHwnd(), id)));
    }

    TinySkin m_skin;
    std::unique_ptr<TestSkinWnd> m_wnd;
    std::vector<RECT> asked;  // the rectangles the factory asked the window about
    // Sees each message of the window while it is being created.
    std::function<void(UINT, WPARAM)> creating;
};

TEST_F(SkinTreeFactoryTest, StylesAsTheRecordSays)
{
    // Beyond WS_CHILD | WS_VISIBLE. Scrolling and tooltips are off unless the section turns their
    // keys to 0.
    constexpr DWORD kNoScrollNoTips = TVS_NOSCROLL | TVS_NOTOOLTIPS;
    struct Case {
        std::vector<std::string> keys;
        DWORD style;
    };
    // Leaving out IsScroll and IsTooltips gives the same style as setting them to 1. A flag need
    // not be exactly 1 to count, as IsTrackSel=5 shows. IsVisible=0 adds no style here; the
    // missing WS_VISIBLE is worked out in the checking loop.
    const Case cases[] = {
        {{}, kNoScrollNoTips},
        {{"IsScroll=1", "IsTooltips=1"}, kNoScrollNoTips},
        {{"IsScroll=0"}, TVS_NOTOOLTIPS},
        {{"IsTooltips=0"}, TVS_NOSCROLL},
        {{"IsScroll=0", "IsTooltips=0"}, 0},
        {{"IsCheckBoxed=1"}, kNoScrollNoTips | TVS_CHECKBOXES},
        {{"IsDisDragDrop=1"}, kNoScrollNoTips | TVS_DISABLEDRAGDROP},
        {{"IsEditLabels=1"}, kNoScrollNoTips | TVS_EDITLABELS},
        {{"IsFullRowSel=1"}, kNoScrollNoTips | TVS_FULLROWSELECT},
        {{"IsHasButtons=1"}, kNoScrollNoTips | TVS_HASBUTTONS},
        {{"IsHasLines=1"}, kNoScrollNoTips | TVS_HASLINES},
        {{"IsInfoTip=1"}, kNoScrollNoTips | TVS_INFOTIP},
        {{"IsLineAtRoot=1"}, kNoScrollNoTips | TVS_LINESATROOT},
        {{"IsNonEvenHeight=1"}, kNoScrollNoTips | TVS_NONEVENHEIGHT},
        {{"IsShowSelAlways=1"}, kNoScrollNoTips | TVS_SHOWSELALWAYS},
        {{"IsSingleExpand=1"}, kNoScrollNoTips | TVS_SINGLEEXPAND},
        {{"IsTrackSel=1"}, kNoScrollNoTips | TVS_TRACKSELECT},
        {{"IsTrackSel=5"}, kNoScrollNoTips | TVS_TRACKSELECT},
        {{"IsTabStop=1"}, kNoScrollNoTips | WS_TABSTOP},
        {{"IsDisabled=1"}, kNoScrollNoTips | WS_DISABLED},
        {{"IsVisible=0"}, kNoScrollNoTips},
    };
    Window();
    int id = 3401;
    // The ids run up from 3401 in table order here and again in the checking loop, which is how a
    // window finds its case. The trees may share one rectangle because only their class and style
    // are read.
    for (const Case& c : cases) Tree(id++, "0,0,50,40", c.keys);
    TestSkinWnd& wnd = Create();
    id = 3401;
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& k : c.keys) name += k + " ";
        SCOPED_TRACE(name.empty() ? "nothing said" : name);
        const HWND tree = GetDlgItem(wnd.GetSafeHwnd(), id++);
        ASSERT_NE(tree, nullptr);
        char16_t cls[32] = {};
        GetClassNameW(tree, cls, 32);
        EXPECT_EQ(std::u16string(cls), WC_TREEVIEWW);
        EXPECT_NE(dynamic_cast<CSkinTreeCtrl*>(CWnd::FromHandlePermanent(tree)), nullptr);
        const bool hidden = !c.keys.empty() && c.keys.back() == "IsVisible=0";
        const DWORD expected = WS_CHILD | (hidden ? 0 : WS_VISIBLE) | c.style;
        // The whole style word is compared, so a bit too many fails like a bit too few. For
        // IsScroll=0 it must be exactly WS_CHILD | WS_VISIBLE | TVS_NOTOOLTIPS.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(tree, GWL_STYLE)), expected);
    }
}

TEST_F(SkinTreeFactoryTest, FontsAreTheTreesOwnAndNeverItsWindowFont)
{
    Window();
    const std::string n = FontText(-13, u"宋体");
    const std::string d = FontText(-21, u"Tahoma", 700);
    Tree(3401, "10,10,110,90", {"FontN=" + n, "FontD=" + d});                     // IsDSameNFont at its 1
    Tree(3402, "120,10,220,90", {"FontN=" + n, "FontD=" + d, "IsDSameNFont=0"});  // D its own
    Tree(3403, "230,10,330,90", {});                                              // no fonts: zero records
    // The live fonts when the window's creation begins and when the first tree's window exists.
    long atStart = -1, atFirstTree = -1;
    // The lambda refers to locals of this test, which still exist whenever it runs, as Create
    // drops the hook before returning.
    creating = [&](UINT message, WPARAM wParam) {
        const long fonts = plat::GdiLiveObjects(plat::GdiObjectType::Font);
        if (message == WM_CREATE) atStart = fonts;
        // WM_PARENTNOTIFY carries the event in the low word of wParam and the child's id in the
        // high word. The check for a negative count keeps the first such notice.
        if (message == WM_PARENTNOTIFY && wParam == MAKEWPARAM(WM_CREATE, 3401) && atFirstTree < 0) atFirstTree = fonts;
    };
    Create();
    EXPECT_EQ(atFirstTree - atStart, 2) << "both fonts are made before the tree's window";
    struct Case {
        int id;
        LONG normal, disabled;
        LONG disabledWeight;
    };
    // 3401 leaves IsDSameNFont at its default, so its D record of -21 and 700 is passed over for
    // N's -13 and 400. 3402 sets the key to 0 and gets its own D.
    const Case cases[] = {{3401, -13, -13, 400}, {3402, -13, -21, 700}, {3403, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CSkinTreeCtrl* tree = TreeOf(c.id);
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->GetNormalFont(), nullptr);
        ASSERT_NE(tree->GetDisabledFont(), nullptr);
        EXPECT_NE(tree->GetNormalFont(), tree->GetDisabledFont()) << "a font object per state";
        EXPECT_EQ(FontOf(tree->GetNormalFont()).lfHeight, c.normal);
        EXPECT_EQ(FontOf(tree->GetDisabledFont()).lfHeight, c.disabled);
        EXPECT_EQ(FontOf(tree->GetDisabledFont()).lfWeight, c.disabledWeight);
        // Neither font became the window's font.
        const HFONT own = tree->GetFont();
        EXPECT_NE(own, tree->GetNormalFont());
        EXPECT_NE(own, tree->GetDisabledFont());
    }
    // The fonts go with the window (the leak check counts them).
}

TEST_F(SkinTreeFactoryTest, BackgroundsByTheImageModeAndTheResizePointNoticeLeftAlone)
{
    // The point 100, 250 lies differently to each tree: 3401 spans only x 100, 3402 neither
    // coordinate, 3403 both and 3404 only y 250.
    Window({"IsResizing=1", "ResizingPtX=100", "ResizingPtY=250"});
    Tree(3401, "20,30,180,150", {});                                                    // cut from the window
    Tree(3402, "200,30,360,150", {"IsSpecifyImages=1", "BkN=t_n.bmp", "BkD=t_d.bmp"});  // files
    Tree(3403, "20,160,180,280", {"IsSpecifyImages=1", "IsCombineImages=1", "BkCombine=t_both.bmp"});
    Tree(3404, "200,160,360,280", {"IsSpecifyImages=1", "BkN=missing.bmp"});  // no image
    TestSkinWnd& wnd = Create();
    // The factory asked the window about each tree's rectangle (the resize-point notice).
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(CRect(asked[0]), CRect(20, 30, 180, 150));
    EXPECT_EQ(CRect(asked[3]), CRect(200, 160, 360, 280));
    struct Case {
        int id;
        QRgb normal, disabled;
    };
    CSkinTreeCtrl* missing = TreeOf(3404);
    ASSERT_NE(missing, nullptr);
    // With no image to draw, the tree shows its background colour. A colour used nowhere else
    // proves that both states of 3404 come from it.
    missing->SetBkColor(RGB(1, 2, 3));
    const Case cases[] = {{3401, kWindowN, kWindowD},
                          {3402, qRgb(250, 200, 0), qRgb(0, 200, 250)},
                          {3403, qRgb(200, 0, 200), qRgb(200, 0, 200)},
                          {3404, qRgb(1, 2, 3), qRgb(1, 2, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CSkinTreeCtrl* tree = TreeOf(c.id);
        ASSERT_NE(tree, nullptr);
        const HWND h = tree->GetSafeHwnd();
        EXPECT_EQ(CRect(ClientRectIn(wnd.GetSafeHwnd(), h)), CRect(asked[static_cast<std::size_t>(c.id - 3401)]));
        // The notice reaches the tree, which keeps nothing of it: the answer and the picture stay.
        const QImage before = WindowPicture(h);
        // Each tree is 160 x 120 and empty, so the point 140, 100 lies inside it on bare
        // background.
        EXPECT_EQ(Opaque(before.pixel(140, 100)), c.normal);
        for (WPARAM crosses : {0, 1}) EXPECT_EQ(tree->SendMessage(WM_SET_CROSSES_RESIZING_POINT, crosses), 0);
        EXPECT_EQ(WindowPicture(h), before);
        tree->EnableWindow(FALSE);
        EXPECT_EQ(Opaque(WindowPicture(h).pixel(140, 100)), c.disabled);
        tree->EnableWindow(TRUE);
    }
}

TEST_F(SkinTreeFactoryTest, TheGallerysTreeGoesWithItsWindow)
{
    ASSERT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
    m_wnd = std::make_unique<TestSkinWnd>(GetResourceValue(u"IDW_GALLERY"));
    ASSERT_TRUE(m_wnd->Create(0, WS_POPUP | WS_VISIBLE, nullptr));
    plat::ui::PumpMessages();
    const int id = GetResourceValue(u"IDC_G_TREECTRL");
    CSkinTreeCtrl* tree = TreeOf(id);
    ASSERT_NE(tree, nullptr);
    const RECT placed = ClientRectIn(m_wnd->GetSafeHwnd(), tree->GetSafeHwnd());
    EXPECT_EQ(CRect(placed), CRect(170, 160, 310, 250)) << "in its place";
    EXPECT_EQ(tree->GetStyle() & (TVS_HASBUTTONS | TVS_HASLINES), TVS_HASBUTTONS | TVS_HASLINES);
    // An open branch of 30 children and live scroll bars are in place when the window goes, so the
    // leak check covers them as well as the bare tree.
    HTREEITEM root = tree->InsertItem(u"根");
    for (int i = 0; i < 30; ++i) tree->InsertItem(u"枝", root);
    tree->Expand(root, TVE_EXPAND);
    ASSERT_TRUE(tree->CreateScrollBars());
    // The picture is thrown away; taking it makes the window draw, so whatever drawing creates
    // must be released too.
    WindowPicture(m_wnd->GetSafeHwnd());
    m_wnd->DestroyWindow();
    m_wnd.reset();
}

}  // namespace
