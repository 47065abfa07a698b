#include "cli/status.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/row_format.h"
#include "store/database_file_use.h"
#include "store/open_store.h"
#include "store/store_error.h"
#include "text/charset_converter.h"

namespace tavrinel::cli {
namespace {

std::string_view StateWord(store::KeywordState state, bool writerAtWork) {
    if (state == store::KeywordState::kRunning && !writerAtWork) {
        return "stopped";  // left running by a harvest that has ended: --resume goes on
    }
    return store::KeywordStateName(state);
}

// "2026-12-13 03:57:01" in local time, or "-" for no time.
std::string LocalTime(std::int64_t seconds) {
    if (seconds <= 0) {
        return "-";
    }
    const std::time_t time = seconds;
    std::tm parts{};
    char text[32];
    localtime_r(&time, &parts);
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) > 0 ? text : "-";
}

// "2026-12-13T03:57:01Z", or null for no time.
std::string JsonTime(std::int64_t seconds) {
    if (seconds <= 0) {
        return "null";
    }
    const std::time_t time = seconds;
    std::tm parts{};
    char text[32];
    gmtime_r(&time, &parts);
    return std::strftime(text, sizeof text, "\"%Y-%m-%dT%H:%M:%SZ\"", &parts) > 0 ? text : "null";
}

// "3/10", or "3" when the pages asked for are not known (asked below 0).
std::string Pages(std::int64_t done, std::int64_t asked) {
    return asked >= 0 ? std::to_string(done) + "/" + std::to_string(asked) : std::to_string(done);
}

// "in 2.5 s", or "now" for no time left.
std::string Seconds(std::int64_t milliseconds) {
    if (milliseconds <= 0) {
        return "now";
    }
    char text[32];
    std::snprintf(text, sizeof text, "in %.1f s", static_cast<double>(milliseconds) / 1000.0);
    return text;
}

}  // namespace

int RunStatus(const StatusOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<store::KeywordSummary> keywords;
    std::optional<int> asked;
    std::int64_t domains = 0;
    std::vector<store::IdentityCount> identities;
    std::vector<store::WorkerSummary> workers;
    std::vector<store::SharedIdentitySummary> shared;
    bool writerAtWork = false;
    try {
        const bool server = store::IsPostgresAddress(options.database);
        // Asked before the database is opened here, so the answer is another's writer.
        writerAtWork = !server && store::DatabaseFileUse::writerHolds(options.database);
        const std::unique_ptr<store::ResultsStore> database =
            store::OpenStoreForReading(options.database);
        keywords = database->summaries();
        asked = database->lastPagesAsked();
        domains = database->distinctDomains();
        identities = database->identities();
        if (store::SharedQueue* queue = database->sharedQueue()) {
            workers = queue->workers();
            shared = queue->sharedIdentities();
            // A keyword left running is at work while any worker is.
            writerAtWork = !workers.empty();
        }
    } catch (const store::StoreError& error) {
        err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
        return store::NamesServer(options.database) ? kExitStoreFailed : kExitUsage;
    }

    if (options.jsonLines) {
        for (const store::KeywordSummary& keyword : keywords) {
            out << "{\"keyword\":" << JsonString(text::SystemToUtf8(keyword.text))
                << ",\"state\":" << JsonString(StateWord(keyword.state, writerAtWork))
                << ",\"pages\":" << keyword.pagesDone
                << ",\"pages_asked\":" << (asked ? std::to_string(*asked) : "null")
                << ",\"rows\":" << keyword.rows << ",\"domains\":" << keyword.domains
                << ",\"last_change\":" << JsonTime(keyword.lastChange);
            if (!keyword.lastCause.empty()) {
                out << ",\"cause\":" << JsonString(text::SystemToUtf8(keyword.lastCause));
            }
            out << "}\n";
        }
        if (!identities.empty()) {
            out << "{\"identities\":[";
            const char* separator = "";
            for (const store::IdentityCount& identity : identities) {
                out << separator << "{\"identity\":" << JsonString(identity.identity)
                    << ",\"requests\":" << identity.requests
                    << ",\"verifications\":" << identity.verifications
                    << ",\"failures\":" << identity.failures
                    << ",\"state\":" << JsonString(identity.state) << '}';
                separator = ",";
            }
            out << "]}\n";
        }
        for (const store::WorkerSummary& worker : workers) {
            out << "{\"worker\":" << JsonString(worker.name)
                << ",\"host\":" << JsonString(worker.host) << ",\"process\":" << worker.process
                << ",\"keyword\":"
                << (worker.keyword.empty() ? std::string("null")
                                           : JsonString(text::SystemToUtf8(worker.keyword)))
                << ",\"since\":" << JsonTime(worker.since) << "}\n";
        }
        for (const store::SharedIdentitySummary& identity : shared) {
            out << "{\"shared_identity\":" << JsonString(identity.identity)
                << ",\"next_turn_ms\":" << identity.nextTurnMs
                << ",\"cooling_ms\":" << identity.coolingForMs << "}\n";
        }
        return kExitOk;
    }

    out << "keyword\tstate\tpages\trows\tdomains\tlast change\n";
    std::map<std::string_view, int> states;
    int pagesDone = 0;
    std::int64_t rows = 0;
    for (const store::KeywordSummary& keyword : keywords) {
        const std::string_view state = StateWord(keyword.state, writerAtWork);
        ++states[state];
        pagesDone += keyword.pagesDone;
        rows += keyword.rows;
        out << EscapeTsvCell(text::SystemToUtf8(keyword.text)) << '\t' << state
            << (keyword.lastCause.empty()
                    ? std::string()
                    : " (" + EscapeTsvCell(text::SystemToUtf8(keyword.lastCause)) + ")")
            << '\t' << Pages(keyword.pagesDone, asked.value_or(-1)) << '\t' << keyword.rows << '\t'
            << keyword.domains << '\t' << LocalTime(keyword.lastChange) << '\n';
    }
    out << "total\t" << keywords.size() << (keywords.size() == 1 ? " keyword" : " keywords");
    for (const auto& [state, count] : states) {
        out << ", " << count << ' ' << state;
    }
    const std::int64_t allAsked =
        asked ? std::int64_t{*asked} * static_cast<std::int64_t>(keywords.size()) : -1;
    out << '\t' << Pages(pagesDone, allAsked) << '\t' << rows << '\t' << domains << "\t-\n";
    if (!identities.empty()) {
        out << "\nidentity\trequests\tverifications\tfailures\tstate\n";
        for (const store::IdentityCount& identity : identities) {
            out << EscapeTsvCell(identity.identity) << '\t' << identity.requests << '\t'
                << identity.verifications << '\t' << identity.failures << '\t'
                << EscapeTsvCell(identity.state) << '\n';
        }
    }
    if (!workers.empty()) {
        out << "\nworker\thost\tprocess\tkeyword\tsince\n";
        for (const store::WorkerSummary& worker : workers) {
            out << EscapeTsvCell(worker.name) << '\t' << EscapeTsvCell(worker.host) << '\t'
                << worker.process << '\t'
                << (worker.keyword.empty() ? std::string("-")
                                           : EscapeTsvCell(text::SystemToUtf8(worker.keyword)))
                << '\t' << LocalTime(worker.since) << '\n';
        }
    }
    if (!shared.empty()) {
        out << "\nshared identity\tnext turn\tcooling\n";
        for (const store::SharedIdentitySummary& identity : shared) {
            out << EscapeTsvCell(identity.identity) << '\t' << Seconds(identity.nextTurnMs) << '\t'
                << Seconds(identity.coolingForMs) << '\n';
        }
    }
    return kExitOk;
}

}  // namespace tavrinel::cli
