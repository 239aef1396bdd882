// progimage.so: the exports over the image buffer. They show no message and return 0 or a code.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/export.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "progimage/checks.h"
#include "progimage/exports.h"
#include "progimage/imagebase.h"

using namespace progimage;

namespace {

int g_fileKind = 0;
bool g_initialised = false;

std::string WideAt(const uint8_t* block, size_t at, size_t chars) {
    std::u16string wide;
    for (size_t i = 0; i < chars; ++i) {
        char16_t c = char16_t(block[at + 2 * i] | block[at + 2 * i + 1] << 8);
        if (!c) break;
        wide.push_back(c);
    }
    return plat::Utf16zToUtf8(wide.c_str());
}

ImageSettings SettingsOf(const ImageHandle* h) {
    const auto* b = static_cast<const uint8_t*>(h->pSettings);
    ImageSettings s;
    s.databasePath = WideAt(b, kDatabaseAt, 999);
    s.configurationPath = WideAt(b, kConfigurationAt, 999);
    s.table = WideAt(b, kTableAt, 259);
    std::memcpy(&s.checkSwitch, b + kCheckSwitchAt, 4);
    return s;
}

ImageRecord* RecordOf(ImageHandle* h) { return static_cast<ImageRecord*>(h->pImage); }

uint32_t Check(ImageHandle* h) {
    if (!g_initialised) return kNotInitialised;
    if (!h || h->nKind != 1 || !h->pImage || !h->pSettings) return kBadHandle;
    return 0;
}

const PinConfigEntry* Find(const PinTable* list, const std::string& name) {
    for (int32_t i = 0; list && i < list->count; ++i)
        if ((*list)[size_t(i)].name == name) return &(*list)[size_t(i)];
    return nullptr;
}

// The connector of the writer data against the writer's two lists (convert, or the check of update).
uint32_t ChooseConnector(ImageRecord& r, bool updating) {
    if (!r.writerParams.kind) return 0;
    const BodyRecord& body = r.image.body.record;
    const PinTable* first = ConnectorList(r.writerKind, body);
    const PinTable* second = SecondConnectorList(r.writerKind, body);
    std::string name = r.writerParams.connector;
    const PinConfigEntry* entry = nullptr;
    if (updating) {
        if (name.empty()) return 0;
        entry = Find(first, name);
        if (!entry) return kConnectorNotOffered;
        if (second && !Find(second, name)) return kNotInSecondOnUpdate;
    } else {
        if (!name.empty() && !Find(first, name)) name.clear();
        if (!name.empty() && second && !Find(second, name)) return kNotInSecondList;
        if (name.empty()) {
            for (int32_t i = 0; first && i < first->count && name.empty(); ++i)
                if (!second || Find(second, (*first)[size_t(i)].name)) name = (*first)[size_t(i)].name;
            if (name.empty() && second) return kNoCommonConnector;
        }
        entry = Find(first, name);
        if (!entry) return 0;
    }
    r.connectorDip = entry->hasDip;
    if (!entry->hasDip) {
        int32_t zero = 0;
        r.writerParams.SetItem(2, &zero, 1);
    }
    r.connectorName = entry->name;
    r.writerParams.connector = entry->name.substr(0, 999);
    return 0;
}

// A writer item as a number (0 without a writer or an item of that place).
uint32_t WriterItem(const ImageRecord& r, int id) {
    uint32_t value = 0;
    r.writerParams.GetItem(id, &value, sizeof value);
    return value;
}

bool HasTrimData(const BodyRecord& body) { return body.rcTrim.bytes.count && body.rcTrim.steps.count; }

// The rules that settle the option facts; true when one of them changed a fact. The programming
// voltage and the second one beside it come from the time table, or from the writer when its
// item 16 says so.
bool SettleFacts(ImageRecord& r) {
    OptionFacts& f = r.facts;
    const BodyRecord& body = r.image.body.record;
    bool changed = false;
    if (f.flag1) {
        f.flag1 = 0;
        changed = true;
    }
    if (f.checksumType == -1 || f.checksumType == 0) {
        f.checksumType = DefaultChecksumType(r.image.areas);
        changed = true;
    }
    const bool fromWriter = WriterItem(r, 16) != 0;
    const uint32_t programming = fromWriter ? WriterItem(r, 17) & 0xFFFF : body.timeTable.entries[22];
    const uint32_t second = fromWriter ? WriterItem(r, 19) & 0xFFFF : body.timeTable.entries[24];
    if (!f.guardBit && programming < 880) {
        f.guardBit = 1;
        changed = true;
    }
    int32_t flag2 = f.flag2;
    if (WriterItem(r, 35)) {
        r.fiveVolt = 0;
        flag2 = f.guardBit;
    } else {
        r.fiveVolt = (programming >> 8 & 0xFF) == 5 && (second >> 8 & 0xFF) == 5 && (body.head.features & 0xF) &&
                     HasTrimData(body) && f.guardBit;
        if (!r.fiveVolt || r.writerParams.connector.compare(0, 3, "ICP") != 0) flag2 = 0;
    }
    if (flag2 != f.flag2) {
        f.flag2 = flag2;
        changed = true;
    }
    return changed;
}

// The sum and CRC taken over the option copy go into the option words; the record keeps the
// values of its own checksum type.
void WriteChecksumsIntoOptions(ImageRecord& r) {
    const BodyRecord& body = r.image.body.record;
    uint16_t sum = 0, crc = 0;
    ImageChecksums(r.image, r.facts.checksumType, true, sum, crc, r.facts.firstBlockArrangement != 0);
    OptionFacts written = r.facts;
    written.checksum = sum;
    written.crc = crc;
    WriteFacts(*r.image.option, written, body.conditionalCheck.first, body.conditionalCheck.second);
}

uint32_t LockBase(const ImageRecord& r) { return PartialLockBase(r.image.body.record, r.image.firstBlock.size()); }

void Convert(ImageRecord& r) {
    MtpImage& image = r.image;
    r.converted = image.areas;
    if (!image.option) return;
    const BodyRecord& body = image.body.record;
    uint32_t guardWord = body.conditionalCheck.first;
    uint16_t guardMask = body.conditionalCheck.second;
    ReadFacts(*image.option, r.facts, true, guardWord, guardMask);
    if (SettleFacts(r)) WriteFacts(*image.option, r.facts, guardWord, guardMask);
    ImageChecksums(image, r.facts.checksumType, false, r.sum, r.crc, r.facts.firstBlockArrangement != 0);

    CSmartHandler(body, image.state, image.items).WriteParams(r.params, image.areas, LockBase(r));
    // The second state holds what a new image of the body gets.
    SmartItems none;
    CSmartHandler defaults(body, image.defaultState, none);
    defaults.DefaultParams(r.defaults);
    defaults.FixLockBit();
    defaults.ReadParams(r.defaults, image.areas, LockBase(r));

    const uint32_t low = body.head.optionId & 0xFFF;
    r.trimData = HasTrimData(body);
    r.checkedCrc = image.option->HasCrc() && low != 800 && low != 1048;
    r.identification = image.option->HasIdentification();

    WriteChecksumsIntoOptions(r);
    r.converted.optionCopy = image.areas.optionCopy;
    if (!r.trimData) {
        uint8_t one = 1;
        r.writerParams.SetItem(10, &one, 1);
    }
}

uint32_t Update(ImageRecord& r) {
    ImageAreas& a = r.image.areas;
    const ImageAreas& c = r.converted;
    auto back = [](const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
        std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
    };
    back(c.program, a.program);
    back(c.data, a.data);
    back(c.fourth, a.fourth);
    back(c.optionCopy, a.option);
    back(c.optionCopy, a.optionCopy);
    if (!r.image.option) return 0;
    const BodyRecord& body = r.image.body.record;
    ReadFacts(*r.image.option, r.facts, false, body.conditionalCheck.first, body.conditionalCheck.second);
    if (SettleFacts(r)) WriteFacts(*r.image.option, r.facts, body.conditionalCheck.first, body.conditionalCheck.second);

    // The host's parameter texts become the state the file carries.
    if (uint32_t code = CSmartHandler(body, r.image.state, r.image.items).ReadParams(r.params, a, LockBase(r)))
        return code;
    uint8_t& defaultMore = r.image.defaultState.bytes[24];
    defaultMore = uint8_t((defaultMore & ~1) | (r.defaults.lockChoice & 1));
    if (WriterItem(r, 12)) {
        defaultMore &= uint8_t(~1);
        r.image.state.bytes[24] &= uint8_t(~1);
    }
    WriteChecksumsIntoOptions(r);
    return 0;
}

void Release(ImageHandle* h) {
    delete RecordOf(h);
    delete[] static_cast<uint8_t*>(h->pSettings);
    h->nKind = 0;
    h->pImage = nullptr;
    h->pSettings = nullptr;
}

// The host's 16-character text of the settings block, kept with the image.
void CopyHostText(const ImageHandle* h, ImageRecord& r) {
    r.text = plat::Utf8ToUtf16(WideAt(static_cast<const uint8_t*>(h->pSettings), kTextAt, 16));
}

void WriteBack(ImageRecord& r, int* bodyIndex, char16_t* bodyName) {
    if (bodyIndex) *bodyIndex = r.image.body.bodyIndex;
    if (bodyName) {
        std::fill(bodyName, bodyName + 16, u'\0');
        for (size_t i = 0; i < 15 && r.image.body.name[i]; ++i) bodyName[i] = r.image.body.name[i];
    }
}

}  // namespace

BL_EXPORT int InitDll(int fileKind, ImageHandle* handle) {
    if (fileKind != 1 && fileKind != 2) return int(kBadFileKind);
    std::string version;
    if (!GetFileKindVersion(uint32_t(fileKind), version)) return int(kKindNotInTable);
    if (handle) {
        if (handle->nKind == 1) Release(handle);
        auto* record = new ImageRecord;
        record->fileKind = fileKind;
        auto* settings = new uint8_t[kSettingsBytes]();
        for (size_t i = 0; i < version.size() && i < 259; ++i) settings[kVersionAt + 2 * i] = uint8_t(version[i]);
        handle->nKind = 1;
        handle->pImage = record;
        handle->pSettings = settings;
    }
    g_fileKind = fileKind;
    g_initialised = true;
    return 0;
}

BL_EXPORT int NewFile(int, int* bodyIndex, char16_t* bodyName, ImageHandle* handle) {
    if (uint32_t code = Check(handle)) return int(code);
    ImageRecord& r = *RecordOf(handle);
    r.image = MtpImage{};
    r.params = ProgParamRecord{};
    r.image.body.bodyIndex = bodyIndex ? *bodyIndex : -1;
    for (size_t i = 0; bodyName && i < 15 && bodyName[i]; ++i) r.image.body.name[i] = bodyName[i];
    CopyHostText(handle, r);
    if (uint32_t code = CMTPBuffer(r.image, SettingsOf(handle)).NewImage()) return int(code);
    Convert(r);
    r.writer = FillWriterData(r.image.body, r.writerKind, r.image.firstBlock.size(), r.image.hasClass11);
    WriteBack(r, bodyIndex, bodyName);
    return 0;
}

BL_EXPORT int LoadFile(const char16_t* path, int* bodyIndex, char16_t* bodyName, ImageHandle* handle) {
    if (uint32_t code = Check(handle)) return int(code);
    ImageRecord& r = *RecordOf(handle);
    r.image = MtpImage{};
    r.params = ProgParamRecord{};
    r.image.body.path = path ? plat::Utf16zToUtf8(path) : std::string();
    CopyHostText(handle, r);
    if (uint32_t code = CMTPBuffer(r.image, SettingsOf(handle)).LoadImage(r.image.body.path)) return int(code);
    Convert(r);
    r.writer = FillWriterData(r.image.body, r.writerKind, r.image.firstBlock.size(), r.image.hasClass11);
    WriteBack(r, bodyIndex, bodyName);
    return 0;
}

BL_EXPORT int CovertData(ImageHandle* handle) {
    if (uint32_t code = Check(handle)) return int(code);
    ImageRecord& r = *RecordOf(handle);
    Convert(r);
    return int(ChooseConnector(r, false));
}

BL_EXPORT int UpdateCovertData(ImageHandle* handle) {
    if (uint32_t code = Check(handle)) return int(code);
    ImageRecord& r = *RecordOf(handle);
    // The host's writer choice: one flag of its group that the body's writers keep, else none.
    if (r.writerFlag) {
        int kind = KindForHostWriter(r.writerFlag, uint32_t(r.image.body.supportedWriters));
        if (kind != r.writerKind) {
            r.writerParams = WriterParams{};
            r.writerMode = 0;
            r.writer.connectors.clear();
            r.writer.secondConnectors.clear();
            r.writerKind = kind;
            if (kind) {
                r.writerParams = WriterParams(kind);
                r.writerParams.FillFromBody(r.image.body, r.writer);
            }
        }
    }
    if (uint32_t code = Update(r)) return int(code);
    // The writer confirms its mode, and the mode it answers is kept.
    r.writerParams.SetItem(30, &r.writerMode, 1);
    uint32_t mode = r.writerMode;
    if (r.writerParams.GetItem(28, &mode, sizeof mode)) r.writerMode = uint8_t(mode);
    return int(ChooseConnector(r, true));
}

BL_EXPORT int SaveFile(const char16_t* path, int, ImageHandle* handle, int areaSelector) {
    if (int code = UpdateCovertData(handle)) return code;
    ImageRecord& r = *RecordOf(handle);
    std::string target = path ? plat::Utf16zToUtf8(path) : std::string();
    if (target.empty()) target = r.image.body.path;
    if (target.empty()) return int(kNoPath);
    std::string extension = PathExtension(target);
    CMTPBuffer buffer(r.image, SettingsOf(handle));
    if (strcasecmp(extension.c_str(), "hex") == 0) return int(buffer.SaveHex(target));
    if (strcasecmp(extension.c_str(), "bin") == 0) {
        // A refused selector leaves the file that was there.
        if (areaSelector == -1) return int(kBinSelector);
        const ImageAreas& a = r.image.areas;
        const std::vector<uint8_t>* area = areaSelector == 0 && a.programUsed ? &a.program
                                           : areaSelector == 3 && a.optionUsed ? &a.option
                                           : areaSelector == 1 && a.dataUsed   ? &a.data
                                                                               : nullptr;
        std::string bytes = area ? std::string(area->begin(), area->end()) : std::string();
        // The file is made and written in one step: a file that cannot be made is the HEX and MTP
        // saves' code too.
        return plat::WriteFileAtomic(target, bytes) ? 0 : int(kCannotCreate);
    }
    return int(buffer.SaveImage(target));
}

BL_EXPORT int ReleaseResource(ImageHandle* handle) {
    if (!handle || handle->nKind != 1) return int(kBadHandle);
    Release(handle);
    return 0;
}
