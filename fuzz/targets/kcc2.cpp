// C sources through a whole kcc2 run in this process: the preprocessor, the front end, the code
// generator of the enhanced cores and the embedded assembler, with debug information (/Z) and
// the extended sample chip, as the IDE starts it. The first byte picks the chip and whether /Z is
// given; the rest is the source.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kcc/driver.h"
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
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    static const char* const kChips[] = {"QX66X50", "QX48R30", "QX48C10", "QX66X50"};
    const uint8_t pick = data[0];
    fuzz::WriteScratch("t.c", fuzz::Bytes(data + 1, size - 1));
    std::string command = std::string("/NOLOGO ") + ((pick & 4) != 0 ? "/Z " : "") + "/CHIP=" + kChips[pick & 3] +
                          " \"t.c\" \"t.obj\" \"t.lst\"";
    // The arenas stay for the next run, as a second compilation in one process takes them.
    kcc::Kcc2Main(command, "kcc2", kcc::Kcc2BackEnds());
    std::error_code ec;
    for (const char* out : {"t.obj", "t.lst", "t_asm_.c", "t.err"}) std::filesystem::remove(fuzz::ScratchDir() + "/" + out, ec);
    return 0;
}
