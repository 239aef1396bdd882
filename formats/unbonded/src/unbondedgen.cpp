// Reading the chips' unbonded-pin descriptions and writing the initialisation code for them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "unbonded/unbondedpins.h"

namespace unbonded {
namespace {

constexpr size_t kSectionChars = 4096;  // the section is read through a buffer of this size

std::string ToolFolderOr(const std::string& folder) { return folder.empty() ? plat::SelfExeDir() : folder; }

// Callers paste the name into a path, so an empty name or one with a slash, a backslash or ".." is
// refused; that keeps the lookup inside the chosen folder.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// The file of that name in the folder: the exact name first, then one that differs only in case.
std::string FindFileNoCase(const std::string& folder, const std::string& name) {
    std::string exact = folder + "/" + name;
    if (plat::FileExists(exact)) return exact;
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            // Directory order is not defined, so when two entries differ from the name only in
            // case, whichever is read first wins. The break leaves just the inner loop, and
            // closedir still runs.
            if (plat::IEquals(entry->d_name, name) && plat::FileExists(folder + "/" + entry->d_name)) {
                found = folder + "/" + entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

bool StartsWith0x(std::string_view s) { return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

// The length test keeps a lone "[" out, which is what lets WithoutBrackets take two characters
// off; "[]" passes and yields an empty text.
bool InBrackets(std::string_view r) { return r.size() >= 2 && r.front() == '[' && r.back() == ']'; }

std::string WithoutBrackets(std::string_view r) { return std::string(r.substr(1, r.size() - 2)); }

// The copy gives strtoul its terminating NUL. Base 16 accepts an optional 0x, stops at the first
// character that is no hex digit, and gives 0 when there is none.
uint32_t ReadHex(std::string_view text) {
    std::string s(text);
    return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
}

// An address ready for an EQU line, without its H suffix: "a6" becomes "0A6" with the flag false,
// "1a6" becomes "01A6" with the flag true. The flag later selects the long form of a mask.
struct FormattedAddress {
    std::string text;
    bool above = false;
};

FormattedAddress FormatUnbondedAddress(std::string_view address) {
    uint32_t v = ReadHex(address);
    if (v <= 0x100) return {"0" + plat::ToUpperAscii(address), false};
    return {plat::StrPrintf("%04X", v), true};
}

// Takes a bit's EQU text apart: "[1A6H].3" gives the address "[1A6H]" and the bit "3".
void SplitAtDot(const std::string& equText, std::string& addr, std::string& bit) {
    size_t dot = equText.find('.');
    if (dot == std::string::npos) {
        addr.clear();
        bit = equText;
    } else {
        addr = equText.substr(0, dot);
        bit = equText.substr(dot + 1);
    }
}

void EmitSetOrClear(const UnbondedGenContext& context, const std::string& sym, bool set, std::string& out) {
    std::string equText;
    bool isLong = false;
    // The result is ignored on purpose of the defaults: a symbol that is not found leaves isLong
    // false and gets the plain SET or CLR.
    LookupChipIncSymbol(context, sym, equText, isLong);
    if (!isLong) {
        out += plat::StrPrintf(set ? "\tSET %s\n" : "\tCLR %s\n", sym.c_str());
        return;
    }
    std::string addr, bit;
    SplitAtDot(equText, addr, bit);
    out += plat::StrPrintf("\tMOV A, %sH\n\tSWAP ACC\n\tMOV A, %sH\n", "0", set ? "1" : "0");
    // Which form is used is settled when the generated file is assembled: both are written out,
    // and the assembler keeps the one that fits, depending on whether MP1L is defined.
    out += "\tIFDEF MP1L\n";
    out += plat::StrPrintf(set ? "\t\tLSET %s\n" : "\t\tLCLR %s\n", sym.c_str());
    out += "\tELSE\n";
    out += plat::StrPrintf("\t\tMOV A, BANK %s\n", addr.c_str());
    out += plat::StrPrintf(set ? "\t\tMOV A, OFFSET %s\n\t\tSET IAR1.%s\n" : "\t\tMOV A, OFFSET %s\n\t\tCLR IAR1.%s\n",
                           addr.c_str(), bit.c_str());
    out += "\tENDIF\n";
}

// The mask comes without its H, already starting with a decimal digit. As with single bits, the
// MP1L test goes into the output and is not decided here.
void EmitLongMask(const char* hex, const std::string& sym, std::string& out) {
    out += plat::StrPrintf("\tMOV A, %sH\n", hex);
    out += "\tIFDEF MP1L\n";
    out += plat::StrPrintf("\t\tLORM A, %s\n", sym.c_str());
    out += "\tELSE\n";
    out += plat::StrPrintf("\t\tMOV A,BANK %s\n\t\tMOV BP,A\n", sym.c_str());
    out += plat::StrPrintf("\t\tMOV A,OFFSET %s\n\t\tMOV MP1,A\n\t\tORM A,IAR1\n", sym.c_str());
    out += "\tENDIF\n";
}

// The statements for one register/value pair; `maskLong` counts for masks only (set and clear look
// the symbol up themselves).
void EmitOp(const UnbondedGenContext& context, const std::string& sym, bool maskLong, const std::string& value,
            uint32_t& state, std::string& out) {
    // A bare 1 or 0 means the symbol names a single bit; a value starting with 0x is a mask for a
    // whole register. Anything else produces no statement at all.
    if (value == "1" || value == "0") {
        EmitSetOrClear(context, sym, value == "1", out);
        return;
    }
    if (!StartsWith0x(value)) return;
    std::string hex = value.substr(2);
    // An assembler takes a number that starts with a letter for a name, so "0xA5" turns into "0A5"
    // and is printed as 0A5H.
    if (!hex.empty() && hex[0] >= 'A' && hex[0] <= 'F') hex.insert(hex.begin(), '0');
    uint32_t v = ReadHex(hex);
    bool narrow = context.romWidth == 12 || context.romWidth == 13;
    // With ROM words other than 12 or 13 bits the mask is loaded in one move. Narrow words do the
    // same only for a one-digit mask on a long register; their other masks are handled digit by
    // digit below.
    if (!narrow || (v < 16 && maskLong)) {
        if (maskLong) {
            EmitLongMask(hex.c_str(), sym, out);
        } else {
            out += plat::StrPrintf("\tMOV A, %sH\n\tORM A, %s\n", hex.c_str(), sym.c_str());
        }
        return;
    }
    if (v >= 16) {
        // A value of 16 or more has at least two digits, so the upper part cannot be empty. "0A5"
        // splits into "0A" and "05".
        std::string hi = hex.substr(0, hex.size() - 1);
        std::string lo = "0" + hex.substr(hex.size() - 1);
        out += plat::StrPrintf("\tMOV A, %sH\n\tSWAP ACC\n\tMOV A, %sH\n", hi.c_str(), lo.c_str());
        if (maskLong) {
            out += "\tIFDEF MP1L\n";
            out += plat::StrPrintf("\t\tLORM A, %s\n", sym.c_str());
            out += "\tELSE\n";
            out += plat::StrPrintf("\t\tMOV A, BANK %s\n\t\tMOV BP,A\n", sym.c_str());
            out += plat::StrPrintf("\t\tMOV A, OFFSET %s\n\t\tMOV MP1,A\n\t\tORM A, IAR1\n", sym.c_str());
            out += "\tENDIF\n";
        } else {
            out += plat::StrPrintf("\tORM A, %s\n", sym.c_str());
        }
        // The low digit is carried over to the following pairs through the caller's variable.
        // After 0xA5 it is 5, so a later 0x03 on a short register first emits MOV A, 0H and then
        // sets it back to 0.
        state = ReadHex(lo);
        return;
    }
    if (state != 0) out += "\tMOV A, 0H\n";
    out += plat::StrPrintf("\tSWAP ACC\n\tMOV A, %sH\n\tORM A, %s\n", hex.c_str(), sym.c_str());
    state = 0;
}

// Both C kinds share one file name, so generating one of them replaces the output of the other.
std::string InitFilePath(int32_t kind, const std::string& projectFolder) {
    return projectFolder + (kind == kUnbondedAsm ? "/unbonded_init.inc" : "/unbonded_init.h");
}

// "y-m-d" or "h-m-s": the three numbers, false with fewer.
bool ParseTriple(std::string_view text, int (&n)[3]) {
    std::string s(plat::TrimView(text));
    // The %d conversion reads base ten, so the padded "09" is 9 and not a bad octal number. Text
    // after the third number is ignored.
    return std::sscanf(s.c_str(), "%d-%d-%d", &n[0], &n[1], &n[2]) == 3;
}

} // namespace

// The tables are emptied before anything can fail, and loaded becomes 1 only after the last
// failure exit. A failed load may leave a path or some entries behind, but the two query functions
// then answer false because loaded is still 0.
bool LoadUnbondedPinInfo(std::string_view chipName, const std::string& toolFolder) {
    UnbondedPinTables& t = GetUnbondedPinTables();
    DeleteMapOfObjects();
    t.pinNames.clear();
    t.descriptionPath.clear();
    t.version = 0;
    t.loadedName.clear();
    t.loaded = 0;
    t.hasPackages = false;

    // The chip folder of an installation, or the chip data bundled beside the programs when it
    // has none (as the IDE's environment decides), then the chip folders of QXCFG.
    if (!IsPlainName(chipName)) return false;
    std::vector<std::string> folders{ToolFolderOr(toolFolder) + "/../MCU"};
    // The bundled folder stands in for a missing MCU folder only. If MCU exists but lacks the
    // chip, the search goes straight on to the QXCFG folders.
    if (!plat::DirectoryExists(folders[0])) folders[0] = ToolFolderOr(toolFolder) + "/chips";
    const char* cfg = std::getenv("QXCFG");
    for (std::string& dir : plat::SplitPathList(cfg ? cfg : "")) folders.push_back(std::move(dir));
    std::string path;
    // The first folder holding the file wins, since a path that is set stops the later lookups;
    // the order of the list is therefore the priority.
    for (const std::string& folder : folders)
        if (path.empty() && plat::DirectoryExists(folder)) path = FindFileNoCase(folder, std::string(chipName) + ".unb");
    if (path.empty()) return false;
    t.descriptionPath = path;

    plat::IniFile ini;
    ini.Load(path);
    std::vector<std::string> lines;
    size_t room = kSectionChars - 2;  // the block ends in two NULs
    for (std::string& line : ini.GetSection("unbonded_pin")) {
        if (room == 0) break;
        // Every line costs its length plus one for a NUL. With lines of 99 characters, 40 of them
        // use 4000 of the 4094 places, the next is cut to the remaining 94, and reading ends
        // there.
        if (line.size() + 1 > room) {
            lines.push_back(line.substr(0, room));
            break;
        }
        room -= line.size() + 1;
        lines.push_back(std::move(line));
    }
    if (lines.empty()) return false;
    t.version = ini.GetInt("version", "version", -1);

    std::vector<std::string> fields;
    for (const std::string& line : lines) {
        size_t eq = line.find('=');
        // Blank lines, lines starting with a semicolon, and lines without a key before the equals
        // sign are passed over. The key itself is not used afterwards.
        if (line.empty() || line[0] == ';' || eq == std::string::npos || eq == 0) continue;
        SplitCommaListToArray(line.substr(eq + 1), fields);
        // The first piece is the package, the rest are its register and value fields:
        // "1=24SOP,PAC,0x0F" stores PAC and 0x0F under 24SOP. The name must be copied before the
        // erase removes it.
        std::string name = fields.empty() ? std::string() : fields.front();
        if (!fields.empty()) fields.erase(fields.begin());
        if (!name.empty()) {
            t.pinNames.push_back(name);
            t.hasPackages = true;
        } else {
            // The split drops empty pieces, so the name is empty only when nothing but blanks and
            // commas follows the equals sign. As the first entry this ends the loop below; after a
            // named one it fails the load.
            if (!t.pinMap.empty()) return false;
            t.hasPackages = false;
        }
        // A package that appears again replaces its earlier fields here, while its name is added
        // to pinNames a second time.
        t.pinMap[name] = fields;
        if (name.empty()) break;
    }
    t.loadedName = std::string(chipName);
    t.loaded = 1;
    // Numeric order puts "8SOP" before "16SOP", which plain text order would not.
    SortByLeadingNumber(t.pinNames);
    return true;
}

bool HasUnbondedPins(std::string_view package) {
    const UnbondedPinTables& t = GetUnbondedPinTables();
    if (!t.loaded) return false;
    auto it = t.pinMap.find(std::string(package));
    // A package that is listed without fields counts as having none. GetUnbondedPinList answers
    // true for it with an empty list, which is why the generator also tests for emptiness.
    return it != t.pinMap.end() && !it->second.empty();
}

bool GetUnbondedPinList(std::vector<std::string>& out, std::string_view package) {
    out.clear();
    const UnbondedPinTables& t = GetUnbondedPinTables();
    if (!t.loaded) return false;
    auto it = t.pinMap.find(std::string(package));
    if (it == t.pinMap.end()) return false;
    out = it->second;
    return true;
}

bool LookupChipIncSymbol(const UnbondedGenContext& context, std::string_view name, std::string& equText,
                         bool& isLong) {
    // Both outputs are reset before any exit, because the assembler emitters ignore the result and
    // rely on an empty text and the short form for an unknown symbol.
    equText.clear();
    isLong = false;
    if (!IsPlainName(context.chipName)) return false;
    std::string folder = ToolFolderOr(context.toolFolder) + "/../" + (context.toolChain == 3 ? "INCLUDE_V3" : "INCLUDE");
    std::string path = FindFileNoCase(folder, context.chipName + ".inc");
    if (path.empty()) return false;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The line is cut at blanks and tabs, so "PAC EQU [1A6H] ;port" gives four tokens, and
        // just the third is taken as the value.
        std::vector<std::string> tokens;
        std::string_view rest = plat::TrimView(line);
        while (!rest.empty()) {
            size_t end = rest.find_first_of(" \t\r");
            tokens.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest = plat::TrimView(rest.substr(end));
        }
        // Case is ignored, as the assembler body passes names in upper case whatever the include
        // file uses. The first matching line decides, even if no value follows EQU.
        if (tokens.size() < 2 || !plat::IEquals(tokens[0], name) || !plat::IEquals(tokens[1], "EQU")) continue;
        if (tokens.size() > 2) equText = tokens[2];
        std::string digits;
        // Brackets and the H are dropped so that strtoul sees the digits first: "[1A6H].3" becomes
        // "1A6.3", reads as 0x1A6 up to the dot, and counts as long. A value without leading hex
        // digits is short.
        for (char c : equText)
            if (c != '[' && c != ']' && c != 'H' && c != 'h') digits += c;
        char* end = nullptr;
        unsigned long v = std::strtoul(digits.c_str(), &end, 16);
        isLong = end != digits.c_str() && v > 0xFF;
        return true;
    }
    return false;
}

std::string BuildUnbondedCBody(const std::vector<std::string>& fields) {
    // A register known only by its address gets a name of its own at file scope: the compiler
    // places variables at fixed addresses only outside functions.
    std::string declarations;
    // Fields are used in pairs of register and value; an odd last field is left out.
    size_t pairs = fields.size() / 2;
    int n = 1;
    for (size_t i = 0; i < pairs; ++i) {
        const std::string& r = fields[2 * i];
        if (!InBrackets(r)) continue;
        std::string address = WithoutBrackets(r);
        // The macro's address needs a C prefix: "[1A6]" and "[0x1A6]" both end up as 0X1A6 after
        // upper-casing.
        if (!StartsWith0x(address)) address = "0x" + address;
        declarations += plat::StrPrintf("DEFINE_SFR(unsigned char, unknown%d, %s);\n", n++,
                                        plat::ToUpperAscii(address).c_str());
    }
    std::string out = (declarations.empty() ? std::string() : "\n" + declarations) +
        "\n"
        "void Init_Unbonded_Pins()\n"
        "{\n"
        "   //For lower pin-count packages, some pins may be unbonded.\n"
        "   //These pins should be properly configured to avoid extra current\n"
        "   //consumption caused by floating inputs.\n"
        "   //Please refer to the \"Standby Current Considerations\" and\n"
        "   //\"Input/Output Ports\" sections in the datasheet for details.\n";
    // Numbering starts again so that this pass, which meets the bracketed registers in the same
    // order, uses the names declared above.
    n = 1;
    for (size_t i = 0; i < pairs; ++i) {
        const std::string& r = fields[2 * i];
        const std::string& v = fields[2 * i + 1];
        if (InBrackets(r)) {
            out += plat::StrPrintf("\tunknown%d |= %s;\n", n++, v.c_str());
            continue;
        }
        std::string lower = plat::ToLowerAscii(r);
        // A register name that ends in a digit is taken for a single bit and assigned; a 0x mask
        // on any other name is ored in. PAC with 0x0F gives "_pac |= 0x0F;", PAC3 with 1 gives
        // "_pac3 = 1;". The cast is needed because isdigit is undefined for negative characters.
        bool endsInDigit = !lower.empty() && std::isdigit(static_cast<unsigned char>(lower.back()));
        out += plat::StrPrintf(StartsWith0x(v) && !endsInDigit ? "\t_%s |= %s;\n" : "\t_%s = %s;\n", lower.c_str(),
                               v.c_str());
    }
    out += "}\n";
    return out;
}

std::string BuildUnbondedAsmBody(const UnbondedGenContext& context, const std::vector<std::string>& fields) {
    std::string out =
        "\n"
        ";For lower pin-count packages, some pins may be unbonded.\n"
        ";These pins should be properly configured to avoid extra current\n"
        ";consumption caused by floating inputs.\n"
        ";Please refer to the \"Standby Current Considerations\" and\n"
        ";\"Input/Output Ports\" sections in the datasheet for details.\n"
        "\n"
        "ROMBANK 0 Init_Unbonded_Pins\n"
        "Init_Unbonded_Pins .section 'code'\n"
        "Init_Unbonded_Pins proc\n";
    size_t pairs = fields.size() / 2;
    int n = 1;
    for (size_t i = 0; i < pairs; ++i) {
        const std::string& r = fields[2 * i];
        if (!InBrackets(r)) continue;
        // FormatUnbondedAddress prints a short address as it was written, so blanks and the 0x
        // prefix must go first: "[0x1a6]" ends as "[01A6H]" and "[0x a6]" as "[0A6H]".
        std::string address;
        for (char c : WithoutBrackets(r))
            if (c != ' ' && c != '\t') address += c;
        if (StartsWith0x(address)) address.erase(0, 2);
        out += plat::StrPrintf("\t%s\tEQU\t[%sH]\n", plat::StrPrintf("UNKNOWN%d", n++).c_str(),
                               FormatUnbondedAddress(address).text.c_str());
    }
    // One variable serves all pairs, since a mask's statements can depend on the mask emitted
    // before it. The counter restarts so that the names match the EQU lines above.
    uint32_t state = 0;
    n = 1;
    for (size_t i = 0; i < pairs; ++i) {
        std::string r = plat::ToUpperAscii(fields[2 * i]);
        const std::string& v = fields[2 * i + 1];
        if (InBrackets(r)) {
            // Just the flag matters here, so the prefix may stay: the hex conversion skips it.
            bool above = FormatUnbondedAddress(WithoutBrackets(r)).above;
            EmitOp(context, plat::StrPrintf("UNKNOWN%d", n++), above, v, state, out);
        } else {
            std::string equText;
            bool isLong = false;
            LookupChipIncSymbol(context, r, equText, isLong);
            EmitOp(context, r, isLong, v, state, out);
        }
    }
    out += "\tret\n";
    out += "Init_Unbonded_Pins endp\n";
    return out;
}

std::string UnbondedHeader(int32_t kind, int32_t version, std::string_view date) {
    bool asmForm = kind == kUnbondedAsm;
    std::vector<std::string> lines = {
        std::string("/") + std::string(79, '*'),
        asmForm ? "  * @file     unbonded_init.inc" : "  * @file     unbonded_init.h",
        "  * @brief    This file is used to initialize unbonded pins.",
        "  * @author   Varnel",
        "  * @version  $1",
        "  * @date     $2",
        std::string(" ") + std::string(79, '*'),
        "  * @attention",
        "  *",
        "  * Firmware Disclaimer Information",
        "",
        "  * 1. The customer hereby acknowledges and agrees that the program technical",
        "  *    documentation, including the code, which is supplied by Varnel for use",
        "  *    with its products, is provided as an example only and without warranty.",
        "  *",
        "  * 2. Varnel shall not be liable for any damage or loss arising from the use",
        "  *    of the code; the customer is responsible for checking that the code suits",
        "  *    the package, the board and the application it is used in.",
        "  *",
        "  * 3. The code may be used and changed freely in programs for the products of",
        "  *    Varnel, provided this notice is kept in every copy of it.",
        "  *",
        "  * @attention",
        "  * Do not modify manually",
        "  *",
    };
    // In C the header is one block comment, opened by the slash of the first line, so this last
    // line has to close it. The assembler form needs no end because its lines are comments one by
    // one.
    if (!asmForm) {
        lines.push_back("  * <h2><center>Copyright (C) Varnel. All rights reserved.</center></h2>");
        lines.push_back(std::string(" ") + std::string(78, '*') + "/");
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // The first line trades its slash for a semicolon and keeps its width; the others get one
        // put in front. Empty lines stay empty.
        if (asmForm && i == 0) line[0] = ';';
        else if (asmForm && !line.empty()) line.insert(line.begin(), ';');
        out += line;
        out += '\n';
    }
    // ScanUnbondedInitFiles finds the date again by its "@date" mark, so that word must not appear
    // on an earlier line of the header.
    out = ReplaceAll(out, "$1", std::to_string(version));
    return ReplaceAll(out, "$2", date);
}

// Month, day and year are not padded, the time is. The scan converts the file's time by the same
// local rules, so a change of time zone in between makes the two differ.
std::string UnbondedDateText(int64_t unixSeconds) {
    time_t when = static_cast<time_t>(unixSeconds);
    tm local{};
    localtime_r(&when, &local);
    return plat::StrPrintf("%d-%d-%d (%02d-%02d-%02d)", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour, local.tm_min, local.tm_sec);
}

bool GenerateUnbondedInitFiles(int32_t kind, const UnbondedGenContext& context, std::string_view package,
                               const std::string& projectFolder) {
    std::vector<std::string> fields;
    if (!GetUnbondedPinList(fields, package) || fields.empty()) return false;
    if (kind < kUnbondedC || kind > kUnbondedAsm) return false;
    // The clock is read once; this value goes into the header and, at the end, onto the file.
    int64_t now = static_cast<int64_t>(time(nullptr));
    std::string text = UnbondedHeader(kind, GetUnbondedPinTables().version, UnbondedDateText(now));
    text += kind == kUnbondedAsm ? BuildUnbondedAsmBody(context, fields) : BuildUnbondedCBody(fields);

    std::string path = InitFilePath(kind, projectFolder);
    struct stat st{};
    // lstat looks at the entry itself, so a symbolic link is removed and its target left alone.
    // Removal depends on the folder's permissions, not the file's, so a read-only file can go too;
    // if it is still there, the owner's write bit is restored before the new file is written.
    if (lstat(path.c_str(), &st) == 0) {
        unlink(path.c_str());
        if (lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0 &&
            chmod(path.c_str(), st.st_mode | S_IWUSR) != 0)
            return false;
    }
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // The builders use bare line feeds, and the carriage returns are added in this one place.
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    if (!plat::WriteFileAtomic(path, bytes)) return false;
    if (stat(path.c_str(), &st) != 0 || chmod(path.c_str(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
        return false;
    // The header's date and the file's time must agree even when the write crossed a second.
    timespec times[2] = {{now, 0}, {now, 0}};
    // This comes after the write, which would set the time anew. The owner may set explicit times
    // on a file that is already read-only.
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return true;
}

// A true answer means the file still carries the time it was generated at; saving it again later
// moves the write time away from the header's date. Every unreadable or incomplete date gives
// false while exists keeps its value.
bool ScanUnbondedInitFiles(int32_t kind, bool& exists, const std::string& projectFolder) {
    std::string path = InitFilePath(kind, projectFolder);
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        exists = false;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string line, date;
    bool found = false;
    while (std::getline(in, line)) {
        size_t at = line.find("@date");
        if (at == std::string::npos) continue;
        // Five is the length of "@date". The file is read in binary, so the line still ends in a
        // carriage return, but nothing behind the closing parenthesis is parsed.
        date = std::string(plat::TrimView(std::string_view(line).substr(at + 5)));
        found = true;
        break;
    }
    if (!found || date.empty()) return false;
    size_t open = date.find('(');
    // The closing parenthesis is sought only after an opening one, so the single test below covers
    // both being absent.
    size_t close = open == std::string::npos ? std::string::npos : date.find(')', open);
    if (close == std::string::npos) return false;
    int ymd[3], hms[3];
    if (!ParseTriple(std::string_view(date).substr(0, open), ymd) ||
        !ParseTriple(std::string_view(date).substr(open + 1, close - open - 1), hms))
        return false;
    tm local{};
    time_t when = st.st_mtime;
    localtime_r(&when, &local);
    // Fields are compared as numbers, so padding plays no part, and fractions of a second in the
    // file's time are not looked at.
    return local.tm_year + 1900 == ymd[0] && local.tm_mon + 1 == ymd[1] && local.tm_mday == ymd[2] &&
           local.tm_hour == hms[0] && local.tm_min == hms[1] && local.tm_sec == hms[2];
}

} // namespace unbonded
