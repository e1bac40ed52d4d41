// The values the scenario slots hold after sampled moves, rejected moves
// undone and resampled futures, bit for bit, in every slot of every handle,
// and the lists of changes composites over single slots are given, in
// order. Random models of every kind (products, sums, operators, means over
// the slots, and kinds evaluated slot by slot: extremes, choices, logic,
// conditioned sums), and apart models rich in comparisons, relations,
// negations, and/or and choices, are run through a seeded sequence of steps; each step's
// values are folded into one fingerprint per model, pinned from the
// evaluation that kept one object copy per slot for every term (with equal
// depths evaluated in id order), which columns of slots must reproduce.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "api/term_wrapper.h"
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
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
    }
    void add(const Value& v) {
        add(v.content.bytes, sizeof v.content.bytes);
        add(&v.content.kind, 1);
        add(&v.undefined, sizeof v.undefined);
    }
    void add(int x) { add(&x, sizeof x); }

    std::uint64_t hash = 14695981039346656037ull;
};

// Every handle's value in every slot, then every slot probe's lists.
void fold(Fingerprint& print, const Env& env, const RandomModel& model) {
    for (Vekton_Impl::EnvObject* object : env.wrappers) {
        const auto* handle = dynamic_cast<const TermWrapper*>(object);
        if (handle == nullptr || handle->main == nullptr) continue;
        for (int j = 0; j < env.sampledCount; ++j) print.add(handle->slotValue(static_cast<std::uint64_t>(j)));
    }
    for (const auto* probe : model.slotProbes)
        for (const std::vector<int>& list : probe->lists) {
            print.add(static_cast<int>(list.size()));
            for (int position : list) print.add(position);
        }
}

// The fingerprint of seed's model after its steps; `logic` adds comparisons,
// negations, relations, and/or and choices over them.
std::uint64_t runModel(unsigned seed, bool logic = false) {
    Env env(true);
    const RandomModel model(env, seed, seed % 10 == 0, true, false, logic);
    std::mt19937 moves(seed * 104729u);
    auto below = [&moves](int n) { return static_cast<int>(moves() % static_cast<unsigned>(n)); };
    Fingerprint print;
    env.scenarioEnv->propagate();
    fold(print, env, model);
    for (int round = 0; round < 30; ++round) {
        if (below(6) == 0) {
            env.resampleFutures();
        } else {
            // One variable or two, to a new value, to zero, to the same value or by less than the tolerance.
            std::vector<std::pair<int, double>> before;
            for (int c = below(4) == 0 ? 2 : 1; c > 0; --c) {
                const int v = below(static_cast<int>(model.variables.size()));
                const double now = model.variables[static_cast<std::size_t>(v)]->slotValue(0).toDouble();
                before.emplace_back(v, now);
                env.setVariable(v, random_stochastic_model::drawMove(now, below));
            }
            if (below(3) == 0) {
                // Rejected: evaluated, then written back and evaluated again.
                env.scenarioEnv->propagate();
                fold(print, env, model);
                for (auto at = before.rbegin(); at != before.rend(); ++at) env.setVariable(at->first, at->second);
            }
        }
        env.scenarioEnv->propagate();
        fold(print, env, model);
    }
    return print.hash;
}

TEST(SlotValues, SampledMovesUndoneMovesAndResampledFuturesLeaveThePinnedValuesInEverySlot) {
    // Fingerprints of seeds 1, 2, ... in order.
    const std::uint64_t pinned[] = {
        0x60b8907135bf9fd2ull, 0x345eb5fc2199f0c0ull, 0x12c702366a479330ull,
        0x3f771c176ce56890ull, 0x5a75baab3013ef21ull, 0x77d3cda81c5caad9ull,
        0x011f121fbc17a40eull, 0x93d09b288827bf6bull, 0x36e4428b97250b14ull,
        0x044a403d073994d8ull, 0xb61a235c377f0fe9ull, 0x48c6aa7e687089d6ull,
        0xcc2a1205abff0340ull, 0x28eb583f812c94b9ull, 0x08394bd682f82383ull,
        0xa32acb92a1de089cull, 0x089d962a5dbb79baull, 0x0b51b65b77ddd0d3ull,
        0x9a1aea66521ce056ull, 0xa831d020caab6959ull, 0x5884819673d0fe78ull,
        0x250e52fdc34d121cull, 0x493adcbafec88d19ull, 0x7c56eb281ff4e034ull,
        0xc0e051207d4cb545ull, 0x2e3adc721b2117e3ull, 0xead3e33ac1edb0b1ull,
        0xc6edb0cd94bc9ed5ull, 0x09003919b341f232ull, 0xfe58ec1a5c30e682ull,
        0xf84c91e5ab70c3cdull, 0x6bb6d167f45383f5ull, 0x1be4622864bbf719ull,
        0xf28af25a30303e05ull, 0x01842361b0534773ull, 0x024a9fa757447375ull,
        0xfec49d6a83efd16bull, 0xce120572edee5c33ull, 0xa77403fcb0192b56ull,
        0xfd87379a570d58cbull, 0x13dd7c2e7ff801e5ull, 0xace211b8ec2fa57dull,
        0x4ac396d46f6a5cf7ull, 0x6bce151879a2eb45ull, 0xccc34b464362c433ull,
        0xcaa6833fabb8c0edull, 0xf774a1190e8138deull, 0xa5d3cb2900e2cd58ull,
        0xaa4fd167a3c2fee1ull, 0x901e10880b1279afull, 0x8002b7350c68d17dull,
        0xea82e0dddacc09f6ull, 0xa2b5f78461012966ull, 0x1cf7626e0ff6fbf9ull,
        0x6e47019538e4852bull, 0x02fc688602fb7fc6ull, 0x4e9735037218bf2full,
        0x0fc0f58f28916553ull, 0x8b42f8973a2b7ae5ull, 0x5500e00d42221153ull,
        0x77db7343aec56bc8ull, 0xc94a98229ac7022eull, 0xefbf8cd6f2762471ull,
        0x91ee21ae2476c2adull, 0x79f2066d3e4fc721ull, 0x46a265eb23785058ull,
        0x2a07abefca350fb4ull, 0xf5f871803a6914b6ull, 0xa2fa96044641f87dull,
        0xb647f2143e9fefffull, 0x96c34e20406b1188ull, 0x85f5219756f927b6ull,
        0x461650ee3e6f8b67ull, 0x04d919e3a9e3fa64ull, 0x902390ee2153a25full,
        0x83f915ba09559e7aull, 0x13a8ca673cf2f1f8ull, 0x961b8defa6d4c173ull,
        0x4de7df6212826b7bull, 0x050760f7ccfb9a10ull, 0x9e8eecaed008e354ull,
        0xd679065594c8bf2aull, 0x360f7568daff3f15ull, 0xbe914e273c5985bbull,
        0xac4072bba93b8272ull, 0x1628dad14118f3b3ull, 0xc8fcb44fb8dc8260ull,
        0x6836fabefcc8d8efull, 0xca60d05daf6c971cull, 0x5a817e146f75656cull,
        0x1c261015383551edull, 0x5e34712a9149a403ull, 0xd0bab7f0ddd5180dull,
        0xa0bdaf650fa854d2ull, 0xaf570f7c9671d6b0ull, 0xf36dfaecaed07e7aull,
        0x53f8b58aea5271a9ull, 0x3bb22e15176a0adcull, 0xe90ba80aa32d8220ull,
        0x6118b4207518b35cull, 0x79e094ddea930356ull, 0xb2e93fa3517958e2ull,
        0xd0ccaa5223cb6f9aull, 0xe40bd49339aef16cull, 0x9db4dc6f1c54da3aull,
        0x5807aeddc1c51bc7ull, 0xee4238ca0fa67367ull, 0xf4eedc22335b5820ull,
        0xe4daddecf9c08392ull, 0xcd1d1d54dd54134aull, 0x6ec5b9453e66c2f9ull,
        0xfae4cd0ef21f96d7ull, 0x8d5817d4d4f2dbf2ull, 0x46b7bf321832312full,
        0xea46086802425bbfull, 0x3d2c4a55551de8ebull, 0x674f263a24ce1aa5ull,
        0x8a6a64d27e1f7c28ull, 0x290b86f77c238127ull, 0x9e3c2aa0c78dcc4aull
    };
    for (unsigned seed = 1; seed <= sizeof pinned / sizeof pinned[0]; ++seed)
        EXPECT_EQ(runModel(seed), pinned[seed - 1]) << "seed " << seed;
}

TEST(SlotValues, ChoicesComparisonsAndLogicLeaveThePinnedValuesInEverySlot) {
    // Fingerprints of seeds 1, 2, ... in order.
    const std::uint64_t pinned[] = {
        0xaeab358bae69cf31ull, 0x8880798059821730ull, 0x80b571b0ca5814a3ull,
        0x11b36bcdea1fa59bull, 0xf7911adcaae22cfdull, 0xb36066abd297d8a9ull,
        0xad6c56a958ba0429ull, 0x8e0202ff3dda588eull, 0x6ddf5bf792dc0fd8ull,
        0x580906f8464512f8ull, 0x67fec29e0a837553ull, 0x0c7405af2ace7ec6ull,
        0xa37a684fc72e7946ull, 0x5010eaa0da73a2f6ull, 0xeeff9bd8a11655cfull,
        0x76b0b33ef414b7d3ull, 0xfd43edabb4bde876ull, 0x8f0dc8fa8cfa8c0aull,
        0x5b6b778f6aaaf7adull, 0x11b16ea6c3bb31aaull, 0x431fd5716cbefcccull,
        0x43fb90e752de3cb3ull, 0x905ce19dddfff809ull, 0x2fd361def35cdbd5ull,
        0x9c19015a97e3917aull, 0x9308e733424b8230ull, 0x7b24a883a4854328ull,
        0x0db350f6ad880ca4ull, 0x0233840a4c89aa7dull, 0x523a21ddb431c29bull,
        0x28212feed47b0708ull, 0x0149112f65583ea8ull, 0xed08e232d846aa57ull,
        0x6a003c010d0cda28ull, 0x3a751169f6b86029ull, 0x1feb28c5e3a15e9full,
        0xf0664fc68ca5048eull, 0x78dddf3a2f309473ull, 0x534f56aee32af7d3ull,
        0x9bb8f2c0d28bd47eull, 0x75c1c0d134ecabe8ull, 0x823363920015e9fdull,
        0x36c77f8a684bb6e9ull, 0xb78b4887a8828396ull, 0x8cc842e92dc18d5bull,
        0x0082e438070765a9ull, 0xf2d70bc6a2c53e42ull, 0x09680ed9feeb2f35ull,
        0x28d52cf28a64efa7ull, 0xac08f4f67177cbe3ull, 0xeb2ff9de52b31c31ull,
        0xa0ff6ff6e4861743ull, 0x3b177787545cea48ull, 0xd1fffdf82728ac45ull,
        0x570c55a8e297f24eull, 0x736db99b049fe896ull, 0x6b09d0e2c026ba83ull,
        0x038bb44b179b8346ull, 0xf558684aad32c40eull, 0x17ba505bb471abecull,
        0x2b4c688622b6d6dfull, 0x01fcda56e43e55d5ull, 0x63fa9bbb0b817345ull,
        0x751be336283b24aeull, 0x07301f9ed3557ab8ull, 0xb5dbf844f1bfa5afull,
        0x227d22e4174aee4aull, 0xaedbdf326643e224ull, 0xaf5cd50969dd692aull,
        0x3a89d1ee1a326e65ull, 0x20cc254c1d4cb61aull, 0xf0716b312bd5d3ddull,
        0x429dada44597c15dull, 0xbdd2090f32d2678full, 0x744127eaefdb0efdull,
        0x9e9a8674621ba9baull, 0xea25267691f1b44dull, 0x17386d94d33e2ffbull,
        0xb1b1b9c405ae2788ull, 0x0e896026372e8bdbull
    };
    for (unsigned seed = 1; seed <= sizeof pinned / sizeof pinned[0]; ++seed)
        EXPECT_EQ(runModel(seed, true), pinned[seed - 1]) << "seed " << seed;
}

}  // namespace
