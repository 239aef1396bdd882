#include "shelllib/consolelink.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "debugger/breakmodel.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace shell::console {

namespace {

constexpr uint32_t kPaneAll = 0x1FFF;
constexpr uint16_t kStatusRegister = 0x0A, kAccumulator = 0x05;
constexpr const char* kExceedText = "Exceed max enable count (3).";

int EnabledCount(const debugger::CBreakpoint& list) {
    return static_cast<int>(std::count_if(list.m_list.begin(), list.m_list.end(),
                                          [](const auto& b) { return b->m_bEnable != 0; }));
}

debugger::CSymbolicBreak* BreakAt(debugger::CBreakpoint& list, int number) {
    auto it = list.m_list.begin();
    std::advance(it, number - 1);
    return it->get();
}

// The 41-character instruction field of a trace line: a blank, the mnemonic from column 1 and
// the operands from column 21.
std::string InstructionField(const std::string& mnemonic, const std::string& operand) {
    std::string field(41, ' ');
    field.replace(1, std::min<size_t>(mnemonic.size(), 40), mnemonic.substr(0, 40));
    if (operand.size() <= 20) field.replace(21, operand.size(), operand);
    else field = field.substr(0, 21) + operand;
    return field;
}

// The line of a number above the breakpoint count; the console's texts end their lines in CR LF.
std::string OnlyText(int number, int count) {
    return plat::FormatMessageText("%1!d! : Only %2!d! breakpoint(s)!", {number, count}) + "\r\n";
}

} // namespace

bool ConsoleHost::CanEnableBreak(const debugger::CBreakpoint& list) { return EnabledCount(list) < EnableLimit(); }

void ConsoleLink::AnswerText(uint16_t code, const std::string& text) { host_.Answer(code, EncodeText(text)); }

void ConsoleLink::AnswerResult(int code) { AnswerText(kAnsError, GetConsoleResultText(code)); }

bool ConsoleLink::ReadyTest() {
    if (!host_.BuildScriptRunning() && host_.BuildReady() && host_.Connected() && !host_.TargetRunning() &&
        !host_.AutoStep())
        return true;
    AnswerResult(kResultBadStatus);
    return false;
}

bool ConsoleLink::ReducedTest() {
    if (!host_.BuildScriptRunning() && host_.BuildReady() && host_.Connected()) return true;
    AnswerResult(kResultNotEmulating);
    return false;
}

void ConsoleLink::OnConsoleRequest(uint16_t highWord, std::string_view data) {
    const std::optional<uint16_t> request = RequestOfHighWord(highWord);
    if (!request || !host_.ConsolePresent()) return;
    switch (*request) {
    case kReqBreakClear:
    case kReqBreakEnable:
    case kReqBreakDisable: OnBreakNumbers(*request, data); return;
    case kReqBreakList: {
        std::string text;
        if (debugger::CBreakpoint* list = host_.Breakpoints())
            for (const auto& b : list->m_list) text += b->Format() + "\r\n";
        host_.Answer(kAnsBreakList, text.empty() ? std::string() : EncodeText(text));
        return;
    }
    case kReqBreakAdd: OnBreakAdd(data); return;
    case kReqDumpRom: OnDumpRom(data); return;
    case kReqWriteRam: OnWriteRam(data); return;
    case kReqGo: OnGo(data); return;
    case kReqJump: OnJump(data); return;
    case kReqReset: OnReset(false); return;
    case kReqPowerOnReset: OnReset(true); return;
    case kReqStepInto:
    case kReqStepOut:
    case kReqStepOver: OnStep(*request); return;
    case kReqTraceLong: OnTrace(true, data); return;
    case kReqTrace: OnTrace(false, data); return;
    case kReqDumpRam: OnDumpRam(data); return;
    case kReqWaitRun: OnWaitRun(); return;
    default: return;  // Q and the unused numbers: the console needs no answer
    }
}

void ConsoleLink::OnRunEnded() {
    if (!m_bConsoleRun) return;
    m_bConsoleRun = false;
    if (host_.ConsolePresent()) host_.Answer(kAnsRunEnded, {});
}

// ---------------------------------------------------------------- breakpoints

void ConsoleLink::OnBreakNumbers(uint16_t request, std::string_view data) {
    debugger::CBreakpoint empty;
    debugger::CBreakpoint* list = host_.Breakpoints();
    if (!list) list = &empty;
    const bool all = !data.empty() && data[0] == '*';
    std::string text;
    if (request == kReqBreakEnable) {
        auto enable = [&](debugger::CSymbolicBreak* b) {
            if (b->m_bEnable) return true;
            if (!host_.CanEnableBreak(*list)) {
                text = kExceedText;
                return false;
            }
            b->m_bEnable = 1;
            return true;
        };
        if (all) {
            for (auto& b : list->m_list)
                if (!enable(b.get())) break;
        } else {
            for (char c : data) {
                const int n = static_cast<unsigned char>(c);
                const int size = static_cast<int>(list->m_list.size());
                if (n == 0) text += "0 : Invalid index!\r\n";
                else if (n > size) text += OnlyText(n, size);
                else if (!enable(BreakAt(*list, n))) break;
            }
        }
    } else if (all) {
        if (request == kReqBreakClear) list->DeleteAll();
        else
            for (auto& b : list->m_list) b->m_bEnable = 0;
    } else {
        std::vector<int> numbers;
        for (char c : data) numbers.push_back(static_cast<unsigned char>(c));
        std::sort(numbers.begin(), numbers.end(), std::greater<int>());
        for (int n : numbers) {
            const int size = static_cast<int>(list->m_list.size());
            if (n == 0) {
                text += "0 : Invalid index!\r\n";
            } else if (n > size) {
                text += OnlyText(n, size);
            } else if (request == kReqBreakClear) {
                auto it = list->m_list.begin();
                std::advance(it, n - 1);
                list->m_list.erase(it);
            } else {
                BreakAt(*list, n)->m_bEnable = 0;
            }
        }
    }
    if (text.empty()) host_.Answer(kAnsDone, {});
    else AnswerText(kAnsError, text);
    host_.RearmBreakpoints();
}

void ConsoleLink::OnBreakAdd(std::string_view data) {
    debugger::CBreakpoint* list = host_.Breakpoints();
    const std::string fields = DecodeBreakSpec(data);
    const bool room = list && host_.CanEnableBreak(*list);
    const std::string wrapped = plat::StrPrintf(room ? "+ {%s}" : "- {%s}", fields.c_str());
    debugger::CSymbolicBreak b;
    b.m_location.m_sContextFile = host_.ActiveSourceFile();
    if (!list || !b.ParseText(wrapped)) {
        AnswerText(kAnsError, "Syntax error!");
        return;
    }
    list->Append(b);
    host_.RearmBreakpoints();
    host_.Answer(kAnsDone, {});
}

// ---------------------------------------------------------------- memory

void ConsoleLink::OnDumpRom(std::string_view data) {
    const std::optional<DumpRequest> r = DecodeDumpRequest(data);
    if (!r || !ReadyTest()) return;
    int64_t address = r->address;
    if (address == -1) {
        uint16_t pc = 0;
        if (!host_.ReadProgramCounter(pc)) {
            AnswerResult(kResultNoPc);
            return;
        }
        address = pc;
    } else {
        address += int64_t(r->pageOrBank) * 8192;
    }
    const int64_t span = int64_t(host_.RomEnd()) - int64_t(host_.RomStart());
    if (address < 0 || r->count < 0 || r->count > kMaxRomDumpWords || address + r->count - 1 > span) {
        AnswerText(kAnsError, "ROM address exceeded.");
        return;
    }
    std::vector<uint16_t> words;
    for (int32_t i = 0; i < r->count; ++i) words.push_back(host_.RomWord(static_cast<uint32_t>(address + i)));
    host_.Answer(kAnsRomDump, EncodeRomDump(static_cast<uint16_t>(address), words));
}

void ConsoleLink::OnWriteRam(std::string_view data) {
    const std::optional<RamWriteRequest> r = DecodeRamWrite(data);
    if (!r || !ReadyTest()) return;
    const bool countOk = r->count >= 0 && r->count <= static_cast<int32_t>(kRamWriteDataSize);
    uint16_t start = 0;
    if (r->symbol.empty()) {
        if (!countOk || !host_.RamRangeValid(r->bank, r->address, r->count)) {
            AnswerText(kAnsError, "RAM address exceeded.");
            return;
        }
        start = static_cast<uint16_t>(r->bank * 256 + r->address);
    } else {
        if (const int code = ResolveConsoleSymbol(r->symbol, start)) {
            AnswerResult(code);
            return;
        }
        if (!countOk) {
            AnswerText(kAnsError, "RAM address exceeded.");
            return;
        }
    }
    for (int32_t i = 0; i < r->count; ++i) host_.WriteRam(static_cast<uint16_t>(start + i), r->data[size_t(i)]);
    host_.PostPaneRefresh(kPaneAll, 0);
    host_.Answer(kAnsDone, {});
}

void ConsoleLink::OnDumpRam(std::string_view data) {
    const std::optional<DumpRequest> r = DecodeDumpRequest(data);
    if (!r || !ReadyTest()) return;
    if (r->count < 0 || r->count > 0x10000 || !host_.RamRangeValid(r->pageOrBank, r->address, r->count)) {
        AnswerText(kAnsError, "RAM address exceeded.");
        return;
    }
    std::string bytes;
    const uint16_t start = static_cast<uint16_t>(r->pageOrBank * 256 + r->address);
    for (int32_t i = 0; i < r->count; ++i) bytes += static_cast<char>(host_.ReadRam(static_cast<uint16_t>(start + i)));
    host_.Answer(kAnsRamDump, bytes);
}

int ConsoleLink::ResolveConsoleSymbol(const std::string& symbol, uint16_t& address) {
    if (symbol.empty()) return kResultOk;
    const size_t bang = symbol.find("!.");
    const bool variable = bang != std::string::npos || symbol[0] == '.';
    if (!host_.Connected()) return variable ? kResultNoSymbol : kResultNoRegister;
    if (host_.TargetRunning()) return kResultBadStatus;
    if (!variable) {
        const std::optional<uint16_t> reg = host_.RegisterAddress(symbol);
        if (!reg) return kResultNoRegister;
        address = *reg;
        return kResultOk;
    }
    uint16_t pc = 0;
    if (!host_.ReadProgramCounter(pc)) return kResultNoPc;
    std::vector<std::string> files;
    std::string name;
    if (bang != std::string::npos) {
        files.push_back(host_.FullPath(symbol.substr(0, bang)));
        name = symbol.substr(bang + 2);
    } else {
        name = symbol.substr(1);
        const std::string stopped = host_.StoppedSourceFile();
        if (!stopped.empty()) files.push_back(stopped);
        for (const std::string& f : host_.DebugSourceFiles()) files.push_back(f);
    }
    if (name.empty()) return kResultNoSymbol;
    for (const std::string& f : files) {
        if (const std::optional<uint16_t> a = host_.FindVariable(f, name, pc)) {
            address = *a;
            return kResultOk;
        }
    }
    return kResultNoSymbol;
}

// ---------------------------------------------------------------- run control

void ConsoleLink::OnGo(std::string_view data) {
    const std::optional<int32_t> stop = DecodeInt32(data);
    if (!stop || !ReadyTest()) return;
    if (host_.SourcesChanged()) {
        AnswerResult(kResultSourcesChanged);
        return;
    }
    if (*stop == -1) {
        host_.Answer(kAnsRunning, {});
        m_bConsoleRun = true;
        host_.StartRun();
        return;
    }
    const uint16_t address = static_cast<uint16_t>(*stop);
    if (!host_.AddressHasLine(address)) {
        AnswerResult(kResultNoDebugInfo);
        return;
    }
    host_.Answer(kAnsRunning, {});
    m_bConsoleRun = true;
    host_.RunToAddress(address);
}

void ConsoleLink::OnJump(std::string_view data) {
    const std::optional<int32_t> target = DecodeInt32(data);
    if (!target) return;
    if (host_.SourcesChanged()) {
        AnswerResult(kResultSourcesChanged);
        return;
    }
    const uint16_t address = static_cast<uint16_t>(*target);
    if (!host_.AddressHasLine(address)) {
        AnswerResult(kResultNoDebugInfo);
        return;
    }
    host_.JumpToAddress(address);
    host_.PostPaneRefresh(kPaneAll, 0);
    host_.Answer(kAnsDone, {});
}

void ConsoleLink::OnReset(bool powerOn) {
    if (!ReducedTest()) return;
    const bool ok = powerOn ? host_.PowerOnResetTarget() : host_.ResetTarget();
    host_.PostPaneRefresh(kPaneAll, 0);
    if (ok) host_.Answer(kAnsDone, {});
    else AnswerText(kAnsError, powerOn ? "Power-on Reset has fails!" : "Reset has failed!");
}

void ConsoleLink::OnStep(uint16_t request) {
    if (!ReadyTest()) return;
    int code = 0;
    if (request == kReqStepOut) {
        if (host_.StackDepth() <= 0) {
            AnswerResult(kResultBadStatus);
            return;
        }
        code = host_.StepOut();
    } else {
        code = request == kReqStepInto ? host_.StepInto() : host_.StepOver();
    }
    if (code != kResultOk) {
        AnswerResult(code);
        return;
    }
    host_.PostPaneRefresh(kPaneAll, 0);
    StepResult r;
    host_.ReadProgramCounter(r.pc);
    r.status = host_.ReadRam(kStatusRegister);
    r.accumulator = host_.ReadRam(kAccumulator);
    host_.Answer(kAnsStepResult, EncodeStepResult(r));
}

void ConsoleLink::OnWaitRun() {
    // This request answers the end of the run itself, so a run that Go started ends here.
    m_bConsoleRun = false;
    host_.PollStatusOnce();
    if (host_.TargetRunning()) {
        host_.Answer(kAnsRunning, {});
        host_.PumpUntilStopped();
    }
    if (host_.ConsolePresent()) host_.Answer(kAnsRunEnded, {});
    host_.RefreshRamViews();
    host_.PostPaneRefresh(kPaneAll, 1);
}

// ---------------------------------------------------------------- trace

void ConsoleLink::OnTrace(bool longForm, std::string_view data) {
    const std::optional<uint16_t> count = DecodeCount16(data);
    if (!count) return;
    std::string text;
    if (const int code = FormatTraceListing(longForm, *count, text)) {
        AnswerResult(code);
        return;
    }
    host_.Answer(kAnsTraceList, text.empty() ? std::string() : EncodeText(text));
}

int ConsoleLink::FormatTraceListing(bool longForm, int count, std::string& text) {
    text.clear();
    if (!host_.BuildReady() || !host_.Connected() || host_.TargetRunning()) return kResultBadStatus;
    const ConsoleHost::TracePointers tp = host_.ReadTracePointers();
    const int64_t size = tp.wrapped ? (int64_t(tp.depth) + 1) * 2048 : int64_t(tp.pointer);
    if (size <= 0) return kResultOk;
    std::map<std::string, std::optional<std::vector<std::string>>> sources;
    std::set<std::string> missingReported;
    for (int64_t i = -count; i <= count; ++i) {
        const int64_t recorded = size - tp.count + i;
        if (recorded < 0 || recorded >= size) continue;
        const int64_t index = ((int64_t(tp.pointer) - tp.count + i) % size + size) % size;
        const std::array<uint8_t, 5> rec = host_.ReadTraceRecord(static_cast<uint32_t>(index));
        const uint16_t address = static_cast<uint16_t>(rec[0] | rec[1] << 8);
        std::string line = plat::StrPrintf("%+06ld:", static_cast<long>(i));
        line += plat::StrPrintf(" %04X", unsigned(address));
        line += plat::StrPrintf(" %04X", unsigned(host_.ProgramWord(address)));
        std::string mnemonic, operand;
        host_.Instruction(address, mnemonic, operand);
        line += InstructionField(mnemonic, operand);
        if (longForm) {
            line += plat::StrPrintf(" %02X", unsigned(rec[2]));
            for (int bit = 4; bit <= 7; ++bit) line += plat::StrPrintf(" %d", (rec[4] >> bit) & 1);
        }
        std::string path;
        uint32_t sourceLine = 0;
        if (host_.AddressLine(address, path, sourceLine)) {
            const std::string name = plat::FileNameOf(path);
            std::string place = plat::StrPrintf(" %s(%d)", name.c_str(), int(sourceLine));
            if (place.size() < 30) place.resize(30, ' ');
            line += place;
            if (longForm) {
                auto it = sources.find(path);
                if (it == sources.end()) {
                    std::vector<std::string> lines;
                    if (host_.ReadSourceLines(path, lines)) {
                        it = sources.emplace(path, std::move(lines)).first;
                    } else {
                        host_.Message(plat::FormatMessageText("'%1!s!' open error.", {path}));
                        it = sources.emplace(path, std::nullopt).first;
                    }
                }
                std::string source;
                if (it->second) {
                    if (sourceLine >= 1 && sourceLine <= it->second->size()) {
                        source = (*it->second)[sourceLine - 1];
                        while (!source.empty() && (source.back() == '\n' || source.back() == '\r')) source.pop_back();
                        if (source.size() > 255) source.resize(255);
                    } else if (missingReported.insert(path).second) {
                        host_.Message(plat::FormatMessageText("Cannot find line %1!d! in file '%2!s!'",
                                                              {int(sourceLine), path}));
                    }
                }
                line += " " + source;
            }
        }
        text += line + "\r\n";
    }
    return kResultOk;
}

} // namespace shell::console
