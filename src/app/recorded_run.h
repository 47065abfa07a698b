#pragma once

#include "collect/collection_run.h"
#include "collect/configuration.h"
#include "collect/run_controls.h"
#include "store/results_database.h"

namespace tavrinel::app {

// Runs the window's keyword with every finished page recorded into database, as a harvest on
// the command line records it. A keyword the database holds unfinished goes on from its next
// page; one it holds done is not asked again, and a message says where its rows are. A store
// error ends the run with a message naming it. On the run's worker thread; the run activity
// keeps two runs from using the database at once.
void RunRecorded(collect::CollectionRun& run, store::ResultsDatabase& database,
                 collect::RunControls& controls, const collect::CollectionSettings& settings);

}  // namespace tavrinel::app
