// Rate of building operator terms through the public handles, the native
// counterpart of bench/build_rate.py: the same forms over the same operands,
// on a model of 1000 continuous variables; the best of three repetitions,
// each in a fresh environment. An argument sets the calls per form.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "api/env.h"
#include "api/term_operators.h"

namespace {

using Vekton::Term;
constexpr int variables = 1000;

// One measured expression. `build` must append exactly `calls` terms to its output, because main
// reserves that many slots and divides the best time by the same number.
struct Form {
    const char* name;
    int calls;
    std::function<void(Vekton::Env&, const std::vector<Term>&, std::vector<Term>&)> build;
};

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    // Picks the second operand of a pair: i = 0 gives 1, i = 999 gives 6994 % 1000 = 994. It never
    // matches i % variables, since 6i + 1 is odd and so no multiple of 1000.
    const auto other = [](int i) { return (i * 7 + 1) % variables; };
    const std::vector<Form> forms = {
        {"x + y", n, [&](Vekton::Env&, const std::vector<Term>& x, std::vector<Term>& out) {
             for (int i = 0; i < n; ++i) out.push_back(x[i % variables] + x[other(i)]);
         }},
        {"x * y", n, [&](Vekton::Env&, const std::vector<Term>& x, std::vector<Term>& out) {
             for (int i = 0; i < n; ++i) out.push_back(x[i % variables] * x[other(i)]);
         }},
        {"x * 2.0", n, [&](Vekton::Env&, const std::vector<Term>& x, std::vector<Term>& out) {
             for (int i = 0; i < n; ++i) out.push_back(x[i % variables] * 2.0);
         }},
        {"x - 3 (int)", n, [&](Vekton::Env&, const std::vector<Term>& x, std::vector<Term>& out) {
             for (int i = 0; i < n; ++i) out.push_back(x[i % variables] - 3);
         }},
        {"2.0 - x", n, [&](Vekton::Env&, const std::vector<Term>& x, std::vector<Term>& out) {
             for (int i = 0; i < n; ++i) out.push_back(2.0 - x[i % variables]);
         }},
        {"x <= y", n, [&](Vekton::Env&, const std::vector<Term>& x, std::vector<Term>& out) {
             for (int i = 0; i < n; ++i) out.push_back(x[i % variables] <= x[other(i)]);
         }},
        {"env.sum(10 terms)", n / 10, [&](Vekton::Env& env, const std::vector<Term>& x, std::vector<Term>& out) {
             std::vector<std::vector<Term>> lists;
             // Cuts x into 100 lists of ten neighbours, x[0..9] up to x[990..999]. This setup runs
             // inside the timed call, but its size does not grow with n.
             for (int j = 0; j < variables; j += 10) lists.emplace_back(x.begin() + j, x.begin() + j + 10);
             for (int k = 0; k < n / 10; ++k) out.push_back(env.sum(lists[k % lists.size()]));
         }},
    };
    // Starts above any real duration, so the first repetition always replaces it.
    std::vector<double> best(forms.size(), 1e300);
    for (int repetition = 0; repetition < 3; ++repetition) {
        Vekton::Env env;
        std::vector<Term> x;
        for (int i = 0; i < variables; ++i) x.push_back(env.continuous(0, 10, 1.0));
        for (std::size_t f = 0; f < forms.size(); ++f) {
            std::vector<Term> out;
            // Reserving before the clock starts keeps reallocations of the vector out of the
            // measured time.
            out.reserve(forms[f].calls);
            const auto start = std::chrono::steady_clock::now();
            forms[f].build(env, x, out);
            // The clock is read while `out` still holds its terms, so destroying them is not
            // counted.
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (took < best[f]) best[f] = took;
        }
        env.end();
    }
    std::printf("| form | calls | calls/s | us/call |\n| ---- | ----- | ------- | ------- |\n");
    // Both rates come from the fastest repetition: 100000 calls in 0.02 s print as 5e+06 calls/s
    // and 0.2 us/call.
    for (std::size_t f = 0; f < forms.size(); ++f)
        std::printf("| %s (native) | %d | %.3g | %.3g |\n", forms[f].name, forms[f].calls,
                    forms[f].calls / best[f], best[f] / forms[f].calls * 1e6);
    return 0;
}
