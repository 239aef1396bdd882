// The play box: the items of one sentence, and its sources played one after another on the PC by
// a worker thread (the emulator mode plays nothing), with the dialog held open until it ends.
#pragma once

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

#include "voice/chipdesc.h"
#include "voice/playback.h"

class QListWidget;
class QLabel;
class QPushButton;
class QRadioButton;
class QThread;

namespace voicebench {

class CMyListControl;

// The PC's sound: WAV files through the default audio output, or, where there is none, a silent
// output that takes as long as the sound would.
std::unique_ptr<voice::SoundOutput> MakeSoundOutput();

class CPlayBoxDlg : public QDialog {
public:
    explicit CPlayBoxDlg(QWidget* parent);
    ~CPlayBoxDlg() override;

    int sentenceNumber = -1;
    const voice::SentenceList* sentences = nullptr;
    const voice::VoiceSourceList* sources = nullptr;
    const CMyListControl* itemGrid = nullptr;
    const voice::VoiceBody* body = nullptr;
    // Where the sound goes; the PC's by default.
    std::function<std::unique_ptr<voice::SoundOutput>()> output = MakeSoundOutput;

    // Takes the sentence and its listing; false when something is missing (the box does not open).
    bool Prepare();
    void Play();
    bool Playing() const { return m_playing.load() != 0; }

    QLabel* nameText = nullptr;
    QListWidget* listing = nullptr;
    QRadioButton* simulation = nullptr;
    QRadioButton* emulation = nullptr;
    QPushButton* playButton = nullptr;
    QPushButton* quitButton = nullptr;

protected:
    void reject() override;
    void accept() override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void EnableControls(bool on);
    std::atomic<int> m_playing{0};
    const voice::Sentence* m_sentence = nullptr;
    QThread* m_worker = nullptr;
};

} // namespace voicebench
