#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/result_row.h"
#include "store/identity_counts.h"
#include "text/text_types.h"

namespace tavrinel::store {

enum class KeywordState { kPending, kRunning, kDone, kBlocked, kFailed };

// "pending", "running", "done", "blocked", "failed": the words stored and shown.
std::string_view KeywordStateName(KeywordState state);

// How far a commit is on disk when it returns.
enum class Durability {
    // synchronous=FULL: the write-ahead log is flushed at every commit, so a committed page
    // survives a power loss as well as a killed process.
    kSurvivesPowerLoss,
    // synchronous=NORMAL: flushed at checkpoints only; a killed process loses nothing
    // committed, a power loss may lose the last commits (never corrupts the file).
    kSurvivesProcessCrash,
};

// The durability the settings name: "full" kSurvivesPowerLoss, "normal" kSurvivesProcessCrash;
// nullopt for any other text.
std::optional<Durability> DurabilityFromName(std::string_view name);

// A keyword as the database knows it. Texts are the system's text.
struct StoredKeyword {
    std::int64_t id = 0;
    text::Text text;
    KeywordState state = KeywordState::kPending;
    int pagesDone = 0;
    text::Text nextPageUrl;  // empty: start from the first page
    text::Text lastCause;    // empty: none recorded
};

// What a keyword has come to, for a look at a harvest.
struct KeywordSummary {
    text::Text text;
    KeywordState state = KeywordState::kPending;
    int pagesDone = 0;
    std::int64_t rows = 0;
    std::int64_t domains = 0;     // distinct, not empty
    std::int64_t lastChange = 0;  // Unix seconds: its last page or state with a cause; 0: none
    text::Text lastCause;
};

// One stored row as an export reads it; the views are valid during the callback only.
struct StoredRowView {
    std::int64_t keywordId = 0;
    int page = 0;
    int position = 0;  // 1-based on its page
    std::string_view title;
    std::string_view landingUrl;
    std::string_view domain;
    std::int64_t firstSeen = 0;  // Unix seconds
};

// The results of harvests in one SQLite file: the keywords with their progress, every row with
// the page and position it came from, and the runs.
//
// Texts: keywords, titles, addresses, domains, next-page URLs and causes are stored as UTF-8
// TEXT, so that sqlite3 and other tools read a harvest; reading gives back the system's text
// (GB18030) byte for byte. A text that would not convert back so (bytes a page sent that are no
// GB18030) is kept as a BLOB of its bytes instead. Seen results are UTF-8 as the page reader
// makes them. A run's profile and settings are TEXT in UTF-8.
//
// The file is in WAL mode with foreign keys on. Opening for writing takes an exclusive lock on
// the file itself (see DatabaseFileUse), so a second writer, in another process or in this
// one, under the same name or another (a hard or symbolic link), is refused with an error
// naming the path the first opened it by; opening for reading takes no lock and reads a
// consistent snapshot even while a harvest writes. Every method throws StoreError with a message
// naming the file; a failed write leaves everything committed before as it was.
//
// One object is used by one thread at a time.
class ResultsDatabase {
  public:
    // Opens or creates file, upgrades an older schema, refuses a newer one, a read-only file,
    // a file that is not SQLite or another program's SQLite file.
    static ResultsDatabase openForWriting(const std::filesystem::path& file,
                                          Durability durability = Durability::kSurvivesPowerLoss);
    // Opens an existing database without changing it (exports); refuses what openForWriting
    // refuses, except that a read-only file is fine and an older schema whose rows it can read
    // is read as it stands. Needs no lock and writes nothing: a database in a folder that takes
    // no new file (read-only rights or mount) with no write-ahead log beside it is read as it
    // stands. seenKeys needs the current schema.
    static ResultsDatabase openForReading(const std::filesystem::path& file);

    ResultsDatabase(ResultsDatabase&&) noexcept;
    ResultsDatabase& operator=(ResultsDatabase&&) noexcept;
    ~ResultsDatabase();

    const std::filesystem::path& file() const;

    // Records a run's start; settingsUtf8 must hold no credentials. Returns the run's id.
    std::int64_t beginRun(std::string_view profile, std::string_view settingsUtf8);
    void endRun(std::int64_t runId);

    // Records what the identities of run runId have done so far, in one transaction: the
    // counts are the run's totals, so an identity already recorded for the run has its row
    // rewritten and a new one is added. Each name is stored through WithoutCredentials. A state
    // other than "ready", "cooling" or "dead", or a run not stored, is refused whole.
    void recordIdentities(std::int64_t runId, std::span<const IdentityCount> identities);
    // The identities of the latest run that recorded any, in the order first recorded, with
    // that run's counts and last state. Not summed over runs: each run has its own pool, and a
    // sum would mix one run's states with another's counts. Empty when no run recorded any, or
    // in a database of a schema before identities (read as it stands).
    std::vector<IdentityCount> identities();

    // The ids of keywords, in the same order; keywords already stored keep their id, state and
    // progress, new ones start pending. One transaction.
    std::vector<std::int64_t> addKeywords(std::span<const text::Text> keywords);

    // Every keyword not done (pending, running, blocked, failed), in the order they were added.
    std::vector<StoredKeyword> keywordsToResume();
    // Every keyword, in the order they were added.
    std::vector<StoredKeyword> keywords();

    // Stores one result page of a keyword: its rows at positions 1..n, and the keyword's
    // progress (pages done, the next page's URL, state). All of it in one transaction: after a
    // crash the page is either complete with its progress or absent with the progress before
    // it. A page already stored is refused. seenKeys are added to what the keyword has seen.
    void commitPage(std::int64_t keywordId, int pageNumber, std::span<const run::ResultRow> rows,
                    std::string_view nextPageUrl, int pagesDone,
                    KeywordState stateAfter = KeywordState::kRunning,
                    std::span<const std::string> seenKeys = {});

    // Every key the pages of a keyword stored as seen, in no particular order.
    std::vector<std::string> seenKeys(std::int64_t keywordId);

    // Sets a keyword's state; a non-empty cause is recorded with the time.
    void setKeywordState(std::int64_t keywordId, KeywordState state, std::string_view cause = {});

    // Every keyword with its rows and domains counted, in the order they were added, as one
    // snapshot.
    std::vector<KeywordSummary> summaries();
    // Distinct domains over every row, empty ones not counted.
    std::int64_t distinctDomains();
    // The page count the last run asked for each keyword; nullopt without runs or without one
    // recorded.
    std::optional<int> lastPagesAsked();

    // Calls visit for every row, or only those of one keyword, in the order keywords were
    // added, then page, then position. One read transaction: a concurrent writer's pages
    // appear whole or not at all.
    void forEachRow(std::optional<std::string_view> keyword,
                    const std::function<void(const StoredRowView&)>& visit);
    // How many rows forEachRow would visit without a filter.
    std::int64_t rowCount();

  private:
    struct Impl;
    explicit ResultsDatabase(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavrinel::store
