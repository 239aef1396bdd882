// The output pane: the read-only lines that the build tools, the IDE and the find-in-files search
// write, each coloured by its leading words and markers (errors red, warnings and notes blue), and
// the file, line and message a double click on a tool's message jumps to.
#pragma once

#include <QPlainTextEdit>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QMenu;

namespace shellapp {

// Line colours as colour references (0x00BBGGRR); normal is the view's text colour.
inline constexpr int32_t kOutputRed = 0x0000FF;
inline constexpr int32_t kOutputBlue = 0xFF0000;
inline constexpr int32_t kOutputNormal = -1;

// The colour of an output line, by the first rule that applies: "Warning(" or "warning:" at the
// start, blue; "Error(" or "error:" at the start, red (both without regard to case); a compiler's
// error marker anywhere, red; its warning or note markers, blue; else normal.
int32_t OutputLineColour(std::string_view line);

// Where an output line points: the file as the line writes it, the line number (from 1) and the
// message after the location (empty for the "file(line): text" form).
struct OutputLocation {
    std::string file;
    int line = 0;
    std::string message;
};
// The tools' message forms: "Error(code) file line : message" (and "Warning(...)"),
// "file:line[:col]: error: message" with the compilers' markers, "file(line): text", and
// "error: file line: message". False when the line names no file and line above 0.
bool ParseOutputLine(std::string_view line, OutputLocation* where);
// The same, with a relative file name taken against `baseDir` and quotes around it dropped.
bool ParseOutputLineIn(std::string_view line, const std::string& baseDir, OutputLocation* where);

class OutputPane : public QPlainTextEdit {
public:
    explicit OutputPane(QWidget* parent = nullptr);
    // Appends a line in its colour and moves to it.
    void AppendLine(const QString& text);
    // The last line written becomes the text (a first line when there is none), coloured anew.
    void ReplaceLastLine(const QString& text);
    QStringList Lines() const;
    void Clear();
    int32_t LineColour(int line) const;
    // The line a jump came from, shown marked; -1 clears the mark.
    void MarkLine(int line);
    int MarkedLine() const { return marked_; }
    // Called with the index of a double-clicked line, and by Go to Error/Tag with the cursor's line.
    std::function<void(int line)> onLineDoubleClicked;
    // The context menu's commands: Copy, Clear, Go to Error/Tag.
    void RunCommand(uint32_t id);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ColourBlock(int line, const QString& text);
    int marked_ = -1;
    // Until the first show the view's cursor and scroll bars do not follow the lines.
    bool shown_ = false;
};

} // namespace shellapp
