// The class view's symbol parser over one source with a header it may include: include
// expansion, both declaration scanners, then every lookup the views make over what was found.
#include "platform/fs.h"
#include "platform/text.h"
#include "support.h"
#include "symbols/funinfo.h"
#include "text/textcodec.h"

namespace {

// Takes names from the parsed table itself, since random names would seldom hit a lookup. A symbol
// called a is looked up as a and resolved as a.a->x.
void Query(symbols::CFunInfo& c) {
    std::vector<symbols::SymbolTable::Entry> all;
    c.CollectSymbols(nullptr, &all, false);
    // The cap bounds the work for an input that declares a great many symbols; those past the
    // first 200 are collected but not queried.
    for (size_t i = 0; i < all.size() && i < 200; ++i) {
        symbols::SYMBOL* s = all[i].symbol;
        s->GetText(false);
        s->GetText(true);
        c.FindSymbol(s->name, s->parent);
        c.ResolveExpression(s->name + u"." + s->name + u"->x", nullptr);
        c.LookupType(s->name, nullptr);
        c.FindScopeAtLine(s->line);
        c.FindScopeAtLine(s->line + 1);
        if (s->kind == symbols::kSymFunction) static_cast<symbols::FUNS*>(s)->BuildParamText();
    }
    std::vector<std::string> names;
    c.GatherProjectFileNames(&names);
    c.BufferPaths();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool setup = (fuzz::QuietOutput(), text::BindEncodeConvert(&text::EncodeConvertInstance()),
                         symbols::SetMessageSink([](const std::string&) {}), true);
    (void)setup;
    std::string_view input = fuzz::Bytes(data, size);
    const std::string& root = fuzz::ScratchDir();
    // Both header names get the same second part, so an include of either one finds the same text.
    fuzz::WriteScratch("defs.h", fuzz::Part(input, 1));
    fuzz::WriteScratch("defs.inc", fuzz::Part(input, 1));
    std::string source(fuzz::Part(input, 0));
    // Each name gets its own CFunInfo, so nothing found in the C pass reaches the assembly pass.
    // The source is passed as text; only its path lies beside the headers.
    for (const char* name : {"/main.c", "/main.asm"}) {
        symbols::CFunInfo c;
        c.ReadFileText(source, root + name);
        c.Parse();
        Query(c);
    }
    return 0;
}
