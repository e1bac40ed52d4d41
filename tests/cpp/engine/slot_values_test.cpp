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
        0x5f66f7b4c19ad26dull, 0xc6320bc16000fe5full, 0xcca00d8d4a2c9163ull,
        0x6ffa5fffee442cd2ull, 0x746e406a5d9d0ffcull, 0x594145f1b3b9dddcull,
        0xb4a45da668c6bab2ull, 0x765e32263b5a1fa8ull, 0x9baa6f696c8f1b40ull,
        0x84f608110349be49ull, 0xe56e43e7524110afull, 0xdc755b8670d19174ull,
        0x2892b5709c2adb00ull, 0x5d4a211c5a8d1d81ull, 0xa5b1edb4fa1b37edull,
        0x95a2aaa207fc2da1ull, 0x422452635d96f141ull, 0x1aa099eb29db23cfull,
        0x31978e6433593334ull, 0xa69c20cf17722eb7ull, 0x3e6cebd33e81615aull,
        0x40089e0d174364f7ull, 0x589de6e58fe75a44ull, 0xb2363b572ca13906ull,
        0xbaca7568f0e4ff25ull, 0x9f85fe6bf9cc2652ull, 0x81f9e11f54a7e3daull,
        0x6d52217923dc5040ull, 0x5c0ab5a5debff732ull, 0x217c082c0399ef45ull,
        0x8af7bada5b75586eull, 0x51adb262b41f4efdull, 0x4f298aa564f55d7aull,
        0xb4235f2a74609810ull, 0xc975f583f5580642ull, 0x223fe66aa1542adaull,
        0x3ef5b8e72c22292eull, 0x7c8ebeb80929a48dull, 0x60b5001be4792e7bull,
        0x04840f06eb7f31c0ull, 0x42ae3fa0b46952f3ull, 0x249018e0addb92f5ull,
        0x684514bb12b8f771ull, 0x4b24eda5fb55495eull, 0x36cbc1064865eaffull,
        0x055265c0669e9f06ull, 0xa0af350c7da67f09ull, 0x389c6a0db672b43full,
        0x1facadd5b7f853c1ull, 0x986688c6889d37c2ull, 0xe374beb0c3ffe8cbull,
        0x7bbdfb7c969e8b7aull, 0x7558a1c152324fc5ull, 0x062d471748f7168aull,
        0x93004b5d1ea26241ull, 0x901a337c764ad01dull, 0xde0085b0ed724228ull,
        0x5c0372d719b8be9bull, 0xf6d5360cfc43cd11ull, 0xedeb0f4f3a380f08ull,
        0x9f79f8592e77c40eull, 0x28a9bd80868ff8dcull, 0xb0a8d72214a7d425ull,
        0x4b0f19198118d4deull, 0xdd07f8c6e2a7daadull, 0x214ca3107be9f62aull,
        0x792282f56924f560ull, 0xcf11c15bd76da120ull, 0x4ddf45fec93ac415ull,
        0x01ab0d3c614b5ae9ull, 0xe9802d18ff642396ull, 0xfb1726f391d71602ull,
        0x65a780628f00e17bull, 0x85532543a8d702fdull, 0x3fcb605c09fdf833ull,
        0x99460840f220754eull, 0x6e8e3bfead2e46c8ull, 0x26ecb0439e07055dull,
        0x4c376e09b4921a26ull, 0xfdca4ce5321779ccull
    };
    expectPinned(pinned, Extra::logic);
}

TEST(SlotValues, StatisticsOverTheSlotsFollowSampledMovesUndoneMovesAndResampledFuturesAsPinned) {
    const std::uint64_t pinned[] = {
        0x961797daee2f78a3ull, 0x2bee2a38025aa653ull, 0x99e92802b52c4b4full,
        0x0047d42017cbe891ull, 0x119b05d57e37acebull, 0xef85fbe9d7ab886aull,
        0x9416ab720c2b46ddull, 0x8daf2284b2c1a4dfull, 0xea1a6165df3afbecull,
        0x28784ae474e54e7eull, 0x82469520e21f6852ull, 0xedfb40f9c49006b2ull,
        0x90ef3d0b58803addull, 0x46a6c0300316ed06ull, 0x3764388fd56eea26ull,
        0xaf693f8dc7212a2cull, 0x6fb95a5467d23963ull, 0xa405ed2e522fa0faull,
        0x8ec079b5eb5479ffull, 0xff8134ff7232e2ffull, 0x5ef5f73d441c2434ull,
        0x785281804df3c207ull, 0xfe617c21f499d75bull, 0x7ccc950360b3d5deull,
        0xce12aa3c0d9de440ull, 0xb22c9c6fc0a12cc4ull, 0x698b73dae455adf9ull,
        0xf24d729c97094743ull, 0x91ecb435ff135873ull, 0x98e9dfd3e1569113ull,
        0x933d044897ad7e84ull, 0x0d43d7fe3b986a42ull, 0xfedb835acc332e88ull,
        0xb3ebb7ac1af5ad97ull, 0x61eade3dadaf0d4cull, 0xe0a23b7900d1feb0ull,
        0x24aeee33112cb42bull, 0x0df41c6cc6525beeull, 0x20b8ef85c8415145ull,
        0xe1922aa371ba8ca6ull, 0x729334b2840281a8ull, 0xace211b8ec2fa57dull,
        0xa1cdacbe28cfa1cdull, 0xfd2436edc9b2db39ull, 0xa8d7090641376810ull,
        0x29cda5f50e73c97bull, 0x0ed9c54940b662d6ull, 0x579c5478f7481da3ull,
        0x0ff16981c337f13cull, 0x21fbdb4b63c3a9ffull, 0xd3f265e6e22c0a96ull,
        0xf8582de06435553bull, 0x2f2d40fb148a9e91ull, 0xd1d0c200c25067faull,
        0x1927d0ba466defc4ull, 0xc2dc7878d1c9cd36ull, 0xb4e82ddf5996343eull,
        0xee3b586f97bad0edull, 0x90d5705c433d49f3ull, 0x511be47c246fe904ull,
        0x0e74bef014863fe8ull, 0x94ce491dce7148c5ull, 0x710da7ffddaadae8ull,
        0x7f03b96010790327ull, 0x5d842a643f0e32dbull, 0x8b58a83e18125500ull,
        0x2dec06455d876efeull, 0x16d49cf8ea71f92bull, 0xf2d2e708210361acull,
        0xc73911bfa11c4d75ull, 0xe6406b058e8ea6bdull, 0x04f4ffe8e2b9ef4cull,
        0x9ee73e52dc089374ull, 0xec2ba22008796d2aull, 0xe7f05ab022a6ed51ull,
        0x4db16f2de1607615ull, 0x2842ebff57a28702ull, 0xf5ece2b9ea9cff99ull,
        0x9915b45e9d2fff28ull, 0x33f2a61c0cbd25deull, 0x6df4d56c18848179ull,
        0x3c6d3b31b7347081ull, 0x78691659e7c5f700ull, 0x4035bc8ce348086cull,
        0xf400d495ef4aaf82ull, 0x2fb8e16d2c8650fdull, 0xbaada21cc29ee3c6ull,
        0x18c90050f95edb5full, 0x30ee0852406fbcebull, 0xa8c175813dc60eacull,
        0x150e2f149abfb47bull, 0x65bfaed4b44b209eull, 0xeb36f89587d18cdbull,
        0x1a26d3a57d450e18ull, 0xc38360ced050ef78ull, 0xa8c4678e5877642bull,
        0x2bfa37eede118d23ull, 0xb6eaab4f21e08474ull, 0x5b8c4c2ccb325c63ull,
        0x26906cc0611c2436ull, 0x409a8fbf01883ac6ull, 0xa00ce754d9bcb4ffull,
        0x383d9b3f10b17603ull, 0x61a77132ad2f16ceull, 0x110f19448e7a579eull,
        0x21afd23801b47f7dull, 0xda538c1723445aeaull, 0x25840cf17baa4b2dull,
        0xc67ea7b0a898c9d1ull, 0x4767a065faba3616ull, 0x5ef01a9b0b882dc3ull,
        0xe02ef9b1d95107a4ull, 0xe77743e86a8525feull, 0xc330530bfd56f1afull,
        0x727297192c1de8deull, 0xfa7ff65662909b10ull, 0xa212ab8956207abfull,
        0x8abee0db2ce49904ull, 0x3c67be19ac8f7e4bull, 0xbb1f146302780a99ull
    };
    expectPinned(pinned, Extra::statistics);
}

TEST(SlotValues, ConditionedKindsLeaveThePinnedValuesInEverySlot) {
    const std::uint64_t pinned[] = {
        0x4b6a7970a2bddfb6ull, 0x8578befecc3a3c5full, 0xf1536ee4704dd58eull,
        0x45561733efb3fa3dull, 0x2d131af36c801e13ull, 0x0da4ab10c5915f40ull,
        0xfe2b56ed98e89deaull, 0xc7b43af638112afaull, 0x2c14a0950b850f91ull,
        0xf9d77a194ad21c98ull, 0xa9acb19cba41124cull, 0xdc3c520dd8720dbbull,
        0x357401bc3d2e5dbbull, 0x765f478a26ce55e2ull, 0x7aae969b4def949aull,
        0x10fa57428b38f18full, 0x2c4012d1836018ebull, 0xcfac990ae0b7aea1ull,
        0x4b1679a40da1201aull, 0x2bdf88d042b91976ull, 0x88039d892b2e4daeull,
        0xa64e703a404f23beull, 0xbc05b9a0c77c8ab8ull, 0xc01ebbb8c7f7634bull,
        0x52090de9498d4b64ull, 0xaac6d4055d123ce6ull, 0xa6ad2df23723dc50ull,
        0xf9501e11b6f2aedaull, 0x375091975bcb12beull, 0xc981c724fcb94d16ull,
        0x617b1daa2664a536ull, 0xebb263bca871c9deull, 0x76874bba24344f44ull,
        0xcaacbff9e35a727eull, 0xc4106d59144411dbull, 0x7475d10f5b415e18ull,
        0xa6631c8e91f597a7ull, 0x99efc729dd9af242ull, 0x8953bd86ffac9838ull,
        0x1b70f25235cfeea3ull, 0x92082c05aebaa81aull, 0xcb0ede64d40341fcull,
        0xd2ff1056858b7277ull, 0x4bd204f13ecc43caull, 0xaa53b0ca6eccb9b1ull,
        0xafba343aa0b61f12ull, 0x9846f586e189844aull, 0x793b5424a218a6cbull,
        0xfb592b5e3e4893ecull, 0x0f725875e9eda62bull, 0xedcf959c543a1e7full,
        0x7b16f46ff2128a71ull, 0x630020e00d83afd0ull, 0x12ae777282f5663eull,
        0x815e9770ea50aa26ull, 0xdfff0339337e9512ull, 0xbb06249ce32e35c7ull,
        0x88d829e6c62e5b36ull, 0xf8a4d701c955972bull, 0xebd2977979f71388ull,
        0x1447806e08102228ull, 0x73a726c813caf253ull, 0x7ca454ff99ddd901ull,
        0x78c6f2107140b3d5ull, 0xd0a1bc10b4ebb6b2ull, 0xbbf4ccd19072e721ull,
        0x82a1a70e469e8f98ull, 0x7730263d13083513ull, 0x60690c3fe32a911aull,
        0x5d4f627859b99652ull, 0x7f6d76425cf67445ull, 0x146213b49ce84723ull,
        0x64b6a5d4417662f1ull, 0xbb14f4ed29ff4b2bull, 0x7a157c80e229c45cull,
        0x40b15407ed8fc142ull, 0x1ca5ece70e8bb433ull, 0x721d4aaf241feb6bull,
        0x750c17cf460da0ffull, 0x16e41787c8b64f12ull, 0xa08d1fddb7af0511ull,
        0xc2b725647da7484eull, 0x58ba2859f187cce1ull, 0xeaa80cd1f2a896f5ull,
        0xc015c803bb11ed2cull, 0xfffc3f1ba70f4d63ull, 0x2221f645a193b7ffull,
        0xdbc22649a58475c1ull, 0xac47de731e169d2dull, 0x5bb379b24857ceabull,
        0xbe08a47eadb50fa4ull, 0xab19b2e46f1f1aceull, 0xca9cd8cb1a2762f8ull,
        0x62b04fa9d3610f91ull, 0xfb2dcb830ff2ad34ull, 0x9c00100ed40ac7acull,
        0x0a6baaab9b519b0cull, 0xd0a398f57de04900ull, 0xf4ed09c81479d97eull,
        0x95b3816e3bcc1346ull, 0x8101856d36024e37ull, 0x30909dd9ee887ac6ull,
        0x91762157ba71ff32ull, 0xd2c21f02ee14e870ull, 0xc1bc132b714eadacull,
        0x2c17288dcb02aed0ull, 0x10754beda2b5ef15ull, 0x2bd7359b9633aac1ull,
        0x4191e00cda57cbebull, 0x3847d0876d6fcc84ull, 0xc2ee7cbdffe18105ull,
        0x2c574a3c0c1d6643ull, 0xf1e1be9b7c0fbd1full, 0x71434d8d45ef19eaull,
        0xeeeef659948bfc88ull, 0xb80242d9b80d164aull, 0x89ec5c02595fa437ull,
        0xba92b34bdddd6cb0ull, 0x976d73e5ca8b7bccull, 0x748867cf1802a2f6ull
    };
    expectPinned(pinned, Extra::conditioned);
}

}  // namespace
