// The CRC table, the OEM customisation and the library's messages.
#include <cstring>

#include "digest_internal.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace optdigest {

namespace {

constexpr plat::StringRow kRows[] = {
    {1, "Open '%s' error", "打開'%s'文檔時發生錯誤", "打开'%s'文档时发生错误"},
    {2, "OTP record checksum error", "OTP記錄中校驗碼錯誤", "OTP记录中校验码错误"},
    {3, "OTP file missing header record", "OTP檔缺少頭記錄", "OTP文件缺少头记录"},
    {4, "Invalid CFG file", "無效的CFG檔", "无效的CFG文件"},
    {5, "Unable to get version from '%s'. Possible old .CFG format",
     "無法從'%s'文檔中獲取版本資訊。可能是舊版的.CFG檔案格式",
     "无法从'%s'文档中获取版本信息。可能是旧版的.CFG文件格式"},
    {7, "Fail to process 'Body' section.", "無法處理'Body'部分。", "无法处理'Body'部分。"},
    {8, "'%s' is invalid", "'%s'無效", "'%s'无效"},
    {9, "Unable to get information from '%s'", "無法從'%s'中獲取資訊", "无法从'%s'中获取信息"},
    {10, "Error loading '%s'", "載入'%s'時發生錯誤", "载入'%s'时发生错误"},
    {11, "Error getting function in '%s'.", "從'%s'中獲得函數時發生錯誤。", "从'%s'中获得函数时发生错误。"},
    {12, "Cann't find %2!s! in [ISPData] section in %1!s!", "%1!s!的[ISPData]段中無法找到%2!s!",
     "%1!s!的[ISPData]段中无法找到%2!s!"},
    {13, "Can not Calculate Bootloader checksum,install the latest version of Corvane and try again",
     "無法計算Bootloader checksum,請先安裝最新版本的Corvane,然後重試",
     "无法计算Bootloader checksum,请先安装最新版本的Corvane,然后重试"},
    {14, "Failed to get BCL file,please reinstall the latest version of the Corvane",
     "無法獲取BCL文件,請重新安裝最新版本的Corvane", "无法获得BCL文件,请重新安装最新版本Corvane"},
    {15, "checksum is error in %s", "%s checksum錯誤", "%s checksum錯誤"},
    {17, "Bootloader size mismatch: %s(%d), %s(%d)", "Bootloader大小不匹配: %s(%d), %s(%d)",
     "Bootloader大小不匹配: %s(%d), %s(%d)"},
};
constexpr plat::StringTable kStrings(kRows);

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

// The first of the words that occurs is replaced everywhere by the suffix.
void ReplaceFirstWord(std::string& s, std::initializer_list<std::string_view> words, const std::string& suffix) {
    for (std::string_view w : words) {
        if (s.find(w) != std::string::npos) {
            ReplaceAll(s, w, suffix);
            return;
        }
    }
}

std::string Wide(const char16_t* s) {
    if (!s) return {};
    std::u16string u;
    for (size_t i = 0; i < 259 && s[i]; ++i) u.push_back(s[i]);
    return plat::Utf16ToUtf8(u);
}

} // namespace

uint16_t ByteSum(std::string_view bytes) {
    uint32_t s = 0;
    for (unsigned char c : bytes) s += c;
    return static_cast<uint16_t>(s);
}

// brandkit's entries, in the conventions the suite's other callers use: the company names into
// the caller's buffers as UTF-8, the suffixes as NUL-terminated UTF-16 texts that the module owns.
Oem LoadOem(const std::string& dir) {
    Oem oem;
    plat::Module m;
    plat::LoadOptions opt;
    opt.ownDir = dir;
    opt.plainNameOnly = true;
    if (!m.Load("brandkit.dll", opt)) return oem;
    oem.present = true;
    oem.prefix.clear();
    oem.company.clear();
    using CompanyFn = void (*)(char*, size_t, char*, size_t);
    if (auto fn = m.Symbol<CompanyFn>("GetCompanyName")) {
        char full[256] = {}, shortName[256] = {};
        fn(full, sizeof full, shortName, sizeof shortName);
        full[sizeof full - 1] = shortName[sizeof shortName - 1] = '\0';
        oem.company = full;
        oem.prefix = shortName;
    }
    using TextFn = const char16_t* (*)();
    auto suffix = [&](const char* entry, const char* def) {
        auto fn = m.Symbol<TextFn>(entry);
        std::string s = fn ? Wide(fn()) : std::string();
        // The suffix becomes part of file names: only a plain name will do.
        return s.empty() || !plat::IsPlainModuleName(s) ? std::string(def) : s;
    };
    oem.cfg = suffix("GetCFGFileSuffix", "CFG");
    oem.drv = suffix("GetDRVFileSuffix", "DRV");
    oem.enc = suffix("GetMCUInfoFileSuffix", "ENC");
    return oem;
}

std::string OemText(const Oem& oem, std::string text) {
    if (!oem.present) return text;
    ReplaceFirstWord(text, {"CFG", "cfg"}, oem.cfg);
    ReplaceFirstWord(text, {"DRV", "Drv", "drv"}, oem.drv);
    ReplaceFirstWord(text, {"enc"}, oem.enc);
    return text;
}

std::string FillArgs(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
            if (next != args.end()) out += *next++;
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

std::string LoadMessage(const Oem& oem, int id, std::initializer_list<std::string_view> args) {
    std::string pattern = OemText(oem, kStrings.Load(static_cast<uint32_t>(id)));
    if (id == 12) {
        std::vector<plat::MsgArg> a;
        for (std::string_view s : args) a.emplace_back(s);
        return plat::FormatMessageText(pattern, std::span<const plat::MsgArg>(a));
    }
    return FillArgs(pattern, args);
}

void Digest::Message(int id, std::initializer_list<std::string_view> args) const {
    MessageText(LoadMessage(options_.oem, id, args));
}

void Digest::MessageText(const std::string& text) const {
    plat::MessageBox(text, plat::kProductName, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

} // namespace optdigest
