/*
 * Checks a row-major array that keeps its elements in one flat vector, next to a shape and one
 * stride per axis. Nested lists go in through the constructors and come back out through toNested,
 * while slice yields a smaller array with its own packed strides. The counting helper fills each
 * element with its own flat offset, so the values found in a slice show directly which offsets
 * were read. Refusals are compared by their full message text, which errorOf extracts from the
 * runtime error.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "structures/nd_array.h"

namespace {

using Vekton_Impl::NdArray;
using Ints = std::vector<long long>;
using Grid = std::vector<Ints>;
using Cube = std::vector<Grid>;

// A row-major array of the given shape holding 0, 1, 2, ...
NdArray<long long> counting(const std::vector<int>& shape) {
    NdArray<long long> array;
    array.shape = shape;
    array.strides.assign(shape.size(), 1);
    // Works backwards from the last axis, whose stride stays 1: shape {2, 3, 4} gives strides {12,
    // 4, 1}. The shape must have at least one axis, because size() - 1 is unsigned and would wrap
    // on an empty one.
    for (std::size_t i = shape.size() - 1; i-- > 0;) array.strides[i] = array.strides[i + 1] * shape[i + 1];
    array.data.resize(static_cast<std::size_t>(array.strides[0] * shape[0]));
    std::iota(array.data.begin(), array.data.end(), 0LL);
    return array;
}

// The message of the runtime error `f` raises.
template <class F>
std::string errorOf(F f) {
    try {
        // Other exception types are not caught here and reach the calling test.
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(NdArray, BuildsRowMajorFromNestedLists) {
    NdArray<long long> a(Grid{{1, 2}, {3, 4}});
    EXPECT_EQ(a.shape, (std::vector<int>{2, 2}));
    EXPECT_EQ(a.strides, (std::vector<long long>{2, 1}));
    EXPECT_EQ(a.data, (Ints{1, 2, 3, 4}));

    NdArray<double> flat(std::vector<double>{1.5, 2.5, 3.5});
    EXPECT_EQ(flat.shape, (std::vector<int>{3}));
    EXPECT_EQ(flat.strides, (std::vector<long long>{1}));

    NdArray<bool> bits(std::vector<bool>{true, false, true, true, false});
    EXPECT_EQ(bits.shape, (std::vector<int>{5}));
    EXPECT_EQ(bits.data, (std::vector<bool>{true, false, true, true, false}));

    NdArray<long long> cube(Cube{{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {10, 11, 12}}});
    EXPECT_EQ(cube.shape, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(cube.strides, (std::vector<long long>{6, 3, 1}));
    // The last element sits at 1*6 + 1*3 + 2*1 = 11.
    EXPECT_EQ(cube.data[11], 12);
}

// Extents below an empty list are 0, so such lists are rectangular only
// when every sibling is empty as well.
TEST(NdArray, ExtentsUnderAnEmptyLevelAreZero) {
    NdArray<long long> twoEmpty(Grid{{}, {}});
    EXPECT_EQ(twoEmpty.shape, (std::vector<int>{2, 0}));
    // The last stride is 1 even over an extent of 0; the one before it is 1 * 0 = 0.
    EXPECT_EQ(twoEmpty.strides, (std::vector<long long>{0, 1}));
    EXPECT_TRUE(twoEmpty.data.empty());

    // The number of axes comes from the nesting of the type, so a cube without entries still has
    // three.
    NdArray<long long> none(Cube{});
    EXPECT_EQ(none.shape, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(none.size(), 0u);

    NdArray<long long> underEmpty(Cube{{}, {}});
    EXPECT_EQ(underEmpty.shape, (std::vector<int>{2, 0, 0}));
}

TEST(NdArray, RefusesListsThatAreNotRectangular) {
    const std::string orthotope = "Tensor creation requires the tensor to be an orthotope!\n";
    EXPECT_EQ(errorOf([] { NdArray<long long>(Grid{{1, 2}, {3}}); }), orthotope);
    // Each block is rectangular by itself, 2 x 3 and 2 x 2; the mismatch shows only when the
    // siblings are compared.
    EXPECT_EQ(errorOf([] { NdArray<long long>(Cube{{{1, 2, 3}, {4, 5, 6}}, {{1, 2}, {3, 4}}}); }), orthotope);
    EXPECT_EQ(errorOf([] { NdArray<long long>(Cube{{}, {{1}}}); }), orthotope);
    EXPECT_EQ(errorOf([] { NdArray<bool>(std::vector<std::vector<bool>>{{true}, {true, false}}); }), orthotope);
}

TEST(NdArray, OffsetsAndElementAccess) {
    NdArray<long long> a = counting({3, 4});
    // With strides {4, 1} the offset is 1*4 + 2*1 = 6.
    EXPECT_EQ(a.flatIndex({1, 2}), 6);
    int x = 1, y = 2, z = 3;
    NdArray<int*> pointers(std::vector<int*>{&x, &y, &z});
    EXPECT_EQ(pointers.elementAt({2}), &z);
    // An index outside the array, above or below, is expected to give the first element instead of
    // an error.
    EXPECT_EQ(pointers.elementAt({3}), &x);
    EXPECT_EQ(pointers.elementAt({-1}), &x);
    NdArray<int*> grid(std::vector<std::vector<int*>>{{&x, &y, &z}, {&z, &y, &x}});
    EXPECT_EQ(grid.elementAt({1, 0}), &z);
    EXPECT_EQ(grid.elementAt({2, 0}), &x);
}

TEST(NdArray, SliceFixesAxes) {
    NdArray<long long> a = counting({3, 4});
    // Fixing axis 1 at 2 picks offsets 2, 6 and 10. They are stored next to each other, so the
    // remaining axis has stride 1, not the 4 it had in the source.
    NdArray<long long> column = a.slice({1}, {2});
    EXPECT_EQ(column.shape, (std::vector<int>{3}));
    EXPECT_EQ(column.strides, (std::vector<long long>{1}));
    EXPECT_EQ(column.data, (Ints{2, 6, 10}));

    NdArray<long long> b = counting({2, 3, 4});
    NdArray<long long> second = b.slice({0}, {1});
    EXPECT_EQ(second.shape, (std::vector<int>{3, 4}));
    EXPECT_EQ(second.strides, (std::vector<long long>{4, 1}));
    Ints expected(12);
    std::iota(expected.begin(), expected.end(), 12LL);
    EXPECT_EQ(second.data, expected);

    // Fixing the middle axis at 2 takes two separate runs: 0*12 + 2*4 = 8 to 11, and 1*12 + 2*4 =
    // 20 to 23.
    NdArray<long long> middle = b.slice({1}, {2});
    EXPECT_EQ(middle.shape, (std::vector<int>{2, 4}));
    EXPECT_EQ(middle.data, (Ints{8, 9, 10, 11, 20, 21, 22, 23}));

    NdArray<long long> copy = b.slice({}, {});
    EXPECT_EQ(copy.shape, b.shape);
    EXPECT_EQ(copy.data, b.data);

    // Axes may be named in any order, each paired with the value at the same position. Here the
    // index is (1, 2, 3), offset 12 + 8 + 3 = 23. With every axis fixed the result has no axes but
    // still holds one element, at offset 0.
    NdArray<long long> point = b.slice({2, 0, 1}, {3, 1, 2});
    EXPECT_TRUE(point.shape.empty());
    EXPECT_EQ(point.data, (Ints{23}));
    EXPECT_EQ(point.flatIndex({}), 0);
}

TEST(NdArray, SliceRefusalsInOrderOfTesting) {
    NdArray<long long> a = counting({3, 4});
    NdArray<long long> b = counting({3, 4, 5});
    // Several rows break more than one rule, which pins the order of the checks. In {2, 5} with
    // {9, 0} the value 9 exceeds the extent 5 of axis 2 and is reported before the nonexistent
    // axis 5, so each axis and its value are tested together, from left to right.
    const struct {
        const NdArray<long long>* array;
        std::vector<int> axes, values;
        std::string text;
    } cases[] = {
        {&a, {0, 1}, {0}, "Tensor infeasible slice! Vector sizes do not match\n"},
        {&a, {2}, {0}, "Tensor infeasible slice! Index out of bound\n"},
        {&a, {-1}, {0}, "Tensor infeasible slice! Index out of bound\n"},
        {&a, {0}, {3}, "Tensor infeasible slice! Value out of bound\n"},
        {&a, {1}, {-1}, "Tensor infeasible slice! Value out of bound\n"},
        {&b, {2, 5}, {9, 0}, "Tensor infeasible slice! Value out of bound\n"},
        {&b, {1, 1}, {0, 2}, "Tensor infeasible slice! Axis fixed twice\n"},
        {&a, {0, 1, 0}, {0, 0, 0}, "Tensor infeasible slice! Axis fixed twice\n"},
        {&a, {0, 1, 2}, {0}, "Tensor infeasible slice! Vector sizes do not match\n"},
        {&a, {0, 1, 5}, {0, 0, 0}, "Tensor infeasible slice! Index out of bound\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { c.array->slice(c.axes, c.values); }), c.text) << c.text;
}

TEST(NdArray, ToNestedAndAssign) {
    NdArray<long long> a(Grid{{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(a.toNested<2>(), (Grid{{1, 2, 3}, {4, 5, 6}}));
    NdArray<bool> bits(std::vector<std::vector<bool>>{{true, false}, {false, true}});
    EXPECT_EQ(bits.toNested<2>(), (std::vector<std::vector<bool>>{{true, false}, {false, true}}));

    NdArray<double> reals;
    // Shape and strides come from an array of another element type, the elements from the flat
    // vector, which here holds the 2 * 3 = 6 values that shape calls for.
    reals.assign(a, std::vector<double>{0.5, 1.5, 2.5, 3.5, 4.5, 5.5});
    EXPECT_EQ(reals.shape, a.shape);
    EXPECT_EQ(reals.strides, a.strides);
    EXPECT_EQ(reals.toNested<2>(), (std::vector<std::vector<double>>{{0.5, 1.5, 2.5}, {3.5, 4.5, 5.5}}));
}

}  // namespace
