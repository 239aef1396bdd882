/*
 * Stores, reloads and compares breakpoints and trace settings. A break nests a location and two
 * value forms, the breakpoint list owns its breaks, and the trace settings hold two more breaks as
 * conditions beside their own qualifying list. Binary storing and loading pass the archive down
 * this nesting and depend on both sides using the same field order, since the fields carry no
 * names. The XML exchange uses one method for both ways, with direction 0 writing and 1 reading;
 * it turns an XmlError into a reported message and a false result, while archive errors pass
 * through to the caller.
 */
#include "debugger/breakmodel.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "store/xmldom.h"

namespace debugger {

using xmldom::XmlError;

// Replaces all five fields together, so nothing of an earlier location survives. The strings are
// taken by value and moved in, which lets a caller hand over temporaries without a copy.
void LOCATION::Set(uint16_t type, std::string s1, std::string s2, int32_t v1, int32_t v2) {
    m_type = type;
    m_sString1 = std::move(s1);
    m_sString2 = std::move(s2);
    m_wValue = v1;
    m_wValue2 = v2;
}

// Both strings compare without regard to case, so "Main.c" and "MAIN.C" give the same location,
// while the type and both numbers must match exactly.
bool LOCATION::IsEqual(const LOCATION& o) const {
    return plat::IEquals(m_sString1, o.m_sString1) && plat::IEquals(m_sString2, o.m_sString2) &&
           m_type == o.m_type && m_wValue == o.m_wValue && m_wValue2 == o.m_wValue2;
}

// The binary record ends after m_wValue. m_wValue2 travels in the XML form only, and adding it
// here would shift everything that follows in existing archives.
void LOCATION::Store(plat::ArchiveWriter& ar) const {
    ar.U16(m_type);
    ar.String(m_sString1);
    ar.String(m_sString2);
    ar.I32(m_wValue);
}

// m_wValue2 is not in the record and keeps whatever it held before, so load into a fresh object
// when its default is wanted.
void LOCATION::Load(store::ArchiveIn& ar) {
    m_type = ar.U16();
    m_sString1 = ar.String();
    m_sString2 = ar.String();
    m_wValue = ar.I32();
}

// Only the file forms (a source line, a symbol in a file) hold a path in m_sString1; the address
// forms hold the token as typed, which must come back as it was.
static bool HoldsPath(uint16_t type) { return type == 1 || type == 2; }

bool LOCATION::ExchangeXml(pugi::xml_node parent, int direction, const std::string& workspaceFile) {
    try {
        if (direction == 0) {
            pugi::xml_node e = xmldom::Append(parent, "LOCATION");
            std::string s1 = m_sString1;
            // A path is stored relative to the workspace file so that the project folder can move.
            // When no relative form exists, the path is written as it stands. The work is done on
            // a copy because writing must leave the location unchanged.
            if (HoldsPath(m_type) && !workspaceFile.empty() && !s1.empty())
                if (auto rel = plat::RelativePathTo(workspaceFile, false, s1, false)) s1 = *rel;
            xmldom::SetText(e, "m_sString1", s1);
            xmldom::SetText(e, "m_sString2", m_sString2);
            xmldom::SetInt(e, "m_type", m_type);
            xmldom::SetInt(e, "m_wValue", m_wValue);
            xmldom::SetInt(e, "m_wValue2", m_wValue2);
            return true;
        }
        if (direction == 1) {
            pugi::xml_node e = xmldom::Need(parent, "LOCATION");
            xmldom::GetText(e, "m_sString1", &m_sString1);
            xmldom::GetText(e, "m_sString2", &m_sString2);
            xmldom::GetNumber(e, "m_type", &m_type);
            xmldom::GetNumber(e, "m_wValue", &m_wValue);
            xmldom::GetNumber(e, "m_wValue2", &m_wValue2);
            // This has to follow the read of m_type, which decides whether the string is a path at
            // all. An empty string is left alone, as joining it to the folder would turn "no file"
            // into a folder path.
            if (HoldsPath(m_type) && !workspaceFile.empty() && !m_sString1.empty())
                m_sString1 = plat::CombinePath(plat::DirOf(workspaceFile), m_sString1);
            return true;
        }
        return false;
    } catch (const XmlError& e) {
        xmldom::ReportError("Error:", e);
        return false;
    }
}

void QFORM::Store(plat::ArchiveWriter& ar) const {
    ar.U16(m_type);
    ar.U16(m_wValue);
    ar.String(m_xValue);
}

void QFORM::Load(store::ArchiveIn& ar) {
    m_type = ar.U16();
    m_wValue = ar.U16();
    m_xValue = ar.String();
}

// The caller gives the element name because one break holds two of these forms, m_content and
// m_external, under the same parent.
bool QFORM::ExchangeXml(pugi::xml_node parent, const char* name, int direction) {
    try {
        if (direction == 0) {
            pugi::xml_node e = xmldom::Append(parent, name);
            xmldom::SetInt(e, "m_type", m_type);
            xmldom::SetInt(e, "m_wValue", m_wValue);
            xmldom::SetText(e, "m_xValue", m_xValue);
            return true;
        }
        if (direction == 1) {
            pugi::xml_node e = xmldom::Need(parent, name);
            xmldom::GetNumber(e, "m_type", &m_type);
            xmldom::GetNumber(e, "m_wValue", &m_wValue);
            xmldom::GetText(e, "m_xValue", &m_xValue);
            return true;
        }
        return false;
    } catch (const XmlError& e) {
        xmldom::ReportError("Error:", e);
        return false;
    }
}

// The flags are narrowed to 16 bits each, the width Load reads back. m_bValid is not part of the
// binary record.
void CSymbolicBreak::Store(plat::ArchiveWriter& ar) const {
    m_location.Store(ar);
    m_content.Store(ar);
    m_external.Store(ar);
    ar.U16(static_cast<uint16_t>(m_bEnable));
    ar.U16(m_space);
    ar.U16(static_cast<uint16_t>(m_bRead));
    ar.U16(static_cast<uint16_t>(m_bWrite));
}

void CSymbolicBreak::Load(store::ArchiveIn& ar) {
    m_location.Load(ar);
    m_content.Load(ar);
    m_external.Load(ar);
    m_bEnable = ar.U16();
    m_space = ar.U16();
    m_bRead = ar.U16();
    m_bWrite = ar.U16();
}

// The nested exchanges report their own errors and their results are not checked here, so a break
// with a damaged part still returns true and keeps the fields that could be read.
bool CSymbolicBreak::ExchangeXml(pugi::xml_node parent, int direction, const std::string& workspaceFile) {
    try {
        if (direction == 0) {
            pugi::xml_node e = xmldom::Append(parent, "CSymbolicBreak");
            xmldom::SetInt(e, "m_bEnable", m_bEnable);
            xmldom::SetInt(e, "m_bRead", m_bRead);
            xmldom::SetInt(e, "m_bValid", m_bValid);
            xmldom::SetInt(e, "m_bWrite", m_bWrite);
            m_content.ExchangeXml(e, "m_content", 0);
            m_external.ExchangeXml(e, "m_external", 0);
            m_location.ExchangeXml(e, 0, workspaceFile);
            xmldom::SetInt(e, "m_space", m_space);
            return true;
        }
        if (direction == 1) {
            pugi::xml_node e = xmldom::Need(parent, "CSymbolicBreak");
            xmldom::GetNumber(e, "m_bEnable", &m_bEnable);
            xmldom::GetNumber(e, "m_bRead", &m_bRead);
            xmldom::GetNumber(e, "m_bValid", &m_bValid);
            xmldom::GetNumber(e, "m_bWrite", &m_bWrite);
            m_content.ExchangeXml(e, "m_content", 1);
            m_external.ExchangeXml(e, "m_external", 1);
            m_location.ExchangeXml(e, 1, workspaceFile);
            xmldom::GetNumber(e, "m_space", &m_space);
            return true;
        }
        return false;
    } catch (const XmlError& e) {
        xmldom::ReportError("Error:", e);
        return false;
    }
}

// The list is emptied before the other one is read, so the argument must be a different object.
// Each break is passed on by value or reference rather than by pointer, as the lists own their
// breaks.
void CBreakpoint::CopyFrom(const CBreakpoint& other) {
    DeleteAll();
    for (const auto& b : other.m_list) Append(*b);
    m_nOCDSBreak = other.m_nOCDSBreak;
}

// Returns the first break that stops at the same place under the same condition, or end() when
// there is none. The enable and valid flags and m_external do not count, so a disabled break still
// matches its enabled twin. m_xValue is compared with case, unlike the strings of the location.
CBreakpoint::List::iterator CBreakpoint::FindBreak(const CSymbolicBreak& b) {
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        const CSymbolicBreak& x = **it;
        if (x.m_space == b.m_space && x.m_bRead == b.m_bRead && x.m_bWrite == b.m_bWrite &&
            x.m_content.m_type == b.m_content.m_type && x.m_content.m_wValue == b.m_content.m_wValue &&
            x.m_content.m_xValue == b.m_content.m_xValue && x.m_location.IsEqual(b.m_location))
            return it;
    }
    return m_list.end();
}

void CBreakpoint::Store(plat::ArchiveWriter& ar) const {
    ar.Count(static_cast<uint32_t>(m_list.size()));
    for (const auto& b : m_list) {
        // Each list entry is preceded by a class header that Load must consume with the same name
        // and number. Breaks stored outside a list, such as the trace conditions, have no such
        // header.
        ar.ObjectHeader("CSymbolicBreak", 0);
        b->Store(ar);
    }
}

void CBreakpoint::Load(store::ArchiveIn& ar) {
    DeleteAll();
    uint32_t n = ar.Count();
    for (uint32_t i = 0; i < n; ++i) {
        ar.Object("CSymbolicBreak", 0);
        auto b = std::make_unique<CSymbolicBreak>();
        b->Load(ar);
        // A break joins the list only once it is fully read. If the archive raises an error
        // midway, the breaks before it remain and the partial one is destroyed.
        m_list.push_back(std::move(b));
    }
}

bool CBreakpoint::ExchangeXml(pugi::xml_node parent, int direction, const std::string& workspaceFile) {
    try {
        if (direction == 0) {
            pugi::xml_node e = xmldom::Append(parent, "CBreakpoint");
            xmldom::SetInt(e, "m_nOCDSBreak", m_nOCDSBreak);
            xmldom::SetInt(e, "Count", static_cast<int32_t>(m_list.size()));
            int i = 0;
            for (const auto& b : m_list) {
                // Items are named by their index from 0, so three breaks use the names for 0, 1
                // and 2, which the reading loop asks for again.
                pugi::xml_node item = xmldom::Append(e, xmldom::IndexName(i++).c_str());
                b->ExchangeXml(item, 0, workspaceFile);
            }
            return true;
        }
        if (direction == 1) {
            // The old list goes before the element is looked up, so a failed read leaves an empty
            // or shortened list and not the previous breaks.
            DeleteAll();
            pugi::xml_node e = xmldom::Need(parent, "CBreakpoint");
            xmldom::GetNumber(e, "m_nOCDSBreak", &m_nOCDSBreak);
            uint32_t count = 0;
            if (!xmldom::GetU32(e, "Count", &count)) return false;
            for (uint32_t i = 0; i < count; ++i) {
                // A file that holds fewer breaks than it counts ends the list at the first one
                // missing, said once: no break is made up for it. A break that is there but
                // damaged is said by its own read and kept with what it holds.
                pugi::xml_node item = xmldom::Need(e, xmldom::IndexName(static_cast<int>(i)).c_str());
                auto b = std::make_unique<CSymbolicBreak>();
                b->ExchangeXml(item, 1, workspaceFile);
                m_list.push_back(std::move(b));
            }
            return true;
        }
        return false;
    } catch (const XmlError& e) {
        xmldom::ReportError("Error:", e);
        return false;
    }
}

void CTraces::Reset() {
    m_wTraceMode = 0;
    m_wTriggerMode = 0;
    m_wLoopCount = 0;
    m_wForwardRate = 0;
    // The depth is the one setting whose reset value is not zero.
    m_byDepth = 3;
    m_condA = CSymbolicBreak();
    m_condB = CSymbolicBreak();
    m_qualify.DeleteAll();
}

// The qualifying list comes first, then the two conditions, four 16-bit settings and the depth as
// a single byte. Load repeats exactly this order and these widths.
void CTraces::Store(plat::ArchiveWriter& ar) const {
    m_qualify.Store(ar);
    m_condA.Store(ar);
    m_condB.Store(ar);
    ar.U16(m_wTraceMode);
    ar.U16(m_wTriggerMode);
    ar.U16(m_wLoopCount);
    ar.U16(m_wForwardRate);
    ar.U8(m_byDepth);
}

void CTraces::Load(store::ArchiveIn& ar) {
    m_qualify.Load(ar);
    m_condA.Load(ar);
    m_condB.Load(ar);
    m_wTraceMode = ar.U16();
    m_wTriggerMode = ar.U16();
    m_wLoopCount = ar.U16();
    m_wForwardRate = ar.U16();
    m_byDepth = ar.U8();
}

} // namespace debugger
