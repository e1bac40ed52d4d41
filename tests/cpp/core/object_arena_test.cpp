#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "core/variable_term.h"
#include "core/object_arena.h"
#include "core/zorbe_variable.h"
#include "engine/build_scope.h"
#include "engine/env.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::ArenaScope;
using Vekton_Impl::BuildScope;
using Vekton_Impl::Env;
using Vekton_Impl::ObjectArena;

// Under AddressSanitizer a released block stays poisoned instead of being reused.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool reusesReleasedTop = false;
#else
constexpr bool reusesReleasedTop = true;
#endif

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(ObjectArena, BlocksFollowCreationOrderAndGoBackWhereTheyCameFrom) {
    ObjectArena a;
    ObjectArena b;
    void* first = a.allocate(40);
    void* second = a.allocate(24);
    EXPECT_GT(address(second), address(first));
    EXPECT_LE(address(second) - address(first), 64u);
    // A block larger than any chunk gets one of its own, usable to its end.
    void* large = a.allocate(1 << 20);
    EXPECT_TRUE(a.holds(large));
    std::memset(large, 1, 1 << 20);
    // Releasing while another arena is current still reaches the maker.
    {
        ArenaScope other(&b);
        ObjectArena::release(large, 1 << 20);
        void* third = a.allocate(24);
        ObjectArena::release(third, 24);
        if (reusesReleasedTop) {
            EXPECT_EQ(a.allocate(24), third);
        }
        // A block no arena made goes back to the heap.
        ObjectArena::release(::operator new(32), 32);
    }
    EXPECT_TRUE(a.holds(first) && !b.holds(first));
}

TEST(ObjectArena, StreamsTakeSeparateChunksThatGrowWithWhatTheyHold) {
    using Stream = ObjectArena::Stream;
    ObjectArena a;
    // Blocks of one stream follow each other whatever the other stream takes.
    void* first = a.allocate(40, Stream::graph);
    void* aside = a.allocate(40, Stream::side);
    void* second = a.allocate(40, Stream::graph);
    EXPECT_GT(address(second), address(first));
    EXPECT_LE(address(second) - address(first), 64u);
    EXPECT_TRUE(address(aside) < address(first) || address(aside) > address(second));
    // The latest block of either stream is cut again once released.
    ObjectArena::release(aside, 40);
    ObjectArena::release(second, 40);
    if (reusesReleasedTop) {
        EXPECT_EQ(a.allocate(40, Stream::side), aside);
        EXPECT_EQ(a.allocate(40, Stream::graph), second);
    }

    // A small model stays in small chunks; a large one leaves little unused.
    const std::size_t blockSize = 200;
    const std::size_t bound = blockSize + 16;  // with the gap a sanitized build leaves
    for (const std::size_t blocks : {std::size_t{100}, std::size_t{200000}}) {
        ObjectArena arena;
        for (std::size_t i = 0; i < blocks; ++i) arena.allocate(blockSize, Stream::side);
        EXPECT_EQ(arena.reserved(Stream::graph), 0u);
        EXPECT_GE(arena.reserved(Stream::side), blocks * blockSize);
        EXPECT_LE(arena.reserved(Stream::side), std::max<std::size_t>(blocks * bound * 9 / 8, 64 * 1024));
    }
}

TEST(ObjectArena, ScopesNestAndRestore) {
    ObjectArena a;
    ObjectArena b;
    ASSERT_EQ(ObjectArena::current(), nullptr);
    {
        ArenaScope outer(&a);
        {
            ArenaScope inner(&b);
            EXPECT_EQ(ObjectArena::current(), &b);
            ArenaScope heap(nullptr);
            EXPECT_EQ(ObjectArena::current(), nullptr);
        }
        EXPECT_EQ(ObjectArena::current(), &a);
    }
    EXPECT_EQ(ObjectArena::current(), nullptr);
}

TEST(EnvironmentArena, BuildScopesMakeObjectsInTheirEnvironmentsArena) {
    Env env(true);
    Env other(false);
    ASSERT_EQ(env.scenarioEnv->objectArena, env.objectArena);
    const ObjectArena& arena = *env.objectArena;

    // A factory call: handle, main term, scenario copy and search record.
    Vekton_Impl::TermWrapper* x = env.makeVariable(0, 0, 1, false, 0);
    for (const void* made : {static_cast<const void*>(x), static_cast<const void*>(x->main),
                             static_cast<const void*>(x->scenarioTerms[0]),
                             static_cast<const void*>(env.searchVariables.back())})
        EXPECT_TRUE(arena.holds(made));

    // Terms lie together, apart from handles and records.
    Vekton_Impl::TermWrapper* u = other.makeVariable(0, 0, 1, false, 0);
    Vekton_Impl::TermWrapper* w = other.makeVariable(0, 0, 1, false, 0);
    EXPECT_GT(address(w->main), address(u->main));
    EXPECT_LE(address(w->main) - address(u->main), sizeof(Vekton_Impl::VariableTerm) + 32);
    for (const void* aside : {static_cast<const void*>(u), static_cast<const void*>(w),
                              static_cast<const void*>(other.searchVariables.front())})
        EXPECT_TRUE(address(aside) < address(u->main) || address(aside) > address(w->main));

    // Outside any scope objects come from the heap and are deleted all the same.
    auto* loose = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
    EXPECT_FALSE(arena.holds(loose));

    // Another environment built from inside this one's scope uses its own arena.
    {
        BuildScope scope(env);
        Vekton_Impl::TermWrapper* y = other.makeVariable(0, 0, 1, false, 0);
        EXPECT_TRUE(other.objectArena->holds(y) && !arena.holds(y));
        EXPECT_TRUE(arena.holds(new Vekton_Impl::MutableData(&env, 0, 0, Value(2.0, 0))));
        scope.commit();
    }

    // A refused build gives its blocks back to the next build.
    const void* refused = nullptr;
    try {
        BuildScope scope(env);
        refused = new Vekton_Impl::TermWrapper(&env);
        throw std::runtime_error("refused");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(arena.holds(refused));
    const void* next = env.makeVariable(0, 0, 1, false, 0);
    if (reusesReleasedTop) {
        EXPECT_EQ(next, refused);
    }
}

}  // namespace
