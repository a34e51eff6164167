// The age notice with the generated skin, offscreen, driven by real mouse events while its modal
// run waits: the box checked and "NoRemind" 1 written at creation, each toggle written at once,
// and the result of each way out (the window manager's close request among them). It writes
// "usersetting.ini" beside the executable, as the program does; the test puts back what was there.
#include "lobby/wnd_minor.h"

#include "client_start.h"
#include "modal_runs.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The UTF-16LE file's text as ASCII (the keys and values here are ASCII).
std::string Narrow(const std::string& utf16)
{
    std::string out;
    for (std::size_t i = 2; i + 1 < utf16.size(); i += 2) out += utf16[i];
    return out;
}

class MinorNoticeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::StartSkinnedQt("wnd-minor-test")); }
    void SetUp() override
    {
        m_file = fs::path(plat::Utf16ToUtf8(plat::ModuleFolderW())) / "usersetting.ini";
        m_saved = ReadFile(m_file);
        // As start-up leaves a missing file before the notice runs: the UTF-16LE mark alone.
        std::ofstream(m_file, std::ios::binary) << "\xFF\xFE";
    }
    void TearDown() override
    {
        fs::remove(m_file);
        if (m_saved) std::ofstream(m_file, std::ios::binary) << *m_saved;
    }
    std::string NoRemind() const
    {
        const std::string text = Narrow(ReadFile(m_file).value_or(""));
        const std::size_t at = text.find("NoRemind=");
        return at == std::string::npos ? "" : text.substr(at + 9, text.find('\r', at) - at - 9);
    }
    int Run(CWndMinor& notice, const std::function<void(HWND)>& inside)
    {
        const int result = testsupport::DoModalInto(notice, inside);
        if (notice.GetSafeHwnd()) notice.DestroyWindow();
        return result;
    }
    static void Click(HWND window, int id)
    {
        QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(window, id));
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    void CheckedAndWrittenAtCreationThenEachToggleWritten();

    fs::path m_file;
    std::optional<std::string> m_saved;
};

void MinorNoticeTest::CheckedAndWrittenAtCreationThenEachToggleWritten()
{
    CWndMinor notice;
    std::vector<std::string> written;
    std::vector<LRESULT> checks;
    std::u16string title;
    QImage icon;
    const int result = Run(notice, [&](HWND hwnd) {
        char16_t buffer[64] = {};
        GetWindowTextW(hwnd, buffer, 64);
        title = buffer;
        icon = plat::ui::WidgetForWindow(hwnd)->windowIcon().pixmap(32, 32).toImage();
        checks.push_back(SendMessageW(GetDlgItem(hwnd, 1182), BM_GETCHECK, 0, 0));
        written.push_back(NoRemind());
        Click(hwnd, 1182);
        checks.push_back(SendMessageW(GetDlgItem(hwnd, 1182), BM_GETCHECK, 0, 0));
        written.push_back(NoRemind());
        Click(hwnd, 1182);
        checks.push_back(SendMessageW(GetDlgItem(hwnd, 1182), BM_GETCHECK, 0, 0));
        written.push_back(NoRemind());
        Click(hwnd, 1181);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(title, u"适龄提示");
    // The big icon is the program's generated icon.
    const QImage generated(
        QString::fromStdString((fs::path(plat::Utf16ToUtf8(plat::ModuleFolderW())) / "icons" / "128.png").string()));
    ASSERT_FALSE(generated.isNull());
    ASSERT_EQ(icon.size(), generated.size());
    int differing = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            // Opaque pixels as they are, and the shape: the colours of partly transparent edge
            // pixels depend on how the pixmap was premultiplied.
            const QRgb a = icon.pixel(x, y), b = generated.pixel(x, y);
            differing += qAlpha(a) != qAlpha(b) || (qAlpha(b) == 255 && a != b);
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(written, (std::vector<std::string>{"1", "0", "1"}));
    EXPECT_EQ(checks, (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
    // Kept as the profile functions keep it: UTF-16LE with its mark.
    const std::string bytes = ReadFile(m_file).value_or("");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
}

// One case: the cases of a test program run as parallel processes, and they share the file.
TEST_F(MinorNoticeTest, CreationTogglesAndEachWayOut)
{
    CheckedAndWrittenAtCreationThenEachToggleWritten();
    struct Row {
        const char* name;
        int button;  // 0: the system Close; -1: the window manager's close request
        int result;
    };
    for (const Row row : {Row{"confirm", 1181, 1}, Row{"close", 1179, 0}, Row{"refuse", 1180, 0},
                          Row{"system close", 0, 0}, Row{"window manager's close", -1, 0}}) {
        CWndMinor notice;
        const int result = Run(notice, [&](HWND hwnd) {
            if (row.button > 0)
                Click(hwnd, row.button);
            else if (row.button == 0)
                PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            else
                plat::ui::WidgetForWindow(hwnd)->close();  // as the platform gets WM_DELETE_WINDOW
        });
        EXPECT_EQ(result, row.result) << row.name;
    }
}

}  // namespace
