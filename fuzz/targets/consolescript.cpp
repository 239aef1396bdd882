// A debug console script run by LF, and the same lines typed one by one, against a stand-in IDE
// that answers each request with the next reply of the input: the console's reader of script
// lines, its tokenizer and every command's forms, the result file and the history.
#include <cstdlib>
#include <string>

#include "dbgconsole/console.h"
#include "consolechan/consolechannel.h"
#include "support.h"

namespace {

class StandIn : public dbgconsole::ConsoleHost {
public:
    dbgconsole::Console* console = nullptr;
    std::string_view replies;
    uint64_t now = 0;

    plat::Hwnd FindIde() override { return 1; }
    bool WindowAlive(plat::Hwnd) override { return true; }
    bool Send(plat::Hwnd, uint32_t dwData, std::string_view) override {
        if ((dwData >> 16) == 0x100) return true;
        // Each reply: a code selector byte, a length byte and its data.
        static const uint16_t kCodes[] = {0x0001, 0x0104, 0x0106, 0x0110, 0x0111, 0x0112, 0x0113, 0x0114, 0x0115, 0x8000};
        if (replies.size() < 2) return true;
        const uint16_t code = kCodes[uint8_t(replies[0]) % std::size(kCodes)];
        const size_t n = std::min<size_t>(uint8_t(replies[1]), replies.size() - 2);
        const std::string data(replies.substr(2, n));
        replies.remove_prefix(2 + n);
        // A project path from the stand-in stays inside the scratch folder.
        if (code == 0x0112) return true;
        console->OnReply(code, data);
        return true;
    }
    void WaitChannel(int) override {}
    void ProcessOneMessage() override {}
    void ProcessMessages(int) override {
        // The stop the wait is for.
        console->OnReply(0x8000, {});
    }
    void CloseWindow() override {}
    int Message(const std::string&, const std::string&, uint32_t) override { return 7; }
    void AppendText(const std::string& text) override {
        if (text.size() > (1u << 24)) std::abort();
    }
    void SetModeText(const std::string&) override {}
    void SetTitle(const std::string&) override {}
    bool ChangeDirectory(const std::string&) override { return true; }
    uint64_t NowMs() override { return now += 1000; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietOutput();
    const std::string_view input = fuzz::Bytes(data, size);
    const std::string_view script = fuzz::Part(input, 0);
    const std::string script_path = fuzz::WriteScratch("fuzz.cmd", script);
    StandIn host;
    dbgconsole::Console console(host);
    host.console = &console;
    host.replies = fuzz::Part(input, 1);
    console.Start(1, fuzz::ScratchDir() + "/demo");
    console.EnterLine("LF -V " + script_path);
    for (size_t at = 0; at < script.size() && at < 4096;) {
        size_t end = script.find('\n', at);
        if (end == std::string_view::npos) end = script.size();
        console.EnterLine(script.substr(at, end - at));
        if (console.flags() & dbgconsole::AwaitingReply) std::abort();
        at = end + 1;
    }
    if (console.History().size() > 20) std::abort();
    if (console.flags() & dbgconsole::LoadFileMode) std::abort();
    return 0;
}
