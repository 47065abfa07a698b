#include "store/open_store.h"

#include "store/results_database.h"
#include "store/store_error.h"

namespace tavrinel::store {
namespace {

bool HasScheme(std::string_view where) {
    const std::size_t colon = where.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    for (const char c : where.substr(0, colon)) {
        const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!schemeChar) {
            return false;
        }
    }
    return true;
}

// A "scheme://" this program does not speak: never taken for a file of that name.
void RefuseOtherSchemes(std::string_view where) {
    if (!HasScheme(where)) {
        return;
    }
    throw StoreError("\"" + WithoutCredentials(where) +
                     "\" is not a database Tavrinel can use: give an SQLite file or a "
                     "postgresql:// URL.");
}

}  // namespace

bool NamesServer(std::string_view where) { return IsPostgresAddress(where) || HasScheme(where); }

std::unique_ptr<ResultsStore> OpenStoreForWriting(std::string_view where, Durability durability,
                                                  ServerWait wait) {
    if (IsPostgresAddress(where)) {
        return PgResultsStore::open(where, true, std::move(wait));
    }
    RefuseOtherSchemes(where);
    return std::make_unique<ResultsDatabase>(
        ResultsDatabase::openForWriting(std::filesystem::path(where), durability));
}

std::unique_ptr<ResultsStore> OpenStoreForReading(std::string_view where) {
    if (IsPostgresAddress(where)) {
        return PgResultsStore::open(where, false);
    }
    RefuseOtherSchemes(where);
    return std::make_unique<ResultsDatabase>(
        ResultsDatabase::openForReading(std::filesystem::path(where)));
}

}  // namespace tavrinel::store
