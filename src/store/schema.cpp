#include "store/schema.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite_statement.h"
#include "store/store_error.h"

namespace tavrinel::store {
namespace {

// Texts from pages and keywords are BLOBs holding the system's text (GB18030) byte for byte:
// nothing is converted on the way in or out, and no byte a page sent is lost. Times are Unix
// seconds (UTC).
constexpr std::string_view kFirstSchema = R"sql(
PRAGMA application_id = 1415673458;
CREATE TABLE keywords (
    id INTEGER PRIMARY KEY,
    text BLOB NOT NULL UNIQUE CHECK (length(text) > 0),
    state TEXT NOT NULL DEFAULT 'pending'
        CHECK (state IN ('pending', 'running', 'done', 'blocked', 'failed')),
    pages_done INTEGER NOT NULL DEFAULT 0,
    next_page_url BLOB,
    last_cause BLOB,
    cause_time INTEGER
);
CREATE TABLE rows (
    keyword_id INTEGER NOT NULL REFERENCES keywords (id),
    page INTEGER NOT NULL,
    position INTEGER NOT NULL,
    title BLOB NOT NULL,
    landing_url BLOB NOT NULL,
    domain BLOB NOT NULL,
    first_seen INTEGER NOT NULL,
    PRIMARY KEY (keyword_id, page, position)
) WITHOUT ROWID;
CREATE TABLE runs (
    id INTEGER PRIMARY KEY,
    profile TEXT NOT NULL,
    settings TEXT NOT NULL,
    started INTEGER NOT NULL,
    ended INTEGER
);
)sql";

// What today's reading has seen of a keyword's results (its landing address or redirect link),
// so that a resumed keyword still knows the engine's repeat of its last page.
constexpr std::string_view kSeenResults = R"sql(
CREATE TABLE seen_results (
    keyword_id INTEGER NOT NULL REFERENCES keywords (id),
    key BLOB NOT NULL,
    PRIMARY KEY (keyword_id, key)
) WITHOUT ROWID;
)sql";

// Texts kept as BLOBs of the system's text become UTF-8 TEXT where they convert back byte for
// byte (see Statement::bindSystemText); seen results were UTF-8 bytes already.
void StoreTextsAsUtf8(sqlite3* db) {
    constexpr std::string_view doing = "storing the texts as UTF-8";
    struct Column {
        const char* table;
        const char* key;  // what finds a row again
        const char* name;
    };
    constexpr Column kColumns[] = {
        {"keywords", "id", "text"},
        {"keywords", "id", "next_page_url"},
        {"keywords", "id", "last_cause"},
        {"rows", "keyword_id, page, position", "title"},
        {"rows", "keyword_id, page, position", "landing_url"},
        {"rows", "keyword_id, page, position", "domain"},
    };
    for (const Column& column : kColumns) {
        const std::string rowKey = column.key;
        const bool composite = rowKey.find(',') != std::string::npos;
        Statement read(db, "SELECT " + rowKey + ", " + column.name + " FROM " + column.table +
                               " WHERE typeof(" + column.name + ") = 'blob'");
        Statement write(
            db, "UPDATE " + std::string(column.table) + " SET " + column.name + " = ?1 WHERE " +
                    (composite ? "keyword_id = ?2 AND page = ?3 AND position = ?4" : "id = ?2"));
        // Read whole first: a table is not changed under a statement still reading it.
        struct Found {
            std::int64_t keys[3];
            std::string utf8;
        };
        std::vector<Found> found;
        read.start();
        const int textColumn = composite ? 3 : 1;
        while (read.step(doing)) {
            if (std::optional<std::string> utf8 = StoredUtf8(read.bytes(textColumn))) {
                found.push_back({{read.integer(0), composite ? read.integer(1) : 0,
                                  composite ? read.integer(2) : 0},
                                 std::move(*utf8)});
            }
        }
        for (const Found& each : found) {
            write.start().bindText(1, each.utf8).bindInteger(2, each.keys[0]);
            if (composite) {
                write.bindInteger(3, each.keys[1]).bindInteger(4, each.keys[2]);
            }
            write.step(doing);
        }
    }
    Execute(db, "UPDATE seen_results SET key = CAST(key AS TEXT) WHERE typeof(key) = 'blob'",
            doing);
}

// What each identity of a run has done so far, one row per run and identity, rewritten as the
// run goes on. Names are UTF-8 without credentials; the rowid keeps the order they came in.
constexpr std::string_view kIdentityCounts = R"sql(
CREATE TABLE identity_counts (
    run_id INTEGER NOT NULL REFERENCES runs (id),
    identity TEXT NOT NULL,
    requests INTEGER NOT NULL,
    verifications INTEGER NOT NULL,
    failures INTEGER NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('ready', 'cooling', 'dead')),
    updated_at INTEGER NOT NULL,
    UNIQUE (run_id, identity)
);
)sql";

constexpr std::array kMigrations = {
    Migration{1, kFirstSchema},
    Migration{2, kSeenResults},
    Migration{3, "", StoreTextsAsUtf8},
    Migration{kIdentityCountsSchema, kIdentityCounts},
};

int UserVersion(sqlite3* db) {
    Statement query(db, "PRAGMA user_version");
    query.start().step("reading the schema version");
    return static_cast<int>(query.integer(0));
}

}  // namespace

std::span<const Migration> SchemaMigrations() { return kMigrations; }

int CurrentSchemaVersion() { return kMigrations.back().toVersion; }

void ApplyMigrations(sqlite3* db, std::span<const Migration> steps) {
    for (const Migration& step : steps) {
        if (UserVersion(db) >= step.toVersion) {
            continue;
        }
        const std::string doing = "upgrading to schema version " + std::to_string(step.toVersion);
        Execute(db, "BEGIN IMMEDIATE", doing);
        try {
            if (!step.sql.empty()) {
                Execute(db, std::string(step.sql).c_str(), doing);
            }
            if (step.code != nullptr) {
                step.code(db);
            }
            Execute(db, ("PRAGMA user_version = " + std::to_string(step.toVersion)).c_str(), doing);
            Execute(db, "COMMIT", doing);
        } catch (const StoreError&) {
            if (sqlite3_get_autocommit(db) == 0) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            throw;
        }
    }
}

}  // namespace tavrinel::store
