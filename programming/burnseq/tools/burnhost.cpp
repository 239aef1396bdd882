// burnhost: runs the operation sequencer at a shell as the programmer does: loads burnseq.so by
// name, binds InitModule, SetMsgWnd and FunOperate, hands it a state block and a status window of
// its own, runs the operations given and prints each result and each status message 0x4C8.
//
//   burnhost [options] seq <op> [a [b [c [d [e]]]]] [seq <op> ...]...
//
// Options:
//   --quiet             showStatus 0: the sequencer reports nothing
//   --step-texts        every transfer step shows its own text
//   --command-line      run mode 2: the texts go to standard output
//   --writer-model N    the identified writer model (5 chooses "Complete")
//   --ic NAME[,MODE]    a current chip record with that name and smart-programming mode
//   --data AREA=FILE    the area's buffer holds the file's bytes
//   --size AREA=N       the area's buffer is N zero bytes (for uploads)
//   --save AREA=FILE    after the run the area's buffer is written to the file
//   --debug-monitor     copies every transferred block to a "DebugMonitor" window
// Areas: program flash lockmap statistic auto device fileinfo rc temp user curuser general smart
// writerinfo.
//
// It also runs the programmer application's model as the programmer does, with its profile in
// the user's settings:
//
//   burnhost app [--folder DIR] <action>...     the application object over the driver files
//                                               of DIR (the tool folder by default)
//     count ok | count fail | count clear       counts one result or clears the counters
//     recent PATH | forget N                    adds a recent file, or removes entry N (1-4)
//     language NAME                             chooses a language file
//     translate TEXT                            prints the text's translation
//     show                                      prints the counters and the recent files
//   burnhost hex write OUT START FILE           FILE's bytes as Intel HEX from byte address START
//   burnhost hex read IN SIZE BASE LIMIT OUT    IN into SIZE bytes (0xFF where IN gives nothing)
//   burnhost crc FILE [START]                   the CRC-16 of FILE's bytes (start value 0)
//   burnhost file [--folder DIR] IN [OUT]        opens the programming file IN as the programmer's
//                                               window does, prints its chip, checksum and verify
//                                               code, and saves the image as OUT
//
// And it opens the programmer's main window as a stand-alone host does:
//
//   burnhost window [--no-init]                 loads burnstation.so, hands it a state block
//                                               (not with --no-init) and runs ModuleEntry
//
// And one console command of the programmer, as a mass-production script runs it:
//
//   burnhost cmd N "TEXT" ["EXTRA"]             DosCmdLineInterface (N, TEXT), with EXTRA
//                                               DosCmdLineInterfaceEx; the command's texts go to
//                                               standard output and its result is the exit status
//                                               (1 done, 0 failed; a file's checksum for 13)
//   burnhost cmd --help                         says so, with a script's test of it
//   burnhost remote WINDOW N "TEXT"             sends the programmer's main window named WINDOW
//                                               (its SW_NAME) remote command N (512-534) with
//                                               TEXT and prints the texts it answers with
//                                               ("error: " before a failure's) and its result
#include <errno.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "burnstation/app.h"
#include "burnstation/hexfile.h"
#include "burnstation/session.h"
#include "burnstation/uiservices.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/usage.h"
#include "platform/window.h"
#include "programming/stateblock.h"

namespace {

using programming::DataArea;
using programming::ProgrammerStateBlock;

constexpr char kUsage[] =
    "usage: burnhost [--quiet] [--step-texts] [--command-line] [--writer-model N] [--ic NAME[,MODE]]\n"
    "                [--data AREA=FILE] [--size AREA=N] [--save AREA=FILE] [--debug-monitor]\n"
    "                seq <op> [a [b [c [d [e]]]]] [seq <op> ...]...\n"
    "       burnhost app [--folder DIR] {count ok|fail|clear | recent PATH | forget N |\n"
    "                    language NAME | translate TEXT | show}...\n"
    "       burnhost hex write OUT START FILE\n"
    "       burnhost hex read IN SIZE BASE LIMIT OUT\n"
    "       burnhost crc FILE [START]\n"
    "       burnhost file [--folder DIR] IN [OUT]\n"
    "       burnhost window [--no-init]\n"
    "       burnhost cmd N \"TEXT\" [\"EXTRA\"]      (exit status 1 = done, 0 = failed; cmd --help)\n"
    "       burnhost remote WINDOW N \"TEXT\"\n"
    "       burnhost smart CHIP {lang CP | partial ON START END | show SPC|- | save SPC |\n"
    "                  block OPS}...\n"
    "The programmer at a shell: its operation sequencer, its console commands (cmd), its window, its\n"
    "programming files and its smart-programming exports.\n"
    "Exit status: 0 on success, 1 on a failure, 2 on a usage error (cmd: 1 done, 0 failed).\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

struct Area {
    std::vector<uint8_t> bytes;
    std::string save;
};

DataArea* Field(ProgrammerStateBlock& b, const std::string& name) {
    static const std::map<std::string, DataArea ProgrammerStateBlock::*> fields = {
        {"program", &ProgrammerStateBlock::programData},
        {"lockmap", &ProgrammerStateBlock::partialLockMap},
        {"statistic", &ProgrammerStateBlock::statisticData},
        {"auto", &ProgrammerStateBlock::autoCommand},
        {"device", &ProgrammerStateBlock::deviceDescription},
        {"fileinfo", &ProgrammerStateBlock::fileInformation},
        {"rc", &ProgrammerStateBlock::rcCalibration},
        {"temp", &ProgrammerStateBlock::temperatureCalibration},
        {"user", &ProgrammerStateBlock::userData},
        {"curuser", &ProgrammerStateBlock::currentUserData},
        {"general", &ProgrammerStateBlock::generalBuffer},
        {"smart", &ProgrammerStateBlock::smartAdapterData},
        {"writerinfo", &ProgrammerStateBlock::writerInformation},
    };
    auto it = fields.find(name);
    return it == fields.end() ? nullptr : &(b.*(it->second));
}

bool Number(const std::string& s, int* out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end) return false;
    *out = int(v);
    return true;
}

bool SplitArea(const std::string& arg, std::string* area, std::string* value) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    *area = arg.substr(0, eq);
    *value = arg.substr(eq + 1);
    static ProgrammerStateBlock probe;
    return *area == "flash" || Field(probe, *area) != nullptr;
}

std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

int32_t Int(std::string_view d, size_t at) {
    if (d.size() < at + 4) return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(d.data()) + at;
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

bool Unsigned(const std::string& s, uint32_t* out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (s.empty() || s[0] == '-' || *end || errno || v > 0xFFFFFFFFull) return false;
    *out = uint32_t(v);
    return true;
}

int RunApp(int argc, char** argv) {
    std::string folder;
    int i = 2;
    if (i + 1 < argc && std::string(argv[i]) == "--folder") {
        folder = argv[i + 1];
        i += 2;
    }
    if (i >= argc) return Usage();
    burnstation::CProgrammerApp app(folder);
    app.setControlText = [](int control, const std::string& text) {
        const char* name = control == burnstation::kControlTotal ? "Total" : control == burnstation::kControlOk ? "OK" : "Fail";
        std::printf("%s: %s\n", name, text.c_str());
    };
    if (!app.InitInstance()) {
        std::fprintf(stderr, "burnhost: there is no writer driver file in %s\n", app.programFolder().c_str());
        return 1;
    }
    if (!app.LoadChipMap(1)) return 1;
    if (!app.LoadLanguages()) return 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "show") {
            app.UpdateCounters(0, false);
            for (size_t k = 0; k < app.recentFiles().size(); ++k)
                std::printf("&%zu %s\n", k + 1, app.recentFiles()[k].c_str());
            std::printf("Language: %s\n", app.language.c_str());
            continue;
        }
        if (i + 1 >= argc) return Usage();
        ++i;
        if (a == "count" && (v == "ok" || v == "fail" || v == "clear")) {
            app.UpdateCounters(v == "clear" ? 2 : 1, v == "ok");
        } else if (a == "recent") {
            app.AddRecentFile(v);
        } else if (a == "forget") {
            int n = 0;
            if (!Number(v, &n) || n < 1) return Usage();
            app.RemoveRecentFile(size_t(n - 1));
        } else if (a == "language") {
            if (app.FindLanguageFile(v) < 0) {
                std::fprintf(stderr, "burnhost: there is no language file %s in %s\n", v.c_str(),
                             app.languagesFolder().c_str());
                return 1;
            }
            app.language = app.languages[size_t(app.FindLanguageFile(v))];
        } else if (a == "translate") {
            std::printf("%s\n", app.TranslateText(v).c_str());
        } else {
            return Usage();
        }
    }
    if (!app.ExitInstance()) {
        std::fprintf(stderr, "burnhost: the settings cannot be written to %s\n",
                     plat::Settings::User().path().c_str());
        return 1;
    }
    return 0;
}

int RunHex(int argc, char** argv) {
    const std::string verb = argc > 2 ? argv[2] : "";
    if (verb == "write" && argc == 6) {
        uint32_t start = 0;
        if (!Unsigned(argv[4], &start)) return Usage();
        const auto bytes = plat::ReadFileBytes(argv[5]);
        if (!bytes) {
            std::fprintf(stderr, "burnhost: cannot read %s\n", argv[5]);
            return 1;
        }
        if (uint64_t(start) + bytes->size() > 0x100000000ull) {
            std::fprintf(stderr, "burnhost: %zu bytes from 0x%X pass the end of the 32-bit address space\n",
                         bytes->size(), start);
            return 1;
        }
        FILE* out = std::tmpfile();
        bool ok = out && burnstation::WriteHexData(out, start, reinterpret_cast<const uint8_t*>(bytes->data()),
                                                   uint32_t(bytes->size())) &&
                  burnstation::WriteHexEnd(out);
        std::string text;
        if (ok) {
            std::rewind(out);
            char b[4096];
            for (size_t n; (n = std::fread(b, 1, sizeof b, out)) > 0;) text.append(b, n);
        }
        if (out) std::fclose(out);
        // Written in one piece, so that a failed write leaves no half file.
        if (!ok || !plat::WriteFileAtomic(argv[3], text)) {
            std::fprintf(stderr, "burnhost: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (verb == "read" && argc == 8) {
        uint32_t size = 0, base = 0, limit = 0;
        if (!Unsigned(argv[4], &size) || !Unsigned(argv[5], &base) || !Unsigned(argv[6], &limit)) return Usage();
        if (!plat::FileExists(argv[3])) {
            std::fprintf(stderr, "burnhost: cannot read %s\n", argv[3]);
            return 1;
        }
        std::vector<uint8_t> buffer(size, 0xFF);
        uint32_t maxEnd = 0;
        const bool ok = burnstation::ReadHexFile(argv[3], buffer.data(), buffer.size(), &maxEnd, base, limit);
        std::printf("end 0x%X\n", maxEnd);
        std::fflush(stdout);
        if (!ok) {
            std::fprintf(stderr, "burnhost: %s is not a whole Intel-HEX file: a line is damaged or the end "
                                 "record is missing\n", argv[3]);
            return 1;
        }
        if (maxEnd > size)
            std::fprintf(stderr, "burnhost: %s gives data up to 0x%X, past the %u bytes read; that data is left out\n",
                         argv[3], maxEnd, size);
        if (!plat::WriteFileAtomic(argv[7], std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()))) {
            std::fprintf(stderr, "burnhost: cannot write %s\n", argv[7]);
            return 1;
        }
        return 0;
    }
    return Usage();
}

int RunCrc(int argc, char** argv) {
    uint32_t start = 0;
    if (argc < 3 || argc > 4 || (argc == 4 && (!Unsigned(argv[3], &start) || start > 0xFFFF))) return Usage();
    const auto bytes = plat::ReadFileBytes(argv[2]);
    if (!bytes) {
        std::fprintf(stderr, "burnhost: cannot read %s\n", argv[2]);
        return 1;
    }
    std::printf("%04X\n", burnstation::Crc16(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(),
                                              uint16_t(start)));
    return 0;
}

int RunFile(int argc, char** argv) {
    std::string folder;
    int i = 2;
    if (i + 1 < argc && std::string(argv[i]) == "--folder") {
        folder = argv[i + 1];
        i += 2;
    }
    if (i >= argc || argc - i > 2) return Usage();
    // The command-line mode: the programmer's messages go to standard output.
    burnstation::CProgrammingSession session(folder);
    if (!session.Start()) {
        std::fprintf(stderr, "burnhost: there is no writer driver file in %s\n", session.programFolder().c_str());
        return 1;
    }
    if (!session.Open(argv[i])) return 1;
    std::printf("IC: %s\nChecksum: %s\nVerify code: %s\n", session.chipName().c_str(), session.checksumText().c_str(),
                session.verifyCodeText().c_str());
    if (i + 1 < argc && !session.Save(argv[i + 1])) return 1;
    return 0;
}

int RunWindow(int argc, char** argv) {
    const bool init = argc == 2;
    if (argc > 3 || (argc == 3 && std::string(argv[2]) != "--no-init")) return Usage();
    // The window cannot open anywhere: Qt would end the program with an abort.
    if (!plat::DisplayAvailable()) {
        std::fprintf(stderr,
                     "burnhost: no display is available for the programmer's window (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set); burnhost cmd runs its commands without one\n");
        return 1;
    }
    plat::Module module;
    using InitFn = int (*)(void*);
    using EntryFn = int (*)();
    InitFn initModule = nullptr;
    EntryFn entry = nullptr;
    if (module.Load("burnstation.dll")) {
        initModule = module.Symbol<InitFn>("InitModule");
        entry = module.Symbol<EntryFn>("ModuleEntry");
    }
    if (!initModule || !entry) {
        std::fprintf(stderr, "burnhost: %s\n", module.errorText().c_str());
        return 1;
    }
    ProgrammerStateBlock block;
    if (init) initModule(&block);
    // The boxes of the modules the programmer loads come to this program's message routines, which
    // have no window: the programmer's window shows them while it runs.
    using BoxFn = int (*)(const char*, size_t, const char*, size_t, uint32_t);
    if (auto box = module.Symbol<BoxFn>("HostedMessageBox"))
        plat::SetGuiSink([box](const plat::MessageRequest& r) {
            return box(r.text.data(), r.text.size(), r.caption.data(), r.caption.size(), r.flags);
        });
    const int result = entry();
    plat::SetGuiSink({});
    std::printf("ModuleEntry: %d\n", result);
    return result ? 0 : 1;
}

// The smart-programming exports of burnstation.so in the order a host calls them: CreateLotwise
// for the chip, then each action, then DestroyLotwise.
int RunSmart(int argc, char** argv) {
    if (argc < 3) return Usage();
    plat::Module module;
    struct {
        void (*selectLang)(int) = nullptr;
        int (*create)(const char*) = nullptr;
        int (*initialize)(const int*) = nullptr;
        int (*show)(const char*) = nullptr;
        int (*save)(const char*) = nullptr;
        void (*destroy)() = nullptr;
        int (*output)(int, void**, int*) = nullptr;
        int (*parse)(unsigned char*, const void*) = nullptr;
    } f;
    plat::LoadOptions keep;
    keep.keepMapped = true;
    if (module.Load("burnstation.dll", keep)) {
        f.selectLang = module.Symbol<void (*)(int)>("SelectLang");
        f.create = module.Symbol<int (*)(const char*)>("CreateLotwise");
        f.initialize = module.Symbol<int (*)(const int*)>("InitalizeData");
        f.show = module.Symbol<int (*)(const char*)>("ShowLotwise");
        f.save = module.Symbol<int (*)(const char*)>("SaveConfig");
        f.destroy = module.Symbol<void (*)()>("DestroyLotwise");
        f.output = module.Symbol<int (*)(int, void**, int*)>("OutputLotwiseData");
        f.parse = module.Symbol<int (*)(unsigned char*, const void*)>("ParseLotwiseData");
    }
    if (!f.selectLang || !f.create || !f.initialize || !f.show || !f.save || !f.destroy || !f.output || !f.parse) {
        std::fprintf(stderr, "burnhost: %s\n", module.errorText().empty() ? "burnstation.so lacks the smart-programming exports"
                                                                          : module.errorText().c_str());
        return 1;
    }
    struct Destroy {
        void (*destroy)();
        ~Destroy() { destroy(); }
    };
    if (!f.create(argv[2])) {
        f.destroy();
        std::fprintf(stderr, "burnhost: CreateLotwise %s failed\n", argv[2]);
        return 1;
    }
    Destroy destroy{f.destroy};
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "lang" && next(&v)) {
            int cp = 0;
            if (!Number(v, &cp)) return Usage();
            f.selectLang(cp);
        } else if (a == "partial" && i + 3 < argc) {
            int data[3] = {};
            for (int& d : data)
                if (!Number(argv[++i], &d)) return Usage();
            f.initialize(data);
        } else if (a == "show" && next(&v)) {
            const int r = f.show(v == "-" ? "" : v.c_str());
            std::printf("ShowLotwise: %d\n", r);
            if (r == 1 && v != "-" && !f.save(v.c_str())) {
                std::fprintf(stderr, "burnhost: %s cannot be written\n", v.c_str());
                status = 1;
            }
        } else if (a == "save" && next(&v)) {
            if (!f.save(v.c_str())) {
                std::fprintf(stderr, "burnhost: %s cannot be written\n", v.c_str());
                status = 1;
            }
        } else if (a == "block" && next(&v)) {
            int ops = 0;
            if (!Number(v, &ops)) return Usage();
            void* block = nullptr;
            int size = 0;
            f.output(ops, &block, &size);
            std::printf("block: %d bytes\n", size);
            const auto* b = static_cast<const uint8_t*>(block);
            for (int at = 0; b && at < size; at += 16) {
                for (int k = at; k < size && k < at + 16; ++k) std::printf(k == at ? "%02X" : " %02X", b[k]);
                std::printf("\n");
            }
            unsigned char back = 0;
            const int r = b ? f.parse(&back, b) : 0;
            std::printf("ParseLotwiseData: %d operations 0x%02X\n", r, back);
        } else {
            return Usage();
        }
    }
    return status;
}

} // namespace

// The console command's result is its exit status as the programmer gives it, 1 for done: a shell
// reads 0 as success, so a script must test for 1 itself.
const char kCommandHelp[] =
    "usage: burnhost cmd N \"TEXT\" [\"EXTRA\"]\n"
    "Runs the programmer's console command N with the switches TEXT (and, given EXTRA, as\n"
    "DosCmdLineInterfaceEx) on the writer its /w names. The command's texts go to standard output.\n"
    "Each switch is a word; its value is the words after it up to the next switch, and a path with\n"
    "blanks is one word in double quotes: burnhost cmd 2 \"/f \\\"$HOME/my fw/demo.otp\\\" /w 1\"\n"
    "\n"
    "Exit status: the command's result.\n"
    "  1  done\n"
    "  0  failed (the texts say why), also when the programmer's module cannot be loaded\n"
    "  2  the arguments are not of this form\n"
    "Command 13 without /i gives the file's checksum: the exit status keeps its low 8 bits, the\n"
    "text gives all of it.\n"
    "\n"
    "Commands (N) and their switches (case does not matter):\n"
    "   0  load the writer driver tables (EXTRA names the driver)\n"
    "   1  writer test: the writer's three lights flash until a key is pressed\n"
    "   2  download a programming file (.otp, .mtp, .pnd) into the writer:\n"
    "      /f FILE [/m MCU] [/k PACKAGE [3V|5V]] [/b BUZZER 0-3] [/l 1 (lock upload)] [/c CHECKID]\n"
    "      [/p PROTECTION] [/t TRIM]\n"
    "   3  upload what the writer holds into a file: /f FILE\n"
    "   4  erase            [/e RANGES]\n"
    "   5  blank check      [/b RANGES]\n"
    "   6  program          [/p RANGES]\n"
    "   7  verify           [/v RANGES]\n"
    "   8  lock             [/l RANGES]\n"
    "   9  read the chip into the writer (3 then uploads it)\n"
    "  10  send the writer an operation set for its own runs: /e /b /p /v /l with RANGES, /u USERDATA\n"
    "  11  auto: the writer's whole sequence\n"
    "  12  write ROM words into the chip: /p Program=ADDRESS:VALUEh (or Data=ADDRESS:VALUEh)\n"
    "  13  with /i: the writer's checksum report into /f REPORT; without /i: the checksum of\n"
    "      /f FILE, /r 1 code, 2 code and option, 3 (the default) with the data or voice too\n"
    "  14  connect to the writer only\n"
    "  15  list the packages of an MCU: /m MCU\n"
    "Every command but 0, 13 without /i and 15 works on the writer /w N names (1 without /w).\n"
    "RANGES: AREA[=START-END][,AREA...], AREA one of Program, Option, Data, Voice (an area alone is\n"
    "all of it; no RANGES is the whole chip); START and END hexadecimal with 0x or h, else decimal.\n"
    "\n"
    "1 means done, which a shell takes for a failure: test the status itself, for example\n"
    "  burnhost cmd 2 \"/F demo.mtp /w 1\"; [ $? -eq 1 ] || { echo \"download failed\"; exit 1; }\n"
    "  if burnhost cmd 6 \"/w 1\"; [ $? -eq 1 ]; then echo programmed; fi\n";

int RunCommand(int argc, char** argv) {
    int code = 0;
    if (argc == 3 && (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h")) {
        std::fputs(kCommandHelp, stdout);
        return 0;
    }
    if (argc < 3 || argc > 5 || !Number(argv[2], &code)) return Usage();
    // The module stays loaded until the process ends, as its hosts keep it.
    static plat::Module* module = new plat::Module;
    using InitFn = int (*)(void*);
    using CmdFn = int (*)(int, const char*);
    using CmdExFn = int (*)(int, const char*, const char*);
    InitFn initModule = nullptr;
    CmdFn cmd = nullptr;
    CmdExFn cmdEx = nullptr;
    if (module->Load("burnstation.dll")) {
        initModule = module->Symbol<InitFn>("InitModule");
        cmd = module->Symbol<CmdFn>("DosCmdLineInterface");
        cmdEx = module->Symbol<CmdExFn>("DosCmdLineInterfaceEx");
    }
    if (!initModule || !cmd || !cmdEx) {
        std::fprintf(stderr, "burnhost: %s\n", module->errorText().c_str());
        return 0;  // not done: 1 would read as a done command
    }
    // The state block outlives the module's shared window object, which keeps pointing at it.
    static ProgrammerStateBlock* block = new ProgrammerStateBlock;
    initModule(block);
    const char* text = argc > 3 ? argv[3] : "";
    const int result = argc > 4 ? cmdEx(code, text, argv[4]) : cmd(code, text);
    std::fflush(stdout);
    return result;
}

int RunRemote(int argc, char** argv) {
    int command = 0;
    if (argc < 4 || argc > 5 || !Number(argv[3], &command)) return Usage();
    const plat::Hwnd window = plat::FindChannelWindow(argv[2], "");
    if (!window) {
        std::fprintf(stderr, "burnhost: no window %s\n", argv[2]);
        return 1;
    }
    std::string text = argc > 4 ? argv[4] : "";
    text += '\0';
    // The window's answers come to a window of our own while the command runs: its texts, 513
    // for an error. Its own thread takes them, this one waits for the result.
    std::atomic<plat::Hwnd> answers{0};
    std::atomic<bool> stop{false};
    std::vector<std::string> heard;
    std::mutex heardLock;
    std::thread receiver([&] {
        const plat::Hwnd own = plat::CreateChannelWindow("burnhost remote", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
            if (m.message == plat::WM_COPYDATA && m.dwData() == burnstation::kMsgStatus) {
                std::lock_guard<std::mutex> g(heardLock);
                heard.push_back((m.wParam == burnstation::kStatusFailed ? "error: " : "text: ") +
                                std::string(m.data.substr(0, m.data.find('\0'))));
            }
            return 1u;
        });
        answers = own ? own : plat::Hwnd(-1);
        while (!stop) plat::PumpMessages(20);
        if (own) plat::DestroyChannelWindow(own);
    });
    while (!answers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const plat::Hwnd own = answers == plat::Hwnd(-1) ? 0 : plat::Hwnd(answers);
    bool delivered = false;
    const uint32_t result = plat::SendCopyData(window, own, uint32_t(command), text, &delivered);
    stop = true;
    receiver.join();
    for (const std::string& line : heard) std::printf("%s\n", line.c_str());
    if (!delivered) {
        std::fprintf(stderr, "burnhost: %s did not answer\n", argv[2]);
        return 1;
    }
    std::printf("result: %d (0x%X)\n", int(result), unsigned(result));
    return 0;
}

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    if (argc > 1) {
        const std::string mode = argv[1];
        // "burnhost MODE --help" answers as "burnhost --help" does (cmd has a help of its own).
        if (argc == 3 && mode != "cmd" && (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (mode == "app") return RunApp(argc, argv);
        if (mode == "hex") return RunHex(argc, argv);
        if (mode == "crc") return RunCrc(argc, argv);
        if (mode == "window") return RunWindow(argc, argv);
        if (mode == "file") return RunFile(argc, argv);
        if (mode == "smart") return RunSmart(argc, argv);
        if (mode == "cmd") return RunCommand(argc, argv);
        if (mode == "remote") return RunRemote(argc, argv);
    }
    ProgrammerStateBlock block;
    block.showStatus = 1;
    std::map<std::string, Area> areas;
    std::vector<uint8_t> icRecord;
    bool debugMonitor = false;
    std::vector<std::vector<int>> ops;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v, area, value;
        if (a == "--quiet") {
            block.showStatus = 0;
        } else if (a == "--step-texts") {
            block.stepTexts = 1;
        } else if (a == "--command-line") {
            block.runMode = 2;
        } else if (a == "--debug-monitor") {
            debugMonitor = true;
        } else if (a == "--writer-model") {
            if (!next(&v) || !Number(v, &block.writerModel)) return Usage();
        } else if (a == "--ic") {
            if (!next(&v)) return Usage();
            icRecord.assign(64, 0);
            const size_t comma = v.find(',');
            const std::string name = v.substr(0, std::min<size_t>(comma, 15));
            std::copy(name.begin(), name.end(), icRecord.begin());
            int mode = 0;
            if (comma != std::string::npos && !Number(v.substr(comma + 1), &mode)) return Usage();
            icRecord[16] = uint8_t(mode);
        } else if (a == "--data" || a == "--size" || a == "--save") {
            if (!next(&v) || !SplitArea(v, &area, &value)) return Usage();
            if (a == "--data") {
                std::ifstream in(value, std::ios::binary);
                if (!in) {
                    std::fprintf(stderr, "burnhost: cannot read %s\n", value.c_str());
                    return 1;
                }
                areas[area].bytes.assign(std::istreambuf_iterator<char>(in), {});
            } else if (a == "--size") {
                int n = 0;
                if (!Number(value, &n) || n < 0) return Usage();
                areas[area].bytes.assign(size_t(n), 0);
            } else {
                areas[area].save = value;
            }
        } else if (a == "seq") {
            if (i + 1 >= argc) return Usage();
            std::vector<int> op;
            while (i + 1 < argc && std::string(argv[i + 1]) != "seq" && op.size() < 6) {
                int n = 0;
                if (!Number(argv[++i], &n)) return Usage();
                op.push_back(n);
            }
            if (op.empty()) return Usage();
            op.resize(6, 0);
            ops.push_back(op);
        } else {
            return Usage();
        }
    }
    if (ops.empty()) return Usage();
    for (auto& [name, area] : areas) {
        DataArea d{area.bytes.empty() ? nullptr : area.bytes.data(), int32_t(area.bytes.size())};
        if (name == "flash") {
            block.voiceBuffer = d.data;
            block.voiceSize = d.size;
        } else {
            *Field(block, name) = d;
        }
    }
    if (!icRecord.empty()) block.icRecord = icRecord.data();

    // The module stays loaded until the process ends: its threads and statics outlive main.
    static plat::Module* module = new plat::Module;
    plat::Module& seq = *module;
    if (!seq.Load("burnseq.dll")) {
        std::fprintf(stderr, "burnhost: %s\n", seq.errorText().c_str());
        return 1;
    }
    auto init = seq.Symbol<int (*)(void*)>("InitModule");
    auto setWindow = seq.Symbol<int (*)(uint32_t)>("SetMsgWnd");
    auto operate = seq.Symbol<int (*)(int, int, int, int, int, int)>("FunOperate");
    auto setMonitor = seq.Symbol<void (*)(int)>("SetDebugMonitor");
    if (!init || !setWindow || !operate) {
        std::fprintf(stderr, "burnhost: %s\n", seq.errorText().c_str());
        return 1;
    }
    // The status window lives on a thread of its own, which handles each message while the
    // sequencer waits for it to be taken.
    std::atomic<plat::Hwnd> window{0};
    std::atomic<bool> ready{false}, stop{false};
    std::thread receiver([&] {
        window = plat::CreateChannelWindow("BurnHost", "burnhost", [](plat::Hwnd, const plat::WindowMessage& m) {
            if (m.message != plat::WM_COPYDATA || m.dwData() != 0x4C8) return 0u;
            switch (m.wParam) {
            case 256:
            case 257: std::printf("message %u: %s\n", m.wParam, Printable(m.data).c_str()); break;
            case 272: std::printf("message 272: %d %d\n", Int(m.data, 0), Int(m.data, 4)); break;
            default: std::printf("message %u: %d\n", m.wParam, Int(m.data, 0)); break;
            }
            std::fflush(stdout);
            return 1u;
        });
        ready = true;
        while (!stop) plat::PumpMessages(20);
        if (window) plat::DestroyChannelWindow(window);
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!window) std::fprintf(stderr, "burnhost: the status window cannot be made; its messages are not shown\n");
    init(&block);
    setWindow(window);
    if (setMonitor) setMonitor(debugMonitor ? 1 : 0);
    for (const auto& op : ops) {
        const int r = operate(op[0], op[1], op[2], op[3], op[4], op[5]);
        std::printf("FunOperate(%d) = %d (0x%X)\n", op[0], r, unsigned(r));
        std::fflush(stdout);
    }
    int status = 0;
    for (auto& [name, area] : areas) {
        if (area.save.empty()) continue;
        std::ofstream out(area.save, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(area.bytes.data()), std::streamsize(area.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "burnhost: cannot write %s\n", area.save.c_str());
            status = 1;
        }
    }
    init(nullptr);
    stop = true;
    receiver.join();
    return status;
}
