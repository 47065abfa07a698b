#pragma once

#include <memory>
#include <string_view>

#include "store/pg_results_store.h"
#include "store/results_store.h"

namespace tavrinel::store {

// Whether where names a database server ("scheme://…") rather than a file: a PostgreSQL
// address, or one of a scheme Tavrinel does not speak.
bool NamesServer(std::string_view where);

// Opens the results store where names: a PostgreSQL connection (see IsPostgresAddress) or an
// SQLite file. Another scheme ("mysql://…") is refused with a StoreError naming it, as is all
// that the two kinds refuse. durability applies to a file; wait to a server.
std::unique_ptr<ResultsStore> OpenStoreForWriting(std::string_view where,
                                                  Durability durability = Durability{},
                                                  ServerWait wait = {});
// For exports and a look at a harvest: writes nothing.
std::unique_ptr<ResultsStore> OpenStoreForReading(std::string_view where);

}  // namespace tavrinel::store
