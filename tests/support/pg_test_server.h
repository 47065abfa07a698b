#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

// The PostgreSQL server the tests share: ctest starts one per build folder with
// scripts/pg-test-cluster (the fixture "pg" of tests/pg) and names its folder in
// $TAVRINEL_TEST_PG_DIR. Each test works in a database of its own on it, so tests run in parallel.

namespace tavrinel::test_support {

// The URL of the server's "postgres" database; empty when no server was started for the tests.
std::string PgServerUrl();

// A fresh, empty database on the test server, dropped again with everything connected to it
// when the object goes. Without a server it is not available and its URL is empty.
class PgTestDatabase {
  public:
    // Throws std::runtime_error when a server is named but does not create the database.
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    bool available() const { return !url_.empty(); }
    const std::string& name() const { return name_; }
    // postgresql://tavrinel@127.0.0.1:PORT/NAME
    const std::string& url() const { return url_; }

  private:
    std::string name_{};
    std::string url_{};
};

// Runs one statement on the database at url and gives the first column of its first row: empty
// when there is no row or the value is NULL. Throws std::runtime_error on any error.
std::string PgQueryOne(const std::string& url, const std::string& sql);

// The server going away and coming back, on the same port and with the same data. These break
// every connection to it, so only tests that run alone may call them: tests/pg runs the suites
// named PgOutage* serially.
void RestartPgServer();     // a fast restart; returns once it accepts connections again
void StopPgServer();        // returns once it is down
void StartPgServerAgain();  // after StopPgServer; returns once it accepts connections

// Skips the test when no server was started, as in a build without PostgreSQL installed.
// scripts/test installs PostgreSQL and ctest starts the server, so there no test skips.
#define TAVRINEL_SKIP_WITHOUT_PG_SERVER()                                                 \
    do {                                                                                  \
        if (::tavrinel::test_support::PgServerUrl().empty()) {                            \
            GTEST_SKIP() << "no PostgreSQL test server ($TAVRINEL_TEST_PG_DIR/url); run " \
                            "through ctest with PostgreSQL installed";                    \
        }                                                                                 \
    } while (false)

// A test with a fresh database of its own, skipped without a server.
class PgDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TAVRINEL_SKIP_WITHOUT_PG_SERVER();
        database_.emplace();
    }
    const std::string& dbUrl() const { return database_->url(); }

    std::optional<PgTestDatabase> database_{};
};

}  // namespace tavrinel::test_support
