/*
 * Draws the viewer's frameless window and passes what the user does on to a SheetViewer, which
 * holds the path, the report and whether printing is allowed. Browse, a drop and the command line
 * set the viewer's path and then call LoadAndShow, which loads the file and lets Refresh copy the
 * viewer's state into the controls. A timer asks the viewer once a second about changes, and Print
 * gives the viewer's parameters to the callback that starts the printer. As the window has no
 * system frame, it supplies its own title, buttons and dragging.
 */
#include "fusesheetdlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QShortcut>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace fusesheet {

namespace {

const QColor kPane(245, 250, 253);

QFont FixedFont(int points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    return f;
}

// Digits and the underscore belong to a word, so "Notes" and "Note_1" are not the word "Note".
bool WordChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// The program's icon: an option sheet, a page with lines of settings in the window's blue.
QIcon SheetIcon() {
    QIcon icon;
    for (int side : {16, 32}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // The drawing uses a grid of 16 units, which the 32 pixel icon doubles.
        const qreal u = side / 16.0;
        p.scale(u, u);
        p.setPen(QPen(QColor(42, 175, 239), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 0.5, 11, 15));
        p.setPen(QPen(QColor(30, 30, 30), 1));
        for (int y = 4; y <= 12; y += 4) {
            p.drawLine(QPointF(4.5, y + 0.5), QPointF(8.5, y + 0.5));
            p.fillRect(QRectF(10, y - 1, 2, 2), QColor(255, 0, 0));
        }
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

// The report pane: read-only, both scroll bars, the pane colour.
class CMyEdit : public QTextEdit {
public:
    explicit CMyEdit(QWidget* parent) : QTextEdit(parent) {
        setObjectName("report");
        setReadOnly(true);
        // Long lines scroll sideways instead of wrapping, which keeps the report's columns in
        // line.
        setLineWrapMode(QTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFont(FixedFont(12));
        QPalette p = palette();
        p.setColor(QPalette::Base, kPane);
        setPalette(p);
        // A file dropped on the pane then goes to the dialog, which loads it, instead of to the
        // text editor.
        setAcceptDrops(false);
    }

    // Every whole word "Note" up to the end of its line in red; a Note on a last line without a
    // line end stays black.
    void HighlightNotes() {
        // Offsets in this text serve as cursor positions in the document. For "Note: a\nb" the
        // word is at 0 and the line end at 7, so 0 to 7 turns red and the search goes on at 8.
        const QString text = toPlainText();
        QTextCharFormat red;
        red.setForeground(QColor(255, 0, 0));
        for (qsizetype from = 0;;) {
            qsizetype at = text.indexOf("Note", from, Qt::CaseSensitive);
            if (at < 0) break;
            // The bounds are tested before the neighbours are read, so a word at either end of the
            // text counts as whole.
            bool whole = (at == 0 || !WordChar(text[at - 1])) && (at + 4 >= text.size() || !WordChar(text[at + 4]));
            if (!whole) {
                from = at + 4;
                continue;
            }
            qsizetype end = text.indexOf('\n', at + 4);
            if (end < 0) break;
            QTextCursor c(document());
            c.setPosition(static_cast<int>(at));
            c.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
            // Merging changes the colour alone and leaves the font as it is.
            c.mergeCharFormat(red);
            from = end + 1;
        }
        QTextCursor start(document());
        start.movePosition(QTextCursor::Start);
        setTextCursor(start);
    }
};

// The viewer is kept by reference and must outlive the dialog.
CFusesheetDlg::CFusesheetDlg(SheetViewer& viewer, std::function<void(const std::string&)> startPrinter, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), viewer_(viewer), startPrinter_(std::move(startPrinter)) {
    setObjectName("fusesheet");
    setWindowTitle("fusesheet");
    setWindowIcon(SheetIcon());
    setAcceptDrops(true);
    SetupControls();
    // Called after SetupControls, because a child made later lies above the earlier ones and the
    // hint has to cover the report.
    ShowDragHint();
    watch_ = new QTimer(this);
    watch_->setInterval(1000);
    connect(watch_, &QTimer::timeout, this, [this] { OnWatchTick(); });
    watch_->start();
    // This key combination loads the current file again with the merged flag set, the only place
    // here that does so.
    auto* merged = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F1), this);
    connect(merged, &QShortcut::activated, this, [this] { LoadAndShow(true); });
}

QTextEdit* CFusesheetDlg::reportPane() const { return report_; }

void CFusesheetDlg::SetupControls() {
    resize(687, 536);
    setMinimumSize(687, 536);
    QFont buttons = FixedFont(12);
    auto button = [&](const char* text, const char* name, QRect at) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(at);
        b->setFont(buttons);
        // Otherwise Enter in the dialog could press one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    title_ = button("fusesheet", "title", {24, 0, 106, 28});
    // The title is a button only in kind: disabled and flat, it serves as a label.
    title_->setEnabled(false);
    title_->setFlat(true);
    title_->setStyleSheet("color: rgb(30,30,30);");
    minimize_ = button("_", "MinSize", {612, 4, 26, 19});
    close_ = button("X", "Close", {640, 4, 42, 19});
    for (QPushButton* b : {minimize_, close_}) {
        b->setFont(FixedFont(8));
        b->setToolTip(b == close_ ? "Close" : "Minimize");
    }
    auto* label = new QLabel("File", this);
    label->setGeometry(16, 58, 32, 21);
    path_ = new QLineEdit(this);
    path_->setObjectName("path");
    path_->setReadOnly(true);
    path_->setGeometry(54, 56, 454, 26);
    browse_ = button("Browse", "Browse", {520, 58, 69, 21});
    print_ = button("Print", "Print", {598, 58, 69, 21});
    // Stays off until Refresh finds that the viewer allows printing.
    print_->setEnabled(false);
    report_ = new CMyEdit(this);
    report_->setGeometry(16, 104, 662, 388);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(print_, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(minimize_, &QPushButton::clicked, this, [this] { showMinimized(); });
    // The rounded outline is cut once, for the size set at the top; a change of that size has to
    // be made here too.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 687, 536), 3, 3);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

void CFusesheetDlg::ShowDragHint() {
    hint_ = new QLabel("Try to drag files here", this);
    hint_->setObjectName("dragHint");
    hint_->setFont(FixedFont(12));
    hint_->setStyleSheet("background: rgb(228,242,251); border: 3px solid rgb(42,175,239); padding: 1px 3px;");
    hint_->adjustSize();
    hint_->move(250, 250);
    hint_->show();
    // With the label as the timer's context, the call is dropped if the label goes first with the
    // dialog. Afterwards hint_ is null, and so is what dragHint returns.
    QTimer::singleShot(2000, hint_, [this] {
        hint_->hide();
        hint_->deleteLater();
        hint_ = nullptr;
    });
}

// The order matters: line ends become single characters before the text is set, and the notes are
// coloured after it, since setting the text replaces the earlier content and its colours.
void CFusesheetDlg::Refresh() {
    path_->setText(QString::fromStdString(viewer_.path));
    QString report = QString::fromStdString(viewer_.report);
    report.replace("\r\n", "\n");
    report_->setPlainText(report);
    report_->HighlightNotes();
    print_->setEnabled(viewer_.printEnabled);
    report_->setFocus();
}

// The viewer's path must be set beforehand. Refresh runs whatever the load came to, so the window
// shows the state the viewer is left in.
void CFusesheetDlg::LoadAndShow(bool merged) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    viewer_.LoadProgramFile(merged);
    QGuiApplication::restoreOverrideCursor();
    Refresh();
}

void CFusesheetDlg::OpenCommandLineFile(const std::string& text) {
    if (text.empty()) return;
    viewer_.path = text;
    LoadAndShow(false);
}

void CFusesheetDlg::OnBrowse() {
    QString file = QFileDialog::getOpenFileName(
        this, {}, {},
        "OTP File(*.otp *.OTP);;MTP File(*.mtp *.MTP);;PND file(*.pnd *.PND);;COD File(*.cod *.COD);;BTP File(*.btp *.BTP)",
        nullptr, QFileDialog::ReadOnly);
    // A cancelled choice leaves the shown file as it is.
    if (file.isEmpty()) return;
    viewer_.path = file.toStdString();
    LoadAndShow(false);
}

void CFusesheetDlg::OnPrint() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The window's own id goes into the parameters, so that the printer can place its dialog over
    // this window. Empty parameters mean that no printer is started.
    std::string parameters = viewer_.PrintParameters(static_cast<uint32_t>(winId()));
    QGuiApplication::restoreOverrideCursor();
    if (!parameters.empty()) startPrinter_(parameters);
}

void CFusesheetDlg::OnWatchTick() {
    // The timer rests during the check, because a question to the user runs its own event loop, in
    // which another tick could start a second check. The next one comes a full interval after the
    // answer and any refresh.
    watch_->stop();
    if (viewer_.CheckForChange()) Refresh();
    watch_->start();
}

void CFusesheetDlg::dragEnterEvent(QDragEnterEvent* e) {
    // Anything with URLs is accepted here; DropFiles decides whether the first is a local file.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CFusesheetDlg::dropEvent(QDropEvent* e) {
    e->acceptProposedAction();
    DropFiles(e->mimeData()->urls());
}

void CFusesheetDlg::DropFiles(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    // The cut to 259 counts QString's UTF-16 units before the conversion, so the UTF-8 path can
    // have more bytes than that.
    viewer_.path = urls.front().toLocalFile().left(259).toStdString();
    LoadAndShow(false);
}

void CFusesheetDlg::mousePressEvent(QMouseEvent* e) {
    // The band above the path row moves the window, as a caption would.
    if (e->button() == Qt::LeftButton && e->position().y() < 29 && windowHandle()) windowHandle()->startSystemMove();
    QDialog::mousePressEvent(e);
}

void CFusesheetDlg::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(214, 234, 248));
    g.setColorAt(1, QColor(236, 244, 250));
    p.fillRect(rect(), g);
    p.setPen(QColor(42, 175, 239));
    // drawRect draws its right and bottom lines one pixel beyond the rectangle, so one is taken
    // off to keep the frame inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The window has no caption bar: its icon stands at the left of the title.
    windowIcon().paint(&p, QRect(7, 6, 16, 16));
    QDialog::paintEvent(e);
}

} // namespace fusesheet
