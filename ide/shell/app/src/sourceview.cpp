#include "shellapp/sourceview.h"

#include <QCloseEvent>

#include "build/buildhost.h"
#include "editor/textview.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/projecthost.h"
#include "project/syntaxcolour.h"

namespace shellapp {

namespace {

// The edit view of a source: its lines coloured in the language of the file's extension, the C
// dialect of the current project's tool chain.
class SourceEditView : public editor::CCrystalEditView {
public:
    explicit SourceEditView(const std::string& path) : language_(project::LanguageOfPath(path)) {}

    int ParseLineColors(int state, int line, std::vector<TextBlock>* runs) override {
        project::SyntaxContext context;
        if (project::CQXIdeProject* p = build::Host().CurrentProject()) context.vendor = p->m_nCrossToolVendor;
        std::vector<project::ColourBlock> blocks;
        int next = project::ParseSourceLine(language_, state, GetLineChars(line), line, context, runs ? &blocks : nullptr);
        if (runs)
            for (const project::ColourBlock& b : blocks) runs->push_back({b.pos, b.category});
        return next;
    }

private:
    project::SourceLanguage language_;
};

} // namespace

SourceView::SourceView(const std::string& path, QWidget* parent)
    : editorui::CTextViewWidget(std::make_unique<SourceEditView>(path), parent), path_(path) {
    View().editorColors = true;
    UpdateTitle();
}

SourceView::~SourceView() {
    // The frame may be going too: it hears nothing more from this view.
    onCursorMoved = nullptr;
    onTextFound = nullptr;
    SetBuffer(nullptr);
}

void SourceView::UpdateTitle() {
    std::string name = path_.substr(path_.rfind('/') + 1);
    setWindowTitle(QString::fromStdString(name + (buffer_.IsModified() ? " *" : "")));
}

bool SourceView::Load() {
    if (!buffer_.LoadFromFile(path_)) return false;
    SetBuffer(&buffer_);
    auto moved = onCursorMoved;
    onCursorMoved = [this, moved] {
        UpdateTitle();
        if (moved) moved();
    };
    UpdateTitle();
    return true;
}

bool SourceView::Save() {
    if (!buffer_.IsModified()) return true;
    bool ok = buffer_.SaveToFile(path_);
    UpdateTitle();
    viewport()->update();
    return ok;
}

void SourceView::GoToLine(int line) {
    if (line < 1 || line > buffer_.GetLineCount()) return;
    View().ShowLine(line - 1, true);
    View().SelectFoundText({0, line - 1}, buffer_.GetLineLength(line - 1));
    View().SetAnchor({0, line - 1});
    setFocus();
    viewport()->update();
    if (onCursorMoved) onCursorMoved();
}

std::string SourceView::SelectedText() const {
    editor::CPoint s, e;
    View().GetSelection(s, e);
    if (s == e) return {};
    return plat::Utf16ToUtf8(View().GetText(s, e));
}

std::string SourceView::WordOrSelection() const {
    editor::CPoint s, e;
    View().GetSelection(s, e);
    if (s == e) {
        editor::CPoint at = View().GetCursorPos();
        s = View().WordStartFrom(at);
        e = View().WordEndFrom(at);
    } else if (e.y > s.y) {
        // A selection over several lines proposes its first line.
        e = {View().GetLineLength(s.y), s.y};
    }
    std::string text = plat::Utf16ToUtf8(View().GetText(s, e));
    return std::string(plat::TrimView(text));
}

void SourceView::ApplyEditorSettings(int tabSize, bool keepTabs, bool autoIndent, const std::string& face, int points) {
    View().SetTabWidth(tabSize);
    View().SetKeepTabs(keepTabs);
    View().SetAutoIndent(autoIndent);
    SetViewFont(QString::fromStdString(face), points);
}

void SourceView::closeEvent(QCloseEvent* event) {
    if (buffer_.IsModified()) {
        std::string name = path_.substr(path_.rfind('/') + 1);
        int answer = project::IdeMessageBox("Save changes to " + name + "?", plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
        if (answer == plat::IDCANCEL || (answer == plat::IDYES && !buffer_.SaveToFile(path_))) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace shellapp
