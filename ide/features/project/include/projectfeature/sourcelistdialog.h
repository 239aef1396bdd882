// The source and library list editors' window: a file browser whose "Add" hands the chosen files
// to the list below it, and the list with its OK, Delete, Move Up and Move Down buttons; entries
// are also reordered by dragging them.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "project/sourcelistedit.h"

class QFileDialog;
class QListWidget;

namespace shellapp {

// "Text|pattern|Text|pattern||" as the file dialog takes it: "Text (pattern)" lines.
QString QtFilter(const std::string& mfc);

class CEditProjectDialog : public QDialog {
public:
    // addFiles: what the browser's Add does with the chosen files (the editor's own checks).
    CEditProjectDialog(project::CFileListModel& list, std::function<void(const std::vector<std::string>&)> addFiles,
                       const QString& title, const QString& folder, const QString& filter, QWidget* parent = nullptr);

    QFileDialog* Browser() const { return browser_; }
    QListWidget* List() const { return list_; }
    // The browser's Add with these files.
    void AddFiles(const std::vector<std::string>& paths);
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();

private:
    void Show();

    project::CFileListModel& model_;
    std::function<void(const std::vector<std::string>&)> addFiles_;
    QFileDialog* browser_ = nullptr;
    QListWidget* list_ = nullptr;
    bool showing_ = false;
};

} // namespace shellapp
