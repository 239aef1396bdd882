// A headless host of the peripheral manager, as the IDE hosts it without a screen: it binds the
// simulator engine, runs a program, opens the manager on the layout named first on its command
// line while the program runs and switches it to Running through its window.
//     periphhost <layout.dav> <value>...
// runs a program that copies the byte at 40H to port A and port B to 41H; for each value it writes
// it to 40H, waits for port B to settle and prints "<value> <port B>" in hexadecimal.
//     periphhost <layout.dav> --program <words> <kHz> <address> <count>
// runs the program in the file <words> (16-bit words, low byte first) at the system frequency
// <kHz>, waits until the byte at <address> (hexadecimal) is at least <count>, stops the run and
// prints the four bytes from <address> in hexadecimal.
#include <dlfcn.h>

#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "machine/machine.h"
#include "platform/fs.h"
#include "platform/window.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "periphhost: %s\n", what);
    return 1;
}

// Waits until 41H has held one value for 300 ms, hundreds of the engine's steps (the engine
// finds a manager opened during its run within 256 of them).
int Settled(hw::CMachine* m) {
    int last = -1;
    int same = 0;
    for (int i = 0; i < 1000 && same < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int now = m->ReadRam(0x41);
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return same < 30 ? -1 : last;
}

// Waits up to 60 s until the byte at `address` is at least `count`.
bool Reached(hw::CMachine* m, int address, int count) {
    for (int i = 0; i < 6000; ++i) {
        if ((m->ReadRam(address) & 0xFF) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: periphhost <layout.dav> <value>... | --program <words> <kHz> <address> <count>");
    const bool measure = argc > 2 && std::string(argv[2]) == "--program";
    if (measure && argc != 7) return Fail("usage: periphhost <layout.dav> --program <words> <kHz> <address> <count>");
    void* engine = dlopen(BL_BIN_DIR "/simulator.so", RTLD_NOW);
    if (!engine) return Fail(dlerror());
    auto getMachine = reinterpret_cast<hw::CMachine* (*)()>(dlsym(engine, "GetMachine"));
    hw::CMachine* m = getMachine ? getMachine() : nullptr;
    if (!m) return Fail("no engine bound");
    std::string image;
    if (measure) {
        std::optional<std::string> words = plat::ReadFileBytes(argv[3]);
        if (!words || words->empty() || words->size() % 2) return Fail("the program file cannot be read");
        image = *words;
        auto setFreq = reinterpret_cast<int (*)(float)>(dlsym(engine, "SetSysFreq"));
        if (!setFreq) return Fail("the engine has no SetSysFreq");
        setFreq(std::strtof(argv[4], nullptr));
    } else {
        // PA outputs, PB inputs; then PA = [40H], [41H] = PB, forever.
        const uint16_t program[] = {0x0F00, 0x0093, 0x0FFF, 0x0095, 0x0740, 0x0092, 0x0714, 0x00C1, 0x2804};
        for (uint16_t w : program) image += {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
    }
    if (m->DownloadCode(static_cast<int32_t>(image.size() / 2), image.data()) != 1 || m->PowerOnReset() != 1)
        return Fail("the program was not taken");
    if (!measure) m->WriteRam(0x40, 0);
    if (m->StartEmulation() != 1) return Fail("the run did not start");

    void* hub = dlopen(BL_BIN_DIR "/periphhub.so", RTLD_NOW);
    if (!hub) return Fail(dlerror());
    auto create = reinterpret_cast<int (*)()>(dlsym(hub, "CreateDAV"));
    if (!create || create() != 1) return Fail("the manager did not open");
    plat::Hwnd vpm = plat::FindChannelWindow("VPMCLASS", "");
    bool delivered = false;
    plat::SendChannelMessage(vpm, 0x0111, 32774, 0, &delivered, 10000);
    if (!delivered) return Fail("the manager's window did not take the Mode command");

    if (measure) {
        const int address = static_cast<int>(std::strtol(argv[5], nullptr, 16));
        if (!Reached(m, address, std::atoi(argv[6]))) return Fail("the count was not reached");
        m->StopEmulation();
        for (int i = 0; i < 4; ++i) std::printf(i ? " %02X" : "%02X", m->ReadRam(address + i) & 0xFF);
        std::printf("\n");
        std::fflush(stdout);
        std::_Exit(0);
    }
    for (int i = 2; i < argc; ++i) {
        int value = static_cast<int>(std::strtol(argv[i], nullptr, 16));
        m->WriteRam(0x40, value);
        int pb = Settled(m);
        std::printf("%02X %02X\n", value, pb & 0xFF);
    }
    m->StopEmulation();
    std::fflush(stdout);
    // The manager's window thread and the engine stay until the process ends, as in the IDE.
    std::_Exit(0);
}
