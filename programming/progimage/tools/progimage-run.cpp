// progimage-run: the chip configuration value parsers at a shell. It keeps one body record and
// reads the values given in order into it, printing what each parser stored, or the code with
// which a load stops when the parser refuses the value.
//
//   progimage-run FORM VALUE... [FORM VALUE...]...
//   progimage-run load DATABASE TABLE CONFIGURATION BODY|PID:OID [nocheck]
//   progimage-run crc TEXT
//   progimage-run image COMMAND [ARGS]... [COMMAND [ARGS]...]...
//       the exports of progimage.so on one handle: init KIND, settings DATABASE TABLE CONFIGURATION
//       [nocheck], text TEXT, new BODY, load FILE, writer FLAG, connector NAME, firstblock (the
//       checksums take the first block in front), convert, update, save FILE [SELECTOR], show,
//       release
//
// The RC trim takes its value and the RC high value; the firmware versions take the decoded
// configuration file and the body name.
// Exit status 0 when every value was accepted, 1 when one was refused (the rest are not read),
// 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/usage.h"
#include "progimage/body.h"
#include "platform/module.h"
#include "platform/text.h"
#include "progimage/checks.h"
#include "progimage/exports.h"

namespace {

using namespace progimage;

const char kUsage[] =
    "usage: progimage-run FORM VALUE... [FORM VALUE...]...\n"
    "forms: body, partiallock, ignore (list with built-in pairs), ignorewritten (list as written),\n"
    "       check, eedata, programming, timetable, poweron, romcheck, lirc, mirc, temperature, ldo\n"
    "       rc VALUE HIGH        the RC trim with its RC high value\n"
    "       versions FILE BODY   the firmware versions of a body in a configuration file\n"
    "The ignore lists and the ROM check read the option word count and chip kind of the body line\n"
    "read before them.\n"
    "       progimage-run load DATABASE TABLE CONFIGURATION BODY|PID:OID [nocheck]\n"
    "                            finds a body in the body database and reads its encoded configuration\n"
    "       progimage-run crc TEXT  the CRC-16 from 0 and from 0xFFFF, and the byte sum, of the text\n"
    "       progimage-run image COMMAND [ARGS]...  the exports of progimage.so on one image handle:\n"
    "           init KIND, settings DATABASE TABLE CONFIGURATION [nocheck], text TEXT (the host's text\n"
    "           of 16 characters), new BODY, load FILE, writer FLAG, connector NAME, firstblock (the\n"
    "           checksums take the first block in front), convert, update, save FILE [SELECTOR], show,\n"
    "           release\n";

template <class T, class F>
void PrintList(const char* title, const ValueList<T>& list, F each) {
    std::printf("%s: %u\n", title, list.count);
    for (size_t i = 0; i < list.count; ++i) {
        std::printf("  ");
        each(list[i]);
        std::printf("\n");
    }
}

// The firmware versions never stop a load: they have no code of their own.
constexpr ValueForm kVersions = ValueForm(-1);

struct Form {
    const char* name;
    ValueForm form;
    int arguments = 1;
};
const Form kForms[] = {
    {"body", ValueForm::BodyLine}, {"partiallock", ValueForm::PartialLock},
    {"ignore", ValueForm::IgnoreWithBuiltIn}, {"ignorewritten", ValueForm::IgnoreAsWritten},
    {"check", ValueForm::ConditionalCheck}, {"eedata", ValueForm::EEData},
    {"programming", ValueForm::Programming}, {"timetable", ValueForm::TimeTable},
    {"poweron", ValueForm::PowerOn}, {"romcheck", ValueForm::RomCheck},
    {"rc", ValueForm::RcTrim, 2}, {"lirc", ValueForm::LircTrim}, {"mirc", ValueForm::MircTrim},
    {"temperature", ValueForm::TemperatureTrim}, {"ldo", ValueForm::LdoTrim}, {"versions", kVersions, 2},
};

void PrintSteps(const char* title, const ValueList<TrimStep>& steps) {
    PrintList(title, steps, [](const TrimStep& s) {
        std::printf("%u %u %u{0x%X 0x%X 0x%X} %u %u.%u %u.%u", s.item0, s.item1, s.item2, s.item2Bytes[0],
                    s.item2Bytes[1], s.item2Bytes[2], s.item3, s.item4a, s.item4b, s.item5a, s.item5b);
    });
}

void PrintBytes(const char* title, const ValueList<uint8_t>& bytes) {
    std::printf("%s:", title);
    for (size_t i = 0; i < bytes.count; ++i) std::printf(" 0x%02X", bytes[i]);
    std::printf("\n");
}

template <size_t M>
void PrintOscillator(const OscillatorTrimRecord<M>& r) {
    std::printf("first: 0x%X 0x%X\n", r.first[0], r.first[1]);
    PrintBytes("bytes", r.bytes);
    std::printf("second: 0x%X 0x%X\n", r.second[0], r.second[1]);
    PrintSteps("steps", r.steps);
    std::printf("tail: %u %u{0x%X 0x%X 0x%X}", r.item0, r.item1, r.item1Bytes[0], r.item1Bytes[1], r.item1Bytes[2]);
    for (uint16_t n : r.middle) std::printf(" %u", n);
    std::printf(" %u.%u 0x%X.0x%X{%s}", r.pair[0], r.pair[1], r.textPair[0], r.textPair[1], r.text.c_str());
    for (uint16_t n : r.last) std::printf(" %u", n);
    std::printf("\n");
}

void PrintHead(const BodyHead& h) {
    std::string name;
    for (char16_t c : h.name) {
        if (!c) break;
        name.push_back(c < 0x80 ? char(c) : '?');
    }
    std::printf("name: %s\nfield1: 0x%X\nproduct id: 0x%X\noption id: 0x%X\n", name.c_str(), h.type, h.productId,
                h.optionId);
    std::printf("rom: 0x%X, %u words\noption: 0x%X, %u words\n", h.romAddress, h.romWords, h.optionAddress,
                h.optionWords);
    std::printf("eeprom: 0x%X, %u bytes, blank 0x%X\nextra: 0x%X, %u bytes\n", h.eepromAddress, h.eepromSize,
                h.eepromBlank, h.extraAddress, h.extraSize);
    std::printf("fields 12-15: 0x%X 0x%X 0x%X 0x%X\nfields 16-18: %u %u %u\n", h.protection[0], h.protection[1],
                h.protection[2], h.protection[3], h.partialLockFlag, h.resetEntry, h.matchPatternFlag);
    std::printf("eedata key: %u\nchip kind: %u\npower-on key: %u\ntime table key: %u\nfields 23-24: %u %u\n",
                h.eeDataKey, h.chipKind, h.powerOnKey, h.timeTableKey, h.romWidth, h.word25);
    std::printf("fields 25-27: %u %u %u\nfeatures: 0x%X\nfield29: 0x%X\nfield30: 0x%X\ntext: %s\n",
                h.lineFlags[0], h.lineFlags[1], h.lineFlags[2], h.features, h.deviceCode, h.propertyFlags,
                h.bodyText.c_str());
}

bool Run(CBody8Handler& handler, BodyRecord& r, ValueForm form, const std::string& value, const std::string& second) {
    if (form == kVersions) {
        handler.ReadBodyFirmwareVersions(value, second);
        handler.ReadProgrammerFirmwareVersions(value);
        std::printf("firmware versions:");
        for (uint16_t v : r.firmwareVersions) std::printf(" 0x%X", v);
        std::printf("\n");
        return true;
    }
    switch (form) {
    case ValueForm::BodyLine:
        if (!handler.ParseBodyLine(value)) return false;
        PrintHead(r.head);
        return true;
    case ValueForm::PartialLock:
        if (!handler.ParsePartialLock(value)) return false;
        PrintList("partial lock", r.partialLock, [](const PartialLockEntry& e) {
            std::printf("word 0x%X bit %u pages %u-%u", e.word, e.bit, e.firstPage, e.lastPage);
        });
        return true;
    case ValueForm::IgnoreWithBuiltIn:
    case ValueForm::IgnoreAsWritten: {
        bool written = form == ValueForm::IgnoreAsWritten;
        if (!handler.ParseIgnore(value, written ? 1 : 0)) return false;
        PrintList(written ? "ignore as written" : "ignore with built-in pairs",
                  written ? r.ignoreAsWritten : r.ignoreWithBuiltIn,
                  [](const IgnoreEntry& e) { std::printf("word 0x%X mask 0x%04X", e.index, e.mask); });
        return true;
    }
    case ValueForm::ConditionalCheck:
        if (!handler.ParseConditionalCheck(value)) return false;
        std::printf("numbers: 0x%X 0x%X\n", r.conditionalCheck.first, r.conditionalCheck.second);
        PrintList("bytes", r.conditionalCheck.bytes, [](uint8_t b) { std::printf("0x%02X", b); });
        PrintList("pairs", r.conditionalCheck.pairs,
                  [](const CheckPair& p) { std::printf("0x%X 0x%X", p.first, p.second); });
        return true;
    case ValueForm::EEData:
        if (!handler.ParseEEData(value)) return false;
        std::printf("eedata: %s 0x%X 0x%X 0x%X\n", r.eeData.text.c_str(), r.eeData.first, r.eeData.second,
                    r.eeData.third);
        return true;
    case ValueForm::Programming:
        if (!handler.ParseProgramming(value)) return false;
        std::printf("programming: 0x%X 0x%X 0x%X\n", r.programming.bytes[0], r.programming.bytes[1],
                    r.programming.bytes[2]);
        return true;
    case ValueForm::TimeTable:
        if (!handler.ParseTimeTable(value)) return false;
        for (size_t i = 0; i < r.timeTable.entries.size(); ++i)
            std::printf("time %zu: 0x%X\n", i, r.timeTable.entries[i]);
        return true;
    case ValueForm::PowerOn:
        handler.ParsePowerOn(value);
        std::printf("power-on: %s\n", r.powerOnText.c_str());
        return true;
    case ValueForm::RomCheck:
        handler.ParseRomCheck(value);
        std::printf("rom check: %s\n", r.romCheckText.c_str());
        return true;
    case ValueForm::RcTrim:
        if (!handler.ParseRcTrim(value, second)) return false;
        PrintOscillator(r.rcTrim);
        PrintSteps("high steps", r.rcTrim.highSteps);
        return true;
    case ValueForm::MircTrim:
        if (!handler.ParseMircTrim(value, {})) return false;
        PrintOscillator(r.mircTrim);
        return true;
    case ValueForm::LircTrim:
        if (!handler.ParseLircTrim(value, {})) return false;
        std::printf("first: 0x%X 0x%X\n", r.lircTrim.first[0], r.lircTrim.first[1]);
        PrintSteps("steps", r.lircTrim.steps);
        std::printf("bytes: 0x%X 0x%X 0x%X\n", r.lircTrim.bytes[0], r.lircTrim.bytes[1], r.lircTrim.bytes[2]);
        return true;
    case ValueForm::TemperatureTrim: {
        if (!handler.ParseTemperatureTrim(value)) return false;
        const TemperatureTrimRecord& t = r.temperatureTrim;
        std::printf("first: 0x%X 0x%X\n", t.first[0], t.first[1]);
        PrintBytes("bytes", t.bytes);
        PrintBytes("second bytes", t.bytes2);
        PrintList("words", t.words, [](uint32_t w) { std::printf("0x%08X", w); });
        std::printf("tail: 0x%X 0x%04X\n", t.item0, t.item1);
        return true;
    }
    case ValueForm::LdoTrim: {
        if (!handler.ParseLdoTrim(value)) return false;
        const LdoTrimRecord& l = r.ldoTrim;
        std::printf("first: 0x%X 0x%X\n", l.first[0], l.first[1]);
        PrintList("steps", l.steps, [](const LdoStep& s) {
            std::printf("%u %u %u %u.%u %u %u.%u", s.item0, s.item1, s.item2, s.item3a, s.item3b, s.item4, s.item5a,
                        s.item5b);
        });
        std::printf("tail: 0x%X 0x%X 0x%04X\n", l.item0, l.item1, l.item2);
        return true;
    }
    default:
        return false;
    }
}

void PrintPins(const char* title, const PinTable& table) {
    std::printf("%s: %d\n", title, table.count);
    for (int32_t i = 0; i < table.count; ++i) {
        const PinConfigEntry& e = table[size_t(i)];
        std::printf("  %s 0x%X%s%s%s%s\n", e.name.c_str(), unsigned(e.code), e.hasDip ? " dip " : "",
                    e.hasDip ? e.dip.c_str() : "", e.dpToAn.empty() ? "" : " an ", e.dpToAn.c_str());
    }
}

int Load(int argc, char** argv) {
    if (argc < 6 || argc > 7 || (argc == 7 && std::strcmp(argv[6], "nocheck") != 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    BodyObject body;
    std::string which = argv[5];
    uint16_t pid = 0, oid = 0;
    if (size_t colon = which.find(':'); colon != std::string::npos) {
        pid = uint16_t(std::strtoul(which.substr(0, colon).c_str(), nullptr, 0));
        oid = uint16_t(std::strtoul(which.substr(colon + 1).c_str(), nullptr, 0));
    } else if (which.size() < kNameChars) {
        std::copy(which.begin(), which.end(), body.name.begin());
    } else {
        std::fprintf(stderr, "progimage-run: a body name has at most %zu characters\n", kNameChars - 1);
        return 2;
    }
    CBody8Handler handler(body, argv[2], argv[4], argv[3], argc == 7 ? 1 : 0);
    if (uint32_t code = handler.LoadBodyFromConfiguration(pid, oid)) {
        std::printf("load refused: 0x%X\n", code);
        return 1;
    }
    std::printf("body index: %d\nsupported writers: 0x%X\n", body.bodyIndex, unsigned(body.supportedWriters));
    PrintHead(body.record.head);
    PrintPins("pin table", body.record.pinTable);
    PrintPins("connector table", body.record.connectorTable);
    PrintPins("default ICP table", body.record.defaultIcpTable);
    PrintPins("LDO pin table", body.record.ldoPinTable);
    if (body.record.ispData.size) std::printf("ISP data: %s %u\n", body.record.ispData.name.c_str(), body.record.ispData.size);
    return 0;
}

void PutWide(uint8_t* block, size_t at, const std::string& text, size_t chars) {
    std::u16string wide = plat::Utf8ToUtf16(text);
    for (size_t i = 0; i < wide.size() && i + 1 < chars; ++i) {
        block[at + 2 * i] = uint8_t(wide[i]);
        block[at + 2 * i + 1] = uint8_t(wide[i] >> 8);
    }
}

int Image(int argc, char** argv) {
    plat::Module module;
    if (!module.Load("progimage.dll")) {
        std::fprintf(stderr, "progimage-run: %s\n", module.errorText().c_str());
        return 1;
    }
    auto init = module.Symbol<decltype(&InitDll)>("InitDll");
    auto newFile = module.Symbol<decltype(&NewFile)>("NewFile");
    auto loadFile = module.Symbol<decltype(&LoadFile)>("LoadFile");
    auto convert = module.Symbol<decltype(&CovertData)>("CovertData");
    auto update = module.Symbol<decltype(&UpdateCovertData)>("UpdateCovertData");
    auto saveFile = module.Symbol<decltype(&SaveFile)>("SaveFile");
    auto release = module.Symbol<decltype(&ReleaseResource)>("ReleaseResource");
    if (!init || !newFile || !loadFile || !convert || !update || !saveFile || !release) {
        std::fprintf(stderr, "progimage-run: %s\n", module.errorText().c_str());
        return 1;
    }
    ImageHandle handle{0, nullptr, nullptr};
    std::string database, table, configuration, text;
    int32_t check = 0;
    auto settle = [&] {
        if (!handle.pSettings) return;
        auto* b = static_cast<uint8_t*>(handle.pSettings);
        PutWide(b, kDatabaseAt, database, 1000);
        PutWide(b, kConfigurationAt, configuration, 1000);
        PutWide(b, kTableAt, table, 260);
        PutWide(b, kTextAt, text, 17);
        std::memcpy(b + kCheckSwitchAt, &check, 4);
    };
    int status = 0;
    for (int i = 2; i < argc && status == 0;) {
        std::string command = argv[i];
        auto arg = [&](int n) { return i + n < argc ? std::string(argv[i + n]) : std::string(); };
        int used = 1, code = 0;
        if (command == "init" && i + 1 < argc) {
            code = init(std::atoi(argv[i + 1]), &handle);
            settle();
            used = 2;
        } else if (command == "settings" && i + 3 < argc) {
            database = argv[i + 1];
            table = argv[i + 2];
            configuration = argv[i + 3];
            used = 4;
            check = arg(4) == "nocheck";
            used += check;
            settle();
        } else if (command == "text" && i + 1 < argc) {
            text = argv[i + 1];
            used = 2;
            settle();
        } else if (command == "new" && i + 1 < argc) {
            std::u16string name = plat::Utf8ToUtf16(argv[i + 1]);
            char16_t buffer[16] = {};
            for (size_t k = 0; k < name.size() && k < 15; ++k) buffer[k] = name[k];
            int index = -1;
            code = newFile(0, &index, buffer, &handle);
            if (!code) std::printf("body index: %d\n", index);
            used = 2;
        } else if (command == "load" && i + 1 < argc) {
            int index = -1;
            char16_t buffer[16] = {};
            code = loadFile(plat::Utf8ToUtf16(argv[i + 1]).c_str(), &index, buffer, &handle);
            if (!code) std::printf("body index: %d\nbody: %s\n", index, plat::Utf16zToUtf8(buffer).c_str());
            used = 2;
        } else if (command == "writer" && i + 1 < argc) {
            if (handle.nKind == 1)
                static_cast<ImageRecord*>(handle.pImage)->writerFlag = uint32_t(std::strtoul(argv[i + 1], nullptr, 0));
            used = 2;
        } else if (command == "firstblock") {
            if (handle.nKind == 1) static_cast<ImageRecord*>(handle.pImage)->facts.firstBlockArrangement = 1;
        } else if (command == "connector" && i + 1 < argc) {
            if (handle.nKind == 1) static_cast<ImageRecord*>(handle.pImage)->writerParams.connector = argv[i + 1];
            used = 2;
        } else if (command == "convert") {
            code = convert(&handle);
        } else if (command == "update") {
            code = update(&handle);
        } else if (command == "save" && i + 1 < argc) {
            bool selector = i + 2 < argc && std::strspn(argv[i + 2], "-0123456789") == std::strlen(argv[i + 2]);
            code = saveFile(plat::Utf8ToUtf16(argv[i + 1]).c_str(), 0, &handle, selector ? std::atoi(argv[i + 2]) : 0);
            used = selector ? 3 : 2;
        } else if (command == "show") {
            if (handle.nKind != 1) {
                code = int(kBadHandle);
            } else {
                const ImageRecord& r = *static_cast<const ImageRecord*>(handle.pImage);
                std::printf("checksum type: %d\nsum: 0x%04X\ncrc: 0x%04X\n", r.facts.checksumType, r.sum, r.crc);
                std::printf("text: %s\n", plat::Utf16zToUtf8(r.text.c_str()).c_str());
                std::printf("supported writers: 0x%X\nsupply voltage: %s\nprogramming voltage: %s\npartial lock: %s\n",
                            unsigned(r.writer.supportedWriters), r.writer.supplyVoltage.c_str(),
                            r.writer.programmingVoltage.c_str(), r.writer.partialLock.c_str());
                std::printf("writer kind: %d\nconnectors: %s\nconnector: %s (dip %d)\n", r.writerKind,
                            r.writer.connectors.c_str(), r.connectorName.c_str(), r.connectorDip);
                for (const auto* p : {&r.params, &r.defaults}) {
                    const char* what = p == &r.params ? "" : "default ";
                    std::printf("%soperation 2: %s\n%soperation 8: %s\n%soperation 1: %s\n%soperation 4: %s\n"
                                "%soperation 16: %s\n%spage sizes: %s\n",
                                what, p->operation2.c_str(), what, p->operation8.c_str(), what, p->operation1.c_str(),
                                what, p->operation4.c_str(), what, p->operation16.c_str(), what, p->pageSizes.c_str());
                }
            }
        } else if (command == "release") {
            code = release(&handle);
        } else {
            std::fprintf(stderr, "progimage-run: unknown image command \"%s\" or missing values\n%s", argv[i], kUsage);
            status = 2;
            break;
        }
        if (code) {
            std::printf("%s refused: 0x%X\n", command.c_str(), unsigned(code));
            status = 1;
        }
        i += used;
    }
    if (handle.nKind == 1) release(&handle);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    if (argc >= 3 && std::strcmp(argv[1], "image") == 0) return Image(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "load") == 0) return Load(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "crc") == 0) {
        const auto* text = reinterpret_cast<const uint8_t*>(argv[2]);
        size_t n = std::strlen(argv[2]);
        std::printf("crc: 0x%04X 0x%04X\nsum: 0x%04X\n", Crc16(text, n, 0), Crc16(text, n, 0xFFFF), ByteSum16(true, text, n));
        return 0;
    }
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    BodyRecord record;
    CBody8Handler handler(record);
    for (int i = 1; i < argc; ) {
        const Form* form = nullptr;
        for (const Form& f : kForms)
            if (std::strcmp(f.name, argv[i]) == 0) form = &f;
        if (!form) {
            std::fprintf(stderr, "progimage-run: unknown form \"%s\"\n%s", argv[i], kUsage);
            return 2;
        }
        if (i + form->arguments >= argc) {
            std::fprintf(stderr, "progimage-run: \"%s\" needs %d value(s)\n%s", argv[i], form->arguments, kUsage);
            return 2;
        }
        std::string second = form->arguments > 1 ? argv[i + 2] : "";
        if (!Run(handler, record, form->form, argv[i + 1], second)) {
            std::printf("%s refused: 0x%X\n", form->name, LoadCode(form->form));
            return 1;
        }
        i += 1 + form->arguments;
    }
    return 0;
}
