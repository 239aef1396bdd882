// voiceload's windows: the progress dialog of one transfer, the main dialog with its Download and
// Upload buttons, and the file programmer.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <string_view>

#include "voice/transfer.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShowEvent;

namespace voiceload {

// Runs the phases of the job (a .PND file's program ROM, then the voice ROM's transfer) and shows
// what the engine and the programmer modules tell; its exit code follows the result (0 success,
// 1 failure, 2 cancelled).
class CProgressDlg : public QDialog {
public:
    CProgressDlg(voice::TransferEngine& engine, const voice::TransferJob& job, int direction, QWidget* parent = nullptr);
    ~CProgressDlg() override;
    int ExitCode() const { return m_exitCode; }
    // While a phase runs, its worker still reaches the dialog, or the next phase is yet to start.
    bool Busy() const { return m_busy || m_working || m_startQueued; }
    // Starts the first phase (when the dialog opens).
    void Start();

    QLineEdit* status = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* button = nullptr;

protected:
    void reject() override;
    void showEvent(QShowEvent* e) override;

private:
    void Take(const voice::TransferReport& r);
    // The programmer modules' status message 0x4C8 (texts and progress of a writer job).
    void TakeStatus(uint32_t code, std::string_view bytes);
    void UpdateButton();
    void StartNextPhase();
    uint32_t m_channel = 0;
    voice::TransferPhases m_phases;
    bool m_programPhase = false;  // the phase running is the program ROM's
    bool m_working = false;       // its worker has not yet said Done
    bool m_startQueued = false;
    // The erase spinner of a writer download: armed until the first real progress position.
    bool m_spinner = false;
    int m_ticks = 0;
    voice::TransferEngine& m_engine;
    voice::TransferJob m_job;
    int m_direction;
    bool m_busy = false;
    bool m_started = false;
    int m_exitCode = 0;
};

class CVoiceloadDlg : public QDialog {
public:
    CVoiceloadDlg(voice::TransferEngine& engine, voice::TransferJob& job, QWidget* parent = nullptr);
    // Shows the file's path and size, or empties both (false) when it cannot be opened.
    bool ShowFile(const std::string& path);
    int ExitCode() const { return m_exitCode; }
    // Runs a progress dialog (the window tests look into it).
    std::function<void(CProgressDlg&)> runProgress;

    QLineEdit* bodyEdit = nullptr;
    QLineEdit* pathEdit = nullptr;
    QLineEdit* sizeEdit = nullptr;
    QCheckBox* verifyBox = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* uploadButton = nullptr;
    QAction* aboutAction = nullptr;

private:
    void RunTransfer(int direction);
    voice::TransferEngine& m_engine;
    voice::TransferJob& m_job;
    int m_exitCode = 0;
};

// The file programmer: a .PND, .VOC or .DAT file, its range and verify, and Program.
class CFileProgrammerDlg : public QDialog {
public:
    CFileProgrammerDlg(voice::TransferEngine& engine, voice::TransferJob& job, QWidget* parent = nullptr);
    // Takes the file and sets the choices it allows.
    void SetFile(const std::string& path);
    void Program();
    int ExitCode() const { return m_exitCode; }
    std::function<void(CProgressDlg&)> runProgress;

    QLineEdit* pathEdit = nullptr;
    QRadioButton* prom = nullptr;
    QRadioButton* vrom = nullptr;
    QRadioButton* both = nullptr;
    QCheckBox* verifyBox = nullptr;
    QPushButton* programButton = nullptr;
    QAction* aboutAction = nullptr;

private:
    voice::TransferEngine& m_engine;
    voice::TransferJob& m_job;
    std::string m_path;
    int m_exitCode = 0;
};

} // namespace voiceload
