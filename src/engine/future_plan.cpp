// Planning a layer's blocks of futures: which terms the random data reach,
// how each reads its inputs and in which order the members are evaluated.
#include <algorithm>
#include <climits>
#include <memory>

#include "core/composite.h"
#include "core/composite_term.h"
#include "core/dependent_list.h"
#include "core/future_values.h"
#include "core/term.h"
#include "engine/env.h"
#include "engine/future_columns.h"
// The dependents a condition switches are members of its layer's blocks.
#include "structures/condition_rows.h"

namespace Vekton_Impl {

using DataStructures::Value;

bool KeptPlan::Key::operator==(const Key& other) const {
    return env == other.env && layer == other.layer && composites == other.composites && loads == other.loads &&
           feeds == other.feeds && columnBytes == other.columnBytes && graphChanges == other.graphChanges;
}

KeptPlan::Key KeptPlan::keyOf(const Env& e, int c, std::size_t columnBytes) {
    const auto at = static_cast<std::size_t>(c);
    return Key{&e,
                   c,
                   e.composites.size(),
                   e.loadPairs[at].size(),
                   e.storeFeeds[at].size(),
                   columnBytes,
                   e.layerChanges.of(c)};
}

FutureColumns& FutureColumns::ofLayer(int c) {
    if (c <= 0) return *this;
    const auto at = static_cast<std::size_t>(c - 1);
    if (at >= upperLayers.size()) upperLayers.resize(at + 1);
    if (!upperLayers[at]) {
        upperLayers[at] = std::make_unique<FutureColumns>();
        upperLayers[at]->counting = this;
    }
    FutureColumns& columns = *upperLayers[at];
    columns.enabled = enabled;
    columns.columnBytes = columnBytes;
    return columns;
}

void FutureColumns::forgetPlan() {
    forgetOwnPlan();
    for (const std::unique_ptr<FutureColumns>& upper : upperLayers)
        if (upper) upper->forgetOwnPlan();
}

bool FutureColumns::plan(Env& e, int c) {
    const KeptPlan::Key key = KeptPlan::keyOf(e, c, columnBytes);
    if (keptPlan.holds(key) && refreshPlan(e)) return true;
    forgetOwnPlan();
    if (!planAfresh(e, c)) return false;
    // Moving and switched registrations are read from the graph as the values leave them.
    if (!links.any() && switchedOrder.empty()) keptPlan.keep(key);
    return true;
}

bool FutureColumns::refreshPlan(Env& e) {
    const auto c = static_cast<std::size_t>(layer);
    // A plan kept was made with no messages queued: the terms queued ones reach must be members (see planAfresh).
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
        if (members[m].result) continue;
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
    sourceColumns.clear();
    changed.clear();
    memberOfComposite.assign(e.composites.size(), -1);
    memberOfData.clear();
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
    // The terms the layer's messages reach are members, whatever reaches them besides.
    receiverTerms.clear();
    if (static_cast<std::size_t>(c) < e.layerMessages.size()) {
        for (const std::vector<LayerMessage>& messages : e.layerMessages[static_cast<std::size_t>(c)]) {
            for (const LayerMessage& message : messages) {
                if (!enlist(e, message.dependent)) return false;
                receiverTerms.push_back(message.dependent);
            }
        }
        std::sort(receiverTerms.begin(), receiverTerms.end());
        receiverTerms.erase(std::unique(receiverTerms.begin(), receiverTerms.end()), receiverTerms.end());
    }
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
    for (std::size_t m = data; m < members.size(); ++m)
        if (!members[m].result) byId.emplace_back(members[m].composite->id, static_cast<int>(m));
    std::sort(byId.begin(), byId.end());
    sortedMembers.assign(members.begin(), members.begin() + static_cast<long>(data));
    for (const std::pair<int, int>& composite : byId) {
        memberOfComposite[static_cast<std::size_t>(composite.first)] = static_cast<int>(sortedMembers.size());
        sortedMembers.push_back(members[static_cast<std::size_t>(composite.second)]);
    }
    // The result leaves after the composites, in the order they were found.
    for (std::size_t m = data; m < members.size(); ++m) {
        if (!members[m].result) continue;
        memberOfData.emplace_back(members[m].term, static_cast<int>(sortedMembers.size()));
        sortedMembers.push_back(members[m]);
    }
    std::sort(memberOfData.begin(), memberOfData.end());
    members.swap(sortedMembers);
    dataCount = static_cast<int>(data);
    dataMoves.assign(data, 0);
    for (const Composite* receiver : receiverTerms) members[static_cast<std::size_t>(memberOf(receiver))].receives = true;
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
    // Each member with result leaves: its leaves' members, and room to note their tellings future by future.
    resultList.clear();
    long toldRoom = 0;
    for (Member& member : members) {
        if (member.composite == nullptr || member.columnar) continue;
        leaves.clear();
        member.composite->resultLeaves(leaves);
        if (leaves.empty()) continue;
        member.resultsAt = static_cast<int>(resultList.size());
        member.resultCount = static_cast<int>(leaves.size());
        member.toldAt = static_cast<int>(toldRoom);
        toldRoom += blockWidth;
        for (const Term* leaf : leaves) resultList.push_back(memberOf(leaf));
    }
    toldRanges.assign(static_cast<std::size_t>(toldRoom), {0, 0});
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
    kept.select(c, memberDepths);
    const auto futures = static_cast<std::size_t>(blockWidth);
    changes.assign(futures, ColumnChanges{nullptr, 0});
    counts.assign(futures, 0);
    inputsOffPattern.assign(futures, 0);
    lastMoved.assign(futures, -1);
    everyDatumMoved.assign(futures, 0);
    blockFutures.assign(futures, 0);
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
        member.inColumns = true;
        for (std::size_t i = 0; i < member.composite->inputs.size(); ++i) {
            const Term* input = member.composite->inputs[i];
            if (input == nullptr) return false;
            const int from = memberOf(input);
            sourceMembers.push_back(from);
            // A collection is registered with its active inputs alone.
            sourceTellers.push_back(member.composite->dependentSlots[i] != 0 ? from : -1);
            sourceColumns.push_back(from >= 0 ? column(from) : nullptr);
            member.inColumns = member.inColumns && from >= 0;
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
    planSenders();
    // The replays of a condition's futures follow no tellings of result
    // leaves, and a member they evaluate would move its registrations
    // under the block's follow of them.
    auto replaysFit = [this] {
        const bool switches = std::any_of(members.begin(), members.end(), [](const Member& member) {
            return member.receives ||
                   (member.composite != nullptr && member.composite->switchedRows() != nullptr && !member.sendsOnly);
        });
        const bool linksReplayed = std::any_of(members.begin(), members.end(), [](const Member& member) {
            return member.movingLinks != 0 && member.switched;
        });
        return !switches || (!linksReplayed && resultList.empty());
    };
    if (!replaysFit() || !planLinks() || !orderMembers()) return false;
    markSwitched();
    if (!replaysFit()) return false;
    // A condition that only sends messages but lies above a switched member
    // is evaluated in the replays, each sender then with it.
    if (std::any_of(senders.begin(), senders.end(),
                    [this](int m) { return members[static_cast<std::size_t>(m)].switched; })) {
        for (Member& member : members) member.sendsOnly = member.switched = false;
        senders.clear();
        markSwitched();
        if (!replaysFit()) return false;
    }
    folds.quietAt.clear();
    feedingData.clear();
    if (!switchedOrder.empty()) {
        if (!planTells()) return false;
        for (int d = 0; d < dataCount; ++d)
            if (members[static_cast<std::size_t>(d)].feedsSwitched) feedingData.push_back(d);
    } else if (resultList.empty()) {
        placeNearInputs();
    }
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
    feedOf.assign(members.size(), -1);
    for (Member& member : members) member.writesAhead = false;
    for (const std::pair<Term*, int>& feed : e.storeFeeds[static_cast<std::size_t>(layer)]) {
        const int m = memberOf(feed.first);
        if (m >= 0 && feedOf[static_cast<std::size_t>(m)] < 0) {
            feedOf[static_cast<std::size_t>(m)] = static_cast<int>(feeds.size());
            members[static_cast<std::size_t>(m)].writesAhead = !members[static_cast<std::size_t>(m)].switched;
        }
        feeds.emplace_back(feed.second, m);
        feedTerms.push_back(feed.first);
    }
    writtenAhead.assign(feeds.size(), 0);
}

bool FutureColumns::enlist(Env& e, Composite* consumer) {
    const auto id = static_cast<std::size_t>(consumer->id);
    if (consumer->env != &e || id >= memberOfComposite.size()) return false;
    if (memberOfComposite[id] >= 0) return true;
    if (e.compositeLayers[id] != layer || consumer->untold) return false;
    const bool columnar = consumer->hasColumnForm();
    leaves.clear();
    if (!columnar && consumer->switchedRows() == nullptr) consumer->resultLeaves(leaves);
    if (!columnar && !consumer->keepsItsLinks() && consumer->switchedRows() == nullptr && leaves.empty())
        return false;
    memberOfComposite[id] = static_cast<int>(members.size());
    members.push_back(Member{consumer, consumer});
    members.back().columnar = columnar;
    members.back().movingLinks = consumer->movingLinks();
    // Its result leaves are members too: their consumers are reached through them.
    for (Term* leaf : leaves) {
        if (leaf->env != &e || leaf->layer != layer || leaf->untold) return false;
        members.push_back(Member{leaf, nullptr});
        members.back().result = true;
    }
    return true;
}

void FutureColumns::planSenders() {
    senders.clear();
    bool mixed = false;
    for (std::size_t m = 0; m < members.size(); ++m) {
        Member& member = members[m];
        member.sendsOnly = false;
        const ConditionRows* rows = member.composite != nullptr ? member.composite->switchedRows() : nullptr;
        if (rows == nullptr) continue;
        bool here = false;
        bool elsewhere = false;
        for (int r = 0; r < rows->size(); ++r) (rows->dependent(r)->layer == layer ? here : elsewhere) = true;
        if (here) mixed = mixed || elsewhere;
        else senders.push_back(static_cast<int>(m));
    }
    const std::vector<int>& depths = env->compositeDepths;
    auto depthOf = [&](int m) {
        return depths[static_cast<std::size_t>(members[static_cast<std::size_t>(m)].composite->id)];
    };
    std::sort(senders.begin(), senders.end(),
              [&](int a, int b) { return depthOf(a) != depthOf(b) ? depthOf(a) < depthOf(b) : a < b; });
    // Two senders of one depth queue their messages in the order the heap pops them.
    bool apart = !mixed;
    for (std::size_t s = 1; s < senders.size() && apart; ++s) apart = depthOf(senders[s]) != depthOf(senders[s - 1]);
    for (std::size_t s = 0; s < senders.size() && apart; ++s) apart = !inputsTie(senders[s]);
    if (!apart) senders.clear();
    for (int m : senders) members[static_cast<std::size_t>(m)].sendsOnly = true;
}

void FutureColumns::markSwitched() {
    switchedOrder.clear();
    switchedById.assign(memberOfComposite.size(), 0);
    // Without a condition among the members no member is switched (and
    // `order` may hold follows of moving registrations).
    bool conditions = false;
    for (const Member& member : members)
        conditions = conditions || member.receives ||
                     (member.composite != nullptr && member.composite->switchedRows() != nullptr && !member.sendsOnly);
    if (!conditions) return;
    for (int m : order) {
        // A follow of moving registrations evaluates nothing.
        if (m < 0) continue;
        Member& member = members[static_cast<std::size_t>(m)];
        const Composite& composite = *member.composite;
        const auto inputCount = static_cast<int>(composite.inputs.size());
        const bool ruled =
                member.switched || member.receives || (composite.switchedRows() != nullptr && !member.sendsOnly);
        bool inputSwitched = false;
        for (int i = 0; i < inputCount && !inputSwitched; ++i) {
            const int from = sourceMembers[static_cast<std::size_t>(member.sourcesAt + i)];
            inputSwitched = from >= 0 && members[static_cast<std::size_t>(from)].switched;
        }
        if (!ruled && !inputSwitched && !((!member.columnar || composite.readsChangeOrder(2)) && inputsTie(m)))
            continue;
        member.switched = true;
        // Messages are delivered to the term itself, which schedules itself on the environment's heap.
        member.fromColumns = composite.updatesFromColumns() && !member.receives;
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
    if (links.followers.empty()) return true;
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
        for (const std::pair<int, int>& follower : links.followers) {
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
                if (!MovingLinks::moves(member.movingLinks, i))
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
            // Its result leaves are set when it is evaluated: what reads them comes after it.
            for (int r = 0; r < member.resultCount; ++r) {
                int& leafLevel = levels[static_cast<std::size_t>(resultList[static_cast<std::size_t>(member.resultsAt + r)])];
                changed = changed || leafLevel != level;
                leafLevel = level;
            }
            reached = std::max(reached, level);
        }
    }
    // The follows of registrations, then the evaluations, by level.
    for (const std::pair<int, int>& follower : links.followers) order.push_back(~follower.second);
    auto levelOf = [this](int entry) {
        return entry < 0 ? linkLevels[static_cast<std::size_t>(~entry)] : levels[static_cast<std::size_t>(entry)];
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return levelOf(a) < levelOf(b); });
    return true;
}

void FutureColumns::placeNearInputs() {
    // A member whose update never reads the order of its changes needs its
    // inputs' columns alone: it is evaluated as soon as they are filled,
    // while they are still in cache, and so is the follow of a member's
    // registrations once the inputs that decide them are. One that may read
    // the order keeps its place in the order by levels, past every
    // shallower member its replays pop and every follow that reaches it.
    auto orderFree = [this](const Member& member) {
        for (int count = 2; count <= member.inputCount; ++count)
            if (readsOrder(member, count)) return false;
        return true;
    };
    // The entries of `order` by index: member m at m, the follow of its registrations at members.size() + m.
    const std::size_t memberCount = members.size();
    auto indexOf = [memberCount](int entry) {
        return entry >= 0 ? static_cast<std::size_t>(entry) : memberCount + static_cast<std::size_t>(~entry);
    };
    // The planning's scratch, which keeps its room from plan to plan: the
    // levels are unused once the order is made.
    std::vector<int>& waiting = levels;  // by entry: what it reads among the entries not placed yet
    waiting.assign(2 * memberCount, 0);
    std::vector<std::pair<int, int>>& consumed = depthsOfInputs;  // (entry read, entry reading), sorted
    consumed.clear();
    for (int entry : order) {
        const bool follow = entry < 0;
        const int m = follow ? ~entry : entry;
        const Member& member = members[static_cast<std::size_t>(m)];
        // A follow reads the inputs whose registrations stay; the evaluation reads every input, and its follow.
        for (int i = 0; i < member.inputCount; ++i) {
            if (follow && MovingLinks::moves(member.movingLinks, i)) continue;
            const int from = sourceMembers[static_cast<std::size_t>(member.sourcesAt + i)];
            if (from < 0 || members[static_cast<std::size_t>(from)].composite == nullptr) continue;
            ++waiting[indexOf(entry)];
            consumed.emplace_back(from, entry);
        }
        if (follow) {
            ++waiting[static_cast<std::size_t>(m)];
            consumed.emplace_back(entry, m);
        }
    }
    std::sort(consumed.begin(), consumed.end());
    std::vector<int>& open = linkLevels;  // the entries placed whose readers are not looked at yet
    open.clear();
    std::vector<unsigned char>& done = memberMarks;  // by entry: placed
    done.assign(2 * memberCount, 0);
    // The order by levels read from byDepth while the new one is written over `order`.
    byDepth.clear();
    for (int entry : order) byDepth.emplace_back(0, entry);
    std::size_t placed = 0;
    for (const std::pair<int, int>& next : byDepth) {
        if (done[indexOf(next.second)] != 0) continue;
        open.push_back(next.second);
        done[indexOf(next.second)] = 1;
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            order[placed++] = at;
            auto c = std::lower_bound(consumed.begin(), consumed.end(), std::make_pair(at, INT_MIN));
            for (; c != consumed.end() && c->first == at; ++c) {
                const int reader = c->second;
                const std::size_t r = indexOf(reader);
                if (--waiting[r] == 0 && done[r] == 0 &&
                    (reader < 0 || orderFree(members[static_cast<std::size_t>(reader)]))) {
                    done[r] = 1;
                    open.push_back(reader);
                }
            }
        }
    }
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

}  // namespace Vekton_Impl
