#include "settings/settings_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fstream>
#include <optional>
#include <sstream>

#include "settings/settings_file.h"

namespace tavrinel::settings {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

const fs::path kFile = "/home/u/.config/tavrinel/tavrinel.toml";

// One change: a value to set, or nullopt to remove the key.
struct Change {
    const char* key;
    std::optional<SettingValue> value;
};

struct EditCase {
    const char* name;
    std::string before;
    std::vector<Change> changes;
    std::string after;
};

using Texts = std::vector<std::string>;

TEST(SettingsFileEditor, ChangesOnlyTheKeysItIsToldTo) {
    const EditCase cases[] = {
        {"a value replaced keeps its comment and every other line",
         "# mine\n\ndelay = \"3-6\"   # slow\n# cooldown = 600\nretries = 3\n",
         {{"delay", std::string("1-2")}},
         "# mine\n\ndelay = \"1-2\"   # slow\n# cooldown = 600\nretries = 3\n"},
        {"a key not written goes at the end, also after a last line without a break",
         "retries = 3",
         {{"parallel", std::int64_t{4}}},
         "retries = 3\nparallel = 4\n"},
        {"a file not there yet",
         "",
         {{"profile", std::string("classic")}},
         "profile = \"classic\"\n"},
        {"a removed key takes its line, and only its line: the example stays",
         "# delay = \"3-6\"\ndelay = \"1-2\" # mine\nretries = 3\n",
         {{"delay", std::nullopt}},
         "# delay = \"3-6\"\nretries = 3\n"},
        {"removing a key not written changes nothing",
         "retries = 3\n",
         {{"site", std::nullopt}},
         "retries = 3\n"},
        {"a list over several lines is replaced whole, the comment after it kept",
         "proxies = [\n  \"direct\", # home\n  \"http://a:1\",\n] # two\nparallel = 2\n",
         {{"proxies", Texts{"socks5h://b:2"}}},
         "proxies = [\"socks5h://b:2\"] # two\nparallel = 2\n"},
        {"a list over several lines is removed whole",
         "proxies = [\n  \"direct\",\n  \"http://a:1\",\n]\nparallel = 2\n",
         {{"proxies", std::nullopt}},
         "parallel = 2\n"},
        {"a list of several takes a line each",
         "",
         {{"proxies", Texts{"direct", "http://h:1"}}},
         "proxies = [\n    \"direct\",\n    \"http://h:1\",\n]\n"},
        {"quotes and backslashes are escaped",
         "",
         {{"user_agent", std::string(R"(a "b" \c)")}},
         "user_agent = \"a \\\"b\\\" \\\\c\"\n"},
        {"a # or = inside a string is not its end",
         "site_root = \"https://h/#x=1\" # c\nsite = 'a#b' # d\n",
         {{"site_root", std::string("https://g")}, {"site", std::string("e.org")}},
         "site_root = \"https://g\" # c\nsite = \"e.org\" # d\n"},
        {"a multi-line string is replaced whole",
         "user_agent = \"\"\"Mozilla \\\n  (X) \"quoted\" \"\"\"\nretries = 1\n",
         {{"user_agent", std::string("U")}},
         "user_agent = \"U\"\nretries = 1\n"},
        {"search_template is found under its other name",
         "template = \"https://a/s?wd={关键字}\"\n",
         {{"search_template", std::string("https://b/s?wd={关键字}")}},
         "template = \"https://b/s?wd={关键字}\"\n"},
        {"CRLF line breaks are kept",
         "retries = 3\r\ndelay = 1\r\n",
         {{"retries", std::int64_t{5}}, {"delay", std::nullopt}},
         "retries = 5\r\n"},
        {"a quoted key is the key",
         "\"delay\" = \"1\"\n",
         {{"delay", std::string("2")}},
         "\"delay\" = \"2\"\n"},
        {"a key without a value before its comment",
         "delay = # fill in\n",
         {{"delay", std::string("1-2")}},
         "delay = \"1-2\" # fill in\n"},
        {"a key written twice keeps its first place",
         "retries = 1\n# x\nretries = 2\n",
         {{"retries", std::int64_t{3}}},
         "retries = 3\n# x\n"},
        {"decimals keep their point",
         "",
         {{"cooldown", 0.5}, {"cooldown", 2.0}, {"split_time", std::int64_t{7}}},
         "cooldown = 2.0\nsplit_time = 7\n"},
        {"a new key goes before a table",
         "retries = 1\n[extra]\nx = 1\n",
         {{"parallel", std::int64_t{2}}},
         "retries = 1\nparallel = 2\n[extra]\nx = 1\n"},
    };
    for (const EditCase& item : cases) {
        SCOPED_TRACE(item.name);
        SettingsFileEditor editor(item.before);
        for (const Change& change : item.changes) {
            if (change.value) {
                editor.set(change.key, *change.value);
            } else {
                editor.remove(change.key);
            }
        }
        EXPECT_EQ(editor.text(), item.after);
    }
}

// What the editor writes reads back as the values set, in a file a user wrote by hand.
TEST(SettingsFileEditor, WhatItWritesParsesToTheValuesSet) {
    const std::string handWritten = R"toml(# Settings of tavrinel, 中文注释
profile = "current"  # for today's pages

# delay = "3-6"
delay = 5
proxies = [
    "direct",   # this machine
    "http://user:pw@proxy.example:3128",
]
retries = 3 # enough
language = "en"
)toml";
    SettingsFileEditor editor(handWritten);
    const std::string agent = R"(Mozilla "5.0" C:\path\ 'x' # not a comment)";
    editor.set("profile", std::string("classic"));
    editor.set("delay", std::string("0.5-2"));
    editor.set("proxies", Texts{"socks5h://a:1080", "source:192.0.2.10", "direct"});
    editor.set("user_agent", agent);
    editor.set("cooldown", 90.5);
    editor.set("time_range", std::string("2025-01-01..2025-01-31"));
    editor.remove("retries");
    editor.remove("language");

    const FileSettings read = ParseSettings(editor.text(), kFile, "/home/u");
    EXPECT_EQ(read.profile, "classic");
    EXPECT_EQ(read.delay, (run::DelayRange{0.5, 2}));
    EXPECT_EQ(read.proxies, (Texts{"socks5h://a:1080", "source:192.0.2.10", "direct"}));
    EXPECT_EQ(read.userAgent, agent);
    EXPECT_EQ(read.cooldownSeconds, 90.5);
    EXPECT_EQ(read.timeRange, run::ParseTimeRange("2025-01-01..2025-01-31"));
    EXPECT_FALSE(read.retries);
    EXPECT_FALSE(read.language);
    for (const char* kept : {"# Settings of tavrinel, 中文注释\n", "  # for today's pages\n",
                             "\n# delay = \"3-6\"\n"}) {
        EXPECT_THAT(editor.text(), HasSubstr(kept));
    }
}

class SettingsFileSaving : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tavrinel-settings-editor-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    fs::path folder_;
};

TEST_F(SettingsFileSaving, MakesTheFolderAndAFileForItsOwnerAlone) {
    const fs::path file = folder_ / "config" / "tavrinel" / "tavrinel.toml";
    SettingsFileEditor editor = SettingsFileEditor::Load(file);
    EXPECT_EQ(editor.text(), "");
    editor.set("retries", std::int64_t{2});
    editor.save(file);
    EXPECT_EQ(Read(file), "retries = 2\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Nothing but the file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

TEST_F(SettingsFileSaving, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    const fs::path real = folder_ / "dotfiles.toml";
    const fs::path link = folder_ / "tavrinel.toml";
    std::ofstream(real) << "# mine\nretries = 1\n";
    fs::create_symlink(real, link);
    SettingsFileEditor editor = SettingsFileEditor::Load(link);
    editor.set("retries", std::int64_t{4});
    editor.save(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "# mine\nretries = 4\n");
}

TEST_F(SettingsFileSaving, AFileThatCannotBeReadOrWrittenIsAnError) {
    EXPECT_THROW(SettingsFileEditor::Load(folder_), SettingsFileError);  // a folder
    const fs::path blocker = folder_ / "not-a-folder";
    std::ofstream(blocker) << "x";
    try {
        SettingsFileEditor("retries = 1\n").save(blocker / "tavrinel.toml");
        FAIL() << "saved below a file";
    } catch (const SettingsFileError& error) {
        EXPECT_THAT(error.what(), HasSubstr((blocker / "tavrinel.toml").string() + ": "));
    }
    EXPECT_EQ(Read(blocker), "x");
}

}  // namespace
}  // namespace tavrinel::settings
