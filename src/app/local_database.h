// The client's one door to its local SQLite database ("omlocal.db" beside the executable). Every
// statement runs under the named mutex "WINDOWS_MUTEX_NAMED_ORMA_SQLITE", which every running
// client of the user shares, so two clients never use the file at the same time.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

#include <map>
#include <string>

struct sqlite3;

class CLocalDatabase {
public:
    // SQLite's row callback: context, column count, values (UTF-8, null for NULL cells), names.
    using RowCallback = int (*)(void* context, int columns, char** values, char** names);

    static CLocalDatabase* GetInstance();
    // Closes and deletes the singleton (shut-down); the next GetInstance makes a new one.
    static void DeleteInstance();

    CLocalDatabase();
    ~CLocalDatabase();
    CLocalDatabase(const CLocalDatabase&) = delete;
    CLocalDatabase& operator=(const CLocalDatabase&) = delete;

    // Opens (creating when missing) the database; an open connection is closed first. A failed
    // open leaves no connection.
    void Open(const char16_t* path);
    // Runs each statement in the map's order. False when any of them failed (a table that
    // exists already among them), or without a connection or mutex.
    bool CreateTable(const std::map<std::u16string, std::u16string>& statements);
    // True exactly when SQLite reports success. A null text returns false at once.
    bool Execute(const char16_t* sql);
    bool Query(const char16_t* sql, RowCallback callback, void* context);
    // Releases the mutex handle and the connection.
    void Close();

    bool IsOpen() const { return m_db != nullptr; }
    bool Usable() const { return m_usable; }

private:
    // Runs `body` with the mutex held; false when the mutex cannot be had.
    template <class Body>
    bool UnderMutex(Body body);
    void FreeLastError();

    sqlite3* m_db = nullptr;
    char* m_lastError = nullptr;
    bool m_usable = false;
    HANDLE m_mutex = nullptr;
};

extern CLocalDatabase* g_pLocalDb;

// The name of the mutex every client shares.
inline constexpr const char16_t* kLocalDatabaseMutexName = u"WINDOWS_MUTEX_NAMED_ORMA_SQLITE";
