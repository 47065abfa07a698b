// Every early end of today's profile through the command line, against the simulator serving
// today's layout: the exit status, the cause on standard error, the --jsonl status object.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/command_line.h"
#include "net/network_settings.h"
#include "sim/reserved_keywords.h"
#include "sim/search_simulator.h"
#include "support/served_rows.h"
#include "support/simulator_test.h"
#include "support/status_line.h"

namespace tavrinel::cli {
namespace {

class CauseExitTest : public test_support::CurrentSimulatorTest {
  protected:
    struct Outcome {
        int status = -1;
        std::string out;
        std::string err;
    };

    static Outcome collect(const std::string& keyword, const std::string& searchTemplate,
                           std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"collect",
                                      keyword,
                                      "--quiet",
                                      "--template",
                                      searchTemplate,
                                      "--site-root",
                                      simulator().siteRoot()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = RunCommandLine(args, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }
};

std::string LastLine(const std::string& text) {
    const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

TEST_F(CauseExitTest, EachCauseHasItsStatusLineAndStatusObject) {
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / "tavrinel-cause-exit-cache";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string own = simulator().searchUrlTemplate();
    const std::string captcha =
        simulator().baseUrl() + "/static/captcha/tuxing_v2.html?ak=sim&backurl=%2Fs";
    const std::string reasons = "1.IP被限制\n2.网络不稳定\n3.搜索的关键字无内容！\n原因：";
    struct Case {
        const char* name;
        std::string keyword;
        std::string searchTemplate;
        int status;
        std::string causeLine;  // on standard error; a prefix for the saved page's path
        std::string reason;     // the message's fourth line
        std::string jsonStatus;
    } cases[] = {
        {"captcha redirect", std::string(sim::kCaptchaRedirectKeyword), own, kExitVerification,
         "tavrinel: verification: " + captcha, "百度安全验证",
         "{\"status\":\"verification\",\"detail\":\"" + captcha + "\",\"exit\":4}"},
        {"check page served as results", std::string(sim::kVerificationKeyword), own,
         kExitVerification, "tavrinel: verification: ", "百度安全验证",
         "{\"status\":\"verification\""},
        {"nothing found", std::string(sim::kNoResultsKeyword), own, kExitNoPagerLink,
         "tavrinel: no-results: the engine found nothing", "无搜索结果",
         "{\"status\":\"no-results\",\"detail\":\"the engine found nothing\",\"exit\":3}"},
        {"a count over the engine's cards only", std::string(sim::kCardsOnlyKeyword), own,
         kExitNoPagerLink, "tavrinel: no-results: the engine found nothing", "无搜索结果",
         "{\"status\":\"no-results\",\"detail\":\"the engine found nothing\",\"exit\":3}"},
        {"server error", std::string(sim::kServerErrorKeyword), own, kExitNetwork,
         "tavrinel: http: status 500 from ", "HTTP 错误", "{\"status\":\"http\""},
        {"no connection", "Morvesk", "http://127.0.0.1:1/s?wd={关键字}", kExitNetwork,
         "tavrinel: network: ", "网络故障", "{\"status\":\"network\""},
        {"neither layout", "Morvesk", simulator().baseUrl() + "/?wd={关键字}", kExitNoPagerLink,
         "tavrinel: unrecognised: " + (cache / "tavrinel").string(), "无法识别的页面",
         "{\"status\":\"unrecognised\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = collect(c.keyword, c.searchTemplate, {"--jsonl"});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(reasons + c.reason + "\n"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("\n" + c.causeLine), std::string::npos) << outcome.err;
        EXPECT_TRUE(StatusWithoutIdentities(outcome.out).starts_with(c.jsonStatus)) << outcome.out;
        EXPECT_EQ(outcome.out.find("\"id\""), std::string::npos) << "no rows";
    }
    ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(cache);
}

// An unrecognised page that cannot be kept says where it should have gone and why.
TEST_F(CauseExitTest, UnrecognisedPageThatCannotBeSavedSaysWhy) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tavrinel-cause-exit-file-" + std::to_string(::getpid()));
    std::ofstream(file) << "a file where the cache folder would be\n";
    ::setenv("XDG_CACHE_HOME", file.c_str(), 1);
    const Outcome outcome =
        collect("Morvesk", simulator().baseUrl() + "/?wd={关键字}", {"--jsonl"});
    ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove(file);
    const std::string why =
        "the page could not be saved to " + (file / "tavrinel").string() + ": Not a directory";
    EXPECT_EQ(outcome.status, kExitNoPagerLink);
    EXPECT_NE(outcome.err.find("\ntavrinel: unrecognised: " + why + "\n"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(StatusWithoutIdentities(outcome.out),
              "{\"status\":\"unrecognised\",\"detail\":\"" + why + "\",\"exit\":3}");
}

TEST_F(CauseExitTest, CompleteRunEndsWithAnOkStatusObject) {
    const std::string keyword = sim::ResultsKeyword(12);
    const Outcome outcome = collect(keyword, simulator().searchUrlTemplate(), {"--jsonl"});
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_EQ(StatusWithoutIdentities(outcome.out),
              "{\"status\":\"ok\",\"detail\":\"\",\"exit\":0}");
    // The object ends with what each identity did.
    EXPECT_TRUE(LastLine(outcome.out)
                    .ends_with(",\"identities\":[{\"identity\":\"direct\",\"requests\":7,"
                               "\"verifications\":0,\"state\":\"ready\"}]}"))
        << outcome.out;
    EXPECT_EQ(outcome.err.find("tavrinel:"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out.find("{\"id\""), 0u) << "the rows come first";
}

TEST_F(CauseExitTest, AProxyThatRefusesIsNamedInPlaceOfTheEngine) {
    const Outcome outcome =
        collect("Morvesk", simulator().searchUrlTemplate(),
                {"--jsonl", "--proxy", "socks5h://harvester:s3cr3t@127.0.0.1:1"});
    net::SetProcessProxy("");
    const std::string detail = "the proxy socks5h://***:***@127.0.0.1:1 refused the connection";
    EXPECT_EQ(outcome.status, kExitNetwork);
    EXPECT_NE(outcome.err.find("\ntavrinel: network: " + detail + "\n"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(StatusWithoutIdentities(outcome.out),
              "{\"status\":\"network\",\"detail\":\"" + detail + "\",\"exit\":5}");
    EXPECT_TRUE(simulator().requests().empty());
}

TEST_F(CauseExitTest, ClassicKeepsStatusThreeAndItsStandardError) {
    sim::SearchSimulator legacy;
    legacy.start();
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        RunCommandLine({"collect", std::string(sim::kVerificationKeyword), "--profile", "classic",
                        "--template", legacy.searchUrlTemplate(), "--site-root", legacy.siteRoot()},
                       out, err);
    EXPECT_EQ(status, kExitNoPagerLink);
    EXPECT_EQ(err.str(),
              "Tavrinel V1.5.1  \n1.IP被限制\n2.网络不稳定\n3.搜索的关键字无内容！\n采集已停止\n");
}

TEST_F(CauseExitTest, HelpNamesTheProfiles) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCommandLine({"collect", "--help"}, out, err), kExitOk);
    EXPECT_NE(out.str().find("--profile"), std::string::npos);
    EXPECT_NE(out.str().find("--user-agent"), std::string::npos);
    std::ostringstream badOut;
    EXPECT_EQ(RunCommandLine({"collect", "k", "--profile", "modern"}, badOut, err), kExitUsage);
}

}  // namespace
}  // namespace tavrinel::cli
