#include "engine/future_columns.h"

#include <algorithm>
#include <climits>

#include "core/composite.h"
#include "core/future_values.h"
#include "core/term.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// True when `term`, set from `before` to `now`, tells its consumers: in an
// environment of layers every move is told, and only the numbers count.
bool tells(const Value& now, const Value& before) { return !(now.toDouble() - before.toDouble() == 0); }

}  // namespace

bool FutureColumns::plan(Env& e, int c) {
    env = &e;
    layer = c;
    members.clear();
    steadyData.clear();
    sources.clear();
    kept.clear();
    changed.clear();
    feeds.clear();
    feedTerms.clear();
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
    // Every consumer of a member is a member: the terms the data reach.
    for (std::size_t m = 0; m < members.size(); ++m) {
        const DependentList& consumers = members[m].term->dependents;
        if (!consumers) continue;
        for (int s = consumers.next(0); s != 0; s = consumers.next(s)) {
            Composite* consumer = consumers.entry(s).consumer;
            const auto id = static_cast<std::size_t>(consumer->id);
            if (consumer->env != &e || id >= memberOfComposite.size()) return false;
            if (memberOfComposite[id] >= 0) continue;
            if (e.compositeLayers[id] != layer || !consumer->hasColumnForm() || consumer->untold) return false;
            memberOfComposite[id] = static_cast<int>(members.size());
            members.push_back(Member{consumer, consumer});
        }
    }
    if (members.empty()) return false;
    const auto fit = static_cast<long>(columnBytes / sizeof(Value) / members.size()) - 1;
    blockWidth = std::min(widest, fit);
    if (blockWidth < narrowest) return false;
    values.assign(members.size() * static_cast<std::size_t>(blockWidth + 1), Value());
    extras.assign(members.size(), ColumnExtra());
    // Inputs outside the members keep their values, none holding a move back.
    std::size_t inputCount = 0;
    for (const Member& m : members)
        if (m.composite != nullptr) inputCount += m.composite->inputs.size();
    kept.reserve(inputCount);
    order.clear();
    for (std::size_t m = 0; m < members.size(); ++m) {
        Member& member = members[m];
        if (member.composite == nullptr) continue;
        order.push_back(static_cast<int>(m));
        member.sourcesAt = static_cast<int>(sources.size());
        for (Term* input : member.composite->inputs) {
            if (input == nullptr) return false;
            const int from = memberOf(input);
            if (from >= 0) {
                sources.push_back(ColumnSource{column(from), 1});
            } else {
                // Without a held-back move, the value last seen is the current one.
                if (input->untold) return false;
                kept.push_back(input->current);
                sources.push_back(ColumnSource{&kept.back(), 0});
            }
        }
    }
    // A composite is deeper than its inputs: by depth, each reads columns already filled.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const int da = env->compositeDepths[static_cast<std::size_t>(members[a].composite->id)];
        const int db = env->compositeDepths[static_cast<std::size_t>(members[b].composite->id)];
        return da != db ? da < db : a < b;
    });
    for (const std::pair<Term*, int>& feed : e.storeFeeds[static_cast<std::size_t>(c)]) {
        feeds.emplace_back(feed.second, memberOf(feed.first));
        feedTerms.push_back(feed.first);
    }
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
    recording = true;
    patternFit = true;
    changed.clear();
    for (Member& m : members) {
        m.evaluated = m.composite == nullptr;
        m.changedCount = 0;
    }
}

void FutureColumns::noteEvaluation(const Composite& composite) {
    if (!recording) return;
    const auto id = static_cast<std::size_t>(composite.id);
    const int m = id < memberOfComposite.size() ? memberOfComposite[id] : -1;
    if (m < 0 || members[static_cast<std::size_t>(m)].evaluated || composite.changedInputs.empty()) {
        patternFit = false;
        return;
    }
    Member& member = members[static_cast<std::size_t>(m)];
    member.evaluated = true;
    member.changedAt = static_cast<int>(changed.size());
    member.changedCount = static_cast<int>(composite.changedInputs.size());
    changed.insert(changed.end(), composite.changedInputs.begin(), composite.changedInputs.end());
}

bool FutureColumns::endPattern() {
    recording = false;
    for (Member& m : members) {
        if (m.term->untold) patternFit = false;
        m.moves = m.evaluated && tells(m.term->current, m.term->previous);
    }
    return patternFit;
}

long FutureColumns::firstDeparture(int m, long width) {
    const Value* col = column(m);
    const bool moves = members[static_cast<std::size_t>(m)].moves;
    for (long k = 0; k < width; ++k)
        if (tells(col[k], col[k - 1]) != moves) return k;
    return width;
}

long FutureColumns::evaluateBlock(Env& e, int first, int end) {
    long width = std::min<long>(blockWidth, end - first);
    for (std::size_t m = 0; m < members.size() && members[m].composite == nullptr; ++m) {
        Value* col = column(static_cast<int>(m));
        col[-1] = members[m].term->current;
        const std::vector<Value>& store = e.stochasticStores[static_cast<std::size_t>(members[m].store)].values;
        for (long k = 0; k < width; ++k) col[k] = store[static_cast<std::size_t>(e.futureAt(first + static_cast<int>(k)))];
        width = firstDeparture(static_cast<int>(m), width);
    }
    for (int m : order) {
        extras[static_cast<std::size_t>(m)] = members[static_cast<std::size_t>(m)].composite->columnExtra();
        column(m)[-1] = members[static_cast<std::size_t>(m)].term->current;
    }
    // A composite that departs from the pattern at future g leaves the
    // futures before g valid: the block restarts over those alone.
    for (bool restart = true; restart && width > 0;) {
        restart = false;
        for (std::size_t at = 0; at < order.size(); ++at) {
            const int m = order[at];
            const Member& member = members[static_cast<std::size_t>(m)];
            Value* col = column(m);
            if (!member.evaluated) {
                std::fill(col, col + width, col[-1]);
                continue;
            }
            member.composite->evaluateColumn(&sources[static_cast<std::size_t>(member.sourcesAt)],
                                             changed.data() + member.changedAt, member.changedCount, col, width);
            const long departure = firstDeparture(m, width);
            if (departure == width) continue;
            for (std::size_t back = 0; back <= at; ++back) {
                const int r = order[back];
                members[static_cast<std::size_t>(r)].composite->current = column(r)[-1];
                members[static_cast<std::size_t>(r)].composite->restoreColumnExtra(extras[static_cast<std::size_t>(r)]);
            }
            width = departure;
            restart = true;
            break;
        }
    }
    if (width == 0) return 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        Member& member = members[m];
        if (!member.evaluated) continue;
        const Value* col = column(static_cast<int>(m));
        member.term->previous = col[width - 2];
        member.term->current = col[width - 1];
    }
    // A data term loaded with the same value every future keeps it.
    for (Term* data : steadyData) data->previous = data->current;
    for (long k = 0; k < width; ++k) {
        for (std::size_t f = 0; f < feeds.size(); ++f) {
            const int m = feeds[f].second;
            e.stochasticStores[static_cast<std::size_t>(feeds[f].first)].add(m >= 0 ? column(m)[k] : feedTerms[f]->current);
        }
    }
    e.propagations += width;
    e.currentFuture = e.futureAt(first + static_cast<int>(width) - 1);
    return width;
}

}  // namespace Vekton_Impl
