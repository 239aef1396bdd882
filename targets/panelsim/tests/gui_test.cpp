// panelsim's windows offscreen: the panel of the LCD sample in the grid and the LCD window, a run
// that floats the LCD window and ends at the IDE's messages 1634 and 1635, and the notice the IDE
// gets when panelsim closes.
#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app.h"
#include "controls/frameparts.h"
#include "controls/titlefit.h"
#include "dialogwindows.h"
#include "mainframe.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "state.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"

namespace panelsim {
namespace {

std::string Sample(const std::string& name) {
    std::ifstream in(std::string(BL_SOURCE_DIR) + "/examples/QX48R30/lcd/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FrameTest : public ::testing::Test {
protected:
    FrameTest()
        : runtime_("XDG_RUNTIME_DIR", (dir_.path() + "/run").c_str()),
          config_("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str()) {
        plat::MakeDirectories(dir_ / "run", 0700);
        plat::MakeDirectories(dir_ / "config/Benchline", 0700);
    }
    void SetUp() override {
        ResetShared();
        Shared().m_szAppDataPath = dir_ / "config/Benchline";
        for (const char* f : {"digits.lcd", "hbar.bmp", "vbar.bmp"}) dir_.Write(std::string("panel/") + f, Sample(f));
    }
    void TearDown() override {
        frame_.reset();
        ResetShared();
    }
    // The map file the IDE writes for the sample's chip: every pair allowed, LCD at bank 1, 40H..5FH.
    void WriteMap() {
        std::string map(1024, '\xFF');
        const std::string chip = "QX48R30";
        map += std::string{char(chip.size()), 0, 0, 0} + chip;
        map += std::string{1, 0, 0x40, 1, 0x5F, 1};
        dir_.Write("config/Benchline/panelsim.MAP", map);
    }
    void OpenFrame() {
        frame_ = std::make_unique<CMainFrame>();
        frame_->view()->programDir = BL_BIN_DIR;
        ASSERT_TRUE(frame_->Create("QX48R30"));
        ASSERT_TRUE(frame_->OpenDocument(dir_ / "panel/digits.lcd")) << testing::PrintToString(messages_.texts());
        frame_->show();
    }
    static bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
        for (int waited = 0; waited < ms && !done(); waited += 20) QTest::qWait(20);
        return done();
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv runtime_;
    bltest::ScopedEnv config_;
    plat::MessageRecorder messages_;
    std::unique_ptr<CMainFrame> frame_;
};

// The File menu keeps the panels opened and saved, newest first, also over a restart; an entry
// opens its panel, and one whose file is gone says so and leaves the list.
TEST_F(FrameTest, TheFileMenuKeepsTheLastPanels) {
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    const QString opened = QString::fromStdString(dir_ / "panel/digits.lcd");
    const QString saved = QString::fromStdString(dir_ / "panel/copy of digits.lcd");
    EXPECT_EQ(frame_->recentFiles()->files(), QStringList{opened});
    ASSERT_TRUE(frame_->SaveDocument(saved.toStdString()));
    EXPECT_EQ(frame_->recentFiles()->files(), (QStringList{saved, opened}));
    frame_.reset();

    frame_ = std::make_unique<CMainFrame>();
    frame_->view()->programDir = BL_BIN_DIR;
    ASSERT_TRUE(frame_->Create("QX48R30"));
    ASSERT_EQ(frame_->recentFiles()->files(), (QStringList{saved, opened}));
    QList<QAction*> items = frame_->recentFiles()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[1]->text().startsWith("&2 "));
    items[1]->trigger();
    EXPECT_TRUE(frame_->windowTitle().startsWith("digits.lcd")) << frame_->windowTitle().toStdString();
    EXPECT_EQ(frame_->recentFiles()->files(), (QStringList{opened, saved}));

    ASSERT_TRUE(std::filesystem::remove(saved.toStdString()));
    frame_->recentFiles()->actions()[1]->trigger();
    EXPECT_FALSE(messages_.texts().empty());
    EXPECT_EQ(frame_->recentFiles()->files(), QStringList{opened});
}

TEST_F(FrameTest, ThePanelFillsTheGridAndTheLcdWindow) {
    OpenFrame();
    CPANELSIMView* view = frame_->view();
    CPANELSIMDoc& doc = frame_->document();
    ASSERT_NE(doc.Panel(), nullptr);
    QTableWidget* grid = view->grid();
    EXPECT_EQ(grid->rowCount(), doc.m_nComCount + 1);
    EXPECT_EQ(grid->columnCount(), doc.m_nSegCount + 1);
    EXPECT_EQ(grid->item(0, 0)->text(), "COM\\SEG");
    for (const auto& item : doc.Panel()->Items())
        EXPECT_EQ(grid->item(item->m_nCom + 1, item->m_nSeg + 1)->text().toStdString(), CellName(item->m_strName));
    EXPECT_EQ(view->lcd()->size(), QSize(doc.Panel()->Width(), doc.Panel()->Height()));
    EXPECT_FALSE(view->lcd()->image().isNull());
    // Without a map file there is nothing to simulate.
    EXPECT_FALSE(frame_->action(32782)->isEnabled());
    EXPECT_TRUE(frame_->action(57635)->isEnabled());
    EXPECT_FALSE(frame_->action(57637)->isEnabled());
}

// Save is offered exactly while the panel holds changes: an edit offers it, saving takes it away.
TEST_F(FrameTest, SaveIsOfferedOnlyForAModifiedPanel) {
    OpenFrame();
    QAction* save = frame_->action(57603);
    EXPECT_FALSE(save->isEnabled()) << "a panel just opened";
    QTableWidget* grid = frame_->view()->grid();
    grid->setCurrentCell(1, 2);
    frame_->action(57635)->trigger();  // cut COM 0, SEG 1
    EXPECT_TRUE(save->isEnabled());
    ASSERT_TRUE(frame_->SaveDocument(dir_ / "panel/digits.lcd"));
    EXPECT_FALSE(save->isEnabled());
    frame_->action(57602)->trigger();  // close
    EXPECT_FALSE(save->isEnabled());
}

// An export to a place that cannot take the file tells so once.
TEST_F(FrameTest, AnExportThatCannotBeWrittenSaysSoOnce) {
    OpenFrame();
    const std::string target = dir_ / "missing/out.bth";
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Enter the file name to export as.");
        dlg->selectFile(QString::fromStdString(target));
        QMetaObject::invokeMethod(dlg, "accept");
    });
    frame_->action(32828)->trigger();
    ASSERT_EQ(messages_.texts().size(), 1u) << testing::PrintToString(messages_.texts());
    EXPECT_TRUE(messages_.texts()[0].starts_with("Unable to create the add item batch file : "));
    EXPECT_TRUE(messages_.texts()[0].ends_with("/missing/out.bth"));
}

TEST_F(FrameTest, ARunFloatsTheLcdWindowAndTheIdesMessagesEndIt) {
    WriteMap();
    OpenFrame();
    CPANELSIMView* view = frame_->view();
    ASSERT_TRUE(frame_->startUp().mapPresent);
    ASSERT_TRUE(frame_->action(32782)->isEnabled());
    view->startMode = 0;
    for (uint32_t message : {kMsgStopRefresh, kMsgExecMode}) {
        frame_->action(32782)->trigger();
        ASSERT_TRUE(view->Running()) << testing::PrintToString(messages_.texts());
        EXPECT_FALSE(view->lcd()->active());
        EXPECT_TRUE(view->lcd()->isWindow());
        // A panel narrower than its title floats in a window wide enough to show the title whole.
        EXPECT_EQ(view->lcd()->windowTitle(), "Running Simulation...");
        EXPECT_GE(view->lcd()->width(), controls::TitleBarWidth(view->lcd()->windowTitle()));
        EXPECT_EQ(view->lcd()->height(), view->lcd()->sizeHint().height());
        EXPECT_TRUE(frame_->isHidden());
        EXPECT_EQ(Shared().g_bLcdDocked, 0);
        EXPECT_FALSE(frame_->action(32782)->isEnabled());
        // iceport finds the floating window by the names it knows.
        EXPECT_NE(plat::FindChannelWindow(kLcdWindowClass, kLcdWindowTitle), 0u);

        plat::Hwnd hwnd = plat::FindChannelWindow(kFrameClass, "");
        ASSERT_NE(hwnd, 0u);
        bool delivered = false;
        EXPECT_EQ(plat::SendChannelMessage(hwnd, message, 0, 0, &delivered, 5000), 1u);
        EXPECT_TRUE(delivered);
        EXPECT_FALSE(frame_->document().Panel()->Running());
        ASSERT_TRUE(WaitFor([&] { return !view->Running(); }));
        EXPECT_TRUE(view->lcd()->active());
        EXPECT_EQ(view->lcd()->size(), view->lcd()->sizeHint()) << "docked, the panel's own size";
        EXPECT_FALSE(frame_->isHidden());
        EXPECT_EQ(Shared().g_bLcdDocked, 1);
        EXPECT_EQ(plat::FindChannelWindow(kLcdWindowClass, kLcdWindowTitle), 0u);
    }
    // 1635 took its wParam as the next start mode.
    EXPECT_EQ(view->startMode, 0);
    plat::SendChannelMessage(plat::FindChannelWindow(kFrameClass, ""), kMsgExecMode, 1, 0, nullptr, 5000);
    EXPECT_EQ(view->startMode, 1);
    EXPECT_TRUE(messages_.texts().empty()) << testing::PrintToString(messages_.texts());
}

// What iceport sends before a download into the ICE: the floating window lets go and ends the
// run, and the main window comes back minimised, the focus left where it was.
TEST_F(FrameTest, ADownloadEndsTheRunAndLeavesTheFrameMinimised) {
    WriteMap();
    OpenFrame();
    frame_->view()->startMode = 0;
    frame_->action(32782)->trigger();
    ASSERT_TRUE(frame_->view()->Running());
    ASSERT_TRUE(frame_->isHidden());
    plat::Hwnd lcd = plat::FindChannelWindow(kLcdWindowClass, kLcdWindowTitle);
    plat::Hwnd hwnd = plat::FindChannelWindow(kFrameClass, "");
    ASSERT_NE(lcd, 0u);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(plat::SendChannelMessage(lcd, plat::RegisterWindowMessage(kCloseLcdSim), 0, 0, nullptr, 5000), 1u);
    bool delivered = false;
    plat::SendChannelMessage(hwnd, plat::WM_SYSCOMMAND, plat::SC_MINIMIZE, 0, &delivered, 5000);
    EXPECT_TRUE(delivered);
    ASSERT_TRUE(WaitFor([&] { return !frame_->view()->Running(); }));
    QTest::qWait(50);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(frame_->isMinimized());
    EXPECT_TRUE(frame_->view()->lcd()->active()) << "docked again";
    EXPECT_TRUE(messages_.texts().empty()) << testing::PrintToString(messages_.texts());
}

TEST_F(FrameTest, ClosingTheFloatingWindowEndsPanelsimAndTellsTheIde) {
    WriteMap();
    std::vector<uint32_t> notices;
    plat::Hwnd ide = plat::CreateChannelWindow(kIdeClass, "Bench", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message == plat::WM_COPYDATA) notices.push_back(m.dwData());
        return 1;
    });
    ASSERT_NE(ide, 0u);
    OpenFrame();
    frame_->view()->startMode = 0;
    frame_->action(32782)->trigger();
    ASSERT_TRUE(frame_->view()->Running());
    frame_->view()->lcd()->close();
    ASSERT_TRUE(WaitFor([&] { return !notices.empty(); }, 3000));
    EXPECT_EQ(notices, std::vector<uint32_t>{kCloseNotice});
    EXPECT_FALSE(frame_->isVisible());
    // Its placement is kept for the next start.
    EXPECT_EQ(ReadPlacement(SettingsPath()).flags, 0);
    frame_.reset();
    EXPECT_FALSE(plat::FileExists(dir_ / "config/Benchline/panelsim.MAP"));
    plat::DestroyChannelWindow(ide);
}

TEST_F(FrameTest, PasteOntoAForbiddenCellShowsError0003) {
    WriteMap();
    std::string map = dir_.Read("config/Benchline/panelsim.MAP");
    map[3 * 16] = '\xFD';  // COM 3, SEG 1, where the panel has no pattern
    dir_.Write("config/Benchline/panelsim.MAP", map);
    OpenFrame();
    QTableWidget* grid = frame_->view()->grid();
    grid->setCurrentCell(1, 2);
    frame_->action(57635)->trigger();  // cut COM 0, SEG 1
    EXPECT_EQ(grid->item(1, 2)->text(), "");
    ASSERT_TRUE(frame_->action(57637)->isEnabled());
    grid->setCurrentCell(4, 2);
    frame_->action(57637)->trigger();
    EXPECT_EQ(messages_.texts(),
              std::vector<std::string>{"Error 0003 : Incorrect mask option configuration for COM/SEG. Com=3, Seg=1"});
    EXPECT_EQ(grid->item(4, 2)->text(), "");
    grid->setCurrentCell(2, 2);
    frame_->action(57637)->trigger();
    EXPECT_NE(grid->item(2, 2)->text(), "");
}

TEST_F(FrameTest, ThePanelEditorsListIsImportedWhenItEnds) {
    OpenFrame();
    // A stand-in editor that lists one pattern for the empty cell COM 3, SEG 1.
    const std::string list = dir_ / "panel/hbar.bmp" + " 3, 1, 8, 0\n";
    dir_.Write("editor/panelpaint", "#!/bin/sh\nprintf '" + list + "' > additem.bth\n");
    ASSERT_EQ(chmod((dir_ / "editor/panelpaint").c_str(), 0755), 0);
    frame_->view()->programDir = dir_ / "editor";
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    frame_->document().SetModifiedFlag(false);
    frame_->action(32822)->trigger();
    std::filesystem::current_path(old);
    CItem* item = frame_->document().Panel()->FindItem(1, 3);
    ASSERT_NE(item, nullptr) << testing::PrintToString(messages_.texts());
    EXPECT_EQ(item->m_nX, 8);
    EXPECT_EQ(frame_->view()->grid()->item(4, 2)->text(), "hbar");
    EXPECT_TRUE(frame_->document().IsModified());
    EXPECT_TRUE(frame_->isEnabled());
    // Without an editor nothing happens.
    frame_->view()->programDir = dir_ / "nowhere";
    frame_->action(32822)->trigger();
    EXPECT_TRUE(messages_.texts().empty()) << testing::PrintToString(messages_.texts());
}

TEST_F(FrameTest, ADoubleClickedCellTakesThePatternChosenInTheDialog) {
    OpenFrame();
    QTableWidget* grid = frame_->view()->grid();
    std::vector<std::string> listed;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CDlgSetup*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        for (int i = 0; i < dlg->listBox->count(); ++i) listed.push_back(dlg->listBox->item(i)->text().toStdString());
        // The cell's COM and SEG texts and the pattern directory are shown in their labels.
        EXPECT_EQ(dlg->findChild<QLabel*>("comText")->text(), "Com:3");
        EXPECT_EQ(dlg->findChild<QLabel*>("segText")->text(), "Segment:1");
        EXPECT_FALSE(dlg->findChild<QLabel*>("patternDir")->text().isEmpty());
        dlg->listBox->setCurrentRow(1);  // vbar
        dlg->x->setValue(13);
        dlg->y->setValue(2);
        dlg->accept();
    });
    // COM 3, SEG 1 is empty in the sample.
    emit grid->cellDoubleClicked(4, 2);
    EXPECT_EQ(listed, (std::vector<std::string>{"hbar", "vbar"}));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Error 0017 : X position should be an even number."});
    CItem* item = frame_->document().Panel()->FindItem(1, 3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_strName, "vbar.bmp");
    EXPECT_EQ(item->m_nX, 12);
    EXPECT_EQ(item->m_nY, 2);
    EXPECT_EQ(grid->item(4, 2)->text(), "vbar");

    // A folder without bitmaps says so and opens nothing.
    messages_.Clear();
    Shared().g_strPatternDir = dir_.path();
    emit grid->cellDoubleClicked(1, 1);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Can not find any BMP file!"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The pattern dialog's right button offers "&Import...", which does nothing, and "&Test", which
// ends the dialog and closes panelsim as the user would: a modified panel asks to be saved first.
TEST_F(FrameTest, ThePatternDialogsRightClickMenuOffersImportAndTest) {
    OpenFrame();
    QTableWidget* grid = frame_->view()->grid();
    // Right-clicks the pattern list of the dialog of COM 3, SEG 1, picks `entry` from the menu and
    // gives the entries offered; `open` tells whether the dialog was still open afterwards.
    auto pick = [&](const QString& entry, bool* open) {
        QStringList entries;
        *open = false;
        bool done = false;
        QTimer::singleShot(0, [&] {
            QPointer<CDlgSetup> dlg = qobject_cast<CDlgSetup*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            QTimer::singleShot(50, [&, dlg] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu) {
                    ADD_FAILURE() << "no menu";
                    if (dlg) dlg->reject();
                    done = true;
                    return;
                }
                for (QAction* a : menu->actions()) {
                    entries << a->text();
                    if (a->text() == entry) menu->setActiveAction(a);
                }
                QTest::keyClick(menu, Qt::Key_Return);
                QTimer::singleShot(50, [&done, dlg, open] {
                    *open = dlg && dlg->isVisible();
                    if (*open) dlg->reject();
                    done = true;
                });
            });
            QWidget* over = dlg->listBox->viewport();
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), over->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(over, &event);
        });
        emit grid->cellDoubleClicked(4, 2);
        EXPECT_TRUE(WaitFor([&] { return done; }));
        return entries;
    };
    bool open = false;
    EXPECT_EQ(pick("&Import...", &open), (QStringList{"&Import...", "&Test"}));
    EXPECT_TRUE(open);
    EXPECT_TRUE(frame_->isVisible());

    grid->setCurrentCell(1, 2);
    frame_->action(57635)->trigger();  // cut COM 0, SEG 1: the panel is modified
    messages_.QueueAnswer(plat::IDCANCEL);
    pick("&Test", &open);
    EXPECT_FALSE(open);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Save changes to " + dir_ / "panel/digits.lcd" + "?"});
    EXPECT_TRUE(frame_->isVisible()) << "Cancel keeps panelsim";

    messages_.Clear();
    messages_.QueueAnswer(plat::IDNO);
    pick("&Test", &open);
    EXPECT_FALSE(open);
    EXPECT_EQ(messages_.texts().size(), 1u);
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_EQ(dir_.Read("panel/digits.lcd"), Sample("digits.lcd")) << "No saves nothing";
}

// New, Open, a recent file and Exit ask before a modified panel goes: Cancel keeps it as it is,
// No drops the changes, Yes saves them first; then the command goes on.
TEST_F(FrameTest, AModifiedPanelAsksToBeSavedBeforeItGoes) {
    struct Case {
        const char* command;
        int answer;
    };
    for (const Case& c : {Case{"New", plat::IDYES}, Case{"Open", plat::IDNO}, Case{"Recent", plat::IDYES},
                          Case{"Import", plat::IDYES}, Case{"Exit", plat::IDNO}}) {
        SCOPED_TRACE(c.command);
        dir_.Write("panel/digits.lcd", Sample("digits.lcd"));
        ResetShared();
        Shared().m_szAppDataPath = dir_ / "config/Benchline";
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        const std::string path = dir_ / "panel/digits.lcd";
        QTableWidget* grid = frame_->view()->grid();
        grid->setCurrentCell(1, 2);
        frame_->action(57635)->trigger();  // cut COM 0, SEG 1
        ASSERT_TRUE(frame_->document().IsModified());
        messages_.Clear();
        bool configAsked = false;
        auto run = [&] {
            const std::string command = c.command;
            // Each modal window as it comes (Import shows its file dialog, then the configuration).
            std::function<void()> answer = [&] {
                QWidget* dlg = QApplication::activeModalWidget();
                if (auto* files = qobject_cast<QFileDialog*>(dlg)) {
                    files->selectFile(QString::fromStdString(path));
                    QMetaObject::invokeMethod(files, "accept");
                    QTimer::singleShot(0, answer);
                } else if (qobject_cast<CDlgProject*>(dlg)) {
                    configAsked = true;
                    dlg->close();
                }
            };
            QTimer::singleShot(0, answer);
            if (command == "New") frame_->action(57600)->trigger();
            else if (command == "Open") frame_->action(57601)->trigger();
            else if (command == "Recent") frame_->recentFiles()->actions()[0]->trigger();
            else if (command == "Import") frame_->action(32817)->trigger();
            else frame_->action(57665)->trigger();
            QTest::qWait(20);
        };
        messages_.QueueAnswer(plat::IDCANCEL);
        run();
        ASSERT_EQ(messages_.messages().size(), 1u) << testing::PrintToString(messages_.texts());
        EXPECT_EQ(messages_.texts()[0], "Save changes to " + path + "?");
        EXPECT_EQ(messages_.messages()[0].flags & plat::MB_TYPEMASK, plat::MB_YESNOCANCEL);
        EXPECT_TRUE(frame_->isVisible());
        EXPECT_FALSE(configAsked);
        ASSERT_NE(frame_->document().Panel(), nullptr);
        EXPECT_EQ(frame_->document().Panel()->FindItem(1, 0), nullptr) << "the change is still there";
        EXPECT_TRUE(frame_->document().IsModified());

        messages_.Clear();
        messages_.QueueAnswer(c.answer);
        run();
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Save changes to " + path + "?"});
        EXPECT_EQ(dir_.Read("panel/digits.lcd") != Sample("digits.lcd"), c.answer == plat::IDYES);
        const std::string command = c.command;
        if (command == "New") {
            EXPECT_TRUE(configAsked);
            EXPECT_EQ(frame_->document().Panel(), nullptr);
            EXPECT_FALSE(frame_->document().IsModified());
            EXPECT_TRUE(frame_->windowTitle().startsWith("Untitled"));
        } else if (command == "Import") {
            // Saved first; the matrix's configuration dialog closed: nothing imported.
            EXPECT_TRUE(configAsked);
            EXPECT_EQ(frame_->document().Panel(), nullptr);
            EXPECT_FALSE(frame_->document().IsModified());
        } else if (command == "Exit") {
            EXPECT_FALSE(frame_->isVisible());
        } else {
            // The panel as the file holds it now: the cut pattern is back after No, gone after Yes.
            ASSERT_NE(frame_->document().Panel(), nullptr);
            EXPECT_EQ(frame_->document().Panel()->FindItem(1, 0) != nullptr, c.answer == plat::IDNO);
            EXPECT_FALSE(frame_->document().IsModified());
        }
        frame_.reset();
    }
}

// A loaded or reconfigured panel shows every pattern on; the selected one alone is drawn
// differently.
TEST_F(FrameTest, APanelShowsAllItsPatternsOn) {
    OpenFrame();
    CPanel* panel = frame_->document().Panel();
    ASSERT_NE(panel, nullptr);
    auto allOn = [&] {
        int off = 0;
        for (const auto& item : frame_->document().Panel()->Items())
            if (frame_->document().Panel()->GetLevel(item->m_nSeg, item->m_nCom) != 1) ++off;
        return off;
    };
    EXPECT_EQ(allOn(), 0) << "after Open";
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CDlgProject*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->accept();
    });
    frame_->action(32780)->trigger();  // Project information, taken as it stands
    EXPECT_EQ(allOn(), 0) << "after reconfiguring";
    const std::string list = dir_ / "panel/hbar.bmp" + " 3, 1, 8, 0\n";
    dir_.Write("panel/additem.bth", list);
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->selectFile(QString::fromStdString(dir_ / "panel/additem.bth"));
        QMetaObject::invokeMethod(dlg, "accept");
    });
    frame_->action(32819)->trigger();  // Add pattern(s) from Batch file
    ASSERT_NE(frame_->document().Panel()->FindItem(1, 3), nullptr) << testing::PrintToString(messages_.texts());
    EXPECT_EQ(allOn(), 0) << "after a batch file";
    // The picture has the pattern's pixels in the level-1 colour, not in the panel's.
    const QImage image = frame_->view()->lcd()->image();
    const CItem* item = frame_->document().Panel()->FindItem(1, 3);
    const int h = item->m_pBitmap->Height();
    int lit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < item->m_pBitmap->Width(); ++x)
            if ((image.pixel(item->m_nX + x, image.height() - 1 - item->m_nY - y) & 0xFFFFFF) ==
                ColorRgb(Shared().g_nLevelColor[1]))
                ++lit;
    EXPECT_GT(lit, 0);
}

// Save As is offered while the LCD window shows the panel; a stop request from the IDE hides the
// window and takes Save As away.
TEST_F(FrameTest, SaveAsGoesWithTheLcdWindow) {
    OpenFrame();
    QAction* saveAs = frame_->action(57604);
    EXPECT_TRUE(saveAs->isEnabled());
    const plat::Hwnd hwnd = plat::FindChannelWindow(kFrameClass, "");
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(plat::SendChannelMessage(hwnd, kMsgStopRefresh, 0, 0, nullptr, 5000), 1u);
    EXPECT_TRUE(frame_->view()->lcd()->isHidden());
    EXPECT_FALSE(saveAs->isEnabled());
    // A panel shown again offers it again.
    frame_->OpenDocument(dir_ / "panel/digits.lcd");
    EXPECT_TRUE(saveAs->isEnabled());
}

// An old panel file asks for its pattern directory; Escape and the close button open the folder
// chooser, and the question comes back until OK ends it.
TEST_F(FrameTest, ThePatternDirectoryDialogEndsOnlyWithOk) {
    const std::string corpus = std::string(BL_SOURCE_DIR) + "/fuzz/corpus/lcdpanel/";
    dir_.Write("old/old panel.lcd", dir_.Read(corpus + "intermediate.lcd"));
    dir_.Write("old/seg.bmp", dir_.Read(corpus + "seg.bmp"));
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir_ / "old");
    std::vector<std::string> seen;
    QWidget* last = nullptr;
    int asked = 0;
    QTimer driver;
    driver.setInterval(20);
    driver.callOnTimeout([&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last) return;
        last = w;
        seen.push_back(w->windowTitle().toStdString());
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
            files->reject();
        } else if (w->windowTitle() == "Pattern Directory") {
            if (++asked == 1) {
                QTest::keyClick(w, Qt::Key_Escape);
            } else if (asked == 2) {
                w->close();
            } else {
                for (auto* b : w->findChildren<QPushButton*>())
                    if (b->text() == "&OK") b->click();
            }
        }
    });
    driver.start();
    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->Create("QX48R30"));
    const bool opened = frame_->OpenDocument(dir_ / "old/old panel.lcd");
    driver.stop();
    std::filesystem::current_path(before);
    EXPECT_TRUE(opened) << testing::PrintToString(messages_.texts());
    EXPECT_EQ(seen, (std::vector<std::string>{"Pattern Directory", "Select a folder", "Pattern Directory",
                                              "Select a folder", "Pattern Directory"}));
    EXPECT_EQ(Shared().g_strPatternDir, dir_ / "old") << "the folder offered, kept";
    ASSERT_NE(frame_->document().Panel(), nullptr);
    EXPECT_EQ(frame_->document().Panel()->Items().size(), 2u);
    EXPECT_TRUE(frame_->document().IsModified());
}

TEST_F(FrameTest, NewAsksForThePanelAndRefusesASizeBeyondTheLimits) {
    OpenFrame();
    Shared().g_nChipFamily = 5;
    int asked = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CDlgProject*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        ++asked;
        // The chip family is offered from the last one chosen, in a list the user never sees.
        ASSERT_EQ(dlg->chipFamily->count(), 12);
        EXPECT_EQ(dlg->chipFamily->currentIndex(), 5);
        EXPECT_EQ(dlg->chipFamily->currentText(), "QX59C");
        EXPECT_FALSE(dlg->chipFamily->isVisible());
        EXPECT_FALSE(dlg->chipFamily->isEnabled());
        dlg->width->setValue(801);
        dlg->accept();  // refused: the dialog stays
        EXPECT_TRUE(dlg->isVisible());
        dlg->width->setValue(320);
        dlg->height->setValue(200);
        dlg->com->setValue(6);
        dlg->seg->setValue(30);
        dlg->accept();
    });
    frame_->action(57600)->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(messages_.texts(),
              std::vector<std::string>{"Error 0015 : Panel dimension out of range : \nMaximum dimension : 800 x 600"});
    ASSERT_NE(frame_->document().Panel(), nullptr);
    EXPECT_EQ(frame_->document().Panel()->Width(), 320);
    EXPECT_EQ(frame_->view()->grid()->rowCount(), 7);
    EXPECT_EQ(frame_->view()->grid()->columnCount(), 31);
    EXPECT_TRUE(frame_->document().Panel()->Items().empty());
    EXPECT_EQ(Shared().g_nDefaultSeg, 30);
    EXPECT_EQ(frame_->document().m_nChipFamily, 5);
    EXPECT_EQ(Shared().g_nChipFamily, 5);
    // Cancel leaves an empty document (the new panel's changes dropped first).
    messages_.Clear();
    messages_.QueueAnswer(plat::IDNO);
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    frame_->action(57600)->trigger();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Save changes to Untitled?"});
    EXPECT_EQ(frame_->document().Panel(), nullptr);
    EXPECT_EQ(frame_->view()->grid()->rowCount(), 0);
    EXPECT_FALSE(frame_->action(57635)->isEnabled());
}

TEST_F(FrameTest, TheSettingDialogsShowAndKeepTheirValues) {
    CSetSpeed speed(nullptr, 110);
    EXPECT_EQ(speed.slider->value(), 2);
    speed.slider->setValue(10);
    EXPECT_EQ(speed.label->text(), "approximate to 1.8Hz");
    EXPECT_EQ(speed.Period(), 550);

    CPanelPalette palette(nullptr, false);
    auto swatch = [&](size_t i) { return palette.swatches[i]->pixmap().toImage().pixelColor(4, 4).rgb() & 0xFFFFFF; };
    EXPECT_EQ(palette.lists[0]->currentRow(), 7);
    EXPECT_EQ(swatch(0), ColorRgb(7));
    EXPECT_EQ(palette.lists[1]->item(9)->text(), "Red");
    for (QWidget* w : {static_cast<QWidget*>(palette.lists[3]), static_cast<QWidget*>(palette.titles[4]),
                       static_cast<QWidget*>(palette.swatches[3])})
        EXPECT_FALSE(w->isEnabled());
    palette.ecb->setChecked(true);
    EXPECT_TRUE(palette.lists[4]->isEnabled());
    EXPECT_TRUE(palette.swatches[4]->isEnabled());
    palette.lists[2]->setCurrentRow(12);
    EXPECT_EQ(swatch(2), ColorRgb(12));
    EXPECT_EQ(swatch(1), ColorRgb(palette.lists[1]->currentRow()));
    palette.accept();
    EXPECT_EQ(Shared().g_nLevelColor[1], 12);
    EXPECT_EQ(Shared().g_LevelColorHigh[1], 0xC0);

    SimulationMode mode(nullptr, 2, 64);
    EXPECT_TRUE(mode.radios[2]->isChecked());
    EXPECT_EQ(mode.areaRead(), 64);

    const std::string panel = dir_ / "panel/PANEL.LCD";
    // A segment shows colour A, and colour B while it is selected.
    std::array<int32_t, 4096> a{}, b{};
    a[1 * 64 + 2] = 9;
    b[1 * 64 + 2] = 12;
    ASSERT_TRUE(WriteVfdColors(dir_ / "panel/PANEL.LCc", a, b));
    CVFDColor vfd(nullptr, panel, 2, 3);
    ASSERT_EQ(vfd.tree->topLevelItemCount(), 2);
    EXPECT_EQ(vfd.tree->topLevelItem(0)->text(0), "Grid- 0");
    EXPECT_EQ(vfd.tree->topLevelItem(1)->childCount(), 3);
    QTreeWidgetItem* segment = vfd.tree->topLevelItem(1)->child(2);
    EXPECT_EQ(segment->text(0), "Grid- 1,Seg- 2");
    auto shown = [&](QTreeWidgetItem* item, QIcon::Mode m) {
        return item->icon(0).pixmap(16, 16, m).toImage().pixelColor(8, 8).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(shown(segment, QIcon::Normal), ColorRgb(9));
    EXPECT_EQ(shown(segment, QIcon::Selected), ColorRgb(12));
    // The right button on a Grid gives its segments White, selected or not.
    vfd.tree->setCurrentItem(vfd.tree->topLevelItem(1));
    emit vfd.tree->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(shown(segment, QIcon::Selected), ColorRgb(15));
    EXPECT_EQ(segment->data(0, Qt::UserRole + 1).toInt(), 15);
    vfd.tree->topLevelItem(1)->child(2)->setData(0, Qt::UserRole, 9);
    vfd.accept();
    EXPECT_EQ(Shared().g_VfdColorTableA[1 * 64 + 2], 9);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "panel/PANEL.LCc"), 32768u);
}

// A panel file that fails while it is read leaves the panel before it emptied: New follows with
// its configuration dialog, or without it when the user ended the load in the missing-pattern
// dialog; a file that cannot be opened at all leaves the panel as it was.
TEST_F(FrameTest, AFailedLoadGoesOnWithNew) {
    const std::string whole = Sample("digits.lcd");
    dir_.Write("panel/cut short.lcd", whole.substr(0, whole.size() / 2));
    struct Case {
        const char* what;
        std::string path;
        bool removePattern;
        bool configAsked;
        bool panelKept;
    } cases[] = {
        {"a file cut short", dir_ / "panel/cut short.lcd", false, true, false},
        {"Cancel in the missing-pattern dialog", dir_ / "panel/digits.lcd", true, false, false},
        {"a file that is not there", dir_ / "panel/none.lcd", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.Write("panel/vbar.bmp", Sample("vbar.bmp"));
        frame_.reset();  // the window before goes first: it takes its pattern question with it
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        ASSERT_NE(frame_->document().Panel(), nullptr);
        if (c.removePattern)  // from the panel's folder and from the copy the first load made
            for (const std::string& folder : {std::string(dir_ / "panel"), Shared().g_strPatternDir,
                                              Shared().m_szAppDataPath})
                std::filesystem::remove(folder + "/vbar.bmp");
        messages_.Clear();
        bool configAsked = false;
        // Every modal window as it comes is cancelled.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            if (!dlg) return;
            if (qobject_cast<CDlgProject*>(dlg)) {
                configAsked = true;
                // What stands behind the dialog is the emptied panel, not the one that went.
                EXPECT_TRUE(frame_->windowTitle().startsWith("Untitled")) << frame_->windowTitle().toStdString();
                EXPECT_EQ(frame_->view()->grid()->rowCount(), 0);
            }
            for (auto* b : dlg->findChildren<QAbstractButton*>())
                if (b->text() == "&Cancel" || b->text() == "Cancel") {
                    b->click();
                    break;
                }
            if (dlg->isVisible()) dlg->close();
        });
        watcher.start(20);
        EXPECT_FALSE(frame_->OpenDocument(c.path));
        EXPECT_EQ(configAsked, c.configAsked) << testing::PrintToString(messages_.texts());
        EXPECT_EQ(frame_->document().Panel() != nullptr, c.panelKept);
        EXPECT_EQ(messages_.texts().size(), 1u) << testing::PrintToString(messages_.texts());
        if (!c.panelKept) {
            EXPECT_FALSE(frame_->document().IsModified());
            EXPECT_TRUE(frame_->windowTitle().startsWith("Untitled"));
        }
    }
}

TEST_F(FrameTest, AMissingPatternIsFoundInTheFolderTheUserNames) {
    std::filesystem::remove(dir_ / "panel/vbar.bmp");
    dir_.Write("other/vbar.bmp", Sample("vbar.bmp"));
    std::vector<std::string> steps;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        steps.push_back(dlg->windowTitle().toStdString());
        auto button = [&](const QString& text) {
            for (auto* b : dlg->findChildren<QAbstractButton*>())
                if (b->text() == text) return b;
            return static_cast<QAbstractButton*>(nullptr);
        };
        ASSERT_NE(button("New Pattern Directory:"), nullptr);
        button("New Pattern Directory:")->click();
        EXPECT_FALSE(button("&Replace")->isEnabled());
        auto* old = dlg->findChild<QLineEdit*>("oldPath");
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->text().toStdString(), dir_ / "panel/vbar.bmp");
        EXPECT_FALSE(old->isEnabled());
        QStringList labels;
        for (auto* l : dlg->findChildren<QLabel*>()) labels << l->text();
        EXPECT_TRUE(labels.contains("Error loading pattern file(s) .")) << labels.join("|").toStdString();
        EXPECT_TRUE(labels.contains("Path invalid or file not found!"));
        EXPECT_TRUE(labels.contains("Old Full Path Name:"));
        EXPECT_NE(button("New File Name:"), nullptr);
        EXPECT_NE(button("&Cancel"), nullptr);
        auto* newDir = dlg->findChild<QLineEdit*>("newDir");
        ASSERT_NE(newDir, nullptr);
        newDir->setText(QString::fromStdString(dir_ / "nowhere"));
        button("R&eplace All")->click();
        EXPECT_TRUE(dlg->isVisible());
        newDir->setText(QString::fromStdString(dir_ / "other"));
        button("R&eplace All")->click();
    });
    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->Create("QX48R30"));
    ASSERT_TRUE(frame_->OpenDocument(dir_ / "panel/digits.lcd"));
    EXPECT_EQ(steps, std::vector<std::string>{"Warning"});
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"File '" + dir_ / "nowhere/vbar.bmp" + "' doesn't exist!"});
    ASSERT_NE(frame_->document().Panel(), nullptr);
    EXPECT_EQ(frame_->document().Panel()->Items().size(), 28u);
    EXPECT_TRUE(frame_->document().IsModified());
}

} // namespace
} // namespace panelsim
