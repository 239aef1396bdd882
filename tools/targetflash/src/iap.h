// The frames that targetflash speaks with a target's boot code: 9-byte commands (05, letter, five
// parameter bytes, their sum, 0D), 6-byte answers (02, status, two bytes, their sum, 0D), 68-byte
// UART data blocks (SOH, number, its complement, 64 bytes, sum) and 66-byte bridge blocks (A5, 64
// bytes, sum), with the single bytes ACK, 'C' and EOT. Every operation works on the current
// transport's exchange buffer and leaves its failure in the transport's last-error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "machine.h"

namespace targetflash {

// Builds the command frame of `letter` into `frame` (9 bytes).
void BuildCommandFrame(uint8_t* frame, char letter, const uint8_t params[5]);
// The 'e' and 'w' parameters: the 16-bit start, then the low 24 bits of the count.
void StartCountParams(uint8_t* params, uint32_t start, uint32_t count);
// The UART block of number n (68 bytes) and the bridge block (66 bytes) of 64 data bytes.
void BuildUartBlock(uint8_t* block, uint32_t n, const uint8_t* data);
void BuildBridgeBlock(uint8_t* block, const uint8_t* data);

// The message key of what is wrong with six answer bytes, "" when they are a good answer.
std::string AnswerFault(const uint8_t* answer);

bool IapCheckAnswer(CMachine& m);
bool IapConnect(CMachine& m);
bool IapReboot(CMachine& m);
bool IapSendErase(CMachine& m, uint32_t start, uint32_t pages);
bool IapReadEraseAnswer(CMachine& m);
bool IapSendWrite(CMachine& m, uint32_t start, uint32_t units);
bool IapReadWriteAnswer(CMachine& m);
bool IapSendUartBlock(CMachine& m, uint32_t n, const uint8_t* data);
bool IapSendBridgeBlock(CMachine& m, const uint8_t* data);
bool IapReadUartAck(CMachine& m, uint8_t* out);
bool IapReadBridgeAnswer(CMachine& m);
bool IapSendEndOfTransfer(CMachine& m);
bool IapFinish(CMachine& m);

// The data of one write command: `length` bytes in 64-byte blocks, the last one filled up with
// 0xFF (a tail shorter than a block is written, not dropped). `accepted` is told of each block
// the target took. A UART target that asks for a block again gets it again, at most
// kBlockRepeats times in a row.
bool IapSendSpan(CMachine& m, const uint8_t* data, size_t length, const std::function<void()>& accepted);
inline constexpr int kBlockRepeats = 16;

} // namespace targetflash
