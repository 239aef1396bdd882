// The run sequence: start, the task file and its raw image, the voice file patch, each output in
// turn, the end.
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "imagegen.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace imagegen {

namespace {

using SuffixFn = const char16_t* (*)();
using AppDataFn = int (*)(char*, int);

// The customisation module may rename the three file suffixes; without it the defaults hold.
void LoadCustomisation(Run& run) {
    plat::Module brandkit;
    if (!brandkit.Load(plat::JoinPath(run.ownDir, "brandkit.dll"))) return;
    run.suffixes.customised = true;
    auto take = [&](const char* entry, std::string* suffix) {
        if (auto fn = brandkit.Symbol<SuffixFn>(entry))
            if (const char16_t* s = fn(); s && *s) *suffix = plat::Utf16zToUtf8(s);
    };
    take("GetCFGFileSuffix", &run.suffixes.cfg);
    take("GetDRVFileSuffix", &run.suffixes.drv);
    take("GetMCUInfoFileSuffix", &run.suffixes.db);
}

std::string AppDataFolder(const Run& run) {
    plat::Module common;
    if (!common.Load(plat::JoinPath(run.ownDir, "QXCommon.dll"))) return "";
    auto fn = common.Symbol<AppDataFn>("GetAppDataPath_IDE");
    if (!fn) return "";
    char buffer[260] = {};
    if (!fn(buffer, 1)) return "";
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

// The voice file's checksum word is set so that the program and the voice data sum to 0, and its
// last word is corrected for the two bytes that changed. 0, or the text of the failure.
std::optional<std::string> PatchVoiceFile(Run& run, const std::string& path, uint16_t programSum) {
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return plat::StrPrintf(".VOC file (%s) not found!", path.c_str());
    // The words the patch touches lie in the last 18 bytes: a shorter file has none of them.
    if (bytes->size() < 18) return run.Message(5, {path});
    auto* u = reinterpret_cast<unsigned char*>(bytes->data());
    size_t n = bytes->size();
    uint16_t v = plat::GetU16LE(u + n - 18);
    uint16_t c = static_cast<uint16_t>((0x10000u - ((uint32_t(programSum) + v) & 0xFFFF)) & 0xFFFF);
    uint16_t o = plat::GetU16LE(u + n - 4);
    plat::PutU16LE(u + n - 4, c);
    uint16_t l = plat::GetU16LE(u + n - 2);
    l = static_cast<uint16_t>(l - (o & 0xFF) - (o >> 8) + (c & 0xFF) + (c >> 8));
    plat::PutU16LE(u + n - 2, l);
    if (!plat::WriteFileAtomic(path, *bytes)) return run.Message(6, {path});
    return std::nullopt;
}

} // namespace

int RunGenerator(const Params& params, ChipDb& db) {
    plat::SetUiLanguage(plat::kLangEnglish);
    toolchan::ToolChannel channel(toolchan::Tool::ProgramFileGenerator, params.receiver);
    Run run(params, db, channel);
    LoadCustomisation(run);
    run.appDataDir = AppDataFolder(run);

    channel.SendStart();
    auto fail = [&](const std::string& text) {
        channel.SendText(text);
        channel.SendText("\n");
        channel.SendEnd(toolchan::kStatusFailure);
        return 1;
    };

    if (!plat::FileExists(params.taskFile) || ::access(params.taskFile.c_str(), R_OK) != 0)
        return fail(run.Message(3, {params.taskFile}));
    TaskImage task;
    if (ReadTaskImage(run, params.taskFile, &task)) return fail(run.error);
    // The raw code image beside the task file; a failure to write it is not an error of the run.
    // (A task file that itself ends in .bin is not replaced by its own image.)
    const std::string rawImage = plat::ReplaceExtension(params.taskFile, ".bin");
    if (!plat::SameFile(rawImage, params.taskFile))
        plat::WriteFileAtomic(rawImage, task.code, plat::Durability::kBuildProduct);

    uint16_t sum = ProgramChecksum(task.code);
    if (plat::IEndsWith(params.thirdInput, ".VOC")) {
        channel.SendText(plat::StrPrintf("Setting PROM checksum(%Xh) to %s", sum, params.thirdInput.c_str()));
        channel.SendText("\n");
        if (auto err = PatchVoiceFile(run, params.thirdInput, sum)) return fail(*err);
    }

    struct Output {
        const std::string& path;
        int kind;
    };
    const Output outputs[] = {
        {params.outCod, 0}, {params.outCv, 0}, {params.outOtp, 1}, {params.outMtp, 2}, {params.outPnd, 3}};
    bool failed = false;
    for (const Output& o : outputs) {
        if (o.path.empty()) continue;
        channel.SendText(plat::FormatMessageText(run.Text(19), {o.path}));
        run.error.clear();
        // An output named like an input would replace it, and a failed one would remove it.
        const std::string* inputs[] = {&params.taskFile, &params.optionFile, &params.thirdInput,
                                       &params.fourthInput, &params.cdbFile, &params.userBcl,
                                       &params.smartProgram};
        if (std::any_of(std::begin(inputs), std::end(inputs),
                        [&](const std::string* in) { return plat::SameFile(*in, o.path); })) {
            channel.SendText(run.Message(2, {o.path}));
            channel.SendText("\n");
            failed = true;
            continue;
        }
        const std::string& t = params.taskFile;
        const std::string& opt = params.optionFile;
        int r = 0;
        switch (o.kind) {
        case 0:
            r = WriteCodFile(run, t, opt, o.path, params.thirdInput);
            break;
        case 1:
            r = WriteOtpFile(run, t, opt, o.path, params.thirdInput);
            break;
        case 2:
            r = WriteMtpFile(run, t, opt, o.path, params.thirdInput);
            break;
        default:
            r = WritePndFile(run, t, opt, o.path, params.thirdInput, params.fourthInput);
            break;
        }
        if (r != 0) {
            channel.SendText(run.error);
            channel.SendText("\n");
            // No failed output remains, not even one of an earlier run.
            ::unlink(o.path.c_str());
            failed = true;
        }
    }
    channel.SendEnd(failed ? toolchan::kStatusFailure : toolchan::kStatusSuccess);
    return failed ? 1 : 0;
}

} // namespace imagegen
