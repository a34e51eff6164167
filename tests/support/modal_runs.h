// What the window tests do about the client's modal runs (menus, skinned dialogs, Qt's own
// message boxes), each of which holds the UI thread in a nested loop until something inside it ends it.
//
// A test acts inside such a run from a callback (a timer, plat::ui::WhenModal). When an assertion
// in that callback fails, the callback returns before it has closed what it opened, and the run
// would wait for ever: the test would hang until its timeout instead of failing with its message.
// The breaker below, installed once per test program by StartQt (qt_start.h), ends every run that
// is up as soon as an assertion fails, so that the test goes on to its end and reports.
//
// A menu test arms its action before the press that opens the menu (PressIntoMenu) and never
// waits for the menu inside a callback: such a wait, started before the menu is up, turns the
// loop in which the menu then opens, and that menu's run has nobody left to end it.
//
// Header only, so that every window test program can take it without linking more.
//
// Which thread calls: the UI thread, except that a failure on another thread is handed to it.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/winuser.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace testsupport {

inline void EndModalRuns();

namespace detail {

// More levels or dialogs than any test opens: a run that will not end is left after that many
// tries rather than tried for ever.
inline constexpr int kMostRuns = 32;

inline std::map<int, std::unique_ptr<QTimer>>& MenuWatches()
{
    static auto* watches = new std::map<int, std::unique_ptr<QTimer>>;
    return *watches;
}

// The watch PressIntoMenu leaves after a press that opened no menu (0: none).
inline int& LateMenuWatch()
{
    static int id = 0;
    return id;
}

class ModalRunBreaker : public ::testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed() || !qApp) return;
        if (QThread::currentThread() == qApp->thread()) {
            EndModalRuns();
        } else {
            // The runs belong to the UI thread; it takes the call at its next turn, which every
            // modal run gives it.
            QMetaObject::invokeMethod(
                qApp, [] { EndModalRuns(); }, Qt::QueuedConnection);
        }
    }
    // What a test armed for a menu and did not take back goes with the test, so that it cannot
    // act on a later test's menu. A test ends outside the loops: no watch's signal is running.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        MenuWatches().clear();
        LateMenuWatch() = 0;
    }
};

}  // namespace detail

// Appends the listener that ends the modal runs on a failed assertion (once; idempotent).
inline void InstallModalRunBreaker()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new detail::ModalRunBreaker);
}

// Ends the modal runs that are up now, innermost first: open menus are cancelled, skinned and
// window-modal dialogs end with 0, and Qt's modal dialogs are rejected.
inline void EndModalRuns()
{
    // A menu takes Escape level by level; the last one ends its run.
    for (int i = 0; i < detail::kMostRuns; ++i) {
        const std::vector<HWND> popups = plat::ui::OpenMenuWindows();
        if (popups.empty()) break;
        ::SendMessageW(popups.back(), WM_KEYDOWN, VK_ESCAPE, 0);
        if (plat::ui::OpenMenuWindows().size() == popups.size()) break;  // ended: the windows go when its loop returns
    }
    const std::vector<HWND> dialogs = plat::ui::ModalWindows();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) plat::ui::EndWindowModal(*it, 0);
    for (int i = 0; i < detail::kMostRuns; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal) break;
    }
}

// Runs `action` with the first popup window of the open menu as soon as a menu is open, from
// whichever loop turns then (the menu's own, usually). Nothing waits for the menu in the
// meantime, so an action armed before the click that opens the menu cannot run before the menu
// is up. Returns an id for CancelWhenMenu, which takes back an action that has not run (the menu
// never opened): left armed, it would act on a later menu of the test (the breaker's listener
// drops what is left when the test ends).
inline int WhenMenuOpens(const std::function<void(HWND popup)>& action)
{
    static int nextId = 1;
    const int id = nextId++;
    auto timer = std::make_unique<QTimer>();
    QTimer* raw = timer.get();
    raw->setInterval(5);
    QObject::connect(raw, &QTimer::timeout, [id, action, raw] {
        const std::vector<HWND> popups = plat::ui::OpenMenuWindows();
        if (popups.empty()) return;
        raw->stop();
        action(popups.front());
        // The timer goes after its signal has been handled.
        QTimer::singleShot(0, [id] { detail::MenuWatches().erase(id); });
    });
    raw->start();
    detail::MenuWatches()[id] = std::move(timer);
    return id;
}

inline void CancelWhenMenu(int id)
{
    auto it = detail::MenuWatches().find(id);
    if (it == detail::MenuWatches().end()) return;
    it->second->stop();
    // Not while its own signal may be on the stack: the timer goes at the next turn.
    QTimer::singleShot(0, [id] { detail::MenuWatches().erase(id); });
}

// Makes the press that should open a menu (a click, a key, a message: `press`) with `action`
// armed for that menu by WhenMenuOpens, lets the messages the press posted through, and takes
// the action back if it has not run. Returns whether it ran: false when no menu opened, which
// the caller turns into a failure with its message (or expects, where no menu may open). Nothing
// waits for the menu, so a menu that never opens costs no time, and one that opens runs the
// action inside its own loop, where a failed assertion ends it. A menu that opens only after the
// press has returned, before the test's next PressIntoMenu or its end, fails the test, and so is
// ended rather than left waiting for a key that nobody will press.
inline bool PressIntoMenu(const std::function<void()>& press, const std::function<void(HWND popup)>& action)
{
    if (detail::LateMenuWatch() != 0) {
        CancelWhenMenu(detail::LateMenuWatch());
        detail::LateMenuWatch() = 0;
    }
    bool ran = false;
    const int watch = WhenMenuOpens([&ran, action](HWND popup) {
        ran = true;
        action(popup);
    });
    press();
    plat::ui::PumpMessages();
    CancelWhenMenu(watch);
    if (!ran) {
        detail::LateMenuWatch() =
            WhenMenuOpens([](HWND) { ADD_FAILURE() << "a menu opened after its press had returned"; });
    }
    return ran;
}

}  // namespace testsupport
