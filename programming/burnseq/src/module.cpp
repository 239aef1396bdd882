// burnseq.so: the sequencer's entries as its callers bind them by name.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/export.h"
#include "programming/burncmd.h"
#include "programming/burnseq.h"
#include "virtual/usbwriter.h"

BL_EXPORT int InitModule(void* block) {
    // Virtual writers named in the environment answer in place of the hardware (tests, demos): the
    // ones the environment names at this start, which a host that starts the module again with
    // other writers named gets in place of the earlier ones; a connection to those is closed.
    bool changed = false;
    virt::AttachUsbWritersFromEnvironment(&changed);
    if (changed) burncmd::DisConnectWriter();
    return burnseq::InitModule(static_cast<programming::ProgrammerStateBlock*>(block));
}

BL_EXPORT int SetMsgWnd(uint32_t window) { return burnseq::SetMsgWnd(window); }

BL_EXPORT int SetStatusListener(burnseq::StatusListenerFn listener, void* context) {
    return burnseq::SetStatusListener(listener, context);
}

BL_EXPORT int FunOperate(int op, int a, int b, int c, int d, int e) { return burnseq::FunOperate(op, a, b, c, d, e); }

// The writer result that failed the last operation's step, its text shown or not; 0 for none.
BL_EXPORT int GetLastFailure() { return burnseq::LastFailure(); }

// The error text of a writer result into `text` (cut to `size` bytes, zero included): for a
// host that ran an operation with the status texts off and must still say why it failed (a writer
// gone: "Writer is Disconnected"). Returns the text's full length.
BL_EXPORT int GetErrorText(int code, char* text, int size) {
    const std::string t = burnseq::FailureText(code);
    if (text && size > 0) {
        const size_t n = std::min(t.size(), size_t(size) - 1);
        std::memcpy(text, t.data(), n);
        text[n] = '\0';
    }
    return int(t.size());
}

// The copy of every transferred block to a "DebugMonitor" window, off unless turned on here.
BL_EXPORT void SetDebugMonitor(int on) { burnseq::SetDebugMonitor(on != 0); }

// A host that keeps the state block as bytes it does not read (voiceload) reaches the fields it
// must set through these, on the block given to InitModule: the block's size, which the host's
// area must hold; the program data of operations 7 and 8 (data kind 1), cleared with (null, 0);
// the status-text flag; the writer state of operation 19. -1 before InitModule or for a bad area.
BL_EXPORT int StateBlockSize() { return int(sizeof(programming::ProgrammerStateBlock)); }

BL_EXPORT int SetProgramData(uint8_t* data, int size) {
    programming::ProgrammerStateBlock* block = burnseq::Block();
    if (!block || size < 0 || (!data && size)) return -1;
    block->programData = {data, size};
    return 0;
}

BL_EXPORT int SetStatusTexts(int on) {
    programming::ProgrammerStateBlock* block = burnseq::Block();
    if (!block) return -1;
    block->showStatus = on != 0;
    return 0;
}

BL_EXPORT int GetWriterState() {
    const programming::ProgrammerStateBlock* block = burnseq::Block();
    return block ? block->writerState : -1;
}
