// kcc2 [/hide=handle] [/ERRLOG="log"] (@"response file" | options and "source" "object" ["listing"])
// From a shell: kcc2 /ERRLOG=t.err /CHIP=QX48C10 t.c t.obj
//
// The enhanced C compiler. Exit code: 0 success; 2 the chip format file is missing or unreadable;
// otherwise the error count of the phase that failed (1 to 255, 3 for two errors); 1 for a fatal
// error.
#include <string>

#include "kcc/driver.h"
#include "kcc/list.h"
#include "kccasm/embedded.h"
#include "platform/cmdline.h"
#include "platform/usage.h"
#include "toolchan/toolchan.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: kcc2 [/hide=<hex>] [/ERRLOG=\"log\"] (@\"response file\" | [/D] [/NOLOGO] [/Z] [-Dname[=value]]\n"
    "            [/ASM=\"assembly\"] /CHIP=<chip> \"source\" \"object\" [\"listing\"])\n"
    "The enhanced C compiler. From a shell: kcc2 /ERRLOG=t.err /CHIP=QX48C10 t.c t.obj\n"
    "/ASM= names the file of the assembly text. Exit status: 0 on success, 2 when the\n"
    "chip format file is missing or unreadable, else the error count of the phase that failed (1 to\n"
    "255; two errors give 3, since 2 stands for the chip format file); 1 when the compilation stopped\n"
    "early (the 201st error, a fatal error).\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv, toolchan::CompilerShellGrammar());
    if (plat::CommandLineText().find_first_not_of(" \t") == std::string::npos) {
        toolchan::WriteDebugOutput("Usage: kcc2 [/hide=<hex>] [/ERRLOG=\"log\"] (@\"response file\" | [/D] [/NOLOGO] [/Z] "
                                   "[-Dname[=value]] /CHIP=<chip> \"source\" \"object\" [\"listing\"])\n");
        return 1;
    }
    kcc::SetAssemblerPhase(kccasm::RunAssemblerPhase);
    std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    int code = kcc::Kcc2Main(plat::CommandLineText(), program, kcc::Kcc2BackEnds());
    kcc::ReleaseArenaMemory();
    return code;
}
