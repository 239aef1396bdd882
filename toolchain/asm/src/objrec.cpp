#include "mnemox/objrec.h"

#include <algorithm>
#include <cstring>

#include "records/record.h"

namespace mnemox {

void RecordBuilder::Begin(uint8_t type) {
    type_ = type;
    begun_ = true;
    size_ = 0;
}

void RecordBuilder::Clear() {
    begun_ = false;
    size_ = 0;
}

void RecordBuilder::Grow(size_t n) {
    buf_.resize(std::max<size_t>({buf_.size() * 2, size_ + n, 256}));
}

void RecordBuilder::Name(std::string_view n) {
    if (n.size() > 255) n = n.substr(0, 255);
    char* p = Room(n.size() + 1);
    p[0] = static_cast<char>(n.size());
    if (!n.empty()) std::memcpy(p + 1, n.data(), n.size());
}

void RecordBuilder::Bytes(std::string_view b) {
    if (b.empty()) return;
    std::memcpy(Room(b.size()), b.data(), b.size());
}

RecordBuilder::Status RecordBuilder::Write(std::string& out) {
    if (size_ == 0) return Status::Empty;
    if (size_ > kMaxPayload) {
        Clear();
        return Status::TooLong;
    }
    chipdata::AppendRecord(out, type_, std::string_view(buf_.data(), size_));  // (it fits: checked above)
    Clear();
    return Status::Written;
}

RecordBuilder::Status RecordBuilder::WriteIfFilled(std::string& out) {
    if (size_ <= 3) {
        Clear();
        return Status::Empty;
    }
    return Write(out);
}

namespace {

// The offset of the fix-up entry at pos and where it ends (false when it runs past the bytes):
// all that merging entries needs of one.
inline bool EntryBounds(std::string_view in, size_t pos, size_t& end, uint16_t& offset) {
    auto* p = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size();
    if (pos < n && n - pos >= kMaxFixupEntry) {
        // (The longest entry fits: no byte needs its own check.)
        offset = static_cast<uint16_t>(p[pos] | (p[pos + 1] << 8));
        pos += (p[pos + 2] & 0x80) ? 4 : 3;
        bool displaced = (p[pos + 1] & 8) != 0;
        pos += (p[pos + 2] & 0x80) ? 4 : 3;
        end = pos + (displaced ? 2 : 0);
        return true;
    }
    if (pos + 2 > n) return false;
    offset = static_cast<uint16_t>(p[pos] | (p[pos + 1] << 8));
    pos += 2;
    if (pos >= n) return false;
    pos += (p[pos] & 0x80) ? 2 : 1;  // method
    if (pos + 2 > n) return false;
    bool displaced = (p[pos + 1] & 8) != 0;
    pos += 2;  // extraction, target kind
    if (pos >= n) return false;
    pos += (p[pos] & 0x80) ? 2 : 1;  // target index
    if (pos > n) return false;
    if (displaced) {
        if (pos + 2 > n) return false;
        pos += 2;
    }
    end = pos;
    return true;
}

} // namespace

BodyCopier::BodyCopier(std::string tbn, std::function<void(std::string_view)> emit, std::function<void()> tooLong)
    : tbn_(std::move(tbn)), valid_(tbn_.size()), emit_(std::move(emit)), tooLong_(std::move(tooLong)) {}

bool BodyCopier::Next(Record& r) {
    // The records are pass 1's own, written whole with their sums; only their lengths are read.
    size_t p = pos_;
    size_t n = tbn_.size();
    auto* b = reinterpret_cast<const unsigned char*>(tbn_.data());
    if (p >= n) return false;
    size_t length = n - p >= 3 ? (b[p + 1] | (b[p + 2] << 8u)) : 0;
    if (length == 0 || n - p - 3 < length) {
        // (Nothing from here on is copied.)
        valid_ = std::min(valid_, p);
        pos_ = n;
        return false;
    }
    r.type = b[p];
    r.start = p;
    r.payload = p + 3;
    r.end = p + 2 + length;
    pos_ = p + 3 + length;
    return true;
}

void BodyCopier::FlushTo(size_t to) {
    to = std::min(to, valid_);
    if (to > emitted_) emit_(std::string_view(tbn_).substr(emitted_, to - emitted_));
    emitted_ = std::max(emitted_, to);
}

void BodyCopier::Emit(uint8_t type, std::string_view payload) {
    if (payload.size() > kMaxPayload) {
        if (tooLong_) tooLong_();
        return;
    }
    rec_.clear();
    chipdata::AppendRecord(rec_, type, payload);
    emit_(rec_);
}

bool BodyCopier::PlaceWord(uint16_t section, uint32_t byteOffset, uint16_t word) {
    while (true) {
        if (current_ && curSection_ != section) FinishCurrent();
        while (!current_) {
            Record r;
            if (!Next(r)) return false;
            // Only plain data records hold placeholders; a repeated-data record's bytes are blocks,
            // not data at offsets, so it stays as it is.
            if (r.type != kRecLedata) continue;
            std::string_view payload = std::string_view(tbn_).substr(r.payload, r.end - r.payload);
            size_t p = 0;
            uint32_t sec = 0;
            uint16_t off = 0;
            if (!ReadIndex(payload, p, sec) || !ReadWord(payload, p, off)) continue;
            current_ = true;
            curSection_ = static_cast<uint16_t>(sec);
            copyPos_ = off;
            restAt_ = r.payload + p;
            dataEnd_ = r.end;
            if (curSection_ != section) FinishCurrent();
        }
        // The word goes in when the record holds both its bytes at or after the bytes passed.
        size_t rest = dataEnd_ - restAt_;
        if (byteOffset >= copyPos_ && byteOffset - copyPos_ <= rest && rest - (byteOffset - copyPos_) >= 2) {
            size_t at = restAt_ + (byteOffset - copyPos_);
            auto* b = reinterpret_cast<unsigned char*>(tbn_.data());
            uint8_t lo = static_cast<uint8_t>(word & 0xFF), hi = static_cast<uint8_t>(word >> 8);
            b[dataEnd_] = static_cast<unsigned char>(b[dataEnd_] + b[at] + b[at + 1] - lo - hi);
            b[at] = lo;
            b[at + 1] = hi;
            restAt_ = at + 2;
            copyPos_ = byteOffset + 2;
            return true;
        }
        FinishCurrent();
    }
}

void BodyCopier::AddFixup(const FixupEntry& e) { pass2Fixups_.Fixup(e); }

void BodyCopier::FinishCurrent() {
    if (!current_) return;
    current_ = false;
    // The fix-ups of pass 1 for this record follow it; pass-2 entries join them in offset order,
    // replacing a pass-1 entry at the same offset.
    size_t save = pos_;
    Record r;
    bool havePass1 = Next(r) && r.type == kRecFixupp;
    if (!havePass1) pos_ = save;
    // Without entries of pass 2 the fix-up record stays as it stands.
    if (pass2Fixups_.PayloadLength() == 0) return;
    std::string_view p1 = havePass1 ? std::string_view(tbn_).substr(r.payload, r.end - r.payload) : std::string_view{};
    std::string_view p2 = pass2Fixups_.payload();
    // The merged entries are at most those of both.
    merged_.resize(p1.size() + p2.size());
    char* out = merged_.data();
    size_t m = 0;
    auto put = [&](std::string_view from, size_t at, size_t n) {
        if (n == 0) return;
        std::memcpy(out + m, from.data() + at, n);
        m += n;
    };
    // The pass-1 entries that stay go over in runs (from run to i1), each pass-2 entry after
    // those of lower offsets, in place of one at its own offset.
    size_t i1 = 0, i2 = 0, run = 0;
    size_t t1 = 0;     // the end of the pass-1 entry at i1 once read
    uint16_t a = 0;    // and its offset
    bool haveA = false;
    while (i2 < p2.size()) {
        size_t t2 = 0;
        uint16_t b = 0;
        if (!EntryBounds(p2, i2, t2, b)) {
            // (An unreadable entry ends the merge.)
            put(p1, run, i1 - run);
            run = p1.size();
            break;
        }
        size_t replaced = 0;  // the end of a pass-1 entry at b's offset
        while (i1 < p1.size()) {
            if (!haveA && !EntryBounds(p1, i1, t1, a)) {
                i1 = p1.size();  // the rest of p1 as it stands
                break;
            }
            haveA = true;
            if (a >= b) {
                if (a == b) {
                    replaced = t1;
                    haveA = false;
                }
                break;
            }
            i1 = t1;
            haveA = false;
        }
        put(p1, run, i1 - run);
        run = i1 = replaced ? replaced : i1;
        put(p2, i2, t2 - i2);
        i2 = t2;
    }
    put(p1, run, p1.size() - run);
    merged_.resize(m);
    pass2Fixups_.Clear();
    // What comes before goes out as it stands; the merged record takes the pass-1 one's place.
    FlushTo(havePass1 ? r.start : pos_);
    emitted_ = std::max(emitted_, std::min(pos_, valid_));
    if (!merged_.empty()) Emit(kRecFixupp, merged_);
}

void BodyCopier::Finish() {
    FinishCurrent();
    Record r;
    while (Next(r)) {
    }
    FlushTo(pos_);
    // The body is in the object now.
    std::string().swap(tbn_);
    pos_ = valid_ = emitted_ = 0;
}

} // namespace mnemox
