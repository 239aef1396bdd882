// The operation sequencer: turns one programming operation (FunOperate's operation number and
// arguments) into writer commands through burncmd, checks that the writer is idle first, follows
// its progress, reports texts, progress and errors to a window with the status message 0x4C8,
// logs every command and returns one result code. Operations run on the caller's thread, which
// keeps handling its window messages; only data transfers run on a worker thread.
//
// The status message is the suite's one form of 0x4C8: WM_COPYDATA with dwData 0x4C8 and the code
// in wParam; the bytes are the text of codes 256 and 257 (without a terminating zero), two
// little-endian int32 (minimum, maximum) for 272, one int32 for 273 and 276.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"
#include "programming/cmdlog.h"
#include "programming/stateblock.h"
#include "seqapi/seqops.h"

namespace burnseq {

constexpr uint32_t kStatusMessage = 0x4C8;
constexpr uint32_t kText = 256, kFinalText = 257, kProgressRange = 272, kProgressPosition = 273, kNeedsUser = 276;
constexpr int kUnknownOperation = 0xFFFF;
constexpr int kNotHeld = 0x7777;
// The signature bytes that mark a complete writer firmware (operation 55).
constexpr uint8_t kFirmwareSignature[2] = {0x55, 0xAA};

int InitModule(programming::ProgrammerStateBlock* block);
int SetMsgWnd(plat::Hwnd window);
// A caller inside this process hears the same codes and bytes by a call in place of a message (the
// bytes valid only during the call), on the thread that runs the operation; the window of SetMsgWnd,
// when one is given too, still gets the message. Null stops it.
int SetStatusListener(StatusListenerFn listener, void* context);
// One operation by its number (seqops.h names them and their operands).
int FunOperate(int op, int a, int b, int c, int d, int e);
// The state block given to InitModule (null before).
programming::ProgrammerStateBlock* Block();

// The copy of every transferred block to a "DebugMonitor" window: off unless turned on.
void SetDebugMonitor(bool on);
// The command log of the module (its path may be changed).
CommandLog& Log();

// The writer result that failed a step of the operation running or last run, whether its text was
// shown or not (status texts off); 0 when no step failed.
int LastFailure();
// The error text of a result code; "Unexpected Error !! (ErrorCode:%4XH)" for codes without one.
std::string ErrorText(int code);
// The text a failure is told with: no answer (254) from a writer whose device has gone is
// "Writer is Disconnected", any other result its error text.
std::string FailureText(int code);
// The text of a failing status: the error text with "@@@address@@@ROM|Voice" for the statuses
// that name an address.
std::string StatusErrorText(int code, const uint8_t status[8]);
// The progress percentage of a writer status for the block's sizes.
uint32_t Percentage(const programming::ProgrammerStateBlock& block, const uint8_t status[8]);

} // namespace burnseq
