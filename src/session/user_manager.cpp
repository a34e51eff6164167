/*
 * Keeps shared user records in a map by id and holds the own record outside it, so clearing the
 * table leaves that one in place. Each table operation holds one lock for its whole map access,
 * and lookups hand out counted references.
 */
#include "session/user_manager.h"

#include <new>

CClientUserManager::CClientUserManager(CClientApplication* session) : m_session(session)
{
    // Stays null when the allocation fails, and OwnUser then returns null.
    m_ownUser = new (std::nothrow) CUserObject(0);
    InitializeCriticalSection(&m_csUsers);
}

CClientUserManager::~CClientUserManager()
{
    // ClearUsers enters the table lock, so it has to run before that lock is deleted.
    ClearUsers();
    DeleteCriticalSection(&m_csUsers);
    delete m_ownUser;
}

std::int32_t CClientUserManager::GetUserCount()
{
    EnterCriticalSection(&m_csUsers);
    const auto n = static_cast<std::int32_t>(m_users.size());
    LeaveCriticalSection(&m_csUsers);
    return n;
}

CRefPtr<CUserObject> CClientUserManager::FindUser(std::int32_t userId)
{
    if (userId <= 0) return CRefPtr<CUserObject>();
    EnterCriticalSection(&m_csUsers);
    CRefPtr<CUserObject> found;
    auto it = m_users.find(userId);
    // Copying the reference under the lock keeps the record alive for the caller even if another
    // thread removes the entry right afterwards.
    if (it != m_users.end()) found = it->second;
    LeaveCriticalSection(&m_csUsers);
    return found;
}

std::int32_t CClientUserManager::AddUser(std::int32_t userId, CRefPtr<CUserObject> user)
{
    if (userId <= 0) return -1;
    EnterCriticalSection(&m_csUsers);
    m_users[userId] = user;  // a replaced record dies here, under the table lock, when it was the last
    LeaveCriticalSection(&m_csUsers);
    return 0;
}

void CClientUserManager::RemoveUser(std::int32_t userId)
{
    if (userId <= 0) return;
    EnterCriticalSection(&m_csUsers);
    m_users.erase(userId);
    LeaveCriticalSection(&m_csUsers);
}

void CClientUserManager::ClearUsers()
{
    EnterCriticalSection(&m_csUsers);
    m_users.clear();
    LeaveCriticalSection(&m_csUsers);
}
