// The LCD RAM monitor: the main window keeps its pane object with no window; the area list takes
// only banks and addresses the chip's RAM has, and the address list is edited through the
// settings dialog.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "chipinfo/chipinfo.h"
#include "debuggerfeature/debugpanewidgets.h"
#include "debuggerfeature/lcdmonitor.h"
#include "platform/msgbox.h"
#include "shelltest/debugwindow.h"

namespace {

using namespace shellapp;

// Banks 0 to 3; bank 0 covers 20H-7FH, the others 80H-FFH.
chipinfo::CChipInfo BankedChip() {
    chipinfo::CChipInfo chip;
    chip.m_RamMap.Insert(0, {0x20, 0x7F, 0});
    for (uint16_t bank = 1; bank <= 3; ++bank) chip.m_RamMap.Insert(bank, {0x80, 0xFF, 0});
    return chip;
}

// Runs `fill` on the settings dialog once it is open (then it answers OK or Cancel itself).
void WhenSettingsOpen(std::function<void(QDialog*)> fill) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, fill] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        poll->stop();
        poll->deleteLater();
        fill(d);
    });
    poll->start(10);
}

void Answer(QDialog* d, const char* address, const char* bytes, bool signedOn, bool ok) {
    if (address) {
        auto* edit = d->findChild<QLineEdit*>("ctl1221");
        edit->selectAll();
        QTest::keyClicks(edit, address);
    }
    if (bytes) d->findChild<QComboBox*>("ctl1224")->setCurrentText(bytes);
    auto* sign = d->findChild<QCheckBox*>("ctl1228");
    if (sign->isChecked() != signedOn) QTest::mouseClick(sign, Qt::LeftButton, {}, QPoint(4, sign->height() / 2));
    QTest::mouseClick(d->findChild<QPushButton*>(ok ? "ctl1" : "ctl2"), Qt::LeftButton);
}

std::vector<std::string> Row(QTableWidget* list, int row) {
    std::vector<std::string> out;
    for (int c = 0; c < 3; ++c) out.push_back(list->item(row, c) ? list->item(row, c)->text().toStdString() : "");
    return out;
}

class LcdMonitorTest : public shelltest::DebugWindowTest {};

TEST_F(LcdMonitorTest, TheMainWindowKeepsThePaneObjectWithoutAWindow) {
    OpenWindow({});
    CLCDMonWnd* pane = LcdMonitorOf(&frame_->Window());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Window(), nullptr);
    // Made, its window holds the dialog over its whole client area, the area list its whole width.
    QWidget host;
    host.resize(600, 500);
    host.show();
    QWidget* window = pane->Create(&host);
    ASSERT_NE(window, nullptr);
    window->resize(520, 420);
    QApplication::processEvents();
    ASSERT_NE(pane->Dialog(), nullptr);
    EXPECT_EQ(pane->Dialog()->geometry(), QRect(0, 0, 520, 420));
    EXPECT_EQ(pane->Dialog()->AreaList()->x(), 0);
    EXPECT_EQ(pane->Dialog()->AreaList()->width(), 520);
    EXPECT_EQ(pane->Dialog()->AreaList()->Model().Root().children.size(), 4u);
}

TEST(LcdMonitorAreas, ACellTakesOnlyABankAndAnAddressTheChipHas) {
    const chipinfo::CChipInfo banked = BankedChip(), none;
    const chipinfo::CChipInfo* chip = &banked;
    CLCDMonDlg dlg([&chip]() -> const chipinfo::CChipInfo& { return *chip; }, nullptr);
    dlg.show();
    CLCDList* list = dlg.AreaList();
    auto& rows = list->Model().Root().children;
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i]->cells[0].text, std::to_string(i + 1));
    EXPECT_FALSE(list->Model().Columns()[0].editable);
    EXPECT_FALSE(list->Model().newItemRow);
    int edited = 0;
    list->areaEdited = [&edited] { ++edited; };
    const struct {
        const chipinfo::CChipInfo* chip;
        int row, column;
        const char* typed;
        const char* cell;     // what the cell holds afterwards
        const char* message;  // the box shown, or none
    } cases[] = {
        {&banked, 0, 1, "0x2", "2", nullptr},
        {&banked, 0, 1, "7", "2", "Bank 7 is not exist!"},
        {&banked, 0, 2, "80h", "80H", nullptr},
        {&banked, 0, 3, "1FFh", "", "Invalid ram address!"},
        {&banked, 1, 2, "80h", "", "Invalid ram address!"},  // no bank: bank 0, which ends at 7FH
        {&banked, 1, 2, "48", "30H", nullptr},
        {&banked, 0, 2, "", "", nullptr},  // cleared without a check
        {&none, 2, 1, "0", "", "Bank 0 is not exist!"},
        {&none, 2, 3, "20h", "", "Invalid ram address!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        chip = c.chip;
        plat::MessageRecorder box;
        const int before = edited;
        QLineEdit* edit = list->EditCell(rows[size_t(c.row)].get(), c.column);
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        if (*c.typed) QTest::keyClicks(edit, c.typed);
        else QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(rows[size_t(c.row)]->cells[size_t(c.column)].text, c.cell);
        EXPECT_EQ(box.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(edited - before, c.message ? 0 : 1);
    }
}

TEST(LcdMonitorAddresses, AddEditAndDeleteGoThroughTheSettingsDialog) {
    const chipinfo::CChipInfo chip = BankedChip();
    CLCDMonDlg dlg([&chip]() -> const chipinfo::CChipInfo& { return chip; }, nullptr);
    dlg.show();
    QTableWidget* list = dlg.AddressList();
    auto click = [&dlg](const char* button) { QTest::mouseClick(dlg.findChild<QPushButton*>(button), Qt::LeftButton); };
    // Add: the address read as a number, the bytes chosen; Cancel adds nothing.
    WhenSettingsOpen([](QDialog* d) {
        EXPECT_EQ(d->findChild<QComboBox*>("ctl1224")->currentText(), "1");
        EXPECT_EQ(d->windowTitle().toStdString(), "设置");
        Answer(d, "74", "2", false, true);
    });
    click("ctl1205");
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"4AH", "2", "0"}));
    WhenSettingsOpen([](QDialog* d) { Answer(d, "0x90", "4", true, true); });
    click("ctl1205");
    EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"90H", "4", "1"}));
    WhenSettingsOpen([](QDialog* d) { Answer(d, "12", nullptr, false, false); });
    click("ctl1205");
    EXPECT_EQ(list->rowCount(), 2);
    // Edit opens with the row's texts; confirming without a change keeps them.
    list->setCurrentCell(1, 0);
    WhenSettingsOpen([](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("ctl1221")->text(), "90H");
        EXPECT_EQ(d->findChild<QComboBox*>("ctl1224")->currentText(), "4");
        EXPECT_TRUE(d->findChild<QCheckBox*>("ctl1228")->isChecked());
        Answer(d, nullptr, nullptr, true, true);
    });
    click("ctl1207");
    EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"90H", "4", "1"}));
    // A double-click edits too.
    WhenSettingsOpen([](QDialog* d) { Answer(d, "4Bh", "1", false, true); });
    const QRect cell = list->visualItemRect(list->item(0, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"4BH", "1", "0"}));
    // Delete takes every selected row, and nothing without one; Edit without a row does nothing.
    list->clearSelection();
    click("ctl1206");
    EXPECT_EQ(list->rowCount(), 2);
    list->selectAll();
    click("ctl1206");
    EXPECT_EQ(list->rowCount(), 0);
    click("ctl1207");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
