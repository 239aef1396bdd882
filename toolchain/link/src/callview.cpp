// The call-list view.
#include "callview.h"

#include <algorithm>

#include "combine.h"
#include "lookups.h"

namespace binder {
namespace {

bool DefinesPublic(const Module& m, const std::string& name) {
    for (const auto& g : m.publicGroups)
        for (const auto& p : g->publics)
            if (p->name == name) return true;
    return false;
}

// The local section an external callee stands for: the DATA section named after it in a module
// that defines it as a public, else the local companion of the public's section.
Section* CalleeOfExternal(LinkState& ls, const External& e) {
    // Modules are tried in order. One that defines the public but has no DATA section of that name
    // is passed over, and the external's resolved target counts only when no module fits.
    for (const auto& m : ls.modules) {
        if (!DefinesPublic(*m, e.name)) continue;
        for (const auto& s : m->sections)
            if (ls.isClass(*s, ls.classData) && LocalSectionName(*s) == e.name) return s.get();
    }
    if (e.target && e.targetGroup) {
        Section* s = SectionByNumber(ls, e.targetGroup->sectionNumber);
        if (s && ls.isClass(*s, ls.classData)) return s;
    }
    return nullptr;
}

} // namespace

CallView::CallView(LinkState& ls) : ls_(ls) {
    for (const auto& m : ls.modules) {
        for (const auto& c : m->callLists) {
            Node n;
            n.module = m.get();
            n.list = c.get();
            n.section = c->section ? c->section : SectionByLocalIndex(*m, c->caller);
            for (const CallEntry& e : c->entries) {
                // Once the call graph resolved the entry it names its callee itself.
                Section* s = e.section;
                // Kind 0 indexes the module's own sections; other kinds index its externals from
                // 1, where 0 or a number past the end gives no callee.
                if (!s && e.kind == 0) {
                    s = SectionByLocalIndex(*m, e.index);
                } else if (!s && e.index >= 1 && e.index <= m->externals.size()) {
                    s = CalleeOfExternal(ls, *m->externals[e.index - 1]);
                }
                if (s) n.callees.push_back(s);
            }
            nodes_.push_back(std::move(n));
        }
    }
    called_.assign(nodes_.size(), false);
    // A procedure's call to itself does not count, so one that is called only by itself can still
    // be a root.
    for (const Node& n : nodes_)
        for (const Section* c : n.callees)
            for (size_t i = 0; i < nodes_.size(); ++i)
                if (&nodes_[i] != &n && SameSection(nodes_[i].section, c)) called_[i] = true;
}

const CallView::Node* CallView::NodeOf(const Section* section) const {
    for (const Node& n : nodes_)
        if (SameSection(n.section, section)) return &n;
    return nullptr;
}

bool CallView::IsRoot(const Node& node) const {
    if (node.list->depth != 0) return node.list->depth == 1;
    // The subtraction gives the node's place in nodes_, so the node must be an element of that
    // vector and not a copy.
    return !called_[static_cast<size_t>(&node - nodes_.data())];
}

int32_t CallView::Stack(const Node* node) const {
    std::vector<const Node*> path;
    return Stack(node, path);
}

int32_t CallView::Stack(const Node* node, std::vector<const Node*>& path) const {
    if (!node || node->callees.empty()) return 1;
    // The limit holds the result to at most 130: 129 procedures on the path and 1 for the cut.
    if (std::find(path.begin(), path.end(), node) != path.end() || path.size() >= kPathMax) return 1;
    path.push_back(node);
    int32_t deepest = 0;
    // With A calling B and C, and B calling D, both D and C give 1, B gives 2 and A gives 3. A
    // callee without a node counts 1.
    for (const Section* c : node->callees) deepest = std::max(deepest, Stack(NodeOf(c), path));
    path.pop_back();
    return 1 + deepest;
}

std::string CallView::NameOf(const Section* section) const {
    return section ? LocalSectionName(*section) : std::string();
}

} // namespace binder
