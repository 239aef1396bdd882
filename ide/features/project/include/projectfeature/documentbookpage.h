// The "Document" page of the project settings: the project's document book, a list of titled
// files kept with the project, edited row by row with the "Add / Change Book Item" dialog.
#pragma once

#include <QDialog>
#include <QWidget>

#include <list>
#include <string>

#include "project/project.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shellapp {

// A path as the document book stores it: "." for the project folder itself, else relative to
// it; the path unchanged when no relative form exists.
std::string MakeProjectRelativePath(const std::string& path, const std::string& projectFolder);

class CEditBookDlg : public QDialog {
public:
    CEditBookDlg(const std::string& title, const std::string& path, QWidget* parent);
    std::string Title() const;
    std::string Path() const;

private:
    void UpdateOk();
    QLineEdit *title_, *path_;
    QPushButton* ok_;
};

class CDocumentBookPage : public QWidget {
public:
    CDocumentBookPage(const std::string& projectFolder, QWidget* parent);
    void FillFromProject(const std::list<project::DOCUMENTBOOK>& book);
    std::list<project::DOCUMENTBOOK> SaveToProject() const;
    QTreeWidget* List() const { return list_; }

private:
    void NewItem();
    void DeleteItems();
    void Move(int by);
    void EditItem(QTreeWidgetItem* item);
    void SelectOnly(QTreeWidgetItem* item);

    std::string projectFolder_;
    QTreeWidget* list_;
};

} // namespace shellapp
