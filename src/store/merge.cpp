#include "store/merge.h"

#include <vector>

#include "store/pg_results_store.h"
#include "store/store_error.h"

namespace tavrinel::store {
namespace {

// A row whose texts outlive the read that gave them.
struct OwnedRow {
    StoredRowView view;
    std::string title;
    std::string landingUrl;
    std::string domain;
};

}  // namespace

MergeCounts MergeInto(std::string_view into, ResultsStore& source) {
    if (!IsPostgresAddress(into)) {
        throw StoreError("\"" + WithoutCredentials(into) +
                         "\" is not a shared database: merge loads harvests into a "
                         "postgresql:// database.");
    }
    std::unique_ptr<PgResultsStore> target = PgResultsStore::open(into, true);
    MergeCounts counts;
    for (const StoredKeyword& keyword : source.keywords()) {
        std::vector<OwnedRow> owned;
        source.forEachRow(std::string_view(keyword.text), [&](const StoredRowView& row) {
            OwnedRow& copy = owned.emplace_back();
            copy.view = row;
            copy.title = row.title;
            copy.landingUrl = row.landingUrl;
            copy.domain = row.domain;
        });
        std::vector<StoredRowView> rows;
        rows.reserve(owned.size());
        for (OwnedRow& row : owned) {
            row.view.title = row.title;
            row.view.landingUrl = row.landingUrl;
            row.view.domain = row.domain;
            rows.push_back(row.view);
        }
        if (target->mergeKeyword(keyword, rows, source.seenKeys(keyword.id))) {
            ++counts.keywords;
            counts.rows += static_cast<std::int64_t>(rows.size());
        } else {
            ++counts.skipped;
        }
    }
    return counts;
}

}  // namespace tavrinel::store
