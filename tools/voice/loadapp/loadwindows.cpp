/*
 * Qt dialogs that choose a voice or program file and carry its transfer to the end. The main
 * dialog and the file programmer write the choices into a job they share with their caller, then
 * open a progress dialog that works on its own copy. Showing that dialog starts the job's phases
 * on the engine. News comes back two ways, as reports from the engine's worker thread and as
 * status messages through a channel window, and both are handled on the dialog's thread. Together
 * they drive the busy flags that decide what the button and Escape do, and the exit code then
 * passes back to the dialog that opened it.
 */
#include "loadwindows.h"

#include "controls/drawnicon.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "channel_qt.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"

namespace voiceload {

namespace {
// Compared with the dwData tag of a WM_COPYDATA message, so it is not the number of the window
// message itself.
constexpr uint32_t kProgrammerStatus = 0x4C8;

// The program's icon, on its dialogs and in the About box: a voice chip taking a download.
QIcon ProgramIcon() {
    return controls::DrawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(70, 70, 70));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        for (qreal x : {5.0, 8.0, 11.0})
            p.drawLine(QPointF(x, 14.5), QPointF(x, 15.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 160, 70));
        p.drawPolygon(QPolygonF({QPointF(6.5, 0.5), QPointF(9.5, 0.5), QPointF(9.5, 4), QPointF(12, 4),
                                 QPointF(8, 8.5), QPointF(4, 4), QPointF(6.5, 4)}));
    });
}

// An X11 window has no system menu of its own: the dialog's menu bar carries its About item.
QAction* AddAboutMenu(QDialog* dlg, QVBoxLayout* layout) {
    auto* bar = new QMenuBar(dlg);
    QMenu* menu = bar->addMenu("&voiceload");
    QAction* about = menu->addAction("About voiceload(&A)...");
    // The box lives on the stack and exec() blocks until it closes, so its children, made with it
    // as parent, go when the handler returns. Passing dlg as the context ends the connection with
    // the dialog.
    QObject::connect(about, &QAction::triggered, dlg, [dlg] {
        QDialog box(dlg);
        box.setObjectName("AboutVoiceload");
        box.setWindowTitle("About voiceload");
        auto* l = new QVBoxLayout(&box);
        if (!dlg->windowIcon().isNull()) {
            auto* icon = new QLabel(&box);
            icon->setPixmap(dlg->windowIcon().pixmap(32, 32));
            l->addWidget(icon);
        }
        l->addWidget(new QLabel("Voice Download Tool (voiceload)", &box));
        l->addWidget(new QLabel("Ver1.07 Build20100817", &box));
        auto* ok = new QPushButton("OK", &box);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        l->addWidget(ok, 0, Qt::AlignHCenter);
        box.exec();
    });
    layout->setMenuBar(bar);
    return about;
}
} // namespace

CProgressDlg::CProgressDlg(voice::TransferEngine& engine, const voice::TransferJob& job, int direction, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_job(job), m_direction(direction) {
    // Mode 2 is tested first, so a .PND job is titled as programming whatever its direction.
    setWindowTitle(job.mode == 2 ? "Programming..." : direction == 2 ? "Uploading..." : "Downloading...");
    setWindowIcon(ProgramIcon());
    // Without a close button the dialog is left by its button or by Escape, and both look at
    // Busy() first.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowSystemMenuHint &
                   ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    status = new QLineEdit(this);
    status->setReadOnly(true);
    status->setAlignment(Qt::AlignCenter);
    status->setMinimumWidth(300);
    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setValue(0);
    button = new QPushButton("OK", this);
    button->setDefault(true);
    layout->addWidget(status);
    layout->addWidget(progress);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    row->addStretch();
    layout->addLayout(row);
    // The button's meaning is settled at the click by Busy(), not by its label, so a click that
    // comes just after the job ended closes the dialog rather than cancelling.
    connect(button, &QPushButton::clicked, this, [this] {
        if (Busy()) m_engine.Cancel();
        else accept();
    });
    // burnseq's and burnstation's status messages come by the window channel, on this thread.
    new plat::ChannelQtBridge(this);
    // The channel window has to exist before Start(), which hands its number to the engine for the
    // programmer modules to report to. In a status message wParam carries the code and the data
    // its bytes.
    m_channel = plat::CreateChannelWindow("voiceload", "voiceload", [this](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message == plat::WM_COPYDATA && m.dwData() == kProgrammerStatus) TakeStatus(m.wParam, m.data);
        return 0;
    });
}

// The reporter given to the engine holds a pointer to this dialog, so the worker must be over
// before the members go. The channel window is given up after that, since a running writer job may
// still report to it.
CProgressDlg::~CProgressDlg() {
    m_engine.Wait();
    if (m_channel) plat::DestroyChannelWindow(m_channel);
}

// Texts, ranges and positions return early because they leave the busy state alone; Done and
// Failed go on to UpdateButton().
void CProgressDlg::TakeStatus(uint32_t code, std::string_view bytes) {
    const voice::ProgrammerStatus st = voice::ReadProgrammerStatus(code, bytes);
    switch (st.kind) {
    case voice::ProgrammerStatus::Text:
        if (m_engine.ShowText()) status->setText(QString::fromStdString(st.text));
        return;
    case voice::ProgrammerStatus::Range:
        // A range the bar cannot take leaves it as it is.
        if (st.first <= st.second) progress->setRange(st.first, st.second);
        return;
    case voice::ProgrammerStatus::Position:
        // While the wheel is armed, positions 0 and 100 count as polls of the erase. With
        // positions 0, 0, 100, 7 the first three turn the wheel, and the 7 switches to the data
        // text and disarms it. The bar takes the value in each case.
        if (m_spinner && st.first != 0 && st.first != 100) {
            status->setText(m_job.mode == 2 ? "Programming data ......" : "Downloading data ......");
            m_spinner = false;
        } else if (m_spinner) {
            // The writer erases before it takes data: the polls before the first position turn a
            // wheel so the wait shows.
            if (m_ticks == 0 || m_ticks == 30)
                status->setText(QString::fromStdString(plat::StrPrintf("Erasing data ......  %c", m_ticks == 0 ? '\\' : '/')));
            // The count runs from 0 to 61 and wraps, and the text is set only at 0 and 30. The
            // backslash therefore stands for 30 polls and the slash for 32.
            m_ticks = m_ticks == 61 ? 0 : m_ticks + 1;
        }
        progress->setValue(st.first);
        return;
    case voice::ProgrammerStatus::Done:
        // Other command types end without ending the phase. Even for type 4 the dialog stays busy
        // until the worker's own Done clears m_working.
        if (st.first == 4) m_busy = false;
        break;
    case voice::ProgrammerStatus::Failed:
        m_busy = false;
        // Dropping the pending phases keeps the voice ROM from being started after a failed
        // program ROM, even if the worker's result reads as success.
        m_phases = {};
        break;
    case voice::ProgrammerStatus::None: return;
    }
    UpdateButton();
}

void CProgressDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A dialog can be shown more than once, for example after being hidden; m_started keeps the
    // job from running twice.
    if (!m_started) Start();
}

void CProgressDlg::Start() {
    if (m_started) return;
    m_started = true;
    m_phases = voice::TransferPhases::Of(m_job);
    // Set before the first phase starts, so that the worker finds the window when it begins.
    m_engine.progressWindow = m_channel;
    StartNextPhase();
}

void CProgressDlg::StartNextPhase() {
    m_startQueued = false;
    // Both flags are read before the call below, which takes the phase it starts off the list.
    const bool voicePhase = !m_phases.programRom;
    m_programPhase = m_phases.programRom;
    // The worker waits until each report is shown, as a sent message would.
    if (voice::StartNextPhase(m_phases, m_engine, m_job, m_direction, [this](const voice::TransferReport& r) {
            QMetaObject::invokeMethod(this, [this, r] { Take(r); }, Qt::BlockingQueuedConnection);
        })) {
        // The worker is already running here, but its reports are carried out by this thread's
        // event loop, so none can clear these flags before they are set.
        m_busy = m_working = true;
        // Only a voice ROM download through the writer shows the erase wheel; the program ROM
        // phase, uploads and emulator jobs leave it off.
        m_spinner = voicePhase && m_job.writer == 1 && m_direction == 1;
        m_ticks = 0;
    }
    UpdateButton();
}

// Runs on the dialog's thread while the worker waits. Ended and Cancelled clear only m_busy;
// m_working holds the button until Done, because the worker may still have reports to deliver.
void CProgressDlg::Take(const voice::TransferReport& r) {
    switch (r.kind) {
    case voice::TransferReport::Text:
        if (m_engine.ShowText()) status->setText(QString::fromStdString(r.text));
        break;
    case voice::TransferReport::Progress: progress->setValue(r.value); break;
    case voice::TransferReport::Ended: m_busy = false; break;
    case voice::TransferReport::Cancelled:
        m_busy = false;
        m_exitCode = 2;
        break;
    // Turns the engine's nonzero-for-success into a process-style code: value 1 gives 0, value 0
    // gives 1.
    case voice::TransferReport::Result: m_exitCode = r.value ? 0 : 1; break;
    case voice::TransferReport::Done:
        // Not busy only once the worker is done with the dialog: OK may then close it at once.
        m_working = false;
        // The programmer said how the program ROM went before its command returned; the next phase
        // starts after the worker lets go, never from inside its report.
        if (m_programPhase) {
            // A program ROM job sends neither Ended nor Cancelled, so its Done has to clear the
            // flag.
            m_busy = false;
            // For a .PND job of range 2, a good program ROM leaves exit code 0 and the voice ROM
            // pending, so the second phase is queued. A failure leaves the code at 1 or the list
            // empty, and the run stops here.
            if (m_exitCode == 0 && (m_phases.programRom || m_phases.voiceRom)) {
                // Keeps Busy() true between the two phases; otherwise the button would offer OK
                // and Escape could close the dialog before the voice ROM starts.
                m_startQueued = true;
                // A zero timer fires after this call has returned and released the waiting worker.
                // If the dialog goes first, the timer is dropped with it.
                QTimer::singleShot(0, this, [this] { StartNextPhase(); });
            } else {
                m_phases = {};
            }
        }
        break;
    }
    UpdateButton();
}

void CProgressDlg::UpdateButton() {
    // Only a job of writer flag 0 may be cancelled; any other flag locks the button while it runs.
    const bool busy = Busy();
    // While busy, writer flag 0 gives an enabled "Cancel" and flag 1 a disabled "OK". When idle,
    // both give an enabled "OK".
    button->setText(busy && m_job.writer == 0 ? "Cancel" : "OK");
    button->setEnabled(!busy || m_job.writer == 0);
}

void CProgressDlg::reject() {
    // Escape is the button: a cancel while the transfer runs, a close after it.
    if (Busy()) {
        // Cancelling only asks the engine to stop; the dialog stays open until the worker has
        // reported its end.
        if (m_job.writer == 0) m_engine.Cancel();
        return;
    }
    // Not busy means that Done was taken, so the worker has no report left that needs this thread,
    // and waiting for it here cannot lock the two together.
    m_engine.Wait();
    QDialog::reject();
}

// The job is held by reference, so the file and verify choices made here are seen by the caller as
// well as by the next progress dialog.
CVoiceloadDlg::CVoiceloadDlg(voice::TransferEngine& engine, voice::TransferJob& job, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_job(job) {
    setWindowTitle("voiceload");
    setWindowIcon(ProgramIcon());
    auto* layout = new QVBoxLayout(this);
    aboutAction = AddAboutMenu(this, layout);
    auto* bodyGroup = new QGroupBox("Body", this);
    auto* b = new QVBoxLayout(bodyGroup);
    bodyEdit = new QLineEdit(QString::fromStdString(job.body), bodyGroup);
    bodyEdit->setReadOnly(true);
    b->addWidget(bodyEdit);
    auto* fileGroup = new QGroupBox("File", this);
    auto* f = new QFormLayout(fileGroup);
    auto* pathRow = new QHBoxLayout;
    pathEdit = new QLineEdit(fileGroup);
    pathEdit->setReadOnly(true);
    auto* open = new QPushButton("&Open", fileGroup);
    pathRow->addWidget(pathEdit);
    pathRow->addWidget(open);
    f->addRow("File Path", pathRow);
    auto* sizeRow = new QHBoxLayout;
    sizeEdit = new QLineEdit(fileGroup);
    sizeEdit->setReadOnly(true);
    sizeRow->addWidget(sizeEdit);
    sizeRow->addWidget(new QLabel("Bytes", fileGroup));
    f->addRow("File Size", sizeRow);
    verifyBox = new QCheckBox("Download with &Verify", this);
    downloadButton = new QPushButton("&Download", this);
    uploadButton = new QPushButton("&Upload", this);
    auto* exitButton = new QPushButton("&Exit", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(downloadButton);
    buttons->addWidget(uploadButton);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    layout->addWidget(bodyGroup);
    layout->addWidget(fileGroup);
    layout->addWidget(verifyBox);
    layout->addLayout(buttons);

    // Only a writer job offers the verify.
    if (job.writer != 1) job.verify = false;
    verifyBox->setChecked(job.verify);
    verifyBox->setVisible(job.writer == 1);
    // Called once the widgets exist, because it fills the edits and enables or disables both
    // transfer buttons.
    ShowFile(job.file);
    connect(verifyBox, &QCheckBox::toggled, this, [this](bool on) { m_job.verify = on; });
    connect(open, &QPushButton::clicked, this, [this] {
        // The writer takes .DAT images and the emulator .VOC files, so the filter follows the path
        // already chosen for the body.
        const QString filter = m_job.writer == 1 ? "VROM File (*.DAT)" : "VROM File (*.VOC)";
        const QString file = QFileDialog::getOpenFileName(this, "Open File", QString(), filter);
        if (file.isEmpty()) return;
        if (!ShowFile(file.toStdString()))
            plat::MessageBox(plat::StrPrintf("Cannot find or open '%s' failed !", file.toStdString().c_str()),
                             "voiceload Error");
    });
    connect(downloadButton, &QPushButton::clicked, this, [this] { RunTransfer(1); });
    connect(uploadButton, &QPushButton::clicked, this, [this] { RunTransfer(2); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The job's file is replaced only on success. On failure it keeps its old path, but the cleared
// edits and disabled buttons keep that path from being transferred from here. The error code
// overloads make a bad path return false instead of throwing.
bool CVoiceloadDlg::ShowFile(const std::string& path) {
    std::error_code ec;
    const bool readable = !path.empty() && std::filesystem::is_regular_file(path, ec) && QFileInfo(QString::fromStdString(path)).isReadable();
    const auto size = readable ? std::filesystem::file_size(path, ec) : 0;
    // The size query can still fail after the checks passed, for instance when the file is deleted
    // in between, so its error is tested too.
    if (!readable || ec) {
        pathEdit->clear();
        sizeEdit->clear();
        downloadButton->setEnabled(false);
        uploadButton->setEnabled(false);
        return false;
    }
    sizeEdit->setText(QString::number(qulonglong(size)));
    pathEdit->setText(QString::fromStdString(path));
    downloadButton->setEnabled(true);
    uploadButton->setEnabled(true);
    m_job.file = path;
    return true;
}

void CVoiceloadDlg::RunTransfer(int direction) {
    CProgressDlg d(m_engine, m_job, direction, this);
    // exec() shows the dialog and thereby starts the job. A hook used in its place has to show the
    // dialog or call Start() itself.
    if (runProgress) runProgress(d);
    else d.exec();
    m_exitCode = d.ExitCode();
}

CFileProgrammerDlg::CFileProgrammerDlg(voice::TransferEngine& engine, voice::TransferJob& job, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_job(job) {
    setWindowTitle("voiceload - File Programmer");
    setWindowIcon(ProgramIcon());
    auto* layout = new QVBoxLayout(this);
    aboutAction = AddAboutMenu(this, layout);
    auto* fileGroup = new QGroupBox("File", this);
    auto* f = new QHBoxLayout(fileGroup);
    pathEdit = new QLineEdit(fileGroup);
    pathEdit->setReadOnly(true);
    auto* open = new QPushButton("&Open", fileGroup);
    f->addWidget(pathEdit);
    f->addWidget(open);
    auto* row = new QHBoxLayout;
    auto* rangeGroup = new QGroupBox("Program Range", this);
    auto* r = new QHBoxLayout(rangeGroup);
    prom = new QRadioButton("&PROM", rangeGroup);
    vrom = new QRadioButton("&VROM", rangeGroup);
    both = new QRadioButton("P&ROM + VROM", rangeGroup);
    for (QRadioButton* b : {prom, vrom, both}) r->addWidget(b);
    auto* settingGroup = new QGroupBox("Setting", this);
    auto* g = new QHBoxLayout(settingGroup);
    verifyBox = new QCheckBox("Program with Veri&fy", settingGroup);
    g->addWidget(verifyBox);
    row->addWidget(rangeGroup);
    row->addWidget(settingGroup);
    programButton = new QPushButton("Pro&gram", this);
    programButton->setDefault(true);
    layout->addWidget(fileGroup);
    layout->addLayout(row);
    layout->addWidget(programButton, 0, Qt::AlignHCenter);
    // Begins with no file: the range choices, the verify box and the Program button stay disabled
    // until one is opened.
    SetFile({});
    connect(open, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Open File", QString(),
                                                          "PND File (*.PND);;VOC File (*.VOC);;DAT File (*.DAT)");
        // A cancelled choice leaves the earlier file and its settings as they were.
        if (file.isEmpty() || !QFileInfo(file).isFile()) return;
        if (QFileInfo(file).suffix().compare("VOC", Qt::CaseInsensitive) == 0)
            plat::MessageBox("Use Benchline to download firmware to QX-ICE\nbefore downloading voice data.", "voiceload Warning",
                             plat::MB_OK | plat::MB_ICONWARNING);
        SetFile(file.toStdString());
    });
    connect(programButton, &QPushButton::clicked, this, [this] { Program(); });
}

// Each call resets the choices. A .PND file allows all three ranges and starts with both, any
// other file allows the voice ROM alone, and verify is switched on again even if it was cleared
// for the file before.
void CFileProgrammerDlg::SetFile(const std::string& path) {
    m_path = path;
    const bool any = !path.empty();
    const bool pnd = any && plat::IEndsWith(path, ".PND");
    prom->setEnabled(pnd);
    both->setEnabled(pnd);
    for (QWidget* w : std::initializer_list<QWidget*>{vrom, verifyBox, programButton}) w->setEnabled(any);
    verifyBox->setChecked(any);
    // A checked button in an exclusive group cannot simply be unchecked, so exclusivity is lifted
    // while all three are cleared. Without this, an empty path would leave the last range marked.
    for (QRadioButton* b : {prom, vrom, both}) b->setAutoExclusive(false), b->setChecked(false), b->setAutoExclusive(true);
    if (any) (pnd ? both : vrom)->setChecked(true);
    pathEdit->setText(QString::fromStdString(path));
}

// Fills the job from the widgets and runs it as a download. The method is public, so the empty
// path is refused here as well as by the disabled button.
void CFileProgrammerDlg::Program() {
    if (m_path.empty()) return;
    const bool pnd = plat::IEndsWith(m_path, ".PND");
    m_job.file = m_path;
    // Mode 2 lets the range pick the phases, while mode 1 runs the voice ROM alone. A .PND file
    // with both ranges gives mode 2, writer 1, range 2; a .VOC file gives mode 1, writer 0, range
    // 1.
    m_job.mode = pnd ? 2 : 1;
    // Owner and connection are cleared so that values the caller's job came with do not carry over
    // into this run.
    m_job.owner = 0;
    m_job.connection = 0;
    m_job.verify = verifyBox->isChecked();
    // A .VOC file goes to the emulator; .PND and .DAT files go through the writer.
    m_job.writer = pnd || plat::IEndsWith(m_path, ".DAT") ? 1 : 0;
    m_job.range = prom->isChecked() ? 0 : vrom->isChecked() ? 1 : 2;
    CProgressDlg d(m_engine, m_job, 1, this);
    if (runProgress) runProgress(d);
    else d.exec();
    m_exitCode = d.ExitCode();
}

} // namespace voiceload
