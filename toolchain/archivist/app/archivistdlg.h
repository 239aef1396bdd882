// The main dialog (dialog 102). The controls carry the ids of the dialog resource as their
// "controlId" property; the data and the actions live in DialogModel.
#pragma once

#include <QDialog>
#include <QString>

#include "archivist/dialogmodel.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace archivist {

inline constexpr int kIdcObjectFolder = 1000;
inline constexpr int kIdcBrowse = 1001;
inline constexpr int kIdcOpen = 1002;
inline constexpr int kIdcQuit = 1004;
inline constexpr int kIdcAbout = 1005;
inline constexpr int kIdcLibraryList = 1007;
inline constexpr int kIdcAdd = 1008;
inline constexpr int kIdcDirectoryList = 1009;
inline constexpr int kIdcExtract = 1010;
inline constexpr int kIdcDelete = 1011;
inline constexpr int kIdcInformationList = 1012;
inline constexpr int kIdcNew = 1013;
inline constexpr int kIdcRemoveDebug = 1014;
inline constexpr int kIdcLibraryName = 1018;
inline constexpr int kIdmAbout = 16;  // the About item of the dialog's menu

class CArchivistDlg : public QDialog {
public:
    explicit CArchivistDlg(DialogModel& model, QWidget* parent = nullptr);

    // What "Open" and "New" do once the file dialog has given a name.
    void OpenLibrary(const QString& path, bool asNew);
    // What "Browse" does once a folder has been picked.
    void ShowFolder(const QString& folder);
    // Brings every list and button up to date with the model.
    void Refresh();

    // The control with the dialog resource's id, or nullptr.
    QWidget* Control(int id) const;

private:
    void OnOpen(bool asNew);
    void OnBrowse();
    void OnAdd();
    void OnExtract();
    void OnDelete();
    void OnLibrarySelection();
    void OnProtection();
    void OnAbout();
    void AfterAction();
    void UpdateButtons();

    DialogModel& model_;
    QLabel* libraryName_;
    QLabel* objectFolder_;
    QListWidget* libraryList_;
    QListWidget* directoryList_;
    QListWidget* informationList_;
    QPushButton* add_;
    QPushButton* extract_;
    QPushButton* delete_;
    QCheckBox* removeDebug_;
};

} // namespace archivist
