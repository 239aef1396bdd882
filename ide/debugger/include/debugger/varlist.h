// VariableList: the variables visible at one source position, as the debug information finds
// them; the variable panes, the watch panes and the evaluator look names up in it.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

namespace debugger {

struct VariableEntry {
    std::string name;
    uint16_t address = 0;  // for a bit variable the byte address
    uint8_t kind = 0;      // the scope-kind byte of the symbol's record
    uint16_t type = 0;
    uint8_t bit = 0;  // set only for bit variables
    int32_t fileScope = 0;
};

class VariableList {
public:
    // Appends at the tail; `bit` is given only for bit variables.
    bool Add(std::optional<uint8_t> bit, std::string name, uint16_t address, uint8_t kind, uint16_t type,
             int32_t fileScope);
    void RemoveAllEntries() { m_list.clear(); }
    // The first entry, from the head, whose name equals `name` exactly (case counts).
    bool FindName(std::string_view name, uint16_t& address, const VariableEntry** entry = nullptr) const;

    const std::list<VariableEntry>& Entries() const { return m_list; }
    bool Contains(std::string_view name) const {
        uint16_t a = 0;
        return FindName(name, a);
    }

private:
    std::list<VariableEntry> m_list;
};

} // namespace debugger
