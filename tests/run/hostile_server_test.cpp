// Hostile servers against a whole collection run on loopback: on the result page and on the
// redirect link, each run must end within its bound with bounded memory, and either go on with
// the next entry or end with a clear cause. Limits are shortened so that the bounds stay short;
// each case prints its time and its peak resident memory.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/row_format.h"
#include "frontend/results_exporter.h"
#include "frontend/run_notes.h"
#include "frontend/ui_texts.h"
#include "net/raw_http_server.h"
#include "run/keyword_run.h"
#include "support/case_name.h"
#include "support/fake_window.h"
#include "test_paths.h"
#include "text/charset_converter.h"

namespace tavrinel::run {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test_support::RawConnection;
using test_support::RawHttpServer;
using test_support::Response;

constexpr std::size_t kMiB = 1024 * 1024;
// Memory bounds are for the plain builds; the sanitizers' shadow memory, redzones and freed
// memory held in quarantine grow a process several times over.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kSanitizerRoom = 4;
#else
// Multiplies every memory bound checked below; in a plain build the bounds apply as written.
constexpr std::size_t kSanitizerRoom = 1;
#endif
// Where every well-behaved redirect link lands; the redirect-link cases look for it in the second
// row to show that the run went past the hostile entry.
constexpr const char* kOkLanding = "http://ok.example/next";

// The growth of this process's resident memory over a stretch, sampled every 5 ms.
class PeakResidentGrowth {
  public:
    // The baseline is read once, before the sampler starts, and the peak starts there, so a
    // stretch in which memory only shrinks reports a growth of 0.
    PeakResidentGrowth() : baseline_(Resident()), peak_(baseline_) {
        // Samples every 5 ms until done_ is set; a peak between two samples can be missed, which
        // is why stop takes one more sample after the join.
        sampler_ = std::thread([this] {
            while (!done_.load()) {
                // Read, max and store are separate steps, but only this thread writes peak_ until
                // stop has joined it, so no update is lost.
                peak_.store(std::max(peak_.load(), Resident()));
                std::this_thread::sleep_for(5ms);
            }
        });
    }
    // Joins the sampler if stop was not called, because destroying a joinable std::thread
    // terminates the process.
    ~PeakResidentGrowth() { stop(); }
    PeakResidentGrowth(const PeakResidentGrowth&) = delete;
    PeakResidentGrowth& operator=(const PeakResidentGrowth&) = delete;

    // Can be called twice: the second call skips the join and returns the same growth, in bytes,
    // clamped to 0 so that a smaller peak cannot wrap the unsigned subtraction.
    std::size_t stop() {
        if (sampler_.joinable()) {
            done_ = true;
            sampler_.join();
            peak_.store(std::max(peak_.load(), Resident()));
        }
        return peak_.load() > baseline_ ? peak_.load() - baseline_ : 0;
    }

  private:
    // The first two fields of /proc/self/statm are the total size and the resident set, both
    // counted in pages; for example, 3000 resident pages of 4096 bytes give 12,288,000 bytes. If
    // the file cannot be read, both stay 0 and the result is 0.
    static std::size_t Resident() {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        std::size_t resident = 0;
        statm >> pages >> resident;
        return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }

    std::size_t baseline_;
    std::atomic<std::size_t> peak_;
    std::atomic<bool> done_{false};
    std::thread sampler_;
};

// The path of a raw request's request line: "GET /a?b HTTP/1.1" gives "/a?b".
std::string RequestPath(const std::string& request) {
    // With no space at all, start + 1 wraps to 0 and the search runs from the start, but the npos
    // check below still returns an empty path. For "GET /a?b HTTP/1.1", start is 3, end is 8, and
    // the substring of length 4 at 4 is "/a?b".
    const std::size_t start = request.find(' ');
    const std::size_t end = request.find(' ', start + 1);
    return start == std::string::npos || end == std::string::npos
               ? std::string()
               : request.substr(start + 1, end - start - 1);
}

std::string Entry(std::string_view title, std::string_view link) {
    return "{\"title\":\"" + std::string(title) + "\",\"url\":\"" + std::string(link) + "\"}'>\n";
}

// A result page in the legacy markup: the count, the entries, and a pager whose last link is
// nextLink (none when empty).
std::string ResultPage(const std::string& entries, std::string_view nextLink) {
    std::string page =
        "<html><body><div class=\"nums\">百度为您找到相关结果约2个</div>\n" + entries;
    // Without a pager the run finds no next-page link, which is how most failed first pages end in
    // RunEnd::kNoPagerLink.
    if (!nextLink.empty()) {
        page += "<p id=\"page\"><span>1</span></a><a href=\"" + std::string(nextLink) +
                "\">下一页</a></p>";
    }
    return page + "</body></html>";
}

std::string OkResponse(std::string_view body) { return Response("HTTP/1.1 200 OK", body); }

// Where pages name the site's own links: "{base}/link/ok".
constexpr std::string_view kBase = "{base}";

std::string WithBase(std::string_view text, const std::string& base) {
    std::string completed;
    std::size_t from = 0;
    for (std::size_t at = text.find(kBase); at != std::string_view::npos;
         from = at + kBase.size(), at = text.find(kBase, from)) {
        completed.append(text.substr(from, at - from)).append(base);
    }
    return completed.append(text.substr(from));
}

// A server's answer to one request, the request already read; base is "http://host:port" of
// the server as the request named it.
using Responder = std::function<void(RawConnection&, const std::string& base)>;

// Sends the same bytes whatever was asked; the base is ignored, so the bytes must not hold
// "{base}".
Responder Send(std::string bytes) {
    return [bytes = std::move(bytes)](RawConnection& connection, const std::string&) {
        connection.send(bytes);
    };
}

// A 200 response with the page, its links completed with the server's address.
Responder SendPage(std::string page) {
    // Links are completed only when answering, because the server's address is known only from the
    // request's Host header.
    return [page = std::move(page)](RawConnection& connection, const std::string& base) {
        connection.send(OkResponse(WithBase(page, base)));
    };
}

// Each header line passed in must end in CR LF; Content-Length 0 ends the response right after the
// head.
Responder RedirectTo(std::string headerLines) {
    return Send("HTTP/1.1 302 Found\r\n" + std::move(headerLines) + "Content-Length: 0\r\n\r\n");
}

// The head has neither a Content-Length nor chunked encoding, so the body runs until the
// connection closes; 64 KiB chunks go out until send reports a failure.
Responder EndlessBody() {
    return [](RawConnection& connection, const std::string&) {
        if (!connection.send("HTTP/1.1 200 OK\r\n\r\n")) {
            return;
        }
        const std::string chunk(64 * 1024, 'x');
        while (connection.send(chunk)) {
        }
    };
}

// Sends the head, then one byte per interval until send or pause fails. The default head has no
// length, so only the client's low-speed or total limit ends the transfer; a custom head can put a
// Location before the drip.
Responder Drip(milliseconds interval, std::string head = "HTTP/1.1 200 OK\r\n\r\n") {
    return [interval, head = std::move(head)](RawConnection& connection, const std::string&) {
        if (!connection.send(head)) {
            return;
        }
        while (connection.send("x") && connection.pause(interval)) {
        }
    };
}

// Each flood line is 9 + 1000 + 2 = 1011 bytes, and lines go out until at least the given number
// of bytes is sent: for kMiB that is 1038 lines, since 1037 lines give only 1,048,407 bytes. Only
// then is the head ended.
Responder HeaderFlood(std::size_t bytes) {
    return [bytes](RawConnection& connection, const std::string&) {
        if (!connection.send("HTTP/1.1 200 OK\r\n")) {
            return;
        }
        const std::string line = "X-Flood: " + std::string(1000, 'h') + "\r\n";
        for (std::size_t sent = 0; sent < bytes; sent += line.size()) {
            if (!connection.send(line)) {
                return;
            }
        }
        connection.send("Content-Length: 0\r\n\r\n");
    };
}

// Sends the head and the first part of a body that claims to be longer, then resets.
Responder ResetInBody(const std::string& bodyStart) {
    // The declared length exceeds the sent body by 100,000 bytes, so the client is still waiting
    // for more. The 100 ms pause lets the sent part reach the client before the reset, and the
    // reset request also makes serve stop reading from this connection.
    return [bodyStart](RawConnection& connection, const std::string& base) {
        const std::string body = WithBase(bodyStart, base);
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: " +
                        std::to_string(body.size() + 100'000) + "\r\n\r\n" + body);
        connection.pause(100ms);
        connection.resetOnClose();
    };
}

// The page, then padding blanks up to a body of totalBytes, sent as it goes.
Responder LargePage(std::string page, std::size_t totalBytes) {
    // totalBytes must be at least the completed page's size, or the subtraction below wraps. For
    // PageFiftyMiB, everything after the page is blank padding sent in pieces of up to 64 KiB.
    return [page = std::move(page), totalBytes](RawConnection& connection,
                                                const std::string& base) {
        const std::string body = WithBase(page, base);
        if (!connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(totalBytes) +
                             "\r\n\r\n" + body)) {
            return;
        }
        const std::string blanks(64 * 1024, ' ');
        for (std::size_t left = totalBytes - body.size(); left > 0;) {
            const std::size_t piece = std::min(left, blanks.size());
            if (!connection.send(std::string_view(blanks).substr(0, piece))) {
                return;
            }
            left -= piece;
        }
    };
}

// Keeps the connection open and silent until the client closes it, so only the client's own
// timeouts can end the request.
Responder NeverAnswer() {
    return [](RawConnection& connection, const std::string&) { connection.waitForPeerClose(); };
}

// Bytes that are neither HTTP nor UTF-8, the same on every run.
std::string RandomBytes(std::size_t size) {
    // A fixed seed makes the bytes the same on every run; each byte keeps the low 8 bits of one
    // draw.
    std::mt19937 random(20240601);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// The hostile site: the first result page and one redirect link are the case's, the rest is
// well-behaved. By default page one names two entries, the hostile link first, then a link that
// redirects to kOkLanding, and a pager to page two, which has neither entries nor pager.
class HostileSite {
  public:
    // A null Responder selects the default. server_ is declared after both responders, so they are
    // built before the server that calls serve through this.
    HostileSite(Responder firstPage, Responder link, const std::string& nextLink = "/s?wd=x&pn=10")
        : firstPage_(firstPage ? std::move(firstPage)
                               : SendPage(ResultPage(Entry("hostile", "{base}/link/hostile") +
                                                         Entry("ok", "{base}/link/ok"),
                                                     nextLink))),
          link_(link ? std::move(link)
                     : Send(Redirect("Location: " + std::string(kOkLanding) + "\r\n"))),
          server_([this](RawConnection& connection) { serve(connection); }) {}

    std::string Url(std::string_view path) const { return server_.url(path); }

    // The search template points at this server and keeps the keyword placeholder, converted to
    // the system encoding as the settings hold it; the short limits keep each case's bound small.
    CollectionSettings settings() const {
        CollectionSettings settings;
        settings.searchUrlTemplate = text::Utf8ToSystem(Url("/s?wd={关键字}"));
        settings.searchSiteRoot = Url("");
        settings.profile = serp::Profile::kClassic;  // the pages these servers send are legacy
        settings.limits = ShortLimits();
        return settings;
    }

    // One path per request the server recorded, in the order server_.requests() gives them.
    std::vector<std::string> paths() const {
        std::vector<std::string> paths;
        for (const std::string& request : server_.requests()) {
            paths.push_back(RequestPath(request));
        }
        return paths;
    }

    // With 100 bytes per second over 1 s as the page's low-speed limit, a one-byte-per-second drip
    // is dropped after about a second; the link side relies on linkTimeoutSeconds of 1 and a 5 s
    // total.
    static RunLimits ShortLimits() {
        RunLimits limits;
        limits.page.connectTimeout = 2s;
        limits.page.lowSpeedBytesPerSecond = 100;
        limits.page.lowSpeedTime = 1s;
        limits.page.totalTimeout = 10s;
        limits.link.connectTimeout = 2s;
        limits.link.totalTimeout = 5s;
        limits.linkTimeoutSeconds = 1;
        return limits;
    }

    // The same bytes as RedirectTo, as a string instead of a Responder, for use inside other
    // answers.
    static std::string Redirect(const std::string& headerLines) {
        return "HTTP/1.1 302 Found\r\n" + headerLines + "Content-Length: 0\r\n\r\n";
    }

  private:
    // Answers the requests of one connection in turn, as a keep-alive server does.
    void serve(RawConnection& connection) {
        // An empty request means the peer closed or the read failed, and the connection is left.
        while (!connection.resetRequested()) {
            const std::string request = connection.readRequest();
            if (request.empty()) {
                return;
            }
            answer(connection, request);
        }
    }

    // Order matters: "/s?wd=x&pn=" is tested before "/s?". Page two, "/s?wd=x&pn=10", gets an
    // empty page with no pager, while every other search path, including "/s?loop" from the
    // redirect-loop case, gets the case's first page.
    void answer(RawConnection& connection, const std::string& request) {
        const std::string path = RequestPath(request);
        // The base comes from the Host header, so completed links name the address exactly as the
        // client used it.
        const std::string base = "http://" + HostOf(request);
        if (path.starts_with("/s?wd=x&pn=")) {
            connection.send(OkResponse(ResultPage("", "")));
        } else if (path.starts_with("/s?")) {
            firstPage_(connection, base);
        } else if (path == "/link/hostile") {
            link_(connection, base);
        } else if (path == "/link/ok") {
            connection.send(Redirect("Location: " + std::string(kOkLanding) + "\r\n"));
        } else {
            connection.send(Response("HTTP/1.1 404 Not Found", ""));
        }
    }

    // If no CR LF follows the header, find returns npos and substr takes the rest of the request;
    // with no Host header at all the result is empty.
    static std::string HostOf(const std::string& request) {
        constexpr std::string_view kHost = "\r\nHost: ";
        const std::size_t at = request.find(kHost);
        if (at == std::string::npos) {
            return {};
        }
        const std::size_t start = at + kHost.size();
        return request.substr(start, request.find("\r\n", start) - start);
    }

    Responder firstPage_;
    Responder link_;
    RawHttpServer server_;
};

struct RunReport {
    RunEnd end;
    milliseconds elapsed;
    std::size_t peakGrowth;
};

// Each run asks one keyword, "x", for one page. Sampling starts before the run, so the growth
// covers the whole collection; the printed line names the curl message of the last page fetch when
// it did not complete.
RunReport RunOnce(test_support::FakeWindow& window, const CollectionSettings& settings,
                  const char* name) {
    window.keyword = "x";
    window.pageCount = "1";
    PeakResidentGrowth memory;
    const auto start = std::chrono::steady_clock::now();
    const RunOutcome outcome = test_support::RunInWindow(window, settings);
    const RunEnd end = outcome.end;
    const auto elapsed =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    const std::size_t growth = memory.stop();
    const net::TransferOutcome& page = outcome.lastPageFetch;
    std::printf("[ hostile  ] %-40s %6lld ms  peak +%7zu KiB  last page: %s\n", name,
                static_cast<long long>(elapsed.count()), growth / 1024,
                page.completed() ? "complete" : page.curlMessage.c_str());
    return {end, elapsed, growth};
}

// Selects which of the site's two responders a case replaces; the other keeps its default.
enum class Side { kResultPage, kRedirectLink };

struct HostileCase {
    const char* name;
    Side side;
    Responder respond;
    RunEnd end;           // how the run ends
    std::string landing;  // redirect-link cases: the hostile row's landing address
    milliseconds bound;   // the run ends within this
    // Default bound in MiB, scaled by kSanitizerRoom when checked; for example, 32 MiB in an
    // address-sanitizer build allows 128 MiB.
    std::size_t memoryMiB = 32;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileServerTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileServerTest, RunEndsInTimeWithBoundedMemory) {
    const HostileCase& c = GetParam();
    // Only the hostile side gets the case's responder; an empty Responder on the other side makes
    // HostileSite build its default.
    HostileSite site(c.side == Side::kResultPage ? c.respond : Responder(),
                     c.side == Side::kRedirectLink ? c.respond : Responder());
    test_support::FakeWindow window;
    const RunReport report = RunOnce(window, site.settings(), c.name);

    EXPECT_EQ(report.end, c.end);
    EXPECT_LT(report.elapsed, c.bound);
    EXPECT_LT(report.peakGrowth, c.memoryMiB * kMiB * kSanitizerRoom);
    const std::vector<ResultRow> rows = window.results.rows();
    // Page one is the default there, with two entries, so there are exactly two rows; c.landing is
    // empty where no usable Location came back.
    if (c.side == Side::kRedirectLink) {
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].title, "hostile");
        EXPECT_EQ(rows[0].landingUrl, c.landing);
        EXPECT_EQ(rows[1].landingUrl, kOkLanding);  // the run went on to the next entry
        EXPECT_EQ(rows[1].domain, "ok.example");
    } else if (c.end == RunEnd::kNoPagerLink) {
        EXPECT_TRUE(rows.empty());
        ASSERT_FALSE(window.messages.empty());
        EXPECT_EQ(window.messages.front(), frontend::ui::NoPagerLinkMessage());
    }
}

// Two entries through the well-behaved link plus a pager, so a run that keeps this page ends with
// kPageCountReached after one page.
const std::string kGoodPage =
    ResultPage(Entry("a", "{base}/link/ok") + Entry("b", "{base}/link/ok"), "/s?wd=x&pn=10");

// Page cases end with kNoPagerLink unless the page still arrives, as in the reset and fifty-MiB
// cases. Link cases all end with kPageCountReached, because page one is well behaved. The Location
// of LinkLocationOf100KB is 12 + 99,988 = 100,000 bytes, under 102,400, while
// LinkLocationOver100KiB's is 12 + 102,400 bytes, over it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileServerTest,
    ::testing::Values(
        // The result page.
        HostileCase{"PageEndlessBody", Side::kResultPage, EndlessBody(), RunEnd::kNoPagerLink, "",
                    15s, 512},  // a 64 MiB body, its text and its parse
        HostileCase{"PageDripOneBytePerSecond", Side::kResultPage, Drip(1s), RunEnd::kNoPagerLink,
                    "", 5s},
        HostileCase{"PageHeaderFloodOneMiB", Side::kResultPage, HeaderFlood(kMiB),
                    RunEnd::kNoPagerLink, "", 5s},
        HostileCase{"PageResetInBodyKeepsWhatCame", Side::kResultPage, ResetInBody(kGoodPage),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"PageRedirectLoop", Side::kResultPage, RedirectTo("Location: /s?loop\r\n"),
                    RunEnd::kNoPagerLink, "", 5s},
        HostileCase{"PageRedirectToFile", Side::kResultPage,
                    RedirectTo("Location: file:///etc/passwd\r\n"), RunEnd::kNoPagerLink, "", 5s},
        HostileCase{"PageRedirectToFtp", Side::kResultPage,
                    RedirectTo("Location: ftp://127.0.0.1/x\r\n"), RunEnd::kNoPagerLink, "", 5s},
        HostileCase{"PageRedirectToGopher", Side::kResultPage,
                    RedirectTo("Location: gopher://127.0.0.1/x\r\n"), RunEnd::kNoPagerLink, "", 5s},
        HostileCase{"PageRandomBytes", Side::kResultPage, Send(RandomBytes(64 * 1024)),
                    RunEnd::kNoPagerLink, "", 5s},
        HostileCase{"PageInvalidUtf8", Side::kResultPage,
                    Send(OkResponse(std::string(kMiB, '\xC3') + "\xFF\xFE")), RunEnd::kNoPagerLink,
                    "", 10s, 64},
        HostileCase{"PageFiftyMiB", Side::kResultPage, LargePage(kGoodPage, 50 * kMiB),
                    RunEnd::kPageCountReached, "", 30s, 600},
        HostileCase{"Page404", Side::kResultPage,
                    Send(Response("HTTP/1.1 404 Not Found", "<h1>no</h1>")), RunEnd::kNoPagerLink,
                    "", 5s},
        HostileCase{"Page500", Side::kResultPage,
                    Send(Response("HTTP/1.1 500 Internal Server Error", "")), RunEnd::kNoPagerLink,
                    "", 5s},
        HostileCase{"PageNeverAnswers", Side::kResultPage, NeverAnswer(), RunEnd::kNoPagerLink, "",
                    5s},
        // The redirect link.
        HostileCase{"LinkEndlessBody", Side::kRedirectLink, EndlessBody(),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"LinkDripOneBytePerSecond", Side::kRedirectLink, Drip(1s),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"LinkBodyAtTwoBytesPerSecondAfterLocation", Side::kRedirectLink,
                    Drip(500ms, "HTTP/1.1 302 Found\r\nLocation: http://a.cn/x\r\n\r\n"),
                    RunEnd::kPageCountReached, "http://a.cn/x", 3s},
        HostileCase{"LinkHeaderFloodOneMiB", Side::kRedirectLink, HeaderFlood(kMiB),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"LinkResetInBody", Side::kRedirectLink, ResetInBody("partial"),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"LinkRedirectLoop", Side::kRedirectLink,
                    RedirectTo("Location: /link/hostile\r\n"), RunEnd::kPageCountReached,
                    "/link/hostile", 5s},
        HostileCase{"LinkRedirectToFile", Side::kRedirectLink,
                    RedirectTo("Location: file:///etc/passwd\r\n"), RunEnd::kPageCountReached,
                    "file:///etc/passwd", 5s},
        HostileCase{"LinkRedirectToFtp", Side::kRedirectLink, RedirectTo("Location: ftp://h/x\r\n"),
                    RunEnd::kPageCountReached, "ftp://h/x", 5s},
        HostileCase{"LinkRedirectToGopher", Side::kRedirectLink,
                    RedirectTo("Location: gopher://h/x\r\n"), RunEnd::kPageCountReached,
                    "gopher://h/x", 5s},
        HostileCase{"LinkCrInsideLocation", Side::kRedirectLink,
                    RedirectTo("Location: http://a.cn/x\ry\r\n"), RunEnd::kPageCountReached,
                    "http://a.cn/x y", 5s},
        HostileCase{"LinkNulInsideLocation", Side::kRedirectLink,
                    RedirectTo(std::string("Location: http://a.cn/x") + '\0' + "y\r\n"),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"LinkTwoLocationHeaders", Side::kRedirectLink,
                    RedirectTo("Location: http://first.cn/\r\nLocation: http://second.cn/\r\n"),
                    RunEnd::kPageCountReached, "http://first.cn/", 5s},
        HostileCase{"LinkContentLocationBeforeLocation", Side::kRedirectLink,
                    RedirectTo("Content-Location: http://forged.cn/\r\n"
                               "Location: http://real.cn/\r\n"),
                    RunEnd::kPageCountReached, "http://real.cn/", 5s},
        HostileCase{"LinkLocationInsideSetCookie", Side::kRedirectLink,
                    RedirectTo("Set-Cookie: a=Location: http://forged.cn/\r\n"
                               "Location: http://real.cn/\r\n"),
                    RunEnd::kPageCountReached, "http://real.cn/", 5s},
        HostileCase{"LinkRawUtf8LocationFollowedByAHeader", Side::kRedirectLink,
                    RedirectTo("Location: http://a.cn/\xE4\xB8\xAD\r\nX-Next: y\r\n"),
                    RunEnd::kPageCountReached, "http://a.cn/\xE4\xB8\xAD", 5s},
        HostileCase{"LinkRandomBytes", Side::kRedirectLink, Send(RandomBytes(64 * 1024)),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"Link404", Side::kRedirectLink, Send(Response("HTTP/1.1 404 Not Found", "")),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"Link500", Side::kRedirectLink,
                    Send(Response("HTTP/1.1 500 Internal Server Error", "oops")),
                    RunEnd::kPageCountReached, "", 5s},
        HostileCase{"LinkNeverAnswers", Side::kRedirectLink, NeverAnswer(),
                    RunEnd::kPageCountReached, "", 5s},
        // curl takes header lines of up to 100 KiB; a longer one fails the request.
        HostileCase{"LinkLocationOf100KB", Side::kRedirectLink,
                    RedirectTo("Location: http://a.cn/" + std::string(99'988, 'p') + "\r\n"),
                    RunEnd::kPageCountReached, "http://a.cn/" + std::string(99'988, 'p'), 5s},
        HostileCase{"LinkLocationOver100KiB", Side::kRedirectLink,
                    RedirectTo("Location: http://a.cn/" + std::string(100 * 1024, 'p') + "\r\n"),
                    RunEnd::kPageCountReached, "", 5s}),
    test_support::CaseName());

// A refused connection ends the first page's fetch at once, so the run must end well within the
// connect timeout of 2 s.
TEST(HostileServer, ClosedPortEndsTheRunAtOnce) {
    HostileSite site(nullptr, nullptr);
    CollectionSettings settings = site.settings();
    const std::string closed = test_support::UnusedLoopbackUrl();  // "http://127.0.0.1:P/"
    // The closed-port address already ends with "/", so the path is joined without another slash.
    settings.searchUrlTemplate = text::Utf8ToSystem(closed + "s?wd={关键字}");
    test_support::FakeWindow window;
    const RunReport report = RunOnce(window, settings, "PageOnAClosedPort");
    EXPECT_EQ(report.end, RunEnd::kNoPagerLink);
    EXPECT_LT(report.elapsed, 3s);
}

// Page one has no pager, so the run ends with kNoPagerLink; the first row's landing stays empty
// while the second still resolves.
TEST(HostileServer, LinkOnAClosedPortLeavesTheRowEmptyAndGoesOn) {
    const std::string closed = test_support::UnusedLoopbackUrl();
    HostileSite site(
        SendPage(ResultPage(Entry("closed", closed + "link") + Entry("ok", "{base}/link/ok"), "")),
        nullptr);
    test_support::FakeWindow window;
    const RunReport report = RunOnce(window, site.settings(), "LinkOnAClosedPort");
    EXPECT_EQ(report.end, RunEnd::kNoPagerLink);
    EXPECT_LT(report.elapsed, 3s);
    const std::vector<ResultRow> rows = window.results.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].landingUrl, "");
    EXPECT_EQ(rows[1].landingUrl, kOkLanding);
}

// The run keeps the first 1000 entries of a page, so the last row is "t999", and it leaves one
// note that names the page's address and the count of 100000.
TEST(HostileServer, HundredThousandEntriesUseTheFirstThousand) {
    std::string entries;
    for (int i = 0; i < 100'000; ++i) {
        entries += Entry("t" + std::to_string(i), "{base}/link/ok");
    }
    HostileSite site(SendPage(ResultPage(entries, "/s?wd=x&pn=10")), nullptr);
    test_support::FakeWindow window;
    CollectionSettings settings = site.settings();
    // The entry cap is the point here, not a slow server's: a thread-sanitizer build on a busy
    // machine takes seconds over a 6 MB page, with pauses of over a second.
    settings.limits.page.lowSpeedTime = 10s;
    settings.limits.page.totalTimeout = 25s;
    const RunReport report = RunOnce(window, settings, "HundredThousandEntries");
    EXPECT_EQ(report.end, RunEnd::kPageCountReached);
    EXPECT_LT(report.elapsed, 30s);
    EXPECT_LT(report.peakGrowth, 384 * kMiB * kSanitizerRoom);  // a 6 MB page
    ASSERT_EQ(window.results.rowCount(), 1000);
    EXPECT_EQ(window.results.rows().back().title, "t999");
    ASSERT_EQ(window.notes.size(), 1u);
    const std::string note = text::SystemToUtf8(window.notes.front());
    EXPECT_NE(note.find(site.Url("/s?wd=x")), std::string::npos) << note;  // names the page
    EXPECT_NE(note.find("100000"), std::string::npos) << note;
}

TEST(HostileServer, NextPageLinkStartingWithAtIsNotFetched) {
    HostileSite site(nullptr, nullptr, "@evil.example/s?wd=x&pn=10");
    test_support::FakeWindow window;
    window.pageCount = "1";
    const RunReport report = RunOnce(window, site.settings(), "NextPageLinkStartingWithAt");
    EXPECT_EQ(report.end, RunEnd::kForeignNextPage);
    EXPECT_EQ(window.results.rowCount(), 2);
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[0],
              frontend::ui::ForeignNextPageMessage(site.Url("@evil.example/s?wd=x&pn=10")));
    EXPECT_EQ(window.messages[1], frontend::ui::RunStoppedMessage());
    EXPECT_TRUE(window.pageFeedbacks.empty());
    for (const std::string& path : site.paths()) {
        EXPECT_FALSE(path.find("evil") != std::string::npos) << path;
    }
}

// Tabs, control bytes and terminal escapes in a landing address and a title: every output
// keeps one row per line.
TEST(HostileServer, ControlBytesInLandingAddressKeepOneRowPerLine) {
    // Holds a tab, control bytes, terminal escape sequences and DEL inside one address.
    const std::string landing = "http://a.cn/\tb\x01\x1B]0;owned\x07\x1B[2J\x7F/";
    HostileSite site(
        SendPage(ResultPage(
            Entry("t\\u0009\x1B[31m", "{base}/link/hostile") + Entry("ok", "{base}/link/ok"), "")),
        RedirectTo("Location: " + landing + "\r\n"));
    test_support::FakeWindow window;
    RunOnce(window, site.settings(), "ControlBytesInLandingAddress");
    const std::vector<ResultRow> rows = window.results.rows();
    ASSERT_EQ(rows.size(), 2u);
    // The landing address is kept byte for byte; making it safe is left to each output format.
    EXPECT_EQ(rows[0].landingUrl, landing);

    // Every TSV and JSON line may hold a tab but no other byte below 0x20 and no DEL, so nothing
    // can break a row across lines or reach a terminal raw.
    for (const ResultRow& row : rows) {
        for (const std::string& line : {cli::FormatRowAsTsv(row), cli::FormatRowAsJson(row)}) {
            for (const char c : line) {
                EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t') << line;
                EXPECT_NE(c, '\x7F') << line;
            }
        }
    }
    const std::string path = ::testing::TempDir() + "hostile-export.txt";
    window.exportPath = path;
    // The full-row UTF-8 export of the two rows must give exactly two lines, each with two tabs
    // once its CR LF ending is stripped, and no stray CR.
    ASSERT_TRUE(frontend::ResultsExporter::run(
        window.results, window, exports::ExportMode::kFullRows, exports::ExportEncoding::kUtf8));
    std::ifstream exported(path, std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(exported, line)) {
        ++lines;
        if (line.ends_with('\r')) {
            line.pop_back();  // the line ending is CR LF
        }
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos);
    }
    EXPECT_EQ(lines, 2);
    std::remove(path.c_str());
}

TEST(HostileServer, SelfSignedCertificate) {
    httplib::SSLServer server(TAVRINEL_FIXTURES_DIR "/net/self-signed-cert.pem",
                              TAVRINEL_FIXTURES_DIR "/net/self-signed-key.pem");
    ASSERT_TRUE(server.is_valid());
    server.Get("/link/tls", [](const httplib::Request&, httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", "http://tls.example/");
    });
    server.Get("/s", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(ResultPage(Entry("a", "/link/tls"), "/s?wd=x&pn=10"), "text/html");
    });
    // Binds any free loopback port, then serves on its own thread; the wait below keeps the run
    // from connecting before the server listens.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(1ms);
    }
    const std::string tls = "https://127.0.0.1:" + std::to_string(port);

    // The result page's certificate is checked: the page is refused.
    HostileSite pageSite(nullptr, nullptr);
    // Only the search template is switched to https; the rest of the settings still come from
    // pageSite.
    CollectionSettings settings = pageSite.settings();
    settings.searchUrlTemplate = text::Utf8ToSystem(tls + "/s?wd={关键字}");
    test_support::FakeWindow pageWindow;
    const RunReport page = RunOnce(pageWindow, settings, "PageWithSelfSignedCertificate");
    // The certificate check refuses the page, so no pager is found.
    EXPECT_EQ(page.end, RunEnd::kNoPagerLink);
    EXPECT_LT(page.elapsed, 5s);

    // A redirect link over https with that certificate: the request client's default ignores it.
    HostileSite linkSite(SendPage(ResultPage(Entry("tls", tls + "/link/tls"), "")), nullptr);
    test_support::FakeWindow linkWindow;
    // The first page comes over plain HTTP from the loopback site and names the https link; the
    // row's landing shows that the link request completed despite the certificate.
    const RunReport link =
        RunOnce(linkWindow, linkSite.settings(), "LinkWithSelfSignedCertificate");
    EXPECT_LT(link.elapsed, 5s);
    ASSERT_EQ(linkWindow.results.rowCount(), 1);
    EXPECT_EQ(linkWindow.results.rows()[0].landingUrl, "http://tls.example/");

    // Stopping first is required: listen_after_bind blocks until the server is stopped, so joining
    // first would never return.
    server.stop();
    thread.join();
}

}  // namespace
}  // namespace tavrinel::run
