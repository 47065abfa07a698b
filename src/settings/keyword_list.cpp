#include "settings/keyword_list.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/unique_text_list.h"
#include "text/charset_converter.h"
#include "text/gb18030_sequence.h"
#include "text/utf8_sequence.h"

namespace tavrinel::settings {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";  // U+3000 in UTF-8

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = text::Utf8SequenceLength(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

bool IsGb18030(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = text::Gb18030SequenceLength(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

// Converts lines, already known to be valid, between UTF-8 and the system's text through
// descriptors opened once: opening one for each line would cost more than all else the
// reading does. Falls back on the text module's conversion where iconv declines.
class LineConverter {
  public:
    LineConverter()
        : toSystem_(::iconv_open(std::string(text::kSystemCharset).c_str(), "UTF-8")),
          toUtf8_(::iconv_open("UTF-8", std::string(text::kSystemCharset).c_str())) {}
    ~LineConverter() {
        for (const iconv_t cd : {toSystem_, toUtf8_}) {
            if (cd != kNone) {
                ::iconv_close(cd);
            }
        }
    }
    LineConverter(const LineConverter&) = delete;
    LineConverter& operator=(const LineConverter&) = delete;

    text::Text toSystem(std::string_view utf8) const {
        std::optional<std::string> converted = convert(toSystem_, utf8);
        return converted ? std::move(*converted) : text::Utf8ToSystem(utf8);
    }
    std::string toUtf8(std::string_view system) const {
        std::optional<std::string> converted = convert(toUtf8_, system);
        return converted ? std::move(*converted) : text::SystemToUtf8(system);
    }

  private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

    static std::optional<std::string> convert(iconv_t cd, std::string_view bytes) {
        if (cd == kNone) {
            return std::nullopt;
        }
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        // A character grows at most twice (U+00C0 is 2 bytes in UTF-8, 4 in GB18030).
        std::string out(bytes.size() * 2, '\0');
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* outNext = out.data();
        std::size_t outLeft = out.size();
        if (::iconv(cd, &in, &inLeft, &outNext, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        out.resize(out.size() - outLeft);
        return out;
    }

    iconv_t toSystem_;
    iconv_t toUtf8_;
};

// A limit as people write it: "64 KiB", "1 GiB", else a number of bytes.
std::string SizeText(std::uint64_t bytes) {
    constexpr std::pair<int, std::string_view> kUnits[] = {
        {30, " GiB"}, {20, " MiB"}, {10, " KiB"}};
    for (const auto& [shift, unit] : kUnits) {
        const std::uint64_t size = std::uint64_t{1} << shift;
        if (bytes >= size && bytes % size == 0) {
            return std::to_string(bytes / size) + std::string(unit);
        }
    }
    return std::to_string(bytes) + " bytes";
}

std::string_view TrimBlanks(std::string_view line) {
    for (bool trimmed = true; trimmed && !line.empty();) {
        trimmed = false;
        if (line.front() == ' ' || line.front() == '\t') {
            line.remove_prefix(1);
            trimmed = true;
        } else if (line.starts_with(kFullWidthSpace)) {
            line.remove_prefix(kFullWidthSpace.size());
            trimmed = true;
        }
    }
    for (bool trimmed = true; trimmed && !line.empty();) {
        trimmed = false;
        if (line.back() == ' ' || line.back() == '\t') {
            line.remove_suffix(1);
            trimmed = true;
        } else if (line.ends_with(kFullWidthSpace)) {
            line.remove_suffix(kFullWidthSpace.size());
            trimmed = true;
        }
    }
    return line;
}

bool HoldsControlCharacter(std::string_view keyword) {
    for (const char c : keyword) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// Splits input given piece by piece into lines and keeps the keywords they hold; a line is
// held back only until its LF arrives, so memory follows the limits, not the input.
class KeywordListReader {
  public:
    KeywordListReader(std::string_view sourceName, const KeywordListLimits& limits)
        : source_(sourceName), limits_(limits) {}

    void feed(std::string_view chunk) {
        const std::uint64_t room = limits_.maxInputBytes - inputBytes_;
        const bool beyondLimit = chunk.size() > room;
        if (beyondLimit) {
            chunk = chunk.substr(0, static_cast<std::size_t>(room));
        }
        inputBytes_ += chunk.size();
        while (!chunk.empty()) {
            const std::size_t end = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, end);
            if (piece.find('\0') != std::string_view::npos) {
                fail("line " + std::to_string(lineNumber_) +
                     " holds a NUL byte: binary input, not a keyword list.");
            }
            if (partial_.size() + piece.size() > limits_.maxLineBytes) {
                fail("line " + std::to_string(lineNumber_) + " is longer than " +
                     SizeText(limits_.maxLineBytes) + "; not a keyword list.");
            }
            if (end == std::string_view::npos) {
                partial_.append(piece);
                break;
            }
            if (partial_.empty()) {
                takeLine(piece);
            } else {
                partial_.append(piece);
                takeLine(partial_);
                partial_.clear();
            }
            ++lineNumber_;
            chunk.remove_prefix(end + 1);
        }
        if (beyondLimit) {
            fail("line " + std::to_string(lineNumber_) + " goes past " +
                 SizeText(limits_.maxInputBytes) + " of input, more than a keyword list holds.");
        }
    }

    KeywordList finish() {
        if (!partial_.empty()) {
            takeLine(partial_);  // the last line, without LF
            partial_.clear();
        }
        if (list_.keywords.empty()) {
            throw KeywordListError(source_ +
                                   " holds no keyword: every line is blank or a # comment.");
        }
        return std::move(list_);
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw KeywordListError(source_ + ": " + what);
    }

    void takeLine(std::string_view line) {
        if (lineNumber_ == 1 && line.starts_with(kByteOrderMark)) {
            line.remove_prefix(kByteOrderMark.size());
        }
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        std::string converted;
        std::string_view utf8 = line;
        if (!IsUtf8(line)) {
            if (!IsGb18030(line)) {
                fail("line " + std::to_string(lineNumber_) + " is neither UTF-8 nor GB18030.");
            }
            converted = converter_.toUtf8(line);
            utf8 = converted;
            list_.encoding = KeywordFileEncoding::kGb18030;
        }
        const std::string_view keyword = TrimBlanks(utf8);
        if (keyword.empty() || keyword.front() == '#') {
            return;
        }
        if (HoldsControlCharacter(keyword)) {
            fail("the keyword on line " + std::to_string(lineNumber_) +
                 " holds a control character.");
        }
        // ASCII is the same in both encodings: most lines need no converter.
        text::Text system = IsAscii(keyword) ? text::Text(keyword) : converter_.toSystem(keyword);
        if (unique_.add(system)) {
            if (unique_.size() > limits_.maxKeywords) {
                fail("line " + std::to_string(lineNumber_) + " holds keyword number " +
                     std::to_string(unique_.size()) + ", more than the " +
                     std::to_string(limits_.maxKeywords) + " a list may hold.");
            }
            list_.keywords.push_back(std::move(system));
        }
    }

    std::string source_;
    KeywordListLimits limits_;
    LineConverter converter_;
    std::string partial_;         // the line read so far, until its LF arrives
    std::size_t lineNumber_ = 1;  // of the line being read
    std::uint64_t inputBytes_ = 0;
    exports::UniqueTextList unique_;
    KeywordList list_;
};

}  // namespace

KeywordList ReadKeywordList(std::string_view bytes, std::string_view sourceName,
                            const KeywordListLimits& limits) {
    KeywordListReader reader(sourceName, limits);
    reader.feed(bytes);
    return reader.finish();
}

KeywordList ReadKeywordList(std::istream& in, std::string_view sourceName,
                            const KeywordListLimits& limits) {
    KeywordListReader reader(sourceName, limits);
    std::vector<char> buffer(std::size_t{64} << 10);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) {
        throw KeywordListError(std::string(sourceName) + " cannot be read.");
    }
    return reader.finish();
}

}  // namespace tavrinel::settings
