// The loadable module: its exports, and its start (message file, text codec) and end.
#include "csense/engine.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "text/encodeconvert.h"

namespace {

plat::Module gCodecModule;
text::CEncodeConvert* gCodec = nullptr;

// Adapts the codec to the detector's plain function signature. It needs gCodec, so LoadTextCodec
// registers it only once the codec was obtained.
int DetectWithCodec(const char* data, size_t length) {
    int type = 0, codePage = 0, mark = 0;
    gCodec->DetectEncoding(data, length, &type, &codePage, &mark);
    return codePage;
}

// On failure it shows a message and registers no detector.
bool LoadTextCodec() {
    if (gCodecModule.Load("textcodec.dll")) {
        auto get = gCodecModule.Symbol<text::GetEncodeConvertInsFn>(text::kEncodeConvertEntry);
        if (get) gCodec = get();
    }
    if (!gCodec) {
        plat::MessageBox(std::string_view("Failed to load 'textcodec.dll'"));
        return false;
    }
    gCodec->Prepare();
    csense::SetCodePageDetector(DetectWithCodec);
    return true;
}

bool StartCsense() {
    csense::SetMessageFile(plat::SelfExeDir() + "/IntelliSenseString.lang");
    // The result is not looked at: the module starts without the codec as well.
    LoadTextCodec();
    return true;
}

struct AtUnload {
    // The engine and everything that clearing it reaches are made first, so that they are still
    // there when this goes.
    AtUnload() { csense::Engine().ClearAll(); }
    // gCodecModule is declared earlier in this file and so is destroyed later: the detector is
    // unset while the codec's library is still held.
    ~AtUnload() {
        csense::Engine().ClearAll();
        csense::SetCodePageDetector(nullptr);
    }
} gAtUnload;

} // namespace

BL_MODULE_INIT(StartCsense)

BL_EXPORT CIntelliSenseBase* GetIntelliSense() {
    BlModuleReady();
    return &csense::Engine();
}

// This setter and the three below return the hook just stored, not the one it replaced. TryOpen in
// the preprocessor tests the open hook for null and then opens the file itself.
BL_EXPORT HostOpenFn SetHookfopenFun(HostOpenFn hook) {
    csense::Hooks().open = hook;
    return hook;
}

BL_EXPORT HostReadFn SetHookReadFile(HostReadFn hook) {
    csense::Hooks().read = hook;
    return hook;
}

BL_EXPORT HostCloseFn SetHookfClose(HostCloseFn hook) {
    csense::Hooks().close = hook;
    return hook;
}

BL_EXPORT HostCodePageFn SetHookGetCodePage(HostCodePageFn hook) {
    csense::Hooks().codePage = hook;
    return hook;
}
