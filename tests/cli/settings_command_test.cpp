#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli_test_support.h"

namespace tavrinel::cli {
namespace {

namespace fs = std::filesystem;
using test_support::Lines;

class SettingsCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tavrinel-settings-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = folder_ / "tavrinel.toml";
        std::ofstream(file_) << "# harvests of trades\n"
                                "profile = \"classic\"\n"
                                "db = \"trades.db\"\n"
                                "proxy = \"http://user:secret@127.0.0.1:3128\"\n";
        ::unsetenv("TAVRINEL_PROFILE");
        ::unsetenv("TAVRINEL_SEARCH_URL_TEMPLATE");
        ::unsetenv("TAVRINEL_SEARCH_SITE_ROOT");
    }
    void TearDown() override {
        ::unsetenv("TAVRINEL_PROFILE");
        fs::remove_all(folder_);
    }

    int run(const std::vector<std::string>& args) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunCommandLine(args, out, err, {});
        out_ = out.str();
        err_ = err.str();
        return status;
    }
    bool printed(const std::string& line) const {
        const std::vector<std::string> lines = Lines(out_);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    fs::path folder_;
    fs::path file_;
    std::string out_;
    std::string err_;
};

TEST_F(SettingsCommandTest, EachSettingSaysWhereItComesFrom) {
    ::setenv("TAVRINEL_PROFILE", "current", 1);
    ASSERT_EQ(run({"settings", "--config", file_.string(), "--parallel", "4"}), kExitOk) << err_;
    const std::string file = file_.string();
    EXPECT_TRUE(printed("parallel = 4  # option")) << out_;
    EXPECT_TRUE(printed("profile = \"current\"  # environment")) << out_;
    EXPECT_TRUE(printed("db = \"" + (folder_ / "trades.db").string() + "\"  # " + file + ":3"))
        << out_;
    EXPECT_TRUE(printed("proxy = \"http://***:***@127.0.0.1:3128\"  # " + file + ":4")) << out_;
    EXPECT_TRUE(printed("# retries: 3 for a list or a database, 0 for one keyword  # default"))
        << out_;
    EXPECT_TRUE(printed("site_root = \"https://www.baidu.com\"  # default")) << out_;
    EXPECT_EQ(out_.find("secret"), std::string::npos) << out_;

    ::unsetenv("TAVRINEL_PROFILE");
    ASSERT_EQ(run({"settings", "--config", file_.string(), "--no-db"}), kExitOk) << err_;
    EXPECT_TRUE(printed("profile = \"classic\"  # " + file + ":2")) << out_;
    EXPECT_TRUE(printed("# db: none  # option")) << out_;

    ASSERT_EQ(run({"settings", "--no-config"}), kExitOk) << err_;
    EXPECT_TRUE(printed("profile = \"current\"  # default")) << out_;
    EXPECT_TRUE(printed("# db: none  # default")) << out_;
}

TEST_F(SettingsCommandTest, TheEngineFiltersComeFromTheFileOrTheOptions) {
    std::ofstream(file_, std::ios::app) << "per_page = 20\nsite = \"example.org\"\n";
    ASSERT_EQ(run({"settings", "--config", file_.string(), "--time-range", "2025-01-01..2025-01-31",
                   "--per-page", "50", "--split-time", "7"}),
              kExitOk)
        << err_;
    EXPECT_TRUE(printed("per_page = 50  # option")) << out_;
    EXPECT_TRUE(printed("time_range = \"2025-01-01..2025-01-31\"  # option")) << out_;
    EXPECT_TRUE(printed("site = \"example.org\"  # " + file_.string() + ":6")) << out_;
    EXPECT_TRUE(printed("split_time = 7  # option")) << out_;
    ASSERT_EQ(run({"settings", "--no-config"}), kExitOk) << err_;
    EXPECT_TRUE(printed("# per_page: the engine's own (10)  # default")) << out_;
    EXPECT_TRUE(printed("# split_time: none  # default")) << out_;
}

TEST_F(SettingsCommandTest, ANamedSettingsFileMustExist) {
    const fs::path missing = folder_ / "missing.toml";
    EXPECT_EQ(run({"settings", "--config", missing.string()}), kExitUsage);
    EXPECT_EQ(err_, "tavrinel: --config " + missing.string() + ": no such file\n");
}

// --no-db keeps a harvest out of the database the settings file names.
TEST_F(SettingsCommandTest, NoDbOverridesTheDatabaseOfTheFile) {
    std::ofstream(file_) << "db = \"trades.db\"\n";
    ASSERT_EQ(run({"collect", "--demo", "--config", file_.string(), "--no-db", "--pages", "1",
                   "--quiet", "Morvesk"}),
              kExitOk)
        << err_;
    EXPECT_EQ(Lines(out_).size(), 10U);
    EXPECT_FALSE(fs::exists(folder_ / "trades.db"));
}

// A collect's export to "-" follows its rows on standard output; no file named "-" appears.
TEST_F(SettingsCommandTest, CollectExportsToStandardOutputAfterTheRows) {
    const fs::path here = fs::current_path();
    fs::current_path(folder_);
    const int status = run({"collect", "--demo", "--no-config", "--pages", "1", "--quiet",
                            "--encoding", "utf-8", "--domains", "-", "Morvesk"});
    fs::current_path(here);
    ASSERT_EQ(status, kExitOk) << err_;
    const std::vector<std::string> lines = Lines(out_);
    ASSERT_GT(lines.size(), 10U);
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\t'), 3);  // a row
    EXPECT_TRUE(lines[10].ends_with("\r")) << lines[10];               // an export line
    EXPECT_EQ(lines[10].find('\t'), std::string::npos) << lines[10];
    EXPECT_FALSE(fs::exists(folder_ / "-"));
    EXPECT_EQ(run({"collect", "--demo", "--no-config", "--domains", "-", "--rows", "-", "k"}),
              kExitUsage);
}

}  // namespace
}  // namespace tavrinel::cli
