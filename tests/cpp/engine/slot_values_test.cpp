// The values the scenario slots hold after sampled moves, rejected moves
// undone and resampled futures, bit for bit, in every slot of every handle,
// and the lists of changes composites over single slots are given, in
// order. Random models of every kind (products, sums, operators, means over
// the slots, and kinds evaluated slot by slot: extremes, choices, logic,
// conditioned sums) are run through a seeded sequence of steps; each step's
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

// The fingerprint of seed's model after its steps; with `statistics`, the
// model holds statistics over the slots of its random terms.
std::uint64_t runModel(unsigned seed, bool statistics = false) {
    Env env(true);
    const RandomModel model(env, seed, seed % 10 == 0, true, false, statistics);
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

TEST(SlotValues, StatisticsOverTheSlotsFollowSampledMovesUndoneMovesAndResampledFuturesAsPinned) {
    // Fingerprints of seeds 1, 2, ... in order.
    const std::uint64_t pinned[] = {
        0x284af8139c9373dbull, 0xab92aea024e752f0ull, 0xb27aba23a6321aa3ull,
        0xff04c0d4605f2b57ull, 0x3e70b3a5d9360113ull, 0xef85fbe9d7ab886aull,
        0x9e8ae752c2d574cdull, 0x9bc75c1df498181aull, 0x44674e1be3150d57ull,
        0xcee0c1daa7b372f5ull, 0x6b7f085e88955f22ull, 0x9673e49cb9074cf3ull,
        0xf85df3caa49c2751ull, 0xadbb5178808f55c5ull, 0xeeef2f9528e8caa3ull,
        0x6385837941c42dc7ull, 0xf14941634ada8a3eull, 0x03c36fe6371aff7eull,
        0xe9304ad61b066f29ull, 0x0daab5c9a6afeeccull, 0xaa8324823d50844aull,
        0xa0676746ee679708ull, 0x810d22e930484746ull, 0xf3a45462cc7a9d67ull,
        0xe82c984649a1bc25ull, 0x99f1c0761af2b3f7ull, 0x1c6ca33d8de8e865ull,
        0x7d0425005f9f4a92ull, 0x9a8d376972b6ee61ull, 0x8c6c667ffc967fbfull,
        0xdcd5698888629f12ull, 0xf8c7a392ddc028f9ull, 0xb9ad49a5c5ac1941ull,
        0x565267227267793full, 0x35c9fa3b361df8c0ull, 0xe0a23b7900d1feb0ull,
        0x314e526658ad8975ull, 0xc28077079e8582e2ull, 0x87a3ef3f54011f85ull,
        0xf4cbb33470bb673dull, 0x3b61d03c6fb1102bull, 0xace211b8ec2fa57dull,
        0x5dd58b7516d591daull, 0xf8dedcaedc973591ull, 0xe2dbabf3f2355b21ull,
        0x38e7006100724157ull, 0x7cf2a7ae7ef15a11ull, 0x970089016a311e9full,
        0x3579e7e8d164bd4eull, 0x9cf8335fe842de75ull, 0x777aa3a7c65f313dull,
        0xa188ec807648ff2cull, 0xca863224374dd4b1ull, 0x8616cf2f006b9fb1ull,
        0x2068ae9076df2fa9ull, 0xfc6e503049b4320aull, 0x7701bcdde9de0bcfull,
        0xeb3cc578d033edefull, 0x17d35b7584777e3aull, 0x413e699913f81cbcull,
        0x1187277c3197a4fdull, 0xe622604826987c27ull, 0xaa1e39e3c8fd148cull,
        0xa65664f361d9a280ull, 0x78b3aa930a9832c0ull, 0xaca8d060eb21ea6cull,
        0xd851302bb2bd849eull, 0x1f82bc540fd1d72full, 0x3d130e106ddda8dcull,
        0xac669db475073047ull, 0xe6406b058e8ea6bdull, 0xef1dea67018720e3ull,
        0xd70329fc054cd370ull, 0x7c02c4b79390511full, 0x6855ee616ede6861ull,
        0x08a63dd03cb03f7cull, 0x0d9589025f5c004cull, 0x363848ffd1431200ull,
        0xd4689f2ea7fbf91dull, 0xd9dd91dced99a4b8ull, 0xecb823e3a75a6843ull,
        0x86fa81fceaa2a1cfull, 0xc49bfebb4817dc09ull, 0x3f02ab832aca32a3ull,
        0xbe8e3af5c489b656ull, 0x4bed467a4cf5fb6bull, 0x08111cd32a580740ull,
        0x801d82c7c40ad17dull, 0x962dc986c313fb8dull, 0xbb32921670aed2ddull,
        0xa3ca1aa1e1d3fcf8ull, 0x7a43e94a4b0d72acull, 0x3c641d6b28a39614ull,
        0x4074c930f2829fdaull, 0x007c79a4249a0fd4ull, 0x84264ccf80517704ull,
        0xcc4f01bad5a4accdull, 0x88f637c3cac18946ull, 0xef08e99c00a10cc2ull,
        0x1aae00986aa5de88ull, 0x79803358cee00c78ull, 0xa00ce754d9bcb4ffull,
        0x556fe50c7877cdb1ull, 0x7153a49fd8677685ull, 0xcf42c60711467bdeull,
        0x46c977b9b8b256e8ull, 0xb9b1a88878fd3ccbull, 0xa5f2a68abbf3362eull,
        0x5a6a38f73c9bc81aull, 0xa60f0e3b777fb567ull, 0xf2d45a201f63b934ull,
        0x9e0d52213a78cbb5ull, 0x7e3563d446d8d33bull, 0xe2f86cccb668f04bull,
        0xf81f2c3816e53c02ull, 0xf8492cce88b92371ull, 0x67dc5d95c613d7c7ull,
        0x5245e1c84505a15bull, 0x99cdfec7f4255937ull, 0x67ec4776384f9ce9ull
    };
    for (unsigned seed = 1; seed <= sizeof pinned / sizeof pinned[0]; ++seed)
        EXPECT_EQ(runModel(seed, true), pinned[seed - 1]) << "seed " << seed;
}

}  // namespace
