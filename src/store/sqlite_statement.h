#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "text/text_types.h"

namespace tavrinel::store {

// Throws StoreError for an SQLite result code, in words a user can act on, naming the
// database file (fileName, or the one db has open); doing says what was being done ("storing
// page 3").
[[noreturn]] void ThrowSqliteError(sqlite3* db, int code, std::string_view doing,
                                   std::string_view fileName = {});

// Runs statements that return no rows; throws StoreError on failure.
void Execute(sqlite3* db, const char* sql, std::string_view doing);

// One prepared statement, reused: start() resets it and clears its bindings, so a statement
// left half-stepped by an error is fine to use again.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& start();
    Statement& bindInteger(int index, std::int64_t value);
    // Bytes as a BLOB; the bytes must outlive the next step().
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bindText(int index, std::string_view utf8);
    // The system's text (GB18030) as the database keeps it: UTF-8 TEXT, which any SQLite tool
    // reads, when it converts back byte for byte; else its bytes as a BLOB, so nothing is lost.
    Statement& bindSystemText(int index, std::string_view text);
    Statement& bindNull(int index);

    // True while a row is available; false once the statement is done. Throws StoreError.
    bool step(std::string_view doing);

    std::int64_t integer(int column) const;
    // A BLOB or TEXT column's bytes, valid until the next step() or start().
    std::string_view bytes(int column) const;
    // A column bindSystemText wrote, as the system's text again (a BLOB as it is).
    text::Text systemText(int column) const;
    bool isNull(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    // UTF-8 bound until the next start(); a deque, so that no text moves while bound.
    std::deque<std::string> converted_;
};

// The system's text as the database keeps it: its UTF-8 when that converts back byte for byte.
std::optional<std::string> StoredUtf8(std::string_view text);

}  // namespace tavrinel::store
