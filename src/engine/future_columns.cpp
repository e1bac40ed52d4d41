#include "engine/future_columns.h"

#include <algorithm>
#include <climits>

#include "core/composite.h"
#include "core/composite_term.h"
#include "core/dependent_list.h"
#include "core/future_values.h"
#include "core/term.h"
#include "engine/env.h"
// The dependents a condition switches are members of its layer's blocks.
#include "structures/condition_rows.h"
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
#include "engine/fast_path_checks.h"
#endif

namespace Vekton_Impl {

using DataStructures::Value;


bool FutureColumns::PlanKey::operator==(const PlanKey& other) const {
    return env == other.env && layer == other.layer && composites == other.composites && loads == other.loads &&
           feeds == other.feeds && columnBytes == other.columnBytes && graphChanges == other.graphChanges;
}

FutureColumns::PlanKey FutureColumns::keyOf(const Env& e, int c) const {
    const auto at = static_cast<std::size_t>(c);
    return PlanKey{&e,
                   c,
                   e.composites.size(),
                   e.loadPairs[at].size(),
                   e.storeFeeds[at].size(),
                   columnBytes,
                   DependentList::graphChanges.load(std::memory_order_relaxed)};
}

bool FutureColumns::plan(Env& e, int c) {
    const PlanKey key = keyOf(e, c);
    if (planKept && key == planFor && refreshPlan(e)) return true;
    planKept = false;
    patternHeld = false;
    if (!planAfresh(e, c)) return false;
    // Moving and switched registrations are read from the graph as the values leave them.
    planKept = linkStates.empty() && switchedOrder.empty();
    planFor = key;
    return true;
}

bool FutureColumns::refreshPlan(Env& e) {
    const auto c = static_cast<std::size_t>(layer);
    if (c < e.layerMessages.size()) {
        for (const std::vector<LayerMessage>& messages : e.layerMessages[c])
            if (!messages.empty()) return false;
    }
    std::size_t data = 0;
    std::size_t steady = 0;
    for (const std::pair<int, int>& load : e.loadPairs[c]) {
        const Term* term = e.dataTerms[static_cast<std::size_t>(load.first)];
        if (term->untold) return false;
        if (e.stochasticStores[static_cast<std::size_t>(load.second)].stochastic) {
            if (data >= members.size() || members[data].term != term || members[data].store != load.second)
                return false;
            ++data;
        } else if (steady >= steadyData.size() || steadyData[steady++] != term) {
            return false;
        }
    }
    if (steady != steadyData.size() || (data < members.size() && members[data].composite == nullptr)) return false;
    // The plan found no move held back, and an environment of layers holds
    // none back since (see Term::settleSmallMove): the terms' values are
    // those their consumers saw.
    for (std::size_t m = data; m < members.size(); ++m) {
        if (m + prefetchAhead < members.size()) __builtin_prefetch(members[m + prefetchAhead].composite);
        if (members[m].composite->hasColumnForm() != members[m].columnar) return false;
    }
    readOutside();
    heardStale = true;
    planFeeds(e);
    carried = 0;
    return true;
}

bool FutureColumns::planAfresh(Env& e, int c) {
    env = &e;
    layer = c;
    members.clear();
    steadyData.clear();
    sources.clear();
    changed.clear();
    memberOfComposite.assign(e.composites.size(), -1);
    memberOfData.clear();
    if (static_cast<std::size_t>(c) < e.layerMessages.size()) {
        for (const std::vector<LayerMessage>& messages : e.layerMessages[static_cast<std::size_t>(c)])
            if (!messages.empty()) return false;
    }
    for (const std::pair<int, int>& load : e.loadPairs[static_cast<std::size_t>(c)]) {
        Term* data = e.dataTerms[static_cast<std::size_t>(load.first)];
        if (data->untold) return false;
        if (e.stochasticStores[static_cast<std::size_t>(load.second)].stochastic) {
            memberOfData.emplace_back(data, static_cast<int>(members.size()));
            members.push_back(Member{data, nullptr, load.second});
        } else {
            memberOfData.emplace_back(data, -1);
            steadyData.push_back(data);
        }
    }
    // A term loaded twice would be told only of the first of two equal loads.
    std::sort(memberOfData.begin(), memberOfData.end());
    for (std::size_t d = 1; d < memberOfData.size(); ++d)
        if (memberOfData[d].first == memberOfData[d - 1].first) return false;
    // Every consumer of a member is a member, and so is every dependent a
    // member condition switches on this layer: the terms the data reach.
    for (std::size_t m = 0; m < members.size(); ++m) {
        const DependentList& consumers = members[m].term->dependents;
        if (consumers) {
            for (int s = consumers.next(0); s != 0; s = consumers.next(s))
                if (!enlist(e, consumers.entry(s).consumer)) return false;
        }
        const ConditionRows* rows = members[m].composite != nullptr ? members[m].composite->switchedRows() : nullptr;
        if (rows == nullptr) continue;
        for (int r = 0; r < rows->size(); ++r) {
            DynamicCompositeTerm* dependent = rows->dependent(r);
            if (dependent->layer == layer && !enlist(e, dependent)) return false;
        }
    }
    if (members.empty()) return false;
    // The composites in the order they were made, as the terms lie in
    // memory and as aggregations list their inputs mostly: the blocks walk
    // the terms and the columns in one direction.
    std::size_t data = 0;
    while (data < members.size() && members[data].composite == nullptr) ++data;
    byId.clear();
    for (std::size_t m = data; m < members.size(); ++m) byId.emplace_back(members[m].composite->id, static_cast<int>(m));
    std::sort(byId.begin(), byId.end());
    sortedMembers.assign(members.begin(), members.begin() + static_cast<long>(data));
    for (const std::pair<int, int>& composite : byId) {
        memberOfComposite[static_cast<std::size_t>(composite.first)] = static_cast<int>(sortedMembers.size());
        sortedMembers.push_back(members[static_cast<std::size_t>(composite.second)]);
    }
    members.swap(sortedMembers);
    // A member read by several folds of doubles gives its own: taken once a
    // block, they spare each fold the kinds of its values. Read by one fold,
    // the doubles would only add to the bytes a block moves.
    realsAt.assign(members.size(), 0);
    for (const Member& member : members) {
        if (member.composite == nullptr || !member.composite->foldsColumns()) continue;
        for (const Term* input : member.composite->inputs) {
            const int from = input != nullptr ? memberOf(input) : -1;
            if (from >= 0) ++realsAt[static_cast<std::size_t>(from)];
        }
    }
    std::size_t folded = 0;
    for (int& at : realsAt) at = at >= foldsSharing ? static_cast<int>(folded++) : -1;
    const std::size_t bytesPerFuture = members.size() * sizeof(Value) + folded * sizeof(double);
    const auto fit = static_cast<long>(columnBytes / bytesPerFuture) - 1;
    blockWidth = std::max(narrowest, std::min(widest, fit));
    values.assign(members.size() * static_cast<std::size_t>(blockWidth + 1), Value());
    reals.assign(folded * static_cast<std::size_t>(blockWidth), 0.0);
    forms.assign(members.size(), ColumnForms{0, 0, 0});
    states.assign(members.size() * static_cast<std::size_t>(blockWidth), 0);
    scheduledIn.assign(members.size(), 0);
    replays = 0;
    poppedIn.assign(members.size(), 0);
    replayedFutures = 0;
    replayHeap.reserve(members.size());
    // Futures whose replays differ in a few steps replay without a sift: up
    // to 64 branches of runs, 2^20 steps in all.
    replayHeap.keepBranches(std::min<std::size_t>(64, (std::size_t{1} << 20) / (2 * members.size() + 1)));
    heardStale = true;
    memberDepths.assign(members.size(), -1);
    for (std::size_t m = 0; m < members.size(); ++m)
        if (members[m].composite != nullptr)
            memberDepths[m] = e.compositeDepths[static_cast<std::size_t>(members[m].composite->id)];
    // A kept replay pops as the heap would while the members pushed have the depths they had.
    if (keptByLayer.size() <= static_cast<std::size_t>(c)) keptByLayer.resize(static_cast<std::size_t>(c) + 1);
    kept = &keptByLayer[static_cast<std::size_t>(c)];
    if (memberDepths != kept->depths) {
        keptStepsAll -= kept->steps.size();
        *kept = KeptReplays{};
        kept->depths = memberDepths;
    }
    const auto futures = static_cast<std::size_t>(blockWidth);
    changes.assign(futures, ColumnChanges{nullptr, 0});
    counts.assign(futures, 0);
    inputsOffPattern.assign(futures, 0);
    lastMoved.assign(futures, -1);
    futureOffPattern.assign(futures, 0);
    replayedAt.assign(futures, -1);
    // The doubles of inputs outside the members that a fold reads: reserved
    // whole, so that the sources' pointers into them stay valid.
    std::size_t foldedInputs = 0;
    for (const Member& m : members)
        if (m.composite != nullptr && m.composite->foldsColumns()) foldedInputs += m.composite->inputs.size();
    outsideInputs.clear();
    outsideReals.assign(foldedInputs, 0.0);
    outsideForms.assign(foldedInputs, ColumnForms{0, 0, 0});
    order.clear();
    sourceMembers.clear();
    sourceTellers.clear();
    carried = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        Member& member = members[m];
        if (member.composite == nullptr) continue;
        order.push_back(static_cast<int>(m));
        member.sourcesAt = static_cast<int>(sources.size());
        member.inputCount = static_cast<int>(member.composite->inputs.size());
        for (std::size_t i = 0; i < member.composite->inputs.size(); ++i) {
            const Term* input = member.composite->inputs[i];
            if (input == nullptr) return false;
            const int from = memberOf(input);
            sourceMembers.push_back(from);
            // A collection is registered with its active inputs alone.
            sourceTellers.push_back(member.composite->dependentSlots[i] != 0 ? from : -1);
            if (from >= 0) {
                const bool given = realsAt[static_cast<std::size_t>(from)] >= 0;
                sources.push_back(ColumnSource{column(from), 1, given ? realsOf(from) : nullptr,
                                               given ? &forms[static_cast<std::size_t>(from)] : nullptr});
            } else {
                // An input outside the members keeps its value while the
                // layer's futures run. Without a held-back move, the value
                // last seen is the current one.
                if (input->untold) return false;
                if (member.composite->foldsColumns()) {
                    const std::size_t o = outsideInputs.size();
                    outsideInputs.push_back(input);
                    sources.push_back(ColumnSource{&input->current, 0, &outsideReals[o], &outsideForms[o]});
                } else {
                    sources.push_back(ColumnSource{&input->current, 0});
                }
            }
        }
    }
    // The replays of a condition's futures follow no moving registrations.
    const bool switches = std::any_of(members.begin(), members.end(), [](const Member& member) {
        return member.composite != nullptr && member.composite->switchedRows() != nullptr;
    });
    const bool movingLinks =
            std::any_of(members.begin(), members.end(), [](const Member& member) { return member.movingLinks != 0; });
    if (switches && movingLinks) return false;
    if (!planLinks() || !orderMembers()) return false;
    markSwitched();
    foldQuietAt.clear();
    if (!switchedOrder.empty()) planTells();
    readOutside();
    planFeeds(e);
    return true;
}

void FutureColumns::readOutside() {
    for (std::size_t o = 0; o < outsideInputs.size(); ++o) {
        // The terms lie apart in memory: the next ones are fetched while this one is read.
        if (o + prefetchValuesAhead < outsideInputs.size())
            __builtin_prefetch(&outsideInputs[o + prefetchValuesAhead]->current);
        const ColumnForms one = formsOf(outsideInputs[o]->current, 1, outsideReals[o]);
        // Every future alike: each mask all bits or none.
        outsideForms[o] = ColumnForms{0u - one.doubles, 0u - one.awayFromZero, 0u - one.undefined};
    }
}

void FutureColumns::planFeeds(const Env& e) {
    feeds.clear();
    feedTerms.clear();
    for (const std::pair<Term*, int>& feed : e.storeFeeds[static_cast<std::size_t>(layer)]) {
        feeds.emplace_back(feed.second, memberOf(feed.first));
        feedTerms.push_back(feed.first);
    }
}

bool FutureColumns::enlist(Env& e, Composite* consumer) {
    const auto id = static_cast<std::size_t>(consumer->id);
    if (consumer->env != &e || id >= memberOfComposite.size()) return false;
    if (memberOfComposite[id] >= 0) return true;
    if (e.compositeLayers[id] != layer || consumer->untold) return false;
    const bool columnar = consumer->hasColumnForm();
    if (!columnar && !consumer->keepsItsLinks() && consumer->switchedRows() == nullptr) return false;
    memberOfComposite[id] = static_cast<int>(members.size());
    members.push_back(Member{consumer, consumer});
    members.back().columnar = columnar;
    members.back().movingLinks = consumer->movingLinks();
    return true;
}

void FutureColumns::markSwitched() {
    switchedOrder.clear();
    switchedById.assign(memberOfComposite.size(), 0);
    // Without a condition among the members no member is switched (and
    // `order` may hold follows of moving registrations).
    bool conditions = false;
    for (const Member& member : members)
        conditions = conditions || (member.composite != nullptr && member.composite->switchedRows() != nullptr);
    if (!conditions) return;
    for (int m : order) {
        Member& member = members[static_cast<std::size_t>(m)];
        const Composite& composite = *member.composite;
        const auto inputCount = static_cast<int>(composite.inputs.size());
        const bool ruled = member.switched || composite.switchedRows() != nullptr;
        bool inputSwitched = false;
        for (int i = 0; i < inputCount && !inputSwitched; ++i) {
            const int from = sourceMembers[static_cast<std::size_t>(member.sourcesAt + i)];
            inputSwitched = from >= 0 && members[static_cast<std::size_t>(from)].switched;
        }
        if (!ruled && !inputSwitched && !((!member.columnar || composite.readsChangeOrder(2)) && inputsTie(m)))
            continue;
        member.switched = true;
        member.fromColumns = composite.updatesFromColumns();
        member.fullByColumn = !ruled && !inputSwitched && member.columnar && member.fromColumns && member.linksAt < 0;
        switchedOrder.push_back(m);
        switchedById[static_cast<std::size_t>(composite.id)] = 1;
        // The dependents a condition switches lie above it: marked now, they come later in depth order.
        if (const ConditionRows* rows = composite.switchedRows()) {
            for (int r = 0; r < rows->size(); ++r) {
                const int d = memberOf(rows->dependent(r));
                if (d >= 0) members[static_cast<std::size_t>(d)].switched = true;
            }
        }
    }
}

bool FutureColumns::inputsTie(int m) {
    const Member& member = members[static_cast<std::size_t>(m)];
    const auto inputCount = static_cast<int>(member.composite->inputs.size());
    depthsOfInputs.clear();
    for (int i = 0; i < inputCount; ++i) {
        const int from = telling(member, i);
        const Composite* input = from >= 0 ? members[static_cast<std::size_t>(from)].composite : nullptr;
        if (input != nullptr)
            depthsOfInputs.emplace_back(env->compositeDepths[static_cast<std::size_t>(input->id)], from);
    }
    std::sort(depthsOfInputs.begin(), depthsOfInputs.end());
    for (std::size_t i = 1; i < depthsOfInputs.size(); ++i) {
        const std::pair<int, int>& before = depthsOfInputs[i - 1];
        if (depthsOfInputs[i].first == before.first && depthsOfInputs[i].second != before.second) return true;
    }
    return false;
}

int FutureColumns::telling(const Member& member, int i) const {
    return sourceTellers[static_cast<std::size_t>(member.sourcesAt + i)];
}

bool FutureColumns::planLinks() {
    relinking = false;
    followers.clear();
    linkedAs.clear();
    linkedAsAt.clear();
    linkStates.clear();
    linkedMembers.clear();
    const bool anyMoving =
            std::any_of(members.begin(), members.end(), [](const Member& member) { return member.movingLinks != 0; });
    if (!anyMoving) return true;
    // (member, registration) of each moving registration with a member, in order of consumer and input.
    std::vector<std::pair<int, Link>> linkedFrom;
    // Each moving registration: (the term it goes to, (the member's depth, the member)).
    std::vector<std::pair<const Term*, std::pair<int, int>>> moving;
    const std::vector<int>& depths = env->compositeDepths;
    std::size_t linked = 0;
    std::size_t joinRoom = 0;
    linkJoinsAt.assign(members.size(), -1);
    for (std::size_t m = 0; m < members.size(); ++m) {
        Member& member = members[m];
        if (member.movingLinks == 0) continue;
        const int inputCount = static_cast<int>(member.composite->inputs.size());
        if (static_cast<std::size_t>(inputCount) > linkedInputs) return false;
        member.linksAt = static_cast<int>(linked * static_cast<std::size_t>(blockWidth + 1));
        ++linked;
        linkJoinsAt[m] = static_cast<int>(joinRoom);
        joinRoom += linkedInputs - static_cast<std::size_t>(__builtin_clz(member.movingLinks));
        const int depth = depths[static_cast<std::size_t>(member.composite->id)];
        bool follows = false;
        int shallowest = INT_MAX;
        for (int i = 0; i < inputCount; ++i) {
            const int from = sourceMembers[static_cast<std::size_t>(member.sourcesAt + i)];
            const Term* input = member.composite->inputs[i];
            if ((member.movingLinks & (1u << i)) == 0) {
                follows = follows || from >= 0;
                continue;
            }
            if (input->dependents) moving.push_back({input, {depth, static_cast<int>(m)}});
            if (from < 0) continue;
            linkedFrom.push_back({from, Link{static_cast<int>(m), i, depth, member.linksAt}});
            const Composite* source = members[static_cast<std::size_t>(from)].composite;
            shallowest = std::min(shallowest, source == nullptr ? -1 : depths[static_cast<std::size_t>(source->id)]);
        }
        relinking = relinking || follows;
        if (!follows) continue;
        // The registrations are those the inputs give now, so that each
        // future's follow from the values of the one before.
        held.clear();
        for (const Term* input : member.composite->inputs) held.push_back(ColumnSource{&input->current, 0});
        const unsigned links = member.composite->links();
        if (member.composite->linksAfter(ColumnInputs(held.data(), 0), links) != links) return false;
        followers.emplace_back(shallowest, static_cast<int>(m));
        member.followed = true;
    }
    // Registrations that join one list in one future take their places in
    // the order of their members' evaluations: by depth, and at one depth
    // in an order the block does not follow.
    std::sort(moving.begin(), moving.end());
    for (std::size_t r = 1; r < moving.size(); ++r)
        if (moving[r].first == moving[r - 1].first && moving[r].second.first == moving[r - 1].second.first &&
            moving[r].second.second != moving[r - 1].second.second)
            return false;
    for (const Member& member : members) {
        if (member.linksAt < 0) continue;
        // Their changes carry no order.
        const int inputCount = static_cast<int>(member.composite->inputs.size());
        for (int count = 2; count <= inputCount; ++count)
            if (readsOrder(member, count)) return false;
    }
    // Member by member, each in the order found.
    std::stable_sort(linkedFrom.begin(), linkedFrom.end(),
                     [](const std::pair<int, Link>& a, const std::pair<int, Link>& b) { return a.first < b.first; });
    linkedAsAt.assign(members.size() + 1, 0);
    for (const std::pair<int, Link>& link : linkedFrom) {
        ++linkedAsAt[static_cast<std::size_t>(link.first) + 1];
        linkedAs.push_back(link.second);
    }
    int mostLinked = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        mostLinked = std::max(mostLinked, linkedAsAt[m + 1]);
        linkedAsAt[m + 1] += linkedAsAt[m];
    }
    remadeNow.reserve(static_cast<std::size_t>(mostLinked));
    linkStates.assign(linked * static_cast<std::size_t>(blockWidth + 1), LinkState{0, 0});
    linksMade.assign(static_cast<std::size_t>(blockWidth + 1), 0);
    for (std::size_t m = 0; m < members.size(); ++m)
        if (members[m].linksAt >= 0) linkedMembers.push_back(static_cast<int>(m));
    std::stable_sort(linkedMembers.begin(), linkedMembers.end(), [&](int a, int b) {
        return depths[static_cast<std::size_t>(members[static_cast<std::size_t>(a)].composite->id)] <
               depths[static_cast<std::size_t>(members[static_cast<std::size_t>(b)].composite->id)];
    });
    joins.reserve(linked);
    linkJoins.assign(joinRoom, -1);
    return true;
}

bool FutureColumns::orderMembers() {
    // A composite is deeper than its inputs: by depth, each reads columns
    // already filled. A term pushed or not by a moving registration
    // reorders the later pops of shallower terms at equal depths, so an
    // update whose order a replay may read comes after the registrations
    // that move with terms shallower than it, of members as deep or deeper,
    // are followed: they are known in each future by then. Each composite
    // member takes a level, past its depth and its inputs' levels, and each
    // follow of registrations one past the inputs it reads; an update that
    // may read its order lies past the follows that reach its depth and past
    // every shallower member, which its replays pop. No such levels (a
    // cycle) keep the layer off the blocks.
    const std::vector<int>& depths = env->compositeDepths;
    auto depthOf = [&](int m) {
        return depths[static_cast<std::size_t>(members[static_cast<std::size_t>(m)].composite->id)];
    };
    byDepth.clear();
    for (int m : order) byDepth.emplace_back(depthOf(m), m);
    std::sort(byDepth.begin(), byDepth.end());
    for (std::size_t o = 0; o < order.size(); ++o) order[o] = byDepth[o].second;
    if (followers.empty()) return true;
    levels.assign(members.size(), -1);
    linkLevels.assign(members.size(), -1);
    for (int m : order) levels[static_cast<std::size_t>(m)] = depthOf(m);
    int deepest = 0;
    for (int m : order) deepest = std::max(deepest, depthOf(m));
    // By depth: the highest level of a follow that reaches it.
    std::vector<int> covered(static_cast<std::size_t>(deepest) + 1);
    auto mayReadOrder = [this](const Member& member) {
        const int inputCount = static_cast<int>(member.composite->inputs.size());
        for (int count = 2; count <= inputCount; ++count)
            if (readsOrder(member, count)) return true;
        return false;
    };
    bool changed = true;
    for (int sweep = 0; changed; ++sweep) {
        if (sweep > 16) return false;
        changed = false;
        std::fill(covered.begin(), covered.end(), -1);
        for (const std::pair<int, int>& follower : followers) {
            const int level = linkLevels[static_cast<std::size_t>(follower.second)];
            // A follow none of whose moving inputs is a member is taken to reach every depth.
            const int from = follower.first == INT_MAX ? 0 : std::max(follower.first + 1, 0);
            for (int d = from; d <= depthOf(follower.second); ++d)
                covered[static_cast<std::size_t>(d)] = std::max(covered[static_cast<std::size_t>(d)], level);
        }
        int shallower = -1;  // the highest level of the members shallower than the current one
        int reached = -1;
        int atDepth = -1;
        for (int m : order) {
            if (depthOf(m) != atDepth) {
                shallower = std::max(shallower, reached);
                atDepth = depthOf(m);
            }
            const Member& member = members[static_cast<std::size_t>(m)];
            int level = depthOf(m);
            int linkLevel = -1;
            const int inputCount = static_cast<int>(member.composite->inputs.size());
            for (int i = 0; i < inputCount; ++i) {
                const int from = sourceMembers[static_cast<std::size_t>(member.sourcesAt + i)];
                if (from < 0) continue;
                level = std::max(level, levels[static_cast<std::size_t>(from)] + 1);
                if (!linkMoves(member.movingLinks, i))
                    linkLevel = std::max(linkLevel, levels[static_cast<std::size_t>(from)] + 1);
            }
            if (member.linksAt >= 0) level = std::max(level, linkLevel + 1);
            if (mayReadOrder(member))
                level = std::max({level, covered[static_cast<std::size_t>(depthOf(m))] + 1, shallower + 1});
            const bool linkMoved = member.linksAt >= 0 && linkLevel != linkLevels[static_cast<std::size_t>(m)];
            if (level != levels[static_cast<std::size_t>(m)] || linkMoved) {
                levels[static_cast<std::size_t>(m)] = level;
                if (member.linksAt >= 0) linkLevels[static_cast<std::size_t>(m)] = linkLevel;
                changed = true;
            }
            reached = std::max(reached, level);
        }
    }
    // The follows of registrations, then the evaluations, by level.
    for (const std::pair<int, int>& follower : followers) order.push_back(~follower.second);
    auto levelOf = [this](int entry) {
        return entry < 0 ? linkLevels[static_cast<std::size_t>(~entry)] : levels[static_cast<std::size_t>(entry)];
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return levelOf(a) < levelOf(b); });
    return true;
}

int FutureColumns::memberOf(const Term* term) const {
    const auto data = std::lower_bound(memberOfData.begin(), memberOfData.end(), std::make_pair(term, INT_MIN));
    if (data != memberOfData.end() && data->first == term) return data->second;
    const auto* composite = dynamic_cast<const Composite*>(term);
    if (composite == nullptr || composite->env != env || composite->id < 0 ||
        static_cast<std::size_t>(composite->id) >= memberOfComposite.size())
        return -1;
    return memberOfComposite[static_cast<std::size_t>(composite->id)];
}

void FutureColumns::beginPattern() {
    patternFit = true;
    patternHeld = false;
    // The recorded future's evaluations may move registrations.
    heardStale = true;
    changed.clear();
    for (Member& m : members) {
        m.evaluated = m.composite == nullptr;
        m.changedCount = 0;
    }
}

void FutureColumns::noteEvaluation(const Composite& composite) {
    const auto id = static_cast<std::size_t>(composite.id);
    const int m = id < memberOfComposite.size() ? memberOfComposite[id] : -1;
    if (m < 0 || members[static_cast<std::size_t>(m)].evaluated ||
        (composite.changedInputs.empty() && !members[static_cast<std::size_t>(m)].switched)) {
        patternFit = false;
        return;
    }
    Member& member = members[static_cast<std::size_t>(m)];
    member.evaluated = true;
    member.changedAt = static_cast<int>(changed.size());
    member.changedCount = static_cast<int>(composite.changedInputs.size());
    changed.insert(changed.end(), composite.changedInputs.begin(), composite.changedInputs.end());
    // A switched member, which each future's replayed propagation evaluates,
    // may have no change noted: a mark of its own keeps its telling apart
    // from the last noted member's.
    if (member.switched) changed.push_back(-1);
}

bool FutureColumns::endPattern() {
    for (Member& m : members) {
        if (m.term->untold) patternFit = false;
        m.moves = m.evaluated && Term::passesOn(m.term->current, m.term->previous);
    }
    patternHeld = patternFit;
    return patternFit;
}

long FutureColumns::evaluateBlock(Env& e, int first, int end) {
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    // The check runs the futures from the heap first, which moves the
    // registrations a block follows: a block holding them goes unchecked.
    if (blocks % FastPathChecks::every == 0 && linkStates.empty()) return checkedBlock(e, first, end);
#endif
    const long width = std::min<long>(blockWidth, end - first);
    // Registrations that move push the futures' terms otherwise than the pattern did.
    std::fill(futureOffPattern.begin(), futureOffPattern.begin() + width, relinking ? 1 : 0);
    offPatternMembers = 0;
    // A member whose registrations stay keeps those it has; the others
    // follow theirs when evaluated. The terms' registrations are settled when
    // the run ends: until then each block starts from those the block before left.
    blockFirst = first;
    for (int m : linkedMembers) {
        LinkState* states = linksOf(m);
        const Member& member = members[static_cast<std::size_t>(m)];
        const LinkState start = carried > 0 ? states[carried] : LinkState{member.composite->links(), 0};
        // A follow fills the futures' entries itself.
        std::fill(states, states + (member.followed ? 1 : width + 1), start);
    }
    // The switched members this block evaluates by their columns tell from
    // them in its replays; the next block decides afresh, even after a failure.
    struct Restoring {
        FutureColumns& block;
        ~Restoring() {
            for (int m : block.switchedOrder) block.unsetColumnThisBlock(m);
        }
    } restoring{*this};
    // Each column starts from the value its member ended the block before
    // with; the first block of a run, from the value its term holds.
    auto start = [this](int m) {
        Member& member = members[static_cast<std::size_t>(m)];
        Value* col = column(m);
        if (carried > 0) {
            col[-1] = col[carried - 1];
        } else {
            col[-1] = member.term->current;
            member.evaluatedInRun = false;
        }
        return col;
    };
    for (std::size_t m = 0; m < members.size() && members[m].composite == nullptr; ++m) {
        Value* col = start(static_cast<int>(m));
        const std::vector<Value>& store = e.stochasticStores[static_cast<std::size_t>(members[m].store)].values;
        for (long k = 0; k < width; ++k)
            col[k] = store[static_cast<std::size_t>(e.futureAt(first + static_cast<int>(k)))];
        noteMoves(static_cast<int>(m), width, true);
    }
    for (std::size_t o = 0; o < order.size(); ++o) {
        // The terms lie apart in memory: the next ones are fetched while this one is evaluated.
        if (o + prefetchAhead < order.size() && order[o + prefetchAhead] >= 0) {
            const auto next = static_cast<std::size_t>(order[o + prefetchAhead]);
            const char* ahead = reinterpret_cast<const char*>(members[next].term);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const int m = order[o];
        if (m < 0) {
            followLinks(~m, width);
            continue;
        }
        Member& member = members[static_cast<std::size_t>(m)];
        if (member.switched && !fullThroughout(m, width)) continue;
        Value* col = start(m);
        if (!member.columnThisBlock) gatherChanges(m, width);
        if (member.columnar)
            member.composite->evaluateColumn(&sources[static_cast<std::size_t>(member.sourcesAt)], changes.data(),
                                             col, width);
        else
            evaluateAlone(e, m, first, width);
        noteMoves(m, width, false);
    }
    if (!switchedOrder.empty()) {
        evaluateSwitched(e, first, width);
        // A condition's switches register its dependents and free them.
        heardStale = true;
    }
    const bool runEnds = first + width == end;
    commit(e, first, width, runEnds);
    carried = runEnds ? 0 : width;
    return width;
}

bool FutureColumns::fullThroughout(int m, long width) {
    Member& member = members[static_cast<std::size_t>(m)];
    if (!member.fullByColumn || member.feedsSwitched) return false;
    gatherChanges(m, width);
    if (!member.composite->manyChangedThroughout(changes.data(), width)) return false;
    member.columnThisBlock = true;
    // Its term's own state is what the column form leaves: the run's end settles it from the column.
    Replayed& replay = replayed[static_cast<std::size_t>(m)];
    replay.role = passing;
    return true;
}

void FutureColumns::unsetColumnThisBlock(int m) {
    Member& member = members[static_cast<std::size_t>(m)];
    if (!member.columnThisBlock) return;
    member.columnThisBlock = false;
    replayed[static_cast<std::size_t>(m)].role = fromTheColumns;
}

void FutureColumns::gatherChanges(int m, long width) {
    const Member& member = members[static_cast<std::size_t>(m)];
    if (member.linksAt >= 0) {
        hearLinks(m, width);
        return;
    }
    const ColumnChanges asRecorded{changed.data() + member.changedAt, member.changedCount};
    const int inputCount = member.inputCount;
    // While no member is off the pattern in this block, none of the inputs is.
    bool regular = true;
    for (int i = 0; i < inputCount && regular && offPatternMembers > 0; ++i) {
        const int from = telling(member, i);
        regular = from < 0 || !members[static_cast<std::size_t>(from)].offPattern;
    }
    if (regular) {
        // Every input moves as in the pattern, in every future.
        const ColumnChanges each = member.evaluated ? asRecorded : ColumnChanges{nullptr, 0};
        if (!readsOrder(member, each.count)) {
            std::fill(changes.begin(), changes.begin() + width, each);
            return;
        }
        std::fill(counts.begin(), counts.begin() + width, each.count);
        std::fill(inputsOffPattern.begin(), inputsOffPattern.begin() + width, 0);
    } else {
        std::fill(counts.begin(), counts.begin() + width, 0);
        std::fill(inputsOffPattern.begin(), inputsOffPattern.begin() + width, 0);
        for (int i = 0; i < inputCount; ++i) {
            const int from = telling(member, i);
            if (from < 0) continue;
            const unsigned char* moves = stateOf(from);
            const int inPattern = members[static_cast<std::size_t>(from)].moves ? 1 : 0;
            for (long k = 0; k < width; ++k) {
                const auto f = static_cast<std::size_t>(k);
                const int moved = moves[k] & movedBit;
                counts[f] += moved;
                inputsOffPattern[f] += moved ^ inPattern;
                lastMoved[f] = moved != 0 ? i : lastMoved[f];
            }
        }
    }
    ordered.clear();
    bool replayed = false;
    for (long k = 0; k < width; ++k) {
        const auto f = static_cast<std::size_t>(k);
        const int count = counts[f];
        replayedAt[f] = -1;
        // Below an update that reads the order, some term moved otherwise
        // than in the pattern: the propagation popped in another order.
        if (count == 0) {
            changes[f] = ColumnChanges{nullptr, 0};
        } else if (futureOffPattern[f] != 0 && readsOrder(member, count)) {
            replayedAt[f] = replayOrder(m, k);
            replayed = true;
        } else if (inputsOffPattern[f] == 0) {
            changes[f] = asRecorded;
        } else if (count == 1) {
            changes[f] = ColumnChanges{&lastMoved[f], 1};
        } else {
            changes[f] = ColumnChanges{nullptr, count};
        }
    }
    // The lists replayed lie in `ordered` only now that it has stopped growing.
    for (long k = 0; k < width && replayed; ++k) {
        const auto f = static_cast<std::size_t>(k);
        if (replayedAt[f] >= 0) changes[f] = ColumnChanges{ordered.data() + replayedAt[f], counts[f]};
    }
}

void FutureColumns::followLinks(int m, long width) {
    const Member& member = members[static_cast<std::size_t>(m)];
    const ColumnSource* in = &sources[static_cast<std::size_t>(member.sourcesAt)];
    LinkState* states = linksOf(m);
    // An evaluation in future k leaves the registrations its inputs there
    // give; a future without one leaves those of the inputs unmoved.
    unsigned* made = linksMade.data();
    made[0] = states[0].made;
    member.composite->linksAcross(in, made, width);
    for (long k = 0; k < width; ++k)
        states[k + 1] = LinkState{made[k + 1], states[k].remade | (made[k + 1] & ~made[k])};
}

void FutureColumns::hearLinks(int m, long width) {
    const Member& member = members[static_cast<std::size_t>(m)];
    const int inputCount = static_cast<int>(member.composite->inputs.size());
    const int* from = &sourceMembers[static_cast<std::size_t>(member.sourcesAt)];
    const LinkState* states = linksOf(m);
    int* heardIn = counts.data();
    int* last = lastMoved.data();
    std::fill(heardIn, heardIn + width, 0);
    // Input by input, each future without a branch.
    for (int i = 0; i < inputCount; ++i) {
        if (from[i] < 0) continue;
        const unsigned char* moves = stateOf(from[i]);
        for (long k = 0; k < width; ++k) {
            const int heard = static_cast<int>(((states[k].made >> i) & 1u) & ((moves[k] & movedBit) != 0 ? 1u : 0u));
            heardIn[k] += heard;
            last[k] = heard != 0 ? i : last[k];
        }
    }
    for (long k = 0; k < width; ++k)
        changes[static_cast<std::size_t>(k)] = ColumnChanges{heardIn[k] == 1 ? &last[k] : nullptr, heardIn[k]};
}

long FutureColumns::lastJoin(int m, long k, unsigned inputs) {
    const LinkState* states = linksOf(m);
    for (long j = k - 1; j >= 0; --j)
        if ((states[j + 1].made & ~states[j].made & inputs) != 0) return blockFirst + j;
    // Joined in a block before this one: the latest of those joins.
    const long* joined = joinsOf(m);
    long last = -1;
    for (unsigned bits = inputs & states[0].remade; bits != 0; bits &= bits - 1)
        last = std::max(last, joined[__builtin_ctz(bits)]);
    return last >= 0 ? last : blockFirst;
}

void FutureColumns::noteJoins(long width) {
    for (int m : linkedMembers) {
        const LinkState* states = linksOf(m);
        long* joined = joinsOf(m);
        unsigned open = members[static_cast<std::size_t>(m)].movingLinks;
        for (long j = width - 1; j >= 0 && open != 0; --j) {
            const unsigned rose = states[j + 1].made & ~states[j].made & open;
            for (unsigned bits = rose; bits != 0; bits &= bits - 1) joined[__builtin_ctz(bits)] = blockFirst + j;
            open &= ~rose;
        }
    }
}

template <class Notify>
void FutureColumns::notifyRemade(int d, long k, Notify notify) {
    const Link* begin = linkedAs.data() + linkedAsAt[static_cast<std::size_t>(d)];
    const Link* end = linkedAs.data() + linkedAsAt[static_cast<std::size_t>(d) + 1];
    auto remade = [&](const Link& link) {
        const LinkState& state = linkStates[static_cast<std::size_t>(link.states + k)];
        return (state.made & state.remade & (1u << link.input)) != 0;
    };
    // Remade in the run before future k: the newest registrations, the
    // last made first. One alone needs no order.
    const Link* first = nullptr;
    bool several = false;
    for (const Link* link = begin; link != end && !several; ++link) {
        if (!remade(*link)) continue;
        several = first != nullptr;
        first = first == nullptr ? link : first;
    }
    if (!several) {
        if (first != nullptr) notify(first->member, first->input, first->depth);
        return;
    }
    // Joins of one future come in the order of their members' depths.
    remadeNow.clear();
    for (const Link* link = begin; link != end; ++link)
        if (remade(*link))
            remadeNow.emplace_back(lastJoin(link->member, k, 1u << link->input) * (static_cast<long>(INT_MAX) + 1) +
                                           link->depth,
                                   static_cast<int>(link - linkedAs.data()));
    std::sort(remadeNow.begin(), remadeNow.end(),
              [](const std::pair<long, int>& a, const std::pair<long, int>& b) { return a.first > b.first; });
    for (const std::pair<long, int>& r : remadeNow) {
        const Link& link = linkedAs[static_cast<std::size_t>(r.second)];
        notify(link.member, link.input, link.depth);
    }
}

bool FutureColumns::readsOrder(const Member& member, int count) {
    return count >= 2 && (!member.columnar || member.composite->readsChangeOrder(count));
}

void FutureColumns::evaluateAlone(Env& e, int m, int first, long width) {
    Composite* composite = members[static_cast<std::size_t>(m)].composite;
    Value* out = column(m);
    const int inputCount = static_cast<int>(composite->inputs.size());
    const int* from = &sourceMembers[static_cast<std::size_t>(members[static_cast<std::size_t>(m)].sourcesAt)];
    // Its telling reaches no consumer: they read its column. The layers hold
    // no moves back and keep no traces, so no other hook is set meanwhile.
    struct Muting {
        Env& e;
        TellingHook* before;
        ~Muting() { e.tellingHook = before; }
    } muting{e, e.tellingHook};
    e.tellingHook = this;
    for (long k = 0; k < width; ++k) {
        const ColumnChanges given = changes[static_cast<std::size_t>(k)];
        if (given.count == 0) {
            out[k] = out[k - 1];
            continue;
        }
        // Each moving input holds its value of this future, and the value
        // before its last evaluation as previous.
        for (int i = 0; i < inputCount; ++i) {
            if (from[i] < 0) continue;
            Term* input = composite->inputs[i];
            const Value* values = column(from[i]);
            input->current = values[k];
            if ((stateOf(from[i])[k] & evaluatedBit) != 0) input->previous = values[k - 1];
        }
        e.currentFuture = e.futureAt(first + static_cast<int>(k));
        for (int c = 0; c < given.count; ++c) composite->inputChanged(given.list[c]);
        e.drainScheduled();
        out[k] = composite->current;
    }
}

void FutureColumns::listHeard() {
    // Each member's part has room for every moving registration that may join its list.
    heardAt.resize(members.size() + 1);
    heardCount.resize(members.size());
    int room = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        heardAt[m] = room;
        const DependentList& consumers = members[m].term->dependents;
        room += (consumers ? consumers.count : 0) + (linkedAsAt.empty() ? 0 : linkedAsAt[m + 1] - linkedAsAt[m]);
    }
    heardAt[members.size()] = room;
    heard.resize(static_cast<std::size_t>(room));
    heardStale = false;
    for (std::size_t m = 0; m < members.size(); ++m) relistHeard(static_cast<int>(m));
}

bool FutureColumns::relistHeard(int m) {
    const auto at = static_cast<std::size_t>(m);
    Heard* slot = heard.data() + heardAt[at];
    const Heard* end = heard.data() + heardAt[at + 1];
    int count = 0;
    const DependentList& consumers = members[at].term->dependents;
    for (int s = consumers ? consumers.next(0) : 0; s != 0; s = consumers.next(s), ++count, ++slot) {
        if (slot == end) return false;
        const Registration& r = consumers.entry(s);
        const int c = memberOfComposite[static_cast<std::size_t>(r.consumer->id)];
        const Member& consumer = members[static_cast<std::size_t>(c)];
        const bool moving = linkMoves(consumer.movingLinks, r.inputIndex);
        *slot = Heard{c, r.inputIndex, memberDepths[static_cast<std::size_t>(c)], moving ? consumer.linksAt : -1};
    }
    heardCount[at] = count;
    return true;
}

void FutureColumns::beginReplay() {
    if (++replays == 0) {
        std::fill(scheduledIn.begin(), scheduledIn.end(), 0);
        replays = 1;
    }
}

template <class Push>
void FutureColumns::tellReplayed(int d, int m, long k, Push& push) {
    // What one notification does: list the change, schedule the consumer once.
    auto notify = [&](int c, int inputIndex, int depth) {
        if (c == m) ordered.push_back(inputIndex);
        unsigned& scheduled = scheduledIn[static_cast<std::size_t>(c)];
        if (scheduled == replays) return;
        scheduled = replays;
        push(c, depth);
    };
    // Whether a registration is made in future k as the lists hold it (else it is absent or the newest).
    auto listed = [&](const Heard& h) {
        if (h.links < 0) return true;
        const LinkState& state = linkStates[static_cast<std::size_t>(h.links + k)];
        return (state.made & ~state.remade & (1u << h.input)) != 0;
    };
    // Its consumers, newest registration first.
    const auto teller = static_cast<std::size_t>(d);
    if (!linkedAsAt.empty() && linkedAsAt[teller] != linkedAsAt[teller + 1]) notifyRemade(d, k, notify);
    const Heard* begin = heard.data() + heardAt[teller];
    const Heard* end = begin + heardCount[teller];
    for (const Heard* h = begin; h != end; ++h)
        if (listed(*h)) notify(h->member, h->input, h->depth);
}

long FutureColumns::replayOrder(int m, long k) {
    const auto at = static_cast<long>(ordered.size());
    const int targetDepth = memberDepths[static_cast<std::size_t>(m)];
    // The terms' lists of consumers lie apart in memory: the replays read them as taken once.
    if (heardStale) listHeard();
    // Sampled futures change between evaluations: only those of full evaluations keep their replays.
    const bool keeping = !env->evaluationSampled && members.size() <= keptMembersMost;
    const auto future = static_cast<std::size_t>(blockFirst + k);
    if (keeping && future < kept->runs.size() && kept->runs[future].member == m &&
        followKeptRun(m, k, kept->runs[future]))
        return at;
    beginReplay();
    runSteps.clear();
    auto push = [&](int c, int depth) {
        if (keeping) runSteps.push_back(static_cast<KeptStep>(c));
        replayHeap.push(c, depth);
    };
    for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr; ++d)
        if ((stateOf(static_cast<int>(d))[k] & movedBit) != 0) tellReplayed(static_cast<int>(d), m, k, push);
    // The target's inputs lie below it: once the pops reach its depth, its list is complete.
    while (replayHeap.size > 0) {
        const int c = replayHeap.popMin();
        if (keeping) runSteps.push_back(static_cast<KeptStep>(~c));
        if (memberDepths[static_cast<std::size_t>(c)] < targetDepth && (stateOf(c)[k] & movedBit) != 0)
            tellReplayed(c, m, k, push);
    }
    if (keeping) keepRun(m, k);
    return at;
}

bool FutureColumns::followKeptRun(int m, long k, const KeptRun& run) {
    const std::size_t at = ordered.size();
    const int targetDepth = memberDepths[static_cast<std::size_t>(m)];
    const KeptOpening& opening = kept->openings[static_cast<std::size_t>(run.opening)];
    const KeptStep* step = kept->steps.data() + opening.at;
    const KeptStep* end = step + opening.length;
    bool same = true;
    auto push = [&](int c, int) {
        same = same && step != end && *step == c;
        ++step;
    };
    beginReplay();
    for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr && same; ++d)
        if ((stateOf(static_cast<int>(d))[k] & movedBit) != 0) tellReplayed(static_cast<int>(d), m, k, push);
    same = same && step == end;
    step = kept->steps.data() + run.at;
    end = step + run.length;
    // Each pop is the one kept while every push so far is: the heap's state is the one it had then.
    while (same && step != end) {
        if (*step >= 0) {
            same = false;
            break;
        }
        const int c = ~*step++;
        if (memberDepths[static_cast<std::size_t>(c)] < targetDepth && (stateOf(c)[k] & movedBit) != 0)
            tellReplayed(c, m, k, push);
    }
    if (!same) ordered.resize(at);
    return same;
}

int FutureColumns::keptOpening(int length) {
    const auto begin = runSteps.begin();
    std::vector<KeptOpening>& openings = kept->openings;
    for (std::size_t o = 0; o < openings.size(); ++o) {
        if (openings[o].length == length &&
            std::equal(begin, begin + length, kept->steps.begin() + static_cast<std::ptrdiff_t>(openings[o].at)))
            return static_cast<int>(o);
    }
    if (openings.size() == keptOpeningsMost || keptStepsAll + static_cast<std::size_t>(length) > keptStepsMost)
        return -1;
    openings.push_back(KeptOpening{kept->steps.size(), length});
    kept->steps.insert(kept->steps.end(), begin, begin + length);
    keptStepsAll += static_cast<std::size_t>(length);
    return static_cast<int>(openings.size()) - 1;
}

void FutureColumns::keepRun(int m, long k) {
    const auto future = static_cast<std::size_t>(blockFirst + k);
    // A future replayed for several members keeps the replay for the first.
    if (future < kept->runs.size() && kept->runs[future].member >= 0 && kept->runs[future].member != m) return;
    const auto opened = std::find_if(runSteps.begin(), runSteps.end(), [](KeptStep s) { return s < 0; });
    const int opening = keptOpening(static_cast<int>(opened - runSteps.begin()));
    const auto length = static_cast<int>(runSteps.end() - opened);
    const bool fits = opening >= 0 && keptStepsAll + static_cast<std::size_t>(length) <= keptStepsMost;
    if (future >= kept->runs.size()) {
        if (!fits) return;
        kept->runs.resize(future + 1);
    }
    KeptRun& run = kept->runs[future];
    if (opening < 0 || (run.room < length && !fits)) {
        run.member = -1;
        return;
    }
    std::vector<KeptStep>& steps = kept->steps;
    if (run.room < length) {
        run.at = steps.size();
        run.room = length;
        steps.insert(steps.end(), opened, runSteps.end());
        keptStepsAll += static_cast<std::size_t>(length);
    } else {
        std::copy(opened, runSteps.end(), steps.begin() + static_cast<std::ptrdiff_t>(run.at));
    }
    run.member = m;
    run.opening = opening;
    run.length = length;
}

void FutureColumns::noteMoves(int m, long width, bool evaluatedAlways) {
    Member& member = members[static_cast<std::size_t>(m)];
    const Value* col = column(m);
    unsigned char* state = stateOf(m);
    const unsigned char asPattern =
        static_cast<unsigned char>((member.moves ? movedBit : 0) | (member.evaluated ? evaluatedBit : 0));
    unsigned char anyOffPattern = 0;
    long last = -1;
    for (long k = 0; k < width; ++k) {
        const auto f = static_cast<std::size_t>(k);
        const bool evaluated = evaluatedAlways || changes[f].count > 0;
        const bool moved = evaluated && Term::passesOn(col[k], col[k - 1]);
        state[k] = static_cast<unsigned char>((moved ? movedBit : 0) | (evaluated ? evaluatedBit : 0));
        const unsigned char differs = state[k] != asPattern ? 1 : 0;
        futureOffPattern[f] |= differs;
        anyOffPattern |= differs;
        last = evaluated ? k : last;
    }
    member.offPattern = anyOffPattern != 0;
    offPatternMembers += member.offPattern ? 1 : 0;
    if (realsAt[static_cast<std::size_t>(m)] >= 0) {
        double* real = realsOf(m);
        ColumnForms form{0, 0, 0};
        for (long k = 0; k < width; ++k) {
            const ColumnForms one = formsOf(col[k], std::uint32_t{1} << k, real[k]);
            form.doubles |= one.doubles;
            form.awayFromZero |= one.awayFromZero;
            form.undefined |= one.undefined;
        }
        forms[static_cast<std::size_t>(m)] = form;
    }
    if (last >= 0) {
        member.before = col[last - 1];
        member.evaluatedInRun = true;
    }
}

void FutureColumns::settleTerms(long width) {
    for (std::size_t m = 0; m < members.size(); ++m) {
        // The terms lie apart in memory: the next ones are fetched while this one is written.
        if (m + prefetchValuesAhead < members.size())
            __builtin_prefetch(&members[m + prefetchValuesAhead].term->current, 1);
        const Member& member = members[m];
        if (!member.evaluatedInRun) continue;
        member.term->previous = member.before;
        member.term->current = column(static_cast<int>(m))[width - 1];
    }
}

void FutureColumns::settleLinks(long width) {
    joins.clear();
    for (std::size_t l = 0; l < linkedMembers.size(); ++l)
        if (linksOf(linkedMembers[l])[width].remade != 0)
            joins.emplace_back(lastJoin(linkedMembers[l], width), static_cast<int>(l));
    // The registrations made afresh join their lists in the order the
    // futures made them, those of one future by depth: by last join, each
    // future's in the order listed.
    std::sort(joins.begin(), joins.end());
    for (const std::pair<long, int>& join : joins) {
        const int m = linkedMembers[static_cast<std::size_t>(join.second)];
        const LinkState after = linksOf(m)[width];
        const Member& settled = members[static_cast<std::size_t>(m)];
        if (!settled.composite->settleLinks(after.made, after.remade) || heardStale) continue;
        // The lists that registration moved in, as the replays read them.
        const int* from = &sourceMembers[static_cast<std::size_t>(settled.sourcesAt)];
        for (int i = 0; i < settled.inputCount && !heardStale; ++i)
            if ((settled.movingLinks & (1u << i)) != 0 && from[i] >= 0) heardStale = !relistHeard(from[i]);
    }
}

void FutureColumns::commit(Env& e, int first, long width, bool runEnds) {
    if (runEnds) settleTerms(width);
    if (!linkStates.empty()) {
        if (runEnds) settleLinks(width);
        else noteJoins(width);
    }
    // A data term loaded with the same value every future keeps it.
    for (Term* data : steadyData) data->previous = data->current;
    for (long k = 0; k < width; ++k) {
        for (std::size_t f = 0; f < feeds.size(); ++f) {
            const int m = feeds[f].second;
            e.stochasticStores[static_cast<std::size_t>(feeds[f].first)].add(m >= 0 ? column(m)[k]
                                                                                    : feedTerms[f]->current);
        }
    }
    e.propagations += width;
    ++blocks;
    e.currentFuture = e.futureAt(first + static_cast<int>(width) - 1);
}

}  // namespace Vekton_Impl
