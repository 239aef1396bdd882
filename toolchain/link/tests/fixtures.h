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

} // namespace linktest
