// The generator's messages: one table (the same texts in every language), the numbered frame,
// the customised file suffixes and the shared error buffer.
#include "imagegen.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace imagegen {

namespace {

constexpr plat::StringRow kRows[] = {
    {1, "Memory allocation error"},
    {2, "Unable to create '%1'"},
    {3, "'%1' open error"},
    {4, "'%1' close error"},
    {5, "Unable to read '%1'"},
    {6, "Unable to write '%1'"},
    {7, "Unable to read '%1' in '%2'"},
    {8, "Invalid record in '%1'"},
    {10, "MCU mismatch: '%1'(%2), '%3'(%4)"},
    {11, "Program size mismatch: '%1'(%2!d!), '%3'(%4!d!)"},
    {13, "Load library '%1' failed"},
    {14, "Unable to access transformation function '%1'"},
    {15, "'%1' checksum error"},
    {16, "The length of a voice file '%1' is invalid(0x%2!x!%3!s!0x%4!x!)."},
    {17, "The size of binary data is zero."},
    {18, "Error(C%1!04d!) : %2"},
    {19, "Generating '%1'..."},
    {20, "File Mark"},
    {21, "Version"},
    {22, "Start Address"},
    {23, "ROM Size"},
    {24, "MCU Name"},
    {25, "Binary Code"},
    {26, "Invalid CFG file"},
    {27, "Error(C%1!04d!) : Option size mismatch: '%2'(%3!d!), '%4'(%5!d!)"},
    {28, "fail to read brandkit data"},
    {29, " Version of '%1' is too low"},
    {30, "Failed to get BCL file,please reinstall the latest version of the Corvane"},
    {31, "Cann't get information in Ignore Section in DRV file"},
    {32, "Failed to get Bootloader Lock address from DRV"},
    {33, "Failed to get Bootloader Lock Mask from DRV"},
    {34, "Failed to open %1"},
    {35, "Bootloader program size is 0,please check Bootloader size setting in cfg file."},
    {36, "checksum is error in %1"},
    {37, "Bootloader size mismatch between cfg file and '%1'"},
    {38, "The program size of tsk file plus Bootloader size is greater than Program rom size of ic"},
    {42, "Formatting errors of ISPDATA section in DRV file"},
    {44, "MCU mismatch:'%1','%2'"},
    {45, "CDRom size mismatch:'%1'(0x%2), '%3'(0x%4)"},
};
constexpr plat::StringTable kStrings(kRows);

constexpr size_t kErrorBuffer = 512;

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// The first of the spellings that the text holds is replaced everywhere by the suffix.
std::string Customise(std::string s, std::initializer_list<std::string_view> spellings,
                      const std::string& suffix) {
    for (std::string_view sp : spellings)
        if (s.find(sp) != std::string::npos) return ReplaceAll(std::move(s), sp, suffix);
    return s;
}

} // namespace

Run::Run(const Params& p, ChipDb& d, toolchan::ToolChannel& c) : params(p), db(d), channel(c) {
    ownDir = plat::SelfExeDir();
}

std::string Run::Text(int id) const {
    return kStrings.Load(static_cast<uint32_t>(id), plat::kLangEnglish);
}

std::string Run::Message(int id, std::initializer_list<plat::MsgArg> args) const {
    std::string text = plat::FormatMessageText(Text(id), args);
    if (id != 27) text = plat::FormatMessageText(Text(18), {id, text});
    if (suffixes.customised) {
        switch (id) {
        case 26:
        case 35:
        case 37:
        case 44:
        case 45:
            text = Customise(std::move(text), {"CFG", "cfg"}, suffixes.cfg);
            break;
        case 31:
        case 32:
        case 33:
        case 42:
            text = Customise(std::move(text), {"DRV", "Drv", "drv"}, suffixes.drv);
            break;
        case 27:
            text = Customise(std::move(text), {"enc"}, suffixes.db);
            break;
        default:
            break;
        }
    }
    return text;
}

int Run::Fail(int id, std::initializer_list<plat::MsgArg> args, int status) {
    error = Message(id, args).substr(0, kErrorBuffer - 1);
    return status < 0 ? id : status;
}

int Run::FailText(std::string text, int status) {
    error = std::move(text);
    if (error.size() > kErrorBuffer - 1) error.resize(kErrorBuffer - 1);
    return status;
}

} // namespace imagegen
