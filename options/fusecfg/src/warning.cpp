// The chip warning dialog, the error box of a document that is not installed, the documentation
// update lookup on the maker's server and the option report printout.
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <sstream>

#include "fusecfg/configdialog.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace fusecfg {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Where the maker's packages are offered for download.
constexpr const char* kDocumentsBase = "https://www.varnel.invalid/download/";

// Splits the text at newlines: the width is that of the widest line, the height the number of
// lines times the font's line height. A newline at the very end adds no line, so "a\nb\n" measures
// two lines.
TextSize Measure(const QFontMetrics& fm, const std::string& text) {
    TextSize s;
    std::stringstream in(text);
    std::string piece;
    bool any = false;
    while (std::getline(in, piece)) {
        any = true;
        s.width = std::max(s.width, fm.horizontalAdvance(Q(piece)));
        s.height += fm.height();
    }
    // Empty text yields no line from getline, yet is measured as one line high and zero wide.
    if (!any) s.height = fm.height();
    return s;
}

} // namespace

std::string DocumentsBaseAddress() { return kDocumentsBase; }

// ================================================================ warning dialog

CWarning::CWarning(const DialogContext& context, QWidget* parent) : QDialog(parent), c_(context) {
    setObjectName("WarningDialog");
    setWindowTitle("Warning");
    // Without tracking, Qt sends move events only while a button is held, and the hand cursor
    // would not appear over a link.
    setMouseTracking(true);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("ok");
    ok_->resize(ok_->sizeHint());
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    // A provisional size. The first paint replaces it with one that fits the text, keeping to the
    // centre of the window as it stands then.
    resize(300, 150);
}

// Layout happens here, not in the constructor, because the texts are added after construction. The
// first paint measures them, sizes the window and records the link rectangles; later paints draw
// again but leave the window and links_ alone. Until that first paint links_ is empty, so neither
// the cursor change nor ClickAt finds a link.
void CWarning::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont linkFont = font();
    linkFont.setUnderline(true);
    QFontMetrics fm(font());
    std::vector<TextSize> sizes;
    for (const std::string& t : texts_) sizes.push_back(Measure(fm, t));
    for (const std::string& d : documents_) sizes.push_back(Measure(fm, d));
    textRect_ = WarningTextRect(sizes);
    // Done once, so a window the user has moved or resized since is not pulled back.
    if (!painted_) {
        QRect g = geometry();
        Rect r = WarningWindowRect(textRect_, g.center().x(), g.center().y());
        setGeometry(r.left, r.top, r.width(), r.height());
    }
    ok_->move((width() - ok_->width()) / 2, textRect_.bottom - 42);
    int y = 0;
    auto draw = [&](const std::string& text, bool link) {
        if (text.empty()) return;
        TextSize s = Measure(fm, text);
        // Centres the block as a whole: in a text area from 20 to 220, text 80 wide starts at 20 +
        // (200 - 80) / 2 = 80. Its lines are left-aligned within it.
        int x = textRect_.left + (textRect_.width() - s.width) / 2;
        int top = textRect_.top + y;
        p.save();
        if (link) {
            p.setFont(linkFont);
            p.setPen(QColor(0, 0, 255));
        }
        p.drawText(QRect(x, top, textRect_.right - x, textRect_.bottom - top), Qt::AlignLeft | Qt::AlignTop,
                   Q(text));
        p.restore();
        // Recorded on the first paint only; otherwise each repaint would append the same links
        // again.
        if (link && !painted_) links_.push_back({{x, top, x + s.width, top + s.height}, text});
        y += s.height + 5;
    };
    // Text i is followed by document i, so a document with an index beyond the last text is
    // measured but never drawn and gets no link.
    for (size_t i = 0; i < texts_.size(); ++i) {
        draw(texts_[i], false);
        if (i < documents_.size()) draw(documents_[i], true);
    }
    painted_ = true;
}

void CWarning::mouseMoveEvent(QMouseEvent* e) {
    QPoint at = e->position().toPoint();
    bool over = false;
    // The edges themselves are outside, as in ClickAt, so the hand shows exactly where a click
    // would act.
    for (const Link& l : links_)
        over = over || (at.x() > l.rect.left && at.x() < l.rect.right && at.y() > l.rect.top && at.y() < l.rect.bottom);
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QDialog::mouseMoveEvent(e);
}

void CWarning::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) ClickAt(e->position().toPoint().x(), e->position().toPoint().y());
    QDialog::mousePressEvent(e);
}

// Opens the document of the link hit. If it can't be started, the newest package is looked up on
// the server and its address offered. The first link that contains the point ends the search.
void CWarning::ClickAt(int x, int y) {
    for (const Link& l : links_) {
        if (!(x > l.rect.left && x < l.rect.right && y > l.rect.top && y < l.rect.bottom)) continue;
        std::string folder = c_.docDir;
        std::string path = plat::JoinPath(folder, l.document);
        if (plat::OpenDocument(path) == plat::OpenResult::Started) return;
        std::string message = plat::StrPrintf("File not found '%s\\%s'", folder.c_str(), l.document.c_str());
        // Empty also when the server could not be read; that message has then been shown already,
        // and the one below follows it.
        std::string setup = FindNewestDocumentSetup(c_.profileFile);
        if (!setup.empty()) {
            // The listing names an .exe but the address offered ends in .zip: "X_Setup.exe"
            // becomes "X_Setup.zip". A name without ".exe" stays as it is.
            size_t exe = setup.find(".exe");
            if (exe != std::string::npos) setup.replace(exe, 4, ".zip");
            std::string address = DocumentsBaseAddress() + setup;
            CErrOpenDlg box(message, address, address, this);
            box.exec();
        } else {
            plat::MessageBox("No update file available!", "Warning", plat::MB_OK);
        }
        return;
    }
}

// ================================================================ missing document

CErrOpenDlg::CErrOpenDlg(const std::string& message, const std::string& target, const std::string& text,
                         QWidget* parent)
    : QDialog(parent) {
    setObjectName("ErrOpenDialog");
    setWindowTitle("Error");
    message_ = new QLabel(Q(message), this);
    message_->setObjectName("message");
    link_ = new QLabel(this);
    link_->setObjectName("link");
    // Both strings are escaped because a quote or an ampersand in them would otherwise be read as
    // markup. The two-argument arg() fills both places in one pass, so a "%2" inside the address
    // is left alone.
    link_->setText(QString("<a href=\"%1\" style=\"color:#0000ff\">%2</a>").arg(Q(target).toHtmlEscaped(),
                                                                                  Q(text).toHtmlEscaped()));
    link_->setTextFormat(Qt::RichText);
    // A copy for the lambda, which runs on a later click, when the constructor's reference
    // parameters are gone.
    QString url = Q(target);
    connect(link_, &QLabel::linkActivated, this, [url] {
        if (!url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
    });
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    auto* l = new QVBoxLayout(this);
    l->addWidget(message_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Please go to ", this));
    row->addWidget(link_);
    row->addStretch(1);
    l->addLayout(row);
    l->addWidget(new QLabel("to download the latest User's Guide and install.", this));
    l->addWidget(ok, 0, Qt::AlignHCenter);
}

// ================================================================ documentation update lookup

std::string FindNewestDocumentSetup(const std::string& profileFile) {
    plat::FetchOptions opt;
    opt.connectTimeoutMs = 5000;
    opt.userAgent = "My FTP Session";
    plat::FetchResult r = plat::Fetch(DocumentFolderAddress(profileFile), opt);
    if (!r.ok) {
        // A server that answers but has no such folder, or none that answers at all.
        plat::MessageBox(r.status >= 500 ? Str(74) : r.error.substr(0, 1024), "Warning", plat::MB_OK);
        return {};
    }
    return NewestDocumentSetup(SetupNamesInListing(r.body));
}

// ================================================================ option report

bool PrintOptionReport(const optmodel::Model& m, QPagedPaintDevice* device) {
    // The print queue names the job after the editor.
    if (auto* printer = dynamic_cast<QPrinter*>(device)) printer->setDocName("QConfig");
    QPainter p;
    // A null device gets this far because dynamic_cast of a null pointer gives null. begin()
    // fails, for instance, when the output file can't be opened.
    if (!device || !p.begin(device)) return false;
    // The report is laid out in twips (1,440 to the inch) from half an inch inside the left edge.
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(10);
    p.setFont(font);
    const double left = 500.0 * device->logicalDpiX() / 1440.0;
    // Measured against the device; with screen metrics the line pitch would not fit a
    // high-resolution printer.
    QFontMetricsF fm(p.font(), device);
    const double pitch = fm.height() + fm.leading();
    std::vector<std::vector<std::string>> pages = ReportPages(m);
    for (size_t i = 0; i < pages.size(); ++i) {
        // begin() has already opened the first page, so only the later ones need a new one.
        if (i > 0) device->newPage();
        // Entry 0 of a page is not printed. Entry n has its baseline n pitches down, which leaves
        // the first printed line room for its height.
        for (size_t n = 1; n < pages[i].size(); ++n) p.drawText(QPointF(left, n * pitch), Q(pages[i][n]));
    }
    p.end();
    return true;
}

} // namespace fusecfg
