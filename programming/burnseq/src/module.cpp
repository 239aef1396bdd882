// burnseq.so: the sequencer's entries as its callers bind them by name.
#include <mutex>

#include "platform/export.h"
#include "programming/burnseq.h"
#include "virtual/usbwriter.h"

BL_EXPORT int InitModule(void* block) {
    // Virtual writers named in the environment answer in place of the hardware (tests, demos).
    static std::once_flag attach;
    std::call_once(attach, [] { virt::AttachUsbWritersFromEnvironment(); });
    return burnseq::InitModule(static_cast<programming::ProgrammerStateBlock*>(block));
}

BL_EXPORT int SetMsgWnd(uint32_t window) { return burnseq::SetMsgWnd(window); }

BL_EXPORT int FunOperate(int op, int a, int b, int c, int d, int e) { return burnseq::FunOperate(op, a, b, c, d, e); }

// The copy of every transferred block to a "DebugMonitor" window, off unless turned on here.
BL_EXPORT void SetDebugMonitor(int on) { burnseq::SetDebugMonitor(on != 0); }
