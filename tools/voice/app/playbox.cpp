/*
 * Shows the items of one sentence and plays them without freezing the window. The owner fills in
 * the public pointers and the sentence number, calls Prepare, and then each press of Play starts a
 * worker thread that walks the sentence through a SoundOutput. The flag m_playing ties the two
 * threads together: it is set before the worker starts and cleared by a call queued back to the
 * dialog's thread. While it is set, every way of closing the dialog is refused, because the worker
 * still reads the sentence and the sources through plain pointers.
 */
#include "playbox.h"

#include <QAudioSink>
#include <QBuffer>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMediaDevices>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "listgrid.h"
#include "platform/fs.h"

namespace voicebench {

namespace {

class PcSoundOutput : public voice::SoundOutput {
public:
    explicit PcSoundOutput(QAudioDevice device) : m_device(std::move(device)) {}

    bool Play(const std::string& wavPath) override {
        const auto file = plat::ReadFileBytes(wavPath);
        if (!file) return false;
        const auto sound = voice::ParseWav(*file);
        if (!sound) return false;
        // ParseWav has already succeeded here, so an unplayable file is reported as false with or
        // without a device.
        if (m_device.isNull()) {
            // No sound device: the sound takes its time without being heard.
            QThread::msleep(sound->Milliseconds());
            return true;
        }
        QAudioFormat format;
        format.setSampleRate(int(sound->rate));
        format.setChannelCount(sound->channels);
        format.setSampleFormat(sound->bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        // The buffer reads from these bytes and the sink reads from the buffer. Declared in this
        // order, they are destroyed in reverse, so the sink goes first.
        QByteArray bytes(sound->samples.data(), qsizetype(sound->samples.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QAudioSink sink(m_device, format);
        QEventLoop loop;
        // Idle means that the sink has run out of data, which is the normal end of the sound;
        // Stopped covers a device that gave up.
        QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&](QAudio::State s) {
            if (s == QAudio::IdleState || s == QAudio::StoppedState) loop.quit();
        });
        // A device that stops taking samples does not hold the sentence forever.
        QTimer::singleShot(int(sound->Milliseconds()) + 2000, &loop, &QEventLoop::quit);
        sink.start(&buffer);
        if (sink.error() != QAudio::NoError) return false;
        // The worker runs a plain function with no event loop of its own, so this local one
        // delivers the sink's state changes and the timer.
        loop.exec();
        sink.stop();
        return true;
    }
    void Wait(uint32_t milliseconds) override { QThread::msleep(milliseconds); }

private:
    QAudioDevice m_device;
};

} // namespace

// The default device is looked up on each call, so a Play after the user has changed it uses the
// new one.
std::unique_ptr<voice::SoundOutput> MakeSoundOutput() {
    return std::make_unique<PcSoundOutput>(QMediaDevices::defaultAudioOutput());
}

CPlayBoxDlg::CPlayBoxDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Play Box");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Sentence Name :", this));
    nameText = new QLabel(this);
    nameRow->addWidget(nameText, 1);
    layout->addLayout(nameRow);
    layout->addWidget(new QLabel(" No.   Type          Data                  Param", this));
    listing = new QListWidget(this);
    listing->setSelectionMode(QAbstractItemView::NoSelection);
    listing->setMinimumSize(420, 150);
    layout->addWidget(listing);
    auto* bottom = new QHBoxLayout;
    auto* mode = new QGroupBox("Play Mode", this);
    auto* m = new QVBoxLayout(mode);
    simulation = new QRadioButton("Simulaton (Windows)", mode);
    emulation = new QRadioButton("Emulation (QX-ICE)", mode);
    m->addWidget(simulation);
    m->addWidget(emulation);
    bottom->addWidget(mode);
    playButton = new QPushButton("Play", this);
    quitButton = new QPushButton("Quit", this);
    for (QPushButton* b : {playButton, quitButton}) {
        // Without this a focused button would take Enter as a click, and the key would not reach
        // keyPressEvent.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(playButton, &QPushButton::clicked, this, [this] { Play(); });
    connect(quitButton, &QPushButton::clicked, this, [this] { reject(); });
}

// A QThread must not be deleted while it runs, so this blocks until the sentence has ended. A
// queued call still waiting for the dialog is dropped with it.
CPlayBoxDlg::~CPlayBoxDlg() {
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

// Call this after the public fields are set and before Play, which does nothing without
// m_sentence. On false the box is left unchanged. The sentence is held by pointer, so the list
// must not change while the box is in use.
bool CPlayBoxDlg::Prepare() {
    if (!sentences || !sources || !itemGrid || !body || sentenceNumber < 0 || sentenceNumber >= sentences->Count())
        return false;
    m_sentence = sentences->At(sentenceNumber);
    nameText->setText(QString::fromStdString(m_sentence->name));
    listing->clear();
    // Grid column 0 is skipped; columns 1 to 3 supply the Type, Data and Param texts.
    for (int r = 0; r < itemGrid->rowCount(); ++r)
        listing->addItem(QString::fromStdString(voice::PlayListingLine(r, itemGrid->GetCellText(r, 1), itemGrid->GetCellText(r, 2),
                                                                       itemGrid->GetCellText(r, 3))));
    simulation->setChecked(true);
    return true;
}

void CPlayBoxDlg::EnableControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{playButton, quitButton, simulation, emulation}) w->setEnabled(on);
}

void CPlayBoxDlg::Play() {
    if (m_playing.load() || !m_sentence) return;
    m_playing = 1;
    // The previous worker queues its finishing call just before it returns, so it may still be
    // winding down when the next Play arrives. Waiting makes the delete valid.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    EnableControls(false);
    std::shared_ptr<voice::SoundOutput> out;
    // The output is created here on the dialog's thread. In emulation mode it stays null, and the
    // worker goes straight to the finishing call.
    if (simulation->isChecked() && output) out = output();
    m_worker = QThread::create([this, out] {
        if (out) voice::PlaySentence(*m_sentence, *sources, *out);
        // Widgets may be touched only from the dialog's thread, so the worker queues this instead
        // of calling it directly.
        QMetaObject::invokeMethod(
            this,
            [this] {
                EnableControls(true);
                m_playing = 0;
            },
            Qt::QueuedConnection);
    });
    m_worker->start();
}

// Reached from Quit and from Escape; both are ignored during play.
void CPlayBoxDlg::reject() {
    if (!m_playing.load()) QDialog::reject();
}

void CPlayBoxDlg::accept() {
    if (!m_playing.load()) QDialog::accept();
}

// The title bar's close button arrives here, and ignoring the event keeps the dialog open.
void CPlayBoxDlg::closeEvent(QCloseEvent* e) {
    if (m_playing.load()) e->ignore();
    else QDialog::closeEvent(e);
}

// Enter closes the box as accepted, or does nothing while a sentence plays.
void CPlayBoxDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace voicebench
