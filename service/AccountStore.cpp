/*
 * Keeps accounts, sessions and job tokens in SQL tables through the Database wrapper. Each public
 * call takes db.mutex around its statements, so it runs as one step against other threads. Tokens
 * are random hex handed to the caller once; only their SHA-256 digests are stored and queried. A
 * job token goes from 'authorized' (credits held) to 'used' when presented, then to 'settled',
 * 'refunded' or 'released'. The held amount is summed from tokens on each read, never stored.
 * loadAccount and readAccount expect the caller to hold the lock.
 */
#include "AccountStore.h"

#include "Crypto.h"

#include <chrono>
#include <ctime>

namespace ond::service
{
namespace
{
int64_t now()
{
    return (int64_t) std::time (nullptr);
}

int64_t nowMs()
{
    using namespace std::chrono;
    return (int64_t) duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
}

// The sub-select yields held, the cost sum of this account's 'authorized' and 'used' tokens;
// COALESCE turns no rows into 0. Callers append a WHERE clause that uses ?1.
constexpr const char* kAccountColumns =
    "SELECT a.id, a.email, a.username, a.tier, a.credits, a.email_verified, "
    "(SELECT COALESCE(SUM(cost), 0) FROM job_tokens j WHERE j.account_id = a.id AND j.state IN ('authorized', 'used')) "
    "FROM accounts a ";
} // namespace

AccountStore::AccountStore (Database& database, int sessionIdleSeconds)
    : db (database), sessionIdleMs ((int64_t) sessionIdleSeconds * 1000)
{
}

std::optional<AccountStore::Account> AccountStore::loadAccount (const char* whereClause, const std::string& key)
{
    Database::Statement st (db, (std::string (kAccountColumns) + whereClause).c_str());
    st.bind (1, key);
    return readAccount (st);
}

std::optional<AccountStore::Account> AccountStore::loadAccount (int64_t accountId)
{
    Database::Statement st (db, (std::string (kAccountColumns) + "WHERE a.id = ?1").c_str());
    st.bind (1, accountId);
    return readAccount (st);
}

std::optional<AccountStore::Account> AccountStore::readAccount (Database::Statement& st)
{
    // Only the first row is read; an id or e-mail lookup is expected to give at most one.
    if (! st.step())
        return std::nullopt;

    Account a;
    a.id = st.integer (0);
    a.email = st.text (1);
    a.username = st.text (2);
    a.tier = st.text (3);
    a.credits = (int) st.integer (4);
    a.emailVerified = st.integer (5) != 0;
    a.held = (int) st.integer (6);
    return a;
}

bool AccountStore::createAccount (const std::string& email, const std::string& password, const std::string& username,
                                  const std::string& tier, int credits, bool emailVerified)
{
    // The slow hash is computed before taking the lock, so it does not stall other database users.
    const auto hash = Crypto::hashPassword (password);
    std::lock_guard<std::mutex> lock (db.mutex);

    // The check and the insert share one lock, so two concurrent calls with one e-mail cannot both
    // see it free.
    if (loadAccount ("WHERE a.email = ?1", email))
        return false;

    Database::Statement st (db, "INSERT INTO accounts (email, username, password_hash, tier, credits, email_verified) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    st.bind (1, email).bind (2, username).bind (3, hash).bind (4, tier).bind (5, (int64_t) credits)
        .bind (6, (int64_t) (emailVerified ? 1 : 0));
    st.step();
    return true;
}

void AccountStore::resetAccount (const std::string& email, const std::string& password, const std::string& tier, int credits)
{
    const auto hash = Crypto::hashPassword (password);
    const auto username = email.substr (0, email.find ('@'));
    std::lock_guard<std::mutex> lock (db.mutex);

    // For an existing e-mail only the password hash, tier and credits change; username and
    // email_verified keep their stored values.
    Database::Statement st (db, "INSERT INTO accounts (email, username, password_hash, tier, credits, email_verified) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, 1) ON CONFLICT(email) DO UPDATE SET "
                                "password_hash = excluded.password_hash, tier = excluded.tier, credits = excluded.credits");
    st.bind (1, email).bind (2, username).bind (3, hash).bind (4, tier).bind (5, (int64_t) credits);
    st.step();

    // Releasing the holds makes the whole new balance available; endJob later ends those jobs
    // without charging them.
    Database::Statement release (db, "UPDATE job_tokens SET state = 'released' WHERE state IN ('authorized', 'used') "
                                     "AND account_id = (SELECT id FROM accounts WHERE email = ?1)");
    release.bind (1, email);
    release.step();
}

std::optional<AccountStore::Account> AccountStore::checkPassword (const std::string& email, const std::string& password)
{
    std::string hash;
    std::optional<Account> account;

    {
        std::lock_guard<std::mutex> lock (db.mutex);
        account = loadAccount ("WHERE a.email = ?1", email);

        if (! account)
            return std::nullopt;

        Database::Statement st (db, "SELECT password_hash FROM accounts WHERE id = ?1");
        st.bind (1, account->id);
        // If the row is gone, hash stays empty and verifyPassword rejects it, since it finds no
        // '$' separators.
        if (st.step())
            hash = st.text (0);
    }

    // The slow hash runs outside the lock so that one sign-in does not hold up other requests.
    if (! Crypto::verifyPassword (password, hash))
        return std::nullopt;

    return account;
}

std::optional<AccountStore::Account> AccountStore::findByEmail (const std::string& email)
{
    std::lock_guard<std::mutex> lock (db.mutex);
    return loadAccount ("WHERE a.email = ?1", email);
}

std::string AccountStore::createSession (int64_t accountId, const std::string& machineId)
{
    const auto token = Crypto::randomHex (32);
    std::lock_guard<std::mutex> lock (db.mutex);

    Database::Statement st (db, "INSERT INTO sessions (token_hash, account_id, machine_id, created, last_used_ms) "
                                "VALUES (?1, ?2, ?3, ?4, ?5)");
    // created is stored in seconds, but last_used_ms in milliseconds, which is the unit the idle
    // check compares.
    st.bind (1, Crypto::sha256Hex (token)).bind (2, accountId).bind (3, machineId).bind (4, now()).bind (5, nowMs());
    st.step();
    return token;
}

std::optional<AccountStore::Account> AccountStore::accountForSession (const std::string& sessionToken)
{
    if (sessionToken.empty())
        return std::nullopt;

    const auto tokenHash = Crypto::sha256Hex (sessionToken);
    const auto time = nowMs();
    std::lock_guard<std::mutex> lock (db.mutex);

    // Every lookup first deletes each session of any account idle longer than sessionIdleMs, so
    // expiry needs no separate sweep. For example, with 3600 s idle, a session unused for
    // 3,600,001 ms is gone before the touch below.
    Database::Statement expire (db, "DELETE FROM sessions WHERE last_used_ms < ?1");
    expire.bind (1, time - sessionIdleMs);
    expire.step();

    Database::Statement touch (db, "UPDATE sessions SET last_used_ms = ?1 WHERE token_hash = ?2");
    touch.bind (1, time).bind (2, tokenHash);
    touch.step();

    // An expired or unknown token matches no session row here, so nothing is returned.
    return loadAccount ("WHERE a.id = (SELECT account_id FROM sessions WHERE token_hash = ?1)", tokenHash);
}

void AccountStore::endSession (const std::string& sessionToken)
{
    std::lock_guard<std::mutex> lock (db.mutex);
    Database::Statement st (db, "DELETE FROM sessions WHERE token_hash = ?1");
    st.bind (1, Crypto::sha256Hex (sessionToken));
    st.step();
}

AccountStore::Refusal AccountStore::authorizeJob (int64_t accountId, const std::string& kind, int cost, std::string& jobToken)
{
    const auto token = Crypto::randomHex (32);
    std::lock_guard<std::mutex> lock (db.mutex);

    const auto account = loadAccount (accountId);
    // A vanished account is reported as insufficient credits, the only refusal there is. For
    // example, credits 50 with 30 held refuses a cost of 25.
    if (! account || account->availableCredits() < cost)
        return Refusal::insufficientCredits;

    Database::Statement st (db, "INSERT INTO job_tokens (token_hash, account_id, kind, cost, state, created) "
                                "VALUES (?1, ?2, ?3, ?4, 'authorized', ?5)");
    st.bind (1, Crypto::sha256Hex (token)).bind (2, accountId).bind (3, kind).bind (4, (int64_t) cost).bind (5, now());
    st.step();
    jobToken = token;
    return Refusal::none;
}

std::optional<int64_t> AccountStore::cancelJob (int64_t accountId, const std::string& jobToken)
{
    std::lock_guard<std::mutex> lock (db.mutex);
    Database::Statement find (db, "SELECT id FROM job_tokens WHERE token_hash = ?1 AND account_id = ?2 "
                                  "AND state IN ('authorized', 'used')");
    find.bind (1, Crypto::sha256Hex (jobToken)).bind (2, accountId);
    if (! find.step())
        return std::nullopt;

    const auto ticketId = find.integer (0);
    // Only the state changes: held counts only 'authorized' and 'used' tokens, so the cost returns
    // to the available credits without touching the balance.
    Database::Statement refund (db, "UPDATE job_tokens SET state = 'refunded' WHERE id = ?1");
    refund.bind (1, ticketId);
    refund.step();
    return ticketId;
}

std::optional<AccountStore::JobTicket> AccountStore::useJobToken (const std::string& jobToken, const std::string& kindA,
                                                                  const std::string& kindB)
{
    if (jobToken.empty())
        return std::nullopt;

    std::lock_guard<std::mutex> lock (db.mutex);
    // Only 'authorized' tokens match, so each token is accepted once; a second presentation finds
    // nothing.
    Database::Statement find (db, "SELECT id, account_id, kind, cost FROM job_tokens WHERE token_hash = ?1 AND state = 'authorized'");
    find.bind (1, Crypto::sha256Hex (jobToken));

    if (! find.step())
        return std::nullopt;

    JobTicket ticket { find.integer (0), find.integer (1), find.text (2), (int) find.integer (3) };

    // With an empty kindB only kindA is accepted. On a kind mismatch the token stays authorised
    // and can still be presented for its own kind.
    if (ticket.kind != kindA && (kindB.empty() || ticket.kind != kindB))
        return std::nullopt;

    Database::Statement use (db, "UPDATE job_tokens SET state = 'used' WHERE id = ?1");
    use.bind (1, ticket.id);
    use.step();
    return ticket;
}

bool AccountStore::endJob (int64_t ticketId, const char* newState)
{
    std::lock_guard<std::mutex> lock (db.mutex);

    Database::Statement find (db, "SELECT account_id, cost, state FROM job_tokens WHERE id = ?1");
    find.bind (1, ticketId);
    if (! find.step())
        return false;

    const auto state = find.text (2);
    const auto settling = std::string (newState) == "settled";

    // Work that has been delivered stays charged once: neither a later failure nor another
    // delivery changes that.
    if (state == "settled")
        return settling;

    if (state != "used" && state != "released")
        return false; // cancelled or failed meanwhile: the credits are already back

    // A job whose hold a balance reset released ends uncharged.
    if (settling && state == "used")
    {
        // The charge and the state change below share one lock, so held drops by cost just as
        // credits do. For example, credits 100 and held 30 become credits 70 and held 0, and the
        // available 70 is unchanged.
        Database::Statement charge (db, "UPDATE accounts SET credits = credits - ?1 WHERE id = ?2");
        charge.bind (1, find.integer (1)).bind (2, find.integer (0));
        charge.step();
    }

    Database::Statement end (db, "UPDATE job_tokens SET state = ?1 WHERE id = ?2");
    end.bind (1, std::string (newState)).bind (2, ticketId);
    end.step();
    return true;
}

bool AccountStore::settleJob (int64_t ticketId)
{
    return endJob (ticketId, "settled");
}

void AccountStore::refundJob (int64_t ticketId)
{
    // The result is ignored: a refused refund means the job was already settled or had already
    // ended.
    endJob (ticketId, "refunded");
}

void AccountStore::addCredits (int64_t accountId, int amount)
{
    std::lock_guard<std::mutex> lock (db.mutex);
    Database::Statement st (db, "UPDATE accounts SET credits = credits + ?1 WHERE id = ?2");
    st.bind (1, (int64_t) amount).bind (2, accountId);
    st.step();
}

bool AccountStore::setTierAndCredits (const std::string& email, const std::string& tier, int credits)
{
    std::lock_guard<std::mutex> lock (db.mutex);
    Database::Statement st (db, "UPDATE accounts SET tier = ?1, credits = ?2 WHERE email = ?3");
    st.bind (1, tier).bind (2, (int64_t) credits).bind (3, email);
    st.step();
    // changes() counts the rows touched by the last statement; zero means no account has this
    // e-mail, and then no holds are released.
    if (db.changes() == 0)
        return false;

    Database::Statement release (db, "UPDATE job_tokens SET state = 'released' WHERE state IN ('authorized', 'used') "
                                     "AND account_id = (SELECT id FROM accounts WHERE email = ?1)");
    release.bind (1, email);
    release.step();
    return true;
}
} // namespace ond::service
