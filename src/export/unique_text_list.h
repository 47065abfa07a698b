#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrinel::exports {

// Texts in the order they were first added, each at most once. Comparison is byte-exact (no
// trimming or case folding; "" is a valid member). Members live back to back in blocks of a
// few megabytes with an open-addressing hash index beside them, so de-duplicating a million
// rows takes a fraction of a second rather than the hours a compare-with-every-member list
// would, and memory grows with the members without ever copying them. No node or string is
// allocated per member, which is why it beats std::unordered_set on a million lines.
class UniqueTextList {
  public:
    // Every member is stored followed by terminator, so that takeBlocks() gives the members one
    // per line without another copy; the terminator takes no part in comparisons.
    explicit UniqueTextList(std::string_view terminator = {}) : terminator_(terminator) {}

    // Makes room in the index for this many members; the bytes of the members grow as they
    // are added.
    void reserve(std::size_t members);

    // Appends text unless an equal one is present; returns whether it was appended.
    bool add(std::string_view text);

    std::size_t size() const { return ends_.size(); }
    // Member i (0-based), valid until the next add.
    std::string_view operator[](std::size_t i) const;
    // Every member followed by the terminator, in order, in blocks that each hold whole
    // members; the list is left empty.
    std::vector<std::string> takeBlocks();
    // The same joined into one text.
    std::string takeJoined();

  private:
    void growIndex(std::size_t slotCount);
    std::size_t findSlot(std::string_view text, std::uint32_t hash) const;

    std::string terminator_;
    // Every member followed by the terminator, back to back; a block is never reallocated, and
    // a member that does not fit into the last one starts a new one.
    std::vector<std::string> blocks_;
    // Where each member ends: its block in the upper bits, the offset in the block below.
    std::vector<std::uint64_t> ends_;
    // Open addressing, a power of two in size: 0 is a free slot, else the member's hash in the
    // upper half and its index + 1 in the lower, so a probe reads a member only on a likely match.
    std::vector<std::uint64_t> slots_;
};

}  // namespace tavrinel::exports
