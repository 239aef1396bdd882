// Debug files (what the linker writes for the debugger): the debug file's reader, every field of
// every record, then the debugger's reading and every question the debugger asks of what it read.
#include <cstdio>

#include "debugfile/debugfile.h"
#include "debugger/debuginfo.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string path = fuzz::WriteScratch("in.dbg", fuzz::Bytes(data, size));
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        debugfile::ReadHead(f);
        uint8_t type = 0;
        std::string payload;
        while (debugfile::ReadRecord(f, &type, &payload)) {
            debugfile::Fields c{payload};
            while (c.Left()) {
                c.Compact();
                c.Name();
                c.TypeRef();
                c.U32();
            }
        }
        std::fclose(f);
    }
    debugger::CDebugInfo info;
    info.SetMemoryReader([](uint16_t address, uint8_t* buffer, int count, bool) {
        for (int i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(address + i);
        return true;
    });
    if (info.Load(path) != 0) return 0;
    uint16_t address = 0, type = 0;
    std::string file;
    uint32_t line = 0;
    info.GetMainAddress(address);
    // A few of each: the questions, not the sizes, are what is tried.
    size_t files = 0;
    for (const std::string& name : info.FileNames()) {
        if (++files > 8) break;
        int index = info.FindFile(name);
        for (uint32_t l : {0u, 1u, 5u, 100u}) {
            info.GetLineAddress(name, l, 0, address);
            info.FillVariables(name, l);
        }
        size_t symbols = 0;
        for (const auto& symbol : info.Symbols()) {
            if (++symbols > 32) break;
            info.FindSymbol(index, symbol.name, 0, address, type);
            debugger::SymbolRef ref;
            if (info.FindScopeSymbol(symbol.name, name, 1, ref)) {
                info.ResolveMember(".a", ref);
                info.ResolveMember("->b", ref);
            }
        }
    }
    for (uint16_t a : {uint16_t(0), uint16_t(1), uint16_t(0x100), uint16_t(0x8000), uint16_t(0xFFFF)}) {
        info.GetAddressLine(a, file, line);
        info.FindLineByAddress(a);
        info.IsProtectedAddress(a);
        info.RomPointerToAddress(a);
        uint16_t out = 0;
        info.BankTranslate(a, out);
        info.BankTranslateBack(a, out);
    }
    return 0;
}
