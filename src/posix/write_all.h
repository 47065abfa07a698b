#pragma once

#include <span>
#include <string_view>

namespace tavrinel::posix {

// Writes the pieces, one after the other, at the descriptor's position, going on after a
// short write or an interrupted one; false with errno set when a write fails.
bool WriteAll(int fd, std::span<const std::string_view> pieces);

inline bool WriteAll(int fd, std::string_view bytes) {
    return WriteAll(fd, std::span<const std::string_view>(&bytes, 1));
}

}  // namespace tavrinel::posix
