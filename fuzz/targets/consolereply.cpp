// The debug console's reading of the IDE's replies on the console channel: any reply code and
// data after each kind of request, shown (dumps, lists, texts, registers) or acted on (run state,
// project path, close).
#include <cstdlib>
#include <string>

#include "dbgconsole/console.h"
#include "support.h"

namespace {

class StandIn : public dbgconsole::ConsoleHost {
public:
    dbgconsole::Console* console = nullptr;
    uint16_t code = 0;
    std::string reply;
    uint64_t now = 0;

    plat::Hwnd FindIde() override { return 1; }
    bool WindowAlive(plat::Hwnd) override { return false; }
    bool Send(plat::Hwnd, uint32_t, std::string_view) override {
        console->OnReply(code, reply);
        return true;
    }
    void WaitChannel(int) override {}
    void ProcessOneMessage() override {}
    void ProcessMessages(int) override {}
    void CloseWindow() override {}
    int Message(const std::string&, const std::string&, uint32_t) override { return 7; }
    void AppendText(const std::string&) override {}
    void SetModeText(const std::string&) override {}
    void SetTitle(const std::string&) override {}
    bool ChangeDirectory(const std::string&) override { return true; }
    uint64_t NowMs() override { return now += 1000; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First byte: the command (modulo 8); second and third: the reply code; then its data.
    if (size < 3) return 0;
    fuzz::QuietOutput();
    static const char* const kLines[] = {"DB", "DR 1.40,20", "BP -L", "TR 3", "S", "GO", "WES", "R"};
    StandIn host;
    dbgconsole::Console console(host);
    host.console = &console;
    host.code = static_cast<uint16_t>(data[1] | (data[2] << 8));
    host.reply = std::string(fuzz::Bytes(data + 3, size - 3));
    console.Start(1, fuzz::ScratchDir() + "/demo");
    console.EnterLine(kLines[data[0] % 8]);
    if (console.flags() & dbgconsole::AwaitingReply) std::abort();
    // The same reply once more, outside any request.
    console.OnReply(host.code, host.reply);
    return 0;
}
