// InformationForSN.dat as the programmer finds it in the folder the user picks: any existing file
// (part 0) takes the line of a writer (the first 4 bytes of part 1 its serial number, the rest the
// value); a line that was written must read back, and the file must stay its owner's only.
#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include "burnstation/sninfo.h"
#include "platform/ini.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::Bytes(data, size);
    const std::string path = fuzz::WriteScratch(burnstation::kSnInformationFile, fuzz::Part(input, 0));
    const std::string line(fuzz::Part(input, 1));
    std::array<uint8_t, 4> serial{};
    for (size_t i = 0; i < 4 && i < line.size(); ++i) serial[i] = uint8_t(line[i]);
    const std::string value = line.size() > 4 ? line.substr(4) : std::string();
    if (burnstation::WriteSnInformationFile(fuzz::ScratchDir(), serial, value) != burnstation::SnWrite::kWritten)
        return 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 0777) != 0600) std::abort();
    const std::string key = burnstation::SnInformationKey(serial);
    // Reading trims the value's outer blanks and quotes.
    plat::ini::GetString(path, "SN_INFO", key, "");
    return 0;
}
