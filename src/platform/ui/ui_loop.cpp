// The Qt event loop pumping the message queue, and nested modal loops with Qt events flowing.
#include "platform/ui/ui_loop.h"

#include "platform/base/sync.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <chrono>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x3A1);
// Posted messages handled per wake before Qt gets its turn again.
constexpr int kBatch = 64;
// A manual clock moves without telling Qt; timers are looked at at least this often.
constexpr int kTimerPollMs = 50;
// PumpUntil looks at its condition at least this often.
constexpr int kUntilTickMs = 2;

class Pump : public QObject {
public:
    bool event(QEvent* e) override;
};

Pump* g_pump = nullptr;
QTimer* g_timer = nullptr;
std::atomic<bool> g_wakePending{false};
std::atomic<bool> g_installed{false};
std::vector<QEventLoop*> g_idleLoops;
int g_modalDepth = 0;
bool g_inExec = false;
// One entry per EnableModeless(FALSE) still in force: the windows that call disabled.
std::vector<std::vector<HWND>> g_modelessDisabled;
DWORD g_uiThread = 0;

std::mutex g_modalMutex;
struct WindowModal {
    plat::ModalLoopId id = 0;
    bool ended = false;
};
std::unordered_map<HWND, WindowModal> g_windowModal;

// Any thread: called by the message layer whenever something is queued for the UI thread.
void Wake()
{
    if (!g_pump) {
        return;
    }
    if (g_wakePending.exchange(true)) {
        return;
    }
    QCoreApplication::postEvent(g_pump, new QEvent(kWakeEvent));
}

void ArmTimer()
{
    if (!g_timer) {
        return;
    }
    const DWORD due = plat::NextTimerDueIn();
    if (due == INFINITE) {
        g_timer->stop();
        return;
    }
    g_timer->start(static_cast<int>(std::min<DWORD>(due, kTimerPollMs)));
}

void QuitInnermostIdle()
{
    if (!g_idleLoops.empty()) {
        g_idleLoops.back()->quit();
    }
}

void OnWake()
{
    plat::ui::PumpMessages(kBatch);
    ArmTimer();
    // The modal loop underneath re-checks whether it was ended and dispatches on its own.
    QuitInnermostIdle();
}

bool Pump::event(QEvent* e)
{
    if (e->type() == kWakeEvent) {
        g_wakePending.store(false);
        OnWake();
        return true;
    }
    return QObject::event(e);
}

// The modal loop's wait: Qt's events flow until the queue has work again (the pump may dispatch
// some of it meanwhile, so the loop's idle work runs again afterwards).
bool IdleWait()
{
    MSG peek;
    if (PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
        return true;  // work is there already
    }
    QEventLoop loop;
    g_idleLoops.push_back(&loop);
    ArmTimer();
    loop.exec();
    g_idleLoops.pop_back();
    return true;
}

}  // namespace

namespace plat::ui {

// A window dragged by its grip gets a new picture at every mouse move, here and in Qt's backing
// store: megabytes each time. Left to the allocator's defaults each is a fresh mapping whose
// every page faults in again, which costs more than painting it; kept in the heap, the next
// picture reuses pages already mapped.
namespace {
void KeepPicturePagesMapped()
{
    constexpr int kLargest = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargest);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargest);
}
}  // namespace

void InstallMessagePump()
{
    if (g_installed.exchange(true)) {
        return;
    }
    g_uiThread = GetCurrentThreadId();
    KeepPicturePagesMapped();
    plat::EnsureMessageQueue();
    g_pump = new Pump;
    g_timer = new QTimer(g_pump);
    g_timer->setSingleShot(true);
    QObject::connect(g_timer, &QTimer::timeout, g_pump, [] { OnWake(); });
    plat::SetQueueWakeHook(g_uiThread, [] { Wake(); });
    Wake();
}

int PumpMessages(int max)
{
    int n = 0;
    for (;;) {
        if (max >= 0 && n >= max) {
            Wake();  // more may be waiting: let Qt breathe, then go on
            break;
        }
        MSG m;
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            break;
        }
        if (m.message == WM_QUIT && g_modalDepth > 0) {
            QuitInnermostIdle();  // the modal loop takes it and passes it outwards
            break;
        }
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            break;
        }
        if (m.message == WM_QUIT) {
            if (g_inExec) {
                QCoreApplication::exit(static_cast<int>(m.wParam));
            }
            break;
        }
        if (m.message == WM_NULL && !m.hwnd) {
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        ++n;
    }
    return n;
}

int RunMessageLoop()
{
    InstallMessagePump();
    g_inExec = true;
    const int code = QApplication::exec();
    g_inExec = false;
    return code;
}

LRESULT RunModalLoop(plat::ModalLoopId id, const std::function<void()>& onIdle)
{
    InstallMessagePump();
    ++g_modalDepth;
    // The message layer's loop, with Qt's event loop as its wait.
    const LRESULT r = plat::RunModalLoop(id, onIdle, &IdleWait);
    --g_modalDepth;
    // The outer loop (Qt's or a modal one) may have work waiting that arrived meanwhile.
    Wake();
    return r;
}

int ModalDepth() { return g_modalDepth; }

bool PumpUntil(const std::function<bool()>& done, int realTimeoutMs)
{
    InstallMessagePump();
    const auto start = std::chrono::steady_clock::now();
    // Waits for Qt's next event rather than sleeping: the web engine runs its UI-thread work as
    // a chain of posted tasks, and a sleep between turns would delay every link of the chain.
    // The tick lets a condition that another thread changes without posting anything be seen
    // soon.
    QTimer tick;
    tick.start(kUntilTickMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        PumpMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(realTimeoutMs)) return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

LRESULT RunWindowModal(HWND window, HWND owner, DWORD flags)
{
    if (!IsWindow(window)) return -1;
    const plat::ModalLoopId id = plat::BeginModalLoop();
    {
        std::lock_guard<std::mutex> lock(g_modalMutex);
        g_windowModal[window] = WindowModal{id, false};
    }
    bool ownerDisabled = false;
    if (owner && IsWindow(owner) && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    // An owned window runs modal for its owner's window, and the window manager is told so before
    // the window shows: it keeps the window above the owner, and a click on the owner goes to it.
    QPointer<QWidget> modal;
    if (detail::Window* w = detail::Find(window); w && !w->IsChild() && w->parent && w->widget &&
                                                  w->widget->isHidden() &&
                                                  w->widget->windowModality() == Qt::NonModal) {
        modal = w->widget;
        modal->setWindowModality(Qt::WindowModal);
    }
    bool shown = false;
    const LRESULT r = RunModalLoop(id, [&] {
        if (!IsWindow(window)) {
            plat::EndModalLoop(id, -1);
            return;
        }
        if ((flags & MLF_SHOWONIDLE) && !shown) {
            shown = true;
            ShowWindow(window, SW_SHOWNORMAL);
        }
    });
    {
        std::lock_guard<std::mutex> lock(g_modalMutex);
        g_windowModal.erase(window);
    }
    // A window that stays after its run shows modeless the next time.
    if (modal && modal->isHidden()) modal->setWindowModality(Qt::NonModal);
    if (ownerDisabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (owner && IsWindow(owner) && (!IsWindow(window) || GetActiveWindow() == GetAncestorTopLevel(window))) {
        SetActiveWindow(owner);
    }
    return r;
}

BOOL EndWindowModal(HWND window, LRESULT result)
{
    plat::ModalLoopId id = 0;
    {
        std::lock_guard<std::mutex> lock(g_modalMutex);
        auto it = g_windowModal.find(window);
        if (it == g_windowModal.end()) return FALSE;
        id = it->second.id;
        it->second.ended = true;
    }
    plat::EndModalLoop(id, result);
    return TRUE;
}

BOOL IsWindowModal(HWND window)
{
    std::lock_guard<std::mutex> lock(g_modalMutex);
    return g_windowModal.count(window) ? TRUE : FALSE;
}

std::vector<HWND> ModalWindows()
{
    std::vector<std::pair<plat::ModalLoopId, HWND>> runs;
    {
        std::lock_guard<std::mutex> lock(g_modalMutex);
        for (const auto& [window, modal] : g_windowModal) runs.emplace_back(modal.id, window);
    }
    // Loop ids grow as runs begin, so the order of ids is the nesting order.
    std::sort(runs.begin(), runs.end());
    std::vector<HWND> out;
    for (const auto& run : runs) out.push_back(run.second);
    return out;
}

namespace {
// The armed actions of WhenModal by id (UI thread only).
std::map<int, QTimer*>& ModalWatchers()
{
    static std::map<int, QTimer*> watchers;
    return watchers;
}
int g_nextModalWatcher = 0;
}  // namespace

int WhenModal(const std::function<bool(HWND)>& match, const std::function<void(HWND)>& action)
{
    auto* timer = new QTimer();
    timer->setInterval(0);
    const int id = ++g_nextModalWatcher;
    ModalWatchers()[id] = timer;
    QObject::connect(timer, &QTimer::timeout, [timer, id, match, action] {
        for (HWND window : ModalWindows()) {
            if (!::IsWindowVisible(window) || !match(window)) continue;
            timer->stop();
            timer->deleteLater();
            ModalWatchers().erase(id);
            action(window);
            return;
        }
    });
    timer->start();
    return id;
}

void CancelWhenModal(int id)
{
    auto it = ModalWatchers().find(id);
    if (it == ModalWatchers().end()) return;
    it->second->stop();
    it->second->deleteLater();
    ModalWatchers().erase(it);
}

void EnableModeless(BOOL enable)
{
    if (!enable) {
        // Every top-level window that takes input now stops taking it; windows made later (the
        // modal window itself) are not touched.
        std::vector<HWND> disabled;
        for (HWND h : detail::TopLevelWindows()) {
            if (IsWindow(h) && IsWindowEnabled(h)) {
                EnableWindow(h, FALSE);
                disabled.push_back(h);
            }
        }
        g_modelessDisabled.push_back(std::move(disabled));
        return;
    }
    if (g_modelessDisabled.empty()) {
        return;
    }
    const std::vector<HWND> disabled = std::move(g_modelessDisabled.back());
    g_modelessDisabled.pop_back();
    for (HWND h : disabled) {
        if (IsWindow(h) && !IsWindowEnabled(h)) EnableWindow(h, TRUE);
    }
}

int ModelessDisabledDepth() { return static_cast<int>(g_modelessDisabled.size()); }

}  // namespace plat::ui

namespace plat::ui::detail {
void EndModalOfDestroyedWindow(HWND hwnd)
{
    plat::ModalLoopId id = 0;
    {
        std::lock_guard<std::mutex> lock(g_modalMutex);
        auto it = g_windowModal.find(hwnd);
        if (it == g_windowModal.end() || it->second.ended) return;
        id = it->second.id;
        it->second.ended = true;
    }
    // A modal window that goes away ends its run, with the result given earlier if any.
    plat::EndModalLoop(id, -1);
}
}  // namespace plat::ui::detail

BOOL EndDialog(HWND hwnd, LONG_PTR result)
{
    if (plat::ui::EndWindowModal(hwnd, result)) return TRUE;
    // A window without a modal run of its own (a popup shown and hidden by its owner) is hidden.
    if (!IsWindow(hwnd)) return FALSE;
    ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}
