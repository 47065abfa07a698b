#include "store/pg_results_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace tavrinel::store {
namespace {

constexpr int kSchemaVersion = 1;
// The class of this program's advisory locks: "ta"; the object is the worker's lock number.
constexpr int kLockClass = 0x7461;
// A worker that stops renewing loses its claims after this long; a worker whose connection
// ends loses them at once (its advisory lock goes with the connection).
constexpr std::string_view kLease = "interval '15 seconds'";
constexpr std::chrono::milliseconds kFirstRetry{250};
constexpr std::chrono::milliseconds kLongestRetry{8000};

constexpr std::string_view kCreateSchema = R"(
CREATE TABLE tavrinel_schema (version integer NOT NULL);
CREATE TABLE keywords (
    id bigserial PRIMARY KEY,
    text bytea NOT NULL UNIQUE,
    state text NOT NULL DEFAULT 'pending'
        CHECK (state IN ('pending', 'running', 'done', 'blocked', 'failed')),
    pages_done integer NOT NULL DEFAULT 0,
    next_page_url bytea,
    last_cause bytea,
    cause_time bigint,
    ended_at timestamptz,
    verifications integer NOT NULL DEFAULT 0,
    failed_on text[] NOT NULL DEFAULT '{}',
    claimed_by text,
    claimed_until timestamptz,
    claimed_since bigint
);
CREATE TABLE rows (
    keyword_id bigint NOT NULL REFERENCES keywords (id),
    page integer NOT NULL,
    position integer NOT NULL,
    title bytea NOT NULL,
    landing_url bytea NOT NULL,
    domain bytea NOT NULL,
    first_seen bigint NOT NULL,
    PRIMARY KEY (keyword_id, page, position)
);
CREATE TABLE seen_results (
    keyword_id bigint NOT NULL REFERENCES keywords (id),
    key bytea NOT NULL,
    PRIMARY KEY (keyword_id, key)
);
CREATE TABLE runs (
    id bigserial PRIMARY KEY,
    profile text NOT NULL,
    settings text NOT NULL,
    started bigint NOT NULL,
    ended bigint
);
CREATE TABLE identity_counts (
    run_id bigint NOT NULL REFERENCES runs (id),
    identity text NOT NULL,
    requests bigint NOT NULL,
    verifications bigint NOT NULL,
    failures bigint NOT NULL,
    state text NOT NULL CHECK (state IN ('ready', 'cooling', 'dead')),
    updated_at bigint NOT NULL,
    recorded bigserial,
    PRIMARY KEY (run_id, identity)
);
CREATE SEQUENCE worker_locks CYCLE MAXVALUE 2147483647;
CREATE TABLE workers (
    name text PRIMARY KEY,
    host text NOT NULL,
    process bigint NOT NULL,
    lock_no integer NOT NULL,
    started timestamptz NOT NULL,
    seen timestamptz NOT NULL
);
CREATE TABLE shared_identities (
    identity text PRIMARY KEY,
    next_turn timestamptz NOT NULL,
    cooling_until timestamptz
);
INSERT INTO tavrinel_schema VALUES (1);
)";

// The connection was lost while a statement ran: asked again after reconnecting.
struct ConnectionLost {};

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnectionDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;

// A statement's parameter: text, bytes sent as they are (bytea), or NULL.
struct Param {
    std::string value;
    bool binary = false;
    bool null = false;
};

Param Text(std::string_view value) { return {std::string(value), false, false}; }
Param Bytes(std::string_view value) { return {std::string(value), true, false}; }
Param NullIfEmpty(std::string_view value) { return {std::string(value), true, value.empty()}; }
Param Number(std::int64_t value) { return {std::to_string(value), false, false}; }
Param Flag(bool value) { return {value ? "true" : "false", false, false}; }

// A text[] literal: every element quoted, so that commas, braces and quotes stay inside it.
std::string TextArray(const std::vector<std::string>& values) {
    std::string literal = "{";
    for (const std::string& value : values) {
        if (literal.size() > 1) {
            literal += ',';
        }
        literal += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                literal += '\\';
            }
            literal += c;
        }
        literal += '"';
    }
    return literal + "}";
}

// Bytes as hex, for arrays of bytea sent as text[] and decoded by the server.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

std::string HexArray(std::span<const std::string> values) {
    std::vector<std::string> hex;
    hex.reserve(values.size());
    for (const std::string& value : values) {
        hex.push_back(Hex(value));
    }
    return TextArray(hex);
}

std::string FirstLine(std::string_view message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.remove_suffix(1);
    }
    const std::size_t end = message.find('\n');
    return std::string(end == std::string_view::npos ? message : message.substr(0, end));
}

std::string Cell(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

std::int64_t Integer(const PGresult* result, int row, int column) {
    return PQgetisnull(result, row, column) != 0 ? 0 : std::atoll(PQgetvalue(result, row, column));
}

// A bytea cell as the bytes it holds; empty for NULL.
std::string ByteCell(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column) != 0) {
        return {};
    }
    std::size_t length = 0;
    unsigned char* bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(result, row, column)), &length);
    if (bytes == nullptr) {
        throw std::bad_alloc();
    }
    std::string value(reinterpret_cast<const char*>(bytes), length);
    PQfreemem(bytes);
    return value;
}

StoredKeyword KeywordOf(const PGresult* result, int row) {
    StoredKeyword keyword;
    keyword.id = Integer(result, row, 0);
    keyword.text = ByteCell(result, row, 1);
    keyword.state = KeywordStateFromName(Cell(result, row, 2));
    keyword.pagesDone = static_cast<int>(Integer(result, row, 3));
    keyword.nextPageUrl = ByteCell(result, row, 4);
    keyword.lastCause = ByteCell(result, row, 5);
    return keyword;
}

bool EndsKeyword(KeywordState state) {
    return state == KeywordState::kDone || state == KeywordState::kBlocked ||
           state == KeywordState::kFailed;
}

}  // namespace

bool IsPostgresAddress(std::string_view where) {
    return where.starts_with("postgresql://") || where.starts_with("postgres://") ||
           where.starts_with("postgresql:");
}

struct PgResultsStore::Impl {
    std::string conninfo;  // as libpq reads it: a URL or key=value pairs
    std::string display;   // without the password
    ServerWait wait;
    Connection connection;
    bool givenUp = false;
    std::string worker;  // empty until setWorker
    std::string host;
    std::int64_t process = 0;
    std::int64_t lockNumber = 0;
    std::int64_t workerStartedMs = 0;

    run::Clock& clock() const { return wait.clock != nullptr ? *wait.clock : run::SteadyClock(); }

    Connection connect() const {
        // Given first, so that what the user wrote overrides them.
        const char* const keywords[] = {"connect_timeout", "fallback_application_name", "dbname",
                                        nullptr};
        const char* const values[] = {"10", "tavrinel", conninfo.c_str(), nullptr};
        return Connection(PQconnectdbParams(keywords, values, 1));
    }

    bool connected() const {
        return connection != nullptr && PQstatus(connection.get()) == CONNECTION_OK;
    }

    [[noreturn]] void fail(std::string_view doing, const PGresult* result) const {
        std::string message = result != nullptr ? PQresultErrorMessage(result) : "";
        if (message.empty()) {
            message = PQerrorMessage(connection.get());
        }
        throw StoreError("The database " + display + " failed while " + std::string(doing) + ": " +
                         FirstLine(message));
    }

    // Runs one statement; throws ConnectionLost when the connection went, StoreError otherwise.
    Result exec(std::string_view doing, const char* sql, const std::vector<Param>& params = {}) {
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (const Param& param : params) {
            values.push_back(param.null ? nullptr : param.value.c_str());
            lengths.push_back(static_cast<int>(param.value.size()));
            formats.push_back(param.binary ? 1 : 0);
        }
        Result result(PQexecParams(connection.get(), sql, static_cast<int>(params.size()), nullptr,
                                   values.data(), lengths.data(), formats.data(), 0));
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            return result;
        }
        throwFailure(doing, result.get());
    }

    [[noreturn]] void throwFailure(std::string_view doing, const PGresult* result) {
        const char* state =
            result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string_view code = state != nullptr ? state : "";
        // Connection exceptions (08) and a server shutting down (57P) are losses, not errors.
        if (PQstatus(connection.get()) != CONNECTION_OK || code.starts_with("08") ||
            code.starts_with("57P")) {
            throw ConnectionLost{};
        }
        fail(doing, result);
    }

    // Takes the worker's advisory lock on this connection: while it holds, its claims hold.
    void takeWorkerLock() {
        if (worker.empty()) {
            return;
        }
        exec("naming this worker", "SELECT pg_advisory_lock($1::int, $2::int)",
             {Number(kLockClass), Number(lockNumber)});
    }

    // Connects again with back-off for as long as the wait allows.
    void reconnect(std::string_view doing) {
        if (givenUp) {
            throw StoreError("The database " + display +
                             " could not be reached, and this run no longer waits for it.");
        }
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait.wait).count();
        if (wait.notice) {
            wait.notice("lost the connection to the database " + display + " while " +
                        std::string(doing) + "; trying again for up to " + std::to_string(seconds) +
                        " s");
        }
        run::Clock& time = clock();
        const run::Clock::TimePoint until = time.now() + wait.wait;
        std::chrono::milliseconds delay = kFirstRetry;
        std::string lastError;
        for (;;) {
            connection = connect();
            if (connected()) {
                try {
                    takeWorkerLock();
                    return;
                } catch (const ConnectionLost&) {
                    lastError = "the connection ended at once";
                }
            } else {
                lastError = FirstLine(PQerrorMessage(connection.get()));
            }
            const run::Clock::TimePoint now = time.now();
            if (now >= until) {
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
            if (!time.waitFor(std::min(delay, left), wait.interrupt)) {
                givenUp = true;
                throw StoreError("Stopped while waiting for the database " + display + ".");
            }
            delay = std::min(delay * 2, kLongestRetry);
        }
        givenUp = true;
        throw StoreError("The database " + display + " could not be reached for " +
                         std::to_string(seconds) + " s (" + lastError + ").");
    }

    // Runs op, asking it again on a new connection when the old one went; again tells op that
    // an earlier try may have reached the server.
    template <typename Op>
    auto withServer(std::string_view doing, Op op) {
        bool again = false;
        for (;;) {
            if (!connected()) {
                reconnect(doing);
            }
            try {
                return op(again);
            } catch (const ConnectionLost&) {
                again = true;
                connection.reset();
            }
        }
    }

    // Runs several statements as one transaction.
    template <typename Op>
    void inTransaction(std::string_view doing, Op op) {
        exec(doing, "BEGIN");
        try {
            op();
            exec(doing, "COMMIT");
        } catch (...) {
            if (connected()) {
                Result(PQexec(connection.get(), "ROLLBACK"));
            }
            throw;
        }
    }

    // Whether worker w's advisory lock is held in this database: its connection is alive.
    static constexpr std::string_view kWorkerLockHeld = R"(
        EXISTS (SELECT 1 FROM pg_locks l
                WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2
                  AND l.classid = 29793 AND l.objid = w.lock_no::oid
                  AND l.database = (SELECT oid FROM pg_database
                                    WHERE datname = current_database())))";

    // Whether a claim of keyword k's worker still stands: its lease runs and its worker's lock
    // is held.
    static std::string ClaimHeld() {
        return "(k.claimed_by IS NOT NULL AND k.claimed_until >= now() AND EXISTS ("
               "SELECT 1 FROM workers w WHERE w.name = k.claimed_by AND " +
               std::string(kWorkerLockHeld) + "))";
    }

    std::vector<StoredKeyword> keywords(bool unfinishedOnly) {
        return withServer("reading the keywords", [&](bool) {
            const Result result = exec(
                "reading the keywords",
                unfinishedOnly ? "SELECT id, text, state, pages_done, next_page_url, last_cause "
                                 "FROM keywords WHERE state <> 'done' ORDER BY id"
                               : "SELECT id, text, state, pages_done, next_page_url, last_cause "
                                 "FROM keywords ORDER BY id");
            std::vector<StoredKeyword> list;
            for (int row = 0; row < PQntuples(result.get()); ++row) {
                list.push_back(KeywordOf(result.get(), row));
            }
            return list;
        });
    }

    std::int64_t single(std::string_view doing, const char* sql) {
        return withServer(doing, [&](bool) {
            const Result result = exec(doing, sql);
            return PQntuples(result.get()) > 0 ? Integer(result.get(), 0, 0) : 0;
        });
    }

    void needWorker() const {
        if (worker.empty()) {
            throw std::logic_error("the shared queue is used before setWorker");
        }
    }
};

namespace {

// The connection as messages name it: scheme, user, host, port and database, never a password.
std::string DisplayName(const std::string& conninfo, std::string_view where) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (options == nullptr) {
        std::string reason = error != nullptr ? FirstLine(error) : "out of memory";
        PQfreemem(error);
        throw StoreError("\"" + WithoutCredentials(where) +
                         "\" is not a PostgreSQL connection Tavrinel can read: " + reason);
    }
    std::string user;
    std::string host;
    std::string port;
    std::string database;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        const std::string_view keyword = option->keyword;
        const std::string value = option->val != nullptr ? option->val : "";
        if (keyword == "user") {
            user = value;
        } else if (keyword == "host" || (keyword == "hostaddr" && host.empty())) {
            host = value;
        } else if (keyword == "port") {
            port = value;
        } else if (keyword == "dbname") {
            database = value;
        }
    }
    PQconninfoFree(options);
    return "postgresql://" + (user.empty() ? "" : user + "@") + host +
           (port.empty() ? "" : ":" + port) + "/" + database;
}

}  // namespace

PgResultsStore::PgResultsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PgResultsStore::~PgResultsStore() = default;

std::unique_ptr<PgResultsStore> PgResultsStore::open(std::string_view where, bool forWriting,
                                                     ServerWait wait) {
    auto impl = std::make_unique<Impl>();
    // "postgresql:" before key=value pairs only says what they are; libpq reads URLs whole.
    impl->conninfo =
        std::string(where.starts_with("postgresql://") || where.starts_with("postgres://")
                        ? where
                        : where.substr(std::string_view("postgresql:").size()));
    impl->display = DisplayName(impl->conninfo, where);
    impl->wait = std::move(wait);
    impl->connection = impl->connect();
    if (!impl->connected()) {
        throw StoreError("Cannot connect to the database " + impl->display + ": " +
                         FirstLine(PQerrorMessage(impl->connection.get())));
    }
    Impl& db = *impl;
    const auto refuse = [&](const std::string& message) -> StoreError {
        return StoreError("The database " + db.display + " " + message);
    };
    try {
        const auto look = [&] {
            const Result result =
                db.exec("looking at its tables",
                        "SELECT to_regclass('tavrinel_schema') IS NOT NULL, "
                        "(SELECT count(*) FROM pg_tables WHERE schemaname = current_schema())");
            return std::pair(Cell(result.get(), 0, 0) == "t", Integer(result.get(), 0, 1));
        };
        bool ours = false;
        std::int64_t tables = 0;
        std::tie(ours, tables) = look();
        if (!ours && tables == 0 && forWriting) {
            // Workers starting together create it once: the lock keeps the others waiting.
            db.inTransaction("creating its tables", [&] {
                db.exec("creating its tables", "SELECT pg_advisory_xact_lock($1::int, 0)",
                        {Number(kLockClass)});
                std::tie(ours, tables) = look();
                if (!ours && tables == 0) {
                    Result created(PQexec(db.connection.get(), kCreateSchema.data()));
                    if (PQresultStatus(created.get()) != PGRES_COMMAND_OK) {
                        db.fail("creating its tables", created.get());
                    }
                    ours = true;
                }
            });
        }
        if (!ours && tables > 0) {
            throw refuse(
                "is a database of another program, not a Tavrinel results database; it was left "
                "unchanged.");
        }
        if (!ours) {
            throw refuse("holds no Tavrinel harvest.");
        }
        const Result version =
            db.exec("reading its schema version", "SELECT max(version) FROM tavrinel_schema");
        const std::int64_t found = Integer(version.get(), 0, 0);
        if (found > kSchemaVersion) {
            throw refuse("was written by a newer Tavrinel (schema version " +
                         std::to_string(found) + "; this one knows up to " +
                         std::to_string(kSchemaVersion) +
                         "); it was left unchanged. Use a newer Tavrinel to open it.");
        }
    } catch (const ConnectionLost&) {
        throw StoreError("The connection to the database " + db.display +
                         " ended while it was opened.");
    }
    return std::unique_ptr<PgResultsStore>(new PgResultsStore(std::move(impl)));
}

std::string PgResultsStore::name() const { return impl_->display; }

std::int64_t PgResultsStore::beginRun(std::string_view profile, std::string_view settingsUtf8) {
    constexpr std::string_view doing = "recording the start of a run";
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(doing,
                                          "INSERT INTO runs (profile, settings, started) "
                                          "VALUES ($1, $2, extract(epoch from now())::bigint) "
                                          "RETURNING id",
                                          {Text(profile), Text(settingsUtf8)});
        return Integer(result.get(), 0, 0);
    });
}

void PgResultsStore::endRun(std::int64_t runId) {
    constexpr std::string_view doing = "recording the end of a run";
    impl_->withServer(doing, [&](bool) {
        impl_->exec(doing,
                    "UPDATE runs SET ended = extract(epoch from now())::bigint WHERE id = $1",
                    {Number(runId)});
    });
}

void PgResultsStore::recordIdentities(std::int64_t runId,
                                      std::span<const IdentityCount> identities) {
    const std::string doing = "recording the identities of run " + std::to_string(runId);
    std::vector<std::string> names;
    std::vector<std::string> requests;
    std::vector<std::string> verifications;
    std::vector<std::string> failures;
    std::vector<std::string> states;
    for (const IdentityCount& identity : identities) {
        names.push_back(WithoutCredentials(identity.identity));
        requests.push_back(std::to_string(identity.requests));
        verifications.push_back(std::to_string(identity.verifications));
        failures.push_back(std::to_string(identity.failures));
        states.push_back(identity.state);
    }
    impl_->withServer(doing, [&](bool) {
        impl_->exec(
            doing,
            "INSERT INTO identity_counts (run_id, identity, requests, verifications, "
            "failures, state, updated_at) "
            "SELECT $1::bigint, i, r, v, f, s, extract(epoch from now())::bigint "
            "FROM unnest($2::text[], $3::bigint[], $4::bigint[], $5::bigint[], "
            "$6::text[]) WITH ORDINALITY AS u(i, r, v, f, s, n) ORDER BY n "
            "ON CONFLICT (run_id, identity) DO UPDATE SET requests = excluded.requests, "
            "verifications = excluded.verifications, failures = excluded.failures, "
            "state = excluded.state, updated_at = excluded.updated_at",
            {Number(runId), Text(TextArray(names)), Text(TextArray(requests)),
             Text(TextArray(verifications)), Text(TextArray(failures)), Text(TextArray(states))});
    });
}

std::vector<IdentityCount> PgResultsStore::identities() {
    constexpr std::string_view doing = "reading the identities of the last run";
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(
            doing,
            "SELECT identity, requests, verifications, failures, state FROM identity_counts "
            "WHERE run_id = (SELECT max(run_id) FROM identity_counts) ORDER BY recorded");
        std::vector<IdentityCount> list;
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            list.push_back({Cell(result.get(), row, 0), Integer(result.get(), row, 1),
                            Integer(result.get(), row, 2), Integer(result.get(), row, 3),
                            Cell(result.get(), row, 4)});
        }
        return list;
    });
}

std::vector<std::int64_t> PgResultsStore::addKeywords(std::span<const text::Text> keywords) {
    constexpr std::string_view doing = "adding keywords";
    const std::vector<std::string> texts(keywords.begin(), keywords.end());
    const std::string hex = HexArray(texts);
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(
            doing,
            "WITH given AS (SELECT decode(t, 'hex') AS text, n "
            "               FROM unnest($1::text[]) WITH ORDINALITY AS u(t, n)), "
            "added AS (INSERT INTO keywords (text) "
            "          SELECT text FROM given GROUP BY text ORDER BY min(n) "
            "          ON CONFLICT (text) DO NOTHING RETURNING id, text) "
            "SELECT coalesce(a.id, k.id) FROM given g LEFT JOIN added a ON a.text = g.text "
            "LEFT JOIN keywords k ON k.text = g.text ORDER BY g.n",
            {Text(hex)});
        std::vector<std::int64_t> ids;
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            ids.push_back(Integer(result.get(), row, 0));
        }
        return ids;
    });
}

std::vector<StoredKeyword> PgResultsStore::keywordsToResume() { return impl_->keywords(true); }

std::vector<StoredKeyword> PgResultsStore::keywords() { return impl_->keywords(false); }

void PgResultsStore::commitPage(std::int64_t keywordId, int pageNumber,
                                std::span<const run::ResultRow> rows, std::string_view nextPageUrl,
                                int pagesDone, KeywordState stateAfter,
                                std::span<const std::string> seenKeys) {
    const std::string doing =
        "storing page " + std::to_string(pageNumber) + " of keyword " + std::to_string(keywordId);
    std::vector<std::string> titles;
    std::vector<std::string> landings;
    std::vector<std::string> domains;
    for (const run::ResultRow& row : rows) {
        titles.push_back(row.title);
        landings.push_back(row.landingUrl);
        domains.push_back(row.domain);
    }
    const std::vector<Param> params = {Number(keywordId),
                                       Number(pageNumber),
                                       Number(pagesDone),
                                       NullIfEmpty(nextPageUrl),
                                       Text(KeywordStateName(stateAfter)),
                                       Text(impl_->worker),
                                       Text(HexArray(titles)),
                                       Text(HexArray(landings)),
                                       Text(HexArray(domains)),
                                       Text(HexArray(seenKeys))};
    impl_->withServer(doing, [&](bool again) {
        if (again) {
            // The page may have been stored before the connection went.
            const Result stored = impl_->exec(
                doing, "SELECT count(*) FROM keywords WHERE id = $1 AND pages_done >= $2",
                {Number(keywordId), Number(pagesDone)});
            if (Integer(stored.get(), 0, 0) > 0 &&
                (impl_->worker.empty() || holds(keywordId) || EndsKeyword(stateAfter))) {
                return;
            }
        }
        // One statement, so one transaction: the rows, what was seen and the progress.
        const Result result = impl_->exec(
            doing,
            "WITH progress AS ("
            "  UPDATE keywords SET pages_done = $3::int, next_page_url = $4::bytea, state = $5, "
            "    verifications = 0, "
            "    claimed_by = CASE WHEN $5 IN ('done', 'blocked', 'failed') THEN NULL "
            "                      ELSE claimed_by END, "
            "    claimed_until = CASE WHEN claimed_by IS NULL "
            "                           OR $5 IN ('done', 'blocked', 'failed') THEN NULL "
            "                         ELSE now() + interval '15 seconds' END "
            "  WHERE id = $1::bigint AND ($6 = '' OR claimed_by = $6) RETURNING id), "
            "added AS ("
            "  INSERT INTO rows (keyword_id, page, position, title, landing_url, domain, "
            "                    first_seen) "
            "  SELECT p.id, $2::int, u.n, decode(u.t, 'hex'), decode(u.l, 'hex'), "
            "         decode(u.d, 'hex'), extract(epoch from now())::bigint "
            "  FROM progress p, unnest($7::text[], $8::text[], $9::text[]) "
            "       WITH ORDINALITY AS u(t, l, d, n)), "
            "seen AS ("
            "  INSERT INTO seen_results (keyword_id, key) "
            "  SELECT p.id, decode(s, 'hex') FROM progress p, unnest($10::text[]) AS s "
            "  ON CONFLICT DO NOTHING) "
            "SELECT count(*) FROM progress",
            params);
        if (Integer(result.get(), 0, 0) == 1) {
            return;
        }
        const Result owner = impl_->exec(doing, "SELECT claimed_by FROM keywords WHERE id = $1",
                                         {Number(keywordId)});
        if (PQntuples(owner.get()) == 0) {
            throw StoreError("The database " + impl_->display + " holds no keyword " +
                             std::to_string(keywordId) + " to store page " +
                             std::to_string(pageNumber) + " for.");
        }
        throw ClaimLost("Keyword " + std::to_string(keywordId) + " of the database " +
                        impl_->display + " was taken over by another worker (" +
                        (PQgetisnull(owner.get(), 0, 0) != 0 ? std::string("none now")
                                                             : Cell(owner.get(), 0, 0)) +
                        "); its page " + std::to_string(pageNumber) + " here was not stored.");
    });
}

std::vector<std::string> PgResultsStore::seenKeys(std::int64_t keywordId) {
    constexpr std::string_view doing = "reading what a keyword has seen";
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(
            doing, "SELECT key FROM seen_results WHERE keyword_id = $1", {Number(keywordId)});
        std::vector<std::string> keys;
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            keys.push_back(ByteCell(result.get(), row, 0));
        }
        return keys;
    });
}

void PgResultsStore::setKeywordState(std::int64_t keywordId, KeywordState state,
                                     std::string_view cause) {
    const std::string doing = "recording the state of keyword " + std::to_string(keywordId);
    impl_->withServer(doing, [&](bool) {
        // A keyword another worker has taken since is that worker's to record.
        impl_->exec(doing,
                    "UPDATE keywords SET state = $2, "
                    "  last_cause = CASE WHEN $3::bytea IS NULL THEN last_cause ELSE $3 END, "
                    "  cause_time = CASE WHEN $3::bytea IS NULL THEN cause_time "
                    "                    ELSE extract(epoch from now())::bigint END, "
                    "  ended_at = CASE WHEN $2 IN ('blocked', 'failed') THEN now() "
                    "                  ELSE ended_at END, "
                    "  claimed_by = CASE WHEN $5 THEN NULL ELSE claimed_by END, "
                    "  claimed_until = CASE WHEN $5 THEN NULL ELSE claimed_until END "
                    "WHERE id = $1 AND ($4 = '' OR claimed_by IS NULL OR claimed_by = $4)",
                    {Number(keywordId), Text(KeywordStateName(state)), NullIfEmpty(cause),
                     Text(impl_->worker), Flag(EndsKeyword(state))});
    });
}

std::vector<KeywordSummary> PgResultsStore::summaries() {
    constexpr std::string_view doing = "reading the keywords' progress";
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(
            doing,
            "SELECT k.text, k.state, k.pages_done, k.last_cause, "
            "(SELECT count(*) FROM rows r WHERE r.keyword_id = k.id), "
            "(SELECT count(DISTINCT domain) FROM rows r "
            " WHERE r.keyword_id = k.id AND length(domain) > 0), "
            "greatest(coalesce((SELECT max(first_seen) FROM rows r WHERE r.keyword_id = k.id), "
            "                  0), coalesce(k.cause_time, 0)) "
            "FROM keywords k ORDER BY k.id");
        std::vector<KeywordSummary> list;
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            KeywordSummary& keyword = list.emplace_back();
            keyword.text = ByteCell(result.get(), row, 0);
            keyword.state = KeywordStateFromName(Cell(result.get(), row, 1));
            keyword.pagesDone = static_cast<int>(Integer(result.get(), row, 2));
            keyword.lastCause = ByteCell(result.get(), row, 3);
            keyword.rows = Integer(result.get(), row, 4);
            keyword.domains = Integer(result.get(), row, 5);
            keyword.lastChange = Integer(result.get(), row, 6);
        }
        return list;
    });
}

std::int64_t PgResultsStore::distinctDomains() {
    return impl_->single("counting domains",
                         "SELECT count(DISTINCT domain) FROM rows WHERE length(domain) > 0");
}

std::optional<int> PgResultsStore::lastPagesAsked() {
    constexpr std::string_view doing = "reading the last run";
    return impl_->withServer(doing, [&](bool) -> std::optional<int> {
        const Result result =
            impl_->exec(doing, "SELECT settings FROM runs ORDER BY id DESC LIMIT 1");
        if (PQntuples(result.get()) == 0) {
            return std::nullopt;
        }
        return PagesAskedIn(Cell(result.get(), 0, 0));
    });
}

void PgResultsStore::forEachRow(std::optional<std::string_view> keyword,
                                const std::function<void(const StoredRowView&)>& visit) {
    constexpr std::string_view doing = "reading rows";
    // Asked again after a loss only while nothing was visited: a visit is not taken back.
    bool visited = false;
    impl_->withServer(doing, [&](bool) {
        if (visited) {
            throw StoreError("The connection to the database " + impl_->display +
                             " ended while its rows were read.");
        }
        const char* sql =
            keyword ? "SELECT r.keyword_id, r.page, r.position, r.title, r.landing_url, "
                      "r.domain, r.first_seen FROM rows r JOIN keywords k ON k.id = r.keyword_id "
                      "WHERE k.text = $1 ORDER BY r.page, r.position"
                    : "SELECT keyword_id, page, position, title, landing_url, domain, "
                      "first_seen FROM rows ORDER BY keyword_id, page, position";
        const Param filter = Bytes(keyword.value_or(""));
        const char* value = filter.value.c_str();
        const int length = static_cast<int>(filter.value.size());
        const int format = 1;
        PGconn* connection = impl_->connection.get();
        if (PQsendQueryParams(connection, sql, keyword ? 1 : 0, nullptr, &value, &length, &format,
                              0) == 0) {
            impl_->throwFailure(doing, nullptr);
        }
        // Row by row: an export of millions of rows holds one at a time.
        PQsetSingleRowMode(connection);
        std::optional<std::string> failure;
        bool lost = false;
        StoredRowView row;
        std::string title;
        std::string landing;
        std::string domain;
        for (Result result(PQgetResult(connection)); result;
             result.reset(PQgetResult(connection))) {
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_SINGLE_TUPLE && !failure) {
                row.keywordId = Integer(result.get(), 0, 0);
                row.page = static_cast<int>(Integer(result.get(), 0, 1));
                row.position = static_cast<int>(Integer(result.get(), 0, 2));
                title = ByteCell(result.get(), 0, 3);
                landing = ByteCell(result.get(), 0, 4);
                domain = ByteCell(result.get(), 0, 5);
                row.title = title;
                row.landingUrl = landing;
                row.domain = domain;
                row.firstSeen = Integer(result.get(), 0, 6);
                visited = true;
                try {
                    visit(row);
                } catch (const std::exception& error) {
                    failure = error.what();  // the results are read to the end all the same
                }
            } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
                try {
                    impl_->throwFailure(doing, result.get());
                } catch (const ConnectionLost&) {
                    lost = true;
                } catch (const StoreError& error) {
                    failure = error.what();
                }
            }
        }
        if (lost && !visited) {
            throw ConnectionLost{};
        }
        if (lost) {
            throw StoreError("The connection to the database " + impl_->display +
                             " ended while its rows were read.");
        }
        if (failure) {
            throw StoreError(*failure);
        }
    });
}

std::int64_t PgResultsStore::rowCount() {
    return impl_->single("counting rows", "SELECT count(*) FROM rows");
}

void PgResultsStore::setWorker(std::string_view host, std::int64_t process) {
    constexpr std::string_view doing = "naming this worker";
    const std::string name = std::string(host) + ":" + std::to_string(process);
    impl_->withServer(doing, [&](bool) {
        impl_->exec(doing, "DELETE FROM workers WHERE seen < now() - interval '1 day'");
        const Result result =
            impl_->exec(doing,
                        "INSERT INTO workers (name, host, process, lock_no, started, seen) "
                        "VALUES ($1, $2, $3, nextval('worker_locks'), now(), now()) "
                        "ON CONFLICT (name) DO UPDATE SET lock_no = excluded.lock_no, "
                        "  started = excluded.started, seen = excluded.seen "
                        "RETURNING lock_no, (extract(epoch from started) * 1000)::bigint",
                        {Text(name), Text(host), Number(process)});
        impl_->lockNumber = Integer(result.get(), 0, 0);
        impl_->workerStartedMs = Integer(result.get(), 0, 1);
        impl_->worker = name;
        impl_->host = std::string(host);
        impl_->process = process;
        impl_->takeWorkerLock();
    });
}

std::string PgResultsStore::workerName() const { return impl_->worker; }

std::optional<StoredKeyword> PgResultsStore::claimNext(bool withEnded,
                                                       std::span<const std::int64_t> passOver) {
    impl_->needWorker();
    constexpr std::string_view doing = "claiming a keyword";
    std::vector<std::string> skipped;
    for (const std::int64_t id : passOver) {
        skipped.push_back(std::to_string(id));
    }
    const std::string sql =
        "WITH next AS ("
        "  SELECT k.id FROM keywords k "
        "  WHERE (k.state IN ('pending', 'running') OR ($2 AND k.state IN ('blocked', 'failed') "
        "         AND coalesce(k.ended_at, '-infinity') < to_timestamp($3::bigint / 1000.0))) "
        "    AND NOT (k.id = ANY($4::bigint[])) AND NOT " +
        Impl::ClaimHeld() +
        "  ORDER BY ($1 = ANY(k.failed_on)), k.id LIMIT 1 FOR UPDATE OF k SKIP LOCKED) "
        "UPDATE keywords k SET claimed_by = $1, claimed_until = now() + " +
        std::string(kLease) +
        ", claimed_since = extract(epoch from now())::bigint, "
        "  verifications = CASE WHEN k.state = 'blocked' THEN 0 ELSE k.verifications END, "
        "  failed_on = CASE WHEN k.state = 'blocked' THEN '{}' ELSE k.failed_on END "
        "FROM next WHERE k.id = next.id "
        "RETURNING k.id, k.text, k.state, k.pages_done, k.next_page_url, k.last_cause";
    return impl_->withServer(doing, [&](bool) -> std::optional<StoredKeyword> {
        const Result result =
            impl_->exec(doing, sql.c_str(),
                        {Text(impl_->worker), Flag(withEnded), Number(impl_->workerStartedMs),
                         Text(TextArray(skipped))});
        if (PQntuples(result.get()) == 0) {
            return std::nullopt;
        }
        return KeywordOf(result.get(), 0);
    });
}

bool PgResultsStore::othersHoldKeywords() {
    impl_->needWorker();
    constexpr std::string_view doing = "looking at the other workers";
    const std::string sql =
        "SELECT count(*) FROM keywords k WHERE k.state IN ('pending', 'running') "
        "AND k.claimed_by <> $1 AND " +
        Impl::ClaimHeld();
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(doing, sql.c_str(), {Text(impl_->worker)});
        return Integer(result.get(), 0, 0) > 0;
    });
}

void PgResultsStore::renewClaims() {
    impl_->needWorker();
    constexpr std::string_view doing = "renewing this worker's claims";
    const std::string sql = "WITH renewed AS (UPDATE keywords SET claimed_until = now() + " +
                            std::string(kLease) +
                            " WHERE claimed_by = $1 RETURNING 1) "
                            "UPDATE workers SET seen = now() WHERE name = $1";
    impl_->withServer(doing, [&](bool) { impl_->exec(doing, sql.c_str(), {Text(impl_->worker)}); });
}

void PgResultsStore::release(std::int64_t keywordId) {
    impl_->needWorker();
    constexpr std::string_view doing = "giving a keyword back";
    impl_->withServer(doing, [&](bool) {
        impl_->exec(doing,
                    "UPDATE keywords SET claimed_by = NULL, claimed_until = NULL "
                    "WHERE id = $1 AND claimed_by = $2",
                    {Number(keywordId), Text(impl_->worker)});
    });
}

bool PgResultsStore::holds(std::int64_t keywordId) {
    impl_->needWorker();
    constexpr std::string_view doing = "looking at a claim";
    return impl_->withServer(doing, [&](bool) {
        const Result result =
            impl_->exec(doing, "SELECT count(*) FROM keywords WHERE id = $1 AND claimed_by = $2",
                        {Number(keywordId), Text(impl_->worker)});
        return Integer(result.get(), 0, 0) > 0;
    });
}

bool PgResultsStore::verificationMet(std::int64_t keywordId, int retries) {
    impl_->needWorker();
    constexpr std::string_view doing = "handing a keyword on";
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(
            doing,
            "UPDATE keywords SET verifications = verifications + 1, "
            "  failed_on = CASE WHEN $2 = ANY(failed_on) THEN failed_on "
            "                   ELSE array_append(failed_on, $2::text) END, "
            "  state = CASE WHEN verifications + 1 > $3::int THEN 'blocked' ELSE state END, "
            "  ended_at = CASE WHEN verifications + 1 > $3::int THEN now() ELSE ended_at END, "
            "  claimed_by = NULL, claimed_until = NULL "
            "WHERE id = $1 AND claimed_by = $2 RETURNING verifications > $3::int",
            {Number(keywordId), Text(impl_->worker), Number(retries)});
        return PQntuples(result.get()) > 0 && Cell(result.get(), 0, 0) == "t";
    });
}

void PgResultsStore::retire() {
    if (impl_->worker.empty() || impl_->givenUp) {
        return;
    }
    constexpr std::string_view doing = "retiring this worker";
    impl_->withServer(doing, [&](bool) {
        impl_->exec(doing,
                    "WITH released AS (UPDATE keywords SET claimed_by = NULL, "
                    "  claimed_until = NULL WHERE claimed_by = $1 RETURNING 1) "
                    "DELETE FROM workers WHERE name = $1",
                    {Text(impl_->worker)});
        impl_->exec(doing, "SELECT pg_advisory_unlock_all()");
    });
    impl_->worker.clear();
}

std::chrono::milliseconds PgResultsStore::bookTurn(std::string_view identity,
                                                   std::chrono::milliseconds gap) {
    constexpr std::string_view doing = "booking a turn of a shared identity";
    return impl_->withServer(doing, [&](bool) {
        // The row is locked while it is updated: two workers booking at once get turns a gap
        // apart.
        const Result result = impl_->exec(
            doing,
            "INSERT INTO shared_identities AS s (identity, next_turn) "
            "VALUES ($1, clock_timestamp() + $2::double precision * interval '1 millisecond') "
            "ON CONFLICT (identity) DO UPDATE SET next_turn = "
            "  greatest(s.next_turn, s.cooling_until, clock_timestamp()) "
            "  + $2::double precision * interval '1 millisecond' "
            "RETURNING (extract(epoch from next_turn - clock_timestamp()) * 1000)::bigint",
            {Text(WithoutCredentials(identity)), Number(gap.count())});
        const std::int64_t untilNextBooked = Integer(result.get(), 0, 0);
        return std::chrono::milliseconds(std::max<std::int64_t>(0, untilNextBooked - gap.count()));
    });
}

void PgResultsStore::coolDown(std::string_view identity, std::chrono::milliseconds length) {
    constexpr std::string_view doing = "setting a shared identity aside";
    impl_->withServer(doing, [&](bool) {
        impl_->exec(doing,
                    "INSERT INTO shared_identities AS s (identity, next_turn, cooling_until) "
                    "VALUES ($1, clock_timestamp(), "
                    "        clock_timestamp() + $2::double precision * interval '1 millisecond') "
                    "ON CONFLICT (identity) DO UPDATE SET cooling_until = "
                    "  greatest(s.cooling_until, excluded.cooling_until)",
                    {Text(WithoutCredentials(identity)), Number(length.count())});
    });
}

std::vector<WorkerSummary> PgResultsStore::workers() {
    constexpr std::string_view doing = "reading the workers";
    const std::string sql =
        "SELECT w.name, w.host, w.process, k.text, "
        "  coalesce(k.claimed_since, extract(epoch from w.started)::bigint) "
        "FROM workers w LEFT JOIN keywords k ON k.claimed_by = w.name "
        "WHERE w.seen > now() - interval '15 seconds' OR " +
        std::string(Impl::kWorkerLockHeld) + " ORDER BY w.name, k.id";
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(doing, sql.c_str());
        std::vector<WorkerSummary> list;
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            list.push_back({Cell(result.get(), row, 0), Cell(result.get(), row, 1),
                            Integer(result.get(), row, 2), ByteCell(result.get(), row, 3),
                            Integer(result.get(), row, 4)});
        }
        return list;
    });
}

std::vector<SharedIdentitySummary> PgResultsStore::sharedIdentities() {
    constexpr std::string_view doing = "reading the shared identities";
    return impl_->withServer(doing, [&](bool) {
        const Result result = impl_->exec(
            doing,
            "SELECT identity, "
            "  greatest(0, extract(epoch from next_turn - clock_timestamp()) * 1000)::bigint, "
            "  greatest(0, coalesce(extract(epoch from cooling_until - clock_timestamp()) "
            "                       * 1000, 0))::bigint "
            "FROM shared_identities ORDER BY identity");
        std::vector<SharedIdentitySummary> list;
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            list.push_back({Cell(result.get(), row, 0), Integer(result.get(), row, 1),
                            Integer(result.get(), row, 2)});
        }
        return list;
    });
}

bool PgResultsStore::mergeKeyword(const StoredKeyword& keyword, std::span<const StoredRowView> rows,
                                  std::span<const std::string> seenKeys) {
    const std::string doing = "merging keyword " + std::to_string(keyword.id);
    std::vector<std::string> pages;
    std::vector<std::string> positions;
    std::vector<std::string> titles;
    std::vector<std::string> landings;
    std::vector<std::string> domains;
    std::vector<std::string> firstSeen;
    for (const StoredRowView& row : rows) {
        pages.push_back(std::to_string(row.page));
        positions.push_back(std::to_string(row.position));
        titles.emplace_back(row.title);
        landings.emplace_back(row.landingUrl);
        domains.emplace_back(row.domain);
        firstSeen.push_back(std::to_string(row.firstSeen));
    }
    const std::vector<Param> params = {Bytes(keyword.text),
                                       Text(KeywordStateName(keyword.state)),
                                       Number(keyword.pagesDone),
                                       NullIfEmpty(keyword.nextPageUrl),
                                       NullIfEmpty(keyword.lastCause),
                                       Text(TextArray(pages)),
                                       Text(TextArray(positions)),
                                       Text(HexArray(titles)),
                                       Text(HexArray(landings)),
                                       Text(HexArray(domains)),
                                       Text(TextArray(firstSeen)),
                                       Text(HexArray(seenKeys))};
    return impl_->withServer(doing, [&](bool) {
        bool taken = false;
        impl_->inTransaction(doing, [&] {
            impl_->exec(doing, "INSERT INTO keywords (text) VALUES ($1) ON CONFLICT DO NOTHING",
                        {Bytes(keyword.text)});
            // Taken only into a keyword with nothing of its own, so merging twice adds nothing.
            const Result target = impl_->exec(
                doing,
                "SELECT id FROM keywords k WHERE text = $1 AND pages_done = 0 AND state <> 'done' "
                "AND NOT EXISTS (SELECT 1 FROM rows r WHERE r.keyword_id = k.id) FOR UPDATE",
                {Bytes(keyword.text)});
            if (PQntuples(target.get()) == 0) {
                return;
            }
            const std::string id = Cell(target.get(), 0, 0);
            std::vector<Param> withId = params;
            withId.push_back(Number(std::atoll(id.c_str())));
            impl_->exec(
                doing,
                "WITH progress AS ("
                "  UPDATE keywords SET state = $2, pages_done = $3::int, next_page_url = $4, "
                "    last_cause = $5, cause_time = CASE WHEN $5::bytea IS NULL THEN NULL "
                "      ELSE extract(epoch from now())::bigint END, "
                "    ended_at = CASE WHEN $2 IN ('blocked', 'failed') THEN now() END "
                "  WHERE id = $13::bigint AND text = $1 RETURNING id), "
                "added AS ("
                "  INSERT INTO rows (keyword_id, page, position, title, landing_url, domain, "
                "                    first_seen) "
                "  SELECT p.id, u.pg, u.pos, decode(u.t, 'hex'), decode(u.l, 'hex'), "
                "         decode(u.d, 'hex'), u.f "
                "  FROM progress p, unnest($6::int[], $7::int[], $8::text[], $9::text[], "
                "                          $10::text[], $11::bigint[]) AS u(pg, pos, t, l, d, f)) "
                "INSERT INTO seen_results (keyword_id, key) "
                "SELECT p.id, decode(s, 'hex') FROM progress p, unnest($12::text[]) AS s "
                "ON CONFLICT DO NOTHING",
                withId);
            taken = true;
        });
        return taken;
    });
}

}  // namespace tavrinel::store
