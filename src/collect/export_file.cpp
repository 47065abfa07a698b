#include "collect/export_file.h"

#include "posix/replace_file.h"

namespace tavrinel::collect {

bool WriteExportFile(const std::filesystem::path& target, std::string_view bytes) {
    return WriteExportFile(target, std::span<const std::string_view>(&bytes, 1));
}

bool WriteExportFile(const std::filesystem::path& requested,
                     std::span<const std::string_view> pieces) {
    // An export is written as the user would write the file by hand.
    static constexpr posix::ReplaceRules kExportRules{posix::TargetRule::kAsAPlainWrite, 0666,
                                                      "tavrinel-export"};
    return posix::ReplaceFile(requested, pieces, kExportRules).written;
}

void RemoveExportTemporaries() { posix::RemoveReplaceTemporaries(); }

}  // namespace tavrinel::collect
