#pragma once

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/result_row.h"

namespace tavrinel::store::test_support {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');  // parametrised names hold a slash
        dir_ = fs::temp_directory_path() /
               ("tavrinel-store-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db_ = dir_ / "results.db";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    fs::path db_;
};

inline std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The rows of a result page, distinct per keyword, page and position.
inline std::vector<run::ResultRow> PageRows(const std::string& keyword, int page, int count = 10) {
    std::vector<run::ResultRow> rows;
    for (int i = 1; i <= count; ++i) {
        const std::string site = keyword + "-" + std::to_string(page) + "-" + std::to_string(i);
        rows.push_back({std::to_string(i), "\xB1\xEA\xCC\xE2 " + site,  // 标题 in GB18030
                        "http://www." + site + ".example.cn/a", "www." + site + ".example.cn"});
    }
    return rows;
}

// A plain SQLite connection, for looking at a database the way another program would.
class RawDatabase {
  public:
    explicit RawDatabase(const fs::path& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
    }
    ~RawDatabase() { sqlite3_close_v2(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        sqlite3_free(error);
    }
    // The first column of every row, as text.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(statement);
        return values;
    }
    std::string value(const std::string& sql) {
        const std::vector<std::string> values = column(sql);
        return values.empty() ? std::string("<none>") : values.front();
    }

  private:
    sqlite3* db_ = nullptr;
};

// Runs body in a child process; returns its exit status, or -1 if it did not exit normally.
template <class Body>
int InChild(Body&& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tavrinel::store::test_support
