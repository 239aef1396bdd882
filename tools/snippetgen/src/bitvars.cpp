/*
 * Turns a list of named single-bit variables into C source that packs them into bytes, each bit
 * reached through a macro. Rows enter through a check and are stored as text columns, which code
 * generation reads back and hands one by one to the placing step. That step shares the list of
 * bytes filled so far and appends to the C text, so both must be reset before the first row. The
 * finished header and C texts are joined for display and, if asked for, written to disk.
 */
#include <algorithm>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "snippetgen/pages.h"

namespace snippetgen {

// CheckName shows its own message, so only the address checks report here. The address and bit
// number count only when addrFlag is set.
Focus ValidateBit(const BitFields& f, const std::vector<std::string>& names) {
    if (!CheckName(names, f.name, false)) return Focus::Name;
    if (!f.addrFlag) return Focus::None;
    if (f.addr.empty()) {
        ShowMessageId(2002);
        return Focus::Addr;
    }
    if (f.bitNum < 0 || f.bitNum > 7) {
        ShowMessageId(2003);
        return Focus::BitNum;
    }
    return Focus::None;
}

// A '%' at the very end passes, because the user may be about to type the 'd'.
// ByteVarNameBadAtGenerate refuses it: "b%" is fine here but not there.
bool ByteVarNameBadWhileTyping(const std::string& text) {
    const size_t at = text.find('%');
    return at != std::string::npos && at + 1 < text.size() && text[at + 1] != 'd';
}

bool ByteVarNameBadAtGenerate(const std::string& text) {
    const size_t at = text.find('%');
    return at != std::string::npos && (at + 1 >= text.size() || text[at + 1] != 'd');
}

// With "flag%d" the counters 0 and 1 give "flag0" and "flag1"; with plain "flag" they give "flag"
// and "flag1".
std::string ByteVariableName(const std::string& text, uint32_t counter) {
    const size_t at = text.find("%d");
    if (at == std::string::npos) return counter == 0 ? text : text + std::to_string(counter);
    return text.substr(0, at) + std::to_string(counter) + text.substr(at + 2);
}

namespace {

std::vector<std::string> BitRow(const BitFields& f) {
    std::vector<std::string> row = {f.name, f.volatileFlag ? kTick : "", "", ""};
    if (f.addrFlag) {
        row[2] = "0x" + f.addr;
        row[3] = std::to_string(f.bitNum);
    }
    return row;
}

} // namespace

Focus BitModel::Add(const BitFields& f) {
    const Focus focus = ValidateBit(f, list.names);
    if (focus == Focus::None) list.Append(BitRow(f), f.name);
    return focus;
}

BitFields BitModel::FieldsOf(int row) const {
    BitFields f;
    if (row < 0 || static_cast<size_t>(row) >= list.size()) return f;
    f.name = list.Column(row, 0);
    f.volatileFlag = list.Column(row, 1) == kTick;
    const std::string addr = list.Column(row, 2), bit = list.Column(row, 3);
    // Reverses BitRow: a row is fixed only when both address and bit columns are filled, and
    // "0x40" becomes "40" again.
    f.addrFlag = !addr.empty() && !bit.empty();
    f.addr = f.addrFlag && addr.starts_with("0x") ? addr.substr(2) : addr;
    f.bitNum = f.addrFlag ? DecimalValue(bit) : 0;
    return f;
}

// Nothing is checked here, so the fields must have passed ValidateBit first.
void BitModel::Replace(int row, const BitFields& f) {
    if (row < 0 || static_cast<size_t>(row) >= list.size()) return;
    list.names[row] = f.name;
    list.rows[row] = BitRow(f);
}

// Puts one bit into a byte and returns the header text for it. Volatile and plain bits never share
// a byte. A fixed bit joins the byte at its address, and any other takes the first free bit of an
// unfixed byte, so a ninth such bit opens a second byte at b0.
std::string BitModel::PlaceBit(const std::string& name, bool isVolatile, bool fixed, uint32_t address,
                               int32_t bit) {
    for (ByteBit& b : bytes) {
        if (b.volatileFlag != isVolatile) continue;
        if (fixed) {
            if (!b.addrFlag || b.address != address) continue;
            b.bitNames[bit] = name;
            return plat::StrPrintf("\r\n#define %s %s.b%d", name.c_str(), b.byteName.c_str(), bit);
        }
        if (b.addrFlag) continue;
        for (int i = 0; i < 8; ++i) {
            if (!b.bitNames[i].empty()) continue;
            b.bitNames[i] = name;
            return plat::StrPrintf("\r\n#define %s %s.b%d", name.c_str(), b.byteName.c_str(), i);
        }
    }
    ByteBit b;
    // Each counter value gives a different name, so the search ends once it passes the names in
    // use.
    for (uint32_t counter = 0;; ++counter) {
        b.byteName = ByteVariableName(settings.byteVarName, counter);
        const bool taken = std::any_of(bytes.begin(), bytes.end(),
                                       [&](const ByteBit& o) { return o.byteName == b.byteName; });
        if (!taken) break;
    }
    const char* vol = isVolatile ? "volatile " : "";
    const char* type = settings.byteType.c_str();
    std::string declaration;
    // A fixed byte is defined in the header itself. An unfixed one is only declared there, and its
    // definition goes into cText.
    if (fixed) {
        declaration = plat::StrPrintf("\r\nstatic %s%s %s __attribute__ ((at(0x%X)));", vol, type,
                                      b.byteName.c_str(), address);
    } else {
        declaration = plat::StrPrintf("\r\nextern %s%s %s;", vol, type, b.byteName.c_str());
        cText += plat::StrPrintf("\r\n%s%s %s;", vol, type, b.byteName.c_str());
        bit = 0;
    }
    b.bitNames[bit] = name;
    b.volatileFlag = isVolatile;
    b.addrFlag = fixed;
    b.address = address;
    bytes.push_back(b);
    return declaration +
           plat::StrPrintf("\r\n#define %s %s.b%d", name.c_str(), bytes.back().byteName.c_str(), bit);
}

Focus BitModel::GenerateCode(const std::string& currentDir) {
    if (ByteVarNameBadAtGenerate(settings.byteVarName)) {
        ShowMessageId(2011);
        return Focus::ByteVarName;
    }
    hText = "typedef struct {\r\n";
    for (int i = 0; i < 8; ++i)
        hText += plat::StrPrintf("\tunsigned char b%d : 1;\r\n", i);
    hText += "} " + settings.byteType + ";";
    cText = "#include \"" + settings.hFile + "\"";
    // Bytes from an earlier run would otherwise still hold their bits and push the new ones
    // elsewhere.
    bytes.clear();
    for (size_t row = 0; row < list.size(); ++row) {
        const bool isVolatile = list.Column(row, 1) == kTick;
        const bool fixed = !list.Column(row, 2).empty() && !list.Column(row, 3).empty();
        const uint32_t address = HexValue(list.Column(row, 2));
        int32_t bit = fixed ? DecimalValue(list.Column(row, 3)) : 0;
        // Rows are checked when they are added; a bit number outside the byte cannot stand here.
        bit = std::clamp(bit, 0, 7);
        hText += PlaceBit(list.Column(row, 0), isVolatile, fixed, address, bit);
    }
    m_strCode = "\r\n//C File: " + settings.cFile + "\r\n" + cText + "\r\n\r\n//H File: " + settings.hFile +
                "\r\n" + hText;
    // A failed save only shows a message; the generated text stays available and the result is
    // still None.
    if (settings.save && !SaveFiles(currentDir)) ShowMessageId(2008);
    return Focus::None;
}

namespace {

std::string FolderOf(const BitSettings& s, const std::string& currentDir) {
    const std::string folder = plat::ToSlashes(s.folder);
    return plat::IsAbsolutePath(folder) ? folder : plat::JoinPath(currentDir, folder);
}

std::string FilePath(const std::string& folder, const std::string& file) {
    const std::string f = plat::ToSlashes(file);
    return plat::IsAbsolutePath(f) ? f : folder + "/" + f;
}

} // namespace

std::string BitModel::CPath(const std::string& currentDir) const {
    return FilePath(FolderOf(settings, currentDir), settings.cFile);
}

std::string BitModel::HPath(const std::string& currentDir) const {
    return FilePath(FolderOf(settings, currentDir), settings.hFile);
}

// Writes the C file first and stops at the first failure, so the C file may already be on disk
// when the header fails. The texts hold CR LF in memory and lose the CR here.
bool BitModel::SaveFiles(const std::string& currentDir) const {
    // The files are the platform's text files: UTF-8 with LF line breaks.
    for (const auto& [path, text] :
         {std::pair{CPath(currentDir), &cText}, std::pair{HPath(currentDir), &hText}}) {
        const std::string dir = plat::DirOf(path);
        if (!dir.empty() && !plat::MakeDirectories(dir)) return false;
        if (plat::FileNameOf(path).empty() || !plat::WriteFileAtomic(path, WithLineFeeds(*text)))
            return false;
    }
    return true;
}

} // namespace snippetgen
