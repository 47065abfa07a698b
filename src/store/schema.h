#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace tavrinel::store {

// "Tavr": PRAGMA application_id of every results database, so that another program's SQLite
// file is never taken for one.
inline constexpr std::int32_t kApplicationId = 0x54617672;

// One step of the schema: the SQL that brings a database of version toVersion - 1 to toVersion.
// Steps are only ever appended; a released step is never edited, because databases written by
// it exist.
struct Migration {
    int toVersion;
    std::string_view sql;
    // Run after sql, in the same transaction: a step SQL alone cannot make.
    void (*code)(sqlite3* db) = nullptr;
};

// Every step from an empty file (version 0) to the current schema, in order.
std::span<const Migration> SchemaMigrations();

// The schema version this build writes: the last step's.
int CurrentSchemaVersion();

// The oldest schema that reading (exports) understands without an upgrade: the rows and
// keywords it reads have not changed since the first version.
inline constexpr int kOldestReadableSchema = 1;

// The first schema that records what each identity of a run did; older ones have none to show.
inline constexpr int kIdentityCountsSchema = 4;

// Brings db from its PRAGMA user_version to the last of steps, each step in its own
// transaction together with the version it sets, so a crash between steps leaves a database of
// one version or the next. Throws StoreError.
void ApplyMigrations(sqlite3* db, std::span<const Migration> steps);

}  // namespace tavrinel::store
