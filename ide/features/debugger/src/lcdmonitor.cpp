/*
 * Builds the LCD RAM monitor pane: a window filled by a dialog with a fixed list of four areas and
 * a table of single addresses. Typed area cells are checked against the chip's RAM banks and
 * rewritten in one notation before they are accepted. Table rows are entered in a modal dialog and
 * written back as text, so the table itself is the store that a later edit reads. The chip is
 * fetched through a callback at each check, which lets the pane follow a change of chip while it
 * is open.
 */
#include "debuggerfeature/lcdmonitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>

#include <algorithm>
#include <vector>

#include "chipinfo/chipinfo.h"
#include "debugger/debuginfo.h"
#include "debuggerfeature/debugwindow.h"
#include "platform/strings.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

// These index both the columns set up in CLCDMonDlg and the cells of a tree node, so the order
// must stay the same in all of these places.
enum : int { kColumnId = 0, kColumnBank = 1, kColumnStart = 2, kColumnEnd = 3 };

// The dialogs are laid out in dialog units of their 8-point font.
QRect Units(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

uint32_t Number(const QString& text) { return debugger::ParseNumberText(text.toStdString(), 0); }

// Upper-case digits with an H and no leading zeros: 255 gives "FFH".
QString Hex(uint32_t value) { return QString::fromStdString(plat::StrPrintf("%XH", unsigned(value))); }

// Takes dialog units. Units multiplies before it divides, so 7, 10, 20, 8 becomes 10, 16, 30, 13
// pixels, rounded down.
void Place(QWidget* w, int x, int y, int width, int height) { w->setGeometry(Units(x, y, width, height)); }

// The pane's window: the dialog always fills it, and it offers no context menu.
class LcdPaneWindow : public QWidget {
public:
    explicit LcdPaneWindow(QWidget* parent) : QWidget(parent) { setObjectName("LcdRamMonitor"); }
    // Turns null by itself when the dialog is destroyed, so a late resize does not reach a dead
    // widget.
    QPointer<QWidget> dialog;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (dialog) dialog->setGeometry(0, 0, width(), height());
    }
    // Accepting the event keeps Qt from handing it on to the parent widget.
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
};

} // namespace

// ---- the area list ----

CLCDList::CLCDList(LcdMonChip chip, QWidget* parent) : controls::CTreeList(parent), chip_(std::move(chip)) {}

// True takes the edit, false refuses it after a message. text is in and out: an accepted bank
// comes back in decimal, an accepted address in hex with an H.
bool CLCDList::OnEndEdit(controls::TreeNode* node, int column, QString& text) {
    // An empty cell is accepted without any check, so that a row can be cleared again.
    if (text.isEmpty()) {
        if (areaEdited) areaEdited();
        return true;
    }
    std::vector<uint16_t> banks;
    const chipinfo::CChipInfo* chip = chip_ ? &chip_() : nullptr;
    // Without a chip the list stays empty, and so every bank is refused.
    if (chip) chip->GetSortedRamBanks(banks);
    if (column == kColumnBank) {
        const uint32_t bank = Number(text);
        // The parsed number is compared in its full width: 65536 does not pass for bank 0.
        if (std::find(banks.begin(), banks.end(), bank) == banks.end()) {
            IdeMessageBox(this, "Bank " + text.toStdString() + " is not exist!", plat::MB_OK);
            return false;
        }
        text = QString::number(bank);
    } else if (column == kColumnStart || column == kColumnEnd) {
        // A node may hold fewer cells than there are columns, so the size is tested before the
        // bank is read.
        const bool hasBank = node && node->cells.size() > size_t(kColumnBank);
        const QString bankText = hasBank ? QString::fromStdString(node->cells[kColumnBank].text) : QString();
        const uint32_t bank = Number(bankText), address = Number(text);
        // The bank is limited before the cast; otherwise 10001H would be looked up as bank 1.
        // Start and end both need a bank that contains them.
        if (!chip || bank > 0xFFFF || !chip->IsInRamBank(uint16_t(bank), address)) {
            IdeMessageBox(this, "Invalid ram address!", plat::MB_OK);
            return false;
        }
        text = Hex(address);
    }
    // Reached by accepted edits alone, and run before the caller learns the answer.
    if (areaEdited) areaEdited();
    return true;
}

// ---- the settings of one address ----

CLCDMonSetDlg::CLCDMonSetDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("设置"));
    setFixedSize(Units(0, 0, 155, 73).size());
    auto* addressLabel = new QLabel(QString::fromUtf8("地址:"), this);
    Place(addressLabel, 7, 10, 20, 8);
    address_ = new QLineEdit(this);
    address_->setObjectName("ctl1221");
    Place(address_, 41, 7, 56, 14);
    variable_ = new QCheckBox(QString::fromUtf8("变量"), this);
    variable_->setObjectName("ctl1227");
    Place(variable_, 105, 9, 32, 10);
    auto* bytesLabel = new QLabel(QString::fromUtf8("字节数:"), this);
    Place(bytesLabel, 7, 27, 28, 8);
    bytes_ = new QComboBox(this);
    bytes_->setObjectName("ctl1224");
    bytes_->addItems({"1", "2", "4"});
    Place(bytes_, 41, 26, 56, 14);
    signed_ = new QCheckBox(QString::fromUtf8("有符号"), this);
    signed_->setObjectName("ctl1228");
    Place(signed_, 105, 28, 40, 10);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    ok->setObjectName("ctl1");
    // Enter in the dialog presses this button.
    ok->setDefault(true);
    Place(ok, 21, 52, 50, 14);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    cancel->setObjectName("ctl2");
    Place(cancel, 75, 52, 50, 14);
    // accept is virtual, so the click arrives in the override below, which saves the input first.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies the public fields into the widgets before the dialog runs, so the caller must set them
// beforehand.
int CLCDMonSetDlg::exec() {
    address_->setText(addressText);
    variable_->setChecked(variable != 0);
    signed_->setChecked(signedFlag != 0);
    const int at = bytes_->findText(bytesText);
    // findText gives -1 for a text that is not in the list, such as the empty one OnAdd passes;
    // the first entry, "1", is then chosen.
    bytes_->setCurrentIndex(at >= 0 ? at : 0);
    address_->setFocus();
    return QDialog::exec();
}

// The fields are written back here and not on cancel, so after a rejected dialog they still hold
// what the caller put in.
void CLCDMonSetDlg::accept() {
    addressText = address_->text();
    variable = variable_->isChecked() ? 1 : 0;
    signedFlag = signed_->isChecked() ? 1 : 0;
    bytesText = bytes_->currentText();
    QDialog::accept();
}

// ---- the monitor's dialog ----

CLCDMonDlg::CLCDMonDlg(LcdMonChip chip, QWidget* parent) : QWidget(parent) {
    setObjectName("LcdRamMonitorDialog");
    resize(Units(0, 0, 298, 273).size());
    auto* areasLabel = new QLabel(QString::fromUtf8("监视区域设置"), this);
    Place(areasLabel, 7, 7, 49, 8);
    areas_ = new CLCDList(std::move(chip), this);
    areas_->setObjectName("ctl1221");
    Place(areas_, 7, 17, 284, 66);
    areas_->Model().metrics.rowGap = 2;
    areas_->SetColumns({{"ID", 40}, {"Bank", 50}, {"Start Address", 90}, {"EndAddress", 90}});
    // OnEndEdit has no check for the ID column, so its cells are closed to editing.
    areas_->Model().Columns()[kColumnId].editable = false;
    areas_->Model().newItemRow = false;
    for (const char* id : {"1", "2", "3", "4"}) areas_->InsertItem(id);
    auto* addressesLabel = new QLabel(QString::fromUtf8("要监视的地址"), this);
    Place(addressesLabel, 7, 88, 49, 8);
    addresses_ = new QTableWidget(0, 3, this);
    addresses_->setObjectName("ctl1226");
    Place(addresses_, 8, 102, 227, 61);
    addresses_->setHorizontalHeaderLabels({"Address", "Bytes", "Signed"});
    addresses_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 3; ++c) addresses_->setColumnWidth(c, 60);
    addresses_->verticalHeader()->hide();
    addresses_->setShowGrid(true);
    addresses_->setSelectionBehavior(QAbstractItemView::SelectRows);
    addresses_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells change through the dialog and SetRow, which keeps their notation uniform.
    addresses_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The clicked position can be dropped, because a double click also makes its row the current
    // one, which OnEdit reads.
    connect(addresses_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnEdit(); });
    struct Button {
        const char* text;
        int id, y;
        void (CLCDMonDlg::*handler)();
    };
    for (const Button& b : {Button{"添加", 1205, 105, &CLCDMonDlg::OnAdd},
                            Button{"编辑", 1207, 121, &CLCDMonDlg::OnEdit},
                            Button{"删除", 1206, 138, &CLCDMonDlg::OnDelete}}) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QString("ctl%1").arg(b.id));
        button->setAutoDefault(false);
        Place(button, 241, b.y, 50, 14);
        connect(button, &QPushButton::clicked, this, b.handler);
    }
}

void CLCDMonDlg::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The area list keeps its top and height and takes the whole width.
    if (areas_) areas_->setGeometry(0, areas_->y(), width(), areas_->height());
}

// The parameters are in and out; on cancel they stay untouched and the result is false.
bool CLCDMonDlg::AskAddress(QString& address, QString& bytes, int& signedFlag) {
    CLCDMonSetDlg dlg(this);
    dlg.addressText = address;
    dlg.bytesText = bytes;
    dlg.signedFlag = signedFlag;
    if (dlg.exec() != QDialog::Accepted) return false;
    address = dlg.addressText;
    bytes = dlg.bytesText;
    signedFlag = dlg.signedFlag;
    return true;
}

// The row must already exist. Address and byte count are parsed and written anew, whatever
// notation they were typed in.
void CLCDMonDlg::SetRow(int row, const QString& address, const QString& bytes, int signedFlag) {
    const QString texts[3] = {Hex(Number(address)), QString::number(Number(bytes)), QString::number(signedFlag)};
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem* item = addresses_->item(row, c);
        // A freshly inserted row has no items yet. The table takes ownership of those made here.
        if (!item) addresses_->setItem(row, c, item = new QTableWidgetItem);
        item->setText(texts[c]);
    }
}

void CLCDMonDlg::OnAdd() {
    QString address, bytes;
    int signedFlag = 0;
    if (!AskAddress(address, bytes, signedFlag)) return;
    // The row is added after the dialog was accepted, so cancelling leaves no empty row behind.
    const int row = addresses_->rowCount();
    addresses_->insertRow(row);
    SetRow(row, address, bytes, signedFlag);
}

void CLCDMonDlg::OnEdit() {
    const int row = addresses_->currentRow();
    // currentRow is -1 when no row is current.
    if (row < 0 || row >= addresses_->rowCount()) return;
    auto text = [this, row](int column) {
        const QTableWidgetItem* item = addresses_->item(row, column);
        return item ? item->text() : QString();
    };
    QString address = text(0), bytes = text(1);
    int signedFlag = text(2).toInt();
    if (!AskAddress(address, bytes, signedFlag)) return;
    SetRow(row, address, bytes, signedFlag);
}

// Removing a row shifts those below it, so the search starts over each time. With rows 1 and 3
// selected, row 1 goes, the old row 3 is now row 2 and is found in the next round.
void CLCDMonDlg::OnDelete() {
    for (;;) {
        int first = -1;
        for (int r = 0; r < addresses_->rowCount() && first < 0; ++r)
            for (int c = 0; c < 3 && first < 0; ++c)
                if (const QTableWidgetItem* item = addresses_->item(r, c); item && item->isSelected()) first = r;
        if (first < 0) return;
        addresses_->removeRow(first);
    }
}

// ---- the pane ----

CLCDMonWnd::CLCDMonWnd(const DebugWindow* frame) : frame_(frame) {}

// window_ is null if Qt has already destroyed the window with its parent, and deleting null does
// nothing.
CLCDMonWnd::~CLCDMonWnd() { delete window_.data(); }

// Makes the window once; a later call returns the same one and ignores its parent argument.
QWidget* CLCDMonWnd::Create(QWidget* parent) {
    if (window_) return window_;
    auto* window = new LcdPaneWindow(parent);
    const DebugWindow* frame = frame_;
    dialog_ = new CLCDMonDlg(
        [frame]() -> const chipinfo::CChipInfo& {
            // The callback returns a reference, so the stand-by chip has to be static to outlive
            // the call.
            static const chipinfo::CChipInfo none;
            return frame && frame->services && frame->services->buildState ? frame->Chip() : none;
        },
        window);
    window->dialog = dialog_.data();
    window_ = window;
    dialog_->show();
    window->show();
    return window;
}

} // namespace shellapp
