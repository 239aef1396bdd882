// The on-chip debug target's Control codes for its option area and debug registers, and the
// address-pointer step built on them: some chips keep their option words in pages, and the page
// must be chosen before an option word is read. The records are packed, as the target reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace hw {

class CMachine;

#pragma pack(push, 1)
// Control(kControlOcdRequest, OcdRequestRecord*): the adapter's request 11h (sub, value, word),
// acknowledged; nonzero when done.
inline constexpr int32_t kControlOcdRequest = 17;
struct OcdRequestRecord {
    uint8_t sub = 0;
    uint16_t word = 0;
    uint32_t value = 0;
};

// Control(kControlReadDebugRegister, DebugRegisterRecord*): the register's value (0 on failure).
inline constexpr int32_t kControlReadDebugRegister = 141;
struct DebugRegisterRecord {
    uint8_t reg = 0;
    uint8_t bits = 0;
};
#pragma pack(pop)
static_assert(sizeof(OcdRequestRecord) == 7);
static_assert(sizeof(DebugRegisterRecord) == 2);

// The status register and its bit that tells the adapter is ready (the core halted).
inline constexpr uint8_t kOcdStatusRegister = 64, kOcdStatusBits = 11;
inline constexpr uint32_t kOcdReadyBit = 1u << 3;

// Sets the option area's address pointer (its page) to `value`: request 11h with sub 2 and value
// 80h, then up to ten readings of the status register, `sleep` (milliseconds; null sleeps the
// thread) 10 ms apart, until it is ready. The result of the request: a target that is slow to be
// ready is not an error.
int32_t SetAddressPointer(CMachine& target, uint16_t value, const std::function<void(int)>& sleep = nullptr);

// The option page of the chips that keep their mode and options in one, by the chip's EV programming
// index: 4 for 1EH, 2 for 13H, 14H, 1BH, 1CH and 20H; none for the others.
std::optional<uint16_t> OcdsAddressPointer(uint8_t programmingIndex);

} // namespace hw
