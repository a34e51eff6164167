// The skinned message box with the generated skin, offscreen, driven by real mouse events while
// its modal run waits: its texts, its two closing buttons, its link (a logging "xdg-open" first on
// PATH sees each opening), the drag band under its top edge, the script that answers it without
// showing it, and the three typical texts as it draws them.
#include "room/wnd_message_box.h"

#include "client_start.h"
#include "modal_runs.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 1165;
constexpr int kClose = 1166;
constexpr int kText = 1167;
constexpr int kLink = 1168;

// fontconfig keeps one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MessageBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::StartSkinnedQt("wnd-message-box-test")); }
    void SetUp() override
    {
        // A browser opener that only writes down what it was asked to open.
        m_dir = fs::temp_directory_path() / ("orma_mb_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_opened = m_dir / "opened.txt";
        const fs::path opener = m_dir / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << m_opened.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (m_dir.string() + ":" + m_path).c_str(), 1);
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
    }
    void TearDown() override
    {
        ::setenv("PATH", m_path.c_str(), 1);
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
        ::unsetenv("ORMA_MSGBOX_LOG");
        fs::remove_all(m_dir);
    }

    // Runs the box modally; `inside` acts on it once it shows. Returns DoModal's result.
    int RunBox(CWndMessageBox& box, const std::function<void(HWND)>& inside)
    {
        return testsupport::DoModalInto(box, inside);
    }

    static QWidget* Widget(HWND hwnd) { return plat::ui::WidgetForWindow(hwnd); }
    static void Click(HWND box, int id)
    {
        QWidget* w = Widget(GetDlgItem(box, id));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // A press at (x, y) of the box, a move by (dx, dy) with the button held, the release.
    static void Drag(HWND box, int x, int y, int dx, int dy)
    {
        QWidget* w = Widget(box);
        const QPoint from(x, y);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        const QPoint to = from + QPoint(dx, dy);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        plat::ui::PumpMessages();
        QTest::mouseRelease(Widget(box), Qt::LeftButton, {}, to - QPoint(dx, dy));
    }
    static std::u16string Text(HWND box, int id)
    {
        char16_t buffer[256] = {};
        GetWindowTextW(GetDlgItem(box, id), buffer, 256);
        return buffer;
    }
    int OpenedCount() const
    {
        const std::string text = ReadFile(m_opened);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    fs::path m_dir;
    fs::path m_opened;
    std::string m_path;
};

TEST_F(MessageBoxTest, ShowsItsTextsAndEndsWithZeroByEitherButton)
{
    for (const int button : {kOk, kClose}) {
        CWndMessageBox box(nullptr);
        box.SetTexts(u"对不起,您在黑名单中!", u"点此查看", u"http://127.0.0.1/rules");
        std::u16string text, link;
        const int result = RunBox(box, [&](HWND hwnd) {
            text = Text(hwnd, kText);
            link = Text(hwnd, kLink);
            Click(hwnd, button);
        });
        EXPECT_EQ(result, 0) << button;
        EXPECT_EQ(text, u"对不起,您在黑名单中!");
        EXPECT_EQ(link, u"点此查看");
        if (box.GetSafeHwnd()) box.DestroyWindow();
    }
}

TEST_F(MessageBoxTest, TheLinkOpensItsAddressEachTimeAndTheBoxStays)
{
    CWndMessageBox box(nullptr);
    box.SetTexts(u"对不起,您的余额不足,请先充值!", u"点此进行充值", u"http://127.0.0.1:8080/pay?a=1&b=2");
    bool stayed = false;
    const int result = RunBox(box, [&](HWND hwnd) {
        Click(hwnd, kLink);
        Click(hwnd, kLink);
        plat::ui::PumpUntil([&] { return OpenedCount() >= 2; }, 10000);
        stayed = ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
        Click(hwnd, kOk);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ReadFile(m_opened), "http://127.0.0.1:8080/pay?a=1&b=2\nhttp://127.0.0.1:8080/pay?a=1&b=2\n");
    if (box.GetSafeHwnd()) box.DestroyWindow();
}

TEST_F(MessageBoxTest, WithoutACaptionNoLinkShows)
{
    for (const char16_t* address : {u"", u"http://127.0.0.1/rules"}) {
        CWndMessageBox box(nullptr);
        box.SetTexts(u"支票最小金额不能少于5万!", u"", address);
        bool linkShown = true, okShown = false;
        QImage picture;
        RECT link{};
        const int result = RunBox(box, [&](HWND hwnd) {
            linkShown = ::IsWindowVisible(GetDlgItem(hwnd, kLink));
            okShown = ::IsWindowVisible(GetDlgItem(hwnd, kOk));
            ::GetWindowRect(GetDlgItem(hwnd, kLink), &link);
            ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&link), 2);
            picture = plat::ui::GrabClient(hwnd);
            Click(hwnd, kOk);
        });
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(linkShown) << plat::Utf16ToUtf8(address);
        EXPECT_TRUE(okShown);
        // Where the link would stand, the box shows its own background, as just above it.
        ASSERT_FALSE(picture.isNull());
        const QRgb background = picture.pixel(link.left + 2, link.top - 4);
        for (const QPoint p : {QPoint(link.left + 1, link.top + 1), QPoint((link.left + link.right) / 2, link.top + 1),
                               QPoint(link.right - 2, link.bottom - 2)})
            EXPECT_EQ(picture.pixel(p), background) << p.x() << "," << p.y();
        if (box.GetSafeHwnd()) box.DestroyWindow();
    }
}

TEST_F(MessageBoxTest, AnEmptyAddressLeavesTheLinkWithoutEffect)
{
    CWndMessageBox box(nullptr);
    box.SetTexts(u"对不起,您在黑名单中!", u"点此查看", u"");
    bool stayed = false;
    const int result = RunBox(box, [&](HWND hwnd) {
        Click(hwnd, kLink);
        plat::ui::PumpMessages();
        stayed = ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
        Click(hwnd, kClose);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stayed);
    // The opener is started asynchronously: a fixed look is enough, as nothing was started.
    plat::ui::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(OpenedCount(), 0);
    if (box.GetSafeHwnd()) box.DestroyWindow();
}

TEST_F(MessageBoxTest, APressInTheTop23PixelsDragsTheBox)
{
    struct Row {
        int y;
        bool moves;
    };
    for (const Row row : {Row{0, true}, Row{23, true}, Row{24, false}, Row{60, false}}) {
        CWndMessageBox box(nullptr);
        box.SetTexts(u"提示", u"", u"");
        RECT before{}, after{};
        RunBox(box, [&](HWND hwnd) {
            GetWindowRect(hwnd, &before);
            Drag(hwnd, 60, row.y, 40, 30);
            GetWindowRect(hwnd, &after);
            Click(hwnd, kOk);
        });
        if (row.moves) {
            EXPECT_EQ(after.left - before.left, 40) << row.y;
            EXPECT_EQ(after.top - before.top, 30) << row.y;
        } else {
            EXPECT_EQ(after.left, before.left) << row.y;
            EXPECT_EQ(after.top, before.top) << row.y;
        }
        if (box.GetSafeHwnd()) box.DestroyWindow();
    }
}

TEST_F(MessageBoxTest, UnderTheScriptTheBoxIsLoggedAndAnsweredWithoutShowing)
{
    const fs::path log = m_dir / "boxes.txt";
    ::setenv("ORMA_MSGBOX_SCRIPT", "ok", 1);
    ::setenv("ORMA_MSGBOX_LOG", log.c_str(), 1);
    const int windowsBefore = plat::ui::LiveWindowCount();
    CWndMessageBox box(nullptr);
    box.SetTexts(u" 连接房间服务器失败,请检查网络！ ", u"点此查看聊天室管理条例", u"http://127.0.0.1/rules");
    EXPECT_EQ(box.DoModal(), 0);
    EXPECT_EQ(box.GetSafeHwnd(), nullptr);
    EXPECT_EQ(plat::ui::LiveWindowCount(), windowsBefore);
    EXPECT_EQ(ReadFile(log),
              "CWndMessageBox\t 连接房间服务器失败,请检查网络！ \t点此查看聊天室管理条例\thttp://127.0.0.1/rules\t0\n");
}

// The typical uses as they show: the message in its field, the link caption only where there is
// one. With ORMA_SHOT_DIR set, each picture is saved there for a person to look at.
TEST_F(MessageBoxTest, TheTypicalTextsAsTheyShow)
{
    struct Row {
        const char* name;
        const char16_t* text;
        const char16_t* link;
        const char16_t* address;
    };
    const Row rows[] = {
        {"recharge", u"对不起,您的余额不足,请先充值!", u"点此进行充值", u"http://127.0.0.1:8080/pay/recharge.php?"},
        {"connect", u" 连接房间服务器失败,请检查网络！ ", u"点此查看聊天室管理条例", u"http://127.0.0.1:8080/help/"},
        {"plain", u"对不起,您在黑名单中!", u"", u""},
    };
    for (const Row& row : rows) {
        CWndMessageBox box(nullptr);
        box.SetTexts(row.text, row.link, row.address);
        QImage picture;
        RECT textRect{}, linkRect{};
        RunBox(box, [&](HWND hwnd) {
            plat::ui::PumpMessages();
            picture = plat::ui::GrabClient(hwnd);
            for (auto [id, rect] : {std::pair{kText, &textRect}, std::pair{kLink, &linkRect}}) {
                GetWindowRect(GetDlgItem(hwnd, id), rect);
                POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
                ScreenToClient(hwnd, &a);
                ScreenToClient(hwnd, &b);
                *rect = RECT{a.x, a.y, b.x, b.y};
            }
            Click(hwnd, kOk);
        });
        ASSERT_FALSE(picture.isNull());
        if (const char* shots = std::getenv("ORMA_SHOT_DIR"))
            picture.save(QString::fromStdString(std::string(shots) + "/message_box_" + row.name + ".png"));
        // Dark pixels (text) in a rectangle of the picture.
        auto dark = [&](const RECT& r) {
            int n = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) n += qGray(picture.pixel(x, y)) < 100;
            return n;
        };
        EXPECT_GT(dark(textRect), 20) << row.name;
        // The link's caption is drawn in its own strong colour over the grey-blue button face.
        int strong = 0;
        for (int y = linkRect.top; y < linkRect.bottom; ++y)
            for (int x = linkRect.left; x < linkRect.right; ++x) {
                const QRgb p = picture.pixel(x, y);
                strong += std::abs(qRed(p) - qBlue(p)) > 100;
            }
        EXPECT_EQ(strong > 0, *row.link != 0) << row.name;
        if (box.GetSafeHwnd()) box.DestroyWindow();
    }
}

}  // namespace
