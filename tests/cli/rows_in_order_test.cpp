#include "cli/rows_in_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace tavrinel::cli {
namespace {

struct OrderCase {
    std::string name;
    std::vector<int> completed;  // rows in the order they are completed
    std::vector<int> printed;    // rows in the order they are let through
};

class RowsInOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(RowsInOrderTest, LetsRowsThroughInIndexOrder) {
    RowsInOrder order;
    std::vector<int> printed;
    for (const int row : GetParam().completed) {
        for (const int due : order.complete(row)) {
            printed.push_back(due);
        }
    }
    EXPECT_EQ(printed, GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, RowsInOrderTest,
    testing::Values(OrderCase{"InOrder", {0, 1, 2}, {0, 1, 2}},
                    OrderCase{"LaterRowsWaitForTheFirst", {2, 1, 0, 3}, {0, 1, 2, 3}},
                    OrderCase{"AGapHoldsEverythingBehindIt", {0, 2, 3}, {0}},
                    OrderCase{
                        "RepeatsAndRowsAlreadyPrintedAreIgnored", {0, 0, 2, 2, 1}, {0, 1, 2}}),
    test_support::CaseName());

}  // namespace
}  // namespace tavrinel::cli
