/*
 * Builds the "name = value" text for a name in an editor line, or an empty string when there is
 * nothing to show. ValueTipsShown lets it through only with the project's option on and a
 * connected, stopped target. NameAt then cuts the expression out of the line, unless the caller
 * passes a selection, and a temporary watch list of one row evaluates it in the session's watch
 * context.
 */
#include "debuggerfeature/valuetip.h"

#include <cctype>

#include "chipinfo/chipinfo.h"
#include "debugger/watchexpr.h"
#include "debugger/watchrows.h"
#include "editor/textbuffer.h"
#include "platform/text.h"
#include "project/project.h"
#include "debuggerfeature/debugwindow.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

// The test against 128 keeps isalnum within its defined range and limits names to ASCII, so the
// casts to char in NameAt lose nothing.
bool IsNameChar(char16_t c) { return c == u'_' || (c < 128 && std::isalnum(static_cast<int>(c))); }

} // namespace

bool ValueTipsShown(const QObject* window) {
    const DebugWindow* frame = DebugWindow::Of(window);
    DebugSession* session = frame ? frame->Session() : nullptr;
    project::CQXIdeProject* p = frame ? frame->CurrentProject() : nullptr;
    if (!session || !p || !p->m_bDisplayVariableValue) return false;
    const debugger::CRunControl& run = session->Run();
    return run.m_bInDebugMode && run.monitor.connected && !run.monitor.running;
}

namespace {

// The name at a character of a line, with the names before it that it is a member of; empty off
// a name.
std::string NameAt(const std::u16string& chars, int character) {
    if (character < 0 || character >= static_cast<int>(chars.size()) || !IsNameChar(chars[static_cast<size_t>(character)]))
        return {};
    size_t first = static_cast<size_t>(character), last = first;
    while (first > 0 && IsNameChar(chars[first - 1])) --first;
    while (last < chars.size() && IsNameChar(chars[last])) ++last;
    std::string name;
    for (size_t i = first; i < last; ++i) name += static_cast<char>(chars[i]);
    // The characters of a number such as 0x1F pass IsNameChar too, but a number is not a name.
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return {};
    // A member after "." or "->" is shown with the expression it belongs to.
    while (first >= 1) {
        size_t op = first;
        if (chars[op - 1] == u'.')
            op -= 1;
        else if (op >= 2 && chars[op - 1] == u'>' && chars[op - 2] == u'-')
            op -= 2;
        else
            break;
        size_t start = op;
        while (start > 0 && IsNameChar(chars[start - 1])) --start;
        // An operator without a name right before it ends the walk: in "a[1].b" the tip is for "b"
        // alone.
        if (start == op) break;
        std::string owner;
        for (size_t i = start; i < op; ++i) owner += static_cast<char>(chars[i]);
        // With the character on c in "a.b->c", the first round gives "b->c" and the second
        // "a.b->c". On b the result is "a.b", since names after the character are not taken in.
        name = owner + (op + 1 == first ? "." : "->") + name;
        first = start;
    }
    return name;
}

} // namespace

std::string ValueTipText(const QObject* window, const editor::CCrystalTextBuffer& buffer, int line, int character,
                         std::u16string_view selected) {
    if (!ValueTipsShown(window)) return {};
    DebugSession* session = DebugWindow::Of(window)->Session();
    if (line < 0 || line >= buffer.GetLineCount()) return {};
    std::string name = selected.empty() ? NameAt(buffer.GetLineChars(line), character)
                                        : plat::Utf16ToUtf8(std::u16string(selected));
    if (name.empty()) return {};
    debugger::WatchContext context = session->Watches().Watch();
    controls::TreeListModel model;
    // ValueTipsShown has already checked the debug state, so these answers can be constants.
    // Questions are answered with no and refreshes are dropped, so that showing a tip does not
    // mark the project modified.
    struct Host : debugger::WatchListHost {
        const chipinfo::CChipInfo* chip = nullptr;
        bool InDebugMode() override { return true; }
        bool Connected() override { return true; }
        bool Running() override { return false; }
        // A name the debug information does not know may be one of the chip's registers.
        bool RegisterAddress(std::string_view name, uint16_t& address) override {
            if (!chip) return false;
            for (const chipinfo::ChipRegister& r : chip->m_listRegisters)
                if (plat::IEquals(r.name, name)) {
                    address = r.address;
                    return true;
                }
            return false;
        }
        bool AskYesNo(uint32_t) override { return false; }
        void PostRefresh(uint32_t) override {}
        void MarkProjectModified() override {}
        void ShowMessage(const std::string& text, uint32_t type) override { IdeMessageBox(nullptr, text, type); }
    } host;
    host.chip = &DebugWindow::Of(window)->Chip();
    debugger::CWatchCtrlList rows(model, context, host);
    rows.allowRegisterNames = true;
    rows.InitColumns();
    if (!rows.EvaluateRow(0, name)) return {};
    return name + " = " + model.Root().children[0]->cells[1].text;
}

} // namespace shellapp
