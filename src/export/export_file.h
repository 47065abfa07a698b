#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace tavrinel::exports {

// Writes bytes as the whole new content of the file at target, as the user's own rights allow
// (posix::ReplaceFile under TargetRule::kAsAPlainWrite):
// - a file the user cannot write is refused (false) and left untouched, whatever its folder;
// - a symbolic link is followed, so the file it names gets the content and the link stays;
// - otherwise the content first goes completely to a temporary file, so that a full disk or a
//   file size limit fails before the target is touched (false, old content intact);
// - the temporary file then replaces the target by a rename when it can carry all the target
//   has (mode, owner, group, extended attributes such as ACLs, a single name); a file with
//   several hard links, one in a folder the user cannot write, or one whose owner or
//   attributes could not be carried over is rewritten in place instead;
// - a new file gets the mode 0666 less the umask (or the folder's default ACL).
// The temporary file has no name while it is written, so it cannot outlive the export; where
// the file system needs a named one, it is hidden, carries "tavrinel-export" in its name and is
// listed for RemoveExportTemporaries(). Safe to call from several threads at once. On failure
// errno says why.
bool WriteExportFile(const std::filesystem::path& target, std::string_view bytes);

// The same for content held in pieces, written one after the other.
bool WriteExportFile(const std::filesystem::path& requested,
                     std::span<const std::string_view> pieces);

// The file an export to path writes: each symbolic link on the last component followed, also
// one that names a file not yet there.
std::filesystem::path ExportTarget(const std::filesystem::path& path);

// Whether file is an SQLite database (it begins with SQLite's header), which an export written
// over it would destroy; false for a file that cannot be read. Does not wait on a FIFO.
bool IsSqliteDatabase(const std::filesystem::path& file);

// Removes the named temporary files of exports (and of any other file being replaced) still
// running; for a process about to end without waiting for its export threads.
// Async-signal-safe.
void RemoveExportTemporaries();

}  // namespace tavrinel::exports
