/*
 * Keeps variables in the order they were added and finds them by exact, case-sensitive name. Add
 * accepts duplicates, and FindName returns the first.
 */
#include "debugger/varlist.h"

namespace debugger {

bool VariableList::Add(std::optional<uint8_t> bit, std::string name, uint16_t address, uint8_t kind,
                       uint16_t type, int32_t fileScope) {
    VariableEntry e;
    e.name = std::move(name);
    e.address = address;
    e.kind = kind;
    e.type = type;
    if (bit) e.bit = *bit;
    e.fileScope = fileScope;
    m_list.push_back(std::move(e));
    return true;
}

bool VariableList::FindName(std::string_view name, uint16_t& address, const VariableEntry** entry) const {
    for (const VariableEntry& e : m_list) {
        if (e.name != name) continue;
        address = e.address;
        // Points into m_list, so it holds only while that element stays in place. On a miss
        // neither output is written.
        if (entry) *entry = &e;
        return true;
    }
    return false;
}

} // namespace debugger
