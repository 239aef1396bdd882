// The ISP chip description files "SimIspMcu_<transport>.xml": which chips carry a boot code that
// updates them in the application, their erase pages and boot-code sizes, and the protocol values
// of the transport. One reader for every program that reads them (the new-project wizard and the
// target updater).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ispdesc {

// The transport a file describes; kModeAny reads the common values only (no transport's own).
enum IspMode : int { kModeAny = -1, kModeUart = 0, kModeSpi = 1, kModeIic = 2 };

// One child of an MCU element's "OptionSourceFile": its Name and Type attributes as written.
struct OptionSource {
    std::string name, type;
};

struct IspChip {
    std::string chipName;
    int erasePageSize = 0;       // words
    int bootloaderCodeSize = 0;  // words
    std::string bootloaderVersion;
    int crom2promAp = 0x1000;
    int crom2promBl = 0x2A0;
    std::map<std::string, std::string> macros;
    std::vector<OptionSource> optionSources;
};

struct SpiSettings {
    uint32_t dataRate = 0, order = 0, mode = 0, delay = 0, enableCs = 0;
};
struct IicSettings {
    uint32_t dataRate = 0, mode = 0, delay = 0, address = 0, enableWrite = 0;
};

// What one file yields: the chips by exact name and the transport's values.
struct IspModeRecord {
    int mode = kModeAny;
    std::map<std::string, IspChip> chips;
    uint16_t signature = 0x55AA;
    uint16_t fwVersion = 0;
    uint8_t bootloaderVersion = 0;
    uint32_t timeOut = 0;  // ms
    uint32_t eraseDelay = 0, programDelay = 0, rebootAckDelay = 0;  // ms
    std::vector<uint32_t> baudRates;  // UART
    SpiSettings spi;
    IicSettings iic;
};

// A record with the defaults of the mode's transport (time-out and erase delay differ).
IspModeRecord NewModeRecord(int mode);

enum class ParseStatus { Ok, NotXml, NoBaudRates, DelayTooLong };

// The longest time-out or delay a file may give (TimeOut and the *_DelayTime values).
constexpr uint32_t kMaxDelayMs = 60000;

// Reads one file's text into `record` (made by NewModeRecord). MCU elements that lack Name,
// IapErasePageSize, BLCodeSize or CROM2PROM are skipped; `onChip`, when given, sees every kept
// one in the order of the file (a later chip of the same name replaces the earlier in the table).
// NoBaudRates: a UART file whose System element has no Baud_rate, or one that lists no rate.
// DelayTooLong: a time-out or delay above kMaxDelayMs.
ParseStatus ParseIspDescription(std::string_view xml, IspModeRecord& record,
                                const std::function<void(const IspChip&)>& onChip = {});

// The number syntax of the attributes: absent or empty gives the default; blanks trimmed; "0x"
// prefix or "h" suffix hexadecimal, "0b" prefix or "b" suffix binary, else decimal.
int ReadIspNumber(const char* text, int defaultValue);

} // namespace ispdesc
