#include "api/term_operators.h"

#include "api/term_wrapper.h"
#include "core/value.h"

namespace Vekton {
namespace {

using Vekton_Impl::TermWrapper;

// How a symbol builds its term: a two-input Sum or Prod (aggregate type 0 or
// 1), or a binary operator term of the code.
struct SymbolRule {
    bool aggregate;
    int code;
};

// One row per OperatorSymbol, in its order.
constexpr SymbolRule symbolRules[] = {
    {true, 0},    // + : Sum
    {false, 0},   // - : difference
    {true, 1},    // * : Prod
    {false, 1},   // / : quotient
    {false, 4},   // % : modulo
    {false, 6},   // ^ : power
    {false, 11},  // <= : less or equal
    {false, 10},  // < : less
    {false, 13},  // >= : greater or equal
    {false, 12},  // > : greater
    {false, 14},  // == : equal
    {false, 15},  // != : not equal
};

const SymbolRule& ruleOf(OperatorSymbol symbol) { return symbolRules[static_cast<int>(symbol)]; }

DataStructures::Value valueOf(const operators::Number& number) {
    return std::visit([](auto x) { return DataStructures::Value(x, 0); }, number);
}

}  // namespace

namespace operators {

Term apply(OperatorSymbol symbol, const Term& a, const Term& b) {
    TermWrapper* left = a.ref().live();
    TermWrapper* right = b.ref().live();
    if (left == nullptr || right == nullptr) return Term();
    const SymbolRule& rule = ruleOf(symbol);
    return a.wrap(rule.aggregate ? TermWrapper::makeAggregate(rule.code, left, right)
                                 : TermWrapper::makeBinary(rule.code, left, right));
}

Term apply(OperatorSymbol symbol, const Term& a, const Number& b) {
    TermWrapper* left = a.ref().live();
    if (left == nullptr) return Term();
    const SymbolRule& rule = ruleOf(symbol);
    const DataStructures::Value value = valueOf(b);
    return a.wrap(rule.aggregate ? TermWrapper::makeAggregateConstRight(rule.code, left, value)
                                 : TermWrapper::makeBinaryConstRight(rule.code, left, value));
}

Term apply(OperatorSymbol symbol, const Number& a, const Term& b) {
    TermWrapper* right = b.ref().live();
    if (right == nullptr) return Term();
    const SymbolRule& rule = ruleOf(symbol);
    const DataStructures::Value value = valueOf(a);
    return b.wrap(rule.aggregate ? TermWrapper::makeAggregateConstLeft(rule.code, value, right)
                                 : TermWrapper::makeBinaryConstLeft(rule.code, value, right));
}

}  // namespace operators
}  // namespace Vekton
