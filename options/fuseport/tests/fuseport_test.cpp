// The converter's exports, as the IDE and the build call them, over small chip files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "records/cfgcodec.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

// With QXMSGBOX=log the libraries' boxes are lines on standard error (line breaks written as "\n").
std::vector<std::string> BoxLines(const std::string& all) {
    // Cuts at real line breaks, and a last line without one still counts. The prefix is 11
    // characters long, so only the box's text is kept; other output on standard error is dropped.
    std::vector<std::string> out;
    for (size_t at = 0; at < all.size();) {
        size_t e = all.find('\n', at);
        std::string line = all.substr(at, e == std::string::npos ? std::string::npos : e - at);
        at = e == std::string::npos ? all.size() : e + 1;
        if (line.rfind("MessageBox:", 0) == 0) out.push_back(line.substr(11));
    }
    return out;
}

// OPTION_CODE holds one value here, and the option file's 0x50 record then has length 8. The
// emulator test uses a head with two values, where the length is 9.
const char* kHead = "[version] 1.0, 4\n[body]\n'%s', 0, 10h\n'option', 10h, 1\nOPTION_CODE = 0\n";

// Only the head passes through snprintf. The options and program text are appended afterwards, so
// the % of a name such as 'PA%0' reaches the chip file as it stands.
std::string Chip(const std::string& name, const std::string& options, const std::string& program = "") {
    char head[256];
    std::snprintf(head, sizeof head, kHead, name.c_str());
    return chipdata::EncodeCfgBytes(head + options + program);
}

// After the name come the offset, the mask, the type and the number of selections: the watchdog is
// bit 0 of byte 0, and 'Enable' sets it to 1.
const std::string kWdt = "'WDT', 0, 1, non_io_item, 2, 'w'\n0, 'Disable'\n1, 'Enable'\n";

// The first byte of the option code in the option file.
int OptionByte(const std::string& b) {
    // A record is a type byte, a two-byte length with the low byte first, and that many bytes, the
    // last of them a checksum. A record of length 8 therefore takes 11 bytes.
    for (size_t at = 0; at + 3 <= b.size();) {
        size_t n = static_cast<uint8_t>(b[at + 1]) | static_cast<uint8_t>(b[at + 2]) << 8;
        if (static_cast<uint8_t>(b[at]) == 0x50 && n >= 8) return static_cast<uint8_t>(b[at + 9]);
        at += 3 + n;
    }
    return -1;
}

// Loads the converter together with the editor, whose SaveOption makes the option files to
// convert. The chip files are read again by each call, so a test may replace one between two
// conversions.
class Fuseport : public ::testing::Test {
protected:
    void SetUp() override {
        plat::LoadOptions opt;
        opt.ownDir = BL_BIN_DIR;
        ASSERT_TRUE(lib_.Load("fuseport.dll", opt)) << lib_.error().text();
        ASSERT_TRUE(editor_.Load("fusecfg.dll", opt)) << editor_.error().text();
        convert_ = lib_.Symbol<int (*)(const char*, const char*, const char*)>("Fuseport");
        saveAs_ = lib_.Symbol<int (*)(const char*, const char*, const char*, const char*)>("FuseportSaveAs");
        compare_ = lib_.Symbol<int (*)(const char*, const char*)>("CompareMCUOptionSelection");
        io2_ = lib_.Symbol<int (*)(const char*, int)>("CheckIfIO2Item");
        save_ = editor_.Symbol<void (*)(const char*, const char*, int)>("SaveOption");
        ASSERT_TRUE(convert_ && saveAs_ && compare_ && io2_ && save_);
        std::string osc = "'OSC', 0, 2, non_io_item, 2, 'o'\n0, 'RC'\n2, 'Crystal'\n";
        // Covers the ways a CONVERT line is read: spaces around a name, lower case, a second line,
        // and a name behind a semicolon, which grants nothing.
        dir_.Write("chips/QXA.cfg", Chip("QXA", kWdt + osc, "[PROGRAM]\nCONVERT, QXB , qxc\nCONVERT,QXE ; QXF\n"));
        // The crystal's bit moves from mask 2 to mask 8 and the texts change case, so the
        // selection has to be found by its text and written with the new chip's value.
        dir_.Write("chips/QXB.cfg",
                   Chip("QXB", kWdt + "'OSC', 0, 8, non_io_item, 2, 'o'\n0, 'rc'\n8, 'crystal'\n",
                        "[PROGRAM]\nCONVERT, QXA\n"));
        // Lacks OSC and adds LVR. Without a [PROGRAM] section it permits no conversion from
        // itself.
        dir_.Write("chips/QXC.cfg", Chip("QXC", kWdt + "'LVR', 0, 4, non_io_item, 2, 'l'\n0, 'Off'\n4, 'On'\n"));
        // Mask 3 covers two bits, so the %0 name stands for the pins PA0 and PA1.
        dir_.Write("chips/QXE.cfg", Chip("QXE", kWdt + "'PA%0', 1, 3, io2_item, 2, 'p'\n0, 'In'\n1, 'Out'\n"));
        // QXCFG is read on each call and its directories are searched before the library's own, so
        // it can be set after the library is loaded.
        cfg_.emplace("QXCFG", (dir_ / "chips").c_str());
    }
    // An option file for QXA with the oscillator on crystal and the watchdog on.
    std::string QxaFile(const std::string& name) {
        std::string path = dir_ / name;
        // Cases reuse one name, so the file converted by the previous case has to go before the
        // editor saves a new one.
        std::remove(path.c_str());
        save_("QXA", path.c_str(), 0);
        std::string b = dir_.Read(path);
        // The length is given because the pattern ends in a zero byte, where a plain C string
        // would stop.
        size_t at = b.find(std::string("\x50\x08\x00", 3));
        EXPECT_NE(at, std::string::npos);
        // 1 for the watchdog's 'Enable' plus 2 for 'Crystal'. The checksum behind it drops by the
        // same 3, which keeps the record's byte sum; this relies on the freshly saved byte being
        // 0.
        b[at + 9] = 3;
        b[at + 10] = static_cast<char>(b[at + 10] - 3);
        return dir_.Write(name, b);
    }

    bltest::TempDir dir_;
    // Declared after dir_ and so destroyed before it: the variable never outlives the directory it
    // names.
    std::optional<bltest::ScopedEnv> cfg_;
    plat::Module lib_, editor_;
    int (*convert_)(const char*, const char*, const char*) = nullptr;
    int (*saveAs_)(const char*, const char*, const char*, const char*) = nullptr;
    int (*compare_)(const char*, const char*) = nullptr;
    int (*io2_)(const char*, int) = nullptr;
    void (*save_)(const char*, const char*, int) = nullptr;
};

TEST_F(Fuseport, ConversionResultsFilesAndMessages) {
    struct Case {
        const char* oldChip;
        const char* newChip;
        int result;
        int optionByte;  // after the call; -1 the file is as it was
        std::vector<std::string> boxes;
    } cases[] = {
        // Texts match without regard to case and spaces; the bits move to the new chip's places.
        {"QXA", "QXB", 1, 0x09, {}},
        {"QXA", "QXC", 0, 0x01,
         {"The following options cannot be translated from QXA to QXC\\nReview the mask option dialog and setup the "
          "options\\nLVR\\n"}},
        {"QXA", "QXD", -1, -1, {}},             // not in the CONVERT lines
        {"QXA", "QXF", -1, -1, {}},             // after the comment
        {"QXB", "QXC", -1, -1, {}},             // QXB permits QXA only
        {"QXA", "QXE", 0, 0x01,
         {"The following options cannot be translated from QXA to QXE\\nReview the mask option dialog and setup the "
          "options\\nPA0-1\\n"}},
    };
    // For QXB, 0x09 is 'Enable' (1) plus the crystal at its new place (8). QXC and QXE get 0x01
    // because only the watchdog carries over, and their unmatched option turns the answer to 0.
    for (const Case& c : cases) {
        std::string path = QxaFile("a.opt");
        std::string before = dir_.Read(path);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(convert_(path.c_str(), c.oldChip, c.newChip), c.result) << c.newChip;
        EXPECT_EQ(BoxLines(::testing::internal::GetCapturedStderr()), c.boxes) << c.newChip;
        std::string after = dir_.Read(path);
        // Permission is checked before the option file is opened, so a refused conversion must
        // leave it byte for byte the same.
        if (c.optionByte < 0) {
            EXPECT_EQ(after, before) << c.newChip;
        } else {
            EXPECT_EQ(OptionByte(after), c.optionByte) << c.newChip;
            // The written file has to name the new chip, since reading it for a different chip
            // ends in the mismatch message.
            EXPECT_NE(after.find(std::string("\x01\x03") + c.newChip), std::string::npos) << c.newChip;
        }
    }
}

TEST_F(Fuseport, FilesThatCannotBeReadOrReplacedAreKept) {
    std::string path = QxaFile("a.opt");
    std::string before = dir_.Read(path);
    ::testing::internal::CaptureStderr();
    // The new chip's file is missing.
    EXPECT_EQ(convert_(path.c_str(), "QXA", "QXC0"), -1);
    // Permits QXG, which has no chip file, so the call passes the permission check and fails on
    // loading the new chip, before the write.
    dir_.Write("chips/QXA.cfg", Chip("QXA", kWdt, "[PROGRAM]\nCONVERT, QXG\n"));
    EXPECT_EQ(convert_(path.c_str(), "QXA", "QXG"), -2);
    // One box for two calls: a conversion that is not permitted answers -1 without a message.
    EXPECT_EQ(BoxLines(::testing::internal::GetCapturedStderr()), std::vector<std::string>{"Open .CFG error!"});
    EXPECT_EQ(dir_.Read(path), before);

    dir_.Write("chips/QXA.cfg", Chip("QXA", kWdt, "[PROGRAM]\nCONVERT, QXB\n"));
    ::chmod(path.c_str(), 0444);
    ::testing::internal::CaptureStderr();
    // A read-only file is not replaced, and the answer is not negative (on a negative answer the
    // IDE deletes the project's option file); QXB's oscillator is not on this QXA: reported.
    EXPECT_EQ(convert_(path.c_str(), "QXA", "QXB"), 0);
    // Saving onto the same read-only path gives the same answer but shows no report, so only one
    // report is expected below.
    EXPECT_EQ(saveAs_(path.c_str(), path.c_str(), "QXA", "QXB"), 0);
    // The converter looks at the mode bits as well as at access(), so the file is kept even when
    // the tests run as root, for whom access() allows writing.
    EXPECT_EQ(dir_.Read(path), before);
    // No option file: silent. One of another chip: said so.
    EXPECT_EQ(convert_((dir_ / "none.opt").c_str(), "QXA", "QXB"), -2);
    // QXB permits QXA, so the call gets as far as the option file, which was saved for QXA.
    EXPECT_EQ(convert_(path.c_str(), "QXB", "QXA"), -2);
    EXPECT_EQ(BoxLines(::testing::internal::GetCapturedStderr()),
              (std::vector<std::string>{"The following options cannot be translated from QXA to QXB\\nReview the mask "
                                        "option dialog and setup the options\\nOSC\\n",
                                        "Chip mismatch with OPT file!"}));
    EXPECT_EQ(dir_.Read(path), before);
    EXPECT_FALSE(plat::FileExists(dir_ / "none.opt"));
}

TEST_F(Fuseport, PerPinOptionsAndExcludedSelections) {
    // One option for a port on the old chip, one per pin on the new; a selection the new chip
    // closes is not carried.
    dir_.Write("chips/QXP.cfg", Chip("QXP",
                                     "'PA pull-high', 0, 3, non_io_item, 2, 'p'\n0, 'Off'\n3, 'On'\n"
                                     "'LVR', 0, 4, non_io_item, 2, 'l'\n0, 'Off'\n4, 'On'\n",
                                     "[PROGRAM]\nCONVERT, QXQ\n"));
    // [VERIFY] withdraws LVR's 'On' but not LVR itself, so the option is still reported when its
    // old selection cannot be carried.
    dir_.Write("chips/QXQ.cfg", Chip("QXQ",
                                     "'PA pull-high%0', 0, 3, io_item, 2, 'p'\n0, 'Off'\n1, 'On'\n"
                                     "'LVR', 0, 4, non_io_item, 2, 'l'\n0, 'Off'\n4, 'On'\n",
                                     "[VERIFY]\n'LVR', 'On'\n"));
    std::string path = dir_ / "p.opt";
    save_("QXP", path.c_str(), 0);
    std::string b = dir_.Read(path);
    size_t at = b.find(std::string("\x50\x08\x00", 3));
    ASSERT_NE(at, std::string::npos);
    // 3 switches the whole port's pull-high on and 4 sets LVR to 'On', together 7.
    b[at + 9] = 7;
    b[at + 10] = static_cast<char>(b[at + 10] - 7);
    dir_.Write("p.opt", b);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(convert_(path.c_str(), "QXP", "QXQ"), 0);
    EXPECT_EQ(BoxLines(::testing::internal::GetCapturedStderr()),
              std::vector<std::string>{"The following options cannot be translated from QXP to QXQ\\nReview the mask "
                                       "option dialog and setup the options\\nLVR\\n"});
    // The port's old value 3 is split by pin: bit 0 gives the first pin 1, bit 1 gives the second
    // pin 2. LVR stays 'Off', so the byte is 1 + 2 = 3.
    EXPECT_EQ(OptionByte(dir_.Read(path)), 3);
}

TEST_F(Fuseport, ASelectionItsConditionClosedGivesWayToTheFirstOpenOne) {
    // The file names B = 'y', which only A = On opens; with A = Off the converter carries B's first
    // open selection instead.
    const std::string ab = "'A', 0, 1, non_io_item, 2, 'a'\n0, 'Off'\n1, 'On'\n"
                           "'B', 0, 2, non_io_item, 2, 'b'\n0, 'x'\n2, 'y', 'A' = 1\n";
    dir_.Write("chips/QXK.cfg", Chip("QXK", ab, "[PROGRAM]\nCONVERT, QXL\n"));
    dir_.Write("chips/QXL.cfg", Chip("QXL", ab));
    struct Case {
        // In 0x02 A is off, so 'y' is closed, B falls back to 'x' and the byte becomes 0. In 0x03
        // A is on and 'y' stays; 0x01 already holds 'x'.
        int stored, carried;
    } cases[] = {{0x02, 0x00}, {0x03, 0x03}, {0x01, 0x01}};
    for (const Case& c : cases) {
        std::string path = dir_ / "k.opt";
        std::remove(path.c_str());
        save_("QXK", path.c_str(), 0);
        std::string b = dir_.Read(path);
        size_t at = b.find(std::string("\x50\x08\x00", 3));
        ASSERT_NE(at, std::string::npos);
        // The checksum absorbs the difference between the saved and the stored byte, so it has to
        // be worked out before that byte is overwritten.
        b[at + 10] = static_cast<char>(b[at + 10] + b[at + 9] - c.stored);
        b[at + 9] = static_cast<char>(c.stored);
        dir_.Write("k.opt", b);
        // The selection that takes over counts as carried, so the answer is 1 even where the byte
        // changes.
        EXPECT_EQ(convert_(path.c_str(), "QXK", "QXL"), 1) << c.stored;
        EXPECT_EQ(OptionByte(dir_.Read(path)), c.carried) << c.stored;
    }

    // An internal item of the old chip settles on its reference without touching the options at its
    // address; the new chip's one gets no value from a conversion (the option editor works it out).
    const std::string internal = kWdt + "'I', 0, 0Ch, internal_item, 2, 3\n4, {2 + 1}, 'three'\n8, {4}, 'four'\n";
    // The item's mask 0Ch and the watchdog's mask 1 share byte 0, so settling the item makes the
    // converter look up the watchdog's selection again.
    dir_.Write("chips/QXK.cfg", Chip("QXK", internal, "[PROGRAM]\nCONVERT, QXL\n"));
    dir_.Write("chips/QXL.cfg", Chip("QXL", internal));
    std::string path = dir_ / "i.opt";
    save_("QXK", path.c_str(), 0);
    ::testing::internal::CaptureStderr();
    // Internal items are left out of the report, so one without a value does not make the
    // conversion incomplete.
    EXPECT_EQ(convert_(path.c_str(), "QXK", "QXL"), 1);
    EXPECT_EQ(BoxLines(::testing::internal::GetCapturedStderr()), std::vector<std::string>{});
    // Either of the item's values, 4 or 8, would show in this byte had it been carried.
    EXPECT_EQ(OptionByte(dir_.Read(path)), 0x00);
}

// The payloads of an option file's records, in order.
std::vector<std::pair<int, std::string>> Records(const std::string& b) {
    std::vector<std::pair<int, std::string>> out;
    for (size_t at = 0; at + 3 <= b.size();) {
        size_t n = static_cast<uint8_t>(b[at + 1]) | static_cast<uint8_t>(b[at + 2]) << 8;
        // A zero length would make n - 1 wrap around, and a record running past the end would be
        // cut short, so both end the walk.
        if (n == 0 || at + 3 + n > b.size()) break;
        // n counts the checksum, which is left out of the payload.
        out.emplace_back(static_cast<uint8_t>(b[at]), b.substr(at + 3, n - 1));
        at += 3 + n;
    }
    return out;
}

TEST_F(Fuseport, TheEmulatorCodeOfTheNewChip) {
    // A second-level pin whose value has only its high bit set takes the EV pair keyed with both
    // bits; the clock goes over a field on its bytes; no EV modification record is written.
    const std::string pins = "[version] 1.0, 4\n[body]\n'%s', 0, 10h\n'option', 10h, 1\nOPTION_CODE, 0, 0\n" + kWdt +
                             "'PB%%0', 0, 0100h, io2_item, 2, 'p'\n0, 'In'\n0100h, 'Out'\n";
    // The whole head is a format here, so its pin name is written with %% to come out as 'PB%0'.
    // The rest is appended as it is and takes a single %.
    auto chip = [&](const char* name, const std::string& rest) {
        char head[512];
        std::snprintf(head, sizeof head, pins.c_str(), name);
        return chipdata::EncodeCfgBytes(head + rest);
    };
    dir_.Write("chips/QXV.cfg", chip("QXV", "[PROGRAM]\nCONVERT, QXW\n"));
    dir_.Write("chips/QXW.cfg", chip("QXW", "[misc]\n'SysFreq', TYPEIN_MODE, 4000KHz, 1, 'f'\n32KHz, 8000KHz\n"
                                            "[ev_chip]\n'core', 0, 80h, 1, 0\n"
                                            "OPTION_CODE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
                                            "'PB%0', 2, 1, io2_item, 1\n1, 0101h\n"
                                            "'WDT', 11, 0FFh, non_io_item, 1\n0AAh, 0\n"));
    std::string path = dir_ / "v.opt";
    save_("QXV", path.c_str(), 0);
    std::string b = dir_.Read(path);
    size_t at = b.find(std::string("\x50\x09\x00", 3));
    ASSERT_NE(at, std::string::npos);
    // With two option bytes the checksum lies at 11. The value 0100h has its set bit in the second
    // byte, at 10, which therefore becomes 1.
    b[at + 11] = static_cast<char>(b[at + 11] + b[at + 10] - 1);
    b[at + 10] = 1;  // PB0 'Out'
    dir_.Write("v.opt", b);
    ASSERT_EQ(convert_(path.c_str(), "QXV", "QXW"), 1);
    std::string core, misc;
    for (const auto& [type, payload] : Records(dir_.Read(path))) {
        if (type == 0x62) misc = payload;
        EXPECT_FALSE(type == 0x88 && payload.size() > 1 && payload[1] == 0x0D) << "EV modification record";
        // The emulator code starts at payload byte 11; the size test keeps shorter records away
        // from the substr and the second byte picks out the wanted record.
        if (type == 0x60 && payload.size() > 11 && static_cast<uint8_t>(payload[1]) == 0x80) core = payload.substr(11);
    }
    // Stops here if no such record was found, as core is then empty and must not be indexed.
    ASSERT_EQ(core.size(), 14u);
    EXPECT_EQ(core[2], 1) << "the pin's pair";
    // The watchdog is 'Disable', whose pair would put 0AAh here; 0 shows that the clock was
    // written last.
    EXPECT_EQ(core[11], 0) << "the clock's divider over the watchdog's field";
    EXPECT_EQ(core[13], 4) << "no clock setting in the old file: flag B 2";
    // The leading byte is the length of the text: 8 for the name and equals sign, 8 for the number
    // and 3 for the unit make 19, or 0x13.
    EXPECT_EQ(misc, "\x13SysFreq=4000.000KHz") << "a typed-in value is written as it stands";
}

TEST_F(Fuseport, SaveAsWritesOnlyTheOutputAndShowsNoReport) {
    std::string path = QxaFile("a.opt");
    std::string before = dir_.Read(path);
    ::testing::internal::CaptureStderr();
    // Without an output path nothing is written, yet the answer still tells that LVR could not be
    // carried.
    EXPECT_EQ(saveAs_(path.c_str(), nullptr, "QXA", "QXC"), 0);
    EXPECT_EQ(saveAs_(path.c_str(), (dir_ / "b.opt").c_str(), "QXA", "QXB"), 1);
    EXPECT_EQ(BoxLines(::testing::internal::GetCapturedStderr()), std::vector<std::string>{});
    EXPECT_EQ(dir_.Read(path), before);
    EXPECT_EQ(OptionByte(dir_.Read(dir_ / "b.opt")), 0x09);
}

TEST_F(Fuseport, CompareAndSecondLevelItems) {
    ::testing::internal::CaptureStderr();
    // The crystal's mask and value differ between the two chips; only option names and selection
    // texts are compared.
    EXPECT_EQ(compare_("QXA", "QXB"), 1);  // selection texts compare without regard to case
    EXPECT_EQ(compare_("QXB", "QXA"), 1);
    // OSC is not on QXC. In the other direction, QXC permits no conversion, so the answer is -1
    // before any option is compared.
    EXPECT_EQ(compare_("QXA", "QXC"), 0);
    EXPECT_EQ(compare_("QXC", "QXA"), -1);
    EXPECT_EQ(compare_("QXA", "QXD"), -1);
    EXPECT_EQ(io2_("QXE", 1), 1);
    // Addresses are compared by their low 16 bits, so 0x10001 finds the pins at 1.
    EXPECT_EQ(io2_("QXE", 0x10001), 1);
    EXPECT_EQ(io2_("QXE", 0), 0);
    // QXA has options at 0, but none of them is a second-level I/O option.
    EXPECT_EQ(io2_("QXA", 0), 0);
    // A chip that cannot be loaded gives -1 without a box, unlike in a conversion.
    EXPECT_EQ(io2_("QX00NONE", 0), -1);
    EXPECT_EQ(BoxLines(::testing::internal::GetCapturedStderr()), std::vector<std::string>{});
}

// The body of the crash test, run in a fresh process of this program: a host that loaded the
// converter and let it go again, then crashes.
TEST(FuseportCrash, HostBody) {
    // Keeps an ordinary run of all tests from crashing here; only the child process started below
    // sets the variable.
    if (!std::getenv("FUSEPORT_CRASH_HOST")) GTEST_SKIP() << "run by CrashOfTheHostIsReported";
    {
        // The inner scope unloads the library before the signal is raised, so the handler has to
        // outlast the unload.
        plat::Module lib;
        plat::LoadOptions opt;
        opt.ownDir = BL_BIN_DIR;
        ASSERT_TRUE(lib.Load("fuseport.dll", opt));
    }
    ::raise(SIGSEGV);
}

TEST(FuseportCrash, CrashOfTheHostIsReported) {
    bltest::TempDir dir;
    std::string err = dir / "stderr.txt";
    // The handler and its folder are set up when the library is loaded, which earlier tests may
    // have done in this process. Running the program anew lets the child load it with its own
    // settings folder.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Standard error goes to a file, which stays open across execl and can be read after the
        // child has died.
        int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::setenv("FUSEPORT_CRASH_HOST", "1", 1);
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        ::execl("/proc/self/exe", "fuseport_test", "--gtest_filter=FuseportCrash.HostBody", nullptr);
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A failed execl leaves with 127 and a failed load ends the child normally; neither counts as
    // a signal, so both stop the test here.
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    EXPECT_EQ(WTERMSIG(st), SIGSEGV) << "the crash goes on to the system's handling";
    std::vector<std::string> reports;
    std::error_code ec;
    // With the error code a missing folder yields an empty list instead of an exception, and the
    // count below then fails.
    for (const auto& e : std::filesystem::directory_iterator(dir / "Benchline/DPFiles", ec))
        reports.push_back(e.path().filename().string());
    ASSERT_EQ(reports.size(), 1u);
    const std::string& name = reports[0];
    // execl keeps the process id, so the id that fork returned is the one in the report's name.
    EXPECT_NE(name.find("b2015_10_19_" + std::to_string(pid) + ".dmp"), std::string::npos) << name;
    std::string text = dir.Read("Benchline/DPFiles/" + name);
    // The name comes from the first argument given to execl, not from the path /proc/self/exe.
    EXPECT_NE(text.find("Program: fuseport_test\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Signal: 11 (SIGSEGV)"), std::string::npos) << text;
    std::string said = dir.Read(err);
    EXPECT_NE(said.find("Already generate an error report:\n" + dir.path() + "/Benchline/DPFiles/" + name +
                        "\nPlease send this report to the varnel staff, in order to address this problem.\n"),
              std::string::npos)
        << said;
}

} // namespace
