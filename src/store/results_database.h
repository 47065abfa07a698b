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

#include "store/results_store.h"

namespace tavrinel::store {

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
class ResultsDatabase final : public ResultsStore {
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
    ~ResultsDatabase() override;

    const std::filesystem::path& file() const;
    std::string name() const override { return file().string(); }

    std::int64_t beginRun(std::string_view profile, std::string_view settingsUtf8) override;
    void endRun(std::int64_t runId) override;
    void recordIdentities(std::int64_t runId, std::span<const IdentityCount> identities) override;
    // Empty as well in a database of a schema before identities (read as it stands).
    std::vector<IdentityCount> identities() override;
    std::vector<std::int64_t> addKeywords(std::span<const text::Text> keywords) override;
    std::vector<StoredKeyword> keywordsToResume() override;
    std::vector<StoredKeyword> keywords() override;
    void commitPage(std::int64_t keywordId, int pageNumber, std::span<const run::ResultRow> rows,
                    std::string_view nextPageUrl, int pagesDone,
                    KeywordState stateAfter = KeywordState::kRunning,
                    std::span<const std::string> seenKeys = {}) override;
    // Needs the current schema.
    std::vector<std::string> seenKeys(std::int64_t keywordId) override;
    void setKeywordState(std::int64_t keywordId, KeywordState state,
                         std::string_view cause = {}) override;
    // Forgets what a keyword's pages gave (its rows and seen results) and sets it pending from
    // its first page, so that it is harvested again; one transaction.
    void clearKeyword(std::int64_t keywordId);
    std::vector<KeywordSummary> summaries() override;
    std::int64_t distinctDomains() override;
    std::optional<int> lastPagesAsked() override;
    void forEachRow(std::optional<std::string_view> keyword,
                    const std::function<void(const StoredRowView&)>& visit) override;
    std::int64_t rowCount() override;

  private:
    struct Impl;
    explicit ResultsDatabase(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavrinel::store
