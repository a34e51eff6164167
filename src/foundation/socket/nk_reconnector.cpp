/*
 * Keeps a set of clients and has one thread call ReopenIfWanted on each of them, pass after pass,
 * with a wait between passes that Stop can cut short.
 */
#include "foundation/socket/nk_reconnector.h"

#include "foundation/socket/nk_socket.h"

NK_Socket_Reconnector::NK_Socket_Reconnector()
{
    InitializeCriticalSection(&m_lock);
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

NK_Socket_Reconnector::~NK_Socket_Reconnector()
{
    Stop();
    {
        plat::CritLock hold(m_lock);
        // Clients still in the set lose their pointer here, so none is left referring to a
        // destroyed reconnector.
        for (NK_Socket_TcpClient* c : m_clients) c->m_reconnector = nullptr;
        m_clients.clear();
    }
    if (m_stopEvent) CloseHandle(m_stopEvent);
    DeleteCriticalSection(&m_lock);
}

void NK_Socket_Reconnector::Add(NK_Socket_TcpClient* client)
{
    plat::CritLock hold(m_lock);
    client->SetAutoReconnect(true);
    client->m_reconnector = this;
    m_clients.insert(client);
}

void NK_Socket_Reconnector::Remove(NK_Socket_TcpClient* client)
{
    plat::CritLock hold(m_lock);
    client->SetAutoReconnect(false);
    if (client->m_reconnector == this) client->m_reconnector = nullptr;
    m_clients.erase(client);
}

int NK_Socket_Reconnector::Start()
{
    // The event is manual-reset and Stop leaves it signalled; without this reset, a restarted
    // thread would never wait between passes.
    ResetEvent(m_stopEvent);
    return m_thread.Start([this]() { ThreadProc(); });
}

void NK_Socket_Reconnector::Stop()
{
    // The stop request precedes the event, so the thread woken by it finds IsRunning false and
    // leaves.
    m_thread.RequestStop();
    SetEvent(m_stopEvent);
    m_thread.Join();
}

void NK_Socket_Reconnector::ThreadProc()
{
    while (m_thread.IsRunning()) {
        {
            plat::CritLock hold(m_lock);
            for (NK_Socket_TcpClient* client : m_clients) {
                if (!m_thread.IsRunning()) break;
                client->ReopenIfWanted();
            }
        }
        // The stop event ends the wait early; the interval runs on the process clock.
        WaitForSingleObject(m_stopEvent, m_interval);
    }
}
