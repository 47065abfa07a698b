#pragma once

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tavrinel::test_support {

// Whether files in folder keep user extended attributes (tmpfs before Linux 6.6 does not), where
// a database's writer records the path it opened the file by.
inline bool KeepsUserAttributes(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / ".user-attribute-probe";
    std::ofstream(probe).flush();
    const bool kept = ::setxattr(probe.c_str(), "user.tavrinel.probe", "1", 1, 0) == 0;
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return kept;
}

}  // namespace tavrinel::test_support
