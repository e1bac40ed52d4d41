/*
 * Builds tensors from flat and nested lists and reads an element back through an index term,
 * checking the stored element kind, the kind of the value read, and the empty result once the
 * environment has ended.
 */
#include <vector>

#include <gtest/gtest.h>

#include "api_support.h"
#include "structures/tensor.h"

namespace {

using DataStructures::Value;
using Vekton::Term;
using Vekton_Impl::TensorWrapper;

class Tensors : public ::testing::Test {
protected:
    ~Tensors() override { env.end(); }
    Vekton::Env env;
};

// Each list element type gives its element kind; the native bool forms
// keep bools, which an index term reads as bools.
TEST_F(Tensors, DataFormsGiveTheirElementKind)
{
    const Term one = env.convert(1LL);
    const struct {
        Vekton::Tensor tensor;
        int kind;
        Value::Kind read;
        double second;
    } cases[] = {
        {env.tensor(std::vector<long long>{4, 5}), TensorWrapper::integerKind, Value::integerKind, 5},
        {env.tensor(std::vector<std::vector<double>>{{0.5, 1.5}}), TensorWrapper::doubleKind, Value::doubleKind, 1.5},
        {env.tensor(std::vector<bool>{false, true}), TensorWrapper::boolKind, Value::boolKind, 1},
        {env.tensor(std::vector<Term>{one, env.convert(2.5)}), TensorWrapper::termKind, Value::doubleKind, 2.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tensor.wrapper()->elementKind(), c.kind);
        // Two dimensions need two indices: the matrix is read at (0, 1) and a vector at (1), so
        // both give the second element.
        const bool matrix = c.tensor.wrapper()->readArray([](const auto& a) { return a.dimensions(); }) == 2;
        const Term read = matrix ? env.index({env.convert(0LL), one}, c.tensor) : env.index({one}, c.tensor);
        // A term tensor reports termKind, but reading it gives the kind of the chosen term's
        // value, here a double.
        EXPECT_EQ(api_test::valueOf(read).kind(), c.read);
        EXPECT_EQ(api_test::valueOf(read).toDouble(), c.second);
    }
}

TEST_F(Tensors, IndexAfterEndIsEmpty)
{
    const Vekton::Tensor tensor = env.tensor(std::vector<long long>{1});
    // The index must exist before end(), because convert raises an error afterwards while index
    // gives an empty term.
    const Term i = env.convert(0LL);
    env.end();
    EXPECT_EQ(env.index({i}, tensor).wrapper(), nullptr);
    EXPECT_EQ(env.index({Term()}, Vekton::Tensor()).wrapper(), nullptr);
}

}  // namespace
