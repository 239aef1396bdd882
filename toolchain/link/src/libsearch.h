// Library search and reading: the externals that the object files leave open are looked up in the
// dictionaries of the libraries named on the command line; every module needed is copied into a
// temporary object file and read by pass 1 as a library member, and the combination and resolution
// run again for it. The search itself is LibraryStep (steps.h).
#pragma once

#include <string>
#include <vector>

#include "state.h"

namespace binder {

// Whether the library is one of the system run-time libraries: its file name (after the last '\'
// or '/') equals one of theirs, case ignored.
bool IsSystemLibrary(const FileEntry& library);

// The name that messages give for a module file: for the temporary file of a library member, the
// library it was taken from; any other name as it is.
const std::string& LibraryNameForMessages(const LinkState& ls, const std::string& fileName);
// The same for a module's file; "" without a module.
std::string ModuleFileForMessages(const LinkState& ls, const Module* m);

// Reads the directory (header, module-name record, dictionary) of LinkState::libraries[library]
// and appends it to the directories read so far. Every fault ends the link (1013, 1044, 1045,
// 1046, 1014, 1009).
void ReadLibraryDirectory(LinkState& ls, size_t library);

// Matches every external not linked to a public against the dictionaries read so far (first
// listing wins) and enters the modules that list them into the extraction list; an external that
// no dictionary lists sets kFlagUnresolved. True when some external was found.
bool MatchLibraryExternals(LinkState& ls);

// Copies every module of the extraction list not yet done into a temporary object file and
// returns the new object-file entries in that order (fatal 1016, 1015, 1014, 1009, 1011).
std::vector<FileEntry> ExtractMembers(LinkState& ls);

// The folder of the temporary member files: TMP when it names a folder, else the platform's
// temporary folder.
std::string MemberFolder();

// Deletes the temporary member files still on disk.
void RemoveTemporaryFiles(LinkState& ls);

} // namespace binder
