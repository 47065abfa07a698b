#pragma once

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tavrinel::posix {

// What ReplaceFile may find at the target's path and how it treats it.
enum class TargetRule {
    // For files holding credentials: only a regular file, or none yet, is written, and always
    // by a rename. A symbolic link, a device, a pipe or a folder at the path is refused, and so
    // is a file the user may not write or one without any write permission (for root too).
    kRegularFileOnly,
    // As a plain write by the user would: a symbolic link is followed (the file it names gets
    // the content and the link stays), a device or a pipe takes the bytes as they come, a file
    // the user cannot write is refused whatever its folder. A file that a rename would change
    // in other ways (several hard links, an owner or attributes the new file cannot take, a
    // folder the user cannot add to) is rewritten in place, once the content proved to fit.
    kAsAPlainWrite,
};

struct ReplaceRules {
    TargetRule target = TargetRule::kRegularFileOnly;
    // The mode of a new file, less the umask (or the folder's default ACL).
    mode_t newFileMode = 0600;
    // Carried in the names of temporary files, to say what they are.
    std::string_view temporaryTag = "tavrinel";
};

struct ReplaceOutcome {
    bool written = false;
    // Why the file was not written, e.g. "it is a symbolic link"; "" when it was.
    std::string reason;
    // The system's error number of the step that failed, when one did (0: a refusal by rule).
    int error = 0;
};

// The file a path finally names: each symbolic link on the last component followed, also one
// that names a file not yet there. The folders on the way are left to the system.
std::filesystem::path FinalTarget(const std::filesystem::path& path);

// Writes pieces, one after the other, as the whole new content of the file at target. The
// content first goes completely to a temporary file in the target's folder, opened with
// O_EXCL and O_NOFOLLOW under a name nobody can guess (or without any name where the file
// system allows), and is put on disk before it is renamed over the target: a full disk, a
// file size limit or a crash leaves the old content as it was, and no file planted beside the
// target is ever written. The new file takes the old one's mode, owner, group and extended
// attributes where it can. Safe to call from several threads at once.
ReplaceOutcome ReplaceFile(const std::filesystem::path& target,
                           std::span<const std::string_view> pieces, const ReplaceRules& rules);

// Removes the named temporary files of replacements still running; for a process about to end
// without waiting for them. Async-signal-safe.
void RemoveReplaceTemporaries();

}  // namespace tavrinel::posix
