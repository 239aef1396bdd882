// The rows of a watch list: one top-level row per watch text with its Name, Value, Address and
// Space cells, and child rows for the members of a structure, the elements of an array and the
// object a pointer points to. CWatchCtrlList fills a tree list's model from the evaluator; the
// variable lists of the Auto and Local panes follow the scope of the stopped target instead of
// texts. The widgets that show the rows live in the IDE's shell; this is their logic.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/treelistmodel.h"
#include "debugger/watchexpr.h"

namespace debugger {

// What a row knows beside its cells (the item data of its Name cell): the expression that
// computes it (a child's is built from its parent's), its type and where its value lies.
struct WatchRowType {
    int typeId = 0;
    const Type* entry = nullptr;
    const Member* field = nullptr;  // a bit-field member
    int bit = -1;                   // bit number of a bit variable or field
    std::string expression;
    int space = -1;  // 0 data RAM, nonzero program memory, -1 none
    int address = -1;
    DisplayFormat format = WF_AUTO;
};

// The frame around a watch list: the target's state, the chip's registers, the questions and
// the refresh that follows a write.
class WatchListHost {
public:
    virtual ~WatchListHost() = default;
    virtual bool InDebugMode() = 0;
    virtual bool Connected() = 0;
    virtual bool Running() = 0;
    // A register of the chip by its name (case ignored).
    virtual bool RegisterAddress(std::string_view name, uint16_t& address) = 0;
    // A yes/no question by string id; true for Yes.
    virtual bool AskYesNo(uint32_t id) = 0;
    // The pane-refresh message posted with a mask.
    virtual void PostRefresh(uint32_t mask) = 0;
    virtual void MarkProjectModified() = 0;
    // A message of the IDE with its message-box flags.
    virtual void ShowMessage(const std::string& text, uint32_t type) = 0;
};

// The texts of the lists (columns, questions, the display-mode menu).
std::string WatchText(uint32_t id);
inline constexpr uint32_t kAskLargeArray = 145;
inline constexpr uint32_t kCmdHexDisplay = 38083, kCmdDecimalDisplay = 38200, kCmdBinaryDisplay = 38201;
// More elements than this ask before an array opens, and are dropped when it closes.
inline constexpr uint32_t kLargeArray = 1000;
// A changed value's colour (red).
inline constexpr int64_t kChangedColour = 0xFF0000;

class CWatchCtrlList {
public:
    enum Column { kName = 0, kValue = 1, kAddress = 2, kSpace = 3 };

    CWatchCtrlList(controls::TreeListModel& model, WatchContext& context, WatchListHost& host);
    virtual ~CWatchCtrlList() = default;
    CWatchCtrlList(const CWatchCtrlList&) = delete;
    CWatchCtrlList& operator=(const CWatchCtrlList&) = delete;

    controls::TreeListModel& Model() { return model_; }
    WatchContext& Context() { return context_; }
    void InitColumns();

    // Evaluates top-level row `index` from its text; an index equal to the row count appends a
    // row. False for an error row and for an index past the end.
    virtual bool EvaluateRow(int index, const std::string& text, uint64_t* value = nullptr);
    // Stores a top-level row's text with the owner (the watch pane's list).
    virtual bool StoreRowText(int index, const std::string& text);
    virtual bool IsTargetRunning() { return host_.Running(); }

    // The tree list's questions: may a cell be edited, the end of an edit (true: the list shows
    // the text), may a row open or close.
    virtual bool IsCellEditable(const controls::TreeNode* node, int column);
    virtual bool OnEndEdit(controls::TreeNode* node, int column, const std::string& text);
    virtual bool OnItemExpanding(controls::TreeNode* node, bool expand);
    // The Delete key: the selected top-level rows go, with their texts.
    virtual void DeleteSelected();
    // Text dropped on the list: a new watch row. False when the list takes no new rows.
    virtual bool DropText(const std::string& text);

    // Writes a Value typed into a row to the target; false when nothing was written.
    bool WriteValueText(controls::TreeNode* row, const std::string& text, const std::string& oldValue);
    // The display mode of the project (0 decimal, 1 hexadecimal, 2 binary) from a menu command;
    // false for another command.
    bool OnDisplayCommand(uint32_t command);

    // Change colouring: every cell's text kept before a refresh, and the changed ones marked after.
    void SavePreviousTexts();
    void MarkChangedValues();
    void ClearValues();
    // Every top-level row removed.
    void DeleteAllRows();
    // The debug information the rows' types point into is about to go: every row forgets its
    // type and the opened rows close, until the next refresh reads them again.
    void ForgetTypes();
    // The children of an expanded row read again; null: every expanded top-level row.
    void RefreshChildren(controls::TreeNode* row);
    // Allows a name the evaluator does not know to be a register of the chip.
    bool allowRegisterNames = false;

    // The owner's list of texts.
    std::function<bool(int index, const std::string& text)> storeText;
    std::function<bool(int index)> removeText;

    CWatchEvaluator& Evaluator() { return eval_; }

    static bool HasOperator(std::string_view text);
    static std::string FormatElementName(std::string_view name, int index, DisplayFormat format);
    // The kind of a row that opens: 0 none, 1 array, 2 structure or union, 3 pointer.
    int AggregateKind(const WatchRowType& type) const;
    static const WatchRowType* RowType(const controls::TreeNode* node);
    const Type* ResolveEntry(const Type* entry) const;
    // The target address a row's Address cell shows; a packed constant's word form is turned back
    // into its byte address.
    std::optional<uint16_t> GetRowAddress(const controls::TreeNode* row) const;
    // The Address text of a value: its bit for a bit variable, the word form of a packed constant.
    std::string AddressText(int address, int typeId, int bit) const;

protected:
    // Whether top-level row `index` may carry child rows (the RAM monitor's list asks its page).
    virtual bool ChildrenAllowed(int) const { return true; }
    // Fills a row's cells from the evaluation of its expression; false for an error (the Value
    // then holds the error text).
    bool ShowExpression(controls::TreeNode* row, const std::string& expression, DisplayFormat format, uint64_t* out);
    void ShowError(controls::TreeNode* row, const std::string& text);
    bool ShowRegister(controls::TreeNode* row, const std::string& name, uint16_t address, DisplayFormat format,
                      uint64_t* out);
    // One placeholder child so that the row draws an expand box.
    void SetPlaceholder(controls::TreeNode* row);
    // A value of a basic type at a known address read and shown by the row's text kind (a
    // dereference, an address taken, an element `index` of the address); returns the value.
    uint64_t ShowBasicValue(controls::TreeNode* row, const std::string& name, uint16_t address, int typeId, int bit,
                            DisplayFormat format, bool programMemory, WatchTextKind kind, int index);
    static bool IsPlaceholder(const controls::TreeNode* node);
    void BuildChildren(controls::TreeNode* row);
    // A child row whose value the target cannot give: "?" at its address.
    void ShowUnreadable(controls::TreeNode* child, int address);
    // The row's aggregate state after its value changed: a collapsed one carries a placeholder,
    // an expanded one its children read again.
    void SettleChildren(controls::TreeNode* row, bool typeChanged);
    // A row's type kept with it, and its children settled by what the type opens into.
    void StoreRowType(controls::TreeNode* row, const WatchRowType& t);
    int TopLevelIndex(const controls::TreeNode* node) const;
    std::vector<controls::TreeNode*> SelectedTopRows();
    void SetCell(controls::TreeNode* row, int column, const std::string& text);

    controls::TreeListModel& model_;
    WatchContext& context_;
    WatchListHost& host_;
    CWatchEvaluator eval_;
};

// The list of the Auto and Local panes: the variables visible at the stopped position, by their C
// names; only Values can be edited.
class CVariableCtrlList : public CWatchCtrlList {
public:
    CVariableCtrlList(controls::TreeListModel& model, WatchContext& context, WatchListHost& host, bool localOnly);

    // The rows brought in line with the scope of the stopped position and read again; false
    // when the target runs (rows kept), is not in debug mode (rows removed) or the scope is unknown.
    bool Refresh();

    bool IsCellEditable(const controls::TreeNode* node, int column) override;
    bool EvaluateRow(int index, const std::string& text, uint64_t* value = nullptr) override;
    bool StoreRowText(int, const std::string&) override { return false; }
    bool OnEndEdit(controls::TreeNode* node, int column, const std::string& text) override {
        return node && column != kName && CWatchCtrlList::OnEndEdit(node, column, text);
    }
    void DeleteSelected() override {}
    bool DropText(const std::string&) override { return false; }

private:
    // A variable at an address below 3 or at a register is not shown.
    bool AddVariableRow(const VariableEntry& variable);
    // A variable of a structure, union, array or pointer type: its address and "{...}" or the
    // pointer it holds; false when nothing could be shown.
    bool ShowTypedValue(controls::TreeNode* row, const std::string& name, uint16_t address, int typeId,
                        DisplayFormat format, bool programMemory);
    // The address of the first descendant that shows one.
    std::optional<uint16_t> FirstDescendantAddress(const controls::TreeNode* row) const;
    bool localOnly_;
    WatchTextKind textKind_ = WTK_NAME;
    int elementIndex_ = 0;
};

// The RAM monitor's list of variables: names are typed, renamed, deleted and dropped as in a watch
// pane, but the texts belong to the monitor's page, Values cannot be edited, and rows are
// evaluated only while the monitor collects its ranges or runs.
class CWatchCtrlListRM : public CWatchCtrlList {
public:
    using CWatchCtrlList::CWatchCtrlList;

    bool IsCellEditable(const controls::TreeNode* node, int column) override;
    bool OnEndEdit(controls::TreeNode* node, int column, const std::string& text) override;
    bool StoreRowText(int index, const std::string& text) override;
    bool DropText(const std::string& text) override;
    bool IsTargetRunning() override;
    void DeleteSelected() override;

    // A row named (an index equal to the row count appends one): its flag cleared, its cells and
    // children emptied. The page's own text for a row's Value (its error texts).
    void SetRowName(int index, const std::string& text);
    void SetRowValueText(int index, const std::string& text);
    // The page's evaluation of a row's text allows its child rows.
    void SetRowFlag(int index, bool on);
    const std::vector<uint8_t>& Flags() const { return flags_; }

    // The page: whether the monitor's window is open, a row's text changed, a row went.
    std::function<bool()> monitorOpen;
    std::function<void(int index, const std::string& text)> onTextChanged;
    std::function<void(int index)> onRowRemoved;

protected:
    bool ChildrenAllowed(int index) const override;

private:
    void RemoveRow(controls::TreeNode* node, int index);
    std::vector<uint8_t> flags_;
};

} // namespace debugger
