// The panes demo built into a window (offscreen): its parts are there and alive (the animation
// it writes is a GIF the library plays, the rich edit holds Chinese text and takes more from an
// input method), a real drag of its bar lays the panes out again, and it goes with its window.
#include "ui_test_util.h"

#include "platform/base/clock.h"
#include "skinui/panes_demo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PanesDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent_ = BeginWindowTest(20, 20, 400, 300);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override { DestroyAndExpectNothingLeft(parent_); }
    // A window's place in the parent's client area and its size.
    CRect PlaceOf(HWND hwnd)
    {
        CRect r;
        GetWindowRect(hwnd, &r);
        POINT p{r.left, r.top};
        ScreenToClient(parent_, &p);
        return CRect(p.x, p.y, p.x + r.Width(), p.y + r.Height());
    }
    plat::ManualClock clock_;
    plat::ScopedClock scoped_{clock_};
    HWND parent_ = nullptr;
};

TEST_F(PanesDemoTest, TwoPanesABarAPlayingPictureAndAnEditorFillTheWindow)
{
    CPanesDemo* demo = BuildPanesDemo(parent_);
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(PlaceOf(*demo), CRect(0, 0, 400, 300));
    EXPECT_EQ(PlaceOf(demo->UpperPane()), CRect(0, 0, 400, 148));
    EXPECT_EQ(PlaceOf(demo->Bar()), CRect(0, 148, 400, 152));
    EXPECT_EQ(PlaceOf(demo->LowerPane()), CRect(0, 152, 400, 300));
    EXPECT_EQ(demo->Bar().GetMinimum(), CPanesDemo::kLeastPane);
    EXPECT_EQ(demo->Bar().GetMaximum(), 300 - CPanesDemo::kLeastPane);

    // The animation is a GIF the library plays: its lit dot moves from frame to frame.
    EXPECT_TRUE(demo->Picture().IsPlaying());
    auto picture = [&] {
        const QImage all = plat::ui::GrabClient(parent_);
        const CRect r = PlaceOf(demo->Picture());
        return all.copy(r.left, r.top, r.Width(), r.Height());
    };
    clock_.Advance(1);
    plat::ui::PumpMessages();
    const QImage first = picture();
    bool lit = false;
    for (int y = 0; y < first.height() && !lit; ++y)
        for (int x = 0; x < first.width() && !lit; ++x) lit = (first.pixel(x, y) & 0xFFFFFF) == 0x1E5AD2u;
    EXPECT_TRUE(lit);
    clock_.Advance(100);
    plat::ui::PumpMessages();
    EXPECT_NE(picture(), first);

    // The editor holds Chinese text and takes more from an input method.
    HWND editor = demo->Editor();
    EXPECT_EQ(WindowTextOf(editor).substr(0, 3), u"你好！");
    SetFocus(editor);
    SendMessageW(editor, EM_SETSEL, 0, -1);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("拖动分隔条"));
    QApplication::sendEvent(plat::ui::WidgetForWindow(editor), &commit);
    EXPECT_EQ(WindowTextOf(editor), u"拖动分隔条");
    // Keys whose text is Chinese (what a keyboard layout of such characters sends) arrive as well.
    for (const QString& character : {QStringLiteral("中"), QStringLiteral("文")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(plat::ui::WidgetForWindow(editor), &press);
        QApplication::sendEvent(plat::ui::WidgetForWindow(editor), &release);
    }
    EXPECT_EQ(WindowTextOf(editor), u"拖动分隔条中文");
}

TEST_F(PanesDemoTest, DraggingTheBarLaysThePanesOutAgain)
{
    CPanesDemo* demo = BuildPanesDemo(parent_);
    ASSERT_NE(demo, nullptr);
    QWidget* bar = plat::ui::WidgetForWindow(demo->Bar());
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(200, 2));
    QTest::mouseMove(bar, QPoint(200, 52));
    EXPECT_TRUE(demo->Bar().IsDragging());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(200, 52));
    EXPECT_EQ(PlaceOf(demo->UpperPane()), CRect(0, 0, 400, 198));
    EXPECT_EQ(PlaceOf(demo->Bar()), CRect(0, 198, 400, 202));
    EXPECT_EQ(PlaceOf(demo->LowerPane()), CRect(0, 202, 400, 300));
    // Far past the bottom it stops where the lower pane keeps its least height.
    bar = plat::ui::WidgetForWindow(demo->Bar());
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(200, 2));
    QTest::mouseMove(bar, QPoint(200, 500));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(200, 500));
    EXPECT_EQ(PlaceOf(demo->LowerPane()).top, 300 - CPanesDemo::kLeastPane + 2);
}

TEST_F(PanesDemoTest, TheDemoGoesWithItsWindowAndTakesItsFileAlong)
{
    CPanesDemo* demo = BuildPanesDemo(parent_);
    ASSERT_NE(demo, nullptr);
    const std::filesystem::path file = demo->AnimationFile();
    EXPECT_TRUE(std::filesystem::exists(file));
    DestroyWindow(parent_);
    EXPECT_FALSE(std::filesystem::exists(file));
    // No parent to build into: nothing.
    EXPECT_EQ(BuildPanesDemo(nullptr), nullptr);
}

}  // namespace
