#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace ond::service
{
/** One SQLite connection shared by the stores. Callers hold `mutex` around every use, so a
    store's multi-statement operations are atomic with respect to other requests. */
class Database
{
public:
    /** Opens or creates the database file and its tables. Throws std::runtime_error on failure. */
    explicit Database (const std::string& path);
    ~Database();

    Database (const Database&) = delete;
    Database& operator= (const Database&) = delete;

    /** Runs SQL without parameters. Throws on failure. Hold `mutex`. */
    void exec (const std::string& sql);

    /** A prepared statement with bound parameters (1-based) and result columns (0-based). */
    class Statement
    {
    public:
        Statement (Database& db, const char* sql);
        ~Statement();

        Statement& bind (int index, const std::string& value);
        Statement& bind (int index, int64_t value);

        /** Steps once; true while a row is available. Throws on an error. */
        bool step();

        std::string text (int column) const;
        int64_t integer (int column) const;

    private:
        sqlite3* db;
        sqlite3_stmt* stmt = nullptr;
    };

    /** Rows changed by the last statement. Hold `mutex`. */
    int changes() const;

    std::mutex mutex;

private:
    /** Whether `table` (a name of our own schema, never outside input) has `column`. Hold `mutex`. */
    bool hasColumn (const std::string& table, const std::string& column);

    sqlite3* db = nullptr;
};
} // namespace ond::service
