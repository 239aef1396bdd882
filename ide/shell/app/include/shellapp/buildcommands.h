// The Build menu's helpers that stand apart from the frame: the summary line counted over the
// output pane's lines, the two option-file fields a build checks (the chip-file version the
// options were made for and the chip name), the output folder's creation and the project path
// the settings file remembers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {
class ToolChainChipAttributes;
}

namespace shellapp {

// The chip exceptions of the tool-chain settings file (chips without C ...), read once.
const shell::ToolChainChipAttributes& ToolChainChips();

// "'<name>' - Total <e> error(s), <w> warning(s)", counted over the lines.
std::string FormatBuildSummary(const std::string& name, const std::vector<std::string>& lines);
void CountBuildMessages(const std::vector<std::string>& lines, int* errors, int* warnings);

// The chip-file version the option file was made for (major * 256 + minor); 0 when absent.
uint16_t ReadOptionFileVersion(const std::string& path);
// The chip name of the option file, upper case; false when it has none or cannot be read.
bool ReadOptionFileChipName(const std::string& path, std::string* name);
// Whether the option file's bytes are whole: the header first, then records whose bytes sum to
// 0, up to the end record. A file cut short or with a byte changed is not.
bool OptionFileIntact(std::string_view bytes);

// The name of the lock that builds into the folder take in turn: the same for every spelling
// of the folder's path.
std::string BuildFolderLockName(const std::string& folder);

// Creates the folder and every missing parent; existing folders are no error.
bool MakeDirectoryTree(const std::string& folder);

// The name of a copy of the project: "<name>_<n>" with the first n from 1 that no project of the
// workspace bears.
std::string CloneProjectName(const std::vector<std::string>& taken, const std::string& name);

// The project path as the settings file keeps it: an old ".pjt" path gets its "x".
std::string RememberedProjectPath(const std::string& path);

} // namespace shellapp
