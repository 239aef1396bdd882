/*
 * Runs the self-test as one sequence: Bind loads iceport and fills the function pointers, Run
 * connects and walks through the space tests, LoadFirmware and BoardTest, and the results go out
 * through the Host. The pointers can be called only after Bind has succeeded, and the FPGA
 * registers are reached between beginConfig_ and endConfig_. Run, LoadFirmware and BoardTest share
 * the connection and, for Run and BoardTest, the error and warning counts. Texts are written in
 * English at the place of use and looked up in one table when shown, so the English wording is
 * also the key.
 */
#include "icecheck32/diagnosis.h"

#include <cstdarg>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "chipinfo/chipinfo.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "records/cfgcodec.h"

namespace icecheck32 {

namespace {

// The FPGA's configuration registers, in the data space in configuration mode.
constexpr int32_t kFpgaId = 0x1F80, kFpgaData = 0x1F81, kFpgaControl = 0x1F82, kFpgaStatus = 0x1F83;
// Limits each of the two status waits separately, so both together can take about two seconds.
constexpr int kInitTimeoutMs = 1000;

// The texts in Simplified Chinese, by their English form; a Chinese (PRC) locale reads these, any
// other the English.
struct Translation {
    // Compared as a whole, spaces and line breaks included. A wording changed at its place of use
    // but not here is shown in English.
    const char* english;
    const char* simplified;
};
// An entry that TextPrintf uses needs the same conversions in the same order in both languages,
// since the translation becomes the format for the same arguments.
constexpr Translation kSimplified[] = {
    {"Pass", "通过"},
    {"Error", "错误"},
    {"Error %d", "错误 %d"},
    {"Program memory lowbyte error!", "程序存储器低字节错误！"},
    {"Program memory highbyte error!", "程序存储器高字节错误！"},
    {"Flash ROM erase time out", "Flash ROM 擦除超时"},
    {"1st trace buffer error", "第 1 个跟踪缓冲区错误"},
    {"2nd trace buffer error", "第 2 个跟踪缓冲区错误"},
    {"3rd trace buffer error", "第 3 个跟踪缓冲区错误"},
    {"4th trace buffer error", "第 4 个跟踪缓冲区错误"},
    {"5th trace buffer error", "第 5 个跟踪缓冲区错误"},
    {"Core control error", "内核控制错误"},
    {"Program counter high byte error", "程序计数器高字节错误"},
    {"Stack pointer error", "堆栈指针错误"},
    {"External data register error", "外部数据寄存器错误"},
    {"Execution instruction error", "执行指令错误"},
    {"Stack register error", "堆栈寄存器错误"},
    {"Break control register error", "断点控制寄存器错误"},
    {"Break set register error", "断点设置寄存器错误"},
    {"Trace mode register error", "跟踪模式寄存器错误"},
    {"Trace trigger  error", "跟踪触发错误"},
    {"Trace qualify type error", "跟踪条件类型错误"},
    {"Trace qualify set flag register error", "跟踪条件设置标志寄存器错误"},
    {"Trace loop register error", "跟踪循环寄存器错误"},
    {"Trace data depth error", "跟踪数据深度错误"},
    {"Trace counter error", "跟踪计数器错误"},
    {"Trace trigger and qualify register error", "跟踪触发与条件寄存器错误"},
    {"Break trigger register error", "断点触发寄存器错误"},
    {"QX-ICE Diagnosis", "QX-ICE 诊断"},
    {"QX-ICE Diagnosis - Connect to USB", "QX-ICE 诊断 - 连接到 USB"},
    {"QX-ICE Diagnosis - Connect to LPT%d", "QX-ICE 诊断 - 连接到 LPT%d"},
    {"Download firmware success!", "下载固件成功！"},
    {"Firmware file open error does not exist!", "固件文件打开错误或不存在！"},
    {"Not enough memory", "内存不足"},
    {"ICE not ready or ID incorrect!\r\nRESET the ICE and try again!", "ICE 未就绪或 ID 不正确！\r\n请复位 ICE 后重试！"},
    {"Init time out - Phase 1!", "初始化超时 - 阶段 1！"},
    {"Init time out - Phase 2!", "初始化超时 - 阶段 2！"},
    {"Fail to download firmware!", "下载固件失败！"},
    {"Firmware file format error!", "固件文件格式错误！"},
    {"Cannot load library '%s", "无法载入库 '%s"},
    {"Fail to get process address", "获取函数地址失败"},
    {"Testing the QX-ICE on USB\r\n\r\n", "正在测试 USB 上的 QX-ICE\r\n\r\n"},
    {"Testing the QX-ICE on LPT%d:\r\n\r\n", "正在测试 LPT%d 上的 QX-ICE：\r\n\r\n"},
    {"Core EV detected: ID %02X, ver. %02X\r\n", "检测到内核 EV：ID %02X，版本 %02X\r\n"},
    {"Core EV not detected\r\n", "未检测到内核 EV\r\n"},
    {"Trace EV detected: ID %02X, ver. %02X\r\n", "检测到跟踪 EV：ID %02X，版本 %02X\r\n"},
    {"Trace EV not detected\r\n", "未检测到跟踪 EV\r\n"},
    {"Testing uC resource option space...", "正在测试 uC 资源选项空间..."},
    {"Testing code space...", "正在测试程序空间..."},
    {"Testing trace space...", "正在测试跟踪空间..."},
    {"Testing data space...", "正在测试数据空间..."},
    {"Testing system space...", "正在测试系统空间..."},
    {"Total Waring: %d\r\n", "警告总数：%d\r\n"},
    {"Total Error: %d\r\n", "错误总数：%d\r\n"},
    {"Decode cfg fail!", "解码 cfg 失败！"},
    {"Warning : '%s' not found,\r\nor EV ID error!\r\n\r\n", "警告：找不到 '%s'，\r\n或 EV ID 错误！\r\n\r\n"},
    {"Testing IO EV %d...\r\n", "正在测试 IO EV %d...\r\n"},
    {"Unable to execute '%s' (%d)\r\n", "无法执行 '%s' (%d)\r\n"},
    {"Unable to execute '%s' in '%s'\r\n", "无法执行 '%s'（在 '%s' 中）\r\n"},
    {"Options", "选项"},
    {"uC &resource option space", "uC 资源选项空间(&R)"},
    {"&Code space", "程序空间(&C)"},
    {"&Trace space", "跟踪空间(&T)"},
    {"&Data space", "数据空间(&D)"},
    {"&System space", "系统空间(&S)"},
    {"IO EV &0", "IO EV &0"},
    {"IO EV &1", "IO EV &1"},
    {"IO EV &2", "IO EV &2"},
    {"Others", "其他"},
    {"Test &All", "全部测试(&A)"},
    {"&Test", "测试(&T)"},
    {"&Close", "关闭(&C)"},
    {"&Port", "端口(&P)"},
    {"&About icecheck32...", "关于 icecheck32(&A)..."},
    {"About icecheck32", "关于 icecheck32"},
    {"Varnel ICE Diagnostic Utility Version 6.1", "Varnel ICE 诊断工具 版本 6.1"},
    {"Remove all target boards from the QX-ICE before running diagnostics, then\npress 'RESET' first          ",
     "运行诊断前请先从 QX-ICE 上拔下所有目标板，\n然后按下 'RESET'          "},
    {"Diagnosis Warning", "诊断警告"},
};

// This and the next four tables are indexed by the test's result, so the order is fixed by
// iceport's codes, and 0 is the pass.
const char* const kResourceTexts[] = {"Pass", "Error"};
const char* const kCodeTexts[] = {"Pass", "Program memory lowbyte error!", "Program memory highbyte error!",
                                  "Flash ROM erase time out"};
const char* const kTraceTexts[] = {"Pass", "1st trace buffer error", "2nd trace buffer error", "3rd trace buffer error",
                                   "4th trace buffer error", "5th trace buffer error"};
const char* const kDataTexts[] = {"Pass", "Error"};
// Covers results 0 to 17; a result of 4, for example, reads "External data register error".
const char* const kSystemTexts[] = {"Pass",
                                    "Core control error",
                                    "Program counter high byte error",
                                    "Stack pointer error",
                                    "External data register error",
                                    "Execution instruction error",
                                    "Stack register error",
                                    "Break control register error",
                                    "Break set register error",
                                    "Trace mode register error",
                                    "Trace trigger  error",
                                    "Trace qualify type error",
                                    "Trace qualify set flag register error",
                                    "Trace loop register error",
                                    "Trace data depth error",
                                    "Trace counter error",
                                    "Trace trigger and qualify register error",
                                    "Break trigger register error"};

// A result beyond its table's end is shown as its number: the emulator said something the table
// does not name.
template <size_t N>
std::string ResultText(const char* const (&table)[N], int32_t result) {
    // N comes from the table itself, so a longer table needs no change here. With the two entries
    // of kDataTexts, 1 gives "Error" while 2 or -1 gives "Error 2" or "Error -1".
    if (result >= 0 && size_t(result) < N) return Text(table[result]);
    return TextPrintf("Error %d", int(result));
}

// Takes capitals only; ReadFirmwareHex raises its line to upper case before any digit is read.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two hexadecimal digits at `at`, or -1.
int HexByte(std::string_view s, size_t at) {
    // The length is checked first, so a short line yields -1 instead of a read past its end.
    if (at + 2 > s.size()) return -1;
    const int hi = HexDigit(s[at]), lo = HexDigit(s[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// The file along the folders of an environment variable, else the one in the program's folder.
std::string Along(const char* variable, const std::string& name) {
    // The first folder that holds the file wins, and the match ignores case. When no folder has
    // it, the result is still a path in the program's folder, so the caller learns of the missing
    // file when reading it fails.
    if (const char* list = std::getenv(variable))
        for (const std::string& dir : plat::SplitPathList(list))
            if (auto found = plat::FindNoCase(dir, name)) return *found;
    const std::string own = plat::SelfExeDir();
    if (auto found = plat::FindNoCase(own, name)) return *found;
    return own + "/" + name;
}

} // namespace

// Finds each option by its text, wherever it stands. "/PORT=2 /MCU=ABC" gives port 2 and chip
// "ABC"; because the chip takes the rest of the line, /MCU= belongs last.
CommandLine ParseCommandLine(const std::string& line) {
    CommandLine c;
    if (size_t at = line.find("/PORT="); at != std::string::npos) {
        int v = 0;
        // 6 is the length of "/PORT=". When no number follows, the port keeps its default of 0.
        if (std::sscanf(line.c_str() + at + 6, "%d ", &v) == 1) c.port = v;
    }
    if (size_t at = line.find("/MCU="); at != std::string::npos) c.chip = line.substr(at + 5, 31);
    return c;
}

// Searches the table from the start on each call; a text without an entry comes back in English.
std::string Text(std::string_view english) {
    if (plat::GetUiLanguage() == plat::kLangSimplifiedChinese)
        for (const Translation& t : kSimplified)
            if (english == t.english) return t.simplified;
    return std::string(english);
}

// The compiler checks the arguments against the English literal only, not against the translation
// that may replace it as the format.
std::string TextPrintf(const char* english, ...) {
    const std::string format = Text(english);
    va_list args;
    va_start(args, english);
    std::string text = plat::VStrPrintf(format.c_str(), args);
    va_end(args);
    return text;
}

// Ports count from 0 and printer ports from 1, so port 0 is shown as LPT1.
std::string Title(int port) {
    return port == 2 ? Text("QX-ICE Diagnosis - Connect to USB") : TextPrintf("QX-ICE Diagnosis - Connect to LPT%d", port + 1);
}

// kFirmwareNone falls to the default and gives an empty text, which leaves just an empty line in
// Run's report.
std::string FirmwareText(int code) {
    switch (code) {
    case kFirmwareLoaded: return Text("Download firmware success!");
    case kFirmwareOpen: return Text("Firmware file open error does not exist!");
    case kFirmwareMemory: return Text("Not enough memory");
    case kIceNotReady: return Text("ICE not ready or ID incorrect!\r\nRESET the ICE and try again!");
    case kFirmwarePhase1: return Text("Init time out - Phase 1!");
    case kFirmwarePhase2: return Text("Init time out - Phase 2!");
    case kFirmwareDownload: return Text("Fail to download firmware!");
    case kFirmwareFormat: return Text("Firmware file format error!");
    default: return {};
    }
}

bool IsPlainFirmware(std::string_view path) {
    const std::string upper = plat::ToUpperAscii(std::string(path));
    // The search runs on an upper-case copy, so ".mcs" counts as well.
    const size_t at = upper.find(".MCS", 1);
    return at != std::string::npos;
}

// Works line by line with or without a carriage return. On a format error `data` still holds the
// records before the bad line, so the caller must look at the result before using it. An empty
// text gives kFirmwareLoaded with no data.
int ReadFirmwareHex(std::string_view text, std::vector<uint8_t>* data) {
    data->clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = plat::ToUpperAscii(line);
        // An empty line within the text is a format error too; a line break at the very end is
        // not, as the loop stops there.
        if (line.empty() || line[0] != ':') return kFirmwareFormat;
        const int n = HexByte(line, 1);
        // The 11 characters are the colon, two for the count, four for the address, two for the
        // type and two for the checksum. A count of 2 therefore needs a line of 15.
        if (n < 0 || line.size() != size_t(11 + 2 * n)) return kFirmwareFormat;
        const int type = HexByte(line, 7);
        // The end record finishes the file; text after it is not looked at, nor is the record's
        // own sum.
        if (type == 1) return kFirmwareLoaded;
        // Other record types carry addresses, which are not used here.
        if (type != 0) continue;
        unsigned sum = 0;
        std::vector<uint8_t> bytes;
        // Sums the whole record, checksum included, but keeps only the data that starts at
        // character 9. ":02000000A55AFF" adds 02, A5, 5A and FF to 512, which is 0 modulo 256, and
        // yields the bytes A5 and 5A.
        for (size_t i = 1; i + 1 < line.size(); i += 2) {
            const int b = HexByte(line, i);
            if (b < 0) return kFirmwareFormat;
            sum += unsigned(b);
            if (i >= 9 && i < size_t(9 + 2 * n)) bytes.push_back(uint8_t(b));
        }
        if (sum % 256 != 0) return kFirmwareFormat;
        // Appended only after the sum is right, so a damaged record adds nothing.
        data->insert(data->end(), bytes.begin(), bytes.end());
    }
    return kFirmwareLoaded;
}

std::optional<FpgaEntry> ReadFpgaEntry(std::string_view plainText) {
    chipinfo::CfgText t(plainText);
    if (!t.FindSection("PROGRAM")) return std::nullopt;
    chipinfo::CfgText::Value v[2];
    // Asks for a string and a number; anything but two values read means there is no usable entry.
    if (t.ReadKey("FPGA", "sw", v) != 2) return std::nullopt;
    return FpgaEntry{v[0].s, v[1].n};
}

// Both numbers are padded to two digits: type 0x12 and version 3 give "pintest_1203.DLL".
std::string PluginName(uint8_t type, uint8_t version) { return plat::StrPrintf("pintest_%02X%02X.DLL", type, version); }

Diagnosis::Diagnosis() = default;
Diagnosis::~Diagnosis() { iceport_.Unload(); }

// Sets QXCFG before the load, so that it is in the environment when the library starts; an empty
// value counts as unset. ChipConfigPath reads the same variable later.
std::string Diagnosis::Bind() {
    // The chip data that ships with the tools, for the ICE library and the firmware step alike,
    // unless QXCFG names other folders.
    if (const char* cfg = std::getenv("QXCFG"); !cfg || !*cfg) setenv("QXCFG", plat::BundledChipDir().c_str(), 1);
    plat::LoadOptions options;
    // The module keeps the virtual devices it attached alive after our handle goes.
    options.keepMapped = true;
    if (!iceport_.Load("iceport.dll", options)) return TextPrintf("Cannot load library '%s", "iceport.dll");
    // Takes the signature from the member pointer it fills, so the declaration in the class is the
    // only description of each entry and must agree with iceport.
    auto bind = [&](auto& fn, const char* name) {
        fn = iceport_.Symbol<std::remove_reference_t<decltype(fn)>>(name);
        return fn != nullptr;
    };
    // Stops at the first name that is not found, leaving the later pointers null. bound_ is true
    // only when all were found, and Run relies on it before calling any.
    bound_ = bind(writeSerial_, "Write_serial_data") && bind(writeData_, "Write_data_space_resource") &&
             bind(readIoType_, "Read_io_type") && bind(readIoVer_, "Read_io_ver") && bind(xconnect_, "xconnect") &&
             bind(powerOnReset_, "POWER_ON_RESET") && bind(coreType_, "Read_core_type") &&
             bind(coreVer_, "Read_core_ver") && bind(traceType_, "Read_trace_type") &&
             bind(traceVer_, "Read_trace_ver") && bind(testTrace_, "Test_trace_space") &&
             bind(testData_, "Test_data_space") && bind(testCode_, "Test_code_space") &&
             bind(testLargeCode_, "Test_large_code_space") && bind(testResource_, "Test_uc_resource_option") &&
             bind(testSystem_, "Test_system_space") && bind(emuStop_, "EMU_STOP") &&
             bind(beginConfig_, "BEGIN_CONFIG") && bind(endConfig_, "END_CONFIG") &&
             bind(readData_, "Read_data_space_resource");
    return bound_ ? std::string() : Text("Fail to get process address");
}

// Connects, resets, reports the boards, then tests. The counts are zeroed only after the
// connection is made, so errors() and warnings() describe this run only when reached() is true.
void Diagnosis::Run(bool all, const Switches& s, Host& host) {
    host.Clear();
    reached_ = false;
    if (!bound_) return;
    // Zero means that the ICE did not answer. This return comes before Busy(true), so there is
    // nothing to undo.
    if (!xconnect_(port_)) {
        host.Append(FirmwareText(kIceNotReady) + "\r\n\r\n");
        return;
    }
    reached_ = true;
    // Clears the four FPGA registers in configuration mode and leaves that mode before the reset
    // and the tests.
    beginConfig_();
    for (int32_t a : {kFpgaId, kFpgaData, kFpgaControl, kFpgaStatus}) writeData_(a, 0);
    endConfig_();
    powerOnReset_();
    // Undone by Busy(false) at the end. A return added in between would leave the dialog's buttons
    // off.
    host.Busy(true);
    errors_ = warnings_ = 0;
    host.Append(port_ == 2 ? Text("Testing the QX-ICE on USB\r\n\r\n")
                           : TextPrintf("Testing the QX-ICE on LPT%d:\r\n\r\n", port_ + 1));

    const int32_t core = coreType_();
    // Any other type counts as one error, but the run goes on, so a single report covers the
    // remaining tests too.
    if (core == 0x80) {
        // Only the low byte of the version is shown: a value of 0x0105 prints as 05.
        host.Append(TextPrintf("Core EV detected: ID %02X, ver. %02X\r\n", 0x80, unsigned(coreVer_() & 0xFF)));
    } else {
        host.Append(Text("Core EV not detected\r\n"));
        ++errors_;
    }
    host.Append("\r\n");
    const int32_t trace = traceType_();
    if (trace == 0xA0) {
        host.Append(TextPrintf("Trace EV detected: ID %02X, ver. %02X\r\n", 0xA0, unsigned(traceVer_() & 0xFF)));
    } else {
        host.Append(Text("Trace EV not detected\r\n"));
        ++errors_;
    }
    host.Append("\r\n");

    // One space test: heading, test, result. The heading is appended before the test is called, so
    // the user sees which test is in progress. Whatever its code, a failing result adds one error.
    auto space = [&](bool on, const char* heading, auto test, auto texts) {
        if (!all && !on) return;
        host.Append(Text(heading) + "\r\n");
        const int32_t r = test();
        if (r != 0) ++errors_;
        host.Append(texts(r) + "\r\n\r\n");
    };
    space(s.resource, "Testing uC resource option space...", [&] { return testResource_(); },
          [](int32_t r) { return ResultText(kResourceTexts, r); });
    // The size is taken from the switches even in a Test All run, where the other switches are
    // ignored.
    space(s.code, "Testing code space...", [&] { return testLargeCode_(s.largeCode ? 0x10000 : 0x8000); },
          [](int32_t r) { return ResultText(kCodeTexts, r); });
    space(s.trace, "Testing trace space...", [&] { return testTrace_(); },
          [](int32_t r) { return ResultText(kTraceTexts, r); });
    space(s.data, "Testing data space...", [&] { return testData_(); },
          [](int32_t r) { return ResultText(kDataTexts, r); });
    space(s.system, "Testing system space...", [&] { return testSystem_(); },
          [](int32_t r) { return ResultText(kSystemTexts, r); });

    // LoadFirmware finishes before its text is appended, so its own messages come first. Its
    // result is reported as text and leaves both counts as they are.
    host.Append(FirmwareText(LoadFirmware(host)) + "\r\n");
    if (!all) host.Append("\r\n");

    for (int slot = 0; slot < 3; ++slot)
        if (all || s.slot[slot]) BoardTest(slot, host);

    // The warning line appears only when there are warnings, the error line also for a count of 0.
    if (warnings_) host.Append(TextPrintf("Total Waring: %d\r\n", warnings_));
    host.Append(TextPrintf("Total Error: %d\r\n", errors_));
    host.Busy(false);
}

// Names the configuration file but does not promise that it exists, as Along can return a path
// where nothing was found.
std::optional<std::string> Diagnosis::ChipConfigPath() const {
    // The name comes from the command line: only a plain name forms a file name.
    if (chip_.empty() || !plat::IsPlainFileName(chip_)) return std::nullopt;
    return Along("QXCFG", chip_ + ".cfg");
}

// Settles what can be settled from the files before it touches the ICE, then compares the FPGA's
// identity, decodes the firmware and sends it. It calls the iceport entries without a check, so
// Bind must have succeeded and the ICE be connected.
int Diagnosis::LoadFirmware(Host& host) {
    // Without a chip there is nothing to look up, so this ends quietly; a chip whose configuration
    // cannot be read gets a message.
    if (chip_.empty()) return kFirmwareNone;
    const std::optional<std::string> cfg = ChipConfigPath();
    const std::optional<std::string> encoded = cfg ? plat::ReadFileBytes(*cfg) : std::nullopt;
    std::string plain;
    if (!encoded || chipdata::DecodeCfgBytes(*encoded, &plain) != 0) {
        host.Message(Text("Decode cfg fail!"));
        return kFirmwareNone;
    }
    const std::optional<FpgaEntry> entry = ReadFpgaEntry(plain);
    // The firmware name comes from the configuration file and must be a plain file name, just as
    // the chip name must.
    if (!entry || entry->file.empty() || !plat::IsPlainFileName(entry->file)) return kFirmwareNone;
    const std::string path = Along("QXDES", entry->file);

    // Emulation is stopped and the ICE reset before configuration mode is entered.
    emuStop_();
    powerOnReset_();
    beginConfig_();
    // Only the low byte is the identity, so an entry with an id above 0xFF matches no FPGA.
    const uint32_t id = uint32_t(readData_(kFpgaId) & 0xFF);
    endConfig_();
    // The firmware goes only into the FPGA it is made for.
    if (id != entry->id) return kFirmwareNone;

    // Read after the identity check, so a missing firmware file is reported only when this FPGA
    // would have taken it.
    std::optional<std::string> stored = plat::ReadFileBytes(path);
    if (!stored) return kFirmwareOpen;
    // Decoded in place. The colon that starts a record, 0x3A, is stored as 0x9F, and 0x9F XOR 0xA5
    // gives 0x3A again.
    if (!IsPlainFirmware(path))
        for (char& c : *stored) c = char(uint8_t(c) ^ kFirmwareScramble);
    std::vector<uint8_t> data;
    if (ReadFirmwareHex(*stored, &data) != kFirmwareLoaded) return kFirmwareFormat;

    using Clock = std::chrono::steady_clock;
    // Polls without a pause until the lowest status bit equals `bit0`. The steady clock keeps a
    // change of the system time from stretching or cutting the wait.
    auto waitStatus = [&](int bit0) {
        const auto start = Clock::now();
        while ((readData_(kFpgaStatus) & 1) != bit0)
            if (Clock::now() - start > std::chrono::milliseconds(kInitTimeoutMs)) return false;
        return true;
    };
    beginConfig_();
    // The first half of the handshake: after this write the lowest status bit must become 0, and
    // after the next one 1. Each failed wait leaves configuration mode before returning, and a new
    // exit from here on must do the same.
    writeData_(kFpgaControl, 6);
    if (!waitStatus(0)) {
        endConfig_();
        return kFirmwarePhase1;
    }
    writeData_(kFpgaControl, 7);
    if (!waitStatus(1)) {
        endConfig_();
        return kFirmwarePhase2;
    }
    // The two writes before the data and the one after it belong to the transfer, and their order
    // matters.
    writeData_(kFpgaControl, 5);
    writeData_(kFpgaControl, 1);
    // Sends the whole image in one call; `data` stays alive until the call returns.
    writeSerial_(kFpgaData, int32_t(data.size()), reinterpret_cast<const char*>(data.data()));
    writeData_(kFpgaControl, 7);
    // Read before endConfig_, because the status register is visible only in configuration mode.
    const int32_t status = readData_(kFpgaStatus);
    endConfig_();
    // Bit 1 tells whether the FPGA took the data: a status of 3 is success, 1 is a failed
    // download.
    return (status & 2) ? kFirmwareLoaded : kFirmwareDownload;
}

// Identifies the board in the slot, picks a plug-in for it and lets that run the test. Results go
// to the Host and the counts, so nothing is returned.
void Diagnosis::BoardTest(int slot, Host& host) {
    powerOnReset_();
    int32_t type = 0;
    // Gives a board time to answer after the reset. A slot that keeps reading 0 is given up after
    // 20 tries, about 400 ms.
    for (int i = 0; i < 20 && type == 0; ++i) {
        type = readIoType_(slot) & 0xFF;
        host.Sleep(20);
    }
    // An empty slot is neither an error nor a warning and leaves no line in the report.
    if (type == 0) return;
    const uint8_t version = uint8_t(readIoVer_(slot) & 0xFF);
    const std::string dir = pluginDir_.empty() ? plat::SelfExeDir() : pluginDir_;
    std::string file;
    // Tries the board's own version first and then older ones: version 2 looks for 02, 01 and 00.
    // `v` is an int so that it can drop below 0 and end the loop; an unsigned byte would wrap to
    // 255.
    for (int v = version; v >= 0 && file.empty(); --v) {
        const std::string name = PluginName(uint8_t(type), uint8_t(v));
        plat::LoadOptions own;
        own.ownDir = dir;
        own.plainNameOnly = true;
        // Only the plug-in folder is searched: a QXBIN folder's module of that name is not ours.
        if (auto found = plat::FindModule(name, own); found && found->rfind(dir + "/", 0) == 0) file = name;
    }
    if (file.empty()) {
        // Named as the file is named on this system.
        host.Append(TextPrintf("Warning : '%s' not found,\r\nor EV ID error!\r\n\r\n",
                                    plat::ModuleFileName(PluginName(uint8_t(type), version)).c_str()));
        // A board without a plug-in was not tested, so it counts as a warning and not as a failed
        // test.
        ++warnings_;
        return;
    }
    host.Append(TextPrintf("Testing IO EV %d...\r\n", slot));
    host.Append(plat::StrPrintf("ID %02X, ver. %02X\r\n", unsigned(type), unsigned(version)));
    {
        plat::Module plugin;
        plat::LoadOptions own;
        own.ownDir = dir;
        own.plainNameOnly = true;
        if (!plugin.Load(file, own)) {
            host.Append(TextPrintf("Unable to execute '%s' (%d)\r\n", plat::ModuleFileName(file).c_str(), 0));
        } else {
            auto test = plugin.Symbol<int32_t (*)(int32_t)>("Test_IOEV");
            auto result = plugin.Symbol<const char* (*)(int32_t)>("Test_IOEV_result");
            if (!test || !result) {
                host.Append(TextPrintf("Unable to execute '%s' in '%s'\r\n", test ? "Test_IOEV_result" : "Test_IOEV",
                                            plat::ModuleFileName(file).c_str()));
            } else {
                // The slot goes to the test, and the test's code goes back to the plug-in, which
                // alone knows the text for it.
                const int32_t r = test(slot);
                if (r != 0) ++errors_;
                const char* text = result(r);
                // Copied into a string while `plugin` is still in scope, since the text may lie in
                // the module's memory. A null text leaves an empty line.
                host.Append(std::string(text ? text : "") + "\r\n");
            }
        }
    }
    host.Append("\r\n");
}

} // namespace icecheck32
