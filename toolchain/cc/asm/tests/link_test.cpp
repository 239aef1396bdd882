// Objects that the embedded assembler writes, linked by the built binder: assembly text of the
// form the code generator writes (procedures, C line marks, sections in two ROM banks and in
// RAM banks, publics and externals), and the task image read back word by word.
#include <string>

#include <gtest/gtest.h>

#include "asmrun.h"
#include "decoder.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/toolrun.h"

namespace {

const char* kMain =
    "#line 1 \"main.c\"\n"
    "        extern _helper : near\n"
    "        extern _count : byte\n"
    "        public _main, _flag\n"
    "        rombank 0 _main_code\n"
    "        rambank 0 _main_data\n"
    "RESET   .section at 0 'CODE'\n"
    "        jmp _main\n"
    "_main_code .section 'CODE'\n"
    "_main   proc\n"
    "#line 3\n"
    "        call _helper\n"
    "        mov a, 5\n"
    "        mov _count, a\n"
    "        mov a, _flag\n"
    "        jmp _main\n"
    "_main   endp\n"
    "_main_data .section 'DATA'\n"
    "_flag   db ?\n";

const char* kHelper =
    "#line 1 \"helper.c\"\n"
    "        public _helper, _count\n"
    "        rombank 1 _helper_code\n"
    "        rambank 0 _helper_data\n"
    "        rambank 1 _helper_far\n"
    "_helper_code .section 'CODE'\n"
    "        nop\n"
    "_helper proc\n"
    "        inc _count\n"
    "        sz _count\n"
    "        jmp $1\n"
    "        ret\n"
    "$1:     ret\n"
    "_helper endp\n"
    "_helper_data .section 'DATA'\n"
    "_count  db ?\n"
    "_helper_far .section 'DATA'\n"
    "_spare  db ?\n";

TEST(EmbeddedLink, TaskImageHoldsTheChipsWords) {
    if (!plat::FileExists(bltest::BinDir() + "/binder")) GTEST_SKIP() << "needs the binder";
    bltest::TempDir dir;
    kccasmtest::AsmRun a = kccasmtest::Assemble(dir, kMain, {.chip = "QX48R30", .name = "main"});
    ASSERT_EQ(a.result.errors, 0u) << a.out;
    kccasmtest::AsmRun b = kccasmtest::Assemble(dir, kHelper, {.chip = "QX48R30", .name = "helper"});
    ASSERT_EQ(b.result.errors, 0u) << b.out;
    // One bank list per ROM and RAM bank used; a procedure's local data lies in RAM bank 0.
    EXPECT_EQ(a.Of(0x9A).size(), 2u);
    EXPECT_EQ(b.Of(0x9A).size(), 3u);

    dir.Write("link.bat", "\"main.obj\"+\r\n\"helper.obj\",\r\n\"prog.tsk\",\r\n\"\",\r\n\"\",\r\n;\r\n");
    std::string text = "/MCU=QX48R30 /NOLOGO @\"link.bat\"";
    plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", text),
                                  bltest::ToolOptions(dir.path(), text));
    ASSERT_EQ(r.exitCode, 0) << r.output << r.error;
    std::string t = dir.Read("prog.tsk");
    ASSERT_GE(t.size(), 32u + 0x8000u);
    auto word = [&](uint32_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(t[32 + 2 * at]) | static_cast<uint8_t>(t[33 + 2 * at]) << 8);
    };
    auto decoded = [&](uint32_t at) {
        binder::DecodedInstruction d = binder::DecodeInstructionWord(word(at));
        return d.mnemonic + " " + d.operand;
    };
    // JMP a is 2800H + a: the reset jump reaches _main in bank 0.
    uint16_t reset = word(0);
    ASSERT_EQ(reset & 0xF800, 0x2800) << decoded(0);
    uint32_t main = reset & 0x7FF;
    // CALL a is 2000H + a; _helper lies in bank 1 behind the NOP of its section.
    uint16_t call = word(main);
    ASSERT_EQ(call & 0xF800, 0x2000) << decoded(main);
    uint32_t helper = 0x2000 + (call & 0x7FF);
    EXPECT_EQ(word(helper - 1), 0x0000);  // NOP
    EXPECT_EQ(word(main + 1), 0x0F05);    // MOV A,5 is 0F00H + x
    // MOV [m],A is 0080H + m and MOV A,[m] 0700H + m: _count and _flag in RAM bank 0, which a
    // direct operand reaches (binder refuses one of another bank on this core).
    uint16_t store = word(main + 2), load = word(main + 3);
    EXPECT_EQ(store & 0xBF80, 0x0080) << decoded(main + 2);
    EXPECT_EQ(load & 0xBF80, 0x0700) << decoded(main + 3);
    EXPECT_EQ(word(main + 4), 0x2800 + main) << decoded(main + 4);
    // INC [m] 1480H + m and SZ [m] 1080H + m reach the same byte; the local jump skips a RET.
    EXPECT_EQ(word(helper) & 0xBF80, 0x1480) << decoded(helper);
    EXPECT_EQ(word(helper + 1) & 0xBF80, 0x1080) << decoded(helper + 1);
    EXPECT_EQ(word(helper) & 0x407F, word(helper + 1) & 0x407F);
    EXPECT_EQ(word(helper) & 0x407F, store & 0x407F);
    EXPECT_EQ(word(helper + 2), 0x2800 + ((helper + 4) & 0x7FF)) << decoded(helper + 2);
    EXPECT_EQ(word(helper + 3), 0x0003);  // RET
    EXPECT_EQ(word(helper + 4), 0x0003);
}

} // namespace
