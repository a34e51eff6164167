// The skinned rich edit as the skin makes it (the edit styles and WS_EX_TRANSPARENT) in a layered
// parent: typed text arrives, the parent's picture shows where there is no text, and showing and
// hiding repaint what a layered parent needs (probed on pixels of a parent whose every paint
// has a colour of its own).
#include "ui_test_util.h"

#include "skinui/skinkit/skin_rich_edit_ctrl.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr DWORD kSkinStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

// The colour of the parent's n-th paint.
QRgb PaintColour(int n) { return qRgb(40 * n % 256, 0, 100) & 0xFFFFFF; }

// Every paint of the parent raises paints_ and fills with the colour of that number, so a pixel
// tells which paint last touched it. Paint 1 gives (40, 0, 100) and paint 2 gives (80, 0, 100);
// the colours repeat after 32 paints.
class SkinRichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Log().clear();
        // The handler looks up parent_ at each call, so it can be set before a parent exists and
        // serves each new parent of the second test.
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
            if (h != parent_ || m != WM_PAINT) return false;
            ++paints_;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            const QRgb c = PaintColour(paints_);
            // Only the invalid part is filled. The rest keeps the colour of an earlier paint,
            // which the hiding test depends on.
            FillSolidRect(dc, &ps.rcPaint, RGB(qRed(c), qGreen(c), qBlue(c)));
            EndPaint(h, &ps);
            *r = 0;
            return true;
        };
    }
    void TearDown() override { DestroyAndExpectNothingLeft(parent_); }
    void MakeParent(bool layered)
    {
        parent_ = LogParent(40, 40, 240, 160, layered ? WS_EX_LAYERED : 0);
        ASSERT_NE(parent_, nullptr);
    }
    // The rich edit at (20, 20), 160 x 80, as the skin's creator makes it.
    void MakeEdit(CRichEditCtrl& edit)
    {
        ASSERT_TRUE(edit.CreateEx(WS_EX_TRANSPARENT, MSFTEDIT_CLASS, u"", kSkinStyle, CRect(20, 20, 180, 100),
                                  CWnd::FromHandle(parent_), 1001));
    }
    HWND parent_ = nullptr;
    int paints_ = 0;
};

TEST_F(SkinRichEditTest, TypedTextArrivesAndThePartsWithoutTextShowTheParent)
{
    MakeParent(true);
    SkinKit::CSkinRichEditCtrl edit;
    MakeEdit(edit);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(edit, GWL_EXSTYLE)), WS_EX_TRANSPARENT);
    edit.SetFocus();
    QTest::keyClicks(plat::ui::WidgetForWindow(edit), "hello");
    QTest::keyClick(plat::ui::WidgetForWindow(edit), Qt::Key_Return);
    QTest::keyClicks(plat::ui::WidgetForWindow(edit), "world");
    EXPECT_EQ(edit.GetWindowText(), u"hello\r\nworld");
    const QImage shot = plat::ui::GrabClient(parent_);
    // This point lies near the lower right corner of the edit, away from the two short lines of
    // text. The argument is paints_ as it stands after the grab, because the grab may itself
    // paint.
    EXPECT_EQ(shot.pixel(20 + 150, 20 + 70) & 0xFFFFFF, PaintColour(paints_));
    bool black = false;
    // The parent's colours all have a blue of 100, so a black pixel at the start of the first line
    // can only come from the text.
    for (int y = 20; y < 40 && !black; ++y)
        for (int x = 20; x < 60 && !black; ++x) black = (shot.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_TRUE(black) << "the text shows";
}

TEST_F(SkinRichEditTest, InALayeredParentHidingRepaintsTheParentUnderItAndShowingRepaintsItself)
{
    struct Case {
        const char* name;
        bool layered;
        bool skinned;
        bool parentRepaintsUnder;
    };
    // The first case has both the skinned class and the layered parent; each of the others takes
    // one of them away, and the extra repaint must then stay out.
    const Case cases[] = {
        {"skinned, layered parent", true, true, true},
        {"skinned, plain parent", false, true, false},
        {"plain rich edit, layered parent", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paints_ = 0;
        MakeParent(c.layered);
        std::unique_ptr<CRichEditCtrl> edit =
            c.skinned ? std::make_unique<SkinKit::CSkinRichEditCtrl>() : std::make_unique<CRichEditCtrl>();
        MakeEdit(*edit);
        edit->SetWindowText(u"text");
        // Paints still due are done here, so a later change of colour comes from the hiding alone.
        plat::ui::GrabClient(parent_);
        const int before = paints_;
        ASSERT_GE(before, 1);

        edit->ShowWindow(SW_HIDE);
        const QImage hidden = plat::ui::GrabClient(parent_);
        const QRgb under = hidden.pixel(20 + 10, 20 + 10) & 0xFFFFFF;
        // The point is (10, 10) inside the control. With before = 1, a repaint under it shows (80,
        // 0, 100), while without one (40, 0, 100) stays, as it must at (5, 5) in every case.
        EXPECT_EQ(under, PaintColour(c.parentRepaintsUnder ? before + 1 : before)) << "under the control";
        EXPECT_EQ(hidden.pixel(5, 5) & 0xFFFFFF, PaintColour(before)) << "elsewhere the parent is not repainted";

        edit->ShowWindow(SW_SHOW);
        RECT update;
        // Asked before the next grab, whose paint would clear the update region. The whole 160 x
        // 80 client area has to be invalid.
        EXPECT_TRUE(GetUpdateRect(*edit, &update, FALSE));
        EXPECT_EQ(CRect(update), CRect(0, 0, 160, 80));
        const QImage shown = plat::ui::GrabClient(parent_);
        bool black = false;
        for (int y = 20; y < 40 && !black; ++y)
            for (int x = 20; x < 60 && !black; ++x) black = (shown.pixel(x, y) & 0xFFFFFF) == 0;
        EXPECT_TRUE(black) << "the text shows again";
        // Each round makes a parent of its own, so the old one and its widgets go before the next
        // is made.
        DestroyWindow(parent_);
        plat::ui::FlushDestroyedWidgets();
    }
}

}  // namespace
