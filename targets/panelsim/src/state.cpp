/*
 * Holds the process-wide settings in one instance built on first use, derives the picture's colour
 * nibbles and answers from a bit mask which lines the chip drives.
 */
#include "state.h"

#include "platform/userdir.h"

namespace panelsim {

SharedState::SharedState() {
    ComSegMask.fill(0xFF);
    DeriveLevelColors();
    m_szAppDataPath = plat::QxCommonAppDataDir();
    if (m_szAppDataPath.empty()) m_szAppDataPath = plat::AppDataDir();
}

void SharedState::DeriveLevelColors() {
    for (int i = 0; i < 4; ++i) {
        g_LevelColorHigh[i] = static_cast<uint8_t>((g_nLevelColor[i] & 15) << 4);
        g_LevelColorLow[i] = static_cast<uint8_t>(g_nLevelColor[i] & 15);
    }
}

bool SharedState::Permitted(int com, int seg) const {
    if (com < 0 || com >= 64 || seg < 0 || seg >= 128) return false;
    // Each COM has 16 bytes: COM 2, SEG 10 is byte 33, bit 2.
    return (ComSegMask[com * 16 + seg / 8] >> (seg & 7)) & 1;
}

SharedState& Shared() {
    static SharedState state;
    return state;
}

void ResetShared() { Shared() = SharedState(); }

} // namespace panelsim
