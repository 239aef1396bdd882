// Picking a voice project's place: the folder tree (the file system's root at the top, each
// folder read from disk when it is opened) and the New Project and Open Project dialogs over it.
#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <string>

class QLineEdit;
class QPushButton;

namespace voicebench {

class CFolderBrowser : public QTreeWidget {
public:
    explicit CFolderBrowser(QWidget* parent = nullptr);
    // Fills the top level: the root folder `root` with its folders read, or, when it is empty,
    // the file system's root. False (with LastError) when it cannot.
    bool Init(const std::string& root = {}, bool showFiles = false);
    // Opens the tree down to the folder and selects it; false, selecting nothing, when the folder
    // is not under the tree or does not exist.
    bool SelectPath(const std::string& path);
    std::string GetItemPath(const QTreeWidgetItem* item) const;
    const std::string& LastError() const { return m_lastError; }

private:
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& path);
    bool MayHaveChildren(const std::string& folder) const;
    void ReadChildren(QTreeWidgetItem* item, const std::string& folder);
    static void AddPlaceholder(QTreeWidgetItem* item);

    bool m_showFiles = false;
    std::string m_root;
    std::string m_lastError;
};

class CNewProjectDlg : public QDialog {
public:
    // `folder`: where the tree starts (the current folder when empty).
    CNewProjectDlg(const std::string& folder, QWidget* parent);
    // The project folder that OK chose.
    std::string ProjectPath() const { return m_path; }

    QLineEdit* nameEdit = nullptr;
    QLineEdit* folderEdit = nullptr;
    CFolderBrowser* tree = nullptr;

    // OK: the name and the folder checked first.
    void accept() override;

private:
    std::string m_path;
};

class COpenProjectDlg : public QDialog {
public:
    // `project`: the current project file, whose folder the tree opens (the current folder when empty).
    COpenProjectDlg(const std::string& project, QWidget* parent);
    // The project file of the selected folder ("" when it holds none).
    std::string ProjectPath() const { return m_path; }

    QLineEdit* nameEdit = nullptr;
    CFolderBrowser* tree = nullptr;
    QPushButton* okButton = nullptr;

private:
    std::string m_path;
};

} // namespace voicebench
