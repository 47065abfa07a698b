#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "run/clock.h"
#include "store/results_store.h"
#include "store/store_error.h"

namespace tavrinel::store {

// Whether where names a PostgreSQL database rather than a file: a "postgresql://" or
// "postgres://" URL, or a libpq "key=value" string after "postgresql:".
bool IsPostgresAddress(std::string_view where);

// What a worker does when the server goes away: it asks again with back-off for up to wait,
// then gives up. notice is told once per loss, in UTF-8.
struct ServerWait {
    std::chrono::milliseconds wait{std::chrono::seconds(120)};
    run::Clock* clock = nullptr;  // null: the steady clock
    const std::atomic<bool>* interrupt = nullptr;
    std::function<void(const std::string&)> notice;
};

// A results store on a PostgreSQL server that several harvests, on this machine or others,
// share: each page's rows, seen results and progress in one statement (one transaction), the
// keyword queue with leases, and the turns of identities several workers use.
//
// Texts of the engine (keywords, titles, addresses, domains, causes) are bytea columns of the
// system's bytes, so that what a page sent comes back byte for byte; psql reads them with
// convert_from(title, 'GB18030').
//
// A lost connection is asked again with back-off for as long as ServerWait allows, then the
// call throws StoreError; after that every call throws at once. A statement cut by the loss is
// asked again on the new connection, and a page that did reach the server is not stored twice.
class PgResultsStore final : public ResultsStore, public SharedQueue {
  public:
    // Connects and upgrades or creates the schema (forWriting), or reads it as it stands.
    // Refuses an unreachable server, a database of a newer schema or of another program, and
    // (for reading) one that holds no harvest, with a StoreError naming the database without its
    // password.
    static std::unique_ptr<PgResultsStore> open(std::string_view where, bool forWriting,
                                                ServerWait wait = {});

    ~PgResultsStore() override;
    PgResultsStore(const PgResultsStore&) = delete;
    PgResultsStore& operator=(const PgResultsStore&) = delete;

    std::string name() const override;

    std::int64_t beginRun(std::string_view profile, std::string_view settingsUtf8) override;
    void endRun(std::int64_t runId) override;
    void recordIdentities(std::int64_t runId, std::span<const IdentityCount> identities) override;
    std::vector<IdentityCount> identities() override;
    std::vector<std::int64_t> addKeywords(std::span<const text::Text> keywords) override;
    std::vector<StoredKeyword> keywordsToResume() override;
    std::vector<StoredKeyword> keywords() override;
    // Once a worker is named, a page of a keyword this worker no longer holds is refused with
    // ClaimLost, and nothing of it is stored.
    void commitPage(std::int64_t keywordId, int pageNumber, std::span<const run::ResultRow> rows,
                    std::string_view nextPageUrl, int pagesDone,
                    KeywordState stateAfter = KeywordState::kRunning,
                    std::span<const std::string> seenKeys = {}) override;
    std::vector<std::string> seenKeys(std::int64_t keywordId) override;
    // A state that ends the keyword (done, blocked, failed) also gives its claim back.
    void setKeywordState(std::int64_t keywordId, KeywordState state,
                         std::string_view cause = {}) override;
    std::vector<KeywordSummary> summaries() override;
    std::int64_t distinctDomains() override;
    std::optional<int> lastPagesAsked() override;
    void forEachRow(std::optional<std::string_view> keyword,
                    const std::function<void(const StoredRowView&)>& visit) override;
    std::int64_t rowCount() override;
    SharedQueue* sharedQueue() override { return this; }

    void setWorker(std::string_view host, std::int64_t process) override;
    std::string workerName() const override;
    std::optional<StoredKeyword> claimNext(bool withEnded,
                                           std::span<const std::int64_t> passOver) override;
    bool othersHoldKeywords() override;
    void renewClaims() override;
    void release(std::int64_t keywordId) override;
    bool holds(std::int64_t keywordId) override;
    bool verificationMet(std::int64_t keywordId, int retries) override;
    void retire() override;
    std::chrono::milliseconds bookTurn(std::string_view identity,
                                       std::chrono::milliseconds gap) override;
    void coolDown(std::string_view identity, std::chrono::milliseconds length) override;
    std::vector<WorkerSummary> workers() override;
    std::vector<SharedIdentitySummary> sharedIdentities() override;

    // Stores a keyword with its progress and state as another database had them, and its rows
    // and seen results, in one transaction; a keyword already here keeps what it has when it got
    // as far or further. Returns whether the keyword was taken.
    bool mergeKeyword(const StoredKeyword& keyword, std::span<const StoredRowView> rows,
                      std::span<const std::string> seenKeys);

    struct Impl;

  private:
    explicit PgResultsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A page refused because another worker has taken its keyword over.
class ClaimLost : public StoreError {
  public:
    using StoreError::StoreError;
};

}  // namespace tavrinel::store
