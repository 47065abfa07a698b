/*
 * Table-driven tests for three URL helpers. PrepareFetchUrl either refuses a URL or returns its
 * canonical form together with the request target that goes on the request line. EncodedForRequest
 * percent-encodes the bytes that follow the host. UrlOrigin reduces a URL to lower-cased scheme,
 * host and port. Each table row's name field names its generated case through CaseName and names
 * it in failure output through its PrintTo.
 */
#include "net/fetch_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_name.h"

namespace tavrinel::net {
namespace {

// One row for PrepareFetchUrl; target is compared only when canonical holds a value, so refused
// rows leave it empty.
struct UrlCase {
    const char* name;
    std::string url;
    std::optional<std::string> canonical;  // nothing: the URL is not fetched
    std::string target;
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class PrepareFetchUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(PrepareFetchUrlTest, CanonicalFormOrRefusal) {
    const UrlCase& c = GetParam();
    const auto prepared = PrepareFetchUrl(c.url);
    if (!c.canonical) {
        // The text after << is evaluated only when the expectation fails, that is when a value
        // exists, so dereferencing it shows the URL that was wrongly accepted.
        EXPECT_FALSE(prepared.has_value()) << prepared->url;
        return;
    }
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->url, *c.canonical);
    EXPECT_EQ(prepared->requestTarget, c.target);
}

// 252 letters plus ".com" make a 256-byte host, the longest one accepted; the Host257 row prefixes
// one more byte and must be refused.
const std::string kHost256 = std::string(252, 'h') + ".com";
// Counted: 1 for "/", 2043 letters and 4 for "?q=1" give 2048. Appending "2" makes the 2049 that
// is refused, while a fragment does not count toward the limit.
const std::string kPath2048 = "/" + std::string(2043, 'p') + "?q=1";  // 2048 with the query

INSTANTIATE_TEST_SUITE_P(
    Urls, PrepareFetchUrlTest,
    ::testing::Values(
        UrlCase{"Plain", "http://h/p?q=1", "http://h/p?q=1", "/p?q=1"},
        UrlCase{"RootWhenNoPath", "https://h", "https://h/", "/"},
        UrlCase{"DotSegmentsResolved", "http://h/a/./b/../c?x=.././", "http://h/a/c?x=.././",
                "/a/c?x=.././"},
        UrlCase{"FragmentDropped", "http://h/p?q=1#part", "http://h/p?q=1", "/p?q=1"},
        UrlCase{"HighBytesEncoded", "http://h/\xD6\xD0?wd=\xD6\xD0", "http://h/%D6%D0?wd=%D6%D0",
                "/%D6%D0?wd=%D6%D0"},
        UrlCase{"PercentEncodingKept", "http://h/%E4%B8%AD?a=%20", "http://h/%E4%B8%AD?a=%20",
                "/%E4%B8%AD?a=%20"},
        UrlCase{"PortKept", "http://h:8080/p", "http://h:8080/p", "/p"},
        UrlCase{"Empty", "", std::nullopt, ""},
        UrlCase{"NoScheme", "www.example.com/p", std::nullopt, ""},
        UrlCase{"OtherScheme", "ftp://h/p", std::nullopt, ""},
        UrlCase{"FileScheme", "file:///etc/passwd", std::nullopt, ""},
        UrlCase{"BlanksSentEncoded", "http://h/a b?q=c d", "http://h/a%20b?q=c%20d",
                "/a%20b?q=c%20d"},
        UrlCase{"BlankInHost", "http://a b/", std::nullopt, ""},
        UrlCase{"LineBreak", "http://h/a\r\nX: y", std::nullopt, ""},
        UrlCase{"Tab", "http://h/a\tb", std::nullopt, ""},
        UrlCase{"Escape", "http://h/a\x1B[2Jb", std::nullopt, ""},
        UrlCase{"Delete", "http://h/a\x7F", std::nullopt, ""},
        UrlCase{"Host256", "http://" + kHost256 + "/", "http://" + kHost256 + "/", "/"},
        UrlCase{"Host257", "http://x" + kHost256 + "/", std::nullopt, ""},
        UrlCase{"PathWithQuery2048", "http://h" + kPath2048, "http://h" + kPath2048, kPath2048},
        UrlCase{"PathWithQuery2049", "http://h" + kPath2048 + "2", std::nullopt, ""},
        UrlCase{"FragmentNotCounted", "http://h" + kPath2048 + "#" + std::string(100, 'f'),
                "http://h" + kPath2048, kPath2048},
        UrlCase{"User128", "http://" + std::string(128, 'u') + ":pw@h/",
                "http://" + std::string(128, 'u') + ":pw@h/", "/"},
        UrlCase{"User129", "http://" + std::string(129, 'u') + ":pw@h/", std::nullopt, ""},
        UrlCase{"Password128", "http://u:" + std::string(128, 'p') + "@h/",
                "http://u:" + std::string(128, 'p') + "@h/", "/"},
        UrlCase{"Password129", "http://u:" + std::string(129, 'p') + "@h/", std::nullopt, ""}),
    test_support::CaseName());

struct EncodingCase {
    const char* name;
    std::string url;
    std::string encoded;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class EncodedForRequestTest : public ::testing::TestWithParam<EncodingCase> {};

// Bytes outside printable ASCII become %XX in path, query and fragment; an existing %41 or a
// malformed %zz stays as written, and host bytes are left untouched.
TEST_P(EncodedForRequestTest, EncodesEveryByteOutsidePrintableAsciiAfterTheHost) {
    EXPECT_EQ(EncodedForRequest(GetParam().url), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, EncodedForRequestTest,
    ::testing::Values(
        EncodingCase{"PathQueryAndFragment", "http://h/\xE7\xBC\x96?q=\xFF#\x80",
                     "http://h/%E7%BC%96?q=%FF#%80"},
        EncodingCase{"BlankControlAndDelete", "http://h/a b\t\x7F", "http://h/a%20b%09%7F"},
        EncodingCase{"PercentAndPrintableKept", "http://h/%41?a=[~]&b=%zz",
                     "http://h/%41?a=[~]&b=%zz"},
        EncodingCase{"HostLeftToCurl", "http://\xE4\xB8\xAD.cn:80/\xE4",
                     "http://\xE4\xB8\xAD.cn:80/%E4"},
        EncodingCase{"QueryRightAfterHost", "https://h?wd=\xE4", "https://h?wd=%E4"},
        EncodingCase{"WithoutScheme", "h/\xE4?u=http://x/\xE4", "h/%E4?u=http://x/%E4"}),
    test_support::CaseName());

// origin is empty when the text is not an absolute URL or holds a control byte.
struct OriginCase {
    const char* name;
    std::string url;
    std::optional<std::string> origin;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class UrlOriginTest : public ::testing::TestWithParam<OriginCase> {};

// Scheme and host come out lower-cased, a missing port becomes the scheme's default (80 or 443),
// and user information before "@" is not taken for the host.
TEST_P(UrlOriginTest, SchemeHostAndPort) {
    EXPECT_EQ(UrlOrigin(GetParam().url), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UrlOriginTest,
    ::testing::Values(OriginCase{"DefaultPortFilledIn", "http://h/p", "http://h:80"},
                      OriginCase{"HttpsDefaultPort", "https://h", "https://h:443"},
                      OriginCase{"LowerCase", "HTTP://WwW.H.cn:8080/P", "http://www.h.cn:8080"},
                      OriginCase{"UserInformationIsNoHost", "http://a.cn@b.cn/s", "http://b.cn:80"},
                      OriginCase{"BlankInPath", "http://h/a b", "http://h:80"},
                      OriginCase{"NotAUrl", "/s?wd=x", std::nullopt},
                      OriginCase{"ControlByte", "http://h/\x01", std::nullopt}),
    test_support::CaseName());

}  // namespace
}  // namespace tavrinel::net
