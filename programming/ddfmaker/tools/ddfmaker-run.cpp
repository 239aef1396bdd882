// ddfmaker-run: the device image builder at a shell. It keeps one device image model and runs the
// commands given in order on it, printing what the builder computes, so that a person can check a
// field, a table, a map, a block or a driver lookup by hand.
//
//   ddfmaker-run [--folder DIR] COMMAND [ARGS]... [COMMAND [ARGS]...]...
//
// The folder holds the writer driver files (the program's own folder when not given). WORDS is a
// comma-separated list of 16-bit option words, or "-" for none.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ddfmaker/app.h"
#include "ddfmaker/image.h"
#include "ddfmaker/lookup.h"
#include "ddfmaker/text.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/strings.h"
#include "platform/usage.h"

namespace {

using ddfmaker::DeviceImageBuilder;

const char kUsage[] =
    "usage: ddfmaker-run [--folder DIR] COMMAND [ARGS]... [COMMAND [ARGS]...]...\n"
    "commands (on the current image, 0 until `image 1`):\n"
    "  image N                    work on image N (1 adds the second image)\n"
    "  fields | rc                the device image field table, the RC data area table\n"
    "  show NAME                  a field's length, offset and bytes (an RC entry's when not a field)\n"
    "  set NAME VALUE             store a number into a field (cut to its declared length)\n"
    "  modify NAME=VALUE KIND     change a parameter (KIND 1) or an RC entry or keyword (KIND 0) of image 0\n"
    "  length | checksum          the image length, its checksum\n"
    "  params                     the parameter fields of image 0 with their values\n"
    "  param SELECTOR [VALUE]     read (or set) a numeric parameter\n"
    "  text SELECTOR [TEXT]       read (or set) a holder text\n"
    "  timetable LINE             read a timing table line (its comment after \";\" dropped)\n"
    "  lockmap LINE               compile a partial lock line\n"
    "  ignore LINE BYTES WORDS    compile an ignore line over BYTES option bytes\n"
    "  check LINE BYTES WORDS     compile a conditional check line\n"
    "  options LIST               the option encoding table\n"
    "  romindex TYPE | romtype AREA\n"
    "  ranged TYPE RANGES         ranged ROM records of \"start-end,...\" (\"\" for the whole area)\n"
    "  unranged COUNT HEX         the ranges of ranged ROM records given as hexadecimal bytes\n"
    "  trim KIND WORD MASK EXPECTED ADDRESSES PAIRS TAIL   add a trim descriptor\n"
    "  needtrim KIND WORDS | trimdata WORDS\n"
    "  rcquery QUERY              GetDdfRCData of image 0\n"
    "  blocks                     the ignore-map block and the RC block\n"
    "  dump                       the dump texts of the images\n"
    "  lookup CHIP                find the chip's body lines in the driver files\n"
    "  load CHIP [FLAGS [DEVICE]] read the chip's whole description into the images (FLAGS leave areas out)\n"
    "  build [PACKAGE [BYTES WORDS [SWITCHES]]]\n"
    "                             finish the images as GetAreaData does and print them with the three blocks;\n"
    "                             SWITCHES is FuncMap,trim argument,flash limit,convert-to-DIP (default 1,0,1,0)\n"
    "  checkini                   check every body of both driver files\n"
    "  poweron LINE [MODE]        compile a power-on line into CommandSize and CommandOP\n"
    "  pins LINE                  read one package line of a pin configuration table\n"
    "  shift N                    the pin shift of the conversion to DIP numbering\n"
    "  reports                    the trim type and what GetIRCMessage, GetLIRCMessage, GetMIRCMessage give\n"
    "  number TEXT | braced TEXT | sub TEXT | hexbytes TEXT\n";

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}
std::string Hex(const std::vector<uint8_t>& v) { return Hex(v.data(), v.size()); }

bool ParseHexList(const std::string& text, std::vector<uint8_t>* out) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ',') digits += c;
    if (digits.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        int hi = plat::HexDigitValue(digits[i]), lo = plat::HexDigitValue(digits[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

std::vector<uint16_t> Words(std::string text) {
    std::vector<uint16_t> words;
    while (!text.empty()) words.push_back(uint16_t(ddfmaker::parseNumber(ddfmaker::takeToken(text, ","))));
    return words;
}

struct Host {
    explicit Host(const std::string& folder) : app(folder, plat::SelfExeDir()), b(app.builder), folder(folder) {}
    ddfmaker::DeviceImageApp app;
    DeviceImageBuilder& b;
    int image = 0;
    std::string folder;

    int Fail(const std::string& what) {
        std::fprintf(stderr, "%s\n", what.c_str());
        return 1;
    }
    int Code(int code) {
        if (code == ddfmaker::kSuccess) {
            std::printf("%s\n", ddfmaker::resultMessage(code));
            return 0;
        }
        return Fail(ddfmaker::errorText(code, {}));
    }
    void ShowMaps() {
        for (const char* name : {"LockMapSize", "LockMapType", "LockMapData", "IgnoreMapSize", "IgnoreMapData",
                                 "CheckMapSize", "CheckMapData"})
            Show(name);
        std::printf("CommandSize offset %d, image length %d\n", b.fieldOffset("CommandSize", image), b.imageLength(image));
    }
    int Show(const std::string& name) {
        if (const ddfmaker::ImageField* f = b.field(name, image)) {
            std::printf("%s(%d) at %d: %s\n", f->name.c_str(), f->length, b.fieldOffset(name, image),
                        Hex(f->data.data(), size_t(f->length)).c_str());
            return 0;
        }
        if (const ddfmaker::RcField* f = b.rcField(name, image)) {
            std::printf("%s(%d): %s\n", f->name.c_str(), f->length, Hex(f->data).c_str());
            return 0;
        }
        return Fail("no field " + name);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string folder = plat::SelfExeDir();
    size_t at = 0;
    if (args.size() >= 2 && args[0] == "--folder") {
        folder = args[1];
        at = 2;
    }
    Host h(folder);
    h.app.show = [](const std::string& text) { std::printf("%s\n", text.c_str()); };
    if (at < args.size() && (args[at] == "--help" || args[at] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (at >= args.size()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    using Args = std::vector<std::string>;
    struct Command {
        size_t min, max;
        std::function<int(const Args&)> run;
    };
    DeviceImageBuilder& b = h.b;
    int& image = h.image;
    auto num = [](const std::string& s) { return ddfmaker::parseNumber(s); };
    auto words = [](const std::string& s) { return s == "-" ? std::vector<uint16_t>() : Words(s); };
    const std::map<std::string, Command> commands = {
        {"image", {1, 1, [&](const Args& a) {
             image = num(a[0]) ? 1 : 0;
             if (image == 1 && !b.hasImage(1)) b.addSecondImage();
             return 0;
         }}},
        {"fields", {0, 0, [&](const Args&) {
             std::printf("index name length offset parameter kind\n");
             for (int i = 0, offset = 0; const ddfmaker::ImageField* f = b.fieldAt(i, image); ++i) {
                 std::printf("%d %s %d %d %s %s\n", i, f->name.c_str(), f->length, offset, f->parameter ? "yes" : "no",
                             f->kind ? "variable" : "fixed");
                 offset += f->length;
             }
             std::printf("image length %d\n", b.imageLength(image));
             return 0;
         }}},
        {"rc", {0, 0, [&](const Args&) {
             std::printf("index name length offset flag\n");
             for (int i = 0, offset = 0; const ddfmaker::RcField* f = b.rcFieldAt(i, image); ++i) {
                 std::printf("%d %s %d %d %u\n", i, f->name.c_str(), f->length, offset, f->flag);
                 offset += f->length;
             }
             std::printf("RC area length %d\n", b.rcAreaLength(image));
             return 0;
         }}},
        {"show", {1, 1, [&](const Args& a) { return h.Show(a[0]); }}},
        {"set", {2, 2, [&](const Args& a) {
             if (b.setFieldValue(a[0], num(a[1]), image)) return h.Show(a[0]);
             uint8_t v[4] = {uint8_t(num(a[1])), uint8_t(num(a[1]) >> 8), uint8_t(num(a[1]) >> 16), uint8_t(num(a[1]) >> 24)};
             if (b.setRcBytes(a[0], v, 4, image)) return h.Show(a[0]);
             return h.Fail("no field " + a[0]);
         }}},
        {"modify", {2, 2, [&](const Args& a) {
             if (!b.modifyInfo(a[0], int(num(a[1])))) return h.Fail("not changed: " + a[0]);
             std::string name = a[0].substr(0, a[0].find('='));
             int saved = image;
             image = 0;
             int rc = b.field(name, 0) || b.rcField(name, 0) ? h.Show(name) : 0;
             image = saved;
             return rc;
         }}},
        {"length", {0, 0, [&](const Args&) {
             std::printf("%d\n", b.imageLength(image));
             return 0;
         }}},
        {"checksum", {0, 0, [&](const Args&) {
             std::printf("0x%04X\n", b.imageChecksum(image));
             return 0;
         }}},
        {"params", {0, 0, [&](const Args&) {
             char name[100];
             int32_t value = 0;
             for (int index = -1; b.nextParameter(name, sizeof name, &value, &index, 1);)
                 std::printf("%d %s=%d\n", index, name, value);
             return 0;
         }}},
        {"param", {1, 2, [&](const Args& a) {
             int selector = int(num(a[0]));
             if (a.size() == 2 && !b.setNumericParam(selector, int32_t(num(a[1])), image))
                 return h.Fail("no numeric parameter " + a[0]);
             std::printf("0x%X\n", b.getNumericParam(selector, image));
             return 0;
         }}},
        {"text", {1, 2, [&](const Args& a) {
             int selector = int(num(a[0]));
             if (a.size() == 2 && !b.setHolderText(selector, a[1], image)) return h.Fail("no holder text " + a[0]);
             std::printf("%s\n", b.getHolderText(selector, image).c_str());
             return 0;
         }}},
        {"timetable", {1, 1, [&](const Args& a) {
             int code = b.readTimingTable(ddfmaker::dropComment(a[0]), image);
             if (code != ddfmaker::kSuccess) return h.Code(code);
             for (const char* f : {"DummyClkCount", "VDD1", "VDD2", "VPP1", "VPP2", "CSChange", "RWChange", "FunMap1",
                                   "ClockWidth", "WriteSetup", "WriteHold", "ReadValid", "WriteWait",
                                   "WriteWaitCount", "FuncMap", "RetryCount", "PowerReadyTime", "PowerTolerance",
                                   "DummyTime", "VoiceWriteWait", "HandlerStart", "EraseWait", "ProgramVDD",
                                   "ProgramVPP", "VerifyVDD", "VerifyVPP", "FuncMap2"})
                 std::printf("%s=0x%X\n", f, b.fieldValue(f, image));
             return 0;
         }}},
        {"lockmap", {1, 1, [&](const Args& a) {
             int code = b.compileLockMap(a[0], image);
             if (code == ddfmaker::kSuccess) h.ShowMaps();
             return h.Code(code);
         }}},
        {"ignore", {3, 3, [&](const Args& a) {
             std::vector<uint16_t> w = words(a[2]);
             int code = b.compileMap(a[0], ddfmaker::MapKind::Ignore, uint16_t(num(a[1])), image, a[2] == "-" ? nullptr : &w);
             if (code == ddfmaker::kSuccess) h.ShowMaps();
             return h.Code(code);
         }}},
        {"check", {3, 3, [&](const Args& a) {
             std::vector<uint16_t> w = words(a[2]);
             int code = b.compileConditionalCheck(a[0], a[2] == "-" ? nullptr : &w, uint16_t(num(a[1])), image);
             if (code == ddfmaker::kSuccess) h.ShowMaps();
             return h.Code(code);
         }}},
        {"options", {1, 1, [&](const Args& a) {
             int code = b.encodeOptionTable(a[0], image);
             if (code == ddfmaker::kSuccess) {
                 h.Show("EncodeOptionSize");
                 h.Show("EncodeOptionTable");
             }
             return h.Code(code);
         }}},
        {"romindex", {1, 1, [&](const Args& a) {
             std::printf("%d\n", b.romIndexOfType(uint8_t(num(a[0]))));
             return 0;
         }}},
        {"romtype", {1, 1, [&](const Args& a) {
             std::printf("%d\n", b.romTypeOfIndex(uint8_t(num(a[0]))) & 0xFF);
             return 0;
         }}},
        {"ranged", {2, 2, [&](const Args& a) {
             std::vector<uint8_t> buf(1024, 0);
             std::string list = a[1];
             size_t n = 0;
             while (!list.empty()) {
                 // The 1024-byte buffer holds the records of 93 ranges.
                 if (n == 93) return h.Fail("at most 93 ranges");
                 std::string range = ddfmaker::takeToken(list, ",");
                 uint32_t start = num(ddfmaker::takeToken(range, "-"));
                 uint32_t end = range.empty() ? start : num(range);
                 for (int k = 0; k < 3; ++k) {
                     buf[1 + 6 * n + size_t(k)] = uint8_t(start >> (8 * k));
                     buf[4 + 6 * n + size_t(k)] = uint8_t(end >> (8 * k));
                 }
                 ++n;
             }
             buf[0] = uint8_t(n);
             int written = b.makeRangedFormat(uint8_t(num(a[0])), 1, buf.data(), uint16_t(buf.size()));
             if (written == 0) return h.Fail("no ranged records: no data area of ROM type " + a[0]);
             for (int r = 0; r < written; r += 11) std::printf("%s\n", Hex(buf.data() + r, 11).c_str());
             return 0;
         }}},
        {"unranged", {2, 2, [&](const Args& a) {
             std::vector<uint8_t> buf;
             if (!ParseHexList(a[1], &buf)) return h.Fail("not hexadecimal bytes: " + a[1]);
             buf.resize(std::max<size_t>(buf.size(), 1024), 0);
             uint8_t type = 0;
             int read = b.parseRangedFormat(uint8_t(num(a[0])), &type, buf.data(), uint16_t(buf.size()));
             if (read == 0) return h.Fail("no ranged records read");
             std::printf("ROM type %d, %d ranges\n", type, buf[0]);
             for (size_t r = 0; r < buf[0]; ++r) {
                 const uint8_t* p = buf.data() + 1 + 6 * r;
                 std::printf("0x%06X-0x%06X\n", p[0] | p[1] << 8 | p[2] << 16, p[3] | p[4] << 8 | p[5] << 16);
             }
             return 0;
         }}},
        {"trim", {7, 7, [&](const Args& a) {
             ddfmaker::TrimDescriptor d;
             d.kind = uint8_t(num(a[0]));
             d.wordIndex = uint16_t(num(a[1]));
             d.mask = uint16_t(num(a[2]));
             d.expected = uint16_t(num(a[3]));
             d.addresses = a[4];
             d.pairs = a[5];
             d.tail = a[6];
             b.trims.push_back(d);
             return 0;
         }}},
        {"needtrim", {2, 2, [&](const Args& a) {
             std::vector<uint16_t> w = words(a[1]);
             int flag = 0;
             int result = b.needTrim(uint8_t(num(a[0])), w.data(), int(2 * w.size()), &flag);
             std::printf("result %d, flag %d\n", result, flag);
             return result ? 0 : 1;
         }}},
        {"trimdata", {1, 1, [&](const Args& a) {
             std::vector<uint16_t> w = words(a[0]);
             std::vector<uint8_t> block;
             if (!b.buildTrimData(w.data(), int(2 * w.size()), &block)) return h.Fail("no trim data: the descriptors do not fit");
             std::printf("%zu bytes%s%s\n", block.size(), block.empty() ? "" : ": ", Hex(block).c_str());
             return 0;
         }}},
        {"rcquery", {1, 1, [&](const Args& a) {
             uint8_t out[4] = {};
             int result = b.rcDataQuery(int(num(a[0])), out, 4);
             std::printf("result %d: %s\n", result, Hex(out, 4).c_str());
             return result ? 0 : 1;
         }}},
        {"blocks", {0, 0, [&](const Args&) {
             b.updateChecksums();
             std::vector<uint8_t> ignore, rc;
             if (!b.ignoreMapBlock(&ignore) || !b.rcBlock(&rc)) return h.Code(ddfmaker::kBufferNotEnough);
             std::printf("ignore map (%zu): %s\nRC data (%zu): %s\n", ignore.size(), Hex(ignore).c_str(), rc.size(),
                         Hex(rc).c_str());
             return 0;
         }}},
        {"dump", {0, 0, [&](const Args&) {
             for (const std::string& box : b.dumpImages()) std::printf("%s\n", box.c_str());
             return 0;
         }}},
        {"lookup", {1, 1, [&](const Args& a) {
             ddfmaker::Description d = ddfmaker::loadDescription(h.folder, a[0]);
             if (d.code != ddfmaker::kSuccess) return h.Fail(ddfmaker::errorText(d.code, a[0]));
             std::printf("driver %s\nversion code %d\n", d.driverPath.c_str(), d.versionCode);
             if (d.versionCode == 0)
                 std::printf("resistor tolerance adjustment %u, %u\n", d.toleranceAdjust[0], d.toleranceAdjust[1]);
             std::printf("body %s\nbody2 %s\n", d.body.c_str(), d.body2.c_str());
             return 0;
         }}},
        {"load", {1, 3, [&](const Args& a) {
             int ok = h.app.initialAreaInfo(a[0], a.size() > 1 ? int(num(a[1])) : 0, 0, 0, a.size() > 2 ? a[2] : "");
             if (!ok) return h.Fail(ddfmaker::errorText(h.app.lastCode, a[0]));
             std::printf("%s: %s\n", a[0].c_str(), b.hasImage(1) ? "two images" : "one image");
             return 0;
         }}},
        {"build", {0, 4, [&](const Args& a) {
             ddfmaker::BuildOptions o;
             o.package = a.size() > 0 ? int(num(a[0])) : 0;
             o.optionBytes = a.size() > 1 ? int(num(a[1])) : 64;
             std::vector<uint16_t> w = a.size() > 2 ? words(a[2]) : std::vector<uint16_t>();
             if (a.size() > 2 && a[2] != "-") {
                 w.resize(std::max<size_t>(w.size(), size_t(o.optionBytes / 2)), 0);
                 o.words = w.data();
             }
             std::string switches = a.size() > 3 ? a[3] : "1,0,1,0";
             o.funcMapSwitch = int(num(ddfmaker::takeToken(switches, ",")));
             o.trimArgument = int(num(ddfmaker::takeToken(switches, ",")));
             o.flashLimit = int(num(ddfmaker::takeToken(switches, ",")));
             o.convertToDip = int(num(ddfmaker::takeToken(switches, ",")));
             if (b.getHolderText(3, 0).empty()) return h.Fail("no chip is loaded: load CHIP first");
             ddfmaker::AreaBlocks blocks;
             if (!h.app.getAreaData(o, &blocks)) return h.Fail(ddfmaker::errorText(h.app.lastCode, b.getHolderText(3, 0)));
             for (int i = 0; i < 2 && b.hasImage(i); ++i) {
                 std::printf("image %d: length %d, checksum 0x%04X\n", i, b.imageLength(i), b.imageChecksum(i));
                 for (const char* f : {"DeviceName", "Version", "PID", "OID", "OID_Offset", "DataStartAddr", "DataSize"}) {
                     const ddfmaker::ImageField* field = b.field(f, i);
                     std::printf("  %s=%s\n", f, std::string(f) == "DeviceName"
                                                  ? std::string(reinterpret_cast<const char*>(field->data.data()),
                                                                strnlen(reinterpret_cast<const char*>(field->data.data()), 12)).c_str()
                                                  : plat::StrPrintf("0x%X", b.fieldValue(f, i)).c_str());
                 }
                 for (int n = 0; n <= 4; ++n) {
                     if (!b.fieldValue("DataType" + std::to_string(n), i)) continue;
                     std::printf("  area %d: type %u, size 0x%X, flash 0x%X, chip 0x%X, shift %u\n", n,
                                 b.fieldValue("DataType" + std::to_string(n), i), b.fieldValue("DataSize" + std::to_string(n), i),
                                 b.fieldValue("DataAddrInFlash" + std::to_string(n), i),
                                 b.fieldValue("DataAddrInChip" + std::to_string(n), i), b.fieldValue("AddrShift" + std::to_string(n), i));
                 }
                 const ddfmaker::ImageField* op = b.field("CommandOP", i);
                 std::printf("  CommandSize=%u CommandOP=%s\n", b.fieldValue("CommandSize", i),
                             Hex(op->data.data(), b.fieldValue("CommandSize", i)).c_str());
             }
             // The block's bytes before CheckSum, plus CheckSum: 0 when the block is sound.
             uint32_t sum = 0;
             size_t n = blocks.asic.size();
             for (size_t k = 0; k + 2 < n; ++k) sum += blocks.asic[k];
             if (n >= 2) sum += uint32_t(blocks.asic[n - 2] | blocks.asic[n - 1] << 8);
             std::printf("ignore map block (%zu): %s\nRC data block (%zu)\nASIC block (%zu), sum with CheckSum 0x%04X: %s\n",
                         blocks.ignoreMap.size(), Hex(blocks.ignoreMap).c_str(), blocks.rcData.size(), blocks.asic.size(),
                         sum & 0xFFFF, Hex(blocks.asic.data(), std::min<size_t>(blocks.asic.size(), 48)).c_str());
             return 0;
         }}},
        {"checkini", {0, 0, [&](const Args&) {
             std::string report;
             int codes[2] = {};
             bool ok = h.app.checkDescriptions(&report, codes);
             std::printf("%s%s", report.c_str(), report.empty() || report.back() == '\n' ? "" : "\n");
             // A driver file that is missing or does not decode leaves no line of its own in the report.
             for (int kind = 0; kind < 2; ++kind)
                 if (codes[kind] == ddfmaker::kNoDriverFiles || codes[kind] == ddfmaker::kLoadDriverFailed)
                     std::printf("%s(%s)\n", ddfmaker::resultMessage(codes[kind]), kind ? "DriverOtherChip" : "DriverMCU");
             return ok ? 0 : 1;
         }}},
        {"poweron", {1, 2, [&](const Args& a) {
             int code = b.compilePowerOn(a[0], a.size() > 1 ? int(num(a[1])) : 0, image);
             if (code == ddfmaker::kSuccess)
                 std::printf("CommandSize=%u CommandOP=%s\n", b.fieldValue("CommandSize", image),
                             Hex(b.field("CommandOP", image)->data.data(), b.fieldValue("CommandSize", image)).c_str());
             return h.Code(code);
         }}},
        {"pins", {1, 1, [&](const Args& a) {
             ddfmaker::PackageLine line;
             bool newFb00 = false;
             int code = ddfmaker::parsePackageLine(a[0], &newFb00, &line);
             if (code != ddfmaker::kSuccess) return h.Code(code);
             std::printf("package %s, socket id 0x%X, life count %u, pins", line.name.c_str(), line.socketId, line.lifeCount);
             for (uint16_t w : line.words) std::printf(" 0x%04X", w);
             std::printf("\n");
             return 0;
         }}},
        {"shift", {1, 1, [&](const Args& a) {
             h.app.configShift = int(num(a[0]));
             return 0;
         }}},
        {"reports", {0, 0, [&](const Args&) {
             const ddfmaker::TrimReports& r = h.app.reports;
             std::printf("trim type %u\nHIRC: needed %d, message %u, state %d, value %g\n", h.app.trimType,
                         r.hircTrimNeeded, r.message[0], r.state[0], double(r.value[0]));
             std::printf("LIRC: message %u, state %d, value %g\nMIRC: pending %d, message %u, state %d, value %g\n",
                         r.message[0], r.state[1], double(r.value[1]), r.mircTrimPending, r.message[1], r.state[2],
                         double(r.value[2]));
             return 0;
         }}},
        {"number", {1, 1, [&](const Args& a) {
             std::printf("%u (0x%X)\n", num(a[0]), num(a[0]));
             return 0;
         }}},
        {"braced", {1, 1, [&](const Args& a) {
             std::string rest = a[0];
             std::string inner = ddfmaker::takeBraced(rest);
             std::printf("group \"%s\", rest \"%s\"\n", inner.c_str(), rest.c_str());
             return 0;
         }}},
        {"sub", {1, 1, [&](const Args& a) {
             ddfmaker::SubValue v = ddfmaker::parseSubValue(a[0]);
             std::printf("value %u, sub-value %u\n", v.value, v.sub);
             return 0;
         }}},
        {"hexbytes", {1, 1, [&](const Args& a) {
             std::vector<uint8_t> bytes;
             int n = ddfmaker::parseHexBytes(a[0], &bytes, false);
             if (n < 0) return h.Fail("no hexadecimal byte string: " + a[0]);
             std::printf("%d bytes: %s\n", n, Hex(bytes).c_str());
             return 0;
         }}},
    };
    while (at < args.size()) {
        auto it = commands.find(args[at]);
        if (it == commands.end()) {
            std::fprintf(stderr, "unknown command \"%s\"\n%s", args[at].c_str(), kUsage);
            return 2;
        }
        const Command& c = it->second;
        Args a;
        ++at;
        // Optional arguments are those that are not command names.
        while (at < args.size() && a.size() < c.max && (a.size() < c.min || !commands.count(args[at])))
            a.push_back(args[at++]);
        if (a.size() < c.min) {
            std::fprintf(stderr, "%s needs %zu arguments\n%s", it->first.c_str(), c.min, kUsage);
            return 2;
        }
        if (int rc = c.run(a)) return rc;
    }
    return 0;
}
