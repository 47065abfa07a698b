#include "store/schema.h"

#include <array>
#include <string>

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

constexpr std::array kMigrations = {
    Migration{1, kFirstSchema},
    Migration{2, kSeenResults},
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
            Execute(db, std::string(step.sql).c_str(), doing);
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
