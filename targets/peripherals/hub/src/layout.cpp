/*
 * Turns the plug-in list into loaded modules, and layout files into devices and back.
 * LoadPluginList has ParsePluginList split the text, then loads a module for each line.
 * ReadLayoutRecords matches the type name that leads each record against those entries, has the
 * entry's factory make the device and lets the device read the rest. WriteLayout writes the same
 * sequence, without the chip device. No record stores its length, so a device's Load must take
 * exactly what its Save wrote.
 */
#include "periph/layout.h"

#include <cstring>

#include "periph/document.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace periph {

namespace {

constexpr size_t kLineChars = 254;
// Size of the name at the head of each record, for reading and writing alike; another value would
// make existing layouts unreadable.
constexpr size_t kTypeNameBytes = 64;

// The lines of a text file as the list's reader takes them: the line break dropped (LF or CR LF)
// and anything past 254 characters cut off.
std::vector<std::string_view> Lines(std::string_view text) {
    // The lines are views into `text`, which must outlive them. Empty lines are kept, but a final
    // line break adds none: "a\r\nb\n" gives "a" and "b".
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line.substr(0, kLineChars));
        at = next;
    }
    return lines;
}

// Coordinates add up in 32 bits as the view's do; a damaged record's sizes wrap, never overflow.
int Wrapped(int a, int64_t b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

PluginListText ParsePluginList(std::string_view text) {
    PluginListText out;
    std::vector<std::string_view> lines = Lines(text);
    if (lines.empty()) return out;
    std::string_view first = lines[0];
    size_t eq = first.rfind('=');
    if (first.empty() || first[0] != '@' || eq == std::string_view::npos) {
        out.status = PluginListText::Status::Invalid;
        return out;
    }
    out.status = PluginListText::Status::Ok;
    size_t count = 0;
    // The count is hexadecimal: "1F" gives 1 * 16 + 15 = 31. Any other character, even a trailing
    // space, makes it 0 with the status still Ok.
    for (char c : first.substr(eq + 1)) {
        int d = HexDigit(c);
        if (d < 0) {
            count = 0;
            break;
        }
        count = count * 16 + static_cast<size_t>(d);
        // Checked after each digit, so a long run of digits is refused before the count can
        // overflow.
        if (count > kMaxPlugins) {
            out.status = PluginListText::Status::Invalid;
            return out;
        }
    }
    out.count = count;
    for (size_t i = 1; i < lines.size() && out.lines.size() < count; ++i) {
        // Split at the last '=', so a name may contain one and a path may not: "A=B=c.so" gives
        // "A=B" and "c.so". The first line without '=' ends the list.
        size_t split = lines[i].rfind('=');
        if (split == std::string_view::npos) break;
        out.lines.emplace_back(std::string(lines[i].substr(0, split)), std::string(lines[i].substr(split + 1)));
    }
    return out;
}

sim::PeripheralFactory PluginEntry::Factory() {
    if (builtIn) return builtIn;
    if (!module.loaded()) return nullptr;
    return module.Symbol<sim::PeripheralFactory>(sim::kPeripheralFactoryEntry);
}

std::vector<PluginEntry> LoadPluginList(const std::string& path, const std::string& moduleDir) {
    std::vector<PluginEntry> entries;
    std::optional<std::string> text = plat::ReadFileBytes(path);
    if (!text) {
        ShowMessage(kMsgNoPluginList);
        return entries;
    }
    PluginListText list = ParsePluginList(*text);
    if (list.status == PluginListText::Status::Invalid) {
        ShowMessage(kMsgBadPluginList);
        return entries;
    }
    // Sized by the stated count, not by the lines found. Entries beyond the lines keep an empty
    // name, which ReadLayoutRecords passes over, and a plug-in that fails to load still keeps its
    // index.
    entries.resize(list.count);
    for (size_t i = 0; i < list.lines.size(); ++i) {
        PluginEntry& e = entries[i];
        e.name = list.lines[i].first;
        e.path = list.lines[i].second;
        if (!e.module.Load(e.path, {moduleDir})) ShowMessage(kMsgNoPlugin, {e.path});
    }
    return entries;
}

// Devices read before an early return stay in the hub. Links are not made here; the caller
// resolves them afterwards.
void ReadLayoutRecords(MemoryFile& file, std::vector<PluginEntry>& plugins, Hub& hub, Placement& place) {
    std::lock_guard<std::recursive_timed_mutex> lk(hub.mutex());
    while (!file.atEnd()) {
        // The end of the file may cut the last name short; it is passed over like any unknown kind.
        size_t left = file.bytes().size() - file.position();
        char type[kTypeNameBytes] = {};
        if (left < kTypeNameBytes) break;
        file.Read(type, sizeof type);
        std::string_view name(type, strnlen(type, sizeof type));
        PluginEntry* entry = nullptr;
        for (auto& p : plugins) {
            if (!p.name.empty() && plat::IEquals(p.name, name)) {
                entry = &p;
                break;
            }
        }
        if (!entry) continue;
        sim::PeripheralFactory make = entry->Factory();
        if (!make) {
            ShowMessage(kMsgNoExportFunction);
            return;
        }
        std::unique_ptr<sim::CPeripheralDevice> device(make(place.nextX, place.nextY));
        if (!device) return;
        device->Load(file);
        // Tested before the hub gets the device, so the incomplete one is destroyed on return.
        if (file.failed()) {
            // A record the file cuts off would come up half read from nothing.
            plat::MessageBox("Unexpected file format.", "periphhub", plat::MB_OK);
            return;
        }
        // Sizes simply add up here, without the return to 10 that Document::Add makes at the
        // view's edge.
        place.nextX = Wrapped(place.nextX, device->GetWidth());
        place.nextY = Wrapped(place.nextY, device->GetHeight());
        place.current = device.get();
        hub.Add(std::move(device));
    }
}

std::string WriteLayout(Hub& hub, int scrollX, int scrollY) {
    std::lock_guard<std::recursive_timed_mutex> lk(hub.mutex());
    MemoryFile out;
    const auto& devices = hub.devices();
    for (size_t i = 1; i < devices.size(); ++i) {
        sim::CPeripheralDevice& d = *devices[i];
        int x = d.GetX();
        int y = d.GetY();
        // Scrolling moves the devices themselves, so the offset is added back for the file: x 20
        // at scroll step 4 is saved as 40. The 5 must agree with ViewLogic::kScrollStep.
        d.SetX(Wrapped(x, 5 * static_cast<int64_t>(scrollX)));
        d.SetY(Wrapped(y, 5 * static_cast<int64_t>(scrollY)));
        char type[kTypeNameBytes] = {};
        // At most 63 bytes are copied, so the zeroed array keeps its terminator.
        if (const char* t = d.GetTypeName()) std::memcpy(type, t, strnlen(t, sizeof type - 1));
        out.Write(type, sizeof type);
        d.Save(out);
        // The shift was only for Save; the lock held throughout keeps the engine's ticks from
        // seeing it.
        d.SetX(x);
        d.SetY(y);
    }
    return out.bytes();
}

} // namespace periph
