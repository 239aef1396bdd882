// The option table viewer's logic without widgets: the support libraries of the tool folder, the
// loading of a program file into its option report, the watch on the loaded file and the printer's
// command text. The dialog shows what this holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fusesheet/bodyid.h"
#include "platform/module.h"

namespace fusesheet {

// The option digest's reports: a text the caller copies at once, or null.
struct DigestEntries {
    std::function<const char*(const char* path, const char* body)> dumpOtp, dumpOtpMerged;
    std::function<const char*(const char* path)> dumpCod;
};

// Points QXCFG at the tool folder's chip data (replacing what was inherited), then checks the
// tool folder for chipdb, loads optdigest into `digest` with its three reports and finds
// fuseprint. False with the message code when one is missing.
bool LoadSupportLibraries(const std::string& toolDir, plat::Module& digest, DigestEntries* entries,
                          std::string* printer, int* code);

// The file's modification time in seconds; nullopt when its status cannot be read.
std::optional<int64_t> GetFileModifyTime(const std::string& path);

class SheetViewer {
public:
    SheetViewer(BodyLookup& bodies, DigestEntries digest) : bodies_(bodies), digest_(std::move(digest)) {}

    // The file named by `path` into `report` (the merged report of a boot-loader file when `merged`).
    // A file that cannot be read is told with the caption "Error" and empties the view.
    void LoadProgramFile(bool merged);
    // The watch, once a second: when the loaded file changed since it was loaded or last asked
    // about, asks whether to reload it. True when it was reloaded.
    bool CheckForChange();
    // The printer's command text: "\"path\" body window"; "" (and the message told) when the file
    // is not there.
    std::string PrintParameters(uint32_t window) const;

    std::string path;               // the file shown in the path box
    std::string report;             // the report pane
    std::string body;               // the loaded file's body name (empty for COD files)
    std::string lastLoaded = "Empty";
    int64_t modifyTime = 0;
    bool printEnabled = false;

private:
    BodyLookup& bodies_;
    DigestEntries digest_;
};

} // namespace fusesheet
