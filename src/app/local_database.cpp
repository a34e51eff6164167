#include "app/local_database.h"

#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"
#include "platform/sys/named_mutex.h"

#include <sqlite3.h>

CLocalDatabase* g_pLocalDb = nullptr;

CLocalDatabase* CLocalDatabase::GetInstance()
{
    if (!g_pLocalDb) g_pLocalDb = new CLocalDatabase;
    return g_pLocalDb;
}

void CLocalDatabase::DeleteInstance()
{
    if (!g_pLocalDb) return;
    g_pLocalDb->Close();
    delete g_pLocalDb;
    g_pLocalDb = nullptr;
}

CLocalDatabase::CLocalDatabase()
{
    m_mutex = CreateMutexW(nullptr, FALSE, kLocalDatabaseMutexName);
    m_usable = m_mutex != nullptr || GetLastError() == ERROR_ALREADY_EXISTS;
}

CLocalDatabase::~CLocalDatabase() { Close(); }

template <class Body>
bool CLocalDatabase::UnderMutex(Body body)
{
    if (!m_usable || !m_mutex) return false;
    const DWORD wait = WaitForSingleObject(m_mutex, INFINITE);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return false;
    const bool result = body();
    FreeLastError();
    ReleaseMutex(m_mutex);
    return result;
}

void CLocalDatabase::FreeLastError()
{
    if (m_lastError) sqlite3_free(m_lastError);
    m_lastError = nullptr;
}

void CLocalDatabase::Open(const char16_t* path)
{
    if (!path) return;
    UnderMutex([&] {
        if (m_db) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        const std::string real = plat::ResolvePath(std::u16string_view(path));
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(real.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // SQLite hands back a handle even when the open fails; it must be closed too.
            sqlite3_close(db);
            return false;
        }
        m_db = db;
        return true;
    });
}

bool CLocalDatabase::CreateTable(const std::map<std::u16string, std::u16string>& statements)
{
    return UnderMutex([&] {
        if (!m_db) return false;
        bool result = true;
        for (const auto& [name, sql] : statements) {
            const std::string text = plat::Utf16ToUtf8(sql);
            if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &m_lastError) != SQLITE_OK) result = false;
            FreeLastError();
        }
        return result;
    });
}

bool CLocalDatabase::Execute(const char16_t* sql)
{
    if (!sql) return false;
    return UnderMutex([&] {
        const std::string text = plat::Utf16ToUtf8(sql);
        return m_db && sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &m_lastError) == SQLITE_OK;
    });
}

bool CLocalDatabase::Query(const char16_t* sql, RowCallback callback, void* context)
{
    if (!sql) return false;
    return UnderMutex([&] {
        const std::string text = plat::Utf16ToUtf8(sql);
        return m_db && sqlite3_exec(m_db, text.c_str(), callback, context, &m_lastError) == SQLITE_OK;
    });
}

void CLocalDatabase::Close()
{
    if (m_mutex) CloseHandle(m_mutex);
    m_mutex = nullptr;
    m_usable = false;
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    FreeLastError();
}
