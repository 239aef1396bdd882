/*
 * Shows one range-setting model in two views, a painted map of units and an editable table of
 * address rows, and sends what the user does back to that model. The constructor starts the model,
 * builds the widgets and connects them. The handlers, apart from the scroll bar's, change the
 * model and then call Sync, which rewrites the widgets from it. While Sync runs, syncing_ is true,
 * so that signals raised by its own writes do not come back as user input. OK closes the dialog
 * only when the model agrees.
 */
#include "burnstation/rangesettingwindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "burnstation/app.h"

namespace burnstation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The in-place edit of a start or end cell: up to seven hexadecimal digits, opened without the
// cell's "H" and stored through the model.
class HexCellDelegate : public QStyledItemDelegate {
public:
    HexCellDelegate(CRangeSettingDlg& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    // The line edit belongs to the parent the view passes and the validator belongs to the line
    // edit, so both are freed with the editor. The pattern also matches an empty text, so SetCell
    // has to cope with a blank one.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QLineEdit(parent);
        e->setObjectName("ctl2500");
        e->setMaxLength(7);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,7}"), e));
        return e;
    }
    // The text comes from the model, because the cell shows the stored form and the editor wants
    // the digits alone. The cast relies on createEditor, which makes nothing but line edits.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QLineEdit*>(editor)->setText(Q(model_.CellEditText(size_t(index.row()), index.column())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& index) const override {
        model_.SetCell(size_t(index.row()), index.column(), static_cast<QLineEdit*>(editor)->text().toStdString());
        // The row is read back after SetCell, so the table shows what the model kept and not what
        // was typed. The table row serves as an index into rows(), which holds because Sync fills
        // the table in that order. Column 1 is the start and column 2 the end; column 0 does not
        // get here, since Sync leaves it without the editable flag.
        const CRangeSettingDlg::Row& row = model_.rows()[size_t(index.row())];
        m->setData(index, Q(index.column() == 1 ? row.start : row.end));
    }

private:
    CRangeSettingDlg& model_;
};

}  // namespace

// The map: a legend, column numbers, and rows of eight cells with their first address and the
// address that follows them; chosen units red, the anchor inverted and framed.
class RangeMapView : public QWidget {
public:
    // The least size leaves room for eight columns, the row labels on the left, 70 pixels for the
    // address after each row, and ten rows below kTop.
    RangeMapView(RangeSettingWindow& w, CRangeSettingDlg& m, QWidget* parent) : QWidget(parent), w_(w), m_(m) {
        setObjectName("rangeMap");
        setMinimumSize(RangeSettingWindow::kLeft + 8 * RangeSettingWindow::kCellWidth + 70,
                       RangeSettingWindow::kTop + 10 * RangeSettingWindow::kCellHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        using W = RangeSettingWindow;
        p.setPen(Qt::black);
        // Legend.
        const QRect box(W::kLeft, 20, W::kCellWidth, W::kCellHeight);
        p.fillRect(box, QColor(255, 0, 0));
        p.drawRect(box);
        const std::string unit = m_.Legend();
        // x moves to the right as the legend is written. The unit text is optional, and when it is
        // there the ": Selected" text starts 20 pixels after its end. The y given to drawText is
        // the baseline, hence the 4 pixels up from the bottom of the box.
        int x = box.right() + 6;
        if (!unit.empty()) {
            p.drawText(QPoint(x, box.bottom() - 4), Q(unit));
            x += fontMetrics().horizontalAdvance(Q(unit)) + 20;
        }
        p.drawText(QPoint(x, box.bottom() - 4), Q(m_.app().TranslateText(": Selected")));
        for (int c = 0; c < W::kPerRow; ++c)
            p.drawText(QRect(W::kLeft + c * W::kCellWidth, W::kTop - W::kCellHeight, W::kCellWidth, W::kCellHeight),
                       Qt::AlignCenter, QString::number(c));
        const uint32_t units = m_.Units();
        // Rounds up so that a short last row counts: with eight units in a row, 20 units give (20
        // + 7) / 8 = 3 rows.
        const uint32_t rows = (units + W::kPerRow - 1) / W::kPerRow;
        for (uint32_t r = m_.firstRow; r < rows; ++r) {
            const int y = W::kTop + int(r - m_.firstRow) * W::kCellHeight;
            // A row is painted only if it fits whole. CellRect applies the same test, so it gives
            // no rectangle for a row that is not drawn; change both together.
            if (y + W::kCellHeight > height()) break;
            p.drawText(QRect(0, y, W::kLeft - 2, W::kCellHeight), Qt::AlignRight | Qt::AlignVCenter, Q(m_.RowLabel(r)));
            for (int c = 0; c < W::kPerRow; ++c) {
                const uint32_t u = r * W::kPerRow + uint32_t(c);
                // Ends a short last row: with 20 units, row 2 draws units 16 to 19 and stops. Only
                // the cell loop is left, so the address after the row is still written.
                if (u >= units) break;
                const QRect cell(W::kLeft + c * W::kCellWidth, y, W::kCellWidth, W::kCellHeight);
                const bool on = m_.UnitSelected(u);
                // The unit is widened to signed 64 bits for the comparison, so a negative anchor
                // matches no unit.
                const bool anchor = m_.anchor() == int64_t(u);
                QColor fill = on ? QColor(255, 0, 0) : Qt::white;
                // Inverting keeps the anchor's selection state visible: a chosen red cell (255, 0,
                // 0) turns cyan (0, 255, 255), and a white one turns black.
                if (anchor) fill = QColor(255 - fill.red(), 255 - fill.green(), 255 - fill.blue());
                p.fillRect(cell, fill);
                p.setPen(QPen(Qt::black, anchor ? 3 : 1));
                p.drawRect(cell);
                p.setPen(Qt::black);
            }
            p.drawText(QPoint(W::kLeft + W::kPerRow * W::kCellWidth + 4, y + W::kCellHeight - 5), Q(m_.RowTail(r)));
        }
    }
    // The position is relative to the map widget, the coordinates in which ClickAt and CellRect
    // count.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) w_.ClickAt(e->position().toPoint());
    }

private:
    RangeSettingWindow& w_;
    CRangeSettingDlg& m_;
};

// The dialog keeps a reference to the model, as do the map and the cell delegate, so the model
// must outlive the window.
RangeSettingWindow::RangeSettingWindow(CRangeSettingDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("CRangeSettingDlg");
    // Starting comes before anything is read from the model, since the title, the unit captions
    // and the page sizes below are taken from it.
    model_.Start();
    // Hides QObject::tr inside the constructor, so that captions go through the application's own
    // translation.
    auto tr = [this](const char* text) { return Q(model_.app().TranslateText(text)); };
    setWindowTitle(Q(model_.Title()));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* modeBox = new QGroupBox(tr("Mode"), this);
    auto* modeLayout = new QHBoxLayout(modeBox);
    mapRadio_ = new QRadioButton(tr("Map"), modeBox);
    mapRadio_->setObjectName("ctl1279");
    listRadio_ = new QRadioButton(tr("List"), modeBox);
    listRadio_->setObjectName("ctl1280");
    modeLayout->addWidget(mapRadio_);
    modeLayout->addWidget(listRadio_);
    top->addWidget(modeBox);
    auto* unitBox = new QGroupBox(tr("Unit"), this);
    auto* unitLayout = new QHBoxLayout(unitBox);
    // The group makes the unit buttons exclusive and carries their control ids, so idClicked
    // delivers an id that ChooseUnit can take unchanged.
    auto* unitGroup = new QButtonGroup(this);
    // The first button keeps the id kRcPage in either case; memory kind 3 only changes its caption
    // to "Byte".
    const std::pair<int, const char*> unitTexts[] = {{kRcPage, model_.memoryKind == 3 ? "Byte" : "Page"},
                                                     {kRc1K, "1K"}, {kRc2K, "2K"}, {kRc4K, "4K"}, {kRc8K, "8K"},
                                                     {kRc64K, "64K"}, {kRcWord, "Word"}, {kRcByte, "Byte"}};
    for (const auto& [id, text] : unitTexts) {
        auto* r = new QRadioButton(tr(text), unitBox);
        r->setObjectName(QStringLiteral("ctl%1").arg(id));
        unitGroup->addButton(r, id);
        unitLayout->addWidget(r);
        units_[id] = r;
    }
    top->addWidget(unitBox);
    pageBox_ = new QComboBox(this);
    pageBox_->setObjectName("ctl1283");
    // The entries keep the order of PageSizeTexts, because the chosen index is passed to
    // ChoosePageSize and pageChoice comes back as an index too.
    for (const std::string& t : model_.PageSizeTexts()) pageBox_->addItem(Q(t));
    top->addWidget(pageBox_);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    map_ = new RangeMapView(*this, model_, this);
    body->addWidget(map_, 1);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName("ctl1035");
    body->addWidget(scroll_);
    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName("ctl1282");
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setShowGrid(true);
    list_->setFont(QFont("Verdana", 10));
    const char* headings[] = {"Section Num", "Start Addr", "End Addr"};
    // Column widths are pixels per character of the translated heading, so longer translations get
    // wider columns. Untranslated, "Section Num" has 11 characters and gets 12 * 11 = 132 pixels.
    const int perChar[] = {12, 15, 15};
    QStringList labels;
    for (int i = 0; i < 3; ++i) {
        labels << tr(headings[i]);
        list_->setColumnWidth(i, perChar[i] * int(tr(headings[i]).size()));
    }
    list_->setHorizontalHeaderLabels(labels);
    list_->verticalHeader()->hide();
    // A view does not take ownership of its delegate, so the table is given as the parent to free
    // it.
    list_->setItemDelegate(new HexCellDelegate(model_, list_));
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    body->addWidget(list_, 1);
    layout->addLayout(body, 1);

    auto* row = new QHBoxLayout;
    const std::pair<int, const char*> buttonTexts[] = {
        {kRcAddSelect, "Add Select"}, {kRcDeleteSelect, "Delete Select"}, {kRcSelectAll, "Select All"},
        {kRcDeleteAll, "Delete All"}, {kRcAdd, "Add"}, {kRcDelete, "Delete"}, {kRcClearAll, "Clear All"}};
    for (const auto& [id, text] : buttonTexts) {
        auto* b = new QPushButton(tr(text), this);
        b->setObjectName(QStringLiteral("ctl%1").arg(id));
        // Push buttons in a dialog are auto-default otherwise, and Enter could then press one of
        // these.
        b->setAutoDefault(false);
        if (id == kRcAddSelect || id == kRcDeleteSelect) b->setCheckable(true);
        row->addWidget(b);
        buttons_[id] = b;
    }
    row->addStretch();
    auto* box = new QDialogButtonBox(this);
    box->addButton(tr("OK"), QDialogButtonBox::AcceptRole)->setObjectName("ctl1");
    box->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("ctl2");
    row->addWidget(box);
    layout->addLayout(row);

    // clicked is raised by the user and not by setChecked, so the writes Sync makes to the two
    // view buttons do not switch the view again.
    connect(mapRadio_, &QRadioButton::clicked, this, [this] {
        model_.SwitchView(CRangeSettingDlg::View::kMap);
        Sync();
    });
    connect(listRadio_, &QRadioButton::clicked, this, [this] {
        model_.SwitchView(CRangeSettingDlg::View::kList);
        Sync();
    });
    connect(unitGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (syncing_) return;
        model_.ChooseUnit(id);
        Sync();
    });
    // activated reports a user's choice only, so the setCurrentIndex in Sync needs no guard here.
    connect(pageBox_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        model_.ChoosePageSize(index);
        Sync();
    });
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
        // setRange and setValue in Sync raise this signal too. Without the test, a range that
        // shrinks would clamp the bar and overwrite firstRow before Sync has read it for setValue.
        if (syncing_) return;
        model_.firstRow = uint32_t(std::max(0, v));
        // Only the map depends on the first row, so a repaint is enough and a full Sync is not
        // needed.
        map_->update();
    });
    connect(buttons_[kRcAddSelect], &QPushButton::clicked, this, [this] { model_.SetAddSelect(true); Sync(); });
    connect(buttons_[kRcDeleteSelect], &QPushButton::clicked, this, [this] { model_.SetAddSelect(false); Sync(); });
    connect(buttons_[kRcSelectAll], &QPushButton::clicked, this, [this] { model_.SelectAll(); Sync(); });
    connect(buttons_[kRcDeleteAll], &QPushButton::clicked, this, [this] { model_.DeleteAll(); Sync(); });
    connect(buttons_[kRcAdd], &QPushButton::clicked, this, [this] { model_.AddRow(); Sync(); });
    connect(buttons_[kRcDelete], &QPushButton::clicked, this, [this] {
        // currentRow is -1 when the table has no current row, and that value is passed on, so
        // DeleteRow must accept it.
        model_.DeleteRow(list_->currentRow());
        Sync();
    });
    connect(buttons_[kRcClearAll], &QPushButton::clicked, this, [this] { model_.ClearRows(); Sync(); });
    connect(box, &QDialogButtonBox::accepted, this, &RangeSettingWindow::accept);
    connect(box, &QDialogButtonBox::rejected, this, &RangeSettingWindow::reject);
    Sync();
}

// Brings the widgets in line with the model after a change. It may be called at any time once the
// constructor has made the widgets, and it must clear syncing_ on its way out, or the scroll bar
// and the unit buttons stop answering.
void RangeSettingWindow::Sync() {
    syncing_ = true;
    const bool mapView = model_.view() == CRangeSettingDlg::View::kMap;
    mapRadio_->setChecked(mapView);
    listRadio_->setChecked(!mapView);
    listRadio_->setEnabled(!model_.mapOnly);
    for (auto& [id, r] : units_) {
        r->setVisible(model_.UnitShown(id));
        r->setEnabled(model_.UnitEnabled(id));
        // Qt ignores setChecked(false) on the checked button of an exclusive group; the old check
        // goes when the new button is checked. The order of the loop therefore does not matter.
        r->setChecked(id == model_.checkedUnit());
    }
    pageBox_->setVisible(model_.pageBox());
    pageBox_->setEnabled(!model_.readOnly);
    if (model_.pageBox()) pageBox_->setCurrentIndex(model_.pageChoice());
    map_->setVisible(mapView);
    const uint32_t rows = (model_.Units() + kPerRow - 1) / kPerRow;
    // Counts the whole rows that fit below kTop, at least one. With 100 units in 13 rows and 10 of
    // them visible, the bar runs from 0 to 3, and at 3 the last row is at the bottom.
    const int visible = std::max(1, (map_->height() - kTop) / kCellHeight);
    scroll_->setVisible(mapView && int(rows) > visible);
    scroll_->setRange(0, std::max(0, int(rows) - visible));
    scroll_->setPageStep(5);
    scroll_->setValue(int(model_.firstRow));
    list_->setVisible(!mapView);
    for (int id : {kRcAddSelect, kRcDeleteSelect, kRcSelectAll, kRcDeleteAll}) {
        buttons_[id]->setVisible(mapView);
        buttons_[id]->setEnabled(!model_.readOnly);
    }
    for (int id : {kRcAdd, kRcDelete, kRcClearAll}) {
        buttons_[id]->setVisible(!mapView);
        buttons_[id]->setEnabled(!model_.readOnly);
    }
    // Both buttons show the same flag, one of them inverted, so one is down at any time even
    // though each is checkable by itself.
    buttons_[kRcAddSelect]->setChecked(model_.addSelect());
    buttons_[kRcDeleteSelect]->setChecked(!model_.addSelect());
    if (!mapView) {
        // Taken before the row count changes, because removing rows can move the current one. It
        // is put back at the end only if that row still exists.
        const int current = list_->currentRow();
        list_->setRowCount(int(model_.rows().size()));
        for (size_t i = 0; i < model_.rows().size(); ++i) {
            const CRangeSettingDlg::Row& r = model_.rows()[i];
            const QString texts[] = {Q(model_.RowName(i)), Q(r.start), Q(r.end)};
            for (int c = 0; c < 3; ++c) {
                auto* item = list_->item(int(i), c);
                // Rows added by setRowCount have no items yet and give null here; cells filled
                // earlier keep their item and only get new text and flags.
                if (!item) {
                    item = new QTableWidgetItem;
                    list_->setItem(int(i), c, item);
                }
                item->setText(texts[c]);
                Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                // Column 0 holds the row's name and is not editable; the addresses are, unless the
                // model is read-only.
                if (c && !model_.readOnly) f |= Qt::ItemIsEditable;
                item->setFlags(f);
            }
        }
        if (current >= 0 && current < list_->rowCount()) list_->setCurrentCell(current, 0);
    }
    map_->update();
    syncing_ = false;
}

// Gives the place of a unit in map coordinates, the reverse of the sum in ClickAt. A row scrolled
// off the top, or one that does not fit whole at the bottom, gives a null rectangle. With firstRow
// 2, unit 21 is in row 2, column 5, so it lies in the topmost visible row, five cell widths from
// kLeft.
QRect RangeSettingWindow::CellRect(uint32_t unit) const {
    const uint32_t row = unit / kPerRow;
    if (row < model_.firstRow) return {};
    const int y = kTop + int(row - model_.firstRow) * kCellHeight;
    if (y + kCellHeight > map_->height()) return {};
    return QRect(kLeft + int(unit % kPerRow) * kCellWidth, y, kCellWidth, kCellHeight);
}

// Turns a point on the map into a unit number. With firstRow 1, a point in the third visible row
// and the fourth column gives (1 + 2) * 8 + 3 = 27. Points among the labels, above the cells or
// right of them are dropped first, which also keeps negative differences out of the unsigned sums.
void RangeSettingWindow::ClickAt(const QPoint& at) {
    if (at.x() < kLeft || at.y() < kTop || at.x() >= kLeft + kPerRow * kCellWidth) return;
    const uint32_t unit = (model_.firstRow + uint32_t((at.y() - kTop) / kCellHeight)) * kPerRow +
                          uint32_t((at.x() - kLeft) / kCellWidth);
    model_.ClickCell(unit);
    Sync();
}

// If Ok refuses, the dialog stays open and Sync shows the state the model was left in.
void RangeSettingWindow::accept() {
    if (model_.Ok()) QDialog::accept();
    else Sync();
}

}  // namespace burnstation
