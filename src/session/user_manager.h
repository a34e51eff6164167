// The own user record and the table of the other members' records by user id. The table lock
// guards every table access and comes before a record's own locks and the CRefPtr count lock.
#pragma once

#include "foundation/socket/refptr.h"
#include "platform/base/sync.h"
#include "session/interfaces.h"
#include "session/user_object.h"

#include <map>

class CClientApplication;

class CClientUserManager : public IUserManager {
public:
    explicit CClientUserManager(CClientApplication* session);
    ~CClientUserManager() override;
    CClientUserManager(const CClientUserManager&) = delete;
    CClientUserManager& operator=(const CClientUserManager&) = delete;

    std::int32_t GetUserCount() override;
    // Null reference for ids of 0 or below and for unknown ids.
    CRefPtr<CUserObject> FindUser(std::int32_t userId);
    // -1 for ids of 0 or below (the passed reference is released); else 0, replacing any entry.
    std::int32_t AddUser(std::int32_t userId, CRefPtr<CUserObject> user);
    void RemoveUser(std::int32_t userId);
    // Empties the table (a room reset).
    void ClearUsers();

    CUserObject* OwnUser() const { return m_ownUser; }
    CClientApplication* Session() const { return m_session; }

private:
    CUserObject* m_ownUser = nullptr;
    CClientApplication* m_session;
    std::map<std::int32_t, CRefPtr<CUserObject>> m_users;
    CRITICAL_SECTION m_csUsers;
};
