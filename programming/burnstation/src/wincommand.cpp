// The window-command mode: a host with a window of its own runs the programmer's commands by type
// and hears their outcome as status 512 (done) or 513 (failed) with the type.
#include <cstring>
#include <string>

#include "burnstation/mainwnd.h"
#include "chipdata/drvtext.h"
#include "platform/text.h"
#include "platform/window.h"

namespace burnstation {

namespace {

// The next blank-separated word of a text, from `at` on.
std::string NextWord(const std::string& text, size_t* at) {
    const size_t from = text.find_first_not_of(' ', *at);
    if (from == std::string::npos) {
        *at = text.size();
        return {};
    }
    const size_t end = std::min(text.find(' ', from), text.size());
    *at = end;
    return text.substr(from, end - from);
}

}  // namespace

int CWriterMainDlg::LoadAndCopyArea(const std::string& text, uint32_t* mask) {
    size_t at = 0;
    uint64_t number[4] = {};
    for (uint64_t& n : number) n = chipdata::ParseIniNumber(NextWord(text, &at));
    const uint64_t destination = number[0], capacity = number[1], kind = number[2];
    *mask = uint32_t(number[3]);
    const std::string file = plat::Trim(std::string_view(text).substr(std::min(at, text.size())));
    const int fileKind = GetFileKind(file);
    if (fileKind != kKindOtp && fileKind != kKindMtp && fileKind != kKindPnd) {
        app.ShowMessageById(18, "Error", true);
        return 0;
    }
    if (!LoadProgrammingFile(file, {}, true, *mask)) return 0;
    if (!destination) return capacity == 0 ? 1 : 0;
    if (!capacity || (kind != 2 && kind != 3)) return 0;
    const Area area = kind == 3 ? Area::Voice : Area::Data;
    const uint32_t size = image.areaSize(area);
    if (!size || capacity < size || !image.area(area)) return 0;
    // The host shares this process: the address it gives is its own buffer of `capacity` bytes.
    std::memcpy(reinterpret_cast<void*>(uintptr_t(destination)), image.area(area), size);
    return int(size);
}

int CWriterMainDlg::RunWindowCommand(int type, const std::string& text) {
    const plat::Hwnd host = app.hostWindow;
    const bool hostValid = host && plat::IsChannelWindow(host);
    if (block) block->runMode = 3;
    const bool writer = type != 1 && type != 5;
    if (!BindProgrammingLibraries(writer ? 1 : 0)) {
        if (hostValid) app.SendText(host, 513, "0");
        return 0;
    }
    uint32_t mask = 0;
    int result = 0;
    switch (type) {
    case 1: result = LoadAndCopyArea(text, &mask); break;
    default: break;  // the writer types are not here yet: they fail
    }
    if (exclusionActive) {
        // Only a voice area left out is given back to the chip's record.
        if (mask == 8)
            if (auto* b = const_cast<drvtable::DriverBody*>(body())) {
                b->field11 = excludedAreas[3].first;
                b->fields12to16[0] = excludedAreas[3].second;
            }
        exclusionActive = false;
    }
    if (hostValid) app.SendText(host, result ? 512 : 513, std::to_string(type));
    return result;
}

}  // namespace burnstation
