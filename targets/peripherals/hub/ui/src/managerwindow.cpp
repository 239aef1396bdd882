/*
 * Turns menu, toolbar, mouse and key input into calls on a shared Document and ViewLogic, and
 * paints the hub's devices. Menu items, toolbar buttons, the double click and the Delete key meet
 * in ManagerWindow::Run, which acts by command id and, where the command may have changed
 * something, refreshes title, command states and view. The hub's running flag decides what input
 * means: editing while it is off, operating the devices while it is on. The view takes the hub's
 * mutex for mouse, scroll and paint work, and status texts from other threads are passed to the
 * window's own thread.
 */
#include "periph/managerwindow.h"

#include "controls/frameparts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <map>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "periph/dialogtext.h"
#include "periph/paintercontext.h"

namespace periph {

namespace {

// Interval of the repaint timer, about 20 repaints a second. UpdateCommands lets the timer run in
// Running mode and stops it in Config.
constexpr int kRepaintMs = 50;

// A toolbar picture of 16 by 15 pixels drawn by `draw`.
template <class Draw>
QIcon Drawn(Draw draw) {
    QPixmap pm(16, 15);
    // A new QPixmap starts with undefined content, so it is cleared before `draw` paints on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

// The toolbar's pictures: the style's own for the file commands, Delete, Mode and About, small
// drawings for Add, Connect and Config.
QIcon ToolbarIcon(int command, const QStyle& style) {
    switch (command) {
    case kCmdNew: return style.standardIcon(QStyle::SP_FileIcon);
    case kCmdOpen: return style.standardIcon(QStyle::SP_DialogOpenButton);
    case kCmdSave: return style.standardIcon(QStyle::SP_DialogSaveButton);
    case kCmdDel: return style.standardIcon(QStyle::SP_TrashIcon);
    case kCmdMode: return style.standardIcon(QStyle::SP_MediaPlay);
    case kCmdAbout: return style.standardIcon(QStyle::SP_MessageBoxInformation);
    case kCmdAdd:
        return Drawn([](QPainter& p) {
            p.fillRect(6, 2, 4, 11, QColor(0, 128, 0));
            p.fillRect(2, 6, 12, 3, QColor(0, 128, 0));
        });
    case kCmdConnect:
        return Drawn([](QPainter& p) {
            p.setPen(QPen(Qt::black, 1.5));
            p.drawLine(4, 7, 12, 7);
            p.setBrush(QColor(0, 0, 192));
            p.drawRect(1, 4, 4, 6);
            p.drawRect(11, 4, 4, 6);
        });
    case kCmdConfig:
        return Drawn([](QPainter& p) {
            p.setPen(QPen(Qt::black, 1));
            // The lines lie at y = 3, 7 and 11. The knobs below start two pixels higher at 1, 5
            // and 9 and are four high, so each one sits across its line.
            for (int row = 0; row < 3; ++row) p.drawLine(2, 3 + 4 * row, 14, 3 + 4 * row);
            p.setBrush(QColor(192, 96, 0));
            const int knobs[3] = {4, 10, 7};
            for (int row = 0; row < 3; ++row) p.drawRect(knobs[row] - 1, 1 + 4 * row, 3, 4);
        });
    // A command without a picture gets a null icon.
    default: return {};
    }
}

// Decodes a fixed-size name field as UTF-8. Reading ends at the first zero byte or after 64 bytes,
// so a field of 64 bytes needs no terminator; a shorter one must have it.
QString Name(const char* field) { return QString::fromUtf8(field, static_cast<int>(strnlen(field, 64))); }

} // namespace

// Uses the peer names stored in the pin itself, so no peer device is looked up. Label "A1", peer
// device "LED", peer pin "D0" and bit 3 give "A1 <-> LED:D0.3".
QString LinkText(const sim::PeripheralPin& pin) {
    return QString("%1 <-> %2:%3.%4")
        .arg(Name(pin.label), Name(pin.peerDeviceName), Name(pin.peerPinName))
        .arg(static_cast<int>(pin.bit));
}

// --- the view ---

ManagerView::ManagerView(Document& doc, ViewLogic& logic, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), logic_(logic) {
    setObjectName("DAVView");
    // The ranges are fixed by the logic's limits and do not depend on the window's size or on
    // where devices stand.
    horizontalScrollBar()->setRange(0, ViewLogic::kMaxScrollX);
    verticalScrollBar()->setRange(0, ViewLogic::kMaxScrollY);
    horizontalScrollBar()->setPageStep(ViewLogic::kPageSteps);
    verticalScrollBar()->setPageStep(ViewLogic::kPageSteps);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt emits actionTriggered after it has moved the slider position but before the bar's value
    // follows. OnScroll can therefore still replace the position with the logic's own.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { OnScroll(false, a); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { OnScroll(true, a); });
    // Without tracking, Qt reports moves only while a button is held; the logic is also told of
    // moves with no button down.
    viewport()->setMouseTracking(true);
    // Lets the view take the focus by click or Tab, which keyPressEvent needs for the arrows and
    // Delete.
    setFocusPolicy(Qt::StrongFocus);
}

// Translates Qt's slider action into the logic's own kind of scroll, lets the logic decide the new
// position and writes that back to the bar.
void ManagerView::OnScroll(bool vertical, int action) {
    using S = ViewLogic::Scroll;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    S what = S::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: what = S::LineBack; break;
    case QAbstractSlider::SliderSingleStepAdd: what = S::LineForward; break;
    case QAbstractSlider::SliderPageStepSub: what = S::PageBack; break;
    case QAbstractSlider::SliderPageStepAdd: what = S::PageForward; break;
    case QAbstractSlider::SliderMove: what = S::Thumb; break;
    // Jumps to either end of the bar are not translated and reach the logic as Other.
    default: break;
    }
    {
        // The lock covers the logic's step alone and is given up before the bar and the viewport
        // are touched.
        std::lock_guard<std::recursive_timed_mutex> lk(doc_.hub().mutex());
        logic_.ScrollBar(vertical, what, bar->sliderPosition());
    }
    // The bar shows the logic's position, whatever Qt would have made of the action.
    int pos = vertical ? logic_.scrollY() : logic_.scrollX();
    // Setting the bar by hand must not send its signals again. The block lasts to the end of the
    // function.
    QSignalBlocker block(bar);
    bar->setSliderPosition(pos);
    bar->setValue(pos);
    // With the bar's signals blocked, the scroll area does not learn of the new value and would
    // not repaint by itself.
    viewport()->update();
}

// Paints back to front: background, devices in the hub's order with their frames, then the
// selection band on top.
void ManagerView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(192, 192, 192));
    PainterContext dc(p);
    // Held for the rest of the painting, so that a thread which takes the same mutex cannot change
    // the device list or a device halfway through the loop.
    std::lock_guard<std::recursive_timed_mutex> lk(doc_.hub().mutex());
    const auto& devices = doc_.hub().devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        sim::CPeripheralDevice& d = *devices[i];
        d.Draw(&dc);
        if (i == 0) continue;  // the chip device is never framed
        // An unselected device gets a frame in the background's grey, which does not show against
        // it; a selected one gets black dashes.
        QPen pen = d.IsSelected() ? QPen(Qt::black, 1, Qt::DashLine) : QPen(QColor(192, 192, 192));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A one pixel pen makes drawRect cover one pixel more than the given width. For x = 10 and
        // width 30 the device fills columns 10 to 39 and the frame lands on 9 and 40, just outside
        // it.
        p.drawRect(d.GetX() - 1, d.GetY() - 1, d.GetWidth() + 1, d.GetHeight() + 1);
    }
    if (logic_.banding()) {
        Rect b = logic_.bandRect();
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
}

// While running, the left and right buttons both count as a press on a device. In Config the left
// button goes to LeftDown and the right one to RightDown; other buttons reach neither.
void ManagerView::mousePressEvent(QMouseEvent* e) {
    QPoint at = e->position().toPoint();
    {
        std::lock_guard<std::recursive_timed_mutex> lk(doc_.hub().mutex());
        if (doc_.hub().running()) {
            if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) logic_.RunningDown(at.x(), at.y());
        } else if (e->button() == Qt::LeftButton) {
            logic_.LeftDown(at.x(), at.y());
        } else if (e->button() == Qt::RightButton) {
            logic_.RightDown(at.x(), at.y());
        }
    }
    viewport()->update();
    // The menu comes after the lock is released, since it stays open in its own event loop and
    // would otherwise keep other threads waiting for the mutex. It also has to follow RightDown,
    // because the handler looks at the current device.
    if (!doc_.hub().running() && e->button() == Qt::RightButton && onMenu) onMenu(e->globalPosition().toPoint());
}

void ManagerView::mouseMoveEvent(QMouseEvent* e) {
    if (doc_.hub().running()) return;
    QPoint at = e->position().toPoint();
    {
        std::lock_guard<std::recursive_timed_mutex> lk(doc_.hub().mutex());
        // The last argument tells the logic whether the left button is held during the move.
        logic_.MouseMove(at.x(), at.y(), e->buttons() & Qt::LeftButton);
    }
    viewport()->update();
}

void ManagerView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    QPoint at = e->position().toPoint();
    {
        std::lock_guard<std::recursive_timed_mutex> lk(doc_.hub().mutex());
        if (doc_.hub().running())
            logic_.RunningUp(at.x(), at.y());
        else
            logic_.LeftUp();
    }
    viewport()->update();
}

// Qt delivers the second press of a double click here and not to mousePressEvent. The first press
// has already gone through LeftDown, so the current device is the one that click left behind.
void ManagerView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (doc_.hub().running() || e->button() != Qt::LeftButton) return;
    if (doc_.placement().current && onConnect) onConnect();
}

// In Running mode or without a current device the key is dropped here and does not reach the base
// class, so the arrows do not scroll the view instead.
void ManagerView::keyPressEvent(QKeyEvent* e) {
    if (doc_.hub().running() || !doc_.placement().current) return;
    switch (e->key()) {
    // Arrow takes a direction in x and y, with y growing downwards: Up is (0, -1).
    case Qt::Key_Left: logic_.Arrow(-1, 0); break;
    case Qt::Key_Right: logic_.Arrow(1, 0); break;
    case Qt::Key_Up: logic_.Arrow(0, -1); break;
    case Qt::Key_Down: logic_.Arrow(0, 1); break;
    case Qt::Key_Delete:
        if (onDelete) onDelete();
        break;
    // Keys not handled here keep the scroll area's own behaviour and need no repaint from this
    // method.
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    viewport()->update();
}

// --- the frame ---

ManagerWindow::ManagerWindow(Document& doc, std::function<void()> closed)
    : doc_(doc), logic_(doc), closed_(std::move(closed)) {
    // The owner destroys the window after `closed` has run; if Qt deleted it on closing too, it
    // would be destroyed twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName("VPMCLASS");
    Build();
    // Set after Build, because ShowStatus writes to the panes and updates the actions that Build
    // creates.
    doc_.hub().SetStatusSink([this](int pane, const std::string& text) { ShowStatus(pane, QString::fromStdString(text)); });
    UpdateTitle();
    UpdateCommands();
}

// The sink captures this window, so the hub must let go of it before the window is gone. The
// document therefore has to outlive the window.
ManagerWindow::~ManagerWindow() { doc_.hub().SetStatusSink({}); }

// The order matters: the toolbar takes its actions from the menus through action(), so the menus
// must be complete first, and the timer needs the view.
void ManagerWindow::Build() {
    view_ = new ManagerView(doc_, logic_, this);
    setCentralWidget(view_);
    view_->onConnect = [this] { Run(kCmdConnect); };
    view_->onDelete = [this] { Run(kCmdDel); };

    // The menu's and the command tips' texts in English and Simplified Chinese.
    struct Item {
        // One menu entry. A tip holds two parts split by a line break: the status bar's text, then
        // the tool tip.
        int id;
        const char* text;
        const char* simplified;
        QKeySequence keys;
        const char* tip = nullptr;
        const char* simplifiedTip = nullptr;
    };
    auto add = [this](QMenu* menu, const Item& it) {
        QAction* a = menu->addAction(DialogText(it.text, it.simplified));
        a->setData(it.id);
        // The id in decimal is the key by which action() finds the entry again, so an id must be
        // added to the menus just once.
        a->setObjectName(QString::number(it.id));
        if (!it.keys.isEmpty()) a->setShortcut(it.keys);
        if (it.tip) {
            QString tip = DialogText(it.tip, it.simplifiedTip);
            // "Add a peripheral\nAdd" gives the status text "Add a peripheral" and the tool tip
            // "Add". A tip without a line break, as for the manual, leaves the second part empty.
            a->setStatusTip(tip.section('\n', 0, 0));
            a->setToolTip(tip.section('\n', 1, 1));
        }
        connect(a, &QAction::triggered, this, [this, id = it.id] { Run(id); });
        return a;
    };
    QMenu* file = menuBar()->addMenu(DialogText("&File", "文件(&F)"));
    add(file, {kCmdNew, "&New", "新建(&N)", QKeySequence("Ctrl+N")});
    add(file, {kCmdOpen, "&Open...", "打开(&O)...", QKeySequence("Ctrl+O")});
    add(file, {kCmdSave, "&Save", "保存(&S)", QKeySequence("Ctrl+S")});
    add(file, {kCmdSaveAs, "Save &As...", "另存为(&A)...", {}});
    file->addSeparator();
    // QMenu by default draws neighbouring separators as one, so no double line shows while nothing
    // stands between these two.
    QAction* recentEnd = file->addSeparator();
    add(file, {kCmdExit, "E&xit", "退出(&X)", {}});
    recent_ = new controls::RecentFileMenu(file, recentEnd, plat::AppProfile("Varnel", "periphhub"), 4,
                                           [this](const QString& file) {
                                               // In Running mode the condition ends before
                                               // AskToSave, so no question appears. A running hub
                                               // and a cancelled question both give kNotNow, which
                                               // is kept apart from kFailed, the answer for a
                                               // layout that could not be opened.
                                               if (doc_.hub().running() || !AskToSave()) return controls::Opened::kNotNow;
                                               return OpenLayout(file.toStdString()) ? controls::Opened::kYes
                                                                                     : controls::Opened::kFailed;
                                           });
    QMenu* viewMenu = menuBar()->addMenu(DialogText("&View", "查看(&V)"));
    QAction* bar = add(viewMenu, {kCmdToolbar, "&Toolbar", "工具栏(&T)", {}});
    bar->setCheckable(true);
    bar->setChecked(true);
    function_ = menuBar()->addMenu(DialogText("F&unction", "功能(&U)"));
    add(function_, {kCmdAdd, "&Add", "加入(&A)", QKeySequence("Ctrl+A"), "Add a peripheral\nAdd", "加入周边器件\n加入"});
    add(function_, {kCmdDel, "&Del", "删除(&D)", QKeySequence("Ctrl+D"), "Delete a component\nDelete", "删除元器件\n删除"});
    add(function_, {kCmdConnect, "&Connect", "连接(&C)", {}, "Connect component\nConnect", "连接元器件\n连接"});
    add(function_, {kCmdMode, "&Mode", "模式(&M)", {}, "Change Mode\nMode", "切换模式\n模式"});
    add(function_, {kCmdConfig, "Con&fig", "配置(&F)", {}, "Display config dialog\nConfig", "显示配置对话框\n配置"});
    QMenu* help = menuBar()->addMenu(DialogText("&Help", "帮助(&H)"));
    add(help, {kCmdManual, "&DAV Manual", "DAV 手册(&D)", {}, "DAV Online manual", "DAV 在线手册"});
    add(help, {kCmdAbout, "&About the DAV...", "关于 DAV(&A)...", {}});

    toolbar_ = addToolBar(DialogText("Toolbar", "工具栏"));
    toolbar_->setIconSize(QSize(16, 15));
    // Zero stands for a separator; the other ids must have been added to a menu above, since the
    // result of action() is used unchecked.
    for (int id : std::initializer_list<int>{kCmdNew, kCmdOpen, kCmdSave, 0, kCmdAdd, kCmdDel, 0, kCmdConnect, kCmdConfig, kCmdMode, 0, kCmdAbout}) {
        if (!id) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = action(id);
        a->setIcon(ToolbarIcon(id, *style()));
        // Menu and toolbar share the same QAction, so the picture has to be turned off for the
        // menu.
        a->setIconVisibleInMenu(false);
        toolbar_->addAction(a);
    }
    // For the popup, Delete, Connect and Config also depend on there being a current device. exec
    // returns once the menu has closed, and UpdateCommands then sets the commands by mode alone
    // again.
    view_->onMenu = [this](const QPoint& at) {
        bool current = doc_.placement().current != nullptr;
        for (int id : std::initializer_list<int>{kCmdDel, kCmdConnect, kCmdConfig}) action(id)->setEnabled(current);
        function_->exec(at);
        UpdateCommands();
    };

    // Width 0 marks the pane that takes the remaining space. It is an ordinary status bar widget,
    // which a command's status tip covers for a while; the other four are permanent and stay
    // visible.
    const int widths[5] = {0, 60, 60, 100, 100};
    const char* texts[5] = {"Ready", " Config ", "", "xxxx", "xxxx"};
    for (int i = 0; i < 5; ++i) {
        panes_[i] = new QLabel(tr(texts[i]), this);
        if (widths[i]) {
            panes_[i]->setMinimumWidth(widths[i]);
            statusBar()->addPermanentWidget(panes_[i]);
        } else {
            statusBar()->addWidget(panes_[i], 1);
        }
    }
    repaint_ = new QTimer(this);
    repaint_->setInterval(kRepaintMs);
    connect(repaint_, &QTimer::timeout, view_->viewport(), QOverload<>::of(&QWidget::update));
    resize(640, 480);
}

// Gives null for an id that Build did not add. UpdateCommands uses the result without a check, so
// the ids it lists must stay in the menus.
QAction* ManagerWindow::action(int command) const { return findChild<QAction*>(QString::number(command)); }

QString ManagerWindow::paneText(int pane) const { return pane >= 0 && pane < 5 ? panes_[pane]->text() : QString(); }

// On the window's thread the lambda runs at once, from another thread it is queued. The text is
// captured by value because the caller may have returned by then, and a pane outside 0 to 4
// changes nothing.
void ManagerWindow::ShowStatus(int pane, const QString& text) {
    QMetaObject::invokeMethod(
        this,
        [this, pane, text] {
            if (pane >= 0 && pane < 5) panes_[pane]->setText(text);
            // Pane 1 shows the mode, so a new text there is the sign to bring commands, the on-top
            // flag and the timer in line with the hub.
            if (pane == 1) UpdateCommands();
        },
        Qt::AutoConnection);
}

void ManagerWindow::Refresh() {
    // Safe to call from another thread in the same way as ShowStatus: the work is queued to the
    // window's thread when the caller is not on it.
    QMetaObject::invokeMethod(this, [this] {
        UpdateCommands();
        view_->viewport()->update();
    });
}

// Brings everything that depends on the mode in line with the hub's running flag. It may be called
// at any time, also when nothing has changed.
void ManagerWindow::UpdateCommands() {
    bool running = doc_.hub().running();
    for (int id : std::initializer_list<int>{kCmdAdd, kCmdConnect, kCmdDel, kCmdConfig, kCmdNew, kCmdOpen, kCmdSave, kCmdSaveAs})
        action(id)->setEnabled(!running);
    // Mode stays enabled while running, since it is the command that leads back to Config.
    action(kCmdMode)->setEnabled(true);
    KeepOnTop(running);
    // Devices may change while running without any input to this window, so the view is repainted
    // by time. In Config the handlers that change something ask for the repaint themselves.
    if (running)
        repaint_->start();
    else
        repaint_->stop();
}

void ManagerWindow::UpdateTitle() {
    // The title shows the file name without its folder, for example "board.dav - DAV"; the
    // question in AskToSave shows the full path.
    QString name = path_.empty() ? tr("Untitled") : QFileInfo(QString::fromStdString(path_)).fileName();
    setWindowTitle(name + " - DAV");
}

// To be called before the document is replaced or given up. True means the caller may go on:
// nothing was modified, the user declined to save, or saving worked.
bool ManagerWindow::AskToSave() {
    if (!doc_.modified()) return true;
    QString name = path_.empty() ? tr("Untitled") : QString::fromStdString(path_);
    std::string text = plat::FormatMessageText("Save changes to %1?", {name.toStdString()});
    int answer = plat::MessageBox(text, "DAV", plat::MB_YESNOCANCEL | plat::MB_ICONEXCLAMATION);
    if (answer == plat::IDCANCEL) return false;
    if (answer == plat::IDNO) return true;
    Run(kCmdSave);
    // Saving may still fail, or the user may cancel the Save As dialog. The document then remains
    // modified and the caller must stop, or the changes would be lost.
    return !doc_.modified();
}

// Does not ask about unsaved changes; Run and the recent file menu do that first. When opening
// fails, the path, title and scroll position stay as they were.
bool ManagerWindow::OpenLayout(const std::string& path) {
    if (!doc_.OpenLayout(path)) {
        plat::MessageBox(plat::FormatMessageText("Cannot open file %1.", {path}), "DAV", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return false;
    }
    path_ = path;
    logic_.Reset();
    // setValue does not raise actionTriggered, so OnScroll is not involved: the logic and the bars
    // have to be reset separately.
    view_->horizontalScrollBar()->setValue(0);
    view_->verticalScrollBar()->setValue(0);
    panes_[1]->setText(tr("Config"));
    UpdateTitle();
    UpdateCommands();
    view_->viewport()->update();
    recent_->Add(QString::fromStdString(path));
    return true;
}

// Sets the name alone: nothing is loaded and the recent files are not touched.
void ManagerWindow::ShowLayoutName(const std::string& path) {
    path_ = path;
    UpdateTitle();
}

bool ManagerWindow::SaveLayout(const std::string& path) {
    // The scroll position is handed over to be saved with the layout.
    if (!doc_.SaveLayout(path, logic_.scrollX(), logic_.scrollY())) {
        plat::MessageBox(plat::FormatMessageText("Failed to save document %1.", {path}), "DAV",
                         plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return false;
    }
    // Taken over after a successful save, so a failed Save As leaves the document under its former
    // name.
    path_ = path;
    UpdateTitle();
    recent_->Add(QString::fromStdString(path));
    return true;
}

// Cases that `break` go on to the common refresh at the end; those that `return` changed nothing
// it would show, or do their own updating. The mode is tested here again although the menu items
// are disabled while running, because Run can be called directly.
void ManagerWindow::Run(int command) {
    bool running = doc_.hub().running();
    switch (command) {
    case kCmdNew:
        if (running || !AskToSave()) return;
        // If NewLayout reports failure, the path and the scroll position are kept.
        if (doc_.NewLayout()) {
            path_.clear();
            logic_.Reset();
            view_->horizontalScrollBar()->setValue(0);
            view_->verticalScrollBar()->setValue(0);
            panes_[1]->setText(tr("Config"));
        }
        break;
    case kCmdOpen: {
        if (running || !AskToSave()) return;
        QString file = QFileDialog::getOpenFileName(this, tr("Open"), {}, tr("DAV File (*.dav)"));
        if (!file.isEmpty()) OpenLayout(file.toStdString());
        break;
    }
    case kCmdSave:
        if (running) return;
        // A document that has no file yet falls through to Save As and asks for a name.
        if (!path_.empty()) {
            SaveLayout(path_);
            break;
        }
        [[fallthrough]];
    case kCmdSaveAs: {
        if (running) return;
        QString file = QFileDialog::getSaveFileName(this, tr("Save As"), QString::fromStdString(path_), tr("DAV File (*.dav)"));
        if (file.isEmpty()) return;
        // "board" becomes "board.dav" and "board.txt" becomes "board.txt.dav", while "BOARD.DAV"
        // is kept because case is ignored.
        if (!file.endsWith(".dav", Qt::CaseInsensitive)) file += ".dav";
        SaveLayout(file.toStdString());
        break;
    }
    case kCmdExit: close(); return;
    case kCmdToolbar: toolbar_->setVisible(!toolbar_->isVisible()); return;
    // The Add dialog stays open after this call and updates title and view itself with each device
    // it adds.
    case kCmdAdd:
        if (!running) OnAdd();
        return;
    case kCmdDel:
        if (running) return;
        doc_.DeleteSelected();
        break;
    case kCmdConnect:
        // OnConnect returns when its dialog has closed, so the refresh below already sees the
        // links made in it.
        if (!running) OnConnect();
        break;
    case kCmdMode: OnMode(); break;
    case kCmdConfig:
        if (running || !doc_.placement().current) return;
        doc_.ConfigureCurrent();
        break;
    case kCmdManual: OnHelpManual(); return;
    case kCmdAbout:
        QMessageBox::about(this, DialogText("About the DAV", "关于 DAV"), "Zuzodur Ivazororara Dodizad\n  Version 1.00");
        return;
    default: return;
    }
    UpdateTitle();
    UpdateCommands();
    view_->viewport()->update();
}

void ManagerWindow::OnMode() {
    // The toggle comes first because UpdateCommands reads the new mode from the hub. Run updates
    // once more afterwards, which KeepOnTop ignores as its flag is then already right.
    doc_.ToggleMode();
    UpdateCommands();
}

void ManagerWindow::KeepOnTop(bool top) {
    // UpdateCommands comes here often, and without this test the window would be made anew on each
    // call.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == top) return;
    // Changing the flag makes the window anew, after which it would report its frame's corner as
    // its own and the placement saved at closing would lie higher and further left each time.
    const QRect kept = geometry();
    // Must be read before the flag changes, since setWindowFlag hides the window. A window not yet
    // shown, as during construction, stays hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
    setGeometry(kept);
    if (shown) show();
}

void ManagerWindow::BringToFront() {
    // Shown normally: restored from minimized or maximized.
    showNormal();
    // Raising changes the stacking order; activating asks for the keyboard focus as well.
    raise();
    activateWindow();
}

// The dialog is modeless and exists at most once, so several devices can be added in a row; a
// second Add command brings the open one forward.
void ManagerWindow::OnAdd() {
    if (addDialog_) {
        addDialog_->raise();
        addDialog_->activateWindow();
        return;
    }
    auto* dlg = new QDialog(this);
    dlg->setObjectName("AddPeripheral");
    dlg->setWindowTitle(DialogText("Add Peripheral", "加入周边器件"));
    auto* list = new QListWidget(dlg);
    list->setObjectName("1000");
    // Row n stands for plugin n, and addOne passes the row as the index. Sorting or filtering this
    // list would add the wrong plugin.
    for (const PluginEntry& e : doc_.plugins()) list->addItem(QString::fromStdString(e.name));
    if (list->count()) list->setCurrentRow(0);
    auto* addButton = new QPushButton(DialogText("&Add", "加入(&A)"), dlg);
    addButton->setObjectName("1001");
    addButton->setDefault(true);
    auto* close = new QPushButton(DialogText("&Close", "关闭(&C)"), dlg);
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    auto addOne = [this, list] {
        int row = list->currentRow();
        // With no plugins there is no current row, and Add does nothing.
        if (row < 0) return;
        QSize area = view_->viewport()->size();
        doc_.Add(static_cast<size_t>(row), area.width(), area.height());
        UpdateTitle();
        view_->viewport()->update();
    };
    connect(addButton, &QPushButton::clicked, dlg, addOne);
    connect(list, &QListWidget::itemDoubleClicked, dlg, addOne);
    connect(close, &QPushButton::clicked, dlg, &QDialog::reject);
    // Runs however the dialog is closed. It is still sending this signal, so it is deleted later
    // and not at once; clearing the pointer lets the next Add command make a new one.
    connect(dlg, &QDialog::finished, this, [this] {
        addDialog_->deleteLater();
        addDialog_ = nullptr;
    });
    addDialog_ = dlg;
    // The size must be settled first, as the position is computed from it.
    dlg->adjustSize();
    QRect frame = geometry();
    // Places the dialog at the window's right edge, centred in height: top 100, bottom 579 and a
    // dialog height of 279 give y = 200.
    dlg->move(frame.right() - dlg->width(), (frame.top() + frame.bottom() - dlg->height()) / 2);
    dlg->show();
}

void ManagerWindow::OnConnect() {
    sim::CPeripheralDevice* current = doc_.placement().current;
    if (!current) return;
    ConnectDialog dlg(doc_, *current, this);
    // The dialog keeps a reference to the current device. Being modal, it stops the user from
    // deleting that device through the window meanwhile.
    dlg.exec();
}

void ManagerWindow::OnHelpManual() {
    plat::LangId lang = plat::GetUiLanguage();
    // The manual's file name carries a code page: 950 for Traditional Chinese, 936 for Simplified
    // Chinese, 1252 for any other language. If the file for the language is absent, the 1252 one
    // is taken.
    int codePage = lang == plat::kLangTraditionalChinese ? 950 : lang == plat::kLangSimplifiedChinese ? 936 : 1252;
    std::string dir = doc_.engineDir();
    std::string manual = plat::JoinPath(dir, plat::StrPrintf("BenchlineUsersGuide(%d).pdf", codePage));
    if (!plat::FileExists(manual)) manual = plat::JoinPath(dir, "BenchlineUsersGuide(1252).pdf");
    if (plat::OpenDocument(manual) != plat::OpenResult::Started)
        plat::MessageBox(plat::FormatMessageText("Cannot find '%1!s!'", {manual}), "DAV", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// An ignored event leaves the window open, which happens when the user cancels or saving did not
// succeed.
void ManagerWindow::closeEvent(QCloseEvent* e) {
    if (!AskToSave()) {
        e->ignore();
        return;
    }
    e->accept();
    // Queued, because the owner destroys this window in answer and must not do so inside the
    // window's own event handler. The call is bound to the application and carries its own copy of
    // the function, so it does not depend on the window.
    if (closed_) QMetaObject::invokeMethod(qApp, closed_, Qt::QueuedConnection);
}

// --- the Connect dialog ---

ConnectDialog::ConnectDialog(Document& doc, sim::CPeripheralDevice& current, QWidget* parent)
    : QDialog(parent), doc_(doc), current_(current) {
    setWindowTitle(DialogText("Connect", "连接"));
    devices_ = new QComboBox(this);
    devices_->setObjectName("1001");
    peerPins_ = new QListWidget(this);
    peerPins_->setObjectName("1005");
    free_ = new QListWidget(this);
    free_->setObjectName("1008");
    linked_ = new QListWidget(this);
    linked_->setObjectName("1009");
    label_ = new QLabel(this);
    label_->setObjectName("1002");
    auto* name = new QLineEdit(Name(current.GetName()), this);
    name->setObjectName("1018");
    name->setReadOnly(true);

    auto* connected = new QGroupBox(DialogText("Device Connected", "连接的元器件"), this);
    auto* c = new QVBoxLayout(connected);
    c->addWidget(devices_);
    c->addWidget(peerPins_);
    auto* regBit = new QGroupBox(DialogText("Reg Bit", "寄存器位"), this);
    auto* r = new QGridLayout(regBit);
    // The group makes the eight buttons exclude one another.
    auto* group = new QButtonGroup(this);
    for (int k = 0; k < 8; ++k) {
        bits_[k] = new QRadioButton(DialogText("BIT%1", "第%1位").arg(k), regBit);
        group->addButton(bits_[k], k);
        // Two rows of four: bit 5 goes to row 1, column 1.
        r->addWidget(bits_[k], k / 4, k % 4);
    }
    auto* device = new QGroupBox(DialogText("Device", "元器件"), this);
    auto* d = new QVBoxLayout(device);
    d->addWidget(name);
    d->addWidget(free_);
    auto* link = new QPushButton(">>", this);
    link->setObjectName("1007");
    auto* unlink = new QPushButton("<<", this);
    unlink->setObjectName("1010");
    auto* pinGroup = new QGroupBox(DialogText("Connected Pin", "连接的引脚"), this);
    auto* p = new QVBoxLayout(pinGroup);
    p->addWidget(linked_);
    auto* exit = new QPushButton(DialogText("EXIT", "退出"), this);
    exit->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(connected, 0, 0, 2, 1);
    grid->addWidget(device, 0, 1, 2, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(link);
    middle->addWidget(unlink);
    middle->addStretch();
    grid->addLayout(middle, 0, 2, 2, 1);
    grid->addWidget(pinGroup, 0, 3, 2, 1);
    grid->addWidget(regBit, 2, 0, 1, 2);
    grid->addWidget(label_, 3, 0, 1, 3);
    grid->addWidget(exit, 3, 3);

    // An entry's index is also the device's index in the hub, on which the methods below rely. The
    // box is filled before its signal is connected, so the first device has to be chosen by hand
    // at the end.
    for (const auto& dev : doc_.hub().devices()) devices_->addItem(Name(dev->GetName()));
    connect(devices_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ConnectDialog::ChooseDevice);
    connect(peerPins_, &QListWidget::currentRowChanged, this, &ConnectDialog::ChoosePeerPin);
    connect(link, &QPushButton::clicked, this, &ConnectDialog::LinkChosen);
    connect(unlink, &QPushButton::clicked, this, &ConnectDialog::UnlinkChosen);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    FillCurrent();
    ChooseDevice(0);
}

// Sorts the current device's pins: those with a peer go to the linked list, unlinked ones with
// usable bits to the free list, and the rest are not shown.
void ConnectDialog::FillCurrent() {
    free_->clear();
    linked_->clear();
    sim::PeripheralPin* pins = current_.GetPins();
    for (int i = 0; pins && i < current_.GetPinCount(); ++i) {
        QListWidgetItem* item = nullptr;
        if (pins[i].peerPin)
            item = new QListWidgetItem(LinkText(pins[i]), linked_);
        else if (pins[i].usableBits)
            item = new QListWidgetItem(Name(pins[i].label), free_);
        // Rows and pin indexes differ, as pins are split or left out. If pin 0 is linked, pin 1
        // has no usable bits and pin 2 is free, row 0 of the free list stands for pin 2.
        if (item) item->setData(Qt::UserRole, i);
    }
    if (free_->count()) free_->setCurrentRow(0);
    if (linked_->count()) linked_->setCurrentRow(0);
}

void ConnectDialog::ChooseDevice(int index) {
    peerPins_->clear();
    const auto& devices = doc_.hub().devices();
    if (index < 0 || static_cast<size_t>(index) >= devices.size()) return;
    sim::CPeripheralDevice& d = *devices[static_cast<size_t>(index)];
    sim::PeripheralPin* pins = d.GetPins();
    for (int i = 0; pins && i < d.GetPinCount(); ++i) {
        // Unlike in FillCurrent, a pin that is already linked is still offered here.
        if (!pins[i].usableBits) continue;
        auto* item = new QListWidgetItem(Name(pins[i].label), peerPins_);
        item->setData(Qt::UserRole, i);
    }
    if (peerPins_->count()) peerPins_->setCurrentRow(0);
    // Called directly as well, because a device without usable pins may cause no row change, and
    // the bit buttons and label would keep the previous device's state.
    ChoosePeerPin(peerPins_->currentRow());
}

// Offers the bits of the chosen peer pin. Without a valid row or device, the buttons are disabled
// and the label is emptied.
void ConnectDialog::ChoosePeerPin(int row) {
    const auto& devices = doc_.hub().devices();
    int index = devices_->currentIndex();
    if (row < 0 || index < 0 || static_cast<size_t>(index) >= devices.size()) {
        for (auto* b : bits_) b->setEnabled(false);
        label_->clear();
        return;
    }
    sim::PeripheralPin& pin = devices[static_cast<size_t>(index)]->GetPins()[peerPins_->item(row)->data(Qt::UserRole).toInt()];
    // Bit k of the mask enables button k: a mask of 5 enables BIT0 and BIT2.
    for (int k = 0; k < 8; ++k) bits_[k]->setEnabled((pin.usableBits >> k) & 1);
    bits_[0]->setChecked(true);
    label_->setText(Name(pin.label));
}

void ConnectDialog::LinkChosen() {
    QListWidgetItem* mine = free_->currentItem();
    QListWidgetItem* theirs = peerPins_->currentItem();
    int index = devices_->currentIndex();
    const auto& devices = doc_.hub().devices();
    // Linking needs a free pin, a peer pin and a valid device; if one is absent, nothing happens.
    if (!mine || !theirs || index < 0 || static_cast<size_t>(index) >= devices.size()) return;
    sim::CPeripheralDevice& peer = *devices[static_cast<size_t>(index)];
    sim::PeripheralPin& pin = current_.GetPins()[mine->data(Qt::UserRole).toInt()];
    sim::PeripheralPin& peerPin = peer.GetPins()[theirs->data(Qt::UserRole).toInt()];
    int bit = 0;
    for (int k = 0; k < 8; ++k)
        if (bits_[k]->isChecked()) bit = k;
    {
        // Both pins change under the hub's mutex, so a thread that holds it does not see a
        // half-made link.
        std::lock_guard<std::recursive_timed_mutex> lk(doc_.hub().mutex());
        Document::Link(pin, peer, peerPin, bit);
    }
    // This is the pin's index and not a list row. It must be read before the item is deleted and
    // is handed to the new item, so that UnlinkChosen finds the same pin.
    int row = mine->data(Qt::UserRole).toInt();
    // Deleting a QListWidgetItem also takes it out of its list.
    delete mine;
    if (free_->count()) free_->setCurrentRow(0);
    auto* item = new QListWidgetItem(QString("%1 <-> %2:%3.%4 ")
                                         .arg(Name(pin.label), Name(peer.GetName()), Name(peerPin.label))
                                         .arg(bit),
                                     linked_);
    item->setData(Qt::UserRole, row);
}

// The reverse of LinkChosen: unlinks the pin under the lock and moves its entry back to the free
// list.
void ConnectDialog::UnlinkChosen() {
    QListWidgetItem* item = linked_->currentItem();
    if (!item) return;
    int row = item->data(Qt::UserRole).toInt();
    sim::PeripheralPin& pin = current_.GetPins()[row];
    {
        std::lock_guard<std::recursive_timed_mutex> lk(doc_.hub().mutex());
        Document::Unlink(pin);
    }
    delete item;
    if (linked_->count()) linked_->setCurrentRow(0);
    // The entry goes to the end of the free list; pin order returns when the dialog is opened
    // again and FillCurrent rebuilds the lists.
    auto* back = new QListWidgetItem(Name(pin.label), free_);
    back->setData(Qt::UserRole, row);
}

} // namespace periph
