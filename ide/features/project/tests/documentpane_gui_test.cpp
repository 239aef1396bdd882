// The Documents pane of the real main window: the installed manuals under the Help menu's texts,
// the project's document book, the viewer started from a thread (and what it says when it does
// not start), the context menu, and Manage Documents, whose page rebuilds the pane on OK.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/msgbox.h"
#include "platform/paths.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "controls/listboxex.h"
#include "projectfeature/documentpane.h"
#include "shellapp/helpdocs.h"
#include "shellapp/language.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

// Lists the tree in display order, one item per line, with each parent before its children. Every
// item that has a parent gets the same two space indent, whatever its depth.
std::string Shown(QTreeWidget* tree) {
    std::string out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out += std::string((*it)->parent() ? "  " : "") + (*it)->text(0).toStdString() + "\n";
    return out;
}

// Returns the first item with exactly this text. A missing item is recorded with ADD_FAILURE
// because gtest's fatal assertions cannot be used in a function that returns a value.
QTreeWidgetItem* Find(QTreeWidget* tree, const std::string& text) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).toStdString() == text) return *it;
    ADD_FAILURE() << "no item " << text;
    return nullptr;
}

class DocumentPaneTest : public shelltest::ShellTest {
protected:
    // The variable is set while the fixture is constructed, so it is in place before SetUp creates
    // the main window.
    DocumentPaneTest() : qxcfg_("QXCFG", bltest::ChipsDir().c_str()) {}
    void SetUp() override {
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
        pane_ = frame_->DocumentPane();
        ASSERT_NE(pane_, nullptr);
        ASSERT_EQ(frame_->Pane(cmd::kPaneDocuments)->widget(), pane_);
        // The opener is a replaceable function that outlives the test, so the previous one is kept
        // for TearDown.
        previousOpener_ = DocumentOpener();
        // The replacement starts no viewer. It records the path and answers with openResult_. It
        // runs on the pane's worker thread, so the lock guards opened_ against the test reading it
        // at the same time.
        DocumentOpener() = [this](const std::string& path) {
            std::lock_guard lock(mutex_);
            opened_.push_back(path);
            return openResult_;
        };
        previousLanguage_ = Languages().m_nUiLanguage;
        Languages().m_nUiLanguage = 2;
    }
    void TearDown() override {
        // The replacement captures this fixture, so it has to be gone before the fixture is
        // destroyed.
        DocumentOpener() = previousOpener_;
        Languages().m_nUiLanguage = previousLanguage_;
        frame_.reset();
    }
    // Returns a copy made under the lock, so the caller can inspect it while a viewer thread adds
    // another path.
    std::vector<std::string> Opened() {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    // The viewer's calls come from a thread of their own.
    std::vector<std::string> WaitOpened(size_t count) {
        (void)QTest::qWaitFor([&] { return Opened().size() >= count; }, 10000);  // the caller checks what came
        return Opened();
    }
    // Sends real mouse events, so the item has to be on screen first: the tab is raised, the
    // window exposed and the tree visible before anything is clicked. A failed assertion here
    // leaves only this helper, not the calling test.
    void DoubleClick(QTreeWidgetItem* item) {
        // The pane is a tab behind the Work Space until it is brought up.
        frame_->Pane(cmd::kPaneDocuments)->raise();
        QTreeWidget* tree = pane_->Tree();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree->window()));
        BL_ASSERT_WAIT(tree->isVisible(), 5000);
        // Scrolling comes before the rectangle is read, since it moves the item. The rectangle is
        // in viewport coordinates, which is why the clicks go to the viewport and not to the tree.
        tree->scrollToItem(item);
        // The view takes a double click on the item it saw pressed.
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<shelltest::MainWindow> frame_;
    CDocumentWnd* pane_ = nullptr;
    std::function<plat::OpenResult(const std::string&)> previousOpener_;
    std::mutex mutex_;
    std::vector<std::string> opened_;
    // The answer the replaced opener gives. A test changes it to play a viewer that does not
    // start.
    plat::OpenResult openResult_ = plat::OpenResult::Started;
    int previousLanguage_ = 0;
    bltest::ScopedEnv qxcfg_;
};

TEST_F(DocumentPaneTest, InstalledManualsAndTheProjectBookOpenInTheViewer) {
    const std::string docs = dir_ / "docs";
    // Points the pane at the manuals written below, and must be set before Refresh looks for them.
    bltest::ScopedEnv qxdoc("QXDOC", docs.c_str());
    for (const char* name : {"BenchlineUsersGuide(1252).pdf", "Benchline Programmer Guide for C Language(1252).pdf"})
        dir_.Write(std::string("docs/") + name, "%PDF");
    // Before a project: both branches, the book empty.
    pane_->Refresh();
    // The first title keeps its "&", because only a title ending in a bracketed shortcut is
    // cleaned up.
    EXPECT_EQ(Shown(pane_->Tree()),
              "Tools User’s Guide\n  Varnel Benchline &User's Guide\n  Varnel C V1(QCC) Programmer's Guide\nDevice Data Documents\n");

    const std::string project = SampleProject();
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    const std::string folder = p->m_sProjectDirectory;
    // Assigning the book does not touch the pane. The entries appear once RefreshProjectTree has
    // run.
    p->m_DocBook = {{"Data sheet", "./sheets/qx.pdf"}, {"Errata", "/nowhere/errata.pdf"}};
    frame_->RefreshProjectTree();
    EXPECT_EQ(Shown(pane_->Tree()), "Tools User’s Guide\n  Varnel Benchline &User's Guide\n  Varnel C V1(QCC) Programmer's "
                                    "Guide\nDevice Data Documents\n  Data sheet\n  Errata\n");
    EXPECT_TRUE(Find(pane_->Tree(), "Device Data Documents")->isExpanded());

    // A manual by its resolved path, a book entry in the project's folder; a branch opens nothing.
    // Each from a thread of its own: one after the other.
    DoubleClick(Find(pane_->Tree(), "Varnel C V1(QCC) Programmer's Guide"));
    // Waiting here before the next double click fixes the order of the recorded paths, as two
    // threads could otherwise report in either order.
    ASSERT_EQ(WaitOpened(1).size(), 1u);
    DoubleClick(Find(pane_->Tree(), "Data sheet"));
    // A relative entry is appended to the project folder as written, so the "./" stays in the
    // middle of the path.
    EXPECT_EQ(WaitOpened(2), (std::vector<std::string>{docs + "/Benchline Programmer Guide for C Language(1252).pdf",
                                                       folder + "/./sheets/qx.pdf"}));
    // A branch returns true although it opens nothing, while a null item returns false.
    EXPECT_TRUE(pane_->OpenItem(Find(pane_->Tree(), "Tools User’s Guide")));
    EXPECT_FALSE(pane_->OpenItem(nullptr));
    // Gives a viewer thread started by mistake time to report before the count is checked again.
    QTest::qWait(50);
    EXPECT_EQ(Opened().size(), 2u);

    // A document the viewer does not take: its path and the reason, on the UI thread.
    plat::MessageRecorder messages;
    openResult_ = plat::OpenResult::NotFound;
    DoubleClick(Find(pane_->Tree(), "Errata"));
    // The failure arises on the worker thread and its message is delivered through the UI thread's
    // event loop, so the test has to wait for it.
    BL_ASSERT_WAIT_EQ(messages.count(), 1u, 5000);
    // NotFound is shown with the system's text for ENOENT. The absolute path of the entry is used
    // without the project folder.
    EXPECT_EQ(messages.texts()[0], "'/nowhere/errata.pdf' open error.\n" + std::string(std::strerror(ENOENT)));
}

TEST_F(DocumentPaneTest, TheContextMenuFollowsTheItemAndManageDocumentsEditsTheBook) {
    ASSERT_EQ(frame_->OpenProject(SampleProject()), 1u);
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    p->m_DocBook = {{"Errata", "errata.pdf"}};
    frame_->RefreshProjectTree();
    QTreeWidget* tree = pane_->Tree();
    // Without an item there is no menu at all.
    EXPECT_EQ(pane_->BuildContextMenu(nullptr), nullptr);
    struct Case {
        const char* item;
        bool open, manage;
    } cases[] = {
        {"Tools User’s Guide", false, false},
        {"Device Data Documents", false, true},
        {"Errata", true, false},
    };
    // Both actions are present for each item and only their enabled state differs: Open needs a
    // document, Manage Documents the project's branch.
    for (const Case& c : cases) {
        QMenu* menu = pane_->BuildContextMenu(Find(tree, c.item));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), "&Open");
        EXPECT_EQ(menu->actions()[0]->isEnabled(), c.open) << c.item;
        EXPECT_EQ(menu->actions()[1]->text().toStdString(), "&Manage Documents");
        EXPECT_EQ(menu->actions()[1]->isEnabled(), c.manage) << c.item;
    }

    // Manage Documents: the sheet on its Document page; a row added there is in the pane after OK.
    QMenu* menu = pane_->BuildContextMenu(Find(tree, "Device Data Documents"));
    // The file lies in the project's folder, which is what lets the book store it as a relative
    // path.
    const std::string added = plat::DirOf(p->GetFilePath()) + "/notes.pdf";
    bool sheetSeen = false;
    // Queued before the trigger below, which does not return while the modal sheet is open. The
    // timer fires inside the sheet's own event loop.
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        // Assertions in this lambda end only the lambda, so the flag lets the test body notice
        // when the sheet never came up.
        sheetSeen = true;
        auto* pages = sheet->findChild<QTabWidget*>();
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->tabText(pages->currentIndex()).toStdString(), "Document");
        // Also queued ahead of the click that needs it: the New button opens a second modal
        // dialog, and the click returns only after this callback has closed it with OK.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->objectName().toStdString(), "EditBookDialog");
            d->findChild<QLineEdit*>("BookTitle")->setText("Notes");
            d->findChild<QLineEdit*>("BookPath")->setText(QString::fromStdString(added));
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        auto* bar = sheet->findChild<controls::CListBoxExBuddy*>("DocumentBookBar");
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(controls::CListBoxExBuddy::kNew).center());
        // Accepting the sheet is what carries the new row into the project and rebuilds the pane.
        sheet->accept();
    });
    menu->actions()[1]->trigger();
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(Shown(tree), "Tools User’s Guide\nDevice Data Documents\n  Errata\n  Notes\n");
    // The absolute path typed into the dialog is kept relative to the project's folder.
    EXPECT_EQ(CDocumentWnd::PathOf(Find(tree, "Notes")), "./notes.pdf");
}

// A bracketed shortcut such as "(&C)" is cut only at the very end, and only then are other "&"
// marks removed: "&Set(&S)" becomes "Set", but "&User's" alone keeps its mark. Brackets without
// "&", brackets at the start and an unclosed one stay as they are.
TEST(DocumentTreeText, TheHelpTextsAsTheTreeShowsThem) {
    struct Case {
        const char* menu;
        const char* shown;
    } cases[] = {
        {"Varnel C V1(QCC) Programmer's Guide(&C)", "Varnel C V1(QCC) Programmer's Guide"},
        {"Varnel Benchline &User's Guide", "Varnel Benchline &User's Guide"},
        {"Guide (QCC)", "Guide (QCC)"},
        {"(&A) alone", "(&A) alone"},
        {"Last(", "Last("},
        {"&Set(&S)", "Set"},
    };
    for (const Case& c : cases) EXPECT_EQ(DocumentTreeText(c.menu), c.shown) << c.menu;
}

} // namespace
