// What a source view's context menu offers beside editing: the chip's include line for the
// file's language, and the include file named on a line, found beside the file or along the
// QXINCLUDE folders.
#pragma once

#include <string>
#include <string_view>

namespace editor {

// "#include <X.H>" for C sources and headers, "include X.inc" for assembly sources and include
// files (by the path's extension, any case); empty for other files.
std::string ChipIncludeLine(const std::string& path, const std::string& chip);

// The file named by a line that is an include ("include" or "#include", any case, then the name
// in angle brackets, quotes, apostrophes or bare); false for any other line.
bool IncludeNameOfLine(std::u16string_view line, std::string* name);

// The folder and the name combined when a file is there, else the name in the first QXINCLUDE
// folder that has it, else the bare name.
std::string ResolveIncludePath(const std::string& name, const std::string& folder);

} // namespace editor
