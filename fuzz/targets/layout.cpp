// The peripheral manager's plug-in list and layout file: DAV.INI's lines, then the device records
// read back into a bench before a chip of two ports, their links re-made by name, and the bench
// written out and read again. The input is the list, a separator line, then the layout.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "periph/document.h"
#include "periph/layout.h"
#include "periph/logicchip.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "support.h"

namespace {

// A kind of the target's own on the logic chips' shared device: two inputs, their XOR out.
const char* const kPins[] = {"A", "B", "C"};
const periph::ChipDescription kProbe{"Probe", "Probe", "Probe", 133, 30, 20, 3, kPins, 0x3, false};

class Probe : public periph::CLogicChipDevice {
public:
    Probe(int x, int y) : CLogicChipDevice(kProbe, "Probe_0", x, y) {}

private:
    void Logic() override { Drive(2, High(0) ^ High(1)); }
};

sim::CPeripheralDevice* MakeProbe(int x, int y) { return new Probe(x, y); }

sim::PeripheralPin gPorts[2];

std::vector<periph::PluginEntry> Plugins(std::string_view list) {
    periph::PluginListText text = periph::ParsePluginList(list);
    std::vector<periph::PluginEntry> entries(std::min<size_t>(text.count, 64));
    for (size_t i = 0; i < text.lines.size() && i < entries.size(); ++i) {
        entries[i].name = text.lines[i].first;
        if (plat::IEquals(text.lines[i].second, "probe.dll")) entries[i].builtIn = MakeProbe;
    }
    return entries;
}

std::string ReadAndWrite(const std::string& bytes, std::vector<periph::PluginEntry>& plugins) {
    std::memset(gPorts, 0, sizeof gPorts);
    std::strcpy(gPorts[0].name, "PA");
    std::strcpy(gPorts[1].name, "PB");
    gPorts[0].usableBits = gPorts[1].usableBits = 0xFF;
    periph::Hub hub;
    hub.NewLayout(periph::EngineEntries{[] { return gPorts; }, [] { return 2; }, [] { return 0u; }});
    periph::MemoryFile file(bytes);
    periph::Placement place;
    periph::ReadLayoutRecords(file, plugins, hub, place);
    periph::ResolveLinks(hub.devices(), false);
    hub.SetRunning(true);
    hub.Tick(1000);
    return periph::WriteLayout(hub, 1, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    plat::MessageRecorder messages;
    std::string_view input = fuzz::Bytes(data, size);
    std::vector<periph::PluginEntry> plugins = Plugins(fuzz::Part(input, 0));
    std::string once = ReadAndWrite(std::string(fuzz::Part(input, 1)), plugins);
    std::string twice = ReadAndWrite(once, plugins);
    return twice.size() == 1 ? 1 : 0;
}
