// A source file shown in an MDI child of the main frame: the file in the editor's text view, its
// path, and the line that an output-pane message points at.
#pragma once

#include <string>

#include "editor/textbuffer.h"
#include "editorui/textviewwidget.h"
#include "shellapp/mainframe.h"

namespace shellapp {

class SourceView : public editorui::CTextViewWidget, public DebugViewCommands {
public:
    explicit SourceView(const std::string& path, QWidget* parent = nullptr);
    ~SourceView() override;
    const std::string& Path() const { return path_; }
    // Reads the file again; false when it cannot be read.
    bool Load();
    // Writes the text back when it was changed, in the editor's file encoding, through a temporary
    // file beside it; false when it could not be written (the buffer stays changed).
    bool Save();
    bool IsModified() const { return buffer_.IsModified(); }
    // Puts the cursor at the start of the line (1 the first) and selects it; nothing for a line
    // the file does not have.
    void GoToLine(int line);
    int CurrentLine() const { return View().GetCursorPos().y + 1; }
    // The selected text, or the word at the cursor; of a selection over several lines its first.
    std::string WordOrSelection() const;
    std::string SelectedText() const;
    editor::CCrystalTextBuffer& Buffer() { return buffer_; }
    // The editor settings that views take: tab size, tab mode, auto indent, font.
    void ApplyEditorSettings(int tabSize, bool keepTabs, bool autoIndent, const std::string& face, int points);

    // The frame's Edit commands while the view has the focus.
    bool IsEditCommandEnabled(uint32_t id) override { return IsCommandEnabled(id); }
    void OnEditCommand(uint32_t id) override { RunCommand(id); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateTitle();
    std::string path_;
    editor::CCrystalTextBuffer buffer_;
};

} // namespace shellapp
