#include "engine/column_moves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/value_pairs.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// What the futures of a block are, one bit a future (bit k: future k).
struct FutureMasks {
    std::uint32_t evaluated = 0;  // the term was evaluated there
    std::uint32_t moved = 0;      // evaluated, and its value passes on from the future before
    ColumnForms forms{0, 0, 0};   // the forms of its values, where its doubles are noted
};

// Bit j of b as byte j, for the eight futures a word of bytes holds.
constexpr std::array<std::uint64_t, 256> spreadTable() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned j = 0; j < 8; ++j)
            if ((b >> j & 1u) != 0) table[b] |= std::uint64_t{1} << (8 * j);
    return table;
}
constexpr std::array<std::uint64_t, 256> spread = spreadTable();
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte j of a word is the j-th byte in memory");

#if defined(__SSE2__)
// Reads the numbers of a column of values two futures at a time.
class ValueNumbers {
public:
    explicit ValueNumbers(const Value* col) : col(col) {}
    __m128d read(long k) { return pairs.read(col + k); }
    // True while every value read is a defined double.
    bool plain() const { return pairs.plain(); }
    bool plainAt(long k) const { return col[k].isDouble() && col[k].undefined == 0; }
    double at(long k) const { return col[k].content.real(); }

private:
    const Value* col;
    ValuePairs pairs;
};

// Reads the numbers of a column of defined doubles two futures at a time.
class DoubleNumbers {
public:
    explicit DoubleNumbers(const double* x) : x(x) {}
    __m128d read(long k) const { return _mm_loadu_pd(x + k); }
    bool plain() const { return true; }
    bool plainAt(long) const { return true; }
    double at(long k) const { return x[k]; }

private:
    const double* x;
};

// The masks of a column every value of which (and the one before the
// block, `first`) is a defined double, its numbers read from `numbers` two
// futures at a time; false, with the masks of no meaning, where one is not.
// Where `reals` is not null, the doubles are copied there and their forms noted.
template <bool EvaluatedAlways, bool GivesReals, class Numbers>
bool maskPlainDoubles(const Value& first, Numbers numbers, long width, const ColumnChanges* changes, double* reals,
                      FutureMasks& masks) {
    if (!first.isDouble() || first.undefined != 0) return false;
    const __m128d zero = _mm_setzero_pd();
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d tolerance = _mm_set1_pd(DataStructures::valueTolerance);
    // The high lane holds the number before the next future.
    __m128d last = _mm_set_pd(first.content.real(), 0.0);
    // Each pair's bits enter at the top and move down by two a pair: no shift by a variable count.
    std::uint64_t moved = 0, away = 0, evaluated = 0;
    long k = 0;
    for (; k + 2 <= width; k += 2) {
        const __m128d x = numbers.read(k);
        const __m128d before = _mm_shuffle_pd(last, x, 1);
        last = x;
        // Term::passesOn between defined doubles: they differ, or one is NaN.
        const auto differs = static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmpneq_pd(_mm_sub_pd(x, before), zero)));
        const std::uint64_t e =
                EvaluatedAlways ? 3 : (changes[k].count > 0 ? 1u : 0u) | (changes[k + 1].count > 0 ? 2u : 0u);
        evaluated = evaluated >> 2 | e << 62;
        moved = moved >> 2 | (e & differs) << 62;
        if constexpr (GivesReals) {
            _mm_storeu_pd(reals + k, x);
            const auto far = _mm_movemask_pd(_mm_cmpnlt_pd(_mm_and_pd(x, magnitude), tolerance));
            away = away >> 2 | static_cast<std::uint64_t>(far) << 62;
        }
    }
    if (!numbers.plain()) return false;
    const int shift = 64 - static_cast<int>(k);
    const auto placed = [shift](std::uint64_t bits) {
        return shift == 64 ? 0u : static_cast<std::uint32_t>(bits >> shift);
    };
    masks.moved = placed(moved);
    masks.evaluated = placed(evaluated);
    masks.forms = ColumnForms{0, placed(away), 0};
    if (k < width) {
        // An odd width: the last future alone.
        if (!numbers.plainAt(k)) return false;
        const double x = numbers.at(k);
        const std::uint32_t bit = std::uint32_t{1} << k;
        const bool e = EvaluatedAlways || changes[k].count > 0;
        masks.evaluated |= e ? bit : 0;
        masks.moved |= e && x - _mm_cvtsd_f64(_mm_unpackhi_pd(last, last)) != 0 ? bit : 0;
        if constexpr (GivesReals) {
            reals[k] = x;
            masks.forms.awayFromZero |= std::fabs(x) < DataStructures::valueTolerance ? 0 : bit;
        }
    }
    masks.forms.doubles = futuresMask(width);
    return true;
}
#endif

// The masks of any column, each value read as Term::passesOn and formsOf read it.
void maskValues(const Value* col, long width, const ColumnChanges* changes, bool evaluatedAlways, double* reals,
                FutureMasks& masks) {
    masks = FutureMasks{};
    for (long k = 0; k < width; ++k) {
        const std::uint32_t bit = std::uint32_t{1} << k;
        const bool evaluated = evaluatedAlways || changes[k].count > 0;
        masks.evaluated |= evaluated ? bit : 0;
        masks.moved |= evaluated && Term::passesOn(col[k], col[k - 1]) ? bit : 0;
        if (reals == nullptr) continue;
        const ColumnForms one = formsOf(col[k], bit, reals[k]);
        masks.forms.doubles |= one.doubles;
        masks.forms.awayFromZero |= one.awayFromZero;
        masks.forms.undefined |= one.undefined;
    }
}

// The bits of a value that a defined bool (a Value of boolKind) leaves
// zero: in its number, all but the lowest (its truth); in its second word,
// its kind and its flag (the three bytes of padding between them are
// never read).
constexpr std::uint64_t boolNumberZeros = ~std::uint64_t{1};
constexpr std::uint64_t boolKindAndFlag = 0xffffffff000000ffULL;
static_assert(sizeof(Value) == 16 && offsetof(Value, undefined) == 12 && Value::boolKind == 0,
              "a value is its number, then its kind and its flag in one word");

// The truth of v as bit 0, and in `zeros` what of v a defined bool leaves zero.
inline std::uint32_t boolBit(const Value& v, std::uint64_t& zeros) {
    std::uint64_t words[2];
    std::memcpy(words, &v, sizeof words);
    zeros |= (words[0] & boolNumberZeros) | (words[1] & boolKindAndFlag);
    return static_cast<std::uint32_t>(words[0] & 1u);
}

// The masks of a column every value of which (and the one before the
// block) is a defined bool: a future moves where its truth differs from
// the one before, as Term::passesOn reads two bools. Its words are read
// as bits, without a branch on its values; false, with the masks of no
// meaning, where a value is not.
template <bool EvaluatedAlways>
bool maskPlainBools(const Value* col, long width, const ColumnChanges* changes, double* reals,
                    FutureMasks& masks) {
    std::uint64_t zeros = 0;
    const std::uint32_t before = boolBit(col[-1], zeros);
    std::uint32_t truths = 0, evaluated = 0;
    for (long k = 0; k < width; ++k) {
        truths |= boolBit(col[k], zeros) << k;
        evaluated |= static_cast<std::uint32_t>(EvaluatedAlways || changes[k].count > 0) << k;
    }
    if (zeros != 0) return false;
    if (reals != nullptr) std::fill(reals, reals + width, 0.0);
    masks = FutureMasks{};
    masks.evaluated = evaluated;
    masks.moved = (truths ^ (truths << 1 | before)) & evaluated;
    return true;
}

template <bool EvaluatedAlways, class Numbers>
bool maskPlain(const Value* col, Numbers numbers, long width, const ColumnChanges* changes, double* reals,
               FutureMasks& masks) {
    return reals != nullptr ? maskPlainDoubles<EvaluatedAlways, true>(col[-1], numbers, width, changes, reals, masks)
                            : maskPlainDoubles<EvaluatedAlways, false>(col[-1], numbers, width, changes, reals, masks);
}

template <bool EvaluatedAlways>
void mask(const Value* col, long width, const ColumnChanges* changes, double* reals, FutureMasks& masks) {
#if defined(__SSE2__)
    if (maskPlain<EvaluatedAlways>(col, ValueNumbers(col), width, changes, reals, masks)) return;
#endif
    if (maskPlainBools<EvaluatedAlways>(col, width, changes, reals, masks)) return;
    maskValues(col, width, changes, EvaluatedAlways, reals, masks);
}

// Writes the state bytes and the futures off the pattern from the masks.
ColumnMoves noteMasks(const FutureMasks& masks, long width, unsigned char asPattern, unsigned char* state,
                      unsigned char* offPattern) {
    // The futures whose bits differ from the pattern's.
    const std::uint32_t patternMoved = (asPattern & ColumnMoves::movedBit) != 0 ? ~std::uint32_t{0} : 0;
    const std::uint32_t patternEvaluated = (asPattern & ColumnMoves::evaluatedBit) != 0 ? ~std::uint32_t{0} : 0;
    const std::uint32_t all = futuresMask(width);
    const std::uint32_t differs = ((masks.moved ^ patternMoved) | (masks.evaluated ^ patternEvaluated)) & all;
    static_assert(ColumnMoves::movedBit == 1 && ColumnMoves::evaluatedBit == 2, "the bits of a state byte");
    // Eight futures a word.
    long k = 0;
    for (; k + 8 <= width; k += 8) {
        const std::uint64_t bits = spread[masks.moved >> k & 0xffu] | spread[masks.evaluated >> k & 0xffu] << 1;
        std::memcpy(state + k, &bits, sizeof bits);
        std::uint64_t off;
        std::memcpy(&off, offPattern + k, sizeof off);
        off |= spread[differs >> k & 0xffu];
        std::memcpy(offPattern + k, &off, sizeof off);
    }
    for (; k < width; ++k) {
        state[k] = static_cast<unsigned char>((masks.moved >> k & 1u) | (masks.evaluated >> k & 1u) << 1);
        offPattern[k] |= static_cast<unsigned char>(differs >> k & 1u);
    }
    ColumnMoves notes;
    notes.offPattern = differs != 0;
    notes.lastEvaluated = masks.evaluated == 0 ? -1 : 31 - __builtin_clz(masks.evaluated);
    notes.moved = masks.moved;
    notes.forms = masks.forms;
    return notes;
}

#if defined(__SSE2__)
// loadColumnMoves of a column whose doubles give no forms and whose value
// before the block, col[-1], is a defined double: each pair of doubles is
// written to the column as it is read for the notes, in one pass. Every
// future is evaluated, so a state byte is the evaluated bit and the moved
// bit of its comparison, which are packed into bytes sixteen futures at a
// time and written as they are. False, with nothing written, where col[-1]
// is no defined double.
bool loadPlainDoubles(Value* col, const double* loaded, long width, unsigned char asPattern, unsigned char* state,
                      unsigned char* offPattern, ColumnMoves& notes) {
    const Value& first = col[-1];
    if (!first.isDouble() || first.undefined != 0) return false;
    const __m128d zero = _mm_setzero_pd();
    const __m128i movedBits = _mm_set1_epi8(ColumnMoves::movedBit);
    const __m128i evaluated = _mm_set1_epi8(ColumnMoves::evaluatedBit);
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(asPattern));
    // The high lane holds the number before the next future.
    __m128d last = _mm_set_pd(first.content.real(), 0.0);
    // Term::passesOn between defined doubles: they differ, or one is NaN; all ones where so.
    auto movedPair = [&last, zero, col, loaded](const double* at) {
        const __m128d x = _mm_loadu_pd(at);
        ValuePairs::write(col + (at - loaded), x);
        const __m128d before = _mm_shuffle_pd(last, x, 1);
        last = x;
        return _mm_castpd_ps(_mm_cmpneq_pd(_mm_sub_pd(x, before), zero));
    };
    // Four futures, one word each.
    auto movedQuad = [&movedPair](const double* at) {
        const __m128 low = movedPair(at);
        const __m128 high = movedPair(at + 2);
        return _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    };
    std::uint32_t moved = 0, differs = 0;
    long k = 0;
    for (; k + 16 <= width; k += 16) {
        // Sixteen futures, one byte each; the quads in turn, each pair reading the number the one before left.
        const __m128i q0 = movedQuad(loaded + k);
        const __m128i q1 = movedQuad(loaded + k + 4);
        const __m128i q2 = movedQuad(loaded + k + 8);
        const __m128i q3 = movedQuad(loaded + k + 12);
        const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
        const __m128i states = _mm_or_si128(_mm_and_si128(bytes, movedBits), evaluated);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(state + k), states);
        const __m128i same = _mm_cmpeq_epi8(states, pattern);
        __m128i* off = reinterpret_cast<__m128i*>(offPattern + k);
        _mm_storeu_si128(off, _mm_or_si128(_mm_loadu_si128(off), _mm_andnot_si128(same, movedBits)));
        moved |= static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)) << k;
        differs |= static_cast<std::uint32_t>(~_mm_movemask_epi8(same) & 0xffff) << k;
    }
    // The last futures of a narrower block one by one.
    double before = _mm_cvtsd_f64(_mm_unpackhi_pd(last, last));
    for (; k < width; ++k) {
        col[k] = Value(loaded[k], 0);
        const bool movedHere = loaded[k] - before != 0;
        before = loaded[k];
        const auto bits = static_cast<unsigned char>(ColumnMoves::evaluatedBit | (movedHere ? ColumnMoves::movedBit : 0));
        state[k] = bits;
        offPattern[k] |= bits != asPattern ? 1 : 0;
        moved |= movedHere ? std::uint32_t{1} << k : 0;
        differs |= bits != asPattern ? std::uint32_t{1} << k : 0;
    }
    notes.offPattern = differs != 0;
    notes.lastEvaluated = width - 1;
    notes.moved = moved;
    notes.forms = ColumnForms{futuresMask(width), 0, 0};
    return true;
}
#endif

}  // namespace

ColumnMoves noteColumnMoves(const Value* col, long width, const ColumnChanges* changes, bool evaluatedAlways,
                            unsigned char asPattern, unsigned char* state, unsigned char* offPattern, double* reals) {
    FutureMasks masks;
    if (evaluatedAlways) mask<true>(col, width, changes, reals, masks);
    else mask<false>(col, width, changes, reals, masks);
    return noteMasks(masks, width, asPattern, state, offPattern);
}

ColumnMoves loadColumnMoves(Value* col, const double* loaded, long width, unsigned char asPattern,
                            unsigned char* state, unsigned char* offPattern, double* reals) {
#if defined(__SSE2__)
    ColumnMoves notes;
    if (reals == nullptr && loadPlainDoubles(col, loaded, width, asPattern, state, offPattern, notes)) return notes;
#endif
    for (long k = 0; k < width; ++k) col[k] = Value(loaded[k], 0);
    FutureMasks masks;
#if defined(__SSE2__)
    if (!maskPlain<true>(col, DoubleNumbers(loaded), width, nullptr, reals, masks))
#endif
        maskValues(col, width, nullptr, true, reals, masks);
    return noteMasks(masks, width, asPattern, state, offPattern);
}

}  // namespace Vekton_Impl
