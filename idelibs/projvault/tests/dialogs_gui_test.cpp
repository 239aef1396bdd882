// The Backup project and Restore project dialogs under the offscreen platform: what they show and
// what Restore does with a backup whose archive has gone.
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include "dialogs.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"

namespace {

using namespace projvault;

struct RecordingUi : VaultUi {
    std::vector<std::string> messages;
    bool AskDescription(const std::string&, std::string*) override { return false; }
    bool ChooseBackup(CBackupFileListCol&, const std::string&, std::string*) override { return false; }
    void Message(const std::string& text) override { messages.push_back(text); }
};

TEST(BackupDialog, ShowsTheNameAndTakesTheDescription) {
    CBackupDlg dialog("demo_20261227_000.ZIP", nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Backup project");
    auto* name = dialog.findChild<QLineEdit*>("FileName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "demo_20261227_000.ZIP");
    EXPECT_TRUE(name->isReadOnly());
    auto* description = dialog.findChild<QPlainTextEdit*>("Description");
    ASSERT_TRUE(description);
    EXPECT_TRUE(description->toPlainText().isEmpty());
    description->setPlainText("two\nlines");
    EXPECT_EQ(dialog.Description(), "two\nlines");
}

TEST(RestoreDialog, DaysInBoldTheDaysBackupsAndTheVanishedArchive) {
    bltest::TempDir d;
    const QDate today = QDate::currentDate();
    const std::string key = today.toString("yyyyMMdd").toStdString();
    const std::string a = "demo_" + key + "_000.ZIP", b = "demo_" + key + "_001.ZIP";
    d.Write(a, "zip");
    CBackupFileListCol list(d / "demo.BFL", true);
    list.AddBackup(a, "first");
    list.AddBackup(b, "second");
    const QDate other = today.addMonths(-1);
    list.AddBackup("demo_" + other.toString("yyyyMMdd").toStdString() + "_000.ZIP", "older");
    RecordingUi ui;
    CRestoreDlg dialog(ui, list, d.path(), nullptr);
    dialog.show();
    auto* calendar = dialog.findChild<QCalendarWidget*>("Calendar");
    auto* backups = dialog.findChild<QListWidget*>("Backups");
    auto* description = dialog.findChild<QPlainTextEdit*>("Description");
    auto* restore = dialog.findChild<QPushButton*>("RestoreButton");
    ASSERT_TRUE(calendar && backups && description && restore);

    // Today's backups in the order they were made, the first selected with its description.
    EXPECT_EQ(bltest::Texts(backups), (QStringList{QString::fromStdString(a), QString::fromStdString(b)}));
    EXPECT_EQ(backups->currentRow(), 0);
    EXPECT_EQ(description->toPlainText(), "first");
    EXPECT_EQ(calendar->dateTextFormat(today).fontWeight(), QFont::Bold);
    backups->setCurrentRow(1);
    EXPECT_EQ(description->toPlainText(), "second");

    // Another month marks its own days; a day without backups shows nothing.
    calendar->setCurrentPage(other.year(), other.month());
    EXPECT_EQ(calendar->dateTextFormat(other).fontWeight(), QFont::Bold);
    calendar->setSelectedDate(other.addDays(other.day() == 1 ? 1 : -1));
    EXPECT_EQ(backups->count(), 0);
    EXPECT_TRUE(description->toPlainText().isEmpty());

    // Restore of a backup whose archive has gone: named, dropped from the list and the file, and
    // the dialog stays open.
    calendar->setSelectedDate(today);
    backups->setCurrentRow(1);
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Cannot find '" + b + "'"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(bltest::Texts(backups), (QStringList{QString::fromStdString(a)}));
    CBackupFileListCol saved(d / "demo.BFL", false);
    std::string error;
    ASSERT_TRUE(saved.Load(&error)) << error;
    EXPECT_EQ(saved.Lookup(key)->Files().size(), 1u);

    backups->setCurrentRow(0);
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Chosen(), a);
}

} // namespace
