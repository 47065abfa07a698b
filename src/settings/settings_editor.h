#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrinel::settings {

// A value as the settings file holds it: a text (UTF-8), a whole number, a decimal, or a list
// of texts.
using SettingValue = std::variant<std::string, std::int64_t, double, std::vector<std::string>>;

// A TOML basic string of utf8: quotes, backslashes and control characters escaped.
std::string TomlString(std::string_view utf8);

// value as TOML writes it; a list of more than one text takes a line for each.
std::string TomlValue(const SettingValue& value);

// Changes the keys of a settings file and leaves the rest of it as the user wrote it: every
// comment, blank line and key not changed stays, byte for byte. Only top-level keys are
// changed (the settings file has no others).
class SettingsFileEditor {
  public:
    // The text of a settings file; empty for none yet.
    explicit SettingsFileEditor(std::string text = {});

    // The text of file, or an empty editor when the file does not exist yet. Throws
    // SettingsFileError when it exists but cannot be read.
    static SettingsFileEditor Load(const std::filesystem::path& file);

    // Puts value in place of key's value where key is written, keeping the comment after it;
    // a key not written yet is added at the end. "search_template" is also found as
    // "template", the other name it may be written under.
    void set(std::string_view key, const SettingValue& value);
    // Takes the line (or lines) of key out; a comment that shows it ("# key = ...") stays.
    void remove(std::string_view key);

    const std::string& text() const { return text_; }

    // Writes text() as the whole of file, creating its folder when needed. Another reader sees
    // the old content or the new one, never a part: the text goes to a temporary file beside
    // it that is then renamed over it (a symbolic link is followed, as a dotfile manager's
    // link should be). Throws SettingsFileError, leaving file as it was.
    void save(const std::filesystem::path& file) const;

  private:
    std::string text_;
};

}  // namespace tavrinel::settings
