// The shared store's speed on a PostgreSQL server: pages of ten rows committed per second by one
// and by four workers with the latency of each commit, and the time to claim a keyword while
// eight workers contend for the queue. Usage: tavrinel_pg_store_bench URL (an empty database;
// bench/pg-store starts a throwaway server and gives one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "store/pg_results_store.h"
#include "store/store_error.h"

namespace {

using namespace tavrinel;
using Clock = std::chrono::steady_clock;

// Builds the ten rows of one page with distinct domains, numbered page*10+i, so page 3 gives
// site30.cn to site39.cn. Every worker passes the same page numbers, so workers write equal rows
// under different keywords.
std::vector<run::ResultRow> PageRows(int page) {
    std::vector<run::ResultRow> rows(10);
    for (int i = 0; i < 10; ++i) {
        rows[static_cast<std::size_t>(i)].title =
            "\xb1\xea\xcc\xe2 result " + std::to_string(page) + "/" + std::to_string(i);
        rows[static_cast<std::size_t>(i)].domain = "site" + std::to_string(page * 10 + i) + ".cn";
        rows[static_cast<std::size_t>(i)].landingUrl =
            "http://" + rows[static_cast<std::size_t>(i)].domain + "/page";
    }
    return rows;
}

// Takes the values by copy, so sorting leaves the caller's vector alone. The index is
// share*(size-1) truncated: with 2000 values and share 0.95 it is 1899, and share 1.0 picks the
// largest value. An empty vector gives 0.
double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

// Each worker thread opens its own store and adds its own keyword. It claims one keyword and
// commits pagesEach pages to it, timing each commitPage call alone. The wall time covers
// everything from thread start to the last join, including open and claim, so pages/s also counts
// that setup.
void Commits(const std::string& url, int workers, int pagesEach, int round) {
    // One latency vector per worker, indexed by w, so threads append without a lock.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(workers));
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        // Captures url, latencies, pagesEach and round by reference; they stay alive because every
        // thread is joined before Commits returns.
        threads.emplace_back([&, w] {
            auto store = store::PgResultsStore::open(url, true);
            // Worker numbers are round*100+w, so round 2's worker 3 is 203 and never repeats round
            // 1's numbers.
            store->setWorker("bench", round * 100 + w);
            store->addKeywords(std::vector<text::Text>{"commit " + std::to_string(round) + "/" +
                                                       std::to_string(w)});
            // Whichever keyword the queue hands out: the workers add theirs at once.
            const std::optional<store::StoredKeyword> claimed = store->claimNext(false, {});
            // A worker that gets no keyword records no latencies and does not retire, so its pages
            // are missing from the printed count.
            if (!claimed) {
                return;
            }
            const std::int64_t id = claimed->id;
            std::vector<double>& mine = latencies[static_cast<std::size_t>(w)];
            for (int page = 1; page <= pagesEach; ++page) {
                const std::vector<run::ResultRow> rows = PageRows(page);
                const std::vector<std::string> seen = {"seen" + std::to_string(page)};
                const Clock::time_point before = Clock::now();
                // The next link grows ten per page, so page 3 sends "/s?pn=30"; the keyword stays
                // running until every page is in.
                store->commitPage(id, page, rows, "/s?pn=" + std::to_string(page * 10), page,
                                  store::KeywordState::kRunning, seen);
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            }
            // The keyword is marked done only after its last page.
            store->setKeywordState(id, store::KeywordState::kDone);
            store->retire();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const std::vector<double>& each : latencies) {
        all.insert(all.end(), each.begin(), each.end());
    }
    // The page count comes from the recorded latencies, so it is 2000 for one worker and 4000 for
    // four when every claim succeeds.
    std::printf(
        "commit, %d worker%s: %zu pages of 10 rows in %.2f s = %.0f pages/s; "
        "per commit p50 %.3f ms, p95 %.3f ms, p99 %.3f ms\n",
        workers, workers == 1 ? "" : "s", all.size(), seconds,
        static_cast<double>(all.size()) / seconds, Percentile(all, 0.50), Percentile(all, 0.95),
        Percentile(all, 0.99));
}

// The keywords are added through a store that is closed at the end of the inner scope, before any
// claimer starts.
void Claims(const std::string& url, int workers, int keywords) {
    {
        auto store = store::PgResultsStore::open(url, true);
        std::vector<text::Text> list;
        for (int i = 0; i < keywords; ++i) {
            list.push_back("claim " + std::to_string(i));
        }
        store->addKeywords(list);
    }
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(workers));
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            auto store = store::PgResultsStore::open(url, true);
            store->setWorker("claimer", w);
            // Each worker claims and finishes keywords until claimNext comes back empty. That
            // final empty claim is timed as well, so 8 workers over 2000 keywords give 2008
            // samples.
            for (;;) {
                const Clock::time_point before = Clock::now();
                const std::optional<store::StoredKeyword> claimed = store->claimNext(false, {});
                latencies[static_cast<std::size_t>(w)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
                if (!claimed) {
                    break;
                }
                // Marking the keyword done before the next claim keeps each worker holding at most
                // one keyword.
                store->setKeywordState(claimed->id, store::KeywordState::kDone);
            }
            store->retire();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<double> all;
    for (const std::vector<double>& each : latencies) {
        all.insert(all.end(), each.begin(), each.end());
    }
    std::printf(
        "claim, %d workers contending for %d keywords: p50 %.3f ms, p95 %.3f ms, "
        "max %.3f ms\n",
        workers, keywords, Percentile(all, 0.50), Percentile(all, 0.95), Percentile(all, 1.0));
}

}  // namespace

// Exits with 2 on wrong arguments and 6 on a StoreError; other exceptions are not caught here.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s postgresql://…\n", argv[0]);
        return 2;
    }
    try {
        // Each round uses its own keyword texts and worker numbers, so both rounds can share one
        // database.
        Commits(argv[1], 1, 2000, 1);
        Commits(argv[1], 4, 1000, 2);
        Claims(argv[1], 8, 2000);
    } catch (const tavrinel::store::StoreError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 6;
    }
    return 0;
}
