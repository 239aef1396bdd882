// targetflash's start-up: window mode or command-line mode, the single-instance rule, the checks
// that load its description files and libraries, and the exit code of a command-line run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace targetflash {

enum ExitCode : int {
    kExitOk = 0,
    kExitInvalid = 2,
    kExitStartup = 4,
    kExitNoTarget = 5,
    kExitSession = 6,
    kExitRunning = 8,
    kExitFile = 9,
    kExitChip = 10,
    kExitBodyList = 11,
};

struct CommandLineOptions {
    std::string file;
    int mode = -1;  // 0 UART, 1 SPI, 2 I2C
    std::string port;
    int32_t baudRate = 0;
    uint32_t startAddress = 0;
    bool valid = false;
};

// Where the options begin in the words of the command line (word 0 the program as started), or
// -1 for window mode.
int FirstOptionWord(const std::vector<std::string>& words);
// Parses words[first..]; `valid` says whether the run may go on (the file is looked for too).
CommandLineOptions ParseOptions(const std::vector<std::string>& words, size_t first);

// Closes the current transport and makes the mode's current (with its description): the UART one
// with that port and rate, opened (whether it did is for the connect to tell). False when the
// mode's transport cannot be had.
bool SelectTransport(int mode, const std::string& port, uint32_t baudRate);

// What window mode runs after its checks (the main dialog); without it window mode says that it
// has no window.
void SetWindowRunner(std::function<void()> run);

// The whole program: the exit code of the process.
int RunApplication(const std::vector<std::string>& words);

// mcuinfo.ini in the program folder: the exit removes it only when this run wrote it and it is
// still the file written, never one that another program left there.
void NoteMcuInfoWritten();
void RemoveOwnMcuInfo();

} // namespace targetflash
