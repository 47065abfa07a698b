// The request client's cookie and header-block helpers on arbitrary texts. Parts: response
// headers (or a cookie text), the cookies sent, a header block, a URL.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "net/cookies.h"
#include "net/header_block.h"
#include "text/text_types.h"

// Splits the input into four parts and checks that each helper only shrinks, merges or grows its
// text as claimed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrinel;
    const fuzz::FuzzInput input(data, size);
    const std::string_view headers = input.part(0);

    const text::Text responseCookies = net::ResponseCookies(headers);
    (void)net::CookieName(headers);
    // Flag bit 0 picks the separator, "; " or ";".
    const text::Text distinct = net::JoinDistinct(headers, input.flag(0) ? "; " : ";");
    fuzz::Require(distinct.size() <= headers.size(), "JoinDistinct only drops");

    text::Text cookies(input.part(1));
    // When the headers yield no cookies, the raw header text itself is merged as cookies, so
    // MergeCookies also sees arbitrary input.
    text::Text newCookies = responseCookies.empty() ? text::Text(headers) : responseCookies;
    const text::Text merged = net::MergeCookies(cookies, newCookies);
    // MergeCookies updates cookies in place and must return exactly the updated text.
    fuzz::Require(merged == cookies, "MergeCookies writes back what it returns");

    text::Text block(input.part(2));
    const std::size_t before = block.size();
    net::CompleteHeaderBlock(block, input.part(3));
    fuzz::Require(block.size() >= before, "CompleteHeaderBlock only adds");
    const text::TextList lines = net::HeaderBlockLines(block);
    fuzz::Require(!lines.empty(), "a completed block has lines");
    return 0;
}
