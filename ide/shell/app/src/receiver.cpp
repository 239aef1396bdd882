/*
 * Decodes messages sent to the IDE, each a 32-bit tag with a code in its low half and a kind in
 * its high half plus a block of bytes, and acts on them through ReceiverHost. Requests to create,
 * import or open a project are read from fixed offsets and passed straight on. Messages of build
 * tools instead update the wait flags, the report and the deadline in ToolWaitState, which the
 * waiting build shares. Their texts are cut into output lines and counted for the report, if there
 * is one.
 */
#include "shellapp/receiver.h"

#include "builddriver/toolreport.h"
#include "builddriver/toolrunner.h"
#include "platform/le.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/commands.h"
#include "toolchan/toolchan.h"

namespace shellapp {

std::string FormatBuildErrorText(int index, const char* text) {
    // Numbers start at 1001, so index 5 is shown as 1006. A null text counts as empty.
    return build::FormatBuildErrorText(index + 1001, text ? text : "");
}

namespace {

// An ANSI text of fixed size at an offset of the record (up to its first zero).
std::string AnsiField(std::string_view bytes, size_t offset, size_t size) {
    // A record shorter than expected is no error: a field beyond its end is empty, and one cut off
    // by the end gives the bytes that are there.
    if (offset >= bytes.size()) return {};
    std::string_view f = bytes.substr(offset, size);
    return std::string(f.substr(0, f.find('\0')));
}

// A UTF-16 text of fixed size (in characters) at an offset.
std::string WideField(std::string_view bytes, size_t offset, size_t chars) {
    std::u16string out;
    // Both bytes of a character must be present, so an odd byte at the end is ignored.
    for (size_t i = 0; i < chars && offset + 2 * i + 1 < bytes.size(); ++i) {
        // The low byte comes first. The casts to unsigned char prevent sign extension: the bytes
        // E9 00 must give 0x00E9, not 0xFFE9.
        char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[offset + 2 * i]) |
                                           (static_cast<unsigned char>(bytes[offset + 2 * i + 1]) << 8));
        if (u == 0) break;
        out += u;
    }
    return plat::Utf16ToUtf8(out);
}

uint32_t U32At(std::string_view bytes, size_t offset) {
    // A number that does not fit into the record reads as 0.
    if (offset + 4 > bytes.size()) return 0;
    return plat::GetU32LE(reinterpret_cast<const unsigned char*>(bytes.data() + offset));
}

// A line the receiver shows, counted for the tool run the build waits on (when there is one).
void ShowLine(ReceiverHost& host, build::ToolReport* report, const std::string& line) {
    if (report) report->CountText(line);
    host.AppendOutputText(line);
}

// The text step of a tool message: a progress line replaces the last line; other texts are cut
// at every line feed into lines (no empty ones), an empty text gives one empty line.
void ShowToolText(ReceiverHost& host, std::string text, build::ToolReport* report) {
    // "45%\r" replaces the last line with "45%" and is not counted in the report.
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
        host.ReplaceLastOutputLine(text);
        return;
    }
    bool any = false;
    size_t i = 0;
    // "a\n\nb" gives the lines a and b, while "\n" alone yields no piece and falls through to the
    // single empty line below, which is not counted.
    while (i <= text.size()) {
        size_t e = text.find('\n', i);
        if (e == std::string::npos) e = text.size();
        if (e > i) {
            ShowLine(host, report, text.substr(i, e - i));
            any = true;
        }
        i = e + 1;
    }
    if (!any) host.AppendOutputText("");
}

} // namespace

void ShowToolMessageText(ReceiverHost& host, uint32_t dwData, std::string_view payload, build::ToolReport* report) {
    const uint16_t kind = static_cast<uint16_t>(dwData >> 16);
    if (kind != toolchan::kKindText && kind != toolchan::kKindTextW) return;
    if (payload.empty()) {
        // An empty wide text is shown as the numbered error 1006, an empty narrow one as a blank
        // line.
        if (kind == toolchan::kKindTextW)
            ShowLine(host, report, FormatBuildErrorText(5));
        else
            host.AppendOutputText("");
    } else if (kind == toolchan::kKindText) {
        ShowToolText(host, toolchan::TextOf(payload), report);
    } else {
        ShowToolText(host, plat::Utf16ToUtf8(toolchan::TextWOf(payload)), report);
    }
}

uint32_t DispatchCopyData(ReceiverHost& host, ToolWaitState& state, uint32_t dwData, std::string_view payload) {
    const uint16_t code = static_cast<uint16_t>(dwData & 0xFFFF);
    const uint16_t kind = static_cast<uint16_t>(dwData >> 16);

    if (code == msg::kCodeCreateProject) {
        ProjectRequest r;
        // The fields follow each other without gaps: the path takes 260 bytes from 0x104 to 0x208,
        // the chip 32 bytes to 0x228, the tool chain 4 bytes to 0x22C, and the source list the
        // rest.
        r.projectPath = AnsiField(payload, 0x104, 260);
        r.chip = AnsiField(payload, 0x208, 32);
        r.toolChain = static_cast<int32_t>(U32At(payload, 0x228));
        r.sources = payload.size() > 0x22C ? AnsiField(payload, 0x22C, payload.size() - 0x22C) : std::string();
        return host.CreateProject(r);
    }
    if (code == msg::kCodeIde && kind == msg::kKindHandOver) {
        return host.OpenProject(AnsiField(payload, 0, payload.size()));
    }
    if (code == msg::kCodeIde && kind == msg::kKindRamMonitor) {
        host.RefreshRamMonitor();
        return 1;
    }
    if (code == msg::kCodeConfig) {
        // Other kinds are acknowledged with 1 but start nothing.
        if (kind != msg::kKindConfigCreate && kind != msg::kKindConfigImport) return 1;
        ProjectRequest r;
        // Sizes are in characters of two bytes here: 260 of them take 0x208 bytes, so the path
        // ends at 0x410, where the chip starts. The source list fills the rest from 0xA68, its
        // byte count halved.
        r.projectPath = WideField(payload, 0x208, 260);
        r.chip = WideField(payload, 0x410, 30);
        r.secondText = WideField(payload, 0x44C, 260);
        r.sourceFolder = WideField(payload, 0x654, 260);
        r.outputFolder = WideField(payload, 0x85C, 260);
        r.toolChain = static_cast<int32_t>(U32At(payload, 0xA64));
        r.sources = payload.size() > 0xA68 ? WideField(payload, 0xA68, (payload.size() - 0xA68) / 2) : std::string();
        r.codeConfig = true;
        if (kind == msg::kKindConfigCreate) {
            // Only an import uses the source folder. The result of the creation is not passed
            // back; the sender gets 1 in both cases.
            r.sourceFolder.clear();
            host.CreateProject(r);
        } else {
            host.ImportCodeConfigResults(r);
        }
        return 1;
    }
    if (code == msg::kCodeConsole) {
        host.ConsoleRequest(kind, payload);
        return 1;
    }

    // A tool message.
    uint16_t status = 0;
    // Text messages carry no status. For other kinds, a missing or unreadable value counts as 0,
    // the same as success.
    if (kind != toolchan::kKindText && payload.size() >= 2) status = toolchan::ValueOf(payload).value_or(0);
    // With no build waiting and no search running, tool messages are dropped before they can touch
    // flags, output or deadline.
    if (!state.Waiting() && !host.IsSearching()) return 0;

    // The tool run the build waits on gets its end status and the counts of the lines shown.
    if (state.report && kind == toolchan::kKindEnd) state.report->TakeEndStatus(status);
    auto setupFailed = [&] { ShowLine(host, state.report, FormatBuildErrorText(6)); };

    bool handled = false;
    if (code == toolchan::kCodeScriptRunner) {
        if (kind == toolchan::kKindStart) {
            state.m_bBuildReady = 0;
            handled = true;
        } else if (kind == toolchan::kKindEnd) {
            // The build is ready only when a target is connected and the script ended with status
            // 0. The wait flag is cleared whatever the status, so a failed script does not hold up
            // the build.
            state.m_bBuildReady = host.TargetConnected() && status == 0 ? 1 : 0;
            state.m_bWaitBuildScript = 0;
            if (status == 2) setupFailed();
            handled = true;
        }
    }
    if (!handled && state.m_bWaitAssembler && code == toolchan::kCodeAssembler) {
        if (kind == toolchan::kKindEnd) {
            state.m_bWaitAssembler = 0;
            if (status == 2) setupFailed();
            handled = true;
        }
    } else if (!handled && code == toolchan::kCodeCCompiler && kind == toolchan::kKindEnd) {
        // An end from a compiler nobody waits for is still taken as handled, but changes no flag
        // and shows no error.
        if (state.m_bWaitCompiler) {
            state.m_bWaitCompiler = 0;
            if (status == 2) setupFailed();
        }
        handled = true;
    }
    if (!handled) ShowToolMessageText(host, dwData, payload, state.report);
    // Each tool message that gets this far moves the deadline on, so it measures silence since the
    // last message and not the length of the whole run.
    state.m_dwToolDeadline = host.TickCount() + msg::kToolSilenceMs;
    return 0;
}

} // namespace shellapp
