// The chip options of the current programming file for the user: the option report (the option
// digest's text), the printout (the option printer, on a thread of its own) and the option table
// viewer, with the checks before each; and the two option mask lists the programmer derives from
// the chip's ignore list.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drvtable/drvtable.h"

namespace burnstation {

class CWriterMainDlg;

// Word masks over 32 option words (more for a chip with more than 16 option words) from the ignore
// list, with the bits the body's class keeps for itself taken out; each non-zero mask as
// mask * 10000H + word. False (list emptied only when there is a body with an ignore table) when
// the body or its ignore table is missing.
bool BuildOptionCareList(std::vector<uint32_t>* list, const drvtable::DriverBody* body);
// The same start; a body of none of the special classes also masks words 16-20 whole and the high
// bytes of words 21-31.
bool BuildOptionMaskList(std::vector<uint32_t>* list, const drvtable::DriverBody* body);

// The option report's text for the current file and chip: nullopt after the failing check's
// message (no option words, no file, the digest or its data missing, the driver not decodable).
std::optional<std::string> OptionReportText(CWriterMainDlg& main);

// Config.ini [FUSESHEET_EXE] Path when it names a file that exists.
// The user's own choice (his settings file, userPath) comes before Config.ini's.
bool FindFusesheetInConfig(const std::string& configPath, std::string* path, const std::string& userPath = {});
// The option table viewer's installation folder: the first "Dir" under the company's key
// SOFTWARE\VARNEL INC.\<product>\<version>; empty when none is set.
std::string FindFusesheetFolder(CWriterMainDlg& main);
// The option table viewer: the program the folder or Config.ini names, started with the current
// file; false after the message when there is none to start (*askFolder then set: the window asks
// for the tool suite's folder).
bool OpenFusesheet(CWriterMainDlg& main, bool* askFolder);
// The folder the user gave for the tool suite: its BIN folder's viewer (the folder itself when it
// ends in BIN) becomes Config.ini's [FUSESHEET_EXE] Path and is started with the current file;
// when it is not there the path is emptied and "Can not find fusesheet.exe." shown. The viewer's
// path, or "".
std::string ApplyFusesheetFolder(CWriterMainDlg& main, const std::string& folder);

// The option printout: the checks on the window's thread, then the printer run on a thread of its
// own until it ends, one run at a time. The worker's failures come back through `post`.
class COptionPrinter {
public:
    explicit COptionPrinter(CWriterMainDlg& main) : main_(main) {}
    ~COptionPrinter();
    // False after the failing check's message, or while a printout still runs.
    bool PrintOptions();
    // The worker: the driver's work copy, the printer started with the quoted file path and the
    // chip name and waited for; 0, or -1 after message 145.
    int PrintOptionsWorker(const std::string& file, const std::string& chip);
    bool running() const { return running_; }
    void Wait();

private:
    CWriterMainDlg& main_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

// Decodes the current writer driver into a temporary INI (the work copy the option tools are
// given beside them); "" when it cannot be made.
std::string MakeDriverWorkCopy(CWriterMainDlg& main);

}  // namespace burnstation
