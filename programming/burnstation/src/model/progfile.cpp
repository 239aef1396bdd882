#include "burnstation/progfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "burnstation/records.h"
#include "platform/fs.h"
#include "progrecords/records.h"

namespace burnstation {

namespace {

// The body's addresses and sizes as the record files use them.
struct Layout {
    uint32_t programStart, programWords, optionAddress, optionWords, dataAddress, dataBytes, voiceAddress,
        voiceBytes;
    static Layout Of(const drvtable::DriverBody& b) {
        return {b.romAddress,    b.romWords,   b.optionAddress, b.optionWords,
                b.eepromAddress, b.eepromSize, b.extraAddress,  b.extraSize};
    }
};

constexpr size_t kChunk = 0xC000;
// An attached file travels in comments of this many bytes, as the program-file generator writes it.
constexpr size_t kAttachedChunk = 4096;

// The comment classes a load reads; the others are kept whole for the next save.
bool ReadsCommentClass(uint8_t cls) {
    switch (cls) {
    case 2: case 9: case 10: case 11: case 15: case 16: case 18: case 19: case 20: return true;
    default: return false;
    }
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

void TakeComment(uint8_t cls, const uint8_t* d, size_t n, CBurnData& image, FileComments& c,
                 std::string* attached) {
    auto keep = [&] { return std::make_shared<const std::vector<uint8_t>>(d, d + n); };
    switch (cls) {
    case 2:
        if (n >= 2) image.fileWord = U16(d);
        break;
    case 9:
        image.comment9 = keep();
        break;
    case 10:
        image.comment10 = keep();
        break;
    case 11:
        image.comment11 = keep();
        c.class11 = true;
        break;
    case 15:
        if (n < 9) break;
        c.partialLock = true;
        c.partialLock1 = U32(d + 1);
        c.partialLock2 = U32(d + 5);
        break;
    case 16: {
        if (n < 1) break;
        // The count byte never reaches past the comment that holds it.
        const size_t count = std::min<size_t>(d[0], n - 1);
        c.identity = true;
        c.identityTaken = false;
        c.identityBytes.assign(d + 1, d + 1 + count);
        break;
    }
    case 18: {
        if (n < 5) break;
        c.bootSettings = true;
        std::memcpy(c.bootBytes, d, 3);
        const uint16_t code = U16(d + 3);
        if (code >= 0x200) {
            c.bootHigh = code == 0xFFFF ? 0xFF00 : uint16_t(code & 0xFF00);
            c.bootLow = code == 0xFFFF ? 0 : uint8_t(code);
        } else {
            c.bootHigh = code;
            c.bootLow = 0;
        }
        break;
    }
    case 19:
        // A file attached in several comments is the pieces in order, not the last one alone.
        if (attached) attached->append(reinterpret_cast<const char*>(d), n);
        break;
    case 20:
        if (n < 3) break;
        c.bootBlock = true;
        c.bootKind = d[0];
        c.bootSize = 2u * U16(d + 1);
        break;
    default:
        break;
    }
}

}  // namespace

int ReadRecordFile(const std::string& path, const FindChipFn& findChip, std::unique_ptr<drvtable::DriverBody>& body,
                   CBurnData& image, FileComments* comments, const std::string& attachedPath) {
    const auto bytes = plat::ReadFileBytes(path);
    if (!bytes || bytes->empty()) return kReadNoData;
    return ReadRecordBytes(*bytes, findChip, body, image, comments, attachedPath);
}

int ReadRecordBytes(const std::string& bytes, const FindChipFn& findChip, std::unique_ptr<drvtable::DriverBody>& body,
                    CBurnData& image, FileComments* comments, const std::string& attachedPath) {
    if (bytes.empty()) return kReadNoData;
    progrec::MemoryArchive ar(bytes);
    int result = kReadNoData;
    std::string attached;
    bool attachedSeen = false;
    auto place = [&](RecordPlace::Kind kind, uint8_t cls = 0, std::string record = {}) {
        if (comments) comments->places.push_back({kind, cls, std::move(record)});
    };
    Layout at{};
    uint32_t programLeft = 0, voiceLeft = 0, programEnd = 0;
    for (;;) {
        const size_t before = ar.position();
        progrec::CMemRecord r;
        if (!r.Serialize(ar)) {
            // Nothing more, or a length of 0, ends the records; a record that starts but does not
            // end is damage.
            const size_t got = ar.position() - before;
            const bool zeroLength = got >= 3 && bytes[before + 1] == 0 && bytes[before + 2] == 0;
            if (got != 0 && !zeroLength) return kReadChecksum;
            break;
        }
        if (ar.position() - before != r.GetSize()) return kReadChecksum;
        const uint8_t type = r.GetType();
        if (type != progrec::kTypeHead && type != progrec::kTypeBin && type != progrec::kTypeComment)
            return kReadUnknownType;
        if (!r.TestChecksum()) return kReadChecksum;
        const uint8_t* p = r.Data() + 3;
        const size_t n = r.GetLength() - 1u;  // payload bytes
        if (type == progrec::kTypeHead) {
            progrec::CHeadRecord head;
            head.CopyFrom(r);
            std::vector<unsigned char> items;
            if (!head.ReadHead(&items)) return kReadNoChip;
            uint16_t ids[2] = {};
            for (int k = 0; k < progrec::CHeadRecord::kItems; ++k)
                if (head.m_bItemPresent[k] && (head.m_items[k].tag & 0xFF) >= 16 && (head.m_items[k].tag & 0xFF) <= 17)
                    ids[(head.m_items[k].tag & 0xFF) - 16] = uint16_t(head.m_items[k].value >> 16);
            body = findChip ? findChip(ids[0], ids[1]) : nullptr;
            if (!body) return kReadNoChip;
            image.Clear();
            image.SetHeadEntries(items.empty() ? nullptr : items.data(), uint32_t(items.size()));
            at = Layout::Of(*body);
            const bool groupC = drvtable::IsBodyGroupC(body.get());
            const uint32_t optionSize =
                comments && !groupC ? (at.optionWords <= 16 ? 64u : 2u * at.optionWords) : 2u * at.optionWords;
            image.SetArea(Area::Program, 2u * at.programWords, 0);
            image.SetArea(Area::Option, at.optionWords ? optionSize : 0, 0);
            image.SetArea(Area::Data, at.dataBytes, body->eepromBlank);  // the blank byte (0xFF without one)
            image.SetArea(Area::Voice, at.voiceBytes, 0xFF);
            // Program records lie below the option area, or below the voice area (anywhere) for
            // a chip without options (or voice).
            programEnd = at.optionWords ? at.optionAddress : at.voiceBytes ? at.voiceAddress : UINT32_MAX;
            programLeft = image.areaSize(Area::Program);
            voiceLeft = image.areaSize(Area::Voice);
            if (comments) *comments = FileComments{};
            attached.clear();
            attachedSeen = false;
            place(RecordPlace::Head);
        } else if (type == progrec::kTypeBin) {
            if (!body) return kReadNoChip;
            if (n < 4) return kReadChecksum;
            const uint32_t a = U32(p);
            const uint8_t* d = p + 4;
            const uint32_t len = uint32_t(n - 4);
            result = kReadOk;
            if (a == at.dataAddress && at.dataAddress != 0) {
                if (uint32_t size = image.areaSize(Area::Data)) {
                    std::memcpy(image.area(Area::Data), d, std::min(size, len));
                    image.fileDataBytes = std::min(size, len);
                }
                image.dataRecordSeen = 1;
                place(RecordPlace::Data);
            } else if (a < programEnd) {
                const uint32_t take = std::min(programLeft, len);
                // A record that would run past the area is not copied at all.
                if (take && image.WriteProgram(a - at.programStart, d, take)) programLeft -= take;
                place(RecordPlace::Program);
            } else if (a == at.optionAddress && at.optionWords) {
                if (uint32_t size = image.areaSize(Area::Option)) std::memcpy(image.area(Area::Option), d, std::min(size, len));
                place(RecordPlace::Option);
                if (comments) {
                    const uint32_t w = body->trimP;
                    const uint8_t* o = image.area(Area::Option);
                    const bool set = o && 2u * w + 1 < image.areaSize(Area::Option) && (U16(o + 2 * w) & body->trimQ);
                    comments->trimState = set ? 1 : 2;
                    comments->trimItems = !TrimItemsForOptionState(body->trimText, set).empty();
                }
            } else if (a >= at.voiceAddress && at.voiceBytes) {
                const uint32_t take = std::min(voiceLeft, len);
                if (take && image.WriteVoice(a - at.voiceAddress, d, take)) voiceLeft -= take;
                place(RecordPlace::Voice);
            } else {
                return kReadOutside;
            }
        } else if (comments) {
            if (n < 2) return kReadChecksum;
            const uint8_t cls = p[1];
            if (!ReadsCommentClass(cls)) {
                place(RecordPlace::Comment, cls, std::string(reinterpret_cast<const char*>(r.Data()), r.GetSize()));
                continue;
            }
            place(RecordPlace::Comment, cls);
            attachedSeen = attachedSeen || cls == 19;
            TakeComment(cls, p + 2, n - 2, image, *comments, &attached);
        }
    }
    // A class-18 file without a boot-loader block carries its boot loader at the program's front.
    if (comments && result == kReadOk && comments->bootSettings && !comments->bootBlock) {
        const char kind = char(comments->bootBytes[0]);
        const uint32_t size = kind == 'e' || kind == 'f' ? 1024 : kind == 'q' || kind == 'r' ? 2048 : 0;
        uint8_t* p = image.area(Area::Program);
        const uint32_t n = image.areaSize(Area::Program);
        if (size && p && size <= n) {
            comments->bootLoader.assign(p, p + size);
            std::memmove(p, p + size, n - size);
            std::memset(p + n - size, 0, size);
        }
    }
    // The file says what to attach, never where: its bytes go to the program's own folder, and
    // only from a file that was read whole.
    if (comments && attachedSeen && result == kReadOk && !attachedPath.empty() &&
        plat::WriteFileAtomic(attachedPath, attached))
        comments->attachedPath = attachedPath;
    return result;
}

namespace {

void ClearBits(std::vector<uint8_t>& w, size_t word, uint16_t mask) {
    if (2 * word + 1 >= w.size()) return;
    w[2 * word] &= uint8_t(~mask);
    w[2 * word + 1] &= uint8_t(~(mask >> 8));
}

// The option bits the writer sets itself, cleared in the saved copy by body class.
void ClearWriterBits(std::vector<uint8_t>& w, const drvtable::DriverBody& b) {
    const uint8_t c = b.bodyClass;
    const bool pairs = b.flagBits45 != 0;
    if (c == 29 || drvtable::IsBodyGroupA(&b)) {
        ClearBits(w, 59, 0xFFFF);
        ClearBits(w, 60, 0x00FF);
        if (b.romWidth != 16) ClearBits(w, 60, 0x3000);
        ClearBits(w, 56, 0x0030);
        if (pairs) ClearBits(w, 16, 0xFFFF), ClearBits(w, 17, 0xFFFF);
    } else if (drvtable::IsBodyGroupB(&b)) {
        for (size_t i : {9, 10, 11}) ClearBits(w, i, 0x00FF);
        ClearBits(w, 8, 0x0030);
    } else if (c == 21) {
        if (pairs) ClearBits(w, 29, 0xFFFF), ClearBits(w, 30, 0xFFFF);
    } else if (b.optionWords > 16) {
        for (size_t i = 20; i <= 29; ++i) ClearBits(w, i, 0x3F00);
        if (pairs) ClearBits(w, 16, 0xFFFF), ClearBits(w, 17, 0xFFFF);
    }
}

bool Add(std::string& out, progrec::CMemRecord& r) {
    progrec::MemoryArchive ar(&out);
    return r.Serialize(ar) == 1;
}

bool Comment(std::string& out, uint8_t cls, const void* data, size_t n) {
    progrec::CComentRecord c;
    return c.SetRecord(cls, n, data) && Add(out, c);
}

bool Areas(std::string& out, uint32_t address, const uint8_t* bytes, uint32_t size) {
    for (uint32_t pos = 0; pos < size; pos += kChunk, address += kChunk / 2) {
        progrec::CBinRecord b;
        if (!b.SetAddressData(address, bytes + pos, std::min<size_t>(kChunk, size - pos)) || !Add(out, b)) return false;
    }
    return true;
}

// The five head entries of the chip itself, as a file made for it holds them.
bool BuildChipHead(progrec::CHeadRecord& head, const drvtable::DriverBody& body, const Layout& at) {
    return head.BuildHead(nullptr, 0, uint16_t(body.idWord1), uint16_t(body.idWord2), at.programWords,
                          uint16_t(at.optionWords), at.optionAddress);
}

}  // namespace

std::vector<uint8_t> ChipHeadEntries(const drvtable::DriverBody& body) {
    progrec::CHeadRecord head;
    std::vector<unsigned char> items;
    if (!BuildChipHead(head, body, Layout::Of(body)) || !head.ReadHead(&items)) return {};
    return {items.begin(), items.end()};
}

namespace {

// The head: a file's kept entries as they were read (their number is the file's: a head that held
// fewer than five has no room for the others), else the five entries of the chip. The leading word
// repeats the first identity.
bool Head(std::string& out, const drvtable::DriverBody& body, const CBurnData& image, const Layout& at) {
    const uint8_t* e = image.headEntries();
    const uint32_t size = image.headEntriesSize();
    if (!e) {
        progrec::CHeadRecord head;
        return BuildChipHead(head, body, at) && Add(out, head);
    }
    uint16_t first = uint16_t(body.idWord1);
    for (uint32_t i = 0; i + 8 <= size && i < 40; i += 8)
        if (e[i] == kEntryIdentityA) {
            first = U16(e + i + 6);
            break;
        }
    std::string payload{char(first), char(first >> 8), 1, 0};
    payload.append(reinterpret_cast<const char*>(e), size);
    progrec::CMemRecord head;
    return head.SetRecord(progrec::kTypeHead, payload.size(), payload.data()) && Add(out, head);
}

// One kind of record of a save: its place and its records' bytes.
struct Piece {
    RecordPlace::Kind kind;
    uint8_t cls;
    std::string bytes;
    bool Is(const RecordPlace& p) const { return p.record.empty() && p.kind == kind && p.commentClass == cls; }
};

// The pieces in the order of the places a file's records had: a piece the file held goes where its
// first record stood, with the pieces the file did not hold that follow it in the kind's order; a
// comment kept whole goes back in its place.
std::string Arrange(const std::vector<Piece>& pieces, const std::vector<RecordPlace>& places) {
    std::string out;
    if (places.empty()) {
        for (const Piece& p : pieces) out += p.bytes;
        return out;
    }
    auto held = [&](const Piece& p) {
        return std::any_of(places.begin(), places.end(), [&](const RecordPlace& r) { return p.Is(r); });
    };
    std::vector<bool> done(pieces.size(), false);
    auto emit = [&](size_t i) {
        out += pieces[i].bytes;
        done[i] = true;
        for (size_t j = i + 1; j < pieces.size() && !held(pieces[j]); ++j) {
            out += pieces[j].bytes;
            done[j] = true;
        }
    };
    for (const RecordPlace& r : places) {
        if (!r.record.empty()) {
            out += r.record;
            continue;
        }
        for (size_t i = 0; i < pieces.size(); ++i)
            if (!done[i] && pieces[i].Is(r)) {
                emit(i);
                break;
            }
    }
    // Nothing is lost should the places miss one (the head always leads a file's places).
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!done[i]) out += pieces[i].bytes;
    return out;
}

}  // namespace

bool WriteRecordBytes(std::string& out, const drvtable::DriverBody& body, const CBurnData& image,
                      const FileComments& c, bool isOtp, bool dropComments) {
    out.clear();
    const Layout at = Layout::Of(body);
    std::vector<Piece> pieces;
    auto piece = [&](RecordPlace::Kind kind, uint8_t cls = 0) -> std::string& {
        pieces.push_back({kind, cls, {}});
        return pieces.back().bytes;
    };
    if (!Head(piece(RecordPlace::Head), body, image, at)) return false;
    if (!dropComments) {
        const std::pair<uint8_t, const SharedComment*> kept[] = {{9, &image.comment9}, {10, &image.comment10}, {11, &image.comment11}};
        for (const auto& [cls, k] : kept)
            if (*k && !Comment(piece(RecordPlace::Comment, cls), cls, (*k)->data(), (*k)->size())) return false;
    }
    // A boot loader kept apart goes back at the program's front.
    std::vector<uint8_t> program(2u * at.programWords, 0);
    const size_t front = c.bootSettings && !c.bootBlock ? std::min(c.bootLoader.size(), program.size()) : 0;
    std::copy_n(c.bootLoader.begin(), front, program.begin());
    if (const uint8_t* a = image.area(Area::Program))
        std::memcpy(program.data() + front, a, std::min<size_t>(program.size() - front, image.areaSize(Area::Program)));
    if (!Areas(piece(RecordPlace::Program), at.programStart, program.data(), uint32_t(program.size()))) return false;
    if (at.optionWords) {
        size_t length = 2u * at.optionWords;
        // A head that counted more option words than the chip keeps them all.
        const uint8_t* e = image.headEntries();
        for (uint32_t i = 0; e && i + 8 <= image.headEntriesSize() && i < 40; i += 8)
            if (e[i] == kEntryOptionWords && U16(e + i + 6) > at.optionWords) length = 2u * U16(e + i + 6);
        std::vector<uint8_t> option(length, 0);
        if (const uint8_t* o = image.area(Area::Option))
            std::memcpy(option.data(), o, std::min<size_t>(length, image.areaSize(Area::Option)));
        if (isOtp)
            for (const drvtable::PartialLockRange& r : body.partialLock)
                ClearBits(option, r.first, uint16_t(1u << (r.second & 15)));
        ClearWriterBits(option, body);
        if (!Areas(piece(RecordPlace::Option), at.optionAddress, option.data(), uint32_t(length))) return false;
    }
    if (c.identity && !c.identityTaken) {
        std::vector<uint8_t> id(1 + c.identityBytes.size());
        id[0] = uint8_t(c.identityBytes.size());
        std::copy(c.identityBytes.begin(), c.identityBytes.end(), id.begin() + 1);
        if (!Comment(piece(RecordPlace::Comment, 16), 16, id.data(), id.size())) return false;
    }
    const uint8_t fileWord[2] = {uint8_t(image.fileWord), uint8_t(image.fileWord >> 8)};
    const uint8_t boot[3] = {c.bootKind, uint8_t(c.bootSize / 2), uint8_t(c.bootSize / 2 >> 8)};
    auto fileComments = [&] {
        return Comment(piece(RecordPlace::Comment, 2), 2, fileWord, 2) &&
               (!c.bootBlock || Comment(piece(RecordPlace::Comment, 20), 20, boot, 3));
    };
    if (isOtp && !fileComments()) return false;
    if (at.dataBytes && image.area(Area::Data) &&
        !Areas(piece(RecordPlace::Data), at.dataAddress, image.area(Area::Data),
               std::min(at.dataBytes, image.areaSize(Area::Data))))
        return false;
    if (at.voiceBytes && image.area(Area::Voice) &&
        !Areas(piece(RecordPlace::Voice), at.voiceAddress, image.area(Area::Voice), image.areaSize(Area::Voice)))
        return false;
    if (!isOtp) {
        if (!fileComments()) return false;
        if (c.bootSettings) {
            const uint16_t code = c.bootHigh == 0xFF00 ? 0xFFFF : uint16_t(c.bootHigh | c.bootLow);
            const uint8_t s[5] = {c.bootBytes[0], c.bootBytes[1], c.bootBytes[2], uint8_t(code), uint8_t(code >> 8)};
            if (!Comment(piece(RecordPlace::Comment, 18), 18, s, 5)) return false;
        }
        if (c.partialLock) {
            uint8_t s[9] = {0};
            for (int i = 0; i < 4; ++i) s[1 + i] = uint8_t(c.partialLock1 >> 8 * i), s[5 + i] = uint8_t(c.partialLock2 >> 8 * i);
            if (!Comment(piece(RecordPlace::Comment, 15), 15, s, 9)) return false;
        }
    }
    if (!c.attachedPath.empty()) {
        const auto attached = plat::ReadFileBytes(c.attachedPath);
        if (attached && !attached->empty()) {
            std::string& to = piece(RecordPlace::Comment, 19);
            for (size_t pos = 0; pos < attached->size(); pos += kAttachedChunk)
                if (!Comment(to, 19, attached->data() + pos, std::min(kAttachedChunk, attached->size() - pos)))
                    return false;
        }
    }
    out = Arrange(pieces, c.places);
    return true;
}

int ReadRawFile(int kind, std::string_view bytes, uint32_t voiceRoom, CBurnData& image) {
    const bool voice = kind == kKindVoc || kind == kKindDat;
    if (!voice && kind != kKindV58) return kRawNotRaw;
    if (voice && bytes.size() < 2) return kRawShort;
    const size_t n = voice ? bytes.size() - 2 : bytes.size();
    if (voice && n > voiceRoom) return kRawTooLong;
    if (n > UINT32_MAX) return kRawTooLong;
    image.SetArea(Area::Program, 0);
    image.SetArea(Area::Option, 0);
    image.SetArea(Area::Data, 0);
    image.SetArea(Area::Voice, 0);
    const Area to = voice ? Area::Voice : Area::Program;
    image.SetArea(to, uint32_t(n));
    if (n) std::memcpy(image.area(to), bytes.data(), n);
    return kRawOk;
}

std::string TrimItemsForOptionState(const std::string& list, bool bitSet) {
    std::vector<std::string> f;
    for (size_t pos = 0;;) {
        const size_t c = list.find(',', pos);
        std::string item = list.substr(pos, c == std::string::npos ? std::string::npos : c - pos);
        const size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
        f.push_back(a == std::string::npos ? std::string() : item.substr(a, b - a + 1));
        if (c == std::string::npos) break;
        pos = c + 1;
    }
    for (size_t i = 0; i + 1 < f.size();) {
        const int state = std::atoi(f[i].c_str());
        const size_t count = size_t(std::max(0, std::atoi(f[i + 1].c_str())));
        const size_t first = i + 2, last = std::min(f.size(), first + count);
        if ((state == 1) == bitSet && (state == 0 || state == 1)) {
            std::string names;
            for (size_t k = first; k < last; ++k) names += (k > first ? "," : "") + f[k];
            return names;
        }
        i = last;
    }
    return {};
}

void PatchProgramForChip(const std::string& chip, uint8_t* program, uint32_t words) {
    if (chip != "VQ117" || !program) return;
    for (uint32_t i = 0; i + 1 < words; ++i) {
        const uint16_t w = U16(program + 2 * i);
        if ((w & 0xFF00) == 0x0F00 && (i + 1) % 0x2000 != 0 && U16(program + 2 * i + 2) == 0x008E)
            program[2 * i] = uint8_t((w & 0xF0) | 0x0A);
    }
}

}  // namespace burnstation
