/*
 * Runs the self-test by writing patterns into the emulator's spaces through iceport, reading them
 * back and comparing. Start must succeed before Run or TestButton: it loads iceport, fills the
 * function pointers and sets target_ and chip_, which the tests use without checking. Run then
 * checks the connection and the chip identity and calls the tests chosen by the mask in a fixed
 * order. Each test logs its own outcome and returns a bool, from which Run counts the errors. All
 * output and waiting goes through the Host.
 */
#include "icecheck/selftest.h"

#include <cstdlib>

#include "machine/icerecords.h"
#include "machine/machine.h"
#include "consolechan/consolechannel.h"
#include "platform/fs.h"
#include "platform/strings.h"

namespace icecheck {

namespace {

constexpr uint16_t kPatterns[] = {0x0000, 0x0055, 0x00AA, 0x00FF, 0xFE01};
// A marker in the pattern list, not a value to write: it selects CountingFill.
constexpr uint16_t kCounting = 0xFE01;

// The spaces as the USB ICE numbers them.
enum : int { kCode = 0, kTrace = 1, kRam = 2, kOption = 3, kBreak = 4, kArea = 5 };

// 0, 1, ..., 255, 1, 2, ..., 255, 2, ...: each wrap starts one higher.
template <class T>
void CountingFill(std::vector<T>& out, uint32_t mask) {
    // With mask 0xFF, cells 0, 256 and 512 hold 0, 1 and 3, so cells a multiple of 256 apart do
    // not simply repeat, and one that answers at the wrong address shows up.
    uint32_t v = 0, restart = 0;
    for (T& e : out) {
        e = T(v & mask);
        v = (v + 1) & mask;
        if ((v & mask) == 0) v = ++restart;
    }
}

} // namespace

std::string ChipOfCommandLine(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 5, "/MCU=") != 0) return {};
    at += 5;
    // Without a blank after the name the length is far too large, and substr cuts it at the end of
    // the line. "/MCU=ABC rest" gives "ABC".
    return line.substr(at, line.find_first_of(" \t", at) - at);
}

bool PrepareEnvironment(std::string* failed) {
    // A value the user has set is kept. This has to run before Start, because the chip description
    // is looked up along QXCFG.
    if (!std::getenv("QXBIN") && setenv("QXBIN", plat::SelfExeDir().c_str(), 0) != 0) {
        *failed = "BIN";
        return false;
    }
    if (!std::getenv("QXCFG") && setenv("QXCFG", plat::BundledChipDir().c_str(), 0) != 0) {
        *failed = "MCU";
        return false;
    }
    return true;
}

SelfTest::SelfTest() = default;
SelfTest::~SelfTest() {
    // target_ came from iceport and is not deleted here; the pointer is dropped before the module
    // is unloaded.
    chip_.reset();
    target_ = nullptr;
    iceport_.Unload();
}

bool SelfTest::Bind() {
    setExecMode_ = iceport_.Symbol<decltype(setExecMode_)>("SetExecMode");
    connected_ = iceport_.Symbol<decltype(connected_)>("UIF_ConnectToUSBICEI");
    readX_ = iceport_.Symbol<decltype(readX_)>("UIF_ReadXSpace");
    writeX_ = iceport_.Symbol<decltype(writeX_)>("UIF_WriteXSpace");
    getport_ = iceport_.Symbol<decltype(getport_)>("getport");
    // True only with all five entries. xconnect is not among them: it is looked up where it is
    // needed, and its absence counts as no connection there.
    return setExecMode_ && connected_ && readX_ && writeX_ && getport_;
}

std::string SelfTest::Start(const std::string& chip, bool needIde) {
    plat::ModuleError where;
    if (!plat::FindModule("iceport.dll", {}, &where)) return "Unable to find iceport.dll!";
    // The module keeps the virtual devices it attached alive after our handle goes.
    plat::LoadOptions options;
    options.keepMapped = true;
    if (!iceport_.Load("iceport.dll", options)) return "Unable to load iceport.dll!";
    // Every entry is looked up before any is used: a module without them is not ours to drive.
    if (!Bind()) return "Unable to load iceport.dll!";
    ide_ = plat::FindChannelWindow(shell::console::kIdeWindowClass, "");
    if (!ide_ && !needIde && getport_() != hw::kKindUsbIce) {
        // At a terminal no IDE has chosen the connection: this is the USB ICE's test.
        auto xconnect = iceport_.Symbol<int32_t (*)(int32_t)>("xconnect");
        if (!xconnect || !xconnect(hw::kKindUsbIce)) return "ICE is not connected!";
    }
    // Comes after the connection is chosen above, as target_ is the object for the current
    // connection.
    target_ = setExecMode_("Emulation");
    if (!target_ || (!ide_ && needIde)) return "Please execute from Benchline.";
    // Only a USB ICE is asked whether it is connected. Another kind passes here and is turned away
    // by Run, which returns -1.
    if (target_->GetConnectionKind() == hw::kKindUsbIce && !connected_()) return "ICE is not connected!";
    // A description given by SetChip beforehand is kept, and the name is then not used.
    if (!chip_) {
        try {
            chip_ = std::make_unique<CMcuInfo>(chip);
        } catch (const CMcuInfoException& e) {
            return e.what();
        }
    }
    return {};
}

int SelfTest::TestButton(uint32_t mask, Host& host) {
    // ide_ is 0 in a terminal run without the IDE, and then neither message goes out.
    if (ide_) plat::SendChannelMessage(ide_, kMonitorMessage, kMonitorPause, 0, nullptr, 1000);
    const int errors = Run(mask, host);
    // Posted also when the run ended by an error, so the monitor never stays off.
    if (ide_) plat::PostChannelMessage(ide_, kMonitorMessage, kMonitorPause, 1);
    return errors;
}

std::vector<uint8_t> SelfTest::PatchedOptions() const {
    std::vector<uint8_t> image = chip_ && !chip_->blocks().empty() ? chip_->blocks().front().bytes : std::vector<uint8_t>();
    // The writes below reach index 67, so a short or missing block is padded with zeros to 68
    // bytes.
    if (image.size() < 68) image.resize(68, 0);
    image[2] = 0xC1;
    image[3] = 0x03;
    image[67] = 0x04;
    return image;
}

void SelfTest::PrepareOptions(Host& host) {
    // Each word, byte and program test starts by writing these options. The reset comes after the
    // write, and the wait goes through the Host so that the dialog keeps repainting.
    const std::vector<uint8_t> image = PatchedOptions();
    target_->WriteResourceOption(int32_t(image.size()), reinterpret_cast<const char*>(image.data()));
    target_->PowerOnReset();
    host.Sleep(500);
    target_->ReadPc();
}

// Tests `words` 16-bit cells from address 0, using just the bits in `mask`. It stops at the first
// bad cell and logs that one; "Pass" is logged once, after the last pattern.
bool SelfTest::WordTest(Host& host, int space, uint32_t words, uint32_t mask) {
    PrepareOptions(host);
    std::vector<uint16_t> out(words), in(words);
    for (uint16_t pattern : kPatterns) {
        if (pattern == kCounting) {
            CountingFill(out, mask & 0xFFFF);
        } else {
            // Always skips 0x0000, so the word tests write four patterns. Masking the output is
            // what lets a chip with narrower code words pass.
            if ((pattern & mask) == 0) continue;
            std::fill(out.begin(), out.end(), uint16_t(pattern & mask));
        }
        // Cleared for each pattern, so data left from the previous one cannot be taken for a good
        // read.
        std::fill(in.begin(), in.end(), 0);
        const int32_t bytes = int32_t(words * 2);
        bool ok = writeX_(space, 0, bytes, out.data()) && readX_(space, 0, bytes, in.data());
        for (uint32_t i = 0; i < words; ++i) {
            // A failed transfer takes the same path as a mismatch: it is reported at cell 0 with a
            // read value of 0.
            if (ok && in[i] == out[i]) continue;
            const std::string detail = plat::StrPrintf("[%04Xh]: W:%xh, R:%xh", i, out[i], ok ? in[i] : 0);
            host.Log(plat::StrPrintf("Failed! (%s, code=%04xh)", detail.c_str(), pattern));
            return false;
        }
        host.Pump();
    }
    host.Log("Pass");
    return true;
}

bool SelfTest::ByteTest(Host& host, int space, uint32_t count, uint32_t start, bool area) {
    PrepareOptions(host);
    std::vector<uint8_t> out(count), in(count);
    // The chip's special registers do not keep what is written: both sides read 0 there.
    auto clearSpecials = [&](std::vector<uint8_t>& buffer) {
        if (space != kRam || !chip_) return;
        const uint32_t bank = start >> 8, low = start & 0xFF;
        for (const RAMInfo& r : chip_->specials()) {
            // Leaves out ranges of other banks and ranges whose end lies below their start.
            if (r.w[0] != bank || r.w[2] < r.w[1]) continue;
            // Range addresses count from the bank's start, the buffer from `low`. With start 0x180
            // and a special range 0x90 to 0x9F in bank 1, low is 0x80 and indexes 0x10 to 0x1F are
            // cleared. The test a >= low keeps the unsigned subtraction from wrapping.
            for (uint32_t a = r.w[1]; a <= r.w[2]; ++a)
                if (a >= low && a - low < buffer.size()) buffer[a - low] = 0;
        }
    };
    for (uint16_t pattern : kPatterns) {
        if (pattern == kCounting)
            CountingFill(out, 0xFF);
        else
            std::fill(out.begin(), out.end(), uint8_t(pattern));
        // Done before the write, so the special registers are sent 0 and not the pattern.
        clearSpecials(out);
        std::fill(in.begin(), in.end(), 0);
        const bool ok = writeX_(space, int32_t(start), int32_t(count), out.data()) &&
                        readX_(space, int32_t(start), int32_t(count), in.data());
        clearSpecials(in);
        for (uint32_t i = 0; i < count; ++i) {
            // The area windows' fourth bytes are not the ICE's to keep.
            if (area && i % 4 == 3) continue;
            if (ok && in[i] == out[i]) continue;
            const std::string detail = area ? plat::StrPrintf("[%04xh]: W:%xh, R:%xh \n", i, out[i], ok ? in[i] : 0)
                                            : plat::StrPrintf("[%04Xh]: W:%xh, R:%xh", start + i, out[i], ok ? in[i] : 0);
            host.Log(plat::StrPrintf("Failed! (%s, code=%xh)", detail.c_str(), pattern));
            return false;
        }
        host.Pump();
    }
    host.Log("Pass");
    return true;
}

// Checks that the emulator executes code: the program jumps from address 0 to `a`, where a second
// jump leads to itself. It is first stepped, then run freely to a breakpoint at `a`. The PC is
// expected to read one above the address, hence 1 at reset and a + 1 at the jump.
bool SelfTest::RunTest(Host& host, uint32_t words) {
    // The last code word, but at most 255; 4096 words give 255, and a size of 0 gives address 0
    // with a program of one word.
    const uint32_t a = std::min<uint32_t>(words ? words - 1 : 0, 255);
    std::vector<uint16_t> code(std::max<uint32_t>(words, a + 1), 0);
    // The low 11 bits of the address go into the jump word and the bits above them start at bit
    // 14. As `a` is at most 255 that upper part is 0 here, and 255 gives 0x28FF.
    const uint16_t jump = uint16_t(0x2800 | (a & 0x7FF) | ((a >> 11) << 14));
    code[0] = jump;
    code[a] = jump;
    const std::vector<uint8_t> image = PatchedOptions();
    target_->WriteResourceOption(int32_t(image.size()), reinterpret_cast<const char*>(image.data()));
    target_->DownloadCode(int32_t(code.size()), reinterpret_cast<const char*>(code.data()));
    target_->PowerOnReset();
    host.Sleep(500);
    target_->ReadPc();

    auto atReset = [&] {
        target_->PowerOnReset();
        host.Sleep(500);
        return target_->ReadPc() == 1;
    };
    bool ok = false;
    bool reset = false;
    // Up to three resets, with a short start and stop of the emulation after each that did not
    // bring the PC to 1.
    for (int attempt = 0; attempt < 3 && !reset; ++attempt) {
        if ((reset = atReset())) break;
        target_->StartEmulation();
        target_->StopEmulation();
    }
    if (!reset) {
        host.Log("Power on reset failed! (SingleStep)");
        host.Log("");
    } else {
        // The first step takes the jump to `a`, the next two stay on the jump there. For a = 255
        // the third must return 256.
        target_->Step();
        target_->Step();
        const int32_t pc = target_->Step();
        if (uint32_t(pc - 1) != a) {
            host.Log(plat::StrPrintf("Testing SingleStep failed!(PC=0x%04x)", unsigned(pc)));
            host.Log("");
        } else {
            // Stepping left the PC at `a`; without a new reset the free run would begin at its
            // goal and prove nothing.
            reset = false;
            for (int attempt = 0; attempt < 3 && !reset; ++attempt) {
                if ((reset = atReset())) break;
                target_->StartEmulation();
                target_->StopEmulation();
            }
            if (!reset) {
                host.Log("Power on reset failed! (Free run)");
                host.Log("");
            } else {
                // The address is split into bytes 0 and 2, low byte first: 255 gives FF FF 00 FF.
                const char record[4] = {char(a & 0xFF), char(0xFF), char(a >> 8), char(0xFF)};
                target_->SetBreakpoint(0, 1, 0, record);
                target_->StartEmulation();
                host.Sleep(50);
                // Read while the emulation has not yet been stopped by the call below, which
                // follows on success and on failure alike.
                const int32_t at = target_->ReadPc();
                ok = uint32_t(at - 1) == a;
                if (!ok) {
                    host.Log(plat::StrPrintf("Testing free run failed!(PC=0x%04x)", unsigned(at)));
                    host.Log("");
                }
                target_->StopEmulation();
            }
        }
    }
    host.Log(ok ? "Pass" : "Failed");
    return ok;
}

bool SelfTest::DataTest(Host& host) {
    const CRamMap& banks = chip_->banks();
    // From the highest bank down. The first bank that fails ends the test, so data space adds at
    // most one error however many banks are bad.
    for (auto it = banks.rbegin(); it != banks.rend(); ++it) {
        const RAMInfo& r = it->second;
        // Bank 1 with 0x80 to 0xFF becomes 0x180 to 0x1FF, a count of 0x80 bytes.
        const uint32_t first = uint32_t(r.w[0]) * 256 + (r.w[1] & 0xFF), last = uint32_t(r.w[0]) * 256 + (r.w[2] & 0xFF);
        host.Log(plat::StrPrintf("Verify %04xh - %04xh", first, last));
        if (last < first) continue;
        if (!ByteTest(host, kRam, last - first + 1, first, false)) return false;
    }
    return true;
}

// Needs a chip description and a target. The result is the number of failed tests, or -1 when the
// checks before them fail.
int SelfTest::Run(uint32_t mask, Host& host) {
    host.ClearLog();
    host.Busy(true);
    host.Log("Testing QX-ICE on USB");
    host.Log("");
    // Every early return after Busy(true) goes through here, so the buttons and the cursor come
    // back.
    auto fail = [&](const char* text) {
        host.Log(text);
        host.Busy(false);
        return -1;
    };
    if (getport_() != hw::kKindUsbIce) return fail("Target is not USB ICE!");
    hw::IceConnectStatus status{};
    // A target that does not answer gets one attempt to connect before the run is given up.
    if (!target_->ReadConnectStatus(&status)) {
        auto xconnect = iceport_.Symbol<int32_t (*)(int32_t)>("xconnect");
        if (!xconnect || !xconnect(hw::kKindUsbIce)) return fail("QX-ICE is not connected!");
    }
    uint8_t option[80] = {};
    if (!readX_(kOption, 0, sizeof option, option)) return fail("Unable to read option space!");
    host.Log(plat::StrPrintf("Core Chip detected: ID:%02Xh, Ver:%02Xh", option[0], option[1]));
    host.Log("");
    const uint16_t real = uint16_t(option[64] | option[65] << 8);
    host.Log(plat::StrPrintf("Real Chip detected: ID:%04Xh, Ver:%02Xh", real, option[66]));
    std::string mismatch;
    // One matching block is enough and clears what earlier ones set; with no match the last
    // block's ID is shown. A mismatch is logged but is not counted as an error, and the tests
    // still run.
    for (const EVOPT& b : chip_->blocks()) {
        if (b.RealChipId() == real) {
            mismatch.clear();
            break;
        }
        mismatch = plat::StrPrintf("RealChip mismatch! cfg(%04Xh), read(%04Xh)", b.RealChipId(), real);
    }
    if (!mismatch.empty()) host.Log(mismatch);
    host.Log("");

    int errors = 0;
    const uint32_t words = chip_->CodeWords();
    if (mask & kTestCode) {
        host.Log("Testing code space...");
        // rom(2) is the number of the bit that code words leave out: 14 gives 0xFFFFBFFF, of which
        // the word test uses 0xBFFF. The remainder keeps the shift within 32 bits.
        const uint32_t codeMask = ~(1u << (chip_->rom(2) % 32));
        bool ok = WordTest(host, kCode, words, codeMask);
        // The program is run only when code memory keeps its contents. Memory and run together
        // count as one error.
        if (ok) {
            host.Log("Testing running a program...");
            ok = RunTest(host, words);
        }
        errors += ok ? 0 : 1;
        host.Log("");
    }
    if (mask & kTestBreak) {
        host.Log("Testing break space...");
        errors += WordTest(host, kBreak, 4096, 0xFFFF) ? 0 : 1;
        // 4096 words of 2 bytes. The space is zeroed whether the test passed or not, so that no
        // pattern stays behind in it.
        const std::vector<uint8_t> zero(8192, 0);
        writeX_(kBreak, 0, int32_t(zero.size()), zero.data());
        host.Log("");
    }
    if (mask & kTestTrace) {
        host.Log("Testing trace space...");
        errors += WordTest(host, kTrace, 0x4000, 0xFFFF) ? 0 : 1;
        host.Log("");
    }
    if (mask & kTestData) {
        host.Log("Testing data space...");
        errors += DataTest(host) ? 0 : 1;
        host.Log("");
    }
    if (mask & kTestArea) {
        host.Log("Testing area space...");
        // Of these 16 bytes 12 are compared, as every fourth is passed over.
        errors += ByteTest(host, kArea, 16, 0, true) ? 0 : 1;
        host.Log("");
    }
    host.Log(plat::StrPrintf("Total Error(s): %d", errors));
    host.Busy(false);
    return errors;
}

} // namespace icecheck
