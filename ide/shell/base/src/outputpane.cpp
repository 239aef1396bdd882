#include "shellapp/outputpane.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>

#include <cctype>

#include "platform/text.h"
#include "shellapp/commands.h"

namespace shellapp {

namespace {

constexpr auto npos = std::string_view::npos;

bool ContainsAny(std::string_view line, std::initializer_list<std::string_view> markers) {
    for (std::string_view m : markers)
        if (line.find(m) != npos) return true;
    return false;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The decimal value at the start of the text; reading stops at the first non-digit.
int LeadingNumber(std::string_view s) {
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        v = v * 10 + (c - '0');
        if (v > 100000000) break;
    }
    return v;
}

// "<file> <line>: message", the text after the tool's "Error(code) ". The file and line stand
// before the first ':' ("/dir/file.asm 12 : message"), or, when that ':' follows a drive letter,
// before the second ("C:\dir\file.asm 12: message").
bool ParseFileLineMessage(std::string_view text, OutputLocation* where) {
    size_t colon = text.find(':');
    if (colon == npos) return false;
    auto take = [where](std::string_view file, std::string_view body, std::string_view afterColon) {
        body = plat::TrimView(body);
        size_t blank = body.rfind(' ');
        if (blank == npos) return false;
        std::string_view number = plat::TrimView(body.substr(blank + 1));
        if (!AllDigits(number)) return false;
        where->line = LeadingNumber(number);
        where->file = std::string(file) + std::string(body.substr(0, blank));
        where->message = afterColon.size() > 1 ? std::string(afterColon.substr(1)) : std::string();
        return true;
    };
    std::string_view head = text.substr(0, colon), rest = text.substr(colon + 1);
    std::string_view trimmedHead = plat::TrimView(head);
    size_t blank = trimmedHead.rfind(' ');
    if (blank != npos && AllDigits(trimmedHead.substr(blank + 1))) return take("", head, rest);
    size_t second = rest.find(':');
    if (second == npos) return false;
    return take(std::string(plat::TrimView(head)) + ":", rest.substr(0, second), rest.substr(second + 1));
}

} // namespace

int32_t OutputLineColour(std::string_view line) {
    if (plat::IStartsWith(line, "Warning(") || plat::IStartsWith(line, "warning:")) return kOutputBlue;
    if (plat::IStartsWith(line, "Error(") || plat::IStartsWith(line, "error:")) return kOutputRed;
    if (ContainsAny(line, {": fatal error: ", ": internal compiler error:", ": error:"})) return kOutputRed;
    if (ContainsAny(line, {"sorry, unimplemented:", ": warning:", "anachronism:", ": note:", "debug:"})) return kOutputBlue;
    return kOutputNormal;
}

bool ParseOutputLine(std::string_view line, OutputLocation* where) {
    *where = {};
    bool ok = false;
    if (plat::IStartsWith(line, "Error(") || plat::IStartsWith(line, "Warning(")) {
        size_t close = line.find(") ");
        ok = close != npos && ParseFileLineMessage(line.substr(close + 2), where);
    } else if (plat::IStartsWith(line, "error:") || plat::IStartsWith(line, "warning:")) {
        size_t colon = line.find(':');
        ok = colon + 2 <= line.size() && ParseFileLineMessage(line.substr(colon + 2), where);
    } else {
        static constexpr std::string_view kMarkers[] = {": fatal error: ", ": internal compiler error:", ": error:",
                                                        ": warning:", ": note:"};
        size_t at = npos;
        std::string_view marker;
        for (std::string_view m : kMarkers)
            if ((at = line.find(m)) != npos) {
                marker = m;
                break;
            }
        if (at == npos) {
            // "file(line): text"
            size_t close = line.find("):");
            if (close == npos) return false;
            size_t open = line.rfind('(', close);
            if (open == npos || open + 1 == close) return false;
            where->line = LeadingNumber(line.substr(open + 1, close - open - 1));
            where->file = std::string(line.substr(0, open));
            ok = true;
        } else {
            std::string_view message = line.substr(at + marker.size());
            if (!message.empty() && message[0] == ' ') message.remove_prefix(1);
            where->message = std::string(message);
            std::string_view before = line.substr(0, at);
            if (before.empty()) return false;
            size_t colon = before.find(':', before.size() > 1 && before[1] == ':' ? 2 : 0);
            if (colon == npos) return false;
            where->file = std::string(before.substr(0, colon));
            where->line = LeadingNumber(before.substr(colon + 1));
            ok = true;
        }
    }
    return ok && where->line > 0;
}

bool ParseOutputLineIn(std::string_view line, const std::string& baseDir, OutputLocation* where) {
    if (!ParseOutputLine(line, where)) return false;
    std::string name(plat::TrimView(where->file));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return false;
    if (name[0] != '/' && !baseDir.empty()) name = baseDir + "/" + name;
    where->file = name;
    return true;
}

// ---------------------------------------------------------------- OutputPane

OutputPane::OutputPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFont("Monospace"));
}

namespace {

QTextCharFormat LineFormat(int32_t colour) {
    QTextCharFormat format;
    if (colour != kOutputNormal)
        format.setForeground(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    return format;
}

} // namespace

void OutputPane::ColourBlock(int line, const QString& text) {
    QTextBlock block = document()->findBlockByNumber(line);
    int32_t colour = OutputLineColour(text.toStdString());
    block.setUserState(colour);
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.setCharFormat(LineFormat(colour));
}

// A pane never shown yet takes its lines straight into the document, each in its colour, and
// leaves the view alone: moving the view's cursor and scrolling lay the text out, which loads
// fonts and glyphs for a window nobody sees (a silent command-line build). The document ends as
// the shown pane's does; the cursor goes to the end and the view scrolls there at the first show.
// The cursor that writes keeps to positions inside an edit block, where moving lays out nothing,
// and the layout's notices, on which the view measures the lines it would repaint and its scroll
// range, wait too: the first show measures the view anew.
void OutputPane::AppendLine(const QString& text) {
    if (shown_) {
        appendPlainText(text);
        ColourBlock(document()->blockCount() - 1, text);
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
        return;
    }
    QTextDocument* doc = document();
    int32_t colour = OutputLineColour(text.toStdString());
    const QSignalBlocker quiet(doc->documentLayout());
    QTextCursor c(doc);
    c.beginEditBlock();
    c.setPosition(doc->characterCount() - 1);
    // The new line starts in the format before it, as when the view's cursor at the end adds it.
    if (!doc->isEmpty()) c.insertBlock(c.blockFormat(), c.charFormat());
    c.insertText(text, LineFormat(colour));
    c.endEditBlock();
    doc->lastBlock().setUserState(colour);
}

void OutputPane::ReplaceLastLine(const QString& text) {
    if (document()->isEmpty()) {
        AppendLine(text);
        return;
    }
    if (!shown_) {
        QTextBlock last = document()->lastBlock();
        int32_t colour = OutputLineColour(text.toStdString());
        const QSignalBlocker quiet(document()->documentLayout());
        QTextCursor c(last);
        c.beginEditBlock();
        c.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        c.insertText(text, LineFormat(colour));
        c.endEditBlock();
        document()->lastBlock().setUserState(colour);
        return;
    }
    QTextCursor c(document()->lastBlock());
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(text);
    ColourBlock(document()->blockCount() - 1, text);
    moveCursor(QTextCursor::End);
}

void OutputPane::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    if (shown_) return;
    shown_ = true;
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
    // Down to the bottom, as a line added in view scrolls a view that shows the last line.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QStringList OutputPane::Lines() const {
    if (document()->isEmpty()) return {};
    return toPlainText().split('\n');
}

void OutputPane::Clear() {
    clear();
    marked_ = -1;
    setExtraSelections({});
}

int32_t OutputPane::LineColour(int line) const {
    QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.userState() : kOutputNormal;
}

void OutputPane::MarkLine(int line) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextBlock block = document()->findBlockByNumber(line);
    marked_ = block.isValid() ? line : -1;
    if (marked_ >= 0) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.format.setBackground(palette().color(QPalette::Highlight).lighter(170));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.push_back(mark);
    }
    setExtraSelections(marks);
}

void OutputPane::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (onLineDoubleClicked) onLineDoubleClicked(cursorForPosition(event->pos()).blockNumber());
}

void OutputPane::RunCommand(uint32_t id) {
    switch (id) {
    case cmd::kEditCopy: copy(); break;
    case cmd::kEditSelectAll: selectAll(); break;
    case cmd::kOutputClear: Clear(); break;
    case cmd::kOutputGoToError:
        if (onLineDoubleClicked) onLineDoubleClicked(textCursor().blockNumber());
        break;
    default: break;
    }
}

void OutputPane::contextMenuEvent(QContextMenuEvent* event) {
    if (!textCursor().hasSelection()) setTextCursor(cursorForPosition(event->pos()));
    QMenu menu(this);
    QAction* copyAction = menu.addAction("&Copy\tCtrl+C", this, [this] { RunCommand(cmd::kEditCopy); });
    copyAction->setEnabled(textCursor().hasSelection());
    menu.addSeparator();
    // The prompts show in the main window's status bar while the pointer rests on an item.
    menu.addAction("Clea&r", this, [this] { RunCommand(cmd::kOutputClear); })->setStatusTip("Clears the output window");
    menu.addSeparator();
    menu.addAction("&Go to Error/Tag", this, [this] { RunCommand(cmd::kOutputGoToError); })
        ->setStatusTip("Moves to the line containing the current error");
    menu.exec(event->globalPos());
}

} // namespace shellapp
