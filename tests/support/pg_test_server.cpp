#include "support/pg_test_server.h"

#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "test_paths.h"

namespace tavrinel::test_support {

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::string PgDir() {
    const char* dir = std::getenv("TAVRINEL_TEST_PG_DIR");
    return dir != nullptr ? dir : "";
}

Connection Connect(const std::string& url) {
    Connection connection(PQconnectdb(url.c_str()), &PQfinish);
    if (connection == nullptr) {
        throw std::runtime_error("libpq could not allocate a connection");
    }
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        throw std::runtime_error(url + ": " + PQerrorMessage(connection.get()));
    }
    return connection;
}

Result Execute(PGconn* connection, const std::string& sql) {
    Result result(PQexec(connection, sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(sql + ": " + PQerrorMessage(connection));
    }
    return result;
}

// The URL of another database on the same server.
std::string WithDatabase(const std::string& serverUrl, const std::string& name) {
    return serverUrl.substr(0, serverUrl.rfind('/') + 1) + name;
}

// A name no other test process picks, even one that left its database behind when it crashed
// with the same process id.
std::string UniqueName() {
    static std::atomic<int> counter{0};
    std::random_device device;
    char suffix[9];
    std::snprintf(suffix, sizeof suffix, "%08x", device());
    return "t_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + suffix;
}

// Runs scripts/pg-test-cluster COMMAND on the test server's folder, its output on ours.
void RunClusterScript(const std::string& command) {
    const std::string dir = PgDir();
    if (dir.empty()) {
        throw std::runtime_error("no PostgreSQL test server: TAVRINEL_TEST_PG_DIR is not set");
    }
    const std::string script = TAVRINEL_SCRIPTS_DIR "/pg-test-cluster";
    std::vector<char*> argv{const_cast<char*>(script.c_str()), const_cast<char*>(command.c_str()),
                            const_cast<char*>(dir.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::execv(script.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("scripts/pg-test-cluster " + command + " " + dir + " failed");
    }
}

void ExpectServerAnswers() {
    const std::string url = PgServerUrl();
    if (PQping(url.c_str()) != PQPING_OK) {
        throw std::runtime_error("the PostgreSQL test server does not answer at " + url);
    }
}

}  // namespace

std::string PgServerUrl() {
    const std::string dir = PgDir();
    if (dir.empty()) {
        return "";
    }
    std::ifstream file(dir + "/url");
    std::string url;
    std::getline(file, url);
    return url;
}

PgTestDatabase::PgTestDatabase() {
    const std::string server = PgServerUrl();
    if (server.empty()) {
        return;
    }
    const std::string name = UniqueName();
    Execute(Connect(server).get(), "CREATE DATABASE " + name);
    name_ = name;
    url_ = WithDatabase(server, name);
}

PgTestDatabase::~PgTestDatabase() {
    if (!available()) {
        return;
    }
    // FORCE ends every session still connected (pg_terminate_backend), such as a harvester the
    // test left running, which would otherwise keep the database from being dropped.
    try {
        Execute(Connect(PgServerUrl()).get(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception& error) {
        // The cluster is thrown away after the tests; a database left on it harms no other test.
        std::fprintf(stderr, "PgTestDatabase: %s\n", error.what());
    }
}

std::string PgQueryOne(const std::string& url, const std::string& sql) {
    const Connection connection = Connect(url);
    const Result result = Execute(connection.get(), sql);
    if (PQntuples(result.get()) == 0 || PQnfields(result.get()) == 0 ||
        PQgetisnull(result.get(), 0, 0) != 0) {
        return "";
    }
    return PQgetvalue(result.get(), 0, 0);
}

void RestartPgServer() {
    RunClusterScript("restart");
    ExpectServerAnswers();
}

void StopPgServer() { RunClusterScript("halt"); }

void StartPgServerAgain() {
    RunClusterScript("resume");
    ExpectServerAnswers();
}

}  // namespace tavrinel::test_support
