// The list view and its header under a real X server (xvfb-run), driven by real X input injected
// with XTest at screen coordinates: a report row clicked (selected, NM_CLICK with its row and
// column), a row's second column clicked, and a header divider dragged (the column as wide as the
// drag, the rows' cells following it).
#define ORMA_TEST_LSAN_SUPPRESSIONS                                                                                    \
    "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n"
#include "control_test_util.h"

#include "../xtest/xtest_input.h"

#include <QWindow>

namespace {

constexpr int kId = 61;

class XTestListTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(input.Available()) << "the X server has no XTest extension";
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT*) {
            if (h == parent_ && m == WM_NOTIFY) {
                const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(l);
                if (nm->hdr.code == NM_CLICK || nm->hdr.code == NM_DBLCLK || nm->hdr.code == LVN_ITEMACTIVATE)
                    clicks.push_back({nm->hdr.code, nm->iItem, nm->iSubItem});
            }
            return false;
        };
        list = Child(WC_LISTVIEWW, u"", LVS_REPORT | WS_BORDER, 10, 10, 290, 200, kId);
        ASSERT_NE(list, nullptr);
        int c = 0;
        for (const char16_t* caption : {u"名称", u"号码", u"备注"}) {
            LVCOLUMNW col{};
            std::u16string text = caption;
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.cx = 80;
            col.pszText = text.data();
            SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c++), reinterpret_cast<LPARAM>(&col));
        }
        for (int i = 0; i < 30; ++i) {
            const std::string s = "row " + std::to_string(i);
            std::u16string text(s.begin(), s.end());
            LVITEMW it{};
            it.mask = LVIF_TEXT;
            it.iItem = i;
            it.pszText = text.data();
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
            std::u16string sub = u"子项 " + text;
            LVITEMW st{};
            st.iSubItem = 1;
            st.pszText = sub.data();
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&st));
        }
        QWidget* w = Widget(parent_);
        ASSERT_TRUE(plat::ui::PumpUntil([&] {
            input.Sync();
            return w->windowHandle() && w->windowHandle()->isExposed();
        }));
        Settle();
    }
    bool Until(const std::function<bool()>& done)
    {
        return plat::ui::PumpUntil(
            [&] {
                input.Sync();
                return done();
            },
            5000);
    }
    // A point of the list's client area on the screen.
    POINT OnScreen(HWND h, int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(h, &p);
        return p;
    }
    // A cell (sub-item 0: the label, since its bounds are the whole row's).
    RECT Cell(int item, int sub) const
    {
        RECT r{sub == 0 ? LVIR_LABEL : LVIR_BOUNDS, sub, 0, 0};
        SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    int SelectedItem() const
    {
        return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }

    struct Click {
        UINT code;
        int item;
        int sub;
        bool operator==(const Click& o) const { return code == o.code && item == o.item && sub == o.sub; }
    };
    xtest::XTestInput input;
    HWND list = nullptr;
    std::vector<Click> clicks;
};

TEST_F(XTestListTest, ARowClickedIsSelectedAndTold)
{
    const RECT label = Cell(4, 0);
    const POINT at = OnScreen(list, (label.left + label.right) / 2 - 20, (label.top + label.bottom) / 2);
    input.Click(at.x, at.y);
    EXPECT_TRUE(Until([&] { return SelectedItem() == 4 && !clicks.empty(); }));
    EXPECT_EQ(clicks.front(), (Click{NM_CLICK, 4, 0}));
    EXPECT_EQ(GetFocus(), list);
    // Another row, clicked on its second column: the row is told, the selection stays (no
    // full-row selection).
    clicks.clear();
    const RECT other = Cell(7, 1);
    const POINT at7 = OnScreen(list, other.left + 10, (other.top + other.bottom) / 2);
    input.Click(at7.x, at7.y);
    EXPECT_TRUE(Until([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks.front(), (Click{NM_CLICK, 7, 1}));
    EXPECT_EQ(SelectedItem(), -1) << "a click beside the items clears the selection";
}

TEST_F(XTestListTest, AHeaderDividerDraggedWidensTheColumn)
{
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(IsWindowVisible(header));
    RECT item0{};
    SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item0));
    const POINT from = OnScreen(header, item0.right - 1, (item0.top + item0.bottom) / 2);
    input.Drag(from.x, from.y, from.x + 45, from.y + 2);
    EXPECT_TRUE(Until([&] { return SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) == 80 + 45; }));
    EXPECT_EQ(Cell(0, 1).left, 80 + 45) << "the rows follow the header";
    // The column's text now shows where the wider column puts it.
    const RECT moved = Cell(2, 1);
    const POINT at = OnScreen(list, moved.left + 10, (moved.top + moved.bottom) / 2);
    input.Click(at.x, at.y);
    EXPECT_TRUE(Until([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks.back(), (Click{NM_CLICK, 2, 1}));
}

}  // namespace
