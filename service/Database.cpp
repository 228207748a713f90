/*
 * Wraps one SQLite connection. The constructor opens or creates the file in SQLite's full-mutex
 * mode, switches on foreign keys and write-ahead logging, creates any missing tables and adds
 * last_used_ms to an older sessions table. Statement is a prepared query tied to the connection:
 * bind parameters, then call step until it returns false, reading columns between steps; it is
 * finalized on destruction. exec and changes act on the connection directly. Every failure
 * surfaces as std::runtime_error carrying SQLite's message.
 */
#include "Database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace ond::service
{
namespace
{
// Each CREATE uses IF NOT EXISTS, so running the schema on every open leaves existing tables and
// rows alone. COLLATE NOCASE makes email uniqueness ignore ASCII case, and the cascades act only
// because foreign_keys is switched on first.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    username TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    tier TEXT NOT NULL,
    credits INTEGER NOT NULL,
    email_verified INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    machine_id TEXT NOT NULL,
    created INTEGER NOT NULL,
    last_used_ms INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS job_tokens (
    id INTEGER PRIMARY KEY,
    token_hash TEXT NOT NULL UNIQUE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    cost INTEGER NOT NULL,
    state TEXT NOT NULL,
    created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS clip_stems (
    stem_id TEXT PRIMARY KEY,
    clip_id TEXT NOT NULL,
    name TEXT NOT NULL);
)sql";
} // namespace

Database::Database (const std::string& path)
{
    if (sqlite3_open_v2 (path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK)
    {
        // A failed open can still return a handle that carries the error, or null when none could
        // be allocated; the message is copied before the handle is closed.
        const std::string message = db != nullptr ? sqlite3_errmsg (db) : "out of memory";
        sqlite3_close (db);
        throw std::runtime_error ("cannot open the database " + path + ": " + message);
    }

    // The lock is taken because exec and hasColumn require it, even though no other thread can
    // reach the object yet.
    std::lock_guard<std::mutex> lock (mutex);
    exec ("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;");
    exec (kSchema);

    // A database from before sessions expired: its sessions count as long unused.
    if (! hasColumn ("sessions", "last_used_ms"))
        exec ("ALTER TABLE sessions ADD COLUMN last_used_ms INTEGER NOT NULL DEFAULT 0;");
}

bool Database::hasColumn (const std::string& table, const std::string& column)
{
    Statement st (*this, ("SELECT name FROM pragma_table_info('" + table + "')").c_str());
    while (st.step())
        if (st.text (0) == column)
            return true;
    return false;
}

Database::~Database()
{
    sqlite3_close (db);
}

void Database::exec (const std::string& sql)
{
    char* error = nullptr;

    // sqlite3_exec runs each statement in the text in turn, which is how kSchema's several CREATEs
    // run in one call; those before a failing one have already taken effect.
    if (sqlite3_exec (db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    {
        // SQLite allocates the message, so it is copied before sqlite3_free releases it.
        const std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free (error);
        throw std::runtime_error ("database: " + message);
    }
}

int Database::changes() const
{
    return sqlite3_changes (db);
}

Database::Statement::Statement (Database& owner, const char* sql) : db (owner.db)
{
    // A length of -1 makes SQLite read up to the terminating NUL; only the first statement in the
    // text is prepared.
    if (sqlite3_prepare_v2 (db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error (std::string ("database: ") + sqlite3_errmsg (db));
}

Database::Statement::~Statement()
{
    sqlite3_finalize (stmt);
}

Database::Statement& Database::Statement::bind (int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may be destroyed before step runs.
    sqlite3_bind_text (stmt, index, value.data(), (int) value.size(), SQLITE_TRANSIENT);
    return *this;
}

Database::Statement& Database::Statement::bind (int index, int64_t value)
{
    sqlite3_bind_int64 (stmt, index, value);
    return *this;
}

bool Database::Statement::step()
{
    const auto rc = sqlite3_step (stmt);

    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;

    // Any code other than a row or completion throws, such as a UNIQUE violation on a duplicate
    // email or token hash.
    throw std::runtime_error (std::string ("database: ") + sqlite3_errmsg (db));
}

std::string Database::Statement::text (int column) const
{
    const auto* value = sqlite3_column_text (stmt, column);
    // A NULL column reads as "", so callers cannot tell NULL from an empty string.
    return value != nullptr ? reinterpret_cast<const char*> (value) : std::string();
}

int64_t Database::Statement::integer (int column) const
{
    return sqlite3_column_int64 (stmt, column);
}
} // namespace ond::service
