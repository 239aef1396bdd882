/*
 * Fills and refreshes the rows of the watch list, of the variable panes and of the RAM monitor's
 * list, and writes edited values back to the target. A top-level row goes from its text through
 * EvaluateRow, either to the expression evaluator or to a direct memory read, and the outcome
 * lands in the cells and in a WatchRowType kept in the data of cell 0. That record drives
 * everything later: AggregateKind decides from it whether the row can open, BuildChildren derives
 * child expressions from it, and RefreshChildren evaluates them again. Rows that can open carry a
 * blank placeholder child until they are opened. The Address cell also serves as state, because
 * GetRowAddress and WriteValueText parse its text back into an address.
 */
#include "debugger/watchrows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "debugger/runcontrol.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "shelllib/valuehelpers.h"

namespace debugger {

using controls::TreeNode;

namespace {

constexpr plat::StringRow kRows[] = {
    {75, "Space"},
    {145, "The more array elements, will take some time to start, and in this state, it will affect the efficiency "
          "to continue to debug the program, continue?"},
    {38083, "Hexadecimal Display"},
    {38145, "Name"},
    {38146, "Value"},
    {38147, "Address"},
    {38200, "Decimal Display"},
    {38201, "Binary Display"},
};
constexpr plat::StringTable kTable(kRows);

// Stands in the Value cell for something that has no single value. IsCellEditable searches for
// this same text to refuse editing, so the two uses must stay in step.
constexpr const char* kAggregateText = "{...}";

// Strips spaces and tabs, no other white space. A blank string makes the two indices meet and
// gives an empty result.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

// The built-in type ids handled as pointers. AggregateKind lets a row with such an id open even
// when it has no entry in the type table.
bool IsPointerId(int id) { return id >= 17 && id <= 27; }
bool IsPointerKind(int kind) { return kind == 4 || kind == 6 || kind == 7 || kind == 8; }

// A Value typed by the user: an integer or a floating number.
struct TypedValue {
    bool floating = false;
    double real = 0;
    int64_t integer = 0;
};

// Reads up to the first character that is not a binary digit, which lets the caller pass text with
// its closing 'b' still on: "101b" goes 1, 2, 5 and stops at the 'b'. Without a leading binary
// digit the result is 0.
int64_t BinaryDigits(std::string_view s) {
    int64_t v = 0;
    for (char c : s) {
        if (c != '0' && c != '1') break;
        v = v * 2 + (c - '0');
    }
    return v;
}

// The forms a Value cell accepts, tried in this order.
bool ParseValueText(const std::string& text, TypedValue& out) {
    const char* s = text.c_str();
    // Catches whatever follows the number. With "12" sscanf fills one item, with "12z" it fills
    // two, and the tests for exactly 1 below reject the second.
    char tail = 0;
    if (text.find('\'') != std::string::npos) {
        char c = 0;
        if (std::sscanf(s, "'%c'", &c) != 1) return false;
        // Going through unsigned char keeps characters above 127 positive, so they give 128 to 255
        // rather than a negative number.
        out.integer = static_cast<unsigned char>(c);
        return true;
    }
    // Must come before the test for a closing 'b': "0x1b" is hexadecimal 27 but also ends in 'b',
    // and would otherwise be read as binary digits.
    if (text.starts_with("0x")) {
        unsigned long long v = 0;
        if (std::sscanf(s, "0x%llx%c", &v, &tail) != 1) return false;
        out.integer = static_cast<int64_t>(v);
        return true;
    }
    if (text.starts_with("0b") || text.starts_with("0B")) {
        out.integer = BinaryDigits(std::string_view(text).substr(2));
        return true;
    }
    if (text.ends_with('b') || text.ends_with('B')) {
        out.integer = BinaryDigits(text);
        return true;
    }
    const bool dot = text.find('.') != std::string::npos;
    // A leading zero means octal, so "017" gives 15 and a lone "0" gives 0. "08" fails, because
    // the 8 is left over in `tail`. Text with a point, such as "0.5", goes on to the floating
    // branch.
    if (text.starts_with('0') && !dot) {
        unsigned long long v = 0;
        if (std::sscanf(s, "%llo%c", &v, &tail) != 1) return false;
        out.integer = static_cast<int64_t>(v);
        return true;
    }
    // The point alone selects a floating number. "1.5e3" is accepted, while "1e3" has no point,
    // reaches the integer scan below and is rejected at the 'e'. The value is read in single
    // precision, the same width WriteValueText stores.
    if (dot) {
        float f = 0;
        if (std::sscanf(s, "%g%c", &f, &tail) != 1) return false;
        out.floating = true;
        out.real = f;
        return true;
    }
    long long v = 0;
    if (std::sscanf(s, "%lld%c", &v, &tail) != 1) return false;
    out.integer = v;
    return true;
}

// Visits a parent before its children and does not pass the starting node itself, so callers can
// start from the invisible root. The callback must not add or remove nodes in the list being
// walked.
void ForEachNode(TreeNode& node, const std::function<void(TreeNode&)>& f) {
    for (auto& c : node.children) {
        f(*c);
        ForEachNode(*c, f);
    }
}

} // namespace

std::string WatchText(uint32_t id) { return kTable.Load(id); }

CWatchCtrlList::CWatchCtrlList(controls::TreeListModel& model, WatchContext& context, WatchListHost& host)
    : model_(model), context_(context), host_(host), eval_(context) {}

void CWatchCtrlList::InitColumns() {
    // The order of the captions is the order of the cells: name, value, address, space. SetCell
    // and the readers address cells by these positions.
    model_.SetColumns({{WatchText(38145), 150}, {WatchText(38146), 100}, {WatchText(38147), 100}, {WatchText(75), 80}});
}

// Gives null for a missing node, for a row without cells and for a row whose cell 0 holds no
// WatchRowType. The pointer leads into the cell, so assigning to cells[0].data or deleting the row
// ends its life. Callers therefore copy what they need before they call ShowExpression or
// ShowError.
const WatchRowType* CWatchCtrlList::RowType(const TreeNode* node) {
    if (!node || node->cells.empty()) return nullptr;
    return std::any_cast<WatchRowType>(&node->cells[0].data);
}

// SetPlaceholder inserts its child without a row record, and the absence of that record is what
// identifies it here.
bool CWatchCtrlList::IsPlaceholder(const TreeNode* node) { return node->cells.empty() || !node->cells[0].data.has_value(); }

const Type* CWatchCtrlList::ResolveEntry(const Type* e) const {
    // A structure entry without members names the entry that has them.
    const CTypeIDTable* table = context_.info ? &context_.info->Types() : nullptr;
    // Eight steps at most, so that entries naming each other in a circle cannot hang the loop. An
    // entry that names itself, or whose base is not in the table, ends the search and is returned
    // as it stands. Without a table the entry comes back unchanged.
    for (int depth = 0; e && table && depth < 8; ++depth) {
        if (!((e->kind == 2 || e->kind == 3) && e->members.empty()) || e->base == e->id) break;
        const Type* next = table->Find(e->base);
        if (!next) break;
        e = next;
    }
    return e;
}

// Tells how a row opens: 0 not at all, 1 as an array, 2 as a structure or union with members, 3 as
// a pointer. Rows in error have a negative type id and give 0, and so do bit fields, which carry a
// `field`. The entry decides when there is one; otherwise the bare type id does. BuildChildren and
// OnItemExpanding rely on these numbers.
int CWatchCtrlList::AggregateKind(const WatchRowType& t) const {
    if (t.typeId < 0 || t.field) return 0;
    if (const Type* e = ResolveEntry(t.entry)) {
        if (e->kind == 1) return 1;
        if ((e->kind == 2 || e->kind == 3) && !e->members.empty()) return 2;
        if (IsPointerKind(e->kind)) return 3;
        if (e->kind == 0 && IsPointerId(e->base)) return 3;
        return 0;
    }
    return IsPointerId(t.typeId) ? 3 : 0;
}

void CWatchCtrlList::SetCell(TreeNode* row, int column, const std::string& text) {
    if (column < static_cast<int>(row->cells.size())) row->cells[static_cast<size_t>(column)].text = text;
}

// Searches the top level alone, so a child row gives -1. The index also addresses the stored watch
// texts, and it must be taken before the row is deleted.
int CWatchCtrlList::TopLevelIndex(const TreeNode* node) const {
    const auto& top = const_cast<controls::TreeListModel&>(model_).Root().children;
    for (size_t i = 0; i < top.size(); ++i)
        if (top[i].get() == node) return static_cast<int>(i);
    return -1;
}

// Leaves the row collapsed with one blank child, which makes it openable without reading the
// target for its contents. OnItemExpanding replaces the blank child with real ones through
// BuildChildren.
void CWatchCtrlList::SetPlaceholder(TreeNode* row) {
    model_.DeleteChildren(row);
    row->expanded = false;
    model_.InsertItem(std::string(), row);
}

void CWatchCtrlList::ShowError(TreeNode* row, const std::string& text) {
    SetCell(row, kValue, text);
    SetCell(row, kAddress, std::string());
    SetCell(row, kSpace, std::string());
    // The expression stays, so that the row is read again at the next refresh.
    const WatchRowType* old = RowType(row);
    // Built as a new record because `old` points into the cell that is overwritten below. The type
    // id of -1 makes AggregateKind return 0 and lets the next successful evaluation count as a
    // change of type.
    WatchRowType t;
    t.typeId = -1;
    if (old) t.expression = old->expression, t.format = old->format;
    row->cells[0].data = t;
    model_.DeleteChildren(row);
    row->expanded = false;
}

// Evaluates the expression into the row's cells and its record, and leaves the children to the
// caller, which must settle them according to AggregateKind. The expression and format are stored
// before evaluating so that ShowError can carry them over. `out` may be null and is written on
// success alone.
bool CWatchCtrlList::ShowExpression(TreeNode* row, const std::string& expression, DisplayFormat format, uint64_t* out) {
    WatchRowType t;
    t.expression = expression;
    t.format = format;
    row->cells[0].data = t;
    if (Trim(expression).empty() || !eval_.EvaluateExpression(expression)) {
        ShowError(row, eval_.ErrorText());
        return false;
    }
    const ExprValue& r = eval_.Result();
    const CTypeIDTable* table = context_.info ? &context_.info->Types() : nullptr;
    t.entry = r.type.entry;
    t.field = r.type.field;
    t.bit = r.type.bit;
    t.space = r.space;
    t.address = r.address;
    t.typeId = r.type.id;
    // The id falls back step by step: the result's own, the base type's, the entry's, and finally
    // 0. A negative id is what marks a row in error, so a successful row needs another one.
    if (t.typeId < 0 && r.type.entry) t.typeId = BaseTypeId(r.type, table);
    if (t.typeId < 0) t.typeId = r.type.entry ? r.type.entry->id : 0;

    std::string value;
    if (r.status == 1) {
        value = kAggregateText;
    } else if (r.status == 2) {
        const bool pointer = IsPointerType(r.type, table);
        const int id = pointer ? t.typeId : BaseTypeId(r.type, table);
        uint64_t v = r.value;
        int size = 0;
        if (pointer)
            size = table ? table->m_pointerSize : 2;
        else if (table)
            size = static_cast<int>(table->BasicSize(static_cast<uint16_t>(id)));
        // A three-byte floating number is kept in the upper three bytes of its word.
        if (id == 28) v >>= 8;
        // Spreads the value low byte first, so 0x1234 becomes 0x34, 0x12. ShowBasicValue assembles
        // its return value in the same order.
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
        // A pointer ignores the chosen display format and is shown in hexadecimal, because
        // BuildChildren scans this cell's text with "0x%x" to learn where the pointer leads.
        const DisplayFormat f =
            pointer ? WF_LONG_HEX : ChooseDisplayFormat(format, id, false, context_.displayHexValue);
        value = FormatValueBytes(f, bytes, size, id, context_.crossToolVendor);
    } else {
        value = "Internal error: InvalidValue";
    }
    SetCell(row, kValue, value);

    // A bit field passes -1 instead of its type id, which keeps AddressText from adding a bit
    // number: the field's position comes from its mask, and WriteValueText expects a plain address
    // for it.
    SetCell(row, kAddress, AddressText(r.address, t.field ? -1 : t.typeId, t.bit));
    SetCell(row, kSpace, r.space < 0 || r.address < 0 ? std::string() : r.space ? "Rom" : "Ram");
    row->cells[0].data = t;
    if (out) *out = r.value;
    return true;
}

// Produces the text that GetRowAddress and WriteValueText later parse, so the three must agree on
// its forms. A negative address gives an empty text, which in turn makes the value not editable.
std::string CWatchCtrlList::AddressText(int address, int typeId, int bit) const {
    if (address < 0) return {};
    const uint16_t a = static_cast<uint16_t>(address);
    // A bit shows its byte address and its number within the byte. Bit 11 appears as ".3", and an
    // unknown bit (negative) as ".0".
    if (typeId == 2) return plat::StrPrintf("0x%04x.%d", a, (bit < 0 ? 0 : bit) % 8);
    // Packed constant data: the program word and which of its bytes.
    uint16_t word = 0;
    if (context_.info && context_.info->HasBankMap() && (a & 0x8000) && context_.info->BankTranslate(a, word))
        return plat::StrPrintf("0x%04x", word) + ((a & 1) ? "(high byte)" : "(low byte)");
    return plat::StrPrintf("0x%04x", a);
}

// Reverses AddressText. Scanning stops at the first character that is not a hexadecimal digit, so
// "0x0020.3" gives 0x0020 and a register's "(name)" is ignored. For packed constant data the
// program word is translated back to its low byte's address, and 1 is added for the high byte.
// Empty, unreadable or too large text gives no address.
std::optional<uint16_t> CWatchCtrlList::GetRowAddress(const TreeNode* row) const {
    if (!row || row->cells.size() <= kAddress) return std::nullopt;
    const std::string& text = row->cells[kAddress].text;
    unsigned value = 0;
    if (text.empty() || std::sscanf(text.c_str(), "%x", &value) != 1 || value > 0xFFFF) return std::nullopt;
    uint16_t a = static_cast<uint16_t>(value);
    const bool high = text.find("high byte") != std::string::npos;
    uint16_t back = 0;
    if ((high || text.find("low byte") != std::string::npos) && context_.info && context_.info->BankTranslateBack(a, back))
        a = static_cast<uint16_t>(back + (high ? 1 : 0));
    return a;
}

// Shows a value of a built-in type by reading memory directly, without the expression evaluator.
// The bytes are returned as one number. A refused format, or a running target while connected,
// gives 0 and clears the address.
uint64_t CWatchCtrlList::ShowBasicValue(TreeNode* row, const std::string& name, uint16_t address, int typeId, int bit,
                                        DisplayFormat format, bool programMemory, WatchTextKind kind, int index) {
    if (format == WF_INVALID || (IsTargetRunning() && host_.Connected())) {
        SetCell(row, kValue, kBadFormatText);
        SetCell(row, kAddress, std::string());
        return 0;
    }
    const CTypeIDTable* table = context_.info ? &context_.info->Types() : nullptr;
    int size = table ? static_cast<int>(table->BasicSize(static_cast<uint16_t>(typeId))) : 0;
    DisplayFormat chosen = ChooseDisplayFormat(format, typeId, false, context_.displayHexValue);
    uint8_t bytes[8] = {};
    bool read = true;
    // An element lies `index` sizes past the start: address 0x40, size 2 and index 3 give 0x46.
    // For a dereference and for an address-of, `address` is already the final one and the index is
    // not applied.
    uint16_t at = kind == WTK_DEREF || kind == WTK_ADDRESS_OF ? address : static_cast<uint16_t>(address + size * index);
    // A ROM pointer's form of a constant is read at its program address.
    const bool rom = programMemory || at >= 0x8000;
    const uint16_t from = at >= 0x8000 && context_.info ? context_.info->RomPointerToAddress(at) : at;
    // Refuses sizes outside 1 to 8 because `bytes` holds eight. It captures by reference and so
    // uses the `size` current at the time of the call.
    auto readAt = [&] {
        return size > 0 && size <= 8 &&
               (rom ? ReadRomConstantBytes(context_, bytes, from, size) : ReadVariableBytes(context_, bytes, from, size));
    };
    if (kind == WTK_DEREF) {
        if (rom ? IsValidRomAddress(context_, at) : IsValidRamAddress(context_, at)) read = readAt();
    } else if (kind == WTK_ADDRESS_OF) {
        // Nothing is read for an address-of: the value is the address itself, laid out low byte
        // first (0x1234 as 0x34, 0x12) in the width of a pointer. It is shown in hexadecimal
        // whatever format was asked for.
        size = table ? table->m_pointerSize : 2;
        bytes[0] = static_cast<uint8_t>(address);
        bytes[1] = static_cast<uint8_t>(address >> 8);
        chosen = WF_HEX;
    } else {
        read = readAt();
    }
    // Moves the wanted bit down to bit 0 and drops the rest: with byte 0x08 and bit 3 the value
    // becomes 1.
    if (typeId == 2) bytes[0] = static_cast<uint8_t>((bytes[0] >> ((bit < 0 ? 0 : bit) % 8)) & 1);
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    SetCell(row, kValue, read ? FormatValueBytes(chosen, bytes, size, typeId, context_.crossToolVendor) : "?");
    SetCell(row, kAddress, AddressText(at, typeId, bit));
    // Children built for another type must go before StoreRowType runs, since that would refresh
    // them with their old expressions. The comparison also has to come first because StoreRowType
    // overwrites the record `old` points to.
    const WatchRowType* old = RowType(row);
    if (old && old->typeId != typeId) {
        model_.DeleteChildren(row);
        row->expanded = false;
    }
    WatchRowType t;
    t.typeId = typeId;
    t.bit = bit;
    t.expression = name;
    t.space = rom ? 1 : 0;
    t.address = at;
    t.format = format;
    // A pointer opens into the value it points at.
    StoreRowType(row, t);
    return value;
}

// Shows a register as one byte of type id 8 in data memory, with its name after the address, as in
// "0x0005(name)". If the read fails the value is "?", yet the row counts as evaluated and the
// result is still true. A byte has nothing to open, so children left from an earlier meaning are
// removed.
bool CWatchCtrlList::ShowRegister(TreeNode* row, const std::string& name, uint16_t address, DisplayFormat format,
                                  uint64_t* out) {
    WatchRowType t;
    t.expression = name;
    t.format = format;
    t.typeId = 8;
    t.space = 0;
    t.address = address;
    uint8_t byte[8] = {};
    if (!ReadVariableBytes(context_, byte, address, 1)) {
        SetCell(row, kValue, "?");
    } else {
        const DisplayFormat f = ChooseDisplayFormat(format, 8, true, context_.displayHexValue);
        SetCell(row, kValue, FormatValueBytes(f, byte, 1, 8, context_.crossToolVendor));
    }
    SetCell(row, kAddress, plat::StrPrintf("0x%04x", address) + "(" + name + ")");
    SetCell(row, kSpace, "Ram");
    row->cells[0].data = t;
    model_.DeleteChildren(row);
    row->expanded = false;
    if (out) *out = byte[0];
    return true;
}

// An index equal to the number of rows appends a new row; anything beyond that fails. `value` may
// be null. On success the children are settled according to the type found.
bool CWatchCtrlList::EvaluateRow(int index, const std::string& text, uint64_t* value) {
    auto& top = model_.Root().children;
    if (index < 0 || index > static_cast<int>(top.size())) return false;
    TreeNode* row = nullptr;
    bool changed = false;
    if (index == static_cast<int>(top.size())) {
        row = model_.InsertItem(text, nullptr);
        changed = true;
    } else {
        row = top[static_cast<size_t>(index)].get();
        if (row->cells[0].text != text) {
            model_.DeleteChildren(row);
            row->expanded = false;
            changed = true;
        }
    }
    std::string name = text;
    const DisplayFormat format = SplitFormatSuffix(name);
    if (!host_.InDebugMode() || !host_.Connected() || IsTargetRunning()) {
        // Dropping the record first means that ShowError finds no old expression or format to
        // keep. The name cell still has the full text, from which the row can be evaluated again.
        row->cells[0].data.reset();
        ShowError(row, "Error: symbol \"" + name + "\" not found");
        return false;
    }
    const WatchRowType* old = RowType(row);
    // Must be taken before ShowExpression replaces the record. The value -2 stands for "no earlier
    // type" and differs from the -1 of a row in error.
    const int oldType = old && !changed ? old->typeId : -2;
    // An unknown suffix leaves the comma in the text, which the evaluator rejects.
    const std::string expression = format == WF_INVALID ? text : name;
    if (!ShowExpression(row, expression, format, value)) {
        uint16_t address = 0;
        // The register names are a second choice, tried when the evaluator did not know the
        // symbol. A variable with the same name as a register therefore wins, and other errors
        // keep their message.
        if (eval_.SymbolNotFound() && allowRegisterNames && host_.RegisterAddress(name, address))
            return ShowRegister(row, name, address, format, value);
        return false;
    }
    const WatchRowType* t = RowType(row);
    // ChildrenAllowed gives a derived list the last word: the RAM monitor's list keeps a row
    // closed until the flag for that row is set.
    if (AggregateKind(*t) == 0 || !ChildrenAllowed(index)) {
        model_.DeleteChildren(row);
        row->expanded = false;
    } else if (changed || row->children.empty()) {
        SetPlaceholder(row);
    } else {
        SettleChildren(row, t->typeId != oldType);
    }
    return true;
}

// Brings the children in line after the row itself was evaluated. With a new type the old children
// are useless and are built again; with the same type an open row has its children refreshed in
// place, which keeps deeper rows open.
void CWatchCtrlList::SettleChildren(TreeNode* row, bool typeChanged) {
    if (typeChanged) {
        // Read first, because SetPlaceholder collapses the row. BuildChildren does not touch the
        // expanded state, so it is restored afterwards, provided there are children to show.
        const bool open = row->expanded;
        SetPlaceholder(row);
        if (open) {
            BuildChildren(row);
            row->expanded = !row->children.empty();
        }
    } else if (row->expanded && !row->children.empty()) {
        RefreshChildren(row);
    } else if (!row->expanded) {
        // A collapsed row is read again only when it opens.
        SetPlaceholder(row);
    }
}

void CWatchCtrlList::StoreRowType(TreeNode* row, const WatchRowType& t) {
    row->cells[0].data = t;
    // The children: a collapsed row carries its placeholder, an open one is read again.
    if (AggregateKind(t) == 0) {
        model_.DeleteChildren(row);
        row->expanded = false;
    } else if (row->children.empty()) {
        SetPlaceholder(row);
    } else {
        SettleChildren(row, false);
    }
}

// Gives false when no callback is installed. The RAM monitor's list overrides this to change the
// row as well.
bool CWatchCtrlList::StoreRowText(int index, const std::string& text) { return storeText && storeText(index, text); }

// Tells whether a text needs parentheses before "[i]" or ".m" is appended. The arrow does not
// count, since it binds as tightly as those do: "s->v" gives false, while "a-b" and "*p" give
// true. A text starting with '&' gives false without a further look.
bool CWatchCtrlList::HasOperator(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '&') return false;
    static constexpr std::string_view kOperators = "~!%^&*+=-:<>/?|()[]";
    for (; i < text.size(); ++i) {
        if (kOperators.find(text[i]) == std::string_view::npos) continue;
        if (text[i] == '-' && i + 1 < text.size() && text[i + 1] == '>') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// Without the parentheses the index would bind to the wrong part: "*p" becomes "(*p)[0]", because
// "*p[0]" would index first. Index 10 appears as "[0xa]" with the hexadecimal format and as "[10]"
// with the others.
std::string CWatchCtrlList::FormatElementName(std::string_view name, int index, DisplayFormat format) {
    std::string s = HasOperator(name) ? "(" + std::string(name) + ")" : std::string(name);
    return s + (format == WF_HEX ? plat::StrPrintf("[0x%x]", index) : plat::StrPrintf("[%d]", index));
}

// Replaces all children of the row with new ones, each evaluated at once. `name` is what the child
// rows display, while `base` is what they evaluate, so an expression grows level by level, for
// example from "*p" to "(*p).m". The caller sets the expanded state.
void CWatchCtrlList::BuildChildren(TreeNode* row) {
    const WatchRowType* tp = RowType(row);
    if (!tp) return;
    const WatchRowType t = *tp;
    model_.DeleteChildren(row);
    const int kind = AggregateKind(t);
    std::string name = row->cells[0].text;
    // A top-level name may end in a format suffix typed by the user, which must not end up inside
    // the child names. The format itself reaches the children through the row's record.
    if (row->parent == &model_.Root()) SplitFormatSuffix(name);
    const std::string base = HasOperator(t.expression) ? "(" + t.expression + ")" : t.expression;
    const Type* entry = ResolveEntry(t.entry);
    const CTypeIDTable* table = context_.info ? &context_.info->Types() : nullptr;
    // `at`: where the child lies when the row knows it, for a child whose value cannot be read.
    auto add = [&](const std::string& childName, const std::string& expression, int at) {
        TreeNode* child = model_.InsertItem(childName, row);
        if (ShowExpression(child, expression, t.format, nullptr)) {
            if (AggregateKind(*RowType(child)) != 0) SetPlaceholder(child);
        } else {
            ShowUnreadable(child, at);
        }
    };
    if (kind == 2) {
        for (const Member& m : entry->members) {
            // Members of a kind 3 entry get offset 0, as they share one start address; those of
            // kind 2 are laid out one after the other. The sum is cut to 16 bits, and a row
            // without an address passes -1 on.
            const int offset = entry->kind == 2 && table ? static_cast<int>(table->MemberOffset(*entry, m)) : 0;
            add(m.name, base + "." + m.name, t.address < 0 ? -1 : (t.address + offset) & 0xFFFF);
        }
    } else if (kind == 1) {
        // `value` of an array entry is its element count and `base` its element type. With the
        // array at 0x20 and elements of 2 bytes, element 2 is noted at 0x24.
        const int size = table ? static_cast<int>(table->SizeOf(entry->base)) : 0;
        for (int i = 0; i < static_cast<int>(entry->value); ++i)
            add(FormatElementName(name, i, t.format), base + "[" + std::to_string(i) + "]",
                t.address < 0 ? -1 : (t.address + i * size) & 0xFFFF);
    } else if (kind == 3) {
        unsigned target = 0;
        // The target address comes from the text in the Value cell. A "?" there does not scan, and
        // the child is then added with an unknown address.
        const bool known = std::sscanf(row->cells[kValue].text.c_str(), "0x%x", &target) == 1;
        add(HasOperator(name) ? "*(" + name + ")" : "*" + name, "*" + base, known ? static_cast<int>(target & 0xFFFF) : -1);
    }
}

// Looks at the evaluator's last error text, so it must be called right after the failed
// ShowExpression for this child, before anything else is evaluated.
void CWatchCtrlList::ShowUnreadable(TreeNode* child, int address) {
    // A child at an address the target cannot give shows "?" there; other errors keep their text.
    if (address < 0 || eval_.ErrorText().find("unable to read value from ram or rom") == std::string::npos) return;
    SetCell(child, kValue, "?");
    SetCell(child, kAddress, plat::StrPrintf("0x%04x", static_cast<unsigned>(address)));
}

// A false result refuses the opening, which happens when the user declines to load a large array.
// Opening builds the children afresh from the target. Rows without a record pass through
// unchanged.
bool CWatchCtrlList::OnItemExpanding(TreeNode* node, bool expand) {
    const WatchRowType* t = RowType(node);
    if (!t) return true;
    const int kind = AggregateKind(*t);
    // A result of 1 from AggregateKind means that ResolveEntry found an entry, so it can be used
    // here without a null test.
    const bool large = kind == 1 && ResolveEntry(t->entry)->value > kLargeArray;
    if (!expand) {
        // A large array is read again when it opens.
        if (large) SetPlaceholder(node);
        return true;
    }
    if (kind == 0) return true;
    if (large && !host_.AskYesNo(kAskLargeArray)) return false;
    BuildChildren(node);
    return true;
}

// A null row stands for the whole list and refreshes the open top rows. Otherwise each child is
// evaluated again from its stored expression, and SettleChildren carries the refresh further down.
void CWatchCtrlList::RefreshChildren(TreeNode* row) {
    if (!row) {
        for (auto& top : model_.Root().children)
            if (top->expanded && !top->children.empty()) RefreshChildren(top.get());
        return;
    }
    for (auto& c : row->children) {
        TreeNode* child = c.get();
        const WatchRowType* old = RowType(child);
        if (!old) continue;
        const int oldType = old->typeId;
        const std::string expression = old->expression;
        const DisplayFormat format = old->format;
        // Saved before the evaluation, because ShowError clears the Address cell. The old address
        // then lets ShowUnreadable show "?" in its place. The type, expression and format are
        // copied above for the same reason: the record is about to be replaced.
        const std::optional<uint16_t> at = GetRowAddress(child);
        if (!ShowExpression(child, expression, format, nullptr)) {
            ShowUnreadable(child, at ? *at : -1);
            continue;
        }
        const WatchRowType* t = RowType(child);
        if (AggregateKind(*t) == 0) {
            model_.DeleteChildren(child);
            child->expanded = false;
        } else {
            SettleChildren(child, t->typeId != oldType);
        }
    }
}

// Has to run before the rows are refreshed; MarkChangedValues afterwards compares the texts with
// this copy.
void CWatchCtrlList::SavePreviousTexts() {
    ForEachNode(model_.Root(), [](TreeNode& n) {
        for (auto& cell : n.cells) cell.text2 = cell.text;
    });
}

void CWatchCtrlList::MarkChangedValues() {
    ForEachNode(model_.Root(), [](TreeNode& n) {
        // The -1 also removes the mark from cells that changed in an earlier round but not in this
        // one.
        for (auto& cell : n.cells) cell.textColor = cell.text != cell.text2 ? kChangedColour : -1;
    });
}

// Names and the records in cell 0 stay, so the rows can be evaluated again later.
void CWatchCtrlList::ClearValues() {
    for (auto& top : model_.Root().children) {
        SetCell(top.get(), kValue, std::string());
        SetCell(top.get(), kAddress, std::string());
        SetCell(top.get(), kSpace, std::string());
        model_.DeleteChildren(top.get());
        top->expanded = false;
    }
}

void CWatchCtrlList::DeleteAllRows() { model_.DeleteChildren(nullptr); }

// Row records hold pointers to type entries and members. This replaces them with records that keep
// the expression and format alone, and removes the children, whose records hold such pointers too.
void CWatchCtrlList::ForgetTypes() {
    for (auto& top : model_.Root().children) {
        model_.DeleteChildren(top.get());
        top->expanded = false;
        if (const WatchRowType* old = RowType(top.get())) {
            WatchRowType t;
            t.typeId = -1;
            t.expression = old->expression;
            t.format = old->format;
            top->cells[0].data = t;
        }
    }
}

// A null node is the blank line for a new watch, which takes a name. Names of child rows are
// derived from their parent and stay fixed. A value can be edited when the row shows a real one
// with an address; errors, "?", aggregates and texts starting with '&' leave nothing to write to.
bool CWatchCtrlList::IsCellEditable(const TreeNode* node, int column) {
    if (!node) return column == kName;
    if (column == kName) return node->parent == &model_.Root();
    if (column != kValue || node->cells.size() <= kSpace) return false;
    const std::string& name = node->cells[kName].text;
    const std::string& value = node->cells[kValue].text;
    if (name.empty() || Trim(name).starts_with('&')) return false;
    if (value.find("Error:") != std::string::npos || value.find('?') != std::string::npos ||
        value.find(kAggregateText) != std::string::npos)
        return false;
    return !node->cells[kAddress].text.empty();
}

bool CWatchCtrlList::OnEndEdit(TreeNode* node, int column, const std::string& text) {
    if (!node) {
        if (text.empty()) return false;
        // Taken before the row exists: EvaluateRow appends a row when the index equals the count.
        // The same index goes to the stored texts.
        const int index = static_cast<int>(model_.Root().children.size());
        StoreRowText(index, text);
        EvaluateRow(index, text);
        return false;
    }
    if (column == kValue) {
        const std::string old = node->cells[kValue].text;
        if (text == old) return false;
        const bool written = WriteValueText(node, text, old);
        host_.MarkProjectModified();
        return written;
    }
    if (column != kName) return false;
    const int index = TopLevelIndex(node);
    if (index < 0) return false;
    // Clearing the name deletes the watch. The index was taken beforehand, since the deleted node
    // can no longer be looked up.
    if (text.empty()) {
        model_.DeleteItem(node);
        if (removeText) removeText(index);
        return false;
    }
    if (text == node->cells[kName].text) return false;
    if (!node->cells[kName].text.empty()) {
        model_.DeleteChildren(node);
        node->expanded = false;
    }
    EvaluateRow(index, text);
    StoreRowText(index, text);
    node->expanded = false;
    host_.MarkProjectModified();
    return true;
}

std::vector<TreeNode*> CWatchCtrlList::SelectedTopRows() {
    std::vector<TreeNode*> selected, top;
    model_.CollectSelected(selected);
    // Taken before any row goes: a selected child goes with its row.
    for (TreeNode* node : selected)
        if (node->parent == &model_.Root()) top.push_back(node);
    return top;
}

void CWatchCtrlList::DeleteSelected() {
    for (TreeNode* node : SelectedTopRows()) {
        // Looked up anew for each row, because every deletion moves the later rows up. With rows 1
        // and 3 selected, the second one is at index 2 by the time it is removed.
        const int index = TopLevelIndex(node);
        if (index < 0) continue;
        if (removeText) removeText(index);
        model_.DeleteItem(node);
    }
}

bool CWatchCtrlList::DropText(const std::string& text) {
    // Lists without a line for new items, such as the variable panes, take no dropped text.
    if (!model_.newItemRow || text.empty()) return false;
    const int index = static_cast<int>(model_.Root().children.size());
    StoreRowText(index, text);
    EvaluateRow(index, text);
    return true;
}

// Stores the common display setting, 0 for decimal, 1 for hexadecimal and 2 for binary. Rows take
// it up when they are next evaluated. False means that the command is not one of these.
bool CWatchCtrlList::OnDisplayCommand(uint32_t command) {
    switch (command) {
    case kCmdHexDisplay: context_.displayHexValue = 1; break;
    case kCmdDecimalDisplay: context_.displayHexValue = 0; break;
    case kCmdBinaryDisplay: context_.displayHexValue = 2; break;
    default: return false;
    }
    return true;
}

// Parses the typed text, finds out the type to write, and sends the bytes to data memory. Input
// that cannot be parsed or written puts `oldValue` back into the cell.
bool CWatchCtrlList::WriteValueText(TreeNode* row, const std::string& text, const std::string& oldValue) {
    if (IsTargetRunning() || !host_.Connected() || !context_.memory) return false;
    const std::string addressText = row->cells[kAddress].text;
    unsigned address = 0, bitNumber = 0;
    // The point separates a bit address from a plain one: "0x0020.3" gives address 0x20 and bit 3.
    const bool bitAddress = addressText.find('.') != std::string::npos;
    if (bitAddress ? std::sscanf(addressText.c_str(), "0x%x.%x", &address, &bitNumber) != 2
                   : std::sscanf(addressText.c_str(), "0x%x", &address) != 1)
        return false;
    const std::string typed = Trim(text);
    TypedValue value;
    if (typed.empty() || !ParseValueText(typed, value)) {
        SetCell(row, kValue, oldValue);
        return false;
    }
    const CTypeIDTable* table = context_.info ? &context_.info->Types() : nullptr;
    if (!table) return false;

    // What is written: the variable the name means at the stopped position, else what the row's
    // evaluation found.
    int typeId = -1, storage = 0;
    const Type* entry = nullptr;
    const Member* field = nullptr;
    const WatchRowType* t = RowType(row);
    if (row->parent == &model_.Root()) {
        std::string name = row->cells[kName].text;
        SplitFormatSuffix(name);
        uint16_t found = 0;
        int type = 0, bit = -1;
        if (FindVariableSymbol(context_, context_.pcSourcePath, Trim(name), context_.stoppedPc, found, type, storage,
                               &bit)) {
            typeId = type;
            entry = table->Find(static_cast<uint16_t>(type));
        }
    }
    // The second choice needs a row whose evaluation succeeded; the -1 of a row in error is turned
    // away here.
    if (typeId < 0 && t && t->typeId >= 0 && t->address >= 0) {
        typeId = t->typeId;
        entry = t->entry;
        field = t->field;
        storage = t->space;
    }
    if (typeId < 0) {
        SetCell(row, kValue, oldValue);
        return false;
    }
    // Constant data lies in program memory: a write to its address would land in data RAM.
    if (storage != 0 || row->cells[kSpace].text == "Rom") {
        SetCell(row, kValue, oldValue);
        return false;
    }
    ExprType type;
    type.id = typeId;
    type.entry = entry;
    type.field = field;
    // Reduces the type to a built-in id, which selects how the bits are made and written: through
    // the field for a bit field, through the base for an entry of kind 0, and otherwise the id
    // itself.
    const int basic = field ? BaseTypeId(type, table) : (entry && entry->kind == 0 ? entry->base : typeId);
    const bool floatType = basic == 15 || basic == 16 || basic == 28 || basic == 29;
    uint64_t bits = 0;
    if (value.floating && floatType) {
        const float f = static_cast<float>(value.real);
        uint32_t pattern = 0;
        std::memcpy(&pattern, &f, 4);
        // The three-byte form drops the lowest byte of the single-precision pattern, so 1.0 goes
        // from 0x3F800000 to 0x3F8000.
        if (basic == 28) pattern = (pattern >> 8) | ((pattern & 0x0F) != 0 ? 1u : 0u);
        bits = pattern;
    } else {
        // A fraction typed for an integer variable is cut toward zero: 2.7 gives 2 and -2.7 gives
        // -2.
        const int64_t integer = value.floating ? static_cast<int64_t>(std::trunc(value.real)) : value.integer;
        bits = static_cast<uint64_t>(integer);
    }

    TargetMemory& memory = *context_.memory;
    const uint16_t at = static_cast<uint16_t>(address);
    bool ok = true;
    if (basic == 2 && !field) {
        if (bits > 1) {
            SetCell(row, kValue, oldValue);
            return false;
        }
        uint8_t byte = 0;
        ReadVariableBytes(context_, &byte, at, 1);
        // Memory is written in whole bytes, so the other seven bits are put back as read. Setting
        // bit 3 in 0x41 gives 0x49.
        const uint8_t mask = static_cast<uint8_t>(1u << (bitNumber % 8));
        byte = static_cast<uint8_t>(bits ? byte | mask : byte & ~mask);
        ok = memory.WriteRamBlock(at, 1, &byte);
    } else if (field) {
        const uint64_t mask = field->mask;
        // Counts the bytes up to the highest bit of the mask. For 0x0FF0 that is bit 11, and 11 /
        // 8 + 1 gives 2 bytes. An empty mask gives 0 and ends the write below.
        const int bytes = mask ? (63 - std::countl_zero(mask)) / 8 + 1 : 0;
        uint8_t buffer[8] = {};
        if (bytes == 0 || !ReadVariableBytes(context_, buffer, at, bytes)) return false;
        uint64_t word = 0;
        for (int i = 0; i < bytes; ++i) word |= static_cast<uint64_t>(buffer[i]) << (8 * i);
        // Replaces the field's bits and keeps its neighbours. With mask 0x38 the value 5 is
        // shifted by 3 to 0x28, and a word of 0xC1 becomes 0xE9. Bits that do not fit the field
        // are cut off by the mask.
        word = (word & ~mask) | ((bits << shell::LowestSetBit64(mask)) & mask);
        for (int i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(word >> (8 * i));
        ok = memory.WriteRamBlock(at, bytes, buffer);
    } else {
        const uint32_t size = table->SizeOf(static_cast<uint16_t>(typeId));
        if (size == 0 || size > 8) {
            SetCell(row, kValue, oldValue);
            return false;
        }
        uint8_t buffer[8];
        // Low byte first, of which the first `size` bytes are written. A value too large for the
        // variable loses its upper bytes: 300 written to one byte stores 44.
        for (int i = 0; i < 8; ++i) buffer[i] = static_cast<uint8_t>(bits >> (8 * i));
        ok = memory.WriteRamBlock(at, static_cast<int>(size), buffer);
    }
    // The value shown next is the one the target holds.
    memory.MarkRamUnloaded();
    host_.PostRefresh(kPaneAll);
    return ok;
}

// ---------------------------------------------------------------- the variable panes

CVariableCtrlList::CVariableCtrlList(controls::TreeListModel& model, WatchContext& context, WatchListHost& host,
                                     bool localOnly)
    : CWatchCtrlList(model, context, host), localOnly_(localOnly) {
    // Rows of these panes come from the variable list in Refresh, so there is no blank line to
    // type a new one into.
    model.newItemRow = false;
}

bool CVariableCtrlList::IsCellEditable(const TreeNode* node, int column) {
    if (!node || column == kName) return false;
    return CWatchCtrlList::IsCellEditable(node, column);
}

// Leaves out variables at addresses below 3 and those that lie on a register. The row starts with
// its address and space; Refresh fills in the value through EvaluateRow afterwards.
bool CVariableCtrlList::AddVariableRow(const VariableEntry& variable) {
    if (variable.address < 3 || (context_.isRegister && context_.isRegister(variable.address))) return false;
    TreeNode* row = model_.InsertItem(variable.name, nullptr);
    SetCell(row, kAddress, plat::StrPrintf("0x%04x", variable.address));
    SetCell(row, kSpace, variable.kind ? "Rom" : "Ram");
    return true;
}

namespace {
// Ids in these two ranges are looked up in the type table by EvaluateRow and ShowTypedValue. The
// others are shown as built-in types by ShowBasicValue.
bool IsTableId(int id) { return (id >= 32 && id <= 240) || (id >= 256 && id <= 32767); }
} // namespace

// Depth first: a child's own address is preferred to those below it. EvaluateRow uses this for a
// row that shows no address itself.
std::optional<uint16_t> CVariableCtrlList::FirstDescendantAddress(const TreeNode* row) const {
    for (const auto& c : row->children) {
        if (std::optional<uint16_t> a = GetRowAddress(c.get())) return a;
        if (std::optional<uint16_t> a = FirstDescendantAddress(c.get())) return a;
    }
    return std::nullopt;
}

// A variable row is not evaluated as an expression but looked up as the variable its name means.
bool CVariableCtrlList::EvaluateRow(int index, const std::string& text, uint64_t* value) {
    auto& top = model_.Root().children;
    if (index < 0 || index > static_cast<int>(top.size())) return false;
    TreeNode* row =
        index == static_cast<int>(top.size()) ? model_.InsertItem(text, nullptr) : top[static_cast<size_t>(index)].get();
    std::string name = text;
    const DisplayFormat format = SplitFormatSuffix(name);
    std::string base = name;
    int element = 0;
    // Sets the form of the text and the element index for this row. ShowTypedValue reads both from
    // the members rather than from parameters, so this must run before it.
    textKind_ = ClassifyWatchText(context_, name, base, element);
    elementIndex_ = element;
    if (!host_.InDebugMode() || !host_.Connected() || IsTargetRunning() || context_.pcSourcePath.empty() ||
        !context_.info)
        return false;

    // Where the variable lies and what it is: the row's Address with the variable list's entry,
    // else the list's or the scope's; the scope at the stopped position has the last word.
    const VariableEntry* variable = nullptr;
    uint16_t listed = 0;
    const bool inList = context_.info->Variables().FindName(base, listed, &variable) && variable;
    uint16_t address = 0;
    int typeId = 0, bit = -1;
    bool rom = false;
    uint16_t found = 0;
    int foundType = 0, storage = 0, foundBit = -1;
    const bool scoped = FindVariableSymbol(context_, context_.pcSourcePath, base, context_.stoppedPc, found, foundType,
                                           storage, &foundBit);
    if (std::optional<uint16_t> shown = GetRowAddress(row)) {
        if (!inList) return false;
        address = *shown;
    } else if (inList) {
        address = FirstDescendantAddress(row).value_or(scoped ? found : variable->address);
    } else if (scoped) {
        address = found;
        typeId = foundType;
        rom = storage != 0;
    } else {
        return false;
    }
    if (inList) {
        typeId = variable->type;
        rom = variable->kind != 0;
        if (variable->type == 2) bit = variable->bit;
    }
    if (scoped) {
        address = found;
        typeId = foundType;
        if (foundType == 2 && foundBit >= 0) bit = foundBit;
    }
    SetCell(row, kSpace, rom ? "Rom" : "Ram");

    if (IsTableId(typeId) && textKind_ != WTK_ADDRESS_OF) {
        if (textKind_ == WTK_DEREF) return true;
        // Storing the row's type may change the expanded state, and a row that was closed before
        // the evaluation has to stay closed.
        const bool wasOpen = row->expanded;
        // Moves on to the chosen structure by whole sizes: index 2 with a size of 6 turns 0x40
        // into 0x4C.
        if (textKind_ == WTK_STRUCT_ELEMENT)
            if (const Type* e = context_.info->Types().Find(static_cast<uint16_t>(typeId)))
                address = static_cast<uint16_t>(address + elementIndex_ * context_.info->Types().SizeOf(e->id));
        ShowTypedValue(row, base, address, typeId, format, rom);
        if (!wasOpen) row->expanded = false;
        return true;
    }
    const uint64_t v = ShowBasicValue(row, base, address, typeId, bit, format, rom, textKind_, elementIndex_);
    if (value) *value = v;
    return true;
}

bool CVariableCtrlList::ShowTypedValue(TreeNode* row, const std::string& name, uint16_t address, int typeId,
                                       DisplayFormat format, bool programMemory) {
    const WatchRowType* old = RowType(row);
    // A row that now means another type loses its children first. The new id is stored at once, so
    // the row has a matching record even if a return below leaves the value unread.
    const bool typeChanged = !old || old->typeId != typeId;
    if (typeChanged) {
        model_.DeleteChildren(row);
        row->expanded = false;
        WatchRowType t;
        t.typeId = typeId;
        row->cells[0].data = t;
    }
    if (format == WF_INVALID || IsTargetRunning() || elementIndex_ == -1) {
        SetCell(row, kValue, kBadFormatText);
        SetCell(row, kAddress, std::string());
        return false;
    }
    CTypeIDTable& table = context_.info->Types();
    const Type* entry = table.Find(static_cast<uint16_t>(typeId));
    if (!entry) {
        host_.ShowMessage(plat::StrPrintf("Internal Error: data type: 0x%0x is not found!", static_cast<unsigned>(typeId)),
                          plat::MB_OK | plat::MB_ICONERROR);
        return false;
    }
    // For an array element the entry's base is the element type. A built-in element is handed over
    // with the array's start address, because ShowBasicValue adds the index itself; adding it here
    // too would count it twice. A table type is advanced here.
    if (textKind_ == WTK_ELEMENT) {
        const int elementId = entry->base;
        if (!IsTableId(elementId)) {
            ShowBasicValue(row, name, address, elementId, -1, format, programMemory, WTK_ELEMENT, elementIndex_);
            return true;
        }
        const Type* element = table.Find(static_cast<uint16_t>(elementId));
        if (!element) return false;
        address = static_cast<uint16_t>(address + elementIndex_ * table.SizeOf(element->id));
        entry = element;
    }
    SetCell(row, kAddress, plat::StrPrintf("0x%04x", address));
    std::string shown = kAggregateText;
    // Entries of these kinds show the address they hold, low byte first: 0x34, 0x12 gives
    // "0x1234". With one-byte pointers the upper half is left out.
    if (entry->kind == 4 || entry->kind == 7 || entry->kind == 8) {
        uint8_t bytes[2] = {};
        const int size = table.m_pointerSize == 1 ? 1 : 2;
        const bool read = programMemory ? ReadRomConstantBytes(context_, bytes, address, size)
                                        : ReadVariableBytes(context_, bytes, address, size);
        shown = read ? plat::StrPrintf("0x%04x", static_cast<unsigned>(bytes[0] | (size == 2 ? bytes[1] << 8 : 0))) : "?";
    }
    SetCell(row, kValue, shown);
    WatchRowType t;
    // Keeps the id of the whole variable although `entry` may describe one element. The comparison
    // at the start of this method uses the same id, so an unchanged row keeps its children at the
    // next refresh.
    t.typeId = typeId;
    t.entry = entry;
    t.expression = name;
    t.space = programMemory ? 1 : 0;
    t.address = address;
    t.format = format;
    StoreRowType(row, t);
    return true;
}

// Matches the rows with the variables visible at the stopped position, keeping those whose name is
// still there. A running target leaves the rows as they are; a missing connection or missing debug
// information removes them.
bool CVariableCtrlList::Refresh() {
    if (IsTargetRunning()) return false;
    if (!host_.InDebugMode() || !host_.Connected() || !context_.info) {
        DeleteAllRows();
        return false;
    }
    CDebugInfo& info = *context_.info;
    // The line of the stopped position: the line that starts there, else the last line of the
    // file that starts before it.
    const int file = info.FindFile(context_.pcSourcePath);
    if (file < 0) return false;
    std::string path;
    uint32_t line = 0;
    // A line found in another source file is of no use for this one, so it leads to the search
    // too. With lines starting at 0x10 and 0x18 and a stop at 0x1B, the search picks the line at
    // 0x18.
    if (!info.GetAddressLine(context_.stoppedPc, path, line) || info.FindFile(path) != file) {
        int best = -1;
        for (const DBGINFO_LINE& l : info.Lines())
            if (l.kind == 1 && l.file == file && l.address <= context_.stoppedPc && l.address > best) {
                best = l.address;
                line = l.line;
            }
        if (best < 0) return false;
    }
    info.FillVariables(context_.pcSourcePath, line);
    SavePreviousTexts();

    // Points into the list that FillVariables has just filled, so that list must not be filled
    // again while these pointers are in use.
    std::vector<const VariableEntry*> shown;
    for (const VariableEntry& v : info.Variables().Entries())
        if (!localOnly_ || v.fileScope == 0) shown.push_back(&v);
    auto& top = model_.Root().children;
    // Runs from the last row to the first, so that deleting one does not shift the rows still to
    // be looked at.
    for (size_t i = top.size(); i-- > 0;) {
        TreeNode* row = top[i].get();
        const std::string& name = row->cells[kName].text;
        auto it = std::find_if(shown.begin(), shown.end(), [&](const VariableEntry* v) { return v->name == name; });
        uint16_t found = 0;
        int type = 0, storage = 0;
        const bool placed = GetRowAddress(row) || FirstDescendantAddress(row) ||
                            FindVariableSymbol(context_, context_.pcSourcePath, name, context_.stoppedPc, found, type,
                                               storage);
        if (it == shown.end() || !placed) {
            model_.DeleteItem(row);
            continue;
        }
        // The same name in the new scope: the row stays, at the variable's address.
        if (GetRowAddress(row) != (*it)->address) SetCell(row, kAddress, plat::StrPrintf("0x%x", (*it)->address));
    }
    for (const VariableEntry* v : shown) {
        const bool present = std::any_of(top.begin(), top.end(),
                                         [&](const auto& row) { return row->cells[kName].text == v->name; });
        if (!present) AddVariableRow(*v);
    }
    model_.RenumberRows();
    // Comes after rows were removed and added, so each index belongs to its final row. The
    // colouring must follow, since it compares the new texts with those saved above.
    for (size_t i = 0; i < top.size(); ++i) EvaluateRow(static_cast<int>(i), top[i]->cells[kName].text);
    MarkChangedValues();
    return true;
}

// ---------------------------------------------------------------- the RAM monitor's list

bool CWatchCtrlListRM::IsCellEditable(const TreeNode* node, int column) {
    return column == kName && (!node || node->parent == &model_.Root());
}

bool CWatchCtrlListRM::IsTargetRunning() {
    // Here "running" means that values may not be read: false needs an open monitor and an
    // evaluator in a mode other than watch. The shared code tests this before it reads or writes,
    // so a closed monitor holds it off.
    return !(monitorOpen && monitorOpen() && eval_.Mode() != EvalMode_Watch);
}

// One flag for each top-level row, at the same index. An index without a flag means that the row
// may not open.
bool CWatchCtrlListRM::ChildrenAllowed(int index) const {
    return index >= 0 && index < static_cast<int>(flags_.size()) && flags_[static_cast<size_t>(index)];
}

void CWatchCtrlListRM::SetRowFlag(int index, bool on) {
    if (index >= 0 && index < static_cast<int>(flags_.size())) flags_[static_cast<size_t>(index)] = on;
}

void CWatchCtrlListRM::SetRowName(int index, const std::string& text) {
    auto& top = model_.Root().children;
    TreeNode* row = nullptr;
    if (index >= 0 && index < static_cast<int>(top.size()))
        row = top[static_cast<size_t>(index)].get();
    else if (index == static_cast<int>(top.size()))
        row = model_.InsertItem(text, nullptr);
    if (!row) return;
    // Follows the insertion, so the new row gets a flag as well. A renamed row has its flag
    // cleared, because permission to open belonged to the old text.
    flags_.resize(top.size(), 0);
    flags_[static_cast<size_t>(index)] = 0;
    SetCell(row, kName, text);
    for (int c : {kValue, kAddress, kSpace}) SetCell(row, c, std::string());
    row->cells[0].data.reset();
    model_.DeleteChildren(row);
    row->expanded = false;
}

// Puts a ready text into the Value cell and clears the address and space, which also makes
// GetRowAddress find nothing there.
void CWatchCtrlListRM::SetRowValueText(int index, const std::string& text) {
    auto& top = model_.Root().children;
    if (index < 0 || index >= static_cast<int>(top.size())) return;
    TreeNode* row = top[static_cast<size_t>(index)].get();
    SetCell(row, kValue, text);
    SetCell(row, kAddress, std::string());
    SetCell(row, kSpace, std::string());
}

bool CWatchCtrlListRM::StoreRowText(int index, const std::string& text) {
    // The row comes first, so it already exists under its new name when the callback runs. Unlike
    // in the base list, nothing is evaluated here.
    SetRowName(index, text);
    if (onTextChanged) onTextChanged(index, text);
    return true;
}

bool CWatchCtrlListRM::DropText(const std::string& text) {
    if (!model_.newItemRow || text.empty()) return false;
    return StoreRowText(static_cast<int>(model_.Root().children.size()), text);
}

void CWatchCtrlListRM::RemoveRow(TreeNode* node, int index) {
    // The flag goes together with its row; otherwise the flags of all later rows would apply to
    // the wrong ones. The callback runs last, with the index the row had.
    if (index < static_cast<int>(flags_.size())) flags_.erase(flags_.begin() + index);
    model_.DeleteItem(node);
    if (onRowRemoved) onRowRemoved(index);
}

bool CWatchCtrlListRM::OnEndEdit(TreeNode* node, int column, const std::string& text) {
    if (!node) {
        if (!text.empty()) StoreRowText(static_cast<int>(model_.Root().children.size()), text);
        return false;
    }
    // Columns other than the name keep the base behaviour. A changed name is stored and reported
    // but not evaluated.
    if (column != kName) return CWatchCtrlList::OnEndEdit(node, column, text);
    const int index = TopLevelIndex(node);
    if (index < 0) return false;
    if (text.empty()) {
        RemoveRow(node, index);
        return false;
    }
    if (text == node->cells[kName].text) return false;
    StoreRowText(index, text);
    host_.MarkProjectModified();
    return true;
}

void CWatchCtrlListRM::DeleteSelected() {
    // Goes through RemoveRow instead of deleting directly, so that flags and rows stay aligned and
    // the callback hears of each removal.
    for (TreeNode* node : SelectedTopRows()) {
        const int index = TopLevelIndex(node);
        if (index >= 0) RemoveRow(node, index);
    }
}

} // namespace debugger
