/*
 * Wraps one SQLite connection in a lazily made singleton and serialises its use between processes
 * through a named mutex. The constructor gets the mutex, Open then sets the connection, and the
 * statement methods pass their work as a lambda to UnderMutex, which waits, runs it and releases.
 * Close ends both for good: the same object cannot be opened again, since only the constructor
 * creates the mutex.
 */
#include "app/local_database.h"

#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/text.h"
#include "platform/sys/named_mutex.h"

#include <sqlite3.h>

CLocalDatabase* g_pLocalDb = nullptr;

CLocalDatabase* CLocalDatabase::GetInstance()
{
    // Made on first use without a lock, so calls must stay on one thread.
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

// Gives back the body's result, or false without running it. The body must return normally,
// because the release is a plain call after it and not a guard object.
template <class Body>
bool CLocalDatabase::UnderMutex(Body body)
{
    if (!m_usable || !m_mutex) return false;
    const DWORD wait = WaitForSingleObject(m_mutex, INFINITE);
    // An abandoned wait also grants ownership: the previous holder ended without releasing. The
    // work goes on, and the mutex must be released as usual.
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
    // The result is dropped here, so callers learn of a failed open through IsOpen.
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
            // A failed statement does not stop the loop; the later ones still run. The message is
            // freed on each turn because the next sqlite3_exec overwrites the pointer and would
            // leak it.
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

// The callback runs while the mutex is held, so a slow one keeps other clients waiting. If it
// returns nonzero, SQLite aborts the statement and the result is false.
bool CLocalDatabase::Query(const char16_t* sql, RowCallback callback, void* context)
{
    if (!sql) return false;
    return UnderMutex([&] {
        const std::string text = plat::Utf16ToUtf8(sql);
        return m_db && sqlite3_exec(m_db, text.c_str(), callback, context, &m_lastError) == SQLITE_OK;
    });
}

CLocalDatabase::BoundValue CLocalDatabase::BoundValue::Text(std::u16string_view text)
{
    return {kText, 0, plat::Utf16ToUtf8(text)};
}

bool CLocalDatabase::ExecuteBound(const char16_t* sql, const std::vector<BoundValue>& values, std::vector<Row>* rows)
{
    if (!sql) return false;
    return UnderMutex([&] {
        if (!m_db) return false;
        const std::string text = plat::Utf16ToUtf8(sql);
        sqlite3_stmt* statement = nullptr;
        const char* rest = nullptr;
        // Text that is empty or only a comment compiles to SQLITE_OK with a null statement, hence
        // the second test. Neither case leaves anything to finalize.
        if (sqlite3_prepare_v2(m_db, text.c_str(), static_cast<int>(text.size()), &statement, &rest) != SQLITE_OK ||
            !statement)
            return false;
        // One statement only: a second one after it would run unbound, or not at all.
        bool ok = rest == nullptr || std::string_view(rest).find_first_not_of(" \t\r\n;") == std::string_view::npos;
        ok = ok && sqlite3_bind_parameter_count(statement) == static_cast<int>(values.size());
        for (std::size_t i = 0; ok && i < values.size(); ++i) {
            const BoundValue& v = values[i];
            // SQLite numbers its places from 1, so values[0] goes to place 1.
            const int place = static_cast<int>(i) + 1;
            int rc = SQLITE_OK;
            switch (v.kind) {
            case BoundValue::kNull: rc = sqlite3_bind_null(statement, place); break;
            case BoundValue::kInteger: rc = sqlite3_bind_int64(statement, place, v.integer); break;
            case BoundValue::kText:
                // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
                rc = sqlite3_bind_text64(statement, place, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            case BoundValue::kBlob:
                rc = sqlite3_bind_blob64(statement, place, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            ok = rc == SQLITE_OK;
        }
        while (ok) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                ok = false;
                break;
            }
            // Without a row list the statement is still stepped to its end, so its whole effect
            // takes place.
            if (!rows) continue;
            Row row;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                Cell cell;
                if (sqlite3_column_type(statement, c) != SQLITE_NULL) {
                    cell.null = false;
                    // The type is asked before sqlite3_column_text, which may convert the value
                    // and leave the type undefined.
                    const bool blob = sqlite3_column_type(statement, c) == SQLITE_BLOB;
                    const void* data = blob ? sqlite3_column_blob(statement, c)
                                            : static_cast<const void*>(sqlite3_column_text(statement, c));
                    // The length is read after the fetch, so that for a number it counts the
                    // converted text: 42 gives 2. An empty text stays non-null with no bytes.
                    const int length = sqlite3_column_bytes(statement, c);
                    if (data && length > 0) cell.bytes.assign(static_cast<const char*>(data), length);
                }
                row.push_back(std::move(cell));
            }
            rows->push_back(std::move(row));
        }
        // Reached on success and failure alike once a statement exists; one left unfinalized would
        // make sqlite3_close refuse to close the connection.
        sqlite3_finalize(statement);
        return ok;
    });
}

// Runs twice when DeleteInstance is used, once directly and once from the destructor. The cleared
// members make the second run do nothing.
void CLocalDatabase::Close()
{
    if (m_mutex) CloseHandle(m_mutex);
    m_mutex = nullptr;
    m_usable = false;
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    FreeLastError();
}
