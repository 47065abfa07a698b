/*
 * Turns SQLite result codes into StoreError messages a user can act on, runs plain SQL, and wraps
 * one prepared statement for reuse. Statement binds values with SQLITE_STATIC, so it keeps
 * converted texts in converted_ until start() clears them. The system's text (GB18030) is stored
 * as UTF-8 TEXT only when it converts back byte for byte, else as a BLOB; systemText reverses this
 * by the column's type. Every failing call ends in ThrowSqliteError, which never returns.
 */
#include "store/sqlite_statement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "store/store_error.h"
#include "text/charset_converter.h"

namespace tavrinel::store {
namespace {

// The database's file name as SQLite knows it (empty before the file was opened).
std::string FileOf(sqlite3* db) {
    const char* name = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    // An empty name (no file behind the connection) also yields "the database", which
    // ThrowSqliteError checks for before looking at any folder.
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("the database");
}

// The folder of an existing database file (its links followed, as SQLite follows them) with
// the system's reason, when the user may not make files in it: SQLite keeps a WAL database's
// log and the log's index there, even for reading. Empty when the folder takes files, or the
// file or its folder is not known.
std::optional<std::pair<std::filesystem::path, int>> ReadOnlyFolderOf(const std::string& file) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path folder = real.parent_path();
    // Writing and searching the folder is what creating the log files needs; AT_EACCESS checks
    // with the effective ids, as the open itself would.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
        return std::nullopt;
    }
    const int reason = errno;
    // Any other errno (a missing folder, say) is not a permission problem, so the caller falls
    // through to its usual message.
    if (reason != EACCES && reason != EROFS && reason != EPERM) {
        return std::nullopt;
    }
    return std::pair{folder, reason};
}

}  // namespace

void ThrowSqliteError(sqlite3* db, int code, std::string_view doing, std::string_view fileName) {
    const std::string file = fileName.empty() ? FileOf(db) : std::string(fileName);
    const std::string during = doing.empty() ? std::string() : " while " + std::string(doing);
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    // Extended codes keep the primary code in their low byte, e.g. SQLITE_IOERR_WRITE & 0xFF ==
    // SQLITE_IOERR, so masking lets one case cover every variant.
    if ((code & 0xFF) == SQLITE_CANTOPEN || (code & 0xFF) == SQLITE_READONLY) {
        // What SQLite tried last (opening the log's index read-only, say) is not the cause.
        if (const auto folder = file == "the database" ? std::nullopt : ReadOnlyFolderOf(file)) {
            throw StoreError("Cannot open " + file + during + ": its folder " +
                             folder->first.string() + " cannot be written (" +
                             std::strerror(folder->second) +
                             "), and SQLite keeps the database's write-ahead log there.");
        }
    }
    switch (code & 0xFF) {
        case SQLITE_NOTADB:
            throw StoreError(file + " is not an SQLite database.");
        case SQLITE_CORRUPT:
            throw StoreError(file + " is damaged (SQLite reports corruption" + during + ").");
        case SQLITE_FULL:
            throw StoreError("The disk holding " + file + " is full" + during +
                             "; what was stored before is kept.");
        case SQLITE_READONLY:
            throw StoreError(file + " cannot be written (it is read-only)" + during +
                             "; what was stored before is kept.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw StoreError(file + " is busy: another program holds it" + during + ".");
        case SQLITE_CANTOPEN:
            throw StoreError(
                "Cannot open " + file + during + ": " +
                (systemError != 0 ? std::strerror(systemError) : sqlite3_errstr(code)) + ".");
        case SQLITE_IOERR: {
            // These extended codes mean the failure came while writing, which decides both the
            // message's opening words and the fallback reason.
            const bool writing = code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC ||
                                 code == SQLITE_IOERR_TRUNCATE || code == SQLITE_IOERR_SHMSIZE;
            // ENOSPC gives its system text; a write failure with errno 0 gives the disk-full hint;
            // a read failure with errno 0 gives SQLite's own text for the code.
            const std::string reason =
                systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT ||
                        (!writing && systemError != 0)
                    ? std::string(std::strerror(systemError))
                : writing ? std::string("the disk may be full, or the file too large")
                          : std::string(sqlite3_errstr(code));
            throw StoreError((writing ? "Cannot write " : "Input/output error on ") + file +
                             during + ": " + reason + "; what was stored before is kept.");
        }
        default:
            break;
    }
    // Codes without a case of their own keep SQLite's message, taken from the connection when
    // there is one.
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw StoreError("SQLite error on " + file + during + ": " + message + ".");
}

void Execute(sqlite3* db, const char* sql, std::string_view doing) {
    // sqlite3_exec runs every statement in the string in turn, so a migration's whole script goes
    // through one call.
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        ThrowSqliteError(db, code, doing);
    }
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // The length is passed, so the view need not end in a NUL.
    const int code = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (code != SQLITE_OK) {
        // The constructor throws, so the destructor will not run; the handle is finalized here
        // instead.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        ThrowSqliteError(db, code, "preparing a statement");
    }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::start() {
    // Bindings are cleared before converted_ is freed, because SQLITE_STATIC bindings point into
    // those strings.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    converted_.clear();
    return *this;
}

std::optional<std::string> StoredUtf8(std::string_view text) {
    std::string utf8 = text::SystemToUtf8(text);
    // Bytes that are not valid GB18030 do not come back unchanged, so they give nullopt and are
    // kept as a BLOB.
    if (text::Utf8ToSystem(utf8) != text) {
        return std::nullopt;  // bytes that are not GB18030, cut or forged: kept as they came
    }
    return utf8;
}

Statement& Statement::bindSystemText(int index, std::string_view text) {
    if (std::optional<std::string> utf8 = StoredUtf8(text)) {
        // A deque keeps earlier elements in place on push_back, so texts bound before stay where
        // their bindings point.
        converted_.push_back(std::move(*utf8));
        return bindText(index, converted_.back());
    }
    return bindBlob(index, text);
}

text::Text Statement::systemText(int column) const {
    // TEXT was written from the UTF-8 branch of bindSystemText; any other type holds the original
    // bytes.
    if (sqlite3_column_type(statement_, column) == SQLITE_TEXT) {
        return text::Utf8ToSystem(bytes(column));
    }
    return text::Text(bytes(column));
}

Statement& Statement::bindInteger(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    // A zero-length BLOB rather than NULL for an empty text: the columns are NOT NULL.
    sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                        SQLITE_STATIC);
    return *this;
}

Statement& Statement::bindText(int index, std::string_view utf8) {
    sqlite3_bind_text64(statement_, index, utf8.data(), utf8.size(), SQLITE_STATIC, SQLITE_UTF8);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

bool Statement::step(std::string_view doing) {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // Resetting after a failure leaves the statement ready for the next start().
    sqlite3_reset(statement_);
    ThrowSqliteError(db_, code, doing);
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string_view Statement::bytes(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // SQLite gives a null pointer for both a NULL value and an empty one, so both read as an empty
    // view; isNull tells them apart.
    return data == nullptr
               ? std::string_view()
               : std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

}  // namespace tavrinel::store
