// A second (or third) process that loads iceport for the frame's tests. It runs the commands of
// its arguments in order and prints one line per answer:
//   iceport_peer <folder of iceport> command...
//   xconnect=N  port  mode  setmode=NAME  engine  close  lock=MUTEX  ready  hold=FILE  sleep
// "engine" tells whether GetMachine gives the stand-in engine's marker ("engine=stand-in"), another
// object ("engine=other") or none ("engine=none").
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <list>
#include <string>
#include <thread>

#include "hardware/iceport.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/sync.h"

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
    std::list<plat::NamedMutex> held;
    for (int i = 2; i < argc; ++i) {
        std::string c = argv[i], arg;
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
            plat::Module standIn;
            void* marker = nullptr;
            if (standIn.Load(std::string(argv[1]) + "/simulator.so"))
                if (auto f = standIn.Symbol<void* (*)()>("StandInMarker")) marker = f();
            std::printf("engine=%s\n", !m ? "none" : m == marker ? "stand-in" : "other");
        } else if (c == "close") {
            close();
        } else if (c == "lock") {
            plat::NamedMutex& m = held.emplace_back();
            bool locked = m.Open(arg) && m.Lock(0) == plat::NamedMutex::Wait::Acquired;
            std::printf("%s=%s\n", arg.c_str(), locked ? "locked" : "busy");
        } else if (c == "ready") {
            std::printf("ready\n");
        } else if (c == "hold") {
            for (int n = 0; n < 2000 && !plat::FileExists(arg); ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (c == "sleep") {
            std::fflush(stdout);
            pause();
        } else {
            std::fprintf(stderr, "iceport_peer: unknown command %s\n", argv[i]);
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
