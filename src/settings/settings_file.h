#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "run/delay_range.h"
#include "run/search_filters.h"

namespace tavrinel::settings {

// What the settings file sets; a key it does not hold stays empty, so the command line and
// the built-in defaults decide. Texts are UTF-8 as written in the file.
struct FileSettings {
    std::optional<std::string> searchTemplate;  // search_template, or template
    std::optional<std::string> siteRoot;        // site_root
    std::optional<std::string> profile;         // "classic" or "current"
    std::optional<std::string> userAgent;       // user_agent
    std::optional<run::DelayRange> delay;       // "MIN-MAX" or a number of seconds
    std::optional<double> cooldownSeconds;      // cooldown
    std::optional<int> retries;
    std::optional<std::string> proxy;
    // One identity an item, as a proxies file's lines: a proxy URL, direct, source:ADDRESS.
    std::optional<std::vector<std::string>> proxies;
    // Paths: "~/" is the home folder; a relative path is taken from the settings file's folder.
    std::optional<std::filesystem::path> cookieFile;  // cookie_file
    std::optional<std::filesystem::path> database;    // db
    std::optional<int> parallel;
    std::optional<std::string> databaseSync;  // db_sync: "full" or "normal"
    std::optional<int> perPage;               // per_page: 10, 20 or 50
    std::optional<run::DayRange> timeRange;   // time_range: "FROM..TO"
    std::optional<std::string> site;          // site: a domain
    std::optional<int> splitDays;             // split_time: days of a window, from 1
    std::optional<std::string> language;      // the window's: "auto", "zh_CN" or "en"

    // Where the settings came from: the file, and the line of each key it holds (by the key's
    // name; "search_template" also for "template").
    std::filesystem::path file;
    std::map<std::string, int, std::less<>> lines;
};

// A settings file that cannot be read or holds something wrong. what() is a line in UTF-8 of
// the form "FILE:LINE: what is wrong" (without LINE when the file cannot be read); it names
// the key, never its value, since values may hold credentials.
class SettingsFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// $XDG_CONFIG_HOME/tavrinel/tavrinel.toml when that variable is an absolute path, else
// $HOME/.config/tavrinel/tavrinel.toml; nullopt when neither is set. Arguments may be null.
std::optional<std::filesystem::path> SettingsFilePath(const char* xdgConfigHome, const char* home);
// SettingsFilePath from this process's environment.
std::optional<std::filesystem::path> DefaultSettingsFilePath();

// Reads settings from TOML text. Unknown keys, values of the wrong type or out of range, and
// TOML syntax errors throw SettingsFileError, as do a key of more than 32 dotted parts and
// values nested more than 32 levels deep, refused before the TOML parser sees them; file names
// the text in messages and anchors relative paths. home expands "~/" (nullptr: from the
// environment).
FileSettings ParseSettings(std::string_view toml, const std::filesystem::path& file,
                           const char* home = nullptr);

// Takes a warning about the settings file: one line in UTF-8 without "tavrinel: warning: ".
using SettingsWarning = std::function<void(const std::string&)>;

// The text of file, unparsed; nullopt when it does not exist. A file that cannot even be looked
// for counts as absent, and a file that cannot be read throws, as for LoadSettingsFile.
std::optional<std::string> ReadSettingsText(const std::filesystem::path& file,
                                            const SettingsWarning& warn = {});

// Reads and parses file; nullopt when it does not exist. A file that cannot even be looked for,
// since a folder on its way is not a folder or may not be searched (another user's HOME, a
// HOME that is a file), counts as absent too, and warn is told the path and the reason. Throws
// SettingsFileError for a file that exists but cannot be read (a folder, no permission, larger
// than 1 MiB) or is invalid.
std::optional<FileSettings> LoadSettingsFile(const std::filesystem::path& file,
                                             const SettingsWarning& warn = {});

}  // namespace tavrinel::settings
