#pragma once

#include <mutex>

#include "collect/collection_run.h"
#include "collect/configuration.h"
#include "collect/run_controls.h"
#include "store/results_database.h"

namespace tavrinel::app {

// The results database the window's runs record into, shared with their threads.
struct WindowDatabase {
    explicit WindowDatabase(store::ResultsDatabase opened) : database(std::move(opened)) {}

    // Held by a run from its first use of the database to its last: a run started while the
    // one before still ends its record waits for it.
    std::mutex inUse;
    store::ResultsDatabase database;
};

// Runs the window's keyword with every finished page recorded into the database, as a harvest
// on the command line records it. A keyword the database holds unfinished goes on from its
// next page; one it holds done is not asked again, and a message says where its rows are. A
// store error ends the run with a message naming it. On the run's worker thread.
void RunRecorded(collect::CollectionRun& run, WindowDatabase& shared,
                 collect::RunControls& controls, const collect::CollectionSettings& settings);

}  // namespace tavrinel::app
