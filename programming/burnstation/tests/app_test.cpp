// The application object without windows: translation through the language files, the routing
// of texts by run mode, the language list, the counters, the recent files and the profile, and
// the shell host keeping the counters and recent files from one run to the next.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "burnstation/app.h"
#include "burnstation/internalfuncs.h"
#include "burnstation/mainwnd.h"
#include "burnstation/uiservices.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

// Gives a test its own temporary program folder and an application object over it, with a settings
// file in place of the user's.
class AppTest : public ::testing::Test {
protected:
    std::string Lang(const std::string& name, const std::string& body) {
        return dir_.Write("prog/languages/" + name, body);
    }
    // The object is made at the first call, so a test can lay down files before it, and later
    // calls return the same one with the state it has gathered.
    CProgrammerApp& App() {
        if (!app_)
            app_ = std::make_unique<CProgrammerApp>(dir_ / "prog", plat::Settings(dir_ / "registry.ini"));
        return *app_;
    }
    // Declared before app_ and therefore destroyed after it: the folder is still there while the
    // application object goes.
    bltest::TempDir dir_;
    std::unique_ptr<CProgrammerApp> app_;
};

TEST_F(AppTest, TranslatesThroughTheLanguageFile) {
    // The section carries the file's own name. "#n" stands for a line break on both sides of an
    // entry, so a text with real line breaks finds this key and comes back with real line breaks.
    Lang("Deutsch.lang",
         "[descriptor]\nACP=1252\n[Deutsch.lang]\nLine one#nLine two#nthree=Eins#nZwei#nDrei\n"
         "saved=gespeichert\n");
    CProgrammerApp& app = App();
    app.language = "Deutsch.lang";
    EXPECT_EQ(app.TranslateText("Line one\nLine two\nthree"), "Eins\nZwei\nDrei");
    // A text without an entry comes back unchanged, so callers need no check for a missing
    // translation.
    EXPECT_EQ(app.TranslateText("no entry"), "no entry");
    // A string-table text's "#n" becomes a line break even without an entry.
    EXPECT_EQ(app.TranslateText(LoadString(157)), "F/W Version is newest !\nDo you still wish to update?");
    // A language without a file leaves texts as they are. The German entry for "saved" must not
    // linger from the language used before.
    app.language = "Missing.lang";
    EXPECT_EQ(app.TranslateText("saved"), "saved");
}

TEST_F(AppTest, ChoosesTheLanguageAtStartUp) {
    {
        // Records the box instead of showing it, so the failure can be checked with no user there.
        // The recorder ends with this block, before the languages are written.
        plat::MessageRecorder box;
        EXPECT_FALSE(App().LoadLanguages());
        ASSERT_EQ(box.count(), 1u);
        EXPECT_EQ(box.messages()[0].text, "ERR_0001: No language file found !");
        EXPECT_EQ(box.messages()[0].caption, "Error");
    }
    // No ACP anywhere and no English.lang: the first file.
    Lang("b.lang", "[descriptor]\nlangname=B\n");
    Lang("a.lang", "[descriptor]\nlangname=A\n");
    dir_.Write("prog/languages/notes.txt", "");
    // The in-circuit engine's text file shares the folder: it is no language of the programmer's
    // (no blank entry in the Language menu, never chosen as the first file).
    Lang("0icpengineDLL.lang", "[English]\nErasing Program=Erasing Program\n");
    ASSERT_TRUE(App().LoadLanguages());
    // The list goes by name, not by the order of writing: b.lang was written first. The text file
    // and the engine's file are missing from it, although the latter would sort ahead of a.lang.
    EXPECT_EQ(App().languages, (std::vector<std::string>{"a.lang", "b.lang"}));
    EXPECT_EQ(App().language, "a.lang");
    // English.lang before the first file; a file of the system's code page before both.
    Lang("English.lang", "[descriptor]\nACP=1\n");
    // Cleared so that a new choice is made. A language that is set and still has its file would be
    // kept, as the B.LANG step below shows.
    App().language.clear();
    ASSERT_TRUE(App().LoadLanguages());
    EXPECT_EQ(App().language, "English.lang");
    // Takes the code page from the program itself, so the step holds on a system with any code
    // page.
    Lang("z.lang", "[descriptor]\nACP=" + std::to_string(CProgrammerApp::SystemCodePage()) + "\n");
    App().language.clear();
    ASSERT_TRUE(App().LoadLanguages());
    EXPECT_EQ(App().language, "z.lang");
    App().language = "B.LANG"; // from the profile: kept, as the folder spells it
    ASSERT_TRUE(App().LoadLanguages());
    EXPECT_EQ(App().language, "b.lang");
    App().language = "gone.lang"; // a file that went: chosen anew
    ASSERT_TRUE(App().LoadLanguages());
    EXPECT_EQ(App().language, "z.lang");
    // The answer is a position counted from 0. Place 2 fits an order with capitals first:
    // English.lang, a.lang, b.lang, z.lang. A name not in the list gives -1.
    EXPECT_EQ(App().FindLanguageFile("b.lang"), 2);
    EXPECT_EQ(App().FindLanguageFile("c.lang"), -1);
}

TEST_F(AppTest, LanguageMenuOffersNineteen) {
    // Two files more than the menu offers. The two-digit names keep the order by name equal to the
    // order by number, as l02 comes before l10 while l2 would not.
    for (int i = 0; i < 21; ++i)
        Lang(plat::StrPrintf("l%02d.lang", i), plat::StrPrintf("[descriptor]\nlangname=L%d\n", i));
    ASSERT_TRUE(App().LoadLanguages());
    const auto texts = App().LanguageMenuTexts();
    ASSERT_EQ(texts.size(), 19u);
    EXPECT_EQ(texts[18], "L18");
    // Commands are counted from kFirstLanguageCommand, so 18 is the nineteenth and last place in
    // the menu and belongs to l18.lang.
    EXPECT_TRUE(App().ChooseLanguageCommand(kFirstLanguageCommand + 18));
    EXPECT_EQ(App().language, "l18.lang");
    // One past the end is refused even though l19.lang is in the folder, and so is one before the
    // start.
    EXPECT_FALSE(App().ChooseLanguageCommand(kFirstLanguageCommand + 19));
    EXPECT_FALSE(App().ChooseLanguageCommand(kFirstLanguageCommand - 1));
}

// A window of the channel on a thread of its own that records the copy-data it receives.
class Receiver {
public:
    // The window is made, served and destroyed on the thread started here, apart from the test's
    // own thread.
    explicit Receiver(const std::string& title) {
        thread_ = std::thread([this, title] {
            window_ = plat::CreateChannelWindow(
                "BurnTest", title, [this](plat::Hwnd, const plat::WindowMessage& m) {
                    if (m.message == plat::WM_COPYDATA)
                        got_.push_back({m.wParam, m.dwData(), std::string(m.data)});
                    return 1u;
                });
            // Set after window_ has its handle, as the constructor waits for this flag and callers
            // ask for the handle right after it.
            ready_ = true;
            // Each round serves messages for a short while and then looks at stop_, so the
            // destructor does not have to send anything to end the loop.
            while (!stop_)
                plat::PumpMessages(10);
            plat::DestroyChannelWindow(window_);
        });
        // Returns when the window exists; without this wait a test could pass on a handle of 0.
        while (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The thread works on this object's members, so it has to be finished before they go.
    ~Receiver() {
        stop_ = true;
        thread_.join();
    }
    struct Got {
        uint32_t wParam, dwData;
        std::string text;
        // Compares the three parts together, which lets a test check a whole message, or a list of
        // them, in one step.
        bool operator==(const Got&) const = default;
    };
    plat::Hwnd window() const { return window_; }
    std::vector<Got> got_;

private:
    // Started in the constructor's body and not as a member initializer, so the handle and the
    // flags declared below it already have their first values when the thread looks at them.
    std::thread thread_;
    std::atomic<plat::Hwnd> window_{0};
    std::atomic<bool> ready_{false}, stop_{false};
};

TEST(WindowCommand, TypeOneLoadsTheFileAndTellsTheHostTheOutcome) {
    bltest::TempDir dir;
    // Points the per-user configuration at the temporary folder, so the run neither reads nor
    // changes the settings of whoever starts it.
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    plat::MessageRecorder box;
    // Declared before the window that is given its address, so it outlives that window.
    programming::ProgrammerStateBlock block;
    bstest::ProgrammerWindow w(dir, &block);
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    const std::string file = dir / "p.mtp";
    // The image is saved and the view reset afterwards, so the commands below have to get the chip
    // and the data from the file.
    ASSERT_TRUE(dlg.SaveFile(file, false));
    dlg.ResetView();

    Receiver host("Host");
    w.app.block = &block;  // as the host's InitModule gives it
    w.app.hostWindow = host.window();
    // Filled with a marker value, so that any byte copied here by mistake can be seen.
    std::vector<uint8_t> buffer(64, 0xEE);
    // The host gives the address as a decimal number in the command's text.
    const std::string address = std::to_string(reinterpret_cast<uintptr_t>(buffer.data()));
    // The bundled chips have no data or voice area: asking for one copies nothing.
    const struct {
        // Four numbers and then the file: the buffer's address, its capacity, the kind of area
        // wanted (2 data, 3 voice) and the mask of areas left out. Address and capacity both 0 ask
        // for loading alone.
        std::string text;
        int result;
    } cases[] = {
        {"0 0 2 0 " + file, 1},                   // load only
        {"0 64 2 0 " + file, 0},                  // a capacity without a buffer
        {address + " 64 2 0 " + file, 0},         // no data area
        {address + " 64 3 8 " + file, 0},         // no voice area
        {address + " 64 2 0 " + (dir / "p.hex"), 0},  // not a record file
    };
    for (const auto& c : cases) {
        // Cleared for each case, because the checks below look at the last message and would
        // otherwise accept one from the case before.
        host.got_.clear();
        EXPECT_EQ(dlg.windowCommands.Run(1, c.text), c.result) << c.text;
        EXPECT_EQ(block.runMode, 3);
        // Holds for the successful case too, since that one gave no buffer.
        EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0xEE));
        ASSERT_FALSE(host.got_.empty()) << c.text;
        // The outcome is the message's number, 512 for done and 513 for failed; its text names the
        // command type.
        EXPECT_EQ(host.got_.back().wParam, c.result ? 512u : 513u) << c.text;
        EXPECT_EQ(host.got_.back().text, "1");
    }
    // The last case is refused for its file kind, yet the chip loaded from p.mtp by the earlier
    // cases is still in place.
    EXPECT_EQ(dlg.body()->name, "QX48C10");
    // The wrong file kind says so, in this mode to the host as every message.
    EXPECT_NE(std::find_if(host.got_.begin(), host.got_.end(),
                           [](const Receiver::Got& g) { return g.text == LoadString(18); }),
              host.got_.end());
    // In this mode the texts go to the host, and a box would wait for a user who may not be there.
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());

}

// The sequencer's texts reach the newest hearer only: a listener by a call, a peer window (a host
// program's) as the status message 0x4C8; a hearer that goes gives them back to the one before,
// whatever order they go in.
TEST(WriterLinkHearers, TheSequencersTextsReachTheNewestHearer) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    programming::ProgrammerStateBlock block;
    bstest::ProgrammerWindow w(dir, &block);
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    // The writer has to be connected before the erases below can run.
    ASSERT_EQ(dlg.link.Run(seq::Op::Connect), 1);
    std::vector<std::string> main, panel;
    // Makes a listener that keeps texts with code 256 and drops the rest. It holds the list by
    // reference, so the lists are declared ahead of the handles and outlive them.
    auto into = [](std::vector<std::string>& texts) {
        return [&texts](uint32_t code, const std::string& bytes) {
            if (code == 256) texts.push_back(bytes);
        };
    };
    Receiver host("Host");
    const plat::Hwnd window = host.window();
    std::vector<std::string> peer;  // the host's texts of the step
    // The two texts of one erase, used below as the mark of who was listening.
    const std::vector<std::string> erase{"Erasing ......", "Complete and ok"};
    // The returned handle is the registration itself: while it is held the listener counts, and
    // resetting it takes the listener out. The three are registered from oldest to newest, so the
    // peer is heard first.
    auto mainHears = dlg.link.Listen(into(main));
    auto panelHears = dlg.link.Listen(into(panel));
    auto peerHears = dlg.link.SendStatusTo(window);
    // The steps build on each other. The third replaces the panel's live registration with a new
    // one and then puts the peer on top. The fourth takes the panel out from below the peer, which
    // changes nothing for the peer. When the peer goes in the fifth, the texts pass over the
    // missing panel to the main window.
    const struct {
        const char* step;
        std::function<void()> before;
        // Points at the list that should have received the erase; the other two are expected to
        // stay empty.
        const std::vector<std::string>* heard;
    } steps[] = {
        {"the peer", [] {}, &peer},
        {"the panel", [&] { peerHears.reset(); }, &panel},
        {"the peer again", [&] { panelHears = dlg.link.Listen(into(panel)); peerHears = dlg.link.SendStatusTo(window); }, &peer},
        {"the peer, the panel gone below it", [&] { panelHears.reset(); }, &peer},
        {"the main window", [&] { peerHears.reset(); }, &main},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.before();
        // Emptied after the step's change and before the erase, so what is counted below comes
        // from this erase alone.
        main.clear(), panel.clear(), host.got_.clear();
        // An erase that went well answers 0, unlike the connect above, which answered 1.
        EXPECT_EQ(dlg.link.Run(seq::Op::Erase), 0);
        // The host's window receives other messages too, so its list is reduced to the same code
        // 256 that the listeners keep.
        peer.clear();
        for (const auto& g : host.got_)
            if (g.dwData == kMsgStatus && g.wParam == 256) peer.push_back(g.text);
        EXPECT_EQ(*s.heard, erase);
        // Comparing the sum catches a text that reached a second hearer, which the check of the
        // expected list alone would miss.
        EXPECT_EQ(main.size() + panel.size() + peer.size(), erase.size()) << "one hearer only";
    }
    // With the last registration gone the erase still runs and its texts are heard by nobody.
    mainHears.reset();
    main.clear();
    dlg.link.Run(seq::Op::Erase);
    EXPECT_TRUE(main.empty());
}

// A chip of the test's own with a data and a voice area: type 1 copies the area the host asks for
// into the host's buffer and answers with its size; a voice area masked out is not there to copy,
// and the chip gets its voice size back after the command.
TEST(WindowCommand, TypeOneCopiesTheDataOrVoiceAreaAndAnswersItsSize) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    plat::MessageRecorder box;
    programming::ProgrammerStateBlock block;
    bstest::ProgrammerWindow w(dir, &block, "ddfstub",
                               "QX48V10,0,0x0489,0x0001,0,0x400,0x8000,8,0x9000,0x40,0x10000,0x200,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48V10", false), 1);
    // The two sizes are confirmed first, since the loops below write through the image's pointers
    // for exactly that many bytes.
    ASSERT_EQ(dlg.image.areaSize(Area::Data), 0x40u);
    ASSERT_EQ(dlg.image.areaSize(Area::Voice), 0x200u);
    std::vector<uint8_t> data(0x40), voice(0x200);
    // Writes one value to the image and to the expected copy together. The patterns differ, 1, 4,
    // 7 for data and 2, 7, 12 for voice, so a copy of the wrong area cannot pass for the right
    // one.
    for (size_t i = 0; i < data.size(); ++i) dlg.image.area(Area::Data)[i] = data[i] = uint8_t(i * 3 + 1);
    for (size_t i = 0; i < voice.size(); ++i) dlg.image.area(Area::Voice)[i] = voice[i] = uint8_t(i * 5 + 2);
    const std::string file = dir / "v.mtp";
    ASSERT_TRUE(dlg.SaveFile(file, false));
    dlg.ResetView();

    Receiver host("Host");
    w.app.block = &block;
    w.app.hostWindow = host.window();
    const struct {
        // Result is the number of bytes copied, 0 for a refusal. A capacity of 0x200 just holds
        // the voice area and 0x1FF is one byte short, which marks the limit from both sides. Mask
        // 8 leaves the voice area out of the load, so there is nothing to copy.
        uint32_t capacity, kind, mask;
        int result;
        const std::vector<uint8_t>* copied;
    } cases[] = {
        {0x300, 3, 0, 0x200, &voice},
        {0x200, 3, 0, 0x200, &voice},  // just room
        {0x300, 2, 0, 0x40, &data},
        {0x1FF, 3, 0, 0, nullptr},  // too little room for the voice area
        {0x300, 3, 8, 0, nullptr},  // the voice area left out of the load
        {0x300, 4, 0, 0, nullptr},  // no such area kind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.kind << " " << c.mask);
        // A new buffer for each case keeps the bytes of an earlier copy out of the comparison.
        std::vector<uint8_t> buffer(0x300, 0xEE);
        host.got_.clear();
        const std::string text = std::to_string(reinterpret_cast<uintptr_t>(buffer.data())) + " " +
                                 std::to_string(c.capacity) + " " + std::to_string(c.kind) + " " +
                                 std::to_string(c.mask) + " " + file;
        EXPECT_EQ(dlg.windowCommands.Run(1, text), c.result);
        ASSERT_FALSE(host.got_.empty());
        // The host hears whether it worked but not the size, which is the return value alone.
        EXPECT_EQ(host.got_.back(), (Receiver::Got{c.result ? 512u : 513u, 0x4C8, "1"}));
        // The whole buffer is compared, so bytes past the area are checked as well: after a voice
        // copy the last 0x100 still hold the marker.
        std::vector<uint8_t> expected(0x300, 0xEE);
        if (c.copied) std::copy(c.copied->begin(), c.copied->end(), expected.begin());
        EXPECT_EQ(buffer, expected);
        // Checked after each case, but it matters most for the one with mask 8, which takes the
        // voice area away while the command runs.
        EXPECT_EQ(dlg.body()->extraSize, 0x200u);
    }
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

TEST(WindowCommand, TheWriterTypesDownloadRunAndTheImageGoesToTheHost) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    plat::MessageRecorder box;
    programming::ProgrammerStateBlock block;
    bstest::ProgrammerWindow w(dir, &block, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    // A byte pattern that goes through 256 different values before it repeats, so shifted or
    // missing data shows when the image is compared further down.
    for (uint32_t i = 0; i < 0x800; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 7);
    const std::string file = dir / "p.mtp";
    ASSERT_TRUE(dlg.SaveFile(file, false));
    dlg.ResetView();

    Receiver host("Host");
    w.app.block = &block;
    w.app.hostWindow = host.window();
    // The order counts: type 4 loads the file and downloads it, and the runs after it work with
    // what it left, as their texts name no file.
    const struct {
        int type;
        std::string text;
    } runs[] = {
        {4, "12 0 0 " + file},  // load, download, program and verify
        {2, ""},
        {3, "0 0"},             // nothing chosen: the empty set goes and the writer runs it
        {3, "2 1"},             // blank check without the program area
    };
    for (const auto& r : runs) {
        host.got_.clear();
        // The text after the check lists what the host heard and is put together in case of a
        // failure alone.
        EXPECT_EQ(dlg.windowCommands.Run(r.type, r.text), 1) << r.type << " " << [&] {
            std::string all;
            for (const auto& g : host.got_) all += std::to_string(g.wParam) + ":" + g.text + "\n";
            return all;
        }();
        ASSERT_FALSE(host.got_.empty());
        EXPECT_EQ(host.got_.back(), (Receiver::Got{512, 0x4C8, std::to_string(r.type)})) << r.type;
        // The sequencer's own texts and progress reach the host by its window, as the
        // programmer's do.
        if (r.type == 4) {
            // An empty text matches any text. It is used for code 273, where the arrival matters
            // and not the wording.
            auto heard = [&](uint32_t code, const std::string& text) {
                return std::any_of(host.got_.begin(), host.got_.end(), [&](const Receiver::Got& g) {
                    return g.wParam == code && g.dwData == 0x4C8 && (text.empty() || g.text == text);
                });
            };
            EXPECT_TRUE(heard(256, "Downloading Driver and File ......"));
            EXPECT_TRUE(heard(273, ""));
        }
    }
    EXPECT_EQ(block.runMode, 3);
    EXPECT_EQ(dlg.processState, 1);

    // Type 5: the host's block gets the chip, the image's four areas in a row and the file
    // information; the window keeps none of the image.
    programming::ProgrammerStateBlock caller;
    // Room for 0x800 bytes of program and 64 more, with 16 spare at the end. The first spare byte,
    // at 0x840, has to keep its marker.
    std::vector<uint8_t> room(0x800 + 64 + 16, 0xEE), info(256, 0);
    // The size that goes in with a pointer tells how much room the host offers.
    caller.programData = {room.data(), int32_t(room.size())};
    caller.fileInformation = {info.data(), int32_t(info.size())};
    // Type 5 gets the address of the host's block, not of a buffer; the block in turn carries the
    // pointers to fill.
    const std::string address = std::to_string(reinterpret_cast<uintptr_t>(&caller));
    EXPECT_EQ(dlg.windowCommands.Run(5, address + " " + file), 1);
    // The host is given the same chip record that the programmer's own block points to, not a
    // second one.
    EXPECT_EQ(caller.icRecord, block.icRecord);
    ASSERT_NE(caller.icRecord, nullptr);
    for (uint32_t i = 0; i < 0x800; ++i) ASSERT_EQ(room[i], uint8_t(i * 7)) << i;
    EXPECT_EQ(room[0x800 + 64], 0xEE) << "nothing past the areas";
    EXPECT_EQ(caller.fileInformation.size, block.fileInformation.size);
    EXPECT_GT(caller.fileInformation.size, 0);
    for (Area a : {Area::Program, Area::Option, Area::Data, Area::Voice}) {
        // The image has changed hands: the window holds no area and no size any more, and its
        // block reports no code.
        EXPECT_EQ(dlg.image.area(a), nullptr);
        EXPECT_EQ(dlg.image.areaSize(a), 0u);
    }
    EXPECT_EQ(block.codeSize, 0);
    // Too little room: the window keeps its image and the host's block only the chip.
    programming::ProgrammerStateBlock small;
    std::vector<uint8_t> tiny(16, 0xEE);
    small.programData = {tiny.data(), int32_t(tiny.size())};
    // The command still answers 1 with 16 bytes of room, so a host cannot tell from the result
    // that the data was left out.
    EXPECT_EQ(dlg.windowCommands.Run(5, std::to_string(reinterpret_cast<uintptr_t>(&small)) + " " + file), 1);
    EXPECT_EQ(tiny, std::vector<uint8_t>(16, 0xEE));
    EXPECT_NE(dlg.image.area(Area::Program), nullptr);
    // A block address of 0 is refused before anything is handed over.
    EXPECT_EQ(dlg.windowCommands.Run(5, "0 " + file), 0);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
    // The module's own window object, which never starts as a window, finds the file's chip too.
    CProgrammerApp moduleApp(w.app.programFolder(), plat::Settings(dir / "module.ini"));
    ASSERT_TRUE(moduleApp.InitInstance());
    moduleApp.block = &block;
    moduleApp.hostWindow = host.window();
    // A second main window object that is not started, set up with the same block and host as the
    // first.
    CWriterMainDlg shared(moduleApp, &block);
    host.got_.clear();
    EXPECT_EQ(shared.windowCommands.Run(1, "0 0 2 0 " + file), 1) << testing::PrintToString(box.texts());
    ASSERT_NE(shared.body(), nullptr);
    EXPECT_EQ(shared.body()->name, "QX48C10");
    ASSERT_FALSE(host.got_.empty());
    EXPECT_EQ(host.got_.back().wParam, 512u);
}

// A remote host hears how long an operation took, as a plain text.
TEST(RemoteCommand, AnOperationTellsTheHostItsExecutionTime) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    plat::MessageRecorder box;
    programming::ProgrammerStateBlock block;
    bstest::ProgrammerWindow w(dir, &block, "");
    ASSERT_TRUE(w.started);
    w.app.block = &block;
    Receiver host("Remote host");
    // This is the window of a remote sender, kept apart from hostWindow, which the window commands
    // answer to.
    w.app.remoteSender = host.window();
    // Run mode 1 stands for a command from a remote host; it is what sends the time out as a text.
    block.runMode = 1;
    w.dlg.runner.ShowOperationTime(std::chrono::steady_clock::now());
    ASSERT_EQ(host.got_.size(), 1u);
    EXPECT_EQ(host.got_[0].wParam, kStatusPlain);
    // The first 31 characters are the fixed wording. The time behind them changes from run to run
    // and is left out.
    EXPECT_EQ(host.got_[0].text.substr(0, 31), "Execution Time: Operation Time:");
    // The window alone shows it in its field only.
    block.runMode = 0;
    w.dlg.runner.ShowOperationTime(std::chrono::steady_clock::now());
    // Still the one message from before, so nothing was sent in run mode 0.
    EXPECT_EQ(host.got_.size(), 1u);
    EXPECT_EQ(box.count(), 0u);
}

TEST(RemoteCommand, CopyDataCommandsOpenChooseAndEditTheImage) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    plat::MessageRecorder box;
    programming::ProgrammerStateBlock block;
    bstest::ProgrammerWindow w(dir, &block, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    const std::string file = dir / "p.mtp", other = dir / "q.mtp";
    ASSERT_TRUE(dlg.SaveFile(file, false));
    dlg.ResetView();
    w.app.block = &block;  // as the host's InitModule gives it
    // The rows share one window and build on each other: the cell set by 527 is read back by 529,
    // and the file saved by 516 is compared by 534. A row moved or removed can change the result
    // of later ones.
    const struct {
        uint32_t command;
        std::string text;
        // What the command hands back, which is not a plain yes or no: 529 answers with the cell's
        // value, 0x1234.
        int result;
        const char* message;  // the box the refusal shows, "" none
    } cases[] = {
        {512, file, 1, ""},
        {518, "qx48c", 1, ""},
        {527, "Program=4:1234H", 1, ""},
        {529, "Program=4", 0x1234, ""},
        {529, "Program=400H", 0, "Invalid address or value !"},
        {527, "Option=0:10000H", 0, "Invalid address or value !"},
        {527, "Flash=0:1", 0, "Invalid ROM Type !"},
        {528, "Data=1", 0, "Invalid value !"},
        {530, "Program", 0, ""},
        {530, "Voice", int(0xF0000000u), "This IC has no this ROM Type !"},
        {528, "Option=0FFFFH", 1, ""},
        {530, "Option", 0x7FFFFFFF, ""},
        {531, "s", 1, ""},
        {531, "X", 0, ""},
        {532, "Y", 0, "Only Flash MCU or MCU with MXIC Flash can set \"Erase before Program\""},
        {533, "Y", 1, ""},
        {533, "maybe", 0, ""},
        {525, "", 0, ""},
        {516, other, 1, ""},
        {534, "\"" + file + "\" \"" + other + "\"", 0, "Different Count: 20"},
        {534, "\"" + other + "\" \"" + other + "\"", 1, "These two files are the same !"},
        {534, "\"" + other + "\"", 0, ""},
        {600, "", 1, ""},
    };
    // The sender's window hears the texts; no box waits for anyone.
    std::vector<std::string> heard;
    // The window belongs to the test's own thread and nothing is pumped between the call and the
    // check, so the texts have to arrive while OnCopyData() is still running.
    const plat::Hwnd sender = plat::CreateChannelWindow("remote sender", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == plat::WM_COPYDATA && m.dwData() == kMsgStatus) heard.push_back(std::string(m.data));
        return 1u;
    });
    ASSERT_NE(sender, 0u);
    for (const auto& c : cases) {
        // The box recorder and the heard texts start empty for each row, as both are compared with
        // what that one command should cause.
        box.Clear();
        heard.clear();
        EXPECT_EQ(dlg.remote.OnCopyData(c.command, c.text, sender), c.result) << c.command << " " << c.text;
        EXPECT_EQ(box.count(), 0u) << c.command << " " << c.text;
        // A row without a message expects an empty list, not a list with one empty text.
        EXPECT_EQ(heard, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.command << " " << c.text;
        EXPECT_EQ(block.runMode, 0) << "run mode 1 only while the command runs";
        // A cell set or an area filled makes the image differ from its file.
        if ((c.command == 527 || c.command == 528) && c.result == 1) {
            // The star at the end of the title is how the user sees that the image no longer
            // matches its file.
            EXPECT_TRUE(dlg.modified && dlg.title.back() == '*') << c.command << " " << c.text;
        }
    }
    // The window's handler writes into heard, so it is removed while that list still exists.
    plat::DestroyChannelWindow(sender);
    ASSERT_NE(dlg.body(), nullptr);
    EXPECT_EQ(dlg.body()->timeTableBit0, 1u) << "serial programming is the chip's TimeTable flag";
    EXPECT_TRUE(dlg.choices.checkId);
    // Program cells are words with the low byte first: address 4 is bytes 8 and 9, so 1234H is
    // stored as 34 and then 12.
    EXPECT_EQ(dlg.image.area(Area::Program)[8], 0x34);
    EXPECT_EQ(dlg.image.area(Area::Program)[9], 0x12);
}

// The host's P/S command and the service page's programming mode set one thing, the chip's
// TimeTable flag, which the device image is built with; a change asks for the process again.
TEST(RemoteCommand, ProgrammingModeIsTheChipsTimeTableFlag) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    plat::MessageRecorder box;
    programming::ProgrammerStateBlock block;
    bstest::ProgrammerWindow w(dir, &block, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    EXPECT_EQ(dlg.remote.OnCopyData(531, "S", 0), 0) << "no chip, no mode";
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    ASSERT_NE(dlg.body(), nullptr);
    w.app.block = &block;
    using D = CInternalFunctionsDlg;
    // The five steps go through both ways of setting the flag: 1 is serial and 0 parallel, and
    // small letters count like capitals. The last step asks for parallel when it is already set,
    // so there nothing changes.
    const struct {
        bool remote;  // else the service page
        const char* text;
        uint32_t flag;
    } steps[] = {{true, "s", 1}, {false, "0", 0}, {false, "1", 1}, {true, "P", 0}, {true, "p", 0}};
    for (const auto& s : steps) {
        // Put back to 1 before each step, so that a 0 afterwards can come from this step alone.
        dlg.processState = 1;
        // Read here and not taken from the table, because whether a step is a change depends on
        // the mode the chip is in at that moment.
        const uint32_t before = dlg.body()->timeTableBit0;
        dlg.messages.clear();
        if (s.remote) {
            EXPECT_EQ(dlg.remote.OnCopyData(531, s.text, 0), 1) << s.text;
        } else {
            // The page is filled from the window, altered as a user would and applied again, which
            // is the full way of a service page value.
            D page(w.app);
            dlg.FillInternalFunctions(page);
            EXPECT_EQ(page.values[D::kProgrammingMode], int32_t(before)) << "the page shows the chip's mode";
            page.values[D::kProgrammingMode] = std::atoi(s.text);
            dlg.ApplyInternalFunctions(page);
            const std::string said = s.flag ? "Set Programming Mode to Serial" : "Set Programming Mode to Parallel";
            EXPECT_NE(std::find(dlg.messages.begin(), dlg.messages.end(), said), dlg.messages.end()) << s.text;
        }
        EXPECT_EQ(dlg.body()->timeTableBit0, s.flag) << s.remote << " " << s.text;
        // A step that sets the mode already in force leaves the process done; a real change clears
        // it.
        EXPECT_EQ(dlg.processState, before == s.flag ? 1 : 0) << "only a change sends the process again: " << s.text;
    }
    EXPECT_EQ(box.count(), 0u);
}

TEST_F(AppTest, RoutesTextsByRunMode) {
    dir_.Write("prog/Config.ini", "[BasicSetting]\nSW_NAME=QXBurn\n");
    Lang("English.lang", "[English.lang]\nhello=HELLO\nexport failed !=EXPORT FAILED\n");
    CProgrammerApp& app = App();
    ASSERT_FALSE(app.InitInstance()); // no driver file here; the folders and SW_NAME are known
    EXPECT_EQ(app.swName(), "QXBurn");
    app.language = "English.lang";
    // Takes the lines meant for the command line, so they can be compared at the end.
    std::vector<std::string> lines;
    app.writeLine = [&](const std::string& l) { lines.push_back(l); };
    // Two windows stand for the two places a text can go, the host's and the program's own, so a
    // text sent to the wrong one is noticed.
    Receiver host("host"), owner("owner");
    app.hostWindow = host.window();
    app.mainWindow = owner.window();
    plat::MessageRecorder box;

    // Without a state block: translated, a box.
    EXPECT_EQ(app.ShowMessage("hello", 0, "Info", true, "!"), "HELLO!");
    programming::ProgrammerStateBlock block;
    app.block = &block;
    EXPECT_EQ(app.ShowMessage("hello", 0, "Info", true, "", true, true), "HELLO"); // no-box flag
    EXPECT_EQ(app.ShowMessage("hello", 0, "Info", false, "", false), "hello");     // not shown
    block.runMode = 2;
    // The added text is put behind the message as it is, here a blank and a number.
    EXPECT_EQ(app.ShowMessage("hello", 0, "Info", true, " 1"), "hello 1"); // command line: as written
    block.runMode = 3;
    // In run mode 3 the text goes to the host untranslated, while the status sent next still
    // reaches the program's main window in its translated form.
    EXPECT_EQ(app.ShowMessage("hello", 0, "Info", true), "hello");
    app.SendStatusById(134, " x", true);
    block.runMode = 2;
    // The wording of a failed export is translated even in run mode 2, where the plain message
    // above was not.
    EXPECT_EQ(app.ReportResult(0, "a.HEX", 2, false), "a.HEX EXPORT FAILED");
    block.runMode = 0;
    // Action 0 done is told to the main window as "a.otp saved". Action 1 done, on the next line,
    // gives an empty text and tells nobody.
    app.ReportResult(0, "a.otp", 0, true);
    EXPECT_EQ(app.ReportResult(0, "a.otp", 1, true), "");
    {
        // The window-command console takes the texts of the window modes, with no box.
        Receiver console("QXBurn - Window Command Mode");
        // The console's title starts with the SW_NAME read from Config.ini above.
        block.runMode = 1;
        app.ShowMessage("hello", 0, "Info", true);
        block.runMode = 0;
        app.ShowMessage("bye", 0, "Info", false);
        // The console gets the text with its closing zero byte, so HELLO is six bytes long. The
        // length is given to std::string because it would otherwise stop at that zero.
        EXPECT_EQ(console.got_,
                  (std::vector<Receiver::Got>{{0, kConsoleRemoteText, std::string("HELLO\0", 6)},
                                              {0, kConsoleText, std::string("bye\0", 4)}}));
    }
    // One box from the first call, made without a state block, is all the user sees; the later
    // texts went to a window or a line.
    EXPECT_EQ(box.texts(), (std::vector<std::string>{"HELLO!"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"hello 1", "a.HEX EXPORT FAILED"}));
    EXPECT_EQ(host.got_, (std::vector<Receiver::Got>{{kStatusPlain, kMsgStatus, "hello"}}));
    EXPECT_EQ(owner.got_, (std::vector<Receiver::Got>{{kStatusTranslated, kMsgStatus, "saved x"},
                                                      {kStatusTranslated, kMsgStatus, "a.otp saved"}}));
}

TEST_F(AppTest, CountersRecentFilesAndTheProfile) {
    CProgrammerApp& app = App();
    app.ReadProfile();
    std::vector<std::string> shown;
    // Stands in for the window's fields and notes each update as "id=text".
    app.setControlText = [&](int id, const std::string& t) { shown.push_back(std::to_string(id) + "=" + t); };
    // Three good and two failed, which makes the 5, 3 and 2 expected below.
    for (bool ok : {true, true, false, true, false})
        app.UpdateCounters(1, ok);
    EXPECT_EQ(app.total, 5);
    shown.clear();
    // Action 0 shows the counters without counting, so the failure passed with it changes nothing.
    app.UpdateCounters(0, false);
    EXPECT_EQ(shown, (std::vector<std::string>{"1035=5", "1273=3", "1274=2"}));
    app.UpdateCounters(7, true); // an unknown action shows nothing
    EXPECT_EQ(shown.size(), 3u);

    // The list holds four names, newest first: adding /e to four drops /d. A name that differs in
    // case alone is the same file; it moves to the front in its new spelling.
    const struct {
        const char* what;
        std::vector<std::string> before;
        std::string add;
        std::vector<std::string> after;
    } cases[] = {
        {"four and a new one", {"/a", "/b", "/c", "/d"}, "/e", {"/e", "/a", "/b", "/c"}},
        {"already there in other case", {"/a", "/B", "/c"}, "/b", {"/b", "/a", "/c"}},
        {"empty path", {"/a"}, "", {"/a"}},
        // A name as it was typed is kept absolute, so that it opens from any other folder.
        {"relative name", {"/a"}, "s.OTP", {std::filesystem::current_path().string() + "/s.OTP", "/a"}},
        {"relative folder", {"/a"}, "fw/../fw/s.OTP", {std::filesystem::current_path().string() + "/fw/s.OTP", "/a"}},
    };
    for (const auto& c : cases) {
        while (!app.recentFiles().empty())
            app.RemoveRecentFile(0);
        // Added from the back, because each new name goes to the front and the list would
        // otherwise end up reversed.
        for (auto it = c.before.rbegin(); it != c.before.rend(); ++it)
            app.AddRecentFile(*it);
        app.AddRecentFile(c.add);
        EXPECT_EQ(app.recentFiles(), c.after) << c.what;
    }
    // A position that does not exist is ignored when removing and gives an empty name when asked
    // for. Positions count from 0, so 1 is the second entry.
    app.RemoveRecentFile(9);
    EXPECT_EQ(app.GetRecentFile(1), "/a");
    EXPECT_EQ(app.GetRecentFile(5), "");

    ASSERT_TRUE(app.WriteProfile());
    const std::string key = "Software\\Varnel\\Corvane\\burnstation\\";
    // Opened anew from the file, so what is read here was really written and is not just held in
    // memory.
    plat::Settings store(dir_ / "registry.ini");
    EXPECT_EQ(store.GetString(key + "Parameter", "OKCount"), "3");
    // A profile with File1 empty and File2 set reads one entry and writes it back as File1.
    store.SetString(key + "Recent File List", "File1", "");
    store.SetString(key + "Recent File List", "File2", "/p/x.otp");
    // Values outside the usual range: 5 is read as 1, and 263, which is 256 + 7, as 7.
    store.SetString(key + "Parameter", "EraseBeforeProgramFlag", "5");
    store.SetString(key + "Parameter", "PreviousFileType", "263");
    CProgrammerApp again(dir_ / "prog", store);
    again.ReadProfile();
    EXPECT_EQ(again.recentFiles(), (std::vector<std::string>{"/p/x.otp"}));
    EXPECT_EQ(again.total, 5);
    EXPECT_EQ(again.eraseBeforeProgram, 1);
    EXPECT_EQ(again.previousFileType, 7);
    // Leaving writes the profile again. The single entry moves up to File1 and the old File2 has
    // to go, or it would come back as a second entry at the next start.
    ASSERT_TRUE(again.ExitInstance());
    EXPECT_EQ(store.ValueNames(key + "Recent File List"), (std::vector<std::string>{"File1"}));
}

TEST_F(AppTest, FilterFileChecksAndTemporaryNames) {
    bltest::ScopedEnv tmp("TMPDIR", dir_.path().c_str());
    CProgrammerApp& app = App();
    // The kind used last leads the filter, so it is the one the dialog offers first. The others
    // follow in their fixed order.
    app.previousFileType = 7;
    EXPECT_EQ(app.OpenFileFilter(), "PND Files(*.pnd)|*.pnd|OTP/MTP Files(*.otp;*.mtp)|*.otp;*.mtp|"
                                    "BTP Files(*.btp)|*.btp|V58 Files(*.v58)|*.v58||");
    app.previousFileType = 1;
    // A chip map with voice adds the VOC and DAT entries at the end.
    app.hasVoice = true;
    EXPECT_EQ(app.OpenFileFilter(), "OTP/MTP Files(*.otp;*.mtp)|*.otp;*.mtp|BTP Files(*.btp)|*.btp|"
                                    "PND Files(*.pnd)|*.pnd|V58 Files(*.v58)|*.v58|VOC Files(*.voc)|*.voc|"
                                    "DAT Files(*.dat)|*.dat||");

    std::vector<std::string> lines;
    app.writeLine = [&](const std::string& l) { lines.push_back(l); };
    programming::ProgrammerStateBlock block;
    block.runMode = 2;
    app.block = &block;
    EXPECT_FALSE(app.CheckFileExists("C:\\work\\gone.otp", true));
    // The second argument decides whether a missing file is reported. This call passes false, so
    // gone.otp appears once in the lines below and not twice.
    EXPECT_FALSE(app.CheckFileExists(dir_ / "gone.otp", false));
    EXPECT_TRUE(app.CheckFileExists(dir_.Write("here.otp", "x"), true));
    // The type goes from 1 to 7 by the extension, whose case does not matter. The missing c.btp
    // that follows is refused and leaves the 7 alone.
    EXPECT_TRUE(app.TakeChosenFile(dir_.Write("b.PND", "x")));
    EXPECT_EQ(app.previousFileType, 7);
    EXPECT_FALSE(app.TakeChosenFile(dir_ / "c.btp"));
    EXPECT_EQ(app.previousFileType, 7);
    EXPECT_EQ(lines, (std::vector<std::string>{"ERR_0003: Failed to find gone.otp",
                                               "ERR_0003: Failed to find c.btp"}));
    // In the window the text goes through the language, which lacks it: it keeps its blank.
    Lang("English.lang", "[descriptor]\nACP=1252\n[English.lang]\nOpen File=Open File\n");
    app.language = "English.lang";
    block.runMode = 0;
    {
        plat::MessageRecorder box;
        EXPECT_FALSE(app.CheckFileExists(dir_ / "gone one.otp", true));
        EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0003: Failed to find gone one.otp"});
    }

    // A given name leads to a fixed file name, while an empty one makes a new file that already
    // exists when the call returns.
    const std::string fixed = app.MakeTempIniPath("~SPC");
    EXPECT_EQ(plat::FileNameOf(fixed), "~SPC.ini");
    const std::string fresh = app.MakeTempIniPath("");
    EXPECT_TRUE(plat::FileExists(fresh));
    EXPECT_EQ(plat::ExtensionOf(fresh), ".ini");
    CProgrammerApp::DeleteFileIfPresent(fresh);
    // The second call finds nothing to delete and has to put up with that.
    CProgrammerApp::DeleteFileIfPresent(fresh);
    EXPECT_FALSE(plat::FileExists(fresh));
}

TEST_F(AppTest, StartUpAndChipMap) {
    {
        // An empty SW_NAME in an existing Config.ini is told; the saving of the profile that
        // follows keeps the user's values, which were not read yet.
        plat::Settings(dir_ / "registry.ini")
            .SetString("Software\\Varnel\\Corvane\\burnstation\\Parameter", "OKCount", "9");
        dir_.Write("prog/Config.ini", "[BasicSetting]\nSW_NAME=\n");
        dir_.Write("prog/SOCKRA_NO_COUNT.DEC", "");
        plat::MessageRecorder box;
        // The start fails before the profile is read, so the counters in memory are not the
        // user's. The 9 stored beforehand must survive the saving at exit.
        EXPECT_FALSE(App().InitInstance());
        EXPECT_TRUE(App().HasNoCountMarker());
        EXPECT_EQ(box.texts(), (std::vector<std::string>{"Config.ini Error!"}));
        EXPECT_TRUE(App().ExitInstance());
        EXPECT_EQ(plat::Settings(dir_ / "registry.ini")
                      .GetString("Software\\Varnel\\Corvane\\burnstation\\Parameter", "OKCount"),
                  "9");
    }
    // Over the bundled drivers: the chip map loads and the profile is read.
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir_.path().c_str());
    // A settings file of its own, so the 9 stored above has no part in this half.
    plat::Settings store(dir_ / "bundled.ini");
    store.SetString("Software\\Varnel\\Corvane\\burnstation\\Parameter", "OKCount", "41");
    CProgrammerApp app(BL_BIN_DIR, store);
    plat::MessageRecorder box;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_NE(app.driverFile().find("DriverMCU_"), std::string::npos);
    ASSERT_EQ(app.LoadChipMap(1), 1);
    EXPECT_FALSE(app.driverTable().entries().empty());
    // The count was read from the profile by InitInstance(); nothing here asks for it separately.
    EXPECT_EQ(app.okCount, 41);
    EXPECT_EQ(app.installerName(), app.swName() + "V327Build20190215Install.exe");
    ASSERT_TRUE(app.LoadLanguages());
    EXPECT_EQ(app.TranslateText("S_YES"), "Yes");
    EXPECT_EQ(box.count(), 0u);
}

TEST_F(AppTest, MessageBoxButtonsCarryTranslatedCaptions) {
    bltest::ScopedEnv log("QXMSGBOX", nullptr);
    std::vector<ButtonCaptions> seen;
    plat::SetGuiSink([&](const plat::MessageRequest&) {
        // The captions exist while a box is up, so they are copied here; afterwards the pointer is
        // null again, as checked below.
        seen.push_back(*ActiveButtonCaptions());
        return plat::IDNO;
    });
    Lang("Deutsch.lang", "[Deutsch.lang]\nS_YES=Ja\nS_NO=Nein\n");
    App().language = "Deutsch.lang";
    EXPECT_EQ(HookedMessageBox(App(), "Weiter?", "Frage", plat::MB_YESNO), plat::IDNO);
    App().language = "Missing.lang";
    HookedMessageBox(App(), "Weiter?", "Frage", plat::MB_YESNO);
    // The sink refers to the local list, so it has to be taken out before the test ends.
    plat::SetGuiSink(nullptr);
    EXPECT_EQ(ActiveButtonCaptions(), nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].yes, "Ja");
    EXPECT_EQ(seen[0].no, "Nein");
    // Deutsch.lang has no entry for this caption, so its key is shown unchanged, like S_YES when
    // the whole file is missing.
    EXPECT_EQ(seen[0].ok, "S_OK");
    EXPECT_EQ(seen[1].yes, "S_YES");
}

TEST_F(AppTest, ViewerFolderIsRememberedAndTheViewerStarted) {
    // A small script plays the viewer: it writes its first argument into a file beside itself,
    // which proves both the start and the file it was given.
    const std::string viewer = dir_.Write("inst/bin/fusesheet", "#!/bin/sh\necho \"$1\" > \"$0.ran\"\n");
    ::chmod(viewer.c_str(), 0755);
    dir_.Write("prog/Config.ini", "[BasicSetting]\nSW_NAME=QXBurn\n");
    App().currentFile = "/p/a.otp";
    // The same viewer is found from the installation folder and from its bin folder, the latter
    // with a slash at the end.
    for (const std::string& folder : {dir_ / "inst", dir_ / "inst/bin/"}) {
        EXPECT_EQ(FindViewerInFolder(folder), viewer) << folder; // a BIN folder gets no second BIN
        ::unlink((viewer + ".ran").c_str());
        ASSERT_TRUE(AcceptViewerFolder(App(), folder));
        EXPECT_EQ(plat::ini::GetString(App().settingsPath(), "FUSESHEET_EXE", "Path"), viewer);
        // The viewer runs as a process of its own, so its file may come later; the loop gives it
        // up to 5 seconds, in 500 waits of 10 milliseconds.
        for (int i = 0; i < 500 && dir_.Read(viewer + ".ran").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(dir_.Read(viewer + ".ran"), "/p/a.otp\n");
    }
    plat::MessageRecorder box;
    EXPECT_FALSE(AcceptViewerFolder(App(), dir_ / "prog"));
    // A folder without the viewer empties the stored path. The default "unset" tells an emptied
    // entry from a missing one, as it would come back for the latter.
    EXPECT_EQ(plat::ini::GetString(App().settingsPath(), "FUSESHEET_EXE", "Path", "unset"), "");
    EXPECT_EQ(box.texts(), (std::vector<std::string>{"Can not find fusesheet.exe."}));
    // The choice is the user's: the program folder's Config.ini stays as it was shipped.
    EXPECT_EQ(dir_.Read("prog/Config.ini"), "[BasicSetting]\nSW_NAME=QXBurn\n");
}

// Runs the command through the shell, with env as variable settings in front of it. Error output
// is joined to the normal output, so messages can be checked as well. The status is written once
// the command has ended, and stays as it was if it could not be started.
std::string RunHost(const std::string& env, const std::string& args, int* status = nullptr) {
    const std::string cmd = env + " " + BL_BIN_DIR + "/burnhost " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char b[512];
        while (std::fgets(b, sizeof b, p))
            out += b;
        const int s = pclose(p);
        if (status) *status = WEXITSTATUS(s);
    }
    return out;
}

TEST(BurnHostApp, CountersAndRecentFilesSurviveTwoRuns) {
    bltest::TempDir dir;
    // Both runs share this folder, which is how the second one finds the counters of the first,
    // and the user's own profile is left alone.
    const std::string env = "XDG_CONFIG_HOME=" + dir.path() + " TMPDIR=" + dir.path();
    int status = -1;
    RunHost(env, "app count ok count ok count fail recent /w/a.otp recent /w/b.mtp", &status);
    EXPECT_EQ(status, 0);
    // Two good and one failed from the first run and one more good make 4, 3 and 1. They appear
    // twice because both count and show print them. /W/A.OTP takes the place of /w/a.otp and moves
    // ahead of b.mtp.
    EXPECT_EQ(RunHost(env, "app count ok recent /W/A.OTP show", &status),
              "Total: 4\nOK: 3\nFail: 1\nTotal: 4\nOK: 3\nFail: 1\n&1 /W/A.OTP\n&2 /w/b.mtp\nLanguage: "
              "English.lang\n");
    // The host counts recent files from 1, so this removes /W/A.OTP and leaves b.mtp as the first
    // entry.
    EXPECT_EQ(RunHost(env, "app forget 1 count clear", &status), "Total: 0\nOK: 0\nFail: 0\n");
    EXPECT_EQ(RunHost(env, "app show", &status),
              "Total: 0\nOK: 0\nFail: 0\n&1 /w/b.mtp\nLanguage: English.lang\n");
    EXPECT_NE(RunHost(env, "app --folder " + dir.path() + " show", &status).find("no writer driver file"),
              std::string::npos);
    EXPECT_EQ(status, 1);
}

TEST(BurnHostHex, WritesReadsAndRefusesDamage) {
    bltest::TempDir dir;
    dir.Write("abc", "abc");
    EXPECT_EQ(RunHost("", "crc " + (dir / "abc")), "9DD6\n");
    // The same three bytes with 0xFFFF given as well, which changes the sum.
    EXPECT_EQ(RunHost("", "crc " + (dir / "abc") + " 0xFFFF"), "514A\n");
    dir.Write("ten", "AAAAAAAAAA");
    int status = -1;
    // Ten bytes from 0x1FFFA cross a 64 KB border: six fit up to 0x1FFFF and four follow at
    // 0x20000.
    RunHost("", "hex write " + (dir / "t.hex") + " 0x1FFFA " + (dir / "ten"), &status);
    EXPECT_EQ(status, 0);
    // A data record must not cross the border, so there are two, each behind a record with the
    // upper address half, 1 and then 2. The first record's bytes add up to 0x385; the low byte 85
    // is completed to 100 hexadecimal by the checksum 7B.
    EXPECT_EQ(dir.Read("t.hex"), ":020000040001F9\r\n:06FFFA004141414141417B\r\n:020000040002F8\r\n"
                                 ":0400000041414141F8\r\n:00000001FF\r\n");
    EXPECT_EQ(
        RunHost("", "hex read " + (dir / "t.hex") + " 16 0x1FFF8 0xFFFFFFFF " + (dir / "back"), &status),
        "end 0xC\n");
    // Reading starts two bytes before the data and covers 16, so the ten letters stand between two
    // and four bytes of FF. The printed end 0xC is 12, two bytes of gap and ten of data.
    EXPECT_EQ(dir.Read("back"), "\xFF\xFF"
                                "AAAAAAAAAA\xFF\xFF\xFF\xFF");
    // The second record announces four data bytes and holds one, like a file broken off while it
    // was copied.
    dir.Write("cut.hex", ":0400000041414141F8\r\n:0400040041\r\n:00000001FF\r\n");
    EXPECT_NE(RunHost("", "hex read " + (dir / "cut.hex") + " 16 0 0xFFFFFFFF " + (dir / "cut"), &status)
                  .find("is not a whole Intel-HEX file"),
              std::string::npos);
    EXPECT_EQ(status, 1);
    // A damaged file leaves no output behind that could be taken for a good one.
    EXPECT_FALSE(plat::FileExists(dir / "cut"));
    EXPECT_EQ(
        RunHost("", "hex read " + (dir / "t.hex") + " 8 0x1FFF8 0xFFFFFFFF " + (dir / "short"), &status),
        "end 0xC\nburnhost: " + (dir / "t.hex") +
            " gives data up to 0xC, past the 8 bytes read; that data is left out\n");
    // Data past the requested size is reported but is no failure. Of the 12 bytes up to the end, 8
    // are kept and the last four letters are left out.
    EXPECT_EQ(status, 0);
}

} // namespace

namespace {

// A menu of texts ("-" a separator, "New >" the popup), each item with its command.
class FakeMenu : public burnstation::MenuEditor {
public:
    // Pairs of command and text in menu order. Id 0 marks entries without a command, which are the
    // separators and the popup.
    std::vector<std::pair<int, std::string>> items;
    int ItemCount() const override { return int(items.size()); }
    // With id 0 the text does not matter and the entry becomes a separator.
    void InsertItem(int position, int id, const std::string& text) override {
        items.insert(items.begin() + position, {id, id ? text : "-"});
    }
    void RemoveAt(int position) override { items.erase(items.begin() + position); }
    void RemoveById(int id) override {
        // Takes out every entry with the id. That is why FileMenu() gives its commands one id of
        // their own, so removing by other ids leaves them in place.
        std::erase_if(items, [&](const auto& item) { return item.first == id; });
    }
    void SetText(int id, const std::string& text) override {
        for (auto& item : items)
            if (item.first == id) item.second = text;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item.second);
        return out;
    }
};

// Builds the File menu as it stands without recent files, with or without the popup in front. Its
// last two entries are a separator and Exit, and the recent files go in ahead of them.
FakeMenu FileMenu(bool withNew) {
    FakeMenu m;
    if (withNew) m.items.push_back({0, "New >"});
    for (const char* t : {"Open", "Open and Download", "-", "Select IC and Process", "Download", "Upload",
                          "-", "Save", "Save As", "Export to HEX file", "-", "Exit"})
        m.items.push_back({t[0] == '-' ? 0 : 1, t});
    return m;
}

TEST(RecentFileMenu, FollowsTheListBeforeTheLastSeparator) {
    bltest::TempDir dir;
    burnstation::CProgrammerApp app(dir.path(), plat::Settings(dir / "registry.ini"));
    // Runs with and without the popup, because it shifts the position of everything behind it by
    // one.
    for (bool withNew : {false, true}) {
        app.hasPTimer = withNew;
        FakeMenu menu = FileMenu(withNew);
        const std::vector<std::string> bare = menu.Texts();
        app.fileMenu = [&] { return &menu; };
        app.AddRecentFile("/p/a.otp");
        app.AddRecentFile("/p/b.otp");
        std::vector<std::string> want = bare;
        // Two from the end is the last separator, so the new group with its own separator stands
        // between the export item and that one.
        want.insert(want.end() - 2, {"-", "&1 /p/b.otp", "&2 /p/a.otp"});
        EXPECT_EQ(menu.Texts(), want) << withNew;
        // Three more names make five. The list keeps four, so a.otp falls out and the numbers are
        // given anew from the front.
        for (const char* f : {"/p/c.otp", "/p/d.otp", "/p/e.otp"})
            app.AddRecentFile(f);
        want = bare;
        want.insert(want.end() - 2, {"-", "&1 /p/e.otp", "&2 /p/d.otp", "&3 /p/c.otp", "&4 /p/b.otp"});
        EXPECT_EQ(menu.Texts(), want) << withNew;
        // Position 1 is d.otp, and the entries behind it move up and get new numbers.
        app.RemoveRecentFile(1);
        want = bare;
        want.insert(want.end() - 2, {"-", "&1 /p/e.otp", "&2 /p/c.otp", "&3 /p/b.otp"});
        EXPECT_EQ(menu.Texts(), want) << withNew;
        // The last removal also takes the separator that came with the list, so the menu is back
        // to its first form and the next round starts with an empty list.
        while (!app.recentFiles().empty())
            app.RemoveRecentFile(0);
        EXPECT_EQ(menu.Texts(), bare) << withNew;
    }
    app.UpdateRecentFileMenu(nullptr); // no File menu: nothing to do
}

TEST(RecentFileMenu, NewKeepsOnlyTheKindsTheChipMapLists) {
    bltest::TempDir dir;
    burnstation::CProgrammerApp app(dir.path(), plat::Settings(dir / "registry.ini"));
    const struct {
        bool rfid, ptimer;
        std::vector<std::string> newItems;
        bool popupStays;
    } cases[] = {{true, true, {"RFID", "P-Timer"}, true},
                 {true, false, {"RFID"}, true},
                 {false, true, {"P-Timer"}, true},
                 {false, false, {}, false}};
    for (const auto& c : cases) {
        app.hasRfid = c.rfid;
        app.hasPTimer = c.ptimer;
        FakeMenu file = FileMenu(true), popup;
        popup.items = {{burnstation::kNewRfidCommand, "RFID"}, {burnstation::kNewPTimerCommand, "P-Timer"}};
        // Gets the File menu together with the popup, as the popup's own entry in the File menu
        // goes too when both kinds are missing.
        app.RemoveUnusedNewItems(&file, &popup);
        EXPECT_EQ(popup.Texts(), c.newItems);
        // Looks at the first entry: it is "New >" while the popup stays, and "Open" moves up when
        // it goes.
        EXPECT_EQ(file.Texts().front() == "New >", c.popupStays);
    }
}

} // namespace
