// A second (or third) process that loads iceport for the frame's tests. It runs the commands of
// its arguments in order and prints one line per answer:
//   iceport_peer <folder of iceport> command...
//   xconnect=N  port  mode  setmode=NAME  engine  close  lock=MUTEX  ready  hold=FILE  sleep
//   tapopen=VVVV:PPPP  tapclose  tapids  tapread=OFFSET:LENGTH  tapwrite=OFFSET:TEXT
//   setpc=HEX (through the debug target: kind, then the counter read back)  fwver  options
//   uifwrites (the USB ICE's stack, core control, cycle count and executing instruction writes:
//   "result/whether the value read back is the one before")
//   vpm (a peripheral manager's window "VPMCLASS" of this process, served by a thread of its own)
//   notices (what that window received: one "notice=dwData:bytes" line each, the bytes' zero as "\0")
//   sramdownload=WORDS (that many zero words into the SRAM program memory from 0: its result)
//   child=CMD,CMD... (a peer this one starts, as the IDE starts a tool, runs those commands)
// "engine" tells whether GetMachine gives the stand-in engine's marker ("engine=stand-in"), another
// object ("engine=other") or none ("engine=none").
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/iceport.h"
#include "machine/machine.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "platform/window.h"

// Loads iceport, looks up its exports and then runs the arguments from left to right in one
// process, so a later command sees the connection, mode and locks that earlier ones left. The exit
// code is 0 when the commands ran, 1 when iceport or an export is missing, and 2 for a usage error
// or an unknown command.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: iceport_peer <folder of iceport> command...\n");
        return 2;
    }
    plat::Module ice;
    if (!ice.Load("iceport.dll", {argv[1]})) {
        std::printf("load failed: %s\n", ice.errorText().c_str());
        return 1;
    }
    auto xconnect = ice.Symbol<hw::XconnectFn>("xconnect");
    auto getport = ice.Symbol<hw::GetportFn>("getport");
    auto getMode = ice.Symbol<hw::GetExecModeFn>("GetExecMode");
    auto setMode = ice.Symbol<hw::SetExecModeFn>("SetExecMode");
    auto close = ice.Symbol<hw::CloseIOIFn>("CloseIOI");
    if (!xconnect || !getport || !getMode || !setMode || !close) return 1;
    auto getMachine = ice.Symbol<hw::GetMachineFn>("GetMachine");
    if (!getMachine) return 1;
    using OpenTapFn = int32_t (*)(uint16_t, uint16_t, void**, int32_t);
    using CloseTapFn = int32_t (*)(int32_t);
    using TapIdsFn = void (*)(uint16_t*, uint16_t*);
    using TapReadFn = int32_t (*)(uint16_t, uint16_t, char*, int32_t);
    using TapWriteFn = int32_t (*)(uint16_t, uint16_t, const char*, int32_t);
    // Symbol takes the function type from its caller, so the aliases above have to agree with the
    // exports' real signatures.
    auto openTap = ice.Symbol<OpenTapFn>("OpenTapbridge");
    auto closeTap = ice.Symbol<CloseTapFn>("CloseTapbridge");
    auto tapIds = ice.Symbol<TapIdsFn>("GetTapbridgeVidPid");
    auto tapRead = ice.Symbol<TapReadFn>("Tapbridge_ReadData");
    auto tapWrite = ice.Symbol<TapWriteFn>("Tapbridge_WriteData");
    if (!openTap || !closeTap || !tapIds || !tapRead || !tapWrite) return 1;
    auto fwVer = ice.Symbol<int32_t (*)(uint16_t*)>("OCDI_GetFWVer");
    if (!fwVer) return 1;
    // Locks taken by "lock" live here until main returns, so they stay held across the later
    // commands. A list never moves its elements when it grows.
    std::list<plat::NamedMutex> held;
    // Guards notices, which the manager thread fills and the command loop prints.
    std::mutex noticesLock;
    std::vector<std::string> notices;
    std::atomic<plat::Hwnd> vpm{0};
    std::atomic<bool> stop{false};
    std::thread manager;
    for (int i = 2; i < argc; ++i) {
        std::string c = argv[i], arg;
        // Splits at the first '=' only, so "child=setmode=Emulation" keeps "setmode=Emulation" as
        // its argument. The argument is copied before resize cuts it off.
        if (size_t eq = c.find('='); eq != std::string::npos) arg = c.substr(eq + 1), c.resize(eq);
        if (c == "xconnect") {
            std::printf("xconnect=%d\n", xconnect(std::stoi(arg)));
        } else if (c == "port") {
            std::printf("port=%d\n", getport());
        } else if (c == "mode") {
            std::printf("mode=%s\n", getMode());
        } else if (c == "setmode") {
            std::printf("setmode=%s\n", setMode(arg.c_str()) ? "object" : "null");
        } else if (c == "engine") {
            void* m = getMachine();
            // The comparison is by address, so it relies on this second load giving the same
            // instance of simulator.so that iceport bound. Without that file marker stays null and
            // an existing object counts as "other".
            plat::Module standIn;
            void* marker = nullptr;
            if (standIn.Load(std::string(argv[1]) + "/simulator.so"))
                if (auto f = standIn.Symbol<void* (*)()>("StandInMarker")) marker = f();
            std::printf("engine=%s\n", !m ? "none" : m == marker ? "stand-in" : "other");
        } else if (c == "close") {
            close();
        } else if (c == "lock") {
            plat::NamedMutex& m = held.emplace_back();
            // A timeout of 0 asks for the mutex without waiting. A failed Open and every result
            // other than Acquired print "busy".
            bool locked = m.Open(arg) && m.Lock(0) == plat::NamedMutex::Wait::Acquired;
            std::printf("%s=%s\n", arg.c_str(), locked ? "locked" : "busy");
        } else if (c == "tapopen") {
            void* handle = nullptr;
            // The ids sit at fixed places, four hex digits on each side of the colon: 0F1E:800C
            // packs into 0x0F1E800C, and the call below takes the upper and lower 16 bits apart
            // again.
            unsigned long ids = std::stoul(arg.substr(0, 4), nullptr, 16) << 16 | std::stoul(arg.substr(5), nullptr, 16);
            int32_t r = openTap(uint16_t(ids >> 16), uint16_t(ids), &handle, 5000);
            // Success with a null handle adds text to the line, so a test that compares the output
            // exactly fails on it.
            std::printf("tapopen=%d%s\n", r, r && !handle ? " without handle" : "");
        } else if (c == "tapclose") {
            std::printf("tapclose=%d\n", closeTap(5000));
        } else if (c == "tapids") {
            // Starting from 1 shows that a printed 0000:0000 was written by the export and not
            // left over.
            uint16_t v = 1, p = 1;
            tapIds(&v, &p);
            std::printf("tapids=%04X:%04X\n", v, p);
        } else if (c == "tapread") {
            size_t colon = arg.find(':');
            int offset = std::stoi(arg.substr(0, colon)), length = std::stoi(arg.substr(colon + 1));
            // One byte more than asked for keeps the text terminated when the read fills the whole
            // length. Printing stops at the first zero, so a read of 1023 bytes may show only a
            // short name.
            std::string buffer(size_t(length) + 1, '\0');
            int32_t r = tapRead(uint16_t(offset), uint16_t(length), buffer.data(), 5000);
            std::printf("tapread=%d %s\n", r, r ? buffer.c_str() : "");
        } else if (c == "tapwrite") {
            size_t colon = arg.find(':');
            std::string text = arg.substr(colon + 1);
            // The size leaves out the terminating zero: "1020:abc" writes 3 bytes, at 1020 to
            // 1022. Only the first colon separates, so the text may contain more.
            int32_t r = tapWrite(uint16_t(std::stoi(arg.substr(0, colon))), uint16_t(text.size()), text.c_str(), 5000);
            std::printf("tapwrite=%d\n", r);
        } else if (c == "setpc") {
            hw::CMachine* m = getMachine();
            if (!m) {
                std::printf("setpc=no target\n");
            } else {
                // The argument is hexadecimal. The counter is read back from the target rather
                // than echoed, which is why setpc=123 prints pc=124 on the virtual USB ICE.
                int32_t w = m->WritePc(int32_t(std::stoul(arg, nullptr, 16)));
                std::printf("setpc=%d kind=%d pc=%X\n", w, m->GetConnectionKind(), unsigned(m->ReadPc()));
            }
        } else if (c == "pc") {
            hw::CMachine* m = getMachine();
            // No object prints 0, the same as a counter that reads 0.
            std::printf("pc=%X\n", m ? unsigned(m->ReadPc()) : 0u);
        } else if (c == "options") {
            // 128 option bytes 1, 2, ... written and read back: bytes 30-33 of what came back.
            hw::CMachine* m = getMachine();
            char out[128] = {}, back[128] = {};
            for (int n = 0; n < 128; ++n) out[n] = char(n + 1);
            int32_t w = m ? m->WriteResourceOption(128, out) : 0;
            int32_t r = m ? m->ReadResourceOption(128, back) : 0;
            // The bytes printed lie on both sides of index 32, where the second block begins: 1F
            // 20 21 22 when both blocks come back, 1F 20 00 00 when the second was not written.
            // The uint8_t casts keep values from 80 up from being sign-extended.
            std::printf("options=%d %d %02X %02X %02X %02X\n", w, r, uint8_t(back[30]), uint8_t(back[31]),
                        uint8_t(back[32]), uint8_t(back[33]));
        } else if (c == "uifwrites") {
            using Fn1 = int32_t (*)(int32_t);
            using Fn0 = int32_t (*)();
            // These exports are looked up only here, so a build of iceport without them can still
            // run the other commands.
            auto writeStack = ice.Symbol<Fn1>("UIF_Write_stack");
            auto readStack = ice.Symbol<Fn1>("UIF_Read_stack");
            auto writeStacks = ice.Symbol<Fn1>("UIF_Write_Stacks");
            auto writeCore = ice.Symbol<Fn1>("UIF_Write_core_control");
            auto readCore = ice.Symbol<Fn0>("UIF_Read_core_control");
            auto writeCycles = ice.Symbol<Fn1>("UIF_Write_cycle_count");
            auto readCycles = ice.Symbol<Fn0>("UIF_Read_cycle_count");
            auto writeExec = ice.Symbol<Fn1>("UIF_Write_exec_inst");
            auto readExec = ice.Symbol<Fn0>("UIF_Read_exec_inst");
            if (!writeStack || !readStack || !writeStacks || !writeCore || !readCore || !writeCycles || !readCycles ||
                !writeExec || !readExec)
                return 1;
            // Each answers at once; what the ICE holds stays as it was.
            auto kept = [](int32_t before, int32_t after) { return before == after ? "kept" : "changed"; };
            // The values from before must be read ahead of the first write, or "kept" would
            // compare a changed value with itself.
            const int32_t stack = readStack(0), cycles = readCycles(), exec = readExec();
            // Both stack writes run before the one read-back, so a single "kept" covers the two.
            const int32_t ws = writeStack(0x0234), wa = writeStacks(0x0111);
            std::printf("stack=%d,%d/%s", ws, wa, kept(stack, readStack(0)));
            std::printf(" core=%d/%d", writeCore(5), readCore());
            std::printf(" cycles=%d/%s", writeCycles(0x12345), kept(cycles, readCycles()));
            std::printf(" exec=%d/%s\n", writeExec(0x2805), kept(exec, readExec()));
        } else if (c == "fwver") {
            uint16_t v = 0;
            int32_t r = fwVer(&v);
            std::printf("fwver=%d %04X\n", r, v);
        } else if (c == "vpm") {
            // The window is created, pumped and destroyed on this one thread, so it can answer
            // while the main thread waits inside an iceport call. The command loop goes on only
            // once vpm is set, so a following "setmode" finds the window. Use the command once per
            // run: assigning to a thread that is still joinable ends the process.
            manager = std::thread([&] {
                vpm = plat::CreateChannelWindow("VPMCLASS", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
                    std::lock_guard g(noticesLock);
                    std::string bytes(m.data);
                    // Only a final zero is made visible, as a backslash and a 0. An empty payload
                    // stays empty and prints as "notice=2000:".
                    if (!bytes.empty() && bytes.back() == '\0') bytes.replace(bytes.size() - 1, 1, "\\0");
                    // Other messages are answered as well but not recorded.
                    if (m.message == plat::WM_COPYDATA) notices.push_back(std::to_string(m.dwData()) + ":" + bytes);
                    return 1u;
                });
                while (!stop) plat::PumpMessages(10);
                plat::DestroyChannelWindow(vpm);
            });
            while (!vpm) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (c == "sramdownload") {
            auto download = ice.Symbol<int32_t (*)(int32_t, int32_t, const char*)>("download_sram_rom");
            if (!download) return 1;
            // Two bytes per word, all zero: 64 words make a buffer of 128 bytes, and the call is
            // given 64.
            std::vector<char> words(2 * std::stoul(arg));
            std::printf("sramdownload=%d\n", download(0, int32_t(words.size() / 2), words.data()));
        } else if (c == "notices") {
            // The window may still be receiving while the list is printed. Printing does not clear
            // it, so a second "notices" repeats the earlier lines.
            std::lock_guard g(noticesLock);
            for (const std::string& n : notices) std::printf("notice=%s\n", n.c_str());
        } else if (c == "child") {
            // The child is this same program with the same iceport folder, followed by its own
            // commands. execv does not search PATH, so argv[0] has to be a usable path.
            std::vector<std::string> args = {argv[0], argv[1]};
            // The "<=" lets an empty argument or a trailing comma give an empty command, which the
            // child rejects as unknown. "port,pc" gives "port" and then "pc".
            for (size_t at = 0; at <= arg.size();) {
                size_t comma = arg.find(',', at);
                if (comma == std::string::npos) comma = arg.size();
                args.push_back(arg.substr(at, comma - at));
                at = comma + 1;
            }
            std::vector<char*> cargs;
            // These pointers refer into the strings of args, so args must not change from here
            // until execv.
            for (std::string& a : args) cargs.push_back(a.data());
            cargs.push_back(nullptr);
            // Parent and child share standard output; flushing first keeps earlier lines ahead of
            // the child's.
            std::fflush(stdout);
            pid_t pid = fork();
            if (pid == 0) {
                execv(cargs[0], cargs.data());
                // Reached only when execv failed. _exit skips the exit handlers and buffers copied
                // from the parent, and 127 makes the parent print "child failed".
                _exit(127);
            }
            int status = 0;
            // Waiting for the end of the child puts its lines before the next answer. A signal or
            // a non-zero exit code counts as failure.
            if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::printf("child failed\n");
        } else if (c == "ready") {
            std::printf("ready\n");
        } else if (c == "hold") {
            // Waits at most about 20 seconds, 2000 times 10 ms, and then goes on even if the file
            // never appeared.
            for (int n = 0; n < 2000 && !plat::FileExists(arg); ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (c == "sleep") {
            // The flush at the end of the loop is not reached while pause blocks, so the output
            // goes out here. The process then keeps its locks and its share of the block until it
            // is killed.
            std::fflush(stdout);
            pause();
        } else {
            std::fprintf(stderr, "iceport_peer: unknown command %s\n", argv[i]);
            return 2;
        }
        // Output to a pipe is held back until the buffer fills. Without this a test waiting for
        // "ready" would not see it while the peer is in "hold".
        std::fflush(stdout);
    }
    // The flag must be set before the join, because the manager thread leaves its loop only on it.
    // The join also has to come before main's locals go, since the window's callback uses them by
    // reference.
    stop = true;
    if (manager.joinable()) manager.join();
    return 0;
}
