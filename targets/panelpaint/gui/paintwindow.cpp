/*
 * Implements the editor's window on top of an Editor that holds the drawing and the cut patterns.
 * The frame owns the editor and its canvas works on the same one by reference, so whatever
 * replaces the drawing must call DrawingChanged afterwards, or the canvas goes on showing its old
 * picture. A drag or a double click on the canvas becomes a Proposal, a dialog asks for its COM,
 * SEG and file name, and the editor saves the pattern. Editor calls that can fail report through a
 * message, empty for success, or a bool, and the window shows the failure to the user.
 */
#include "paintwindow.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QIntValidator>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>

#include "controls/frameparts.h"
#include "platform/msgbox.h"

namespace panelpaint {

namespace {

void Tell(const std::string& text) { plat::MessageBox(text, "Panel Editor", plat::MB_OK); }

} // namespace

CSavePatternDlg::CSavePatternDlg(QWidget* parent, int com, int seg, int x, int y) : QDialog(parent) {
    setWindowTitle("Save pattern");
    comEdit = new QLineEdit(QString::number(com));
    segEdit = new QLineEdit(QString::number(seg));
    auto* xEdit = new QLineEdit(QString::number(x));
    auto* yEdit = new QLineEdit(QString::number(y));
    xEdit->setReadOnly(true);
    yEdit->setReadOnly(true);
    fileEdit = new QLineEdit(QString::fromStdString(PatternName(com, seg, true)));
    // Only these two numbers can be edited; the position fields are read-only because the proposal
    // fixes them.
    for (QLineEdit* e : {comEdit, segEdit}) e->setValidator(new QIntValidator(0, 65535, e));
    auto* form = new QFormLayout;
    form->addRow("COM:", comEdit);
    form->addRow("SEG:", segEdit);
    form->addRow("X:", xEdit);
    form->addRow("Y:", yEdit);
    form->addRow("Save region to :", fileEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSavePatternDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The signal textEdited fires for the user's typing only. Each edit rebuilds the file name and
    // replaces one typed by hand. Inside the lambdas this-> is needed, because the constructor's
    // parameters com and seg hide the methods of the same names.
    connect(comEdit, &QLineEdit::textEdited, this,
            [this] { fileEdit->setText(QString::fromStdString(PatternName(this->com(), this->seg(), false))); });
    connect(segEdit, &QLineEdit::textEdited, this,
            [this] { fileEdit->setText(QString::fromStdString(PatternName(this->com(), this->seg(), true))); });
}

// Text that is not a number, such as an empty field, reads as 0.
int CSavePatternDlg::com() const { return comEdit->text().toInt(); }
int CSavePatternDlg::seg() const { return segEdit->text().toInt(); }
std::string CSavePatternDlg::file() const { return fileEdit->text().toStdString(); }

// OK leads here, and the dialog closes only when the base accept is reached, so a refused name
// leaves it open with the entries intact.
void CSavePatternDlg::accept() {
    if (!NameAccepted(file())) {
        Tell("Please specify a file name!");
        return;
    }
    QDialog::accept();
}

CPanelpaintView::CPanelpaintView(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    // Without tracking, Qt sends move events only while a button is held, and the crosshair would
    // not follow a free pointer.
    setMouseTracking(true);
    // The question is a replaceable function, so Cut can run without this dialog. It must return
    // false on cancel and fill the three outputs before it returns true.
    askPattern = [this](const Proposal& p, int* com, int* seg, std::string* file) {
        CSavePatternDlg dlg(this, editor_.lastCom, editor_.lastSeg, p.x, p.y);
        if (dlg.exec() != QDialog::Accepted) return false;
        *com = dlg.com();
        *seg = dlg.seg();
        *file = dlg.file();
        return true;
    };
}

void CPanelpaintView::DrawingChanged() {
    const Drawing& d = editor_.drawing();
    // An empty drawing still gets a 1 by 1 image, since a QImage with a zero side is null and
    // could not be filled.
    image_ = QImage(std::max(d.Width(), 1), std::max(d.Height(), 1), QImage::Format_RGB32);
    image_.fill(Qt::white);
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x)
            if (d.Black(x, y)) image_.setPixel(x, y, qRgb(0, 0, 0));
    setFixedSize(d.empty() ? QSize(0, 0) : image_.size());
    // A drag begun on the previous drawing has coordinates that mean nothing on the new one, so it
    // is dropped.
    pressed_ = dragged_ = false;
    update();
}

void CPanelpaintView::paintEvent(QPaintEvent*) {
    if (editor_.drawing().empty()) return;
    QPainter p(this);
    p.drawImage(0, 0, image_);
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    // With a one-pixel pen drawRect covers one pixel more than the size it is given, so a region
    // 10 wide is passed as 9 to keep its outline within 10.
    for (const CPatternRegion& r : editor_.records())
        p.drawRect(r.rect.left, r.rect.top, r.rect.width() - 1, r.rect.height() - 1);
    // A drag may run up or to the left; normalized turns it into a rectangle with positive sides.
    if (pressed_ && dragged_) p.drawRect(QRect(press_, current_).normalized());
    else if (hover_) {
        p.setPen(Qt::red);
        p.drawLine(current_.x() - 3, current_.y(), current_.x() + 3, current_.y());
        p.drawLine(current_.x(), current_.y() - 3, current_.x(), current_.y() + 3);
    }
}

void CPanelpaintView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    press_ = current_ = e->position().toPoint();
    pressed_ = true;
}

void CPanelpaintView::mouseMoveEvent(QMouseEvent* e) {
    current_ = e->position().toPoint();
    hover_ = true;
    // Any movement while the left button is down makes it a drag, so a press and release on the
    // spot cuts nothing.
    if (pressed_) dragged_ = true;
    update();
}

void CPanelpaintView::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void CPanelpaintView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    const QPoint release = e->position().toPoint();
    const bool dragged = dragged_;
    // The drag state is copied and cleared before Cut, because its dialog runs an event loop in
    // which the canvas can repaint and would still draw the drag rectangle.
    pressed_ = dragged_ = false;
    Proposal p;
    if (dragged && editor_.drawing().ProposeDrag(press_.x(), press_.y(), release.x(), release.y(), &p)) Cut(p, false);
    update();
}

void CPanelpaintView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    // Qt sends one more release after a double click; with pressed_ off, the release handler
    // ignores it.
    pressed_ = dragged_ = false;
    Proposal p;
    if (editor_.drawing().ProposeRegion(at.x(), at.y(), &p)) Cut(p, true);
    update();
}

void CPanelpaintView::Cut(const Proposal& p, bool region) {
    int com = 0, seg = 0;
    std::string file;
    // A cancelled question leaves the editor untouched. The callers repaint afterwards, which
    // brings up the outline of a newly recorded region.
    if (!askPattern || !askPattern(p, &com, &seg, &file)) return;
    const std::string message = editor_.SavePattern(p, region, com, seg, file);
    if (!message.empty()) Tell(message);
}

CMainFrame::CMainFrame() {
    setWindowTitle("Panel Editor");
    scroll_ = new QScrollArea(this);
    canvas_ = new CPanelpaintView(editor_, scroll_);
    scroll_->setWidget(canvas_);
    setCentralWidget(scroll_);

    QMenu* file = menuBar()->addMenu("&File");
    QAction* open = file->addAction("&Open...", QKeySequence::Open, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Open", QString(), "BMP files (*.bmp)");
        if (!path.isEmpty()) OpenDrawing(path.toStdString());
    });
    saveAction = file->addAction("&Save", QKeySequence::Save, this, [this] { Save(); });
    file->addSeparator();
    // This separator stands just before Exit and is handed to the recent-file menu as its place in
    // the File menu.
    QAction* recentEnd = file->addSeparator();
    file->addAction("E&xit", this, [this] { close(); });
    recent_ = new controls::RecentFileMenu(file, recentEnd, plat::AppProfile("VARNEL", "panelpaint"), 4,
                                           [this](const QString& path) { return OpenDrawing(path.toStdString()); });
    QMenu* help = menuBar()->addMenu("&Help");
    QAction* about = help->addAction("&About Panel Editor...", this, [this] {
        QMessageBox::about(this, "About Panel Editor", "Panel Editor");
    });
    QToolBar* tools = addToolBar("Tool bar");
    newAction = tools->addAction("New", this, [this] {
        editor_.New();
        canvas_->DrawingChanged();
    });
    tools->addAction(open);
    tools->addAction(saveAction);
    tools->addSeparator();
    for (const char* name : {"Cut", "Copy", "Paste"}) tools->addAction(name)->setEnabled(false);
    tools->addSeparator();
    printAction = tools->addAction("Print", this, [this] { Print(); });
    tools->addAction(about);
    statusBar()->showMessage("Ready");
    resize(800, 600);
}

bool CMainFrame::OpenDrawing(const std::string& path) {
    const std::string message = editor_.Open(path);
    // The canvas is rebuilt whether or not opening succeeded, so it shows what the editor now
    // holds. Only a drawing that opened reaches the recent list.
    canvas_->DrawingChanged();
    if (!message.empty()) {
        Tell(message);
        return false;
    }
    recent_->Add(QString::fromStdString(path));
    return true;
}

void CMainFrame::Save() {
    std::error_code ec;
    // The overload with an error code returns an empty path on failure instead of throwing out of
    // the menu handler.
    const std::string here = std::filesystem::current_path(ec).string();
    if (!editor_.Save(here)) Tell(std::string("Bitmap file error! ") + kBatchName);
}

void CMainFrame::Print() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    PrintTo(printer);
}

bool CMainFrame::PrintTo(QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer)) {
        Tell("The drawing could not be printed.");
        return false;
    }
    // The drawing as the view shows it, as large as the page allows, kept square.
    const QImage image = canvas_->Picture();
    if (!image.isNull()) {
        const QRect page = p.viewport();
        // The image grows or shrinks until one side meets the page: 800 by 600 on a page of 4000
        // by 4000 becomes 4000 by 3000.
        const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(page.topLeft(), size), image);
    }
    return p.end();
}

// The drawing is opened before the window is shown, so a failure message appears first and the
// window still opens after it. The stale batch is removed from the current folder in either case.
void Start(CMainFrame& frame, const std::string& drawing) {
    if (!drawing.empty()) frame.OpenDrawing(drawing);
    frame.show();
    std::error_code ec;
    RemoveStaleBatch(std::filesystem::current_path(ec).string());
}

} // namespace panelpaint
