// The values the scenario slots hold after sampled moves, rejected moves
// undone and resampled futures, bit for bit, in every slot of every handle,
// and the lists of changes composites over single slots are given, in
// order. Random models of every kind (products, sums, operators, means over
// the slots, and kinds evaluated slot by slot: extremes, choices, logic,
// conditioned sums), and apart models rich in comparisons, relations,
// negations, and/or and choices, are run through a seeded sequence of steps; each step's
// values are folded into one fingerprint per model, pinned from the
// evaluation that kept one object copy per slot for every term (with equal
// depths evaluated in id order), which columns of slots must reproduce. The
// models with other statistics over the slots are pinned from statistics
// reading one term per slot.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "api/term_wrapper.h"
#include "core/constant_data.h"
#include "engine/env.h"
#include "random_stochastic_model.h"

namespace {

using random_stochastic_model::RandomModel;
using random_stochastic_model::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// FNV-1a over the bytes it is given.
class Fingerprint {
public:
    // Continues from the current hash, so the order of calls matters. No length or separator is
    // mixed in: adding two pieces gives the same hash as adding their bytes in one go, and callers
    // with lists of varying length must add the length themselves.
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // The byte is mixed in before the multiplication, which is what makes this FNV-1a and not
        // FNV-1. The product wraps modulo 2^64, as unsigned arithmetic defines.
        for (std::size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
    }
    // Adds the members one at a time instead of the whole object, so padding bytes, whose content
    // is unspecified, cannot reach the hash. Because bits are compared and not numbers, 0.0 and
    // -0.0 count as different. Adding, dropping or reordering a member here changes every pinned
    // figure.
    void add(const Value& v) {
        add(v.content.bytes, sizeof v.content.bytes);
        add(&v.content.kind, 1);
        add(&v.undefined, sizeof v.undefined);
    }
    // Takes the int's bytes as they lie in memory, so the hash depends on the platform's int size
    // and byte order.
    void add(int x) { add(&x, sizeof x); }

    // The usual 64-bit FNV starting value. runModel reads the member directly once the last step
    // is folded in.
    std::uint64_t hash = 14695981039346656037ull;
};

// Every handle's value in every slot, but the constants' (the same in every
// slot and step, whether or not an operator's constant has a handle), then
// every slot probe's lists.
void fold(Fingerprint& print, const Env& env, const RandomModel& model) {
    // Values enter the hash in the order in which env.wrappers yields its objects, so a change
    // that creates the handles in another order can alter the fingerprint even when each value
    // stays the same.
    for (Vekton_Impl::EnvObject* object : env.wrappers) {
        // The list holds environment objects of other types as well; the cast gives null for those
        // and the next test skips them.
        const auto* handle = dynamic_cast<const TermWrapper*>(object);
        if (handle == nullptr || handle->main == nullptr ||
            dynamic_cast<const Vekton_Impl::ConstantData*>(handle->main) != nullptr)
            continue;
        // Each handle that is kept adds one value per slot, slots 0 to sampledCount - 1. The
        // pinned figures therefore also depend on the number of slots.
        for (int j = 0; j < env.sampledCount; ++j) print.add(handle->slotValue(static_cast<std::uint64_t>(j)));
    }
    for (const auto* probe : model.slotProbes)
        for (const std::vector<int>& list : probe->lists) {
            // The size goes first to mark where a list ends. Without it the lists {1}, {2, 3} and
            // {1, 2}, {3} would both add 1, 2, 3; with it they add 1, 1, 2, 2, 3 and 2, 1, 2, 1,
            // 3. An empty list still leaves a trace, a single 0.
            print.add(static_cast<int>(list.size()));
            // Positions are added unsorted, so the same changes handed over in another order count
            // as a difference.
            for (int position : list) print.add(position);
        }
}

// What a random model holds beside the kinds every model may hold.
enum class Extra {
    // Only the shared kinds of terms, with neither of the three additions below.
    none,
    conditioned,  // aggregations that conditions switch, and no choices
    logic,        // comparisons, negations, relations, and/or and choices over them
    statistics,   // statistics over the slots of its random terms
};

// The fingerprint of seed's model after its steps.
std::uint64_t runModel(unsigned seed, Extra extra) {
    // Each seed gets an environment of its own, so no values or handles carry over from one seed
    // to the next and a failing seed can be run alone.
    Env env(true);
    const bool conditioned = extra == Extra::conditioned;
    // The third argument is true for seeds 10, 20, 30 and so on, except in conditioned models:
    // seed 10 passes true with Extra::none and false with Extra::conditioned. At most one of the
    // last three flags is set, since extra holds a single choice.
    const RandomModel model(env, seed, !conditioned && seed % 10 == 0, true, conditioned, extra == Extra::logic,
                            extra == Extra::statistics);
    // The steps draw from a generator separate from the seed handed to the model; seed 1 starts it
    // at 104729. The standard fixes the output sequence of mt19937, so the draws repeat with any
    // standard library.
    std::mt19937 moves(seed * 104729u);
    // Gives a number from 0 to n - 1; a raw draw of 17 gives below(6) == 5. It uses a plain
    // remainder because the results of std::uniform_int_distribution may differ between libraries.
    // n must be positive. Each call advances the shared generator, so adding, removing or
    // reordering a call changes all later steps and with them the pinned figures.
    auto below = [&moves](int n) { return static_cast<int>(moves() % static_cast<unsigned>(n)); };
    Fingerprint print;
    // Evaluates the freshly built model before anything is read, so that the first fold pins the
    // starting values, before any move.
    env.scenarioEnv->propagate();
    fold(print, env, model);
    // A round folds the values once, or twice when its move is rejected. With the starting state
    // that makes between 31 and 61 folds per model.
    for (int round = 0; round < 30; ++round) {
        // One round in six on average draws new futures and leaves the variables alone. The
        // evaluation after the branches then brings the terms up to date.
        if (below(6) == 0) {
            env.resampleFutures();
        } else {
            // One variable or two, to a new value, to zero, to the same value or by less than the tolerance.
            std::vector<std::pair<int, double>> before;
            // The draw sits in the loop's initialiser, so it happens once per round: two changes
            // in one case out of four, otherwise one. Both are written before the next evaluation,
            // which therefore sees them together.
            for (int c = below(4) == 0 ? 2 : 1; c > 0; --c) {
                // Drawn with replacement, so both changes may fall on the same variable. The model
                // must have at least one variable, or the remainder would divide by zero.
                const int v = below(static_cast<int>(model.variables.size()));
                // Read before the write below, since this is the value a rejected move puts back.
                // Slot 0 serves as the source for the variable's one value.
                const double now = model.variables[static_cast<std::size_t>(v)]->slotValue(0).toDouble();
                before.emplace_back(v, now);
                // drawMove receives the same generator through below, so the number of draws it
                // makes also shifts every later step.
                env.setVariable(v, random_stochastic_model::drawMove(now, below));
            }
            // Drawn only in rounds that moved a variable; one such move in three is rejected.
            if (below(3) == 0) {
                // Rejected: evaluated, then written back and evaluated again.
                env.scenarioEnv->propagate();
                // Folds the tentative values too, so an error that the undo would hide still
                // changes the fingerprint. The evaluation just before it also makes the undo a
                // separate change; without it, the move and its reversal would be merged into one
                // evaluation.
                fold(print, env, model);
                // Undone last change first, which matters when one variable was changed twice. If
                // it went from 2 to 5 to 7 and the entries hold 2 and 5, going backwards writes 5
                // and then 2; going forwards would leave it at 5.
                for (auto at = before.rbegin(); at != before.rend(); ++at) env.setVariable(at->first, at->second);
            }
        }
        // Shared by all three kinds of round: resampled futures, a move that is kept, and a move
        // that was written back.
        env.scenarioEnv->propagate();
        fold(print, env, model);
    }
    // One number stands for the whole run, so a mismatch does not tell which round went wrong.
    // Comparing print.hash after each fold between two builds finds the first step that differs.
    return print.hash;
}

// The fingerprint of each seed's model, seeds 1, 2, ... in order, against its pin.
template <std::size_t N>
void expectPinned(const std::uint64_t (&pinned)[N], Extra extra) {
    // N comes from the array's length, so appending a figure adds the next seed. Seeds start at 1
    // and indices at 0: seed 1 is checked against pinned[0], seed 120 against pinned[119].
    // Inserting or removing a figure in the middle shifts all those after it to the wrong seed.
    // EXPECT_EQ lets the loop go on after a mismatch, so one run names all the seeds that differ.
    for (unsigned seed = 1; seed <= N; ++seed)
        EXPECT_EQ(runModel(seed, extra), pinned[seed - 1]) << "seed " << seed;
}

// Covers the kinds that all models may hold, without extras, over 120 seeds. A failure here as
// well as in the tests below points to something shared, such as propagation, undoing or
// resampling.
TEST(SlotValues, SampledMovesUndoneMovesAndResampledFuturesLeaveThePinnedValuesInEverySlot) {
    const std::uint64_t pinned[] = {
        0x60b8907135bf9fd2ull, 0x345eb5fc2199f0c0ull, 0x12c702366a479330ull,
        0x9b39af951a9b0873ull, 0x94cbd32273c0d36aull, 0x37b0a7795ea078eeull,
        0x011f121fbc17a40eull, 0x454785f870d8900aull, 0x36e4428b97250b14ull,
        0x044a403d073994d8ull, 0xb61a235c377f0fe9ull, 0xba8172aec8bb746bull,
        0x27617b92b64cba70ull, 0x8c196b9836355d41ull, 0x2d03d6e130d5602eull,
        0xa32acb92a1de089cull, 0x089d962a5dbb79baull, 0x0b51b65b77ddd0d3ull,
        0x9a1aea66521ce056ull, 0xa831d020caab6959ull, 0x5884819673d0fe78ull,
        0x250e52fdc34d121cull, 0x5351ea285e11dc52ull, 0x7c56eb281ff4e034ull,
        0xc0e051207d4cb545ull, 0x2e3adc721b2117e3ull, 0x278a8b70e8ab9901ull,
        0xc6edb0cd94bc9ed5ull, 0x09003919b341f232ull, 0xfe58ec1a5c30e682ull,
        0xf84c91e5ab70c3cdull, 0xcb1762d3aafa83e6ull, 0x1be4622864bbf719ull,
        0x227f00886fd8a033ull, 0x01842361b0534773ull, 0x024a9fa757447375ull,
        0xfec49d6a83efd16bull, 0xce120572edee5c33ull, 0xa77403fcb0192b56ull,
        0xfd87379a570d58cbull, 0x13dd7c2e7ff801e5ull, 0xab85dc5d27d80bb4ull,
        0x4ac396d46f6a5cf7ull, 0x6bce151879a2eb45ull, 0xccc34b464362c433ull,
        0xcaa6833fabb8c0edull, 0xf774a1190e8138deull, 0xa5d3cb2900e2cd58ull,
        0xaa4fd167a3c2fee1ull, 0x3a7fad5a75532d33ull, 0x8002b7350c68d17dull,
        0xea82e0dddacc09f6ull, 0xa2b5f78461012966ull, 0xd109e72701e83ce7ull,
        0x6e47019538e4852bull, 0x02fc688602fb7fc6ull, 0x4e9735037218bf2full,
        0x0fc0f58f28916553ull, 0x8b42f8973a2b7ae5ull, 0x5500e00d42221153ull,
        0x77db7343aec56bc8ull, 0x5b8e8cf05fe24a9dull, 0xefbf8cd6f2762471ull,
        0x91ee21ae2476c2adull, 0x79f2066d3e4fc721ull, 0x39cbc8f73c6b8a4full,
        0x2a07abefca350fb4ull, 0xf5f871803a6914b6ull, 0xa2fa96044641f87dull,
        0x52957237b58d8e8dull, 0x96c34e20406b1188ull, 0x85f5219756f927b6ull,
        0x461650ee3e6f8b67ull, 0x04d919e3a9e3fa64ull, 0xf865464a3a2cb623ull,
        0x83f915ba09559e7aull, 0x13a8ca673cf2f1f8ull, 0x961b8defa6d4c173ull,
        0x4de7df6212826b7bull, 0x6913b73734408fa5ull, 0x9e8eecaed008e354ull,
        0xd679065594c8bf2aull, 0x360f7568daff3f15ull, 0xbe914e273c5985bbull,
        0xac4072bba93b8272ull, 0x1628dad14118f3b3ull, 0xf0c32154561833c6ull,
        0x4f9453c1f648f64bull, 0xca60d05daf6c971cull, 0x5a817e146f75656cull,
        0x1c261015383551edull, 0x2467867b7663a7afull, 0xd0bab7f0ddd5180dull,
        0xa0bdaf650fa854d2ull, 0xaf570f7c9671d6b0ull, 0xf934bab771f8ab1dull,
        0x53f8b58aea5271a9ull, 0x3bb22e15176a0adcull, 0xe90ba80aa32d8220ull,
        0x6118b4207518b35cull, 0x79e094ddea930356ull, 0xb2e93fa3517958e2ull,
        0xd0ccaa5223cb6f9aull, 0xe9094e1ab406be58ull, 0x9db4dc6f1c54da3aull,
        0x5807aeddc1c51bc7ull, 0xee4238ca0fa67367ull, 0xf4eedc22335b5820ull,
        0x0053585fbd7ab81bull, 0xcd1d1d54dd54134aull, 0x6ec5b9453e66c2f9ull,
        0xfae4cd0ef21f96d7ull, 0x58065d5b37469c54ull, 0x46b7bf321832312full,
        0xea46086802425bbfull, 0x3d2c4a55551de8ebull, 0x674f263a24ce1aa5ull,
        0x8a6a64d27e1f7c28ull, 0x290b86f77c238127ull, 0x01f7505848c3ae27ull
    };
    // The extra must be the one the figures were taken with, as it changes the model built from
    // the same seed.
    expectPinned(pinned, Extra::none);
}

// Uses 80 seeds where the other tests use 120; the length of the array alone decides this.
TEST(SlotValues, ChoicesComparisonsAndLogicLeaveThePinnedValuesInEverySlot) {
    const std::uint64_t pinned[] = {
        0x87084720d06d8c4dull, 0xb6de016f55f223cfull, 0xb712a7d020d18463ull,
        0x3237ca98d6df6a74ull, 0x94865493c677405full, 0xf890beaeabe1b552ull,
        0xe6fd513edbee66c2ull, 0x160736284819427dull, 0x4edfebc46e044fc0ull,
        0x2a0e7d1c4980b729ull, 0x43c3a2296f3ff26full, 0x1d205c24cf1b323cull,
        0xc9f034a81274ea61ull, 0x4f1c4a3e4845d039ull, 0x7f8d83bdc4c4bba7ull,
        0x8639796b3c89bca9ull, 0x3ef59a5a8ffab371ull, 0x1aa099eb29db23cfull,
        0xdd88ad41dc449594ull, 0xbedda3e08a776177ull, 0xa203bd6a787c025aull,
        0x6b8e2430d6ad3772ull, 0xdeec55fccdac3033ull, 0x33fedb3fb241b05eull,
        0x81f3a7ffacea4225ull, 0x4fdc482509f63492ull, 0x32e05b647249104dull,
        0xfbf47a0a1f194c28ull, 0xd0b04d3934ee30daull, 0x1901a8ee291dd655ull,
        0xb9c446d6d6d0471eull, 0x9bba6a9d8276174cull, 0x2c1e46516e0bb56aull,
        0x3f48c520f606596eull, 0x1e79874446ca7882ull, 0xff239f019862fe12ull,
        0x79ec5fb7beb4850eull, 0x7c8ebeb80929a48dull, 0x18a30bfd95891e53ull,
        0xaced070796b964d8ull, 0x42ae3fa0b46952f3ull, 0x20153c49e19fefe0ull,
        0x684514bb12b8f771ull, 0x4b24eda5fb55495eull, 0x157903c5e21e090full,
        0x055265c0669e9f06ull, 0xec0dc85252e75f09ull, 0x3fe7c1510c0ed60full,
        0x1ea8658b5081c801ull, 0x46e69f6c8b57a4e9ull, 0xedfe250de340828bull,
        0x52781decba4a2722ull, 0x7558a1c152324fc5ull, 0x5d90ba233407470cull,
        0x93004b5d1ea26241ull, 0x901a337c764ad01dull, 0xa2f6edb785abf6a0ull,
        0xffa9b1d431f3120bull, 0x56ceca79becb7ef1ull, 0xf299e7f106e4c388ull,
        0x9f79f8592e77c40eull, 0x0890e5ee7212c137ull, 0xb0a8d72214a7d425ull,
        0xe2627e995789c09eull, 0x4d74d16e7a058eadull, 0x4715a249a4000b66ull,
        0xe3e9ad6e4e6b2478ull, 0xc91edfe7f7d46900ull, 0x4ddf45fec93ac415ull,
        0x40311498be2057daull, 0xe9802d18ff642396ull, 0xfb1726f391d71602ull,
        0xb88fb9c83185772bull, 0x7550f0e07148f31dull, 0xfc16ae52a2d0bee3ull,
        0xb8ca889a45056e56ull, 0x04fc18e27d07c498ull, 0x768f0b556a3dd3ddull,
        0x6dd54ec2391ffa06ull, 0x5bcacce38d85751dull
    };
    expectPinned(pinned, Extra::logic);
}

// Seed 42 has the same figure here as under Extra::none, 0xab85dc5d27d80bb4, so its run is
// expected to fold to the same hash with or without the statistics.
TEST(SlotValues, StatisticsOverTheSlotsFollowSampledMovesUndoneMovesAndResampledFuturesAsPinned) {
    const std::uint64_t pinned[] = {
        0x947d2df4af1308e3ull, 0x2bee2a38025aa653ull, 0x99e92802b52c4b4full,
        0xbeac8485c68c9453ull, 0x53d309bcbfbbc0d8ull, 0x21ae3775426941a5ull,
        0x50c9b846e1c0674dull, 0xf933028ddf9cdb62ull, 0x8b6d0fc71c4a863cull,
        0x28784ae474e54e7eull, 0xb343cfa6081bea32ull, 0xd4e0a74ccea4539bull,
        0x21f5dcfc2eb2468full, 0x86afa7032b02f8b4ull, 0xc8252c206c86d8cbull,
        0xaf24a3c1be113b34ull, 0x19162edb0e2b5bc3ull, 0x902961f171e9b35aull,
        0x8ec079b5eb5479ffull, 0xff8134ff7232e2ffull, 0x5ef5f73d441c2434ull,
        0x1d1a4f03988db347ull, 0xa54bd2fa21da75d8ull, 0xefc230c3f64c1daeull,
        0xce12aa3c0d9de440ull, 0x57d8cb58fac6e994ull, 0x81351ab94f751227ull,
        0xf24d729c97094743ull, 0x91ecb435ff135873ull, 0x98e9dfd3e1569113ull,
        0x933d044897ad7e84ull, 0x1c672040c9111f70ull, 0x64b73391e12bac18ull,
        0xfdec920399413aaeull, 0x61eade3dadaf0d4cull, 0xe0a23b7900d1feb0ull,
        0x24aeee33112cb42bull, 0x0df41c6cc6525beeull, 0xfa5e62371dace4a5ull,
        0xe1922aa371ba8ca6ull, 0x35b2148daeca6208ull, 0xab85dc5d27d80bb4ull,
        0x2513ab9abeddeebdull, 0xf3ed137d731f3ac1ull, 0xa8d7090641376810ull,
        0xcda1a36f370b9cb3ull, 0x0ed9c54940b662d6ull, 0xa76903af06e7ff43ull,
        0x0ff16981c337f13cull, 0x46102c4de9aff3c3ull, 0xd3f265e6e22c0a96ull,
        0xf8582de06435553bull, 0xd27ea47b9a258009ull, 0x53ebb814f2fd6be1ull,
        0xdcbfd75f43dc4794ull, 0xc2dc7878d1c9cd36ull, 0xb4e82ddf5996343eull,
        0xee3b586f97bad0edull, 0xe8f2ef89b5738523ull, 0x511be47c246fe904ull,
        0x90905b9c21c7fa40ull, 0x66cabf188c87ba69ull, 0x710da7ffddaadae8ull,
        0x86d4cb1f9ee9b327ull, 0x5d842a643f0e32dbull, 0x7da51fd326a11202ull,
        0x2dec06455d876efeull, 0xe806e6be1ba3b923ull, 0xf2d2e708210361acull,
        0x23437ab600a6cd2cull, 0xe6406b058e8ea6bdull, 0x04f4ffe8e2b9ef4cull,
        0x5686ff318d7241b4ull, 0xec2ba22008796d2aull, 0x89e58ec21a9f99ddull,
        0x4db16f2de1607615ull, 0xce57c43fb5bab122ull, 0xf5ece2b9ea9cff99ull,
        0x9915b45e9d2fff28ull, 0x902a8a8575498ff7ull, 0x6df4d56c18848179ull,
        0x3c6d3b31b7347081ull, 0x78691659e7c5f700ull, 0x4035bc8ce348086cull,
        0xf400d495ef4aaf82ull, 0x350f6a269e518755ull, 0xd6dfd972ef843d94ull,
        0x572a81fb3290b9fcull, 0xe29209cc76c1099bull, 0xa8c175813dc60eacull,
        0x5fa348d3b5541e13ull, 0xcc4f65f28ccc50f2ull, 0x24955d0f7ed5252bull,
        0x916c52d5fea8eb60ull, 0xc38360ced050ef78ull, 0x8e73e9d2c3862984ull,
        0x39af3035be1b846bull, 0x3a405aa913ade7c4ull, 0x840ca8dbb64b1e2bull,
        0x26906cc0611c2436ull, 0xb66cb514543e1b86ull, 0xa00ce754d9bcb4ffull,
        0xd39ec9881669ce03ull, 0x711fdce2d64933b2ull, 0xa7efb25010cedaa6ull,
        0xc8e32dad9540102dull, 0xda538c1723445aeaull, 0x25840cf17baa4b2dull,
        0xed74ed23c2651cb4ull, 0x4767a065faba3616ull, 0x5614cbc6b26f2b6bull,
        0xe02ef9b1d95107a4ull, 0x2af5088156e18bffull, 0xc330530bfd56f1afull,
        0x8175add7d0ed7fbeull, 0x69a3bb99e1b81be0ull, 0xa212ab8956207abfull,
        0x8abee0db2ce49904ull, 0x926cb9fa0bafc16bull, 0x0ddfd59ced30082cull
    };
    expectPinned(pinned, Extra::statistics);
}

// Runs 120 seeds with the conditioned flag set, which also turns off the special treatment of
// every tenth seed in runModel.
TEST(SlotValues, ConditionedKindsLeaveThePinnedValuesInEverySlot) {
    const std::uint64_t pinned[] = {
        0x14609e293e57fa56ull, 0x8578befecc3a3c5full, 0xf1536ee4704dd58eull,
        0xafdcb79d22c966c5ull, 0x366ac94068863a4cull, 0xfc71e36bcefb99d0ull,
        0x2743d7809f6c560aull, 0xf0ba6f70f372ff12ull, 0x2c14a0950b850f91ull,
        0x3716b127a3ec34c8ull, 0xb8e8421e9fecaeb5ull, 0x9145d50a3392ce33ull,
        0x357401bc3d2e5dbbull, 0xc05eb07910d3cee7ull, 0x77f25cd3146988daull,
        0xffe9975ba94a82baull, 0x2eba39752ec3f52bull, 0x14240a63a10e66c1ull,
        0x4b1679a40da1201aull, 0xe9967453051b9dceull, 0x86d6d9c5aba59486ull,
        0x05bc5820e41cadfeull, 0x1a24db421832acdaull, 0x9d69da2ad0a75f3bull,
        0xe6ca7749a8231883ull, 0xaac6d4055d123ce6ull, 0xb938ac6d2b6ce650ull,
        0xa93e584d1c06731eull, 0xeba05b4456fd212eull, 0x93f986e2af68fe79ull,
        0x617b1daa2664a536ull, 0xf51fdc3b5485ef48ull, 0x974b193cbb4ffee4ull,
        0xbd88d15ce11dd25eull, 0xbcd62a1fc0f95a6dull, 0x7475d10f5b415e18ull,
        0xa6631c8e91f597a7ull, 0x68acfe0ed90ff77full, 0x9c8464b32a3c4838ull,
        0x0e0c15b54d654a13ull, 0x7899ef7eaf65891aull, 0xcb0ede64d40341fcull,
        0xd2ff1056858b7277ull, 0x4bd204f13ecc43caull, 0x384acde31548ad71ull,
        0x2b8ca550658a1109ull, 0xe7ba03de2b2400c4ull, 0xd221e346f8c00c8bull,
        0xfb592b5e3e4893ecull, 0xcd5f8f0aff9d2786ull, 0xebe747ab8378dd7full,
        0x7b16f46ff2128a71ull, 0x630020e00d83afd0ull, 0x1faf0a7d75036baeull,
        0x7220ee276746af66ull, 0xdfff0339337e9512ull, 0x1e343168a3258e87ull,
        0x88d829e6c62e5b36ull, 0xf8a4d701c955972bull, 0xebd2977979f71388ull,
        0x6a3d099565ddce99ull, 0xe1dfef804213c953ull, 0xf71f9cd747c71da1ull,
        0x15eb4bd23b128af5ull, 0xd0a1bc10b4ebb6b2ull, 0x9cf8242d45c41c95ull,
        0x58caa6aee90f8768ull, 0xfa85a54f929ecff3ull, 0xb4f4bd54c49f588aull,
        0xae3ba05026378292ull, 0x5fda0562208d1af2ull, 0x453219b6cc105023ull,
        0xb3619cceced36924ull, 0xbb14f4ed29ff4b2bull, 0x78ddf619753d00fcull,
        0x40b15407ed8fc142ull, 0x5975503e86ad9273ull, 0xd66e0b53bf42961bull,
        0x23fa17c19fb2e275ull, 0xd0368c9ee842e641ull, 0x6c8540eb4954ded1ull,
        0x977b7b714f7246aeull, 0x58ba2859f187cce1ull, 0xadb2690f5a256b2eull,
        0xefbb973ebe834facull, 0xf2f24a4ccfbd3a6cull, 0x8dd39e8a5dd6bb62ull,
        0x63dedeafe6b6f4a1ull, 0x831414425eef550dull, 0x8f25e5ec62012244ull,
        0xbe08a47eadb50fa4ull, 0x9cd51857c38a1acfull, 0x5af83c34ea7f3a58ull,
        0xa6015fb56dd52221ull, 0xfb2dcb830ff2ad34ull, 0xf4b92db863c2c74cull,
        0xef1ec215db8a6dfcull, 0x38cb2da2e84171e0ull, 0xcb2ba5ee31fdb5e7ull,
        0x95b3816e3bcc1346ull, 0x8101856d36024e37ull, 0x0fcd930e50cb605dull,
        0x91762157ba71ff32ull, 0x119ce9fce05f9e50ull, 0xd8a4c67c0b646f5cull,
        0xfa8fde974344f470ull, 0x185de06f85c4ec55ull, 0x9091c9182d0aa661ull,
        0xc2f079aa7e2e558dull, 0x3847d0876d6fcc84ull, 0x577eba479c45cee5ull,
        0xd24fa5eb89852b93ull, 0xf1e1be9b7c0fbd1full, 0x71434d8d45ef19eaull,
        0x48bfed254e29b128ull, 0xb80242d9b80d164aull, 0x5583a1fd703088b7ull,
        0x83493094298e6022ull, 0x976d73e5ca8b7bccull, 0x748867cf1802a2f6ull
    };
    expectPinned(pinned, Extra::conditioned);
}

}  // namespace
