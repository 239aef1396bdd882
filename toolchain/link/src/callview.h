// A read-only view of the modules' call lists as procedures and the procedures they call, for the
// stack-level check and the map file's stack counts and call trees. Every walk stops where a
// procedure would call itself again on the current path, so a recursion cannot make it run
// without end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state.h"

namespace binder {

class CallView {
public:
    struct Node {
        Module* module = nullptr;
        CallList* list = nullptr;
        Section* section = nullptr;       // the procedure's local section
        std::vector<Section*> callees;    // the local sections it calls, in list order
    };

    explicit CallView(LinkState& ls);

    const std::vector<Node>& nodes() const { return nodes_; }
    // The caller entry of a section: the first node, modules in order, whose section it is.
    const Node* NodeOf(const Section* section) const;
    // A procedure at the top of a call chain: depth 1 as the call graph gave it, or, before the
    // depths are assigned, a procedure that no other procedure calls.
    bool IsRoot(const Node& node) const;
    // 1 for none or a procedure without callees, else 1 + the largest count of its callees.
    int32_t Stack(const Node* node) const;
    std::string NameOf(const Section* section) const;

    // Call chains are followed this deep at most (the path stack of the call graphs).
    static constexpr size_t kPathMax = 129;

private:
    int32_t Stack(const Node* node, std::vector<const Node*>& path) const;

    LinkState& ls_;
    std::vector<Node> nodes_;
    std::vector<bool> called_;
};

} // namespace binder
