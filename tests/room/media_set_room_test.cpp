// The sound and camera pane as the room window makes it (room_window_fixture.h), over a
// PulseAudio daemon of the test's own (private_pulse.h): where it sits, that the member enters
// muted, and its microphone menu drawn in the skin's menu colours. With ORMA_SHOT_DIR set, the
// room's corner with the menu open is saved for a person to look at.
#include "room_window_fixture.h"

#include "modal_runs.h"
#include "private_pulse.h"

#include "app/skin_colors.h"
#include "platform/media/mixer.h"
#include "room/wnd_media_set.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace roomwindowtest;
using testsupport::PrivatePulse;

class MediaSetRoomTest : public RoomWindowTest { };

// fontconfig keeps one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

TEST_F(MediaSetRoomTest, ThePaneSitsInTheRoomsCornerAndItsMenuTakesTheSkinsColours)
{
    PrivatePulse pulse;
    ASSERT_TRUE(pulse.Ready()) << "pulseaudio did not start";
    auto backend = plat::MakePulseMixerBackend();
    plat::SetMixerBackend(backend.get());
    COLORREF saved[kSkinColorCount];
    std::copy(std::begin(g_skinColors), std::end(g_skinColors), saved);
    g_skinColors[MENU_BKG] = RGB(0xF4, 0xF0, 0xE0);
    g_skinColors[MENU_TEXT] = RGB(0x20, 0x30, 0x90);
    g_skinColors[MENU_LEFT] = RGB(0xC0, 0xD0, 0xE8);
    g_clientSettings.ownAudioSending = 1;

    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    CWndMediaSet* pane = room->MediaSet();
    ASSERT_NE(pane, nullptr);
    const HWND paneWindow = GetDlgItem(room->GetSafeHwnd(), CWndMainRoom::kMediaSetId);
    ASSERT_EQ(paneWindow, pane->GetSafeHwnd());
    RECT client{};
    room->GetClientRect(&client);
    const RECT placed = InClient(room->GetSafeHwnd(), paneWindow);
    EXPECT_EQ(placed.left, 4);
    EXPECT_EQ(placed.top, client.bottom - 56);
    EXPECT_EQ(placed.right - placed.left, 192);
    EXPECT_EQ(placed.bottom - placed.top, 53);
    for (UINT id : {1052u, 1053u, 1054u, 1055u, 1056u, 1057u}) {
        SCOPED_TRACE(id);
        const RECT r = InClient(paneWindow, GetDlgItem(paneWindow, id));
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 192);
        EXPECT_LE(r.bottom, 53);
    }
    // The member enters muted.
    EXPECT_EQ(g_clientSettings.ownAudioSending, 0);
    EXPECT_EQ(SendMessageW(GetDlgItem(paneWindow, CWndMediaSet::kMicrophoneMuteBox), BM_GETCHECK, 0, 0), BST_CHECKED);

    QImage popup, corner;
    RECT popupRect{};
    const auto lookAndLeave = [&](HWND window) {
        plat::ui::PumpMessages();
        popup = plat::ui::GrabClient(window);
        corner = plat::ui::GrabClient(room->GetSafeHwnd());
        GetWindowRect(window, &popupRect);
        QTest::keyClick(plat::ui::WidgetForWindow(window), Qt::Key_Escape);
    };
    ASSERT_TRUE(
        testsupport::PressIntoMenu([&] { Click(paneWindow, CWndMediaSet::kMicrophoneMenuButton); }, lookAndLeave))
        << "the microphone menu button opened no menu";
    ASSERT_FALSE(popup.isNull());
    ASSERT_EQ(pane->MicrophoneMenu().GetMenuItemCount(), 3);
    // The background right of the texts, and text pixels in the text colour.
    const QColor background(popup.pixel(popup.width() - 4, popup.height() / 2));
    EXPECT_EQ(RGB(background.red(), background.green(), background.blue()), g_skinColors[MENU_BKG]);
    int textPixels = 0;
    for (int y = 0; y < popup.height(); ++y)
        for (int x = 0; x < popup.width(); ++x) {
            const QColor c(popup.pixel(x, y));
            textPixels += std::abs(c.red() - 0x20) + std::abs(c.green() - 0x30) + std::abs(c.blue() - 0x90) < 60;
        }
    EXPECT_GT(textPixels, 30);

    if (const char* shots = std::getenv("ORMA_SHOT_DIR")) {
        POINT at{popupRect.left, popupRect.top};
        ScreenToClient(room->GetSafeHwnd(), &at);
        // The room's lower left corner with the menu where it shows.
        const QRect area(0, placed.top - 120, 420, 120 + 53 + popup.height() + 8);
        QImage canvas(area.size(), QImage::Format_RGB32);
        canvas.fill(Qt::darkGray);
        QPainter p(&canvas);
        p.drawImage(QPoint(0, 0), corner, area);
        p.drawImage(at.x - area.left(), at.y - area.top(), popup);
        p.end();
        canvas.save(QString::fromStdString(std::string(shots) + "/room_media_set_mic_menu.png"));
    }
    m_frame.reset();
    plat::SetMixerBackend(nullptr);
    std::copy(std::begin(saved), std::end(saved), g_skinColors);
}

}  // namespace
