// The program-file readers: the sectioned mask file (".cod") and the record-form OTP/MTP files,
// each condensed into the summary; and the checksums and verify codes of the record form.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "records/record.h"
#include "codfile/codfile.h"
#include "digest_internal.h"
#include "optfile/optfile.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "progrecords/records.h"

namespace optdigest {

namespace {

constexpr size_t kCodTextMax = 100;
constexpr size_t kNameMax = 259;
constexpr uint32_t kVoiceLimit = 0x300000;

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string CutText(std::string_view bytes, size_t max) {
    size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    return std::string(bytes.substr(0, max));
}

// A length byte and that many characters from `at`; false when the payload ends first.
bool CountedText(std::string_view p, size_t* at, size_t max, std::string* out) {
    if (*at >= p.size()) return false;
    size_t n = static_cast<unsigned char>(p[*at]);
    ++*at;
    // The whole length n is checked and stepped over, though only `max` characters are kept: with
    // n 20 and max 11, eleven are kept and `at` still moves by 20, so a text that follows is read
    // from its own length byte. On failure `out` stays as it was.
    if (*at + n > p.size()) return false;
    *out = std::string(p.substr(*at, std::min(n, max)));
    *at += n;
    return true;
}

// Boot-loader code of comment 0x12: its size in words and kind.
void BootFromCode(uint8_t code, uint16_t* size, uint32_t* kind) {
    // Codes 101 and 102 give 512 words, 113 and 114 give 1024. 213 and 214 take the default of
    // 4096 words but still get kind 1 and 2; an unlisted code gives 4096 words and kind 0.
    switch (code) {
    case 101: case 102: *size = 512; break;
    case 113: case 114: *size = 1024; break;
    case 193: case 194: *size = 2048; break;
    default: *size = 4096; break;
    }
    switch (code) {
    case 101: case 113: case 193: case 213: *kind = 1; break;
    case 102: case 114: case 194: case 214: *kind = 2; break;
    default: *kind = 0; break;
    }
}

// One comment record into the summary, by the first rule that matches.
void ReadComment(std::string_view p, ProgramFileSummary& s) {
    // Two code bytes come first and the data after them. Some rules accept the second byte alone,
    // whatever the first is, so the order of the tests decides which rule gets a comment.
    if (p.size() < 2) return;
    uint8_t c0 = static_cast<uint8_t>(p[0]), c1 = static_cast<uint8_t>(p[1]);
    std::string_view d = p.substr(2);
    // Both helpers give 0 for bytes beyond the data, so a comment that is too short yields zeros
    // and no failure.
    auto u16 = [&](size_t at) -> uint16_t { return plat::U16If(d, at).value_or(0); };
    auto byte = [&](size_t at) -> uint8_t { return at < d.size() ? static_cast<uint8_t>(d[at]) : 0; };
    if ((c0 == 0x0C && c1 == 0x00) || c1 == 0x09) {
        s.compilerVersion = CutText(d, std::string::npos);
    } else if ((c0 == 0x0C && c1 == 0x01) || c1 == 0x0A) {
        s.linkerVersion = CutText(d, std::string::npos);
    } else if ((c0 == 0x01 && c1 == 0x01) || c1 == 0x0B) {
        s.toolVersion = u16(0);
    } else if (c1 == 0x14) {
        s.bootKind = byte(0);
        s.bootSize = u16(1);
        s.bootInfoPresent = true;
    } else if (c1 == 0x12) {
        s.bootId = u16(3);
        // A size from an earlier 0x14 comment stands, and bootMerged then stays false: the loader
        // is not in the image and its sum comes from its own file. Otherwise the code gives the
        // size and the loader counts as part of the image.
        if (s.bootSize == 0) {
            BootFromCode(byte(0), &s.bootSize, &s.bootKind);
            s.bootMerged = true;
        }
    } else if (c1 == 0x15) {
        s.customBootChecksum = u16(0);
        size_t at = 2;
        CountedText(d, &at, kNameMax, &s.customBootFile);
    } else if (c1 == 0x17) {
        size_t at = 8;
        if (CountedText(d, &at, kNameMax, &s.mergedBootName)) CountedText(d, &at, kNameMax, &s.mergedAppName);
    } else if (auto v = optfile::ComentVersion({optfile::kRecComent, p, {}}, optfile::kComentVersion, true,
                                               optfile::Cut::Zeros)) {
        s.cfgVersion = v->Number();
    } else if (c1 == 0x10) {
        size_t at = 0;
        std::string code;
        if (CountedText(d, &at, 11, &code)) s.idCode = code;
    } else if (c1 == 0x18) {
        s.makerUsbIds = byte(0) != 0;
        s.usbVendor = u16(1);
        s.usbProduct = u16(3);
    }
}

// The boot-loader file of an identifier: the maker's versions by themselves, a customer's by the
// file number in the high byte.
uint16_t BootFileId(uint16_t id) { return id < 0x200 ? id : static_cast<uint16_t>(id & 0xFF00); }

// Closes the descriptor on every way out of ReadOtpFile, which returns early in many places. get()
// is negative when the open failed. Not for copying: a copy would close the same descriptor again.
class Fd {
public:
    explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Owns the record that ReadRecord hands out. Reset frees the last one and nulls the pointer before
// the next read, so the loop over the file holds one record at a time.
struct RecordBuffer {
    unsigned char* p = nullptr;
    ~RecordBuffer() { FreeRecord(p); }
    void Reset() {
        FreeRecord(p);
        p = nullptr;
    }
};

} // namespace

// Puts every field back to its default. The readers below do not do this themselves, and they
// append to texts and image and test bootSize for 0, so values left from another file would mix
// with the new ones.
void Digest::ResetSummary() { summary_ = ProgramFileSummary(); }

bool Digest::ReadCodFile(const std::string& path) {
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) {
        Message(1, {path});
        return false;
    }
    const std::string& b = *bytes;
    codfile::Head head;
    std::vector<codfile::Entry> dir;
    // A fault other than NotCod does not stop here: the entries that did read are still taken into
    // the summary, and the fault is reported after the loop.
    const codfile::Fault fault = codfile::Read(b, &head, &dir);
    if (fault == codfile::Fault::NotCod) {
        Message(8, {path});
        return false;
    }
    ProgramFileSummary& s = summary_;
    s.path = plat::ToUpperAscii(path);
    s.toolVersion = head.toolVersion;
    s.chipName = head.chip;
    s.cfgVersion = head.cfgVersion;

    // The blocks of the entries that read, in order, up to the first that does not.
    bool ok = true, any = false;
    for (const codfile::Entry& e : dir) {
        const uint32_t offset = e.offset, length = e.size;
        std::string_view data = std::string_view(b).substr(offset, length);
        // The end is inclusive: a block of 3 bytes at 64 ends at 66. An empty block ends at its
        // start, which also keeps offset 0 from wrapping.
        uint32_t last = length ? offset + length - 1 : offset;
        switch (e.kind) {
        case codfile::kBlockProgram:
            s.programStart = offset;
            s.programEnd = last;
            s.programChecksum = ByteSum(data);
            s.programVerify = Crc16(0, data);
            // Only a program, option or voice block counts as content; a file with nothing but
            // texts and versions fails below.
            any = true;
            break;
        case codfile::kBlockOptions:
            s.optionStart = offset;
            s.optionEnd = last;
            s.optionBytes = std::string(data);
            s.optionChecksum = ByteSum(data);
            any = true;
            break;
        case codfile::kBlockMisc:
            for (size_t pos = 0; pos < data.size();) {
                std::string text;
                if (!CountedText(data, &pos, std::string::npos, &text)) {
                    // The break leaves only the loop over the texts; `ok` carries the failure to
                    // the test after the switch, which ends the walk over the directory.
                    ok = false;
                    break;
                }
                s.texts.push_back(std::move(text));
            }
            break;
        case codfile::kBlockVoice:
            s.voiceStart = offset;
            s.voiceEnd = last;
            s.voiceBytes = std::string(data);
            s.voiceChecksum = ByteSum(data);
            s.voicePresent = true;
            any = true;
            break;
        case codfile::kBlockToolName: s.compilerVersion = CutText(data, kCodTextMax); break;
        case codfile::kBlockVersion: s.linkerVersion = CutText(data, kCodTextMax); break;
        default: break;
        }
        if (!ok) break;
    }
    if (!ok || fault != codfile::Fault::None || !any) {
        Message(9, {path});
        return false;
    }
    s.fileChecksum = ByteSum(b);
    return true;
}

// The first record must be the head, whose identity looks up the chip and so the place and size of
// the options. The other records are then sorted by type and address into the summary, and
// CompleteChecksums turns the gathered bytes into sums. Any failure shows a message and returns
// false.
bool Digest::ReadOtpFile(const std::string& path) {
    ProgramFileSummary& s = summary_;
    s.path = plat::ToUpperAscii(path);
    s.voiceChecksum = s.optionChecksum = s.programChecksum = 0;
    Fd fd(path);
    if (fd.get() < 0) {
        Message(1, {path});
        return false;
    }
    RecordBuffer rec;
    int r = ReadRecord(fd.get(), &rec.p);
    if (r == RECORD_BAD_SUM) {
        Message(2);
        return false;
    }
    // A record is a type byte, a 16-bit length and that many bytes, the last of which is the
    // checksum; hence size minus 4 for the payload. The shortest head, with a two-byte identity,
    // has 6 bytes. Call this only after a good read, as it looks into rec.p.
    auto size = [&] { return static_cast<size_t>(plat::GetU16LE(rec.p + 1)) + 3; };
    if (r != RECORD_OK || rec.p[0] != progrec::kTypeHead || size() < 6) {
        Message(3);
        return false;
    }
    std::string_view head(reinterpret_cast<const char*>(rec.p), size());
    s.fileChecksum = ByteSum(head);
    std::string_view payload = head.substr(3, head.size() - 4);
    uint32_t oidValue = options_.db.queryOid
                            ? options_.db.queryOid(plat::GetU16LE(reinterpret_cast<const unsigned char*>(payload.data())),
                                                   payload.data() + 2, static_cast<int32_t>(payload.size() - 2))
                            : 0;
    OIDINFO info{};
    if (oidValue == 0 || !options_.db.getOidInfo || !options_.db.getOidInfo(oidValue, &info)) {
        MessageText(kInvalidOid);
        return false;
    }
    info.Body[sizeof info.Body - 1] = '\0';
    // Only the keeping mode loads the body by the file's own identity. Otherwise body_ may be
    // null, and the tests for it below then leave out voice, data, locks and ignored bits.
    if (keep_ && !body_ && !LoadBody(info.Body)) {
        MessageText(kInvalidOid);
        return false;
    }
    const uint32_t optStart = static_cast<uint32_t>(info.OptStart);
    const size_t optSize = static_cast<size_t>(std::max(info.OptSize, 0));
    bool haveNext = false;
    uint32_t next = 0;
    const off_t fileSize = ::lseek(fd.get(), 0, SEEK_END);
    ::lseek(fd.get(), static_cast<off_t>(head.size()), SEEK_SET);
    for (;;) {
        rec.Reset();
        off_t before = ::lseek(fd.get(), 0, SEEK_CUR);
        r = ReadRecord(fd.get(), &rec.p);
        // The end of the file between records ends them; a file that ends inside a record is
        // damaged, and its sums would be those of a part of the program.
        if (r == RECORD_SHORT && before == fileSize) break;
        if (r != RECORD_OK) {
            Message(2);
            return false;
        }
        std::string_view all(reinterpret_cast<const char*>(rec.p), size());
        s.fileChecksum = static_cast<uint16_t>(s.fileChecksum + ByteSum(all));
        std::string_view p = all.substr(3, all.size() - 4);
        if (rec.p[0] == progrec::kTypeComment) {
            ReadComment(p, s);
            continue;
        }
        if (rec.p[0] != progrec::kTypeBin || p.size() < 4) continue;
        uint32_t a = plat::GetU32LE(reinterpret_cast<const unsigned char*>(p.data()));
        std::string_view data = p.substr(4);
        // Addresses count words: 4 data bytes at 0 make the next expected address 2.
        uint32_t words = static_cast<uint32_t>(data.size() / 2);
        // The option address is tested first, so that an option record does not join the program
        // even when it follows on from it. A record shorter than OptSize is filled up with zeros,
        // a longer one is cut, and a second one replaces the first.
        if (a == optStart) {
            s.optionBytes.assign(optSize, '\0');
            std::copy_n(data.begin(), std::min(optSize, data.size()), s.optionBytes.begin());
        } else if (a == 0 || a == 0xC000 || a == 0x18000 || (a < kVoiceLimit && haveNext && a == next)) {
            // Appended in file order with no gap for the addresses: runs at 0 and 0xC000 lie next
            // to each other in the image.
            s.image.append(data);
            next = a + words;
            haveNext = true;
        } else if (body_ && (a == body_->param11 || (a > body_->param11 && haveNext && a == next))) {
            s.voiceChecksum = static_cast<uint16_t>(s.voiceChecksum + ByteSum(data));
            next = a + words;
            haveNext = true;
            s.voicePresent = true;
        } else if (body_ && a == body_->param9) {
            s.dataCopy = std::string(data.substr(0, body_->eepromSize));
            s.dataChecksum = ByteSum(s.dataCopy);
            s.dataPresent = true;
        }
    }
    // Has to come before CompleteChecksums, which blanks locked pages and empties the image.
    if (keep_) kept_ = s.image;
    return CompleteChecksums(info);
}

bool Digest::CompleteChecksums(const OIDINFO& info) {
    ProgramFileSummary& s = summary_;
    std::string& image = s.image;
    const size_t bootBytes = size_t(s.bootSize) * 2;
    // Taken before the lock step, which may blank the boot area.
    if (s.bootMerged && s.bootSize) s.bootChecksum = ByteSum(std::string_view(image).substr(0, bootBytes));

    // Partial lock: the locked pages of a set lock bit count as 0.
    if (body_ && body_->partialLock) {
        for (const auto& e : body_->partialLock->entries) {
            size_t at = size_t(e.optionWord) * 2;
            uint16_t word = at + 2 <= s.optionBytes.size() ? plat::GetU16LE(U(s.optionBytes) + at) : 0;
            if (e.bit >= 16 || !(word >> e.bit & 1) || e.pageCount == 0) continue;
            // A page has 256 words, and the range runs from the first listed page to the last.
            // Pages 112 to 127 give words 28672 to 32767, that is image bytes 57344 to 65535.
            uint64_t first = uint64_t(e.pages[0]) * 256;
            uint64_t last = uint64_t(e.pages[std::min<size_t>(e.pageCount, e.pages.size()) - 1]) * 256 + 255;
            bool clear = first <= last;
            if (e.pages[0] == 0 && s.bootSize != 0) {
                s.bootAreaLocked = true;
                clear = true;
            }
            if (!clear) continue;
            for (uint64_t w = first; w <= last && w * 2 < image.size(); ++w) {
                image[w * 2] = '\0';
                if (w * 2 + 1 < image.size()) image[w * 2 + 1] = '\0';
            }
        }
    }
    s.programChecksum = ByteSum(image);
    if (s.bootMerged && s.bootSize) {
        // A blanked boot area already counts as 0, so the loader's sum must not be taken off a
        // second time.
        if (!s.bootAreaLocked) s.programChecksum = static_cast<uint16_t>(s.programChecksum - s.bootChecksum);
        // The verify code is that of the program moved down over the boot loader, with zeros at
        // the end: for 1536 image bytes and a loader of 1024, the last 512 bytes followed by 1024
        // zeros.
        std::string shifted(image.size(), '\0');
        if (bootBytes < image.size()) std::copy(image.begin() + bootBytes, image.end(), shifted.begin());
        s.programVerify = Crc16(0, shifted);
    } else {
        s.programVerify = Crc16(0, image);
    }

    // Options: a work buffer of at least 64 bytes, with the ignored bits and the unused words clear.
    uint32_t param8 = body_ ? body_->param8 : 0;
    size_t length = param8 > 16 ? size_t(param8) * 2 : 64;
    std::string work(length, '\0');
    size_t optSize = static_cast<size_t>(std::max(info.OptSize, 0));
    std::copy_n(s.optionBytes.begin(), std::min({optSize, length, s.optionBytes.size()}), work.begin());
    if (body_ && body_->ignoreList) {
        const auto& b = body_->ignoreList->bytes;
        // Entries of three bytes: a word index and a 16-bit mask, low byte first. 01 FF 00 clears
        // all of byte 2 and leaves byte 3. An incomplete entry at the end is passed over.
        for (size_t i = 0; i + 3 <= b.size(); i += 3) {
            size_t word = b[i];
            if (word >= length / 2) continue;
            uint16_t mask = plat::GetU16LE(&b[i + 1]);
            work[word * 2] = static_cast<char>(work[word * 2] & ~(mask & 0xFF));
            work[word * 2 + 1] = static_cast<char>(work[word * 2 + 1] & ~(mask >> 8));
        }
    }
    // Clears words 16 to 30; word 31, the last of a 64-byte buffer, stays.
    if (body_ && body_->programmingIndex < 21 && length >= 62) std::fill(work.begin() + 32, work.begin() + 62, '\0');
    s.optionChecksum = ByteSum(work);
    // Seeded with the program's code, so it covers both. The data step is seeded with this one,
    // and its result is added to it in 16 bits.
    s.optionVerify = Crc16(s.programVerify, work);
    s.runningVerify = s.dataPresent ? static_cast<uint16_t>(s.optionVerify + Crc16(s.optionVerify, s.dataCopy))
                                    : s.optionVerify;
    s.dataCopy.clear();
    s.image.clear();

    if (s.bootSize == 0) return true;
    // An identifier of 0 is taken as 0x105, which picks the file whose name ends in 0105.BCL.
    if (s.bootId == 0) s.bootId = 0x105;
    if (s.bootMerged) return true;
    return BootLoaderFileChecksum(info);
}

// Returns the path, or an empty string after a message: 12 without an ISPData entry for the chip,
// 13 without a folder to look in, 14 when no folder has the file.
std::string Digest::FindBootLoaderFile() {
    std::string key = body_ ? body_->name : std::string();
    std::string value = chipinfo::IniGetString(bodyDb_.ini(), "ISPData", key, "");
    if (value.empty()) {
        std::string file = plat::FileNameOf(bodyDb_.path());
        std::string ext = plat::ExtensionOf(file);
        if (plat::IEquals(ext, ".INI")) file = file.substr(0, file.size() - ext.size()) + "." + options_.oem.drv;
        Message(12, {file, key});
        return {};
    }
    // The prefix is what follows the last comma: "1, 2,  QXBL " gives "QXBL".
    std::string prefix = plat::Trim(std::string_view(value).substr(value.rfind(',') == std::string::npos ? 0 : value.rfind(',') + 1));

    // The programmer software's folder, as its installer records it; its boot-loader files lie in
    // "Misc" beside the program.
    plat::Settings store = options_.settingsPath.empty() ? plat::Settings::User() : plat::Settings(options_.settingsPath);
    auto miscBeside = [](const std::string& program) {
        std::string p = plat::ToSlashes(program);
        size_t slash = p.rfind('/');
        return (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + "Misc";
    };
    std::vector<std::string> folders;
    if (auto path = store.ReadString("SOFTWARE\\Varnel Inc.\\Corvane", "Path")) {
        folders.push_back(miscBeside(*path));
    } else {
        // Without the installer's entry, the program is known by its compatibility entries: each is
        // a value named by a program's path.
        constexpr std::string_view kShortName = "corvane";
        for (const std::string& name :
             store.ValueNames("Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers"))
            if (plat::ToLowerAscii(name).find(kShortName) != std::string::npos) folders.push_back(miscBeside(name));
    }
    if (folders.empty()) {
        Message(13);
        return {};
    }
    uint16_t fileId = BootFileId(summary_.bootId);
    // Identifier 0x1234 gives file number 1200, so with prefix QXBL the name is QXBL1200.BCL.
    std::string name = plat::StrPrintf("%s%04X.BCL", prefix.c_str(), fileId);
    for (const std::string& f : folders) {
        if (!plat::IsPlainFileName(name)) break;
        if (auto found = plat::FindNoCase(f, name); found && plat::FileExists(*found)) return *found;
    }
    Message(14);
    return {};
}

bool Digest::BootLoaderFileChecksum(const OIDINFO& info) {
    ProgramFileSummary& s = summary_;
    std::string file = FindBootLoaderFile();
    if (file.empty()) return false;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        Message(1, {file});
        return false;
    }
    progrec::FileArchive ar(f, progrec::FileArchive::Load);
    const size_t bootBytes = size_t(s.bootSize) * 2;
    bool found = false;
    for (;;) {
        progrec::CMemRecord rec;
        if (!rec.Serialize(ar)) break;
        if (rec.GetType() != progrec::kTypeBin) continue;
        if (!rec.TestChecksum()) {
            std::fclose(f);
            Message(15, {file});
            return false;
        }
        progrec::CBinRecord bin;
        if (!bin.CopyFrom(rec)) break;
        uint32_t a = bin.GetAddress();
        // Only the first data record below the options is looked at. The loop still goes on, so
        // that a bad checksum in a later data record fails the file too.
        if (a >= static_cast<uint32_t>(info.OptStart) || found) continue;
        found = true;
        std::string data(reinterpret_cast<const char*>(bin.GetPayload()), bin.GetPayloadSize());
        size_t n = std::min(bootBytes, data.size());
        if (uint64_t(a) * 2 + n > bootBytes) continue;
        constexpr uint32_t kIdWord = 0xAE;
        // A customer's identifier goes into word 0xAE before the sum is made. For 0x1234 and a
        // word 0x5D5C, the low four bits are cleared, giving 0x5D50, and 0x34 is or-ed in, giving
        // 0x5D74.
        if (s.bootId >= 0x200 && a <= kIdWord && size_t(kIdWord - a) * 2 + 2 <= data.size()) {
            auto* w = reinterpret_cast<unsigned char*>(data.data()) + size_t(kIdWord - a) * 2;
            plat::PutU16LE(w, static_cast<uint16_t>((plat::GetU16LE(w) & 0xFFF0) | (s.bootId & 0xFF)));
        }
        s.bootChecksum = ByteSum(std::string_view(data).substr(0, n));
    }
    std::fclose(f);
    if (!found) {
        Message(17, {summary_.path, std::to_string(bootBytes), file, "0"});
        return false;
    }
    return true;
}

} // namespace optdigest
