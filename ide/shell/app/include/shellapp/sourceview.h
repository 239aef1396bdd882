// A source file shown in an MDI child of the main frame: the file's text, its path, and the line
// that an output-pane message points at.
#pragma once

#include <QPlainTextEdit>

#include <string>

namespace shellapp {

class SourceView : public QPlainTextEdit {
public:
    explicit SourceView(const std::string& path, QWidget* parent = nullptr);
    const std::string& Path() const { return path_; }
    // Reads the file again; false when it cannot be read.
    bool Load();
    // Writes the text back when it was changed (a temporary beside the file, then renamed).
    bool Save();
    // Puts the cursor at the start of the line (1 the first) and selects it.
    void GoToLine(int line);
    int CurrentLine() const { return textCursor().blockNumber() + 1; }

private:
    std::string path_;
};

// The file and line an output-pane message names ("<file>(<line>)" or "<file>:<line>:"); false
// when the line names none. A relative name is taken against `baseDir`.
bool ParseMessageLocation(const std::string& line, const std::string& baseDir, std::string* file, int* lineNo);

} // namespace shellapp
