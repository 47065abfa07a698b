// The shared results store on a real PostgreSQL server: what a harvest keeps, the keyword queue
// several workers claim from, the turns of shared identities, and the server going away.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run/clock.h"
#include "store/open_store.h"
#include "store/pg_results_store.h"
#include "store/store_error.h"
#include "support/pg_test_server.h"

namespace tavrinel::store {
namespace {

using test_support::PgDatabaseTest;
using test_support::PgQueryOne;

std::unique_ptr<PgResultsStore> Open(const std::string& url, ServerWait wait = {}) {
    return PgResultsStore::open(url, true, std::move(wait));
}

std::unique_ptr<PgResultsStore> Worker(const std::string& url, std::int64_t process) {
    std::unique_ptr<PgResultsStore> store = Open(url);
    store->setWorker("host", process);
    return store;
}

std::vector<run::ResultRow> Rows(std::initializer_list<const char*> domains) {
    std::vector<run::ResultRow> rows;
    for (const char* domain : domains) {
        run::ResultRow& row = rows.emplace_back();
        // "标题" in GB18030, then a byte that is no GB18030 sequence: kept as sent.
        row.title = std::string("\xb1\xea\xcc\xe2 \x80", 6) + domain;
        row.landingUrl = std::string("http://") + domain + "/";
        row.domain = domain;
    }
    return rows;
}

using PgResultsStoreTest = PgDatabaseTest;

TEST_F(PgResultsStoreTest, KeepsPagesRowsSeenResultsAndRunsByteForByte) {
    auto store = Open(dbUrl());
    const text::Text keyword = "\xc4\xe3\xba\xc3";  // "你好" in GB18030
    const std::vector<std::int64_t> ids = store->addKeywords(std::vector<text::Text>{keyword, "b"});
    ASSERT_EQ(ids.size(), 2U);
    EXPECT_EQ(store->addKeywords(std::vector<text::Text>{"b", keyword}),
              (std::vector<std::int64_t>{ids[1], ids[0]}));

    const std::int64_t run = store->beginRun("current", "pages=7\ndelay=2-5");
    store->commitPage(ids[0], 1, Rows({"a.cn", "b.cn"}), "/s?pn=10", 1, KeywordState::kRunning,
                      std::vector<std::string>{"k1", "k,\"2"});
    store->commitPage(ids[0], 2, Rows({"b.cn", ""}), "", 2, KeywordState::kDone);
    EXPECT_THROW(store->commitPage(ids[0], 2, Rows({"c.cn"}), "", 2), StoreError)
        << "a page already stored";
    store->recordIdentities(
        run, std::vector<IdentityCount>{{"http://user:secret@proxy:8080", 5, 1, 0, "cooling"},
                                        {"direct", 3, 0, 0, "ready"}});
    store->endRun(run);

    const std::vector<StoredKeyword> keywords = store->keywords();
    ASSERT_EQ(keywords.size(), 2U);
    EXPECT_EQ(keywords[0].text, keyword);
    EXPECT_EQ(keywords[0].state, KeywordState::kDone);
    EXPECT_EQ(keywords[0].pagesDone, 2);
    EXPECT_EQ(store->keywordsToResume().size(), 1U);

    std::vector<std::string> seen = store->seenKeys(ids[0]);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"k,\"2", "k1"}));

    std::vector<std::string> read;
    store->forEachRow(std::nullopt, [&](const StoredRowView& row) {
        read.push_back(std::to_string(row.page) + "/" + std::to_string(row.position) + " " +
                       std::string(row.title));
    });
    EXPECT_EQ(read, (std::vector<std::string>{
                        "1/1 " + Rows({"a.cn"})[0].title, "1/2 " + Rows({"b.cn"})[0].title,
                        "2/1 " + Rows({"b.cn"})[0].title, "2/2 " + Rows({""})[0].title}));
    std::size_t ofB = 0;
    store->forEachRow(std::string_view("b"), [&](const StoredRowView&) { ++ofB; });
    EXPECT_EQ(ofB, 0U);

    EXPECT_EQ(store->rowCount(), 4);
    EXPECT_EQ(store->distinctDomains(), 2);
    EXPECT_EQ(store->lastPagesAsked(), 7);
    const std::vector<KeywordSummary> summaries = store->summaries();
    EXPECT_EQ(summaries[0].rows, 4);
    EXPECT_EQ(summaries[0].domains, 2);
    const std::vector<IdentityCount> identities = store->identities();
    ASSERT_EQ(identities.size(), 2U);
    EXPECT_EQ(identities[0].identity, "http://***:***@proxy:8080");
    EXPECT_EQ(PgQueryOne(dbUrl(),
                         "SELECT count(*) FROM identity_counts "
                         "WHERE identity LIKE '%secret%'"),
              "0");

    // Read by another connection, as an export would.
    auto reader = PgResultsStore::open(dbUrl(), false);
    EXPECT_EQ(reader->rowCount(), 4);
}

TEST_F(PgResultsStoreTest, RefusesWhatItCannotUseNamingTheDatabaseButNeverThePassword) {
    // The server trusts loopback: a password in the URL is there only to be kept out of sight.
    const auto withPassword = [](std::string url) {
        return url.replace(url.find("tavrinel@"), 9, "tavrinel:s3cret@");
    };
    const std::string fresh = "fresh database";
    struct Case {
        const char* what;
        std::string prepare;  // SQL run first
        std::string where;
        bool forWriting;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"another program's", "CREATE TABLE orders (id int)", fresh, true, "another program"},
        {"newer schema",
         "CREATE TABLE tavrinel_schema (version integer); INSERT INTO tavrinel_schema VALUES (99)",
         fresh, true, "newer Tavrinel"},
        {"nothing to read", "", fresh, false, "holds no Tavrinel harvest"},
        {"unreachable", "", "postgresql://tavrinel:s3cret@127.0.0.1:1/none", true,
         "Cannot connect to the database postgresql://tavrinel@127.0.0.1:1/none"},
        {"bad scheme", "", "mysql://tavrinel:s3cret@127.0.0.1/db", true, "not a database"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        test_support::PgTestDatabase database;
        const std::string where = each.where == fresh ? withPassword(database.url()) : each.where;
        if (!each.prepare.empty()) {
            PgQueryOne(database.url(), each.prepare);
        }
        try {
            if (each.forWriting) {
                OpenStoreForWriting(where);
            } else {
                OpenStoreForReading(where);
            }
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(each.says), std::string::npos) << message;
            EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
        }
        if (!each.prepare.empty()) {
            EXPECT_EQ(PgQueryOne(database.url(), "SELECT to_regclass('keywords') IS NULL"), "t")
                << "left unchanged";
        }
    }
}

TEST_F(PgResultsStoreTest, AKeywordIsClaimedByOneWorkerAndFreedWhenItsWorkerIsGone) {
    auto a = Worker(dbUrl(), 1);
    auto b = Worker(dbUrl(), 2);
    const std::vector<std::int64_t> ids = a->addKeywords(std::vector<text::Text>{"k1", "k2"});

    const std::optional<StoredKeyword> first = a->claimNext(false, {});
    const std::optional<StoredKeyword> second = b->claimNext(false, {});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, ids[0]);
    EXPECT_EQ(second->id, ids[1]);
    EXPECT_FALSE(a->claimNext(false, {})) << "both are held";
    EXPECT_TRUE(a->othersHoldKeywords());

    a->commitPage(ids[0], 1, Rows({"a.cn"}), "/next", 1);
    EXPECT_THROW(b->commitPage(ids[0], 2, Rows({"b.cn"}), "/next", 2), ClaimLost);
    EXPECT_EQ(a->rowCount(), 1) << "nothing of the refused page";

    // A worker killed: its connection ends, and with it its claim, long before its lease.
    // The server lets the lock go as soon as it sees the connection end, a moment later.
    a.reset();
    std::optional<StoredKeyword> takenOver;
    for (int i = 0; i < 100 && !takenOver; ++i) {
        takenOver = b->claimNext(false, {});
        if (!takenOver) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(takenOver);
    EXPECT_EQ(takenOver->id, ids[0]);
    EXPECT_EQ(takenOver->pagesDone, 1);
    EXPECT_EQ(takenOver->nextPageUrl, "/next");
    b->commitPage(ids[0], 2, Rows({"b.cn"}), "", 2, KeywordState::kDone);
    EXPECT_EQ(b->rowCount(), 2);
}

TEST_F(PgResultsStoreTest, VerificationsCountAcrossWorkersAndTheFailedWorkerTakesOthersFirst) {
    auto a = Worker(dbUrl(), 1);
    auto b = Worker(dbUrl(), 2);
    const std::vector<std::int64_t> ids = a->addKeywords(std::vector<text::Text>{"k1", "k2"});
    constexpr int kRetries = 1;

    ASSERT_EQ(a->claimNext(false, {})->id, ids[0]);
    EXPECT_FALSE(a->verificationMet(ids[0], kRetries)) << "handed on, not blocked";
    EXPECT_EQ(a->claimNext(false, {})->id, ids[1]) << "a worker that failed takes others first";
    ASSERT_EQ(b->claimNext(false, {})->id, ids[0]);
    EXPECT_TRUE(b->verificationMet(ids[0], kRetries)) << "retries+1 verifications on two workers";
    EXPECT_FALSE(b->claimNext(false, {})) << "blocked is not claimed without --resume";
    EXPECT_EQ(a->keywords()[0].state, KeywordState::kBlocked);
    EXPECT_FALSE(b->claimNext(true, {})) << "blocked in this run: not taken round and round";

    // A later --resume takes it again, counting from nothing.
    auto later = Worker(dbUrl(), 3);
    const std::optional<StoredKeyword> resumed = later->claimNext(true, {});
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->id, ids[0]);
    EXPECT_FALSE(later->verificationMet(ids[0], kRetries));
}

TEST_F(PgResultsStoreTest, TurnsOfASharedIdentityAreBookedAGapApartAcrossWorkers) {
    auto a = Worker(dbUrl(), 1);
    auto b = Worker(dbUrl(), 2);
    using std::chrono::milliseconds;
    const std::string proxy = "http://user:pw@proxy:8080";
    EXPECT_EQ(a->bookTurn(proxy, milliseconds(10000)), milliseconds(0));
    const milliseconds second = b->bookTurn(proxy, milliseconds(10000));
    EXPECT_GT(second, milliseconds(9000));
    EXPECT_LE(second, milliseconds(10000));
    const milliseconds third = a->bookTurn(proxy, milliseconds(10000));
    EXPECT_GT(third, milliseconds(19000));
    EXPECT_EQ(a->bookTurn("http://other:1", milliseconds(10000)), milliseconds(0));

    b->coolDown("http://other:1", milliseconds(60000));
    EXPECT_GT(a->bookTurn("http://other:1", milliseconds(1000)), milliseconds(59000));
    const std::vector<SharedIdentitySummary> shared = a->sharedIdentities();
    ASSERT_EQ(shared.size(), 2U);
    EXPECT_EQ(shared[0].identity, "http://***:***@proxy:8080") << "no password kept";
    EXPECT_GT(shared[0].nextTurnMs, 19000);
    EXPECT_EQ(shared[1].identity, "http://other:1");
    EXPECT_GT(shared[1].coolingForMs, 59000);
}

TEST_F(PgResultsStoreTest, WorkersShowTheirKeywordsUntilTheyRetire) {
    auto a = Worker(dbUrl(), 41);
    a->addKeywords(std::vector<text::Text>{"k1"});
    ASSERT_TRUE(a->claimNext(false, {}));
    const std::vector<WorkerSummary> workers = a->workers();
    ASSERT_EQ(workers.size(), 1U);
    EXPECT_EQ(workers[0].name, "host:41");
    EXPECT_EQ(workers[0].keyword, "k1");
    a->retire();
    EXPECT_TRUE(a->workers().empty());
    auto b = Worker(dbUrl(), 42);
    EXPECT_TRUE(b->claimNext(false, {})) << "a retired worker's claim is given back";
}

// The server restarted or gone: these run alone (see tests/pg/CMakeLists.txt).
using PgStoreOutage = PgDatabaseTest;

TEST_F(PgStoreOutage, AWorkerReconnectsAfterARestartAndGoesOnWithItsClaim) {
    std::vector<std::string> notices;
    ServerWait wait;
    wait.wait = std::chrono::seconds(30);
    wait.notice = [&](const std::string& notice) { notices.push_back(notice); };
    auto store = Open(dbUrl(), wait);
    store->setWorker("host", 7);
    const std::int64_t id = store->addKeywords(std::vector<text::Text>{"k"})[0];
    ASSERT_TRUE(store->claimNext(false, {}));
    store->commitPage(id, 1, Rows({"a.cn"}), "/next", 1);

    test_support::RestartPgServer();
    store->commitPage(id, 2, Rows({"b.cn"}), "", 2, KeywordState::kDone);
    EXPECT_EQ(store->rowCount(), 2);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_NE(notices[0].find("trying again for up to 30 s"), std::string::npos) << notices[0];
}

TEST_F(PgStoreOutage, AWorkerGivesUpAfterItsWaitAndThenFailsAtOnce) {
    run::ManualClock clock;
    ServerWait wait;
    wait.wait = std::chrono::seconds(120);
    wait.clock = &clock;
    auto store = Open(dbUrl(), wait);
    const std::int64_t id = store->addKeywords(std::vector<text::Text>{"k"})[0];

    test_support::StopPgServer();
    try {
        store->commitPage(id, 1, Rows({"a.cn"}), "", 1);
        ADD_FAILURE() << "stored without a server";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("could not be reached for 120 s"),
                  std::string::npos)
            << error.what();
    }
    const std::vector<run::Clock::Duration> waits = clock.waits();
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front(), std::chrono::milliseconds(250));
    EXPECT_LE(*std::max_element(waits.begin(), waits.end()), std::chrono::seconds(8));

    test_support::StartPgServerAgain();
    EXPECT_THROW(store->rowCount(), StoreError) << "given up: no second wait";
    EXPECT_EQ(clock.waits().size(), waits.size());
}

}  // namespace
}  // namespace tavrinel::store
