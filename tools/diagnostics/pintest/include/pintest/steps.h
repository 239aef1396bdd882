// The board test plug-ins' shared part: iceport's entries as the plug-ins bind them, the board
// window of a slot, and the test steps the plug-ins are made of (the mask test, the option setup,
// the port output and loop-back tests, the LCD RAM tests, the slot-2 option test, the serial
// EEPROM test). Each plug-in links its own copy and keeps its own bound entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evboards/boards.h"
#include "platform/module.h"

namespace pintest {

struct Ice {
    int32_t (*resetIoOption)() = nullptr;
    int32_t (*maskTest)(int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
    int32_t (*maskCompare)(int32_t, const char*, int32_t, int32_t) = nullptr;
    int32_t (*hreadary)(int32_t, int32_t, char*, int32_t, int32_t) = nullptr;
    int32_t (*hwriteary)(int32_t, int32_t, const char*, int32_t, int32_t) = nullptr;
    int32_t (*beginConfig)() = nullptr;
    int32_t (*endConfig)() = nullptr;
    int32_t (*emuStop)() = nullptr;
    int32_t (*readRam)(int32_t) = nullptr;
    int32_t (*modifyRam)(int32_t, int32_t) = nullptr;
    int32_t (*swReset)() = nullptr;
    int32_t (*powerOnReset)() = nullptr;
    int32_t (*writeData)(int32_t, int32_t) = nullptr;
    int32_t (*readData)(int32_t) = nullptr;
    int32_t (*writeCorControl)(int32_t) = nullptr;
    int32_t (*writeIoOption)(int32_t, int32_t, const char*) = nullptr;
    int32_t (*writeRscOption)(int32_t, const char*) = nullptr;
    int32_t (*readExtData)() = nullptr;
    int32_t (*configBeforeTest)(int32_t) = nullptr;
    int32_t (*getport)() = nullptr;
    int32_t (*cableVersion)(char*) = nullptr;
    void* (*setExecMode)(const char*) = nullptr;
    char* (*getExecMode)() = nullptr;
};

// A text in the user's language: Simplified Chinese in a Chinese (PRC) locale, English in any other.
const char* Say(const char* english, const char* simplified);

// Which entries a plug-in binds.
enum class Entries {
    Standard,     // the 17 of the register tests
    NoMaskTest,   // the same without _mask_test
    WithPowerOn,  // the 17 and POWER_ON_RESET
    TwoRegister,  // _reset_io_option, BEGIN_CONFIG, END_CONFIG, _hreadary, _hwriteary, _mask_compare
    Eeprom,       // the serial EEPROM test's
    Exec,         // SetExecMode and GetExecMode only
    LoadOnly,     // iceport loaded, nothing bound
    None,
};

// Loads iceport from `dir` and binds the entries; false when the module or an entry is missing
// (*missingModule says which).
bool Bind(plat::Module& module, const std::string& dir, Entries which, Ice* ice, bool* missingModule);

// The 128-byte window of a slot (0-3; any other slot is slot 0's).
int32_t WindowBase(int slot);

// How a mask check writes its image.
enum class Fill {
    Whole,       // all 128 bytes
    SkipReset,   // bytes 0-14 and 16-127 (the reset byte 15 untouched)
    Page0,       // as SkipReset, with image byte 13 (the page) 0
    Page1,       // window byte 13 set to 1, then bytes 0-11 and 16-127
};

class Steps {
public:
    Steps(const Ice& ice, int slot);
    int slot() const { return slot_; }
    int32_t base() const { return base_; }

    // One pattern over the window, read back and compared through the mask table.
    bool MaskCheck(uint8_t pattern, const std::vector<evboards::MaskEntry>& table, Fill fill = Fill::Whole);
    // The mask test: options reset, configuration mode, 55H then AAH.
    bool MaskTest(const std::vector<evboards::MaskEntry>& table, Fill fill = Fill::Whole);
    // The 0x43 version 6 board's: both pages, then page 1's bytes cleared and page 1 selected.
    bool MaskTestTwoPages(const evboards::Board& board);
    // The 0x5E board's two registers (byte 2 under 0FH, byte 48 under 3FH).
    bool TwoRegisterTest();
    void OptionSetup(const evboards::Board& board);

    enum class Variant { Seven, ThreeA, ThreeB, ThreeC };
    // The output test of every port, then the pair tests; 0 or 2 + the failing test's index.
    int PortSteps(const evboards::Board& board, Variant v);

    // The LCD RAM checks: 128 bytes at 140H with _mask_test, and the two block checks at E8H, F8H.
    bool LcdRamAt140();
    bool LcdRamBlocks();
    // The 0x42 board's I/O option test of slot 2's window.
    bool SlotTwoOptionTest();

private:
    void ClearRouting(const evboards::Board& board, Variant v);
    void WriteWindow(const std::vector<uint8_t>& w, Variant v);
    std::vector<uint8_t> ReadWindow(int32_t base);
    void SetControl(uint8_t offset, uint8_t bits, Variant v);
    bool OutputTest(const evboards::Board& board, size_t port, Variant v);
    bool PairTest(const evboards::Board& board, evboards::PortPair pair, Variant v);
    bool BlockCheck(int32_t address, uint8_t pattern);

    const Ice& ice_;
    int slot_;
    int32_t base_;
};

// The serial EEPROM test of the 4FH board: 0 or 2.
class EepromTest {
public:
    using Eeport = struct {
        int32_t (*init)(const void*, int32_t);
        int32_t (*write)(const char*, int32_t, int32_t, int32_t);
        int32_t (*read)(char*, int32_t, int32_t, int32_t);
    };
    EepromTest(const Ice& ice, const Eeport& ee) : ice_(ice), ee_(ee) {}
    int Run(int slot);
    // The ready check's second wait, which the hardware ends, is cut off after this many reads.
    static constexpr int kReadyBound = 100000;

private:
    void Put();
    void SendBits(uint8_t v, int n);
    uint8_t ReadByte(int address);
    void WriteByte(int address, uint8_t v);
    void WaitReady();
    void EnableWrite();
    bool Fill(uint8_t pattern, int flag);
    bool Cell(int address, uint8_t pattern);

    const Ice& ice_;
    const Eeport& ee_;
    uint8_t shadow_ = 0;
};

} // namespace pintest
