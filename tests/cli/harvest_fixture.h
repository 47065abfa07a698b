#pragma once

// The executable run as a user runs it, against the simulator, in a folder of its own: for the
// tests of harvests.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "sim/search_simulator.h"
#include "store/results_database.h"
#include "test_paths.h"

namespace tavrinel::cli {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A folder of its own per test, also used as XDG_CONFIG_HOME so no user settings file is read.
class HarvestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("tavrinel-harvest-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path path(const std::string& name) const { return folder_ / name; }

    static std::vector<std::string> engine(const sim::SearchSimulator& simulator) {
        return {"collect", "--template", simulator.searchUrlTemplate(), "--site-root",
                simulator.siteRoot()};
    }

    // Starts the executable with stdout and stderr in files of the folder, stdin from input.
    pid_t spawn(std::vector<std::string> args, const char* input = "/dev/null") const {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = path("stdout").string();
        const std::string err = path("stderr").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
        args.insert(args.begin(), TAVRINEL_BINARY);
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> variables{"XDG_CONFIG_HOME=" + folder_.string(),
                                           "HOME=" + folder_.string(), "LANG=C.UTF-8"};
        std::vector<char*> envp;
        for (auto& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, TAVRINEL_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    Finished wait(pid_t pid) const {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                FileText(path("stdout")), FileText(path("stderr"))};
    }

    Finished run(std::vector<std::string> args, const char* input = "/dev/null") const {
        return wait(spawn(std::move(args), input));
    }

  private:
    fs::path folder_;
};

// Every stored row as keyword, page, position, title, address, domain.
using StoredRow = std::tuple<std::string, int, int, std::string, std::string, std::string>;

inline std::vector<StoredRow> StoredRows(const fs::path& file) {
    store::ResultsDatabase database = store::ResultsDatabase::openForReading(file);
    std::map<std::int64_t, std::string> keywords;
    for (const store::StoredKeyword& keyword : database.keywords()) {
        keywords[keyword.id] = keyword.text;
    }
    std::vector<StoredRow> rows;
    database.forEachRow(std::nullopt, [&](const store::StoredRowView& row) {
        rows.emplace_back(keywords[row.keywordId], row.page, row.position, std::string(row.title),
                          std::string(row.landingUrl), std::string(row.domain));
    });
    return rows;
}

}  // namespace tavrinel::cli
