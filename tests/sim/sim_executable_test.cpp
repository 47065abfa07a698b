// The tavrinel-sim program itself: it prints where it listens, serves, and ends on SIGTERM;
// its per-address limit is set on the command line.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "curl_get.h"
#include "page_markers.h"
#include "raw_http.h"
#include "test_paths.h"

namespace {

// Reads the child's output until it holds a line starting with prefix; returns that line.
std::string ReadLineStartingWith(int fd, const std::string& prefix, std::string& seen) {
    // Up to 100 rounds with a 100 ms poll bound the wait to about ten seconds. seen keeps every
    // byte across calls, so a line that arrived in the same read as an earlier one is found
    // without reading again.
    for (int rounds = 0; rounds < 100; ++rounds) {
        const std::size_t at = seen.find(prefix);
        if (at != std::string::npos) {
            const std::size_t end = seen.find('\n', at);
            if (end != std::string::npos) {
                // The line is returned without its trailing newline.
                return seen.substr(at, end - at);
            }
        }
        pollfd readable{fd, POLLIN, 0};
        // A poll timeout or error uses up a round but does not end the wait.
        if (::poll(&readable, 1, 100) <= 0) {
            continue;
        }
        char chunk[512];
        const ssize_t received = ::read(fd, chunk, sizeof chunk);
        // End of file (the child closed its output) or a read error means no more lines can come.
        if (received <= 0) {
            break;
        }
        seen.append(chunk, static_cast<std::size_t>(received));
    }
    return {};
}

// Starts tavrinel-sim with the arguments, its standard output and error on the pipe it
// returns the reading end of.
pid_t StartSim(const std::vector<std::string>& arguments, int& outputFd) {
    // The pipe must be created before fork so both processes hold it. A failed pipe returns -1,
    // and a failed fork falls through and returns fork's -1.
    int output[2];
    if (::pipe(output) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    // Standard error also goes to the pipe, so the refusal messages checked below can be read.
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        // execv takes non-const char pointers. The strings stay owned by the caller's arguments
        // vector and remain valid until exec replaces the process.
        std::vector<char*> argv{const_cast<char*>(TAVRINEL_SIM_EXECUTABLE)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(TAVRINEL_SIM_EXECUTABLE, argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    outputFd = output[0];
    return child;
}

// The port in the "base URL:" line tavrinel-sim prints; 0 when none came.
std::uint16_t ReadPort(int fd, std::string& seen) {
    const std::string baseLine = ReadLineStartingWith(fd, "base URL:", seen);
    const std::string prefix = "http://127.0.0.1:";
    const std::size_t at = baseLine.find(prefix);
    return at == std::string::npos
               ? 0
               : static_cast<std::uint16_t>(std::stoi(baseLine.substr(at + prefix.size())));
}

// SIGTERM must make the program exit normally with status 0, not die by the signal.
void StopSim(pid_t child, int fd) {
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(fd);
}

TEST(SimExecutable, PrintsItsAddressesServesAndEndsOnSigterm) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Only standard output is redirected here, so both printed lines must come on standard output.
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execl(TAVRINEL_SIM_EXECUTABLE, TAVRINEL_SIM_EXECUTABLE, "--results", "12", nullptr);
        ::_exit(127);
    }
    ::close(output[1]);

    std::string seen;
    const std::string baseLine = ReadLineStartingWith(output[0], "base URL:", seen);
    const std::string templateLine = ReadLineStartingWith(output[0], "URL template:", seen);
    const std::string prefix = "http://127.0.0.1:";
    const std::size_t at = baseLine.find(prefix);
    ASSERT_NE(at, std::string::npos) << seen;
    const std::string base = baseLine.substr(at);
    // The template line must be built on the same base URL the first line printed.
    EXPECT_NE(templateLine.find(base + "/s?wd={关键字}&ie=utf-8"), std::string::npos) << seen;

    const auto port = static_cast<std::uint16_t>(std::stoi(base.substr(prefix.size())));
    const auto reply =
        tavrinel::test_support::RawExchange(port, "GET /s?wd=a HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(tavrinel::test_support::ResultCountPhrase(reply.bytes), "找到相关结果约12个");

    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(output[0]);
}

TEST(SimExecutable, LimitsEachClientAddressAndRefusesTheOnesNamed) {
    int fd = -1;
    const pid_t child =
        StartSim({"--limit", "2/600", "--penalty", "600", "--refuse", "127.0.0.3"}, fd);
    ASSERT_GT(child, 0);
    std::string seen;
    const std::uint16_t port = ReadPort(fd, seen);
    ASSERT_NE(port, 0) << seen;
    const std::string page = "http://127.0.0.1:" + std::to_string(port) + "/s?wd=a";
    using tavrinel::test_support::CurlGet;
    EXPECT_EQ(CurlGet(page, {.fromInterface = "host!127.0.0.2"}).status, 200);
    EXPECT_EQ(CurlGet(page, {.fromInterface = "host!127.0.0.2"}).status, 200);
    EXPECT_EQ(CurlGet(page, {.fromInterface = "host!127.0.0.2"}).status, 302);
    EXPECT_EQ(CurlGet(page, {.fromInterface = "host!127.0.0.4"}).status, 200);
    EXPECT_EQ(CurlGet(page, {.fromInterface = "host!127.0.0.3"}).status, 302);
    StopSim(child, fd);
}

// Each is refused before the simulator starts, with a message and a nonzero exit status.
TEST(SimExecutable, RefusesBadLimitOptions) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named;  // the option the message names
    };
    // Bad forms: a missing period, a zero count or period, a fractional period, a negative count,
    // a third field, a penalty without a limit, a negative penalty, and a host name where an
    // address is needed.
    const std::vector<Case> cases{{{"--limit", "2"}, "--limit"},
                                  {{"--limit", "0/60"}, "--limit"},
                                  {{"--limit", "2/0"}, "--limit"},
                                  {{"--limit", "2/1.5"}, "--limit"},
                                  {{"--limit", "-2/60"}, "--limit"},
                                  {{"--limit", "2/60/1"}, "--limit"},
                                  {{"--penalty", "60"}, "--penalty"},
                                  {{"--limit", "2/60", "--penalty", "-1"}, "--penalty"},
                                  {{"--refuse", "localhost"}, "--refuse"}};
    for (const auto& [arguments, named] : cases) {
        int fd = -1;
        const pid_t child = StartSim(arguments, fd);
        ASSERT_GT(child, 0);
        std::string seen;
        char chunk[512];
        ssize_t received;
        // Reading to end of file before waitpid keeps the child from blocking on a full pipe. End
        // of file comes once the exited child's write end is closed.
        while ((received = ::read(fd, chunk, sizeof chunk)) > 0) {
            seen.append(chunk, static_cast<std::size_t>(received));
        }
        ::close(fd);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
            << arguments.back() << ": " << seen;
        // No "base URL:" line shows the simulator never started listening.
        EXPECT_EQ(seen.find("base URL:"), std::string::npos) << seen;
        EXPECT_NE(seen.find(named), std::string::npos) << seen;
    }
}

}  // namespace
