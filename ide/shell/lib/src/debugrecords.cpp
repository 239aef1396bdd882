#include "shelllib/debugrecords.h"

#include <unordered_set>

namespace shell {

void DebugInfoTreeFree(DebugScopeNode* node) {
    if (!node) return;
    // Depth-first without recursion: a deep chain of scopes needs no deep call stack.
    std::vector<DebugScopeNode*> stack{node};
    while (!stack.empty()) {
        DebugScopeNode* n = stack.back();
        stack.pop_back();
        for (auto* e = n->children.head; e; e = e->next) stack.push_back(e->element);
        DebugInfoQueueClear(n->children);
        delete n;
    }
}

void DebugInfoTreeFreePtr(DebugScopeNode** root) {
    DebugInfoTreeFree(*root);
    *root = nullptr;
}

void DebugInfoTreeMakeNodes(DebugInfoQueue<DebugScopeNode>& work, const DebugInfoQueue<DebugScopeRecord>& records) {
    DebugInfoStackClear(work);
    for (auto* e = records.head; e; e = e->next) {
        auto* node = new DebugScopeNode;
        node->record = e->element;
        CListAddTailPtr(work, node);
    }
}

int DebugInfoTreeLink(DebugScopeNode** root, DebugInfoQueue<DebugScopeNode>& work) {
    DebugInfoTreeFreePtr(root);
    if (work.count == 0) return 1;
    for (auto* e = work.head; e; e = e->next) {
        DebugScopeNode* n = e->element;
        const uint16_t id = n->record->Id(), parentId = n->record->ParentId();
        if (id == parentId) {
            *root = n;
            continue;
        }
        DebugScopeNode* parent = nullptr;
        for (auto* m = work.head; m && !parent; m = m->next) {
            const uint16_t mid = m->element->record->Id();
            if (mid != id && mid == parentId) parent = m->element;
        }
        if (!parent) return 0;
        n->parent = parent;
        CListAddTailPtr(parent->children, n);
    }
    return 1;
}

int DebugInfoTreeBuild(DebugScopeNode** root, const DebugInfoQueue<DebugScopeRecord>& records) {
    DebugInfoQueue<DebugScopeNode> work;
    int result = 0;
    try {
        DebugInfoTreeMakeNodes(work, records);
        result = DebugInfoTreeLink(root, work);
    } catch (...) {
        DebugInfoStackClear(work);
        throw;
    }
    // Nodes the tree does not reach belong to nobody: release them here.
    std::unordered_set<const DebugScopeNode*> reached;
    std::vector<const DebugScopeNode*> stack;
    if (*root) stack.push_back(*root);
    while (!stack.empty()) {
        const DebugScopeNode* n = stack.back();
        stack.pop_back();
        reached.insert(n);
        for (auto* c = n->children.head; c; c = c->next) stack.push_back(c->element);
    }
    for (auto* e = work.head; e; e = e->next)
        if (!reached.count(e->element)) {
            DebugInfoQueueClear(e->element->children);
            delete e->element;
        }
    DebugInfoQueueClear(work);
    return result;
}

void DebugInfoTreeDescend(DebugScopeNode* start, DebugScopeNode** out, DebugScopePredicate predicate,
                          const void* context) {
    DebugScopeNode* node = start;
    for (bool deeper = node != nullptr; deeper;) {
        deeper = false;
        for (auto* c = node->children.head; c; c = c->next)
            if (predicate(c->element, context)) {
                node = c->element;
                deeper = true;
                break;
            }
    }
    *out = node;
}

bool ScopeContainsLine(const DebugScopeNode* node, const void* lineIndex) {
    if (!node || !node->record) return false;
    const int32_t index = *static_cast<const int32_t*>(lineIndex);
    return static_cast<int32_t>(node->record->FirstLine()) <= index &&
           index <= static_cast<int32_t>(node->record->LastLine());
}

bool DebugInfoFindScope(DebugScopeNode** root, const uint16_t* address, DebugScopeNode** out,
                        const DebugLineIndex& info) {
    *out = nullptr;
    uint16_t a = *address;
    int64_t line = -1;
    for (;;) {
        std::string path;
        uint32_t l = 0;
        if (info.GetAddressLine(a, path, l)) {
            line = l;
            break;
        }
        if (a == 0) break;
        --a;
    }
    if (line == -1) {
        *out = *root;
        return true;
    }
    const int32_t index = info.FindLineByAddress(a);
    if (index == -1) {
        *out = *root;
        return true;
    }
    DebugInfoTreeDescend(*root, out, ScopeContainsLine, &index);
    return true;
}

} // namespace shell
