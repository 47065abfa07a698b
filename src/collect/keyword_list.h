#pragma once

#include <stdexcept>
#include <string_view>

#include "text/text_types.h"

namespace tavrinel::collect {

enum class KeywordFileEncoding { kUtf8, kGb18030 };

// The keywords of a keyword file, in the system's text (GB18030), and the encoding the file
// was read in.
struct KeywordList {
    text::TextList keywords;
    KeywordFileEncoding encoding = KeywordFileEncoding::kUtf8;
};

// A keyword file that yields no keyword or cannot be read; what() is a sentence in UTF-8
// naming the source (and the line where there is one).
class KeywordListError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a keyword file: one keyword a line, lines ended by LF or CR LF. The file is UTF-8 when
// all of it is valid UTF-8 (a leading byte-order mark is dropped), else GB18030, else an error.
// Blanks (space, tab and the full-width space U+3000) around a keyword are trimmed; lines
// then empty or starting with '#' are skipped; a keyword given twice is kept once, where it
// first appears. A keyword holding a control character other than tab is an error, as is a
// file without any keyword. sourceName names the file in messages ("keywords.txt").
// Example: "\xEF\xBB\xBF# trades\r\n 中国 \r\nabc\r\n中国\n" (UTF-8) -> {"中国", "abc"}.
KeywordList ReadKeywordList(std::string_view bytes,
                            std::string_view sourceName = "the keyword list");

}  // namespace tavrinel::collect
