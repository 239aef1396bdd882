#include "project/windowstate.h"

#include "platform/paths.h"
#include "project/projecthost.h"
#include "store/xmldom.h"

namespace project {

using xmldom::XmlError;

void WINDOWPLACEMENT::Store(plat::ArchiveWriter& ar) const {
    ar.U32(length);
    ar.U32(flags);
    ar.U32(showCmd);
    ar.I32(ptMinPositionX);
    ar.I32(ptMinPositionY);
    ar.I32(ptMaxPositionX);
    ar.I32(ptMaxPositionY);
    ar.I32(rcNormalPositionLeft);
    ar.I32(rcNormalPositionTop);
    ar.I32(rcNormalPositionRight);
    ar.I32(rcNormalPositionBottom);
}

void WINDOWPLACEMENT::Load(store::ArchiveIn& ar) {
    length = ar.U32();
    flags = ar.U32();
    showCmd = ar.U32();
    ptMinPositionX = ar.I32();
    ptMinPositionY = ar.I32();
    ptMaxPositionX = ar.I32();
    ptMaxPositionY = ar.I32();
    rcNormalPositionLeft = ar.I32();
    rcNormalPositionTop = ar.I32();
    rcNormalPositionRight = ar.I32();
    rcNormalPositionBottom = ar.I32();
}

bool WINDOWPLACEMENT::ExchangeXml(pugi::xml_node parent, const char* name, int direction) {
    struct Field {
        const char* name;
        uint32_t* u;
        int32_t* i;
    };
    const Field fields[] = {
        {"flags", &flags, nullptr},
        {"length", &length, nullptr},
        {"ptMaxPositionX", nullptr, &ptMaxPositionX},
        {"ptMaxPositionY", nullptr, &ptMaxPositionY},
        {"ptMinPositionX", nullptr, &ptMinPositionX},
        {"ptMinPositionY", nullptr, &ptMinPositionY},
        {"rcNormalPositionLeft", nullptr, &rcNormalPositionLeft},
        {"rcNormalPositionTop", nullptr, &rcNormalPositionTop},
        {"rcNormalPositionRight", nullptr, &rcNormalPositionRight},
        {"rcNormalPositionBottom", nullptr, &rcNormalPositionBottom},
        {"showCmd", &showCmd, nullptr},
    };
    if (direction == 0) {
        pugi::xml_node e = xmldom::Append(parent, name);
        for (const Field& f : fields)
            xmldom::SetInt(e, f.name, f.u ? static_cast<int32_t>(*f.u) : *f.i);
        return true;
    }
    if (direction != 1) return false;
    pugi::xml_node e = xmldom::Need(parent, name);
    for (const Field& f : fields) {
        if (f.u) xmldom::GetNumber(e, f.name, f.u);
        else xmldom::GetNumber(e, f.name, f.i);
    }
    return true;
}

CFrameState::CFrameState(const char* path, const WINDOWPLACEMENT& placement, std::string name)
    : m_wndpl(placement), m_sName(std::move(name)), m_sPath(path ? path : "") {}

void CFrameState::Store(plat::ArchiveWriter& ar) const {
    ar.U32(m_uSchemaVersion);
    ar.String(m_sName);
    ar.String(m_sPath);
    m_wndpl.Store(ar);
}

void CFrameState::Load(store::ArchiveIn& ar, uint16_t version) {
    if (version < 12) {
        m_sName = ar.String();
        m_sPath = ar.String();
        if (version <= 5) ar.Bytes(22);
        else m_wndpl.Load(ar);
        return;
    }
    m_uSchemaVersion = ar.U32();
    m_sName = ar.String();
    m_sPath = ar.String();
    m_wndpl.Load(ar);
}

bool CFrameState::ExchangeXml(pugi::xml_node parent, int direction) {
    try {
        if (direction == 0) {
            pugi::xml_node e = xmldom::Append(parent, "CFrameState");
            xmldom::SetText(e, "m_sName", m_sName);
            xmldom::SetText(e, "m_sPath", m_sPath);
            xmldom::SetInt(e, "m_uSchemaVersion", static_cast<int32_t>(m_uSchemaVersion));
            xmldom::SetInt(e, "m_Cursor_x", m_Cursor_x);
            xmldom::SetInt(e, "m_Cursor_y", m_Cursor_y);
            xmldom::SetInt(e, "m_Scroll_x", m_Scroll_x);
            xmldom::SetInt(e, "m_Scroll_y", m_Scroll_y);
            return m_wndpl.ExchangeXml(e, "m_wndpl", 0);
        }
        if (direction != 1) return false;
        pugi::xml_node e = xmldom::Need(parent, "CFrameState");
        xmldom::GetText(e, "m_sName", &m_sName);
        xmldom::GetText(e, "m_sPath", &m_sPath);
        xmldom::GetNumber(e, "m_uSchemaVersion", &m_uSchemaVersion);
        xmldom::GetNumber(e, "m_Cursor_x", &m_Cursor_x);
        xmldom::GetNumber(e, "m_Cursor_y", &m_Cursor_y);
        xmldom::GetNumber(e, "m_Scroll_x", &m_Scroll_x);
        xmldom::GetNumber(e, "m_Scroll_y", &m_Scroll_y);
        return m_wndpl.ExchangeXml(e, "m_wndpl", 1);
    } catch (const XmlError& err) {
        xmldom::ReportError("Error:", err);
        return false;
    }
}

void CWorkSpace::Store(plat::ArchiveWriter& ar) const {
    ar.Count(static_cast<uint32_t>(m_listOfChildState.size()));
    for (const CFrameState& f : m_listOfChildState) {
        ar.ObjectHeader("CFrameState", 0);
        f.Store(ar);
    }
    ar.U32(m_uSchemaVersion);
    m_wndplMainFrame.Store(ar);
}

void CWorkSpace::Load(store::ArchiveIn& ar, uint16_t version) {
    m_listOfChildState.clear();
    uint32_t n = ar.Count();
    for (uint32_t i = 0; i < n; ++i) {
        ar.Object("CFrameState", 0);
        CFrameState f;
        f.Load(ar, version);
        m_listOfChildState.push_back(std::move(f));
    }
    m_uSchemaVersion = ar.U32();
    m_wndplMainFrame.Load(ar);
}

void CWorkSpace::SerializeEmpty(plat::ArchiveWriter& ar) const {
    ar.Count(0);
    m_wndplMainFrame.Store(ar);
}

WINDOWPLACEMENT DefaultMainPlacement(const WindowHost::Rect& d) {
    WINDOWPLACEMENT wp;
    wp.length = 44;
    wp.showCmd = 3;
    int32_t w = d.right - d.left, h = d.bottom - d.top;
    wp.rcNormalPositionLeft = d.left + w / 5;
    wp.rcNormalPositionRight = d.right - w / 5;
    wp.rcNormalPositionTop = d.top + h / 5;
    wp.rcNormalPositionBottom = d.bottom - h / 5;
    return wp;
}

void CWorkSpace::Reset(WindowHost* host) {
    m_listOfChildState.clear();
    m_wndplMainFrame = WINDOWPLACEMENT();
    if (host) {
        m_wndplMainFrame = host->MainPlacement();
        host->CloseAllWindows();
    } else {
        // Without a main window there is no desktop to inset; the rectangle stays empty.
        m_wndplMainFrame.showCmd = 3;
    }
}

void CWorkSpace::CaptureState(WindowHost& host, const std::string& projectFile) {
    m_wndplMainFrame = host.MainPlacement();
    m_listOfChildState.clear();
    for (const WindowHost::SourceView& v : host.SourceViews()) {
        if (v.path.empty()) continue;
        auto rel = plat::RelativePathTo(projectFile, false, v.path, false);
        CFrameState f(rel ? rel->c_str() : nullptr, v.frame, v.templateName);
        if (v.known) {
            f.m_Cursor_x = v.cursorX;
            f.m_Cursor_y = v.cursorY;
            f.m_Scroll_x = v.scrollX;
            f.m_Scroll_y = v.firstLine;
        }
        m_listOfChildState.push_back(std::move(f));
    }
}

void CWorkSpace::Restore(WindowHost& host, const std::string& projectFile, int32_t* modified) const {
    host.CloseAllWindows();
    WINDOWPLACEMENT main = m_wndplMainFrame;
    if (main.showCmd == 0) main = DefaultMainPlacement(host.DesktopRect());
    host.ApplyMainPlacement(main);
    // The RAM window's document is never reopened.
    const std::string skip = "RAM Doc";
    std::vector<std::pair<int, const CFrameState*>> opened;
    for (const CFrameState& f : m_listOfChildState) {
        if (f.m_sName == skip || !host.HasTemplate(f.m_sName)) continue;
        int doc = -1;
        if (!f.m_sPath.empty()) {
            doc = host.OpenDocument(f.m_sName, plat::CombinePath(plat::DirOf(projectFile), f.m_sPath));
            if (doc < 0 && modified) *modified = 1;
        }
        opened.emplace_back(doc, &f);
    }
    for (const auto& [doc, f] : opened) {
        if (doc < 0) continue;
        host.PlaceView(doc, f->m_wndpl);
        if (!host.IsSourceView(doc)) continue;
        int32_t lines = host.LineCount(doc);
        int32_t top = f->m_Scroll_y, y = f->m_Cursor_y, x = f->m_Cursor_x;
        if (top < 0 || top >= lines) top = 0;
        if (y < 0 || y >= lines) y = 0;
        if (x < 0 || x > host.LineLength(doc, y)) x = 0;
        host.SetViewPosition(doc, top, x, y);
    }
}

bool CWorkSpace::XmlExchange(pugi::xml_node parent, int direction) {
    try {
        if (direction == 0) {
            pugi::xml_node e = xmldom::Append(parent, "CWorkSpace");
            xmldom::SetInt(e, "m_uSchemaVersion", static_cast<int32_t>(m_uSchemaVersion));
            pugi::xml_node list = xmldom::Append(e, "m_listOfChildState");
            xmldom::SetInt(list, "Count", static_cast<int32_t>(m_listOfChildState.size()));
            for (size_t i = 0; i < m_listOfChildState.size(); ++i)
                m_listOfChildState[i].ExchangeXml(xmldom::Append(list, xmldom::IndexName(static_cast<int>(i)).c_str()), 0);
            return m_wndplMainFrame.ExchangeXml(e, "m_wndplMainFrame", 0);
        }
        if (direction != 1) return false;
        m_listOfChildState.clear();
        pugi::xml_node e = xmldom::Need(parent, "CWorkSpace");
        pugi::xml_node list = xmldom::Need(e, "m_listOfChildState");
        uint32_t count = xmldom::RequireU32(list, "Count");
        for (uint32_t i = 0; i < count; ++i) {
            pugi::xml_node item = xmldom::Need(list, xmldom::IndexName(static_cast<int>(i)).c_str());
            CFrameState f;
            f.ExchangeXml(item, 1);
            m_listOfChildState.push_back(std::move(f));
        }
        xmldom::GetNumber(e, "m_uSchemaVersion", &m_uSchemaVersion);
        return m_wndplMainFrame.ExchangeXml(e, "m_wndplMainFrame", 1);
    } catch (const XmlError& err) {
        xmldom::ReportError("Error:", err);
        return false;
    }
}

bool SaveWorkspaceXml(CWorkSpace& ws, const std::string& path) {
    try {
        pugi::xml_document doc;
        pugi::xml_node root = xmldom::Append(doc, "QXIDE");
        pugi::xml_node w = xmldom::Append(root, "WorkSpace");
        ws.XmlExchange(w, 0);
        xmldom::Save(doc, path);
        return true;
    } catch (const XmlError& err) {
        xmldom::ReportError("Error:", err);
        return false;
    }
}

bool LoadWorkspaceXml(const std::string& path, CWorkSpace& ws) {
    pugi::xml_document doc;
    pugi::xml_node root = xmldom::Load(doc, path);
    pugi::xml_node w = root.child("WorkSpace");
    if (!w) return false;  // the load ends quietly
    return ws.XmlExchange(w, 1);
}

} // namespace project
