// The framework's pieces around the windows: class registration that accepts a class already
// there, the program's string table, the main window and the safe owner of a modal window.
#include "ui_test_util.h"

#include <gtest/gtest.h>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class FrameworkSupportTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    void TearDown() override
    {
        plat::ui::SetMainWnd(nullptr);
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
    }
};

TEST_F(FrameworkSupportTest, RegisteringAnExistingClassCountsAsRegistered)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"OrmaFrameworkTwice";
    EXPECT_TRUE(AfxRegisterClass(&wc));
    EXPECT_TRUE(AfxRegisterClass(&wc)) << "the second registration of every Create succeeds";
    EXPECT_EQ(RegisterClassW(&wc), 0) << "the system call itself still refuses a second one";
    // A standard control's name is a class that exists too.
    WNDCLASSW button{};
    button.lpfnWndProc = &DefWindowProcW;
    button.lpszClassName = u"BUTTON";
    EXPECT_TRUE(AfxRegisterClass(&button));
    EXPECT_FALSE(AfxRegisterClass(nullptr));
    // Windows of the class are made after both registrations.
    HWND h = CreateWindowExW(0, u"OrmaFrameworkTwice", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    DestroyWindow(h);
}

TEST_F(FrameworkSupportTest, TheStringTableHoldsTheApplicationName)
{
    const std::u16string before = plat::ui::ApplicationName();
    plat::ui::SetApplicationName(u"欧玛视频");
    char16_t buffer[64] = {u'x'};
    EXPECT_EQ(LoadStringW(nullptr, IDS_APPLICATION_NAME, buffer, 64), 4);
    EXPECT_EQ(std::u16string(buffer), u"欧玛视频");
    // Cut to the buffer, always terminated.
    char16_t small[3] = {u'x', u'x', u'x'};
    EXPECT_EQ(LoadStringW(nullptr, 128, small, 3), 2);
    EXPECT_EQ(std::u16string(small), u"欧玛");
    // A string the table does not have.
    EXPECT_EQ(LoadStringW(nullptr, 1077, buffer, 64), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(LoadStringW(nullptr, 128, nullptr, 64), 0);
    plat::ui::SetApplicationName(before);
}

TEST_F(FrameworkSupportTest, TheSafeOwnerIsTheParentsTopLevelWindowElseTheMainWindow)
{
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(CWnd::GetSafeOwner_(nullptr, nullptr), nullptr) << "no parent and no main window";

    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, LogClass(false), u"main", WS_POPUP, 0, 0, 200, 200, nullptr, 0));
    plat::ui::SetMainWnd(&main);
    EXPECT_EQ(AfxGetMainWnd(), &main);
    HWND top =
        CreateWindowExW(0, LogClass(false), u"top", WS_POPUP, 0, 0, 100, 100, main.m_hWnd, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, LogClass(false), u"child", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
    HWND grandchild =
        CreateWindowExW(0, LogClass(false), u"grandchild", WS_CHILD, 0, 0, 20, 20, child, nullptr, nullptr, nullptr);

    HWND root = nullptr;
    EXPECT_EQ(CWnd::GetSafeOwner_(grandchild, &root), top) << "a popup is owned by a top-level window";
    EXPECT_EQ(root, main.m_hWnd) << "the top of the owners' chain";
    EXPECT_EQ(CWnd::GetSafeOwner_(nullptr, &root), main.m_hWnd);
    EXPECT_EQ(root, main.m_hWnd);
    EXPECT_EQ(CWnd::GetSafeOwner(nullptr), &main);
    // A parent that went away counts as none.
    DestroyWindow(top);
    EXPECT_EQ(CWnd::GetSafeOwner_(grandchild, nullptr), main.m_hWnd);
    main.DestroyWindow();
}

}  // namespace
