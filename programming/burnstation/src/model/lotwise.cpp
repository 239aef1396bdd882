/*
 * Keeps a chosen set of chip operations (erase, blank check, program, verify, user data, lock,
 * counter) as a model and converts it to and from a binary block and a saved file. ApplyOperation
 * changes the model and BuildLists derives the shown lists from it. BuildOperationBlob packs the
 * model into a header, range records and a checksum and hands the block to the context;
 * ReadOperationBlob does the reverse. The file adds a version, an IC name, optional user data and
 * its own checksum around that block. Range records are made and parsed by supplied range
 * functions, so both directions need the same ones.
 */
#include "burnstation/lotwise.h"

#include <algorithm>
#include <cstring>

#include "burnstation/app.h"
#include "burnstation/uiservices.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace burnstation {

namespace {

uint16_t Sum16(const uint8_t* p, size_t n) {
    // The sum wraps at 65536. Writers store its negative, so that data and checksum together add
    // up to 0.
    uint16_t s = 0;
    for (size_t i = 0; i < n; ++i) s = uint16_t(s + p[i]);
    return s;
}

void Put24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

// Builds a one-range list: a count byte, then start and end as 24 bits, low byte first, with the
// end included. 0x100 to 0x1FF gives 01 00 01 00 FF 01 00.
std::vector<uint8_t> OneRange(uint32_t start, uint32_t end) {
    std::vector<uint8_t> list(7, 0);
    list[0] = 1;
    Put24(&list[1], start);
    Put24(&list[4], end);
    return list;
}

// The lock families whose lock words count from word 32.
bool HighLockFamily(uint8_t family) {
    return family == 19 || family == 20 || (family >= 28 && family <= 32);
}

// One group's records: the area byte, the records and their count.
struct AreaRecords {
    uint8_t areas = 0;
    std::vector<uint8_t> records;
    size_t count() const { return records.size() / kRangeRecordSize; }
};

// A record's areas and, through the builder's range function, their range records.
// `reservedWords`: the words the writer keeps at the end of the program ROM; each code range's
// end moves on by them. `dataBytes`: the data the loaded file gave (0 none); the first data range
// ends where that data ends, so that no byte beyond the file's data is written.
AreaRecords AreaRecordsOf(const OperationAreas& r, const RangeFunctions& ranges, uint32_t reservedWords = 0,
                          uint32_t dataBytes = 0) {
    AreaRecords out;
    // The area bits are set before the range function is tested, so without one the group still
    // names its areas and has no records.
    if (r.codeChosen) out.areas |= 0x80;
    if (r.optionChosen) out.areas |= 0x40;
    if (r.dataChosen) out.areas |= 0x20;
    if (r.voiceChosen) out.areas |= 0x10;
    if (!ranges.make) return out;
    // A chosen area is always asked for: with no list the builder gives its whole range.
    auto ranged = [&](uint8_t romType, int32_t mode, const std::vector<uint8_t>& list) {
        // The range function takes its input list from this buffer and leaves the records in it,
        // so each area gets a fresh zeroed one. A count of 0 stands for the whole area.
        std::vector<uint8_t> buffer(kRangeBufferSize, 0);
        if (mode == kModeRange && !list.empty() && list[0] >= 1)
            std::memcpy(buffer.data(), list.data(), std::min(list.size(), buffer.size()));
        const int n = ranges.make(romType, 1, buffer.data(), uint16_t(buffer.size()));
        // A result of 0 or less adds no records, and a larger one is cut to the buffer size.
        if (n > 0) out.records.insert(out.records.end(), buffer.begin(), buffer.begin() + std::min<size_t>(size_t(n), buffer.size()));
    };
    if (r.codeChosen) {
        // Works on a copy, because the move of the ends is for this block and must not reach the
        // model or a later build.
        std::vector<uint8_t> code = r.codeRanges;
        // {count, then per range start and end, 24 bits each}
        if (reservedWords && r.codeMode == kModeRange && !code.empty())
            for (size_t i = 0, at = 4; i < code[0] && at + 3 <= code.size(); ++i, at += 6) {
                // The first end lies at 4, behind the count and a three-byte start, and the next
                // ones six bytes apart. With 16 reserved words an end of 0x0FEF becomes 0x0FFF.
                const uint32_t end = (code[at] | code[at + 1] << 8 | code[at + 2] << 16) + reservedWords;
                code[at] = uint8_t(end);
                code[at + 1] = uint8_t(end >> 8);
                code[at + 2] = uint8_t(end >> 16);
            }
        ranged(1, r.codeMode, code);
    }
    if (r.dataChosen) {
        std::vector<uint8_t> data = r.dataRanges;
        // {count, start, end}: the first range, when it starts within the file's data.
        if (dataBytes && r.dataMode == kModeRange && data.size() >= 7 && data[0] >= 1 &&
            plat::GetU24LE(&data[1]) < dataBytes && plat::GetU24LE(&data[4]) > dataBytes - 1) {
            // With 64 bytes of file data a range 0 to 127 becomes 0 to 63. A range that starts
            // behind the data or ends within it is left as it is.
            const uint32_t end = dataBytes - 1;
            data[4] = uint8_t(end);
            data[5] = uint8_t(end >> 8);
            data[6] = uint8_t(end >> 16);
        }
        ranged(3, r.dataMode, data);
    }
    if (r.voiceChosen) ranged(4, r.voiceMode, r.voiceRanges);
    if (r.optionChosen) {
        // The option area takes no range list: one zeroed record goes in, and its records come
        // after those of the other areas.
        uint8_t option[kRangeRecordSize] = {};
        const int n = ranges.make(2, 1, option, sizeof option);
        if (n > 0) out.records.insert(out.records.end(), option, option + std::min<size_t>(size_t(n), sizeof option));
    }
    return out;
}

// The byte of the lock map a lock word's bits go to; false outside the map.
bool LockBitIndex(const std::optional<programming::IcInfoRecord>& ic, uint16_t word, int* index) {
    // A lock word takes two bytes of the map. For the high families word 32 is the first one, so
    // word 33 gives 66 - 64 = byte 2. A word below 32 gives a negative index there and is refused.
    int i = 2 * int(word);
    if (ic && HighLockFamily(ic->lockFamily)) i -= 64;
    *index = i;
    return i >= 0 && i < int(kLockMapSize);
}

// The lock record's bits in the lock map; false when a lock word of the IC is outside the map.
bool FillLockMap(const OperationAreas& lock, const std::optional<programming::IcInfoRecord>& ic, uint8_t* map) {
    bool valid = true;
    // A lock bit the IC does not have (mask 0) sets nothing.
    auto setBit = [&](uint16_t word, uint16_t mask) {
        if (!mask) return;
        int i = 0;
        // The second byte has to be inside the map just when the mask has bits in its upper half,
        // so a low-byte mask may use the last byte.
        if (!LockBitIndex(ic, word, &i) || ((mask >> 8) && i + 1 >= int(kLockMapSize))) {
            valid = false;
            return;
        }
        map[i] |= uint8_t(mask);
        if (mask >> 8) map[i + 1] |= uint8_t(mask >> 8);
    };
    // A range list exactly as long as the map is a ready map, as ApplyPartialRange and ReadLockMap
    // leave it. In other cases the IC's whole-code lock bit is used.
    if (lock.codeChosen) {
        if (lock.codeMode == kModeRange && lock.codeRanges.size() == kLockMapSize)
            std::memcpy(map, lock.codeRanges.data(), kLockMapSize);
        else if (ic)
            setBit(ic->codeLockWord, ic->codeLockMask);
    }
    // Comes after the code part, because copying a ready map would overwrite a data bit set before
    // it.
    if (lock.dataChosen && ic) setBit(ic->dataLockWord, ic->dataLockMask);
    return valid;
}

// A group's records read back into a record through the builder's parse function; the whole-area
// flags tell code, voice and data "All". 1, or 0 when a record does not fit the IC.
int ReadAreaRecords(const RangeFunctions& ranges, const std::optional<programming::IcInfoRecord>& ic, uint8_t areas,
                    const uint8_t* records, size_t count, OperationAreas* r, bool wholeCode, bool wholeVoice,
                    bool wholeData) {
    // The chosen flags come from the area byte, not from the records. The records fill in modes
    // and ranges, and areas that had none are settled at the end.
    r->codeChosen = (areas & 0x80) ? 1 : 0;
    r->optionChosen = (areas & 0x40) ? 1 : 0;
    r->dataChosen = (areas & 0x20) ? 1 : 0;
    r->voiceChosen = (areas & 0x10) ? 1 : 0;
    bool code = false, data = false, voice = false;
    size_t done = 0;
    // A list of ranges inside an area of `size` units: "All" when it is the whole area and the
    // block says so, else the ranges, each of which must lie inside the area.
    auto take = [](const std::vector<uint8_t>& list, uint32_t size, bool whole, int32_t* mode,
                   std::vector<uint8_t>* ranges) {
        const size_t n = list[0];
        // For an area of 0x1000 units the single range 0 to 0xFFF counts as "All" if the block's
        // flag says so. Without the flag the same range stays a range.
        if (whole && n == 1 && plat::GetU24LE(&list[1]) == 0 && size && plat::GetU24LE(&list[4]) == size - 1) {
            *mode = kModeAll;
            ranges->clear();
            return true;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t start = plat::GetU24LE(&list[1 + 6 * i]), end = plat::GetU24LE(&list[4 + 6 * i]);
            // An area the IC does not have, size 0, cannot hold a range, so its records refuse the
            // whole group.
            if (end < start || size == 0 || end > size - 1) return false;
        }
        *mode = kModeRange;
        *ranges = list;
        return true;
    };
    while (done < count) {
        if (!ranges.parse) return 0;
        const size_t left = count - done;
        // The parse function gets a private copy of the remaining records, because it writes the
        // range list over its input.
        std::vector<uint8_t> scratch(records + kRangeRecordSize * done, records + kRangeRecordSize * count);
        uint8_t romType = 0;
        const int used = ranges.parse(uint8_t(std::min<size_t>(left, 255)), &romType, scratch.data(),
                                       uint16_t(std::min<size_t>(scratch.size(), 0xFFFF)));
        // A step must use at least one whole record and no more than are left. A result of 0 would
        // otherwise keep this loop running forever.
        if (used <= 0 || used % kRangeRecordSize || size_t(used) / kRangeRecordSize > left) return 0;
        const size_t n = size_t(used) / kRangeRecordSize;
        scratch.resize(std::min(scratch.size(), 1 + 6 * n));
        const std::vector<uint8_t>& list = scratch;
        // The list's count byte must agree with the number of records used, since the checks that
        // follow walk the list by that count.
        if (list.empty() || list[0] != n) return 0;
        switch (romType) {
        case 1:
            if (!take(list, ic ? ic->codeSize : 0, wholeCode, &r->codeMode, &r->codeRanges)) return 0;
            code = true;
            break;
        case 4:
            if (!take(list, ic ? ic->voiceSize : 0, wholeVoice, &r->voiceMode, &r->voiceRanges)) return 0;
            voice = true;
            break;
        // Option records carry nothing to keep; the chosen flag from the area byte is enough.
        case 2: break;
        default:
            // The data ranges are kept as they came (an erase group tells no data flag: a list of
            // the whole area is "All").
            if (!take(list, ic ? ic->dataSize : 0, true, &r->dataMode, &r->dataRanges)) return 0;
            if (wholeData && r->dataMode == kModeRange && n == 1 && ic && ic->dataSize &&
                plat::GetU24LE(&list[1]) == 0 && plat::GetU24LE(&list[4]) == ic->dataSize - 1) {
                r->dataMode = kModeAll;
                r->dataRanges.clear();
            }
            data = true;
            break;
        }
        done += n;
    }
    if (r->codeChosen && !code) {
        // A chosen area without records becomes a range with an empty list for code and voice, but
        // "All" for data. When built again, the empty list asks for the whole area.
        r->codeMode = kModeRange;
        r->codeRanges.clear();
    }
    if (r->voiceChosen && !voice) {
        r->voiceMode = kModeRange;
        r->voiceRanges.clear();
    }
    if (r->dataChosen && !data) {
        r->dataMode = kModeAll;
        r->dataRanges.clear();
    }
    return 1;
}
}  // namespace

// Copies the fields of a driver body that this dialog and the context use into an IC record,
// renaming them and narrowing the lock words and masks to 16 bits.
programming::IcInfoRecord IcInfoRecordOf(const drvtable::DriverBody& b) {
    programming::IcInfoRecord r;
    r.name = b.name;
    r.kind = b.kind;
    r.codeSize = b.romWords;
    r.optionSize = b.optionWords;
    r.dataSize = b.eepromSize;
    r.voiceSize = b.extraSize;
    r.alternateData = b.noDataArea != 0;
    r.dataKind = b.eepromAddress;
    // The lock words as the in-circuit engine reads the same body line.
    r.codeLockWord = uint16_t(b.programProtectOffset);
    r.codeLockMask = uint16_t(b.programProtectMask);
    r.dataLockWord = uint16_t(b.dataProtectOffset);
    r.dataLockMask = uint16_t(b.dataProtectMask);
    r.lockFamily = b.bodyClass;
    r.lockStep = b.powerOnKey;
    for (const drvtable::PartialLockRange& p : b.partialLock) r.lockSections.push_back({p.first, p.second, p.start, p.end});
    r.hideCode = b.flagBit7 != 0;
    return r;
}

CLotwiseDlg::CLotwiseDlg(CProgrammerApp& application, programming::ProgrammingContext& ctx, int id,
                         const std::string& name, std::optional<programming::IcInfoRecord> record,
                         RangeFunctions ranges)
    : app(application), context(ctx), templateId(id), icName(name), ic_(std::move(record)), ranges_(ranges) {
    writerMode = templateId == kTemplateHost ? 0 : 1;
    if (templateId == kTemplateHost) {
        emulatedData = ic_ && ic_->emulatedData() ? 1 : 0;
        // The context gets a pointer into this object, so the record must not outlive the dialog
        // there; the destructor takes it back.
        if (ic_) context.icRecord = &*ic_;
    }
    names.Reload(app);
    ClearModel();
}

CLotwiseDlg::~CLotwiseDlg() {
    // Clears the block and section pointers set by the build functions, so that the context keeps
    // nothing from a closed dialog.
    context.SetOperationBlock(nullptr, 0);
    context.SetUserDataSection(nullptr, 0);
    // Cleared just when it still points here, because someone else may have set another record
    // since.
    if (ic_ && context.icRecord == &*ic_) context.icRecord = nullptr;
}

int OperationNames::Reload(CProgrammerApp& app) {
    for (size_t i = 0; i < names.size(); ++i) names[i] = app.TranslateText(kOperationNames[i]);
    return 1;
}

std::string OperationNames::Name(int index) const {
    return index >= 0 && index < int(names.size()) ? names[size_t(index)] : std::string();
}

// Takes the translated name shown in a list as well as the fixed one, which the code here passes
// to ApplyOperation. -1 means unknown.
int OperationNames::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i] || name == kOperationNames[i]) return int(i);
    return -1;
}

// Tells which operations the lists may show for the IC. Without an IC record nothing is offered,
// and the counter belongs to the host template.
bool CLotwiseDlg::Offers(int index) const {
    if (!ic_) return false;
    const uint32_t kind = ic_->kind;
    const bool voiceIc = plat::IEquals(ic_->name, "Voice");
    switch (index) {
    case kErase: return kind == 2 || kind == 3 || kind == 4 || ic_->alternateData;
    case kBlankCheck: return kind != 4 && kind != 5;
    case kProgram:
    case kVerify: return true;
    case kUserData: return !voiceIc;
    case kLock: return !voiceIc && kind != 4 && kind != 5;
    case kCounter: return templateId == kTemplateHost;
    default: return false;
    }
}

void CLotwiseDlg::ChooseIcAreas(OperationAreas& r) const {
    // An area the IC lacks stays unchosen, and all modes go back to the whole area.
    r.codeChosen = Has(&programming::IcInfoRecord::codeSize) ? 1 : 0;
    r.optionChosen = Has(&programming::IcInfoRecord::optionSize) ? 1 : 0;
    r.dataChosen = Has(&programming::IcInfoRecord::dataSize) ? 1 : 0;
    r.voiceChosen = Has(&programming::IcInfoRecord::voiceSize) ? 1 : 0;
    r.codeMode = r.optionMode = r.dataMode = r.voiceMode = kModeAll;
}

// Resets operations, areas and user data. programmingCounter is not touched, so it survives a
// change of the other choices.
void CLotwiseDlg::ClearModel() {
    erase.Clear();
    program.Clear();
    lock.Clear();
    checkId = plugAndBurn = userData = 0;
    blankCheck = programOp = verify = 0;
    userDataSettings.Clear();
}

// The one place where operations are switched on and off in the model. An empty name clears it,
// and an unknown name changes nothing. The shown lists are not updated here; callers run
// BuildLists.
void CLotwiseDlg::ApplyOperation(const std::string& name, bool remove) {
    if (name.empty()) {
        ClearModel();
        return;
    }
    switch (names.IndexOf(name)) {
    case kErase:
        if (!Offers(kErase)) return;
        if (remove) {
            erase.Clear();
            return;
        }
        erase.on = 1;
        // For this kind with alternate data the erase covers just the voice area, so the code,
        // option and data flags are not set.
        if (ic_->kind == 1 && ic_->alternateData) {
            erase.voiceChosen = Has(&programming::IcInfoRecord::voiceSize) ? 1 : 0;
            return;
        }
        erase.codeChosen = Has(&programming::IcInfoRecord::codeSize) ? 1 : 0;
        // With a partial range the option area is left out of the erase, as it is left out of
        // Program below.
        erase.optionChosen = Has(&programming::IcInfoRecord::optionSize) && !partialRange() ? 1 : 0;
        erase.dataChosen = Has(&programming::IcInfoRecord::dataSize) ? 1 : 0;
        if (ic_->alternateData) erase.voiceChosen = Has(&programming::IcInfoRecord::voiceSize) ? 1 : 0;
        return;
    case kLock:
        if (!ic_ || ic_->kind == 5) return;
        if (remove) {
            lock.Clear();
            return;
        }
        lock.on = 1;
        lock.codeChosen = Has(&programming::IcInfoRecord::codeSize) ? 1 : 0;
        // Emulated data has no lock of its own here, so the data area is chosen for real data
        // alone.
        lock.dataChosen = Has(&programming::IcInfoRecord::dataSize) && !ic_->emulatedData() ? 1 : 0;
        return;
    case kUserData:
        userData = remove ? 0 : 1;
        if (remove) userDataSettings.Clear();
        return;
    case kCounter:
        if (remove) programmingCounter = 0;
        else if (programmingCounter == 0) programmingCounter = 100;
        return;
    case kBlankCheck:
    case kProgram:
    case kVerify: {
        const int index = names.IndexOf(name);
        // The three operations share one area record, program, and differ just in their flag. The
        // reference lets the code below serve all three.
        int32_t& flag = index == kBlankCheck ? blankCheck : index == kProgram ? programOp : verify;
        if (!remove) {
            // The areas are preset by the first of the three operations. Adding a second one later
            // must not throw away ranges the user has set meanwhile.
            if (!blankCheck && !programOp && !verify) {
                ChooseIcAreas(program);
                // The host's partial range holds for Program too: its code range, no option.
                if (partialRange()) {
                    program.codeMode = kModeRange;
                    program.codeRanges = OneRange(uint32_t((*partial_)[1]), uint32_t((*partial_)[2]));
                    program.optionChosen = 0;
                }
            }
            flag = 1;
            // Program brings Verify with it. BuildForOperations sets verify again afterwards,
            // because there the caller's bits decide.
            if (index == kProgram) verify = 1;
            program.on = 1;
            return;
        }
        flag = 0;
        if (index == kProgram) programPage.index = 0;
        // The shared areas are cleared when the last of the three operations goes. A partial range
        // is then put back, since clearing removed it.
        if (!blankCheck && !programOp && !verify) {
            program.Clear();
            if (partialRange()) ApplyPartialRange();
        }
        return;
    }
    default: return;
    }
}

void CLotwiseDlg::BuildLists() {
    available_.clear();
    chosen_.clear();
    // The entries stand in the order of the operation indexes, because i is also used for Offers
    // and names.
    const bool on[7] = {erase.on != 0, blankCheck != 0, programOp != 0, verify != 0,
                        userData != 0, lock.on != 0, programmingCounter != 0};
    for (int i = 0; i < 7; ++i) {
        if (!Offers(i)) continue;
        available_.push_back(names[size_t(i)]);
        if (on[i]) chosen_.push_back(names[size_t(i)]);
    }
    // The ID check is derived from the IC on every call. Callers that must keep the user's choice
    // save checkId around this function.
    checkId = ic_ && (ic_->kind == 1 || ((ic_->kind == 2 || ic_->kind == 3) && (ic_->idBits & 3))) ? 1 : 0;
}

// Adds an operation and what it brings along, after any warnings. False means unknown, not
// offered, already chosen or declined, and in those cases the model has not been changed.
bool CLotwiseDlg::AddOperation(const std::string& name) {
    const int index = names.IndexOf(name);
    if (index < 0 || !Offers(index) || std::find(chosen_.begin(), chosen_.end(), names[size_t(index)]) != chosen_.end())
        return false;
    auto isChosen = [&](int i) { return std::find(chosen_.begin(), chosen_.end(), names[size_t(i)]) != chosen_.end(); };
    std::vector<int> adding{index};
    if (writerMode) {
        if (index == kProgram && !isChosen(kVerify)) adding.push_back(kVerify);
        if (index == kLock) {
            if (ic_->lockedByProgramming) {
                Warn("This IC can not execute Lock separately, and the burning action will be locked automatically.",
                     "Warning");
                return false;
            }
            if (!isChosen(kVerify)) adding.push_back(kVerify);
            bool empty = true;
            // Looks for a non-zero value in the program image. Without an image the loop does not
            // run and the PROM counts as empty, so the user is asked as well.
            for (uint32_t i = 0; i < context.programImageSize / 2 && context.programImage; ++i)
                if (context.programImage[i]) empty = false;
            if (empty && HookedMessageBox(app, app.TranslateText("Detected that PROM is empty, confirm lock operation?"),
                                          app.TranslateText("Warning"), plat::MB_OKCANCEL) != plat::IDOK)
                return false;
        }
        if (index == kProgram && ic_->lockedByProgramming) {
            Warn("This ic will be locked after program!", "Warning");
            // The chip locks itself when programmed, so Lock is shown as chosen too and the list
            // matches what will happen.
            if (!isChosen(kLock)) adding.push_back(kLock);
        }
    }
    // Applied after all questions, so a cancelled one leaves no half-added set. The fixed names
    // are used, which IndexOf accepts in any language.
    for (int i : adding) ApplyOperation(kOperationNames[i], false);
    const int32_t keep = checkId;
    BuildLists();
    checkId = keep;
    changed = true;
    // The set now differs from the one the programmer holds, so Auto may not start until it has
    // been handed over.
    autoAllowed = false;
    return true;
}

bool CLotwiseDlg::RemoveOperation(const std::string& name) {
    const int index = names.IndexOf(name);
    if (index < 0 || std::find(chosen_.begin(), chosen_.end(), names[size_t(index)]) == chosen_.end()) return false;
    // While Program is chosen in writer mode, Verify cannot be taken out, nor Lock on a chip that
    // locks itself. Both become removable once Program is gone.
    if (writerMode && programOp) {
        if (index == kLock && ic_->lockedByProgramming) {
            Warn("This IC can not execute Lock separately, and the burning action will be locked automatically.",
                 "Warning");
            return false;
        }
        if (index == kVerify) return false;
    }
    ApplyOperation(kOperationNames[index], true);
    const int32_t keep = checkId;
    BuildLists();
    checkId = keep;
    changed = true;
    autoAllowed = false;
    return true;
}

void CLotwiseDlg::SetPartialLock(const int32_t data[3]) {
    partial_ = std::array<int32_t, 3>{data[0], data[1], data[2]};
}

// Forces the given code range on erase, program and lock. Erase and program take a range list,
// while lock takes a bit map in the same codeRanges field.
void CLotwiseDlg::ApplyPartialRange() {
    if (!partialRange()) return;
    const uint32_t start = uint32_t((*partial_)[1]), end = uint32_t((*partial_)[2]);
    erase.codeMode = program.codeMode = lock.codeMode = kModeRange;
    erase.codeRanges = program.codeRanges = OneRange(start, end);
    std::vector<uint8_t> map(kLockMapSize, 0);
    if (ic_) {
        // A section is locked only when all its pages lie inside the range: an end such as 0FFFH
        // ends before page 10H, which stays unlocked.
        const uint64_t first = (uint64_t(start) + 255) / 256, endPages = (uint64_t(end) + 1) / 256;
        // Takes the sections that lie wholly inside the range. A start of 0x80 and an end of 0x2FF
        // give first page 1 and end page 3, so a section of pages 1-2 is locked and one of pages
        // 0-1 is not. The word and bit tests keep the writes inside the map.
        for (const programming::LockSection& s : ic_->lockSections)
            if (s.firstPage >= first && uint64_t(s.lastPage) + 1 <= endPages && s.lastPage >= s.firstPage &&
                s.wordIndex < kLockMapSize / 2 && s.bitNumber < 16) {
                const uint16_t bit = uint16_t(1u << s.bitNumber);
                map[2 * s.wordIndex] |= uint8_t(bit);
                map[2 * s.wordIndex + 1] |= uint8_t(bit >> 8);
            }
    }
    // The map has the full map length, by which FillLockMap recognises it and copies it as it
    // stands.
    lock.codeRanges = std::move(map);
}

// The order matters: the setting the programmer holds is read first, an operation file replaces
// it, and the partial range is laid over the result. Without an IC record it ends with code 3.
int CLotwiseDlg::OnInitDialog() {
    if (!ic_) {
        Warn("Can't find the mcu information in drv file!", "Warning");
        result = 3;
        return 3;
    }
    // The setting the programmer already holds (the last one saved here, or the writer's own read
    // back by an upload) is the writer's: a writer that can run it may start Auto at once.
    const bool oldBasicWriter = context.writerType == 0 && context.firmwareVersion < 26629;
    if (writerMode && writerConnected && context.writerType != 5 && !oldBasicWriter && programmerOperationFile &&
        !programmerOperationFile->empty() && plat::FileExists(*programmerOperationFile) &&
        LoadOperationFile(*programmerOperationFile, true))
        autoAllowed = true;
    BuildLists();
    if (!operationFilePath.empty() && plat::FileExists(operationFilePath)) LoadOperationFile(operationFilePath, false);
    ApplyPartialRange();
    // Cleared last, since loading a file marks the model as changed.
    changed = false;
    return 0;
}

void CLotwiseDlg::OnOk(bool counterChecked, const std::string& counterText) {
    // Text that is not a number gives 0. With the counter chosen that brings a warning, but the
    // dialog still ends with result 1.
    if (counterChecked) programmingCounter = uint32_t(std::strtoul(counterText.c_str(), nullptr, 10));
    const bool counterChosen = std::find(chosen_.begin(), chosen_.end(), names[kCounter]) != chosen_.end();
    if (counterChosen && programmingCounter == 0)
        HookedMessageBox(app, app.TranslateText("ProgrammingCounterIsNoneWarning"), app.TranslateText("Warning"),
                         plat::MB_OK | plat::MB_ICONWARNING);
    result = 1;
}

void CLotwiseDlg::Warn(const std::string& text, const std::string& caption) {
    HookedMessageBox(app, app.TranslateText(text), app.TranslateText(caption), plat::MB_OK | plat::MB_ICONWARNING);
}

// ---- the operation block ----




const uint8_t* CLotwiseDlg::BuildOperationBlob() {
    // Builds the block from the model. The header holds the size at 0, operations at 2, options at
    // 3, the erase group at 4, the program group at 8, whole-area flags at 12 and the counter at
    // 13, then the lock map. Records and a checksum follow. ReadOperationBlob depends on the same
    // places.
    uint8_t header[kBlockHeaderSize] = {};
    // The user's counter goes in just when a setting is being saved. In other builds it is 10, or
    // the number from the security text when those controls are in use.
    uint32_t counter = writing ? programmingCounter : 10;
    if (!writing && hasWindow && securityControls() && !commandRun)
        counter = uint32_t(std::strtoul(security.restrictText.c_str(), nullptr, 10));
    uint8_t options = checkId ? 0x01 : 0x00;
    if (erase.on && ic_) {
        // An area the IC does not have cannot spoil a whole erase: each one must be either absent
        // or chosen as "All".
        bool whole = (!Has(&programming::IcInfoRecord::codeSize) || (erase.codeChosen && erase.codeMode == kModeAll)) &&
                     (!Has(&programming::IcInfoRecord::optionSize) || (erase.optionChosen && erase.optionMode == kModeAll)) &&
                     (!Has(&programming::IcInfoRecord::dataSize) || (erase.dataChosen && erase.dataMode == kModeAll)) &&
                     (!Has(&programming::IcInfoRecord::voiceSize) || (erase.voiceChosen && erase.voiceMode == kModeAll));
        whole = whole && (context.writerType != 0 || (ic_->kind != 2 && ic_->kind != 3) || !ic_->alternateData);
        if (whole) options |= 0x08;
    }
    if (ic_ && ic_->lockStep == 1) options |= 0x10;
    if (context.writerFeatureA && programOp) options |= 0x20;
    if (context.writerFeatureB) options |= 0x40;
    if (context.writerFeatureC) options |= 0x80;
    uint8_t operations = userData ? kOpBitUserData : 0;
    uint8_t wholeAreas = 0;
    AreaRecords eraseGroup, programGroup;
    if (erase.on) {
        eraseGroup = AreaRecordsOf(erase, ranges_, commandRun ? 0 : reservedWords);
        operations |= kOpBitErase;
        header[4] = eraseGroup.areas;
        // A group is an area byte, a 16-bit offset of its records and a count. The erase records
        // come directly behind the header.
        plat::PutU16LE(header + 5, uint16_t(kBlockHeaderSize));
        header[7] = uint8_t(eraseGroup.count());
        if (erase.codeChosen && erase.codeMode == kModeAll) wholeAreas |= 0x01;
        if (erase.voiceChosen && erase.voiceMode == kModeAll) wholeAreas |= 0x02;
    }
    if (blankCheck || programOp || verify) {
        // The writer's settings program the data the loaded file gives; a saved setting keeps its
        // ranges as they are.
        const bool fileData = writerMode && !writing && context.runMode != 2;
        // The file's data length limits the data range just for a run from the writer's own
        // settings. Passing 0 leaves the ranges alone.
        programGroup = AreaRecordsOf(program, ranges_, commandRun ? 0 : reservedWords, fileData ? fileDataBytes : 0);
        if (blankCheck) operations |= kOpBitBlankCheck;
        if (programOp) operations |= kOpBitProgram;
        if (verify) operations |= kOpBitVerify;
        header[8] = programGroup.areas;
        // The program records follow the erase records, so two erase records move this offset on
        // by two record sizes.
        plat::PutU16LE(header + 9, uint16_t(kBlockHeaderSize + eraseGroup.records.size()));
        header[11] = uint8_t(programGroup.count());
        if (program.codeChosen && program.codeMode == kModeAll) wholeAreas |= 0x04;
        if (program.voiceChosen && program.voiceMode == kModeAll) wholeAreas |= 0x08;
        if (program.dataChosen && program.dataMode == kModeAll) wholeAreas |= 0x10;
    }
    if (lock.on) {
        // A lock map that misses the IC's lock bits would lock the wrong words or none: refused.
        if (!FillLockMap(lock, ic_, header + kLockMapOffset)) {
            Warn("Lock address may be set incorrectly!", "Warning");
            // Drops a block from an earlier build too, so that a refused one does not leave old
            // operations in the context.
            context.SetOperationBlock(nullptr, 0);
            return nullptr;
        }
        operations |= kOpBitLock;
    }
    header[2] = operations;
    header[3] = options;
    header[12] = wholeAreas;
    plat::PutU32LE(header + 13, counter);
    const size_t size = kBlockHeaderSize + eraseGroup.records.size() + programGroup.records.size() + 2;
    plat::PutU16LE(header, uint16_t(size));
    // Not freed here: the block is handed to the context below, and the returned pointer is that
    // same memory.
    auto* block = new uint8_t[size];
    std::memcpy(block, header, kBlockHeaderSize);
    uint8_t* at = block + kBlockHeaderSize;
    if (!eraseGroup.records.empty()) std::memcpy(at, eraseGroup.records.data(), eraseGroup.records.size());
    at += eraseGroup.records.size();
    if (!programGroup.records.empty()) std::memcpy(at, programGroup.records.data(), programGroup.records.size());
    // The negative sum of all bytes before it. A sum of 0x1234 is stored as 0xEDCC, and the two
    // add up to 0 in 16 bits.
    plat::PutU16LE(block + size - 2, uint16_t(-Sum16(block, size - 2)));
    context.SetOperationBlock(block, int32_t(size));
    return block;
}


// Turns a lock map back into choices. The whole-code bit gives "All"; other bits left over, once
// the data bit is taken out, give a partial code lock. Lock words outside the map bring a warning
// and 0.
int CLotwiseDlg::ReadLockMap(const uint8_t* map) {
    lock.on = 1;
    // The return value tells whether the IC's lock word fits the map, *set whether the bits are
    // there. A mask with several bits counts as set when all of them are.
    auto bitSet = [&](uint16_t word, uint16_t mask, bool* set) {
        *set = false;
        if (!mask) return true;
        int i = 0;
        if (!LockBitIndex(ic_, word, &i) || ((mask >> 8) && i + 1 >= int(kLockMapSize))) return false;
        const uint16_t have = uint16_t(map[i] | ((mask >> 8) ? map[i + 1] << 8 : 0));
        *set = (have & mask) == mask;
        return true;
    };
    bool dataSet = false, codeSet = false;
    if (!ic_ || !bitSet(ic_->dataLockWord, ic_->dataLockMask, &dataSet) ||
        !bitSet(ic_->codeLockWord, ic_->codeLockMask, &codeSet)) {
        Warn("Lock address may be set incorrectly!", "Warning");
        return 0;
    }
    lock.dataChosen = dataSet ? 1 : 0;
    if (codeSet) {
        lock.codeChosen = 1;
        lock.codeMode = kModeAll;
        return 1;
    }
    std::vector<uint8_t> rest(map, map + kLockMapSize);
    if (ic_->dataLockMask) {
        int i = 0;
        // The result needs no test here, because the same word and mask already passed bitSet
        // above.
        LockBitIndex(ic_, ic_->dataLockWord, &i);
        rest[size_t(i)] &= uint8_t(~ic_->dataLockMask);
        if (ic_->dataLockMask >> 8) rest[size_t(i) + 1] &= uint8_t(~(ic_->dataLockMask >> 8));
    }
    if (std::any_of(rest.begin(), rest.end(), [](uint8_t b) { return b != 0; })) {
        lock.codeChosen = 1;
        lock.codeMode = kModeRange;
        // Keeps the full map including the data bit, not rest, so that FillLockMap can write it
        // back unchanged.
        lock.codeRanges.assign(map, map + kLockMapSize);
    }
    return 1;
}

// Fills the model from a block. The operations are cleared first, and a 0 can leave them partly
// filled, so callers must not use the model after a failure.
int CLotwiseDlg::ReadOperationBlob(const uint8_t* block, size_t size) {
    erase.Clear();
    program.Clear();
    lock.Clear();
    blankCheck = programOp = verify = 0;
    if (!block || size < kBlockHeaderSize + 2) return 0;
    const size_t blockSize = plat::GetU16LE(block);
    // The block may be shorter than the given bytes, since a file has user data behind it, but it
    // may not claim more than there is.
    if (blockSize < kBlockHeaderSize + 2 || blockSize > size) return 0;
    const size_t recordsEnd = blockSize - 2;
    const uint8_t operations = block[2], options = block[3], whole = block[12];
    checkId = options & 0x01;
    plugAndBurn = (options >> 1) & 1;
    userData = (operations & kOpBitUserData) ? 1 : 0;
    // A group's records must lie between the header and the checksum.
    auto group = [&](size_t at, OperationAreas* r, bool wholeCode, bool wholeVoice, bool wholeData) {
        const size_t offset = plat::GetU16LE(block + at + 1), count = block[at + 3];
        // A group without records may have any offset, because none of its bytes will be read.
        if (count && (offset < kBlockHeaderSize || offset + kRangeRecordSize * count > recordsEnd)) return 0;
        return ReadAreaRecords(ranges_, ic_, block[at], block + offset, count, r, wholeCode, wholeVoice, wholeData);
    };
    if (operations & kOpBitErase) {
        erase.on = 1;
        if (!group(4, &erase, whole & 0x01, whole & 0x02, true)) return 0;
    }
    bool programRead = false;
    auto programGroup = [&]() {
        // Program, blank check and verify share one group. It is parsed for the first of them, and
        // the others take it as done.
        if (programRead) return 1;
        programRead = true;
        return group(8, &program, whole & 0x04, whole & 0x08, whole & 0x10);
    };
    if (operations & kOpBitProgram) {
        programOp = 1;
        if (!programGroup()) return 0;
    }
    if (operations & kOpBitBlankCheck) {
        blankCheck = 1;
        if (!programGroup()) return 0;
    }
    if (operations & kOpBitVerify) {
        verify = 1;
        if (!programGroup()) return 0;
    }
    program.on = blankCheck || programOp || verify ? 1 : 0;
    if ((operations & kOpBitLock) && !ReadLockMap(block + kLockMapOffset)) return 0;
    return 1;
}

// Builds a block from plain bits: 1 erase, 2 blank check, 4 program, 8 verify. A value of 5 gives
// erase and program without verify. The model's earlier choices are cleared, and an operation that
// the IC does not offer is left out.
const uint8_t* CLotwiseDlg::BuildForOperations(int operations) {
    if (!ic_) return nullptr;
    ApplyOperation("", false);
    if (Offers(kErase) && (operations & 1)) ApplyOperation(kOperationNames[kErase], false);
    if (ic_->kind != 4 && ic_->kind != 5 && (operations & 2)) ApplyOperation(kOperationNames[kBlankCheck], false);
    if (operations & 4) ApplyOperation(kOperationNames[kProgram], false);
    if (operations & 8) ApplyOperation(kOperationNames[kVerify], false);
    // The host's bits stand as given: Program does not bring Verify along here.
    verify = (operations & 8) ? 1 : 0;
    // The clearing above also reset the ID check, so it is set again for this kind.
    if (ic_->kind == 1) checkId = 1;
    writing = 0;
    return BuildOperationBlob();
}

uint8_t CLotwiseDlg::OperationBits() const {
    // Gives the same four bits BuildForOperations takes.
    return uint8_t((erase.on ? 1 : 0) | (blankCheck ? 2 : 0) | (programOp ? 4 : 0) | (verify ? 8 : 0));
}

bool CLotwiseDlg::ReadUserDataCommand(const std::string& text, std::string* reason) {
    // Uses the text behind the first "/u", or the whole text when there is none.
    const size_t at = text.find("/u");
    const std::string rest = at == std::string::npos ? text : text.substr(at + 2);
    auto index = [&](uint8_t romType) { return uint8_t(ranges_.romIndex ? ranges_.romIndex(romType) : 0); };
    // Parsed into a local array, so a bad command leaves the stored user data settings untouched.
    std::array<UserDataField, kUserDataFields> fields;
    if (!ParseUserDataCommand(rest, index(1), index(3), &fields, reason)) return false;
    FillUserDataSettings(fields, &userDataSettings);
    userData = 1;
    return true;
}

void CLotwiseDlg::BuildUserDataSection(bool forWriter) {
    std::vector<uint8_t> section = burnstation::BuildUserDataSection(userDataSettings, forWriter && context.writerType == 5);
    if (section.empty()) {
        // With no section to send, the context's pointer is cleared so that an earlier section is
        // not used.
        context.SetUserDataSection(nullptr, 0);
        return;
    }
    auto* bytes = new uint8_t[section.size()];
    std::memcpy(bytes, section.data(), section.size());
    context.SetUserDataSection(bytes, int32_t(section.size()));
}

// ---- the operation file ----

bool OperationFileSumChecks(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 2) return false;
    const uint16_t sum = Sum16(bytes.data(), bytes.size() - 2);
    // The stored value is the negative sum, so adding it to the sum of the other bytes must give 0
    // in 16 bits.
    return uint16_t(sum + plat::GetU16LE(&bytes[bytes.size() - 2])) == 0;
}

std::vector<uint8_t> CLotwiseDlg::OperationFileBytes() {
    // The newer version mark is used as soon as one of the two pages is not aligned.
    const char* version = erasePage.aligned && programPage.aligned ? "V1.02" : "V1.03";
    std::vector<uint8_t> name(kSpcNameSize, 0);
    // Copies at most one byte less than the field, so the zero-filled name field keeps a
    // terminating zero.
    std::memcpy(name.data(), icName.data(), std::min(icName.size(), kSpcNameSize - 1));
    // Makes BuildOperationBlob store the user's counter and unclipped data ranges. It has to go
    // back to 0 on both ways out, or the next build for a run would do the same.
    writing = 1;
    const uint8_t* block = BuildOperationBlob();
    if (!block) {
        writing = 0;
        return {};
    }
    std::vector<uint8_t> out;
    out.reserve(kSpcVersionSize + kSpcNameSize + context.operationBlockSize + 2);
    out.insert(out.end(), version, version + kSpcVersionSize);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), block, block + context.operationBlockSize);
    if (userData) {
        BuildUserDataSection(false);
        // When no field is set there is no section and no tail behind the block. ReadOperationBody
        // expects this case.
        if (context.userDataSectionSize > 0) {
            out.insert(out.end(), context.userDataSection, context.userDataSection + context.userDataSectionSize);
            const std::vector<uint8_t> tail = userDataSettings.FileTail();
            out.insert(out.end(), tail.begin(), tail.end());
        }
    }
    writing = 0;
    // Covers all that was appended, including the inner block's own checksum, so it must be taken
    // last.
    const uint16_t sum = uint16_t(-Sum16(out.data(), out.size()));
    out.push_back(uint8_t(sum));
    out.push_back(uint8_t(sum >> 8));
    return out;
}

// Chooses the path in order: the given one, a private temporary file for ICs other than "voice",
// the known operation file, then a question to the user. A cancelled question returns 0 without a
// message.
int CLotwiseDlg::SaveOperationFile(bool report, const char* given) {
    std::string path;
    if (given) {
        path = given;
    } else if (!plat::IEquals(icName, "voice")) {
        path = plat::PrivateTempPath("spc.tmp");
        if (programmerOperationFile) *programmerOperationFile = path;
    } else if (!operationFilePath.empty()) {
        path = operationFilePath;
    } else {
        path = chooseSaveFile ? chooseSaveFile() : std::string();
        if (path.empty()) return 0;
        lastChosenFile = path;
    }
    const std::vector<uint8_t> bytes = OperationFileBytes();
    if (path.empty() || bytes.empty() ||
        !plat::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        if (report) app.ReportResult(0, path, 0, false);
        return 0;
    }
    changed = false;
    // A set saved to a path of its own choosing goes on to the hand-over callback. With a given
    // path or noHandOver the caller just gets a report, if asked for.
    if (!given && !noHandOver) {
        if (handOverFile) handOverFile();
    } else if (report) {
        app.ReportResult(0, path, 0, true);
    }
    return 1;
}

int CLotwiseDlg::LoadOperationFile(const std::string& path, bool quiet) {
    if (!app.CheckFileExists(path, !quiet)) return 0;
    std::optional<std::string> file = plat::ReadFileBytes(path);
    if (!file) return 0;
    return LoadOperationBytes(std::vector<uint8_t>(file->begin(), file->end()), quiet);
}

// Checks length, checksum, version and name before the model is touched, so a file refused by
// these tests changes nothing. quiet suppresses their messages.
int CLotwiseDlg::LoadOperationBytes(const std::vector<uint8_t>& bytes, bool quiet) {
    if (bytes.size() < kSpcVersionSize + kSpcNameSize + 2 || !OperationFileSumChecks(bytes)) {
        if (!quiet) app.ShowMessageById(24, "Error", true);
        return 0;
    }
    const std::string version(bytes.begin(), bytes.begin() + kSpcVersionSize);
    std::string digits;
    for (char c : version)
        if (c != 'V') digits += c;
    const size_t dot = digits.find('.');
    const long major = std::strtol(digits.substr(0, dot).c_str(), nullptr, 10);
    const long minor = dot == std::string::npos ? 0 : std::strtol(digits.substr(dot + 1).c_str(), nullptr, 10);
    // Takes versions up to 1.03: "V1.02" reads as major 1 and minor 2, while "V1.04" is refused.
    if (major > 1 || (major == 1 && minor > 3)) {
        if (!quiet) app.ShowMessageById(25, "Error", true, plat::StrPrintf(" %s)", version.c_str()));
        return 0;
    }
    const char* nameAt = reinterpret_cast<const char*>(&bytes[kSpcVersionSize]);
    // The length is bounded by the field, as a name that fills it has no terminating zero.
    const std::string name(nameAt, strnlen(nameAt, kSpcNameSize));
    // Just this one name is tied to the IC. Files with another name load whatever IC is chosen.
    if (name == "QX48R064" && name != icName) {
        if (!quiet) app.ShowMessageById(26, "Error", true, plat::StrPrintf(" %s", name.c_str()));
        return 0;
    }
    const size_t bodyAt = kSpcVersionSize + kSpcNameSize;
    const size_t bodySize = std::min(bytes.size() - bodyAt, kSpcBodyLimit);
    if (ReadOperationBody(&bytes[bodyAt], bodySize) < 0) {
        app.ShowMessageById(210, "Error", true);
        // The programmer's remembered file is forgotten after an unreadable body, so that it is
        // not loaded again. The message above appears even in quiet mode.
        if (programmerOperationFile) programmerOperationFile->clear();
        return 0;
    }
    changed = true;
    autoAllowed = false;
    // Also sets checkId from the IC, in place of the value read from the block.
    BuildLists();
    return 1;
}

// Reads the block and the user data behind it. Returns the number of bytes used, or -1 when either
// cannot be read.
int CLotwiseDlg::ReadOperationBody(const uint8_t* data, size_t size) {
    erase.Clear();
    program.Clear();
    lock.Clear();
    userDataSettings.Clear();
    if (!ReadOperationBlob(data, size)) return -1;
    const size_t blockSize = plat::GetU16LE(data);
    programmingCounter = plat::GetU32LE(data + 13);
    size_t used = blockSize;
    const bool voiceIc = ic_ && plat::IEquals(ic_->name, "Voice");
    if (userData && !voiceIc) {
        // A setting saved with the operation chosen but no field set has no section behind it.
        const size_t rest = size - blockSize;
        // Two bytes or fewer behind the block are just the file's checksum, not a section.
        if (rest > 2) {
            if (!ReadUserDataSection(data + blockSize, rest, &userDataSettings)) return -1;
            const size_t total = plat::GetU16LE(data + blockSize + 8);
            const size_t names = blockSize + total + 6;
            for (size_t i = 0; i < kUserDataFields; ++i) {
                const size_t at = names + kPreloadNameSize * i;
                // A file that ends before the last names leaves the remaining ones empty, as the
                // settings were cleared at the start.
                if (at + kPreloadNameSize > size) break;
                const char* p = reinterpret_cast<const char*>(data + at);
                userDataSettings.preloadNames[i].assign(p, strnlen(p, kPreloadNameSize - 1));
            }
            // Held to the bytes present, so the returned count cannot exceed size.
            used += std::min(total + kUserDataFileTail, size - blockSize);
        }
    }
    return int(used);
}

}  // namespace burnstation
