/*
 * Runs one of two assemblers in process on a single input. The chip files go to the scratch folder
 * once; after that each input is decoded, written as in.asm and assembled there, and its outputs
 * are removed.
 */
#include "asm_run.h"

#include <cstdio>
#include <memory>
#include <string>

#include "asm_input.h"
#include "cdebug.h"
#include "mnemox/assembler.h"
#include "support.h"

namespace fuzz {

void Assemble(std::string_view input, bool cdebug) {
    static bool ready = [] {
        QuietOutput();
        for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
            std::string file = std::string(chip) + ".fmt";
            WriteScratch(file, ReadSource("chips/" + file));
        }
        return true;
    }();
    (void)ready;
    AsmInput in = DecodeAsmInput(input, cdebug);
    // An empty input has no option byte and no source.
    if (input.empty()) return;
    WriteScratch("in.asm", in.source);
    mnemox::AsmEnvironment env{ScratchDir(), ScratchDir()};
    mnemox::AsmFactory make = [cdebug](toolchan::ToolChannel& channel, const mnemox::AsmEnvironment& e) {
        std::unique_ptr<mnemox::Asm> a;
        if (cdebug) a = std::make_unique<mnemoxg::CdebugAsm>(channel, e, plat::kLangEnglish);
        else a = std::make_unique<mnemox::Asm>(channel, e, plat::kLangEnglish);
        a->textSink = [](std::string_view) {};
        return a;
    };
    mnemox::AsmMain("/nologo " + in.options, env, make);
    // These names, like in.asm above, have to match the ones DecodeAsmInput puts in the options.
    for (const char* out : {"in.obj", "in.lst"}) std::remove((ScratchDir() + "/" + out).c_str());
}

} // namespace fuzz
