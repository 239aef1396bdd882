// The live update of the programmer's data files from the maker's FTP server: the server's folder
// is listed, each file sorted into its category (writer firmware, chip drivers, LCD data, the
// software package), compared with the newest file the program folder holds, and a newer one
// downloaded after its size is checked against the listing. The server's names are taken only in
// the forms the categories use, never as a path; a package is only saved where the user says.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net.h"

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

    // Lists the server's folder and marks each category with a newer file than the program
    // folder's. False with the reason when the server cannot be listed.
    bool ListServerFiles(std::string* error);
    bool AnyNewer() const;
    // The folder a category's files go to.
    std::string TargetFolder(int category) const;
    // Downloads a found category's file into its folder (a package: to `packagePath`), after its
    // size matched the listing; a failed or mismatched one leaves nothing. False with the reason.
    bool Download(int category, std::string* error, const std::string& packagePath = {});
    // Puts the checked bytes in their place (the window: through the "Live Update" copy, which
    // shows the progress); false with the reason said, the place then as it was. Unset: written at
    // once.
    std::function<bool(const std::string& bytes, const std::string& target, std::string* error)> store;

private:
    CProgrammerApp& app_;
};

}  // namespace burnstation
