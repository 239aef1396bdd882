// Pass 1: object files, built record by record as the assemblers lay them out, read into the link
// state; corrupt files end the link with the message that names them.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "lookups.h"
#include "messages.h"
#include "objread.h"
#include "platform/strings.h"
#include "steps.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using binder::LinkState;
using binder::Module;
using linktest::Object;
using linktest::Rec;


// Feeds object files to pass 1 and checks the modules it builds or the message with which it
// refuses them. The helpers that follow flatten one aspect of a module into a short text, so that
// a whole list can be compared in one expectation. Most tests take the records of a sample module,
// replace one or insert one before the closing MODEND record, write the result to the temporary
// directory and run Pass1 over it. Tables of cases that must not influence one another use a
// harness of their own per case. The last tests go on to the lookups that turn a module's local
// indexes into link-wide ones.
std::string SectionsOf(const Module& m) {
    std::string s;
    for (const auto& sec : m.sections) {
        if (!s.empty()) s += ";";
        s += binder::LocalSectionName(*sec) + plat::StrPrintf(":a%02X l%u b%X c%u r%X-%X k%u", sec->attributes,
                                                                sec->length, sec->bank, sec->classIndex, sec->lowest,
                                                                sec->highest, sec->kept);
    }
    return s;
}

// Gives section:name@value/type for each public, group by group. "2:var@0/4" is var in section 2
// at value 0 with type 4.
std::string PublicsOf(const Module& m) {
    std::string s;
    for (const auto& g : m.publicGroups)
        for (const auto& p : g->publics)
            s += plat::StrPrintf("%s%u:%s@%u/%u", s.empty() ? "" : ",", g->sectionIndex, p->name.c_str(), p->value,
                                 p->type);
    return s;
}

std::string ExternalsOf(const Module& m) {
    std::string s;
    for (const auto& e : m.externals) s += (s.empty() ? "" : ",") + e->name + "/" + std::to_string(e->type);
    return s;
}

// Gives name=global index. Equal numbers in two modules mean that both refer to one file of the
// link.
std::string FilesOf(const Module& m) {
    std::string s;
    for (const auto& f : m.sourceFiles) s += (s.empty() ? "" : ",") + f.name + "=" + std::to_string(f.globalIndex);
    return s;
}

std::string LinesOf(const Module& m) {
    std::string s;
    for (const auto& g : m.lineGroups)
        for (const auto& p : g->pairs)
            s += plat::StrPrintf("%s%u:%u@%u#%u", s.empty() ? "" : ",", g->fileIndex, p.line, p.address, p.id);
    return s;
}

// Gives name@value/type#id, where the id runs on over the modules.
std::string SymbolsOf(const Module& m) {
    std::string s;
    for (const auto& g : m.symbolGroups)
        for (const auto& sym : g->symbols)
            s += plat::StrPrintf("%s%s@%u/%u#%u", s.empty() ? "" : ",", sym->name.c_str(), sym->value, sym->type,
                                 sym->id);
    return s;
}

// Gives section@offset: and the bytes in hex, followed by the fix-ups of that piece.
// "f2/m3/x0/k1/i1" is a fix-up at position 2 with method 3, extraction 0, target kind 1 and target
// index 1.
std::string PiecesOf(const Module& m) {
    std::string s;
    for (const auto& p : m.pieces) {
        s += plat::StrPrintf("%s%u@%u:", s.empty() ? "" : ";", p->sectionIndex, p->offset);
        for (uint8_t b : p->bytes) s += plat::StrPrintf("%02X", b);
        for (const auto& f : p->fixups)
            s += plat::StrPrintf(" f%u/m%u/x%u/k%u/i%u", f->position, f->method, f->extraction, f->targetKind,
                                 f->targetIndex);
    }
    return s;
}

class LinkObjRead : public ::testing::Test {
protected:
    // Prepares the chip format file and nothing more. Pass 1 is left to the tests, which may still
    // change the file, the flags or the chip name first.
    LinkObjRead() : cfg_("QXCFG", dir_.path().c_str()) { dir_.Write("TESTCHIP.fmt", linktest::TestChipFmt()); }

    std::string Write(const std::string& name, const std::string& bytes) { return dir_.Write(name, bytes); }

    // Pass 1 over the files; the exit code of a fatal end, -1 when it ran through.
    int Read(const std::vector<std::string>& paths) {
        // Entries are appended to those already in the link state, so a second call on the same
        // fixture would read the earlier files again.
        for (const std::string& p : paths) {
            binder::FileEntry e;
            e.name = p;
            h_.ls.objects.push_back(e);
        }
        return h_.Run([&] { binder::Pass1(h_.ls, false, false); });
    }

    int ReadOne(const std::vector<Rec>& records) { return Read({Write("x.obj", Object(records))}); }

    // Declared ahead of cfg_, which takes its path while the members are being built.
    bltest::TempDir dir_;
    bltest::ScopedEnv cfg_;
    linktest::Harness h_;
};

TEST_F(LinkObjRead, TwoModuleProgramFillsTheLinkState) {
    std::string a = Write("a.obj", Object(linktest::ModuleA()));
    std::string b = Write("b.obj", Object(linktest::ModuleB()));
    // Stops the test here if pass 1 failed, because the lines below index both modules.
    ASSERT_EQ(Read({a, b}), -1) << h_.out;
    const LinkState& ls = h_.ls;
    ASSERT_EQ(ls.modules.size(), 2u);
    const Module& A = *ls.modules[0];
    const Module& B = *ls.modules[1];

    // The value is a function, so it is computed in the loop at the end, next to the name that is
    // printed when it differs.
    struct Row {
        const char* what;
        std::function<std::string()> got;
        std::string want;
    };
    const Row rows[] = {
        {"module names", [&] { return A.name + "," + B.name; }, "a.asm,b.asm"},
        {"input files", [&] { return A.input.name + "," + B.input.name; }, a + "," + b},
        {"names of A (the empty one reads NULL)",
         [&] {
             std::string s;
             for (const auto& n : A.names) s += n.name + " ";
             return s;
         },
         "NULL CODE DATA CROM EEPROM CODEA DATAA "},
        // 0x24: alignment 1, combination 1; the range narrowed to the ROM's 0x2000 words.
        {"sections of A", [&] { return SectionsOf(A); },
         "CODEA:a22 l8 b0 c2 r0-1FFF k1;DATAA:a22 l4 b0 c3 r0-1FFF k1"},
        {"sections of B", [&] { return SectionsOf(B); }, "CODEB:a22 l4 b0 c2 r0-1FFF k1"},
        {"publics of A", [&] { return PublicsOf(A); }, "1:main@0/0,2:var@0/4"},
        {"publics of B", [&] { return PublicsOf(B); }, "1:helper@0/0"},
        {"externals", [&] { return ExternalsOf(A) + "|" + ExternalsOf(B); }, "helper/0|"},
        // inc.h and INC.H are one file.
        {"source files", [&] { return FilesOf(A) + "|" + FilesOf(B); }, "a.asm=1,inc.h=2|b.asm=3,INC.H=2"},
        {"line ids run over the modules", [&] { return LinesOf(A) + "|" + LinesOf(B); },
         "1:3@0#1,1:4@1#2|2:10@0#3,2:11@1#4"},
        {"symbol ids run over the modules", [&] { return SymbolsOf(A) + "|" + SymbolsOf(B); }, "main@0/1#1|helper@0/1#2"},
        {"data pieces and fix-ups of A", [&] { return PiecesOf(A); },
         "1@0:010F002080000300 f2/m3/x0/k1/i1;2@0:11223344"},
        {"block of A",
         [&] {
             // The sample module has one block; at() throws if it is missing instead of reading
             // past the end.
             const auto& blk = *A.blocks.at(0);
             return plat::StrPrintf("%u/%u lines %u-%u idx %zu", blk.localId, blk.parentId, blk.startLine, blk.endLine,
                                    blk.indexes.size());
         },
         "1/1 lines 1-2 idx 2"},
        {"bank definitions of A",
         [&] { return plat::StrPrintf("%zu: rom %u bank %u", A.bankDefs.size(), A.bankDefs[0].rom, A.bankDefs[0].bank); },
         "2: rom 1 bank 0"},
        {"fix-up methods", [&] { return plat::StrPrintf("%zu %zu", A.fixupMethods.size(), B.fixupMethods.size()); }, "2 2"},
        {"machine description",
         [&] {
             // The ROM end is given as word 1FFFH in the record and held as an address: 1FFFH
             // times 2 bytes per word is 3FFEH.
             return plat::StrPrintf("w%u rom %X-%X mask %X ram %X-%X kind %u", ls.bytesPerWord, ls.machine.romStart,
                                    ls.machine.romEnd, ls.machine.codeMask, ls.machine.mainRam.start,
                                    ls.machine.mainRam.end, ls.memoryKind);
         },
         "w2 rom 0-3FFE mask 3FFF ram 40-FF kind 0"},
        {"translators", [&] { return ls.programTranslator + "|" + A.sections[0]->translator; }, "QASM 2.98|QASM 2.98"},
        {"the assembler's modules are plain assembly",
         [&] { return plat::StrPrintf("%u%u %X", A.plainAssembly, B.plainAssembly, ls.inputFlags); }, "11 1"},
        {"chip and reference module",
         [&] { return ls.mcuName + (ls.referenceModule == &A ? " A " : " ? ") + std::to_string(ls.instructions.width()); },
         "TESTCHIP A 14"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got(), r.want) << r.what;
    // A clean link prints nothing, so a stray warning fails the test too.
    EXPECT_EQ(h_.out, "");
}

TEST_F(LinkObjRead, CorruptFilesEndTheLinkWithAMessageNamingTheFile) {
    std::string good = Object(linktest::ModuleB());
    Rec names = Rec(0x96).Name("").Name("CODE");
    std::string header;
    // Picks the header record by its type, not by its place. The corrupt files start with it, so
    // what is refused is the record after it.
    for (const Rec& r : linktest::ModuleB())
        if (r.type() == 0x80) header = r.Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;  // after "Error(L"
    };
    // The @ stands for the path, which is not known until the file is written. RecType is the type
    // of the last record begun: 94 where MODEND is missing after the line records, 0 for an empty
    // file. A record is a type byte, a two-byte length with the low byte first, and a body that
    // includes the checksum. 40H therefore claims 64 bytes where 6 follow, and length 0 lacks even
    // the checksum. The byte strings carry an explicit size because they contain zero bytes.
    const Case cases[] = {
        {"bad checksum", header + names.Bytes(1), "1011) : @ : Record '96'H checksum error\n"},
        {"truncated record", header + names.Bytes().substr(0, 6), "1009) : Illegal object file '@', RecType=96\n"},
        {"unknown record type", header + Rec(0x42).B(0).Bytes(), "1009) : Illegal object file '@', RecType=42\n"},
        {"record longer than the file", header + std::string("\x96\x40\x00\x00\x04" "CODE", 9),
         "1009) : Illegal object file '@', RecType=96\n"},
        {"length 0 leaves no room for the checksum", header + std::string("\x96\x00\x00", 3),
         "1009) : Illegal object file '@', RecType=96\n"},
        {"index 0", header + Rec(0x90).B(0).Name("x").W(0).B(0).Bytes(), "1009) : Illegal object file '@', RecType=90\n"},
        {"entry running past its record", header + Rec(0x8C).B(9).Raw("ab").Bytes(),
         "1009) : Illegal object file '@', RecType=8c\n"},
        {"no MODEND", good.substr(0, good.size() - Rec(0x8A).B(0).Bytes().size()),
         "1009) : Illegal object file '@', RecType=94\n"},
        {"empty file", "", "1009) : Illegal object file '@', RecType=0\n"},
        {"data for a section that is not defined", header + Rec(0xA0).Idx(3).W(0).B(1).Bytes(),
         "1009) : Illegal object file '@', RecType=a0\n"},
        {"fix-ups before any data", header + Rec(0x9C).W(0).B(1).B(0).B(0).Idx(1).Bytes(),
         "1009) : Illegal object file '@', RecType=9c\n"},
    };
    for (const Case& c : cases) {
        // Replaces the fixture's harness, so that the counts start at zero and no earlier file is
        // read again.
        linktest::Harness h;
        std::string path = Write("bad.obj", c.bytes);
        binder::FileEntry e;
        e.name = path;
        h.ls.objects.push_back(e);
        EXPECT_EQ(h.Run([&] { binder::Pass1(h.ls, false, false); }), 1) << c.what;
        std::string message = c.message;
        message.replace(message.find('@'), 1, path);
        EXPECT_EQ(h.out, "Error(L" + message + "\nTotal 1 error(s), Total 0 Warning(s)\n") << c.what;
    }
}

TEST_F(LinkObjRead, MissingObjectFileIsError1002) {
    EXPECT_EQ(Read({dir_ / "nothere.obj"}), 1);
    // Compares up to and including the first line end; the summary that follows is left out.
    EXPECT_EQ(h_.out.substr(0, h_.out.find('\n') + 1),
              "Error(L1002) : Unable to find the object file '" + (dir_ / "nothere.obj") + "' during pass1\n");
}

TEST_F(LinkObjRead, ObjectNameIsFoundWithoutRegardToCase) {
    // Written in lower case and asked for in upper case below. The link must find it and not end
    // with message 1002.
    Write("lower.obj", Object(linktest::ModuleB()));
    EXPECT_EQ(Read({dir_ / "LOWER.OBJ"}), -1) << h_.out;
    EXPECT_EQ(h_.ls.modules.size(), 1u);
}

TEST_F(LinkObjRead, MissingChipFormatFileIsAnError) {
    // Overrides the fixture's setting for this test. The format file does exist in the temporary
    // directory, but the setting now points to a directory that does not.
    bltest::ScopedEnv noCfg("QXCFG", (dir_ / "nowhere").c_str());
    EXPECT_EQ(Read({Write("b.obj", Object(linktest::ModuleB()))}), 1);
    EXPECT_EQ(h_.out.substr(0, h_.out.find('\n') + 1),
              "Error(L1074) : Unable to read the instruction format file 'TESTCHIP.fmt'\n");
}

TEST_F(LinkObjRead, ChipFormatFileWithoutRomMaskIsAnError) {
    // Replaces the complete file written by the fixture. This one can be opened and has a mnemonic
    // line, yet is refused with the same message as a missing file.
    Write("TESTCHIP.fmt", "%microcomputer\n%mnemonic\n1, 0000h, 0FFFFh, nop\n");
    EXPECT_EQ(Read({Write("b.obj", Object(linktest::ModuleB()))}), 1);
    EXPECT_NE(h_.out.find("Error(L1074)"), std::string::npos) << h_.out;
}

TEST_F(LinkObjRead, RecordsAfterModendAreNotRead) {
    // Taken as a record, the tail would claim a length of 7261H from the letters "ar" and be
    // refused, so a return of -1 shows that reading stopped at MODEND.
    EXPECT_EQ(Read({Write("b.obj", Object(linktest::ModuleB()) + "garbage\x42")}), -1) << h_.out;
}

TEST_F(LinkObjRead, TypeExtensionBytesWidenThePreviousEntry) {
    std::vector<Rec> r = linktest::ModuleB();
    // Goes in before the last record, since nothing after MODEND is read.
    r.insert(r.end() - 1, Rec(0x90).Idx(1).Name("p1").W(1).B(3).B(0x81).Name("p2").W(2).B(4).B(0x82));
    r.insert(r.end() - 1, Rec(0x8C).Name("e1").B(5).B(0x83).Name("e2").B(6));
    ASSERT_EQ(ReadOne(r), -1) << h_.out;
    const Module& m = *h_.ls.modules[0];
    // A byte with bit 7 set after an entry supplies the high byte of its type: 3 followed by 81H
    // gives 1 * 256 + 3 = 259, and 4 followed by 82H gives 516. In the externals 5 with 83H gives
    // 773, while e2 has no such byte and stays at 6.
    EXPECT_EQ(PublicsOf(m), "1:helper@0/0,1:p1@1/259,1:p2@2/516");
    EXPECT_EQ(ExternalsOf(m), "e1/773,e2/6");
}

TEST_F(LinkObjRead, RepeatedDataIsExpandedIntoThePiece) {
    struct Case {
        const char* what;
        Rec rec;
        std::string bytes;  // hex; "" when the record is refused
    };
    // After the section and the offset, a block is a repeat count and a count of inner blocks.
    // Where that count is 0, a length and the bytes follow. The first case repeats the pair 1, 2
    // three times. The nested one gives 2 * 2 = 4 bytes. The last asks for FFFFH * 2 = 131070
    // bytes and is refused.
    const Case cases[] = {
        // DB 3 DUP (1, 2) as the assembler writes it: repeat 3, two leaf items.
        {"byte items", Rec(0xA2).Idx(1).W(0).W(3).W(2).W(1).W(0).B(1).B(1).W(1).W(0).B(1).B(2), "010201020102"},
        {"word items, low byte first", Rec(0xA2).Idx(1).W(0).W(2).W(1).W(1).W(0).B(2).W(0x1234), "34123412"},
        {"nested blocks", Rec(0xA2).Idx(1).W(0).W(2).W(1).W(2).W(0).B(1).B(7), "07070707"},
        {"two blocks in one record", Rec(0xA2).Idx(1).W(0).W(1).W(0).B(1).B(5).W(2).W(0).B(1).B(6), "050606"},
        {"expansion beyond one piece", Rec(0xA2).Idx(1).W(0).W(0xFFFF).W(0).B(2).W(0), ""},
    };
    for (const Case& c : cases) {
        linktest::Harness h;
        std::vector<Rec> r = linktest::ModuleB();
        r.insert(r.end() - 1, c.rec);
        binder::FileEntry e;
        e.name = Write("dup.obj", Object(r));
        h.ls.objects.push_back(e);
        int rc = h.Run([&] { binder::Pass1(h.ls, false, false); });
        // An empty expectation means that the record must be refused, with its type in the
        // message.
        if (c.bytes.empty()) {
            EXPECT_EQ(rc, 1) << c.what;
            EXPECT_NE(h.out.find("RecType=a2"), std::string::npos) << c.what << h.out;
            continue;
        }
        ASSERT_EQ(rc, -1) << c.what << h.out;
        // The record was inserted last before MODEND, so its piece is the last one of the module.
        const auto& piece = *h.ls.modules[0]->pieces.back();
        std::string got;
        for (uint8_t b : piece.bytes) got += plat::StrPrintf("%02X", b);
        EXPECT_EQ(got, c.bytes) << c.what;
        // The piece remembers that it came from a repeat record although its bytes are already
        // expanded.
        EXPECT_TRUE(piece.repeated) << c.what;
    }
}

TEST_F(LinkObjRead, PiecesOfASectionAreChainedInOffsetOrder) {
    std::vector<Rec> r = linktest::ModuleB();
    // The offsets arrive as 8, 4, 6, 2 after the module's own piece at 0, so a piece has to be
    // linked in at the end, at the front of later ones and between two others.
    r.insert(r.end() - 1, Rec(0xA0).Idx(1).W(8).B(8));
    r.insert(r.end() - 1, Rec(0xA0).Idx(1).W(4).B(4));
    r.insert(r.end() - 1, Rec(0xA0).Idx(1).W(6).B(6));
    r.insert(r.end() - 1, Rec(0xA0).Idx(1).W(2).B(2));
    ASSERT_EQ(ReadOne(r), -1) << h_.out;
    // Any piece will do as a start: the walk back over chainPrev finds the head, and the walk
    // forward from there gives the order.
    const binder::DataPiece* p = h_.ls.modules[0]->pieces.front().get();
    while (p->chainPrev) p = p->chainPrev;
    std::string order;
    for (; p; p = p->chainNext) order += std::to_string(p->offset) + " ";
    EXPECT_EQ(order, "0 2 4 6 8 ");
}

TEST_F(LinkObjRead, MachineDescriptionsAreComparedWithTheFirst) {
    auto withMachine = [](Rec machine) {
        std::vector<Rec> r = linktest::ModuleB();
        // Record 1 of the sample module is its machine description; the others stay as they are,
        // so a message can come from nothing else.
        r[1] = std::move(machine);
        return Object(r);
    };
    // Written once and read first in every case, which makes its description the one the second
    // file is measured against.
    std::string first = Write("first.obj", Object(linktest::ModuleA()));
    struct Case {
        const char* what;
        Rec machine;
        const char* flags;
        std::string firstLine;  // "" when the link goes on without a message
        int rc;
    };
    // A different ROM end is fatal, while different RAM gives a warning and the link goes on. Bit
    // 7 of the RAM attribute does not count as a difference.
    const Case cases[] = {
        {"same layout", Rec(0x82).B(1).W(0).W(0).W(0x1FFF).W(0x3FFF).W(0x40).W(0xFF).B(0), "", "", -1},
        {"RAM attribute differs in bit 7 only", Rec(0x82).B(1).W(0).W(0).W(0x1FFF).W(0x3FFF).W(0x40).W(0xFF).B(0x80),
         "", "", -1},
        {"other ROM end", Rec(0x82).B(1).W(0).W(0).W(0x0FFF).W(0x3FFF).W(0x40).W(0xFF).B(0), "",
         "Error(L1012) : MCU information mismatch\n", 1},
        {"other RAM", Rec(0x82).B(1).W(0).W(0).W(0x1FFF).W(0x3FFF).W(0x20).W(0xFF).B(0), "",
         "Warning(L3012) : MCU RAM information mismatch\n", -1},
        {"other RAM, warning suppressed", Rec(0x82).B(1).W(0).W(0).W(0x1FFF).W(0x3FFF).W(0x20).W(0xFF).B(0),
         "fWRamMismatch", "", -1},
    };
    for (const Case& c : cases) {
        linktest::Harness h;
        // The text in the table serves as a switch: if it is not empty, the flag is set. Its
        // wording is not looked at.
        if (*c.flags) h.ls.flags |= binder::kFlagNoW3012;
        std::string second = Write("second.obj", withMachine(c.machine));
        for (const std::string& p : {first, second}) {
            binder::FileEntry e;
            e.name = p;
            h.ls.objects.push_back(e);
        }
        EXPECT_EQ(h.Run([&] { binder::Pass1(h.ls, false, false); }), c.rc) << c.what;
        if (c.firstLine.empty()) {
            EXPECT_EQ(h.out, "") << c.what;
            continue;
        }
        EXPECT_EQ(h.out.substr(0, h.out.find('\n') + 1), c.firstLine) << c.what;
        // The continuation line names this module's file, then the first module's.
        EXPECT_NE(h.out.find("File '" + second + "' and file '" + first + "'\n"), std::string::npos) << c.what;
    }
}

TEST_F(LinkObjRead, BankDefinitionsAreChecked) {
    struct Case {
        const char* what;
        Rec rec;
        std::string firstLine;
    };
    // The record holds 1 for ROM or 0 for RAM, the bank and the section. A ROM of 2000H words is a
    // single bank, so bank 1 is already too high. The last two cases use a valid bank, so that the
    // check of section 5, in a module with one section, is reached.
    const Case cases[] = {
        {"ROM bank beyond the ROM", Rec(0x9A).B(1).B(1).Idx(1), "Error(L1040) : Illegal ROM Bank number (1)\n"},
        {"RAM bank beyond the RAM", Rec(0x9A).B(0).B(2).Idx(1), "Error(L1054) : Illegal RAM Bank number (2)\n"},
        {"undefined ROM section", Rec(0x9A).B(1).B(0).Idx(5), "Error(L1041) : A section in ROM bank 0 is not defined\n"},
        {"undefined RAM section", Rec(0x9A).B(0).B(0).Idx(5), "Error(L1055) : A section in RAM bank 0 is not defined\n"},
    };
    for (const Case& c : cases) {
        linktest::Harness h;
        std::vector<Rec> r = linktest::ModuleB();
        r.insert(r.end() - 1, c.rec);
        binder::FileEntry e;
        e.name = Write("bank.obj", Object(r));
        h.ls.objects.push_back(e);
        EXPECT_EQ(h.Run([&] { binder::Pass1(h.ls, false, false); }), 1) << c.what;
        EXPECT_EQ(h.out.substr(0, h.out.find('\n') + 1), c.firstLine) << c.what;
    }
}

TEST_F(LinkObjRead, SectionInTwoBanksIsError1056) {
    std::vector<Rec> r = linktest::ModuleB();
    // Doubles the ROM to 4000H words so that bank 1 exists. Otherwise the record below would be
    // refused for its bank number, before the double use is noticed.
    r[1] = Rec(0x82).B(1).W(0).W(0).W(0x3FFF).W(0x3FFF).W(0x40).W(0xFF).B(0);
    // The sample module already places CODEB in bank 0; this places it in bank 1 as well.
    r.insert(r.end() - 1, Rec(0x9A).B(1).B(1).Idx(1));
    EXPECT_EQ(ReadOne(r), 1);
    EXPECT_EQ(h_.out.substr(0, h_.out.find('\n') + 1), "Error(L1056) : Both banks 0 and 1 contains the section CODEB\n");
}

TEST_F(LinkObjRead, CallListsNameLocalProcedureSections) {
    // Adds a name and a local data section to the sample module, so that there is a section which
    // may be a caller, then appends the call record under test.
    auto withCalls = [](Rec calls) {
        std::vector<Rec> r = linktest::ModuleB();
        // Section 2: the local data section of a procedure (combination 3, attribute byte 0x2C).
        r[7] = Rec(0x96).Name("").Name("CODE").Name("DATA").Name("CROM").Name("EEPROM").Name("CODEB").Name("LOCB");
        // Must follow the names record, since it uses name 7, the LOCB added above, and name 3,
        // DATA, as its class. Coming after CODEB's definition makes it section 2.
        r.insert(r.begin() + 9, Rec(0x98).B(0x2C).W(2).Idx(7).Idx(3));
        r.insert(r.end() - 1, std::move(calls));
        return Object(r);
    };
    {
        linktest::Harness h;
        binder::FileEntry e;
        // Caller 2 with three entries, each a kind and an index: 0 and 2, then 1 and 1 twice.
        e.name = Write("calls.obj", withCalls(Rec(0x9E).Idx(2).B(0).Idx(2).B(1).Idx(1).B(1).Idx(1)));
        h.ls.objects.push_back(e);
        ASSERT_EQ(h.Run([&] { binder::Pass1(h.ls, false, false); }), -1) << h.out;
        const auto& list = *h.ls.modules[0]->callLists.at(0);
        EXPECT_EQ(list.caller, 2);
        ASSERT_EQ(list.entries.size(), 2u);  // the repeated entry is dropped
        EXPECT_EQ(list.entries[1].kind, 1);
    }
    // The first record has section 1, which is CODEB, as its caller. The second has a valid caller
    // but names section 1 in an entry of kind 0, which must be a local section too. Both are
    // reported with the same text.
    for (Rec bad : {Rec(0x9E).Idx(1), Rec(0x9E).Idx(2).B(0).Idx(1)}) {
        linktest::Harness h;
        binder::FileEntry e;
        e.name = Write("calls.obj", withCalls(bad));
        h.ls.objects.push_back(e);
        EXPECT_EQ(h.Run([&] { binder::Pass1(h.ls, false, false); }), 1);
        EXPECT_EQ(h.out.substr(0, h.out.find('\n') + 1), "Error(L1047) : Caller(1) is not a local section\n");
    }
}

TEST_F(LinkObjRead, LibraryMembersSkipMachineAndMethodsAndTakeTheFirstModulesMethods) {
    // An ordinary pass over an object comes first, because the library member takes its fix-up
    // methods from the first module.
    ASSERT_EQ(Read({Write("a.obj", Object(linktest::ModuleA()))}), -1) << h_.out;
    std::vector<Rec> r = linktest::ModuleB();
    r[1] = Rec(0x82).B(9);  // would be refused if it were read
    // The methods record is replaced as well. It is passed over, so the member must end up with as
    // many methods as the first module.
    r[4] = Rec(0x84).B(7);
    h_.ls.members.push_back({0, 0, 0xFFFFFFFFu, Write("member.obj", Object(r)), 0});
    // Here the first true makes pass 1 read the members instead of the objects, and the second
    // marks them as coming from a system library.
    ASSERT_EQ(h_.Run([&] { binder::Pass1(h_.ls, true, true); }), -1) << h_.out;
    const Module& member = *h_.ls.modules.back();
    EXPECT_EQ(member.fixupMethods.size(), h_.ls.modules.front()->fixupMethods.size());
    EXPECT_EQ(h_.ls.inputFlags & binder::kInputCompiled, binder::kInputCompiled);  // a system library member
}

TEST_F(LinkObjRead, TranslatorClassifiesTheModule) {
    struct Case {
        const char* translator;
        const char* file;
        uint8_t plain;
    };
    // QASM counts as plain assembly at 2.98 but not at 2.93; qcc and QGASM do not count. Another
    // translator does, unless the file is dtsubadd.obj, a name compared with case: DTSUBADD.obj is
    // plain again.
    const Case cases[] = {
        {"QASM 2.98", "x.obj", 1}, {"QASM 2.93", "x.obj", 0},  {"qcc 1.0", "x.obj", 0},
        {"QGASM", "x.obj", 0},     {"Tool", "dtsubadd.obj", 0}, {"Tool", "DTSUBADD.obj", 1},
    };
    for (const Case& c : cases) {
        linktest::Harness h;
        std::vector<Rec> r = linktest::ModuleB();
        r[3] = Rec(0x88).B(0).B(0).Name(c.translator);
        binder::FileEntry e;
        e.name = Write(c.file, Object(r));
        h.ls.objects.push_back(e);
        ASSERT_EQ(h.Run([&] { binder::Pass1(h.ls, false, false); }), -1) << h.out;
        EXPECT_EQ(h.ls.modules[0]->plainAssembly, c.plain) << c.translator << " " << c.file;
    }
}

TEST_F(LinkObjRead, ProjectChipDecidesTheReferenceModule) {
    // Set before pass 1, so the link's chip is decided and does not come from the first module.
    // The sample is for TESTCHIP, which is no error but leaves the link without a reference
    // module.
    h_.ls.mcuName = "OTHER";
    EXPECT_EQ(Read({Write("b.obj", Object(linktest::ModuleB()))}), -1) << h_.out;
    EXPECT_EQ(h_.ls.referenceModule, nullptr);
    EXPECT_EQ(h_.ls.instructions.width(), 0);  // no module of the link's chip: the table is not read
}

TEST_F(LinkObjRead, HeaderRecordStartsTheModuleAfresh) {
    std::vector<Rec> r = linktest::ModuleA();
    // A second header in the middle of a file drops the sections and pieces read so far and takes
    // the new name. The chip name survives.
    r.insert(r.end() - 1, Rec(0x80).Name("again.asm"));
    ASSERT_EQ(ReadOne(r), -1) << h_.out;
    const Module& m = *h_.ls.modules[0];
    EXPECT_EQ(m.name, "again.asm");
    EXPECT_TRUE(m.sections.empty());
    EXPECT_TRUE(m.pieces.empty());
    EXPECT_EQ(m.mcuName, "TESTCHIP");
}

TEST_F(LinkObjRead, GlobalIndexLookups) {
    ASSERT_EQ(Read({Write("a.obj", Object(linktest::ModuleA())), Write("b.obj", Object(linktest::ModuleB()))}), -1);
    LinkState& ls = h_.ls;
    const Module& B = *ls.modules[1];
    // Local indexes count from 1 and are turned into link-wide ones. The second file of B is
    // INC.H, shared with A as 2. Its second line comes after the two of A and is 4, and its first
    // symbol comes after the one of A and is 2.
    EXPECT_EQ(binder::GetGlobalFileIndex(ls, B, 2), 2);
    EXPECT_EQ(binder::GetGlobalLineIndex(ls, B, 2), 4u);
    EXPECT_EQ(binder::GetGlobalSymbolIndex(ls, B, 1), 2u);
    EXPECT_EQ(binder::GlobalLinePosition(ls, 4), 4u);
    EXPECT_EQ(binder::SourceFileName(B, 1), "b.asm");

    // Index 0 and the first index past the end are both refused. B has two files, two lines and
    // one symbol, hence 3, 2 and 3.
    const std::function<void()> bad[] = {
        [&] { binder::GetGlobalFileIndex(ls, B, 0); },
        [&] { binder::GetGlobalFileIndex(ls, B, 3); },
        [&] { binder::GetGlobalSymbolIndex(ls, B, 2); },
        [&] { binder::GetGlobalLineIndex(ls, B, 3); },
    };
    for (const auto& call : bad) {
        // Without this reset the output and the fatal state of one call would carry over into the
        // next, and the search below could match an old message.
        h_.out.clear();
        ls.fatalCount = 0;
        ls.fatalDepth = 0;
        EXPECT_EQ(h_.Run(call), 1);
        EXPECT_NE(h_.out.find("Error(L1033) : Internal error when obtaining the global index\n"), std::string::npos)
            << h_.out;
    }
    EXPECT_EQ(h_.out.substr(0, h_.out.find('\n') + 1), "GetGlobalLineIndex=3, 3, modname=" + B.input.name + "\n");
}

TEST_F(LinkObjRead, BlockWithoutLinesAndLeadingValuesOneTakesLineOne) {
    std::vector<Rec> r = linktest::ModuleB();
    // No line records at all; block 1/1 names line 1.
    ASSERT_EQ(r[13].type(), 0x94);
    r.erase(r.begin() + 13);
    r.insert(r.end() - 1, Rec(0xC2).W(1).W(1).Idx(1).Idx(1));
    ASSERT_EQ(ReadOne(r), -1) << h_.out;
    EXPECT_EQ(h_.ls.modules[0]->blocks[0]->startLine, 1u);

    // Overwrites the closing MODEND with a block whose leading values are 2 and 1, so a new MODEND
    // has to follow. The missing line is now fatal.
    r.back() = Rec(0xC2).W(2).W(1).Idx(1).Idx(1);
    r.push_back(Rec(0x8A).B(0));
    linktest::Harness h;
    binder::FileEntry e;
    e.name = Write("y.obj", Object(r));
    h.ls.objects.push_back(e);
    EXPECT_EQ(h.Run([&] { binder::Pass1(h.ls, false, false); }), 1);
    EXPECT_NE(h.out.find("GetGlobalLineIndex=1, 1, modname=" + e.name + "\n"), std::string::npos) << h.out;
}

TEST_F(LinkObjRead, BlocksAreNumberedOverTheModules) {
    std::vector<Rec> a = linktest::ModuleA();
    a.insert(a.end() - 1, Rec(0xC2).W(2).W(1).Idx(1).Idx(2));
    std::vector<Rec> b = linktest::ModuleB();
    b.insert(b.end() - 1, Rec(0xC2).W(1).W(1).Idx(1).Idx(2));
    b.insert(b.end() - 1, Rec(0xC2).W(5).W(1).Idx(1).Idx(1));
    b.insert(b.end() - 1, Rec(0xC2).W(6).W(9).Idx(1).Idx(1));
    ASSERT_EQ(Read({Write("a.obj", Object(a)), Write("b.obj", Object(b))}), -1) << h_.out;
    // Has to come before GlobalBlockParent, which answers with the numbers assigned here.
    binder::NumberBlocks(h_.ls);
    std::string numbers;
    for (const auto& m : h_.ls.modules)
        for (const auto& blk : m->blocks) numbers += std::to_string(blk->globalNumber) + " ";
    // A has blocks 1 and 2, B has 1, 5 and 6. Block 1 has number 1 in both modules, and the others
    // count on over the link: 2 in A, then 3 and 4 in B.
    EXPECT_EQ(numbers, "1 2 1 3 4 ");
    const Module& B = *h_.ls.modules[1];
    // Block 5 names local block 1 as its parent, which has global number 1. Block 6 names 9, which
    // B does not have, and that is fatal.
    EXPECT_EQ(binder::GlobalBlockParent(h_.ls, B, *B.blocks[1]), 1);
    EXPECT_EQ(h_.Run([&] { binder::GlobalBlockParent(h_.ls, B, *B.blocks[2]); }), 1);
    EXPECT_NE(h_.out.find("Error(L1052) : Unable to get the global block ID for (9)\n"), std::string::npos);
}

TEST_F(LinkObjRead, RemappingFileEntriesKeepsTheRule) {
    ASSERT_EQ(Read({Write("a.obj", Object(linktest::ModuleA())), Write("b.obj", Object(linktest::ModuleB()))}), -1);
    // Wipes the numbers from pass 1, so the expected ones can come from nowhere but
    // RemapFileEntries.
    for (const auto& m : h_.ls.modules)
        for (auto& f : m->sourceFiles) f.globalIndex = 99;
    binder::RemapFileEntries(h_.ls);
    // Same result as after pass 1: files are numbered in order of first appearance, and names that
    // differ in case share a number.
    EXPECT_EQ(FilesOf(*h_.ls.modules[0]) + "|" + FilesOf(*h_.ls.modules[1]), "a.asm=1,inc.h=2|b.asm=3,INC.H=2");
}

TEST_F(LinkObjRead, RamChecksUseTheMachineDescription) {
    std::vector<Rec> r = linktest::ModuleB();
    // Describes two RAM ranges, 40H to FFH and 140H to 1FFH, the second with attribute 80H.
    r[1] = Rec(0x82).B(1).W(0).W(0).W(0x1FFF).W(0x3FFF).W(0x0040).W(0x00FF).B(0).W(0x0140).W(0x01FF).B(0x80);
    ASSERT_EQ(ReadOne(r), -1) << h_.out;
    const LinkState& ls = h_.ls;
    EXPECT_EQ(ls.memoryKind, 2);
    // The second range lies in the addresses from 100H on, so banks 0 and 1 exist and bank 2 does
    // not.
    EXPECT_TRUE(binder::RamBankValid(ls, 0));
    EXPECT_TRUE(binder::RamBankValid(ls, 1));
    EXPECT_FALSE(binder::RamBankValid(ls, 2));
    EXPECT_TRUE(binder::RamAddressValid(ls, 0x40, false));
    // 20H lies below the first range, so it is refused here and accepted just when the last
    // argument is true. 150H falls into the second range, and 200H is the first address past it.
    EXPECT_FALSE(binder::RamAddressValid(ls, 0x20, false));
    EXPECT_TRUE(binder::RamAddressValid(ls, 0x20, true));
    EXPECT_TRUE(binder::RamAddressValid(ls, 0x150, false));
    EXPECT_FALSE(binder::RamAddressValid(ls, 0x200, false));
}

} // namespace
