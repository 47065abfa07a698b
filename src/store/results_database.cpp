/*
 * Implements ResultsStore over one SQLite file. openForWriting and openForReading each build an
 * Impl that holds the file's lock, the connection and the lazily prepared statements, check the
 * file's identity and schema version, and wrap the Impl in a ResultsDatabase. Writes that touch
 * several rows go through Impl::inTransaction, which begins an immediate transaction, runs a body,
 * then commits, or rolls back and rethrows. Reused statements live in Impl's slots and are reset
 * with start() after a read so the next call finds them idle; one-off statements live on the stack
 * and are finalized when they go out of scope.
 */
#include "store/results_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <ctime>

#include "store/database_file_use.h"
#include "store/schema.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"

namespace tavrinel::store {
namespace {

// Long enough to ride out a reader's checkpoint, short enough that nothing seems to hang.
constexpr int kBusyTimeoutMs = 1000;

// Wall-clock Unix seconds, stamped on run starts and ends, identity updates, rows' first_seen and
// keyword cause times.
std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Owns the connection; closed after every statement made on it is finalized.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // sqlite3_close_v2 accepts a null handle, so a Connection whose open never ran can be
    // destroyed without harm; statements still unfinalized would only defer the close, but Impl's
    // member order finalizes them first.
    ~Connection() { sqlite3_close_v2(db); }
};

std::int64_t PragmaInteger(sqlite3* db, const char* pragma) {
    Statement query(db, pragma);
    query.start().step("reading its header");
    return query.integer(0);
}

// Refuses what is not a results database this build can read; returns its schema version.
int CheckIdentity(sqlite3* db, const std::filesystem::path& file) {
    const auto version = static_cast<int>(PragmaInteger(db, "PRAGMA user_version"));
    const std::int64_t applicationId = PragmaInteger(db, "PRAGMA application_id");
    const std::int64_t objects = PragmaInteger(db, "SELECT count(*) FROM sqlite_schema");
    // A new file just created by openForWriting has no version, no application id and no tables,
    // so it counts as empty and is accepted, to be filled by the migrations.
    const bool empty = version == 0 && applicationId == 0 && objects == 0;
    // A file with tables or a version but the wrong application id is refused before anything
    // writes to it; this includes an SQLite file with tables whose application id is 0.
    if (!empty && applicationId != kApplicationId) {
        throw StoreError(file.string() +
                         " is an SQLite database of another program, not a Tavrinel results "
                         "database; it was left unchanged.");
    }
    // Only the upper bound is checked here; openForReading applies its own lower bound, and
    // openForWriting upgrades older versions.
    if (version > CurrentSchemaVersion()) {
        throw StoreError(file.string() + " was written by a newer Tavrinel (schema version " +
                         std::to_string(version) + "; this one knows up to " +
                         std::to_string(CurrentSchemaVersion()) +
                         "); it was left unchanged. Use a newer Tavrinel to open it.");
    }
    // 0 for an empty file; openForReading refuses that value.
    return version;
}

// The URI that opens file as it stands, for reading only and without locks or a write-ahead
// log when the folder cannot take the log's files and no log is there, so that nobody can be
// writing it; empty when the file is read as usual. A plain read-only open of a database in WAL
// mode has to make the log's index beside it, which such a folder refuses.
std::string ImmutableUri(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    struct stat log {};
    // The URI is built only when every test passes: the path resolves, the effective ids cannot
    // write its folder, and lstat of "<path>-wal" fails with ENOENT. A present log, or any other
    // lstat error, falls back to a normal open. errno is read only after lstat has failed, because
    // of the short-circuit order.
    if (error || ::faccessat(AT_FDCWD, real.parent_path().c_str(), W_OK, AT_EACCESS) == 0 ||
        ::lstat((real.string() + "-wal").c_str(), &log) == 0 || errno != ENOENT) {
        return {};
    }
    std::string uri = "file://";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Percent-encodes every byte except ASCII letters, digits and "/._~-", so that '?', '#', '%',
    // spaces and non-ASCII bytes cannot be read as URI syntax; a space (0x20) becomes "%20" from
    // kHex[2] and kHex[0].
    for (const char c : real.string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || std::string_view("/._~-").find(c) != std::string::npos) {
            uri += c;
        } else {
            uri += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

// Members are destroyed in reverse order: the statements first, then the connection, then the file
// lock.
struct ResultsDatabase::Impl {
    std::filesystem::path file;
    DatabaseFileUse use;  // released after the connection closes
    Connection connection;
    // Prepared once and reused; declared after the connection so they are finalized first.
    std::unique_ptr<Statement> begin, beginRead, commit, rollback, insertRow, updateProgress,
        insertKeyword, keywordId, setState, setStateWithCause, allRows, keywordRows, insertSeen,
        seenOfKeyword, upsertIdentity;
    int schemaVersion = 0;  // as it stands once opened

    sqlite3* db() const { return connection.db; }

    // Compiles sql only when the slot is empty; on later calls the text is ignored, so each slot
    // must always be passed the same SQL.
    Statement& prepared(std::unique_ptr<Statement>& slot, std::string_view sql) {
        if (!slot) {
            slot = std::make_unique<Statement>(db(), sql);
        }
        return *slot;
    }

    // Opens file, or the URI given for it (flags then include SQLITE_OPEN_URI).
    void open(int flags, const std::string& uri = {}) {
        // SQLite treats the string as a URI only when the caller has added SQLITE_OPEN_URI, which
        // openForReading does exactly when ImmutableUri returned one.
        const int code = sqlite3_open_v2(uri.empty() ? file.c_str() : uri.c_str(), &connection.db,
                                         flags, nullptr);
        if (code != SQLITE_OK) {
            // connection.db may be set even when the open failed; if ThrowSqliteError throws, the
            // Impl is destroyed during unwinding and Connection closes the handle.
            ThrowSqliteError(connection.db, code, "", file.string());
        }
        // Extended codes let error messages tell apart cases such as a busy snapshot from a plain
        // busy lock.
        sqlite3_extended_result_codes(db(), 1);
        // A lock held by another connection is retried for up to kBusyTimeoutMs before the
        // statement fails as busy.
        sqlite3_busy_timeout(db(), kBusyTimeoutMs);
    }

    // Runs body in one write transaction, rolled back when it throws.
    template <class Body>
    void inTransaction(std::string_view doing, Body&& body) {
        // IMMEDIATE takes the write lock at BEGIN, so a conflict with another writer is waited out
        // here under the busy timeout, before any statement of body has run.
        prepared(begin, "BEGIN IMMEDIATE").start().step(doing);
        try {
            body();
            prepared(commit, "COMMIT").start().step(doing);
        } catch (...) {
            // Runs for an exception from body and for one from COMMIT, and the original exception
            // is rethrown unchanged.
            rollbackIfOpen();
            throw;
        }
    }

    void rollbackIfOpen() {
        // Autocommit is 0 only while a transaction is open. SQLite may already have rolled back by
        // itself on some errors, so ROLLBACK is sent only when one is still open, and its result
        // is ignored.
        if (sqlite3_get_autocommit(db()) == 0) {
            sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    // The id of a stored keyword, if there is one.
    std::optional<std::int64_t> findKeyword(std::string_view text) {
        Statement& query = prepared(keywordId, "SELECT id FROM keywords WHERE text = ?1");
        query.start().bindSystemText(1, text);
        // No row: step has already run the statement to its end.
        if (!query.step("looking up a keyword")) {
            return std::nullopt;
        }
        const std::int64_t id = query.integer(0);
        // A row was found but the statement is not stepped again, so it is reset here to end its
        // read before the slot is reused.
        query.start();
        return id;
    }

    std::vector<StoredKeyword> keywords(bool unfinishedOnly) {
        // Built anew on every call instead of kept in a slot, because the SQL differs with
        // unfinishedOnly.
        Statement query(db(), unfinishedOnly
                                  ? "SELECT id, text, state, pages_done, next_page_url, "
                                    "last_cause FROM keywords WHERE state <> 'done' ORDER BY id"
                                  : "SELECT id, text, state, pages_done, next_page_url, "
                                    "last_cause FROM keywords ORDER BY id");
        std::vector<StoredKeyword> result;
        query.start();
        while (query.step("reading the keywords")) {
            StoredKeyword& keyword = result.emplace_back();
            keyword.id = query.integer(0);
            keyword.text = query.systemText(1);
            // A stored word that names no state reads as kFailed.
            keyword.state = KeywordStateFromName(query.bytes(2));
            keyword.pagesDone = static_cast<int>(query.integer(3));
            keyword.nextPageUrl = query.systemText(4);
            keyword.lastCause = query.systemText(5);
        }
        return result;
    }
};

// The defaulted members are defined here, where Impl is complete, because destroying a
// unique_ptr<Impl> needs the full type.
ResultsDatabase::ResultsDatabase(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ResultsDatabase::ResultsDatabase(ResultsDatabase&&) noexcept = default;
ResultsDatabase& ResultsDatabase::operator=(ResultsDatabase&&) noexcept = default;
ResultsDatabase::~ResultsDatabase() = default;

std::optional<Durability> DurabilityFromName(std::string_view name) {
    // Only the exact lowercase words match; "FULL" or "" give nullopt.
    if (name == "full") {
        return Durability::kSurvivesPowerLoss;
    }
    if (name == "normal") {
        return Durability::kSurvivesProcessCrash;
    }
    return std::nullopt;
}

ResultsDatabase ResultsDatabase::openForWriting(const std::filesystem::path& file,
                                                Durability durability) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    // The lock is taken before SQLite opens the file, so a second writer is refused before it
    // touches the file.
    impl->use = DatabaseFileUse::forWriting(file);
    impl->open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    // Checks that the path opened still names the file the lock was taken on; otherwise the
    // connection could write a file other than the locked one.
    if (!impl->use.isFile(file)) {
        throw StoreError(file.string() +
                         " was replaced by another file while it was being opened; try again.");
    }
    sqlite3* db = impl->db();
    if (sqlite3_db_readonly(db, "main") == 1) {
        throw StoreError(file.string() +
                         " is read-only: results cannot be stored in it. Make it writable or "
                         "choose another file; it was left unchanged.");
    }
    // The identity is checked before the WAL switch and the migrations, so a refused file is left
    // unchanged; the version returned is not needed because the migrations bring any accepted
    // version up to date.
    CheckIdentity(db, file);
    {
        Statement walMode(db, "PRAGMA journal_mode = WAL");
        walMode.start().step("switching it to WAL mode");
        if (walMode.bytes(0) != "wal") {
            throw StoreError("Cannot switch " + file.string() +
                             " to WAL mode (its file system may not support it).");
        }
    }
    // Foreign-key enforcement is a setting of each connection and is off unless turned on.
    Execute(db, "PRAGMA foreign_keys = ON", "turning on foreign keys");
    Execute(db,
            durability == Durability::kSurvivesPowerLoss ? "PRAGMA synchronous = FULL"
                                                         : "PRAGMA synchronous = NORMAL",
            "setting its durability");
    ApplyMigrations(db, SchemaMigrations());
    // Set after ApplyMigrations returns, since the file then holds the current schema.
    impl->schemaVersion = CurrentSchemaVersion();
    return ResultsDatabase(std::move(impl));
}

ResultsDatabase ResultsDatabase::openForReading(const std::filesystem::path& file) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    // Takes no lock, so a reader can run beside a harvest writing the same file.
    impl->use = DatabaseFileUse::forReading(file);
    const std::string uri = ImmutableUri(file);
    // An empty uri opens the path normally; a non-empty one also needs SQLITE_OPEN_URI to be
    // parsed as a URI.
    impl->open(SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (uri.empty() ? 0 : SQLITE_OPEN_URI),
               uri);
    // Exports read every row once: mapped pages spare a copy of each into SQLite's cache.
    Execute(impl->db(), "PRAGMA mmap_size = 4294967296", "mapping it");
    const int version = CheckIdentity(impl->db(), file);
    // A read-only open creates nothing, so 0 here is a file with no Tavrinel schema at all.
    if (version == 0) {
        throw StoreError(file.string() + " holds no Tavrinel results.");
    }
    if (version < kOldestReadableSchema) {
        throw StoreError(file.string() + " has an older schema (version " +
                         std::to_string(version) +
                         "); open it once for writing (collect --db) to upgrade it.");
    }
    // Kept as found, not the current version: identities() uses it to skip tables an older schema
    // lacks.
    impl->schemaVersion = version;
    return ResultsDatabase(std::move(impl));
}

const std::filesystem::path& ResultsDatabase::file() const { return impl_->file; }

std::int64_t ResultsDatabase::beginRun(std::string_view profile, std::string_view settingsUtf8) {
    Statement insert(impl_->db(),
                     "INSERT INTO runs (profile, settings, started) VALUES (?1, ?2, ?3)");
    // A single statement in autocommit, so the insert is its own transaction.
    insert.start().bindText(1, profile).bindText(2, settingsUtf8).bindInteger(3, Now());
    insert.step("recording the start of a run");
    // No other statement runs on this connection between the insert and this call, so the rowid is
    // this run's row.
    return sqlite3_last_insert_rowid(impl_->db());
}

void ResultsDatabase::endRun(std::int64_t runId) {
    // An unknown runId updates no row and raises no error.
    Statement update(impl_->db(), "UPDATE runs SET ended = ?1 WHERE id = ?2");
    update.start().bindInteger(1, Now()).bindInteger(2, runId);
    update.step("recording the end of a run");
}

void ResultsDatabase::recordIdentities(std::int64_t runId,
                                       std::span<const IdentityCount> identities) {
    const std::string doing = "recording the identities of run " + std::to_string(runId);
    // One timestamp for the whole batch, so every identity written by this call shares its
    // updated_at.
    const std::int64_t now = Now();
    // One transaction for the batch: if any row fails, every row written by this call is rolled
    // back.
    impl_->inTransaction(doing, [&] {
        // The conflict clause overwrites the counts instead of adding to them, because callers
        // pass a run's totals so far; a second call for the same run rewrites each identity's row.
        Statement& upsert = impl_->prepared(
            impl_->upsertIdentity,
            "INSERT INTO identity_counts (run_id, identity, requests, verifications, failures, "
            "state, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
            "ON CONFLICT (run_id, identity) DO UPDATE SET requests = excluded.requests, "
            "verifications = excluded.verifications, failures = excluded.failures, "
            "state = excluded.state, updated_at = excluded.updated_at");
        for (const IdentityCount& identity : identities) {
            // Names are stored after WithoutCredentials has been applied.
            const std::string name = WithoutCredentials(identity.identity);
            upsert.start()
                .bindInteger(1, runId)
                .bindText(2, name)
                .bindInteger(3, identity.requests)
                .bindInteger(4, identity.verifications)
                .bindInteger(5, identity.failures)
                .bindText(6, identity.state)
                .bindInteger(7, now)
                .step(doing);
        }
    });
}

std::vector<IdentityCount> ResultsDatabase::identities() {
    std::vector<IdentityCount> result;
    // A schema from before identity_counts has no such table, so reading it would fail; the result
    // is empty instead.
    if (impl_->schemaVersion < kIdentityCountsSchema) {
        return result;
    }
    // Takes the highest run_id that has any identity rows. The upsert's update keeps a row's
    // rowid, so ORDER BY rowid gives the order in which each identity was first recorded.
    Statement query(impl_->db(),
                    "SELECT identity, requests, verifications, failures, state "
                    "FROM identity_counts "
                    "WHERE run_id = (SELECT max(run_id) FROM identity_counts) ORDER BY rowid");
    query.start();
    while (query.step("reading the identities of the last run")) {
        IdentityCount& identity = result.emplace_back();
        // Read back as raw bytes, as they were bound with bindText.
        identity.identity = query.bytes(0);
        identity.requests = query.integer(1);
        identity.verifications = query.integer(2);
        identity.failures = query.integer(3);
        identity.state = query.bytes(4);
    }
    return result;
}

std::vector<std::int64_t> ResultsDatabase::addKeywords(std::span<const text::Text> keywords) {
    std::vector<std::int64_t> ids;
    ids.reserve(keywords.size());
    // One transaction for the whole list, so the keywords are added all together or not at all.
    impl_->inTransaction("adding keywords", [&] {
        // DO NOTHING leaves an existing keyword's row, with its id, state and progress, untouched,
        // so the id is looked up afterwards instead of taken from the last inserted rowid.
        Statement& insert = impl_->prepared(
            impl_->insertKeyword, "INSERT INTO keywords (text) VALUES (?1) ON CONFLICT DO NOTHING");
        for (const text::Text& keyword : keywords) {
            insert.start().bindSystemText(1, keyword).step("adding keywords");
            // The lookup runs after the insert of each keyword, so it finds either the new row or
            // the old one; a keyword given twice gets the same id at both positions.
            ids.push_back(*impl_->findKeyword(keyword));
        }
    });
    return ids;
}

std::vector<StoredKeyword> ResultsDatabase::keywordsToResume() { return impl_->keywords(true); }

std::vector<StoredKeyword> ResultsDatabase::keywords() { return impl_->keywords(false); }

void ResultsDatabase::commitPage(std::int64_t keywordId, int pageNumber,
                                 std::span<const run::ResultRow> rows, std::string_view nextPageUrl,
                                 int pagesDone, KeywordState stateAfter,
                                 std::span<const std::string> seenKeys) {
    const std::string doing =
        "storing page " + std::to_string(pageNumber) + " of keyword " + std::to_string(keywordId);
    const std::int64_t now = Now();
    impl_->inTransaction(doing, [&] {
        Statement& insert = impl_->prepared(
            impl_->insertRow,
            "INSERT INTO rows (keyword_id, page, position, title, landing_url, domain, "
            "first_seen) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // Positions count from 1 within the page: three rows are stored at 1, 2 and 3.
        int position = 0;
        for (const run::ResultRow& row : rows) {
            insert.start()
                .bindInteger(1, keywordId)
                .bindInteger(2, pageNumber)
                .bindInteger(3, ++position)
                .bindSystemText(4, row.title)
                .bindSystemText(5, row.landingUrl)
                .bindSystemText(6, row.domain)
                .bindInteger(7, now)
                .step(doing);
        }
        if (!seenKeys.empty()) {
            // OR IGNORE lets a key the keyword has already seen pass without error, so
            // seen_results keeps one copy of each key.
            Statement& seen = impl_->prepared(
                impl_->insertSeen,
                "INSERT OR IGNORE INTO seen_results (keyword_id, key) VALUES (?1, ?2)");
            for (const std::string& key : seenKeys) {
                seen.start().bindInteger(1, keywordId).bindText(2, key).step(doing);
            }
        }
        Statement& progress = impl_->prepared(
            impl_->updateProgress,
            "UPDATE keywords SET pages_done = ?1, next_page_url = ?2, state = ?3 WHERE id = ?4");
        // Parameters are bound by number, so 2 and 4 can be bound after 1 and 3.
        progress.start().bindInteger(1, pagesDone).bindText(3, KeywordStateName(stateAfter));
        if (nextPageUrl.empty()) {
            // An empty next-page URL is stored as NULL, which is also what clearKeyword writes.
            progress.bindNull(2);
        } else {
            progress.bindSystemText(2, nextPageUrl);
        }
        progress.bindInteger(4, keywordId).step(doing);
        // sqlite3_changes counts the rows changed by the UPDATE just run; 0 means no keyword has
        // this id, and throwing rolls back the rows and seen keys of this page.
        if (sqlite3_changes(impl_->db()) != 1) {
            throw StoreError(impl_->file.string() + " holds no keyword " +
                             std::to_string(keywordId) + " to store page " +
                             std::to_string(pageNumber) + " for.");
        }
    });
}

std::vector<std::string> ResultsDatabase::seenKeys(std::int64_t keywordId) {
    Statement& query =
        impl_->prepared(impl_->seenOfKeyword, "SELECT key FROM seen_results WHERE keyword_id = ?1");
    query.start().bindInteger(1, keywordId);
    std::vector<std::string> keys;
    while (query.step("reading what a keyword has seen")) {
        keys.emplace_back(query.bytes(0));
    }
    // Resets the reused statement after reading, so it holds no read open between calls.
    query.start();
    return keys;
}

void ResultsDatabase::setKeywordState(std::int64_t keywordId, KeywordState state,
                                      std::string_view cause) {
    const std::string doing = "recording the state of keyword " + std::to_string(keywordId);
    // With an empty cause the keyword's last_cause and cause_time are left as they were; each
    // branch is a single autocommitted statement, and an unknown id changes nothing.
    if (cause.empty()) {
        impl_->prepared(impl_->setState, "UPDATE keywords SET state = ?1 WHERE id = ?2")
            .start()
            .bindText(1, KeywordStateName(state))
            .bindInteger(2, keywordId)
            .step(doing);
    } else {
        impl_
            ->prepared(impl_->setStateWithCause,
                       "UPDATE keywords SET state = ?1, last_cause = ?3, cause_time = ?4 "
                       "WHERE id = ?2")
            .start()
            .bindText(1, KeywordStateName(state))
            .bindInteger(2, keywordId)
            .bindSystemText(3, cause)
            .bindInteger(4, Now())
            .step(doing);
    }
}

void ResultsDatabase::clearKeyword(std::int64_t keywordId) {
    const std::string doing = "clearing keyword " + std::to_string(keywordId);
    impl_->inTransaction(doing, [&] {
        // The rows and seen results go before the keyword is reset, all in one transaction, so the
        // keyword is either fully cleared or left as it was.
        for (const char* sql :
             {"DELETE FROM rows WHERE keyword_id = ?1",
              "DELETE FROM seen_results WHERE keyword_id = ?1",
              "UPDATE keywords SET state = 'pending', pages_done = 0, next_page_url = NULL, "
              "last_cause = NULL, cause_time = NULL WHERE id = ?1"}) {
            // A temporary Statement is prepared and finalized for each of the three SQL texts.
            Statement(impl_->db(), sql).start().bindInteger(1, keywordId).step(doing);
        }
    });
}

void ResultsDatabase::forEachRow(std::optional<std::string_view> keyword,
                                 const std::function<void(const StoredRowView&)>& visit) {
    constexpr std::string_view doing = "reading rows";
    // A plain BEGIN is deferred: it takes the read snapshot at the first read, so the keyword
    // lookup and every row come from the same state of the file.
    impl_->prepared(impl_->beginRead, "BEGIN").start().step(doing);
    try {
        Statement* query = nullptr;
        if (keyword) {
            const std::optional<std::int64_t> id = impl_->findKeyword(*keyword);
            // A keyword that is not stored leaves query null: no row is visited, and the empty
            // read transaction is still committed.
            if (id) {
                query = &impl_->prepared(
                    impl_->keywordRows,
                    "SELECT keyword_id, page, position, title, landing_url, domain, first_seen "
                    "FROM rows WHERE keyword_id = ?1 ORDER BY page, position");
                query->start().bindInteger(1, *id);
            }
        } else {
            query = &impl_->prepared(
                impl_->allRows,
                "SELECT keyword_id, page, position, title, landing_url, domain, first_seen "
                "FROM rows ORDER BY keyword_id, page, position");
            query->start();
        }
        // The Text buffers live outside the loop and the views in row point into them, so each
        // row's views are overwritten by the next row; this is why StoredRowView is valid only
        // during visit.
        StoredRowView row;
        text::Text title;
        text::Text landingUrl;
        text::Text domain;
        while (query != nullptr && query->step(doing)) {
            row.keywordId = query->integer(0);
            row.page = static_cast<int>(query->integer(1));
            row.position = static_cast<int>(query->integer(2));
            title = query->systemText(3);
            landingUrl = query->systemText(4);
            domain = query->systemText(5);
            row.title = title;
            row.landingUrl = landingUrl;
            row.domain = domain;
            row.firstSeen = query->integer(6);
            visit(row);
        }
        if (query != nullptr) {
            // Resets the slot so the next call finds the statement idle.
            query->start();
        }
        impl_->prepared(impl_->commit, "COMMIT").start().step(doing);
    } catch (...) {
        // When visit or a step throws, a statement may be left partway through its rows; both
        // slots are reset before the rollback so the read ends and a later call starts clean.
        if (impl_->keywordRows) {
            impl_->keywordRows->start();
        }
        if (impl_->allRows) {
            impl_->allRows->start();
        }
        impl_->rollbackIfOpen();
        throw;
    }
}

std::vector<KeywordSummary> ResultsDatabase::summaries() {
    const std::string doing = "reading the keywords' progress";
    std::vector<KeywordSummary> result;
    {
        // One statement reads one snapshot: a harvest's page counts with its rows or not at all.
        Statement query(impl_->db(),
                        "SELECT k.text, k.state, k.pages_done, k.last_cause, "
                        "(SELECT count(*) FROM rows r WHERE r.keyword_id = k.id), "
                        "(SELECT count(DISTINCT domain) FROM rows r "
                        " WHERE r.keyword_id = k.id AND length(domain) > 0), "
                        "max(coalesce((SELECT max(first_seen) FROM rows r "
                        "              WHERE r.keyword_id = k.id), 0), "
                        "    coalesce(k.cause_time, 0)) "
                        "FROM keywords k ORDER BY k.id");
        query.start();
        while (query.step(doing)) {
            KeywordSummary& keyword = result.emplace_back();
            keyword.text = query.systemText(0);
            keyword.state = KeywordStateFromName(query.bytes(1));
            keyword.pagesDone = static_cast<int>(query.integer(2));
            keyword.lastCause = query.systemText(3);
            keyword.rows = query.integer(4);
            keyword.domains = query.integer(5);
            keyword.lastChange = query.integer(6);
        }
    }
    return result;
}

std::int64_t ResultsDatabase::distinctDomains() {
    return PragmaInteger(impl_->db(),
                         "SELECT count(DISTINCT domain) FROM rows WHERE length(domain) > 0");
}

std::optional<int> ResultsDatabase::lastPagesAsked() {
    // Only the run with the highest id is read; a run stored without a "pages=" line also gives
    // nullopt.
    Statement query(impl_->db(), "SELECT settings FROM runs ORDER BY id DESC LIMIT 1");
    query.start();
    if (!query.step("reading the last run")) {
        return std::nullopt;
    }
    return PagesAskedIn(query.bytes(0));
}

std::int64_t ResultsDatabase::rowCount() {
    // Counts every row of every keyword, which is what forEachRow visits without a filter.
    return PragmaInteger(impl_->db(), "SELECT count(*) FROM rows");
}

}  // namespace tavrinel::store
