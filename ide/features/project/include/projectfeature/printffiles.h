// The project's copies of the C library's printf source files: the masters lie in the
// installation ("..\INCLUDE_V3\PrintfFile" from the program's folder); copies missing from the
// project folder are copied in, newer masters are offered, and the copies follow the project's
// printf setting in its file list.
#pragma once

#include <string>

#include "project/project.h"

namespace shellapp {

// What the operations need of the frame.
class PrintfHost {
public:
    virtual ~PrintfHost() = default;
    virtual project::CQXIdeProject* ActiveProject() = 0;
    // The file membership messages: 1428 (wParam 1) and 1425 add, 1424 removes.
    virtual bool AddProjectFile(const std::string& path, bool refreshViews) = 0;
    virtual bool RemoveProjectFile(const std::string& path) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void Tell(const std::string& text) = 0;
};

class PrintfFiles {
public:
    // folderText relative to the program's folder; programDir empty: the running program's.
    explicit PrintfFiles(std::string folderText = "..\\INCLUDE_V3\\PrintfFile", std::string programDir = {});

    int OfferNewerPrintfFiles(PrintfHost& host);
    int CopyPrintfFileToProject(PrintfHost& host, const std::string& name);
    void AddRefreshedFileToProject(PrintfHost& host, const std::string& name);
    int SyncPrintfFileMembership(PrintfHost& host, bool add);
    int ProjectUsesPrintfFiles(PrintfHost& host);

    std::string MasterFolder() const;

private:
    std::string folderText_;
    std::string programDir_;
};

// The copies of the active project brought up to date when it was opened: a project using all
// its copies takes the printf setting on from the masters, a project set to use them gets them.
void SyncPrintfCopiesOnOpen(PrintfFiles& files, PrintfHost& host);
// The same when it became the active project in the Work Space: the newer masters are offered
// once, and copies not in the file list join it only after the offer went through.
void SyncPrintfCopiesOnActivate(PrintfFiles& files, PrintfHost& host);

// A version newer than another: a greater major number, or an equal one and a greater minor.
bool IsNewerVersion(uint16_t major, uint16_t minor, uint16_t thanMajor, uint16_t thanMinor);

} // namespace shellapp
