#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/future_values.h"
#include "engine/store_area.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::FutureValues;
using Vekton_Impl::StoreArea;
using Feeds = std::vector<std::vector<std::pair<Vekton_Impl::Term*, int>>>;

std::vector<FutureValues> storesOf(int count) {
    std::vector<FutureValues> stores(static_cast<std::size_t>(count));
    for (FutureValues& store : stores) store.stochastic = true;
    return stores;
}

// Fills every store of `feeds` with `futures` values, store s holding 100 s + f in future f.
void fill(std::vector<FutureValues>& stores, const Feeds& feeds, int futures) {
    for (const auto& layer : feeds) {
        for (const auto& feed : layer) {
            FutureValues& store = stores[static_cast<std::size_t>(feed.second)];
            store.values.clear();
            for (int f = 0; f < futures; ++f) store.add(Value(100LL * feed.second + f, 0));
        }
    }
}

// The stochastic stores fed from layers lie in consecutive slices of one
// area, layer after layer, each starting on a cache line (room for the
// futures rounded up to whole lines of four values), and stay there from
// one evaluation to the next.
TEST(StoreArea, LaysTheFedStoresInConsecutiveSlicesLayerAfterLayer) {
    struct Case {
        int futures;
        std::ptrdiff_t apart;  // values from one slice's start to the next one's
    };
    for (const Case& c : {Case{6, 8}, Case{8, 8}, Case{9, 12}}) {
        SCOPED_TRACE(testing::Message() << c.futures << " futures");
        std::vector<FutureValues> stores = storesOf(4);
        stores[3].stochastic = false;
        stores[3].add(Value(5LL, 0));
        const Feeds feeds{{{nullptr, 2}, {nullptr, 3}}, {{nullptr, 0}}};
        StoreArea area;
        area.lay(stores, feeds, c.futures);
        fill(stores, feeds, c.futures);
        ASSERT_TRUE(stores[2].values.liesInLentRoom());
        ASSERT_TRUE(stores[0].values.liesInLentRoom());
        EXPECT_EQ(stores[0].values.roomStart() - stores[2].values.roomStart(), c.apart);
        for (int s : {0, 2}) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stores[s].values.roomStart()) % 64, 0u);
        EXPECT_FALSE(stores[1].values.liesInLentRoom());
        EXPECT_FALSE(stores[3].values.liesInLentRoom());
        EXPECT_EQ(stores[3].values.size(), 1u);

        const Value* before = stores[0].values.roomStart();
        area.lay(stores, feeds, c.futures);
        EXPECT_EQ(stores[0].values.roomStart(), before);
        ASSERT_EQ(stores[0].values.size(), static_cast<std::size_t>(c.futures));
        EXPECT_EQ(stores[0].values[5].toInteger(), 5);
        EXPECT_EQ(stores[2].values[5].toInteger(), 205);
    }
}

// When the feeds or the futures change, the area is made again; a store no
// longer fed keeps its values in room of its own, and the stores still fed
// take slices of the new area.
TEST(StoreArea, StoresLeftOutOfANewAreaKeepTheirValues) {
    struct Case {
        const char* name;
        Feeds after;
        int futures;
    };
    const Feeds before{{{nullptr, 0}, {nullptr, 1}, {nullptr, 2}}};
    const Case cases[] = {{"a feed dropped", {{{nullptr, 0}, {nullptr, 2}}}, 4},
                          {"a feed added", {{{nullptr, 0}, {nullptr, 1}, {nullptr, 2}}, {{nullptr, 3}}}, 4},
                          {"more futures", before, 9}};
    for (const Case& c : cases) {
        std::vector<FutureValues> stores = storesOf(4);
        StoreArea area;
        area.lay(stores, before, 4);
        fill(stores, before, 4);
        area.lay(stores, c.after, c.futures);
        fill(stores, c.after, c.futures);
        for (int s = 0; s < 3; ++s) {
            const FutureValues& store = stores[static_cast<std::size_t>(s)];
            const bool fed = s != 1 || c.after[0].size() == 3;
            ASSERT_EQ(store.values.size(), static_cast<std::size_t>(fed ? c.futures : 4)) << c.name << " store " << s;
            for (std::size_t f = 0; f < store.values.size(); ++f)
                EXPECT_EQ(store.values[f].toInteger(), 100LL * s + static_cast<long long>(f)) << c.name << " store " << s;
            EXPECT_EQ(store.values.liesInLentRoom(), fed) << c.name << " store " << s;
        }
    }
}

}  // namespace
