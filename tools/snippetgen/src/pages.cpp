/*
 * Turns user entries into C source text: variables at fixed or consecutive addresses, delay loops,
 * a function skeleton, inline assembly and interrupt routines. On the list-based pages a set of
 * fields is checked, stored as a row of text columns and later read back by column number in
 * GenerateCode, so the row builders and the readers must agree on the column order. A check
 * returns the input that needs attention at the first problem, and Focus::None means the entry may
 * be stored. The result goes to m_strCode, which the list generators clear first so that a second
 * run does not append to the first.
 */
#include "snippetgen/pages.h"

#include <cctype>

#include "platform/strings.h"

namespace snippetgen {

namespace {

// The size test comes first so that the two characters can be read. "0x1F" gives "1F", a bare "0x"
// gives an empty string, and text without the prefix comes back unchanged.
std::string WithoutHexPrefix(const std::string& s) {
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? s.substr(2) : s;
}

bool IsRow(const EntryList& list, int row) {
    // The sign is tested before the cast, because -1 as size_t would be a huge number.
    return row >= 0 && static_cast<size_t>(row) < list.size();
}

} // namespace

// ---- absolute-address variables ----

Focus ValidateAbsAddr(const AbsAddrFields& f, const std::vector<std::string>& names) {
    if (f.type.empty()) {
        ShowMessageId(2004);
        return Focus::Type;
    }
    if (!CheckName(names, f.name, true)) return Focus::Name;
    if (f.addr.empty()) {
        ShowMessageId(2002);
        return Focus::Addr;
    }
    // An initial value is required for a const variable only; AbsRow drops it for the others.
    if (f.isConst && f.init.empty()) {
        ShowMessageId(2010);
        return Focus::Init;
    }
    return Focus::None;
}

namespace {

// Columns are type, name, address with prefix, const mark and initial value. FieldsOf and
// GenerateCode rely on this order and recognise a const variable by comparing column 3 with kTick.
std::vector<std::string> AbsRow(const AbsAddrFields& f) {
    return {f.type, f.name, "0x" + f.addr, f.isConst ? kTick : "", f.isConst ? f.init : ""};
}

} // namespace

Focus AbsAddrModel::Add(const AbsAddrFields& f) {
    const Focus focus = ValidateAbsAddr(f, list.names);
    if (focus == Focus::None) list.Append(AbsRow(f), f.name);
    return focus;
}

AbsAddrFields AbsAddrModel::FieldsOf(int row) const {
    AbsAddrFields f;
    // A row outside the list gives default fields, not an error.
    if (!IsRow(list, row)) return f;
    f.type = list.Column(row, 0);
    f.name = list.Column(row, 1);
    const std::string addr = list.Column(row, 2);
    f.addr = addr.starts_with("0x") ? addr.substr(2) : addr;
    f.isConst = list.Column(row, 3) == kTick;
    f.init = list.Column(row, 4);
    return f;
}

// Stores the fields as given, so ValidateAbsAddr has to be run beforehand. Names and rows are
// parallel lists and must change together, or later name checks would use a stale name.
void AbsAddrModel::Replace(int row, const AbsAddrFields& f) {
    if (!IsRow(list, row)) return;
    list.names[row] = f.name;
    list.rows[row] = AbsRow(f);
}

int AbsAddrModel::GenerateCode() {
    m_strCode.clear();
    for (const std::vector<std::string>& row : list.rows) {
        const uint32_t addr = HexValue(row[2]);
        const bool isConst = row[3] == kTick;
        const std::string init = row[4].empty() ? "" : " = " + row[4];
        // Both formats take the same four arguments in the same order. A const int k at 80 with
        // value 5 becomes "const int k __attribute__ ((at(0x80))) = 5;", while a variable without
        // the mark becomes static volatile and has an empty initial part.
        m_strCode += plat::StrPrintf(isConst ? "\r\nconst %s %s __attribute__ ((at(0x%X)))%s;"
                                             : "\r\nstatic volatile %s %s __attribute__ ((at(0x%X)))%s;",
                                     row[0].c_str(), row[1].c_str(), addr, init.c_str());
    }
    return 0;
}

// ---- delay routines ----

Focus DelayModel::Add(const DelayFields& f) {
    if (!CheckName(list.names, f.name, false)) return Focus::Name;
    if (f.type.empty()) {
        ShowMessageId(2004);
        return Focus::Type;
    }
    // The name is column 0 here and the type column 1, the reverse of the variable pages.
    list.Append({f.name, f.type}, f.name);
    return Focus::None;
}

int DelayModel::GenerateCode() {
    m_strCode.clear();
    for (const std::vector<std::string>& row : list.rows) {
        const char* n = row[0].c_str();
        const char* t = row[1].c_str();
        // The type is used twice, so the counter has the same type as the count it is compared
        // with; volatile keeps the counter's accesses in the compiled loop.
        m_strCode += plat::StrPrintf("\r\nvoid %s(%s count)\r\n{\r\n    volatile %s i;", n, t, t);
        m_strCode += "\r\n    for(i=0;i<count;i++)";
        m_strCode += "\r\n        asm(\"nop\");\r\n}";
    }
    return 0;
}

// ---- function skeleton ----

Focus FunctionModel::AddParam(const std::string& type, const std::string& name) {
    if (type.empty()) {
        ShowMessageId(2004);
        return Focus::ParamType;
    }
    if (!CheckName(names, name, true)) return Focus::ParamName;
    // The list of names gets what BaseName returns, while params keeps the full declaration. Both
    // grow together so that one index serves the two.
    names.push_back(BaseName(name));
    params.push_back(type + " " + name);
    return Focus::None;
}

int FunctionModel::DeleteParam(int index) {
    if (index < 0 || static_cast<size_t>(index) >= params.size()) return -1;
    params.erase(params.begin() + index);
    if (static_cast<size_t>(index) < names.size()) names.erase(names.begin() + index);
    // The result is the row to select next. Deleting index 1 of three returns 1, where the
    // following parameter now stands; deleting the last one returns -1.
    return static_cast<size_t>(index) < params.size() ? index : -1;
}

Focus FunctionModel::GenerateCode() {
    const FunctionSettings& s = settings;
    // Leaving here keeps the text of the previous generation, since m_strCode is assigned only at
    // the end.
    if (s.name.empty()) {
        ShowMessageId(2000);
        return Focus::Name;
    }
    std::string attribute;
    if (s.addrFlag || s.entryFlag) {
        const uint32_t addr = HexValue(s.addr);
        std::string list;
        if (s.addrFlag) list = plat::StrPrintf("at(0x%02X)", addr);
        // The comma is needed only between two attributes: address 10 with both flags gives
        // "__attribute__((at(0x10),entry))".
        if (s.addrFlag && s.entryFlag) list += ",";
        if (s.entryFlag) list += "entry";
        attribute = "__attribute__((" + list + "))\r\n";
    }
    std::string head = s.returnType + " " + s.name + "(";
    // An entry function is written without parameters, though they stay in the list and return
    // once the flag is cleared.
    if (!s.entryFlag) {
        for (size_t i = 0; i < params.size(); ++i)
            head += (i ? "," : "") + params[i];
    }
    head += ")\r\n{";
    if (s.returnType != "void") head += "\r\n    return 0;";
    head += "\r\n}";
    m_strCode = attribute + head;
    return Focus::None;
}

// ---- inline assembly ----

int AsmBlockModel::GenerateCode() {
    m_strCode.clear();
    size_t at = 0;
    // The comparison includes text.size() so that a last line without a newline is handled. Its
    // end is then text.size(), which moves the position one past that and ends the loop.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        // Comments are cut before trimming, so blanks in front of them go too, and a line holding
        // nothing but a comment writes no statement.
        if (size_t c = line.find(';'); c != std::string::npos) line.erase(c);
        if (size_t c = line.find("//"); c != std::string::npos) line.erase(c);
        // isspace needs a value in unsigned char range, and a plain char may be negative. Trimming
        // also removes the carriage return left by a CRLF line end.
        const auto space = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
        while (!line.empty() && space(line.back()))
            line.pop_back();
        size_t lead = 0;
        while (lead < line.size() && space(line[lead]))
            ++lead;
        line.erase(0, lead);
        std::string escaped;
        // The line ends up inside a C string literal, so backslashes and quotes are escaped to
        // keep it intact.
        for (char ch : line) {
            if (ch == '\\')
                escaped += "\\\\";
            else if (ch == '"')
                escaped += "\\\"";
            else
                escaped += ch;
        }
        if (!escaped.empty()) m_strCode += "\r\nasm(\"" + escaped + "\");";
    }
    return 0;
}

// ---- interrupt routines ----

Focus ValidateIsr(const IsrFields& f, const std::vector<std::string>& names,
                  const std::vector<std::string>& vectors) {
    if (!CheckName(names, f.name, false)) return Focus::Name;
    if (f.vector.empty()) {
        ShowMessageId(2002);
        return Focus::Vector;
    }
    const uint32_t v = HexValue(f.vector);
    for (const std::string& other : vectors) {
        // Vectors are compared as numbers, so "4" and "0x04" count as the same one.
        if (HexValue(WithoutHexPrefix(other)) == v) {
            ShowMessageId(2005);
            return Focus::Vector;
        }
    }
    // The two low bits are zero exactly for multiples of 4: 8 passes, while 6 leaves 2 and is
    // refused.
    if (v & 3u) {
        ShowMessageId(2006);
        return Focus::Vector;
    }
    if (f.addrFlag && f.addr.empty()) {
        ShowMessageId(2002);
        return Focus::Location;
    }
    return Focus::None;
}

namespace {

// An empty third column stands for a routine without a fixed location; FieldsOf restores the flag
// from it.
std::vector<std::string> IsrRow(const IsrFields& f) {
    return {f.name, "0x" + f.vector, f.addrFlag ? "0x" + f.addr : ""};
}

} // namespace

Focus IsrModel::Add(const IsrFields& f) {
    // No row has index -1, so the new vector is compared with those of the whole list.
    const Focus focus = ValidateIsr(f, list.names, VectorsWithout(-1));
    if (focus == Focus::None) list.Append(IsrRow(f), f.name);
    return focus;
}

IsrFields IsrModel::FieldsOf(int row) const {
    IsrFields f;
    if (!IsRow(list, row)) return f;
    f.name = list.Column(row, 0);
    f.vector = WithoutHexPrefix(list.Column(row, 1));
    f.addrFlag = !list.Column(row, 2).empty();
    f.addr = f.addrFlag ? WithoutHexPrefix(list.Column(row, 2)) : "";
    return f;
}

// Leaves out the given row, so that an edited entry can be checked without clashing with its own
// vector.
std::vector<std::string> IsrModel::VectorsWithout(int row) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i)
        if (static_cast<int>(i) != row) out.push_back(list.Column(i, 1));
    return out;
}

void IsrModel::Replace(int row, const IsrFields& f) {
    if (!IsRow(list, row)) return;
    list.names[row] = f.name;
    list.rows[row] = IsrRow(f);
}

int IsrModel::GenerateCode() {
    m_strCode.clear();
    for (const std::vector<std::string>& row : list.rows) {
        const uint32_t v = HexValue(row[1]);
        const std::string location = row[2].empty() ? "" : plat::StrPrintf(",at(0x%X)", HexValue(row[2]));
        // Vector 8 with location 100 gives "interrupt(0x08),at(0x100)"; without a location the
        // second part is empty.
        m_strCode += plat::StrPrintf("\r\nvoid __attribute((interrupt(0x%02X)%s)) %s(void)\r\n{\r\n}", v,
                                     location.c_str(), row[0].c_str());
    }
    return 0;
}

// ---- variables in an address range ----

int32_t LengthForType(const std::string& type) {
    return TypeLength(type);
}

Focus ValidateTyped(const TypedFields& f, const std::vector<std::string>& names) {
    if (f.type.empty()) {
        ShowMessageId(2004);
        return Focus::Type;
    }
    if (!CheckName(names, f.name, true)) return Focus::Name;
    return Focus::None;
}

namespace {

std::vector<std::string> TypedRow(const TypedFields& f) {
    return {f.type, std::to_string(f.length), f.name};
}

} // namespace

Focus RangeModel::Add(const TypedFields& f) {
    const Focus focus = ValidateTyped(f, list.names);
    if (focus == Focus::None) list.Append(TypedRow(f), f.name);
    return focus;
}

TypedFields TypedFieldsOf(const EntryList& list, int row) {
    TypedFields f;
    if (!IsRow(list, row)) return f;
    f.type = list.Column(row, 0);
    f.length = DecimalValue(list.Column(row, 1));
    f.name = list.Column(row, 2);
    return f;
}

TypedFields RangeModel::FieldsOf(int row) const {
    return TypedFieldsOf(list, row);
}

void RangeModel::Replace(int row, const TypedFields& f) {
    if (!IsRow(list, row)) return;
    list.names[row] = f.name;
    list.rows[row] = TypedRow(f);
}

int RangeModel::GenerateCode() {
    uint32_t cursor = HexValue(start);
    const uint32_t rangeEnd = HexValue(end);
    m_strCode.clear();
    for (const std::vector<std::string>& row : list.rows) {
        // The element count comes from the name and the length from its own column: 4 elements of
        // length 2 move the cursor by 8.
        const uint32_t size = ElementCount(row[2]) * static_cast<uint32_t>(DecimalValue(row[1]));
        m_strCode += plat::StrPrintf("\r\nstatic volatile %s %s __attribute__((at(0x%X)));", row[0].c_str(),
                                     row[2].c_str(), cursor);
        cursor += size;
    }
    // Every variable is written; too little room is told once, after the text is complete.
    if (cursor > rangeEnd + 1u) ShowMessageId(2009);
    return 0;
}

} // namespace snippetgen
