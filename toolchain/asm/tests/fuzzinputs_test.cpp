// The fuzz targets' inputs, each assembled in the process as the targets do: the seeds of
// fuzz/corpus and the inputs that once broke an assembler (tests/fuzzcases). Each run comes to
// its end with an object only when it has no errors, and with no intermediate file left (the sanitizer build checks memory and leaks).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "asm_input.h"
#include "cdebug.h"
#include "mnemox/assembler.h"
#include "platform/fs.h"
#include "testing/fuzzcases.h"
#include "testing/tempdir.h"

namespace {

void Replay(const std::string& folder, bool cdebug) {
    bltest::TempDir dir;
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        std::string file = std::string(chip) + ".fmt";
        dir.Write(file, plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/" + file).value_or(""));
    }
    for (const bltest::FuzzCase& c : bltest::FuzzCases(folder)) {
        SCOPED_TRACE(c.name);
        fuzz::AsmInput in = fuzz::DecodeAsmInput(c.bytes, cdebug);
        dir.Write("in.asm", in.source);
        mnemox::AsmEnvironment env{dir.path(), dir.path()};
        std::string text;
        mnemox::AsmFactory make = [&](toolchan::ToolChannel& channel, const mnemox::AsmEnvironment& e) {
            std::unique_ptr<mnemox::Asm> a;
            if (cdebug) a = std::make_unique<mnemoxg::CdebugAsm>(channel, e, plat::kLangEnglish);
            else a = std::make_unique<mnemox::Asm>(channel, e, plat::kLangEnglish);
            a->textSink = [&](std::string_view s) { text += s; };
            return a;
        };
        int code = mnemox::AsmMain("/nologo " + in.options, env, make);
        EXPECT_EQ(code != 0, plat::FileExists(dir / "in.obj") == false) << text;
        EXPECT_FALSE(plat::FileExists(dir / "in.tmp"));
        EXPECT_FALSE(plat::FileExists(dir / "in.tbn"));
        std::error_code ec;
        std::filesystem::remove(dir / "in.obj", ec);
        std::filesystem::remove(dir / "in.lst", ec);
    }
}

TEST(AsmFuzzInputs, EveryInputAssemblesToAnEnd) {
    for (bool cdebug : {false, true}) {
        const std::string target = cdebug ? "mnemoxg" : "mnemox";
        // mnemoxg's seeds are the assembler's and one of its own kind.
        Replay("fuzz/corpus/mnemox", cdebug);
        if (cdebug) Replay("fuzz/corpus/mnemoxg", cdebug);
        if (std::filesystem::exists(std::string(BL_SOURCE_DIR) + "/toolchain/asm/tests/fuzzcases/" + target))
            Replay("toolchain/asm/tests/fuzzcases/" + target, cdebug);
    }
}

} // namespace
