// The classic reading of a result page: entries, result count, next-page link and its page
// number, on the input as the system's text and on the input converted from UTF-8 as a run
// converts every page.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "serp/results_page_parser.h"
#include "text/charset_converter.h"

namespace {

using tavrinel::serp::ResultsPageParser;

void ReadPage(std::string_view page) {
    tavrinel::text::TextList entries;
    const std::size_t count = ResultsPageParser::extractEntries(page, entries);
    tavrinel::fuzz::Require(count == entries.size(), "entry count");
    (void)ResultsPageParser::extractResultCount(page);
    const ResultsPageParser::NextPageLink next = ResultsPageParser::extractNextPageLink(page);
    tavrinel::fuzz::Require(next.linkCount > 0 || next.link.empty(), "no link without links");
    (void)ResultsPageParser::pageNumberOf(next.link);
    (void)ResultsPageParser::pageNumberOf(page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadPage(bytes);
    ReadPage(tavrinel::text::ConvertCharset(bytes));
    return 0;
}
