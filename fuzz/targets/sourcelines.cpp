// Source colouring over a whole file, line after line with the state each leaves, and the line
// cache reading the same bytes: blocks stay in order inside their line, parsing for the state
// alone ends in the same state, and every cached line is trimmed.
#include <cstdlib>

#include "platform/text.h"
#include "project/filelib.h"
#include "project/syntaxcolour.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kPaths[] = {"a.c", "a.asm", "a.cd", "a.txt"};
    const char* path = kPaths[data[0] & 3];
    project::SyntaxContext ctx;
    ctx.vendor = (data[0] >> 2) & 3;
    ctx.markInactive = ctx.colourMacros = (data[0] & 0x10) != 0;
    ctx.isInactiveLine = [](int line) { return line % 7 == 3; };
    ctx.isMacro = [](std::u16string_view word, int) { return !word.empty() && word[0] == 'M'; };
    std::string_view text = fuzz::Bytes(data + 1, size - 1);
    project::SourceLanguage language = project::LanguageOfPath(path);
    int state = 0, index = 0;
    for (std::string_view line : plat::SplitTextLines(text)) {
        std::u16string chars = plat::Utf8ToUtf16(line);
        std::vector<project::ColourBlock> blocks;
        int next = project::ParseSourceLine(language, state, chars, index, ctx, &blocks);
        if (project::ParseSourceLine(language, state, chars, index, ctx, nullptr) != next) std::abort();
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i].pos < 0 || static_cast<size_t>(blocks[i].pos) > chars.size()) std::abort();
            if (i > 0 && blocks[i].pos < blocks[i - 1].pos) std::abort();
        }
        state = next;
        ++index;
    }
    project::CFileLib lib;
    if (const project::FILELIBENTRY* e = lib.Load(fuzz::WriteScratch("src.c", text)))
        for (const std::string& l : e->lines)
            if (!l.empty() && (l.front() == ' ' || l.front() == '\t' || l.back() == ' ' || l.back() == '\t')) std::abort();
    return 0;
}
