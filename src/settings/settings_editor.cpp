#include "settings/settings_editor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "posix/replace_file.h"
#include "settings/settings_file.h"

namespace tavrinel::settings {
namespace {

constexpr std::size_t kEnd = std::string_view::npos;

// Where one top-level key is written.
struct Entry {
    std::string key;
    std::size_t lineStart;   // where its line begins
    std::size_t valueStart;  // the value's first character
    std::size_t valueEnd;    // past its last character; a comment after it is not the value's
    std::size_t lineEnd;     // past the line break that ends the value's last line
};

struct Layout {
    std::vector<Entry> entries;
    // Where the first table header begins (or the text ends): keys added later go before it.
    std::size_t topLevelEnd = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    return at;
}

std::size_t PastLine(std::string_view text, std::size_t at) {
    const std::size_t lineBreak = text.find('\n', at);
    return lineBreak == kEnd ? text.size() : lineBreak + 1;
}

// Past the string whose opening quote is at `at`; an unclosed one ends with its line (one-line
// strings) or with the text (multi-line ones), so that a broken file is still read to its end.
std::size_t PastString(std::string_view text, std::size_t at) {
    const char quote = text[at];
    const bool basic = quote == '"';
    const std::string_view rest = text.substr(at);
    if (rest.starts_with(R"(""")") || rest.starts_with("'''")) {
        const std::string closing(3, quote);
        for (std::size_t i = at + 3; i < text.size();) {
            if (basic && text[i] == '\\') {
                i += 2;
            } else if (text.compare(i, 3, closing) == 0) {
                i += 3;
                // """a""""" holds a" and "": up to two more quotes belong to the content.
                for (int more = 0; more < 2 && i < text.size() && text[i] == quote; ++more) {
                    ++i;
                }
                return i;
            } else {
                ++i;
            }
        }
        return text.size();
    }
    for (std::size_t i = at + 1; i < text.size() && text[i] != '\n';) {
        if (basic && text[i] == '\\') {
            i += 2;
        } else if (text[i] == quote) {
            return i + 1;
        } else {
            ++i;
        }
    }
    return std::min(text.find('\n', at), text.size());
}

// Reads the value that begins at `at` (a list may go over several lines, with comments inside)
// into entry's valueEnd and lineEnd.
void ReadValue(std::string_view text, std::size_t at, Entry& entry) {
    int depth = 0;
    std::size_t last = at;
    std::size_t i = at;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = PastString(text, i);
            last = i;
            continue;
        }
        if (c == '#') {
            i = std::min(text.find('\n', i), text.size());
            if (depth == 0) {
                break;
            }
            continue;
        }
        if (c == '\n') {
            if (depth == 0) {
                break;
            }
            ++i;
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
        if (!IsBlank(c)) {
            last = i + 1;
        }
        ++i;
    }
    entry.valueStart = at;
    entry.valueEnd = last;
    entry.lineEnd = i < text.size() ? i + 1 : text.size();
}

// Every top-level key of text, in the order written. A line that is no key (a comment, a
// blank line, something broken) is passed over: the parser, not the editor, judges the file.
Layout ReadLayout(std::string_view text) {
    Layout layout;
    std::size_t line = 0;
    while (line < text.size()) {
        const std::size_t start = SkipBlanks(text, line);
        if (start < text.size() && text[start] == '[') {
            layout.topLevelEnd = line;
            return layout;
        }
        if (start >= text.size() || text[start] == '#' || text[start] == '\n' ||
            text[start] == '\r') {
            line = PastLine(text, start);
            continue;
        }
        // The key up to "=": bare parts as written, quoted parts without their quotes.
        Entry entry{};
        std::size_t i = start;
        while (i < text.size() && text[i] != '=' && text[i] != '\n') {
            if (text[i] == '"' || text[i] == '\'') {
                const std::size_t past = PastString(text, i);
                entry.key.append(text.substr(i + 1, past > i + 1 ? past - i - 2 : 0));
                i = past;
            } else {
                if (!IsBlank(text[i])) {
                    entry.key += text[i];
                }
                ++i;
            }
        }
        if (i >= text.size() || text[i] != '=') {
            line = PastLine(text, i);
            continue;
        }
        entry.lineStart = line;
        ReadValue(text, SkipBlanks(text, i + 1), entry);
        line = entry.lineEnd;
        layout.entries.push_back(std::move(entry));
    }
    layout.topLevelEnd = text.size();
    return layout;
}

// Whether a key written as written is key: search_template may be written as template.
bool Names(std::string_view written, std::string_view key) {
    const auto canonical = [](std::string_view name) {
        return name == "template" ? std::string_view("search_template") : name;
    };
    return canonical(written) == canonical(key);
}

}  // namespace

std::string TomlString(std::string_view utf8) {
    std::string quoted = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string TomlValue(const SettingValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return TomlString(*text);
    }
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*whole);
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        char digits[64];
        const std::to_chars_result written =
            std::to_chars(std::begin(digits), std::end(digits), *decimal);
        std::string shown(std::begin(digits), written.ptr);
        // TOML reads 2 as a whole number: a decimal keeps its point.
        if (std::isfinite(*decimal) && shown.find_first_of(".e") == std::string::npos) {
            shown += ".0";
        }
        return shown;
    }
    const auto& list = std::get<std::vector<std::string>>(value);
    if (list.size() <= 1) {
        return list.empty() ? "[]" : "[" + TomlString(list.front()) + "]";
    }
    std::string written = "[\n";
    for (const std::string& item : list) {
        written += "    " + TomlString(item) + ",\n";
    }
    return written + "]";
}

SettingsFileEditor::SettingsFileEditor(std::string text) : text_(std::move(text)) {}

SettingsFileEditor SettingsFileEditor::Load(const std::filesystem::path& file) {
    std::optional<std::string> text = ReadSettingsText(file);
    return SettingsFileEditor(text ? std::move(*text) : std::string());
}

void SettingsFileEditor::set(std::string_view key, const SettingValue& value) {
    const Layout layout = ReadLayout(text_);
    std::vector<const Entry*> written;
    for (const Entry& entry : layout.entries) {
        if (Names(entry.key, key)) {
            written.push_back(&entry);
        }
    }
    std::string shown = TomlValue(value);
    if (written.empty()) {
        std::string line = std::string(key) + " = " + shown + "\n";
        const std::size_t at = layout.topLevelEnd;
        if (at > 0 && text_[at - 1] != '\n') {
            line.insert(0, "\n");
        }
        text_.insert(at, line);
        return;
    }
    // A key written twice (which the parser refuses) keeps only its first place.
    for (std::size_t i = written.size(); i-- > 1;) {
        text_.erase(written[i]->lineStart, written[i]->lineEnd - written[i]->lineStart);
    }
    const Entry& first = *written.front();
    if (first.valueEnd < text_.size() && text_[first.valueEnd] == '#') {
        shown += ' ';  // "key = # comment" had no value to keep the comment apart
    }
    text_.replace(first.valueStart, first.valueEnd - first.valueStart, shown);
}

void SettingsFileEditor::remove(std::string_view key) {
    const Layout layout = ReadLayout(text_);
    for (auto entry = layout.entries.rbegin(); entry != layout.entries.rend(); ++entry) {
        if (Names(entry->key, key)) {
            text_.erase(entry->lineStart, entry->lineEnd - entry->lineStart);
        }
    }
}

void SettingsFileEditor::save(const std::filesystem::path& file) const {
    std::error_code error;
    if (const std::filesystem::path folder = file.parent_path(); !folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw SettingsFileError(file.string() +
                                    ": its folder cannot be made: " + error.message() + ".");
        }
    }
    // The file may hold proxy passwords: a new one is the user's alone. An existing one keeps
    // its mode, and a symbolic link to it (a dotfile manager's) stays a link.
    static constexpr posix::ReplaceRules kRules{posix::TargetRule::kAsAPlainWrite, 0600,
                                                "tavrinel-settings"};
    const std::string_view pieces[] = {text_};
    const posix::ReplaceOutcome outcome = posix::ReplaceFile(file, pieces, kRules);
    if (!outcome.written) {
        throw SettingsFileError(file.string() + ": cannot be written: " + outcome.reason + ".");
    }
}

}  // namespace tavrinel::settings
