#include "export/export_file.h"

#include <cerrno>

#include "posix/replace_file.h"

namespace tavrinel::exports {

std::filesystem::path ExportTarget(const std::filesystem::path& path) {
    return posix::FinalTarget(path);
}

bool WriteExportFile(const std::filesystem::path& target, std::string_view bytes) {
    return WriteExportFile(target, std::span<const std::string_view>(&bytes, 1));
}

bool WriteExportFile(const std::filesystem::path& requested,
                     std::span<const std::string_view> pieces) {
    // An export is written as the user would write the file by hand.
    static constexpr posix::ReplaceRules kExportRules{posix::TargetRule::kAsAPlainWrite, 0666,
                                                      "tavrinel-export"};
    const posix::ReplaceOutcome outcome = posix::ReplaceFile(requested, pieces, kExportRules);
    if (!outcome.written) {
        errno = outcome.error != 0 ? outcome.error : EIO;
    }
    return outcome.written;
}

void RemoveExportTemporaries() { posix::RemoveReplaceTemporaries(); }

}  // namespace tavrinel::exports
