// Whole scans over texts of 256 KiB, 1 MiB and 4 MiB built to have been quadratic once: equal
// bytes per second at every size mean linear time. Each benchmark checks its result first.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "text/between_markers.h"
#include "text/charset_converter.h"
#include "text/replace_text.h"

namespace tavrinel::text::bench {
namespace {

constexpr std::int64_t kKiB = 1024;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "benchmark input check failed: %s\n", what);
        std::abort();
    }
}

std::size_t CountOf(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// Texts are made once per kind and size and kept for the run.
template <typename Make>
const std::string& Cached(char kind, std::size_t bytes, Make make) {
    static std::map<std::pair<char, std::size_t>, std::string> texts;
    auto [it, inserted] = texts.try_emplace({kind, bytes});
    if (inserted) {
        it->second = make(bytes);
    }
    return it->second;
}

// Response header blocks of link requests, cookies lower case as some servers send them, so
// the needle's capital S stands nowhere else in the text.
std::string HeaderText(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += "http/1.1 302 found\r\nlocation: http://www.example" + std::to_string(i) +
                ".cn/a/b?c=d\r\nset-cookie: bdsvrtm=0; path=/\r\nset-cookie: h_ps_pssid=" +
                std::to_string(i) + "; path=/; domain=.example.com\r\ncontent-length: 0\r\n\r\n";
    }
    return text;
}

// JSON-like entries, lower case only.
std::string EntryText(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += "{\"title\":\"entry " + std::to_string(i) +
                "\",\"url\":\"http://www.baidu.com/link?url=abc" + std::to_string(i) + "\"}\n";
    }
    return text;
}

// A padded page: four items " y]", each followed by a long run of blanks and full-width blanks
// closed by "]", so every blank but the first of each run begins an empty span.
std::string BlankText(std::size_t bytes) {
    std::string text;
    for (int run = 0; run < 4; ++run) {
        text += " y]";
        for (std::size_t i = 0; i < bytes / 4; ++i) {
            text += i % 7 == 0 ? "\xA1\xA1" : " ";
        }
        text += "]";
    }
    return text;
}

void SetBytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

void BM_ReplaceSetCookieIgnoringCase(benchmark::State& state) {
    const std::string& text = Cached('h', static_cast<std::size_t>(state.range(0)), HeaderText);
    const std::size_t cookies = CountOf(text, "set-cookie");
    const Text replaced = ReplaceText(text, "Set-Cookie", "Set-Cookie", true);
    Check(CountOf(replaced, "Set-Cookie") == cookies && cookies > 0, "Set-Cookie count");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReplaceText(text, "Set-Cookie", "Set-Cookie", true));
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_ReplaceSetCookieIgnoringCase)->RangeMultiplier(4)->Range(256 * kKiB, 4096 * kKiB);

void BM_AllBetweenTitle(benchmark::State& state) {
    const std::string& text = Cached('e', static_cast<std::size_t>(state.range(0)), EntryText);
    TextList items;
    AllBetweenMarkers(text, "title\":\"", "\"", items);
    Check(items.size() == CountOf(text, "title") && items.front() == "entry 0", "title count");
    for (auto _ : state) {
        benchmark::DoNotOptimize(AllBetweenMarkers(text, "title\":\"", "\"", items));
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_AllBetweenTitle)->RangeMultiplier(4)->Range(256 * kKiB, 4096 * kKiB);

void BM_AllBetweenBlankLeftMarker(benchmark::State& state) {
    const std::string& text = Cached('b', static_cast<std::size_t>(state.range(0)), BlankText);
    TextList items;
    AllBetweenMarkers(text, " ", "]", items);
    Check(items == TextList(4, "y"), "blank-run items");
    for (auto _ : state) {
        benchmark::DoNotOptimize(AllBetweenMarkers(text, " ", "]", items));
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_AllBetweenBlankLeftMarker)->RangeMultiplier(4)->Range(256 * kKiB, 4096 * kKiB);

void BM_ConvertCharsetInvalidBytes(benchmark::State& state) {
    const std::string bytes(static_cast<std::size_t>(state.range(0)), '\xFF');
    const ByteBuffer converted = ConvertCharset(bytes);
    const ByteBuffer replacement = ConvertCharset("\xEF\xBF\xBD");
    Check(converted.size() == bytes.size() * replacement.size(), "one U+FFFD per byte");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertCharset(bytes));
    }
    SetBytes(state, bytes.size());
}
BENCHMARK(BM_ConvertCharsetInvalidBytes)->RangeMultiplier(4)->Range(256 * kKiB, 4096 * kKiB);

}  // namespace
}  // namespace tavrinel::text::bench
