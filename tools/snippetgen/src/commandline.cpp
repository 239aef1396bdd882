/*
 * Reads one command-line argument at a time into chip, output folder or language, and picks the
 * language to start with. Unrecognised arguments leave the result at its defaults.
 */
#include "snippetgen/commandline.h"

#include "platform/text.h"
#include "snippetgen/common.h"

namespace snippetgen {

Argument ParseArgument(const std::string& arg) {
    Argument a;
    if (arg.empty() || (arg[0] != '/' && arg[0] != '-')) return a;
    if (plat::IStartsWith(std::string_view(arg).substr(1), "MCU=")) a.chip = arg.substr(5);
    if (plat::IStartsWith(std::string_view(arg).substr(1), "OutDir=")) {
        std::string folder = plat::Trim(std::string_view(arg).substr(8));
        std::erase(folder, '"');
        a.outDir = folder;
    }
    if (plat::IStartsWith(arg, "/LANG")) {
        // The number starts after "/LANG" and one separator, so "/LANG=936" gives 936 and a bare
        // "/LANG" gives 0.
        const int32_t page = arg.size() > 6 ? DecimalValue(std::string_view(arg).substr(6)) : 0;
        a.language = plat::LanguageFromCodePage(page);
    }
    return a;
}

plat::LangId StartupLanguage(plat::LangId system) {
    return system == plat::kLangSimplifiedChinese || system == plat::kLangTraditionalChinese
               ? system
               : plat::kLangEnglish;
}

} // namespace snippetgen
