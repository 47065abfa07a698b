/*
 * Keeps distinct texts in the order first added. add hashes the text and asks findSlot for the
 * matching or first free slot; on a miss it appends the bytes and the terminator to the last
 * block, then records the member's end in ends_ and its hash and index in the slot. operator[]
 * rebuilds a member's span from its own end and the previous member's end. growIndex re-places
 * entries by their stored hashes without reading any member. takeBlocks hands the blocks out and
 * empties all three vectors.
 */
#include "export/unique_text_list.h"

#include <algorithm>
#include <functional>

namespace tavrinel::exports {
namespace {

// growIndex and findSlot mask with slotCount - 1, so every slot count must be a power of two;
// doubling from 16 keeps that.
constexpr std::size_t kMinimumSlots = 16;
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
// The offset takes the low 40 bits and the block number the bits above, so a 4 MiB block's offsets
// fit with room to spare.
constexpr int kOffsetBits = 40;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;

std::size_t SlotCountFor(std::size_t members) {
    std::size_t slots = kMinimumSlots;
    // For example, 20 members need 40 slots: 16 doubles to 32, then to 64, which is returned.
    while (slots < members * 2) {  // keep the index at most half full
        slots *= 2;
    }
    return slots;
}

}  // namespace

void UniqueTextList::reserve(std::size_t members) {
    ends_.reserve(members);
    if (SlotCountFor(members) > slots_.size()) {
        growIndex(SlotCountFor(members));
    }
}

std::string_view UniqueTextList::operator[](std::size_t i) const {
    // For example, an entry of (2 << 40) | 100 means the member ends at byte 100 of block 2.
    const std::uint64_t block = ends_[i] >> kOffsetBits;
    const std::uint64_t end = ends_[i] & kOffsetMask;
    // A member begins after the previous one's terminator, or at the start of its own block.
    const std::uint64_t begin = i > 0 && (ends_[i - 1] >> kOffsetBits) == block
                                    ? (ends_[i - 1] & kOffsetMask) + terminator_.size()
                                    : 0;
    return std::string_view(blocks_[block]).substr(begin, end - begin);
}

std::size_t UniqueTextList::findSlot(std::string_view text, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    // Linear probing that wraps through the mask. The loop always ends because add grows the index
    // before any insert that would leave it more than half full, so a free slot always exists.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = slots_[slot];
        if (entry == 0) {
            return slot;
        }
        if (static_cast<std::uint32_t>(entry >> 32) == hash &&
            (*this)[static_cast<std::uint32_t>(entry) - 1] == text) {
            return slot;
        }
    }
}

bool UniqueTextList::add(std::string_view text) {
    // The index grows before probing, so the slot findSlot returns is still the one to fill.
    if ((size() + 1) * 2 > slots_.size()) {
        growIndex(SlotCountFor(size() + 1));
    }
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
    const std::size_t slot = findSlot(text, hash);
    if (slots_[slot] != 0) {
        return false;
    }
    const std::size_t needed = text.size() + terminator_.size();
    // Each block's capacity is reserved when it is made, and a member is only appended when it
    // fits in the room left, so a block's bytes are never reallocated and no member is split
    // across two blocks.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < needed) {
        std::string block;
        block.reserve(std::max(kBlockBytes, needed));
        blocks_.push_back(std::move(block));
    }
    std::string& block = blocks_.back();
    block.append(text);
    // The end is recorded before the terminator is appended, so a member's span never includes the
    // terminator.
    ends_.push_back(((blocks_.size() - 1) << kOffsetBits) | block.size());
    block.append(terminator_);
    // size() is read after the push_back, so it is the new member's index + 1.
    slots_[slot] = (std::uint64_t{hash} << 32) | static_cast<std::uint32_t>(size());
    return true;
}

std::vector<std::string> UniqueTextList::takeBlocks() {
    std::vector<std::string> blocks = std::move(blocks_);
    blocks_.clear();
    ends_.clear();
    slots_.clear();
    return blocks;
}

std::string UniqueTextList::takeJoined() {
    std::string joined;
    for (const std::string& block : takeBlocks()) {
        joined += block;
    }
    return joined;
}

void UniqueTextList::growIndex(std::size_t slotCount) {
    // Entries move by the hash kept in their upper half, so no member is read or hashed again.
    std::vector<std::uint64_t> grown(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (const std::uint64_t entry : slots_) {
        if (entry == 0) {
            continue;
        }
        std::size_t slot = (entry >> 32) & mask;
        while (grown[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        grown[slot] = entry;
    }
    slots_ = std::move(grown);
}

}  // namespace tavrinel::exports
