#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tavrinel::fuzz {

// A fuzz input cut into the arguments of one call: the first byte holds option bits, the rest
// is split at NUL bytes into parts (the system's texts hold no NUL, so no part loses anything).
// Missing parts read as empty, so every input is a valid call.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) {
        if (size == 0) {
            return;
        }
        flags_ = data[0];
        std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
        while (true) {
            const std::size_t nul = rest.find('\0');
            parts_.push_back(rest.substr(0, nul));
            if (nul == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(nul + 1);
        }
    }

    // Option bit n of the first byte.
    bool flag(int n) const { return ((flags_ >> n) & 1U) != 0; }
    std::uint8_t flags() const { return flags_; }

    // Part n, or the empty text when there are fewer parts.
    std::string_view part(std::size_t n) const {
        return n < parts_.size() ? parts_[n] : std::string_view{};
    }

  private:
    std::uint8_t flags_ = 0;
    std::vector<std::string_view> parts_;
};

// Stops the run with a message when an invariant fails: libFuzzer keeps the input.
void Require(bool condition, const char* what);

}  // namespace tavrinel::fuzz
