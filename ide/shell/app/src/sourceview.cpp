#include "shellapp/sourceview.h"

#include <QCloseEvent>

#include <cctype>

#include "editor/textview.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/projecthost.h"

namespace shellapp {

SourceView::SourceView(const std::string& path, QWidget* parent) : editorui::CTextViewWidget(parent), path_(path) {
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

namespace {

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The decimal value at the start of the text (reading stops at the first non-digit).
int LeadingNumber(std::string_view s) {
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        v = v * 10 + (c - '0');
        if (v > 100000000) break;
    }
    return v;
}

// "<file> <line>: message" after the tool's "Error(code) " (head is the text before the first ':').
bool ParseHeadAndRest(const std::string& head, std::string_view rest, std::string* file, int* lineNo) {
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view body = plat::TrimView(rest.substr(0, colon));
    size_t blank = body.rfind(' ');
    if (blank == std::string_view::npos) return false;
    std::string_view number = plat::TrimView(body.substr(blank + 1));
    if (!AllDigits(number)) return false;
    *lineNo = LeadingNumber(number);
    *file = head + ":" + std::string(body.substr(0, blank));
    return true;
}

bool ParseLocation(const std::string& line, std::string* file, int* lineNo) {
    if (plat::IStartsWith(line, "Error(") || plat::IStartsWith(line, "Warning(")) {
        size_t close = line.find(") ");
        if (close == std::string::npos) return false;
        std::string after = line.substr(close + 2);
        size_t colon = after.find(':');
        if (colon == std::string::npos) return false;
        // "Error(code) /dir/file.asm 12 : message": the head is the file and the line number.
        std::string head = after.substr(0, colon);
        std::string_view h = plat::TrimView(head);
        size_t blank = h.rfind(' ');
        if (blank != std::string_view::npos && AllDigits(h.substr(blank + 1))) {
            *file = std::string(h.substr(0, blank));
            *lineNo = LeadingNumber(h.substr(blank + 1));
            return *lineNo > 0;
        }
        // A head that is a drive letter: "Error(code) C:\dir\file.asm 12: message".
        std::string_view rest = std::string_view(after).substr(colon + 1);
        if (ParseHeadAndRest(head, rest, file, lineNo)) return *lineNo > 0;
        return false;
    }
    if (!plat::IStartsWith(line, "error:") && !plat::IStartsWith(line, "warning:")) {
        static const char* const kMarkers[] = {": fatal error: ", ": internal compiler error:", ": error:", ": warning:",
                                               ": note:"};
        size_t at = std::string::npos;
        for (const char* m : kMarkers)
            if ((at = line.find(m)) != std::string::npos) break;
        if (at == std::string::npos) {
            size_t close = line.find("):");
            if (close == std::string::npos) return false;
            size_t open = line.rfind('(', close);
            if (open == std::string::npos) return false;
            *lineNo = LeadingNumber(std::string_view(line).substr(open + 1, close - open - 1));
            *file = line.substr(0, open);
            return *lineNo > 0;
        }
        std::string_view before = std::string_view(line).substr(0, at);
        if (before.empty()) return false;
        size_t from = before.size() > 1 && before[1] == ':' ? 2 : 0;
        size_t colon = before.find(':', from);
        if (colon == std::string_view::npos) return false;
        *file = std::string(before.substr(0, colon));
        *lineNo = LeadingNumber(before.substr(colon + 1));
        return *lineNo > 0;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon + 2 > line.size()) return false;
    std::string after = line.substr(colon + 2);
    size_t second = after.find(':');
    if (second == std::string::npos) return false;
    std::string head(plat::TrimView(after.substr(0, second)));
    return ParseHeadAndRest(head, std::string_view(after).substr(second + 1), file, lineNo) && *lineNo > 0;
}

} // namespace

bool ParseMessageLocation(const std::string& line, const std::string& baseDir, std::string* file, int* lineNo) {
    std::string name;
    int n = 0;
    if (!ParseLocation(line, &name, &n)) return false;
    name = std::string(plat::TrimView(name));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return false;
    if (name[0] != '/' && !baseDir.empty()) name = baseDir + "/" + name;
    *file = name;
    *lineNo = n;
    return true;
}

} // namespace shellapp
