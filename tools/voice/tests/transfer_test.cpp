// voiceload's model: the command line, which path a chip body takes, and the emulator transfers
// through iceport against the virtual classic ICE's voice memory (1 MB, type 86H). iceport keeps
// the devices of its first load: this program is its own process and names them before that load.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <atomic>
#include <cstddef>
#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "programming/stateblock.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"
#include "pndfile.h"
#include "voiceice.h"
#include "voice/transfer.h"

namespace {

using voice::TransferJob;

// The programmer modules take the link's zeroed area as their state block.
static_assert(sizeof(programming::ProgrammerStateBlock) <= voice::kProgrammerBlockBytes);
// Size alone would not do: a block used in place in raw storage also needs its alignment met, and
// max_align_t is the strictest one that ordinary allocation promises.
static_assert(alignof(programming::ProgrammerStateBlock) <= alignof(std::max_align_t));

// The words come in a fixed order: body, quoted file, mode, owner, connection, verify, and a range
// that may be left off and is then 0. The body is put in upper case, and the quotes keep the space
// in "My Voice" from splitting the path.
TEST(VoiceloadCommandLine, TheWordsOfTheLine) {
    const TransferJob empty = voice::ParseLoadCommandLine("  ");
    EXPECT_EQ(empty.mode, 3);
    const TransferJob j = voice::ParseLoadCommandLine("qx48r30 \"/p/My Voice/demo.DAT\" 1 1A2B 2 1");
    EXPECT_EQ(j.body, "QX48R30");
    EXPECT_EQ(j.file, "/p/My Voice/demo.DAT");
    EXPECT_EQ(j.mode, 1);
    // The owner is read as hexadecimal without a prefix, so 1A2B gives 6699.
    EXPECT_EQ(j.owner, 0x1A2Bu);
    EXPECT_EQ(j.connection, 2);
    EXPECT_TRUE(j.verify);
    EXPECT_EQ(j.range, 0);
    const TransferJob k = voice::ParseLoadCommandLine("B \"x.PND\" 2 0 0x10 0 2");
    EXPECT_EQ(k.connection, 16);
    EXPECT_FALSE(k.verify);
    EXPECT_EQ(k.range, 2);
    // The suffix goes before the extension of the last path part. The dot in the folder v.1 must
    // not count as one, or the second path, which has no extension, would be cut inside its folder
    // name.
    EXPECT_EQ(voice::UploadPathOf("/p/v.1/demo.DAT"), "/p/v.1/demo_Upload.DAT");
    EXPECT_EQ(voice::UploadPathOf("/p/v.1/demo"), "/p/v.1/demo_Upload");
}

// A text message (256) is cut at the first @@@, and some texts are replaced or dropped. 272
// carries two little-endian 32-bit numbers and 273 one. 512 and 513 carry a decimal digit as text,
// with an empty text read as 0. Too few bytes, or an unlisted code such as 514, give None.
TEST(VoiceloadCommandLine, TheProgrammersStatusMessages) {
    using voice::ProgrammerStatus;
    // The explicit length keeps the zero bytes; without it the string would end at the first one
    // and be empty. The bytes hold 0 and then 64H, which is 100.
    const std::string range("\0\0\0\0\x64\0\0\0", 8);
    struct Case {
        uint32_t code;
        std::string bytes;
        ProgrammerStatus::Kind kind;
        std::string text;
        int32_t first, second;
    } cases[] = {
        {256, "Verify Error@@@1A2B@@@ROM", ProgrammerStatus::Text, "Verify Error", 0, 0},
        {256, "Auto ......", ProgrammerStatus::Text, "Programming code ......", 0, 0},
        {256, "Downloading Auto Command ......", ProgrammerStatus::None, "", 0, 0},
        {256, "Downloading User Specified Data ......", ProgrammerStatus::None, "", 0, 0},
        {272, range, ProgrammerStatus::Range, "", 0, 100},
        {272, range.substr(0, 7), ProgrammerStatus::None, "", 0, 0},
        {273, std::string("\x2A\0\0\0", 4), ProgrammerStatus::Position, "", 42, 0},
        {273, "\x2A", ProgrammerStatus::None, "", 0, 0},
        {512, "4", ProgrammerStatus::Done, "", 4, 0},
        {513, "1", ProgrammerStatus::Failed, "", 1, 0},
        {513, "", ProgrammerStatus::Failed, "", 0, 0},
        {514, "4", ProgrammerStatus::None, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.bytes);
        const ProgrammerStatus s = voice::ReadProgrammerStatus(c.code, c.bytes);
        EXPECT_EQ(s.kind, c.kind);
        if (s.kind == ProgrammerStatus::Text) {
            EXPECT_EQ(s.text, c.text);
        }
        // The numbers are compared for every kind, so a message that carries none, or is too
        // short, must leave both at 0.
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.second, c.second);
    }
}

// CheckBody returns an empty string when it finds the body and sets the job's writer from the
// matching entry. The files are added one by one, so the error first names the missing lists and
// then, once a list can be read, the body that is not in it.
TEST(VoiceloadChipCheck, TheListsInTheirOrder) {
    bltest::TempDir d;
    const std::string tools = d / "bin";
    std::filesystem::create_directories(tools);
    TransferJob job;
    job.body = "QX10";
    EXPECT_EQ(voice::CheckBody(tools, job),
              "Cannot Find or Load VMCUInfo.INI, FMCUInfo.INI and QX-VOICETEM.INI Failed !");
    d.Write("bin/VMCUInfo.INI", "[Body]\ncount=2\nbody1=qx20, 0, 64K, 1\nbody2=QX30, 1, 64K, 0\n");
    EXPECT_EQ(voice::CheckBody(tools, job), "Cannot Support the Body 'QX10' !");
    d.Write("bin/FMCUInfo.INI", "[Body]\ncount=1\nbody1=QX10, 2\n");
    // This list lies in VoiceBIN beside the tool folder. Here the fifth word decides: spi gives
    // writer 1 and ICE gives 0, in either letter case. The usb entry matches neither, so QX60
    // counts as not found although it is listed.
    d.Write("VoiceBIN/QX-VOICETEM.INI", "; bodies\n[Body]\nQX40 a b c spi ; writer\nqx50 a b c ICE\nQX60 a b c usb\n");
    struct Case {
        const char* body;
        int writer;
        bool found;
    } cases[] = {{"QX20", 1, true}, {"qx30", 0, true}, {"QX10", 1, true}, {"QX40", 1, true},
                 {"QX50", 0, true}, {"QX60", 7, false}, {"QX70", 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TransferJob t;
        t.body = c.body;
        // 7 is neither of the two values a match can give, so it shows whether a failed check left
        // the job's writer untouched.
        t.writer = 7;
        EXPECT_EQ(voice::CheckBody(tools, t).empty(), c.found);
        EXPECT_EQ(t.writer, c.writer);
    }
}

// gtest builds a new fixture object for each test, so the files in dir_ are not shared between
// tests. The virtual devices and the environment belong to the process and are shared by the whole
// suite.
class VoiceTransfer : public ::testing::Test {
protected:
    // This runs once, before the suite's first test binds a link. The variables must be in place
    // by then, because setting them after iceport's first load would no longer change its devices.
    static void SetUpTestSuite() { voicetest::UseVirtualVoiceIce(); }
    // Runs one transfer to its end; the reports in order, as texts.
    std::vector<std::string> Run(voice::TransferEngine& engine, const TransferJob& job, int direction) {
        std::vector<std::string> out;
        // The lock covers reports that arrive on another thread than the caller's. After Wait the
        // list is read without it, since the job is over by then.
        std::mutex m;
        engine.Transfer(job, direction, [&](const voice::TransferReport& r) {
            std::lock_guard<std::mutex> lock(m);
            switch (r.kind) {
            case voice::TransferReport::Text: out.push_back(r.text); break;
            case voice::TransferReport::Progress: out.push_back(std::to_string(r.value) + "%"); break;
            case voice::TransferReport::Ended: out.push_back("ended"); break;
            case voice::TransferReport::Cancelled: out.push_back("cancelled"); break;
            case voice::TransferReport::Result: out.push_back(r.value ? "ok" : "failed"); break;
            // Done adds no text, so the last entry of the list is the job's result, which the
            // tests read with back().
            case voice::TransferReport::Done: break;
            }
        });
        engine.Wait();
        return out;
    }
    // A voice data file of `size` bytes (byte i = i * step + first) and their byte sum.
    std::string DataFile(const std::string& name, size_t size, int step, int first) {
        // The sum wraps at 16 bits and follows the image low byte first. For size 4, step 13 and
        // first 1 the bytes are 1, 14, 27 and 40; their sum 82 is 52H, so the file ends in 52 00.
        // The cast to uint8_t matters because a signed char of 80H or more would be added as a
        // negative number.
        std::string image(size, '\0');
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * size_t(step) + size_t(first));
        uint16_t sum = 0;
        for (char c : image) sum = static_cast<uint16_t>(sum + uint8_t(c));
        return dir_.Write(name, image + char(sum & 0xFF) + char(sum >> 8));
    }
    bltest::TempDir dir_;
};

// The job leaves the writer unset, which sends it to the emulator. The progress texts follow the
// image without its sum: 40% and 80% are 1000 and 2000 of 2500 bytes.
TEST_F(VoiceTransfer, AnImageGoesIntoTheVoiceMemoryInBlocksAndComesBack) {
    voice::HardwareLink link;
    // Bind gives an empty string on success and the error text otherwise. The engine is declared
    // after the link it works through, so it is destroyed before it.
    ASSERT_EQ(link.Bind(bltest::BinDir()), "");
    voice::TransferEngine engine(link);
    const std::string file = DataFile("v/demo.DAT", 2500, 13, 1);
    TransferJob job;
    job.body = "QX48R30";
    job.file = file;
    job.mode = 1;
    job.connection = 2;
    EXPECT_EQ(Run(engine, job, 1),
              (std::vector<std::string>{"Connecting to QX-ICE...", "Check QX-ICE OK", "Downloading data ......", "40%", "80%",
                                        "100%", "0%", "Downloading data OK !", "0%", "ended", "ok"}));
    job.verify = true;
    const auto verified = Run(engine, job, 1);
    // The last three reports are "0%", "ended" and "ok", so the closing message is fourth from the
    // end. With fewer than four reports the index wraps to a huge value and at() throws instead of
    // reading outside the list.
    EXPECT_EQ(verified.at(verified.size() - 4), "Verifying data OK !") << ::testing::PrintToString(verified);

    // Read back beside the file: the image and its byte sum, the same form.
    const auto up = Run(engine, job, 2);
    EXPECT_EQ(up.at(up.size() - 4), "Uploading to 'demo_Upload.DAT' OK") << ::testing::PrintToString(up);
    EXPECT_EQ(dir_.Read("v/demo_Upload.DAT"), dir_.Read("v/demo.DAT"));

    // A file that is not there fails with its name.
    job.file = dir_ / "v/missing.DAT";
    const auto missing = Run(engine, job, 1);
    // The message is searched for in the whole list, so the test does not depend on how many
    // reports come before it.
    EXPECT_NE(std::find(missing.begin(), missing.end(), "Open '" + job.file + "' failed !"), missing.end());
    EXPECT_EQ(missing.back(), "failed");
}

// Setting writer to 1 sends the same kind of job to the virtual writer. What is programmed stays
// there between jobs, and the later steps build on that: they read back what the download before
// them left.
TEST_F(VoiceTransfer, AWriterJobProgramsTheWriterAndReadsItBackBesideTheFile) {
    voice::HardwareLink link;
    ASSERT_EQ(link.Bind(bltest::BinDir()), "");
    voice::TransferEngine engine(link);
    const std::string file = DataFile("w/demo.DAT", 1024, 7, 3);
    TransferJob job;
    job.body = "QX48R30";
    job.file = file;
    job.mode = 1;
    job.writer = 1;
    job.verify = true;
    const auto down = Run(engine, job, 1);
    // This guards the end() - 4 below, which would be undefined on a shorter list.
    ASSERT_GE(down.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(down.end() - 4, down.end()),
              (std::vector<std::string>{"Verifying data OK !", "0%", "ended", "ok"}))
        << ::testing::PrintToString(down);
    EXPECT_NE(std::find(down.begin(), down.end(), "Verifying data ......"), down.end());

    // The 1026-byte file asks for 1026 bytes: the writer's 1024 and the sum over them.
    const auto up = Run(engine, job, 2);
    EXPECT_EQ(std::vector<std::string>(up.end() - 4, up.end()),
              (std::vector<std::string>{"Uploading to 'demo_Upload.DAT' OK", "0%", "ended", "ok"}))
        << ::testing::PrintToString(up);
    EXPECT_EQ(dir_.Read("w/demo_Upload.DAT"), dir_.Read("w/demo.DAT"));

    // A shorter image replaces the writer's; the read-back of a longer file is filled with FFH.
    const std::string small = dir_.Write("w/small.DAT", std::string("\x10\x20\x30\x60\x00", 5));
    // The file holds three image bytes and their sum: 10H + 20H + 30H = 60H, stored as 60 00.
    job.file = small;
    job.verify = false;
    EXPECT_EQ(Run(engine, job, 1).back(), "ok");
    // The job's file decides both the length to read and the name of the result, so this upload
    // overwrites demo_Upload.DAT with 1026 bytes although the writer now holds a three-byte image.
    job.file = file;
    EXPECT_EQ(Run(engine, job, 2).back(), "ok");
    const std::string back = dir_.Read("w/demo_Upload.DAT");
    ASSERT_EQ(back.size(), 1026u);
    // The fourth byte is FFH and not 60H: the sum at the end of small.DAT is not programmed as
    // part of the image.
    EXPECT_EQ(back.substr(0, 4), std::string("\x10\x20\x30\xFF", 4));
    uint16_t backSum = 0;
    // The sum is made anew over the filled bytes and not copied from either file. With 1021 bytes
    // of FFH after the three, it is 96 + 260355 = 260451, which is F963H in 16 bits.
    for (size_t i = 0; i < 1024; ++i) backSum = static_cast<uint16_t>(backSum + uint8_t(back[i]));
    EXPECT_EQ(uint8_t(back[1024]) | uint8_t(back[1025]) << 8, backSum);

    // A file that is not there fails with its name, in both directions, and writes nothing.
    job.file = dir_ / "w/missing.DAT";
    for (int direction : {1, 2}) {
        const auto missing = Run(engine, job, direction);
        EXPECT_NE(std::find(missing.begin(), missing.end(), "Open '" + job.file + "' failed !"), missing.end());
        EXPECT_EQ(missing.back(), "failed");
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "w/missing_Upload.DAT"));
}

// A writer job lets the writer go as its last step: the window hears the end with the writer
// still held, and the release follows before the job is over.
TEST_F(VoiceTransfer, AWriterJobLetsTheWriterGoAfterTheWindowHeardTheEnd) {
    voice::HardwareLink link;
    ASSERT_EQ(link.Bind(bltest::BinDir()), "");
    voice::TransferEngine engine(link);
    // The suite's setup set XDG_DATA_HOME, so the log is in the test program's own data folder.
    // Other writer jobs of this process may have written to it too, which is why just its last
    // call is looked at.
    const std::string log = std::string(std::getenv("XDG_DATA_HOME")) + "/Varnel/Corvane/UsbCmdLog.TXT";
    // The last call the writer's log holds.
    auto lastCall = [&] {
        std::string last;
        std::istringstream in(plat::ReadFileBytes(log).value_or(""));
        for (std::string line; std::getline(in, line);)
            if (const size_t at = line.find(" Return: "); at != std::string::npos) last = plat::Trim(line.substr(0, at));
        return last;
    };
    TransferJob job;
    job.body = "QX48R30";
    job.file = DataFile("l/demo.DAT", 300, 3, 1);
    job.mode = 1;
    job.writer = 1;
    for (int direction : {1, 2}) {
        SCOPED_TRACE(direction);
        std::string atEnd, result;
        engine.Transfer(job, direction, [&](const voice::TransferReport& r) {
            // The log is read inside the callback, at the moment the end is reported. Reading it
            // after Wait would show the release in any case and prove nothing about the order.
            if (r.kind == voice::TransferReport::Ended) atEnd = lastCall();
            if (r.kind == voice::TransferReport::Result) result = r.value ? "ok" : "failed";
        });
        engine.Wait();
        EXPECT_EQ(result, "ok");
        // An empty text would mean that no call was logged; without this check a missing log would
        // pass the next one.
        EXPECT_NE(atEnd, "");
        EXPECT_NE(atEnd, "DisConnectWriter");
        EXPECT_EQ(lastCall(), "DisConnectWriter");
    }
}

TEST_F(VoiceTransfer, TheIdesStatusMonitorPausesWhileTheEmulatorIsUsedAlsoWhenTheTransferFails) {
    // The IDE's window on a thread of its own, as in another process.
    std::mutex mu;
    std::vector<std::pair<uint32_t, bool>> monitor;
    // The window's own thread sets this while the test thread polls it, hence the atomic. The stop
    // flag goes the other way.
    std::atomic<plat::Hwnd> ide{0};
    std::atomic<bool> stop{false};
    std::thread ideThread([&] {
        ide = plat::CreateChannelWindow("Oakmere", "Benchline", [&](plat::Hwnd, const plat::WindowMessage& m) {
            std::lock_guard<std::mutex> g(mu);
            // Besides the value, the entry keeps whether the message was posted or sent, since the
            // test checks both.
            if (m.message == plat::WM_USER + 4 && m.wParam == 10) monitor.emplace_back(m.lParam, m.posted);
            return 0u;
        });
        while (!stop) plat::PumpMessages(20);
        plat::DestroyChannelWindow(ide);
    });
    for (int i = 0; i < 100 && !ide; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(ide.load(), 0u);
    voice::HardwareLink link;
    ASSERT_EQ(link.Bind(bltest::BinDir()), "");
    voice::TransferEngine engine(link);
    // The engine needs the handle before the first transfer, as it is the window that the pause
    // messages go to.
    engine.ideWindow = ide;
    TransferJob job;
    job.connection = 2;
    job.file = dir_.Write("v/small.DAT", std::string(12, '\x01'));
    // The result of this run is not checked; it is here for its pair of messages. The run after it
    // must fail and still give the same pair.
    Run(engine, job, 1);
    job.file = dir_ / "v/missing.DAT";
    EXPECT_EQ(Run(engine, job, 1).back(), "failed");
    // A posted message may still be in the queue when Run returns, so the test waits up to two
    // seconds (200 times 10 ms) for four entries before it stops the window's thread.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> g(mu);
            if (monitor.size() >= 4) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    // The thread uses locals of this test by reference, so it must end before they do. After the
    // join the list can be read without the lock.
    ideThread.join();
    // Off (sent, waited for) before the emulator is asked, on again (posted) at the end.
    const std::vector<std::pair<uint32_t, bool>> expected{{0, false}, {1, true}, {0, false}, {1, true}};
    EXPECT_EQ(monitor, expected);
}

// The execution mode is state inside iceport, shared by its users in this process. The test plays
// the IDE by setting a simulation mode first, then looks at the mode through its own pointers
// while links come and go.
TEST_F(VoiceTransfer, TheExecutionModeGoesBackAtTheEndAlsoAfterAFailedBinding) {
    plat::LoadOptions options;
    options.ownDir = bltest::BinDir();
    options.keepMapped = true;
    plat::Module ice;
    ASSERT_TRUE(ice.Load("iceport.dll", options)) << ice.errorText();
    auto setMode = ice.Symbol<void* (*)(const char*)>("SetExecMode");
    auto getMode = ice.Symbol<char* (*)()>("GetExecMode");
    ASSERT_TRUE(setMode && getMode);
    ASSERT_NE(setMode("QX48R30"), nullptr) << "the IDE simulates";
    {
        // The inner scope matters: the mode is EMULATION while the bound link lives, and the
        // link's destructor puts back the mode it found.
        voice::HardwareLink link;
        ASSERT_EQ(link.Bind(bltest::BinDir()), "");
        EXPECT_STREQ(getMode(), "EMULATION");
    }
    EXPECT_STREQ(getMode(), "QX48R30");
    // A tool folder with iceport but without the programmer's modules.
    const std::string lone = dir_ / "lone";
    std::filesystem::create_directories(lone);
    std::filesystem::create_symlink(bltest::BinDir() + "/iceport.so", lone + "/iceport.so");
    {
        voice::HardwareLink link;
        EXPECT_EQ(link.Bind(lone), "Cannot Find burnseq.DLL !");
        // The check stands inside the scope, so after a failed Bind the mode must be back while
        // the link object still exists.
        EXPECT_STREQ(getMode(), "QX48R30");
    }
    // The mode outlives this test in the process, so it is set to EMULATION for tests that run
    // after it.
    setMode("EMULATION");
}

TEST_F(VoiceTransfer, TheProgramAtATerminal) {
    std::string image(2500, '\x5A');
    // The two bytes are the image's sum, low byte first: 2500 times 5AH is 225000, which is 6EE8H
    // in 16 bits.
    const std::string file = dir_.Write("t/demo.DAT", image + "\xE8\x6E");
    struct Case {
        const char* type;
        std::string args;
        int exitCode;
        const char* says;
    } cases[] = {
        {"0x86", "QX48R30 " + file + " 1 0 2 0", 0, "Downloading data OK !"},
        {"0x85", "QX48R30 " + file + " 1 0 2 0", 1, "Not supported QX-ICE"},
        {"0x86", "QX99 " + file + " 1 0 2 0", 1, "Cannot Support the Body 'QX99' !"},
        {"0x86", "QX48R30 " + file + " 5 0 2 0", 1, "Invalid argument !"},
        {"0x86", "QX48R30 " + file + " 2 0 0 0 3", 1, "Invalid argument !"},
    };
    // Each case starts a new process, so the emulator's type can differ from case to case although
    // iceport keeps the devices of its first load. The last two cases fail on the words
    // themselves: mode 5, and range 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        plat::RunOptions o = bltest::ToolOptions(dir_.path());
        o.spawn.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QXVICE", "QX48R30"}, {"QXVICE_VOICE", c.type}};
        std::vector<std::string> argv{bltest::BinDir() + "/voiceload"};
        std::istringstream words(c.args);
        // The words are split at white space without regard to quotes, so the temporary path must
        // not contain a space.
        for (std::string w; words >> w;) argv.push_back(w);
        const plat::RunResult r = plat::Run(argv, o);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output << r.errorOutput;
        EXPECT_NE((r.output + r.errorOutput).find(c.says), std::string::npos) << r.output << r.errorOutput;
    }
}

TEST_F(VoiceTransfer, APndFilesProgramRomAndVoiceRomGoToTheWriterAtATerminal) {
    const std::string tools = voicetest::ToolFolderWithVoiceRom(dir_);
    const voicetest::PndFile pnd = voicetest::WritePnd(tools, "QX48R30", dir_ / "p/code.PND");
    ASSERT_EQ(pnd.voice.size(), voicetest::kVoiceRomBytes);
    // What the writer keeps of each range: the program ROM's download (the program with the
    // option words and their sum after it), which it programs, and the voice ROM's.
    struct Case {
        std::string file;
        int range;
        int exitCode;
        bool program, voice;
        const char* last;
    } cases[] = {
        {pnd.path, 0, 0, true, false, "Complete and ok"},
        {pnd.path, 1, 0, false, true, "Verifying data OK !"},
        {pnd.path, 2, 0, true, true, "Verifying data OK !"},
        // A program ROM that fails leaves the voice ROM alone.
        {dir_ / "p/missing.PND", 2, 1, false, false, "Download code to writer ......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.range));
        // The loop variable is a reference into the array, so its address gives the index. With a
        // folder for each case, an absent dump file means that this run wrote none, not that an
        // older one was left over.
        const std::string dump = dir_ / ("dump" + std::to_string(&c - cases));
        std::filesystem::create_directories(dump);
        plat::RunOptions o = bltest::ToolOptions(dir_.path());
        // The sequencer's command log shows what reached the writer, in order.
        o.spawn.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QXVWRITER_DUMP", dump}, {"XDG_DATA_HOME", dump}};
        const plat::RunResult r =
            plat::Run({tools + "/voiceload", "QX48R30", c.file, "2", "0", "0", "1", std::to_string(c.range)}, o);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output << r.errorOutput;
        std::vector<std::string> lines;
        std::istringstream out(r.output);
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        // A run that works is judged by its last line. The failing run is judged by its first,
        // which shows that it had begun with the program ROM.
        EXPECT_EQ(c.exitCode ? lines.front() : lines.back(), c.last) << r.output;
        const std::string program = dir_.Read(dump + "/writer1-kind0.bin");
        const std::string chip = dir_.Read(dump + "/writer1-chip.bin");
        if (c.program) {
            // Just the beginning is compared, because the option words and the sum follow the
            // program in the same download. The chip must then match that whole download.
            EXPECT_EQ(program.substr(0, pnd.program.size()), pnd.program);
            EXPECT_EQ(chip, program) << "programmed";
        } else {
            EXPECT_EQ(program, "");
        }
        // The voice ROM must be there in full when the range includes it and absent otherwise,
        // also after the failed program ROM with range 2.
        EXPECT_EQ(dir_.Read(dump + "/writer1-kind1.bin"), c.voice ? pnd.voice : "");
        // The power setting after the voice ROM reaches the writer before it is let go.
        if (c.voice) {
            std::vector<std::string> calls;
            std::istringstream log(dir_.Read(dump + "/Varnel/Corvane/UsbCmdLog.TXT"));
            for (std::string line; std::getline(log, line);)
                if (line.find(" Return: ") != std::string::npos) calls.push_back(plat::Trim(line));
            ASSERT_GE(calls.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
                      (std::vector<std::string>{"GetWriterStatus Return: 0H", "ZezeVeduReset Return: 0H",
                                                "DisConnectWriter Return: 0H"}));
        }
    }
}

} // namespace
