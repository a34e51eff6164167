// The client's one door to its local SQLite database ("omlocal.db" beside the executable). Every
// statement runs under the named mutex "WINDOWS_MUTEX_NAMED_ORMA_SQLITE", which every running
// client of the user shares, so two clients never use the file at the same time.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

    // A value for one "?" place of a statement: an integer, a text (stored as UTF-8), the bytes
    // of a BLOB, or NULL.
    struct BoundValue {
        enum Kind { kNull, kInteger, kText, kBlob };
        Kind kind = kNull;
        std::int64_t integer = 0;
        std::string bytes;  // the text's UTF-8 or the BLOB's bytes

        static BoundValue Null() { return {}; }
        static BoundValue Integer(std::int64_t value) { return {kInteger, value, {}}; }
        static BoundValue Text(std::u16string_view text);
        static BoundValue Blob(std::string bytes) { return {kBlob, 0, std::move(bytes)}; }
    };
    // A cell of a result row: NULL, or its bytes with their length (a text's UTF-8, a number as
    // SQLite writes it, a BLOB as stored), so a zero inside a value is kept.
    struct Cell {
        bool null = true;
        std::string bytes;
    };
    using Row = std::vector<Cell>;
    // Runs one statement with `values` bound to its "?" places in order, and hands each row it
    // yields to `rows` when given. The values never become part of the statement's text. False
    // without a connection or mutex, for a statement that does not compile, for a count of values
    // that differs from the places, or when a step fails (the rows read so far are kept).
    bool ExecuteBound(const char16_t* sql, const std::vector<BoundValue>& values, std::vector<Row>* rows = nullptr);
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
