// Thread records of the socket library: NK_Thread for the runner, reconnector and send-control
// threads, NK_ThreadGroup for the window-task workers.
#pragma once

#include "platform/base/sync.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class NK_Thread {
public:
    // `name` names the thread each start runs on (at most 15 bytes are kept: "nk-runner");
    // without one it keeps the name inherited from the starting thread.
    explicit NK_Thread(const char* name = nullptr);
    // The owner stops the thread first; a record still running is joined here.
    ~NK_Thread();
    NK_Thread(const NK_Thread&) = delete;
    NK_Thread& operator=(const NK_Thread&) = delete;

    // Any thread. Starts body on a new thread: 0 started, 1 already started (nothing started),
    // -1 failure. started and running are set before the thread runs.
    int Start(std::function<void()> body);
    // Clears running under the record's lock; the thread's loop sees it and ends.
    void RequestStop();
    // Waits without limit for the thread to end (not from the thread itself).
    int Join();
    bool IsRunning() const { return m_running.load(); }
    bool IsStarted() const { return m_started.load(); }
    bool IsCurrentThread() const;
    DWORD ThreadId() const { return m_threadId.load(); }

private:
    const std::string m_name;
    std::atomic<DWORD> m_threadId{0};
    HANDLE m_handle = nullptr;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    CRITICAL_SECTION m_lock;
};

class NK_ThreadGroup {
public:
    using Procedure = void (*)(void* argument);

    // Every thread of the group carries `name` (as NK_Thread's).
    explicit NK_ThreadGroup(const char* name = nullptr) : m_name(name != nullptr ? name : "") { }
    ~NK_ThreadGroup() { Stop(); }
    NK_ThreadGroup(const NK_ThreadGroup&) = delete;
    NK_ThreadGroup& operator=(const NK_ThreadGroup&) = delete;

    // Stops the old threads, then runs procedure(argument) on `threads` new ones. Returns 0, or
    // -1 when no thread could be started.
    int Start(void* argument, Procedure procedure, int threads = 1);
    // Clears the flags and waits without limit for every thread; the procedure must already
    // have been told to end (the task releases its semaphore first).
    void Stop();
    bool IsRunning() const { return m_running.load(); }
    std::size_t Count() const { return m_records.size(); }

private:
    struct Record {
        DWORD threadId = 0;
        HANDLE handle = nullptr;
        std::atomic<bool> started{false};
        std::atomic<bool> running{false};
    };
    const std::string m_name;
    std::atomic<bool> m_running{false};
    void* m_argument = nullptr;
    Procedure m_procedure = nullptr;
    std::vector<Record*> m_records;
};
