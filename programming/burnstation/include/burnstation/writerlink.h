// The programmer's link to the libraries it binds by name: the module of protected programming
// files, the device image builder and the operation sequencer, with their entries, and the calls
// into the sequencer. A test puts its own writer in by setting funOperate.
//
// The sequencer's texts and progress (codes 256-276 with their bytes, as in message 0x4C8) reach
// one hearer at a time: the newest that asked, so a panel open over the main window takes them
// and gives them back as it closes. A hearer inside this process is called on the thread that
// runs the operation; a peer window (a host program's, which may live in another process) gets
// the message 0x4C8 itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/module.h"
#include "platform/window.h"
#include "seqapi/seqops.h"

namespace burnstation {

class CWriterLink {
public:
    // Binds sealpack and ddfmaker from the folder, and with withWriter checks that the writer's
    // USB layers are there and binds burnseq. A library bound before stays as it is. 0, or the id
    // of the message that says which step failed (the failing library is let go).
    int Bind(const std::string& folder, bool withWriter);
    // One operation of the sequencer (0xFFFF, an unknown operation, without one bound).
    int Run(const burnseq::Call& call) const { return burnseq::Run(funOperate, call); }
    int Run(burnseq::Op op) const { return Run(burnseq::Whole(op)); }

    using StatusListener = std::function<void(uint32_t code, const std::string& bytes)>;
    // The sequencer's texts and progress go to `listener` (or, with `peer`, to that window as
    // 0x4C8) until the returned handle is let go; then to the hearer before.
    [[nodiscard]] std::shared_ptr<void> Listen(StatusListener listener);
    [[nodiscard]] std::shared_ptr<void> SendStatusTo(plat::Hwnd peer);
    // A device image builder's entry by name, as its type (null when the builder lacks it).
    template <class F>
    F Entry(const std::string& name) const {
        const auto it = ddfEntries.find(name);
        return it == ddfEntries.end() ? nullptr : reinterpret_cast<F>(it->second);
    }

    plat::Module sealpack, ddfmaker, burnseq;
    int (*EncodeAPF)(const char*, const char*, const char*) = nullptr;
    int (*DecodeAPF)(const char*, const char*) = nullptr;
    std::map<std::string, void*> ddfEntries;
    int (*initModule)(void*) = nullptr;
    int (*setMsgWnd)(uint32_t) = nullptr;
    int (*setStatusListener)(burnseq::StatusListenerFn, void*) = nullptr;
    burnseq::FunOperateFn funOperate = nullptr;
    // Optional: the last operation's failing writer result, and a result's text.
    int (*lastFailure)() = nullptr;
    int (*errorText)(int, char*, int) = nullptr;
};

}  // namespace burnstation
