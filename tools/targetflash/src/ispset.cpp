#include "ispset.h"

#include "files.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace targetflash {

namespace {
std::unique_ptr<ispdesc::IspModeRecord> g_modes[3];
const ispdesc::IspModeRecord* g_current = nullptr;
} // namespace

std::unique_ptr<ispdesc::IspModeRecord> LoadIspDescription(const std::string& path, int mode) {
    if (!plat::FileExists(path)) return nullptr;
    if (mode < ispdesc::kModeUart || mode > ispdesc::kModeIic) {
        plat::MessageBox(Text("IDS_ERR_UNKNOWMODE"), "targetflash");
        return nullptr;
    }
    auto record = std::make_unique<ispdesc::IspModeRecord>(ispdesc::NewModeRecord(mode));
    auto bytes = plat::ReadFileBytes(path);
    const ispdesc::ParseStatus status = bytes ? ispdesc::ParseIspDescription(*bytes, *record) : ispdesc::ParseStatus::NotXml;
    if (status != ispdesc::ParseStatus::Ok) {
        plat::MessageBox(TextWith(status == ispdesc::ParseStatus::DelayTooLong ? "IDS_ERR_SP_DELAY" : "IDS_ERR_SP_OPEN", path),
                         "targetflash");
        return nullptr;
    }
    return record;
}

bool LoadIspDescriptions(const std::string& folder) {
    FreeIspDescriptions();
    const struct {
        const char* file;
        int mode;
    } files[] = {{"SimIspMcu_UART.xml", ispdesc::kModeUart},
                 {"SimIspMcu_IIC.xml", ispdesc::kModeIic},
                 {"SimIspMcu_SPI.xml", ispdesc::kModeSpi}};
    for (const auto& f : files) {
        std::string path = plat::FindNoCase(folder, f.file).value_or(plat::JoinPath(folder, f.file));
        g_modes[f.mode] = LoadIspDescription(path, f.mode);
        if (!g_modes[f.mode]) return false;
    }
    return SelectIspDescription(ispdesc::kModeUart);
}

bool IspChipKnown(const std::string& chip) {
    for (const auto& m : g_modes)
        if (m && m->chips.count(chip)) return true;
    return false;
}

void CopyBaudRates(std::vector<uint32_t>& out) {
    if (g_modes[ispdesc::kModeUart])
        out.insert(out.end(), g_modes[ispdesc::kModeUart]->baudRates.begin(), g_modes[ispdesc::kModeUart]->baudRates.end());
}

bool SelectIspDescription(int mode) {
    if (mode < ispdesc::kModeUart || mode > ispdesc::kModeIic || !g_modes[mode]) return false;
    g_current = g_modes[mode].get();
    return true;
}

const ispdesc::IspModeRecord* CurrentIspDescription() { return g_current; }

void FreeIspDescriptions() {
    g_current = nullptr;
    for (auto& m : g_modes) m.reset();
}

} // namespace targetflash
