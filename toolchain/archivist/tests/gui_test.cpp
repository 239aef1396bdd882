// The main dialog under the offscreen platform: a library opened in it fills both lists, the
// folder list follows the object folder, and ADD and the selection work through the widgets.
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "archivist/dialogmodel.h"
#include "archivistdlg.h"
#include "fixtures.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "testing/tempdir.h"
#include "testing/qtapp.h"

namespace {

using namespace archivist;

using bltest::Texts;

TEST(ArchivistDialog, ShowsTheLibraryAndActsOnTheSelection) {
    plat::SetUiLanguage(plat::kLangEnglish);
    bltest::TempDir dir;
    std::string lib = dir / "x.lib";
    {
        // This session ends with its scope, so the dialog below has to read the library from disk.
        // It has no message sink, and a failure shows only in the returned value.
        Session s(nullptr);
        ASSERT_TRUE(s.Open(lib, false));
        ASSERT_TRUE(s.AddObject(dir.Write("a.obj", arctest::Object({.source = "a.asm", .publics = {"main"}}))));
        ASSERT_TRUE(s.AddObject(dir.Write("b.obj", arctest::Object({.source = "b.asm", .publics = {"b1", "b2"}}))));
    }
    dir.Write("objs/c.obj", arctest::Object({.source = "c.asm", .publics = {"c"}}));

    std::vector<std::string> messages;
    // The lambda holds a reference to messages, which therefore has to be declared before the
    // model and outlive it.
    DialogModel model([&](const std::string& m) { messages.push_back(m); });
    CArchivistDlg dlg(model);
    dlg.show();
    auto* libraryList = dlg.findChild<QListWidget*>("libraryList");
    auto* information = dlg.findChild<QListWidget*>("informationList");
    auto* directory = dlg.findChild<QListWidget*>("directoryList");
    auto* add = dlg.findChild<QPushButton*>("addButton");
    auto* extract = dlg.findChild<QPushButton*>("extractButton");
    // A failed lookup gives a null pointer, so the test must stop here before the widgets are
    // used.
    ASSERT_TRUE(libraryList && information && directory && add && extract);
    EXPECT_EQ(dlg.Control(kIdcLibraryList), libraryList);
    EXPECT_EQ(dlg.Control(kIdcInformationList), information);
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("removeDebug")->isChecked());
    EXPECT_EQ(dlg.findChild<QLabel*>("objectFolder")->text(), "/");

    dlg.OpenLibrary(QString::fromStdString(lib), false);
    EXPECT_EQ(dlg.findChild<QLabel*>("libraryName")->text().toStdString(), lib);
    EXPECT_EQ(Texts(libraryList), (QStringList{"a.obj", "b.obj"}));
    // The fixture's 8 code bytes show as 4 words and its 3 data bytes as 3. The first module has
    // one public and fills rows 0 to 5, five fixed lines and one more, so b.obj starts at row 6.
    EXPECT_EQ(Texts(information),
              (QStringList{"a.obj", " Maximum ROM Size : 4 words", " Minimum ROM Size : 4 words",
                           " Maximum RAM Size : 3 bytes", " Minimum RAM Size : 3 bytes",
                           " Public Name (main) in module (a.obj)", "b.obj", " Maximum ROM Size : 4 words",
                           " Minimum ROM Size : 4 words", " Maximum RAM Size : 3 bytes", " Minimum RAM Size : 3 bytes",
                           " Public Name (b1) in module (b.obj)", " Public Name (b2) in module (b.obj)"}));
    EXPECT_FALSE(extract->isEnabled());

    // Selecting a module enables EXTract and shows its lines.
    libraryList->setCurrentRow(1);
    EXPECT_TRUE(extract->isEnabled());
    // Row 6 is the heading line of b.obj, so the information list has followed the selection in
    // the other list.
    EXPECT_EQ(information->currentRow(), 6);

    dlg.ShowFolder(QString::fromStdString(dir / "objs"));
    EXPECT_EQ(Texts(directory), QStringList{"c.obj"});
    ASSERT_TRUE(add->isEnabled());
    // The list was just found to hold exactly one entry, so item 0 is c.obj.
    directory->item(0)->setSelected(true);
    add->click();
    EXPECT_EQ(Texts(libraryList), (QStringList{"a.obj", "b.obj", "c.obj"}));
    // Nothing has been reported up to here, which lets the last check demand exactly one message
    // from the failed opening.
    EXPECT_TRUE(messages.empty());

    // A library that does not read shows nothing as open.
    dlg.OpenLibrary(QString::fromStdString(dir.Write("bad.lib", "junk")), false);
    // The earlier library was open until now, so the empty label and list show that a failed
    // opening also closes what came before.
    EXPECT_EQ(dlg.findChild<QLabel*>("libraryName")->text(), "");
    EXPECT_EQ(libraryList->count(), 0);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(messages, std::vector<std::string>{"Error(U0008) : Incorrect library file"});
}

// Protection toggles from both keys (an X server takes the first for a console switch) and from
// the window's menu; each toggle says which library the next edit writes.
TEST(ArchivistDialog, ProtectionFromTheKeysAndTheMenu) {
    // The texts are compared word for word, so the language has to be fixed first.
    plat::SetUiLanguage(plat::kLangEnglish);
    DialogModel model(nullptr);
    CArchivistDlg dlg(model);
    dlg.show();
    dlg.activateWindow();
    // Key shortcuts reach only an active window, and activation happens asynchronously, so the
    // keys must wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QAction* item = dlg.findChild<QAction*>("protectionItem");
    ASSERT_TRUE(item);
    EXPECT_TRUE(dlg.actions().contains(item));  // in the window's context menu
    // The recorder has to be in place before the first toggle, as each of the three toggles brings
    // up a message box.
    plat::MessageRecorder boxes;
    QTest::keyClick(&dlg, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model.session().protection);
    QTest::keyClick(&dlg, Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
    // The second key combination undoes the first, which shows that both act on the same flag and
    // that it flips rather than being set.
    EXPECT_FALSE(model.session().protection);
    item->trigger();
    EXPECT_TRUE(model.session().protection);
    // Stops the test if the count is wrong, because messages()[0] below needs at least one entry.
    ASSERT_EQ(boxes.count(), 3u);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Generate protected library", "Generate normal library",
                                                       "Generate protected library"}));
    EXPECT_EQ(boxes.messages()[0].caption, "Protection");
}

} // namespace
