// The live update of the programmer's data files from the maker's FTP server: the server's folder
// is listed, each file sorted into its category (writer firmware, chip drivers, LCD data, the
// software package), compared with the newest file the program folder holds, and a newer one
// downloaded after its size is checked against the listing. The server's names are taken only in
// the forms the categories use, never as a path; a package is only saved where the user says.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net.h"

namespace drvtable {
class CDriverTable;
}

namespace burnstation {

class CProgrammerApp;

inline constexpr const char* kUpdatePrefixes[6] = {"InkpressPro_",      "InkpressPlus_",   "DriverMCU_",
                                                   "DriverOtherChip_", "InkpressProLCD_", "CorvaneV"};
inline constexpr int kPackageCategory = 5;

struct PackageVersion {
    uint32_t version = 0, build = 0;
};
// "CorvaneV<hex>BUILD<hex>INSTALL...", compared upper-case; nullopt without "BUILD" and "INSTALL".
std::optional<PackageVersion> ParsePackageVersion(const std::string& name);

// The category of a server file name and its numbers: 0-4 by prefix with one or two hexadecimal
// numbers and an extension ("DriverMCU_2026_2.drv", "InkpressPro_0136_04.hex"), 5 a package.
// nullopt for any other name, and for one with a path, "..", or characters outside letters,
// digits, "_", "-" and ".".
struct ServerName {
    int category = -1;
    uint32_t major = 0, minor = 0;
};
std::optional<ServerName> ClassifyServerName(const std::string& name);

// Whether a downloaded file of a category is one its reader takes: a driver that decodes and
// lists chips, a firmware HEX file for the writer's memory, an LCD program of a chip the driver
// table knows (none given: not checked). "" when it is, else why not.
std::string CheckUpdateFile(int category, const std::string& name, const std::string& bytes,
                            const drvtable::CDriverTable* table);

// The server's texts beside the files: the revised lists of the two firmware lines and the
// update information.
inline constexpr const char* kProRevisedList = "InkpressPro FW Revised List.txt";
inline constexpr const char* kPlusRevisedList = "Inkpress plus FW Revised List.txt";
inline constexpr const char* kUpdateInfoName = "UpdateInfo.txt";
// The update information as the dialog shows it: UTF-8 as it stands, other text read as code
// page 1252, line ends made "\n", control characters other than tabs left out, at most 64 KB.
std::string UpdateInfoText(std::string_view bytes);

struct UpdateCategory {
    uint32_t version = 0, second = 0;
    std::string fileName;
    uint64_t size = 0;
    bool found = false;
};

class CLiveUpdate {
public:
    explicit CLiveUpdate(CProgrammerApp& app);

    // The server, its folder and account from the profile's [LiveUpdate] section.
    std::string url;
    plat::FetchOptions account;
    // The running package's version and build.
    PackageVersion running{0x100, 0};

    std::array<UpdateCategory, 6> categories{};
    // Server names that were not taken (neither a category's form nor a plain file name).
    std::vector<std::string> refused;
    // The plain files of the listing with their sizes.
    std::map<std::string, uint64_t> listed;

    // Lists the server's folder and marks each category with a newer file than the program
    // folder's. False with the reason when the server cannot be listed.
    bool ListServerFiles(std::string* error);
    bool AnyNewer() const;
    // The folder a category's files go to.
    std::string TargetFolder(int category) const;
    // Downloads a found category's file into its folder (a package: to `packagePath`), after its
    // size matched the listing; a failed or mismatched one leaves nothing. False with the reason.
    // Each piece received tells `onProgress` the bytes so far; false from it cancels.
    bool Download(int category, std::string* error, const std::string& packagePath = {},
                  const std::function<bool(size_t)>& onProgress = {});
    // A listed text of the server (a revised list, the update information), at most 1 MB.
    std::optional<std::string> FetchText(const std::string& name, std::string* error,
                                         const std::function<bool(size_t)>& onProgress = {});
    // Puts the checked bytes in their place (the window: through the "Live Update" copy, which
    // shows the progress); false with the reason said, the place then as it was. Unset: written at
    // once.
    std::function<bool(const std::string& bytes, const std::string& target, std::string* error)> store;

private:
    CProgrammerApp& app_;
    std::string folder_;
};

// The "Live Update" dialog's model: the rows of the newer writer files, the update information,
// and the worker that fetches them (firmware with its revised list, drivers, LCD data) into the
// program folder with the progress over the sum of their sizes.
class CLiveUpdateDlg {
public:
    CLiveUpdateDlg(CProgrammerApp& app, CLiveUpdate& update);
    struct Row {
        std::string name, version, size;
    };
    // The offered kinds in the dialog's order, then empty rows up to six.
    std::vector<Row> Rows() const;
    // The text of the server's update information, when it lists one ("" otherwise).
    std::string ReadInfo();
    // The sum of the offered files' sizes: the progress range.
    uint64_t TotalSize() const;
    // The worker: every offered file in turn; the status line and the progress are told as it
    // goes. True when all came; false with the error's text, the files before it kept.
    bool RunUpdate(std::string* error);
    std::function<void(const std::string&)> onStatus;
    std::function<void(uint64_t done)> onProgress;
    std::atomic<bool> busy{false};

private:
    CProgrammerApp& app_;
    CLiveUpdate& update_;
};

}  // namespace burnstation
