// The build-option pages' switch catalogue of the tool-chain settings file, with the flag texts a
// project brings: the compiler and linker switches checked from them, collected again, and the
// "/OptimizeParam=" split and merge. Parts: the settings file, a flag text.
#include <pugixml.hpp>

#include "builddriver/optionpages.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    std::string_view settings = fuzz::Part(input, 0);
    std::string flags(fuzz::Part(input, 1));
    pugi::xml_document doc;
    doc.load_buffer(settings.data(), settings.size());
    const build::CompilerPageChip chips[] = {{false, 14, false, {"ACC"}}, {true, 16, false, {"TBHP", "MP1L"}}};
    for (int32_t tool = 0; tool < 4; ++tool) {
        for (const build::CompilerPageChip& chip : chips) {
            build::FlagPage page = build::LoadCompilerFlags(doc, tool, 0x020407, chip, flags, flags,
                                                            build::SplitAtCommas(flags));
            for (int32_t c = 0; c <= static_cast<int32_t>(page.categories.size()); ++c) page.FlagsOf(c);
            for (build::CompilerFlag& f : page.flags) f.checked = !f.checked;
            std::string compiler, assembler;
            build::CollectCheckedFlags(page.flags, &compiler, &assembler);
            build::SyncDefineChecks(flags, page.defines);
        }
        build::FlagPage linker = build::LoadLinkerFlags(doc, tool, tool & 1, flags);
        build::CollectLinkerFlags(linker.flags);
    }
    std::string text = flags;
    build::NormalizeOptimizeParamForLoad(text);
    build::NormalizeOptimizeParamForStore(text);
    project::LibList libs{{"a.lib", 1, 2}};
    build::ParseLibraryText(flags, libs);
    build::StringList list;
    build::SplitCommaList(flags, list);
    build::JoinStringList(list);
    return 0;
}
