/*
 * Keeps lists of watch strings by key and saves and restores them in two forms, a binary archive
 * and an XML tree. Both ways of loading clear the map first, so they replace its contents rather
 * than merge. The archive restores the stored keys, while the XML form names the panes by position
 * and makes sure that Watch1 to Watch4 exist, even after an error.
 */
#include "debugger/watchlist.h"

#include "store/xmldom.h"

namespace debugger {

// The result points at the list inside m_map, not at a copy; an unknown key gives null.
const CWatchVarList::StringList* CWatchVarList::Find(const std::string& key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

void CWatchVarList::Store(plat::ArchiveWriter& ar) const {
    ar.U32(static_cast<uint32_t>(m_map.size()));
    for (const auto& [key, list] : m_map) {
        ar.String(key);
        ar.Count(static_cast<uint32_t>(list.size()));
        for (const std::string& s : list) ar.String(s);
    }
}

void CWatchVarList::Load(store::ArchiveIn& ar) {
    RemoveAll();
    uint32_t n = ar.U32();
    for (uint32_t i = 0; i < n; ++i) {
        std::string key = ar.String();
        StringList list;
        uint32_t m = ar.Count();
        for (uint32_t j = 0; j < m; ++j) list.push_back(ar.String());
        // Keys with an empty list are dropped, so after this a missing key can mean an empty pane.
        if (!list.empty()) m_map[key] = std::move(list);
    }
}

// Counts from zero: index 0 is Watch1.
static std::string PaneName(uint32_t i) { return "Watch" + std::to_string(i + 1); }

bool CWatchVarList::ExchangeXml(pugi::xml_node parent, int direction) {
    try {
        if (direction == 0) {
            pugi::xml_node e = xmldom::Append(parent, "CWatchVarList");
            xmldom::SetInt(e, "Count", static_cast<int32_t>(m_map.size()));
            int i = 0;
            for (auto& [key, list] : m_map) {
                std::string n = xmldom::IndexName(i++);
                pugi::xml_node entry = xmldom::Append(e, n.c_str());
                xmldom::SetText(entry, "Key", key);
                xmldom::XmlStringListIo(list, n.c_str(), entry, 0);
            }
            return true;
        }
        if (direction != 1) return false;
        RemoveAll();
        uint32_t count = 0;
        pugi::xml_node e = parent.child("CWatchVarList");
        bool ok = e && xmldom::GetU32(e, "Count", &count);
        // Limits a count read from the document to the four panes.
        if (count > 4) count = 4;
        for (uint32_t i = 0; i < count; ++i) {
            std::string n = xmldom::IndexName(static_cast<int>(i));
            pugi::xml_node entry = xmldom::Need(e, n.c_str());
            StringList list;
            xmldom::XmlStringListIo(list, n.c_str(), entry, 1);
            // The saved Key is not read; entry 0 becomes Watch1 whatever it was called.
            m_map[PaneName(i)] = std::move(list);
        }
        // try_emplace adds only the missing panes and leaves the loaded ones alone.
        for (uint32_t i = 0; i < 4; ++i) m_map.try_emplace(PaneName(i));
        return ok;
    } catch (const xmldom::XmlError& err) {
        xmldom::ReportError("Error:", err);
        for (uint32_t i = 0; i < 4; ++i) m_map.try_emplace(PaneName(i));
        return false;
    }
}

} // namespace debugger
