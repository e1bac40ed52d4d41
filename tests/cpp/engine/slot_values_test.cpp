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

// Every handle's value in every slot, but the constants' (the same in every
// slot and step, whether or not an operator's constant has a handle), then
// every slot probe's lists.
void fold(Fingerprint& print, const Env& env, const RandomModel& model) {
    for (Vekton_Impl::EnvObject* object : env.wrappers) {
        const auto* handle = dynamic_cast<const TermWrapper*>(object);
        if (handle == nullptr || handle->main == nullptr ||
            dynamic_cast<const Vekton_Impl::ConstantData*>(handle->main) != nullptr)
            continue;
        for (int j = 0; j < env.sampledCount; ++j) print.add(handle->slotValue(static_cast<std::uint64_t>(j)));
    }
    for (const auto* probe : model.slotProbes)
        for (const std::vector<int>& list : probe->lists) {
            print.add(static_cast<int>(list.size()));
            for (int position : list) print.add(position);
        }
}

// What a random model holds beside the kinds every model may hold.
enum class Extra {
    none,
    conditioned,  // aggregations that conditions switch, and no choices
    logic,        // comparisons, negations, relations, and/or and choices over them
    statistics,   // statistics over the slots of its random terms
};

// The fingerprint of seed's model after its steps.
std::uint64_t runModel(unsigned seed, Extra extra) {
    Env env(true);
    const bool conditioned = extra == Extra::conditioned;
    const RandomModel model(env, seed, !conditioned && seed % 10 == 0, true, conditioned, extra == Extra::logic,
                            extra == Extra::statistics);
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

// The fingerprint of each seed's model, seeds 1, 2, ... in order, against its pin.
template <std::size_t N>
void expectPinned(const std::uint64_t (&pinned)[N], Extra extra) {
    for (unsigned seed = 1; seed <= N; ++seed)
        EXPECT_EQ(runModel(seed, extra), pinned[seed - 1]) << "seed " << seed;
}

TEST(SlotValues, SampledMovesUndoneMovesAndResampledFuturesLeaveThePinnedValuesInEverySlot) {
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
    expectPinned(pinned, Extra::none);
}

TEST(SlotValues, ChoicesComparisonsAndLogicLeaveThePinnedValuesInEverySlot) {
    const std::uint64_t pinned[] = {
        0x87084720d06d8c4dull, 0xb6de016f55f223cfull, 0xb712a7d020d18463ull,
        0x2b78625749ec2832ull, 0xcf2a54aed525d1fcull, 0x594145f1b3b9dddcull,
        0xe6fd513edbee66c2ull, 0x765e32263b5a1fa8ull, 0x4edfebc46e044fc0ull,
        0x2a0e7d1c4980b729ull, 0x43c3a2296f3ff26full, 0xd554bfb32112bf94ull,
        0x2892b5709c2adb00ull, 0xa0667dd4b495dc51ull, 0x3ad4d6ab587be83dull,
        0x8639796b3c89bca9ull, 0x3ef59a5a8ffab371ull, 0x1aa099eb29db23cfull,
        0xdd88ad41dc449594ull, 0xbedda3e08a776177ull, 0xa203bd6a787c025aull,
        0x1e1af06339855a77ull, 0x589de6e58fe75a44ull, 0x33fedb3fb241b05eull,
        0x81f3a7ffacea4225ull, 0x4fdc482509f63492ull, 0xd1e3d488d9a101eaull,
        0xfbf47a0a1f194c28ull, 0xd0b04d3934ee30daull, 0x1901a8ee291dd655ull,
        0xb9c446d6d6d0471eull, 0xb6a78742f200b95dull, 0x2c1e46516e0bb56aull,
        0x41cfb647bd06af50ull, 0x1e79874446ca7882ull, 0xff239f019862fe12ull,
        0x79ec5fb7beb4850eull, 0x7c8ebeb80929a48dull, 0xe291cda174166b7bull,
        0xaced070796b964d8ull, 0x42ae3fa0b46952f3ull, 0x249018e0addb92f5ull,
        0x684514bb12b8f771ull, 0x4b24eda5fb55495eull, 0x157903c5e21e090full,
        0x055265c0669e9f06ull, 0xec0dc85252e75f09ull, 0x3fe7c1510c0ed60full,
        0x1ea8658b5081c801ull, 0x15c28d12a0d9e7a2ull, 0xedfe250de340828bull,
        0x52781decba4a2722ull, 0x7558a1c152324fc5ull, 0xa00f5f7b103b4dcaull,
        0x93004b5d1ea26241ull, 0x901a337c764ad01dull, 0xa2f6edb785abf6a0ull,
        0xffa9b1d431f3120bull, 0x56ceca79becb7ef1ull, 0xf299e7f106e4c388ull,
        0x9f79f8592e77c40eull, 0xe3e57ba3ca0c55acull, 0xb0a8d72214a7d425ull,
        0xe2627e995789c09eull, 0x4d74d16e7a058eadull, 0xf91daec982e13dcaull,
        0xe3e9ad6e4e6b2478ull, 0xc91edfe7f7d46900ull, 0x4ddf45fec93ac415ull,
        0xc951cfd39f83aa29ull, 0xe9802d18ff642396ull, 0xfb1726f391d71602ull,
        0xb88fb9c83185772bull, 0x7550f0e07148f31dull, 0x200a9b327eef1a83ull,
        0xb8ca889a45056e56ull, 0x04fc18e27d07c498ull, 0x768f0b556a3dd3ddull,
        0x6dd54ec2391ffa06ull, 0xfdca4ce5321779ccull
    };
    expectPinned(pinned, Extra::logic);
}

TEST(SlotValues, StatisticsOverTheSlotsFollowSampledMovesUndoneMovesAndResampledFuturesAsPinned) {
    const std::uint64_t pinned[] = {
        0x947d2df4af1308e3ull, 0x2bee2a38025aa653ull, 0x99e92802b52c4b4full,
        0xdb25ff405f7c2d31ull, 0x119b05d57e37acebull, 0xef85fbe9d7ab886aull,
        0x50c9b846e1c0674dull, 0x8daf2284b2c1a4dfull, 0x8b6d0fc71c4a863cull,
        0x28784ae474e54e7eull, 0xb343cfa6081bea32ull, 0xedfb40f9c49006b2ull,
        0x90ef3d0b58803addull, 0x32e7e0bce9893826ull, 0x3764388fd56eea26ull,
        0xaf24a3c1be113b34ull, 0x19162edb0e2b5bc3ull, 0xa405ed2e522fa0faull,
        0x8ec079b5eb5479ffull, 0xff8134ff7232e2ffull, 0x5ef5f73d441c2434ull,
        0x1d1a4f03988db347ull, 0xfe617c21f499d75bull, 0xefc230c3f64c1daeull,
        0xce12aa3c0d9de440ull, 0x57d8cb58fac6e994ull, 0x698b73dae455adf9ull,
        0xf24d729c97094743ull, 0x91ecb435ff135873ull, 0x98e9dfd3e1569113ull,
        0x933d044897ad7e84ull, 0x0d43d7fe3b986a42ull, 0x64b73391e12bac18ull,
        0xed7795c2b8fad44full, 0x61eade3dadaf0d4cull, 0xe0a23b7900d1feb0ull,
        0x24aeee33112cb42bull, 0x0df41c6cc6525beeull, 0xfa5e62371dace4a5ull,
        0xe1922aa371ba8ca6ull, 0x35b2148daeca6208ull, 0xace211b8ec2fa57dull,
        0x5282d83ac115b5d5ull, 0xf3ed137d731f3ac1ull, 0xa8d7090641376810ull,
        0xcda1a36f370b9cb3ull, 0x0ed9c54940b662d6ull, 0xa76903af06e7ff43ull,
        0x0ff16981c337f13cull, 0x1b5fe1af1c2e2f1full, 0xd3f265e6e22c0a96ull,
        0xf8582de06435553bull, 0xd27ea47b9a258009ull, 0xd1d0c200c25067faull,
        0xdcbfd75f43dc4794ull, 0xc2dc7878d1c9cd36ull, 0xb4e82ddf5996343eull,
        0xee3b586f97bad0edull, 0xe8f2ef89b5738523ull, 0x511be47c246fe904ull,
        0x90905b9c21c7fa40ull, 0x94ce491dce7148c5ull, 0x710da7ffddaadae8ull,
        0x86d4cb1f9ee9b327ull, 0x5d842a643f0e32dbull, 0xd19cc7d1f5c54e90ull,
        0x2dec06455d876efeull, 0x16d49cf8ea71f92bull, 0xf2d2e708210361acull,
        0xaceeab23d856fbedull, 0xe6406b058e8ea6bdull, 0x04f4ffe8e2b9ef4cull,
        0x5686ff318d7241b4ull, 0xec2ba22008796d2aull, 0x940d1d568c7025b1ull,
        0x4db16f2de1607615ull, 0xce57c43fb5bab122ull, 0xf5ece2b9ea9cff99ull,
        0x9915b45e9d2fff28ull, 0x33f2a61c0cbd25deull, 0x6df4d56c18848179ull,
        0x3c6d3b31b7347081ull, 0x78691659e7c5f700ull, 0x4035bc8ce348086cull,
        0xf400d495ef4aaf82ull, 0x350f6a269e518755ull, 0xbaada21cc29ee3c6ull,
        0x007abcf88670d847ull, 0x30ee0852406fbcebull, 0xa8c175813dc60eacull,
        0x5fa348d3b5541e13ull, 0x65bfaed4b44b209eull, 0x24955d0f7ed5252bull,
        0x916c52d5fea8eb60ull, 0xc38360ced050ef78ull, 0xa8c4678e5877642bull,
        0x39af3035be1b846bull, 0x3a405aa913ade7c4ull, 0x840ca8dbb64b1e2bull,
        0x26906cc0611c2436ull, 0xb66cb514543e1b86ull, 0xa00ce754d9bcb4ffull,
        0xd39ec9881669ce03ull, 0x203bd21c6c2e2a26ull, 0xa7efb25010cedaa6ull,
        0xaed763e5989a5045ull, 0xda538c1723445aeaull, 0x25840cf17baa4b2dull,
        0xe11122ad515e2de1ull, 0x4767a065faba3616ull, 0x5614cbc6b26f2b6bull,
        0xe02ef9b1d95107a4ull, 0x02c1a154ea3b137eull, 0xc330530bfd56f1afull,
        0x8175add7d0ed7fbeull, 0x69a3bb99e1b81be0ull, 0xa212ab8956207abfull,
        0x8abee0db2ce49904ull, 0x926cb9fa0bafc16bull, 0xc928e9d3f446e729ull
    };
    expectPinned(pinned, Extra::statistics);
}

TEST(SlotValues, ConditionedKindsLeaveThePinnedValuesInEverySlot) {
    const std::uint64_t pinned[] = {
        0x14609e293e57fa56ull, 0x8578befecc3a3c5full, 0xf1536ee4704dd58eull,
        0x04d4e3c627bc9d3dull, 0xe65def49d912ee33ull, 0xfc71e36bcefb99d0ull,
        0x2743d7809f6c560aull, 0x024270a00febde2aull, 0x2c14a0950b850f91ull,
        0x3716b127a3ec34c8ull, 0x960df042c085e20cull, 0xdc3c520dd8720dbbull,
        0x357401bc3d2e5dbbull, 0x5dd9be2bb0297d02ull, 0x77f25cd3146988daull,
        0x85938ced117a28afull, 0x2eba39752ec3f52bull, 0x14240a63a10e66c1ull,
        0x4b1679a40da1201aull, 0xf40745cb75e09ad6ull, 0xf16cbdbd9267292eull,
        0x05bc5820e41cadfeull, 0x545e332d890aac58ull, 0x18545e161de9f5dbull,
        0x7e72973e60c92b44ull, 0xaac6d4055d123ce6ull, 0xb938ac6d2b6ce650ull,
        0xf9501e11b6f2aedaull, 0xeba05b4456fd212eull, 0xc981c724fcb94d16ull,
        0x617b1daa2664a536ull, 0x6af5aa6ec695ad9eull, 0x974b193cbb4ffee4ull,
        0xbd88d15ce11dd25eull, 0xc4106d59144411dbull, 0x7475d10f5b415e18ull,
        0xa6631c8e91f597a7ull, 0x38309bef4c91c1e2ull, 0x9c8464b32a3c4838ull,
        0x0e0c15b54d654a13ull, 0x7899ef7eaf65891aull, 0xcb0ede64d40341fcull,
        0xd2ff1056858b7277ull, 0x4bd204f13ecc43caull, 0x384acde31548ad71ull,
        0x3e3d651e6aa0bd82ull, 0x9846f586e189844aull, 0xd221e346f8c00c8bull,
        0xfb592b5e3e4893ecull, 0xbb9b98763e24a60bull, 0xebe747ab8378dd7full,
        0x7b16f46ff2128a71ull, 0x630020e00d83afd0ull, 0x1faf0a7d75036baeull,
        0x7220ee276746af66ull, 0xdfff0339337e9512ull, 0x1e343168a3258e87ull,
        0x88d829e6c62e5b36ull, 0xf8a4d701c955972bull, 0xebd2977979f71388ull,
        0x1447806e08102228ull, 0xe1dfef804213c953ull, 0xf71f9cd747c71da1ull,
        0x15eb4bd23b128af5ull, 0xd0a1bc10b4ebb6b2ull, 0x73e3ab25dfd443e1ull,
        0x58caa6aee90f8768ull, 0xfa85a54f929ecff3ull, 0xb4f4bd54c49f588aull,
        0xae3ba05026378292ull, 0xccc3339dedd44245ull, 0x453219b6cc105023ull,
        0xc8563e3b8f5c55d1ull, 0xbb14f4ed29ff4b2bull, 0x78ddf619753d00fcull,
        0x40b15407ed8fc142ull, 0x5975503e86ad9273ull, 0x721d4aaf241feb6bull,
        0x750c17cf460da0ffull, 0x16e41787c8b64f12ull, 0x6c8540eb4954ded1ull,
        0x977b7b714f7246aeull, 0x58ba2859f187cce1ull, 0x07dbcc68b8a93375ull,
        0xefbb973ebe834facull, 0xfffc3f1ba70f4d63ull, 0x2221f645a193b7ffull,
        0x63dedeafe6b6f4a1ull, 0x831414425eef550dull, 0x5bb379b24857ceabull,
        0xbe08a47eadb50fa4ull, 0xafe03c7d85e0307eull, 0x5af83c34ea7f3a58ull,
        0x62b04fa9d3610f91ull, 0xfb2dcb830ff2ad34ull, 0xf4b92db863c2c74cull,
        0xef1ec215db8a6dfcull, 0x38cb2da2e84171e0ull, 0xf4ed09c81479d97eull,
        0x95b3816e3bcc1346ull, 0x8101856d36024e37ull, 0x30909dd9ee887ac6ull,
        0x91762157ba71ff32ull, 0x119ce9fce05f9e50ull, 0xd8a4c67c0b646f5cull,
        0xfa8fde974344f470ull, 0x185de06f85c4ec55ull, 0x9091c9182d0aa661ull,
        0x4191e00cda57cbebull, 0x3847d0876d6fcc84ull, 0x577eba479c45cee5ull,
        0xd24fa5eb89852b93ull, 0xf1e1be9b7c0fbd1full, 0x71434d8d45ef19eaull,
        0x48bfed254e29b128ull, 0xb80242d9b80d164aull, 0x5583a1fd703088b7ull,
        0xba92b34bdddd6cb0ull, 0x976d73e5ca8b7bccull, 0x748867cf1802a2f6ull
    };
    expectPinned(pinned, Extra::conditioned);
}

}  // namespace
