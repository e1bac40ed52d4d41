#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/mutable_data.h"
#include "structures/condition_probe.h"
#include "structures/condition_rows.h"

namespace condition_test {
namespace {

using Vekton_Impl::ConditionRows;
using Vekton_Impl::DynamicCompositeTerm;
using Vekton_Impl::SlotRows;

// How one consumer registers its rows with the copies.
enum class Pattern {
    column,       // one dependent, position slot * stride + i: a column of slots
    perSlot,      // a dependent of its own in each slot
    sameAtRandom  // one dependent at positions that follow no stride
};

// The copies of one condition sharing a table, beside the rows each copy
// was given, as plain lists.
struct Copies {
    Copies(int count, int dependentCount) : table(std::make_shared<SlotRows>()) {
        leaf = new Vekton_Impl::MutableData(&env, 0, 0, Value(0LL, 0));
        for (int d = 0; d < dependentCount; ++d) dependents.push_back(new Probe(&env, *leaf, 0));
        for (int j = 0; j < count; ++j) {
            copies.push_back(std::make_unique<ConditionRows>());
            copies.back()->share(table, j);
        }
        given.resize(static_cast<std::size_t>(count));
    }
    // Gives copy j the row (dependent d, position p).
    void add(int j, int d, int p) {
        DynamicCompositeTerm* dependent = dependents[static_cast<std::size_t>(d)];
        const int row = copies[static_cast<std::size_t>(j)]->add(dependent, p);
        EXPECT_EQ(row, static_cast<int>(given[static_cast<std::size_t>(j)].size()));
        given[static_cast<std::size_t>(j)].push_back({dependent, p});
    }
    // Takes back copy j's newest row.
    void removeLast(int j) {
        copies[static_cast<std::size_t>(j)]->removeLast();
        given[static_cast<std::size_t>(j)].pop_back();
    }
    // Every copy answers the rows it was given.
    void expectRows(const std::string& trace) const {
        std::size_t most = 0;
        for (std::size_t j = 0; j < copies.size(); ++j) {
            const ConditionRows& rows = *copies[j];
            const auto& mine = given[j];
            most = std::max(most, mine.size());
            ASSERT_EQ(rows.size(), static_cast<int>(mine.size())) << trace << " copy " << j;
            for (int r = 0; r < rows.size(); ++r) {
                EXPECT_EQ(rows.dependent(r), mine[static_cast<std::size_t>(r)].first) << trace << " copy " << j;
                ASSERT_EQ(rows.position(r), mine[static_cast<std::size_t>(r)].second)
                        << trace << " copy " << j << " row " << r;
            }
        }
        EXPECT_EQ(copies[0]->held(), static_cast<int>(most)) << trace;
    }

    Vekton_Impl::Env env{false};
    Vekton_Impl::MutableData* leaf = nullptr;
    std::vector<DynamicCompositeTerm*> dependents;
    std::shared_ptr<SlotRows> table;
    std::vector<std::unique_ptr<ConditionRows>> copies;
    std::vector<std::vector<std::pair<DynamicCompositeTerm*, int>>> given;
};

// Consumers register in turn with every copy, each by one pattern, and
// some registrations are taken back as a failed build takes them: every
// copy keeps answering the dependent and position it was given for each
// row, the table keeps the rows once while only columns registered, and
// rows registered after a split stay right.
TEST(ConditionRows, CopiesAnswerTheirRowsWhetherSharedOrNot) {
    std::mt19937 random(55);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int seed = 0; seed < 200; ++seed) {
        const int count = 1 + below(5);
        const bool columnsOnly = seed % 2 == 0;
        Copies c(count, count + 2);
        for (int consumer = 0; consumer < 6; ++consumer) {
            const auto pattern = columnsOnly ? Pattern::column : static_cast<Pattern>(below(3));
            const int rows = 1 + below(4);
            const int stride = rows + below(3);
            const int column = below(2);  // dependents 0 and 1 stand for columns
            std::vector<int> at;
            for (int i = 0; i < rows; ++i) at.push_back(pattern == Pattern::column ? below(stride) : below(9) - 1);
            for (int j = 0; j < count; ++j) {
                for (int i = 0; i < rows; ++i) {
                    const std::size_t k = static_cast<std::size_t>(i);
                    if (pattern == Pattern::column) c.add(j, column, j * stride + at[k]);
                    else if (pattern == Pattern::perSlot) c.add(j, 2 + j, at[k]);
                    else c.add(j, column, below(2) == 0 ? at[k] : below(9));
                }
            }
            const std::string trace = "seed " + std::to_string(seed) + " consumer " + std::to_string(consumer);
            c.expectRows(trace);
            if (below(3) == 0) {
                for (int j = count - 1; j >= 0; --j) {
                    for (int i = 0; i < rows; ++i) c.removeLast(j);
                }
                c.expectRows(trace + " taken back");
            }
        }
        if (columnsOnly) {
            EXPECT_FALSE(c.table->isSplit) << seed;
        }
    }
}

}  // namespace
}  // namespace condition_test
