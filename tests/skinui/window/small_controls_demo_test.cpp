// The small controls' column of the lists demo, built into a pane as the demo builds it, with the
// gallery skin's files, and looked at as a user would: every control inside the column and none
// over another, the self-drawn slider's thumb from the skin file with the mark up to it, the
// progress bar half full with its text in the middle, the hot key's and the IP field's values,
// the spin's up arrow pressed with the mouse writing the next number into its edit, and
// everything given back when the pane goes.
#include "skin_window_fixture.h"

#include "platform/ui/framework_controls.h"
#include "skinui/skin_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/small_controls_demo.h"

#include <memory>
#include <vector>

namespace {

using namespace skinwin;

class SmallControlsDemoTest : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        ASSERT_EQ(SkinKit::LoadSkinFile(GallerySkin()), SkinKit::kSkinOk);
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 50, 50, 640, 420, nullptr, 0));
        m_pane = std::make_unique<CSkinWnd>();
        ASSERT_TRUE(m_pane->Create(&m_owner, 1));
        m_pane->MoveWindow(0, 0, 640, 420);
        m_demo = std::make_unique<CSmallControlsDemo>();
    }
    void TearDown() override
    {
        m_demo.reset();
        m_pane.reset();
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }

    CWnd m_owner;
    std::unique_ptr<CSkinWnd> m_pane;
    std::unique_ptr<CSmallControlsDemo> m_demo;
};

TEST_F(SmallControlsDemoTest, TheColumnShowsEachControlInItsPlace)
{
    const CRect area(410, 10, 630, 410);
    ASSERT_TRUE(m_demo->Build(m_pane.get(), area, RGB(210, 225, 245)));
    plat::ui::PumpMessages();
    const HWND pane = m_pane->GetSafeHwnd();
    CSmallControlsDemo& d = *m_demo;

    // Inside the column, none over another.
    const std::vector<CWnd*> controls = {&d.SliderEx(), &d.Slider(), &d.Edit(),   &d.Spin(),
                                         &d.Progress(), &d.HotKey(), &d.Address()};
    std::vector<RECT> places;
    for (CWnd* c : controls) {
        ASSERT_NE(c->GetSafeHwnd(), nullptr);
        EXPECT_TRUE(c->IsWindowVisible());
        const RECT r = ClientRectIn(pane, c->GetSafeHwnd());
        EXPECT_GE(r.left, area.left);
        EXPECT_GE(r.top, area.top);
        EXPECT_LE(r.right, area.right);
        EXPECT_LE(r.bottom, area.bottom);
        for (const RECT& other : places) {
            const bool apart =
                r.right <= other.left || other.right <= r.left || r.bottom <= other.top || other.bottom <= r.top;
            EXPECT_TRUE(apart) << "controls overlap";
        }
        places.push_back(r);
    }

    // The self-drawn slider: its thumb is the skin's thumb file, the mark runs up to it and the
    // plain channel on from it.
    HBITMAP thumbPicture = nullptr;
    d.SliderEx().GetThumbBitmaps(&thumbPicture, nullptr, nullptr, nullptr);
    ASSERT_NE(thumbPicture, nullptr) << "the skin's ctl_thumb_n.bmp";
    const QImage file = BitmapImage(thumbPicture);
    RECT thumb{};
    d.SliderEx().GetThumbRect(&thumb);
    EXPECT_GT(thumb.left, 10) << "at 60 of 0..100";
    const QImage slider = WindowPicture(d.SliderEx().GetSafeHwnd());
    const int cx = thumb.left + file.width() / 2;
    const int cy = file.height() / 2;
    EXPECT_EQ(slider.pixel(cx, cy), file.pixel(file.width() / 2, cy));
    const int middle = slider.height() / 2;
    HBITMAP channel[4] = {};
    d.SliderEx().GetBitmaps(&channel[0], &channel[1], &channel[2], &channel[3]);
    EXPECT_EQ(slider.pixel(thumb.left / 2, middle), BitmapImage(channel[1]).pixel(thumb.left / 2, middle)) << "mark";
    const int after = (thumb.right + slider.width()) / 2;
    EXPECT_EQ(slider.pixel(after, middle), BitmapImage(channel[0]).pixel(after, middle)) << "channel";
    EXPECT_EQ(slider.pixel(after, 1), qRgb(210, 225, 245)) << "the parent's face around the channel";

    // The progress bar: the skin's fill over the left half, the background over the right half
    // outside the text, and the text darkening the middle.
    EXPECT_EQ(d.Progress().GetPos(), 50);
    const QImage bar = WindowPicture(d.Progress().GetSafeHwnd());
    HBITMAP fill = nullptr;
    d.Progress().GetBarBitmaps(&fill, nullptr);
    ASSERT_NE(fill, nullptr) << "the skin's ctl_progress_bar.bmp";
    const int h = bar.height();
    EXPECT_NE(bar.pixel(3, h / 2), bar.pixel(bar.width() - 4, h / 2)) << "filled against empty";
    int textPixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = bar.width() / 2 - 15; x < bar.width() / 2 + 15; ++x)
            textPixels += bar.pixel(x, y) != bar.pixel(x < bar.width() / 2 ? 3 : bar.width() - 4, y);
    EXPECT_GT(textPixels, 0) << "\"50%\" in the middle";

    // The hot key and the IP field hold their values.
    EXPECT_EQ(d.HotKey().GetHotKeyName(), u"Ctrl + Alt + A");
    DWORD address = 0;
    EXPECT_EQ(d.Address().GetAddress(address), 4);
    EXPECT_EQ(address, static_cast<DWORD>(MAKEIPADDRESS(127, 0, 0, 1)));

    // The spin sits on its edit's right and counts into it with the mouse.
    EXPECT_EQ(d.Edit().GetWindowText(), u"5");
    const RECT edit = ClientRectIn(pane, d.Edit().GetSafeHwnd());
    const RECT spin = ClientRectIn(pane, d.Spin().GetSafeHwnd());
    EXPECT_EQ(spin.left, edit.right) << "on the edit's right";
    const HWND spinWindow = d.Spin().GetSafeHwnd();
    const POINT up{(spin.right - spin.left) / 2, (spin.bottom - spin.top) / 4};
    LeftPress(spinWindow, ScreenOf(spinWindow, up));
    LeftRelease(spinWindow, ScreenOf(spinWindow, up));
    EXPECT_EQ(d.Edit().GetWindowText(), u"6");
}

TEST_F(SmallControlsDemoTest, TooLittleRoomIsAClearFailure)
{
    EXPECT_FALSE(m_demo->Build(m_pane.get(), CRect(410, 10, 450, 40), RGB(0, 0, 0)));
    EXPECT_FALSE(m_demo->Build(nullptr, CRect(410, 10, 630, 410), RGB(0, 0, 0)));
    EXPECT_EQ(m_demo->SliderEx().GetSafeHwnd(), nullptr);
}

}  // namespace
