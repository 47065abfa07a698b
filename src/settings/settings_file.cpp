/*
 * Reads the user's settings file and turns it into a checked FileSettings, reporting each problem
 * as a SettingsFileError that names the file and, where known, the line. ReadSettingsText fetches
 * the raw bytes, treating a missing file as no settings. ParseSettings first runs
 * FirstPlaceTomlCannotTake over the text, then parses it with toml++ and walks the top-level keys.
 * Each key's node goes to a ValueReader, which checks its type and range and fails through Fail.
 * LoadSettingsFile chains reading and parsing, and SettingsFilePath picks the file's place from
 * XDG_CONFIG_HOME or HOME.
 */
#include "settings/settings_file.h"

#include <sys/stat.h>
#include <toml++/toml.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrinel::settings {
namespace {

// ReadSettingsText refuses only a size above this, so a file of exactly 1 MiB (64 full 16 KiB
// buffers) is still read.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Builds "path:line: message", or "path: message" when the region's line is 0 (no position known).
// Being noreturn, it lets callers such as oneOf end without a return.
[[noreturn]] void Fail(const std::filesystem::path& file, const toml::source_region& where,
                       const std::string& message) {
    std::string line = file.string();
    if (where.begin.line > 0) {
        line += ":" + std::to_string(where.begin.line);
    }
    throw SettingsFileError(line + ": " + message);
}

// Tab counts as a control character here, unlike in IsForbiddenControl. The cast to unsigned keeps
// UTF-8 bytes (0x80 and up) from reading as negative and being refused.
bool HoldsControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// Reads one key's value against the rules of its type.
class ValueReader {
  public:
    // Holds references only: file, the key's characters and node must outlive the reader. In
    // ParseSettings they are the parameter and the current table entry.
    ValueReader(const std::filesystem::path& file, std::string_view key, const toml::node& node)
        : file_(file), key_(key), node_(node) {}

    // A non-empty text without control characters (they would end up in request headers).
    std::string text() const {
        const auto* value = node_.as_string();
        if (value == nullptr) {
            fail("must be a text in quotes");
        }
        const std::string& text = value->get();
        if (text.empty() || HoldsControlCharacter(text)) {
            fail(text.empty() ? "must not be empty" : "must not hold control characters");
        }
        return text;
    }

    // A non-empty array of texts as text() takes them.
    std::vector<std::string> texts() const {
        const auto* array = node_.as_array();
        if (array == nullptr || array->empty()) {
            fail("must be a list of texts in quotes, [\"...\", ...]");
        }
        std::vector<std::string> texts;
        for (const toml::node& item : *array) {
            // Each item gets its own reader on the same key, so an error names the key and points
            // at that item's own line.
            texts.push_back(ValueReader(file_, key_, item).text());
        }
        return texts;
    }

    // Only a leading "~/" is expanded against home; "~" or "~user" is taken as a relative path. A
    // relative path is resolved against the settings file's folder, not the working directory:
    // "c.txt" in /h/.config/tavrinel/tavrinel.toml gives /h/.config/tavrinel/c.txt.
    std::filesystem::path path(const char* home) const {
        const std::string written = text();
        if (written.starts_with("~/")) {
            if (home == nullptr || *home == '\0') {
                fail("starts with ~/ but HOME is not set");
            }
            return std::filesystem::path(home) / written.substr(2);
        }
        const std::filesystem::path path(written);
        return path.is_absolute() ? path : file_.parent_path() / path;
    }

    // A database: a file as path() reads it, or a server's address ("postgresql://…", libpq's
    // "postgresql:key=value …", another scheme the store then refuses by name) kept as written.
    std::filesystem::path database(const char* home) const {
        const std::string written = text();
        const std::size_t scheme = written.find("://");
        const bool address =
            written.starts_with("postgresql:") ||
            (scheme != std::string::npos && scheme > 0 &&
             written.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789+-.") == scheme);
        return address ? std::filesystem::path(written) : path(home);
    }

    // An integer within [min, max].
    int integer(std::int64_t min, std::int64_t max) const {
        // The range is checked on the 64-bit value before the cast, so the cast to int only sees
        // values within [min, max]; every caller's bounds fit in int.
        const auto* value = node_.as_integer();
        if (value == nullptr || value->get() < min || value->get() > max) {
            fail("must be a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max));
        }
        return static_cast<int>(value->get());
    }

    // A number of seconds: an integer, a decimal, or a text ParseSeconds takes.
    double seconds() const {
        std::optional<double> seconds;
        if (const auto* whole = node_.as_integer()) {
            seconds = static_cast<double>(whole->get());
        } else if (const auto* decimal = node_.as_floating_point()) {
            seconds = decimal->get();
        } else if (const auto* written = node_.as_string()) {
            seconds = run::ParseSeconds(written->get());
        }
        // Written as !(in range) so that NaN, which TOML allows as a float and for which every
        // comparison is false, is refused too; inf fails the upper bound.
        if (!seconds || !(*seconds >= 0 && *seconds <= run::kMaxWaitSeconds)) {
            fail("must be a number of seconds from 0 to " +
                 std::to_string(static_cast<int>(run::kMaxWaitSeconds)));
        }
        return *seconds;
    }

    run::DelayRange delay() const {
        // A text is read only as a delay range, never as the text form seconds() takes; a number n
        // gives the range {n, n}, e.g. 2.5 gives {2.5, 2.5}.
        if (const auto* written = node_.as_string()) {
            const std::optional<run::DelayRange> range = run::ParseDelayRange(written->get());
            if (!range) {
                fail("must be " + std::string(run::kDelayForm));
            }
            return *range;
        }
        const double fixed = seconds();
        return run::DelayRange{fixed, fixed};
    }

    // Matching is exact and case-sensitive. The message is built while scanning, so on no match it
    // lists every choice, e.g. "must be \"full\" or \"normal\"".
    std::string oneOf(std::initializer_list<std::string_view> choices) const {
        std::string value = text();
        std::string list;
        for (const std::string_view choice : choices) {
            if (value == choice) {
                return value;
            }
            list += list.empty() ? "" : " or ";
            list += "\"" + std::string(choice) + "\"";
        }
        fail("must be " + list);
    }

  private:
    [[noreturn]] void fail(const std::string& rule) const {
        // The line comes from the node, so a bad value is reported at the value's line rather than
        // the key's.
        Fail(file_, node_.source(), "the value of " + std::string(key_) + " " + rule + ".");
    }

    const std::filesystem::path& file_;
    std::string_view key_;
    const toml::node& node_;
};

// A control character TOML allows nowhere unescaped: all but tab, LF and CR before LF.
bool IsForbiddenControl(std::string_view toml, std::size_t i) {
    const auto byte = static_cast<unsigned char>(toml[i]);
    // CR is allowed only right before LF; a CR that ends the text or precedes anything else is
    // refused, e.g. "a\rb".
    if (byte == '\r') {
        return i + 1 == toml.size() || toml[i + 1] != '\n';
    }
    return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
}

// Keys of more dotted parts and values nested deeper are refused before toml++ sees them: it
// makes a table of each part recursively, so tens of thousands of parts overflow the stack, and
// stops nesting only at 256 levels. Settings keys have one part and values no nesting, so the
// bounds cost nothing.
constexpr std::size_t kMaxKeyParts = 32;
constexpr std::size_t kMaxNesting = 32;

// A place in a settings file that is refused before parsing, and why.
struct Refusal {
    // Byte offset into the text; LineAt turns it into a line number for the message.
    std::size_t offset;
    std::string_view reason;
};

constexpr std::string_view kControlCharacter =
    "a control character, which TOML does not allow (write it as an escape).";
constexpr std::string_view kNonAscii =
    "a character outside quotes that is not ASCII (texts go in quotes).";
constexpr std::string_view kTooManyParts =
    "a key of more than 32 dotted parts (settings keys have one).";
constexpr std::string_view kTooDeep = "values nested more than 32 levels deep.";

// The first place toml++ 3.3 (Debian 12) must not see: a control character TOML forbids
// anyway, a non-ASCII byte outside quotes and comments (forbidden too), or one right after a
// line-ending backslash in a multi-line string; on some of them toml++ reaches undefined
// behaviour or a failed assertion (reported upstream as marzer/tomlplusplus#190). Or a dotted
// key or a nesting beyond the bounds above. nullopt when there is none.
std::optional<Refusal> FirstPlaceTomlCannotTake(std::string_view toml) {
    // kBare is outside strings and comments; kTrimming follows a line-ending backslash in a
    // multi-line basic string, where blanks and line breaks are skipped. Control characters are
    // checked before the switch, so they are refused in comments and strings too.
    enum class State { kBare, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral, kTrimming };
    State state = State::kBare;
    std::size_t dots = 0;     // of the dotted key (or value) under way
    std::size_t nesting = 0;  // brackets and braces open
    for (std::size_t i = 0; i < toml.size(); ++i) {
        const char c = toml[i];
        const bool ascii = static_cast<unsigned char>(c) < 0x80;
        if (IsForbiddenControl(toml, i)) {
            return Refusal{i, kControlCharacter};
        }
        const std::string_view rest = toml.substr(i);
        switch (state) {
            case State::kBare:
                if (!ascii) {
                    return Refusal{i, kNonAscii};
                }
                // Counts every '.' outside quotes, the point of a number included, until the reset
                // below. Refusal comes at the 32nd dot, that is, a key of 33 parts.
                if (c == '.' && ++dots >= kMaxKeyParts) {
                    return Refusal{i, kTooManyParts};
                }
                // Table headers count as well: "[[a]]" opens 2 levels. A stray closer never drives
                // the count below zero.
                if (c == '[' || c == '{') {
                    if (++nesting > kMaxNesting) {
                        return Refusal{i, kTooDeep};
                    }
                } else if ((c == ']' || c == '}') && nesting > 0) {
                    --nesting;
                }
                // Dots belong to one key or value only: "=", ",", brackets, braces, a line break
                // or '#' start a new one.
                if (std::string_view("=,[]{}\n#").find(c) != std::string_view::npos) {
                    dots = 0;
                }
                if (c == '#') {
                    state = State::kComment;
                } else if (rest.starts_with(R"(""")")) {
                    state = State::kMultiBasic;
                    i += 2;
                } else if (rest.starts_with("'''")) {
                    state = State::kMultiLiteral;
                    i += 2;
                } else if (c == '"') {
                    state = State::kBasic;
                } else if (c == '\'') {
                    state = State::kLiteral;
                }
                break;
            case State::kComment:
                state = c == '\n' ? State::kBare : state;
                break;
            case State::kBasic:
                // The escaped character is skipped, so \" does not end the string. An unclosed
                // string ends with its line, which leaves the parser to report it.
                if (c == '\\') {
                    ++i;  // an escaped character, quote or backslash included
                } else if (c == '"' || c == '\n') {
                    state = State::kBare;
                }
                break;
            case State::kLiteral:
                state = c == '\'' || c == '\n' ? State::kBare : state;
                break;
            case State::kMultiBasic:
                if (c == '\\') {
                    const std::size_t next = toml.find_first_not_of(" \t\r", i + 1);
                    if (next != std::string_view::npos && toml[next] == '\n') {
                        state = State::kTrimming;
                        i = next;
                    } else {
                        ++i;
                    }
                } else if (rest.starts_with(R"(""")")) {
                    state = State::kBare;
                    i += 2;
                }
                break;
            case State::kMultiLiteral:
                if (rest.starts_with("'''")) {
                    state = State::kBare;
                    i += 2;
                }
                break;
            case State::kTrimming:
                // The same check as in kBare, since this stretch is one toml++ must not see with a
                // non-ASCII byte.
                if (!ascii) {
                    return Refusal{i, kNonAscii};
                }
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    state = State::kMultiBasic;
                    // With the loop's ++i, this character is scanned again in kMultiBasic, so a
                    // backslash or closing """ here is still recognised.
                    --i;  // read it again as string content
                }
                break;
        }
    }
    return std::nullopt;
}

toml::source_region LineAt(std::string_view text, std::size_t offset) {
    // Counts the LFs before offset, lines starting at 1; so the line is never 0, and Fail always
    // prints it.
    toml::source_region where{};
    where.begin.line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        where.begin.line += text[i] == '\n' ? 1 : 0;
    }
    return where;
}

}  // namespace

std::optional<std::filesystem::path> SettingsFilePath(const char* xdgConfigHome, const char* home) {
    std::filesystem::path folder;
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of HOME/.config. E.g.
    // HOME=/home/u, XDG_CONFIG_HOME unset gives /home/u/.config/tavrinel/tavrinel.toml; with
    // neither usable, nullopt.
    if (xdgConfigHome != nullptr && std::filesystem::path(xdgConfigHome).is_absolute()) {
        folder = xdgConfigHome;
    } else if (home != nullptr && *home != '\0') {
        folder = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return folder / "tavrinel" / "tavrinel.toml";
}

std::optional<std::filesystem::path> DefaultSettingsFilePath() {
    return SettingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

FileSettings ParseSettings(std::string_view toml, const std::filesystem::path& file,
                           const char* home) {
    // Only a null home falls back to the environment; a given home, even empty, is used as passed.
    if (home == nullptr) {
        home = std::getenv("HOME");
    }
    // Runs before toml::parse, so toml++ never reads text it must not see.
    if (const std::optional<Refusal> refused = FirstPlaceTomlCannotTake(toml)) {
        Fail(file, LineAt(toml, refused->offset), std::string(refused->reason));
    }
    toml::table table;
    try {
        // A parse error becomes a SettingsFileError carrying toml++'s position and description.
        table = toml::parse(toml, file.string());
    } catch (const toml::parse_error& error) {
        Fail(file, error.source(), std::string(error.description()) + ".");
    }

    FileSettings settings;
    settings.file = file;
    const toml::node* templateNode = nullptr;
    for (const auto& [key, node] : table) {
        const std::string_view name = key.str();
        const ValueReader value(file, name, node);
        // Each key's line is recorded under its canonical name, so template and search_template
        // share one entry.
        settings.lines[name == "template" ? std::string("search_template") : std::string(name)] =
            static_cast<int>(node.source().begin.line);
        // toml++ refuses a key written twice, but template and search_template are different keys
        // to it, so this check catches a file giving both.
        if (name == "search_template" || name == "template") {
            if (templateNode != nullptr) {
                // The table is ordered by key, not by line: name the later of the two.
                const toml::source_region& later =
                    templateNode->source().begin.line > node.source().begin.line
                        ? templateNode->source()
                        : node.source();
                Fail(file, later,
                     "search_template and template are the same setting; keep one of them.");
            }
            templateNode = &node;
            settings.searchTemplate = value.text();
        } else if (name == "site_root") {
            settings.siteRoot = value.text();
        } else if (name == "profile") {
            settings.profile = value.oneOf({"classic", "current"});
        } else if (name == "user_agent") {
            settings.userAgent = value.text();
        } else if (name == "delay") {
            settings.delay = value.delay();
        } else if (name == "cooldown") {
            settings.cooldownSeconds = value.seconds();
        } else if (name == "retries") {
            settings.retries = value.integer(0, 100);
        } else if (name == "proxy") {
            settings.proxy = value.text();
        } else if (name == "proxies") {
            settings.proxies = value.texts();
        } else if (name == "cookie_file") {
            settings.cookieFile = value.path(home);
        } else if (name == "db") {
            settings.database = value.database(home);
        } else if (name == "parallel") {
            settings.parallel = value.integer(1, 16);  // as the --parallel option allows
        } else if (name == "db_sync") {
            settings.databaseSync = value.oneOf({"full", "normal"});
        } else if (name == "per_page") {
            settings.perPage = value.integer(10, 50);
            // The range check comes first; ParsePerPage then applies run::kPerPageForm's own rule
            // to the value's decimal form.
            if (!run::ParsePerPage(std::to_string(*settings.perPage))) {
                Fail(file, node.source(),
                     "the value of per_page must be " + std::string(run::kPerPageForm) + ".");
            }
        } else if (name == "time_range") {
            settings.timeRange = run::ParseTimeRange(value.text());
            if (!settings.timeRange) {
                Fail(file, node.source(),
                     "the value of time_range must be " + std::string(run::kTimeRangeForm) + ".");
            }
        } else if (name == "site") {
            settings.site = run::ParseSite(value.text());
            if (!settings.site) {
                Fail(file, node.source(),
                     "the value of site must be " + std::string(run::kSiteForm) + ".");
            }
        } else if (name == "split_time") {
            settings.splitDays = value.integer(1, 100000);
        } else if (name == "language") {
            settings.language = value.oneOf({"auto", "zh_CN", "en"});
        } else {
            // A misspelt or unsupported key is an error at the key's line, not passed over.
            Fail(file, key.source(),
                 "unknown setting " + std::string(name) +
                     " (known: search_template, site_root, profile, user_agent, delay, "
                     "cooldown, retries, proxy, proxies, cookie_file, db, db_sync, parallel, "
                     "per_page, time_range, site, split_time, language).");
        }
    }
    return settings;
}

std::optional<std::string> ReadSettingsText(const std::filesystem::path& file,
                                            const SettingsWarning& warn) {
    // The unique_ptr closes the stream on every way out, the throws below included.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"),
                                                                 &std::fclose);
    if (!stream) {
        const int error = errno;
        // No file at all means no settings: the caller goes on without them.
        if (error == ENOENT) {
            return std::nullopt;
        }
        // A folder on the way that is no folder, or that this user may not search (another
        // user's HOME), hides no settings file of this user's: go on without, as git does
        // with its config files. The file itself, seen but unreadable, stays an error.
        struct stat seen {};
        // EACCES with stat also failing means a folder on the way cannot be searched; if stat
        // succeeds, the file itself is visible but unreadable and stays an error. warn may be
        // empty, hence the test.
        if (error == ENOTDIR || (error == EACCES && ::stat(file.c_str(), &seen) != 0)) {
            if (warn) {
                warn("cannot look for the settings file " + file.string() + ": " +
                     std::strerror(error) + "; going on without it.");
            }
            return std::nullopt;
        }
        throw SettingsFileError(file.string() + ": cannot be read: " + std::strerror(error) + ".");
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        // A short read means end of file or an error, which ferror tells apart. The size test
        // after each append keeps memory within 1 MiB plus one buffer.
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream.get());
        bytes.append(buffer, got);
        if (bytes.size() > kMaxFileBytes) {
            throw SettingsFileError(file.string() + ": is larger than 1 MiB; not a settings file.");
        }
        if (got < sizeof buffer) {
            if (std::ferror(stream.get()) != 0) {
                throw SettingsFileError(file.string() +
                                        ": cannot be read: " + std::strerror(errno) + ".");
            }
            break;
        }
    }
    return bytes;
}

std::optional<FileSettings> LoadSettingsFile(const std::filesystem::path& file,
                                             const SettingsWarning& warn) {
    const std::optional<std::string> text = ReadSettingsText(file, warn);
    // nullopt only where ReadSettingsText found no file or could not reach it; any read or parse
    // error propagates as SettingsFileError.
    return text ? std::optional<FileSettings>(ParseSettings(*text, file)) : std::nullopt;
}

}  // namespace tavrinel::settings
