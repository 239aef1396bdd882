// The program's arguments: /mcu= (the chip), /outdir= (the bit page's folder), /lang= (the code
// page of the caller's language). '-' may stand for '/' except in /lang=.
#pragma once

#include <optional>
#include <string>

#include "platform/strings.h"

namespace snippetgen {

// What one argument says; an argument may match none of the forms.
struct Argument {
    std::optional<std::string> chip;
    std::optional<std::string> outDir;    // trimmed, its double quotes removed
    std::optional<plat::LangId> language; // 936 gives 2052, 950 gives 1028, any other 1033
};

Argument ParseArgument(const std::string& arg);

// The language the program starts in: the system's when it is one of the two Chinese, else English.
plat::LangId StartupLanguage(plat::LangId system);

} // namespace snippetgen
