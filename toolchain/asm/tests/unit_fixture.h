// An assembler in memory for the unit tests: the fixture chip loaded, statements run one at a time
// without files, and the channel's lines collected.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mnemox/assembler.h"

namespace asmtest {

// A small word-unit chip: 8-bit immediates (class 1), 13-bit addresses (class 1), data bytes
// (class 7, 00h-7Fh, the RAM goes on to FFh), bits (class 5) and a class 3 operand.
extern const char* const kChip;

class AsmFixture {
public:
    // `make` builds another build of the assembler (mnemoxg's tests), given English texts.
    explicit AsmFixture(bool loadChip = true, const mnemox::AsmFactory& make = {});
    AsmFixture(const AsmFixture&) = delete;
    AsmFixture& operator=(const AsmFixture&) = delete;

    mnemox::Asm& a() { return *asm_; }
    // The lines the assembler sent (without a receiver they are its debugger output).
    const std::vector<std::string>& sent() const { return sent_; }

    // Runs one source line through pass 1 (reading, statement, records) and returns its message
    // code. A fatal end answers 9999.
    uint32_t Line(std::string_view text);
    // Runs every statement of a source text through pass 1; the message code of each statement
    // that got one, as (line, code).
    std::vector<std::pair<uint32_t, uint32_t>> Source(std::string_view text);
    // The values the last statement listed.
    std::vector<uint16_t> Listed() const;

    // Cuts text into the token list and evaluates it from its first token.
    int Eval(std::string_view text, uint8_t terminator = mnemox::kTokEol);

    // Name-store entries for expression tests.
    mnemox::NameEntry* Label(std::string_view name, uint16_t section, uint32_t offset);
    mnemox::NameEntry* Data(std::string_view name, uint16_t kind, uint16_t section, uint32_t offset);

private:
    std::vector<std::string> sent_;
    std::unique_ptr<toolchan::ToolChannel> channel_;
    std::unique_ptr<mnemox::Asm> asm_;
    std::string text_;
};

} // namespace asmtest
