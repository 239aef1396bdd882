#include "shelllib/configimage.h"

#include <new>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "platform/text.h"
#include "project/projecthost.h"
#include "shelllib/shellstrings.h"

namespace shell {

namespace {

void ReportFileError(const std::string& path, bool writing) {
    project::IdeMessageBox(project::FileErrorText(path, writing), plat::MB_OK | plat::MB_ICONERROR);
}

int Byte(const std::string& line, size_t at) {
    return HexDigitValue(line[at]) << 4 | HexDigitValue(line[at + 1]);
}

} // namespace

std::string ConfigImageErrorText(int code) {
    if (code < 1 || code > 7) return {};
    return kShellStrings.Load(IDS_FW_FILE_OPEN_ERROR + static_cast<uint32_t>(code - 1));
}

int HexDigitValue(char c) {
    const int v = plat::HexDigitValue(c);
    return v < 0 ? 0 : v;
}

int DescrambleFileCopy(const std::string& source, const std::string& destination) {
    const std::string upper = plat::ToUpperAscii(source);
    const uint8_t key = upper.find(".MCS", 1) != std::string::npos ? 0 : kConfigImageKey;
    try {
        std::optional<std::string> bytes = plat::ReadFileBytes(source);
        if (!bytes) {
            ReportFileError(source, false);
            return 0;
        }
        for (char& c : *bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
        if (!plat::WriteFileAtomic(destination, *bytes)) {
            ReportFileError(destination, true);
            return 0;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

int LoadIntelHexToBuffer(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    std::optional<std::string> text = plat::ReadFileBytes(path);
    if (!text) return 1;
    out.reserve(text->size() / 2);
    auto bad = [&out] {
        out.clear();
        out.shrink_to_fit();
        return 7;
    };
    for (std::string_view raw : plat::SplitTextLines(*text)) {
        const std::string line = plat::ToUpperAscii(raw);
        if (line.size() < 11 || line.size() > 127 || line[0] != ':') return bad();
        const int n = Byte(line, 1);
        if (line.size() != static_cast<size_t>(2 * n + 11)) return bad();
        uint8_t sum = static_cast<uint8_t>(n + Byte(line, 3) + Byte(line, 5));
        const int type = Byte(line, 7);
        if (type > 1) continue;
        if (type == 1) return 0;
        for (int i = 0; i < n; ++i) {
            const uint8_t b = static_cast<uint8_t>(Byte(line, 9 + 2 * static_cast<size_t>(i)));
            sum = static_cast<uint8_t>(sum + b);
            out.push_back(b);
        }
        if (static_cast<uint8_t>(sum + Byte(line, 9 + 2 * static_cast<size_t>(n))) != 0) return bad();
    }
    return 0;
}

} // namespace shell
