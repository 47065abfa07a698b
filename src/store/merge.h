#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/results_store.h"

namespace tavrinel::store {

// What one database brought into another.
struct MergeCounts {
    std::int64_t keywords = 0;  // taken with their progress
    std::int64_t skipped = 0;   // already there with progress of their own
    std::int64_t rows = 0;
};

// Loads every keyword of source (its state and progress, rows and seen results) into the shared
// database at into, each keyword in one transaction. A keyword the target already has progress
// or rows for keeps what it has, so merging the same file twice adds nothing. Throws StoreError
// naming the database that failed; into must be a PostgreSQL address.
MergeCounts MergeInto(std::string_view into, ResultsStore& source);

}  // namespace tavrinel::store
