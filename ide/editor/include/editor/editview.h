// The editing view without its window: typing and overwrite mode, Enter with auto-indent, Tab and
// Shift+Tab on the cursor and on blocks of lines, Backspace and Delete, cut and paste, undo and
// redo, the Replace command's set-up and text dropped by drag and drop. Every change goes through
// the buffer's undo-recording operations.
#pragma once

#include "editor/textview.h"

namespace editor {

// The replace dialog's values: read from "EDIT\Replace" and the selection when the Replace command
// begins, stored back when it ends.
struct ReplaceValues {
    bool scopeSelectionEnabled = true;
    CPoint current;
    CPoint blockBegin, blockEnd;
    bool matchCase = false;
    bool wholeWord = false;
    std::u16string findText;
    std::u16string replaceText;
    int scope = -1;  // 0 selection, 1 whole file
};

class CCrystalEditView : public CCrystalTextView {
public:
    CCrystalEditView() { ClearViewState(); }

    void ClearViewState() override;
    bool QueryEditable() const { return buffer_ && !buffer_->GetReadOnly(); }
    bool DeleteCurrentSelection();
    virtual void Paste();
    void Cut();
    void ReplaceSelection(const std::u16string& text);
    // A typed character; mouseButtonDown: a mouse button is held.
    virtual void OnChar(char16_t c, bool mouseButtonDown = false);
    void OnEditTab();
    void OnEditUntab();
    void OnEditDelete();
    void OnEditDeleteBack();
    void OnEditUndo();
    void OnEditRedo();

    bool OverwriteMode() const { return overwrite_; }
    void SetOverwriteMode(bool on) { overwrite_ = on; }
    bool KeepTabs() const { return keepTabs_; }
    void SetKeepTabs(bool on) { keepTabs_ = on; }
    bool AutoIndent() const { return autoIndent_; }
    void SetAutoIndent(bool on) { autoIndent_ = on; }
    void SetNoBackspaceAtLineStart(bool on) { noBackspaceAtLineStart_ = on; }

    // The Replace command: the dialog's values from "EDIT\Replace" and the selection; then, after
    // the dialog, the selection back and the values stored. False when the view is read-only.
    bool BeginReplace(ReplaceValues& dialog);
    void EndReplace(const ReplaceValues& dialog);
    bool SelectionTracked() const { return selectionSaved_; }

    // Drag and drop onto the view: the text at the client point; copy or move (Ctrl). False when
    // refused.
    bool CanDrop() const { return QueryEditable() && !DragDropDisabled(); }
    bool DropText(int x, int y, const std::u16string& text);
    int GetDragEffects() const override { return 3; }
    void OnDragSourceDone(int effect) override;

    // The menu texts of Undo and Redo ("&Undo Typing\tCtrl+Z" ...).
    std::string UndoMenuText() const;
    std::string RedoMenuText() const;

    bool OnCommand(uint32_t id) override;
    bool IsCommandEnabled(uint32_t id, bool* checked = nullptr) const override;

    void UpdateView(CTextBufferView* source, const CUpdateContext* context, uint32_t hints, int line) override;
    void OnEditOperation(int action, const std::u16string& text) override;

protected:
    void MoveCursorTo(CPoint pos);
    void DeleteRange(CPoint start, CPoint end, int action);
    // The block of whole lines of a selection over several lines: first and last line; the
    // selection is widened to them and the cursor put at its end.
    void WidenToBlock(int* first, int* last);

    bool overwrite_ = false;
    bool keepTabs_ = true;
    bool selectionSaved_ = false;
    CPoint savedSelStart_, savedSelEnd_;
    bool autoIndent_ = true;
    bool noBackspaceAtLineStart_ = false;
};

} // namespace editor
