// Chip format files (<chip>.fmt): every reader of the suite on the same text: the model reader
// with the assembler's and the simulator core's use of it (with the chip's bundled configuration),
// its lines and fields and the readers on them: the linker's instruction table, the compiler's
// chip values, the compiler selectors' and the IDE's format facts; the IDE's memory lines; the code
// generator's RAM-clearing and bank-variable pages.
#include "records/cfgcodec.h"
#include "chipformat/chipformat.h"
#include "insttable.h"
#include "kcc/driver.h"
#include "mnemox/arena.h"
#include "mnemox/chipfmt.h"
#include "mnemox/names.h"
#include "chipinfo/fmcuinfo.h"
#include "platform/msgbox.h"
#include "simcore/chip.h"
#include "snippetgen/chippages.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string cfg = fuzz::ReadSource("chips/plain/QX48R30.cfg.txt");
    std::string_view text = fuzz::Bytes(data, size);
    chipformat::ReadChipFormat(text);
    {
        chipformat::FormatWords words(text);
        std::string_view field;
        while (words.Next(&field) != chipformat::FormatWords::End) {}
    }
    {
        mnemox::StorageArena arena;
        mnemox::NameStore names(arena);
        mnemox::ChipFormat format;
        mnemox::LoadChipFormat(text, names, format);
    }
    {
        binder::InstructionTable table;
        table.LoadText(text);
    }
    chipformat::ReadSelectorLayout(text, chipformat::SelectorVersion::V1);
    chipformat::ReadSelectorLayout(text, chipformat::SelectorVersion::V2);
    kcc::ChipValues values;
    kcc::ScanChipFormat(text, &values);
    chipformat::ReadTablePointer(text);
    chipformat::ReadFormatFacts(text);
    std::string error;
    simcore::ParseChip("QX48R30", text, cfg, &error);
    chipinfo::CFmtFile fmt;
    chipinfo::CFmtFile::Banks banks;
    chipformat::MemoryLines memory = chipformat::SplitMemoryLines(text);
    for (std::string_view l : memory.ram) chipinfo::CFmtFile::ParseBankLine(l, banks);
    for (std::string_view l : memory.rom) chipinfo::CFmtFile::ParseRomLine(l, fmt);
    chipformat::LinesFrom(text, "%register");
    std::string lines;
    chipinfo::CFmtFile::WriteRamLines(banks, lines);
    {
        plat::MessageRecorder messages;
        fuzz::WriteScratch("FUZZ.fmt", text);
        snippetgen::RamClearModel clear;
        clear.m_chipDirs = fuzz::ScratchDir();
        if (clear.SelectChip("FUZZ")) clear.GenerateCode("FUZZ");
        snippetgen::BankModel bank;
        bank.m_chipDirs = fuzz::ScratchDir();
        if (bank.LoadChip("FUZZ") && !bank.bankList.empty()) {
            bank.list.Append({"int", "2", "v[3]", bank.bankList.back()}, "v");
            bank.GenerateCode();
        }
    }
    return 0;
}
