// The window-command mode: a host with a window of its own runs the programmer's commands by type
// and hears their outcome as status 512 (done) or 513 (failed) with the type.
#include <cstdlib>
#include <cstring>
#include <string>

#include "burnstation/cmdline.h"
#include "burnstation/lotwise.h"
#include "burnstation/mainwnd.h"
#include "burnstation/runsettings.h"
#include "chipdata/drvtext.h"
#include "platform/text.h"
#include "platform/window.h"

namespace burnstation {


int CWindowCommands::LoadAndCopyArea(const std::string& text, uint32_t* mask) {
    const WindowCommandText w = ReadWindowCommandText(1, text);
    const uint64_t destination = w.address, capacity = w.numbers[0], kind = w.numbers[1];
    *mask = w.numbers[2];
    const std::string& file = w.file;
    const int fileKind = GetFileKind(file);
    if (fileKind != kKindOtp && fileKind != kKindMtp && fileKind != kKindPnd) {
        w_.app.ShowMessageById(18, "Error", true);
        return 0;
    }
    if (!w_.LoadProgrammingFile(file, {}, true, *mask)) return 0;
    if (!destination) return capacity == 0 ? 1 : 0;
    if (!capacity || (kind != 2 && kind != 3)) return 0;
    const Area area = kind == 3 ? Area::Voice : Area::Data;
    const uint32_t size = w_.image.areaSize(area);
    if (!size || capacity < size || !w_.image.area(area)) return 0;
    // The host shares this process: the address it gives is its own buffer of `capacity` bytes.
    std::memcpy(reinterpret_cast<void*>(uintptr_t(destination)), w_.image.area(area), size);
    return int(size);
}

int CWindowCommands::RunFlagOperations(uint32_t flags, uint32_t skip) {
    const drvtable::DriverBody* b = w_.body();
    if (!b) return 0;
    const programming::IcInfoRecord ic = IcInfoRecordOf(*b);
    RunSettings run(w_, ic);
    CLotwiseDlg& settings = run.settings;
    settings.ApplyOperation("", false);
    // Erase only on the flash kinds; lock never. The areas are the chip's that the skip flags keep.
    if ((flags & 1) && (ic.kind == 2 || ic.kind == 3)) settings.ApplyOperation(kOperationNames[kErase], false);
    if (flags & 2) settings.ApplyOperation(kOperationNames[kBlankCheck], false);
    if (flags & 4) settings.ApplyOperation(kOperationNames[kProgram], false);
    if (flags & 8) settings.ApplyOperation(kOperationNames[kVerify], false);
    settings.verify = (flags & 8) ? 1 : 0;
    for (OperationAreas* a : {&settings.erase, &settings.program}) {
        if (skip & 1) a->codeChosen = 0;
        if (skip & 2) a->optionChosen = 0;
        if (skip & 4) a->dataChosen = 0;
        if (skip & 8) a->voiceChosen = 0;
    }
    std::vector<uint8_t> bytes = run.Build();
    if (bytes.empty()) return 0;
    w_.block->autoCommand = {bytes.data(), int32_t(bytes.size())};
    const int sent = w_.link.Run(seq::Download(seq::Data::CommandsAndUserData));
    w_.block->autoCommand = {};
    if (sent) return 0;
    return w_.link.Run(seq::Op::Auto) == 0 ? 1 : 0;
}

int CWindowCommands::LoadDownloadRun(const std::string& text) {
    const WindowCommandText w = ReadWindowCommandText(4, text);
    const uint32_t* number = w.numbers;
    const std::string& file = w.file;
    uint32_t mask = 0;
    if (!LoadAndCopyArea("0 0 0 " + std::to_string(number[1]) + " " + file, &mask)) return 0;
    w_.downloadSettingsDialog = number[2] == 1 ? 1 : 0;
    const int downloaded = w_.runner.StartDownload();
    w_.downloadSettingsDialog = 1;
    if (!downloaded) return 0;
    return RunFlagOperations(number[0], number[1]);
}

int CWindowCommands::CopyImageToCaller(const std::string& text) {
    const WindowCommandText w = ReadWindowCommandText(5, text);
    const uint64_t address = w.address;
    const std::string& file = w.file;
    if (!address) return 0;
    if (!w_.LoadProgrammingFile(file, {}, true)) return 0;
    if (!w_.PrepareDeviceImage(1)) return 0;
    w_.PrepareDriverFile(true);
    // The host shares this process: the address it gives is its own block of the state block's
    // layout, with room for the image in its program data and three more buffers it sized.
    auto* caller = reinterpret_cast<programming::ProgrammerStateBlock*>(uintptr_t(address));
    caller->icRecord = w_.block->icRecord;
    const Area order[4] = {Area::Program, Area::Option, Area::Data, Area::Voice};
    uint64_t total = 0;
    for (Area a : order) total += w_.image.areaSize(a);
    if (caller->programData.data && uint64_t(std::max(caller->programData.size, 0)) >= total) {
        uint8_t* to = caller->programData.data;
        for (Area a : order) {
            if (w_.image.area(a)) std::memcpy(to, w_.image.area(a), w_.image.areaSize(a));
            to += w_.image.areaSize(a);
        }
        // The image is the caller's now: the window's buffers go, and their sizes with them.
        for (Area a : order) w_.image.SetArea(a, 0);
        w_.image.ToStateBlock(*w_.block);
    }
    auto give = [](programming::DataArea& to, const programming::DataArea& from) {
        if (to.data && from.data && to.size >= from.size) {
            std::memcpy(to.data, from.data, size_t(from.size));
            to.size = from.size;
        }
    };
    give(caller->fileInformation, w_.block->fileInformation);
    give(caller->rcCalibration, w_.block->rcCalibration);
    give(caller->temperatureCalibration, w_.block->temperatureCalibration);
    return 1;
}

int CWindowCommands::Run(int type, const std::string& text) {
    const plat::Hwnd host = w_.app.hostWindow;
    const bool hostValid = host && plat::IsChannelWindow(host);
    if (w_.block) w_.block->runMode = 3;
    const bool writer = type != 1 && type != 5;
    // The module's window object never runs the window's start-up: the chip map that opening a
    // file looks its chip up in is read when none is.
    const bool chips = !w_.app.driverTable().entries().empty() || w_.app.LoadChipMap(0);
    if (!chips || !w_.BindProgrammingLibraries(writer ? 1 : 0) || (writer && !w_.console.InitCommandWriter())) {
        if (hostValid) w_.app.SendText(host, 513, "0");
        return 0;
    }
    uint32_t mask = 0;
    int result = 0;
    switch (type) {
    case 1: result = LoadAndCopyArea(text, &mask); break;
    case 2: result = w_.runner.StartDownload(); break;
    case 3: {
        const WindowCommandText w = ReadWindowCommandText(3, text);
        result = RunFlagOperations(w.numbers[0], w.numbers[1]);
        break;
    }
    case 4:
        mask = ReadWindowCommandText(4, text).numbers[1];
        result = LoadDownloadRun(text);
        break;
    case 5: result = CopyImageToCaller(text); break;
    default: break;
    }
    if (w_.exclusionActive) {
        // Only a voice area left out is given back to the chip's record.
        if (mask == 8)
            if (auto* b = const_cast<drvtable::DriverBody*>(w_.body())) {
                b->extraAddress = w_.excludedAreas[3].first;
                b->extraSize = w_.excludedAreas[3].second;
            }
        w_.exclusionActive = false;
    }
    if (hostValid) w_.app.SendText(host, result ? 512 : 513, std::to_string(type));
    return result;
}

}  // namespace burnstation
