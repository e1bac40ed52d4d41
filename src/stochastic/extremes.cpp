#include "stochastic/extremes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/slot_pass.h"
#include "core/value_pairs.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The words of slot state a packed extreme takes.
constexpr int extremeWords =
        static_cast<int>((sizeof(DataStructures::PackedValue) + sizeof(double) - 1) / sizeof(double));

// Copies `from` into `to` where `take` holds, by masks rather than a branch.
inline void takeWhere(Value& to, const Value& from, bool take) {
    static_assert(sizeof(Value) == 2 * sizeof(std::uint64_t), "a value is two words");
    std::uint64_t kept[2];
    std::uint64_t taken[2];
    std::memcpy(kept, static_cast<const void*>(&to), sizeof kept);
    std::memcpy(taken, static_cast<const void*>(&from), sizeof taken);
    const std::uint64_t mask = std::uint64_t{0} - static_cast<std::uint64_t>(take);
    for (int w = 0; w < 2; ++w) kept[w] = (kept[w] & ~mask) | (taken[w] & mask);
    std::memcpy(static_cast<void*>(&to), kept, sizeof kept);
}

#if defined(__SSE2__)
// Order::numberBeats of two futures side by side: all bits set where x beats y.
inline __m128d pairBeats(Largest, __m128d x, __m128d y) {
    return _mm_cmpgt_pd(x, _mm_add_pd(y, _mm_set1_pd(DataStructures::orderMargin)));
}
inline __m128d pairBeats(Smallest, __m128d x, __m128d y) {
    return _mm_cmpgt_pd(y, _mm_add_pd(x, _mm_set1_pd(DataStructures::orderMargin)));
}

// Sets best to x where mask holds, lane by lane.
inline __m128d blend(__m128d mask, __m128d x, __m128d best) {
    return _mm_or_pd(_mm_and_pd(mask, x), _mm_andnot_pd(mask, best));
}

// x where it beats c, else c, two futures side by side, for x no NaN and a
// c that the margin leaves as it is (c + margin == c): a larger x then
// beats c, as max takes it.
inline __m128d overWhole(Largest, __m128d x, __m128d c) { return _mm_max_pd(x, c); }
inline __m128d overWhole(Smallest, __m128d x, __m128d c) { return blend(pairBeats(Smallest{}, x, c), x, c); }

// Challenges the best of futures 0..width-1 of a block, in `top` and
// `who`, by input i, whose doubles of futures k and k + 1 `pairAt(k)` gives,
// two futures at a time; `nan` gathers those that are NaN. Returns the
// first future left (the last, for an odd width).
template <class Order, class PairAt>
long challengePairs(double* top, int* who, int i, long width, __m128d& nan, PairAt pairAt) {
    const __m128i input = _mm_set1_epi32(i);
    long k = 0;
    for (; k + 2 <= width; k += 2) {
        const __m128d x = pairAt(k);
        const __m128d best = _mm_loadu_pd(top + k);
        const __m128d wins = pairBeats(Order{}, x, best);
        nan = _mm_or_pd(nan, _mm_cmpunord_pd(x, x));
        _mm_storeu_pd(top + k, blend(wins, x, best));
        // The two futures' outcomes as the two low lanes of 32 bits.
        const __m128i take = _mm_shuffle_epi32(_mm_castpd_si128(wins), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i held = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(who + k));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(who + k),
                         _mm_or_si128(_mm_and_si128(take, input), _mm_andnot_si128(take, held)));
    }
    return k;
}
#endif

#if defined(__SSE2__)
// Most inputs a block scans with every input of a pair of futures read
// before the next pair (scanFewDoubles); more are scanned input after input.
constexpr int fewInputs = 4;

// Where scanFewDoubles reads an input's doubles: `reals`, a column (`step`
// 1) or one double for every future of the block (`step` 0), or where that
// is null, the column of values `values`.
struct DoublesOf {
    const double* reals;
    long step;
    const Value* values;
};

// scanFewDoubles where one input alone varies over the block, the
// `column`-th of the `count` listed, whose doubles `pairAt(k)` gives for
// futures k and k + 1 and `oneAt(k, x)` for future k alone (false where its
// value is no defined double), `plain()` telling after the pairs whether
// each was a pair of defined doubles; every other input holds
// `constant[a]` in every future. Those listed before the column are
// scanned once for the whole block; those after it challenge each pair of
// futures with doubles held in registers. Each future's best goes to `out`
// where it is not null, else to `top`.
template <class Order, class PairAt, class OneAt, class Plain>
bool scanOneColumn(const double* constant, int count, int column, long width, double* top, Value* out,
                   PairAt pairAt, OneAt oneAt, Plain plain) {
    double begin = Order::start().content.real();
    for (int a = 0; a < count; ++a)
        if (a != column && std::isnan(constant[a])) return false;
    for (int a = 0; a < column; ++a) begin = Order::numberBeats(constant[a], begin) ? constant[a] : begin;
    const double* after = constant + column + 1;
    const int afterCount = count - column - 1;
    const __m128d first = _mm_set1_pd(begin);
    __m128d nan = _mm_setzero_pd();
    // Each pair of futures takes `overFirst` of its doubles and the best
    // before the column, then `challengeAfter` challenges that by the inputs
    // after it.
    auto scanPairs = [&](auto overFirst, auto challengeAfter) {
        long k = 0;
        for (; k + 2 <= width; k += 2) {
            const __m128d x = pairAt(k);
            nan = _mm_or_pd(nan, _mm_cmpunord_pd(x, x));
            const __m128d best = challengeAfter(overFirst(x));
            if (out != nullptr) ValuePairs::write(out + k, best);
            else _mm_storeu_pd(top + k, best);
        }
        return k;
    };
    // One input after the column, as in max([column, value]), is held in a
    // register, and a best before the column that the margin leaves whole,
    // as the start value, is taken by overWhole.
    const long k = afterCount == 1 && begin + DataStructures::orderMargin == begin
                           ? scanPairs([first](__m128d x) { return overWhole(Order{}, x, first); },
                                       [c = _mm_set1_pd(after[0])](__m128d best) {
                                           return blend(pairBeats(Order{}, c, best), c, best);
                                       })
                           : scanPairs([first](__m128d x) { return blend(pairBeats(Order{}, x, first), x, first); },
                                       [after, afterCount](__m128d best) {
                                           for (int a = 0; a < afterCount; ++a) {
                                               const __m128d c = _mm_set1_pd(after[a]);
                                               best = blend(pairBeats(Order{}, c, best), c, best);
                                           }
                                           return best;
                                       });
    if (!plain() || _mm_movemask_pd(nan) != 0) return false;
    if (k < width) {
        double x;
        if (!oneAt(k, x) || std::isnan(x)) return false;
        double best = Order::numberBeats(x, begin) ? x : begin;
        for (int a = 0; a < afterCount; ++a) best = Order::numberBeats(after[a], best) ? after[a] : best;
        if (out != nullptr) out[k] = Value(best, 0);
        else top[k] = best;
    }
    return true;
}

// The scans of a block side by side (see scanColumns) over the `count`
// (at most fewInputs) inputs listed from `items`, on their doubles alone:
// each future's best in `out` as a defined double where `out` is not null,
// else in `top`. Each pair of futures challenges its best by every input in
// turn in two lanes of a register, so that the best never leaves it between
// inputs, and an input that keeps its value over the block is taken as a
// double once. False, with `top` and `out` of no meaning, where some value
// read is no defined double or is NaN.
template <class Order>
bool scanFewDoubles(const ColumnSource* sources, const int* items, int count, long width, double* top, Value* out) {
    DoublesOf from[fewInputs];
    double kept[fewInputs];
    const std::uint32_t all = futuresMask(width);
    for (int a = 0; a < count; ++a) {
        const ColumnSource& source = sources[items[a]];
        if (source.reals != nullptr && (source.forms->doubles & ~source.forms->undefined & all) == all) {
            from[a] = DoublesOf{source.reals, source.step, nullptr};
        } else if (source.step == 0) {
            const Value& v = source.at[0];
            if (!v.isDouble() || v.undefined != 0) return false;
            kept[a] = v.content.real();
            from[a] = DoublesOf{&kept[a], 0, nullptr};
        } else {
            from[a] = DoublesOf{nullptr, 1, source.at};
        }
    }
    ValuePairs pairs;
    int column = -1;
    for (int a = 0; a < count; ++a) {
        if (from[a].step == 0) {
            kept[a] = from[a].reals[0];
        } else {
            column = column == -1 ? a : count;
        }
    }
    if (column >= 0 && column < count) {
        const DoublesOf& in = from[column];
        if (in.reals != nullptr) {
            const double* x = in.reals;
            return scanOneColumn<Order>(
                    kept, count, column, width, top, out, [x](long f) { return _mm_loadu_pd(x + f); },
                    [x](long f, double& one) { return one = x[f], true; }, [] { return true; });
        }
        const Value* values = in.values;
        return scanOneColumn<Order>(
                kept, count, column, width, top, out, [&pairs, values](long f) { return pairs.read(values + f); },
                [values](long f, double& one) {
                    one = values[f].content.real();
                    return values[f].isDouble() && values[f].undefined == 0;
                },
                [&pairs] { return pairs.plain(); });
    }
    const __m128d start = _mm_set1_pd(Order::start().content.real());
    __m128d nan = _mm_setzero_pd();
    long k = 0;
    for (; k + 2 <= width; k += 2) {
        __m128d best = start;
        for (int a = 0; a < count; ++a) {
            const DoublesOf& in = from[a];
            const __m128d x = in.reals == nullptr ? pairs.read(in.values + k)
                              : in.step == 0      ? _mm_set1_pd(in.reals[0])
                                                  : _mm_loadu_pd(in.reals + k);
            nan = _mm_or_pd(nan, _mm_cmpunord_pd(x, x));
            const __m128d wins = pairBeats(Order{}, x, best);
            best = blend(wins, x, best);
        }
        if (out != nullptr) ValuePairs::write(out + k, best);
        else _mm_storeu_pd(top + k, best);
    }
    if (!pairs.plain() || _mm_movemask_pd(nan) != 0) return false;
    for (; k < width; ++k) {
        double best = Order::start().content.real();
        for (int a = 0; a < count; ++a) {
            const DoublesOf& in = from[a];
            double x;
            if (in.reals != nullptr) {
                x = in.reals[k * in.step];
            } else {
                const Value& v = in.values[k];
                if (!v.isDouble() || v.undefined != 0) return false;
                x = v.content.real();
            }
            if (std::isnan(x)) return false;
            best = Order::numberBeats(x, best) ? x : best;
        }
        if (out != nullptr) out[k] = Value(best, 0);
        else top[k] = best;
    }
    return true;
}
#endif

// The input of the `count` listed from `items` whose double wins future k
// of a block scanned on doubles (every value a defined double, none NaN);
// -1 for the start value.
template <class Order>
int winnerOf(const ColumnSource* sources, const int* items, int count, long k) {
    double best = Order::start().content.real();
    int who = -1;
    for (int a = 0; a < count; ++a) {
        const ColumnSource& source = sources[items[a]];
        const double x = source.at[k * source.step].content.real();
        const bool wins = Order::numberBeats(x, best);
        best = wins ? x : best;
        who = wins ? items[a] : who;
    }
    return who;
}

// Which futures of a block list changes of a term's inputs.
struct ChangeSpread {
    bool any;    // some future does
    bool every;  // every future does
    bool full;   // each that does lists at least the fewest asked
};

// The spread of the changes of futures 0..width-1 of a block, each future
// that lists some changing in full where it lists at least `fewest`.
// Inlined: returned from a call, its three flags would be stored apart and read back as one word.
[[gnu::always_inline]] inline ChangeSpread spreadOf(const ColumnChanges* changes, long width, int fewest) {
    ChangeSpread spread{false, true, true};
    long k = 0;
#if defined(__SSE2__)
    static_assert(sizeof(ColumnChanges) == 16 && offsetof(ColumnChanges, count) == 8,
                  "a future's changes are a pointer, then the count in the third word of four");
    // Four futures' counts at a time, gathered from the third words of their changes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i belowFewest = _mm_set1_epi32(fewest - 1);
    __m128i any = zero;
    __m128i every = _mm_set1_epi32(-1);
    __m128i full = every;
    for (; k + 4 <= width; k += 4) {
        const auto* at = reinterpret_cast<const __m128i*>(changes + k);
        const __m128i counts = _mm_unpacklo_epi64(_mm_unpackhi_epi32(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                                  _mm_unpackhi_epi32(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
        const __m128i moved = _mm_cmpgt_epi32(counts, zero);
        any = _mm_or_si128(any, moved);
        every = _mm_and_si128(every, moved);
        full = _mm_and_si128(full, _mm_or_si128(_mm_cmpeq_epi32(counts, zero), _mm_cmpgt_epi32(counts, belowFewest)));
    }
    spread = ChangeSpread{_mm_movemask_epi8(any) != 0, _mm_movemask_epi8(every) == 0xffff,
                          _mm_movemask_epi8(full) == 0xffff};
#endif
    for (; k < width; ++k) {
        const int count = changes[k].count;
        spread.any |= count > 0;
        spread.every &= count > 0;
        spread.full &= count == 0 || count >= fewest;
    }
    return spread;
}

// Challenges the best of futures first..width-1 of a block, in `top` and
// `who`, by input i, whose values `source` gives, one future at a time;
// false where one is no defined double or is NaN.
template <class Order>
bool challengeEach(double* top, int* who, int i, const ColumnSource& source, long first, long width) {
    bool plain = true;
    for (long k = first; k < width; ++k) {
        const Value& v = source.at[k * source.step];
        const double x = v.content.real();
        plain &= v.isDouble() & (v.undefined == 0) & !std::isnan(x);
        const bool wins = Order::numberBeats(x, top[k]);
        top[k] = wins ? x : top[k];
        who[k] = wins ? i : who[k];
    }
    return plain;
}

// The scans of a block side by side (see scanColumns) over the `count`
// inputs listed from `items`, on their doubles alone: each future's best in
// `top` and its input in `who` (-1 for the start value). False, with `top`
// and `who` of no meaning, where some value read is no defined double or is
// NaN. Which input wins is chosen without a branch on it: in many futures
// it is as often one as the other. An input whose doubles the block gives
// is read from them where each is a defined double.
template <class Order>
bool scanDoubles(const ColumnSource* sources, const int* items, int count, long width, double* top, int* who) {
    const double start = Order::start().content.real();
    for (long k = 0; k < width; ++k) {
        top[k] = start;
        who[k] = -1;
    }
    for (int a = 0; a < count; ++a) {
        const int i = items[a];
        const ColumnSource& source = sources[i];
        long k = 0;
#if defined(__SSE2__)
        __m128d nan = _mm_setzero_pd();
        const std::uint32_t all = futuresMask(width);
        if (source.reals != nullptr && (source.forms->doubles & ~source.forms->undefined & all) == all) {
            const double* x = source.reals;
            k = source.step == 0
                        ? challengePairs<Order>(top, who, i, width, nan, [x](long) { return _mm_set1_pd(x[0]); })
                        : challengePairs<Order>(top, who, i, width, nan, [x](long f) { return _mm_loadu_pd(x + f); });
        } else if (source.step == 0) {
            const Value& v = source.at[0];
            if (!v.isDouble() || v.undefined != 0) return false;
            const double x = v.content.real();
            k = challengePairs<Order>(top, who, i, width, nan, [x](long) { return _mm_set1_pd(x); });
        } else {
            ValuePairs pairs;
            const Value* at = source.at;
            k = challengePairs<Order>(top, who, i, width, nan, [&pairs, at](long f) { return pairs.read(at + f); });
            if (!pairs.plain()) return false;
        }
        if (_mm_movemask_pd(nan) != 0) return false;
#endif
        if (!challengeEach<Order>(top, who, i, source, k, width)) return false;
    }
    return true;
}

}  // namespace

template <class Order, bool Positional>
ExtremeTerm<Order, Positional>::ExtremeTerm(Env* e, std::vector<Term*> in, bool overFutures)
    : Collection(e, std::move(in), true),
      active(static_cast<int>(inputs.size()), true),
      extreme(Order::start()),
      pendingBest(Order::start()) {
    watchesChanges = true;
    if (overFutures) undefinedInputs = std::make_unique<UndefinedTally>(active.capacity);
    evaluate(true);
    previous = current;
}

template <class Order, bool Positional>
ExtremeTerm<Order, Positional>::ExtremeTerm(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : Collection(e, std::move(in), false),
      active(static_cast<int>(inputs.size()), false),
      extreme(Order::start()),
      pendingBest(Order::start()) {
    watchesChanges = true;
    conditioned = true;
    tieInputs(conditions, active);
    evaluate(true);
    previous = current;
}

template <class Order, bool Positional>
ExtremeTerm<Order, Positional>::ExtremeTerm(Env* e, SlotsOf of, bool overFutures)
    : Collection(e, {of.column}, true),
      active(of.column->slots()->size(), true),
      extreme(Order::start()),
      pendingBest(Order::start()),
      slots(std::make_unique<SlotReader<>>(of.column->slots())) {
    if (overFutures) undefinedInputs = std::make_unique<UndefinedTally>(active.capacity);
    evaluate(true);
    previous = current;
}

template <class Order, bool Positional>
template <class Inputs>
void ExtremeTerm<Order, Positional>::scan(const Inputs& in, bool fresh) {
    extreme = Order::start();
    witness = -1;
    // Two loops: a value read as seen is made afresh and is never copied whole.
    const int* items = active.items();
    if (fresh) {
        for (int k = 0; k < active.count; ++k) challengeBy(items[k], in.current(items[k]));
    } else {
        for (int k = 0; k < active.count; ++k) challengeBy(items[k], in.seen(items[k]));
    }
    if (undefinedInputs) {
        for (int k = 0; k < active.count; ++k) undefinedInputs->note(items[k], in.current(items[k]));
    }
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::challengeBy(int i, const Value& v) {
    if (Order::beats(v, extreme)) {
        extreme.storeFrom(v);
        witness = i;
    }
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::settle() {
    pendingBest = Order::start();
    pendingWitness = -1;
    mustRecompute = false;
    if (Positional) {
        current = Value(static_cast<long long>(witness), 0);
    } else {
        current.storeFrom(extreme);
        if (undefinedInputs && undefinedInputs->any()) current.undefined = 1;
    }
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::noteChange(int i) {
    // The pending best was read before this change.
    if (i == pendingWitness) mustRecompute = true;
}

template <class Order, bool Positional>
template <class Inputs, class Changes>
bool ExtremeTerm<Order, Positional>::witnessUnseated(const Inputs& in, const Changes& changes) const {
    for (std::size_t c = 0; c < changes.size(); ++c) {
        if (changes[c] == witness && !Order::beats(in.current(witness), extreme)) return true;
    }
    return false;
}

template <class Order, bool Positional>
template <class Inputs, class Changes>
void ExtremeTerm<Order, Positional>::update(const Inputs& in, const Changes& changes, bool full) {
    if (full || mustRecompute || manyMoved(changes.size()) || witnessUnseated(in, changes)) {
        scan(in, full);
    } else {
        if (Order::beats(pendingBest, extreme)) {
            extreme = pendingBest;
            witness = pendingWitness;
        }
        for (std::size_t c = 0; c < changes.size(); ++c) {
            const int i = changes[c];
            if (active.contains(i)) challengeBy(i, in.current(i));
        }
        if (undefinedInputs) {
            for (std::size_t c = 0; c < changes.size(); ++c) undefinedInputs->note(changes[c], in.current(changes[c]));
        }
    }
    settle();
}

template <class Order, bool Positional>
Value ExtremeTerm<Order, Positional>::evaluate(bool full) {
    previous = current;
    if (!slots) {
        update(TermInputs(inputs.data()), changedInputs, full);
    } else {
        // The told slots are listed only where the update reads them, not where it scans.
        const std::size_t most = full ? 0 : static_cast<std::size_t>(active.capacity) / 3;
        update(slots->inputs(inputs.data()), slots->changes(changedInputs, most), full);
    }
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

template <class Order, bool Positional>
bool ExtremeTerm<Order, Positional>::scanColumns(const ColumnSource* sources, const ColumnChanges* changes, Value* out,
                                                 long width) {
    if (width > realsWidest || undefinedInputs || slots) return false;
    // Every future that changes scans in full (manyMoved).
    const ChangeSpread spread = spreadOf(changes, width, fewestMany());
    if (!spread.any || !spread.full) return false;
    [[maybe_unused]] const bool every = spread.every;
    // Each future that changes settles its scan, whose best `bestAt(k)`
    // gives, unless `written` says that every future changed and holds its
    // best already; only the last one's state stays with the term.
    int who[realsWidest];
    auto settleBlock = [&](auto bestAt, auto whoAt, bool written) {
        long last = written ? width - 1 : -1;
        for (long k = 0; k < width && !written; ++k) {
            if (changes[k].count > 0) {
                if (Positional) out[k] = Value(static_cast<long long>(who[k]), 0);
                else out[k].storeFrom(bestAt(k));
                last = k;
            } else {
                out[k].storeFrom(k > 0 ? out[k - 1] : current);
            }
        }
        // Where every future took its best, the last one's lies in the column
        // (the few-input scan leaves it there alone).
        if (written) extreme.storeFrom(out[last]);
        else extreme.storeFrom(bestAt(last));
        witness = whoAt(last);
        settle();
        changedInputs.clear();
    };
    // Each future's scan, input after input as the active set lists them,
    // every future of the block side by side: on the doubles where every
    // value is a defined double and none is NaN, else on the values.
    const int* items = active.items();
    double top[realsWidest];
    auto whoIn = [&who](long k) { return who[k]; };
    bool few = false;
#if defined(__SSE2__)
    // A position needs each future's winner; an extreme, the last one's alone.
    few = !Positional && active.count <= fewInputs &&
          scanFewDoubles<Order>(sources, items, active.count, width, top, every ? out : nullptr);
#endif
    if (few || scanDoubles<Order>(sources, items, active.count, width, top, who)) {
        auto whoAt = [&](long k) { return few ? winnerOf<Order>(sources, items, active.count, k) : whoIn(k); };
        bool written = few && every;
#if defined(__SSE2__)
        // Where every future changes, each takes its best, two futures at a time.
        if (every && !Positional && !written) {
            long k = 0;
            for (; k + 2 <= width; k += 2) ValuePairs::write(out + k, _mm_loadu_pd(top + k));
            if (k < width) out[k] = Value(top[k], 0);
            written = true;
        }
#endif
        settleBlock([&top](long k) { return Value(top[k], 0); }, whoAt, written);
        return true;
    }
    Value best[realsWidest];
    for (long k = 0; k < width; ++k) {
        best[k] = Order::start();
        who[k] = -1;
    }
    for (int a = 0; a < active.count; ++a) {
        const int i = items[a];
        const Value* at = sources[i].at;
        const long step = sources[i].step;
        for (long k = 0; k < width; ++k) {
            const Value& v = at[k * step];
            const bool wins = Order::beats(v, best[k]);
            takeWhere(best[k], v, wins);
            who[k] = wins ? i : who[k];
        }
    }
    settleBlock([&best](long k) -> const Value& { return best[k]; }, whoIn, false);
    return true;
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes,
                                                    Value* out, long width) {
    if (scanColumns(sources, changes, out, width)) return;
    for (long k = 0; k < width; ++k) {
        const ColumnChanges& given = changes[k];
        if (given.count > 0) {
            update(ColumnInputs(sources, k), given, false);
            changedInputs.clear();
        }
        out[k].storeFrom(current);
    }
}

template <class Order, bool Positional>
int ExtremeTerm<Order, Positional>::slotStateWords() const {
    if (conditioned) return -1;
    return Positional ? 1 + extremeWords : 1;
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::evaluateSlots(const SlotPass& pass) {
    const Value keptCurrent = current;
    const Value keptExtreme = extreme;
    const int keptWitness = witness;
    pass.run([this](const SlotInputs& in, const ColumnChanges& changes, Value& value, double* state, bool full) {
        current = value;
        witness = static_cast<int>(state[0]);
        if constexpr (Positional) {
            DataStructures::PackedValue kept;
            std::memcpy(static_cast<void*>(&kept), state + 1, sizeof kept);  // its bytes alone
            extreme = kept;
        } else {
            extreme = value;
        }
        update(in, changes, full);
        value.storeFrom(current);
        state[0] = witness;
        if constexpr (Positional) {
            DataStructures::PackedValue kept;
            kept = extreme;
            std::memcpy(state + 1, static_cast<const void*>(&kept), sizeof kept);
        }
    });
    current = keptCurrent;
    extreme = keptExtreme;
    witness = keptWitness;
}

template <class Order, bool Positional>
Value ExtremeTerm<Order, Positional>::evaluateFull() {
    previous = current;
    if (!slots) scan(TermInputs(inputs.data()), true);
    else scan(slots->inputs(inputs.data()), true);
    settle();
    changedInputs.clear();
    notifyDependents();
    return current;
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::activate(int i) {
    if (!enlist(active, i)) return;
    if (Order::beats(inputs[i]->seen(), pendingBest)) {
        pendingBest = inputs[i]->seen();
        pendingWitness = i;
    }
    schedule();
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::deactivate(int i) {
    if (!delist(active, i)) return;
    if (i == witness || i == pendingWitness) mustRecompute = true;
    schedule();
}

template <class Order, bool Positional>
Value ExtremeTerm<Order, Positional>::reduce(const FutureValues& values) {
    Value best = Order::start();
    for (const Value& v : values.values) {
        if (Order::beats(v, best)) best = v;
    }
    if (values.anyUndefined()) best.undefined = 1;
    return best;
}

template class ExtremeTerm<Largest, false>;
template class ExtremeTerm<Smallest, false>;
template class ExtremeTerm<Largest, true>;
template class ExtremeTerm<Smallest, true>;

}  // namespace Vekton_Impl
