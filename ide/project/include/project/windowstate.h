// The window state a project remembers: the main window's placement and, per source window, its
// file, frame placement, cursor and top line. Stored inside the binary and XML project files and
// in the workspace's ".pjw" file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/archive.h"
#include "store/archiveio.h"

namespace project {

struct WINDOWPLACEMENT {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    int32_t ptMinPositionX = 0, ptMinPositionY = 0;
    int32_t ptMaxPositionX = 0, ptMaxPositionY = 0;
    int32_t rcNormalPositionLeft = 0, rcNormalPositionTop = 0;
    int32_t rcNormalPositionRight = 0, rcNormalPositionBottom = 0;

    bool operator==(const WINDOWPLACEMENT&) const = default;
    static constexpr size_t kSize = 44;
    void Store(plat::ArchiveWriter& ar) const;
    void Load(store::ArchiveIn& ar);
    bool ExchangeXml(pugi::xml_node parent, const char* name, int direction);
};

class CFrameState {
public:
    CFrameState() = default;
    CFrameState(const char* path, const WINDOWPLACEMENT& placement, std::string name);

    int32_t m_Scroll_x = 0;
    int32_t m_Scroll_y = 0;
    int32_t m_Cursor_x = 0;
    int32_t m_Cursor_y = 0;
    WINDOWPLACEMENT m_wndpl;
    std::string m_sName;  // the document template's new-file name
    std::string m_sPath;  // relative to the folder of the project file
    uint32_t m_uSchemaVersion = 0;

    bool operator==(const CFrameState&) const = default;
    void Store(plat::ArchiveWriter& ar) const;
    // The layout depends on the version of the project file being read.
    void Load(store::ArchiveIn& ar, uint16_t version);
    bool ExchangeXml(pugi::xml_node parent, int direction);
};

class WindowHost;

class CWorkSpace {
public:
    WINDOWPLACEMENT m_wndplMainFrame;
    std::vector<CFrameState> m_listOfChildState;
    uint32_t m_uSchemaVersion = 0;

    bool operator==(const CWorkSpace&) const = default;

    void Store(plat::ArchiveWriter& ar) const;
    void Load(store::ArchiveIn& ar, uint16_t version);
    // The older project form: a count of 0 and the main placement.
    void SerializeEmpty(plat::ArchiveWriter& ar) const;

    void Clear() { m_listOfChildState.clear(); }
    // Empty state; with a main window its current placement (and its windows are closed),
    // otherwise maximised over the default rectangle.
    void Reset(WindowHost* host);
    // Fills the state from the open windows; paths relative to the project file.
    void CaptureState(WindowHost& host, const std::string& projectFile);
    // Reopens the remembered windows; *modified is set when a file could not be opened.
    void Restore(WindowHost& host, const std::string& projectFile, int32_t* modified) const;

    bool XmlExchange(pugi::xml_node parent, int direction);
};

// The main window and document windows, as the window-state code needs them.
class WindowHost {
public:
    struct Rect {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    struct SourceView {
        std::string templateName;
        std::string path;
        WINDOWPLACEMENT frame;
        bool known = false;  // the view's cursor and scroll positions are given
        int32_t cursorX = 0, cursorY = 0, scrollX = 0, firstLine = 0;
    };
    virtual ~WindowHost() = default;
    virtual WINDOWPLACEMENT MainPlacement() = 0;
    virtual std::vector<SourceView> SourceViews() = 0;
    virtual void CloseAllWindows() = 0;
    virtual Rect DesktopRect() = 0;
    virtual void ApplyMainPlacement(const WINDOWPLACEMENT& wp) = 0;
    virtual bool HasTemplate(const std::string& name) = 0;
    // Opens the file with the template; a document number, or -1.
    virtual int OpenDocument(const std::string& templateName, const std::string& path) = 0;
    virtual bool IsSourceView(int doc) = 0;
    virtual int32_t LineCount(int doc) = 0;
    virtual int32_t LineLength(int doc, int32_t line) = 0;
    virtual void PlaceView(int doc, const WINDOWPLACEMENT& wp) = 0;
    virtual void SetViewPosition(int doc, int32_t firstLine, int32_t cursorX, int32_t cursorY) = 0;
};

// The default main placement: maximised, the desktop inset by a fifth on each side.
WINDOWPLACEMENT DefaultMainPlacement(const WindowHost::Rect& desktop);

// The workspace's ".pjw" file: root "QXIDE", child "WorkSpace".
bool SaveWorkspaceXml(CWorkSpace& ws, const std::string& path);
bool LoadWorkspaceXml(const std::string& path, CWorkSpace& ws);

} // namespace project
