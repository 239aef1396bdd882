/*
 * Builds the program's dialogs widget by widget, fills them from the settings they are given and
 * hands the user's choices back. The panel and pattern dialogs work directly on a caller's object
 * held by reference, the palette and VFD dialogs store into Shared(), and the speed, mode and
 * single-colour dialogs leave the result in their widgets for the caller to read. OK runs the
 * dialog's own accept() where it has one, and some of these refuse and keep the dialog open. In
 * the pattern dialog, painting the preview records where the bitmap landed, and the mouse handling
 * and OK both depend on that rectangle. The two questions at the end run their dialog to its end
 * and return the answer.
 */
#include "dialogwindows.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app.h"
#include "files.h"
#include "panel.h"
#include "platform/msgbox.h"

namespace panelsim {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The connections name QDialog's slots, but accept() is virtual, so a dialog that overrides it
// gets its own version called by OK. The box has no parent until the caller adds it to a layout.
QDialogButtonBox* OkCancel(QDialog* d) {
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

// The range is set before the value, so a starting value outside it is pulled to the nearest end.
QSpinBox* Spin(int low, int high, int value) {
    auto* s = new QSpinBox;
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

// Decodes the bitmap's bytes as a complete BMP file in memory. If Qt can't decode them, the result
// is a null image.
QImage ToImage(const BMP_File& dib) {
    const auto& bytes = dib.data();
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
}

// Row numbers are the colour indices 0 to 15, which lets callers use currentRow() as the colour.
// The mask keeps the start row in that range: 17 selects row 1.
QListWidget* ColorList(int current) {
    auto* list = new QListWidget;
    for (int i = 0; i < 16; ++i) list->addItem(new QListWidgetItem(ColorIcon(i), ColorNames()[size_t(i)]));
    list->setCurrentRow(current & 15);
    return list;
}

} // namespace

QIcon ColorIcon(int index) {
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgb(ColorRgb(index)));
    QPainter p(&swatch);
    p.setPen(Qt::gray);
    // With a one pixel pen drawRect covers one pixel more than the size given, so 15 by 15 frames
    // the whole 16 by 16 swatch.
    p.drawRect(0, 0, 15, 15);
    return QIcon(swatch);
}

namespace {

// A segment's icon: colour A as it stands, colour B while the item is selected.
QIcon SegmentIcon(int normal, int selected) {
    QIcon icon = ColorIcon(normal);
    icon.addPixmap(ColorIcon(selected).pixmap(16, 16), QIcon::Selected);
    return icon;
}

} // namespace

// ---------------------------------------------------------------- Panel Configuration

CDlgProject::CDlgProject(QWidget* parent, ProjectConfig& config) : QDialog(parent), c_(config) {
    setWindowTitle("Panel Configuration");
    // Building the field with the real limit first pulls a starting value above it down to the
    // limit. The higher maximum set further down only widens what can be typed.
    com = Spin(1, c_.m_nMaxCom, c_.m_nCom);
    seg = Spin(1, c_.m_nMaxSeg, c_.m_nSeg);
    // The fields take larger values than allowed so that OK can say what the limit is.
    width = Spin(0, 9999, c_.m_nWidth);
    height = Spin(0, 9999, c_.m_nHeight);
    com->setMaximum(999);
    seg->setMaximum(999);
    dir = new QLineEdit(Q(c_.m_strPatternDir));
    dir->setReadOnly(true);
    auto* browse = new QPushButton("Browse");
    defaultMatrix = new QCheckBox("System default Matrix");
    defaultMatrix->setChecked(c_.m_bDefaultMatrix);
    default_ = new QRadioButton("Default");
    user_ = new QRadioButton("User");
    (c_.m_nMatrixChoice ? user_ : default_)->setChecked(true);
    // Both buttons stay hidden, yet they carry m_nMatrixChoice through the dialog: the constructor
    // ticks one of them and accept() reads it back.
    default_->hide();
    user_->hide();
    chipFamily = new QComboBox;
    for (const char* name : ChipFamilyNames()) chipFamily->addItem(name);
    chipFamily->setCurrentIndex(c_.m_nChipFamily);
    chipFamily->setEnabled(false);
    chipFamily->hide();
    connect(chipFamily, &QComboBox::activated, this, [this](int index) { c_.m_nChipFamily = index; });
    auto* form = new QFormLayout;
    form->addRow(Q(c_.m_strComLabel), com);
    form->addRow("SEG", seg);
    form->addRow("Width", width);
    form->addRow("Height", height);
    dirRow_ = new QWidget;
    auto* dirLayout = new QHBoxLayout(dirRow_);
    dirLayout->setContentsMargins(0, 0, 0, 0);
    dirLayout->addWidget(new QLabel("Pattern file position (.BMP)"));
    dirLayout->addWidget(dir, 1);
    dirLayout->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(dirRow_);
    layout->addWidget(defaultMatrix);
    layout->addWidget(default_);
    layout->addWidget(user_);
    layout->addWidget(chipFamily);
    layout->addWidget(OkCancel(this));
    // When reconfiguring, the tick can't be changed, but its state still decides which fields
    // MatrixToggled() enables.
    if (c_.m_bReconfigure) defaultMatrix->hide();
    connect(defaultMatrix, &QCheckBox::toggled, this, &CDlgProject::MatrixToggled);
    // A chosen folder goes into the config and becomes the process's current directory at once,
    // without waiting for OK. An empty string means the folder dialog was cancelled. With the
    // error_code overload, a failed change of directory doesn't throw and is passed over.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, "Select a folder", dir->text());
        if (chosen.isEmpty()) return;
        dir->setText(chosen);
        c_.m_strPatternDir = chosen.toStdString();
        std::error_code ignored;
        std::filesystem::current_path(c_.m_strPatternDir, ignored);
    });
    // The box was ticked before its signal was connected, so the matching field states have to be
    // set once by hand.
    MatrixToggled();
}

// With the default matrix ticked, width, height and the pattern folder are not the user's to set;
// without it, they are, and the Default/User pair is disabled instead.
void CDlgProject::MatrixToggled() {
    const bool matrix = defaultMatrix->isChecked();
    width->setEnabled(!matrix);
    height->setEnabled(!matrix);
    dirRow_->setVisible(!matrix);
    default_->setEnabled(matrix);
    user_->setEnabled(matrix);
}

// The config does its own checking, so all fields are copied into it before Accept() is asked. A
// non-empty message is a refusal: it is shown and the dialog stays open for another try, with the
// refused values already in the config.
void CDlgProject::accept() {
    c_.m_nWidth = width->value();
    c_.m_nHeight = height->value();
    c_.m_nCom = com->value();
    c_.m_nSeg = seg->value();
    c_.m_strPatternDir = dir->text().toStdString();
    c_.m_bDefaultMatrix = defaultMatrix->isChecked();
    c_.m_nMatrixChoice = user_->isChecked() ? 1 : 0;
    const std::string message = c_.Accept();
    if (!message.empty()) {
        ShowMessage(message);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- bitmap list

CBmpListBox::CBmpListBox(QWidget* parent) : QListWidget(parent) {
    setIconSize(QSize(32, 32));
    // Uniform sizes let the view measure one row for the whole list, which holds because AddItem
    // gives each row the same 36 pixel hint.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Keeps the visible rows in step with the bitmaps in list, since GetSelectedItem uses the row
// number as an index into it. The bitmap's ownership passes to list; the return value is the index
// that list reports.
int CBmpListBox::AddItem(std::unique_ptr<BMP_File> dib, const std::string& name) {
    const int before = list.size();
    // The thumbnail's picture is taken first, because dib is empty once it has been moved into the
    // list.
    QImage image = ToImage(*dib);
    const int index = list.AddItem(std::move(dib), name, currentRow());
    // An unchanged size means that the list took no new entry, so no row may be added either.
    if (list.size() == before) return index;
    int w = 0, h = 0;
    FitInto(image.width(), image.height(), 32, 32, &w, &h);
    QPixmap thumb(32, 32);
    thumb.fill(Qt::transparent);
    QPainter p(&thumb);
    // The thumbnail sits at the left edge and is centred vertically: a fitted height of 16 starts
    // at (32 - 16) / 2 = 8.
    p.drawImage(QRect(0, (32 - h) / 2, w, h), image);
    p.end();
    auto* item = new QListWidgetItem(QIcon(thumb), Q(ListText(name)));
    item->setSizeHint(QSize(0, 36));
    addItem(item);
    return index;
}

// Gives nullptr when no row is current or the row has no bitmap behind it, so callers have to test
// the result.
const CBmpListBoxItem* CBmpListBox::GetSelectedItem() const {
    const int row = currentRow();
    return row >= 0 && row < list.size() ? &list.at(row) : nullptr;
}

std::string CBmpListBox::GetSelectedName() const {
    const CBmpListBoxItem* item = GetSelectedItem();
    return item ? item->m_strName : std::string();
}

void CBmpListBox::DrawSelected(QPainter& p, const QRect& rect, const QColor& background) {
    const CBmpListBoxItem* item = GetSelectedItem();
    if (!item || !item->m_pDib) return;
    const int w = item->m_pDib->Width(), h = item->m_pDib->Height();
    // Dividing both sides by the longer one makes that side fill the rectangle. A 100 by 50 bitmap
    // in a 200 by 200 rectangle gives m = 100, dw = 200, dh = 100 and a top edge at (200 - 100) /
    // 2 = 50. The 1 in the list keeps the divisor from being zero for an empty bitmap.
    const int m = std::max({w, h, 1});
    const int dw = w * rect.width() / m, dh = h * rect.height() / m;
    p.fillRect(rect, background);
    // Kept for CDlgSetup, whose Drawn() needs it to relate mouse positions to bitmap pixels.
    m_rcDrawn = QRect(rect.left(), rect.top() + (rect.height() - dh) / 2, dw, dh);
    p.drawImage(m_rcDrawn, ToImage(*item->m_pDib));
}

// ---------------------------------------------------------------- Pattern Information

CDlgSetup::CDlgSetup(QWidget* parent, PatternSetup& setup) : QDialog(parent), s_(setup) {
    setWindowTitle("Pattern Information");
    listBox = new CBmpListBox(this);
    listBox->setMinimumWidth(160);
    preview_ = new QWidget(this);
    preview_->setMinimumSize(200, 200);
    preview_->setCursor(Qt::CrossCursor);
    // The preview is a plain widget with no handlers of its own: eventFilter() paints it and turns
    // its mouse events into the marked area.
    preview_->installEventFilter(this);
    preview_->setMouseTracking(true);
    // The first range pulls the starting position into 0 to the maximum; the wider range set below
    // leaves that value alone.
    x = Spin(0, s_.MaxX(), s_.m_nX);
    y = Spin(0, s_.MaxY(), s_.m_nY);
    // Typed values outside the range are told by OK.
    x->setRange(-9999, 9999);
    y->setRange(-9999, 9999);
    size_ = new QLabel;
    com_ = new QLabel;
    com_->setObjectName("comText");
    seg_ = new QLabel;
    seg_->setObjectName("segText");
    patternDir_ = new QLabel;
    patternDir_->setObjectName("patternDir");
    auto* grid = new QGridLayout(this);
    grid->addWidget(listBox, 0, 0, 4, 1);
    grid->addWidget(preview_, 0, 1, 1, 2);
    grid->addWidget(size_, 1, 1, 1, 2);
    grid->addWidget(new QLabel("X:"), 2, 1);
    grid->addWidget(x, 2, 2);
    grid->addWidget(new QLabel("Y:"), 3, 1);
    grid->addWidget(y, 3, 2);
    grid->addWidget(com_, 4, 1);
    grid->addWidget(seg_, 4, 2);
    grid->addWidget(patternDir_, 5, 0, 1, 3);
    grid->addWidget(OkCancel(this), 6, 0, 1, 3);
    connect(listBox, &QListWidget::currentRowChanged, this, &CDlgSetup::SelectionChanged);
    connect(listBox, &QListWidget::itemDoubleClicked, this, &CDlgSetup::accept);
}


// Needs m_strComText, m_strSegText and m_strSizeText to be set beforehand, since it only copies
// them into the labels. It loads the folder's bitmaps, selects the current pattern and converts
// its marked area to preview coordinates.
bool CDlgSetup::Fill(const std::string& patternDir, const std::string& current) {
    dir_ = patternDir;
    setWindowTitle(Q("Pattern Information - " + m_strComText + " " + m_strSegText));
    size_->setText(Q(m_strSizeText));
    com_->setText(Q(m_strComText));
    seg_->setText(Q(m_strSegText));
    patternDir_->setText(Q(patternDir));
    QDir folder(Q(patternDir));
    QStringList files = folder.entryList({"*.bmp", "*.BMP"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // A name that comes up for both spellings of the extension is listed once.
    files.removeDuplicates();
    // SelectionChanged() throws the marked area away, so it must not run while rows are still
    // being added.
    listBox->blockSignals(true);
    for (const QString& f : files) {
        auto dib = std::make_unique<BMP_File>();
        const std::string path = JoinPath(patternDir, f.toStdString());
        // Only bitmaps with one bit per pixel are taken. An unreadable or deeper one is reported
        // and skipped, and the loop goes on with the next file.
        if (!dib->ReadFile(path) || dib->BitCount() != 1) {
            plat::MessageBox("Error opening file " + f.toStdString(), "Error", plat::MB_OK);
            continue;
        }
        listBox->AddItem(std::move(dib), f.toStdString());
    }
    listBox->blockSignals(false);
    if (listBox->list.size() == 0) {
        ShowMessage("Can not find any BMP file!");
        return false;
    }
    // Set before the row is selected: SelectionChanged() then sees the name it already knows and
    // keeps the marked area. If the pattern is not in the folder, row 0 is chosen instead; that is
    // a different name, so the area is cleared.
    chosen_ = BaseName(current);
    const int at = listBox->list.Find(chosen_);
    listBox->setCurrentRow(at >= 0 ? at : 0);
    if (const CBmpListBoxItem* item = listBox->GetSelectedItem()) {
        chosen_ = item->m_strName;
        s_.m_nPatternWidth = item->m_pDib->Width();
        s_.m_nPatternHeight = item->m_pDib->Height();
    }
    listBox->setFocus();
    // repaint() paints at once, where update() would only queue the work. The painting sets
    // m_rcDrawn, which the conversion below reads through Drawn(). Qt paints only visible widgets,
    // so the dialog has to be on screen by now.
    preview_->repaint();
    // Keeps the area as it came in, before it is converted. From here on m_rcArea is in preview
    // pixels, the units that the mouse handling and the painting use.
    s_.m_rcOpened = s_.m_rcArea;
    const CBmpListBoxItem* item = listBox->GetSelectedItem();
    if (item && !s_.m_rcArea.empty())
        s_.m_rcArea = PatternSetup::ToPreview(s_.m_rcArea, Drawn(), item->m_pDib->Width(), item->m_pDib->Height());
    return true;
}

// Right and bottom lie one past the last pixel. QRect::right() would be one less: for left 0 and
// width 200 it gives 199, while this gives 200.
IRect CDlgSetup::Drawn() const {
    const QRect r = listBox->m_rcDrawn;
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CDlgSetup::SelectionChanged() {
    const CBmpListBoxItem* item = listBox->GetSelectedItem();
    // Selecting the pattern that is already chosen must not cost the user the marked area.
    if (!item || item->m_strName == chosen_) return;
    // The area was marked on the previous bitmap and means nothing on the new one.
    s_.m_rcArea = {};
    s_.m_bAreaChanged = true;
    chosen_ = item->m_strName;
    s_.m_nPatternWidth = item->m_pDib->Width();
    s_.m_nPatternHeight = item->m_pDib->Height();
    size_->setText(QString::asprintf("Size:%dX%d", s_.m_nPatternWidth, s_.m_nPatternHeight));
    preview_->update();
}

// Returning true ends the handling of an event here; false lets the preview treat it as usual.
// Without a selected bitmap the size passed on is 0 by 0.
bool CDlgSetup::eventFilter(QObject* o, QEvent* e) {
    if (o != preview_) return QDialog::eventFilter(o, e);
    const CBmpListBoxItem* item = listBox->GetSelectedItem();
    const int w = item ? item->m_pDib->Width() : 0, h = item ? item->m_pDib->Height() : 0;
    switch (e->type()) {
    case QEvent::Paint: {
        QPainter p(preview_);
        listBox->DrawSelected(p, preview_->rect(), palette().button().color());
        // Drawn after the bitmap so that the frame lies on top of it. The area is normalized on a
        // copy, because during a drag its right edge can be left of its left edge.
        if (!s_.m_rcArea.empty()) {
            const IRect a = s_.m_rcArea.normalized();
            p.setPen(QPen(QColor(255, 10, 10)));
            p.drawRect(a.left, a.top, a.width(), a.height());
        }
        return true;
    }
    case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        // A press starts a new area with both corners at the pointer; the moves that follow pull
        // only the right and bottom edges.
        s_.m_rcArea = PatternSetup::Snap({at.x(), at.y(), at.x(), at.y()}, Drawn(), w, h);
        s_.m_bDragging = true;
        s_.m_bAreaChanged = true;
        preview_->update();
        return true;
    }
    case QEvent::MouseMove: {
        // Mouse tracking also delivers moves with no button held, and these must not change the
        // area.
        if (!s_.m_bDragging) return false;
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        s_.m_rcArea.right = at.x();
        s_.m_rcArea.bottom = at.y();
        // The position that belongs to the dragged area is read back from the setup into the two
        // fields, replacing what was typed there.
        s_.FollowDrag(Drawn(), w, h);
        x->setValue(s_.m_nX);
        y->setValue(s_.m_nY);
        preview_->update();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!s_.m_bDragging) return false;
        s_.m_bDragging = false;
        // Normalizing comes first, since a drag may run up or left: from (80, 90) to (20, 30) it
        // becomes left 20, top 30, right 80, bottom 90.
        s_.m_rcArea = PatternSetup::Snap(s_.m_rcArea.normalized(), Drawn(), w, h);
        preview_->update();
        return true;
    default: return false;
    }
}

void CDlgSetup::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    menu.addAction("&Import...")->setData(32779);  // no action here
    QAction* test = menu.addAction("&Test");
    test->setData(32778);
    connect(test, &QAction::triggered, this, &CDlgSetup::CloseMainWindow);
    menu.exec(e->globalPos());
}

void CDlgSetup::CloseMainWindow() {
    // The main window closes as the user would close it (a modified panel asks to be saved
    // first), once this dialog has ended as Cancel: nothing goes on with a window that is closing.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
    reject();
}

// Also reached by a double click on a list entry. With nothing selected, OK ends the dialog as
// Cancel.
void CDlgSetup::accept() {
    const CBmpListBoxItem* item = listBox->GetSelectedItem();
    if (!item) {
        reject();
        return;
    }
    const int w = item->m_pDib->Width(), h = item->m_pDib->Height();
    PatternSetup::Verdict v = s_.Accept(Drawn(), w, h, x->value(), y->value());
    x->setValue(s_.m_nX);
    // Messages are shown whether or not the input was accepted; only the accepted flag decides if
    // the dialog ends.
    for (const std::string& m : v.messages) ShowMessage(m);
    if (!v.accepted) return;
    m_strPatternFile = JoinPath(dir_, item->m_strName);
    QDialog::accept();
}

// ---------------------------------------------------------------- speed, palette, mode

CSetSpeed::CSetSpeed(QWidget* parent, int periodMs) : QDialog(parent) {
    setWindowTitle("Set Simulation Speed");
    slider = new QSlider(Qt::Horizontal);
    slider->setRange(1, 10);
    // The slider limits the position to 1 to 10 and the label is made from the slider's own value,
    // so the two agree for any period passed in.
    slider->setValue(PositionOfPeriod(periodMs));
    label = new QLabel(Q(SpeedLabel(slider->value())));
    connect(slider, &QSlider::valueChanged, this, [this](int v) { label->setText(Q(SpeedLabel(v))); });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Fast"));
    row->addWidget(slider, 1);
    row->addWidget(new QLabel("Slow"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(label);
    layout->addWidget(OkCancel(this));
}

// The period passed to the constructor is not kept. Even an untouched dialog returns the period
// that belongs to the slider's position.
int CSetSpeed::Period() const { return PeriodOfPosition(slider->value()); }

CPanelPalette::CPanelPalette(QWidget* parent, bool twoBit) : QDialog(parent) {
    setWindowTitle("Palette");
    const SharedState& s = Shared();
    const char* names[5] = {"Panel", "Palete00", "Palette01", "Palette02", "Palette03"};
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < 5; ++i) {
        // List 0 is the background and lists 1 to 4 are levels 0 to 3, hence the i - 1.
        lists[i] = ColorList(i == 0 ? s.g_nBackColor : s.g_nLevelColor[i - 1]);
        titles[i] = new QLabel(names[i]);
        swatches[i] = new QLabel;
        swatches[i]->setFrameShape(QFrame::Box);
        auto* head = new QHBoxLayout;
        head->addWidget(titles[i], 1);
        head->addWidget(swatches[i]);
        grid->addLayout(head, 0, int(i));
        grid->addWidget(lists[i], 1, int(i));
        // Connected only after ColorList() has set the row. ShowSwatches() visits all five lists,
        // so it must not run until the loop has created the last of them; the call after the loop
        // draws the first swatches.
        connect(lists[i], &QListWidget::currentRowChanged, this, &CPanelPalette::ShowSwatches);
    }
    ShowSwatches();
    ecb = new QCheckBox("ECB Mode (for QXG21x0 only)");
    ecb->setChecked(twoBit);
    connect(ecb, &QCheckBox::toggled, this, &CPanelPalette::EcbToggled);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ecb);
    layout->addWidget(OkCancel(this));
    EcbToggled();
}

// Entries 3 and 4 are levels 2 and 3, which can be edited only while the box is ticked. Disabled
// lists keep their rows, and accept() stores those too.
void CPanelPalette::EcbToggled() {
    for (size_t i : {3, 4})
        for (QWidget* w : {static_cast<QWidget*>(lists[i]), static_cast<QWidget*>(titles[i]),
                           static_cast<QWidget*>(swatches[i])})
            w->setEnabled(ecb->isChecked());
}

void CPanelPalette::ShowSwatches() {
    for (size_t i = 0; i < 5; ++i) {
        QPixmap swatch(32, 16);
        // A list without a current row reports -1, which counts as colour 0 here and in accept().
        swatch.fill(QColor::fromRgb(ColorRgb(std::max(lists[i]->currentRow(), 0))));
        swatches[i]->setPixmap(swatch);
    }
}

void CPanelPalette::accept() {
    SharedState& s = Shared();
    s.g_nBackColor = std::max(lists[0]->currentRow(), 0);
    for (int i = 0; i < 4; ++i) s.g_nLevelColor[size_t(i)] = std::max(lists[size_t(i + 1)]->currentRow(), 0);
    // Runs last, when the new background and level indices are in place. The ECB tick is not
    // stored here; it stays in the public check box.
    s.DeriveLevelColors();
    QDialog::accept();
}

SimulationMode::SimulationMode(QWidget* parent, int mode, int areaRead) : QDialog(parent) {
    setWindowTitle("Simulation Mode");
    auto* group = new QGroupBox("Select simulation mode");
    auto* g = new QVBoxLayout(group);
    const char* names[3] = {"Concurrent Mode", "Exclusive Mode", "Exact Concurrent Mode"};
    for (int i = 0; i < 3; ++i) g->addWidget(radios[size_t(i)] = new QRadioButton(names[i]));
    // An unknown mode falls to the nearest known one, 7 to 2 for instance, so the array index is
    // valid and one button starts ticked.
    radios[size_t(std::clamp(mode, 0, 2))]->setChecked(true);
    g->addWidget(new QLabel("(micro-C emulation will be interrupted while LCD\nsimulator is reading DATA from QX-ICE.)"));
    // The value is limited before it becomes the field's start: 0 turns into 1 and 70000 into
    // 65535.
    area = Spin(1, 65535, std::clamp(areaRead, 1, 65535));
    auto* form = new QFormLayout;
    form->addRow("Area Read:", area);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

int SimulationMode::mode() const {
    for (int i = 0; i < 3; ++i)
        if (radios[size_t(i)]->isChecked()) return i;
    return 0;
}

// ---------------------------------------------------------------- VFD colours

CVFDColor::CVFDColor(QWidget* parent, const std::string& panelPath, int coms, int segs)
    : QDialog(parent), path_(VfdColorPath(panelPath)) {
    setWindowTitle("Set VFD pattern color");
    // Loads both colour tables before the tree is built from them.
    ReadVfdColors(path_, a_, b_);
    tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    // At most 64 grids of 64 segments are shown, which matches the 4096 entries of each table.
    for (int i = 0; i < std::min(coms, 64); ++i) {
        auto* grid = new QTreeWidgetItem(tree, {QString::asprintf("Grid-%2d", i)});
        grid->setIcon(0, ColorIcon(15));
        for (int j = 0; j < std::min(segs, 64); ++j) {
            auto* item = new QTreeWidgetItem(grid, {QString::asprintf("Grid-%2d,Seg-%2d", i, j)});
            // Each grid owns 64 consecutive entries however few segments are shown: grid 2,
            // segment 5 is 2 * 64 + 5 = 133. accept() has to use the same formula.
            const size_t k = size_t(i * 64 + j);
            // While the dialog is open the tree items hold the colours, A under UserRole and B
            // under the next role. The tables change only on OK.
            item->setData(0, Qt::UserRole, a_[k]);
            item->setData(0, Qt::UserRole + 1, b_[k]);
            item->setIcon(0, SegmentIcon(a_[k], b_[k]));
        }
    }
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Items without a parent are the grids, which have no colour of their own.
        if (!item->parent()) return;
        CVFDSelectColor pick(this, item->data(0, Qt::UserRole).toInt());
        if (pick.exec() != QDialog::Accepted) return;
        // One pick sets both colours, so afterwards the segment looks the same selected or not.
        // The picker starts from colour A.
        item->setData(0, Qt::UserRole, pick.color());
        item->setData(0, Qt::UserRole + 1, pick.color());
        item->setIcon(0, SegmentIcon(pick.color(), pick.color()));
    });
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click sets all segments of the current grid to colour 15, in both tables' roles. It
    // does nothing when a segment is current.
    connect(tree, &QTreeWidget::customContextMenuRequested, this, [this] {
        QTreeWidgetItem* grid = tree->currentItem();
        if (!grid || grid->parent()) return;
        for (int j = 0; j < grid->childCount(); ++j) {
            grid->child(j)->setData(0, Qt::UserRole, 15);
            grid->child(j)->setData(0, Qt::UserRole + 1, 15);
            grid->child(j)->setIcon(0, SegmentIcon(15, 15));
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    layout->addWidget(OkCancel(this));
}

// Gathers the colours from the tree into the tables. Entries of grids or segments that are not
// shown keep the values they had, so they are written back along with the rest.
void CVFDColor::accept() {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* grid = tree->topLevelItem(i);
        for (int j = 0; j < grid->childCount(); ++j) {
            const size_t k = size_t(i * 64 + j);
            a_[k] = grid->child(j)->data(0, Qt::UserRole).toInt();
            b_[k] = grid->child(j)->data(0, Qt::UserRole + 1).toInt();
        }
    }
    // The shared tables are replaced only after the file has been written. On failure they stay as
    // they were and the dialog remains open.
    if (!WriteVfdColors(path_, a_, b_)) {
        ShowMessage("Pattern color Saved fail!");
        return;
    }
    Shared().g_VfdColorTableA = a_;
    Shared().g_VfdColorTableB = b_;
    QDialog::accept();
}

CVFDSelectColor::CVFDSelectColor(QWidget* parent, int color) : QDialog(parent) {
    setWindowTitle("Select Pattern Color");
    list = ColorList(color);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(OkCancel(this));
}

int CVFDSelectColor::color() const { return std::max(list->currentRow(), 0); }

// ---------------------------------------------------------------- pattern folders of a load

std::string AskPatternDirectory(QWidget* parent, const std::string& offered) {
    // The dialog lives on the stack and exec() returns only when it ends, so the lambdas below can
    // capture the locals by reference.
    QDialog d(parent);
    d.setWindowTitle("Pattern Directory");
    auto* text = new QLabel("This is an old version file!\nPlease assign a directory as Pattern Directory!\n"
                            "All patterns in this file will be copied to this directory!");
    auto* folder = new QLabel(Q(offered));
    auto* ok = new QPushButton("&OK");
    auto* browse = new QPushButton("&Browse...");
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(text);
    layout->addWidget(folder);
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(browse);
    layout->addLayout(row);
    auto choose = [&] {
        const QString chosen = QFileDialog::getExistingDirectory(&d, "Select a folder", folder->text());
        if (!chosen.isEmpty()) folder->setText(chosen);
    };
    QObject::connect(browse, &QPushButton::clicked, &d, choose);
    // With no folder chosen yet, OK does nothing.
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        if (!folder->text().isEmpty()) d.accept();
    });
    // Escape and the close button ask for the folder too and the dialog comes back: it cannot be
    // cancelled, only OK ends it.
    while (d.exec() != QDialog::Accepted || folder->text().isEmpty()) choose();
    // Never empty: the loop ends only on OK with a folder in the label.
    return folder->text().toStdString();
}

MissingReply AskMissingPattern(QWidget* parent, const std::string& oldPath) {
    QDialog d(parent);
    d.setWindowTitle("Warning");
    auto* dirChoice = new QRadioButton("New Pattern Directory:");
    auto* fileChoice = new QRadioButton("New File Name:");
    fileChoice->setChecked(true);
    // Either kind of slash ends the folder part, and the new directory starts as that part:
    // "/pics/a.bmp" gives "/pics", "/a.bmp" gives "/" and a bare "a.bmp" gives nothing.
    const size_t slash = oldPath.find_last_of("\\/");
    auto* old = new QLineEdit(Q(oldPath));
    old->setObjectName("oldPath");
    old->setEnabled(false);
    auto* newFile = new QLineEdit(Q(oldPath));
    newFile->setObjectName("newFile");
    auto* newDir = new QLineEdit(Q(slash == std::string::npos ? std::string() : slash == 0 ? oldPath.substr(0, 1)
                                                                                            : oldPath.substr(0, slash)));
    newDir->setObjectName("newDir");
    auto* pickFile = new QPushButton("...");
    auto* pickDir = new QPushButton("...");
    QPushButton* replace = new QPushButton("&Replace");
    replace->setDefault(true);
    QPushButton* replaceAll = new QPushButton("R&eplace All");
    QPushButton* abort = new QPushButton("&Abort");
    QPushButton* abortAll = new QPushButton("A&bort All");
    QPushButton* cancel = new QPushButton("&Cancel");
    auto* grid = new QGridLayout(&d);
    grid->addWidget(new QLabel("Error loading pattern file(s) ."), 0, 0, 1, 3);
    grid->addWidget(new QLabel("Path invalid or file not found!"), 1, 0, 1, 3);
    grid->addWidget(new QLabel("Old Full Path Name:"), 2, 0);
    grid->addWidget(old, 2, 1, 1, 2);
    grid->addWidget(dirChoice, 3, 0);
    grid->addWidget(newDir, 3, 1);
    grid->addWidget(pickDir, 3, 2);
    grid->addWidget(fileChoice, 4, 0);
    grid->addWidget(newFile, 4, 1);
    grid->addWidget(pickFile, 4, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {replace, replaceAll, abort, abortAll, cancel}) buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 3);
    // Enables the fields of the chosen option. Replace needs a new file name, so with a new
    // directory only Replace All remains.
    auto sync = [&] {
        const bool file = fileChoice->isChecked();
        newFile->setEnabled(file);
        pickFile->setEnabled(file);
        replace->setEnabled(file);
        newDir->setEnabled(!file);
        pickDir->setEnabled(!file);
    };
    // The two radio buttons exclude each other, so any change of choice toggles this one and a
    // single connection is enough.
    QObject::connect(fileChoice, &QRadioButton::toggled, &d, sync);
    sync();
    QObject::connect(pickDir, &QPushButton::clicked, &d, [&] {
        const QString chosen = QFileDialog::getExistingDirectory(&d, "Select a folder", newDir->text());
        if (!chosen.isEmpty()) newDir->setText(chosen);
    });
    QObject::connect(pickFile, &QPushButton::clicked, &d, [&] {
        const QString chosen = QFileDialog::getOpenFileName(&d, "Select Bitmap", "*.bmp", "Bitmap File (*.bmp)");
        if (!chosen.isEmpty()) newFile->setText(chosen);
    });
    MissingReply reply;
    // The answer for every way out that does not pass through finish(): the Cancel button, Escape
    // and the window's close button.
    reply.answer = MissingAnswer::Cancel;
    // Ends the dialog with an answer, after checking a replacement. The abort answers skip the
    // check and leave both names empty.
    auto finish = [&](MissingAnswer answer) {
        if (answer == MissingAnswer::Replace || answer == MissingAnswer::ReplaceAll) {
            const bool file = fileChoice->isChecked();
            // For a new directory, the old base name is looked for in it: old "/a/x.bmp" with new
            // directory "/b" checks "/b/x.bmp". If the file is missing, the user is told and the
            // dialog stays open.
            const std::string candidate = file ? newFile->text().toStdString()
                                               : JoinPath(newDir->text().toStdString(), BaseName(oldPath));
            if (!IsFile(candidate)) {
                plat::MessageBox("File '" + candidate + "' doesn't exist!", "panelsim", plat::MB_OK);
                return;
            }
            // Just one of the two names is filled, which shows the caller whether a file or a
            // directory was chosen.
            reply.newFile = file ? candidate : std::string();
            reply.newDir = file ? std::string() : newDir->text().toStdString();
        }
        reply.answer = answer;
        d.accept();
    };
    QObject::connect(replace, &QPushButton::clicked, &d, [&] { finish(MissingAnswer::Replace); });
    QObject::connect(replaceAll, &QPushButton::clicked, &d, [&] { finish(MissingAnswer::ReplaceAll); });
    QObject::connect(abort, &QPushButton::clicked, &d, [&] { finish(MissingAnswer::Abort); });
    QObject::connect(abortAll, &QPushButton::clicked, &d, [&] { finish(MissingAnswer::AbortAll); });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    d.exec();
    return reply;
}

} // namespace panelsim
