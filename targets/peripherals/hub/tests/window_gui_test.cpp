// The manager's window offscreen: its menus and status panes, adding, selecting, dragging and
// deleting devices, the mode, the Connect dialog, saving and opening, and painting.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "periph/managerwindow.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "controls/frameparts.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/simengine.h"
#include "testing/tempdir.h"

namespace {

class ManagerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_NE(bltest::OpenSimulatorEngine(dir_, "QX48C10", &engine_, &error), nullptr) << error;
        doc_ = std::make_unique<periph::Document>(periph::Document::Options{BL_BIN_DIR, dir_ / "Benchline/iceport.ini"});
        doc_->LoadPlugins(std::string(BL_BIN_DIR) + "/DAV.INI");
        ASSERT_TRUE(doc_->NewLayout());
        window_ = std::make_unique<periph::ManagerWindow>(*doc_, [this] { closed_ = true; });
        window_->show();
        viewport()->resize(600, 400);
    }
    void TearDown() override {
        window_.reset();
        doc_.reset();
        if (engine_) dlclose(engine_);
    }
    QWidget* viewport() { return window_->view()->viewport(); }
    sim::CPeripheralDevice* AddChip(const char* plugin) {
        for (size_t i = 0; i < doc_->plugins().size(); ++i)
            if (doc_->plugins()[i].name == plugin) return doc_->Add(i, 600, 400);
        return nullptr;
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").c_str()};
    // The window and the plug-ins' dialogs in English, whatever the machine's locale.
    bltest::ScopedEnv lang_{"LC_ALL", "C.UTF-8"};
    void* engine_ = nullptr;
    std::unique_ptr<periph::Document> doc_;
    std::unique_ptr<periph::ManagerWindow> window_;
    bool closed_ = false;
};

TEST_F(ManagerWindowTest, MenusStatusPanesAndTitleAsTheFrameStarts) {
    QStringList menus;
    for (QAction* a : window_->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "F&unction", "&Help"}));
    for (int id : {57600, 57601, 57603, 57604, 57665, 59392, 32771, 32773, 32772, 32774, 32775, 32776, 57664})
        EXPECT_NE(window_->action(id), nullptr) << id;
    EXPECT_EQ(window_->action(periph::kCmdAdd)->shortcut(), QKeySequence("Ctrl+A"));
    EXPECT_EQ(window_->action(periph::kCmdMode)->statusTip(), "Change Mode");
    // The toolbar: New, Open, Save | Add, Del | Connect, Config, Mode | About, each with a picture.
    auto* toolbar = window_->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    QList<int> buttons;
    for (QAction* a : toolbar->actions()) {
        buttons << (a->isSeparator() ? 0 : a->data().toInt());
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->data().toInt();
        }
    }
    EXPECT_EQ(buttons, (QList<int>{57600, 57601, 57603, 0, 32771, 32773, 0, 32772, 32775, 32774, 0, 57664}));
    EXPECT_EQ(window_->paneText(0), "Ready");
    EXPECT_EQ(window_->paneText(1), " Config ");
    EXPECT_EQ(window_->paneText(3), "xxxx");
    EXPECT_EQ(window_->windowTitle(), "Untitled - DAV");
    EXPECT_EQ(window_->view()->horizontalScrollBar()->maximum(), 50);
    EXPECT_EQ(window_->view()->verticalScrollBar()->maximum(), 100);
}

TEST_F(ManagerWindowTest, TheAddDialogListsThePlugInsAndAddsAtTheNextPosition) {
    window_->Run(periph::kCmdAdd);
    auto* dlg = window_->findChild<QDialog*>("AddPeripheral");
    ASSERT_NE(dlg, nullptr);
    auto* list = dlg->findChild<QListWidget*>("1000");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 17);
    EXPECT_EQ(list->currentItem()->text(), "dotpanel");
    list->setCurrentRow(3);  // xorgate
    QTest::mouseClick(dlg->findChild<QPushButton*>("1001"), Qt::LeftButton);
    ASSERT_EQ(doc_->hub().devices().size(), 2u);
    sim::CPeripheralDevice* d = doc_->hub().devices()[1].get();
    EXPECT_STREQ(d->GetTypeName(), "xorgate");
    EXPECT_EQ(d->GetX(), 10);
    EXPECT_EQ(d->GetY(), 10);
    EXPECT_TRUE(doc_->modified());
    window_->Run(periph::kCmdAdd);
    EXPECT_EQ(window_->findChildren<QDialog*>("AddPeripheral").size(), 1) << "a second Add finds the open dialog";
}

TEST_F(ManagerWindowTest, ModeSwitchesTheCommandsAndTheStatusPane) {
    AddChip("invgate");
    window_->Run(periph::kCmdMode);
    QApplication::processEvents();
    EXPECT_TRUE(doc_->hub().running());
    EXPECT_EQ(window_->paneText(1), "Running");
    for (int id : {32771, 32772, 32773, 32775, 57600, 57601, 57603, 57604})
        EXPECT_FALSE(window_->action(id)->isEnabled()) << id;
    EXPECT_TRUE(window_->action(periph::kCmdMode)->isEnabled());
    EXPECT_EQ(window_->paneText(4), "Cycle=00000000") << "the settling ticks at cycle 0";
    window_->Run(periph::kCmdMode);
    QApplication::processEvents();
    EXPECT_EQ(window_->paneText(1), "Config");
    EXPECT_TRUE(window_->action(periph::kCmdAdd)->isEnabled());
}

// A rebind while running returns to Config as the Mode command does: the window leaves the
// topmost band too.
TEST_F(ManagerWindowTest, ARebindWhileRunningTakesTheWindowOutOfTheTopmostBand) {
    AddChip("invgate");
    window_->Run(periph::kCmdMode);
    QApplication::processEvents();
    ASSERT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    std::thread channel([&] { doc_->Rebind(); window_->Refresh(); });  // as the window channel does
    channel.join();
    QApplication::processEvents();
    EXPECT_FALSE(doc_->hub().running());
    EXPECT_EQ(window_->paneText(1), "Config");
    EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->action(periph::kCmdAdd)->isEnabled());
}

TEST_F(ManagerWindowTest, ClickDragAndTheDeleteKeyInTheView) {
    sim::CPeripheralDevice* a = AddChip("andgate");   // at (10,10), 77 x 60
    sim::CPeripheralDevice* b = AddChip("orgate");    // at (87,70)
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(100, 80));
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 40), viewport()->mapToGlobal(QPointF(50, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(a->GetX(), 40);
    EXPECT_EQ(a->GetY(), 30);
    EXPECT_EQ(b->GetX(), 87) << "only the device clicked last moves";
    window_->view()->setFocus();
    QTest::keyClick(window_->view(), Qt::Key_Delete);
    ASSERT_EQ(doc_->hub().devices().size(), 2u);
    EXPECT_EQ(doc_->hub().devices()[1].get(), b);
}

TEST_F(ManagerWindowTest, TheConnectDialogLinksAndUnlinksPinsOfTheCurrentDevice) {
    sim::CPeripheralDevice* inv = AddChip("invgate");
    periph::ConnectDialog dlg(*doc_, *inv, window_.get());
    EXPECT_EQ(dlg.devices()->count(), 2);
    EXPECT_EQ(dlg.devices()->currentText(), "CPU");
    EXPECT_EQ(bltest::Texts(dlg.peerPins()).mid(0, 2), (QStringList{"PA", "PB"}));
    EXPECT_EQ(dlg.freePins()->count(), 12);
    EXPECT_EQ(dlg.linkedPins()->count(), 0);
    // PB has four lines: BIT0 to BIT3 only.
    dlg.peerPins()->setCurrentRow(1);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(dlg.bit(k)->isEnabled(), k < 4) << k;
    EXPECT_EQ(dlg.bottomLine()->text(), "PB");
    dlg.bit(2)->setChecked(true);
    dlg.freePins()->setCurrentRow(6);  // 1Y
    dlg.LinkChosen();
    const sim::PeripheralPin& y = inv->GetPins()[6];
    EXPECT_EQ(y.peerPin, doc_->hub().cpu()->GetPins() + 1);
    EXPECT_EQ(y.bit, 2);
    EXPECT_STREQ(y.peerDeviceName, "CPU");
    EXPECT_EQ(bltest::Texts(dlg.linkedPins()), QStringList{"1Y <-> CPU:PB.2 "});
    EXPECT_EQ(dlg.freePins()->count(), 11);
    // The device itself is in the list: a pin links to a pin of its own device.
    dlg.devices()->setCurrentIndex(1);
    EXPECT_EQ(dlg.peerPins()->count(), 12);
    dlg.linkedPins()->setCurrentRow(0);
    dlg.UnlinkChosen();
    EXPECT_EQ(y.peerPin, nullptr);
    EXPECT_EQ(dlg.freePins()->count(), 12);
    EXPECT_EQ(bltest::Texts(dlg.freePins()).back(), "1Y");
    // A reopened dialog lists a linked pin in the Part's form.
    dlg.freePins()->setCurrentRow(0);
    dlg.devices()->setCurrentIndex(0);
    dlg.LinkChosen();
    periph::ConnectDialog again(*doc_, *inv, window_.get());
    EXPECT_EQ(bltest::Texts(again.linkedPins()), QStringList{"1A <-> CPU:PA.0"});
}

TEST_F(ManagerWindowTest, DeletingALinkedDeviceListsThePinsThatPointedAtItAgainUnderDevice) {
    sim::CPeripheralDevice* inv = AddChip("invgate");
    sim::CPeripheralDevice* gate = AddChip("andgate");
    {
        periph::ConnectDialog dlg(*doc_, *inv, window_.get());
        dlg.devices()->setCurrentIndex(2);  // the AND gate
        dlg.peerPins()->setCurrentRow(0);
        dlg.freePins()->setCurrentRow(0);   // 1A
        dlg.LinkChosen();
        ASSERT_EQ(dlg.linkedPins()->count(), 1);
        EXPECT_EQ(inv->GetPins()[0].peerDevice, gate);
    }
    gate->SetSelected(1);
    window_->Run(periph::kCmdDel);
    ASSERT_EQ(doc_->hub().devices().size(), 2u);
    EXPECT_EQ(inv->GetPins()[0].peerPin, nullptr);
    periph::ConnectDialog again(*doc_, *inv, window_.get());
    EXPECT_EQ(again.devices()->count(), 2);
    EXPECT_EQ(again.linkedPins()->count(), 0);
    EXPECT_EQ(again.freePins()->count(), 12);
    EXPECT_EQ(bltest::Texts(again.freePins()).front(), "1A") << "listed again in pin order";
}

// The gate's settings dialog as the user fills it: the type's radio button, the count, OK.
constexpr int kGateAnd = 0, kGateOr = 1;  // the radio buttons 1000 and 1001
void ConfigureGate(periph::ManagerWindow& window, int type, const char* count) {
    bool filled = false;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) return;
        auto* radio = dlg->findChild<QRadioButton*>(QString::number(1000 + type));
        auto* field = dlg->findChild<QLineEdit*>("PinNumber");
        auto* ok = dlg->findChild<QPushButton*>("OK");
        if (!radio || !field || !ok) return;
        radio->click();
        field->setText(count);
        ok->click();
        filled = true;
    });
    window.Run(periph::kCmdConfig);
    EXPECT_TRUE(filled) << "the Config command opened the gate's dialog";
}

// Connect's ">>" for the pin of `mine` labelled `pin` to the pin `theirs` labelled `peerPin`.
void ConnectPins(periph::Document& doc, sim::CPeripheralDevice& mine, const char* pin, sim::CPeripheralDevice& theirs,
                 const char* peerPin, QWidget* parent) {
    periph::ConnectDialog dlg(doc, mine, parent);
    for (size_t i = 0; i < doc.hub().devices().size(); ++i)
        if (doc.hub().devices()[i].get() == &theirs) dlg.devices()->setCurrentIndex(static_cast<int>(i));
    QStringList peers = bltest::Texts(dlg.peerPins()), free = bltest::Texts(dlg.freePins());
    ASSERT_TRUE(peers.contains(peerPin)) << peerPin;
    ASSERT_TRUE(free.contains(pin)) << pin;
    dlg.peerPins()->setCurrentRow(static_cast<int>(peers.indexOf(peerPin)));
    dlg.freePins()->setCurrentRow(static_cast<int>(free.indexOf(pin)));
    dlg.LinkChosen();
}

// A gate input out of use while the device it links to is deleted, or while the chip device is
// bound anew, links to nothing that is gone: saving the layout reads no freed device, and in use
// again the input is linked anew by name, or reported and unlinked when the name is gone.
TEST_F(ManagerWindowTest, AGateInputOutOfUseNeverLinksToADeviceThatWent) {
    sim::CPeripheralDevice* gate = AddChip("boolcell");
    sim::CPeripheralDevice* bank = AddChip("togglebank");
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(bank, nullptr);
    const std::string bankName = bank->GetName();
    doc_->placement().current = gate;
    ConfigureGate(*window_, kGateOr, "5");
    ASSERT_EQ(gate->GetPinCount(), 6);
    ASSERT_NO_FATAL_FAILURE(ConnectPins(*doc_, *gate, "IN5", *bank, "OUT0", window_.get()));
    ASSERT_NO_FATAL_FAILURE(ConnectPins(*doc_, *gate, "IN4", *doc_->hub().cpu(), "PA", window_.get()));
    ConfigureGate(*window_, kGateAnd, "2");
    bank->SetSelected(1);
    window_->Run(periph::kCmdDel);
    ASSERT_EQ(doc_->hub().devices().size(), 2u);
    doc_->Rebind();  // the IN4 link's chip device goes too
    doc_->placement().current = gate;
    {
        plat::MessageRecorder rec;
        ConfigureGate(*window_, kGateOr, "5");
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"IN5 connected with undefined port 'OUT0'"});
    }
    const sim::PeripheralPin* pins = gate->GetPins();
    EXPECT_EQ(pins[5].peerPin, nullptr);
    EXPECT_EQ(pins[5].peerDevice, nullptr);
    EXPECT_EQ(pins[4].peerDevice, doc_->hub().cpu()) << "linked anew to the chip device bound now";
    EXPECT_EQ(pins[4].peerPin, doc_->hub().cpu()->GetPins());
    EXPECT_TRUE(doc_->modified());
    {
        periph::ConnectDialog dlg(*doc_, *gate, window_.get());
        EXPECT_EQ(bltest::Texts(dlg.linkedPins()), QStringList{"IN4 <-> CPU:PA.0"});
        EXPECT_TRUE(bltest::Texts(dlg.freePins()).contains("IN5"));
    }
    const std::string path = dir_ / "gate layout.dav";
    ASSERT_TRUE(window_->SaveLayout(path));
    ASSERT_TRUE(window_->OpenLayout(path));
    ASSERT_EQ(doc_->hub().devices().size(), 2u);
    const sim::PeripheralPin* back = doc_->hub().devices()[1]->GetPins();
    EXPECT_EQ(back[4].peerDevice, doc_->hub().cpu());
    EXPECT_EQ(back[5].peerPin, nullptr);
}

TEST_F(ManagerWindowTest, SavedWhileScrolledAndOpenedAgain) {
    sim::CPeripheralDevice* d = AddChip("octlatch");
    window_->view()->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    window_->view()->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    window_->view()->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(window_->logic().scrollX(), 3);
    EXPECT_EQ(d->GetX(), 10 - 15);
    std::string file = dir_ / "bench.dav";
    ASSERT_TRUE(window_->SaveLayout(file));
    EXPECT_EQ(window_->windowTitle(), "bench.dav - DAV");
    EXPECT_FALSE(doc_->modified());
    ASSERT_TRUE(window_->OpenLayout(file));
    ASSERT_EQ(doc_->hub().devices().size(), 2u);
    EXPECT_EQ(doc_->hub().devices()[1]->GetX(), 10) << "the saved coordinates, the scroll bars at 0";
    EXPECT_EQ(window_->view()->horizontalScrollBar()->value(), 0);
    plat::MessageRecorder rec;
    EXPECT_FALSE(window_->OpenLayout(dir_ / "missing.dav"));
    EXPECT_EQ(rec.count(), 1u);
}

// The File menu keeps the layouts saved and opened, also in the next window; an entry opens its
// layout, and one whose file is gone says so and leaves the list.
TEST_F(ManagerWindowTest, TheFileMenuKeepsTheLastLayouts) {
    AddChip("octlatch");
    const std::string first = dir_ / "my benches/one.dav", second = dir_ / "my benches/two.dav";
    ASSERT_TRUE(plat::MakeDirectories(dir_ / "my benches"));
    ASSERT_TRUE(window_->SaveLayout(first));
    ASSERT_TRUE(window_->SaveLayout(second));
    const QStringList both{QString::fromStdString(second), QString::fromStdString(first)};
    EXPECT_EQ(window_->recentFiles()->files(), both);
    window_.reset();
    window_ = std::make_unique<periph::ManagerWindow>(*doc_, [this] { closed_ = true; });
    ASSERT_EQ(window_->recentFiles()->files(), both);
    ASSERT_EQ(window_->recentFiles()->actions().size(), 2);
    // The entries stand in the window's own File menu, between Save As and Exit.
    QMenu* fileMenu = nullptr;
    for (QAction* a : window_->menuBar()->actions())
        if (a->text() == "&File") fileMenu = a->menu();
    ASSERT_NE(fileMenu, nullptr);
    QList<QAction*> items = fileMenu->actions();
    int saveAs = -1, exit = -1, one = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->text() == "Save &As...") saveAs = i;
        if (items[i]->text() == "E&xit") exit = i;
        if (items[i] == window_->recentFiles()->actions()[1]) one = i;
    }
    EXPECT_LT(saveAs, one);
    EXPECT_LT(one, exit);
    ASSERT_GE(one, 0);
    items[one]->trigger();
    EXPECT_EQ(window_->layoutPath(), first);
    EXPECT_EQ(window_->windowTitle(), "one.dav - DAV");
    ASSERT_TRUE(std::filesystem::remove(second));
    plat::MessageRecorder rec;
    window_->recentFiles()->actions()[1]->trigger();
    EXPECT_EQ(rec.count(), 1u);
    EXPECT_EQ(window_->recentFiles()->files(), QStringList{QString::fromStdString(first)});
    // Four entries at most: the oldest leaves.
    for (const char* name : {"a.dav", "b.dav", "c.dav", "d.dav"}) ASSERT_TRUE(window_->SaveLayout(dir_ / name));
    EXPECT_EQ(window_->recentFiles()->files().size(), 4);
    EXPECT_FALSE(window_->recentFiles()->files().contains(QString::fromStdString(first)));
}

TEST_F(ManagerWindowTest, EveryDevicePaintsItselfAndTheSelectedOneIsFramed) {
    sim::CPeripheralDevice* d = AddChip("bincounter");  // 87 x 60 at (10,10)
    d->SetSelected(1);
    QImage shot = viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(15, 55), QColor(0x40, 0x40, 0x40)) << "the package body";
    EXPECT_EQ(shot.pixelColor(300, 300), QColor(192, 192, 192)) << "the view's grey";
    EXPECT_EQ(shot.pixelColor(9, 40), QColor(Qt::black)) << "the dashed frame one pixel outside";
}

TEST_F(ManagerWindowTest, ClosingAsksAboutAChangedLayoutAndCancelKeepsItOpen) {
    AddChip("andgate");
    {
        plat::MessageRecorder rec{plat::IDCANCEL};
        window_->close();
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Save changes to Untitled?"});
    }
    QApplication::processEvents();
    EXPECT_FALSE(closed_);
    EXPECT_TRUE(window_->isVisible());
    plat::MessageRecorder rec{plat::IDNO};
    window_->close();
    QApplication::processEvents();
    EXPECT_TRUE(closed_);
}

// The window and its dialogs speak the language the system selects: Simplified Chinese on a
// Simplified Chinese system, English on a Traditional Chinese or any other one. The devices'
// dialogs come from their plug-ins, as the Config command opens them.
TEST_F(ManagerWindowTest, TheMenusAndDialogsTakeTheSystemsLanguage) {
    struct Case {
        const char* locale;
        QStringList menus;
        const char* add;
        const char* addTitle;
        const char* connectTitle;
        const char* bit3;
        const char* dotpanelTitle;
        const char* keygridTitle;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", {"文件(&F)", "查看(&V)", "功能(&U)", "帮助(&H)"}, "加入(&A)", "加入周边器件", "连接", "第3位",
         "LED 矩阵配置", "矩阵开关配置"},
        {"zh_TW.UTF-8", {"&File", "&View", "F&unction", "&Help"}, "&Add", "Add Peripheral", "Connect", "BIT3",
         "dotpanel Config.", "keygrid Config."},
        {"en_US.UTF-8", {"&File", "&View", "F&unction", "&Help"}, "&Add", "Add Peripheral", "Connect", "BIT3",
         "dotpanel Config.", "keygrid Config."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        bltest::ScopedEnv lang{"LC_ALL", c.locale};
        window_.reset();
        window_ = std::make_unique<periph::ManagerWindow>(*doc_, [this] { closed_ = true; });
        window_->show();
        QStringList menus;
        for (QAction* a : window_->menuBar()->actions()) menus << a->text();
        EXPECT_EQ(menus, c.menus);
        EXPECT_EQ(window_->action(periph::kCmdAdd)->text(), QString::fromUtf8(c.add));

        window_->Run(periph::kCmdAdd);
        auto* add = window_->findChild<QDialog*>("AddPeripheral");
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->windowTitle(), QString::fromUtf8(c.addTitle));
        EXPECT_EQ(add->findChild<QPushButton*>("1001")->text(), QString::fromUtf8(c.add));

        // Through the Add dialog, a device of each plug-in whose dialog the Part gives in both
        // languages; the Config command opens the current one's.
        auto* list = add->findChild<QListWidget*>("1000");
        for (const char* kind : {"dotpanel", "keygrid"}) {
            list->setCurrentItem(list->findItems(kind, Qt::MatchExactly).value(0));
            QTest::mouseClick(add->findChild<QPushButton*>("1001"), Qt::LeftButton);
            QString title;
            QTimer::singleShot(0, [&title] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    title = modal->windowTitle();
                    static_cast<QDialog*>(modal)->reject();
                }
            });
            window_->Run(periph::kCmdConfig);
            EXPECT_EQ(title, QString::fromUtf8(std::string_view(kind) == "dotpanel" ? c.dotpanelTitle : c.keygridTitle));
        }
        add->reject();
        QApplication::processEvents();

        periph::ConnectDialog connect(*doc_, *doc_->hub().devices().back(), window_.get());
        EXPECT_EQ(connect.windowTitle(), QString::fromUtf8(c.connectTitle));
        EXPECT_EQ(connect.bit(3)->text(), QString::fromUtf8(c.bit3));
    }
}

// The tool folder as a folder of this test's own: a copy of the module (which writes its placement
// in the folder it really lies in) among links to the other files but the placement. Tests that run
// at the same time load the tool folder's module too; this test's placement is its own.
std::string OwnToolFolder(const bltest::TempDir& dir) {
    namespace fs = std::filesystem;
    const fs::path own = dir / "bin";
    fs::create_directories(own);
    for (const auto& entry : fs::directory_iterator(BL_BIN_DIR)) {
        const fs::path name = entry.path().filename();
        if (name == "periphhub.so")
            fs::copy_file(entry.path(), own / name);
        else if (name != "periphhub.ini")
            fs::create_symlink(entry.path(), own / name);
    }
    return own.string();
}

// The module of a tool folder of its own over a simulator engine, in this Qt host as the IDE
// opens it: the folder and its CreateDAV.
void HostManagerModule(const bltest::TempDir& dir, std::string* tools, int (**create)()) {
    std::string error;
    void* engine = nullptr;
    ASSERT_NE(bltest::OpenSimulatorEngine(dir, "QX48C10", &engine, &error), nullptr) << error;
    plat::MakeDirectories(dir / "run");
    chmod((dir / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("QXMSGBOX", "log", 1);
    *tools = OwnToolFolder(dir);
    void* hub = dlopen((*tools + "/periphhub.so").c_str(), RTLD_NOW);
    ASSERT_NE(hub, nullptr) << dlerror();
    *create = reinterpret_cast<int (*)()>(dlsym(hub, "CreateDAV"));
    ASSERT_NE(*create, nullptr);
}

// The module in a Qt host, as the IDE opens it: CreateDAV shows the frame; closing the frame
// closes the manager, and its window channel goes with it.
TEST(ManagerModule, CreateDavShowsTheFrameAndClosingItClosesTheManager) {
    bltest::TempDir dir;
    std::string tools;
    int (*create)() = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostManagerModule(dir, &tools, &create));
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(tools);
    ASSERT_EQ(create(), 1);
    std::filesystem::current_path(was);
    QWidget* frame = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "VPMCLASS" && w->isVisible()) frame = w;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Untitled - DAV");
    EXPECT_NE(plat::FindChannelWindow("VPMCLASS", ""), 0u);
    frame->close();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(plat::FindChannelWindow("VPMCLASS", ""), 0u);
    EXPECT_TRUE(plat::FileExists(dir / "Benchline/periphhub.ini")) << "the placement is written for the user";
    EXPECT_FALSE(plat::FileExists(tools + "/periphhub.ini")) << "and not into the tool folder";
    for (const auto& e : std::filesystem::directory_iterator(tools))
        EXPECT_TRUE(e.is_symlink() || e.path().filename() == "periphhub.so") << e.path() << " was written into the tool folder";
    std::remove((dir / "Benchline/periphhub.ini").c_str());
    std::filesystem::current_path(tools);
    EXPECT_EQ(create(), 1) << "and it opens again";
    std::filesystem::current_path(was);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "VPMCLASS" && w->isVisible()) w->close();
    QApplication::processEvents();
}

// Tools > Virtual Peripherals with the manager open (CreateDAV again): the one window comes to the
// front, restored when it was minimized, and its layout stays.
TEST(ManagerModule, OpeningTheManagerAgainBringsItsWindowToTheFront) {
    bltest::TempDir dir;
    std::string tools;
    int (*create)() = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostManagerModule(dir, &tools, &create));
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(tools);
    ASSERT_EQ(create(), 1);
    std::filesystem::current_path(was);
    auto managers = [] {
        std::vector<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "VPMCLASS" && w->isVisible()) found.push_back(w);
        return found;
    };
    ASSERT_EQ(managers().size(), 1u);
    QWidget* frame = managers().front();
    QWidget other;
    other.show();
    other.activateWindow();
    frame->showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(frame->isMinimized());
    std::filesystem::current_path(tools);
    EXPECT_EQ(create(), 1);
    std::filesystem::current_path(was);
    QApplication::processEvents();
    ASSERT_EQ(managers().size(), 1u) << "no second manager";
    EXPECT_EQ(managers().front(), frame);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), frame);
    // A maximized manager is shown normally too.
    frame->showMaximized();
    QApplication::processEvents();
    std::filesystem::current_path(tools);
    EXPECT_EQ(create(), 1);
    std::filesystem::current_path(was);
    QApplication::processEvents();
    EXPECT_FALSE(frame->isMaximized());
    frame->close();
    QApplication::processEvents();
    QApplication::processEvents();
}

// A placement kept from a larger screen, or with the window dragged partly off this one, opens the
// window whole on the screen; one that fits opens where it was.
TEST(ManagerModule, ASavedPlacementOpensTheWindowWholeOnTheScreen) {
    bltest::TempDir dir;
    std::string tools;
    int (*create)() = nullptr;
    ASSERT_NO_FATAL_FAILURE(HostManagerModule(dir, &tools, &create));
    // The host's own window, around which the window system shows the frame that the manager's gets.
    QWidget host;
    host.setGeometry(300, 300, 200, 100);
    host.show();
    QApplication::processEvents();
    const QMargins frame = host.windowHandle()->frameMargins();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry() - frame;
    const struct {
        const char* what;
        QRect saved, opened;
    } cases[] = {
        {"fits", QRect(free.left() + 20, free.top() + 30, 300, 200),
         QRect(free.left() + 20, free.top() + 30, 300, 200)},
        {"beyond the right and bottom edges", QRect(free.right() - 100, free.bottom() - 50, 300, 200),
         QRect(free.right() + 1 - 300, free.bottom() + 1 - 200, 300, 200)},
        {"above and left of the screen", QRect(free.left() - 500, free.top() - 40, 300, 200),
         QRect(free.left(), free.top(), 300, 200)},
        {"larger than the screen",
         QRect(free.left() + 60, free.top() + 60, free.width() + 400, free.height() + 300), free},
    };
    // The first case's placement was kept beside the module by an earlier version: it is read
    // while the user has none, and the window's own goes to the user's file.
    const std::string old = tools + "/periphhub.ini", user = dir / "Benchline/periphhub.ini";
    for (const auto& c : cases) {
        const std::string& ini = &c == cases ? old : user;
        std::remove(ini.c_str());
        auto put = [&](const char* key, int v) {
            plat::ini::WriteString(ini, "Window", key, std::to_string(v).c_str());
        };
        put("flags", 0);
        put("showCmd", 1);
        put("NormalLeft", c.saved.left());
        put("NormalTop", c.saved.top());
        put("NormalRight", c.saved.left() + c.saved.width());
        put("NormalBottom", c.saved.top() + c.saved.height());
        std::filesystem::path was = std::filesystem::current_path();
        std::filesystem::current_path(tools);
        ASSERT_EQ(create(), 1) << c.what;
        std::filesystem::current_path(was);
        QWidget* manager = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "VPMCLASS" && w->isVisible()) manager = w;
        ASSERT_NE(manager, nullptr) << c.what;
        EXPECT_EQ(manager->geometry(), c.opened) << c.what;
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(manager->frameGeometry()))
            << c.what;
        const std::string before = plat::ReadFileBytes(old).value_or("");
        manager->close();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(plat::ReadFileBytes(old).value_or(""), before) << c.what << ": the old place is only read";
        EXPECT_EQ(plat::ini::GetInt(user, "Window", "NormalLeft", -99999), c.opened.left()) << c.what;
        std::remove(old.c_str());
    }
    std::remove(user.c_str());
}

} // namespace
