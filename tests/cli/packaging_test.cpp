// What the package installs beside the programs says what the programs do: the man page and
// both completions know every option of every command, and the example settings file holds
// every key, each of which parses once uncommented.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "settings/settings_file.h"
#include "test_paths.h"

namespace tavrinel::cli {
namespace {

std::string Read(const std::string& name) {
    std::ifstream in(std::string(TAVRINEL_PACKAGING_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// The long options each command's help lists.
std::set<std::string> OptionsOf(const std::string& command) {
    std::ostringstream out;
    std::ostringstream err;
    std::vector<std::string> args;
    if (!command.empty()) {
        args.push_back(command);
    }
    args.emplace_back("--help");
    RunCommandLine(args, out, err, {});
    std::set<std::string> options;
    const std::string help = out.str();
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at)) {
        std::size_t end = at + 2;
        while (end < help.size() &&
               (std::islower(static_cast<unsigned char>(help[end])) != 0 || help[end] == '-')) {
            ++end;
        }
        if (end > at + 3) {
            options.insert(help.substr(at, end - at));
        }
        at = end;
    }
    return options;
}

TEST(Packaging, ManPageAndCompletionsKnowEveryOption) {
    const std::string man = Read("man/tavrinel.1");
    const std::string bash = Read("completions/tavrinel.bash");
    const std::string zsh = Read("completions/_tavrinel");
    for (const std::string command : {"", "collect", "export", "status", "merge", "settings"}) {
        for (const std::string& option : OptionsOf(command)) {
            SCOPED_TRACE(command + " " + option);
            // groff writes each hyphen of an option as "\-".
            std::string inMan;
            for (const char c : option) {
                inMan += c == '-' ? std::string("\\-") : std::string(1, c);
            }
            EXPECT_NE(man.find(inMan), std::string::npos);
            EXPECT_NE(bash.find(option), std::string::npos);
            EXPECT_NE(zsh.find(option), std::string::npos);
        }
    }
    for (const std::string command : {"collect", "export", "status", "merge", "settings", "help"}) {
        EXPECT_NE(man.find(".B " + command), std::string::npos) << command;
    }
    for (const std::string status : {"0", "1", "2", "3", "4", "5", "6", "130"}) {
        EXPECT_NE(man.find(".B " + status + "\n"), std::string::npos) << status;
    }
}

TEST(Packaging, TheExampleSettingsHoldEveryKeyAndParseUncommented) {
    const std::string example = Read("tavrinel.toml.example");
    std::string uncommented;
    std::istringstream lines(example);
    std::set<std::string> keys;
    for (std::string line; std::getline(lines, line);) {
        // "# key = value": a setting commented out.
        const std::size_t equals = line.find(" = ");
        if (!line.starts_with("# ") || equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(2, equals - 2);
        if (key.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos) {
            keys.insert(key);
            uncommented += line.substr(2) + "\n";
        }
    }
    EXPECT_EQ(keys, (std::set<std::string>{"search_template", "site_root", "profile", "user_agent",
                                           "delay", "cooldown", "retries", "proxy", "proxies",
                                           "cookie_file", "db", "db_sync", "parallel", "per_page",
                                           "time_range", "site", "split_time", "language"}));
    EXPECT_NO_THROW(settings::ParseSettings(uncommented, "example.toml", "/home/someone"));
}

}  // namespace
}  // namespace tavrinel::cli
