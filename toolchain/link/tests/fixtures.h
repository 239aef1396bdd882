// Test fixtures of the linker: object-file records built byte by byte as the assemblers lay them
// out, a small chip format file, and an in-process run of linker code that ends in a fatal error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "state.h"
#include "testing/tempdir.h"
#include "testing/records.h"

namespace linktest {

using Rec = bltest::Rec;

// A link batch file as the development environment writes it: the object files joined by '+',
// the task, map and debug file names, the libraries, and the closing ';' (CR LF lines).
std::string LinkBatch(const std::vector<std::string>& objects, const std::string& task, const std::string& map,
                      const std::string& debug, const std::vector<std::string>& libraries = {});

// Runs the built binder in `dir` on the objects through such a batch file ("link.bat") into
// prog.tsk and prog.map, with `options` (the chip and switches) ahead of it.
plat::RunResult RunBinder(const bltest::TempDir& dir, const std::string& options,
                          const std::vector<std::string>& objects);

// A row of a map file's section lists: the first that names section `name` (of object `file` when
// given). A chip of one bank has no bank column; its rows give bank 0.
struct MapRow {
    unsigned bank = 0, start = 0, end = 0, length = 0;
    bool found = false;
};
MapRow FindMapRow(const std::string& map, const std::string& name, const std::string& file = "");

// The head of a program that reads constant data through the linker's read routine: the routine's
// two entries, a reset that calls _main, and the dummy procedure that calls _main.
extern const char* const kCromReadHead;

// Assembles `source` as prog.asm in `dir` with mnemoxg for `chip` (with `asmOptions` after "/z")
// and links prog.obj with `binderOptions`; the map's text. A failed link leaves no prog.tsk.
std::string AssembleAndLink(const bltest::TempDir& dir, const std::string& chip, const std::string& source,
                            const std::vector<std::string>& asmOptions = {}, const std::string& binderOptions = "");

// The records of an object file in order.
std::string Object(const std::vector<Rec>& records);

// A library as the library manager lays it out: LIBHED, the modules' records verbatim, LIBNAM
// (0xA7; 0xA6 with 16-bit fields) and LIBDIC with the names of each module's PUBDEF records.
struct LibModule {
    std::string name;    // as added: the object file's name
    std::string object;  // its records
};
std::string Library(const std::vector<LibModule>& modules, uint8_t nameType = 0xA7);

// A chip "TESTCHIP": word-unit ROM of 0x2000 words (mask 3FFFh), RAM 40h-FFh, and the
// instruction lines the linker reads.
std::string TestChipFmt();

// The two-module program of the reading tests (see fixtures.cpp).
std::vector<Rec> ModuleA();
std::vector<Rec> ModuleB();

// A fresh link state whose standard output is collected in `out`, English texts, messages loaded.
struct Harness {
    Harness();
    binder::LinkState ls;
    std::string out;
    // Runs fn; returns the exit code when a fatal error ended it, -1 when it returned.
    int Run(const std::function<void()>& fn);
};

// A link state for the steps after pass 1: a chip of two-byte words with `romWords` words of ROM
// and the given RAM ranges, English texts, and the module name lists that the assembler writes
// (NULL, CODE, DATA, CROM, EEPROM first).
struct StepState : Harness {
    explicit StepState(uint32_t romWords = 0x4000, binder::RamRange mainRam = {0x40, 0xFF, 0},
                       std::vector<binder::RamRange> extraRam = {});
    binder::Module& AddModule(const std::string& file);
    // `segdef` is the attribute byte of the object record (0x24: relocatable, byte aligned,
    // concatenated; 0x04 absolute; ...); `start` the absolute address (bytes) of an absolute one.
    binder::Section& AddSection(binder::Module& m, const std::string& name, const std::string& cls, uint8_t segdef,
                                uint16_t length, uint32_t start = 0);
    // Numbers the names and classes and combines the sections (what the link does after pass 1).
    void Combine();
};

// Links of sources written by the C-debug assembler in a fresh folder: skipped where mnemoxg or
// the bundled chips are missing.
class MnemoxgLink : public ::testing::Test {
protected:
    explicit MnemoxgLink(std::string chip = "QX48C10") : chip_(std::move(chip)) {}
    void SetUp() override;
    // Assembles `name`.asm holding `source` for the fixture's chip; the assembly must succeed.
    void Assemble(const std::string& name, const std::string& source);
    // binder on the objects for the fixture's chip, `options` after the chip; it must end normally.
    plat::RunResult Binder(const std::string& options, const std::vector<std::string>& objects);

    std::string chip_;
    bltest::TempDir dir_;
};

} // namespace linktest
