#include "burnstation/writerlink.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace burnstation {

namespace {

// The sequencer is one per process, so its hearers are too: every link that binds it routes
// through this one list.
struct Hearer {
    CWriterLink::StatusListener listener;
    plat::Hwnd peer = 0;
};

struct Hearers {
    std::mutex mutex;
    std::vector<std::shared_ptr<Hearer>> stack;  // the last one hears
    int (*setMsgWnd)(uint32_t) = nullptr;
    int (*setStatusListener)(burnseq::StatusListenerFn, void*) = nullptr;
};

Hearers& H() {
    static Hearers h;
    return h;
}

void Dispatch(void*, uint32_t code, const char* bytes, uint32_t size) {
    CWriterLink::StatusListener listener;
    {
        std::lock_guard lock(H().mutex);
        if (!H().stack.empty()) listener = H().stack.back()->listener;
    }
    if (listener) listener(code, std::string(bytes, size));
}

// Tells the sequencer who hears now; called with the mutex held.
void Route() {
    Hearers& h = H();
    const Hearer* top = h.stack.empty() ? nullptr : h.stack.back().get();
    const plat::Hwnd peer = top ? top->peer : 0;
    if (h.setMsgWnd) h.setMsgWnd(peer);
    if (h.setStatusListener) h.setStatusListener(top && !peer ? &Dispatch : nullptr, nullptr);
}

std::shared_ptr<void> Push(Hearer hearer) {
    auto entry = std::make_shared<Hearer>(std::move(hearer));
    {
        std::lock_guard lock(H().mutex);
        H().stack.push_back(entry);
        Route();
    }
    // The handle's end takes the hearer out wherever it stands (hearers may end in any order).
    return std::shared_ptr<void>(entry.get(), [entry](void*) mutable {
        std::lock_guard lock(H().mutex);
        auto& stack = H().stack;
        stack.erase(std::remove(stack.begin(), stack.end(), entry), stack.end());
        Route();
        entry.reset();
    });
}

}  // namespace

std::shared_ptr<void> CWriterLink::Listen(StatusListener listener) { return Push({std::move(listener), 0}); }

std::shared_ptr<void> CWriterLink::SendStatusTo(plat::Hwnd peer) { return Push({nullptr, peer}); }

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
    setStatusListener = burnseq.Symbol<int (*)(burnseq::StatusListenerFn, void*)>("SetStatusListener");
    if (!setMsgWnd || !funOperate || !initModule || !setStatusListener) {
        setMsgWnd = nullptr;
        funOperate = nullptr;
        initModule = nullptr;
        setStatusListener = nullptr;
        burnseq.Unload();
        return 23;
    }
    std::lock_guard lock(H().mutex);
    H().setMsgWnd = setMsgWnd;
    H().setStatusListener = setStatusListener;
    Route();
    return 0;
}

}  // namespace burnstation
