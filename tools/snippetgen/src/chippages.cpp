/*
 * Finds chip description files in a list of folders and generates C code from the RAM ranges they
 * describe. One model places variables at fixed addresses inside chosen banks; the other writes a
 * function that clears the ticked banks. Both read the chip text through the same folder search
 * and keep the parsed ranges as state, so a chip must be loaded before code is generated. The
 * clearing model also shares its banks with a panel of tick boxes, and box order must match bank
 * order.
 */
#include "snippetgen/chippages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "chipformat/chipformat.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace snippetgen {

// ---- chip folders ----

std::string InstallFolder() {
    const plat::Settings store = plat::Settings::User();
    const std::string company = "SOFTWARE\\Varnel Inc.";
    for (const std::string& product : store.SubKeys(company)) {
        // The first product whose key contains this text decides the result: if it has no version
        // keys the answer is empty, and later products are not tried.
        if (product.find("Varnel Benchline V") == std::string::npos) continue;
        const std::vector<std::string> versions = store.SubKeys(company + "\\" + product);
        if (versions.empty()) return {};
        return store.GetString(company + "\\" + product + "\\" + versions.front(), "Dir").substr(0, 259);
    }
    return {};
}

// A non-empty QXCFG replaces the MCU folder of the installation; set but empty counts as not set.
// The bundled folder comes last, so ReadChipText prefers a chip of the same name from an earlier
// folder.
std::string ChipFolders(const std::string& installDir) {
    const char* cfg = std::getenv("QXCFG");
    std::string dirs = cfg && *cfg ? cfg : plat::JoinPath(installDir.empty() ? "/" : installDir, "MCU");
    // The chips that ship beside the programs are found with no folder set.
    return dirs + ";" + plat::BundledChipDir();
}

// Cuts the first folder off the list, so callers can loop until the list is empty. "a; b" returns
// "a" and leaves " b", whose blank is trimmed on the next call. Without a semicolon the whole text
// is returned and the list becomes empty.
std::string SplitFirstFolder(std::string& list) {
    const size_t semi = list.find(';');
    std::string first = plat::Trim(std::string_view(list).substr(0, semi));
    list = semi == std::string::npos ? std::string() : list.substr(semi + 1);
    return first;
}

std::vector<std::string> ListChips(const std::string& chipDirs) {
    std::vector<std::string> chips;
    std::string dirs = chipDirs;
    while (!dirs.empty()) {
        const std::string folder = plat::ToSlashes(SplitFirstFolder(dirs));
        // An empty entry, as between two semicolons, is passed over rather than ending the search.
        if (folder.empty()) continue;
        std::error_code ec;
        // With the error code passed in, a folder that cannot be opened gives an empty range
        // instead of an exception, and the next folder is tried.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::error_code typeError;
            if (!entry.is_regular_file(typeError)) continue;
            const std::string name = entry.path().filename().string();
            if (!plat::IEndsWith(name, ".fmt")) continue;
            const std::string title = name.substr(0, name.size() - 4);
            if (title.empty()) continue;
            // A chip found in several folders is listed once, in the spelling met first, whatever
            // the case of the later ones.
            if (std::none_of(chips.begin(), chips.end(),
                             [&](const std::string& c) { return plat::IEquals(c, title); }))
                chips.push_back(title);
        }
    }
    std::sort(chips.begin(), chips.end(), [](const std::string& a, const std::string& b) {
        return plat::ToLowerAscii(a) < plat::ToLowerAscii(b);
    });
    return chips;
}

std::optional<std::string> ReadChipText(const std::string& chipDirs, const std::string& chip) {
    // The name comes from the command line or the user: a file name, never a path.
    if (chip.empty() || !plat::IsPlainModuleName(chip)) return std::nullopt;
    std::string dirs = chipDirs;
    while (!dirs.empty()) {
        const std::string folder = plat::ToSlashes(SplitFirstFolder(dirs));
        if (folder.empty()) continue;
        const std::optional<std::string> path = plat::FindNoCase(folder, chip + ".fmt");
        if (!path) continue;
        // A file that is found but cannot be read does not end the search; the remaining folders
        // still get their turn.
        if (std::optional<std::string> text = plat::ReadFileBytes(*path)) return text;
    }
    return std::nullopt;
}

namespace {

// The file's lines without their line ends, bytes as they stand.
std::vector<std::string> FileLines(std::string_view text) {
    std::vector<std::string> lines;
    for (const chipformat::FormatLine& l : chipformat::ReadFormatLines(text)) {
        std::string_view line = l.text;
        // The CR has to go because later code compares whole lines, such as "%operand", for
        // equality.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
    }
    return lines;
}

// The words of a line once its commas are deleted.
std::vector<std::string> WordsWithoutCommas(std::string line) {
    // Commas are deleted, not turned into blanks, so "180H, 1FFH" gives two words but "180H,1FFH"
    // gives the single word "180H1FFH".
    std::erase(line, ',');
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

uint32_t HexField(std::string_view text) {
    return HexValue(plat::Trim(text));
}

} // namespace

// ---- variables in RAM banks ----

bool BankModel::LoadChip(const std::string& name) {
    const std::optional<std::string> text = ReadChipText(m_chipDirs, name);
    // Returning before the lists are cleared keeps the previous chip and its ranges when the new
    // one cannot be read.
    if (!text) return false;
    bankList.clear();
    ranges.clear();
    chipformat::SectionLineRules rules;
    rules.wholeName = true;
    for (std::string_view raw : chipformat::ReadSectionLines(*text, "%microcomputer", rules)) {
        const std::string line = plat::ToLowerAscii(raw);
        if (!line.starts_with("ram")) continue;
        // start, end, a field this page does not use, and "special" for the registers' range.
        std::vector<std::string> fields;
        std::string_view rest = std::string_view(line).substr(3);
        // The first pass always adds a field, so fields[0] exists even on a bare line; fields[1]
        // exists only after a comma. What follows the third comma stays in rest.
        for (int i = 0; i < 3; ++i) {
            const size_t comma = rest.find(',');
            fields.emplace_back(plat::Trim(rest.substr(0, comma)));
            if (comma == std::string_view::npos) {
                rest = {};
                break;
            }
            rest = rest.substr(comma + 1);
        }
        RAM r;
        r.start = static_cast<int32_t>(HexField(fields[0]));
        r.end = fields.size() > 1 ? static_cast<int32_t>(HexField(fields[1])) : r.start;
        // The bank is the part of the end address above its low byte. A line "ram 180h, 1ffh, 0,
        // special" gives start 0x180, end 0x1FF and bank 1, and is marked special. HexValue stops
        // at the trailing "h".
        r.bank = r.end >> 8;
        r.special = fields.size() == 3 && plat::Trim(rest) == "special" ? 1 : 0;
        ranges.push_back(r);
        const std::string bank = std::to_string(r.bank);
        // Special ranges never offer a bank for choice, and a bank with several ranges is listed
        // once.
        if (!r.special && std::find(bankList.begin(), bankList.end(), bank) == bankList.end())
            bankList.push_back(bank);
    }
    chip = name;
    return true;
}

// Joins the ordinary ranges of one bank, each followed by a blank: 0x80 to 0xFF gives "0x80~0xFF
// ".
std::string BankModel::RangeLabel(int32_t bank) const {
    std::string label;
    for (const RAM& r : ranges)
        if (r.bank == bank && !r.special)
            label += plat::StrPrintf("0x%0X~0x%0X ", unsigned(r.start), unsigned(r.end));
    return label;
}

namespace {

// GenerateCode reads these columns by position: type, length, name and bank. A change of order
// must be made in both places.
std::vector<std::string> BankRow(const BankFields& f) {
    return {f.type, std::to_string(f.length), f.name, f.bank};
}

} // namespace

Focus BankModel::Add(const BankFields& f) {
    const Focus focus = ValidateTyped(f, list.names);
    if (focus == Focus::None) list.Append(BankRow(f), f.name);
    return focus;
}

BankFields BankModel::FieldsOf(int row) const {
    return {TypedFieldsOf(list, row), list.Column(row, 3)};
}

void BankModel::Replace(int row, const BankFields& f) {
    if (row < 0 || static_cast<size_t>(row) >= list.size()) return;
    // The full name may carry brackets while Append stores the short one. CheckName cuts every
    // entry with BaseName, so both forms compare alike.
    list.names[row] = f.name;
    list.rows[row] = BankRow(f);
}

// Gives each variable the next free address in the first range of its bank that can hold it, in
// list order. A variable that does not fit in one range may go into a later one, and a smaller one
// after it can still fill the earlier range.
int BankModel::GenerateCode() {
    // Restarting each range at its first address makes repeated runs give the same addresses.
    for (RAM& r : ranges)
        r.next = static_cast<uint32_t>(r.start);
    m_strCode.clear();
    for (const std::vector<std::string>& row : list.rows) {
        const uint32_t length = static_cast<uint32_t>(DecimalValue(row[1]));
        const int32_t bank = DecimalValue(row[3]);
        // The size is in bytes: "buf[4]" with length 2 needs 8.
        const uint32_t size = ElementCount(row[2]) * length;
        RAM* home = nullptr;
        for (RAM& r : ranges) {
            // Compares the variable's last byte with the inclusive end: 8 bytes from 0x80 end at
            // 0x87.
            if (r.bank == bank && !r.special && r.next + size - 1u <= static_cast<uint32_t>(r.end)) {
                home = &r;
                break;
            }
        }
        if (!home) {
            std::string message = Text(2012);
            if (const size_t at = message.find("%d"); at != std::string::npos)
                message.replace(at, 2, std::to_string(bank));
            ShowMessage(message);
            // Only this variable is left out; the rows after it are still placed.
            continue;
        }
        m_strCode += plat::StrPrintf("\r\nstatic volatile %s %s __attribute__((at(0x%X)));", row[0].c_str(),
                                     row[2].c_str(), home->next);
        home->next += size;
    }
    return 0;
}

// ---- clearing RAM banks ----

int HexWordToInt(std::string_view word) {
    std::string t(word);
    std::erase_if(t, [](char c) { return c == 'h' || c == 'H' || c == ','; });
    return static_cast<int>(std::strtol(t.c_str(), nullptr, 16));
}

std::string IntToHexText(int value) {
    return plat::StrPrintf("0x%x", static_cast<unsigned>(value));
}

namespace {

constexpr char kBoxCountMessage[] =
    "錯誤：CButton數目與bank數目不一致，報錯錯誤位置：CAutoGenRAMResetProgramDlg::"
    "DetermineWhetherBanksAreContinuous()";
constexpr char kEmptyMessage[] =
    "錯誤: bank條目為空或CButton數目為空，報錯錯誤位置：CAutoGenRAMResetProgramDlg::"
    "DetermineWhetherBanksAreContinuous()";
constexpr char kOperandCountMessage[] =
    "讀取fmt中\"%operand\"的條數，既不是7，也不是5，無法獲得MCU是否是擴展指令";

} // namespace

// Makes one box per bank in the map's ascending order, five to a row. The eighth box, with i = 7,
// stands at left 150 and top 25. The bank walk in CollectTickedBanks relies on this order.
void BankPanelModel::CreateBoxes() {
    boxes.clear();
    contentRight = contentBottom = 1;
    int id = kFirstId, i = 0;
    for (const auto& [bank, ram] : banks) {
        // Stopping here leaves fewer boxes than banks, which CollectTickedBanks then reports as a
        // mismatch.
        if (id > lastBtnID) {
            ShowMessage("每個MCU最多生成64個CButton控件，即64個bank，對應ID號為4000-"
                        "4063，如果確實需要更多的CButton控件,"
                        "請在.cpp中修改CContainBanksDlg::lastBtnID的值");
            break;
        }
        Box b;
        b.id = id;
        b.left = (i % 5) * 75;
        b.top = (i / 5) * 25;
        b.caption = ram.bankName;
        contentRight = std::max(contentRight, b.left + b.width);
        contentBottom = std::max(contentBottom, b.top + b.height);
        boxes.push_back(b);
        ++id;
        ++i;
    }
}

void BankPanelModel::Clear() {
    banks.clear();
    boxes.clear();
    contentRight = contentBottom = 1;
}

// An empty panel counts as all ticked.
bool BankPanelModel::AllTicked() const {
    return std::all_of(boxes.begin(), boxes.end(), [](const Box& b) { return b.checked; });
}

bool RamClearModel::ReadChipFile(const std::string& chip) {
    const std::optional<std::string> text = ReadChipText(m_chipDirs, chip);
    if (!text) return false;
    m_fmtLines = FileLines(*text);
    return true;
}

// Decides from the number of lines under "%operand" whether the chip is extended: 5 means no, 7
// means yes. Anything else shows a message and leaves the flag false. Counting ends at an empty
// line, at "%mnemonic" or at the end of the file.
void RamClearModel::TestOperandCount() {
    m_extended = false;
    const auto operand = std::find(m_fmtLines.begin(), m_fmtLines.end(), "%operand");
    const auto mnemonic = std::find(m_fmtLines.begin(), m_fmtLines.end(), "%mnemonic");
    if (operand == m_fmtLines.end() || mnemonic == m_fmtLines.end()) {
        ShowMessage("Fmt document error, \"%operand\" and \"%mnemonic\" cannot be found in the document");
        return;
    }
    if (mnemonic == operand + 1) {
        ShowMessage(kOperandCountMessage);
        return;
    }
    int count = 0;
    for (auto it = operand + 1; it != m_fmtLines.end() && !it->empty() && *it != "%mnemonic"; ++it)
        ++count;
    if (count == 5) return;
    if (count == 7) {
        m_extended = true;
        return;
    }
    ShowMessage(kOperandCountMessage);
}

void RamClearModel::TestRomSize() {
    m_bigRom = false;
    if (m_fmtLines.empty()) {
        ShowMessage("錯誤！fmt文檔為空！");
        return;
    }
    const auto rom = std::find_if(m_fmtLines.begin(), m_fmtLines.end(),
                                  [](const std::string& l) { return l.starts_with("rom"); });
    if (rom == m_fmtLines.end()) {
        ShowMessage("error! 在fmt找不到rom所在的行！");
        return;
    }
    const std::vector<std::string> words = WordsWithoutCommas(*rom);
    // The line needs "rom" and four more words. The second value decides: "1FFFH" is 8191 and not
    // big, while "3FFFH" is 16383 and big. Every failure leaves m_bigRom false.
    if (words.size() != 5) {
        ShowMessage("rom信息錯誤！");
        return;
    }
    m_bigRom = HexWordToInt(words[2]) > 8191;
}

void RamClearModel::CollectRamLines() {
    m_ramLines.clear();
    // This is a coarse filter that also catches lines such as "%program"; ParseRamBanks drops
    // those by asking for "ram" as the first word.
    for (const std::string& l : m_fmtLines)
        if (l.find("ram") != std::string::npos) m_ramLines.push_back(l);
}

void RamClearModel::ParseRamBanks() {
    m_banks.clear();
    for (const std::string& line : m_ramLines) {
        if (line.find("Special") != std::string::npos) continue;
        const std::vector<std::string> w = WordsWithoutCommas(line);
        // Accepts a word only if its sole capital "H" is the last character, so "0FFH" passes and
        // "0ffh" does not.
        const auto hexWord = [](const std::string& s) {
            return !s.empty() && s.back() == 'H' && s.find('H') == s.size() - 1;
        };
        if (w.size() != 4 || w[0] != "ram" || !hexWord(w[1]) || !hexWord(w[2]) || !hexWord(w[3])) continue;
        const int first = HexWordToInt(w[1]), second = HexWordToInt(w[2]), third = HexWordToInt(w[3]);
        OneRAM r;
        // The high byte of the first value names the bank and the low bytes bound it: "ram 180H,
        // 1FFH, 0H" gives bank 1 from 0x80 to 0xFF.
        r.bank = (first >> 8) & 0xFF;
        r.bankName = "bank" + std::to_string(r.bank);
        r.startAddr = first & 0xFF;
        r.endAddr = second & 0xFF;
        r.thirdValue = third;
        m_banks.emplace(r.bank, r); // the first line of a bank wins
    }
}

void RamClearModel::ClearChipData() {
    m_fmtLines.clear();
    m_ramLines.clear();
    m_banks.clear();
    panel.Clear();
}

// Each step feeds the next: the tests need the file lines, the banks need the RAM lines, and the
// boxes need the banks. Ticking comes last because CreateBoxes builds fresh boxes. A failed read
// empties all chip data, so no boxes of the former chip remain.
bool RamClearModel::SelectChip(const std::string& chip) {
    if (!ReadChipFile(chip)) {
        ClearChipData();
        return false;
    }
    m_strChip = chip;
    TestOperandCount();
    // GenerateCode looks at m_bigRom only for chips that are not extended, so an old value does no
    // harm on the others.
    if (!m_extended) TestRomSize();
    CollectRamLines();
    ParseRamBanks();
    panel.banks = m_banks;
    panel.CreateBoxes();
    TickAll(true);
    return true;
}

void RamClearModel::TickAll(bool ticked) {
    for (BankPanelModel::Box& b : panel.boxes)
        b.checked = ticked;
}

int RamClearModel::CountTickedBanks() const {
    return static_cast<int>(
        std::count_if(panel.boxes.begin(), panel.boxes.end(), [](const auto& b) { return b.checked; }));
}

// Boxes hold no bank number, so box and bank are matched by walking both in step. That only works
// while their counts agree, hence the check first.
std::map<int, OneRAM> RamClearModel::CollectTickedBanks() const {
    if (panel.boxes.size() != panel.banks.size()) {
        ShowMessage(kBoxCountMessage);
        return {};
    }
    if (panel.boxes.empty()) {
        ShowMessage(kEmptyMessage);
        return {};
    }
    std::map<int, OneRAM> ticked;
    auto bank = panel.banks.begin();
    for (const BankPanelModel::Box& b : panel.boxes) {
        if (b.checked) ticked.insert(*bank);
        ++bank;
    }
    return ticked;
}

// Returns 1 when the ticked banks form one unbroken run, 0 when they do not, and -1 after showing
// an error.
int RamClearModel::DetermineWhetherBanksAreContinuous() const {
    if (panel.boxes.size() != panel.banks.size()) {
        ShowMessage(kBoxCountMessage);
        return -1;
    }
    if (panel.boxes.empty()) {
        ShowMessage(kEmptyMessage);
        return -1;
    }
    size_t i = 0;
    auto bank = panel.banks.begin();
    while (i < panel.boxes.size() && !panel.boxes[i].checked) {
        ++i;
        ++bank;
    }
    if (i == panel.boxes.size()) {
        ShowMessage("錯誤：沒有選擇狀態的bank");
        return -1;
    }
    size_t end = i;
    while (end < panel.boxes.size() && panel.boxes[end].checked)
        ++end;
    // A ticked box after the first run has ended means there is a gap.
    for (size_t k = end; k < panel.boxes.size(); ++k)
        if (panel.boxes[k].checked) return 0;
    int previous = -1;
    for (size_t k = i; k < end; ++k, ++bank) {
        // Neighbouring boxes need not have neighbouring numbers: with banks 0, 1 and 3 all ticked,
        // 3 is not 1 + 1 and the answer is 0.
        if (k > i && bank->first != previous + 1) return 0;
        if (panel.boxes[k].caption != bank->second.bankName) {
            ShowMessage("錯誤：CButton的WindowText與OneRAM中的bankName不一致。"
                        "報錯錯誤位置：CAutoGenRAMResetProgramDlg::DetermineWhetherBanksAreContinuous()");
            return -1;
        }
        previous = bank->first;
    }
    return 1;
}

// Returns 1 when all ticked banks have the same start and end offsets, 0 when one differs, and -1
// when nothing could be collected.
int RamClearModel::CompareBankRanges() const {
    const std::map<int, OneRAM> ticked = CollectTickedBanks();
    if (ticked.empty()) return -1;
    const OneRAM& first = ticked.begin()->second;
    for (const auto& [n, r] : ticked)
        if (r.startAddr != first.startAddr || r.endAddr != first.endAddr) return 0;
    return 1;
}

// Writes Clr_RAM in one of three shapes: bank 0 alone, one nested loop over a run of equal banks,
// or a separate loop for each bank. With nothing ticked or a failed check the code stays empty.
// The return value is 0 either way.
int RamClearModel::GenerateCode(const std::string& chip) {
    m_strCode.clear();
    const std::map<int, OneRAM> ticked = CollectTickedBanks();
    const int count = CountTickedBanks();
    if (ticked.empty() || count <= 0) return 0;
    std::string notes;
    for (uint32_t id : {3038u, 3039u})
        if (HasText(id)) notes += Text(id) + "\r\n";
    const auto range = [](const OneRAM& r) {
        return std::pair{IntToHexText(r.startAddr), IntToHexText(r.endAddr)};
    };
    // The emitted loop stops before the end address, and each caller adds one more write after it
    // for that last byte. For 0x80 to 0xFF the loop clears up to 0xFE. An 8-bit pointer could
    // never pass 0xFF, so a "<=" test there would not end.
    const auto loop = [](const char* indent, const char* pointer,
                         const std::pair<std::string, std::string>& se) {
        return plat::StrPrintf("%sfor(%s = %s; %s < %s; %s++)\r\n", indent, pointer, se.first.c_str(),
                               pointer, se.second.c_str(), pointer);
    };
    // Bank 0 alone needs no bank selection. The two registers used are declared in the output, so
    // this shape has no chip header.
    if (count == 1 && ticked.begin()->first == 0) {
        std::string& c = m_strCode;
        c = notes;
        c += "static volatile unsigned char _iar0 __attribute__ ((at(0x0)));\r\n";
        c += "static volatile unsigned char _mp0 __attribute__ ((at(0x1)));\r\n";
        c += "void Clr_RAM()\r\n{\r\n";
        c += loop("\t", "_mp0", range(ticked.begin()->second));
        c += "\t\t_iar0 = 0;\r\n\t_iar0 = 0;\r\n}\r\n";
        return 0;
    }
    // Extended chips select the bank in the upper half of the pointer pair; the others use _bp.
    const char* pointer = m_extended ? "_mp1l" : "_mp1";
    const char* bankRegister = m_extended ? "_mp1h" : "_bp";
    const int continuous = DetermineWhetherBanksAreContinuous();
    const int same = CompareBankRanges();
    if (continuous == -1 || same == -1) return 0;
    std::string body;
    const int first = ticked.begin()->first, last = ticked.rbegin()->first;
    const auto se = range(ticked.begin()->second);
    // One loop can serve all banks only if their numbers run on without a gap and their offsets
    // agree. A single bank other than 0 takes the other branch.
    if (count > 1 && continuous == 1 && same == 1) {
        if (!m_extended && m_bigRom) {
            // The mask keeps the top three bits of _bp and clears the bank number, to which the
            // first bank is then added.
            body += "\t_bp = _bp & 0xe0;\r\n";
            if (first != 0) body += plat::StrPrintf("\t_bp += %d;\r\n", first);
            body += plat::StrPrintf("\tfor(_tblp = %d; _tblp <= %d; _tblp++, %s++)\r\n", first, last, "_bp");
            body += "\t{\r\n";
            body += loop("\t\t", "_mp1", se);
            body += "\t\t\t_iar1 = 0;\r\n\t\t_iar1 = 0;\r\n\t}\r\n";
            // _bp rises together with _tblp and ends one past the last bank: for banks 2 to 4 it
            // stops at 5, and this brings it back to 4.
            body += "\t_bp--;\r\n";
        } else {
            // Extended chips count directly in the bank register. The others count in _tblp and
            // copy it to _bp on each pass.
            const char* counter = m_extended ? "_mp1h" : "_tblp";
            body +=
                plat::StrPrintf("\tfor(%s = %d; %s <= %d; %s++)\r\n", counter, first, counter, last, counter);
            body += "\t{\r\n";
            if (!m_extended) body += "\t\t_bp = _tblp;\r\n";
            body += loop("\t\t", pointer, se);
            body += "\t\t\t_iar1 = 0;\r\n\t\t_iar1 = 0;\r\n\t}\r\n";
        }
    } else {
        const bool saved = !m_extended && m_bigRom;
        // The top bits of _bp are kept in _tblp before the first bank is selected, because every
        // later assignment to _bp is built from them.
        if (saved) body += "\t_tblp = _bp&0xe0;\r\n";
        for (const auto& [n, r] : ticked) {
            if (saved)
                body += n == 0 ? "\t_bp = _tblp;\r\n" : plat::StrPrintf("\t_bp = _tblp + %d;\r\n", n);
            else
                body += plat::StrPrintf("\t%s = %d;\r\n", bankRegister, n);
            body += loop("\t", pointer, range(r));
            body += "\t\t_iar1 = 0;\r\n\t_iar1 = 0;\r\n";
        }
    }
    m_strCode = "#include \"" + chip + ".h\"\r\n" + notes + "void Clr_RAM()\r\n{\r\n" + body + "}\r\n";
    return 0;
}

} // namespace snippetgen
