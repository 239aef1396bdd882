// kcc1a [/hide=handle] [/ERRLOG="log"] (@"response file" | options and "source" "object" ["listing"])
// From a shell: kcc1a /ERRLOG=t.err /CHIP=QX48C10 t.c t.obj
//               kcc1c /ERRLOG=t.err /CHIP=QX48R30 t.c t.obj
//
// The version-1 C compiler for chips with one RAM bank and one ROM bank (kcc1a), or, built with
// the multi-ROM selection, for chips with several RAM and ROM banks (kcc1c); ccpick1 starts it with
// the command line it was given. Exit code: 0 success; 2 the chip format file is missing or
// unreadable; otherwise the error count of the phase that failed (1 to 255); 1 for a fatal error.
#include <string>

#include "kcc/driver.h"
#include "kcc/kcc1a/model.h"
#include "kcc/kcc1a/target.h"
#include "kcc/list.h"
#include "kccasm/embedded.h"
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "toolchan/toolchan.h"

namespace {

const kcc::CcBackEnd kBackEnds[] = {
    {kcc::kcc1a::kCompilerName, nullptr, kcc::kcc1a::Kcc1aTarget, kcc::kcc1a::kDialect},
};

} // namespace

int main(int argc, char** argv) {
    // kcc1a and kcc1c are one source: --help names the one that was built.
    const std::string usage = std::string("usage: ") + kcc::kcc1a::kCompilerName + " [/hide=<hex>] [/ERRLOG=\"log\"] (@\"response file\" | [/D] [/NOLOGO] [/Z] [-Dname[=value]]\n"
    "             [/ASM=\"assembly\"] /CHIP=<chip> \"source\" \"object\" [\"listing\"])\n"
    "The version-1 C compiler (kcc1a: one RAM and one ROM bank; kcc1c: several banks); ccpick1\n"
    "starts the one a chip needs. From a shell: kcc1a /ERRLOG=t.err /CHIP=QX48C10 t.c t.obj\n"
    "/ASM= names the file of the assembly text. Exit status: 0 on success, 2 when the\n"
    "chip format file is missing or unreadable, else the error count of the phase that failed (1 to\n"
    "255; two errors give 3, since 2 stands for the chip format file); 1 when the compilation stopped\n"
    "early (the 201st error, a fatal error).\n";
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, usage)) return *answered;
    plat::InitCommandLine(argc, argv, toolchan::CompilerShellGrammar());
    if (plat::CommandLineText().find_first_not_of(" \t") == std::string::npos) {
        toolchan::WriteDebugOutput(std::string("usage: ") + kcc::kcc1a::kCompilerName +
                                   " [/hide=<hex>] [/ERRLOG=\"log\"] (@\"response file\" | [/D] [/NOLOGO] [/Z] "
                                   "[-Dname[=value]] /CHIP=<chip> \"source\" \"object\" [\"listing\"])\n");
        return 1;
    }
    kcc::SetAssemblerPhase(kccasm::RunAssemblerPhase);
    kcc::SetBannerFirstLine(kcc::kcc1a::kBannerLine);
    std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    int code = kcc::Kcc2Main(plat::CommandLineText(), program, kBackEnds);
    kcc::ReleaseArenaMemory();
    return code;
}
