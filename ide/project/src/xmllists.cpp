// The list members of the XML project file: one element per list with "Count" and one "_%d"
// child per entry.
#include "platform/paths.h"
#include "project/project.h"
#include "store/xmldom.h"

namespace project {

using xmldom::XmlError;

// Plain signed decimal, so the position -1 is written as "-1".
std::string IntToXmlText(int32_t v) { return std::to_string(v); }

namespace {

// The shape every list shares. `write` fills one entry element; `read` reads one and returns false
// to stop (the entry dropped). Errors are reported with "Error:" when `report` is set.
template <class List, class Write, class Read>
int ListIo(List& list, const char* name, pugi::xml_node parent, int direction, bool report, Write write, Read read,
           bool clearFirst = true) {
    try {
        // Direction 0 writes, 1 reads, and any other value returns 0 with the list untouched.
        if (direction == 0) {
            pugi::xml_node e = xmldom::Append(parent, name);
            xmldom::SetInt(e, "Count", static_cast<int32_t>(list.size()));
            int i = 0;
            // Entries are numbered from 0: a list of two gives Count 2 with the children _0 and
            // _1.
            for (auto& item : list) write(xmldom::Append(e, xmldom::IndexName(i++).c_str()), item);
            return 1;
        }
        if (direction != 1) return 0;
        // Clearing first means that a missing element or Count leaves an empty list. With
        // clearFirst off, the list is emptied only once Count has been read, so a file without the
        // element keeps what the list held.
        if (clearFirst) list.clear();
        pugi::xml_node e = xmldom::Need(parent, name);
        uint32_t count = 0;
        if (!xmldom::GetU32(e, "Count", &count)) return 0;
        if (!clearFirst) list.clear();
        for (uint32_t i = 0; i < count; ++i) {
            pugi::xml_node item = e.child(xmldom::IndexName(static_cast<int>(i)).c_str());
            // The first missing or refused entry ends the list, and this still counts as success.
            // With Count 5 and no _3, the entries _0 to _2 are kept and 1 is returned. A Count
            // larger than the real number of entries does no harm for the same reason.
            if (!item || !read(item, list)) return 1;
        }
        return 1;
    } catch (const XmlError& err) {
        // Without report the failure shows only in the returned 0. Entries read before the error
        // stay in the list.
        if (report) xmldom::ReportError("Error:", err);
        return 0;
    }
}

int32_t ReadPosition(pugi::xml_node item, const char* name) {
    uint32_t v = 0;
    // A position that cannot be read becomes -1 instead of an error, so files without these values
    // still load.
    return xmldom::GetU32(item, name, &v) ? static_cast<int32_t>(v) : -1;
}

} // namespace

// Failures are silent here: the result tells of them, but no message is shown.
int XmlDocBookListIo(std::list<DOCUMENTBOOK>& list, const char* name, pugi::xml_node parent, int direction) {
    return ListIo(
        list, name, parent, direction, false,
        [](pugi::xml_node e, const DOCUMENTBOOK& d) {
            xmldom::SetText(e, "Title", d.Title);
            xmldom::SetText(e, "Path", d.Path);
        },
        [](pugi::xml_node e, std::list<DOCUMENTBOOK>& l) {
            DOCUMENTBOOK d;
            // Both texts are needed. The entry is built in a local and added only when complete,
            // so a half-read book never reaches the list.
            if (!xmldom::GetText(e, "Title", &d.Title) || !xmldom::GetText(e, "Path", &d.Path)) return false;
            l.push_back(std::move(d));
            return true;
        });
}

int XmlFolderListIo(std::list<PRJFOLDER>& list, const char* name, pugi::xml_node parent, int direction) {
    return ListIo(
        list, name, parent, direction, false,
        [](pugi::xml_node e, const PRJFOLDER& f) {
            xmldom::SetText(e, "Path", f.Path);
            xmldom::SetText(e, "Filter", f.Filter);
        },
        [](pugi::xml_node e, std::list<PRJFOLDER>& l) {
            PRJFOLDER f;
            // As with the books, an entry lacking either text is dropped and ends the reading.
            if (!xmldom::GetText(e, "Path", &f.Path) || !xmldom::GetText(e, "Filter", &f.Filter)) return false;
            l.push_back(std::move(f));
            return true;
        });
}

int XmlSourceListIo(SourceList& list, const std::string& folder, const char* name, pugi::xml_node parent,
                    int direction) {
    // Reading has its own loop, because ListIo looks only for child elements and would stop at the
    // first entry kept as an attribute.
    if (direction == 1) {
        // The older form: entries as attributes "_%d" of the list element, read first.
        try {
            list.clear();
            pugi::xml_node e = xmldom::Need(parent, name);
            uint32_t count = 0;
            if (!xmldom::GetU32(e, "Count", &count)) return 0;
            for (uint32_t i = 0; i < count; ++i) {
                std::string key = xmldom::IndexName(static_cast<int>(i));
                PRJSOURCEFILE s;
                // The form is chosen entry by entry, and an attribute wins over a child of the
                // same name. It carries only the path, so the other fields keep the defaults of
                // PRJSOURCEFILE.
                if (pugi::xml_attribute old = e.attribute(key.c_str())) {
                    s.path = old.value();
                    list.push_back(std::move(s));
                    continue;
                }
                pugi::xml_node item = e.child(key.c_str());
                if (!item) return 1;
                // Value and Attribute are required, while the two positions may be missing and
                // then become -1. If an error is thrown, the sources added so far remain.
                s.path = xmldom::RequireText(item, "Value");
                s.Attribute = static_cast<int32_t>(xmldom::RequireU32(item, "Attribute"));
                s.StartAddr = ReadPosition(item, "StartAddr");
                s.EndAddr = ReadPosition(item, "EndAddr");
                list.push_back(std::move(s));
            }
            return 1;
        } catch (const XmlError& err) {
            xmldom::ReportError("Error:", err);
            return 0;
        }
    }
    // Only directions other than 1 arrive here, so the read function at the end just completes the
    // call and is never run.
    return ListIo(
        list, name, parent, direction, true,
        [&folder](pugi::xml_node e, const PRJSOURCEFILE& s) {
            auto rel = plat::RelativePathTo(folder, true, s.path, false);
            xmldom::SetText(e, "Value", rel ? *rel : s.path);
            xmldom::SetInt(e, "Attribute", s.Attribute);
            xmldom::SetText(e, "StartAddr", IntToXmlText(s.StartAddr));
            xmldom::SetText(e, "EndAddr", IntToXmlText(s.EndAddr));
        },
        [](pugi::xml_node, SourceList&) { return false; });
}

// Turns the bool result into the 1 or 0 that the other list functions return.
int XmlStringListIo(StringList& list, const char* name, pugi::xml_node parent, int direction) {
    return xmldom::XmlStringListIo(list, name, parent, direction) ? 1 : 0;
}

int XmlRamMonitorListIo(std::vector<CQXIdeProject::_RAMMONITOR>& list, const char* name, pugi::xml_node parent,
                        int direction) {
    // The closing false is clearFirst: monitors already held survive a file that has no such list.
    return ListIo(
        list, name, parent, direction, false,
        [](pugi::xml_node e, const CQXIdeProject::_RAMMONITOR& m) {
            xmldom::SetText(e, "AddrFrom", IntToXmlText(m.AddrFrom));
            xmldom::SetText(e, "AddrTo", IntToXmlText(m.AddrTo));
            xmldom::SetText(e, "bEnable", IntToXmlText(m.bEnable));
        },
        [](pugi::xml_node e, std::vector<CQXIdeProject::_RAMMONITOR>& l) {
            uint32_t from = 0, to = 0, enable = 0;
            // All three numbers must be there, otherwise the range is dropped and the reading ends
            // with the ranges before it.
            if (!xmldom::GetU32(e, "AddrFrom", &from) || !xmldom::GetU32(e, "AddrTo", &to) ||
                !xmldom::GetU32(e, "bEnable", &enable))
                return false;
            CQXIdeProject::_RAMMONITOR m;
            m.AddrFrom = static_cast<int32_t>(from);
            m.AddrTo = static_cast<int32_t>(to);
            m.bEnable = static_cast<int32_t>(enable);
            l.push_back(m);
            return true;
        },
        false);
}

int XmlLibFileListIo(LibList& list, const char* name, pugi::xml_node parent, int direction) {
    // Unlike the books and folders, errors are reported here, because a library without its path
    // is a fault in the file.
    return ListIo(
        list, name, parent, direction, true,
        [](pugi::xml_node e, const LibFile& l) {
            xmldom::SetText(e, "Value", l.path);
            xmldom::SetText(e, "StartAddr", IntToXmlText(l.StartAddr));
            xmldom::SetText(e, "EndAddr", IntToXmlText(l.EndAddr));
        },
        [](pugi::xml_node e, LibList& l) {
            LibFile f;
            // The path is required. An error thrown here is caught in ListIo, and the libraries
            // before this one stay in the list.
            f.path = xmldom::RequireText(e, "Value");
            f.StartAddr = ReadPosition(e, "StartAddr");
            f.EndAddr = ReadPosition(e, "EndAddr");
            l.push_back(std::move(f));
            return true;
        });
}

} // namespace project
