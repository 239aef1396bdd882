// The debug adapters as the debugger knows them: the adapter identity lists of Tapbridge.ini and
// the binding of the adapter manager library (probeflash) that answers the questions about them,
// the lookup of the newest adapter firmware file and the updater's status texts, and the loading of
// the classic ICE's child board with its configuration image.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/module.h"

class QWidget;

namespace plat {
class IniFile;
}

namespace shellapp {

struct DeviceId {
    uint16_t vendor = 0, product = 0;
    bool operator==(const DeviceId&) const = default;
};

// The sections of Tapbridge.ini: keys "0", "1", ... in order, each "vendor,product" in
// hexadecimal (FWPre: one text per adapter index); reading stops at the first missing key.
struct AdapterTable {
    std::vector<DeviceId> polling, doNotUpdate, tipUpdate, supportIcp, specialFw;
    std::vector<std::string> fwPre;

    void Read(const plat::IniFile& ini);
    static std::vector<DeviceId> Ids(const plat::IniFile& ini, std::string_view section);
    static bool Holds(const std::vector<DeviceId>& list, uint16_t vendor, uint16_t product);
};

// The adapter manager's binding: one for the IDE.
class CProbeflash {
public:
    static CProbeflash& The();
    // Finds probeflash along QXBIN (message 38032 when it is not there; a module that does not
    // load is reported as such), binds its entry points and reads Tapbridge.ini from the
    // program's folder: 1 when bound.
    int Load(QWidget* owner);
    bool Loaded() const { return module_.loaded() && bound_; }
    void Unload();

    AdapterTable table;
    // Why the table read from Tapbridge.ini cannot find any adapter, naming the file ("" when it
    // lists adapters to look for): told with the failure to connect that it causes.
    std::string tableProblem;

    // Not in IDE_POLLING, not in DO_NOT_UPDATEFW.
    bool AdapterIdMissing(uint16_t vendor, uint16_t product) const { return !AdapterTable::Holds(table.polling, vendor, product); }
    bool UpdateRefused(uint16_t vendor, uint16_t product) const { return AdapterTable::Holds(table.doNotUpdate, vendor, product); }
    bool TipUpdate(uint16_t vendor, uint16_t product) const { return AdapterTable::Holds(table.tipUpdate, vendor, product); }
    bool SpecialFirmware(uint16_t vendor, uint16_t product) const { return AdapterTable::Holds(table.specialFw, vendor, product); }
    // The manager's adapter kind of the pair, -1 when it has none (or is not bound).
    int AdapterKind(uint16_t vendor, uint16_t product) const;
    bool IsAdapterKind3(uint16_t vendor, uint16_t product) const {
        const int k = AdapterKind(vendor, product);
        return k == 3 || k == 4;
    }
    // The FWPre name of the adapter's table index; false without one (the text is left alone).
    bool GetAdapterName(uint16_t vendor, uint16_t product, std::string* name) const;
    bool IsKnownAdapter(uint16_t vendor, uint16_t product) const;
    // The manager's messages follow the UI code page.
    void SetLang(int32_t codePage) const;
    // The adapter's product name as the manager gives it ("Bootloader" while it waits in its
    // bootloader, "None" for ids it does not know); "Tapbridge" without the manager.
    std::string ProductName(uint16_t vendor, uint16_t product) const;
    // Whether the adapter with these ids waits in its bootloader.
    bool IsBootloader(uint16_t vendor, uint16_t product) const;
    // Whether the manager updates adapter firmware itself (its UpdateFW2).
    bool UpdatesFirmware() const;
    // Writes the firmware file into the adapter with these ids through the manager, with its
    // progress (position, range end) and status (code) as they come: 0 on success, else the
    // manager's result; 1 without the manager's update.
    int UpdateFirmware(uint16_t vendor, uint16_t product, const std::string& path,
                       std::function<void(int position, int end)> progress, std::function<void(int status)> status) const;

private:
    plat::Module module_;
    bool bound_ = false;
    int (*typeEx_)(int, int) = nullptr;
    int (*index_)(int, int) = nullptr;
    void (*setLang_)(int) = nullptr;
    const char* (*name2_)(int, int) = nullptr;
    int (*isBootloader_)(int, int) = nullptr;
    int32_t (*update2_)(int32_t, int32_t, const char*, uint32_t) = nullptr;
};

// "TapbridgePro2" spelled "Tapbridge8 Lite" when bit 3 of the adapter options is set.
std::string FormatAdapterName(std::string name, uint32_t adapterOptions);

// The newest firmware file of the adapter in `folder`: "<prefix>*.hex" whose title ends in "_" and
// a hexadecimal version; `major` -1 takes versions below 0xA000, else those of that major byte.
// The version, 0 when none (and `path` empty).
uint16_t FindLatestFirmwareHex(const std::string& folder, const std::string& prefix, int major, std::string* path);

// Who writes the firmware: the file, progress (position, range end) and status (code 1-12) as
// they come, from the worker thread. 0 on success.
using FirmwareWriter = std::function<int(const std::string& path, std::function<void(int position, int end)> progress,
                                         std::function<void(int status)> status)>;

// The status line's text of an updater code, "" for others.
std::string FirmwareStatusText(int code);

// The classic ICE's operations that load a configuration image into its child board.
struct ConfigPort {
    std::function<int()> beginConfig, endConfig;
    std::function<int(int address, int value)> writeData;
    std::function<int(int address)> readData;
    std::function<int(int address, int length, const char* data)> writeSerial;
    std::function<uint32_t()> ticks;  // milliseconds
    std::function<void(uint32_t ms)> sleep;
};
// The port over iceport's exports; false when iceport lacks one of them.
bool BindConfigPort(plat::Module& iceport, ConfigPort& port);

// Loads a configuration image (stored scrambled unless named .MCS; Intel HEX within) into the
// child board: 0 done, 1 the file could not be prepared (or opened), 7 a bad record, 4 and 5 the
// board did not answer the first or the second handshake within a second, 6 it refused the image.
int IceLoadConfigImage(const std::string& path, const ConfigPort& port);

} // namespace shellapp
