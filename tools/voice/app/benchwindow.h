// voicebench's windows: the main dialog (chip settings, sources, the free-space text, the project
// and build commands) and the sentence window docked at its left.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "voice/commandline.h"
#include "voice/project.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace voicebench {

class CSentenceDlg : public QDialog {
public:
    CSentenceDlg(voice::VoiceProject& project, QWidget* parent);
    void EnableButtons(bool on);
    void Refill();        // both grids from the sentences
    void ShowItems();     // the item grid for the current sentence
    int CurrentSentence() const { return m_sentence; }
    int CurrentItem() const { return m_item; }
    void ClickSentence(int row);
    void ClickItem(int row);

    QTableWidget* sentenceGrid = nullptr;
    QTableWidget* itemGrid = nullptr;
    QGroupBox* itemGroup = nullptr;
    std::vector<QPushButton*> buttons;  // +, -, I, X of sentences, then of items

protected:
    void reject() override {}
    void accept() override {}

private:
    void Renumber(QTableWidget* grid, int from);
    voice::VoiceProject& m_project;
    int m_sentence = -1;
    int m_item = -1;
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

    voice::VoiceProject& Project() { return *m_project; }
    CSentenceDlg* Sentences() { return m_sentences; }
    // Whether added sources go through the Source Setting dialog (off: its proposals are taken).
    bool askSettings = true;

    QComboBox* bodyBox = nullptr;
    QComboBox* flashBox = nullptr;
    QComboBox* freqBox = nullptr;
    QComboBox* encodeBox = nullptr;
    QLabel* freeText = nullptr;
    QTableWidget* sourceGrid = nullptr;
    std::vector<QPushButton*> sourceButtons;  // +, -, I, X
    QAction* saveAction = nullptr;
    QAction* buildAction = nullptr;
    QAction* downloadAction = nullptr;

private:
    void FillSourceGrid();
    void FillChipLists();
    void ChooseFiles(bool insert);
    void AskNewProject();
    void AskOpenProject();

    std::unique_ptr<voice::VoiceProject> m_project;
    voice::BenchCommandLine m_commandLine;
    CSentenceDlg* m_sentences = nullptr;
    bool m_started = false;
    bool m_filling = false;
    int m_sourceRow = -1;
};

} // namespace voicebench
