// What the debug-information reader stands on besides the debug file's records (formats/debugfile):
// the small pointer queue of the scope records and of the scope tree's child lists, and the scope
// tree itself with the search for the innermost scope of a program address.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace shell {

// A FIFO of element pointers. It owns its entries; the elements only through DebugInfoStackClear.
template <class T>
struct DebugInfoQueue {
    struct Entry {
        Entry* next = nullptr;
        Entry* prev = nullptr;
        T* element = nullptr;
    };
    Entry* head = nullptr;
    Entry* tail = nullptr;
    int32_t count = 0;
};

template <class T>
void CListAddTailPtr(DebugInfoQueue<T>& queue, T* element) {
    auto* e = new typename DebugInfoQueue<T>::Entry{nullptr, queue.tail, element};
    if (queue.tail) queue.tail->next = e;
    queue.tail = e;
    if (!e->prev) queue.head = e;
    ++queue.count;
}

// Frees the entries from the head; with `deleteElements` the elements they held as well.
template <class T>
void DebugInfoQueueEmpty(DebugInfoQueue<T>& queue, bool deleteElements) {
    while (queue.count != 0 && queue.head) {
        auto* e = queue.head;
        queue.head = e->next;
        if (!queue.head) queue.tail = nullptr;
        else queue.head->prev = nullptr;
        --queue.count;
        T* element = e->element;
        delete e;
        if (deleteElements) delete element;
    }
    queue = {};
}

// Frees the entries; the elements are left alone.
template <class T>
void DebugInfoQueueClear(DebugInfoQueue<T>& queue) {
    DebugInfoQueueEmpty(queue, false);
}

// Frees the entries and deletes the elements they held.
template <class T>
void DebugInfoStackClear(DebugInfoQueue<T>& queue) {
    DebugInfoQueueEmpty(queue, true);
}

// One scope of the C program: id, parent id (the id itself for the outermost scope), first and
// last line-record index, the number of variable pairs, then the pairs.
struct DebugScopeRecord {
    std::vector<uint16_t> words;
    uint16_t Word(size_t i) const { return i < words.size() ? words[i] : 0; }
    uint16_t Id() const { return Word(0); }
    uint16_t ParentId() const { return Word(1); }
    uint16_t FirstLine() const { return Word(2); }
    uint16_t LastLine() const { return Word(3); }
};

struct DebugScopeNode {
    DebugScopeNode* parent = nullptr;
    DebugInfoQueue<DebugScopeNode> children;  // in the order they were linked
    DebugScopeRecord* record = nullptr;       // not owned
};

// Empties `work` (deleting its nodes), then appends one fresh node per record, in order.
void DebugInfoTreeMakeNodes(DebugInfoQueue<DebugScopeNode>& work, const DebugInfoQueue<DebugScopeRecord>& records);
// Links the nodes of `work` into a tree under *root. 1 linked; 0 at the first node whose parent
// id names no node (the nodes linked so far stay linked, *root keeps the root found so far).
int DebugInfoTreeLink(DebugScopeNode** root, DebugInfoQueue<DebugScopeNode>& work);
// Builds the tree of the records into *root; 1 built, 0 a record without parent. Nodes that the
// tree does not reach (those of a failed build, replaced root candidates) are released.
int DebugInfoTreeBuild(DebugScopeNode** root, const DebugInfoQueue<DebugScopeRecord>& records);
void DebugInfoTreeFree(DebugScopeNode* node);
void DebugInfoTreeFreePtr(DebugScopeNode** root);

using DebugScopePredicate = bool (*)(const DebugScopeNode* node, const void* context);
// From the start node down, always into the first child the predicate accepts; the last node
// reached goes to *out (null for a null start).
void DebugInfoTreeDescend(DebugScopeNode* start, DebugScopeNode** out, DebugScopePredicate predicate,
                          const void* context);
// The node's record spans the line-record index `*(const int32_t*)lineIndex`.
bool ScopeContainsLine(const DebugScopeNode* node, const void* lineIndex);

// What the scope search asks of the debug information.
class DebugLineIndex {
public:
    virtual ~DebugLineIndex() = default;
    // The source file and line of a program address; false when it has none.
    virtual bool GetAddressLine(uint16_t address, std::string& path, uint32_t& line) const = 0;
    // The position of the first line record of kind 1 at the address; -1 when none.
    virtual int FindLineByAddress(uint16_t address) const = 0;
};

// The innermost scope holding the line record of the nearest address at or below *address that
// has a source line; the root when there is none; null for an empty tree. Always true.
bool DebugInfoFindScope(DebugScopeNode** root, const uint16_t* address, DebugScopeNode** out,
                        const DebugLineIndex& info);

} // namespace shell
