// voicebench's windows: the main dialog (chip settings, sources, the free-space text, the project
// and build commands) and the sentence window docked at its left.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listgrid.h"
#include "playbox.h"
#include "voice/commandline.h"
#include "voice/iointerface.h"
#include "voice/project.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QPushButton;
class QTableWidget;
class QToolBar;

namespace voicebench {

// The Param Setting dialog of a parameter item: rows of a value and a source's nickname.
class CParamItemSettingDlg : public QDialog {
public:
    CParamItemSettingDlg(const voice::VoiceSourceList& sources, QWidget* parent);
    void AddRow();
    int RowCount() const { return static_cast<int>(m_values.size()); }
    QScrollBar* scrollBar = nullptr;
    QWidget* rowArea = nullptr;

private:
    const voice::VoiceSourceList& m_sources;
    std::vector<QLineEdit*> m_values;
};

class CSentenceDlg : public QDialog {
public:
    CSentenceDlg(voice::VoiceProject& project, QWidget* parent);
    void EnableButtons(bool on);
    void Refill();        // the sentence grid from the sentences
    void ShowItems();     // the item grid for the current sentence
    // Source `number` was removed: the items follow the list, and the current sentence's items
    // are shown afresh with none of them current.
    void SourceRemoved(int number);
    int CurrentSentence() const { return sentenceGrid->GetCurRow(); }
    int CurrentItem() const { return itemGrid->GetCurRow(); }
    // A click in a grid's row (-1: outside the rows), as the mouse gives it.
    void ClickSentence(int row);
    void ClickItem(int row, int column = 0);
    // The play button: the play box for the current sentence.
    void OpenPlayBox();
    // Runs the play box (the window tests look into it before it runs).
    std::function<void(CPlayBoxDlg&)> runPlayBox;
    // Runs the Param Setting dialog.
    std::function<void(CParamItemSettingDlg&)> runParamSetting;

    CMyListControl* sentenceGrid = nullptr;
    CMyListControl* itemGrid = nullptr;
    QGroupBox* itemGroup = nullptr;
    std::vector<QPushButton*> buttons;  // +, -, I, X of sentences, then of items
    QPushButton* playButton = nullptr;

protected:
    void reject() override {}
    void accept() override {}

private:
    void Renumber(QTableWidget* grid, int from);
    void SentenceClicked();
    void ItemClicked(int row, int column);
    void StoreItem();
    voice::VoiceProject& m_project;
};

class CVoicebenchDlg : public QDialog {
public:
    // `toolDir` holds VMCUInfo.INI and the Encode, CompressTable and HEDFile folders.
    CVoicebenchDlg(std::string toolDir, const voice::BenchCommandLine& commandLine, QWidget* parent = nullptr);
    ~CVoicebenchDlg() override;
    // False when the start-up ended the program (its message was shown).
    bool Started() const { return m_started; }

    // The commands, as the menu, tool bar and buttons run them.
    bool NewProject(const std::string& folder);
    bool OpenProject(const std::string& file);
    bool Save();
    bool Build();
    void Download();
    // "+" and "I" with the files chosen; the row after the current one for "I".
    int AddSources(const std::vector<std::string>& paths, bool insert);
    bool DeleteSource();
    void ClearSources();
    void SelectBody(const QString& entry);
    void RefreshState();
    void RefreshFreeSpace();
    void ClickSource(int row);

    // The main window's left edge at half the screen, centred from top to bottom, the sentence
    // window directly to its left; from then on the sentence window follows the main window's
    // moves while its right edge touches the main window's left edge.
    void PlaceWindows();

    voice::VoiceProject& Project() { return *m_project; }
    CSentenceDlg* Sentences() { return m_sentences; }
    // Runs the New Project and Open Project dialogs (the window tests look into them).
    std::function<void(QDialog&)> runProjectDialog;
    // Whether added sources go through the Source Setting dialog (off: its proposals are taken).
    bool askSettings = true;

    QComboBox* bodyBox = nullptr;
    QComboBox* flashBox = nullptr;
    QComboBox* freqBox = nullptr;
    QComboBox* encodeBox = nullptr;
    QLabel* freeText = nullptr;
    CMyListControl* sourceGrid = nullptr;
    std::vector<QPushButton*> sourceButtons;  // +, -, I, X
    QToolBar* toolBar = nullptr;
    QAction* saveAction = nullptr;
    QAction* buildAction = nullptr;
    QAction* downloadAction = nullptr;  // the menu's
    QAction* downloadButton = nullptr;  // the tool bar's

protected:
    void moveEvent(QMoveEvent* e) override;

private:
    void FillSourceGrid();
    void FillChipLists();
    // The sentence window directly left of the main window's docking position, with its top.
    void DockSentences();
    // Shows the sentence window; the first time after a placement without it, docks it.
    void ShowSentences();
    void ChooseFiles(bool insert);
    void AskNewProject();
    void AskOpenProject();

    std::unique_ptr<voice::VoiceProject> m_project;
    voice::BenchCommandLine m_commandLine;
    CSentenceDlg* m_sentences = nullptr;
    bool m_started = false;
    voice::CIOInterface m_io;
    bool m_filling = false;
    bool m_placed = false;
    bool m_sidePending = false;  // placed while the sentence window was hidden: dock it when shown
    QPoint m_placedAt;  // where the main window was placed
    QPoint m_dock;  // the main window's left edge and top, as last placed
    QPoint m_last;  // the main window's last position
    int m_sourceRow = -1;
};

} // namespace voicebench
