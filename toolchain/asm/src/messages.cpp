#include "mnemox/messages.h"

#include <cstdio>

namespace mnemox {

namespace {

// English texts are exact; a row without a translation (the placeholders, the translator text
// that the linker reads back, the usage lines that are option syntax) shows English.
constexpr plat::StringRow kRows[] = {
    {2, "\n\t%d Errors, %d Warnings\n", "\n\t%d 個錯誤, %d 個警告\n", "\n\t%d 个错误, %d 个警告\n"},
    {3, "usage: QASM [options] source, object, listing\n\n", "用法: QASM [選項] 原始檔, 目的檔, 列表檔\n\n",
     "用法: QASM [选项] 源文件, 目标文件, 列表文件\n\n"},
    {4, "option:\n", "選項:\n", "选项:\n"},
    {5, "/chip=chip-name\n", "/chip=晶片名稱\n", "/chip=芯片名称\n"},
    {6, "/dsymbol=value\n", "/d符號=值\n", "/d符号=值\n"},
    {7, "/iinclude-path\n", "/i引入檔路徑\n", "/i包含文件路径\n"},
    {8, "/nolist\n"},
    {9, "/z\t\tdebug information\n", "/z\t\t除錯資訊\n", "/z\t\t调试信息\n"},
    {10, "/h /?\n"},
    {11, ""},
    {12, "no1"},
    {13, "no2"},
    {14, "no3"},
    {15, "rep"},
    {16, "Undefined symbol", "未定義的符號", "未定义的符号"},
    {17, "res6"},
    {18, "res7"},
    {19, "res8"},
    {20, "res9"},
    {21, "Unexpected symbol", "不應出現的符號", "不应出现的符号"},
    {22, "Symbol already defined elsewhere", "符號已在別處定義", "符号已在别处定义"},
    {23, "Undefined symbol in EQU directive", "EQU 指令中有未定義的符號", "EQU 指令中有未定义的符号"},
    {24, "Expression syntax error", "運算式語法錯誤", "表达式语法错误"},
    {25, "Cross Assembler internal stack overflow", "交叉組譯器內部堆疊溢位", "交叉汇编器内部堆栈溢出"},
    {26, "res15"},
    {27, "Duplicated MACRO argument", "MACRO 參數重複", "MACRO 参数重复"},
    {28, "Syntax error in MACRO parameters", "MACRO 參數語法錯誤", "MACRO 参数语法错误"},
    {29, "Wrong number for parameters", "參數數目錯誤", "参数数目错误"},
    {30, "Redefined EQU", "EQU 重複定義", "EQU 重复定义"},
    {31, "Multiple sections defined", "區段重複定義", "段重复定义"},
    {32, "DBIT can be used in data section only", "DBIT 只能用於資料區段", "DBIT 只能用于数据段"},
    {33, "DB can be used in data section only", "DB 只能用於資料區段", "DB 只能用于数据段"},
    {34, "res23"},
    {35, "Syntax error", "語法錯誤", "语法错误"},
    {36, "MACRO too deep", "MACRO 巢狀過深", "MACRO 嵌套过深"},
    {37, "INCLUDE too deep", "INCLUDE 巢狀過深", "INCLUDE 嵌套过深"},
    {38, "IF too deep", "IF 巢狀過深", "IF 嵌套过深"},
    {39, "ELSE without IF", "ELSE 沒有對應的 IF", "ELSE 没有对应的 IF"},
    {40, "ELSE after ELSE", "ELSE 之後又出現 ELSE", "ELSE 之后又出现 ELSE"},
    {41, "ENDIF without IF", "ENDIF 沒有對應的 IF", "ENDIF 没有对应的 IF"},
    {42, "Open conditional", "條件組譯區塊未結束", "条件汇编块未结束"},
    {43, "( expected", "缺少 (", "缺少 ("},
    {44, "ORG overlay", "ORG 位址重疊", "ORG 地址重叠"},
    {45, "Value out of range", "數值超出範圍", "数值超出范围"},
    {46, "RAM-space limit exceeded", "超出 RAM 空間限制", "超出 RAM 空间限制"},
    {47, "ROM-space limit exceeded", "超出 ROM 空間限制", "超出 ROM 空间限制"},
    {48, "DC can be used in code section only", "DC 只能用於程式區段", "DC 只能用于代码段"},
    {49, "End of file encountered in MACRO definition", "MACRO 定義中遇到檔案結尾", "MACRO 定义中遇到文件结尾"},
    {50, "Constant expected", "需要常數", "需要常数"},
    {51, "Open procedure", "程序未結束", "过程未结束"},
    {52, "Block nesting error", "區塊巢狀錯誤", "块嵌套错误"},
    {53, "' expected", "缺少 '", "缺少 '"},
    {54, "Non-digit in number", "數字中有非數字字元", "数字中有非数字字符"},
    {55, "EXTERN needs an identifier", "EXTERN 需要識別字", "EXTERN 需要标识符"},
    {56, "Data type expected", "需要資料型態", "需要数据类型"},
    {57, "Unknown data type", "未知的資料型態", "未知的数据类型"},
    {58, "':' expected", "缺少 ':'", "缺少 ':'"},
    {59, "Too many local labels", "區域標籤過多", "局部标号过多"},
    {60, "Redefined section in ROMBANK is inconsistent", "ROMBANK 中重新定義的區段不一致",
     "ROMBANK 中重新定义的段不一致"},
    {61, "Bank out of range", "Bank 編號超出範圍", "Bank 编号超出范围"},
    {62, "Section Undefined in ROMBANK directive", "ROMBANK 指令中的區段未定義", "ROMBANK 指令中的段未定义"},
    {63, "Too many errors", "錯誤過多", "错误过多"},
    {64, "LABEL can be used in data section only", "LABEL 只能用於資料區段", "LABEL 只能用于数据段"},
    {65, "ROMBANK/RAMBANK should be defined before SECTION is declared",
     "ROMBANK/RAMBANK 必須在宣告 SECTION 之前定義", "ROMBANK/RAMBANK 必须在声明 SECTION 之前定义"},
    {66, "Record length overflow", "記錄長度溢位", "记录长度溢出"},
    {67, ""},
    {68, "Cannot be addressed directly", "無法直接定址", "无法直接寻址"},
    {69, "\nVarnel Cross Assembler %s\nCopyright (C) Varnel Inc. All rights reserved.\n\n",
     "\nVarnel 交叉組譯器 %s\nVarnel Inc. 版權所有\n\n", "\nVarnel 交叉汇编器 %s\nVarnel Inc. 版权所有\n\n"},
    {70, "Version 2.98", "版本 2.98", "版本 2.98"},
    {71, "QASM 2.98"},
    {72, "Error(A4001) : Incorrect command line option '%s'\n", "Error(A4001) : 不正確的命令列選項 '%s'\n",
     "Error(A4001) : 不正确的命令行选项 '%s'\n"},
    {73, "Error(A4002) : Redefined symbol '%s'\n", "Error(A4002) : 重複定義的符號 '%s'\n",
     "Error(A4002) : 重复定义的符号 '%s'\n"},
    {74, "Error(A4003) : No source file name\n", "Error(A4003) : 未指定原始檔名稱\n", "Error(A4003) : 未指定源文件名\n"},
    {75, "Error(A4004) : Incorrect command line syntax\n", "Error(A4004) : 命令列語法錯誤\n",
     "Error(A4004) : 命令行语法错误\n"},
    {76, "Error(A4005) : Unable to find file '%s'\n", "Error(A4005) : 找不到檔案 '%s'\n",
     "Error(A4005) : 找不到文件 '%s'\n"},
    {77, "Error(A4006) : No .CHIP directive\n", "Error(A4006) : 缺少 .CHIP 指令\n", "Error(A4006) : 缺少 .CHIP 指令\n"},
    {78, "Error(A4007) : Bad instruction format file\n", "Error(A4007) : 指令格式檔錯誤\n",
     "Error(A4007) : 指令格式文件错误\n"},
    {79, "Error(A4008) : Cross Assembler internal fatal error\n", "Error(A4008) : 交叉組譯器內部嚴重錯誤\n",
     "Error(A4008) : 交叉汇编器内部严重错误\n"},
    {80, "Error(A4009) : Out of memory\n", "Error(A4009) : 記憶體不足\n", "Error(A4009) : 内存不足\n"},
    {81, "\"File: %-12s  Assembler  %s      Page %d", "\"檔案: %-12s  組譯器  %s      第 %d 頁",
     "\"文件: %-12s  汇编器  %s      第 %d 页"},
    {100, "Wrong number for parameters", "參數數目錯誤", "参数数目错误"},
    {200, "Error(A4009) : File name length exceeds 256 bytes", "Error(A4009) : 檔案名稱長度超過 256 位元組",
     "Error(A4009) : 文件名长度超过 256 字节"},
    {201, "Error(A4005) : Unable to write file '%s'\n", "Error(A4005) : 無法寫入檔案 '%s'\n",
     "Error(A4005) : 无法写入文件 '%s'\n"},
    {202, "Error(A4005) : Output file '%s' would replace a source file\n", "Error(A4005) : 輸出檔 '%s' 會取代原始檔\n",
     "Error(A4005) : 输出文件 '%s' 会取代源文件\n"},
};

constexpr plat::StringTable kStrings(kRows);

} // namespace

const plat::StringTable& AsmStrings() { return kStrings; }

MessageTexts::MessageTexts(plat::LangId lang) {
    for (const plat::StringRow& r : kRows) {
        if (r.id < std::size(texts_)) texts_[r.id] = kStrings.Load(r.id, lang);
    }
}

void MessageTexts::Overlay(const plat::StringTable& rows, std::span<const plat::StringRow> ids, plat::LangId lang) {
    for (const plat::StringRow& r : ids) {
        if (r.id < std::size(texts_)) texts_[r.id] = rows.Load(r.id, lang);
    }
}

const std::string& MessageTexts::Text(uint32_t id) const {
    return id < std::size(texts_) ? texts_[id] : empty_;
}

const std::string& MessageTexts::CodeText(uint32_t code) const {
    if (code >= 1000) return Text(kStrWarningBase + (code - 1000));
    return Text(code + kStrCodeBase);
}

void MessageTexts::Set(uint32_t id, std::string text) {
    if (id < std::size(texts_)) texts_[id] = std::move(text);
}

void MessageTexts::SetErrMessage(std::string_view text) {
    texts_[kMsgErrMessage + kStrCodeBase] = std::string(text.substr(0, 127));
}

bool MessageHasName(uint32_t code) { return code == 5 || code == 10 || code == 11 || code == 51; }
bool IsWarning(uint32_t code) { return code >= 1000; }

std::string FormatMessageLine(const MessageTexts& texts, uint32_t code, std::string_view file, uint32_t line,
                              std::string_view name, bool withLine) {
    const std::string& text = texts.CodeText(code);
    std::string f(file), t(text), n(name);
    if (IsWarning(code)) {
        return plat::StrPrintf("Warning(A%04u) %s %u : %s\n", code, f.c_str(), line, t.c_str());
    }
    if (withLine) {
        if (MessageHasName(code))
            return plat::StrPrintf("Error(A%04u) %s %u : %s '%s'\n", code, f.c_str(), line, t.c_str(), n.c_str());
        return plat::StrPrintf("Error(A%04u) %s %u : %s\n", code, f.c_str(), line, t.c_str());
    }
    // Outside a statement only the symbol messages name what they are about.
    if (code == 5 || code == 10 || code == 11)
        return plat::StrPrintf("Error(A%04u) %s : %s '%s'\n", code, f.c_str(), t.c_str(), n.c_str());
    return plat::StrPrintf("Error(A%04u) %s : %s\n", code, f.c_str(), t.c_str());
}

std::string FormatTableText(std::string_view pattern, std::initializer_list<plat::MsgArg> args) {
    // The table's texts are fixed, yet they are read here as data, never handed to printf: each
    // conversion takes the next argument.
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '%') {
            out.push_back('%');
            i = j;
            continue;
        }
        bool left = false;
        if (j < pattern.size() && pattern[j] == '-') {
            left = true;
            ++j;
        }
        size_t width = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') width = width * 10 + static_cast<size_t>(pattern[j++] - '0');
        if (j >= pattern.size() || (pattern[j] != 's' && pattern[j] != 'd') || arg == args.end()) {
            out.push_back(c);
            continue;
        }
        std::string v = arg->isText() ? arg->text() : std::to_string(static_cast<int32_t>(arg->number()));
        ++arg;
        if (v.size() < width) {
            if (left) v.append(width - v.size(), ' ');
            else v.insert(0, width - v.size(), ' ');
        }
        out += v;
        i = j;
    }
    return out;
}

} // namespace mnemox
