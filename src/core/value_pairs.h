#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstddef>

#include "core/value.h"

namespace Vekton_Impl {

// Reads the values of a column two at a time as two doubles in one
// register, for loops over the futures of a block that work on doubles
// where every value is a defined double; remembers whether every value read
// so far was one. A value's first word is its number, its second holds its
// kind in the low byte and its flag in the high four (three bytes of padding
// between them are never read).
class ValuePairs {
public:
    // The numbers of at[0] and at[1] as doubles: of no meaning unless both are defined doubles.
    __m128d read(const DataStructures::Value* at) {
        static_assert(sizeof(DataStructures::Value) == 16 && offsetof(DataStructures::Value, undefined) == 12,
                      "a value is its number, then its kind and its flag in one word");
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i kindAndFlag =
                _mm_and_si128(_mm_unpackhi_epi64(first, second), _mm_set_epi32(-1, 0xff, -1, 0xff));
        constexpr int doubleKind = DataStructures::Value::doubleKind;
        const __m128i plainWord = _mm_set_epi32(0, doubleKind, 0, doubleKind);
        plainBits = _mm_and_si128(plainBits, _mm_cmpeq_epi32(kindAndFlag, plainWord));
        return _mm_castsi128_pd(_mm_unpacklo_epi64(first, second));
    }
    // True while every value read is a defined double.
    bool plain() const { return _mm_movemask_epi8(plainBits) == 0xffff; }
    // Sets at[0] and at[1] to the defined doubles of x, each in one store (its padding zero).
    static void write(DataStructures::Value* at, __m128d x) {
        const __m128i kindAndFlag = _mm_set1_epi64x(DataStructures::Value::doubleKind);
        const __m128i bits = _mm_castpd_si128(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi64(bits, kindAndFlag));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 1), _mm_unpackhi_epi64(bits, kindAndFlag));
    }

private:
    __m128i plainBits = _mm_set1_epi32(-1);
};

}  // namespace Vekton_Impl
#endif
