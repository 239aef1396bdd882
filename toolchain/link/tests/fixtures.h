// Test fixtures of the linker: object-file records built byte by byte as the assemblers lay them
// out, a small chip format file, and an in-process run of linker code that ends in a fatal error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state.h"

namespace linktest {

// One record: type, length, payload, checksum.
class Rec {
public:
    explicit Rec(uint8_t type) : type_(type) {}
    Rec& B(uint8_t v);
    Rec& W(uint16_t v);
    Rec& D(uint32_t v);
    Rec& Idx(uint16_t v);           // one byte below 0x80, else two (high with bit 7)
    Rec& Name(std::string_view s);  // length byte and characters
    Rec& Raw(std::string_view bytes);
    // The record's bytes; `checksumDelta` is added to the checksum byte (a corrupt record).
    std::string Bytes(int checksumDelta = 0) const;
    uint8_t type() const { return type_; }

private:
    uint8_t type_;
    std::string payload_;
};

// The records of an object file in order.
std::string Object(const std::vector<Rec>& records);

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

} // namespace linktest
