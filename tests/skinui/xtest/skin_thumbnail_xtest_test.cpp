// The thumbnail view under a real X server (xvfb-run), driven by real X input injected with XTest:
// a press on a selected cell, a move across the cells and a release drags the selected item to the
// gap where the button was let go, and the view's parent is told with the code-1 notice.
#include "../window/skin_list_fixture.h"

#include "platform/base/global_memory.h"
#include "platform/base/text.h"
#include "skinui/skinkit/skin_thumbnail_ctrl.h"
#include "xtest_input.h"

#include <QWindow>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

using namespace skinlist;
using namespace SkinKit;

constexpr int kViewId = 91;

class ThumbXTest : public OwnerTest {
protected:
    void SetUp() override
    {
        OwnerTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        ASSERT_TRUE(m_input.Available()) << "the X server has no XTest extension";
        m_blocks = plat::GlobalLiveBlocks();
    }
    void TearDown() override
    {
        if (m_view.GetSafeHwnd()) m_view.DestroyWindow();
        OwnerTest::TearDown();
        EXPECT_EQ(CThumbnailCtrl::LiveItemRecords(), 0);
        EXPECT_EQ(plat::GlobalLiveBlocks(), m_blocks) << "a global block was left behind";
    }
    bool Until(const std::function<bool()>& done)
    {
        return plat::ui::PumpUntil(
            [&] {
                m_input.Sync();
                return done();
            },
            5000);
    }
    POINT OnScreen(int item, int dx) const
    {
        RECT r{};
        m_view.GetItemRect(item, &r);
        return ScreenOf(m_view.GetSafeHwnd(), POINT{r.left + dx, (r.top + r.bottom) / 2});
    }
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < m_view.GetItemCount(); ++i) out.push_back(m_view.GetItemText(i));
        return out;
    }

    xtest::XTestInput m_input;
    CThumbnailCtrl m_view;
    int m_blocks = 0;
};

TEST_F(ThumbXTest, ARealDragReordersTheView)
{
    m_view.SetCellSize(100, 100);
    ASSERT_TRUE(m_view.Create(WS_VISIBLE | WS_CLIPCHILDREN, CRect(10, 10, 350, 270), &m_owner, kViewId));
    for (int i = 0; i < 7; ++i) m_view.InsertItem(i, plat::Utf8ToUtf16("i" + std::to_string(i)).c_str());
    m_view.EnableDragging(true);
    QWidget* top = plat::ui::WidgetForWindow(m_owner.GetSafeHwnd());
    ASSERT_TRUE(Until([&] { return top->windowHandle() && top->windowHandle()->isExposed(); }));

    int beginDrags = 0;
    m_owner.hook = [&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_BEGINDRAG) ++beginDrags;
        return false;
    };
    // Item 1 selected by a click, then dragged by it to the left part of item 5.
    const POINT press = OnScreen(1, 50);
    m_input.Click(press.x, press.y);
    ASSERT_TRUE(Until([&] { return m_view.GetItemState(1, LVIS_SELECTED) != 0; }));
    const POINT release = OnScreen(5, 12);
    m_owner.notes.clear();
    m_input.Drag(press.x, press.y, release.x, release.y, 12);
    ASSERT_TRUE(Until([&] { return m_owner.NotesWithCode(kThumbnailReorderedCode) == 1; })) << "no reorder notice";
    EXPECT_EQ(beginDrags, 1);
    const std::vector<std::u16string> want = {u"i0", u"i2", u"i3", u"i4", u"i1", u"i5", u"i6"};
    EXPECT_EQ(Texts(), want);
    EXPECT_EQ(m_view.GetItemState(4, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED)) << "the moved item";
    EXPECT_EQ(m_view.GetSelectedCount(), 1);
    EXPECT_EQ(GetCapture(), nullptr);
    for (const NMHDR& nm : m_owner.notes) {
        if (nm.code != kThumbnailReorderedCode) continue;
        EXPECT_EQ(nm.hwndFrom, m_view.GetSafeHwnd());
        EXPECT_EQ(nm.idFrom, static_cast<UINT_PTR>(kViewId));
    }
}

}  // namespace
