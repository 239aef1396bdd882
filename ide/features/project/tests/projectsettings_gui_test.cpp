// The project settings sheet opened from the Options menu of the main window, with the build-option
// sheet of its project option page: what Cancel keeps, what OK stores and regenerates, and that the
// switches the pages set reach the tools of the next build.
#include <QApplication>
#include <QAbstractItemView>
#include <QCursor>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <sstream>

#include "builddriver/buildenv.h"
#include "builddriver/builder.h"
#include "builddriver/vendor.h"
#include "builddriver/optionpages.h"
#include "buildfeature/buildcommands.h"
#include "platform/fs.h"
#include "testing/faults.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfeature/buildoptionsheet.h"
#include "store/tooltexts.h"
#include "projectfeature/codeconfig.h"
#include "records/cfgcodec.h"
#include "shellapp/receiver.h"
#include "platform/ini.h"
#include "platform/window.h"
#include "shellapp/commands.h"
#include "projectfeature/codeconfig.h"
#include "project/workspace.h"
#include "projectfeature/projectsettings.h"
#include "projectfeature/sourcelistdialog.h"
#include "projectfeature/unbondedwizard.h"
#include "projectfeature/locationmanager.h"
#include "shellapp/language.h"
#include "shellapp/helpdocs.h"
#include "shelllib/chipattrs.h"
#include "shelllib/mcushowlist.h"
#include "unbonded/unbondedpins.h"
#include "shelltest/debugwindow.h"
#include "shelltest/mainwindow.h"
#include "shelltest/shelltest.h"
#include "testing/env.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

// Starts each test with a QX48C10 sample project open in a shown main window, with the tool chains
// loaded, the chip list filled and no messages recorded. The helpers drive the modal sheets
// through timers, as opening one blocks until it is closed.
class ProjectSettingsTest : public shelltest::ShellTest {
protected:
    // The environment is set while the fixture is constructed, before SetUp makes the window and
    // reads the chips, and lasts until the fixture is destroyed.
    ProjectSettingsTest()
        // The option editor is a stand-in that logs its runs: a chip change reviews the options.
        : qxbin_("QXBIN", (std::string(BL_TEST_DIR) + "/optionmodules;" + BL_BIN_DIR).c_str()),
          qxcfg_("QXCFG", bltest::ChipsDir().c_str()),
          log_("BL_TEST_FUSECFG_LOG", (dir_ / "fusecfg.log").c_str()) {}
    void SetUp() override {
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
        // The tool folder and the tool chains are the build's, as the application reads them.
        previousHost_ = &frame_->Workspace().Host();
        // The host is exchanged before the project is opened, so the opening already uses the
        // test's tools folder. The old host is kept for the wizard test, which needs it back.
        frame_->Workspace().SetHost(tools_);
        // The vendor table is shared by the whole process and is loaded only when empty. A test
        // that changes it therefore has to undo the change, or later tests see it.
        if (build::VendorTable().empty()) build::LoadLanguageTools(tools_.ToolsFolder());
        shell::CMCUShowList& chips = shell::McuShowList();
        // The chip list is process-wide too and is filled from the sample chips; its list file
        // goes to the test's own folder. The assertion stops early when the chips were not found.
        shell::RefreshMcuShowList(chips, bltest::ChipsDir(), dir_ / "MCUSL7.LT", {});
        ASSERT_NE(chips.FindMcuListEntryByChip("QX48R30"), nullptr);
        project_ = SampleProject("QX48C10");
        folder_ = plat::DirOf(project_);
        ASSERT_EQ(frame_->OpenProject(project_), 1u) << ::testing::PrintToString(messages_.texts());
        // Opening may have said something; from here on, the recorded messages are the test's own.
        messages_.Clear();
    }
    void TearDown() override {
        shell::McuShowList().Clear();
        frame_.reset();
        // Objects released with deleteLater are not freed by the plain call outside an event loop,
        // so their deletion is asked for by its event type. This way nothing of the window
        // outlives its test.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the settings command with `answer` working the sheet.
    void WithSheet(std::function<void(QDialog*)> answer) {
        // Queued before the command is chosen, because the modal sheet keeps Choose from
        // returning; the callback runs in the sheet's event loop. `answer` is captured by value.
        QTimer::singleShot(0, [answer] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            answer(d);
            // A sheet left open would block the test for good. That happens when OK is refused or
            // an assertion leaves `answer` early, so the failure is noted and the sheet is
            // cancelled.
            if (d->isVisible()) {
                ADD_FAILURE() << "the sheet stayed open";
                d->reject();
            }
        });
        Choose(cmd::kProjectSettings);
    }
    // Chooses a command as its menu item does: only when it is enabled.
    void Choose(uint32_t id) {
        // Enabled states are brought up to date first, as they would be when the menu opens;
        // otherwise the check below could see an old state.
        frame_->UpdateCommandUi();
        QAction* a = frame_->Action(id);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
    }
    // Presses the sheet's "Build Option..." with `answer` working the build-option sheet.
    static void WithBuildOptions(QDialog* sheet, std::function<void(QDialog*)> answer) {
        // The same pattern one level deeper: the click below blocks in the build-option sheet, and
        // this callback runs inside it. Here nothing closes a forgotten sheet, so `answer` must
        // end it with accept or reject.
        QTimer::singleShot(0, [answer] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->objectName().toStdString(), "BuildOptionSheet");
            answer(d);
        });
        sheet->findChild<QPushButton*>("BuildOptions")->click();
    }
    // Switches are found by their tooltip, which holds the parameter itself, because the visible
    // text can be translated. A parameter that isn't in the list checks nothing and reports
    // nothing.
    static void Check(QListWidget* list, const std::string& parameter) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->toolTip().toStdString() == parameter) list->item(i)->setCheckState(Qt::Checked);
    }

    // Writes the project in memory to XML text without touching its file, so two calls can be
    // compared to see whether any stored value changed.
    std::string Saved() {
        pugi::xml_document doc;
        frame_->GetCurrentProject()->WriteXml(doc.append_child("CQXIdeProject"));
        std::ostringstream out;
        doc.save(out);
        return out.str();
    }
    // The command lines of the next build, with the contents of the response files they name.
    std::string NextBuild() {
        // Prepares the commands from the current project and chip as a build would, but runs none
        // of them.
        auto builder = build::CreateBuilder(frame_->Build().Host(), frame_->GetCurrentProject()->m_nCrossToolVendor,
                                            frame_->GetCurrentProject(), &frame_->BuildChip());
        auto* q = dynamic_cast<build::CQBuilder*>(builder.get());
        // The text returned on failure contains no switch, so a search in the result fails and
        // prints it as the reason.
        if (!q || q->PrepareCommands() != 1) return "(no commands)";
        std::string all;
        for (const build::QBUILDCMDLINE& c : q->m_cmdList.m_listCommands) {
            all += c.commandLine + "\n";
            // Response files appear in a command line as @"path". For @"a.rsp" the mark is at 0
            // and the closing quote at 7, so the path has 7 - 0 - 2 = 5 characters. A file that
            // can't be read adds nothing.
            for (size_t at = c.commandLine.find("@\""); at != std::string::npos; at = c.commandLine.find("@\"", at + 2)) {
                size_t end = c.commandLine.find('"', at + 2);
                if (auto bytes = plat::ReadFileBytes(c.commandLine.substr(at + 2, end - at - 2))) all += *bytes + "\n";
            }
        }
        return all;
    }

    // Hold the changed environment variables for the life of the fixture. They are initialised in
    // this order, before the host and the window below.
    bltest::ScopedEnv qxbin_, qxcfg_, log_;
    // The workspace uses this object as its host from SetUp on.
    shelltest::ToolFolderHost tools_;
    // The IDE's own host, as it was before SetUp replaced it.
    project::ProjectHost* previousHost_ = nullptr;
    plat::MessageRecorder messages_;
    std::unique_ptr<shelltest::MainWindow> frame_;
    // The path of the sample's project file and the folder it lies in, without a closing slash.
    std::string project_, folder_;
};

TEST_F(ProjectSettingsTest, CancelLeavesTheProjectAsItWasWhateverThePagesHeld) {
    // Gives the Document and Production pages something to lose: the book is cleared below, and
    // merely showing the Production page empties an identification code it can't edit.
    frame_->GetCurrentProject()->m_DocBook = {{"Data sheet", "qx.pdf"}};
    frame_->GetCurrentProject()->m_bIdCode_CheckBox = 1;
    frame_->GetCurrentProject()->m_sIdCode_Edit = "AB";
    // Three things are remembered: the project in memory, its change mark and the bytes of its
    // file. Cancel has to leave all of them alone.
    std::string before = Saved();
    int32_t modified = frame_->GetCurrentProject()->m_bModified;
    std::string file = *plat::ReadFileBytes(project_);
    WithSheet([](QDialog* d) {
        QTabWidget* pages = d->findChild<QTabWidget*>();
        // The tests switch pages by index as well as by name, so the number and the order of the
        // pages matter.
        ASSERT_EQ(pages->count(), 5);
        EXPECT_EQ(pages->tabText(0).toStdString(), "Project Option");
        EXPECT_EQ(pages->tabText(1).toStdString(), "Debug Option");
        EXPECT_EQ(pages->tabText(2).toStdString(), "Directories");
        EXPECT_EQ(pages->tabText(3).toStdString(), "Document");
        EXPECT_EQ(pages->tabText(4).toStdString(), "Production");
        auto* chip = d->findChild<QComboBox*>("Chip");
        chip->setCurrentIndex(chip->findData("QX48R30"));
        // Setting the index from code does not emit activated, which Qt sends only for a choice
        // made by the user, so the signal is sent by hand.
        emit chip->activated(chip->currentIndex());
        auto* tool = d->findChild<QComboBox*>("ToolChain");
        // The item's data is the tool chain's id; its row depends on which chains the table holds.
        tool->setCurrentIndex(tool->findData(2));
        d->findChild<QLineEdit*>("DefineSymbol")->setText("A,B");
        d->findChild<QLineEdit*>("Libraries")->setText("x.lib");
        d->findChild<QLineEdit*>("OutputFolder")->setText("elsewhere");
        d->findChild<QTreeWidget*>("DocumentBook")->clear();
        pages->setCurrentIndex(4);
        // Even a build-option sheet ended with OK must not get its linker switch into the project
        // when the settings sheet around it is cancelled.
        WithBuildOptions(d, [](QDialog* b) {
            Check(b->findChild<QListWidget*>("LinkerFlags"), "/OptimizeParam=16");
            b->accept();
        });
        d->reject();
    });
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(*plat::ReadFileBytes(project_), file);
    // Cancel creates nothing on disk either: no unbonded pin file for the other chip and no new
    // output folder.
    EXPECT_FALSE(plat::FileExists(folder_ + "/unbonded_init.h"));
    EXPECT_FALSE(plat::FileExists(folder_ + "/elsewhere"));
    EXPECT_EQ(frame_->GetCurrentProject()->m_bModified, modified);
}

// Answers the next modal dialog, which must be the document book's item dialog.
void AnswerBookItem(const std::string& title, const std::string& path) {
    // Returns at once; the callback runs later, when the caller's click has opened the dialog.
    // That is why title and path are captured by value and not by reference.
    QTimer::singleShot(0, [title, path] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->objectName().toStdString(), "EditBookDialog");
        QPushButton* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // The path is emptied first because an existing entry opens with its path filled in. That
        // gives the state with a title alone, in which OK must be disabled.
        d->findChild<QLineEdit*>("BookPath")->clear();
        d->findChild<QLineEdit*>("BookTitle")->setText(QString::fromStdString(title));
        EXPECT_FALSE(ok->isEnabled()) << "a title without a path";
        d->findChild<QLineEdit*>("BookPath")->setText(QString::fromStdString(path));
        ASSERT_TRUE(ok->isEnabled());
        ok->click();
    });
}

// Each row becomes "title|path", so one comparison covers the contents and the order.
std::vector<std::string> Rows(QTreeWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back(list->topLevelItem(i)->text(0).toStdString() + "|" + list->topLevelItem(i)->text(1).toStdString());
    return rows;
}

TEST_F(ProjectSettingsTest, TheDocumentPageEditsTheBookAndTheProductionPageClearsTheCodeItCannotEdit) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    // The stored book has one entry with a plain file name, which has to stay as written while new
    // entries are made relative to the project.
    p->m_DocBook = {{"Errata", "errata.pdf"}};
    p->m_bIdCode_CheckBox = 1;
    p->m_sIdCode_Edit = "AB";
    WithSheet([this](QDialog* d) {
        QTabWidget* pages = d->findChild<QTabWidget*>();
        pages->setCurrentIndex(3);
        auto* list = d->findChild<QTreeWidget*>("DocumentBook");
        ASSERT_EQ(Rows(list), (std::vector<std::string>{"Errata|errata.pdf"}));
        // The answer has to be queued before the click on New, since that click does not return
        // until the dialog is closed.
        AnswerBookItem("Data sheet", folder_ + "/docs/qx.pdf");
        auto* bar = d->findChild<CDirListBoxBuddy*>("DocumentBookBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetTooltipText(CDirListBoxBuddy::kMoveUp).toStdString(), "Move Up");
        // The bar is a single widget that draws its buttons, so there are no child buttons to
        // find; a click is aimed at the centre of the button's rectangle.
        auto click = [bar](int button) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(button).center());
        };
        click(CDirListBoxBuddy::kNew);
        // The full path below the project's folder is stored as "./docs/qx.pdf", and the new row
        // goes to the end.
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"Errata|errata.pdf", "Data sheet|./docs/qx.pdf"}));
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems()[0], list->topLevelItem(1)) << "the new row is the one selected";
        click(CDirListBoxBuddy::kMoveUp);
        // The second Move Up finds the row already at the top and must leave the list as it is.
        click(CDirListBoxBuddy::kMoveUp);
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"Data sheet|./docs/qx.pdf", "Errata|errata.pdf"}));
        AnswerBookItem("Errata 2", folder_ + "/errata2.pdf");
        // A double click edits the entry in place: the row keeps its position and only its title
        // and path change.
        emit list->itemDoubleClicked(list->topLevelItem(1), 0);
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"Data sheet|./docs/qx.pdf", "Errata 2|./errata2.pdf"}));

        // Showing the Production page is what clears the code: the chip can't carry one, so both
        // controls are disabled and empty, and OK then stores that.
        pages->setCurrentIndex(4);
        auto* check = d->findChild<QCheckBox*>("IdCodeCheck");
        auto* code = d->findChild<QLineEdit*>("IdCode");
        EXPECT_FALSE(check->isEnabled());
        EXPECT_FALSE(code->isEnabled());
        EXPECT_FALSE(check->isChecked());
        EXPECT_EQ(code->text().toStdString(), "");
        d->accept();
    });
    EXPECT_EQ(p->m_DocBook, (std::list<project::DOCUMENTBOOK>{{"Data sheet", "./docs/qx.pdf"}, {"Errata 2", "./errata2.pdf"}}));
    EXPECT_EQ(p->m_bIdCode_CheckBox, 0);
    EXPECT_EQ(p->m_sIdCode_Edit, "");

    p->m_bIdCode_CheckBox = 1;
    p->m_sIdCode_Edit = "AB";
    // The second round never shows the Production page. Its OK must not write the page's empty
    // controls over the stored code, while the delete on the Document page does count.
    WithSheet([](QDialog* d) {
        auto* list = d->findChild<QTreeWidget*>("DocumentBook");
        // Exactly one row is selected before the click, so Delete takes that row and not whichever
        // was selected when the sheet opened.
        list->clearSelection();
        list->topLevelItem(0)->setSelected(true);
        auto* bar = d->findChild<CDirListBoxBuddy*>("DocumentBookBar");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(CDirListBoxBuddy::kDelete).center());
        d->accept();
    });
    EXPECT_EQ(p->m_DocBook, (std::list<project::DOCUMENTBOOK>{{"Errata 2", "./errata2.pdf"}}));
    EXPECT_EQ(p->m_bIdCode_CheckBox, 1) << "a page never shown keeps the code";
    EXPECT_EQ(p->m_sIdCode_Edit, "AB");
}

// Drives the page without its sheet, as the settings sheet does not allow editing here. The order
// matters: permission and values come first, and OnSetActive then sets up the controls from them.
TEST_F(ProjectSettingsTest, AnOwnerThatAllowsEditingGetsACodeOfAtMostThreeCharacters) {
    CProductionPage page(nullptr);
    page.SetEditingAllowed(true);
    page.SetValues(1, "");
    page.OnSetActive();
    auto* code = page.findChild<QLineEdit*>("IdCode");
    EXPECT_TRUE(code->isEnabled());
    // False keeps the user on the page: the box is ticked but the code is empty. The same call
    // succeeds below once a code is typed.
    EXPECT_FALSE(page.OnKillActive());
    ASSERT_FALSE(messages_.texts().empty());
    EXPECT_EQ(messages_.texts().back(), "ID can not be empty");
    // Four keys are sent and three characters stay, so the limit works while typing and not only
    // when the value is read.
    QTest::keyClicks(code, "ABCD");
    EXPECT_EQ(page.IdCode(), "ABC");
    EXPECT_TRUE(page.OnKillActive());
    // Unticking the box drops the code as well, so the page can't return a code that is switched
    // off.
    page.findChild<QCheckBox*>("IdCodeCheck")->click();
    EXPECT_EQ(page.IdCodeCheck(), 0);
    EXPECT_EQ(page.IdCode(), "");
    EXPECT_FALSE(code->isEnabled());
}

TEST_F(ProjectSettingsTest, TheChipBoxProposesNamesAndAliasesAsTheUserTypes) {
    // Gives one chip a second name after a slash, so that typing can match either part. The entry
    // belongs to the shared list, which TearDown empties.
    for (auto& e : shell::McuShowList().m_list)
        if (e->m_strChipName == "QX48R30") e->m_strDisplayName = "QX48R30/QX48A30";
    WithSheet([](QDialog* d) {
        auto* chip = d->findChild<QComboBox*>("Chip");
        QLineEdit* edit = chip->lineEdit();
        QAbstractItemView* list = chip->view();
        // The keys go where the user's go: to the box, and to its list once typing opened it.
        auto keys = [&](const QString& text) {
            // Keys are sent one at a time, because the first one opens the list and the rest then
            // have to go there; the target is chosen anew for each.
            for (QChar c : text) QTest::keyClicks(list->isVisible() ? static_cast<QWidget*>(list) : edit, QString(c));
        };
        auto key = [&](Qt::Key k) { QTest::keyClick(list->isVisible() ? static_cast<QWidget*>(list) : edit, k); };
        edit->setFocus();
        edit->selectAll();
        ASSERT_FALSE(list->isVisible());
        keys("q");
        EXPECT_TRUE(list->isVisible()) << "typing opens the list";
        keys("x48a");
        // "qx48a" starts the alias, not the name. The box shows the whole display text and selects
        // only what follows the typed part within the alias: QX48A is typed, so 30 is left.
        EXPECT_EQ(edit->text().toStdString(), "QX48R30/QX48A30");
        EXPECT_EQ(edit->selectedText().toStdString(), "30") << "the rest of the alias is proposed";
        // The data holds the chip's name whichever alias was typed, and this is what the project
        // stores.
        EXPECT_EQ(chip->currentData().toString().toStdString(), "QX48R30");
        EXPECT_EQ(list->currentIndex().row(), chip->currentIndex()) << "the list shows the proposal";
        // Backspace takes the character before the proposal with it, and the box proposes again.
        key(Qt::Key_Backspace);
        // Removing the "a" leaves "qx48". The first chip that starts so is QX48C10, so it is
        // proposed with C10 selected.
        EXPECT_EQ(edit->text().toStdString(), "QX48C10");
        EXPECT_EQ(edit->selectedText().toStdString(), "C10");
        keys("R");
        EXPECT_EQ(edit->text().toStdString(), "QX48R30/QX48A30");
        // "qx48R" now matches the first part of the display text, so the selection runs from there
        // to the end, over the slash and the alias.
        EXPECT_EQ(edit->selectedText().toStdString(), "30/QX48A30");
        EXPECT_TRUE(list->isVisible());
        // The first Enter belongs to the open list and only closes it. With the list closed, Enter
        // reaches the sheet's default button, as the last step shows.
        key(Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "Enter takes the proposed chip";
        EXPECT_FALSE(list->isVisible()) << "and closes the list";
        EXPECT_EQ(edit->text().toStdString(), "QX48R30/QX48A30");
        EXPECT_EQ(chip->currentData().toString().toStdString(), "QX48R30");
        // Another chip chosen from the keys with the list closed: Enter is the sheet's OK.
        QTest::keyClick(edit, Qt::Key_Down);
        ASSERT_FALSE(list->isVisible());
        EXPECT_EQ(chip->currentData().toString().toStdString(), "QX66X50");
        // Ends the sheet by itself, so no accept follows as in the other tests.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible()) << "Enter with the list closed presses OK";
        EXPECT_EQ(d->result(), QDialog::Accepted);
    });
    EXPECT_EQ(frame_->GetCurrentProject()->m_sTargetChip, "QX66X50");
}

TEST_F(ProjectSettingsTest, TypingANameThatStartsNoChipEmptiesTheListUntilOneDoes) {
    WithSheet([](QDialog* d) {
        auto* chip = d->findChild<QComboBox*>("Chip");
        // The number of chips before typing, to see later that all of them came back and not only
        // those that match.
        const int all = chip->count();
        QLineEdit* edit = chip->lineEdit();
        QAbstractItemView* list = chip->view();
        auto keys = [&](const QString& text) {
            for (QChar c : text) QTest::keyClicks(list->isVisible() ? static_cast<QWidget*>(list) : edit, QString(c));
        };
        edit->setFocus();
        edit->selectAll();
        // The "Z" is what fails: "Q" still starts a chip, "QZ" starts none. The list empties but
        // stays open, and the typed text is not replaced by a proposal.
        keys("QZ");
        EXPECT_EQ(chip->count(), 0) << "no chip starts so";
        EXPECT_TRUE(list->isVisible()) << "the list is shown open, empty";
        EXPECT_EQ(edit->text().toStdString(), "QZ") << "what was typed stays";
        // Leaves "Q"; with "X48R" added the box reads "QX48R", which starts only QX48R30, and the
        // proposal completes it.
        QTest::keyClick(list->isVisible() ? static_cast<QWidget*>(list) : edit, Qt::Key_Backspace);
        keys("X48R");
        EXPECT_EQ(chip->count(), all) << "a match brings the chips back";
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(edit->text().toStdString(), "QX48R30");
        // Enter on a name while the list is empty still finds the chip.
        edit->selectAll();
        keys("QZ");
        ASSERT_EQ(chip->count(), 0);
        // Text set from code is not typing, so the list is still empty when Enter comes. The name
        // has to be found among all chips, and without regard to case.
        edit->setText("qx66x50");
        QTest::keyClick(list->isVisible() ? static_cast<QWidget*>(list) : edit, Qt::Key_Return);
        EXPECT_EQ(chip->count(), all);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(chip->currentData().toString().toStdString(), "QX66X50");
        d->accept();
    });
    EXPECT_EQ(frame_->GetCurrentProject()->m_sTargetChip, "QX66X50");
}

// While the list is open the box follows the current item, but the chip is taken only with Return.
TEST_F(ProjectSettingsTest, MovingInTheOpenChipListNamesTheItemInTheBox) {
    WithSheet([](QDialog* d) {
        auto* chip = d->findChild<QComboBox*>("Chip");
        QLineEdit* edit = chip->lineEdit();
        QAbstractItemView* list = chip->view();
        edit->setFocus();
        edit->selectAll();
        // The first key goes to the edit, because the list isn't open yet; after that the list has
        // the keys, so the next ones are sent there.
        QTest::keyClicks(edit, "q");
        ASSERT_TRUE(list->isVisible());
        QTest::keyClicks(list, "x4");
        ASSERT_EQ(edit->text().toStdString(), "QX48C10");
        struct Move {
            Qt::Key key;
            const char* shown;
        };
        // The chips stand in the order QX48C10, QX48R30, QX66X50. Starting at the first, Down
        // passes through the other two and then stays on the last; Page Down jumps from the second
        // to the last.
        for (const Move m : {Move{Qt::Key_Down, "QX48R30"}, Move{Qt::Key_Down, "QX66X50"}, Move{Qt::Key_Down, "QX66X50"},
                             Move{Qt::Key_Up, "QX48R30"}, Move{Qt::Key_PageDown, "QX66X50"}}) {
            QTest::keyClick(list, m.key);
            EXPECT_EQ(edit->text().toStdString(), m.shown);
            // The list and the box are two views of one choice; if their rows drifted apart,
            // Return would take another chip than the one shown.
            EXPECT_EQ(list->currentIndex().row(), chip->findText(m.shown));
            EXPECT_TRUE(list->isVisible());
        }
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(chip->currentData().toString().toStdString(), "QX66X50") << "Return takes the item moved to";
        d->accept();
    });
    EXPECT_EQ(frame_->GetCurrentProject()->m_sTargetChip, "QX66X50");
}

TEST_F(ProjectSettingsTest, ClosingTheChipListWithoutAClickTakesTheTypedChip) {
    WithSheet([](QDialog* d) {
        auto* chip = d->findChild<QComboBox*>("Chip");
        auto* package = d->findChild<QComboBox*>("Package");
        // This package belongs to QX48C10 and is used as the mark of which chip's packages the box
        // currently holds.
        ASSERT_GE(package->findText("16NSOP"), 0);
        QLineEdit* edit = chip->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "qx66");
        EXPECT_GE(package->findText("16NSOP"), 0) << "typing alone changes no chip";
        chip->showPopup();
        // Moves the pointer well away from the list before it closes, so that the closing can't
        // pass for a click on an item.
        QCursor::setPos(chip->view()->window()->geometry().bottomRight() + QPoint(50, 50));
        chip->hidePopup();
        // The page takes over the chip a little after the list has closed, so the test waits for
        // the new packages instead of checking at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return package->findText("48LQFP") >= 0; }, 5000))
            << "the packages of QX66X50";
        d->accept();
    });
    EXPECT_EQ(frame_->GetCurrentProject()->m_sTargetChip, "QX66X50");
}

TEST_F(ProjectSettingsTest, AnotherChipResetsEveryBootLoaderValueAndTellsTheProductionPage) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    // Every value is set to something other than its reset value, so a field the reset forgets is
    // noticed.
    p->m_strUserBCLPath = "mine.bcl";
    p->m_bUseVarnelID = 0;
    p->m_wCustomVID = 0x1234;
    p->m_wCustomPID = 0x5678;
    p->m_bCustomUsage = 1;
    p->m_wUsagePage = 0x0001;
    p->m_wUsage = 5;
    WithSheet([](QDialog* d) {
        auto* production = d->findChild<CProductionPage*>("ProductionPage");
        ASSERT_NE(production, nullptr);
        EXPECT_FALSE(production->IdCodeAvailable()) << "QX48C10 can carry no identification code here";
        auto* chip = d->findChild<QComboBox*>("Chip");
        chip->setCurrentIndex(chip->findData("QX48R30"));
        emit chip->activated(chip->currentIndex());
        // The Production page is told when the chip is chosen, not at OK, so its controls are
        // right if the user goes there next.
        EXPECT_TRUE(production->IdCodeAvailable()) << "an OTP-only chip carries one";
        d->accept();
    });
    EXPECT_EQ(p->m_sTargetChip, "QX48R30");
    EXPECT_EQ(p->m_strUserBCLPath, "");
    // The reset is not all zeros: the vendor id switch goes back to 1, the usage page to 0xFF00
    // and the usage to 32.
    EXPECT_EQ(p->m_bUseVarnelID, 1);
    EXPECT_EQ(p->m_wCustomVID, 0);
    EXPECT_EQ(p->m_wCustomPID, 0);
    EXPECT_EQ(p->m_bCustomUsage, 0);
    EXPECT_EQ(p->m_wUsagePage, 0xFF00);
    EXPECT_EQ(p->m_wUsage, 32);
}

TEST_F(ProjectSettingsTest, TheDebugOptionPageOffersTheEepromDownloadOfTheChosenChip) {
    // The sample chips and one more like QX48C10 with an EEPROM.
    for (const auto& f : std::filesystem::directory_iterator(bltest::ChipsDir()))
        if (f.is_regular_file()) dir_.Write("chips/" + f.path().filename().string(), *plat::ReadFileBytes(f.path()));
    std::string plain = *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/plain/QX48C10.cfg.txt");
    // The name is replaced together with its quotes, which makes 9 characters, so only the quoted
    // name field is matched.
    plain.replace(plain.find("'QX48C10'"), 9, "'QX48E10'");
    // Replacing zero characters inserts the EEPROM line in front of CPU_SYS_CLK; the rest of the
    // chip stays that of QX48C10.
    plain.replace(plain.find("CPU_SYS_CLK"), 0, "EEDATA, 128, 0, 7\n");
    dir_.Write("chips/QX48E10.cfg", chipdata::EncodeCfgBytes(plain));
    std::filesystem::copy_file(dir_ / "chips/QX48C10.fmt", dir_ / "chips/QX48E10.fmt");
    // Covers the fixture's own setting until this test ends. The chip list is then read again from
    // the private folder, since it was filled from the shared one in SetUp.
    bltest::ScopedEnv cfg("QXCFG", (dir_ / "chips").c_str());
    shell::RefreshMcuShowList(shell::McuShowList(), dir_ / "chips", dir_ / "MCUSL7E.LT", {});
    ASSERT_NE(shell::McuShowList().FindMcuListEntryByChip("QX48E10"), nullptr);
    WithSheet([](QDialog* d) {
        QWidget* debug = d->findChild<QWidget*>("DebugOptionPage");
        ASSERT_NE(debug, nullptr);
        auto* eeprom = debug->findChild<QCheckBox*>("1274");
        ASSERT_NE(eeprom, nullptr);
        EXPECT_FALSE(eeprom->isEnabled()) << "QX48C10 has no EEPROM";
        auto* chip = d->findChild<QComboBox*>("Chip");
        chip->setCurrentIndex(chip->findData("QX48E10"));
        emit chip->activated(chip->currentIndex());
        EXPECT_TRUE(eeprom->isEnabled());
        // Ticked while it is allowed, so that the change back to QX48C10 has something to switch
        // off; disabling the box alone would leave the download set.
        eeprom->setChecked(true);
        chip->setCurrentIndex(chip->findData("QX48C10"));
        emit chip->activated(chip->currentIndex());
        EXPECT_FALSE(eeprom->isEnabled());
        EXPECT_FALSE(eeprom->isChecked()) << "a download the chip cannot take is switched off";
        d->reject();
    });
}

// Another chip whose voice ROM has another size than the old chip's: the user is told to make the
// voice file again; a chip with a voice ROM of the same size says nothing.
TEST_F(ProjectSettingsTest, AnotherVoiceRomSizeIsTold) {
    for (const auto& f : std::filesystem::directory_iterator(bltest::ChipsDir()))
        if (f.is_regular_file()) dir_.Write("chips/" + f.path().filename().string(), *plat::ReadFileBytes(f.path()));
    const std::string plain = *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/plain/QX48C10.cfg.txt");
    // Makes a chip file from QX48C10's text with another name and a voice entry. The 8 is the
    // length of "\n[BODY]\n", so the entry becomes the first line of that section.
    auto voiceChip = [&](const std::string& name, int size) {
        std::string text = plain;
        text.replace(text.find("'QX48C10'"), 9, "'" + name + "'");
        text.insert(text.find("\n[BODY]\n") + 8, "'voice',1," + std::to_string(size) + "\n");
        dir_.Write("chips/" + name + ".cfg", chipdata::EncodeCfgBytes(text));
        // QX48C10 already has its .fmt file from the copy above; only the new names need one, and
        // copying a file onto itself would fail.
        if (name != "QX48C10") std::filesystem::copy_file(dir_ / "chips/QX48C10.fmt", dir_ / ("chips/" + name + ".fmt"));
    };
    // The project's own chip gets a voice ROM too, so that the first change is one of size, from 2
    // to 4.
    voiceChip("QX48C10", 2);
    voiceChip("QX48V20", 4);
    voiceChip("QX48V21", 4);
    bltest::ScopedEnv cfg("QXCFG", (dir_ / "chips").c_str());
    shell::RefreshMcuShowList(shell::McuShowList(), dir_ / "chips", dir_ / "MCUSL7V.LT", {});
    ASSERT_NE(shell::McuShowList().FindMcuListEntryByChip("QX48V21"), nullptr);
    // The project was opened with the shared chip file, so its chip is loaded again to know the
    // voice ROM just added.
    frame_->LoadProjectChip(false, true);
    const std::string told = "Warning: VROM size is changed. Execute VROM Editor to get a new VOC file.";
    // The second change starts from the chip that the first one stored: 2 to 4 tells the user, 4
    // to 4 says nothing.
    for (auto [chip, tells] : {std::pair{"QX48V20", true}, {"QX48V21", false}}) {
        messages_.Clear();
        WithSheet([chip = chip](QDialog* d) {
            auto* box = d->findChild<QComboBox*>("Chip");
            box->setCurrentIndex(box->findData(chip));
            emit box->activated(box->currentIndex());
            d->accept();
        });
        ASSERT_EQ(frame_->GetCurrentProject()->m_sTargetChip, chip);
        const std::vector<std::string> texts = messages_.texts();
        // The whole message is compared, so other messages of a chip change don't disturb the
        // count.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), told), tells ? 1 : 0) << chip << ": " << ::testing::PrintToString(texts);
    }
}

TEST_F(ProjectSettingsTest, AProjectOfTheCodeConfigurationToolKeepsItsChip) {
    // The mark of a project that the code configuration tool manages; the sheet then shows the
    // chip but doesn't let it be changed.
    frame_->GetCurrentProject()->m_bPinforge = 1;
    WithSheet([](QDialog* d) {
        EXPECT_FALSE(d->findChild<QComboBox*>("Chip")->isEnabled());
        d->reject();
    });
}

TEST_F(ProjectSettingsTest, AChipWithoutCAndALongInstructionChipAreToldOnAChangeOfChipOrTool) {
    // QX48R30 without C, and chains without long instructions.
    dir_.Write("QXIDE.xml", "<?xml version=\"1.0\"?>\n<QXIDE><DisableC><Chip Name=\"QX48R30\"/></DisableC></QXIDE>\n");
    // The table is shared and handed out as const. It is loaded from the test's file here, and the
    // suite's own settings are loaded again at the end.
    auto& attributes = const_cast<shell::ToolChainChipAttributes&>(shell::ToolChainChips());
    ASSERT_TRUE(attributes.LoadFile(dir_ / "QXIDE.xml"));
    // The support flags of all chains are remembered in table order and put back the same way,
    // because the vendor table outlives this test.
    std::vector<int32_t> longInstr;
    for (build::CVendor& v : build::VendorTable()) {
        longInstr.push_back(v.m_nSupportLongInstr);
        v.m_nSupportLongInstr = 0;
    }
    dir_.Write("projects/QX48C10/main.c", "void main(void) {}\n");
    // The warning about C is raised with a C source in the project, and the sample itself is an
    // assembler project.
    frame_->GetCurrentProject()->AddSourceFile(folder_ + "/main.c");
    // Counts the messages that contain a piece of text. They are not cleared between the steps, so
    // the expected numbers add up.
    auto told = [this](const std::string& part) {
        int n = 0;
        for (const std::string& t : messages_.texts()) n += t.find(part) != std::string::npos;
        return n;
    };
    WithSheet([&](QDialog* d) {
        auto* chip = d->findChild<QComboBox*>("Chip");
        chip->setCurrentIndex(chip->findData("QX48R30"));
        emit chip->activated(chip->currentIndex());
        EXPECT_EQ(told("This IC can not use Varnel C, please write all the code in assembly"), 1)
            << ::testing::PrintToString(messages_.texts());
        // The change ends at the message: the packages stay QX48C10's until the chip list closes,
        // and a later closing keeps the package chosen among QX48R30's.
        auto* package = d->findChild<QComboBox*>("Package");
        EXPECT_GE(package->findText("16NSOP"), 0);
        // Opens and closes the list without a choice: the pointer is moved off it first, and the
        // wait gives the page time to react.
        auto openAndClose = [&] {
            chip->showPopup();
            QCursor::setPos(chip->view()->window()->geometry().bottomRight() + QPoint(50, 50));
            chip->hidePopup();
            QTest::qWait(50);
        };
        openAndClose();
        // Closing the list finishes the change that stopped at the message: the old chip's package
        // is gone and the first of the new ones is selected.
        EXPECT_LT(package->findText("16NSOP"), 0);
        ASSERT_GE(package->findText("28SSOP"), 0) << "the packages of QX48R30";
        EXPECT_EQ(package->currentIndex(), 0);
        package->setCurrentIndex(package->findText("28SSOP"));
        openAndClose();
        // The chip is the same as at the last closing, so the box is not filled again and the
        // user's choice stays.
        EXPECT_EQ(package->currentText().toStdString(), "28SSOP");
        chip->setCurrentIndex(chip->findData("QX66X50"));
        emit chip->activated(chip->currentIndex());
        EXPECT_EQ(told("does not support QX66X50"), 1) << ::testing::PrintToString(messages_.texts());
        // Another chain on the long-instruction chip: told again.
        auto* tool = d->findChild<QComboBox*>("ToolChain");
        // Picks whichever of the chains 0 and 2 isn't current, so that the index really changes
        // and the check runs again.
        tool->setCurrentIndex(tool->findData(tool->currentData().toInt() == 2 ? 0 : 2));
        EXPECT_EQ(told("does not support QX66X50"), 2) << ::testing::PrintToString(messages_.texts());
        d->reject();
    });
    size_t i = 0;
    // Undone after the sheet, for the whole table, so the next tests find the real abilities of
    // the chains.
    for (build::CVendor& v : build::VendorTable()) v.m_nSupportLongInstr = longInstr[i++];
    attributes.LoadFile(build::ToolChainSettingsPath(project::DefaultHost().ToolsFolder()));
}

TEST_F(ProjectSettingsTest, TheV3CompilerIsOfferedOnlyForChipsWithEightBitPointers) {
    // A made-up entry with the id 3, which the page offers only for chips that fit. It is added to
    // the shared table and taken out again in each half of the test.
    build::CVendor v3;
    v3.m_nToolID = 3;
    v3.m_strName = "Benchline/C V3";
    v3.m_items.push_back({"kcc3.EXE", "3.00", 0x030000, ""});
    build::VendorTable().push_back(v3);
    WithSheet([](QDialog* d) {
        auto* chip = d->findChild<QComboBox*>("Chip");
        auto* tool = d->findChild<QComboBox*>("ToolChain");
        // findData gives -1 for a chain that isn't offered, which is why absence is tested as less
        // than 0.
        EXPECT_LT(tool->findData(3), 0) << "QX48C10's memory pointers are 7 bits wide";
        chip->setCurrentIndex(chip->findData("QX48R30"));
        emit chip->activated(chip->currentIndex());
        ASSERT_GE(tool->findData(3), 0);
        tool->setCurrentIndex(tool->findData(3));
        // Going back to QX48C10 removes the selected chain from the box, so another one has to
        // take its place.
        chip->setCurrentIndex(chip->findData("QX48C10"));
        emit chip->activated(chip->currentIndex());
        EXPECT_LT(tool->findData(3), 0);
        EXPECT_EQ(tool->currentData().toInt(), 2) << "the V2 chain takes its place";
        d->accept();
    });
    build::VendorTable().pop_back();
    EXPECT_EQ(frame_->GetCurrentProject()->m_nCrossToolVendor, 2);

    // A V3 choice that goes gives way to the V2 chain wherever the table lists the chains.
    build::VendorTable().insert(build::VendorTable().begin(), v3);
    // The chip is set in the project directly, so that the sheet opens with the V3 chain already
    // on offer.
    frame_->GetCurrentProject()->m_sTargetChip = "QX48R30";
    WithSheet([](QDialog* d) {
        auto* chip = d->findChild<QComboBox*>("Chip");
        auto* tool = d->findChild<QComboBox*>("ToolChain");
        ASSERT_EQ(tool->findData(3), 0) << "listed first";
        tool->setCurrentIndex(0);
        chip->setCurrentIndex(chip->findData("QX48C10"));
        emit chip->activated(chip->currentIndex());
        EXPECT_EQ(tool->currentData().toInt(), 2);
        d->accept();
    });
    build::VendorTable().erase(build::VendorTable().begin());
    EXPECT_EQ(frame_->GetCurrentProject()->m_nCrossToolVendor, 2);
}

// A chip file with a fault is told when the chip is chosen; the page goes on with the chip.
TEST_F(ProjectSettingsTest, AChipFileWithAFaultIsToldWhenTheChipIsChosen) {
    for (const auto& f : std::filesystem::directory_iterator(bltest::ChipsDir()))
        if (f.is_regular_file()) dir_.Write("chips/" + f.path().filename().string(), *plat::ReadFileBytes(f.path()));
    std::string plain = *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/plain/QX48C10.cfg.txt");
    plain.replace(plain.find("'QX48C10'"), 9, "'QX48S10'");
    // Removes the 8 characters of "STACK, 4", which leaves a file that still decodes but lacks a
    // required value.
    plain.erase(plain.find("STACK, 4"), 8);  // no stack depth
    dir_.Write("chips/QX48S10.cfg", chipdata::EncodeCfgBytes(plain));
    std::filesystem::copy_file(dir_ / "chips/QX48C10.fmt", dir_ / "chips/QX48S10.fmt");
    bltest::ScopedEnv cfg("QXCFG", (dir_ / "chips").c_str());
    shell::RefreshMcuShowList(shell::McuShowList(), dir_ / "chips", dir_ / "MCUSL7S.LT", {});
    ASSERT_NE(shell::McuShowList().FindMcuListEntryByChip("QX48S10"), nullptr);
    const std::string told = "Failed to load chip information!";
    auto count = [&] {
        const std::vector<std::string> texts = messages_.texts();
        return std::count(texts.begin(), texts.end(), told);
    };
    WithSheet([&](QDialog* d) {
        // Opening the sheet on the good chip must say nothing, so the message that follows belongs
        // to the choice.
        EXPECT_EQ(count(), 0) << ::testing::PrintToString(messages_.texts());
        auto* chip = d->findChild<QComboBox*>("Chip");
        // The numbers are running totals: the faulty chip brings the count to 1, and the good chip
        // chosen after it leaves it there.
        for (auto [name, after] : {std::pair{"QX48S10", 1}, {"QX48R30", 1}}) {
            chip->setCurrentIndex(chip->findData(name));
            emit chip->activated(chip->currentIndex());
            EXPECT_EQ(count(), after) << name << ": " << ::testing::PrintToString(messages_.texts());
        }
        d->reject();
    });
}

TEST_F(ProjectSettingsTest, TheOtpChipsOfABodyComeFromTheChipDatabase) {
    plat::Module& chipdb = *ide_.chipDatabase;
    // The result is optional: empty when the database lacks the needed entries, and a list,
    // possibly without items, when the database answered.
    std::optional<OtpChipList> list = ReadOtpChipList(chipdb, "QX66X50");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->items, (std::vector<std::string>{"QX66X50"}));
    ASSERT_EQ(list->oids.size(), 1u);
    // IndexOf turns an OTP chip's id into its row. An unknown id gives row 0 while there are
    // items, and -1 when the list is empty.
    EXPECT_EQ(list->IndexOf(list->oids[0]), 0);
    EXPECT_EQ(list->IndexOf(0), 0) << "an OTP chip not listed gives the first";
    list = ReadOtpChipList(chipdb, "QX66X50_BL");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->items.empty());
    EXPECT_EQ(list->IndexOf(0), -1);
    plat::Module none;
    EXPECT_FALSE(ReadOtpChipList(none, "QX66X50")) << "a database without its entries";
}

// A documentation folder of its own and a stand-in desktop viewer that records what it opens.
class ManualsTest : public ProjectSettingsTest {
protected:
    // The folder is under the fixture's temporary directory, so the tests decide which manuals are
    // installed. The language and the opener are shared by the process and are remembered before
    // they are changed.
    ManualsTest() : docs_("QXDOC", (dir_ / "doc").c_str()) {
        savedLanguage_ = Languages().m_nUiLanguage;
        savedOpener_ = DocumentOpener();
        // The opener captures this object, so it must not outlive it; the destructor puts the old
        // one back.
        DocumentOpener() = [this](const std::string& path) {
            opened_.push_back(path);
            return plat::OpenResult::Started;
        };
        plat::MakeDirectories(dir_ / "doc", 0755);
    }
    ~ManualsTest() override {
        Languages().m_nUiLanguage = savedLanguage_;
        DocumentOpener() = savedOpener_;
    }

    bltest::ScopedEnv docs_;
    std::vector<std::string> opened_;
    std::function<plat::OpenResult(const std::string&)> savedOpener_;
    int savedLanguage_ = 0;
};

TEST_F(ManualsTest, ThePrintfGuideLinkOfTheThirdChainOpensTheGuide) {
    Languages().m_nUiLanguage = 2;
    // The sheet is built directly from values and not through the menu, so the test can choose a
    // chain that the settings page need not offer.
    BuildOptionValues values;
    values.toolsFolder = tools_.ToolsFolder();
    values.vendor = 2;
    values.codeType = 1;
    {
        BuildOptionSheet sheet(values, &frame_->Window());
        sheet.show();
        // isVisibleTo asks whether the label would show together with its sheet, independent of
        // whether the sheet is on the screen already.
        EXPECT_FALSE(sheet.findChild<QLabel*>("PrintfGuide")->isVisibleTo(&sheet)) << "the second chain has no printf";
    }
    values.vendor = 3;
    BuildOptionSheet sheet(values, &frame_->Window());
    sheet.show();
    auto* guide = sheet.findChild<QLabel*>("PrintfGuide");
    ASSERT_TRUE(guide->isVisibleTo(&sheet));
    // Activates the link as a click would. The first time the guide does not exist yet, so neither
    // a message nor an opening may follow.
    emit guide->linkActivated("guide");
    EXPECT_TRUE(messages_.texts().empty()) << "a guide that is not installed opens nothing, quietly";
    EXPECT_TRUE(opened_.empty());
    // From here on the guide is there; the opener has to receive exactly this path.
    std::string pdf = dir_.Write("doc/QX8 Printf User Guide(1252).pdf", "%PDF");
    emit guide->linkActivated("guide");
    EXPECT_EQ(opened_, (std::vector<std::string>{pdf}));
    // Replaces the recording opener with one that fails, which is the only case in which the user
    // gets a message.
    DocumentOpener() = [](const std::string&) { return plat::OpenResult::FailedToStart; };
    emit guide->linkActivated("guide");
    ASSERT_EQ(messages_.texts().size(), 1u);
    EXPECT_EQ(messages_.texts()[0], "Unable to open '" + pdf + "'.\nPlease install Acrobat Reader.");
}

TEST_F(ManualsTest, TheRevisionNotesLinkIsTheThirdChainsAlone) {
    WithSheet([](QDialog* d) {
        auto* notes = d->findChild<QLabel*>("RevisionNotes");
        auto* tool = d->findChild<QComboBox*>("ToolChain");
        // The chain is changed while the sheet is open, so the link has to follow the choice and
        // not just the state at the opening.
        for (int32_t vendor : {0, 2}) {
            tool->setCurrentIndex(tool->findData(vendor));
            EXPECT_FALSE(notes->isVisibleTo(d)) << vendor;
        }
        d->reject();
    });
}

TEST_F(ProjectSettingsTest, AnotherPackageRegeneratesTheUnbondedPinFileOnOk) {
    WithSheet([](QDialog* d) {
        auto* package = d->findChild<QComboBox*>("Package");
        ASSERT_TRUE(package->isVisibleTo(d));
        // Two packages, so there is one to change to; the sheet opens on the first, as the project
        // names none.
        EXPECT_EQ(package->count(), 2);
        package->setCurrentIndex(package->findText("8SOP"));
        d->accept();
    });
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    EXPECT_EQ(p->m_strMCUPackage, "8SOP");
    EXPECT_EQ(p->m_bHaveUnpinned, 1);
    // The sample is an assembler project: its file is the include file.
    EXPECT_FALSE(plat::FileExists(folder_ + "/unbonded_init.h"));
    // A missing file reads as an empty text, which fails the search below without stopping the
    // test.
    std::string header = plat::ReadFileBytes(folder_ + "/unbonded_init.inc").value_or("");
    EXPECT_NE(header.find("Init_Unbonded_Pins"), std::string::npos);
    ASSERT_FALSE(messages_.texts().empty());
    // The reminder is the last message, as it comes after the file was written.
    EXPECT_NE(messages_.texts().back().find("there will be unbonded pins"), std::string::npos);

    messages_.Clear();
    // The second OK has the same chip and package as the stored ones. Generating again would write
    // over changes the user may have made to the file since.
    WithSheet([](QDialog* d) { d->accept(); });
    EXPECT_TRUE(messages_.texts().empty()) << "the same package and chip regenerate nothing";
}

// OK on a sheet whose package box was left as it came (a project that names no package shows the
// box's first) writes no file into the project's folder and shows no reminder.
TEST_F(ProjectSettingsTest, OkWithThePackageUntouchedWritesNoUnbondedPinFile) {
    // The empty name is the case of interest: the box shows its first package, and OK must not
    // take that for a choice.
    ASSERT_EQ(frame_->GetCurrentProject()->m_strMCUPackage, "");
    WithSheet([](QDialog* d) {
        ASSERT_TRUE(d->findChild<QComboBox*>("Package")->isVisibleTo(d));
        d->accept();
    });
    EXPECT_FALSE(plat::FileExists(folder_ + "/unbonded_init.h"));
    EXPECT_FALSE(plat::FileExists(folder_ + "/unbonded_init.inc"));
    EXPECT_EQ(frame_->GetCurrentProject()->m_strMCUPackage, "");
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

// The edited file is generated again only over its backup: a backup that cannot be written keeps
// the sheet open and the user's file as it was.
TEST_F(ProjectSettingsTest, AnEditedUnbondedPinFileIsNotRegeneratedWhenItsBackupFails) {
    // A file with a generated date line and a line the user added, which counts as edited; the
    // page therefore asks before it generates the file again.
    const std::string edits = "  * @date     2020-1-1 (00-00-00)\nedited\n";
    dir_.Write("projects/QX48C10/unbonded_init.inc", edits);
    ASSERT_TRUE(plat::MakeDirectories(dir_ / "ro"));
    const std::string target = dir_ / "ro/saved.inc";
    // Yes to that question leads to the file dialog for the backup.
    messages_.QueueAnswer(plat::IDYES);
    WithSheet([&](QDialog* d) {
        auto* package = d->findChild<QComboBox*>("Package");
        package->setCurrentIndex(package->findText("8SOP"));
        // Queued before accept, because the file dialog is modal inside it and the answer has to
        // be waiting when the dialog comes up.
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            files->selectFile(QString::fromStdString(target));
            // QFileDialog makes accept protected, so it is called through QDialog, where it is
            // public; being virtual, it still runs the file dialog's version.
            static_cast<QDialog*>(files)->accept();
        });
        {
            // The folder is read-only only while OK is worked off, so the backup fails and the
            // folder can be cleaned up afterwards.
            bltest::ReadOnlyFolder ro(dir_ / "ro");
            d->accept();
        }
        EXPECT_TRUE(d->isVisible()) << "the sheet closed after a failed backup";
        // The sheet is still open as intended, so it is closed here; otherwise WithSheet would
        // count it as a failure.
        d->reject();
    });
    // Two messages in this order: the question about the edited file, then the failed backup with
    // its path.
    ASSERT_EQ(messages_.count(), 2u) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(messages_.texts()[1], "Unable to save " + target);
    EXPECT_EQ(plat::ReadFileBytes(folder_ + "/unbonded_init.inc").value_or(""), edits);
    EXPECT_FALSE(plat::FileExists(target));
    // A refused OK must not store half of the sheet, so the project keeps its old package.
    EXPECT_NE(frame_->GetCurrentProject()->m_strMCUPackage, "8SOP");
}

TEST_F(ProjectSettingsTest, ChipAndToolChainChangeTheNextBuild) {
    // The build before the change, to show that the chip in the command lines comes from the
    // project.
    std::string asmBuild = NextBuild();
    EXPECT_NE(asmBuild.find("/MCU=QX48C10"), std::string::npos) << asmBuild;
    WithSheet([](QDialog* d) {
        auto* chip = d->findChild<QComboBox*>("Chip");
        chip->setCurrentIndex(chip->findData("QX48R30"));
        emit chip->activated(chip->currentIndex());
        auto* tool = d->findChild<QComboBox*>("ToolChain");
        tool->setCurrentIndex(tool->findData(2));
        // MINE is appended to what the field holds by then. Choosing the second chain has put
        // "__V2__," there, so the list read from it is __V2__ and MINE.
        d->findChild<QLineEdit*>("DefineSymbol")->setText(d->findChild<QLineEdit*>("DefineSymbol")->text() + "MINE");
        d->accept();
    });
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    EXPECT_EQ(p->m_sTargetChip, "QX48R30");
    EXPECT_EQ(p->m_nCrossToolVendor, 2);
    EXPECT_EQ(p->m_listOfSymDef, (std::vector<std::string>{"__V2__", "MINE"}));
    // The same helper on the same project: nothing was saved or reopened in between, so OK alone
    // has to reach the builder.
    std::string cBuild = NextBuild();
    EXPECT_NE(cBuild.find("/MCU=QX48R30"), std::string::npos) << cBuild;
    EXPECT_NE(cBuild.find("/D__V2__"), std::string::npos) << cBuild;
    EXPECT_NE(cBuild.find("/DMINE"), std::string::npos) << cBuild;
}

TEST_F(ProjectSettingsTest, TheBuildOptionPagesNameTheirOptionsInTheToolTextsOfTheLanguage) {
    bltest::TempDir texts;
    // The first section translates only some of the texts and the second stands for another
    // language, so both a missing text and a wrong section would show.
    texts.Write("ToolsParam.lang", "[SIM]\nAssembler=Huibian\nCase-sensitive names=Daxiao xie\nWarnings=Jinggao\n"
                                   "Remove unused functions=Shanchu\n[ENG]\nAssembler=Assembler tools\n");
    store::SetToolTextSource(texts / "ToolsParam.lang", "SIM");
    std::vector<std::string> compilerCategories, compilerFlags, linkerCategories, linkerFlags;
    auto items = [](QComboBox* box) {
        // A box or list that isn't found gives an empty vector, so the expectations below fail
        // with a printout instead of a crash.
        std::vector<std::string> v;
        for (int i = 0; box && i < box->count(); ++i) v.push_back(box->itemText(i).toStdString());
        return v;
    };
    auto rows = [](QListWidget* list) {
        std::vector<std::string> v;
        for (int i = 0; list && i < list->count(); ++i) v.push_back(list->item(i)->text().toStdString());
        return v;
    };
    WithSheet([&](QDialog* d) {
        WithBuildOptions(d, [&](QDialog* b) {
            compilerCategories = items(b->findChild<QComboBox*>("CompilerCategories"));
            compilerFlags = rows(b->findChild<QListWidget*>("CompilerFlags"));
            linkerCategories = items(b->findChild<QComboBox*>("LinkerCategories"));
            linkerFlags = rows(b->findChild<QListWidget*>("LinkerFlags"));
            b->reject();
        });
        d->reject();
    });
    // The text source is shared by the process, so it is reset before the first expectation and
    // holds no path into the temporary folder afterwards.
    store::SetToolTextSource("", "");
    auto has = [](const std::vector<std::string>& v, const std::string& text) {
        return std::find(v.begin(), v.end(), text) != v.end();
    };
    // Translated where the section has the text, the settings file's own text otherwise.
    EXPECT_TRUE(has(compilerCategories, "Huibian")) << ::testing::PrintToString(compilerCategories);
    // "All" has no entry in the section and so keeps the settings file's own wording.
    EXPECT_TRUE(has(compilerCategories, "All")) << ::testing::PrintToString(compilerCategories);
    EXPECT_TRUE(has(compilerFlags, "Daxiao xie")) << ::testing::PrintToString(compilerFlags);
    EXPECT_TRUE(has(linkerCategories, "Jinggao")) << ::testing::PrintToString(linkerCategories);
    EXPECT_TRUE(has(linkerFlags, "Shanchu")) << ::testing::PrintToString(linkerFlags);
    EXPECT_FALSE(has(compilerCategories, "Assembler tools")) << "another language's section";
}

// Build Option... takes the three list edits as the page reads them and shows them so again,
// whether the build-option sheet ends with OK or Cancel.
TEST_F(ProjectSettingsTest, BuildOptionsShowTheListEditsAsThePageReadsThem) {
    // Runs once for each way of closing, because the edits are normalised when the sheet is
    // opened, not when its values are accepted.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        WithSheet([ok](QDialog* d) {
            auto* symbols = d->findChild<QLineEdit*>("DefineSymbol");
            auto* libraries = d->findChild<QLineEdit*>("Libraries");
            auto* sections = d->findChild<QLineEdit*>("SectionAddress");
            symbols->setText("A,,B");
            libraries->setText("io.lib,,  math.lib");
            sections->setText("CODE=100H,,DATA=20H");
            WithBuildOptions(d, [ok](QDialog* b) { ok ? b->accept() : b->reject(); });
            // Empty items are dropped and each remaining one is closed by a comma: "A,,B" becomes
            // "A,B,". Spaces in front of a library name are kept.
            EXPECT_EQ(symbols->text().toStdString(), "A,B,");
            EXPECT_EQ(libraries->text().toStdString(), "io.lib,  math.lib,");
            EXPECT_EQ(sections->text().toStdString(), "CODE=100H,DATA=20H,");
            d->reject();
        });
    }
}

// The pin check differs from the other build options: it is stored by that sheet's own OK, so
// cancelling Project Settings afterwards does not take it back.
TEST_F(ProjectSettingsTest, ThePinCheckIsTheProjectsFromTheBuildOptionsOkWhateverTheSheetEndsWith) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_EQ(p->m_bCheckPin, 1);
    const int32_t modified = p->m_bModified;
    // `shownBefore` is what the box has to show when the sheet opens, `after` what the project
    // holds at the end; the three bools say how the box is set and which sheets end with OK.
    struct Case {
        bool check, buildOk, settingsOk;
        int32_t shownBefore, after;
    };
    // The cases build on each other: the `after` of one is the `shownBefore` of the next, 1 to 1,
    // then 0, then back to 1. Their order can't be changed alone.
    const Case cases[] = {
        {false, false, false, 1, 1},  // both cancelled
        {false, true, false, 1, 0},   // Project Settings cancelled after the build options' OK
        {true, true, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.check << c.buildOk << c.settingsOk);
        WithSheet([&](QDialog* d) {
            WithBuildOptions(d, [&](QDialog* b) {
                auto* box = b->findChild<QCheckBox*>("CheckPin");
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->isChecked(), c.shownBefore != 0);
                box->setChecked(c.check);
                c.buildOk ? b->accept() : b->reject();
            });
            c.settingsOk ? d->accept() : d->reject();
        });
        EXPECT_EQ(p->m_bCheckPin, c.after);
        // A changed check leaves the project due a save.
        if (!c.settingsOk) {
            // With Project Settings cancelled, the change mark can only come from the build
            // options. It is set in the second case, where their OK changed the check, and stays
            // as it was in the first.
            EXPECT_EQ(p->m_bModified, c.buildOk ? 1 : modified);
        }
    }
}

TEST_F(ProjectSettingsTest, EverySwitchOfTheBuildOptionPagesReachesItsTool) {
    pugi::xml_document doc;
    ASSERT_TRUE(build::LoadToolChainSettings(tools_.ToolsFolder(), doc));
    // The flags are read from the same settings file as the sheet's, so a switch added there is
    // tested without a change here.
    build::FlagPage compiler = build::LoadCompilerFlags(doc, 0, 0, build::CompilerPageChipOf(frame_->BuildChip()), "", "", {});
    build::FlagPage linker = build::LoadLinkerFlags(doc, 0, false, "");
    ASSERT_FALSE(compiler.flags.empty());
    ASSERT_FALSE(linker.flags.empty());
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    // Opens both sheets once for each switch, so that a switch that never reaches its tool is
    // named by its own failure and not hidden among others.
    for (const build::FlagPage* page : {&compiler, &linker}) {
        for (const build::CompilerFlag& f : page->flags) {
            bool link = page == &linker;
            WithSheet([&](QDialog* d) {
                WithBuildOptions(d, [&](QDialog* b) {
                    // Only this switch: the others are cleared first.
                    for (const char* name : {"CompilerFlags", "LinkerFlags"}) {
                        auto* list = b->findChild<QListWidget*>(name);
                        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
                    }
                    // Check ignores a parameter it can't find; the searches below then miss it in
                    // the build and report it.
                    Check(b->findChild<QListWidget*>(link ? "LinkerFlags" : "CompilerFlags"), f.parameter);
                    b->accept();
                });
                d->accept();
            });
            std::string next = NextBuild();
            EXPECT_NE(next.find(f.parameter), std::string::npos) << f.parameter << "\n" << next;
            // The switch has to be stored in the text of the page it came from, not merely appear
            // somewhere in the command lines.
            EXPECT_NE((link ? p->m_LinkFlagString : p->m_AssemblerFlagString).find(f.parameter), std::string::npos)
                << f.parameter;
        }
    }
    WithSheet([&](QDialog* d) {
        WithBuildOptions(d, [&](QDialog* b) {
            auto* list = b->findChild<QListWidget*>("LinkerFlags");
            for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
            // Two switches with the same name and different numbers are merged into one: 2 and 16
            // together give /OptimizeParam=18.
            Check(list, "/OptimizeParam=2");
            Check(list, "/OptimizeParam=16");
            b->accept();
        });
        d->accept();
    });
    // rfind limited to position 0 tests that the text starts with the merged switch; the closing
    // space rules out a longer number.
    EXPECT_EQ(p->m_LinkFlagString.rfind("/OptimizeParam=18 ", 0), 0u) << p->m_LinkFlagString;
    EXPECT_NE(NextBuild().find("/OptimizeParam=18"), std::string::npos);
}

TEST_F(ProjectSettingsTest, TheFolderListsSwitchWithoutLosingEdits) {
    WithSheet([](QDialog* d) {
        auto* kind = d->findChild<QComboBox*>("ShowDirectories");
        auto* list = d->findChild<QListWidget*>("Directories");
        auto* bar = d->findChild<CDirListBoxBuddy*>("DirectoriesBar");
        ASSERT_NE(bar, nullptr);
        // Button 0 is New and button 3 is Move Down; the tooltips tie the drawn order to the
        // meaning.
        EXPECT_EQ(bar->GetTooltipText(0).toStdString(), "New");
        EXPECT_EQ(bar->GetTooltipText(3).toStdString(), "Move Down");
        // New opens an edit in place; the folder typed there is kept when the lists switch.
        auto* pages = d->findChild<QTabWidget*>();
        pages->setCurrentWidget(d->findChild<QWidget*>("DirectoriesPage"));
        // Types a folder but doesn't confirm it, so the caller decides what ends the edit: another
        // list, Enter or OK.
        auto add = [&](const char* folder) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(CDirListBoxBuddy::kNew).center());
            auto* box = dynamic_cast<CDirListBox*>(list);
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->InPlaceEdit()->isVisible());
            QTest::keyClicks(box->InPlaceEdit(), folder);
        };
        add("added-include");
        // Switching while the edit is still open has to commit the folder to the list it was typed
        // in and not carry it over to the next.
        kind->setCurrentIndex(1);
        EXPECT_EQ(list->findItems("added-include", Qt::MatchExactly).size(), 0);
        add("added-lib");
        QTest::keyClick(dynamic_cast<CDirListBox*>(list)->InPlaceEdit(), Qt::Key_Return);
        // Back to the first list: its entry has to come from the sheet's own copy, since nothing
        // is stored in the project before OK.
        kind->setCurrentIndex(0);
        EXPECT_EQ(list->findItems("added-include", Qt::MatchExactly).size(), 1);
        d->accept();
    });
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    EXPECT_EQ(p->m_listIncludeDir.back(), "added-include");
    EXPECT_EQ(p->m_listLibDir.back(), "added-lib");
}

// The tool chain's header folder joins the include list whenever the tool pass runs: at the
// opening too, where the tool did not change. Before the Directories page was shown a list
// without it gets it at its head, once shown at its end; the other chain's folder is replaced in
// place.
TEST_F(ProjectSettingsTest, TheToolChainsHeaderFolderJoinsTheIncludeListAtEveryPass) {
    // The header folders of the two kinds of chain. The first is the one this project's chain
    // needs; the other has to give way to it.
    const std::string inc = build::SuiteFolder(tools_, "INCLUDE"), v3 = build::SuiteFolder(tools_, "INCLUDE_V3");
    // The stored include list and what the sheet has to show. In turn: an empty list, one without
    // the folder, one with the other chain's folder in the middle, and one with the right folder
    // in other letter case, which is not added twice.
    struct Case {
        std::vector<std::string> stored, shown;
    } cases[] = {
        {{}, {inc}},
        {{"mine"}, {inc, "mine"}},
        {{"mine", v3, "last"}, {"mine", inc, "last"}},
        {{plat::ToLowerAscii(inc), "mine"}, {plat::ToLowerAscii(inc), "mine"}},
    };
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    ASSERT_EQ(p->m_nCrossToolVendor, 0);
    auto texts = [](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("Directories");
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
        return out;
    };
    // Another chain whose folder is the same one, and back.
    auto toolAwayAndBack = [](QDialog* d) {
        // Each change of the index runs the tool pass, so going away and back runs it twice while
        // the chain ends up the same.
        auto* tool = d->findChild<QComboBox*>("ToolChain");
        const int own = tool->currentIndex();
        tool->setCurrentIndex(tool->findData(2));
        tool->setCurrentIndex(own);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        // Set directly in the project, so each case starts from its own list whatever the case
        // before stored.
        p->m_listIncludeDir = c.stored;
        std::vector<std::string> shown, afterToolChange;
        WithSheet([&](QDialog* d) {
            shown = texts(d);
            toolAwayAndBack(d);
            afterToolChange = texts(d);
            d->accept();
        });
        EXPECT_EQ(shown, c.shown);
        // Running the pass again must change nothing: the folder is neither added a second time
        // nor moved.
        EXPECT_EQ(afterToolChange, c.shown);
        EXPECT_EQ(p->m_listIncludeDir, c.shown);
    }
    // The user looks at the Directories page and takes the folder out: the next tool pass puts it
    // back after the folders they kept.
    p->m_listIncludeDir = {"mine", inc};
    std::vector<std::string> shown;
    WithSheet([&](QDialog* d) {
        auto* pages = d->findChild<QTabWidget*>();
        // Showing the page is what changes the rule: from here on the folder is put at the end, as
        // the user may have arranged the list.
        pages->setCurrentWidget(d->findChild<QWidget*>("DirectoriesPage"));
        auto* list = d->findChild<CDirListBox*>("Directories");
        // Row 1 is the header folder. Without it and with "other" added the list is mine, other;
        // the pass then appends the folder as the third.
        list->DeleteItemAt(1);
        list->AddString("other");
        toolAwayAndBack(d);
        shown = texts(d);
        d->accept();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"mine", "other", inc}));
    EXPECT_EQ(p->m_listIncludeDir, shown);
}

TEST_F(ProjectSettingsTest, TheLibraryBrowseEditsTheListByFileName) {
    dir_.Write("my libs/io.lib", "");
    WithSheet([this](QDialog* d) {
        auto* field = d->findChild<QLineEdit*>("Libraries");
        // One library in two spellings that differ only in case, and a closing comma that must not
        // become an empty entry.
        field->setText("math.lib,Math.LIB,");
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* editor = dynamic_cast<CEditProjectDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            seen = true;
            EXPECT_EQ(editor->windowTitle().toStdString(), "Library Edit");
            EXPECT_EQ(editor->Browser()->nameFilters(), QStringList{"Library file (*.lib)"});
            ASSERT_EQ(editor->List()->count(), 1) << "a name listed twice is shown once";
            // io.lib is added by its name alone. MATH.lib from another folder counts as the
            // math.lib already listed, so the list grows to 2 and not 3.
            editor->AddFiles({dir_ / "my libs/io.lib", dir_ / "other/MATH.lib"});
            ASSERT_EQ(editor->List()->count(), 2);
            EXPECT_EQ(editor->List()->item(1)->text().toStdString(), "io.lib") << "the name without its folder";
            // The file just added is the selected one, so Move Up puts io.lib in front of math.lib
            // without another selection.
            QTest::mouseClick(editor->findChild<QPushButton*>("MoveUpButton"), Qt::LeftButton);
            editor->AddFiles({dir_ / "x.lib"});
            editor->List()->setCurrentRow(2);
            // x.lib is added and taken out again, so it must leave no trace in the field.
            QTest::mouseClick(editor->findChild<QPushButton*>("DeleteButton"), Qt::LeftButton);
            QTest::mouseClick(editor->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        });
        d->findChild<QPushButton*>("BrowseLibraries")->click();
        // Without the flag, a library editor that never opened would let the steps inside it go
        // unchecked.
        ASSERT_TRUE(seen);
        EXPECT_EQ(field->text().toStdString(), "io.lib,math.lib,");
        // Cancel leaves the field as it was.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        d->findChild<QPushButton*>("BrowseLibraries")->click();
        EXPECT_EQ(field->text().toStdString(), "io.lib,math.lib,");
        d->accept();
    });
    std::vector<std::string> libs;
    for (const project::LibFile& l : frame_->GetCurrentProject()->m_listOfLib) libs.push_back(l.path);
    EXPECT_EQ(libs, (std::vector<std::string>{"io.lib", "math.lib"}));
}

// A project from before the current file version opens with the wizard, which writes the file of
// the chosen package and language; Cancel writes nothing and asks again next time.
TEST_F(ProjectSettingsTest, AnOlderProjectOpensWithTheUnbondedPinWizard) {
    frame_->Workspace().SetHost(*previousHost_);  // the IDE's own host runs the wizard
    std::string old = dir_.Write("old/demo.pjtx", "");
    // The older project is the sample with its version set back from 22 to 21. Old and new text
    // are both 22 characters long, so the rest of the file keeps its place.
    std::string text = *plat::ReadFileBytes(project_);
    size_t at = text.find("g_wProjectVersion=\"22\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 22, "g_wProjectVersion=\"21\"");
    dir_.Write("old/demo.pjtx", text);
    dir_.Write("old/demo.asm", *plat::ReadFileBytes(folder_ + "/demo.asm"));
    std::string oldFolder = plat::DirOf(old);

    // Queued before the opening, since the wizard is modal and comes up while the project is being
    // opened.
    QTimer::singleShot(0, [] {
        auto* w = dynamic_cast<UnbondedPinWizard*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->reject();
    });
    ASSERT_EQ(frame_->OpenProject(old), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_FALSE(plat::FileExists(oldFolder + "/unbonded_init.h"));
    // Cancel keeps the old version number, and this number is what makes the wizard come back at
    // the next opening.
    EXPECT_EQ(frame_->GetCurrentProject()->m_wVersion, 21);
    // Goes over to the other project, so that the older one is really opened a second time below.
    ASSERT_EQ(frame_->OpenProject(project_), 1u);

    messages_.Clear();
    QTimer::singleShot(0, [] {
        auto* w = dynamic_cast<UnbondedPinWizard*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        auto* next = w->findChild<QPushButton*>("Next");
        auto* back = w->findChild<QPushButton*>("Back");
        EXPECT_FALSE(back->isVisibleTo(w));
        // The wizard starts at step 0, where Back is hidden. Each click on Next moves one step on,
        // up to step 4, where the button reads Finish.
        next->click();
        ASSERT_EQ(w->Step(), 1);
        auto* packages = w->findChild<QComboBox*>("Packages");
        EXPECT_TRUE(packages->isVisibleTo(w));
        EXPECT_EQ(packages->count(), 2);
        packages->setCurrentIndex(packages->findText("8SOP"));
        auto* type = w->findChild<QComboBox*>("FileType");
        // Assembler is chosen for the file; it decides the name shown in the last step and the
        // code type stored in the project.
        type->setCurrentIndex(type->findText("ASM"));
        auto* first = w->findChild<QLabel*>("FirstPicture");
        auto* second = w->findChild<QLabel*>("SecondPicture");
        EXPECT_FALSE(first->isVisibleTo(w));
        next->click();
        EXPECT_TRUE(first->isVisibleTo(w)) << "the settings sheet's package box";
        EXPECT_FALSE(first->pixmap().isNull());
        EXPECT_FALSE(second->isVisibleTo(w));
        next->click();
        std::vector<std::string> fields;
        // The expected pictures are drawn from the same pin list and code builders as the
        // wizard's, so the test checks which package and language are shown and not the drawing
        // itself.
        unbonded::GetUnbondedPinList(fields, "8SOP");
        ASSERT_FALSE(fields.empty());
        EXPECT_TRUE(second->isVisibleTo(w));
        EXPECT_EQ(first->pixmap().toImage(), CodePicture(unbonded::BuildUnbondedCBody(fields)).toImage())
            << "the C the chosen package gets";
        EXPECT_EQ(second->pixmap().toImage(),
                  CodePicture(unbonded::BuildUnbondedAsmBody({16, 0, "QX48C10", project::DefaultHost().ToolsFolder()}, fields)).toImage())
            << "and its assembler";
        next->click();
        ASSERT_EQ(w->Step(), 4);
        EXPECT_FALSE(first->pixmap().isNull()) << "the call of the generated function";
        EXPECT_TRUE(second->pixmap().isNull());
        EXPECT_EQ(next->text().toStdString(), "Finish");
        EXPECT_NE(w->findChild<QLabel*>("StepNote")->text().toStdString().find("unbonded_init.inc"), std::string::npos);
        // Going back from the last step has to undo its changes to the buttons, so that Next is
        // not left reading Finish.
        back->click();
        EXPECT_EQ(w->Step(), 3);
        EXPECT_EQ(next->text().toStdString(), "Next");
        // From step 3, the first click returns to step 4 and the second one finishes the wizard.
        next->click();
        next->click();
    });
    ASSERT_EQ(frame_->OpenProject(old), 1u);
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    EXPECT_EQ(p->m_strMCUPackage, "8SOP");
    EXPECT_EQ(p->m_nCodeType, 2);
    // Finishing raises the version to the current one, so the wizard does not ask again.
    EXPECT_EQ(p->m_wVersion, project::kProjectVersion);
    EXPECT_EQ(p->m_bHaveUnpinned, 1);
    std::string include = plat::ReadFileBytes(oldFolder + "/unbonded_init.inc").value_or("");
    EXPECT_NE(include.find("Init_Unbonded_Pins proc"), std::string::npos);
    ASSERT_FALSE(messages_.texts().empty());
    EXPECT_NE(messages_.texts().back().find("there will be unbonded pins"), std::string::npos);
}

// Tools > Program Location Manager places sources and libraries of the project; Cancel keeps the
// project as it was, OK stores the addresses that changed.
TEST_F(ProjectSettingsTest, TheProgramLocationManagerPlacesFilesByType) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    // One file of each kind the manager has to sort, all without addresses: -1 stands for none.
    // The files are empty but exist on disk.
    for (const char* f : {"b.asm", "a.c", "c.obj", "x.inc", "z.h"}) p->m_listOfSources.push_back({dir_.Write("projects/QX48C10/" + std::string(f), ""), 0, 0, -1, -1});
    dir_.Write("projects/QX48C10/mine.lib", "");
    // One library is named without its extension and exists; the other has addresses but no file.
    // This separates what is listed from what is merely kept.
    p->m_listOfLib = {{"mine", 0x10, 0x20}, {"gone.lib", 0x30, 0x40}};
    std::string before = Saved();
    // Gives each row as "file start", with nothing after the space when no address is set.
    auto names = [](QTreeWidget* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.push_back(list->topLevelItem(i)->text(0).toStdString() + " " + list->topLevelItem(i)->text(1).toStdString());
        return out;
    };
    auto run = [this](std::function<void(QDialog*)> answer) {
        QTimer::singleShot(0, [answer] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->objectName().toStdString(), "ProgramLocationManager");
            answer(d);
            // As in WithSheet, a dialog left open would block the test, so it is reported and
            // cancelled.
            if (d->isVisible()) {
                ADD_FAILURE() << "the manager stayed open";
                d->reject();
            }
        });
        frame_->UpdateCommandUi();
        frame_->OnCommand(cmd::kProgramLocationManager);
    };
    auto setWith = [](QDialog* d, const char* start, const char* end, const char* expectedFile) {
        // The pointers are captured by value; they point to string literals, so they are still
        // good when the callback runs.
        QTimer::singleShot(0, [=] {
            auto* a = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(a->objectName().toStdString(), "RomAddressDialog");
            if (expectedFile) {
                EXPECT_EQ(a->findChild<QLabel*>("File")->text().toStdString(), expectedFile);
            }
            a->findChild<QLineEdit*>("Start")->setText(start);
            a->findChild<QLineEdit*>("End")->setText(end);
            a->accept();
            // Refused input leaves the address dialog open, and it has to be closed for the click
            // on Set to return.
            if (a->isVisible()) a->reject();
        });
        // Acts on the rows selected in the list, so the caller makes the selection first.
        d->findChild<QPushButton*>("Set")->click();
    };

    run([&](QDialog* d) {
        auto* list = d->findChild<QTreeWidget*>("Addresses");
        EXPECT_EQ(names(list),
                  (std::vector<std::string>{"a.c ", "b.asm ", "c.obj ", "demo.asm ", "MATH6.LIB ", "mine.lib 10H"}))
            << "no header, a system library along QXLIB, and a library found nowhere is not listed";
        auto* type = d->findChild<QComboBox*>("Type");
        // The type box filters the view only; back on the first entry all the files are listed
        // again.
        type->setCurrentIndex(1);
        EXPECT_EQ(names(list), (std::vector<std::string>{"a.c "}));
        type->setCurrentIndex(0);
        list->topLevelItem(0)->setSelected(true);
        setWith(d, "zz", "1", nullptr);  // refused: the dialog stays open and is cancelled
        setWith(d, "100", "1ff", nullptr);
        EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "100H");
        EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "1ffH");
        // Reset clears the addresses of the whole list, not just of the selected row: mine.lib in
        // row 5 loses the 10H it came with.
        d->findChild<QPushButton*>("Reset")->click();
        EXPECT_EQ(list->topLevelItem(5)->text(1).toStdString(), "");
        d->reject();
    });
    EXPECT_EQ(Saved(), before) << "Cancel after Set and Reset";
    // Only the refused "zz" produced a message; the other steps are silent.
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Input must be Hexadecimal"});

    frame_->ProjectChanged() = 0;
    run([&](QDialog* d) {
        auto* list = d->findChild<QTreeWidget*>("Addresses");
        // Three rows at once take one range, and the dialog shows a general title instead of a
        // file name.
        for (int i = 0; i < 3; ++i) list->topLevelItem(i)->setSelected(true);
        setWith(d, "20", "2f", "Multiple Document Settings");
        // Type 4 shows the two libraries. Row 1 is mine.lib, and empty fields take its addresses
        // away.
        d->findChild<QComboBox*>("Type")->setCurrentIndex(4);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        list->topLevelItem(1)->setSelected(true);
        setWith(d, "", "", nullptr);
        d->accept();
    });
    std::map<std::string, std::pair<int32_t, int32_t>> placed;
    // The sources are looked up by file name, because the order in the project isn't what is
    // tested.
    for (const project::PRJSOURCEFILE& s : p->m_listOfSources) placed[plat::FileNameOf(s.path)] = {s.StartAddr, s.EndAddr};
    EXPECT_EQ(placed["a.c"], std::make_pair(0x20, 0x2F));
    EXPECT_EQ(placed["b.asm"], std::make_pair(0x20, 0x2F));
    EXPECT_EQ(placed["c.obj"], std::make_pair(0x20, 0x2F));
    EXPECT_EQ(placed["demo.asm"], std::make_pair(-1, -1));
    // The name stays as the project wrote it, although the manager listed it with its extension;
    // only the addresses change, to -1.
    EXPECT_EQ(p->m_listOfLib.front(), (project::LibFile{"mine", -1, -1}));
    EXPECT_EQ(p->m_listOfLib.back(), (project::LibFile{"gone.lib", 0x30, 0x40})) << "not listed, kept";
    EXPECT_EQ(frame_->ProjectChanged(), 1);
    EXPECT_EQ(p->m_bModified, 1);
}

TEST(CodeConfigFlags, OnlyItemsTheTextLacksAreAppended) {
    using namespace shell;
    // The switches are separated by semicolons on input and by spaces in the text. "-g" is there
    // already, so only "-O2" is appended, and an empty input changes nothing.
    std::string text = "-g ";
    AppendPinforgeToolFlags("-O2;-g", text);
    EXPECT_EQ(text, "-g -O2 ");
    AppendPinforgeToolFlags("", text);
    EXPECT_EQ(text, "-g -O2 ");
    EXPECT_EQ(GeneratedRelativeName("/t/gen", "/t/gen/src/a.c"), std::optional<std::string>("src/a.c"));
    // A closing slash on the folder makes no difference, and neither does letter case.
    EXPECT_EQ(GeneratedRelativeName("/t/gen/", "/t/GEN/b.c"), std::optional<std::string>("b.c"));
    // Not inside the folder: a neighbour, two paths that climb out with "..", a folder whose name
    // merely starts the same, and the folder itself.
    for (const char* outside : {"/t/other/a.c", "/t/gen/../a.c", "/t/gen/x/../../a.c", "/t/generated/a.c", "/t/gen/"})
        EXPECT_EQ(GeneratedRelativeName("/t/gen", outside), std::nullopt) << outside;
}

// An update from the code configuration tool copies what it generated into the project folder,
// keeps the user's main source, drops the sources it no longer makes, and writes nothing outside
// the project folder, whatever names the request holds.
TEST_F(ProjectSettingsTest, ACodeConfigurationUpdateStaysInTheProjectFolder) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    p->m_bPinforge = 1;
    // The identity that the exchange file has to repeat for the update to be taken without a
    // question.
    p->m_strGUID = "{A1}";
    // The user's version of main.c differs from the generated one, so the test can tell which of
    // the two is there afterwards.
    std::string main = dir_.Write("projects/QX48C10/src/main.c", "int user_edit;\n");
    std::string stale = dir_.Write("projects/QX48C10/stale.c", "int old;\n");
    p->AddSourceFile(main);
    p->AddSourceFile(stale);
    // Lies one level above the project's folder, where a name that climbs out would end up.
    std::string neighbour = dir_.Write("projects/neighbour.c", "mine\n");
    std::string gen = dir_ / "gen";
    // The request names three files inside the generated folder, one beside it, and two that climb
    // out of it with "..". Only the first three may be copied.
    std::string files = dir_.Write("gen/src/main.c", "int generated;\n") + ";" + dir_.Write("gen/pinforge.c", "pf\n") +
                        ";" + dir_.Write("gen/lib/x.lib", "lib") + ";" + dir_.Write("outside.c", "o\n") + ";" + gen +
                        "/../escape.c;" + gen + "/../../escape.c";
    dir_.Write("escape.c", "e\n");
    std::string exchange = dir_ / "exchange.ini";
    auto put = [&](const char* section, const char* key, const std::string& value) {
        ASSERT_TRUE(plat::ini::WriteString(exchange, section, key, value.c_str(), plat::IniEncoding::Utf16Le));
    };
    put("Config", "GUID", "{A1}");
    put("Config", "Version", "10203");
    // Every file the tool makes for the project, the stale one among them.
    std::string all = gen + "/src/main.c;" + gen + "/pinforge.c;" + gen + "/lib/x.lib;" + gen + "/stale.c";
    put("AllSourceFiles", "Length", std::to_string(all.size()));
    put("AllSourceFiles", "Files", all);
    put("Tools", "Compiler", "-O2;-g");
    // Remembered because the exchange file names compiler switches that an update must not add.
    std::string flags = p->m_CompilerFlagString;

    ProjectRequest request;
    request.projectPath = project_;
    request.secondText = exchange;
    request.sourceFolder = gen;
    request.sources = files;
    // Marks the request as one from the code configuration tool, which is what the exchange file
    // in `secondText` belongs to.
    request.codeConfig = true;
    frame_->CodeConfig().ImportCodeConfigResults(request);

    EXPECT_EQ(plat::ReadFileBytes(main).value_or(""), "int user_edit;\n");
    EXPECT_EQ(plat::ReadFileBytes(folder_ + "/pinforge.c").value_or(""), "pf\n");
    // A file in a subfolder keeps its place relative to the generated folder, so lib is created
    // below the project's folder.
    EXPECT_EQ(plat::ReadFileBytes(folder_ + "/lib/x.lib").value_or(""), "lib");
    EXPECT_TRUE(p->FindSourceFile(folder_ + "/pinforge.c", nullptr, false));
    EXPECT_TRUE(p->FindSourceFile(main, nullptr, false));
    EXPECT_FALSE(p->FindSourceFile(stale, nullptr, false)) << "no longer generated";
    EXPECT_TRUE(plat::FileExists(stale)) << "the file itself stays";
    // demo.asm isn't in the tool's list of files, so its absence from the request doesn't remove
    // it.
    EXPECT_TRUE(p->FindSourceFile(folder_ + "/demo.asm", nullptr, false)) << "not the tool's";
    // A generated library goes to the library list, not to the sources.
    EXPECT_EQ(p->m_listOfLib.back().path, folder_ + "/lib/x.lib");
    EXPECT_EQ(p->m_CompilerFlagString, flags) << "an update appends no switches";
    // The exchange file is deleted once the update was applied; in the refused case further down
    // it is kept.
    EXPECT_FALSE(plat::FileExists(exchange));
    EXPECT_FALSE(plat::FileExists(folder_ + "/outside.c"));
    EXPECT_FALSE(plat::FileExists(dir_ / "projects/escape.c"));
    EXPECT_FALSE(plat::FileExists(folder_ + "/escape.c"));
    EXPECT_EQ(plat::ReadFileBytes(neighbour).value_or(""), "mine\n");
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "escape.c").value_or(""), "e\n");
    EXPECT_EQ(p->m_bModified, 1);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());

    // Another identity asks first; No leaves the project and the exchange file alone.
    put("Config", "GUID", "{B2}");
    messages_.QueueAnswer(plat::IDNO);
    frame_->CodeConfig().ImportCodeConfigResults(request);
    ASSERT_EQ(messages_.texts().size(), 1u);
    EXPECT_NE(messages_.texts()[0].find("not compatible with Pinforge"), std::string::npos);
    EXPECT_TRUE(plat::FileExists(exchange));
    // No must not bind the project to the other identity either.
    EXPECT_EQ(p->m_strGUID, "{A1}");
}

// Tools > Pinforge... hands the project to the running tool only when its exchange file belongs to
// the project: one without an identity or with another's is said and nothing is handed over.
TEST_F(ProjectSettingsTest, PinforgeIsGivenOnlyItsOwnProjectsExchangeFile) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    p->m_bPinforge = 1;
    p->m_strGUID = "{A1}";
    // Tells the IDE where the tool is installed, as its setup would.
    ASSERT_TRUE(plat::Settings::User().SetString("SOFTWARE\\Varnel Inc.\\Varnel Pinforge", "Dir", dir_ / "pinforge"));
    // The exchange file the project itself would use: its own name with the ending CCF.
    const std::string ccf = p->GetProjectFilePath("CCF");
    std::vector<std::string> handed;
    // A window with the tool's name makes it count as running, so the project is handed to it as a
    // message and no program is started.
    plat::Hwnd tool = plat::CreateChannelWindow("Varnel Pinforge", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == plat::WM_COPYDATA && m.dwData() == 0x10001) {
            std::u16string text;
            const std::string_view bytes = m.data;
            // Puts each pair of bytes together as one UTF-16 unit with the low byte first. The
            // condition i + 1 < size leaves out a single byte at the end.
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                text += static_cast<char16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
            while (!text.empty() && text.back() == 0) text.pop_back();
            handed.push_back(plat::Utf16ToUtf8(text));
        }
        return 1u;
    });
    ASSERT_NE(tool, 0u);

    // `guid` has three meanings: null for no exchange file, an empty text for a file without an
    // identity, and otherwise the identity to write.
    struct Case {
        const char* guid;  // null: no exchange file
        int answer;
        std::vector<std::string> said;
        bool handedOver;
    };
    const Case cases[] = {
        {nullptr, plat::IDNO, {"'" + ccf + "' does not exist.\nDo you want to recreate it?"}, false},
        {nullptr, plat::IDYES, {"'" + ccf + "' does not exist.\nDo you want to recreate it?"}, true},
        {"", plat::IDOK, {"can not get GUID"}, false},
        {"{B2}", plat::IDOK, {"Current project is not compatible with Pinforge"}, false},
        {"{A1}", plat::IDOK, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid ? c.guid : "no file");
        messages_.Clear();
        handed.clear();
        // Removed before each case, because the one before may have written the file.
        std::filesystem::remove(ccf);
        if (c.guid) {
            // For the empty identity a version is written in its place, so the file exists but
            // holds no identity.
            ASSERT_TRUE(plat::ini::WriteString(ccf, "Config", c.guid[0] ? "GUID" : "Version", c.guid[0] ? c.guid : "1"));
        }
        // IDOK marks the cases that ask nothing. An answer queued for them would stay behind and
        // be taken by a later question.
        if (c.answer != plat::IDOK) messages_.QueueAnswer(c.answer);
        Choose(cmd::kLaunchPinforge);
        EXPECT_EQ(messages_.texts(), c.said);
        std::string args = "-chip=QX48C10 -prjpath=\"" + p->m_sProjectDirectory + "\" -prjname=\"" + p->m_sProjectName + "\" ";
        // The exchange file is passed only when it existed. After Yes to recreating it, the tool
        // is started without it and has to make a new one.
        if (c.guid) args += "-ccf=\"" + ccf + "\"";
        EXPECT_EQ(handed, c.handedOver ? std::vector<std::string>{args} : std::vector<std::string>{});
    }
    // The window's callback refers to locals of this test, so it is removed before they go.
    plat::DestroyChannelWindow(tool);
}

TEST_F(ProjectSettingsTest, AnUpdateHandedOverAtStartUpIsAppliedAndAcknowledged) {
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    p->m_bPinforge = 1;
    p->m_strGUID = "{A1}";
    std::string gen = dir_ / "gen";
    std::string generated = dir_.Write("gen/pinforge.c", "pf\n");
    std::string exchange = dir_ / "exchange.ini";
    auto put = [&](const char* section, const char* key, const std::string& value) {
        ASSERT_TRUE(plat::ini::WriteString(exchange, section, key, value.c_str(), plat::IniEncoding::Utf16Le));
    };
    std::vector<uint32_t> acknowledged;
    // Counts the answers that come back to the tool; only the number that goes with each message
    // is kept.
    plat::Hwnd tool = plat::CreateChannelWindow("Varnel Pinforge", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == plat::WM_COPYDATA) acknowledged.push_back(m.dwData());
        return 1u;
    });
    ASSERT_NE(tool, 0u);
    put("Config", "GUID", "{A1}");
    // A complete request except for its action, so a refusal can't be blamed on any other value.
    const std::pair<const char*, std::string> console[] = {
        {"ProjectPath", project_}, {"ProjectName", "QX48C10"}, {"MCU", "QX48C10"}, {"SrcFilesDir", gen},
        {"OutputDir", folder_},    {"szFiles", generated},    {"Tool", "0"},       {"HWND", "5"}};
    for (const auto& [key, value] : console) put("Console", key, value);

    // Without the action the request is refused and nothing is touched.
    frame_->CodeConfig().OnPinforgeNotify(exchange);
    ASSERT_EQ(messages_.texts().size(), 1u);
    EXPECT_EQ(messages_.texts()[0], "Failed to do pinforge");
    EXPECT_FALSE(plat::FileExists(folder_ + "/pinforge.c"));
    EXPECT_TRUE(plat::FileExists(exchange));
    EXPECT_TRUE(acknowledged.empty());

    messages_.Clear();
    // Adds the one missing value to the same file; the second call differs from the first in
    // nothing else.
    put("Console", "Action", "282");
    frame_->CodeConfig().OnPinforgeNotify(exchange);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(plat::ReadFileBytes(folder_ + "/pinforge.c").value_or(""), "pf\n");
    EXPECT_TRUE(p->FindSourceFile(folder_ + "/pinforge.c", nullptr, false));
    // The exchange file is gone and exactly one acknowledgement was sent: the tool learns that the
    // update arrived.
    EXPECT_FALSE(plat::FileExists(exchange));
    EXPECT_EQ(acknowledged, (std::vector<uint32_t>{0x20001}));
    plat::DestroyChannelWindow(tool);
}

} // namespace
