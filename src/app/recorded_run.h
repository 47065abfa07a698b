#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "frontend/run_presenter.h"
#include "run/configuration.h"
#include "run/keyword_run.h"
#include "run/run_observer.h"
#include "run/run_request.h"
#include "store/pg_results_store.h"
#include "store/results_database.h"

namespace tavrinel::app {

// The results database the window's runs record into, shared with their threads: an SQLite
// file, or a PostgreSQL server the window shares with other harvesters as one more worker of
// its queue.
struct WindowDatabase {
    WindowDatabase(std::unique_ptr<store::ResultsStore> opened, std::string opening)
        : store(std::move(opened)), where(std::move(opening)) {}
    explicit WindowDatabase(store::ResultsDatabase opened)
        : store(std::make_unique<store::ResultsDatabase>(std::move(opened))),
          where(file().string()) {}

    // Opens the file or the server where names.
    static std::shared_ptr<WindowDatabase> Open(const std::string& where,
                                                store::Durability durability,
                                                store::ServerWait wait = {});

    // The SQLite database; null for a server.
    store::ResultsDatabase* sqlite() const {
        return dynamic_cast<store::ResultsDatabase*>(store.get());
    }
    // The SQLite file; empty for a server.
    std::filesystem::path file() const {
        return sqlite() != nullptr ? sqlite()->file() : std::filesystem::path();
    }
    // The queue of a shared database; null for a file.
    store::SharedQueue* queue() const { return store->sharedQueue(); }

    // Held around every use of the database: keywords that run at once keep their pages one at
    // a time on its one connection.
    std::mutex inUse;
    std::unique_ptr<store::ResultsStore> store;
    // As given: a server's URL keeps its password here, for the connections of exports; shown,
    // it is store->name().
    std::string where;
};

// A window's run's settings as the runs table keeps them (UTF-8, no credentials).
std::string RecordedSettings(const run::CollectionSettings& settings, const text::Text& pageCount);

// Runs the window's keyword with every finished page recorded into the database, as a harvest
// on the command line records it. A keyword the database holds unfinished goes on from its
// next page; one it holds done is not asked again, and a message says where its rows are. A
// store error ends the run with a message naming it. On the run's worker thread.
// The run's events go to observer; display shows what ends it before the loop was reached.
// pageCountText is the page count as typed, for the runs table; ports, what the run is lent
// besides the database (an identity and its pacer, when keywords run at once).
enum class RecordedEnd {
    kRan,           // the page loop ran; the observer heard its end
    kAlreadyDone,   // the database holds the keyword done: nothing was asked
    kCannotResume,  // the database holds it unfinished in a way it cannot go on from
    kStoreFailed,   // the database could not be read or written
};
RecordedEnd RunRecorded(WindowDatabase& shared, frontend::RunDisplay& display,
                        run::RunObserver& observer, const run::CollectionSettings& settings,
                        run::RunRequest request, const text::Text& pageCountText,
                        run::StopToken stop, run::RunPorts ports = {});

}  // namespace tavrinel::app
