/*
 * Runs a whole assembly in the test process and turns what it leaves into values a test can
 * compare. The constructor writes the chip file once; Assemble then writes prog.asm beside it,
 * runs the assembler that build_ selects, and collects the texts, exit code, message codes and
 * object records. Words and Fixups work on those records alone, so they stay usable after a later
 * run.
 */
#include "whole_fixture.h"

#include <filesystem>
#include <memory>

#include "cdebug.h"
#include "mnemox/assembler.h"
#include "platform/fs.h"
#include "toolchan/toolchan.h"

namespace asmtest {

std::vector<uint16_t> Assembled::Words(uint32_t section) const {
    // Pairs of bytes become words, low byte first: 34h 12h gives 1234h. A last byte without a
    // partner is dropped.
    std::string b = Bytes(section);
    std::vector<uint16_t> w;
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        w.push_back(static_cast<uint16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8)));
    return w;
}

std::vector<mnemox::FixupEntry> Assembled::Fixups() const {
    std::vector<mnemox::FixupEntry> out;
    for (const ObjRecord& r : records) {
        if (r.type != 0x9C) continue;
        // One record can hold several entries; pos carries the place from one ReadFixup call to
        // the next.
        size_t pos = 0;
        mnemox::FixupEntry e;
        while (pos < r.payload.size() && mnemox::ReadFixup(r.payload, pos, e)) out.push_back(e);
    }
    return out;
}

// The test chip with instructions named like the word operators, as real instruction sets have.
WholeRun::WholeRun(Build build) : build_(build) {
    dir_.Write("TST1.fmt", std::string(kToolChip) +
                               "1 1100h 0FF00h AND ACC , &0\n"
                               "1 1200h 0FF00h OR ACC , &0\n"
                               "1 1300h 0FF00h XOR ACC , &0\n");
}

Assembled WholeRun::Assemble(const std::string& source, const std::string& options) const {
    dir_.Write("prog.asm", source);
    std::error_code ec;
    // The folder outlives a run, so an object left by an earlier call would be taken for this
    // run's.
    std::filesystem::remove(dir_ / "prog.obj", ec);
    Assembled got;
    toolchan::ToolChannel channel(toolchan::Tool::Assembler, 0);
    channel.SetDebugOutput([&](std::string_view s) { got.text += s; });
    mnemox::AsmEnvironment env{dir_.path(), dir_.path()};
    std::unique_ptr<mnemox::Asm> a;
    if (build_ == Build::Mnemoxg) a = std::make_unique<mnemoxg::CdebugAsm>(channel, env, plat::kLangEnglish);
    else a = std::make_unique<mnemox::Asm>(channel, env, plat::kLangEnglish);
    try {
        got.exitCode = a->AssembleFile("/chip=TST1 " + options + " prog.asm");
    } catch (const mnemox::FatalEnd& f) {
        a->FinishFatal(f.kind);
        got.exitCode = 1;
    }
    // "Error(A0024) <file> 3 : Syntax error" and the like, without the file and the text.
    for (size_t at = 0; at < got.text.size();) {
        size_t end = got.text.find('\n', at);
        if (end == std::string::npos) end = got.text.size();
        std::string line = got.text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("Error(A", 0) != 0 && line.rfind("Warning(A", 0) != 0) continue;
        // In the example above, the five characters after the bracket give A0024 and the digits
        // before " : " give 3, so the message is "A0024@3". Without such digits, or without a
        // blank before them, nothing follows the @.
        std::string m = line.substr(line.find('(') + 1, 5) + "@";
        size_t colon = line.find(" : ");
        size_t digits = colon;
        while (digits != std::string::npos && digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
        if (colon != std::string::npos && digits < colon && digits > 0 && line[digits - 1] == ' ')
            m += line.substr(digits, colon - digits);
        got.messages.push_back(m);
    }
    std::optional<std::string> obj = plat::ReadFileBytes(dir_ / "prog.obj");
    got.object = obj.has_value();
    std::string why;
    if (obj && !ReadObject(*obj, got.records, why)) got.text += "unreadable object: " + why + "\n";
    return got;
}

} // namespace asmtest
