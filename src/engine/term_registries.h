#pragma once

#include <vector>

#include "core/variable_records.h"

namespace Corrobane {
struct Variable;
}

namespace Vekton_Impl {

class Composite;
class EnvObject;
class Term;
class VariableTerm;
class ZorbeVariable;

// The lists through which the environment owns the objects of its model, one
// list per kind; a composite's position in `composites` is its id, and the
// depth and layer lists run parallel to it (listComposite and
// unlistLastComposite keep them so).
struct TermRegistries {
    // Lists composite c with its depth and layer, making room in every list
    // before changing any, and returns its id.
    int listComposite(Composite* c);
    // Takes the composite listed last out of the lists.
    void unlistLastComposite();

    std::vector<Composite*> composites;        // every composite, by id
    std::vector<int> compositeDepths;          // depth of each composite, by id
    std::vector<int> compositeLayers;          // layer of each composite, by id
    std::vector<bool> retiredComposites;       // by id: composites that retire() took out of the graph
    std::vector<Term*> dataTerms;              // constants, mutable data, references
    std::vector<EnvObject*> wrappers;          // handles and structure wrappers
    std::vector<VariableTerm*> variableTerms;  // decision variables in creation order
    std::vector<ZorbeVariable*> searchVariables;       // owned search records, parallel to variableTerms
    // The search records as the local search reads them, kept between solves:
    // freeing them at the end of each solve of a large model cost as much as a step.
    std::vector<Corrobane::Variable*> searchRecords;
    VariableRecords variableRecords{searchVariables};  // main term of a variable -> its record
};

}  // namespace Vekton_Impl
