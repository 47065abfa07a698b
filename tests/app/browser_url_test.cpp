/*
 * Table-driven test of BrowsableUrl. Each case gives an address and either the fully encoded URL
 * expected back or an empty string, which means the address must be rejected. The accepted cases
 * are http and https with a host. The rejected ones cover other schemes, a missing scheme or host,
 * a leading dash, and blanks or control characters anywhere in the text.
 */
#include "app/browser_url.h"

#include <gtest/gtest.h>
#include "support/case_name.h"

namespace tavrinel::app {
namespace {

struct UrlCase {
    const char* name;
    QString address;
    // The URL handed to the opener, or empty when the address must be ignored.
    QString opened;
};

// gtest prints a parameter with a PrintTo found for its type. This one writes only the case name,
// not the QStrings.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class BrowsableUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(BrowsableUrlTest, OpensOnlyWebAddresses) {
    const std::optional<QUrl> url = BrowsableUrl(GetParam().address);
    if (GetParam().opened.isEmpty()) {
        // The streamed text is evaluated only when the expectation fails, that is, when a value
        // came back. So the dereference never meets an empty optional.
        EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
    } else {
        ASSERT_TRUE(url.has_value());
        // FullyEncoded shows the normalisations that are expected: a lower-cased scheme and host,
        // and a non-ASCII path percent-encoded as UTF-8 (中 becomes %E4%B8%AD).
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), GetParam().opened);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowsableUrlTest,
    ::testing::Values(
        UrlCase{"Http", u"http://www.example.com/a?b=1"_qs, u"http://www.example.com/a?b=1"_qs},
        UrlCase{"Https", u"https://example.com"_qs, u"https://example.com"_qs},
        UrlCase{"UpperCaseScheme", u"HTTP://Example.com/"_qs, u"http://example.com/"_qs},
        UrlCase{"WithPort", u"http://127.0.0.1:8080/x"_qs, u"http://127.0.0.1:8080/x"_qs},
        UrlCase{"ChinesePath", u"http://example.com/中文"_qs,
                u"http://example.com/%E4%B8%AD%E6%96%87"_qs},
        UrlCase{"Empty", u""_qs, {}}, UrlCase{"NoScheme", u"www.example.com"_qs, {}},
        UrlCase{"NoHost", u"http:///path"_qs, {}}, UrlCase{"SchemeOnly", u"http:"_qs, {}},
        UrlCase{"File", u"file:///etc/passwd"_qs, {}},
        UrlCase{"FileWithHost", u"file://host/share"_qs, {}},
        UrlCase{"JavaScript", u"javascript:alert(1)"_qs, {}},
        UrlCase{"Smb", u"smb://server/share"_qs, {}},
        UrlCase{"CustomScheme", u"tavrinel-x://open"_qs, {}},
        UrlCase{"Ftp", u"ftp://example.com/"_qs, {}}, UrlCase{"OptionLike", u"--help"_qs, {}},
        UrlCase{"OptionBeforeUrl", u"-http://example.com"_qs, {}},
        UrlCase{"LeadingBlank", u" http://example.com"_qs, {}},
        UrlCase{"InnerBlank", u"http://example.com/a b"_qs, {}},
        UrlCase{"FullWidthBlank", u"http://example.com/a\u3000b"_qs, {}},
        UrlCase{"Tab", u"http://example.com/\ta"_qs, {}},
        UrlCase{"LineBreak", u"http://example.com/\r\nX-Injected: 1"_qs, {}},
        UrlCase{"Delete", u"http://example.com/\u007F"_qs, {}},
        UrlCase{"C1Control", u"http://example.com/\u0085"_qs, {}}),
    test_support::CaseName());

}  // namespace
}  // namespace tavrinel::app
