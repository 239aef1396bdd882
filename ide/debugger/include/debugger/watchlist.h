// The watch lists a project stores: one list of watch texts per watch pane ("Watch1" to
// "Watch4"), keyed by the pane's name, with the binary and XML forms.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/archive.h"
#include "store/archiveio.h"

namespace debugger {

class CWatchVarList {
public:
    using StringList = std::vector<std::string>;
    // Kept in key order, which for "Watch1" to "Watch4" is the panes' order.
    std::map<std::string, StringList> m_map;

    void RemoveAll() { m_map.clear(); }
    StringList& MapGetOrCreateList(const std::string& key) { return m_map[key]; }
    const StringList* Find(const std::string& key) const;
    void CopyFrom(const CWatchVarList& other) { m_map = other.m_map; }

    // A 32-bit count, then per entry the key and its string list. Reading keeps only non-empty
    // lists.
    void Store(plat::ArchiveWriter& ar) const;
    void Load(store::ArchiveIn& ar);
    // Reading gives the stored lists to the panes by position ("Watch1" for entry 0), at most
    // four, and always leaves the four keys.
    bool ExchangeXml(pugi::xml_node parent, int direction);
};

} // namespace debugger
