// C sources through a whole kcc1c run in this process: the preprocessor, the front end, the
// version-1 code generator for chips with several RAM and ROM banks and the embedded assembler,
// for QX48R30. The first byte says whether /Z is given (bit 0); the rest is the source.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kcc/driver.h"
#include "kcc/kcc1a/model.h"
#include "kcc/kcc1a/target.h"
#include "kccasm/embedded.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzz::QuietOutput();
        setenv("QXCFG", BL_SOURCE_DIR "/chips", 1);
        std::string tmp = fuzz::ScratchDir() + "/tmp";
        std::filesystem::create_directories(tmp);
        setenv("TMP", tmp.c_str(), 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        if (chdir(fuzz::ScratchDir().c_str()) != 0) std::abort();
        kcc::SetAssemblerPhase(kccasm::RunAssemblerPhase);
        kcc::SetBannerFirstLine(kcc::kcc1a::kBannerLine);
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    static const kcc::CcBackEnd kBackEnds[] = {{kcc::kcc1a::kCompilerName, nullptr, kcc::kcc1a::Kcc1aTarget, kcc::kcc1a::kDialect}};
    fuzz::WriteScratch("t.c", fuzz::Bytes(data + 1, size - 1));
    const std::string command = std::string("/NOLOGO ") + ((data[0] & 1) != 0 ? "/Z " : "") + "/CHIP=QX48R30 \"t.c\" \"t.obj\" \"t.lst\"";
    // The arenas stay for the next run, as a second compilation in one process takes them.
    kcc::Kcc2Main(command, kcc::kcc1a::kCompilerName, kBackEnds);
    std::error_code ec;
    for (const char* out : {"t.obj", "t.lst", "t_asm_.c", "t.err"}) std::filesystem::remove(fuzz::ScratchDir() + "/" + out, ec);
    return 0;
}
