// The workspace of open projects: never empty (a default project stands in when nothing is
// open), one current project, the open, add, remove, close and save operations over the XML and
// binary project files, and the window-state file (".pjw") that goes with a workspace.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "project/project.h"
#include "project/projecthost.h"

namespace project {

class CProjectWorkspace {
    // A host the workspace was handed to keep; it goes after the projects that answer to it.
    std::unique_ptr<ProjectHost> ownHost_;

public:
    explicit CProjectWorkspace(ProjectHost& host = DefaultHost()) : host_(&host) { Init(); }
    ~CProjectWorkspace() { Destroy(); }
    CProjectWorkspace(const CProjectWorkspace&) = delete;
    CProjectWorkspace& operator=(const CProjectWorkspace&) = delete;

    using List = std::list<std::unique_ptr<CQXIdeProject>>;

    // The host of the workspace and of every project in it.
    ProjectHost& Host() const { return *host_; }
    void SetHost(ProjectHost& host);
    // The host from now on, kept by the workspace.
    void SetHost(std::unique_ptr<ProjectHost> host);

    std::string m_sPath;
    List m_listProjects;
    CQXIdeProject* m_posCurrent = nullptr;  // none: the first project at the next use
    int32_t m_bModified = 0;

    void Init();
    void Destroy();
    void CloseAll();
    int NeedsSave();
    bool Open(const std::string& path);
    CQXIdeProject* AddProject(const std::string& path);
    int RemoveProject(CQXIdeProject* project);
    int SetCurrentProject(CQXIdeProject* project);
    int SaveAll();
    void SaveState();
    void LoadState();
    int SaveXml();
    // Whether the project file holds already what SaveXml would write: a project marked changed
    // whose settings came back to what they were has nothing to save.
    bool FileHoldsWhatSaveWrites();
    // As CQXIdeProject::OpenXml: 1 read, 0 not an XML project file.
    int OpenXml(const std::string& path);

    // The current project (the first one when none is chosen); null for an empty list.
    CQXIdeProject* Current();
    CQXIdeProject* First() { return m_listProjects.empty() ? nullptr : m_listProjects.front().get(); }
    // The position of a project in the list, or -1.
    int IndexOf(const CQXIdeProject* project) const;
    // The window-state file: the path's extension replaced by ".pjw".
    std::string StatePath() const;

private:
    // A project of this workspace, answering to its host.
    std::unique_ptr<CQXIdeProject> MakeProject();
    // Where SaveXml writes, and what.
    std::string XmlPath() const;
    void WriteXmlDocument(pugi::xml_document& doc);

    ProjectHost* host_;
};

CQXIdeProject* FindProjectByName(CProjectWorkspace& workspace, const std::string& name);

// Reads one project file into a project (XML, falling back to the binary file of the same name
// without its last letter); 0 after a reported error.
int Load(CQXIdeProject& project, const std::string& path);

} // namespace project
