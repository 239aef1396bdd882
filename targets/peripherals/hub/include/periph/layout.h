// The plug-in list DAV.INI, which names the device kinds and their libraries, and the layout file
// (.dav): the device records of a bench, each after its kind's 64-byte type name, with no header,
// counts or lengths.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "periph/hub.h"
#include "periph/memoryfile.h"
#include "platform/module.h"

namespace periph {

// DAV.INI as text: the first line "@...=<count in hex>", then "name=path" lines (split at the
// last "="), read until the count is reached or a line has no "=".
struct PluginListText {
    enum class Status { Ok, Empty, Invalid };
    Status status = Status::Empty;
    size_t count = 0;  // the entries the first line declares; lines may give fewer
    std::vector<std::pair<std::string, std::string>> lines;  // name, path
};
// The most entries a list may declare; a larger count is taken for a damaged file.
inline constexpr size_t kMaxPlugins = 0x10000;
PluginListText ParsePluginList(std::string_view text);

// One device kind of the list: its name, its library and the library's factory.
struct PluginEntry {
    std::string name;
    std::string path;
    plat::Module module;
    sim::PeripheralFactory builtIn = nullptr;  // a kind compiled into the host (tests)

    // The library's "PMAIN", looked up on every call as the manager does, or null.
    sim::PeripheralFactory Factory();
};

// Reads the list at `path` and loads each entry's library from `moduleDir` (then QXBIN), showing
// 61207, 61208 or 61209 as the Parts of the list go wrong. Entries the file leaves out stay empty.
std::vector<PluginEntry> LoadPluginList(const std::string& path, const std::string& moduleDir);

// Where the next device read or added goes, and the device last read.
struct Placement {
    int nextX = 10;
    int nextY = 10;
    sim::CPeripheralDevice* current = nullptr;
};

// Reads the device records of a layout into the hub after its chip device (message 61204 and an
// early stop when a kind's library has no factory; a record cut short by the end of the file is
// dropped and reported). Links are left holding their markers for ResolveLinks.
void ReadLayoutRecords(MemoryFile& file, std::vector<PluginEntry>& plugins, Hub& hub, Placement& place);

// The layout file of every device after the chip device, positions shifted by 5 pixels for each
// step of the view's scroll bars.
std::string WriteLayout(Hub& hub, int scrollX, int scrollY);

} // namespace periph
