#include <libpq-fe.h>

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/pg_test_server.h"

namespace tavrinel::test_support {
namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

Connection OpenConnection(const std::string& url) {
    Connection connection(PQconnectdb(url.c_str()), &PQfinish);
    EXPECT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
    return connection;
}

bool Executes(PGconn* connection, const char* sql) {
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection, sql), &PQclear);
    return PQresultStatus(result.get()) == PGRES_TUPLES_OK;
}

std::string DatabasesNamed(const std::string& a, const std::string& b) {
    return PgQueryOne(PgServerUrl(), "SELECT count(*) FROM pg_database WHERE datname IN ('" + a +
                                         "', '" + b + "')");
}

TEST(PgTestServer, AnswersOnLoopbackToItsSuperuser) {
    TAVRINEL_SKIP_WITHOUT_PG_SERVER();
    const std::string url = PgServerUrl();
    EXPECT_EQ(url.rfind("postgresql://tavrinel@127.0.0.1:", 0), 0U) << url;
    EXPECT_EQ(PgQueryOne(url, "SELECT current_user"), "tavrinel");
    EXPECT_EQ(PgQueryOne(url, "SELECT rolsuper FROM pg_roles WHERE rolname = current_user"), "t");
    EXPECT_EQ(PgQueryOne(url, "SHOW listen_addresses"), "127.0.0.1");
}

TEST(PgTestServer, QueryOneGivesTheFirstCellOrEmptyAndThrowsOnErrors) {
    TAVRINEL_SKIP_WITHOUT_PG_SERVER();
    const std::string url = PgServerUrl();
    EXPECT_EQ(PgQueryOne(url, "SELECT 'a', 'b' UNION ALL SELECT 'c', 'd'"), "a");
    EXPECT_EQ(PgQueryOne(url, "SELECT 1 WHERE false"), "");
    EXPECT_EQ(PgQueryOne(url, "SELECT NULL"), "");
    EXPECT_EQ(PgQueryOne(url, "SET search_path TO public"), "");
    EXPECT_THROW(PgQueryOne(url, "SELECT * FROM no_such_table"), std::runtime_error);
    EXPECT_THROW(PgQueryOne(url.substr(0, url.rfind('/') + 1) + "no_such_database", "SELECT 1"),
                 std::runtime_error);
}

TEST(PgTestDatabase, EachIsSeparateAndIsDroppedEvenWithSessionsLeftOpen) {
    TAVRINEL_SKIP_WITHOUT_PG_SERVER();
    std::string first;
    std::string second;
    {
        const PgTestDatabase a;
        const PgTestDatabase b;
        ASSERT_TRUE(a.available());
        first = a.name();
        second = b.name();
        EXPECT_NE(first, second);
        EXPECT_EQ(a.url(), PgServerUrl().substr(0, PgServerUrl().rfind('/') + 1) + first);
        EXPECT_EQ(DatabasesNamed(first, second), "2");

        PgQueryOne(a.url(), "CREATE TABLE marker (v text); INSERT INTO marker VALUES ('in a')");
        EXPECT_EQ(PgQueryOne(a.url(), "SELECT v FROM marker"), "in a");
        EXPECT_EQ(PgQueryOne(b.url(), "SELECT to_regclass('marker')"), "");

        // A session still open, as a harvester that a failed test left running would hold.
        const Connection open = OpenConnection(a.url());
        EXPECT_TRUE(Executes(open.get(), "SELECT 1"));
    }
    EXPECT_EQ(DatabasesNamed(first, second), "0");
}

// Suites named *Outage run alone: they take the shared server away.
TEST(PgTestServerOutage, RestartKeepsTheDataAndThePortAndEndsSessions) {
    TAVRINEL_SKIP_WITHOUT_PG_SERVER();
    const PgTestDatabase database;
    const std::string serverUrl = PgServerUrl();
    PgQueryOne(database.url(), "CREATE TABLE kept (v text); INSERT INTO kept VALUES ('before')");
    const std::string startedBefore = PgQueryOne(serverUrl, "SELECT pg_postmaster_start_time()");
    const Connection before = OpenConnection(database.url());

    RestartPgServer();

    EXPECT_EQ(PgServerUrl(), serverUrl);
    EXPECT_NE(PgQueryOne(serverUrl, "SELECT pg_postmaster_start_time()"), startedBefore);
    EXPECT_EQ(PgQueryOne(database.url(), "SELECT v FROM kept"), "before");
    EXPECT_FALSE(Executes(before.get(), "SELECT 1"));
}

TEST(PgTestServerOutage, AStoppedServerRefusesAndStartsAgainWithTheData) {
    TAVRINEL_SKIP_WITHOUT_PG_SERVER();
    const PgTestDatabase database;
    PgQueryOne(database.url(), "CREATE TABLE kept (v text); INSERT INTO kept VALUES ('before')");

    StopPgServer();
    EXPECT_EQ(PQping(database.url().c_str()), PQPING_NO_RESPONSE);
    EXPECT_THROW(PgQueryOne(database.url(), "SELECT 1"), std::runtime_error);
    StartPgServerAgain();

    EXPECT_EQ(PgQueryOne(database.url(), "SELECT v FROM kept"), "before");
}

}  // namespace
}  // namespace tavrinel::test_support
