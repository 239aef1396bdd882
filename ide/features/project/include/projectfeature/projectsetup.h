// What the project commands do to a project besides opening and closing it, as far as it needs
// no window: the library list of the voice ROM editor, the search folders put into the
// environment, the object files of a changed tool chain, and the upgrade of an older project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/project.h"

namespace shellapp {

// The names of a library list file (from byte 128: a 32-bit count, then per name a length byte
// and that many bytes: 8-bit text ending in a zero as the voice ROM editor writes it, or UTF-16
// text); empty names are left out. nullopt when it cannot be read or is shorter than 128 bytes.
std::optional<std::vector<std::string>> ReadLibraryListFile(const std::string& path);
// Adds the listed libraries until one is in the project already; every name read, each followed
// by ",".
std::string AddProjectLibraries(project::CQXIdeProject& project, const std::string& listFile);
void RemoveProjectLibraries(project::CQXIdeProject& project, const std::string& listFile);

// Relative folders made absolute against the project folder.
std::vector<std::string> MakePathListAbsolute(const std::string& projectFolder, const std::vector<std::string>& list);
// "QXINCLUDE" and "QXLIB": each folder followed by ";", at most 13000 characters; false when a
// value is too long or cannot be set.
bool SetSearchPathEnvironment(const std::vector<std::string>& includes, const std::vector<std::string>& libraries);
// The ".OBJ" beside every ".ASM", ".C" and ".AS" source.
void DeleteProjectObjectFiles(const project::SourceList& sources);

// A compiler id of 0 becomes the default id; an id the vendor's catalogue does not offer takes
// the vendor's default, with the message to show in *message when the old id was not 0.
void ValidateCompilerId(project::CQXIdeProject& project, std::string* message);
// Brings a project read from an older file up to date (defines, start-up linker switch, library
// list, compiler id); romWords is the chip's program memory size.
void UpgradeProjectSettings(project::CQXIdeProject& project, uint32_t romWords, std::string* message);

// The Open Project filter under a brand with a project extension of its own: cut after the first
// "*.pjtx|", closed with "||", "pjtx" replaced by the brand's extension; unchanged without one.
std::string ApplyBrandProjectFilter(const std::string& filter, const std::string& brandExtension);
// The project-sources filter: without C for a chip that takes none, with ".cd" beside ".asm" for a
// chip with a CD data ROM.
std::string EditProjectFilter(bool chipWithoutC, bool hasCdRom);

} // namespace shellapp
