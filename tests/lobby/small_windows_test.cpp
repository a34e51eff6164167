// The line dialog and the room wait popup with the generated skin and the real web engine
// (offscreen), driven by real mouse events on their controls; the window manager's close request
// (a Qt close event on the top-level widget, as the platform gets WM_DELETE_WINDOW) reaches the
// dialog as the system Close.
#include "web_test_util.h"
#include "../support/modal_runs.h"

#include "lobby/wnd_change_line.h"
#include "lobby/wnd_wait_join_room.h"
#include "platform/base/files.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/web/html_ctrl.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using webtest::Narrow;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

constexpr int kLoadMs = 60000;

void Click(HWND window, int id)
{
    QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(window, id));
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

LRESULT Checked(HWND window, int id) { return SendMessageW(GetDlgItem(window, id), BM_GETCHECK, 0, 0); }

// The window manager's close request as the platform gets it: a close event on the window's
// top-level widget.
void WindowManagerClose(HWND window)
{
    QWidget* w = plat::ui::WidgetForWindow(window);
    ASSERT_NE(w, nullptr);
    w->close();
}

// With ORMA_SCREENSHOT_DIR set, the window as the screen shows it, saved there as <name>.png.
void Screenshot(HWND window, const char* name)
{
    const char* dir = std::getenv("ORMA_SCREENSHOT_DIR");
    QWidget* w = plat::ui::WidgetForWindow(window);
    if (!dir || !w) return;
    plat::ui::PumpUntil([] { return false; }, 1000);  // the page and the controls painted
    QPixmap picture = w->screen() ? w->screen()->grabWindow(w->winId()) : QPixmap();
    if (picture.isNull()) picture = w->grab();
    picture.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Runs the dialog modally and calls `inside` once it shows; the dialog's result.
int RunModal(SkinKit::CSkinBaseWnd& dialog, const std::function<void(HWND)>& inside)
{
    const int result = testsupport::DoModalInto(dialog, inside);
    if (dialog.GetSafeHwnd()) dialog.DestroyWindow();
    plat::ui::FlushDestroyedWidgets();
    return result;
}

class SmallWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SkinKit::SetSkinPath(), 0); }
    void SetUp() override { g_nAutoLine = 0; }
};

TEST_F(SmallWindows, LineDialogTable)
{
    struct Row {
        const char* name;
        int initialLine;
        int autoLine;             // the automatic line check's result the dialog finds
        std::vector<int> clicks;  // controls clicked in order; 0: the window manager's close
        int result;
        int chosen;
    };
    const Row rows[] = {
        {"ok at once, first line in use", 0, 0, {1228}, 1, 0},
        {"ok at once, second line in use", 1, 0, {1228}, 1, 0},
        {"ok at once, any non-zero line", 7, 1, {1228}, 1, 0},
        {"second line", 0, 0, {1227, 1228}, 1, 1},
        {"first line", 1, 0, {1226, 1228}, 1, 0},
        {"second then first", 0, 0, {1227, 1226, 1228}, 1, 0},
        {"automatic before any check", 1, 0, {1225, 1228}, 1, 0},
        {"automatic after a check chose the second list", 0, 1, {1225, 1228}, 1, 1},
        {"second line then cancel", 0, 0, {1227, 1229}, 0, 1},
        {"close button", 1, 0, {1230}, 0, 0},
        {"window manager's close", 0, 0, {0}, IDCANCEL, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_nAutoLine = row.autoLine;
        CWndChangeLine dialog;
        dialog.SetInitialLine(row.initialLine);
        LRESULT first = -1, second = -1;
        const int result = RunModal(dialog, [&](HWND hwnd) {
            first = Checked(hwnd, 1226);
            second = Checked(hwnd, 1227);
            if (&row == &rows[0]) Screenshot(hwnd, "line_dialog");
            for (int id : row.clicks) {
                if (id)
                    Click(hwnd, id);
                else
                    WindowManagerClose(hwnd);
            }
        });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(dialog.ChosenLine(), row.chosen);
        EXPECT_EQ(first, row.initialLine ? BST_UNCHECKED : BST_CHECKED);
        EXPECT_EQ(second, row.initialLine ? BST_CHECKED : BST_UNCHECKED);
    }
}

// The line dialog's two choices are radio buttons and look it: each box, as the control paints
// it, is round (its corners show the dialog behind it, the middle of each side the ring), checked
// or not.
TEST_F(SmallWindows, LineDialogRadioButtonsAreRound)
{
    CWndChangeLine dialog;
    RunModal(dialog, [&](HWND hwnd) {
        for (int id : {1226, 1227}) {
            SCOPED_TRACE(id);
            QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(hwnd, id));
            ASSERT_NE(w, nullptr);
            const QImage image = w->grab().toImage();
            ASSERT_FALSE(image.isNull());
            // The box stands left of the caption: the marked pixels of the control's first
            // sixteen columns, against the colour at its left edge.
            const QRgb back = image.pixel(0, image.height() / 2);
            auto marked = [&](int x, int y) {
                const QRgb p = image.pixel(x, y);
                return std::abs(qRed(p) - qRed(back)) + std::abs(qGreen(p) - qGreen(back)) +
                           std::abs(qBlue(p) - qBlue(back)) > 60;
            };
            int left = image.width(), top = image.height(), right = -1, bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < std::min(16, image.width()); ++x)
                    if (marked(x, y)) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right - left, 8) << "no box painted";
            ASSERT_GE(bottom - top, 8);
            const int cx = (left + right) / 2, cy = (top + bottom) / 2;
            EXPECT_TRUE(marked(cx, top) && marked(cx, bottom) && marked(left, cy) && marked(right, cy))
                << "the ring";
            EXPECT_FALSE(marked(left, top) || marked(right, top) || marked(left, bottom) || marked(right, bottom))
                << "a square box";
        }
        Screenshot(hwnd, "line_dialog_radios");
        Click(hwnd, 1229);
    });
}

TEST_F(SmallWindows, WaitWindowShowsTheComingPageAndItsButtonHidesIt)
{
    // The page comes with the generated skin; a tree generated before it gets a stand-in.
    const fs::path page = fs::path(Narrow(plat::ModuleFolderW())) / "skins" / "ui" / "coming.htm";
    const bool made = !fs::exists(page);
    if (made) std::ofstream(page) << "<html><body>正在进入房间</body></html>";

    webtest::Parent owner(800, 600);
    CWndWaitToJoinRoom wait(CWnd::FromHandle(owner.hwnd));
    ASSERT_TRUE(wait.Create(1221, WS_POPUP | WS_VISIBLE, CWnd::FromHandle(owner.hwnd)));
    const HWND hwnd = wait.GetSafeHwnd();
    EXPECT_TRUE(IsWindowVisible(hwnd));

    // Centred on its owner.
    RECT r{}, o{};
    GetWindowRect(hwnd, &r);
    GetWindowRect(owner.hwnd, &o);
    EXPECT_NEAR((r.left + r.right) / 2, (o.left + o.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (o.top + o.bottom) / 2, 1);

    auto* control = dynamic_cast<SkinKit::CHtmlCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(hwnd, 1222)));
    ASSERT_NE(control, nullptr);
    // Where the skin puts it, with the skin's browser flags.
    RECT c{};
    control->GetWindowRect(&c);
    ::ScreenToClient(hwnd, reinterpret_cast<POINT*>(&c.left));
    ::ScreenToClient(hwnd, reinterpret_cast<POINT*>(&c.right));
    EXPECT_EQ(c.left, 10);
    EXPECT_EQ(c.top, 32);
    EXPECT_EQ(c.right - c.left, 280);
    EXPECT_EQ(c.bottom - c.top, 64);
    EXPECT_EQ(control->GetHostFlags(),
              SkinKit::HOST_HIDE_CONTEXTMENU | SkinKit::DOCHOSTUIFLAG_NO3DBORDER | SkinKit::DOCHOSTUIFLAG_SCROLL_NO);

    const HWND browser = control->GetBrowserWindow();
    const std::string want = "file://" + fs::canonical(page).string();
    ASSERT_TRUE(plat::ui::PumpUntil(
        [&] {
            return Narrow(plat::ui::web::BrowserLocation(browser)) == want && !plat::ui::web::BrowserIsLoading(browser);
        },
        kLoadMs))
        << Narrow(plat::ui::web::BrowserLocation(browser));
    std::ifstream in(page);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text = Narrow(webtest::Dom(browser, u"document.body.innerText"));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(source.find(text.substr(0, std::min<std::size_t>(text.size(), 6))), std::string::npos) << text;
    Screenshot(hwnd, "wait_window");

    // Its button hides it; the window stays for the frame to show again.
    Click(hwnd, 1223);
    EXPECT_TRUE(plat::ui::PumpUntil([&] { return !IsWindowVisible(hwnd); }, 5000));
    EXPECT_TRUE(IsWindow(hwnd));
    wait.DestroyWindow();
    plat::ui::FlushDestroyedWidgets();
    if (made) fs::remove(page);
}

}  // namespace

int main(int argc, char** argv) { return webtest::RunBrowserTests(argc, argv); }
