// The oven controller of examples/<chip>/thermo/ as C computes it, tick by tick: int is 16 bits,
// long 32, float single precision rounded to nearest. Tests of the compiled program compare what
// the target holds with it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace bltest {

// Replays a fixed trace of 32 raw readings through a control loop, one reading per Step. A reading
// is turned into tenths of a degree by interpolation, smoothed, added to the statistics and then
// fed to a four-state machine that sets the duty, from which energy and the port byte follow. All
// state lives in the members and carries over between calls, so a comparison needs the same number
// of Steps from a fresh object.
struct OvenModel {
    struct Stats {
        int16_t min = 32767, max = -32767;
        int32_t sum = 0;
        uint16_t count = 0;
    };
    static constexpr uint8_t kTrace[32] = {30,  42,  55,  69,  84,  98,  111, 122, 131, 138, 143,
                                           147, 150, 152, 154, 158, 165, 176, 190, 204, 216, 226,
                                           232, 230, 222, 205, 180, 150, 128, 126, 134, 141};
    static constexpr uint8_t kRaw[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
    static constexpr int16_t kTenths[9] = {-400, -150, 100, 380, 690, 1030, 1400, 1800, 2500};

    uint8_t position = 0;
    bool ready = false;
    float filtered = 0;
    Stats live, last{0, 0, 0, 0};  // last is all zeros until the first block is copied
    int16_t lastMean = 0, previous = 0;
    uint8_t state = 0, duty = 0, alarms = 0, port = 0;
    uint16_t inState = 0;
    int8_t trend = 0;
    uint32_t energy = 0;

    // The calibration point above a reading: the segment's upper end.
    static int Segment(uint8_t raw) {
        // Starts at 1 and stops at 8, so both i - 1 and i are valid indices even for 0 and 255.
        int i = 1;
        while (i < 8 && raw >= kRaw[i]) ++i;
        return i;
    }
    static int16_t Tenths(uint8_t raw) {
        const int i = Segment(raw);
        // Multiplies before dividing to keep the fraction. Raw 98 lies in segment 4: 310 * 2 / 32
        // = 19, giving 380 + 19 = 399.
        int32_t span = int32_t(kTenths[i] - kTenths[i - 1]) * (raw - kRaw[i - 1]) / (kRaw[i] - kRaw[i - 1]);
        return int16_t(kTenths[i - 1] + span);
    }
    int16_t Filter(int16_t tenths) {
        float now = float(tenths) * 0.1f;
        // The first reading is taken as it is, so the filter does not have to climb from 0.
        if (!ready) {
            filtered = now;
            ready = true;
        } else {
            filtered = filtered + (now - filtered) * 0.25f;
        }
        return int16_t(filtered * 10.0f);
    }
    void Enter(uint8_t s) { state = s, inState = 0; }
    void Step() {
        const int16_t t = Filter(Tenths(kTrace[position]));
        position = uint8_t((position + 1) % 32);
        live.min = std::min(live.min, t);
        live.max = std::max(live.max, t);
        live.sum += t;
        // Two blocks of 16 fit one pass of the trace. The sum needs 32 bits, as 16 readings of
        // 2500 make 40000.
        if (++live.count == 16) {
            last = live;
            lastMean = int16_t(last.sum / last.count);
            live = Stats();
        }
        trend = t > previous ? 1 : t < previous ? -1 : 0;
        previous = t;
        // Counted before the switch, so a tick that changes state ends with 0 here.
        ++inState;
        switch (state) {
        case 0:
            duty = 100;
            if (t >= 1140) Enter(1);
            break;
        case 1: {
            const int error = 1200 - t;
            // Full duty from 300 tenths below the target of 1200, then proportional: t = 1110
            // gives 90 / 3 = 30.
            duty = uint8_t(error <= 0 ? 0 : error >= 300 ? 100 : error / 3);
            if (t >= 1450) {
                Enter(2);
                ++alarms;
                duty = 0;
            } else if (t < 960) {
                // Lies well below the 1140 that enters state 1, so small swings do not toggle the
                // states. The duty computed above still holds for this tick.
                Enter(0);
            }
            break;
        }
        case 2:
            duty = 0;
            if (trend < 0) Enter(3);
            break;
        default:
            duty = 0;
            if (t < 1200) Enter(1);
            break;
        }
        energy += uint32_t(duty) * 18;
        // Uses the state after any change: the tick that enters state 2 has duty 0 and gives 22H,
        // while state 1 with heat on gives 11H.
        port = uint8_t(state << 4 | (duty != 0 ? 1 : 0) | (state == 2 ? 2 : 0));
    }
};

} // namespace bltest
