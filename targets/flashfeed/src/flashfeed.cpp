#include "flashfeed.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "records/record.h"
#include "machine/iceport.h"
#include "machine/ocdcontrol.h"
#include "optfile/optfile.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "taskfile/taskfile.h"
#include "toolchan/toolchan.h"

namespace flashfeed {

namespace {

// English texts; the Chinese tables hold the same texts, so a missing translation falls back.
constexpr plat::StringRow kRows[] = {
    {0, "BINARY record not found"},
    {1, "'%s' open error"},
    {2, "'%s' close error"},
    {3, "Unable to read first record"},
    {4, "Invalid file type"},
    {5, "Download failure"},
    {6, "Invalid socket number"},
    {7, "ICE is not compatible"},
    {8, "(absolete)"},
    {9, "Unknown file type"},
    {10, "QX-ICE is not connected"},
    {11, "Core option not found"},
    {12, "IO EV option not found"},
    {13, "Unable to write resource option"},
    {14, "IC option not found"},
    {15, "Unable to read real chip ID."},
    {30, "Unable to get file mark"},
    {31, "Unable to get version"},
    {32, "Unable to get start address"},
    {33, "Unable to get rom size"},
    {34, "Unable to get body name"},
    {35, "Unable to allocate memory"},
    {36, "Unable to get binary data"},
    {37, "Download failure"},
    {100, "Error(D%04d) : %s"},
    {101, "Unable to load iceport.dll!"},
    {102, "Unable to retrieve the function address!"},
    {103, "Download option..."},
    {104, "Download %s ..."},
    {105, "Download stand-alone start-up code..."},
    {106, "Socket %d: ID=%02X"},
    {107, "(Read=%02X)"},
    {108, ",VER=%02X"},
    {109, "(Read=%02X)"},
    {110, "Download %s %d%% ...\r"},
    {111, "Real Chip ID:%04X"},
    {112, "(Read=%04X)"},
    {113, "Unable to get the debug target of '%s'!"},
    {114, "The program memory is partly locked: the chip keeps its options."},
};
constexpr plat::StringTable kStrings(kRows);

// The printf-style texts of the table, filled in.
template <typename... A>
std::string Fmt(int id, A... args) {
    std::string pattern = Text(id);
    return plat::StrPrintf(pattern.c_str(), args...);
}

// The records of a file, read one by one; an unreadable record ends them.
class Records {
public:
    explicit Records(std::string data) : data_(std::move(data)) {}
    bool Next(chipdata::RecordView* r) { return chipdata::NextRecord(data_, &pos_, r) == chipdata::RecordStatus::Ok; }

private:
    std::string data_;
    size_t pos_ = 0;
};

// The task download's progress, for the callback (one download per process).
struct Progress {
    toolchan::ToolChannel* channel = nullptr;
    std::string path;
    int32_t words = 0;
};
Progress g_progress;

int32_t OnProgress(int32_t, int32_t flag, int32_t index, int32_t) {
    const Progress& p = g_progress;
    if (!p.channel || p.words <= 0) return 0;
    if (flag == 1 && index == p.words - 1)
        p.channel->SendText(Fmt(104, p.path.c_str()));
    else
        p.channel->SendText(Fmt(110, p.path.c_str(), static_cast<int>((int64_t{index} * 100 + 100) / p.words)));
    return 0;
}

// One EV item (record 0x60): socket, expected id and version, the option bytes.
struct EvItem {
    uint8_t socket = 0, id = 0, version = 0;
    std::string_view bytes;
};
std::optional<EvItem> ReadEvItem(std::string_view payload) {
    if (payload.size() < 11) return std::nullopt;
    EvItem e{static_cast<uint8_t>(payload[0]), static_cast<uint8_t>(payload[1]), static_cast<uint8_t>(payload[2]), {}};
    size_t n = plat::U16At(payload, 9);
    if (payload.size() - 11 < n) return std::nullopt;
    e.bytes = payload.substr(11, n);
    return e;
}

// The bytes of an option record (0x50): u16 size at 4, bytes from 6.
std::optional<std::string_view> ReadOptionBytes(std::string_view payload) {
    if (payload.size() < 6) return std::nullopt;
    size_t n = plat::U16At(payload, 4);
    if (payload.size() - 6 < n) return std::nullopt;
    return payload.substr(6, n);
}

// The misc record (0x62): settings strings, each a length byte and its characters.
std::vector<std::string> MiscStrings(std::string_view payload) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < payload.size()) {
        size_t n = static_cast<uint8_t>(payload[at++]);
        n = std::min(n, payload.size() - at);
        out.emplace_back(payload.substr(at, n));
        at += n;
    }
    return out;
}

// The line of a socket: its id and version as the file has them, and what the ICE read.
std::string SocketLine(int socket, uint8_t id, uint8_t readId, uint8_t version, uint8_t readVersion) {
    std::string line = Fmt(106, socket, id);
    if (readId != id) line += Fmt(107, readId);
    line += Fmt(108, version);
    if (readVersion != version) line += Fmt(109, readVersion);
    return line;
}

int DownloadUsbIceOption(Target& target, const Args& args, const std::string& data, toolchan::ToolChannel& channel);

} // namespace

std::string Text(int id) { return kStrings.Load(static_cast<uint32_t>(id)); }

std::string ErrorLine(int code, const std::string& path) {
    std::string text = Text(code);
    if (code == kOpenError || code == kCloseError) text = plat::StrPrintf(text.c_str(), path.c_str());
    return Fmt(100, code + 1001, text.c_str());
}

bool ParseCommandLine(std::string_view text, Args* out) {
    *out = Args{};
    std::string line(text);
    // 1. The kind word: the very first word; only its own two characters go.
    size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && first + 1 < line.size() && (line[first] == '/' || line[first] == '-') &&
        line[first + 1] >= '1' && line[first + 1] <= '3') {
        out->kindOverride = line[first + 1] - '1';
        line.erase(first, 2);
    }
    std::string_view s = line;
    // 2. /HIDE= at the very first character.
    toolchan::HideArg hide = toolchan::ParseHide(s);
    if (hide.status == toolchan::HideStatus::Malformed) return false;
    size_t at;  // where the next option is looked for
    if (hide.found()) {
        out->receiver = hide.hwnd;
        at = hide.consumed + 1;
    } else {
        at = 1;
    }
    // Each option stands one character after the end of the one before, or one character after
    // the place where that one was looked for.
    auto opt = [&](std::string_view name) { return at <= s.size() && s.substr(at, name.size()) == name; };
    // 3. /OID= and 8 hexadecimal digits.
    if (opt("/OID=")) {
        std::string_view digits = s.substr(at + 5, 8);
        if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), [](char c) { return plat::HexDigitValue(c) >= 0; }))
            return false;
        out->oid = plat::StrToU32(digits, 16).value;
        at += 5 + 8 + 1;
    } else {
        at += 1;
    }
    // 4. /CHKDLL= and one decimal digit.
    if (opt("/CHKDLL=")) {
        if (at + 8 >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at + 8]))) return false;
        out->chipModule = s[at + 8] - '0';
        at += 8 + 1 + 1;
    } else {
        at += 1;
    }
    // 5. /MCU= and the name up to the next blank.
    if (opt("/MCU=")) {
        size_t blank = s.find(' ', at + 5);
        if (blank == std::string_view::npos) return false;
        out->mcu = std::string(s.substr(at + 5, std::min<size_t>(blank - at - 5, 259)));
    }
    // 6. The path: between the last two double quotes.
    size_t close = s.rfind('"');
    if (close == std::string_view::npos || close == 0) return false;
    size_t open = s.rfind('"', close - 1);
    if (open == std::string_view::npos) return false;
    out->path = std::string(s.substr(open + 1, close - open - 1));
    return true;
}

BuildSettings& Settings() {
    static BuildSettings settings;
    return settings;
}

int DownloadTask(Target& target, const std::string& path, toolchan::ToolChannel& channel) {
    g_progress = Progress{&channel, path, 0};
    target.RegisterProgressCallback(static_cast<int32_t>(channel.receiver()), OnProgress);
    int code = kOk;
    std::optional<std::string> file = plat::ReadFileBytes(path);
    if (!file) code = kOpenError;
    taskfile::Task task;
    if (code == kOk) {
        // Each header field that the file does not hold has a code of its own.
        using F = taskfile::Field;
        switch (taskfile::Parse(*file, &task)) {
        case F::Mark: code = kFileMark; break;
        case F::Version: code = kVersion; break;
        case F::Offset: code = kStartAddress; break;
        case F::Size: code = kRomSize; break;
        case F::Chip: code = kBodyName; break;
        case F::Image: code = kBinaryData; break;
        case F::None: break;
        }
    }
    if (code == kOk) {
        const auto words = static_cast<int32_t>(task.size / 2);
        g_progress.words = words;
        if (!target.DownloadCode(words, task.image.data())) code = kCodeDownload;
    }
    target.UnregisterProgressCallback();
    g_progress = Progress{};
    return code;
}

int DownloadBot(Target& target, const std::string& path) {
    std::optional<std::string> file = plat::ReadFileBytes(path);
    if (!file) return kOpenError;
    Records records(std::move(*file));
    chipdata::RecordView r;
    if (!records.Next(&r)) return kFirstRecord;
    if (r.type != 0x4E) return kInvalidFileType;
    while (records.Next(&r)) {
        if (r.type != 0x64) continue;
        // The stand-alone block is 512 program words; a shorter record is no block.
        if (r.payload.size() < 1024) return kInvalidFileType;
        return target.StandAlone(r.payload.data()) ? kOk : kDownloadFailure;
    }
    return kNoBinaryRecord;
}

int DownloadOption(Target& target, const Args& args, int32_t kind, toolchan::ToolChannel& channel) {
    hw::IceIdVersion ice{};
    target.ReadIdVersion(&ice);
    std::optional<std::string> file = plat::ReadFileBytes(args.path);
    if (!file) return kOpenError;
    if (kind == hw::kKindUsbIce) return DownloadUsbIceOption(target, args, *file, channel);
    optfile::Reader records(*file, optfile::Sums::Check);
    optfile::Record r;
    if (!records.Next(&r)) return kFirstRecord;
    if (r.type != optfile::kRecHeader) return kInvalidFileType;
    bool coreWritten = false, ioWritten = false;
    int code = kOk;
    // A chip whose options live in a page of its option area gets them there.
    if (kind == hw::kKindOnChipDebug)
        if (auto page = hw::OcdsAddressPointer(static_cast<uint8_t>(Settings().programmingIndex)))
            target.SelectOptionPage(*page);
    while (code == kOk && records.Next(&r)) {
        if (r.type == optfile::kRecClock) {
            auto ev = ReadEvItem(r.payload);
            if (!ev) return kInvalidFileType;
            // An on-chip-debug target is the chip itself: its identity record holds the adapter's
            // firmware word where an ICE holds its core type, and it has no I/O boards, so neither is
            // compared; the chip is checked against the project's chip when it connects.
            const bool onChip = kind == hw::kKindOnChipDebug;
            // The USB ICE's own EV chip is not for this emulator.
            if (optfile::IsUsbIceSocket(ev->socket)) continue;
            if (ev->socket == 0) {
                if (!onChip && ev->id != ice.coreType) {
                    code = kNotCompatible;
                } else if (onChip && Settings().partialLock) {
                    // Writing the options erases the whole chip, the locked code too.
                    coreWritten = true;
                    channel.SendText(Text(114));
                } else {
                    int32_t n = static_cast<int32_t>(ev->bytes.size());
                    std::string back(ev->bytes.size(), '\0');
                    // The chip behind the adapter answers whether it took the write: a refused one
                    // fails even when the memory already held the same bytes. (An ICE's answer
                    // says nothing; its read-back decides.)
                    const bool written = target.WriteResourceOption(n, ev->bytes.data()) != 0 || !onChip;
                    target.ReadResourceOption(n, back.data());
                    if (written && back == ev->bytes)
                        coreWritten = true;
                    else
                        code = kResourceOption;
                }
                channel.SendText(onChip ? Fmt(106, 0, ev->id) + Fmt(108, ev->version)
                                        : SocketLine(0, ev->id, ice.coreType, ev->version, ice.coreVersion));
            } else if (ev->socket > 4) {
                channel.SendText(Fmt(106, static_cast<int>(ev->socket), ev->id));
                code = kBadSocket;
            } else if (!target.Simulation() && !onChip) {
                int board = ev->socket - 1;
                uint8_t id = static_cast<uint8_t>(target.ReadIoType(board));
                if (id != ev->id) {
                    code = kNotCompatible;
                } else {
                    target.WriteIoOption(board, static_cast<int32_t>(ev->bytes.size()), ev->bytes.data());
                    ioWritten = true;
                }
                channel.SendText(SocketLine(ev->socket, ev->id, id, ev->version, ice.ioBoard[board].version));
            } else {
                ioWritten = true;
            }
        } else if (r.type == optfile::kRecOptionBytes && target.Simulation()) {
            auto bytes = ReadOptionBytes(r.payload);
            if (!bytes) return kInvalidFileType;
            target.DownloadBodyOption(bytes->data(), static_cast<int32_t>(bytes->size()));
        } else if (r.type == optfile::kRecMisc && target.Simulation()) {
            for (const std::string& s : MiscStrings(r.payload)) {
                if (s.find("SysFreq") == std::string::npos) continue;
                float kHz = 0;
                if (s.find("External") != std::string::npos || std::sscanf(s.c_str(), "SysFreq=%fKHz", &kHz) == 1)
                    target.SetSysFreq(kHz);
                break;
            }
        }
    }
    if (code == kOk && !coreWritten) code = kNotCompatible;
    if (code == kOk && !ioWritten) code = kNoIoOption;
    return code;
}

namespace {

// A module reads mask bytes up to offset 170 and writes an image of up to 32 bytes, whatever the
// option record holds: it gets blocks of these sizes at least.
constexpr size_t kModuleMaskBlock = 256;
constexpr size_t kModuleImage = 32;

// The chip's option module turns mask options into the OTP form, when it has the entry.
void MaskToOtp(const std::string& mcu, std::string* mask) {
    plat::LoadOptions plain;
    plain.plainNameOnly = true;
    plat::Module m;
    if (!m.Load(mcu + ".dll", plain)) return;
    using Fn = unsigned char* (*)(const unsigned char*, unsigned char*);
    if (auto fn = m.Symbol<Fn>("MaskToOTP")) {
        std::string in = *mask;
        if (in.size() < kModuleMaskBlock) in.resize(kModuleMaskBlock, '\0');
        std::string out(std::max(mask->size(), kModuleImage), '\0');
        fn(reinterpret_cast<const unsigned char*>(in.data()), reinterpret_cast<unsigned char*>(out.data()));
        *mask = out;
    }
}

constexpr size_t kBlockSize = 128;

int DownloadUsbIceOption(Target& target, const Args& args, const std::string& data, toolchan::ToolChannel& channel) {
    optfile::Reader records(data, optfile::Sums::Check);
    optfile::Record r;
    if (!records.Next(&r)) return kFirstRecord;
    if (r.type != optfile::kRecHeader) return kInvalidFileType;
    std::optional<std::string> mask;
    std::string block(kBlockSize, '\0');
    int32_t length = 0;
    bool socket0 = false, external = false, reset = false;
    std::optional<double> kHz, volts;
    // A chip made for both emulators gives the USB ICE its own EV chip (socket 80H); the classic
    // ICE's items (sockets 0 to 4) are then not this emulator's.
    bool ownItems = false;
    {
        optfile::Reader scan(data, optfile::Sums::Check);
        optfile::Record s;
        while (!ownItems && scan.Next(&s))
            ownItems = s.type == optfile::kRecClock && !s.payload.empty() &&
                       optfile::IsUsbIceSocket(static_cast<uint8_t>(s.payload[0]));
    }
    while (records.Next(&r)) {
        if (r.type == optfile::kRecOptionBytes) {
            auto bytes = ReadOptionBytes(r.payload);
            if (!bytes) return kInvalidFileType;
            mask = std::string(*bytes);
            if (args.chipModule) MaskToOtp(args.mcu, &*mask);
        } else if (r.type == optfile::kRecClock) {
            auto ev = ReadEvItem(r.payload);
            if (!ev) return kInvalidFileType;
            if (ownItems != optfile::IsUsbIceSocket(ev->socket)) continue;
            if ((ev->socket & ~optfile::kUsbIceSocket) != 0) return kBadSocket;
            length = static_cast<int32_t>(std::min(ev->bytes.size(), kBlockSize));
            block.assign(kBlockSize, '\0');
            block.replace(0, static_cast<size_t>(length), ev->bytes.substr(0, static_cast<size_t>(length)));
            socket0 = true;
        } else if (r.type == optfile::kRecMisc) {
            for (std::string s : MiscStrings(r.payload)) {
                s = plat::ToUpperAscii(s);
                size_t eq = s.rfind('=');
                if (eq == std::string::npos) continue;
                std::string value = s.substr(eq + 1);
                if (s.rfind("SYSFREQ", 0) == 0) {
                    if (value == "EXTERNAL")
                        external = true;
                    else
                        kHz = std::strtod(value.c_str(), nullptr);
                } else if (s.rfind("SYSVOLT", 0) == 0) {
                    volts = std::strtod(value.c_str(), nullptr);
                } else if (s.rfind("RESB", 0) == 0) {
                    if (value == "SYSTEM") reset = true;
                    if (value == "IC_RESET_PIN") reset = false;
                }
            }
        }
    }
    if (!socket0) return kNotCompatible;
    if (!mask) return kNoIcOption;

    // Every second mask byte, from the first, into the option bytes at 60H.
    for (size_t i = 0; 2 * i < mask->size() && 0x60 + i < kBlockSize; ++i) block[0x60 + i] = (*mask)[2 * i];
    // The clock divider from the 24 MHz base; without a frequency the record's value stands.
    if (!external && kHz && *kHz > 0) {
        double c = 24000.0 / *kHz;
        double lower = std::floor(c);
        block[3] = static_cast<char>(static_cast<int>(c - lower > 0.5 ? lower + 1 : lower));
    }
    block[0x43] = static_cast<char>((external ? 3 : 0) | (reset ? 4 : 0));
    if (volts) {
        double v = std::clamp(*volts, 1.4, 5.8);
        block[2] = static_cast<char>((static_cast<int>((v - 1.4) * 0.22727272727272727 * 112) << 1) | 1);
    }

    uint16_t id = 0;
    uint8_t version = 0;
    if (!target.ReadRealChipIdVer(&id, &version)) return kRealChipId;
    uint16_t expectedId = plat::U16At(block, 0x40);
    uint8_t expectedVersion = static_cast<uint8_t>(block[0x42]);
    std::string line = Fmt(111, expectedId);
    if (id != expectedId) line += Fmt(112, id);
    line += Fmt(108, expectedVersion);
    if (version != expectedVersion) line += Fmt(109, version);
    channel.SendText(line);
    if (id != expectedId) return kNotCompatible;

    target.WriteResourceOption(length, block.data());
    std::string back(static_cast<size_t>(length), '\0');
    target.ReadResourceOption(length, back.data());
    auto differs = [&](size_t i, uint8_t mask) {
        return i < back.size() && ((static_cast<uint8_t>(back[i]) ^ static_cast<uint8_t>(block[i])) & mask) != 0;
    };
    bool bad = differs(2, 0xFF) || differs(3, 0xFF) || differs(6, 0x3F) || differs(7, 0xFF) || differs(8, 0xFF) ||
               differs(9, 0xFF) || differs(0x43, 0x03);
    for (size_t i = 0x60; i < 0x80; ++i) bad = bad || differs(i, 0xFF);
    return bad ? kResourceOption : kOk;
}

} // namespace

} // namespace flashfeed

namespace flashfeed {

namespace {

// The target behind iceport: the debug-target object, iceport's USB ICE exports and the
// simulator engine, which is loaded from our own folder for each call.
class MachineTarget : public Target {
public:
    MachineTarget(hw::CMachine* m, bool simulation, hw::UIF_ConnectToUSBICEIFn connected,
                  hw::UIF_ReadRealChipIdVerFn realChip)
        : m_(m), simulation_(simulation), connected_(connected), realChip_(realChip) {}

    bool Simulation() const override { return simulation_; }
    int32_t ReadIdVersion(hw::IceIdVersion* out) override { return m_->ReadIdVersion(out); }
    int32_t ReadIoType(int32_t board) override { return m_->ReadIoType(board); }
    int32_t DownloadCode(int32_t words, const char* image) override { return m_->DownloadCode(words, image); }
    int32_t ReadResourceOption(int32_t n, char* b) override { return m_->ReadResourceOption(n, b); }
    int32_t WriteResourceOption(int32_t n, const char* b) override { return m_->WriteResourceOption(n, b); }
    int32_t WriteIoOption(int32_t board, int32_t n, const char* b) override { return m_->WriteIoOption(board, n, b); }
    int32_t RegisterProgressCallback(int32_t id, hw::ProgressCallback cb) override {
        return m_->RegisterProgressCallback(id, cb);
    }
    int32_t UnregisterProgressCallback() override { return m_->UnregisterProgressCallback(); }
    int32_t StandAlone(const char* image) override { return m_->StandAlone(image); }
    bool UsbIceConnected() override { return connected_() != 0; }
    void SelectOptionPage(uint16_t page) override { hw::SetAddressPointer(*m_, page); }
    bool ReadRealChipIdVer(uint16_t* id, uint8_t* version) override { return realChip_(id, version) != 0; }
    void DownloadBodyOption(const char* data, int32_t length) override {
        plat::Module engine;
        if (!engine.Load("simulator.dll")) return;
        if (auto fn = engine.Symbol<int (*)(const char*, int)>("DownloadBodyOption")) fn(data, length);
    }
    void SetSysFreq(float kHz) override {
        plat::Module engine;
        if (!engine.Load("simulator.dll")) return;
        if (auto fn = engine.Symbol<int (*)(float)>("SetSysFreq")) fn(kHz);
    }

private:
    hw::CMachine* m_;
    bool simulation_;
    hw::UIF_ConnectToUSBICEIFn connected_;
    hw::UIF_ReadRealChipIdVerFn realChip_;
};

// Connects, downloads by the file's extension and reports; the download's code.
int Download(hw::CMachine* machine, MachineTarget& target, const Args& args, toolchan::ToolChannel& channel) {
    int32_t kind = args.kindOverride >= 0 ? args.kindOverride : machine->GetConnectionKind();
    bool connected = kind == hw::kKindUsbIce ? target.UsbIceConnected() : machine->Connect(kind) != 0;
    if (!connected) return kNotConnected;
    std::string ext = plat::ToUpperAscii(plat::ExtensionOf(args.path));
    if (ext == ".OPT") {
        channel.SendText(Text(103));
        channel.SendText(args.path);
        return DownloadOption(target, args, kind, channel);
    }
    if (ext == ".TSK") {
        channel.SendText(Fmt(104, args.path.c_str()));
        return DownloadTask(target, args.path, channel);
    }
    if (ext == ".BOT") {
        channel.SendText(Text(105));
        channel.SendText(args.path);
        return DownloadBot(target, args.path);
    }
    return kUnknownFileType;
}

} // namespace

int Run(const Args& args) {
    toolchan::ToolChannel channel(toolchan::Tool::Downloader, args.receiver);
    if (args.localDelivery) channel.SetLocalDelivery(args.localDelivery);
    channel.SendStart();
    auto fail = [&](const std::string& line) {
        channel.SendText(line);
        channel.SendEnd(toolchan::kStatusFailure);
        return 1;
    };
    plat::Module ice;
    if (!ice.Load("iceport.dll")) return fail(Text(101));
    auto setMode = ice.Symbol<hw::SetExecModeFn>("SetExecMode");
    auto getMode = ice.Symbol<hw::GetExecModeFn>("GetExecMode");
    auto close = ice.Symbol<hw::CloseIOIFn>("CloseIOI");
    auto realChip = ice.Symbol<hw::UIF_ReadRealChipIdVerFn>("UIF_ReadRealChipIdVer");
    auto connected = ice.Symbol<hw::UIF_ConnectToUSBICEIFn>("UIF_ConnectToUSBICEI");
    auto closeUsb = ice.Symbol<hw::UIF_CloseUSBICEFn>("UIF_CloseUSBICE");
    if (!setMode || !getMode || !close || !realChip || !connected || !closeUsb) return fail(Text(102));

    std::string mode = getMode();
    bool simulation = strcasecmp(mode.c_str(), hw::kEmulationMode) != 0;
    // In the caller's process the target it debugs is the one to load: a new one would end it,
    // and with it the USB ICE connection that its probe opened.
    auto current = ice.Symbol<hw::GetMachineFn>("GetMachine");
    hw::CMachine* machine = args.inProcess && current ? current() : nullptr;
    if (!machine) machine = setMode(mode.c_str());
    // A run that cannot get its target says so: the caller learns why nothing was loaded.
    if (!machine) return fail(Fmt(113, mode.c_str()));

    MachineTarget target(machine, simulation, connected, realChip);
    int code = Download(machine, target, args, channel);
    if (code != kOk) channel.SendText(ErrorLine(code, args.path));
    // The caller's process goes on debugging the target it now holds.
    if (!args.inProcess) close();
    ice.Unload();
    channel.SendEnd(code == kOk ? toolchan::kStatusSuccess : toolchan::kStatusFailure);
    return code == kOk ? 0 : 1;
}

} // namespace flashfeed
