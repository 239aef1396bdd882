// Test helper: loads the simulator engine in a process of its own, as panelsim does, and prints
// what its LCD entries give: the COM number, then each instruction code with the LCD bytes of an
// image, one line per fetch; then the same after the engine was unloaded and loaded again, as a
// stopped and restarted simulation does.
#include <cstdio>
#include <cstdlib>

#include "platform/fs.h"
#include "platform/module.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    for (int start = 0; start < 2; ++start) {
    plat::Module engine;
    if (!engine.Load("Simulator.DLL", {argv[1]})) return 3;
    auto instruction = engine.Symbol<unsigned char (*)()>("GetLCDSInstruction");
    auto operand = engine.Symbol<void (*)(int, char*)>("GetLCDSOperand");
    auto com = engine.Symbol<int (*)()>("GetCOMNumber");
    if (!instruction || !operand || !com) return 4;
    std::printf("COM %d\n", com());
    for (int i = 0; i < 2; ++i) {
        static char buffer[1280];
        const int code = instruction();
        operand(code, buffer);
        std::printf("%d", code);
        if (code == 1)
            for (int b = 0; b < 8; ++b) std::printf(" %02X", static_cast<unsigned char>(buffer[b]));
        std::printf("\n");
    }
    }
    return 0;
}
