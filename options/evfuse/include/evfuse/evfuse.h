// The EV option converter's parts: the options stored in a program file (.COD), the emulator's
// clock from the system frequency, and the option file written for the EV chip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace optmodel {
class Model;
}

namespace evfuse {

struct EvRegister {
    uint8_t head[3] = {};
    std::vector<uint8_t> data;
};

struct Area {
    uint32_t address = 0, size = 0;
    bool present = false;
};

struct CodOptions {
    std::string chip;          // from the header
    std::string bodyName;      // set by the chip body record
    uint32_t body[3] = {};     // program offset, program size, option offset
    std::vector<uint8_t> optionBytes;
    bool hasOptionBytes = false;
    std::string optionTexts;   // items of a length byte and "name=value"
    std::vector<EvRegister> registers;
    Area first, remote;
};

enum class CodError { None, Open, Corrupt, CorruptCfg };

// The message a reading failure shows.
const char* CodErrorText(CodError e);

// Reads the header's record directory and the records it points to.
CodError ReadCod(std::string_view bytes, CodOptions* out);

// The emulator's clock for a system frequency in hertz: the divider register of the nearer of
// the two base clocks (source 0 or 1), flag 0 when it hits the frequency, 1 when the 32,768 Hz
// crystal is nearer, 2 when neither is exact.
struct EvClock {
    uint16_t reg = 0;
    uint8_t source = 0, flag = 0;
};
EvClock ComputeEvClock(int64_t hertz);

// The system frequency in hertz from the model's "SysFreq" misc entry; 0 when there is none.
int64_t SystemFrequency(const optmodel::Model& m);

// The largest data block of an EV register.
inline constexpr size_t kEvDataMax = 266;

// The chip's options of a loaded model set from the program file's option bytes and texts, the
// clock mapped to the emulator's divider, and the EV registers made from them. Gives the messages
// to show, in order: "Corrupted .COD file." when the program file names a selection the chip does
// not have (the options after it keep the chip's defaults), then the first EV field that could
// not be mapped (the fields after it are left as they are).
std::vector<std::string> MapToEvCode(const CodOptions& cod, optmodel::Model& m);

// The clock entry's flags for an external clock source (the "Set Freq" answer "External").
void SetExternalClock(optmodel::Model& m);

// The option file: the records as read when the program file holds EV registers (`model` null),
// else the chip's options, misc entries and EV registers of the model.
std::string BuildEvOptionFile(const CodOptions& cod, const optmodel::Model* model);

} // namespace evfuse
