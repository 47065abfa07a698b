/*
 * Merges each source into the shared database in the order given and prints one count line per
 * source; the first store error is printed and ends the run, so sources after it are not merged,
 * while those before it stay merged.
 */
#include "cli/merge_command.h"

#include "cli/command_line.h"
#include "cli/row_format.h"
#include "store/merge.h"
#include "store/open_store.h"
#include "store/store_error.h"

namespace tavrinel::cli {

int RunMerge(const MergeOptions& options, std::ostream& out, std::ostream& err) {
    for (const std::string& source : options.sources) {
        try {
            const std::unique_ptr<store::ResultsStore> from = store::OpenStoreForReading(source);
            const store::MergeCounts counts = store::MergeInto(options.into, *from);
            out << from->name() << ": " << counts.keywords << " keywords with " << counts.rows
                << " rows merged";
            // The kept clause is added only when MergeInto reports skipped entries, e.g. 3 skipped
            // adds ", 3 kept as the shared database has them".
            if (counts.skipped > 0) {
                out << ", " << counts.skipped << " kept as the shared database has them";
            }
            out << '\n';
        } catch (const store::StoreError& error) {
            err << "tavrinel: " << TerminalSafeText(error.what()) << '\n';
            return kExitStoreFailed;
        }
    }
    return kExitOk;
}

}  // namespace tavrinel::cli
