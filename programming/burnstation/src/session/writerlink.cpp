#include "burnstation/writerlink.h"

namespace burnstation {

int CWriterLink::Bind(const std::string& folder, bool withWriter) {
    const plat::LoadOptions here{folder, false};
    // A library bound before stays as it is: loading it again would lose the chip the device image
    // builder was told (each console and window command binds them).
    if (!sealpack.loaded() && !sealpack.Load("sealpack.dll", here)) return 190;
    EncodeAPF = sealpack.Symbol<int (*)(const char*, const char*, const char*)>("EncodeAPF");
    DecodeAPF = sealpack.Symbol<int (*)(const char*, const char*)>("DecodeAPF");
    if (!EncodeAPF || !DecodeAPF) {
        sealpack.Unload();
        return 190;
    }
    if (!ddfmaker.loaded() && !ddfmaker.Load("ddfmaker.dll", here)) return 20;
    static const char* const kDdfEntries[] = {
        "InitialAreaInfo", "GetAreaData",    "ReleaseAreaData", "MakeROMRangedFormat", "ParseROMRangedFormat",
        "DebugProgspecINI", "GetParamInfo",  "ModifyInfo",      "GetROMIndex",         "GetROMType",
        "GetIRCMessage",   "GetLIRCMessage", "GetMIRCMessage",  "GetTrimType",         "ModifyINIValue",
        "GetDdfRCData",    "GetTrimData",    "ReleaseTrimData"};
    ddfEntries.clear();
    for (const char* name : kDdfEntries) {
        void* entry = ddfmaker.RawSymbol(name);
        // Without ModifyINIValue only the voice, data and security-mode downloads are not possible.
        if (!entry && std::string(name) != "ModifyINIValue") {
            ddfEntries.clear();
            ddfmaker.Unload();
            return 21;
        }
        ddfEntries[name] = entry;
    }
    if (!withWriter) return 0;
    {
        // The writer's USB layers only have to be there; burnseq loads what it needs itself.
        plat::Module hid, cmd;
        const bool present = hid.Load("hidlink.dll", here) && cmd.Load("burncmd.dll", here);
        if (!present) return 23;
    }
    // The sequencer's attached writers live as long as the process: its code stays mapped.
    plat::LoadOptions sequencer = here;
    sequencer.keepMapped = true;
    if (!burnseq.loaded() && !burnseq.Load("burnseq.dll", sequencer)) return 22;
    setMsgWnd = burnseq.Symbol<int (*)(uint32_t)>("SetMsgWnd");
    funOperate = burnseq.Symbol<burnseq::FunOperateFn>("FunOperate");
    initModule = burnseq.Symbol<int (*)(void*)>("InitModule");
    lastFailure = burnseq.Symbol<int (*)()>("GetLastFailure");
    errorText = burnseq.Symbol<int (*)(int, char*, int)>("GetErrorText");
    if (!setMsgWnd || !funOperate || !initModule) {
        setMsgWnd = nullptr;
        funOperate = nullptr;
        initModule = nullptr;
        burnseq.Unload();
        return 23;
    }
    return 0;
}

}  // namespace burnstation
