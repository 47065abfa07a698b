/*
 * Works on files for exports through posix::ReplaceFile and raw descriptors. It writes exports
 * under fixed replacement rules, resolves the file an export lands on, detects SQLite databases
 * before they are overwritten and removes leftover temporaries.
 */
#include "export/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "posix/replace_file.h"
#include "posix/unique_fd.h"

namespace tavrinel::exports {

std::filesystem::path ExportTarget(const std::filesystem::path& path) {
    return posix::FinalTarget(path);
}

bool WriteExportFile(const std::filesystem::path& target, std::string_view bytes) {
    // The single buffer is passed as a one-element span, so both overloads share one replacement
    // path.
    return WriteExportFile(target, std::span<const std::string_view>(&bytes, 1));
}

bool WriteExportFile(const std::filesystem::path& requested,
                     std::span<const std::string_view> pieces) {
    // An export is written as the user would write the file by hand.
    static constexpr posix::ReplaceRules kExportRules{posix::TargetRule::kAsAPlainWrite, 0666,
                                                      "tavrinel-export"};
    const posix::ReplaceOutcome outcome = posix::ReplaceFile(requested, pieces, kExportRules);
    if (!outcome.written) {
        // Callers read the reason from errno; EIO is used when the replacement failed without an
        // error number, so a false result always leaves a nonzero errno.
        errno = outcome.error != 0 ? outcome.error : EIO;
    }
    return outcome.written;
}

bool IsSqliteDatabase(const std::filesystem::path& file) {
    // The first bytes of every SQLite database file.
    static constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const posix::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return false;
    }
    char header[kSqliteHeader.size()] = {};
    // One read of 16 bytes decides: a shorter file, a short read or a read error all count as not
    // a database.
    const ssize_t read = ::read(fd.get(), header, sizeof header);
    return read == static_cast<ssize_t>(sizeof header) &&
           std::string_view(header, sizeof header) == kSqliteHeader;
}

void RemoveExportTemporaries() { posix::RemoveReplaceTemporaries(); }

}  // namespace tavrinel::exports
