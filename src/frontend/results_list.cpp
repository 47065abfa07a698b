/*
 * Writes a run's three content cells and only then calls rowFilled, so a list sees the row as
 * complete only after its last cell is set.
 */
#include "frontend/results_list.h"

namespace tavrinel::frontend {

void FillRow(ResultsList& list, int row, const run::ResultRow& filled) {
    list.setCell(row, run::kTitleColumn, filled.title);
    list.setCell(row, run::kLandingUrlColumn, filled.landingUrl);
    list.setCell(row, run::kDomainColumn, filled.domain);
    list.rowFilled(row);
}

}  // namespace tavrinel::frontend
