// The "Body Manager" dialog under the offscreen platform: it shows the bundled chips and the
// user's list, ">>" and "<<" work through the widgets, and OK writes the list.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "bodymanagerdlg.h"
#include "fixtures.h"
#include "testing/tempdir.h"
#include "testing/qtapp.h"

namespace {

using bltest::Texts;

TEST(BodyManagerDialog, ShowsTheBundledChipsAndEditsTheList) {
    bltest::TempDir dir;
    dir.Write("MCUSL7.LT", rostertest::AvailableList({"QX66X50", "QX48R30", "QX48C10"}));
    dir.Write("IDE.INI", "[DISPLAY]\ncount=1\nMCU0=QX66X50\n");
    chiproster::ChipRoster roster(dir.path());
    chiproster::CBodyManagerDlg dlg(roster);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Body Manager");
    EXPECT_EQ(Texts(dlg.availableBox()), (QStringList{"QX48C10", "QX48R30", "QX66X50"}));
    EXPECT_EQ(Texts(dlg.displayedBox()), QStringList{"QX66X50"});
    QStringList labels;
    for (auto* l : dlg.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Available MCU:") && labels.contains("Dislayed MCU:"));
    EXPECT_EQ(dlg.findChild<QPushButton*>("button29001"), nullptr) << "a button that does nothing";

    dlg.availableBox()->item(0)->setSelected(true);
    dlg.availableBox()->item(1)->setSelected(true);
    dlg.findChild<QPushButton*>("button29002")->click();
    dlg.findChild<QPushButton*>("button29002")->click();
    EXPECT_EQ(Texts(dlg.displayedBox()), (QStringList{"QX48C10", "QX48R30", "QX66X50"}));

    dlg.displayedBox()->item(2)->setSelected(true);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(dlg.displayedBox(), &del);
    EXPECT_EQ(Texts(dlg.displayedBox()), (QStringList{"QX48C10", "QX48R30"}));

    dlg.findChild<QPushButton*>("button1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dir.Read("IDE.INI"), "[DISPLAY]\ncount=2\nMCU0=QX48C10\nMCU1=QX48R30\n");
}

TEST(BodyManagerDialog, CancelWritesNothing) {
    bltest::TempDir dir;
    dir.Write("IDE.INI", "[DISPLAY]\ncount=1\nMCU0=QX66X50\n");
    chiproster::ChipRoster roster(dir.path());
    chiproster::CBodyManagerDlg dlg(roster);
    EXPECT_EQ(dlg.availableBox()->count(), 0);  // no available list: the box stays empty
    dlg.displayedBox()->item(0)->setSelected(true);
    dlg.findChild<QPushButton*>("button29003")->click();
    dlg.findChild<QPushButton*>("button2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dir.Read("IDE.INI"), "[DISPLAY]\ncount=1\nMCU0=QX66X50\n");
}

} // namespace
