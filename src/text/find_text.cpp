#include "text/find_text.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace tavrinel::text {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

constexpr bool IsAsciiLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

constexpr unsigned char FoldAsciiCase(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

constexpr unsigned char UpperAsciiCase(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

constexpr bool IsDigitByte(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// A byte below 0x80 that is no digit: every reading by characters that covers it starts a
// character right after it (it is a character of its own or the last byte of a pair; a
// four-byte form holds only leads and digits).
constexpr bool IsSyncByte(unsigned char byte) { return !IsLeadByte(byte) && !IsDigitByte(byte); }

// Length of the character that begins at offset i. A GB18030 four-byte form (lead, digit, lead,
// digit) is one character: read as two pairs, its second half would be a place a match could
// begin, so a character GBK lacks could be found straddling two others.
std::size_t CharacterLength(const unsigned char* data, std::size_t size, std::size_t i) {
    if (!IsLeadByte(data[i])) {
        return 1;
    }
    if (i + 3 < size && IsDigitByte(data[i + 1]) && IsLeadByte(data[i + 2]) &&
        IsDigitByte(data[i + 3])) {
        return 4;
    }
    return 2;
}

// The first character start at or after offset p, for a scan that read characters from offset
// base on; p begins a character exactly when this is p. Only the bytes back to the nearest sync
// byte (or to base) are read again.
std::size_t NextCharacterStart(const unsigned char* data, std::size_t size, std::size_t base,
                               std::size_t p) {
    std::size_t q = p;
    while (q > base && !IsSyncByte(data[q - 1])) {
        --q;
    }
    while (q < p) {
        q += CharacterLength(data, size, q);
    }
    return q;
}

// Offsets holding one of two byte values, found with memchr. Each cursor remembers its last hit,
// so a sequence of calls whose offsets never go back reads every byte once.
class ByteCursor {
  public:
    ByteCursor(const unsigned char* data, std::size_t size, unsigned char a, unsigned char b)
        : data_(data), size_(size), a_{a}, b_{b} {}

    // The first offset at or after from holding either byte, or the text's size.
    std::size_t next(std::size_t from) {
        const std::size_t hitA = a_.next(data_, size_, from);
        if (b_.byte == a_.byte) {
            return hitA;
        }
        const std::size_t hitB = b_.next(data_, size_, from);
        return hitA < hitB ? hitA : hitB;
    }

  private:
    struct Cursor {
        unsigned char byte;
        std::size_t from = kNone;  // the search that found hit started here
        std::size_t hit = 0;

        std::size_t next(const unsigned char* data, std::size_t size, std::size_t start) {
            if (from != kNone && start >= from && start <= hit) {
                return hit;
            }
            from = start;
            const void* found =
                start < size ? std::memchr(data + start, byte, size - start) : nullptr;
            hit = found == nullptr
                      ? size
                      : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
            return hit;
        }
    };

    const unsigned char* data_;
    std::size_t size_;
    Cursor a_;
    Cursor b_;
};

// The start offsets of one pattern in a text, in increasing order: Knuth-Morris-Pratt, skipping
// with memchr to the pattern's first byte while nothing is matched, so each call goes on where
// the last one stopped and a scan is linear however the pattern repeats itself.
// With letterCase, a text letter is compared folded unless it is the second byte of a two-byte
// character, which it is when an odd number of bytes of 0x80 or above stand right before it
// (a run of such bytes after a byte below 0x80 always begins on a character start). The
// pattern's letters are written the same way, so equal symbols mean a match. Such a pattern is
// only asked for right after a byte below 0x80 (see MatchStream).
class PatternStream {
  public:
    PatternStream(const unsigned char* data, std::size_t size, std::vector<unsigned char> pattern,
                  bool letterCase)
        : data_(data),
          size_(size),
          pattern_(std::move(pattern)),
          border_(BordersOf(pattern_)),
          letterCase_(letterCase),
          skip_(data, size, SkipByte(pattern_[0], letterCase, false),
                SkipByte(pattern_[0], letterCase, true)) {}

    // The first start at or after from, or kNone.
    std::size_t next(std::size_t from) {
        if (lastFrom_ != kNone && from >= lastFrom_) {
            if (found_ == kNone || found_ >= from) {
                return found_;
            }
            // Matched prefixes that begin before from are of no use any more.
            while (matched_ > 0 && position_ - matched_ < from) {
                matched_ = border_[matched_ - 1];
            }
            if (position_ < from) {
                moveTo(from);
            }
        } else {
            restartAt(from);
        }
        lastFrom_ = from;
        found_ = scan();
        return found_;
    }

  private:
    static std::vector<std::size_t> BordersOf(const std::vector<unsigned char>& pattern) {
        std::vector<std::size_t> border(pattern.size(), 0);
        std::size_t k = 0;
        for (std::size_t i = 1; i < pattern.size(); ++i) {
            while (k > 0 && pattern[i] != pattern[k]) {
                k = border[k - 1];
            }
            if (pattern[i] == pattern[k]) {
                ++k;
            }
            border[i] = k;
        }
        return border;
    }

    // The text bytes that may stand for the pattern symbol: a folded letter stands for both.
    static unsigned char SkipByte(unsigned char symbol, bool letterCase, bool upper) {
        return letterCase && upper && IsAsciiLetter(symbol) ? UpperAsciiCase(symbol) : symbol;
    }

    unsigned char symbolAt(std::size_t i) const {
        const unsigned char byte = data_[i];
        if (!letterCase_ || oddLeadRun_) {
            return byte;
        }
        return FoldAsciiCase(byte);
    }

    // After a jump the lead-run parity is taken as even without reading back. That is exact
    // where the byte before is below 0x80, and only there can a match that counts begin: the
    // needle is cut right after a sync byte, so its tail is only wanted right after one, and
    // from a byte below 0x80 on the parity is read, not guessed.
    void restartAt(std::size_t from) {
        position_ = from;
        matched_ = 0;
        oddLeadRun_ = false;
    }

    void moveTo(std::size_t target) {
        position_ = target;
        oddLeadRun_ = false;
    }

    std::size_t scan() {
        const std::size_t length = pattern_.size();
        while (true) {
            if (matched_ == 0) {
                const std::size_t hit = skip_.next(position_);
                if (hit >= size_ || size_ - hit < length) {
                    return kNone;
                }
                moveTo(hit);
            } else if (size_ - position_ < length - matched_) {
                return kNone;
            }
            const unsigned char symbol = symbolAt(position_);
            while (matched_ > 0 && pattern_[matched_] != symbol) {
                matched_ = border_[matched_ - 1];
            }
            if (pattern_[matched_] == symbol) {
                ++matched_;
            }
            if (letterCase_) {
                oddLeadRun_ = IsLeadByte(data_[position_]) && !oddLeadRun_;
            }
            ++position_;
            if (matched_ == length) {
                return position_ - length;
            }
        }
    }

    const unsigned char* data_;
    std::size_t size_;
    std::vector<unsigned char> pattern_;
    std::vector<std::size_t> border_;
    bool letterCase_;
    ByteCursor skip_;
    std::size_t position_ = 0;  // the next text byte to read
    std::size_t matched_ = 0;   // pattern bytes matched by the bytes before position_
    bool oddLeadRun_ = false;   // an odd number of lead bytes stand right before position_
    std::size_t lastFrom_ = kNone;
    std::size_t found_ = kNone;
};

// The offsets at which the needle's bytes stand, compared as FindText compares them at a
// character start, in increasing order; where characters begin is left to the caller.
//
// Without ignoreCase (or with a needle without letters) this is one PatternStream. With it, a
// letter of the needle folds unless the text read from the match start makes it the second byte
// of a two-byte character, and the needle's own bytes decide that: up to its first sync byte
// the needle holds only leads and digits, compared exactly, and from that sync byte on every
// reading of the text agrees with the needle's. So the needle is cut into the bytes before its
// first sync byte (exact), that byte (folded or not, by the needle's reading), and the rest
// (letters written by the text's own reading), and the three are joined.
class MatchStream {
  public:
    MatchStream(const unsigned char* data, std::size_t size, std::string_view needle,
                bool ignoreCase)
        : data_(data), size_(size), length_(needle.size()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(needle.data());
        bool hasLetter = false;
        for (const unsigned char byte : needle) {
            hasLetter = hasLetter || IsAsciiLetter(byte);
        }
        if (!ignoreCase || !hasLetter) {
            whole_.emplace(data, size, std::vector<unsigned char>(bytes, bytes + length_), false);
            return;
        }
        sync_ = 0;
        while (!IsSyncByte(bytes[sync_])) {
            ++sync_;  // a needle with a letter has a sync byte
        }
        std::size_t leadRun = 0;
        for (std::size_t i = sync_; i > 0 && IsLeadByte(bytes[i - 1]); --i) {
            ++leadRun;
        }
        syncByte_ = bytes[sync_];
        syncFolds_ = IsAsciiLetter(syncByte_) && (leadRun & 1) == 0;
        if (sync_ > 0) {
            head_.emplace(data, size, std::vector<unsigned char>(bytes, bytes + sync_), false);
        } else {
            syncCursor_.emplace(data, size, syncFolds_ ? FoldAsciiCase(syncByte_) : syncByte_,
                                syncFolds_ ? UpperAsciiCase(syncByte_) : syncByte_);
        }
        if (sync_ + 1 < length_) {
            std::vector<unsigned char> tail;
            bool oddLeadRun = false;
            for (std::size_t i = sync_ + 1; i < length_; ++i) {
                tail.push_back(oddLeadRun ? bytes[i] : FoldAsciiCase(bytes[i]));
                oddLeadRun = IsLeadByte(bytes[i]) && !oddLeadRun;
            }
            tail_.emplace(data, size, std::move(tail), true);
        }
    }

    // The first offset at or after from where the needle stands, or kNone.
    std::size_t next(std::size_t from) {
        if (whole_) {
            return whole_->next(from);
        }
        while (true) {
            std::size_t p = 0;
            if (head_) {
                p = head_->next(from);
                if (p == kNone || size_ - p < length_) {
                    return kNone;
                }
                if (!syncMatches(data_[p + sync_])) {
                    from = p + 1;
                    continue;
                }
            } else {
                p = syncCursor_->next(from);
                if (p >= size_ || size_ - p < length_) {
                    return kNone;
                }
            }
            if (!tail_) {
                return p;
            }
            const std::size_t tail = tail_->next(p + sync_ + 1);
            if (tail == kNone) {
                return kNone;
            }
            if (tail == p + sync_ + 1) {
                return p;
            }
            from = tail - sync_ - 1;
        }
    }

  private:
    bool syncMatches(unsigned char byte) const {
        return syncFolds_ ? FoldAsciiCase(byte) == FoldAsciiCase(syncByte_) : byte == syncByte_;
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t length_;
    std::optional<PatternStream> whole_;
    std::size_t sync_ = 0;  // offset of the needle's first sync byte
    unsigned char syncByte_ = 0;
    bool syncFolds_ = false;
    std::optional<PatternStream> head_;     // the needle's bytes before its sync byte
    std::optional<ByteCursor> syncCursor_;  // stands for head_ when the needle starts synced
    std::optional<PatternStream> tail_;     // the needle's bytes after its sync byte
};

}  // namespace

// Scans one text for one needle. Calls whose start lies beyond the last answer go on reading
// where that one stopped. A call that starts inside ground already read (AllBetweenMarkers does
// this after a span of blanks) makes the scanner note, once, for every offset from there to the
// end the answer of a scan starting at it: the offset itself where the needle stands there, else
// the answer at the next character's start. Every later call is then a look-up.
class TextSearcher::Scanner {
  public:
    Scanner(std::string_view text, std::string_view needle, bool ignoreCase)
        : data_(reinterpret_cast<const unsigned char*>(text.data())),
          size_(text.size()),
          needle_(needle),
          ignoreCase_(ignoreCase),
          matches_(data_, size_, needle, ignoreCase) {}

    // The offset of the first match of a scan starting at start, or kNone.
    std::size_t find(std::size_t start) {
        if (start >= size_ || size_ - start < needle_.size()) {
            return kNone;
        }
        if (!answers_.empty() && start >= answersStart_) {
            const std::uint32_t answer = answers_[start - answersStart_];
            return answer == kNoAnswer ? kNone : answersStart_ + answer;
        }
        if (readUpTo_ != kNone && start <= readUpTo_ && size_ < kUnknown) {
            noteAnswersFrom(start);
            return find(start);
        }
        const std::size_t found = scan(start);
        readUpTo_ = found == kNone ? size_ : found;
        return found;
    }

  private:
    static constexpr std::uint32_t kNoAnswer = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::uint32_t kUnknown = kNoAnswer - 1;

    std::size_t scan(std::size_t start) {
        std::size_t base = start;
        std::size_t from = start;
        while (true) {
            const std::size_t p = matches_.next(from);
            if (p == kNone) {
                return kNone;
            }
            const std::size_t next = NextCharacterStart(data_, size_, base, p);
            if (next == p) {
                return p;
            }
            base = next;  // p lies inside a character; the next one starts here
            from = next;
        }
    }

    void noteAnswersFrom(std::size_t start) {
        answersStart_ = start;
        answers_.assign(size_ - start, kUnknown);
        MatchStream matches(data_, size_, needle_, ignoreCase_);
        for (std::size_t p = matches.next(start); p != kNone; p = matches.next(p + 1)) {
            answers_[p - start] = static_cast<std::uint32_t>(p - start);
        }
        for (std::size_t i = size_; i-- > start;) {
            std::uint32_t& answer = answers_[i - start];
            if (answer == kUnknown) {
                const std::size_t next = i + CharacterLength(data_, size_, i);
                answer = next < size_ ? answers_[next - start] : kNoAnswer;
            }
        }
    }

    const unsigned char* data_;
    std::size_t size_;
    std::string_view needle_;
    bool ignoreCase_;
    MatchStream matches_;
    std::size_t readUpTo_ = kNone;  // the last scan read the text up to here
    std::size_t answersStart_ = 0;
    std::vector<std::uint32_t> answers_;  // offsets relative to answersStart_
};

TextSearcher::TextSearcher(std::string_view text, std::string_view needle, bool ignoreCase) {
    if (!needle.empty() && needle.size() <= text.size()) {
        scanner_ = std::make_unique<Scanner>(text, needle, ignoreCase);
    }
}

TextSearcher::~TextSearcher() = default;
TextSearcher::TextSearcher(TextSearcher&&) noexcept = default;
TextSearcher& TextSearcher::operator=(TextSearcher&&) noexcept = default;

Position TextSearcher::find(Position startPosition) {
    if (!scanner_) {
        return kNotFound;
    }
    const std::size_t start = startPosition > 1 ? static_cast<std::size_t>(startPosition - 1) : 0;
    const std::size_t found = scanner_->find(start);
    return found == kNone ? kNotFound : static_cast<Position>(found) + 1;
}

Position FindText(std::string_view text, std::string_view needle, Position startPosition,
                  bool ignoreCase) {
    return TextSearcher(text, needle, ignoreCase).find(startPosition);
}

}  // namespace tavrinel::text
