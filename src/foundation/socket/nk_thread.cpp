/*
 * Starts, stops and joins threads, one per NK_Thread record or several per NK_ThreadGroup. A stop
 * only clears flags and the wait that follows has no limit, so the code running on the thread must
 * have its own way to notice and return. NK_Thread guards its handle with m_lock; NK_ThreadGroup
 * takes no lock, so its Start and Stop must not overlap on two threads.
 */
#include "foundation/socket/nk_thread.h"

NK_Thread::NK_Thread(const char* name) : m_name(name != nullptr ? name : "") { InitializeCriticalSection(&m_lock); }

NK_Thread::~NK_Thread()
{
    RequestStop();
    Join();
    DeleteCriticalSection(&m_lock);
}

int NK_Thread::Start(std::function<void()> body)
{
    plat::CritLock hold(m_lock);
    if (m_started.load()) return 1;
    if (m_handle) {
        // A previous thread ended on its own; collect it before reusing the record.
        WaitForSingleObject(m_handle, INFINITE);
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    // Both flags are set before the thread exists: a short body may clear them before StartThread
    // returns, and setting them afterwards would mark a finished thread as started.
    m_started = true;
    m_running = true;
    DWORD id = 0;
    HANDLE h = plat::StartThread(
        [this, body = std::move(body)]() {
            body();
            m_running = false;
            m_started = false;
        },
        &id, m_name.c_str());
    if (!h) {
        m_started = false;
        m_running = false;
        return -1;
    }
    m_handle = h;
    m_threadId = id;
    return 0;
}

void NK_Thread::RequestStop()
{
    plat::CritLock hold(m_lock);
    m_running = false;
}

bool NK_Thread::IsCurrentThread() const
{
    DWORD id = m_threadId.load();
    return id != 0 && id == GetCurrentThreadId();
}

int NK_Thread::Join()
{
    HANDLE h = nullptr;
    {
        plat::CritLock hold(m_lock);
        if (!m_handle || IsCurrentThread()) return 0;
        // Taking the handle out under the lock leaves one caller to wait on it and close it. The
        // wait runs unlocked, so RequestStop stays usable meanwhile.
        h = m_handle;
        m_handle = nullptr;
    }
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    m_started = false;
    m_threadId = 0;
    return 0;
}

int NK_ThreadGroup::Start(void* argument, Procedure procedure, int threads)
{
    Stop();
    m_records.reserve(static_cast<std::size_t>(threads > 0 ? threads : 1));
    m_argument = argument;
    m_procedure = procedure;
    m_running = true;
    int started = 0;
    for (int i = 0; i < (threads > 0 ? threads : 1); ++i) {
        auto* rec = new Record;
        rec->started = true;
        rec->running = true;
        // The lambda holds copies, so the new thread does not read the group's fields.
        Procedure proc = m_procedure;
        void* arg = m_argument;
        rec->handle = plat::StartThread([proc, arg]() { proc(arg); }, &rec->threadId, m_name.c_str());
        if (!rec->handle) {
            rec->started = false;
            rec->running = false;
        } else {
            ++started;
        }
        m_records.push_back(rec);
    }
    return started > 0 ? 0 : -1;
}

void NK_ThreadGroup::Stop()
{
    m_running = false;
    for (Record* rec : m_records) {
        if (rec->handle) {
            rec->started = false;
            rec->running = false;
            WaitForSingleObject(rec->handle, INFINITE);
            CloseHandle(rec->handle);
        }
        delete rec;
    }
    m_records.clear();
}
