/*
 * Builds the inputs of the linker tests and runs the linker on them in two ways. Tests of the
 * built programs write sources and a batch file into a temporary folder, start the assembler and
 * the binder as processes and read the map back. Tests of single steps fill a LinkState in memory
 * instead: modules first, then their sections, then Combine, with the exit that a fatal error
 * throws caught and turned into a code. Object files and libraries are byte strings put together
 * from records, and a library's dictionary is made by parsing the module bytes it is given.
 */
#include "fixtures.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "lookups.h"
#include "messages.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "steps.h"
#include "testing/toolrun.h"

namespace linktest {

std::string Object(const std::vector<Rec>& records) { return bltest::Records(records); }

std::string LinkBatch(const std::vector<std::string>& objects, const std::string& task, const std::string& map,
                      const std::string& debug, const std::vector<std::string>& libraries) {
    // An empty list gives no text at all, not even `last`, so without libraries the batch ends in
    // a line with just ";". Objects a and b give "a"+ on one line and "b", on the next.
    auto list = [](const std::vector<std::string>& names, const char* last) {
        std::string out;
        for (size_t i = 0; i < names.size(); ++i) out += "\"" + names[i] + "\"" + (i + 1 < names.size() ? "+\r\n" : last);
        return out;
    };
    return list(objects, ",\r\n") + "\"" + task + "\",\r\n\"" + map + "\",\r\n\"" + debug + "\",\r\n" +
           list(libraries, "\r\n") + ";\r\n";
}

// The batch, task and map names are fixed, so a second run in the same folder writes over
// link.bat; read the first run's results before starting another. The empty debug name still takes
// its place in the batch, as a pair of quotes.
plat::RunResult RunBinder(const bltest::TempDir& dir, const std::string& options,
                          const std::vector<std::string>& objects) {
    dir.Write("link.bat", LinkBatch(objects, "prog.tsk", "prog.map", ""));
    std::string text = options + " @\"link.bat\"";
    return plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", text), bltest::ToolOptions(dir.path(), text));
}

const char* const kCromReadHead =
    "        EXTERN _Crom2Prom : NEAR\n"
    "        EXTERN _Crom2PromNext : NEAR\n"
    "RESET   .SECTION AT 0 'CODE'\n"
    "        CALL _main\n"
    "stop:   JMP stop\n"
    "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n";

std::string AssembleAndLink(const bltest::TempDir& dir, const std::string& chip, const std::string& source,
                            const std::vector<std::string>& asmOptions, const std::string& binderOptions) {
    dir.Write("prog.asm", source);
    std::vector<std::string> argv = {bltest::BinDir() + "/mnemoxg", "/nologo", "/z"};
    argv.insert(argv.end(), asmOptions.begin(), asmOptions.end());
    argv.push_back("/chip=" + chip);
    argv.push_back("prog.asm");
    plat::RunResult a = plat::Run(argv, bltest::ToolOptions(dir.path()));
    // EXPECT rather than ASSERT, because ASSERT only compiles in a function returning void. A
    // failed assembly therefore still goes on to the link.
    EXPECT_EQ(a.exitCode, 0) << a.output << a.errorOutput << source;
    plat::RunResult r = RunBinder(dir, "/MCU=" + chip + " /NOLOGO " + binderOptions, {"prog.obj"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A task file from an earlier link in this folder must not pass for the result of this one.
    if (r.exitCode != 0) ::unlink((dir / "prog.tsk").c_str());
    return dir.Read("prog.map");
}

MapRow FindMapRow(const std::string& map, const std::string& name, const std::string& file) {
    MapRow r;
    // The leading space and the " (" pin both ends of the name, so D does not match D1 or AD. The
    // file is matched only as a prefix, and an empty one accepts any object.
    std::string tail = " " + name + " (" + file;
    for (size_t at = map.find(tail); at != std::string::npos; at = map.find(tail, at + 1)) {
        // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the map.
        size_t line = map.rfind('\n', at) + 1;
        unsigned v[4] = {};
        char cls[8] = {};
        const char* text = map.c_str() + line;
        // The banked form has to be tried first: the shorter format would also accept such a row,
        // taking its length for the class. A row without a bank fails here although %x reads the
        // "C" of CODE or the "DA" of DATA as hex, because the "h" after it is missing and the
        // count stops at 4.
        if (std::sscanf(text, " %xh %xh %xh %xh %7s", &v[0], &v[1], &v[2], &v[3], cls) == 5) {
            r = {v[0], v[1], v[2], v[3], true};
            return r;
        }
        if (std::sscanf(text, " %xh %xh %xh %7s", &v[0], &v[1], &v[2], cls) == 4) {
            r = {0, v[0], v[1], v[2], true};
            return r;
        }
    }
    return r;
}

namespace {

// The public names of an object file's PUBDEF records (a byte with bit 7 where a length stands
// extends the previous entry's type).
std::vector<std::string> PublicNames(const std::string& object) {
    std::vector<std::string> names;
    auto at = [&](size_t i) { return static_cast<uint8_t>(object[i]); };
    for (size_t i = 0; i + 3 <= object.size();) {
        // A record is a type byte, a 16-bit length with the low byte first, and as many bytes as
        // the length says, the closing byte included.
        size_t end = i + 3 + (at(i + 1) | at(i + 2) << 8);
        if (at(i) == 0x90) {
            size_t p = i + 3;
            // The section index takes two bytes when bit 7 of its first byte is set, otherwise
            // one.
            p += (at(p) & 0x80) ? 2 : 1;
            bool first = true;
            // Stops short of the record's closing byte, which belongs to no entry.
            while (p + 1 < end) {
                uint8_t n = at(p);
                // The first entry has no type before it to extend, so its first byte is taken as a
                // name length whatever its value.
                if (!first && (n & 0x80)) {
                    ++p;
                    continue;
                }
                first = false;
                names.push_back(object.substr(p + 1, n));
                // Steps over the length byte, the name, a 16-bit offset and a type byte. For
                // "main" that is 1 + 4 + 3 = 8 bytes.
                p += 1 + n + 3;
            }
        }
        i = end;
    }
    return names;
}

} // namespace

std::string Library(const std::vector<LibModule>& modules, uint8_t nameType) {
    const std::string libName = "test.lib";
    const std::string creator = "Varnel Cross Library Utility V5.0";
    // Positions count from the start of the library, so the header's size must be known before the
    // header is built. The 16 covers type and length (3), two name length bytes, the module count
    // (2), two positions (8) and the closing byte; with the two names it comes to 57, where the
    // first module starts. A field added to the header must be added here too.
    const uint32_t headerSize = static_cast<uint32_t>(16 + libName.size() + creator.size());
    std::string body;
    Rec names(nameType), dictionary(0xAA);
    for (const LibModule& m : modules) {
        uint32_t position = headerSize + static_cast<uint32_t>(body.size());
        names.Name(m.name);
        // Position, then the two ROM sizes (not used by the linker), then the two RAM sizes.
        for (uint32_t v : {position, 0u, 0u}) nameType == 0xA6 ? names.W(static_cast<uint16_t>(v)) : names.D(v);
        names.W(0).W(0);
        for (const std::string& p : PublicNames(m.object)) dictionary.Name(p);
        // A zero length byte ends this module's list of names, also when it has no public ones.
        dictionary.B(0);
        body += m.object;
    }
    // Without modules the loop writes nothing, so both records get a single zero byte as their
    // content.
    if (modules.empty()) {
        names.B(0);
        dictionary.B(0);
    }
    // Turned into bytes before the header is made, since the dictionary's position is the name
    // record's position plus its size.
    std::string nameRecord = names.Bytes();
    uint32_t namePosition = headerSize + static_cast<uint32_t>(body.size());
    Rec header(0xA4);
    header.Name(libName).W(static_cast<uint16_t>(modules.size())).D(namePosition);
    header.D(namePosition + static_cast<uint32_t>(nameRecord.size())).Name(creator);
    return header.Bytes() + body + nameRecord + dictionary.Bytes();
}

// The two rom lines differ on purpose in their values: a reader that ignored the section headings
// would pick up an end of 0FFFFh instead of 1FFFh.
std::string TestChipFmt() {
    return "; test chip\n"
           "%interrupt\n"
           "rom 0, 0, 0FFFFh, 0\n"  // not in %microcomputer: not the ROM line
           "%microcomputer\n"
           "version 1\n"
           "type word\n"
           "rom 0, 1FFFh, 3FFFh, 0\n"
           "ram 40h, 0FFh, 0\n"
           "%register\n"
           "ACC = 5, PCL, TBLP, MP0 = 0\n"
           "%operand\n"
           "1, 1, 0, 7Fh, 0, 0, 0, 7Fh\n"
           "%mnemonic\n"
           "1, 0000h, 0FFFFh, nop\n"
           "1, 0003h, 0FFFFh, ret\n"
           "1, 0700h, 0BF80h, mov a, &1\n"
           "1, 0080h, 0BF80h, mov &1, a\n"
           "1, 0F00h, 0FF00h, mov a, &2\n"
           "1, 1F00h, 0BF80h, clr &1\n"
           "1, 3000h, 0C000h, set &4\n"
           "1, 2800h, 3800h, jmp &3\n"
           "1, 2000h, 3800h, call &3\n"
           "1, 1D00h, 0BF80h, tabrdc &1\n"
           "1, 0380h, 0BF80h, addm a, &1\n";
}

namespace {

// Header records as the assembler writes them, with its fix-up methods.
std::vector<Rec> Header(const char* source) {
    return {
        Rec(0x80).Name(source),
        Rec(0x82).B(1).W(0).W(0).W(0x1FFF).W(0x3FFF).W(0x0040).W(0x00FF).B(0),
        Rec(0x88).B(0).B(1).Name("TESTCHIP"),
        Rec(0x88).B(0).B(0).Name("QASM 2.98"),
        Rec(0x84).B(1).B(1).W(0).W(0x7F).B(0).B(0).B(0).W(0x7F),
        Rec(0x84).B(3).B(3).W(0).W(0x7FF).B(0).B(0).B(0).W(0x7FF),
    };
}

} // namespace

// Module A (a.asm, with its include inc.h): CODEA (8 bytes) and DATAA (4 bytes) in bank 0,
// public main in CODEA and var in DATAA, external helper called from the word at byte 2.
std::vector<Rec> ModuleA() {
    std::vector<Rec> r = Header("a.asm");
    r.push_back(Rec(0x70).Name("a.asm").Name("inc.h"));
    // Names are counted from 1, the empty one included, so CODEA is 6 and DATAA 7. The section
    // records below refer to them by these numbers, with class 2 for CODE and 3 for DATA; a name
    // inserted earlier shifts them all.
    r.push_back(Rec(0x96).Name("").Name("CODE").Name("DATA").Name("CROM").Name("EEPROM").Name("CODEA").Name("DATAA"));
    r.push_back(Rec(0x98).B(0x24).W(8).Idx(6).Idx(2));
    r.push_back(Rec(0x98).B(0x24).W(4).Idx(7).Idx(3));
    r.push_back(Rec(0x9A).B(1).B(0).Idx(1));
    r.push_back(Rec(0x9A).B(0).B(0).Idx(2));
    r.push_back(Rec(0x8C).Name("helper").B(0));
    r.push_back(Rec(0x90).Idx(1).Name("main").W(0).B(0));
    r.push_back(Rec(0x90).Idx(2).Name("var").W(0).B(4));
    // By the instruction lines of TestChipFmt, 0F01h is mov a, 1, and 2000h is a call whose
    // address is still zero. That call is the word at byte 2, which the 0x9C record below has
    // filled in with helper's address.
    r.push_back(Rec(0xA0).Idx(1).W(0).W(0x0F01).W(0x2000).W(0x0080).W(0x0003));
    r.push_back(Rec(0x9C).W(2).B(3).B(0).B(1).Idx(1));
    r.push_back(Rec(0x76).Idx(1).Idx(1).B(1).Name("main").W(0).B(1));
    r.push_back(Rec(0x94).Idx(1).Idx(1).B(1).W(3).W(0).W(4).W(1));
    r.push_back(Rec(0xA0).Idx(2).W(0).B(0x11).B(0x22).B(0x33).B(0x44));
    r.push_back(Rec(0xC2).W(1).W(1).Idx(1).Idx(2).Idx(1).Idx(1));
    r.push_back(Rec(0x8A).B(0));
    return r;
}

// Module B (b.asm, including INC.H: the same file as inc.h): CODEB (4 bytes) with the public
// helper, lines 10 and 11.
std::vector<Rec> ModuleB() {
    std::vector<Rec> r = Header("b.asm");
    r.push_back(Rec(0x70).Name("b.asm").Name("INC.H"));
    r.push_back(Rec(0x96).Name("").Name("CODE").Name("DATA").Name("CROM").Name("EEPROM").Name("CODEB"));
    r.push_back(Rec(0x98).B(0x24).W(4).Idx(6).Idx(2));
    r.push_back(Rec(0x9A).B(1).B(0).Idx(1));
    r.push_back(Rec(0x90).Idx(1).Name("helper").W(0).B(0));
    r.push_back(Rec(0xA0).Idx(1).W(0).W(0x0F02).W(0x0003));
    r.push_back(Rec(0x76).Idx(1).Idx(1).B(1).Name("helper").W(0).B(1));
    // The leading index 2 picks INC.H, the second name of the 0x70 record, so these lines belong
    // to the include file and not to b.asm.
    r.push_back(Rec(0x94).Idx(2).Idx(1).B(1).W(10).W(0).W(11).W(1));
    r.push_back(Rec(0x8A).B(0));
    return r;
}

Harness::Harness() {
    plat::SetUiLanguage(plat::kLangEnglish);
    binder::LoadMessages(ls);
    // The sink holds `this`, so a copied Harness would still write into the `out` of the one it
    // was copied from.
    ls.stdoutSink = [this](std::string_view t) { out += t; };
}

// Only LinkExit is caught; any other exception passes through to the test framework and fails the
// test.
int Harness::Run(const std::function<void()>& fn) {
    try {
        fn();
        return -1;
    } catch (const binder::LinkExit& e) {
        return e.code;
    }
}

StepState::StepState(uint32_t romWords, binder::RamRange mainRam, std::vector<binder::RamRange> extraRam) {
    binder::MachineDescription& d = ls.machine;
    d.present = true;
    d.codeUnit = 1;
    d.romStart = 0;
    // The byte address of the last word, not the size: 400h words give 7FEh. romWords must be at
    // least 1, or the subtraction wraps.
    d.romEnd = (romWords - 1) * 2;
    d.codeMask = 0xFFFF;
    d.mainRam = mainRam;
    d.extraRam = std::move(extraRam);
    ls.bytesPerWord = 2;
    ls.mcuName = "TESTCHIP";
}

binder::Module& StepState::AddModule(const std::string& file) {
    binder::Module* m = binder::NewModule(ls, file);
    m->name = file;
    m->input.flag = 0;
    for (const char* n : {"NULL", "CODE", "DATA", "CROM", "EEPROM"}) m->names.push_back({n, 0});
    if (!ls.referenceModule) ls.referenceModule = m;
    return *m;
}

binder::Section& StepState::AddSection(binder::Module& m, const std::string& name, const std::string& cls,
                                       uint8_t a, uint16_t length, uint32_t start) {
    auto s = std::make_unique<binder::Section>();
    s->module = &m;
    // Repacks the record's attribute byte: bits 5-7 stay, bits 2-4 move to 1-3, bit 1 moves to 0,
    // and bit 0 is dropped. 24h becomes 22h.
    s->attributes = static_cast<uint8_t>((a & 0xE0) | (((a >> 2) & 7) << 1) | ((a >> 1) & 1));
    // Zero in the top three bits marks an absolute section; for others a given start is ignored.
    s->start = (a & 0xE0) == 0 ? start : 0;
    s->length = s->lengthRead = length;
    s->nameIndex = static_cast<uint16_t>(binder::AddSectionName(m, name));
    s->classIndex = static_cast<uint16_t>(binder::AddSectionName(m, cls));
    // The limits are copied now, so a test that wants an address range must set m.input before
    // adding the section. The upper one is in words, capped at the last ROM word.
    s->lowest = m.input.startAddr;
    s->highest = std::min<uint32_t>(m.input.endAddr, ls.machine.romEnd / 2);
    // Taken before the move; the section itself stays where it is on the heap, so the reference
    // holds while m.sections grows.
    binder::Section& ref = *s;
    m.sections.push_back(std::move(s));
    return ref;
}

// Call this after the last AddSection, as only sections present by then are numbered and combined.
void StepState::Combine() {
    binder::NumberNamesAndClasses(ls);
    binder::CombineSections(ls);
}

void MnemoxgLink::SetUp() {
    // Skipping in SetUp keeps the test body from running at all.
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
        GTEST_SKIP() << "needs mnemoxg and the bundled chips";
}

void MnemoxgLink::Assemble(const std::string& name, const std::string& source) {
    dir_.Write(name + ".asm", source);
    plat::RunResult r = bltest::Assemble(dir_.path(), chip_, name, "mnemoxg");
    // A failure here leaves only this helper; the calling test carries on unless it checks for
    // fatal failures itself.
    ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output << r.errorOutput;
}

plat::RunResult MnemoxgLink::Binder(const std::string& options, const std::vector<std::string>& objects) {
    plat::RunResult r = RunBinder(dir_, "/MCU=" + chip_ + " /NOLOGO " + options, objects);
    // Only a normal end is required, not exit code 0, so tests can also look at links that are
    // meant to fail.
    EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    return r;
}

} // namespace linktest
