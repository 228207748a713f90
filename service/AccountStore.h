#pragma once

#include "Database.h"

#include <optional>
#include <string>

namespace ond::service
{
/** Accounts, sessions and job tokens, kept in the service database. Session and job tokens
    come from the CSPRNG and only their SHA-256 digests are stored. Safe on any thread. */
class AccountStore
{
public:
    /** Sessions end once unused for `sessionIdleSeconds`. */
    AccountStore (Database& database, int sessionIdleSeconds);

    struct Account
    {
        int64_t id = 0;
        std::string email, username, tier;
        int credits = 0;     ///< the balance
        int held = 0;        ///< credits of authorised jobs that have not ended yet
        bool emailVerified = false;

        int availableCredits() const { return credits - held; }
    };

    /** A job token as the stem server sees it once it has been presented. */
    struct JobTicket
    {
        int64_t id = 0;
        int64_t accountId = 0;
        std::string kind;
        int cost = 0;
    };

    /** Creates an account; false when the e-mail is taken. */
    bool createAccount (const std::string& email, const std::string& password, const std::string& username,
                        const std::string& tier, int credits, bool emailVerified);

    /** Creates the account or resets its password, tier and balance. */
    void resetAccount (const std::string& email, const std::string& password, const std::string& tier, int credits);

    /** The account when the e-mail and password match. */
    std::optional<Account> checkPassword (const std::string& email, const std::string& password);

    std::optional<Account> findByEmail (const std::string& email);

    /** Starts a session and returns its token. */
    std::string createSession (int64_t accountId, const std::string& machineId);

    /** The account of a live session; the use keeps the session alive. A session unused for
        longer than the idle time has ended. */
    std::optional<Account> accountForSession (const std::string& sessionToken);

    void endSession (const std::string& sessionToken);

    enum class Refusal { none, insufficientCredits };

    /** Holds `cost` credits for a new job and returns its token; refuses when the available
        balance is too small (the check and the hold are one step). */
    Refusal authorizeJob (int64_t accountId, const std::string& kind, int cost, std::string& jobToken);

    /** Releases the credits of an authorised job of this account that has neither ended nor
        delivered, and returns its ticket id; nothing when there is no such job. */
    std::optional<int64_t> cancelJob (int64_t accountId, const std::string& jobToken);

    /** Accepts a job token once: it must exist, be unused and be of one of the given kinds. */
    std::optional<JobTicket> useJobToken (const std::string& jobToken, const std::string& kindA,
                                          const std::string& kindB = {});

    /** Charges a submitted job's held credits, at the first delivery of its work or when it
        ends done, whichever comes first; a job charged already stays charged once. False when
        its credits went back meanwhile (a cancel or a failure): then it must deliver nothing. */
    bool settleJob (int64_t ticketId);

    /** Returns a failed job's held credits; a job that has delivered stays charged. */
    void refundJob (int64_t ticketId);

    void addCredits (int64_t accountId, int amount);

    /** Changes an account's tier and balance and releases the credits its unfinished jobs hold
        (test switches; those jobs still deliver, uncharged); false when there is no such account. */
    bool setTierAndCredits (const std::string& email, const std::string& tier, int credits);

private:
    std::optional<Account> loadAccount (const char* whereClause, const std::string& key);
    std::optional<Account> loadAccount (int64_t accountId);
    static std::optional<Account> readAccount (Database::Statement& st);
    bool endJob (int64_t ticketId, const char* newState);

    Database& db;
    const int64_t sessionIdleMs;
};
} // namespace ond::service
