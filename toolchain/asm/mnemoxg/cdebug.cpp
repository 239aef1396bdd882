// mnemoxg's driver and reading side: its texts, keywords, options, chip file search, number rule
// and built-in macros. The rest of the run is mnemox's (driver.cpp and the other parts).
#include "cdebug.h"

#include <cstdlib>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace mnemoxg {

using namespace mnemox;

namespace {

// The texts that differ from mnemox's table (same ids).
constexpr plat::StringRow kRows[] = {
    {3, "usage: QGASM [options] source, object, listing\n\n", "用法: QGASM [選項] 原始檔, 目的檔, 列表檔\n\n",
     "用法: QGASM [选项] 源文件, 目标文件, 列表文件\n\n"},
    {4, "option:\n", "選項:\n", "选项:\n"},
    {5, "/chip=chip-name\n", "/chip=晶片名稱\n", "/chip=芯片名称\n"},
    {6, "/dsymbol=value\n", "/d符號=值\n", "/d符号=值\n"},
    {7, "/iinclude-path\n", "/i引入檔路徑\n", "/i包含文件路径\n"},
    {8, "/tabrd\t\ttable-read addressing\n", "/tabrd\t\t查表定址\n", "/tabrd\t\t查表寻址\n"},
    {9, "/z\t\tdebug information\n", "/z\t\t除錯資訊\n", "/z\t\t调试信息\n"},
    {10, "/h /?\n"},
    {20, "The length of symbol name cannot exceed 127", "符號名稱長度不可超過 127", "符号名称长度不能超过 127"},
    {68, "\"File: %-12s  Assembler  %s      Page %d", "\"檔案: %-12s  組譯器  %s      第 %d 頁",
     "\"文件: %-12s  汇编器  %s      第 %d 页"},
    {70, "Version QGASM0202", "版本 QGASM0202", "版本 QGASM0202"},
    {71, "QGASM0202"},
};
constexpr plat::StringTable kStrings(kRows);

bool PrefixedBy(std::string_view t, char second) {
    return t.size() >= 2 && t[0] == '0' && plat::AsciiLower(t[1]) == second;
}

} // namespace

NumberValue ConvertNumber(std::string_view t) {
    if (t.empty()) return {};
    uint32_t radix = 10;
    std::string_view digits = t;
    switch (plat::AsciiLower(t.back())) {
    case 'b':
        if (PrefixedBy(t, 'x')) radix = 16, digits = t.substr(2);
        else radix = 2, digits = t.substr(0, t.size() - 1);
        break;
    case 'd':
        if (PrefixedBy(t, 'x')) radix = 16, digits = t.substr(2);
        else digits = t.substr(0, t.size() - 1);
        break;
    case 'h': radix = 16, digits = t.substr(0, t.size() - 1); break;
    case 'o': radix = 8, digits = t.substr(0, t.size() - 1); break;
    default:
        if (t[0] != '0') break;
        if (PrefixedBy(t, 'b')) radix = 2, digits = t.substr(2);
        else if (PrefixedBy(t, 'x')) radix = 16, digits = t.substr(2);
        else radix = 8, digits = t.substr(1);
        break;
    }
    return DigitsValue(digits, radix);
}

CdebugAsm::CdebugAsm(toolchan::ToolChannel& channel, AsmEnvironment e, plat::LangId lang)
    : Asm(channel, std::move(e), lang) {
    cdebug = true;
    texts.Overlay(kStrings, kRows, lang);
    pageHeaderId = 68;
    dialect.localLabels = 30;
    dialect.compilerOperators = true;  // shifts with '*', '^' with '|', BANK of a number
    chipNameLimit = 28;
    // Names are always case-sensitive, and long: the C compilers' names pass whole.
    names.SetCaseSensitive(true);
    names.SetMaxLength(kLongNameLength);
}

void CdebugAsm::SetupTables() {
    Asm::SetupTables();
    // mnemox's nibble operators and DEFINED are plain names here.
    for (const char* w : {"HIGH_NIBBLE", "LOW_NIBBLE", "DEFINED"}) {
        if (NameEntry* e = names.Find(w, false, true)) {
            e->kind = kNameUndefined;
            e->number = 0;
        }
    }
    struct Word {
        const char* text;
        uint16_t kind;
        uint32_t id;
    };
    for (const Word& w : {Word{"RAM_BANK", kNameOperator, kwRamBank}, Word{"private", kNameKeyword, kwPrivate},
                          Word{"cromtype", kNameKeyword, kwCromtype}}) {
        NameEntry* e = names.Find(w.text, true, true);
        if (!e) Fatal(kStrNoMemory);
        e->kind = w.kind;
        e->number = w.id;
    }
}

bool CdebugAsm::VariantOption(std::string_view s, size_t& i, size_t start) {
    std::string_view rest = s.substr(i);
    auto word = [&] {
        size_t e = start;
        while (e < s.size() && s[e] != ' ' && s[e] != '\t') ++e;
        return std::string(s.substr(start, e - start));
    };
    if (plat::IStartsWith(rest, "combine_string")) Fatal(kStrBadOption, word());
    if (plat::IStartsWith(rest, "case")) {
        i += 4;  // names are case-sensitive anyway
        return true;
    }
    if (!rest.empty() && plat::AsciiLower(rest[0]) == 't') {
        if (!plat::IStartsWith(rest, "tabrd")) Fatal(kStrBadOption, word());
        optTabrd = true;
        i += 5;
        return true;
    }
    return false;
}

bool CdebugAsm::FindChipFile(std::string& path) const {
    std::string file = chipName + ".fmt";
    std::vector<std::string> dirs;
    if (chipFromOption) {
        // /chip= looks in the current folder and along QXCFG, not in the program's own folder.
        dirs.push_back(env.currentDir);
        for (std::string& d : ConfigFolders()) dirs.push_back(std::move(d));
    } else {
        // .CHIP takes the file beside the program.
        dirs.push_back(env.ownDir);
    }
    // The bundled chip data that ships beside the program.
    dirs.push_back(plat::JoinPath(env.ownDir, "chips"));
    if (FindInFolders(dirs, file, path)) return true;
    path = chipFromOption ? std::string() : plat::JoinPath(env.ownDir, file);
    return false;
}

void CdebugAsm::BeforeFirstStatement() {
    // The C compilers' far call and table read. The chip format file is read at the first
    // statement, after these are made: the bank register is the one of the basic operand set.
    struct Builtin {
        const char* name;
        const char* param;
        std::vector<const char*> lines;
    };
    const char* bankLine = "mov [04H],a\n";
    const Builtin builtins[] = {
        {"fcall", "fname", {"mov a,0\n", bankLine, "nop\n", "call fname\n", "mov a,0\n", bankLine, "nop\n"}},
        {"tabrd", "rname", {"tabrdc rname\n"}},
    };
    for (const Builtin& b : builtins) {
        MacroDef& m = macros.emplace_back();
        m.params.push_back(ArenaCopy(b.param));
        for (const char* l : b.lines) m.lines.push_back(ArenaCopy(l));
        NameEntry* e = names.Find(b.name, true);
        if (!e) Fatal(kStrNoMemory);
        e->kind = kNameMacro;
        e->macro = &m;
    }
}

AsmFactory CdebugFactory() {
    return [](toolchan::ToolChannel& ch, const AsmEnvironment& e) -> std::unique_ptr<Asm> {
        return std::make_unique<CdebugAsm>(ch, e);
    };
}

} // namespace mnemoxg
