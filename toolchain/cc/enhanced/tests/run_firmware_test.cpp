// Small firmware as a new user writes it (timers, key scan, a ring buffer, a CRC, a sort, fixed
// point, a state machine, strings in program memory, bit-fields, a table of handlers), compiled
// by kcc2 and run in the simulator; what each leaves in r[] is worked out here as C does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "run_programs.h"

namespace {

using runprograms::Program;
using runprograms::Runs;

// Closes main as well as ending the program, so each source below leaves main's brace open. It is
// a plain pointer, and C++ cannot add a string literal to a pointer, so each use wraps it in
// std::string first.
const char* kEnd = "    done = 0xA5;\n    for (;;)\n        ;\n}\n";

// Gives the expiry counts first and then what is left in each counter, the order in which the
// program fills r[0] to r[5]. In 20 ticks the timer of 3 expires 6 times and has 1 left, the timer
// of 5 expires 4 times and has just been reloaded to 5, and the timer of 7 expires twice and has 1
// left: {6, 4, 2, 1, 5, 1}.
std::vector<uint8_t> SoftTimers() {
    // Three down-counters ticked 20 times; each reloads and counts its expiries.
    const uint8_t reload[3] = {3, 5, 7};
    // The counters start full, so the first timer expires on tick 3. Starting at 0 would make the
    // first decrement wrap to 255.
    uint8_t left[3] = {3, 5, 7}, fired[3] = {0, 0, 0};
    for (int t = 0; t < 20; ++t)
        for (int i = 0; i < 3; ++i)
            if (--left[i] == 0) {
                // Reloading in the same tick keeps the period at exactly reload[i] ticks, and no
                // counter is still 0 when the next tick decrements it.
                left[i] = reload[i];
                ++fired[i];
            }
    return {fired[0], fired[1], fired[2], left[0], left[1], left[2]};
}

// The samples give keys 1, 2 and 3, so the result is {3, 1, 2, 3, 0}. The run of three zeros is
// not a key. The program stores nothing in r[4], so the last 0 also needs r[] to start cleared.
std::vector<uint8_t> KeyScan() {
    // A key is taken when it reads the same on three scans in a row.
    const uint8_t samples[] = {0, 1, 1, 1, 1, 0, 2, 2, 2, 0, 0, 0, 3, 3, 3, 3};
    uint8_t last = 0, same = 0, taken[4] = {0, 0, 0, 0}, count = 0;
    for (uint8_t s : samples) {
        if (s == last) {
            // The count stops at 255. If it wrapped to 0, a key held for long enough would reach 3
            // again and be taken twice.
            if (same < 255) ++same;
        } else {
            last = s;
            same = 1;
        }
        // Testing for exactly 3 takes a key once per press: the fourth 1 in a row makes same 4 and
        // adds nothing. The limit on count keeps the write inside taken[].
        if (same == 3 && s != 0 && count < 4) taken[count++] = s;
    }
    return {count, taken[0], taken[1], taken[2], taken[3]};
}

// Ten values are offered, 3 to 30 in steps of 3. Seven fit and three are dropped. Four are read,
// 99 is added, and the remaining four are read, so n is 8 and the result is 3, 8, then 3, 6, 9,
// 12, 15, 18, 21, 99.
std::vector<uint8_t> RingBuffer() {
    uint8_t buf[8] = {}, head = 0, tail = 0, out[10] = {}, n = 0;
    auto put = [&](uint8_t v) {
        // The mask wraps the index because the size is a power of two: (7 + 1) & 7 is 0. Another
        // size would need another mask in both lambdas and in the program.
        uint8_t next = static_cast<uint8_t>((head + 1) & 7);
        // One slot always stays empty, so eight slots hold seven values. If the last one were
        // filled, head would equal tail and a full buffer would look empty to get.
        if (next == tail) return false;
        buf[head] = v;
        head = next;
        return true;
    };
    auto get = [&](uint8_t* v) {
        if (head == tail) return false;
        *v = buf[tail];
        tail = static_cast<uint8_t>((tail + 1) & 7);
        return true;
    };
    uint8_t dropped = 0;
    for (uint8_t k = 1; k <= 10; ++k)
        if (!put(static_cast<uint8_t>(k * 3))) ++dropped;
    // The test of n must come before get in the loop conditions. With the order turned round, get
    // would remove a fifth value before the loop ended, and that value would be lost.
    uint8_t v;
    while (n < 4 && get(&v)) out[n++] = v;
    // This goes into slot 7 and moves head round to 0, so the reads that follow cross the end of
    // the buffer.
    put(99);
    while (n < 10 && get(&v)) out[n++] = v;
    // Sized first: g++ 12 at -O2 takes an insert after an initializer list for a write past its end.
    std::vector<uint8_t> r(2u + n);
    r[0] = dropped;
    r[1] = n;
    std::copy(out, out + n, r.begin() + 2);
    return r;
}

// Works from the top bit down, starting at 0xFFFF. For the nine digits it gives 0x29B1, so the
// program must leave 0xB1 in r[0] and 0x29 in r[1]. The program passes 9 as the length, which
// keeps the string's closing zero out of the sum, just as the list given here has none.
uint16_t Crc16(const std::vector<uint8_t>& data) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : data) {
        crc ^= static_cast<uint16_t>(b << 8);
        // The top bit is tested before the shift pushes it out. The shift is done in int, so the
        // cast is needed to drop bit 16: 0x8000 becomes 0x10000, then 0x11021, and is cut to
        // 0x1021.
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// The input has a duplicate, both ends of the byte range and values above 127, so a signed
// comparison in the compiled sort would show: 200 and 255 would come before 0. The right order is
// 0, 3, 3, 9, 12, 77, 200, 255.
std::vector<uint8_t> Sorted() {
    std::vector<uint8_t> v = {9, 200, 3, 3, 77, 0, 255, 12};
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<uint8_t> FixedPoint() {
    // Q8.8: 1.5 * 2.25, 3.75 * 0.5, and 10.0 / 4.0 by shifts.
    auto mul = [](uint16_t a, uint16_t b) { return static_cast<uint16_t>((static_cast<uint32_t>(a) * b) >> 8); };
    // The product has to be formed in 32 bits: 0x0180 * 0x0240 is 0x36000, too big for 16, and
    // shifting it by 8 gives 0x0360, or 3.375. The others come to 0x01E0 (1.875) and 0x0280 (2.5).
    const uint16_t p = mul(0x0180, 0x0240), q = mul(0x03C0, 0x0080), d = static_cast<uint16_t>(0x0A00 >> 2);
    // Low byte first, as the program stores p and then p >> 8.
    return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(q), static_cast<uint8_t>(q >> 8),
            static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8)};
}

// The result is {0, 0, 1, 1, 1, 1, 2, 0, 0, 0}. The enumerators must keep the same order as in the
// program, since their values are what is compared.
std::vector<uint8_t> TrafficLight() {
    // Red 3 ticks, green 4, yellow 1; the state after each of 10 ticks.
    enum { Red, Green, Yellow };
    int state = Red, ticks = 0;
    std::vector<uint8_t> r;
    for (int t = 0; t < 10; ++t) {
        // Counts the ticks spent in the present state, so it goes back to 0 at each change. It is
        // raised before the switch, which makes the third red tick already report green.
        ++ticks;
        switch (state) {
        case Red: if (ticks == 3) { state = Green; ticks = 0; } break;
        case Green: if (ticks == 4) { state = Yellow; ticks = 0; } break;
        default: if (ticks == 1) { state = Red; ticks = 0; } break;
        }
        r.push_back(static_cast<uint8_t>(state));
    }
    return r;
}

// Where a function above computes the expected bytes, it repeats the source's algorithm and data,
// so a change to one must be made in the other. The rest are literals worked by hand. In the
// bit-field case level has 4 bits, so 9 + 8 = 17 leaves 1, and on must still be 1 beside it. In
// the handler case count goes from 1 to 11, 22, 22, 32, 64 and 128.
const std::vector<Program>& Programs() {
    static const std::vector<Program> programs = {
        Runs("software timers",
             "struct timer { unsigned char left; unsigned char reload; unsigned char fired; };\n"
             "struct timer timers[3];\n"
             "void tick(void)\n{\n    unsigned char i;\n    for (i = 0; i < 3; i++) {\n        timers[i].left--;\n"
             "        if (timers[i].left == 0) {\n            timers[i].left = timers[i].reload;\n            timers[i].fired++;\n"
             "        }\n    }\n}\n"
             "void main(void)\n{\n    unsigned char i, t;\n    for (i = 0; i < 3; i++) {\n        timers[i].reload = 3 + 2 * i;\n"
             "        timers[i].left = timers[i].reload;\n        timers[i].fired = 0;\n    }\n    for (t = 0; t < 20; t++)\n"
             "        tick();\n    for (i = 0; i < 3; i++) {\n        r[i] = timers[i].fired;\n        r[3 + i] = timers[i].left;\n    }\n" +
                 std::string(kEnd),
             SoftTimers()),
        Runs("key scan with debounce",
             "const unsigned char samples[16] = {0, 1, 1, 1, 1, 0, 2, 2, 2, 0, 0, 0, 3, 3, 3, 3};\n"
             "unsigned char last, same, count;\n"
             "void scan(unsigned char s)\n{\n    if (s == last) {\n        if (same < 255)\n            same++;\n    } else {\n"
             "        last = s;\n        same = 1;\n    }\n    if (same == 3 && s != 0 && count < 4) {\n        r[1 + count] = s;\n"
             "        count++;\n    }\n}\n"
             "void main(void)\n{\n    unsigned char i;\n    last = 0;\n    same = 0;\n    count = 0;\n    for (i = 0; i < 16; i++)\n"
             "        scan(samples[i]);\n    r[0] = count;\n" +
                 std::string(kEnd),
             KeyScan()),
        Runs("ring buffer",
             "unsigned char buf[8];\nunsigned char head, tail;\n"
             "unsigned char put(unsigned char v)\n{\n    unsigned char next;\n    next = (head + 1) & 7;\n    if (next == tail)\n"
             "        return 0;\n    buf[head] = v;\n    head = next;\n    return 1;\n}\n"
             "unsigned char get(unsigned char *v)\n{\n    if (head == tail)\n        return 0;\n    *v = buf[tail];\n"
             "    tail = (tail + 1) & 7;\n    return 1;\n}\n"
             "void main(void)\n{\n    unsigned char k, n, v, dropped;\n    head = tail = 0;\n    dropped = 0;\n"
             "    for (k = 1; k <= 10; k++)\n        if (!put(k * 3))\n            dropped++;\n    n = 0;\n"
             "    while (n < 4 && get(&v))\n        r[2 + n++] = v;\n    put(99);\n    while (n < 10 && get(&v))\n"
             "        r[2 + n++] = v;\n    r[0] = dropped;\n    r[1] = n;\n" +
                 std::string(kEnd),
             RingBuffer()),
        Runs("CRC-16 of a message in program memory",
             "const unsigned char msg[] = \"123456789\";\n"
             "unsigned int crc16(unsigned char n)\n{\n    unsigned int crc;\n    unsigned char i, b;\n    crc = 0xFFFF;\n"
             "    for (i = 0; i < n; i++) {\n        crc ^= (unsigned int)msg[i] << 8;\n        for (b = 0; b < 8; b++) {\n"
             "            if (crc & 0x8000)\n                crc = (crc << 1) ^ 0x1021;\n            else\n                crc <<= 1;\n"
             "        }\n    }\n    return crc;\n}\n"
             "void main(void)\n{\n    unsigned int c;\n    c = crc16(9);\n    r[0] = c;\n    r[1] = c >> 8;\n" +
                 std::string(kEnd),
             {static_cast<uint8_t>(Crc16({'1', '2', '3', '4', '5', '6', '7', '8', '9'})),
              static_cast<uint8_t>(Crc16({'1', '2', '3', '4', '5', '6', '7', '8', '9'}) >> 8)}),
        Runs("bubble sort",
             "const unsigned char start[8] = {9, 200, 3, 3, 77, 0, 255, 12};\nunsigned char a[8];\n"
             "void sort(void)\n{\n    unsigned char i, j, t;\n    for (i = 0; i < 7; i++)\n        for (j = 0; j < 7 - i; j++)\n"
             "            if (a[j] > a[j + 1]) {\n                t = a[j];\n                a[j] = a[j + 1];\n                a[j + 1] = t;\n"
             "            }\n}\n"
             "void main(void)\n{\n    unsigned char i;\n    for (i = 0; i < 8; i++)\n        a[i] = start[i];\n    sort();\n"
             "    for (i = 0; i < 8; i++)\n        r[i] = a[i];\n" +
                 std::string(kEnd),
             Sorted()),
        Runs("fixed point in Q8.8",
             "unsigned int qmul(unsigned int a, unsigned int b)\n{\n    return ((unsigned long)a * b) >> 8;\n}\n"
             "void main(void)\n{\n    unsigned int p, q, d;\n    p = qmul(0x0180, 0x0240);\n    q = qmul(0x03C0, 0x0080);\n"
             "    d = 0x0A00 >> 2;\n    r[0] = p;\n    r[1] = p >> 8;\n    r[2] = q;\n    r[3] = q >> 8;\n    r[4] = d;\n"
             "    r[5] = d >> 8;\n" +
                 std::string(kEnd),
             FixedPoint()),
        Runs("state machine",
             "enum light { RED, GREEN, YELLOW };\nenum light state;\nunsigned char ticks;\n"
             "void step(void)\n{\n    ticks++;\n    switch (state) {\n    case RED:\n        if (ticks == 3) {\n"
             "            state = GREEN;\n            ticks = 0;\n        }\n        break;\n    case GREEN:\n        if (ticks == 4) {\n"
             "            state = YELLOW;\n            ticks = 0;\n        }\n        break;\n    default:\n        if (ticks == 1) {\n"
             "            state = RED;\n            ticks = 0;\n        }\n        break;\n    }\n}\n"
             "void main(void)\n{\n    unsigned char t;\n    state = RED;\n    ticks = 0;\n    for (t = 0; t < 10; t++) {\n"
             "        step();\n        r[t] = state;\n    }\n" +
                 std::string(kEnd),
             TrafficLight()),
        Runs("strings in program memory",
             "const char hello[] = \"Hi!\";\nconst char names[3][4] = {\"one\", \"two\", \"six\"};\n"
             "void main(void)\n{\n    const char *p;\n    unsigned char n, i;\n    n = 0;\n    for (p = hello; *p; p++)\n"
             "        r[n++] = *p;\n    r[3] = n;\n    for (i = 0; i < 3; i++)\n        r[4 + i] = names[i][1];\n" +
                 std::string(kEnd),
             {'H', 'i', '!', 3, 'n', 'w', 'i'}),
        Runs("bit-fields",
             "struct flags { unsigned char on : 1; unsigned char mode : 3; unsigned char level : 4; };\nstruct flags f;\n"
             "void main(void)\n{\n    f.on = 1;\n    f.mode = 5;\n    f.level = 9;\n    r[0] = f.on;\n    r[1] = f.mode;\n"
             "    r[2] = f.level;\n    f.mode++;\n    f.level += 8;\n    r[3] = f.mode;\n    r[4] = f.level;\n    r[5] = f.on;\n" +
                 std::string(kEnd),
             {1, 5, 9, 6, 1, 1}),
        Runs("a table of handlers",
             "unsigned char count;\nvoid idle(void) { }\nvoid add(void) { count += 10; }\nvoid twice(void) { count += count; }\n"
             "void (* const handlers[])(void) = {idle, add, twice};\n"
             "const unsigned char events[6] = {1, 2, 0, 1, 2, 2};\n"
             "void main(void)\n{\n    unsigned char i;\n    count = 1;\n    for (i = 0; i < 6; i++) {\n"
             "        handlers[events[i]]();\n        r[i] = count;\n    }\n" +
                 std::string(kEnd),
             {11, 22, 22, 32, 64, 128}),
    };
    return programs;
}

TEST(Kcc2Firmware, SmallProgramsRunAsCSays) {
    for (const Program& p : Programs()) runprograms::Check(p);
}

} // namespace
