// The serial-number information file.
#include "burnstation/sninfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ini.h"
#include "platform/strings.h"

namespace burnstation {

std::string SnInformationKey(const std::array<uint8_t, 4>& serial) {
    if (serial == std::array<uint8_t, 4>{}) return {};
    return plat::StrPrintf("%d%d%d%d", serial[0], serial[1], serial[2], serial[3]);
}

std::string SnInformationValue(const std::string& text1, const std::string& text2, const std::string& currentFile,
                               const std::string& package, int mode, const std::string& code) {
    const size_t slash = currentFile.find_last_of("\\/");
    const std::string file = slash == std::string::npos ? currentFile : currentFile.substr(slash + 1);
    return plat::StrPrintf("%s, %s, %s, %s, %d, %s", text1.c_str(), text2.c_str(), file.c_str(), package.c_str(),
                           mode, code.c_str());
}

SnWrite WriteSnInformationFile(const std::string& folder, const std::array<uint8_t, 4>& serial,
                               const std::string& value) {
    const std::string key = SnInformationKey(serial);
    if (key.empty()) return SnWrite::kNoSerial;
    if (value.find_first_of("\r\n") != std::string::npos) return SnWrite::kFailed;
    const std::string path = folder + "/" + kSnInformationFile;
    // Created owner-only before anything is written to it; an existing file is narrowed the same
    // way, and the rewrite through a temporary file keeps that mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return SnWrite::kFailed;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!regular) return SnWrite::kFailed;
    return plat::ini::WriteString(path, "SN_INFO", key.c_str(), value.c_str()) ? SnWrite::kWritten
                                                                                : SnWrite::kFailed;
}

}  // namespace burnstation
