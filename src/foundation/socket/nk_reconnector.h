// The reconnector: every interval it reopens each client whose auto-reconnect flag is set and
// that is not connected. Its lock is held through a whole pass, connects included (up to the
// client's connect time-out), so Add and Remove wait for a pass in progress.
#pragma once

#include "foundation/socket/nk_thread.h"
#include "platform/base/sync.h"

#include <cstdint>
#include <set>

class NK_Socket_TcpClient;

class NK_Socket_Reconnector {
public:
    NK_Socket_Reconnector();
    ~NK_Socket_Reconnector();

    // Any thread: sets the client's auto-reconnect flag and adds it to the set.
    void Add(NK_Socket_TcpClient* client);
    // Any thread: clears the flag and takes the client out of the set; when this returns the
    // reconnector no longer touches it (a client being destroyed calls it).
    void Remove(NK_Socket_TcpClient* client);
    // 0 started, 1 already started, -1 failure.
    int Start();
    void Stop();

    std::uint32_t m_interval = 500;

private:
    void ThreadProc();

    CRITICAL_SECTION m_lock;
    std::set<NK_Socket_TcpClient*> m_clients;
    NK_Thread m_thread{"nk-reconnect"};
    HANDLE m_stopEvent = nullptr;
};
