// The workspace of projects and the open and save roads of project files.
#include "project/workspace.h"

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/projecthost.h"
#include "projectstrings.h"
#include "store/archiveio.h"

namespace project {

// The host is borrowed here, not owned. Projects already in the list are switched at once, and
// later ones receive it from MakeProject, which dereferences host_ and so needs a host set first.
void CProjectWorkspace::SetHost(ProjectHost& host) {
    host_ = &host;
    for (auto& p : m_listProjects) p->SetHost(host);
}

void CProjectWorkspace::SetHost(std::unique_ptr<ProjectHost> host) {
    SetHost(*host);
    // Ownership is taken last: the assignment destroys a host owned before, and by then host_ and
    // the listed projects already point at the new one.
    ownHost_ = std::move(host);
}

std::unique_ptr<CQXIdeProject> CProjectWorkspace::MakeProject() {
    auto p = std::make_unique<CQXIdeProject>(*host_);
    // The back pointer lets a project find the current project and the workspace path when its XML
    // is written or read.
    p->m_pWorkspace = this;
    return p;
}

void CProjectWorkspace::Init() {
    m_sPath.clear();
    m_listProjects.clear();
    m_posCurrent = nullptr;
    CloseAll();
    m_bModified = 0;
}

void CProjectWorkspace::Destroy() {
    CloseAll();
    m_listProjects.clear();
    m_posCurrent = nullptr;
    m_sPath.clear();
}

// Leaves exactly one fresh project, which is also the current one, so Open and OpenXml can read
// straight into Current().
void CProjectWorkspace::CloseAll() {
    m_sPath.clear();
    for (auto& p : m_listProjects) p->Reset();
    m_listProjects.clear();
    auto p = MakeProject();
    // The raw pointer is taken before the move. It stays good afterwards, because moving the
    // unique_ptr does not move the project itself.
    m_posCurrent = p.get();
    m_listProjects.push_back(std::move(p));
    m_bModified = 0;
}

CQXIdeProject* CProjectWorkspace::Current() {
    // With no project chosen, the first one becomes current. RemoveProject and OpenXml rely on
    // this when they leave m_posCurrent null.
    if (!m_posCurrent && !m_listProjects.empty()) m_posCurrent = m_listProjects.front().get();
    return m_posCurrent;
}

int CProjectWorkspace::IndexOf(const CQXIdeProject* project) const {
    int i = 0;
    for (const auto& p : m_listProjects) {
        if (p.get() == project) return i;
        ++i;
    }
    return -1;
}

// A default project never asks to be saved. The file comparison stands last because it builds the
// whole XML document and reads the file, which is worth doing only when something is marked.
int CProjectWorkspace::NeedsSave() {
    CQXIdeProject* cur = Current();
    if (!cur || cur->m_bDefault) return 0;
    bool marked = m_bModified != 0;
    for (const auto& p : m_listProjects) marked = marked || p->m_bModified;
    // Marked, but what it stores is what its file holds (a setting chosen again as it was): there
    // is nothing to ask about or to write.
    return marked && !FileHoldsWhatSaveWrites() ? 1 : 0;
}

static bool HasProjectExtension(ProjectHost& host, const std::string& path) {
    std::string ext;
    return GetFileExtension(path, &ext) && plat::IEquals(ext, host.ProjectFileExtension());
}

static void ReportInvalid(int cause, bool withEndOfFile) {
    // Causes 5, 6 and 7 show their number on both roads. Cause 3 shows it only when a workspace is
    // opened: "(3)" from Open, the plain text from Load.
    bool numbered = cause == 5 || cause == 6 || cause == 7 || (withEndOfFile && cause == 3);
    std::string text = numbered ? plat::StrPrintf("Invalid project file! (%d)", cause) : "Invalid project file! ";
    IdeMessageBox(text, plat::MB_OK | plat::MB_ICONERROR);
}

// Reads the binary form of `path` into the project: 1, 0 after a reported error, -1 when the file
// cannot be opened (not reported here).
static int ReadBinary(CQXIdeProject& project, const std::string& path, bool withEndOfFile) {
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return -1;
    try {
        project.Serialize(*bytes, path);
        return 1;
    } catch (const store::ArchiveError& e) {
        ReportInvalid(e.cause(), withEndOfFile);
        return 0;
    }
}

int Load(CQXIdeProject& project, const std::string& path) {
    project.Reset();
    project.m_sProjectFilePath = path;
    std::string file = path;
    bool xml = HasProjectExtension(project.Host(), path) && project.OpenXml(path) == 1;
    if (!xml) {
        // The binary file has the same name without the last character of the extension; SaveAll
        // derives its binary name in the same way.
        if (HasProjectExtension(project.Host(), path)) file.pop_back();
        int r = ReadBinary(project, file, false);
        // The file that could not be opened is the one said: an XML file that is not XML is no
        // error by itself, the binary file beside it is what was tried last.
        if (r < 0) {
            IdeMessageBox(FileErrorText(file, false), plat::MB_OK | plat::MB_ICONERROR);
            return 0;
        }
        if (r == 0) return 0;
    }
    // The folder comes from the file that was really read, and the stored directory is compared
    // with it before Relocate is given the new one.
    std::string folder = plat::DirOf(file);
    project.m_bMoved = plat::IEquals(project.m_sProjectDirectory, folder) ? 0 : 1;
    project.Relocate(folder);
    project.SetProjectPath(path);
    project.Host().ApplyProjectPaths(project.m_nCrossToolVendor);
    return 1;
}

bool CProjectWorkspace::Open(const std::string& path) {
    CloseAll();
    m_sPath = path;
    std::string file = path;
    // OpenXml runs CloseAll again and sets m_sPath itself, so after a failed XML try the binary
    // reader still starts from a fresh current project.
    bool xml = HasProjectExtension(Host(), path) && OpenXml(path) == 1;
    if (!xml) {
        if (HasProjectExtension(Host(), path)) file.pop_back();
        // A file that cannot be opened ends the open without a word here: the caller says that
        // the project did not open.
        if (ReadBinary(*Current(), file, true) <= 0) return false;
    }
    std::string folder = plat::DirOf(file);
    std::string oldBase;
    int32_t moved = 0;
    bool first = true;
    for (auto& p : m_listProjects) {
        std::string newFolder;
        if (first) {
            moved = plat::IEquals(p->m_sProjectDirectory, folder) ? 0 : 1;
            // The first project's stored folder is kept before it is relocated, since the folders
            // of the others are measured from it.
            oldBase = p->m_sProjectDirectory;
            newFolder = folder;
        } else if (moved) {
            // The others keep their place relative to the first. With the first moved from C:\a to
            // D:\b, a project stored in C:\a\lib goes to D:\b\lib. Without a relative path, or
            // with a result over 260 characters, the stored folder stays.
            auto rel = plat::RelativePathTo(oldBase, true, p->m_sProjectDirectory, true);
            newFolder = rel ? plat::CombinePath(folder, *rel) : p->m_sProjectDirectory;
            if (newFolder.size() > 260) newFolder = p->m_sProjectDirectory;
        } else {
            newFolder = p->m_sProjectDirectory;
        }
        p->m_bMoved = moved;
        p->Relocate(newFolder);
        p->SetProjectPath(first ? path : JoinProjectPath(newFolder, p->m_sProjectName, Host().ProjectFileExtension()));
        first = false;
    }
    Host().ApplyProjectPaths(m_listProjects.back()->m_nCrossToolVendor);
    Host().RestartSourceIntelligence();
    LoadState();
    return true;
}

CQXIdeProject* CProjectWorkspace::AddProject(const std::string& path) {
    // One file can be in the workspace only once; the comparison ignores case. A null result means
    // either a duplicate or a failed Load.
    for (const auto& p : m_listProjects)
        if (plat::IEquals(p->m_sProjectFilePath, path)) return nullptr;
    auto p = MakeProject();
    if (!Load(*p, path)) return nullptr;
    m_listProjects.push_back(std::move(p));
    return m_listProjects.back().get();
}

int CProjectWorkspace::RemoveProject(CQXIdeProject* project) {
    // The last project cannot be removed, so the workspace does not become empty this way.
    if (m_listProjects.size() <= 1) return 0;
    for (auto it = m_listProjects.begin(); it != m_listProjects.end(); ++it)
        if (it->get() == project) {
            project->Reset();
            // The pointer is dropped before erase destroys the project. The next Current() then
            // falls back to the first one left.
            if (m_posCurrent == project) m_posCurrent = nullptr;
            m_listProjects.erase(it);
            break;
        }
    return 1;
}

int CProjectWorkspace::SetCurrentProject(CQXIdeProject* project) {
    if (Current() == project) return 1;
    if (IndexOf(project) < 0) return 0;
    m_posCurrent = project;
    // The index of the current project is stored in the workspace file, so changing it is a change
    // to be saved. Choosing the same project again returns earlier and marks nothing.
    m_bModified = 1;
    return 1;
}

CQXIdeProject* FindProjectByName(CProjectWorkspace& workspace, const std::string& name) {
    for (const auto& p : workspace.m_listProjects)
        if (plat::IEquals(p->m_sProjectName, name)) return p.get();
    return nullptr;
}

std::string CProjectWorkspace::StatePath() const {
    // Before the first save the workspace has no path of its own: the first project's file.
    std::string path = m_sPath;
    if (path.empty() && !m_listProjects.empty()) path = m_listProjects.front()->GetFilePath();
    if (path.empty()) return {};
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: C:\a.b\demo becomes C:\a.b\demo.pjw,
    // while C:\a\demo.x becomes C:\a\demo.pjw.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".pjw";
    return path.substr(0, dot) + ".pjw";
}

void CProjectWorkspace::SaveState() {
    CQXIdeProject* first = First();
    if (!first) return;
    // The state of the whole workspace is kept in the first project. Without windows nothing new
    // is captured, and the state held so far is written.
    if (WindowHost* w = Host().Windows()) first->m_WorkSpace.CaptureState(*w, first->GetFilePath());
    std::string path = StatePath();
    if (!path.empty()) SaveWorkspaceXml(first->m_WorkSpace, path);
}

void CProjectWorkspace::LoadState() {
    CQXIdeProject* first = First();
    std::string path = StatePath();
    if (first && !path.empty()) LoadWorkspaceXml(path, first->m_WorkSpace);
}

int CProjectWorkspace::SaveAll() {
    if (m_listProjects.empty()) return 0;
    CQXIdeProject* first = First();
    if (first->m_bDefault) return 1;
    // Runs before NeedsSave and regardless of its answer: window state has its own file, and the
    // captured m_WorkSpace is also part of what WriteXml writes.
    SaveState();
    if (NeedsSave()) {
        if (Host().OwnBrand()) {
            std::string binary = first->GetFilePath();
            if (HasProjectExtension(Host(), binary)) binary.pop_back();
            try {
                first->WriteBinaryFile(binary);
            } catch (const store::ArchiveError&) {
                IdeMessageBox(FileErrorText(binary, true), plat::MB_OK | plat::MB_ICONERROR);
                // Leaving here skips the XML file and keeps the modified flags, so the next save
                // tries again.
                return 0;
            }
        }
        if (!SaveXml()) return 0;
    }
    // Reached after successful writing, or when NeedsSave found nothing to write; in both cases
    // old marks no longer count.
    m_bModified = 0;
    for (auto& p : m_listProjects) p->m_bModified = 0;
    return 1;
}

} // namespace project
