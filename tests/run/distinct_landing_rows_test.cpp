// The legacy rows of a keyword asked in time windows: one row per landing address, in the
// order the rows began however their links answer.
#include "run/distinct_landing_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrinel::run {
namespace {

// Keeps what reaches it: titles in order, each with the landing address it was filled with.
class KeptRows final : public RowSink {
  public:
    int beginRow(const text::Text& title, const text::Text&) override {
        titles.push_back(title);
        landings.emplace_back();
        return static_cast<int>(titles.size()) - 1;
    }
    void fillRow(int row, const ResultRow& cells) override {
        landings[static_cast<std::size_t>(row)] = cells.landingUrl;
    }
    std::vector<text::Text> titles;
    std::vector<text::Text> landings;
};

ResultRow Landing(const std::string& url) {
    ResultRow row;
    row.landingUrl = url;
    return row;
}

TEST(DistinctLandingRows, PassesEachLandingOnceInTheOrderRowsBegan) {
    KeptRows kept;
    DistinctLandingRows rows(kept);
    const int a = rows.beginRow("a", "l1");
    const int b = rows.beginRow("b", "l2");
    const int c = rows.beginRow("c", "l3");
    const int d = rows.beginRow("d", "l4");
    rows.fillRow(c, Landing("http://x.cn/1"));  // answers first, waits for a and b
    EXPECT_TRUE(kept.titles.empty());
    rows.fillRow(b, Landing("http://x.cn/1"));
    rows.fillRow(a, Landing(""));  // no landing address: never a duplicate
    EXPECT_EQ(kept.titles, (std::vector<text::Text>{"a", "b"}));
    rows.fillRow(d, Landing(""));
    EXPECT_EQ(kept.titles, (std::vector<text::Text>{"a", "b", "d"}));
    EXPECT_EQ(kept.landings, (std::vector<text::Text>{"", "http://x.cn/1", ""}));
    // A later page, or a later window, landing where an earlier row did.
    rows.fillRow(rows.beginRow("e", "l5"), Landing("http://x.cn/1"));
    rows.fillRow(rows.beginRow("f", "l6"), Landing("http://x.cn/2"));
    EXPECT_EQ(kept.titles, (std::vector<text::Text>{"a", "b", "d", "f"}));
    EXPECT_EQ(rows.passed(), 4);
}

}  // namespace
}  // namespace tavrinel::run
