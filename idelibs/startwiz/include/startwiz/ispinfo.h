// What the wizard knows of the chips that can carry an emulated in-system-programming boot-loader,
// per programming interface, read from the tool folder's "SimIspMcu_<interface>.xml" files at the
// start of every run. One interface is the current one; the chip page switches it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ispdesc/ispdesc.h"

namespace startwiz {

enum IspInterfaceType : int { kIspUart = 0, kIspSpi = 1, kIspIic = 2 };

struct COptionalFile {
    std::string fileName;
    int projectType = 0;  // 1 application project, 2 boot-loader project, 0 unknown
};

// A chip as the description file gives it, with its option source files as the wizard uses them.
struct CIspInfo : ispdesc::IspChip {
    std::vector<COptionalFile> optionFiles;
};

struct IspInterfaceDescription {
    std::map<std::string, std::unique_ptr<CIspInfo>> chips;
    uint16_t signature = 0x55AA;
};

// The three descriptions (any may be missing) and the current one.
struct IspDescriptionSet {
    IspInterfaceDescription* current = nullptr;
    std::unique_ptr<IspInterfaceDescription> uart, iic, spi;
};
IspDescriptionSet& IspDescriptions();

// Reads the three files from the folder QXBIN names; 1 on success, 0 when QXBIN is unset or a file
// cannot be read (told in a message; the files after it are not read).
int LoadIspDescriptions();
void FreeIspDescriptions();
// Reads one file into a new description; nullptr (after the message) when the file is unreadable.
// A missing file is no error: *missing is set and nullptr returned.
std::unique_ptr<IspInterfaceDescription> LoadIspDescriptionFile(const std::string& path, bool* missing);
// The description from the text of one file; nullptr when the text is no XML document with a root.
std::unique_ptr<IspInterfaceDescription> ParseIspDescription(std::string_view xml);

// The number syntax of the files' attributes (see ispdesc).
using ispdesc::ReadIspNumber;

int SelectIspInterface(int type);
bool IsUartInterface();
bool IsSpiInterface();
bool IsIicInterface();
void GetIspInterfaceName(std::string& out);
void GetIspInterfaceTypeName(int type, std::string& out);
bool HasIspChip(int type, std::string_view chip);
bool HasIspChipInAnyInterface(std::string_view chip);
bool GetBootloaderSize(std::string_view chip, int& out);
bool GetErasePageSize(std::string_view chip, int& out);
bool GetBootloaderVersion(std::string_view chip, std::string& out);
bool GetCrom2PromAddresses(std::string_view chip, int& ap, int& bl);
bool GetIspMacro(std::string_view chip, std::string_view name, std::string& out);
bool GetOptionSourceFiles(std::string_view chip, std::vector<COptionalFile>& out);
uint16_t GetIspSignature();

// QXBIN as the one tool folder: the whole value less its trailing ';' characters.
std::string ToolFolderFromQxbin();

} // namespace startwiz
