#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string_view>

#include "text/text_types.h"

namespace tavrinel::settings {

enum class KeywordFileEncoding { kUtf8, kGb18030 };

// The keywords of a keyword file, in the system's text (GB18030), and the encoding the file
// was read in: kGb18030 when at least one line was read as GB18030.
struct KeywordList {
    text::TextList keywords;
    KeywordFileEncoding encoding = KeywordFileEncoding::kUtf8;
};

// How much a keyword list may hold, so that endless or binary input (/dev/zero, a stream that
// never ends) ends in an error rather than in exhausted memory.
struct KeywordListLimits {
    std::size_t maxLineBytes = std::size_t{64} << 10;      // a line, CR but not LF included
    std::size_t maxKeywords = 10'000'000;                  // distinct keywords
    std::uint64_t maxInputBytes = std::uint64_t{1} << 30;  // the whole input
};

// A keyword file that yields no keyword or cannot be read; what() is a sentence in UTF-8
// naming the source (and the line where there is one).
class KeywordListError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a keyword file: one keyword a line, lines ended by LF or CR LF. Each line is read on
// its own: as UTF-8 when it is valid UTF-8 (a byte-order mark at the start of the file is
// dropped), else as GB18030 when it is valid GB18030, else it is an error naming the line, so a
// file mixing both reads each line as written. Blanks (space, tab and the full-width space
// U+3000) around a keyword are trimmed; lines then empty or starting with '#' are skipped; a
// keyword given twice is kept once, where it first appears. A keyword holding a control
// character other than tab is an error, as is a NUL byte anywhere (binary input), a file
// beyond limits, or a file without any keyword. sourceName names the file in messages.
// Example: "\xEF\xBB\xBF# trades\r\n 中国 \r\nabc\r\n中国\n" (UTF-8) -> {"中国", "abc"}.
KeywordList ReadKeywordList(std::string_view bytes,
                            std::string_view sourceName = "the keyword list",
                            const KeywordListLimits& limits = {});

// The same from a stream, read piece by piece: memory stays within the limits however much
// the stream would give, and an error ends the reading at the line that breaks a limit. A
// stream that fails while reading is an error too.
KeywordList ReadKeywordList(std::istream& in, std::string_view sourceName,
                            const KeywordListLimits& limits = {});

}  // namespace tavrinel::settings
