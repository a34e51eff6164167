// The Qt event loop pumping the message queue, and nested modal loops with Qt events flowing.
#include "platform/ui/ui_loop.h"

#include "platform/base/sync.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x3A1);
// Posted messages handled per wake before Qt gets its turn again.
constexpr int kBatch = 64;
// A manual clock moves without telling Qt; timers are looked at at least this often.
constexpr int kTimerPollMs = 50;

class Pump : public QObject {
public:
    bool event(QEvent* e) override;
};

Pump* g_pump = nullptr;
QTimer* g_timer = nullptr;
std::atomic<bool> g_wakePending{false};
std::atomic<bool> g_installed{false};
thread_local bool t_quietPost = false;
std::vector<QEventLoop*> g_idleLoops;
int g_modalDepth = 0;
bool g_inExec = false;
int g_modelessOff = 0;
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
    if (t_quietPost || !g_pump) {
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

// Puts a message for the calling thread's modal loop without waking Qt (it is awake).
void QuietThreadPost(UINT message)
{
    t_quietPost = true;
    PostThreadMessageW(GetCurrentThreadId(), message, 0, 0);
    t_quietPost = false;
}

void IdleWait()
{
    MSG peek;
    if (PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
        return;  // work is there already
    }
    QEventLoop loop;
    g_idleLoops.push_back(&loop);
    ArmTimer();
    loop.exec();
    g_idleLoops.pop_back();
    // The message layer's loop runs its idle step once per dispatched message: hand it one.
    QuietThreadPost(WM_NULL);
}

}  // namespace

namespace plat::ui {

void InstallMessagePump()
{
    if (g_installed.exchange(true)) {
        return;
    }
    g_uiThread = GetCurrentThreadId();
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
    const LRESULT r = plat::RunModalLoop(id, [&] {
        if (onIdle) onIdle();
        IdleWait();
    });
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
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        PumpMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(realTimeoutMs)) return done();
        QThread::msleep(1);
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

void EnableModeless(BOOL enable)
{
    if (enable) {
        if (g_modelessOff > 0) --g_modelessOff;
    } else {
        ++g_modelessOff;
    }
}

int ModelessDisabledDepth() { return g_modelessOff; }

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

BOOL EndDialog(HWND hwnd, LONG_PTR result) { return plat::ui::EndWindowModal(hwnd, result); }
