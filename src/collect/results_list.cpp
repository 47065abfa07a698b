/*
 * Fills one result row's title, landing address and domain cells, then marks that row as filled.
 */
#include "collect/results_list.h"

namespace tavrinel::collect {

void FillRow(ResultsList& list, int row, const ResultRow& filled) {
    list.setCell(row, kTitleColumn, filled.title);
    list.setCell(row, kLandingUrlColumn, filled.landingUrl);
    list.setCell(row, kDomainColumn, filled.domain);
    // Marked only after all three cells are set, so whatever rowFilled sets off sees the complete
    // row.
    list.rowFilled(row);
}

}  // namespace tavrinel::collect
