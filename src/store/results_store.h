#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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
// The state a stored word names; kFailed for any other word.
KeywordState KeywordStateFromName(std::string_view name);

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

class SharedQueue;

// Where the results of harvests are kept: the keywords with their progress, every row with the
// page and position it came from, and the runs. A harvest sees this and nothing of the kind of
// database behind it (an SQLite file on this machine, or a PostgreSQL server many share).
//
// Every method throws StoreError with a message naming the database (never a password); a
// failed write leaves everything committed before as it was. One object is used by one thread
// at a time.
class ResultsStore {
  public:
    virtual ~ResultsStore() = default;

    // The database as messages name it: a file's path, or a server's URL without its password.
    virtual std::string name() const = 0;

    // Records a run's start; settingsUtf8 must hold no credentials. Returns the run's id.
    virtual std::int64_t beginRun(std::string_view profile, std::string_view settingsUtf8) = 0;
    virtual void endRun(std::int64_t runId) = 0;

    // Records what the identities of run runId have done so far, in one transaction: the
    // counts are the run's totals, so an identity already recorded for the run has its row
    // rewritten and a new one is added. Each name is stored through WithoutCredentials. A state
    // other than "ready", "cooling" or "dead", or a run not stored, is refused whole.
    virtual void recordIdentities(std::int64_t runId,
                                  std::span<const IdentityCount> identities) = 0;
    // The identities of the latest run that recorded any, in the order first recorded, with
    // that run's counts and last state. Not summed over runs: each run has its own pool, and a
    // sum would mix one run's states with another's counts.
    virtual std::vector<IdentityCount> identities() = 0;

    // The ids of keywords, in the same order; keywords already stored keep their id, state and
    // progress, new ones start pending. One transaction.
    virtual std::vector<std::int64_t> addKeywords(std::span<const text::Text> keywords) = 0;

    // Every keyword not done (pending, running, blocked, failed), in the order they were added.
    virtual std::vector<StoredKeyword> keywordsToResume() = 0;
    // Every keyword, in the order they were added.
    virtual std::vector<StoredKeyword> keywords() = 0;

    // Stores one result page of a keyword: its rows at positions 1..n, and the keyword's
    // progress (pages done, the next page's URL, state). All of it in one transaction: after a
    // crash the page is either complete with its progress or absent with the progress before
    // it. A page already stored is refused. seenKeys are added to what the keyword has seen.
    virtual void commitPage(std::int64_t keywordId, int pageNumber,
                            std::span<const run::ResultRow> rows, std::string_view nextPageUrl,
                            int pagesDone, KeywordState stateAfter = KeywordState::kRunning,
                            std::span<const std::string> seenKeys = {}) = 0;

    // Every key the pages of a keyword stored as seen, in no particular order.
    virtual std::vector<std::string> seenKeys(std::int64_t keywordId) = 0;

    // Sets a keyword's state; a non-empty cause is recorded with the time.
    virtual void setKeywordState(std::int64_t keywordId, KeywordState state,
                                 std::string_view cause = {}) = 0;

    // Every keyword with its rows and domains counted, in the order they were added, as one
    // snapshot.
    virtual std::vector<KeywordSummary> summaries() = 0;
    // Distinct domains over every row, empty ones not counted.
    virtual std::int64_t distinctDomains() = 0;
    // The page count the last run asked for each keyword; nullopt without runs or without one
    // recorded.
    virtual std::optional<int> lastPagesAsked() = 0;

    // Calls visit for every row, or only those of one keyword, in the order keywords were
    // added, then page, then position. One read transaction: a concurrent writer's pages
    // appear whole or not at all.
    virtual void forEachRow(std::optional<std::string_view> keyword,
                            const std::function<void(const StoredRowView&)>& visit) = 0;
    // How many rows forEachRow would visit without a filter.
    virtual std::int64_t rowCount() = 0;

    // The queue several workers share, where the database is shared; null for a database only
    // this process writes.
    virtual SharedQueue* sharedQueue() { return nullptr; }
};

// A harvest's worker as a shared database knows it.
struct WorkerSummary {
    std::string name;  // "host:process"
    std::string host;
    std::int64_t process = 0;
    text::Text keyword;      // empty: between keywords
    std::int64_t since = 0;  // Unix seconds: when it took the keyword (or started)
};

// An identity whose turns several workers book through the database.
struct SharedIdentitySummary {
    std::string identity;           // without credentials
    std::int64_t nextTurnMs = 0;    // from now until its next free turn; 0: free now
    std::int64_t coolingForMs = 0;  // from now until its cool-down ends; 0: not cooling
};

// The keyword queue of a database several workers, on this machine or others, harvest into.
// A worker claims one keyword at a time for itself; the claim is a lease the worker renews, so
// the keyword of a worker that died is claimed again once the lease runs out. Methods throw
// StoreError as ResultsStore's do.
class SharedQueue {
  public:
    virtual ~SharedQueue() = default;

    // Names this process as a worker (host, process id) and records it as alive.
    virtual void setWorker(std::string_view host, std::int64_t process) = 0;
    // This worker's name in the queue ("host:process").
    virtual std::string workerName() const = 0;

    // Claims the next keyword to work on, in the order they were added: pending ones and those
    // left unfinished; with withEnded also those that ended blocked or failed before this
    // worker started (so that a keyword ending again in this run is not taken round and round).
    // A keyword that met the verification on this worker comes after those that did not;
    // passOver are never claimed. nullopt when none is free.
    virtual std::optional<StoredKeyword> claimNext(bool withEnded,
                                                   std::span<const std::int64_t> passOver) = 0;
    // Whether another worker, alive, holds an unfinished keyword: it may yet come back.
    virtual bool othersHoldKeywords() = 0;
    // Renews the lease of every claim of this worker and its own sign of life.
    virtual void renewClaims() = 0;
    // Gives a keyword back without changing its progress (a stop).
    virtual void release(std::int64_t keywordId) = 0;
    // Whether this worker still holds its claim on the keyword.
    virtual bool holds(std::int64_t keywordId) = 0;
    // The keyword met the verification on this worker: counted, this worker noted, and the
    // claim given back so that a worker with other addresses takes it. Returns true when that
    // made retries+1 verifications and the keyword is now blocked.
    virtual bool verificationMet(std::int64_t keywordId, int retries) = 0;
    // Removes this worker and gives back every claim it still holds.
    virtual void retire() = 0;

    // Books the next turn of a shared identity, gap after the last one booked by any worker;
    // returns how long from now until this turn.
    virtual std::chrono::milliseconds bookTurn(std::string_view identity,
                                               std::chrono::milliseconds gap) = 0;
    // Sets an identity aside for every worker until at least length from now.
    virtual void coolDown(std::string_view identity, std::chrono::milliseconds length) = 0;

    virtual std::vector<WorkerSummary> workers() = 0;
    virtual std::vector<SharedIdentitySummary> sharedIdentities() = 0;
};

// The page count "pages=N" in a run's recorded settings; nullopt without one.
std::optional<int> PagesAskedIn(std::string_view settings);

}  // namespace tavrinel::store
