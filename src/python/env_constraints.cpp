// The constraint methods of `Env`. Each relation has nine forms, (Term, Term)
// and then (Term, s), (s, Term) for s = int64, int32, float64, float32; the
// posting relations (`enforce_leq` ..) carry the keyword names `term_a`,
// `term_b` and `name`, the plain ones (`leq` ..) none. `enforce` is
// registered twice: first with keyword names, later positionally.
#include <array>
#include <string>

#include "python/members.h"
#include "python/scalar_forms.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// One relation in one form: the plain member and the posting member.
template <class L, class R>
struct Relation {
    const char* name;
    Constraint (Env::*make)(const L&, const R&);
    const char* postName;
    void (Env::*post)(const L&, const R&, std::string);
};

// The six relations in registration order, for the form (L, R).
template <class L, class R>
std::array<Relation<L, R>, 6> relations() {
    return {{{"leq", &Env::leq<L, R>, "enforce_leq", &Env::enforce_leq<L, R>},
             {"lt", &Env::lt<L, R>, "enforce_lt", &Env::enforce_lt<L, R>},
             {"geq", &Env::geq<L, R>, "enforce_geq", &Env::enforce_geq<L, R>},
             {"gt", &Env::gt<L, R>, "enforce_gt", &Env::enforce_gt<L, R>},
             {"eq", &Env::eq<L, R>, "enforce_eq", &Env::enforce_eq<L, R>},
             {"neq", &Env::neq<L, R>, "enforce_neq", &Env::enforce_neq<L, R>}}};
}

constexpr std::size_t relationCount = 6;

}  // namespace

void defineEnvPosting(EnvClass& cls) {
    cls.def("enforce", &Env::enforce, py::arg("constraint"), py::arg("name") = "");
    for (std::size_t k = 0; k < relationCount; ++k)
        forEachRelationForm([&](auto l, auto r) {
            const auto relation = relations<typename decltype(l)::type, typename decltype(r)::type>()[k];
            cls.def(relation.postName, relation.post, py::arg("term_a"), py::arg("term_b"), py::arg("name") = "");
        });
}

void defineEnvRelations(EnvClass& cls) {
    cls.def("infeasbility", &Env::infeasbility);
    cls.def("fulfills_all_constraints_posted_so_far", &Env::fulfills_all_constraints_posted_so_far);
    for (std::size_t k = 0; k < relationCount; ++k)
        forEachRelationForm([&](auto l, auto r) {
            const auto relation = relations<typename decltype(l)::type, typename decltype(r)::type>()[k];
            cls.def(relation.name, relation.make);
        });
    cls.def("enforce", &Env::enforce);
}

}  // namespace Vekton
