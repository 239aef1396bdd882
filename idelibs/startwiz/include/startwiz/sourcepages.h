// The logic of the file-type and deployment pages without their widgets: whether C is offered for
// the chip, the main source's name, and the option file the user may import.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace startwiz {

// The chips for which C is not offered: the "Name" of every child of the tool-chain settings
// file's DisableC element.
std::set<std::string> LoadDisableCList(const std::string& toolchainFile);
// C is not available when the chip needs long instructions the tool lacks, when its name is in the
// disabled set, or when its ROM is 12 or 13 bits wide.
bool IsCLanguageBlocked(int chipLongInstr, int toolLongInstr, const std::set<std::string>& disabled,
                        const std::string& chipName, int romWidth);

// The file name as the field leaves it when it loses the focus: a trailing "." removed, then ".c"
// (C) or ".asm" appended unless the name already ends in it.
std::string CompleteSourceName(std::string name, int language);
// The name up to its last ".".
std::string SourceTitleOf(const std::string& fileName);

inline constexpr int kOptionFileMissing = 5;
inline constexpr int kNotAnOptionFile = 11;
// The chip an option file was made for: 0 with the name (empty when the end record came first),
// kOptionFileMissing or kNotAnOptionFile with an empty name.
int ReadOptionFileChip(const std::string& path, std::string& chip);
int ReadOptionBytesChip(std::string_view bytes, std::string& chip);
// Whether the option file's chip fits the chip text ("A" or "A/B"): it begins with either name,
// letter case ignored.
bool OptionFileMatches(const std::string& chipText, const std::string& fileChip);

} // namespace startwiz
