// What the window tests do about the client's modal runs (menus, skinned dialogs, Qt's own
// message boxes), each of which holds the UI thread in a nested loop until something inside it ends it.
//
// A test acts inside such a run from a callback (a timer, plat::ui::WhenModal). When an assertion
// in that callback fails, the callback returns before it has closed what it opened, and the run
// would wait for ever: the test would hang until its timeout instead of failing with its message.
// The breaker below, installed once per test program by StartQt (qt_start.h), ends every run that
// is up as soon as an assertion fails, so that the test goes on to its end and reports.
//
// A test that presses into a menu or a dialog arms its action before the press that opens it
// (PressIntoMenu, PressIntoDialog) and never waits for it inside a callback: such a wait, started
// before the menu or the dialog is up, turns the loop in which it then opens, and its run has
// nobody left to end it.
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

#include <algorithm>
#include <chrono>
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

// How long a dialog's run may be up without its window showing before the test fails (real
// time): the window shows at the run's first idle turn, and only a fault keeps it hidden.
inline constexpr int kDialogShowsMs = 30000;

// The watches armed by WhenMenuOpens, PressIntoMenu and PressIntoDialog, by id.
inline std::map<int, std::unique_ptr<QTimer>>& Watches()
{
    static auto* watches = new std::map<int, std::unique_ptr<QTimer>>;
    return *watches;
}

// What a watch looks for each time the loop turns: the window to act on once it is up, else
// nullptr.
using Find = std::function<HWND()>;

// Runs `action` once with what `find` finds, from whichever loop turns first after it is up.
inline int Watch(const Find& find, const std::function<void(HWND)>& action)
{
    static int nextId = 1;
    const int id = nextId++;
    auto timer = std::make_unique<QTimer>();
    QTimer* raw = timer.get();
    raw->setInterval(5);
    QObject::connect(raw, &QTimer::timeout, [id, find, action, raw] {
        const HWND found = find();
        if (!found) return;
        raw->stop();
        action(found);
        // The timer goes after its signal has been handled.
        QTimer::singleShot(0, [id] { Watches().erase(id); });
    });
    raw->start();
    Watches()[id] = std::move(timer);
    return id;
}

inline void Unwatch(int id)
{
    auto it = Watches().find(id);
    if (it == Watches().end()) return;
    it->second->stop();
    // Not while its own signal may be on the stack: the timer goes at the next turn.
    QTimer::singleShot(0, [id] { Watches().erase(id); });
}

inline HWND OpenMenu()
{
    const std::vector<HWND> popups = plat::ui::OpenMenuWindows();
    return popups.empty() ? nullptr : popups.front();
}

// The dialog a press runs: the window, innermost run first, whose run is not among `before` (the
// runs up when the press began) and that `match` answers true for (none: any), once it shows. A
// run that stays up for kDialogShowsMs without showing its window fails the test (once), and
// the failure ends it.
inline Find NewDialog(std::vector<HWND> before, std::function<bool(HWND)> match)
{
    struct Hidden {
        HWND window = nullptr;
        std::chrono::steady_clock::time_point since;
        bool failed = false;
    };
    auto hidden = std::make_shared<Hidden>();
    return [before = std::move(before), match = std::move(match), hidden]() -> HWND {
        const std::vector<HWND> runs = plat::ui::ModalWindows();
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            if (std::find(before.begin(), before.end(), *it) != before.end() || (match && !match(*it))) continue;
            if (::IsWindowVisible(*it)) return *it;
            const auto now = std::chrono::steady_clock::now();
            if (hidden->window != *it) {
                hidden->window = *it;
                hidden->since = now;
            } else if (!hidden->failed && now - hidden->since > std::chrono::milliseconds(kDialogShowsMs)) {
                hidden->failed = true;
                ADD_FAILURE() << "a dialog's run has been up for " << kDialogShowsMs / 1000
                              << " s without its window showing";
            }
            return nullptr;
        }
        return nullptr;
    };
}

// What a press opens.
enum class RunKind { Menu, Dialog };

// The presses in progress, innermost last, each with the runs it opens (`owns`): a run that
// comes up while they are is theirs, not a late one of an earlier press.
struct Press {
    RunKind kind;
    std::function<bool(HWND)> owns;
};
inline std::vector<const Press*>& Pressing()
{
    static auto* presses = new std::vector<const Press*>;
    return *presses;
}
inline bool OwnedByAPress(RunKind kind, HWND window)
{
    for (const Press* press : Pressing()) {
        if (press->kind == kind && press->owns(window)) return true;
    }
    return false;
}

// For each kind, the watch for a run that opens late, which the first press that opened none
// arms and which stays armed until it acts or the test ends (0: none).
inline int& LateWatch(RunKind kind)
{
    static int ids[2] = {0, 0};
    return ids[static_cast<int>(kind)];
}

// PressIntoMenu and PressIntoDialog: `find` gives the run to act on once it is up. After a press
// that opened none, `lateFind` gives what the watch for a late one looks for, among the runs that
// no press in progress owns.
inline bool PressInto(const Press& what, const std::function<void()>& press, const Find& find,
                      const std::function<void(HWND)>& action, const std::function<Find()>& lateFind,
                      const char* late)
{
    bool ran = false;
    const int watch = Watch(find, [&ran, action](HWND window) {
        ran = true;
        action(window);
    });
    Pressing().push_back(&what);
    press();
    plat::ui::PumpMessages();
    Pressing().pop_back();
    Unwatch(watch);
    if (!ran && LateWatch(what.kind) == 0) {
        LateWatch(what.kind) = Watch(lateFind(), [kind = what.kind, late](HWND) {
            LateWatch(kind) = 0;
            ADD_FAILURE() << late;
        });
    }
    return ran;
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
    // What a test armed for a menu or a dialog and did not take back goes with the test, so that
    // it cannot act on a later test's. A test ends outside the loops: no watch's signal is running.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        Watches().clear();
        LateWatch(RunKind::Menu) = 0;
        LateWatch(RunKind::Dialog) = 0;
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
    return detail::Watch(detail::OpenMenu, action);
}

inline void CancelWhenMenu(int id) { detail::Unwatch(id); }

// Makes the press that should open a menu (a click, a key, a message: `press`) with `action`
// armed for that menu by WhenMenuOpens, lets the messages the press posted through, and takes
// the action back if it has not run. Returns whether it ran: false when no menu opened, which
// the caller turns into a failure with its message (or expects, where no menu may open). Nothing
// waits for the menu, so a menu that never opens costs no time, and one that opens runs the
// action inside its own loop, where a failed assertion ends it. A menu that opens only after the
// press has returned fails the test, unless a later press is in progress then (the menu is that
// press's), and so is ended rather than left waiting for a key that nobody will press.
inline bool PressIntoMenu(const std::function<void()>& press, const std::function<void(HWND popup)>& action)
{
    const detail::Press menu{detail::RunKind::Menu, [](HWND) { return true; }};
    return detail::PressInto(menu, press, detail::OpenMenu, action,
                             [] {
                                 return detail::Find([] {
                                     const HWND popup = detail::OpenMenu();
                                     return popup && !detail::OwnedByAPress(detail::RunKind::Menu, popup) ? popup
                                                                                                          : nullptr;
                                 });
                             },
                             "a menu opened after its press had returned");
}

// PressIntoMenu for a dialog's modal run (a skinned dialog, a skinned message box): `press` (a
// click, a key, a message, or the dialog's own DoModal) should run a dialog that `match` answers
// true for (none: any), and `action` runs inside that run once the dialog shows. Only a run that
// begins during the press counts, so that a press made inside another dialog does not act on
// that one. Returns whether the action ran; a dialog that runs only after the press has returned
// and that no later press in progress owns fails the test, whose failure ends its run.
inline bool PressIntoDialog(const std::function<void()>& press, const std::function<bool(HWND)>& match,
                            const std::function<void(HWND dialog)>& action)
{
    const std::vector<HWND> before = plat::ui::ModalWindows();
    const detail::Press dialog{detail::RunKind::Dialog, [&before, &match](HWND window) {
                                   return std::find(before.begin(), before.end(), window) == before.end() &&
                                          (!match || match(window));
                               }};
    return detail::PressInto(
        dialog, press, detail::NewDialog(before, match), action,
        [] {
            return detail::NewDialog(plat::ui::ModalWindows(), [](HWND window) {
                return !detail::OwnedByAPress(detail::RunKind::Dialog, window);
            });
        },
        "a dialog ran after its press had returned");
}

// PressIntoDialog whose press is the dialog's own run: runs `dialog` modally (DoModal, whose
// result it returns) with `action` armed for it, and fails the test when the action did not run.
template <typename Dialog>
int DoModalInto(Dialog& dialog, const std::function<void(HWND dialog)>& action)
{
    int result = -1;
    EXPECT_TRUE(PressIntoDialog([&] { result = dialog.DoModal(); },
                                [&dialog](HWND h) { return h == dialog.GetSafeHwnd(); }, action))
        << "the dialog's run did not show it";
    return result;
}

}  // namespace testsupport
