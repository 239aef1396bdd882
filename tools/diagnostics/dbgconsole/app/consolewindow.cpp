/*
 * Shows the debug console in a Qt window and acts as the host that Console calls back for text,
 * titles, message boxes and event processing. A key press either edits the view's last line or,
 * for Enter, makes the frame pass that line to Console, whose answers come back through AppendText
 * to the end of the same view. The IDE's messages arrive on a channel window the frame owns and go
 * to Console::OnCopyData. Events can be processed while a command is still in hand, so busy_ holds
 * back typing and closing_ keeps a new prompt from being written.
 */
#include "consolewindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "channel_qt.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "consolechan/consolechannel.h"

namespace dbgconsole {

namespace {

constexpr const char* kSection = "Window Size";

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The four numbers of "WinRect", each read from its fixed column.
QRect ReadRect(const std::string& text) {
    // Columns are five characters wide, so the numbers start at 0, 5, 10 and 15; where the text
    // ends before a column, the default here stays.
    int v[4] = {8, 377, 784, 569};
    for (int i = 0; i < 4; ++i) {
        const size_t at = static_cast<size_t>(i) * 5;
        if (at < text.size()) v[i] = std::atoi(text.c_str() + at);
    }
    // The stored right and bottom lie one past the window, while QRect counts its corner points as
    // inside. 8 377 784 569 gives the corners (8,377) and (783,568), a window of 776 by 192.
    return QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
}

} // namespace

uint32_t BringToFrontMessage() {
    // Both sides use this id: a second program sends it to the running console, and the frame's
    // channel window compares incoming messages with it.
    static const uint32_t id = plat::RegisterWindowMessage("Benchline_BringToFront");
    return id;
}

// ---------------------------------------------------------------- the view

CDbgconsoleView::CDbgconsoleView(CMainFrame* frame) : QPlainTextEdit(frame), frame_(frame) {
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With undo on, a key press could take back prompts and answers that the console has already
    // written.
    setUndoRedoEnabled(false);
}

std::string CDbgconsoleView::CurrentInput() const {
    const QString line = document()->lastBlock().text();
    // The prompt is four characters long, so "QX8>R" gives "R", and a line holding the prompt
    // alone gives an empty string.
    return line.mid(4).toStdString();
}

void CDbgconsoleView::AppendAtEnd(const QString& text) {
    // A cursor of its own inserts at the document's end wherever the view's caret stands; the
    // caret is then brought there too, so typing goes on in the last line.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

void CDbgconsoleView::keyPressEvent(QKeyEvent* e) {
    // A running command may process window events; without this check, keys pressed meanwhile
    // would mix with its output or start a second command inside the first.
    if (frame_->busy()) return;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        frame_->OnEnter();
        return;
    // These keys would move the caret out of the end of the input line or scroll away from it, so
    // they are dropped.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return;
    // Left and Delete work as Backspace does. Five characters are the four of the prompt and at
    // least one typed: "QX8>R" loses its R, then the line is at four and stays.
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Delete: {
        // Nothing of the prompt goes.
        if (document()->lastBlock().text().size() >= 5) {
            QTextCursor c = textCursor();
            if (!c.hasSelection()) c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        frame_->RefreshHint();
        return;
    }
    default:
        break;
    }
    // Puts the caret back at the end first, so that what is typed joins the input line.
    moveCursor(QTextCursor::End);
    QPlainTextEdit::keyPressEvent(e);
    frame_->RefreshHint();
}

// The mouse events are swallowed so that a click cannot move the caret out of the input line and
// no context menu opens.
void CDbgconsoleView::mousePressEvent(QMouseEvent* e) { e->accept(); }
void CDbgconsoleView::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
void CDbgconsoleView::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

// ---------------------------------------------------------------- the frame

CMainFrame::CMainFrame(const StartLine& start, std::string settingsFile) : console_(*this), settings_(std::move(settingsFile)) {
    setObjectName("dbgconsoleFrame");
    // The view and the mode label come before the channel window and Console::Start, because both
    // lead to host calls that write to them.
    view_ = new CDbgconsoleView(this);
    setCentralWidget(view_);
    mode_ = new QLabel(this);
    mode_->setFixedWidth(80);
    statusBar()->addPermanentWidget(mode_);
    BuildMenus();
    bridge_ = std::make_unique<plat::ChannelQtBridge>();
    own_ = plat::CreateChannelWindow(shell::console::kConsoleWindowClass, "dbgconsole",
                                     [this](plat::Hwnd, const plat::WindowMessage& m) {
                                         if (m.message == BringToFrontMessage()) {
                                             showNormal();
                                             raise();
                                             activateWindow();
                                             return 1u;
                                         }
                                         return console_.OnCopyData(m);
                                     });
    // Start calls SetTitle and SetModeText on this frame. The first prompt is written here;
    // OnEnter writes the later ones.
    console_.Start(start.ide, start.project);
    view_->AppendAtEnd(Q(console_.Banner() + kPrompt));
}

CMainFrame::~CMainFrame() {
    // The channel window's handler holds this frame's pointer, so the window goes before the
    // members the handler uses.
    if (own_) plat::DestroyChannelWindow(own_);
}

void CMainFrame::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&New", QKeySequence::New, this, [this] { NewText(); });
    file->addAction("&Open...", QKeySequence::Open, this, [this] { OpenText(); });
    file->addAction("&Save", QKeySequence::Save, this, [this] { SaveText(false); });
    file->addAction("Save &As...", this, [this] { SaveText(true); });
    file->addSeparator();
    // Exit goes through close(), so closeEvent still closes the console's files and saves the
    // placement.
    file->addAction("E&xit", this, [this] { close(); });
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&About dbgconsole...", this, [this] {
        QMessageBox::about(this, "About dbgconsole", "dbgconsole Version 1.0");
    });
}

QString CMainFrame::hint() const { return statusBar()->currentMessage(); }

void CMainFrame::ShowPlaced() {
    if (settings_.empty()) {
        show();
        return;
    }
    const QRect r = ReadRect(plat::ini::GetString(settings_, kSection, "WinRect", "0008 0377 0784 0569"));
    // An empty or inverted rectangle is ignored and Qt's own geometry stays. Setting it before the
    // window is shown gives a maximised or minimised window its normal size to return to.
    if (r.width() > 0 && r.height() > 0) setGeometry(r);
    const int showState = std::atoi(plat::ini::GetString(settings_, kSection, "WinShow", "0001").c_str());
    if (showState == 3)
        showMaximized();
    else if (showState == 2 || showState == 6 || showState == 7)
        showMinimized();
    else
        show();
}

void CMainFrame::SavePlacement() {
    if (settings_.empty()) return;
    // The normal geometry is used so that a maximised window does not store the screen's size as
    // its own. One is added to right and bottom because ReadRect takes it off again: an inner edge
    // of 783 is stored as 784.
    const QRect r = normalGeometry();
    const std::string rect = plat::StrPrintf("%04d %04d %04d %04d ", r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    const int showState = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    plat::ini::WriteString(settings_, kSection, "WinRect", ("\"" + rect + "\"").c_str());
    plat::ini::WriteString(settings_, kSection, "WinFlag", "\"0000 \"");
    plat::ini::WriteString(settings_, kSection, "WinShow", ("\"" + plat::StrPrintf("%04d ", showState) + "\"").c_str());
}

void CMainFrame::OnEnter() {
    // The line must be read before the line break is added, since the break makes a new, empty
    // last line.
    const std::string line = view_->CurrentInput();
    view_->AppendAtEnd("\n");
    busy_ = true;
    console_.EnterLine(line);
    busy_ = false;
    // The command may have asked for the window to close; then neither prompt nor hint is wanted.
    if (closing_) return;
    view_->AppendAtEnd(Q(std::string("\n") + kPrompt));
    RefreshHint();
}

void CMainFrame::RefreshHint() {
    std::string hint = Console::CommandHint(view_->CurrentInput());
    while (!hint.empty() && (hint.back() == '\n' || hint.back() == ' ')) hint.pop_back();
    // The status bar shows a single line, so line breaks and tabs inside the hint become blanks.
    for (char& c : hint)
        if (c == '\n' || c == '\t') c = ' ';
    if (hint.empty())
        statusBar()->showMessage(windowTitle());
    else
        statusBar()->showMessage(Q(hint));
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // Set first, because closing the files can show message boxes, and a command still in hand
    // must find the flag when it returns to OnEnter.
    closing_ = true;
    console_.CloseConsoleFiles("Close File");
    SavePlacement();
    e->accept();
}

void CMainFrame::AppendText(const std::string& text) {
    // The IDE's lists end their lines with CR LF; the view breaks lines at LF alone.
    std::string lines;
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR, or one
    // ending this piece of text, is kept.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') lines += text[i];
    if (!lines.empty()) view_->AppendAtEnd(Q(lines));
}

void CMainFrame::SetModeText(const std::string& text) { mode_->setText(Q(text)); }

void CMainFrame::SetTitle(const std::string& title) {
    setWindowTitle(Q(title));
    statusBar()->showMessage(Q(title));
}

void CMainFrame::CloseWindow() {
    // The flag takes effect at once, but the close itself waits for the event loop, so the calling
    // command can finish with the window still there.
    closing_ = true;
    QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::ProcessOneMessage() {
    // Handles Qt's waiting events first, then the channel's, without sleeping when there are none.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    plat::PumpMessages(0);
}

void CMainFrame::ProcessMessages(int timeoutMs) {
    // Sleeps until an event comes, the timer's at the latest.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    plat::PumpMessages(0);
}

int CMainFrame::Message(const std::string& text, const std::string& caption, uint32_t flags) {
    return plat::MessageBox(text, caption, flags);
}

void CMainFrame::NewText() {
    view_->clear();
    // Forgetting the name makes the next Save ask for one instead of writing over the file opened
    // before.
    textFile_.clear();
    view_->AppendAtEnd(kPrompt);
}

void CMainFrame::OpenText() {
    const QString name = QFileDialog::getOpenFileName(this, "Open");
    if (name.isEmpty()) return;
    std::ifstream in(name.toStdString(), std::ios::binary);
    if (!in) {
        plat::MessageBox("Cannot open " + name.toStdString(), "dbgconsole", plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The loaded text replaces the whole view; the prompt goes on a line of its own below it, as
    // CurrentInput reads the last line.
    view_->setPlainText(Q(text.str()));
    textFile_ = name;
    view_->AppendAtEnd(Q(std::string("\n") + kPrompt));
}

void CMainFrame::SaveText(bool askName) {
    QString name = textFile_;
    // Asks when told to or when no name is known yet; a cancelled dialog leaves the name empty and
    // nothing is written.
    if (askName || name.isEmpty()) name = QFileDialog::getSaveFileName(this, "Save As");
    if (name.isEmpty()) return;
    const std::string text = view_->toPlainText().toStdString();
    const std::string path = name.toStdString();
    // Through a file of this save's own beside it, renamed into place.
    const bool ok = plat::WriteFileAtomic(path, text);
    if (!ok) {
        plat::MessageBox("Cannot save " + path, "dbgconsole", plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    // Taken over only after a successful write, so a failed Save As leaves the earlier name in
    // use.
    textFile_ = name;
}

} // namespace dbgconsole
