#include "mnemox/objrec.h"

#include <algorithm>

#include "chipdata/record.h"

namespace mnemox {

void AppendIndex(std::string& out, uint32_t v) {
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else {
        out.push_back(static_cast<char>(((v >> 8) & 0x7F) | 0x80));
        out.push_back(static_cast<char>(v & 0xFF));
    }
}

void AppendName(std::string& out, std::string_view name) {
    if (name.size() > 255) name = name.substr(0, 255);
    out.push_back(static_cast<char>(name.size()));
    out.append(name);
}

void AppendLong(std::string& out, uint32_t v) {
    AppendWord(out, static_cast<uint16_t>(v));
    AppendWord(out, static_cast<uint16_t>(v >> 16));
}

bool ReadIndex(std::string_view in, size_t& pos, uint32_t& v) {
    if (pos >= in.size()) return false;
    uint32_t b = static_cast<unsigned char>(in[pos++]);
    if (b < 0x80) {
        v = b;
        return true;
    }
    if (pos >= in.size()) return false;
    v = ((b & 0x7F) << 8) | static_cast<unsigned char>(in[pos++]);
    return true;
}

bool ReadWord(std::string_view in, size_t& pos, uint16_t& v) {
    if (pos + 2 > in.size()) return false;
    v = static_cast<uint16_t>(static_cast<unsigned char>(in[pos]) | (static_cast<unsigned char>(in[pos + 1]) << 8));
    pos += 2;
    return true;
}

void RecordBuilder::Begin(uint8_t type) {
    type_ = type;
    begun_ = true;
    payload_.clear();
}

void RecordBuilder::Clear() {
    begun_ = false;
    payload_.clear();
}

RecordBuilder::Status RecordBuilder::Write(std::string& out) {
    if (payload_.empty()) return Status::Empty;
    if (payload_.size() > kMaxPayload || !chipdata::AppendRecord(out, type_, payload_)) {
        Clear();
        return Status::TooLong;
    }
    Clear();
    return Status::Written;
}

RecordBuilder::Status RecordBuilder::WriteIfFilled(std::string& out) {
    if (payload_.size() <= 3) {
        Clear();
        return Status::Empty;
    }
    return Write(out);
}

void AppendFixup(std::string& out, const FixupEntry& e) {
    AppendWord(out, e.offset);
    AppendIndex(out, e.method);
    out.push_back(static_cast<char>(e.extraction));
    out.push_back(static_cast<char>(e.targetKind));
    AppendIndex(out, e.targetIndex);
    if (e.targetKind & 8) AppendWord(out, e.displacement);
}

bool ReadFixup(std::string_view in, size_t& pos, FixupEntry& e) {
    if (!ReadWord(in, pos, e.offset) || !ReadIndex(in, pos, e.method)) return false;
    if (pos + 2 > in.size()) return false;
    e.extraction = static_cast<uint8_t>(in[pos++]);
    e.targetKind = static_cast<uint8_t>(in[pos++]);
    if (!ReadIndex(in, pos, e.targetIndex)) return false;
    e.displacement = 0;
    if (e.targetKind & 8) return ReadWord(in, pos, e.displacement);
    return true;
}

BodyCopier::BodyCopier(std::string_view tbn, std::function<void(std::string_view)> emit, std::function<void()> tooLong)
    : tbn_(tbn), emit_(std::move(emit)), tooLong_(std::move(tooLong)) {}

bool BodyCopier::Next(Record& r) {
    chipdata::RecordView v;
    size_t start = pos_;
    if (chipdata::NextRecord(tbn_, &pos_, &v) != chipdata::RecordStatus::Ok) {
        pos_ = tbn_.size();
        return false;
    }
    r.type = v.type;
    r.payload = v.payload;
    r.stored = tbn_.substr(start, pos_ - start);
    return true;
}

void BodyCopier::Emit(uint8_t type, const std::string& payload) {
    std::string rec;
    if (payload.size() > kMaxPayload || !chipdata::AppendRecord(rec, type, payload)) {
        if (tooLong_) tooLong_();
        return;
    }
    emit_(rec);
}

bool BodyCopier::PlaceWord(uint16_t section, uint32_t byteOffset, uint16_t word) {
    while (true) {
        if (current_ && curSection_ != section) FinishCurrent();
        while (!current_) {
            Record r;
            if (!Next(r)) return false;
            // Only plain data records hold placeholders; a repeated-data record's bytes are blocks,
            // not data at offsets, so it is copied whole.
            if (r.type != kRecLedata) {
                emit_(r.stored);
                continue;
            }
            size_t p = 0;
            uint32_t sec = 0;
            uint16_t off = 0;
            if (!ReadIndex(r.payload, p, sec) || !ReadWord(r.payload, p, off)) {
                emit_(r.stored);
                continue;
            }
            current_ = true;
            curSection_ = static_cast<uint16_t>(sec);
            copyPos_ = off;
            out_.assign(r.payload.substr(0, p));
            rest_ = r.payload.substr(p);
            if (curSection_ != section) FinishCurrent();
        }
        if (copyPos_ < byteOffset && !rest_.empty()) {
            // The bytes up to the word, copied as they stand.
            size_t n = std::min<size_t>(byteOffset - copyPos_, rest_.size());
            out_.append(rest_.data(), n);
            rest_.remove_prefix(n);
            copyPos_ += static_cast<uint32_t>(n);
        }
        if (copyPos_ == byteOffset && rest_.size() >= 2) {
            rest_.remove_prefix(2);
            copyPos_ += 2;
            AppendWord(out_, word);
            return true;
        }
        FinishCurrent();
    }
}

void BodyCopier::AddFixup(const FixupEntry& e) { AppendFixup(pass2Fixups_, e); }

void BodyCopier::FinishCurrent() {
    if (!current_) return;
    out_.append(rest_);
    rest_ = {};
    current_ = false;
    Emit(kRecLedata, out_);
    out_.clear();
    // The fix-ups of pass 1 for this record follow it; pass-2 entries join them in offset order,
    // replacing a pass-1 entry at the same offset.
    size_t save = pos_;
    Record r;
    bool havePass1 = Next(r) && r.type == kRecFixupp;
    if (!havePass1) pos_ = save;
    if (!havePass1 && pass2Fixups_.empty()) return;
    std::string merged;
    std::string_view p1 = havePass1 ? r.payload : std::string_view{};
    std::string_view p2 = pass2Fixups_;
    // Each entry is read once; the pass-1 entries that stay go over in runs (from run to i1).
    size_t i1 = 0, i2 = 0, run = 0;
    FixupEntry a, b;
    size_t t1 = 0, t2 = 0;  // the ends of a and b once read
    bool haveA = false, haveB = false;
    auto flush = [&] {
        merged.append(p1.substr(run, i1 - run));
        run = i1;
    };
    while (i2 < p2.size()) {  // (the rest of p1 follows below)
        if (!haveB) {
            t2 = i2;
            if (!ReadFixup(p2, t2, b)) {
                flush();
                run = i1 = p1.size();  // (an unreadable entry ends the merge)
                break;
            }
            haveB = true;
        }
        if (i1 < p1.size() && !haveA) {
            t1 = i1;
            if (!ReadFixup(p1, t1, a)) {
                i1 = p1.size();  // the rest of p1 as it stands
                flush();
                continue;
            }
            haveA = true;
        }
        if (i1 < p1.size() && a.offset < b.offset) {
            i1 = t1;
            haveA = false;
            continue;
        }
        flush();
        if (i1 < p1.size() && a.offset == b.offset) {
            run = i1 = t1;  // replaced by b
            haveA = false;
        }
        merged.append(p2.substr(i2, t2 - i2));
        i2 = t2;
        haveB = false;
    }
    merged.append(p1.substr(run));
    pass2Fixups_.clear();
    if (!merged.empty()) Emit(kRecFixupp, merged);
}

void BodyCopier::Finish() {
    FinishCurrent();
    Record r;
    while (Next(r)) emit_(r.stored);
}

} // namespace mnemox
