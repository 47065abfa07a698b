// Reading the saved 2022 result page (675 KB) in today's layout, parse and extraction, next to
// the classic marker reading of the same bytes in the same run, and next to Gumbo (an HTML5
// tokenizer) building and walking its tree of the same page. libxml2's allocations are counted
// to report the reader's memory per page.
#include <benchmark/benchmark.h>
#include <libxml/xmlmemory.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "serp/current_page_reader.h"
#include "serp/results_page_parser.h"
#include "text/charset_converter.h"

#ifdef TAVRINEL_HAVE_GUMBO
#include <gumbo.h>
#endif

namespace {

using namespace tavrinel;

// libxml2's heap in use and its peak, in bytes; each block carries its size in front.
std::size_t gInUse = 0;
std::size_t gPeak = 0;
constexpr std::size_t kHeader = 16;

void* CountedMalloc(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + kHeader));
    if (block == nullptr) {
        return nullptr;
    }
    *block = size;
    gInUse += size;
    gPeak = std::max(gPeak, gInUse);
    return reinterpret_cast<char*>(block) + kHeader;
}

void CountedFree(void* memory) {
    if (memory == nullptr) {
        return;
    }
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(memory) - kHeader);
    gInUse -= *block;
    std::free(block);
}

void* CountedRealloc(void* memory, std::size_t size) {
    if (memory == nullptr) {
        return CountedMalloc(size);
    }
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(memory) - kHeader);
    const std::size_t old = *block;
    auto* grown = static_cast<std::size_t*>(std::realloc(block, size + kHeader));
    if (grown == nullptr) {
        return nullptr;
    }
    *grown = size;
    gInUse = gInUse - old + size;
    gPeak = std::max(gPeak, gInUse);
    return reinterpret_cast<char*>(grown) + kHeader;
}

char* CountedStrdup(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(CountedMalloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

// Before anything else touches libxml2.
const bool gCounting = [] {
    return xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup) == 0;
}();

const std::string& Page2022() {
    static const std::string page = [] {
        std::ifstream in(TAVRINEL_FIXTURES_DIR "/result-pages/2022-12-10-result-page.html",
                         std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (bytes.str().empty()) {
            std::fprintf(stderr, "fixture page missing\n");
            std::abort();
        }
        return bytes.str();
    }();
    return page;
}

bool ReadsThePage(const serp::CurrentPage& page) {
    return page.results.size() == 9 && page.nextPageNumber == 1 && !page.resultCount.empty() &&
           page.results[8].landingUrl.starts_with("http://baijiahao.baidu.com/");
}

void CurrentReading(benchmark::State& state) {
    const std::string& bytes = Page2022();
    gPeak = gInUse;
    if (!ReadsThePage(serp::ReadCurrentPage(bytes))) {
        state.SkipWithError("current reading does not match the page");
        return;
    }
    const std::size_t peak = gPeak;
    for (auto _ : state) {
        benchmark::DoNotOptimize(serp::ReadCurrentPage(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    if (gCounting) {
        state.counters["libxml2_peak_KiB"] = static_cast<double>(peak) / 1024;
    }
}
BENCHMARK(CurrentReading);

// What a run keeps: the reading with its row texts in the system's charset.
void CurrentReadingInSystemText(benchmark::State& state) {
    const std::string& bytes = Page2022();
    for (auto _ : state) {
        benchmark::DoNotOptimize(serp::InSystemText(serp::ReadCurrentPage(bytes)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(CurrentReadingInSystemText);

// The classic reading as a run does it: the page converted to the system's text, then the
// markers (which find one swallowed entry and no count on this page).
void ClassicReading(benchmark::State& state) {
    const std::string& bytes = Page2022();
    text::TextList entries;
    for (auto _ : state) {
        const text::Text page = text::ConvertCharset(bytes);
        benchmark::DoNotOptimize(serp::ResultsPageParser::extractEntries(page, entries));
        benchmark::DoNotOptimize(serp::ResultsPageParser::extractResultCount(page));
        benchmark::DoNotOptimize(serp::ResultsPageParser::extractNextPageLink(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(ClassicReading);

// The markers alone over the page already converted.
void ClassicMarkersOnly(benchmark::State& state) {
    const std::string& bytes = Page2022();
    const text::Text page = text::ConvertCharset(bytes);
    text::TextList entries;
    for (auto _ : state) {
        benchmark::DoNotOptimize(serp::ResultsPageParser::extractEntries(page, entries));
        benchmark::DoNotOptimize(serp::ResultsPageParser::extractResultCount(page));
        benchmark::DoNotOptimize(serp::ResultsPageParser::extractNextPageLink(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(ClassicMarkersOnly);

#ifdef TAVRINEL_HAVE_GUMBO
std::size_t CountOrganicContainers(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT) {
        return 0;
    }
    std::size_t count = 0;
    if (node->v.element.tag == GUMBO_TAG_DIV) {
        const GumboAttribute* cls = gumbo_get_attribute(&node->v.element.attributes, "class");
        if (cls != nullptr && std::strstr(cls->value, "result c-container") != nullptr) {
            ++count;
        }
    }
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        count += CountOrganicContainers(static_cast<const GumboNode*>(children.data[i]));
    }
    return count;
}

// The alternative parser: the tree alone and one walk over it, less work than the reading.
void GumboTreeOfSamePage(benchmark::State& state) {
    const std::string& bytes = Page2022();
    std::size_t containers = 0;
    for (auto _ : state) {
        GumboOutput* output =
            gumbo_parse_with_options(&kGumboDefaultOptions, bytes.data(), bytes.size());
        containers = CountOrganicContainers(output->root);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    if (containers != 9) {
        state.SkipWithError("gumbo found another number of results");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(GumboTreeOfSamePage);
#endif

}  // namespace
