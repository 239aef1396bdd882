#include "fusesheet/viewer.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace fusesheet {

namespace {

void ShowError(const std::string& text) { plat::MessageBox(text, "Error", plat::MB_OK); }

} // namespace

bool LoadSupportLibraries(const std::string& toolDir, plat::Module& digest, DigestEntries* entries,
                          std::string* printer, int* code) {
    setenv("QXCFG", (plat::JoinPath(toolDir, "chips") + "/").c_str(), 1);
    auto fail = [&](int c) {
        *code = c;
        return false;
    };
    if (!plat::FindNoCase(toolDir, "chipdb.so")) return fail(kMsgNoChipDb);
    plat::LoadOptions own;
    own.ownDir = toolDir;
    // Only the tool folder's own copy; never one found along QXBIN.
    if (!plat::FindNoCase(toolDir, "optdigest.so") || !digest.Load("optdigest.dll", own)) return fail(kMsgLoadDigest);
    auto otp = digest.Symbol<char* (*)(const char*, const char*)>("DumpOtpOption");
    auto cod = digest.Symbol<char* (*)(const char*)>("DumpCodOption");
    auto merged = digest.Symbol<char* (*)(const char*, const char*)>("DumpOtpOptionBCL");
    if (!otp || !cod || !merged) {
        digest.Unload();
        return fail(kMsgDigestEntry);
    }
    std::optional<std::string> fuseprint = plat::FindProgramNoCase(toolDir, "fuseprint.exe");
    if (!fuseprint) {
        digest.Unload();
        return fail(kMsgNoPrinter);
    }
    *printer = *fuseprint;
    entries->dumpOtp = otp;
    entries->dumpOtpMerged = merged;
    entries->dumpCod = cod;
    return true;
}

std::optional<int64_t> GetFileModifyTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_mtime);
}

void SheetViewer::LoadProgramFile(bool merged) {
    auto failed = [&](int code) {
        ShowError(MessageText(code));
        path.clear();
        report.clear();
        printEnabled = false;
    };
    std::optional<std::string> bytes = plat::FileExists(path) ? plat::ReadFileBytes(path) : std::nullopt;
    if (!bytes) return failed(kMsgOpenFile);
    int kind = GetProgramFileKind(path);
    if (kind == 0) return failed(kMsgUnknownType);
    std::string name;
    if (kind != kKindCod && !bodies_.ReadBodyName(*bytes, &name)) return failed(bodies_.messageCode());
    body = name;
    const char* text = body.empty()                ? digest_.dumpCod(path.c_str())
                       : merged                    ? digest_.dumpOtpMerged(path.c_str(), body.c_str())
                                                   : digest_.dumpOtp(path.c_str(), body.c_str());
    report = text ? text : "";
    if (report.empty()) {
        path.clear();
        printEnabled = false;
        return;
    }
    lastLoaded = path;
    modifyTime = GetFileModifyTime(path).value_or(0);
    printEnabled = true;
}

bool SheetViewer::CheckForChange() {
    if (path != lastLoaded) return false;
    std::optional<int64_t> now = GetFileModifyTime(path);
    if (!now || *now <= modifyTime) return false;
    bool reload = plat::MessageBox("The file has been modified.Do you want to reload it?", "Notify", plat::MB_OKCANCEL) ==
                  plat::IDOK;
    if (reload) LoadProgramFile(false);
    modifyTime = *now;
    return reload;
}

std::string SheetViewer::PrintParameters(uint32_t window) const {
    if (!GetFileModifyTime(path)) {
        ShowError(plat::StrPrintf("Cannot find file \"%s\"", path.c_str()));
        return {};
    }
    return plat::StrPrintf("\"%s\" %s %x", path.c_str(), body.c_str(), window);
}

} // namespace fusesheet
