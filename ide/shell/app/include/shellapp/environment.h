// The environment the IDE sets for its child tools (QXIDEID, QXBIN, QXCFG, QXDES, QXDOC) from the
// IDE settings file's "PATH" section or the folders beside the program, and the support libraries
// bound at start.
#pragma once

#include <string>
#include <vector>

#include "platform/module.h"

namespace shellapp {

struct ToolFolders {
    std::string programDir;  // the program's own folder
    std::string root;        // its parent
    std::string m_szToolFolder, m_szChipFolder, m_szDesFolder, m_szDocFolder;
    std::vector<std::string> binList, mcuList, desList, docList;
};
ToolFolders& Folders();

// "NAME=" then every folder followed by ';'.
std::string BuildEnvAssignment(const std::string& name, const std::vector<std::string>& folders);
// Adds every non-empty piece between ';' separators.
void SplitPathList(const std::string& text, std::vector<std::string>& list);

// Sets the variables and binds the support libraries; false stops the start (the reason was
// shown). iniPath is the IDE settings file.
bool SetChildEnvironment(ToolFolders& folders, const std::string& programDir, const std::string& iniPath);

// The libraries bound at start; they stay loaded until exit.
struct SupportLibraries {
    plat::Module iceport;
    plat::Module chipdb;
    plat::Module textcodec;
    void (*CloseIOI)() = nullptr;
};
SupportLibraries& Libraries();
bool BindSupportLibraries(SupportLibraries& libs, const std::string& toolFolder);
// Loads the text codec module from the tool folder and binds its object for the readers of
// source text; false after the message when the module or its entry is missing.
bool BindTextcodec(SupportLibraries& libs, const std::string& toolFolder);

// A folder below parent named `name` without regard to case (the folder that exists, else the
// name as given).
std::string ChildFolder(const std::string& parent, const std::string& name);

} // namespace shellapp
