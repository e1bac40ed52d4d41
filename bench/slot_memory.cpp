// What the scenario slots of a stochastic model cost: the heap a model takes
// per term the random data reach and per scenario slot, and the time of a
// sampled move per changed term and slot.
//
// The model: 10 random data r_j (uniform), n decision variables x_i, the
// products p_i = x_i * r_(i mod 10), their sum s and the mean of s over the
// futures. The data reach the n products and the sum, each held in every
// one of the 300 slots. `bytes/term/slot` divides the heap the whole model
// holds after its first sampled evaluation (both environments, stores and
// handles included) by (n + 1) * slots; `ns/changed term/slot` divides a
// sampled move (one variable set, then the slots evaluated) by the slots and
// by the two terms it changes in each (one product and the sum). Then every
// variable moves by twice the tolerance, which its product holds back in the
// slots whose datum is below one half, and `held` is the heap per term and
// slot; then every variable moves again, its product telling every slot, and
// `told again` is the heap per term and slot; then the slots take other
// futures and 100 sampled moves follow, as in a search, and `resampled` is
// the heap per term and slot. With --sum-if the sum counts a
// product only while its datum lies in [0.2, 0.8] (a sum over interval
// conditions on the data, one condition per datum).
//
//     zentrivox_bench_slot_memory [--sum-if] [terms...]     (default 1000 10000 50000)

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "bench_support.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"

namespace {

using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

constexpr int randomCount = 10;
constexpr double minSeconds = 0.3;
constexpr int changedPerSlot = 2;  // a move changes one product and the sum in each slot
constexpr int movesPerSample = 100;  // sampled moves after the slots take other futures, as a search makes

struct Figures {
    double bytesPerTermSlot = 0;  // heap of the model per random-reached term and slot
    double heapMiB = 0;           // heap of the model
    double nsPerChangedTermSlot = 0;
    double bytesHeld = 0;       // heap per term and slot while moves are held back
    double bytesToldAgain = 0;  // heap per term and slot once they are told
    double bytesResampled = 0;  // heap per term and slot once the slots took other futures
};

Figures measure(int terms, bool sumIf) {
    const int variables = terms - 1;
    const std::size_t before = bench::heapInUse();
    auto env = std::make_unique<Env>(true);
    std::vector<TermWrapper*> data;
    for (int j = 0; j < randomCount; ++j) data.push_back(env->continuousUniform(0, 1));
    std::vector<TermWrapper*> products;
    for (int i = 0; i < variables; ++i) {
        TermWrapper* x = env->makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 1);
        products.push_back(env->aggregate(Vekton::Product, {x, data[static_cast<std::size_t>(i % randomCount)]}));
    }
    TermWrapper* sum = nullptr;
    if (sumIf) {
        std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
        for (TermWrapper* datum : data) conditions.push_back(env->intervalCondition(datum));
        std::vector<Vekton_Impl::IntervalConditionWrapper*> rows;
        for (int i = 0; i < variables; ++i) rows.push_back(conditions[static_cast<std::size_t>(i % randomCount)]);
        sum = env->aggregateIf(Vekton::Sum, products, rows, 0.2, 0.8);
    } else {
        sum = env->aggregate(Vekton::Sum, products);
    }
    env->aggregateScenarios(sum, Vekton::Mean);
    env->allocateChangeStacks();
    env->evaluate(true);

    Figures f;
    const double held = static_cast<double>(bench::heapInUse()) - static_cast<double>(before);
    f.heapMiB = held / (1 << 20);
    f.bytesPerTermSlot = held / terms / env->sampledCount;
    bench::FastRandom random(7);
    const double move = bench::secondsPerCall(minSeconds, [&] {
        env->setVariable(static_cast<int>(random.below(static_cast<std::size_t>(variables))), random.uniform(0, 10));
        env->evaluate(true);
    });
    f.nsPerChangedTermSlot = move * 1e9 / env->sampledCount / changedPerSlot;
    const auto perTermSlot = [&] {
        return (static_cast<double>(bench::heapInUse()) - static_cast<double>(before)) / terms / env->sampledCount;
    };
    for (int i = 0; i < variables; ++i) {
        env->setVariable(i, env->variableTerms[static_cast<std::size_t>(i)]->current.toDouble() + 2e-8);
        env->evaluate(true);
    }
    f.bytesHeld = perTermSlot();
    for (int i = 0; i < variables; ++i) {
        env->setVariable(i, random.uniform(0, 10));
        env->evaluate(true);
    }
    f.bytesToldAgain = perTermSlot();
    env->resampleFutures();
    env->evaluate(true);
    for (int k = 0; k < movesPerSample; ++k) {
        env->setVariable(static_cast<int>(random.below(static_cast<std::size_t>(variables))), random.uniform(0, 10));
        env->evaluate(true);
    }
    f.bytesResampled = perTermSlot();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    bool sumIf = false;
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]) == "--sum-if") sumIf = true;
        else sizes.push_back(std::atoi(argv[k]));
    }
    if (sizes.empty()) sizes = {1000, 10000, 50000};
    bench::Table table({sumIf ? "random-reached terms, 300 slots, sum_if" : "random-reached terms, 300 slots",
                        "heap MiB", "bytes/term/slot", "ns/changed term/slot", "bytes/term/slot held",
                        "bytes/term/slot told again", "bytes/term/slot resampled"});
    for (int terms : sizes) {
        const Figures f = measure(terms, sumIf);
        table.add({std::to_string(terms), bench::fixed(f.heapMiB, 0), bench::fixed(f.bytesPerTermSlot, 1),
                   bench::fixed(f.nsPerChangedTermSlot, 1), bench::fixed(f.bytesHeld, 1),
                   bench::fixed(f.bytesToldAgain, 1), bench::fixed(f.bytesResampled, 1)});
    }
    table.print();
    return EXIT_SUCCESS;
}
