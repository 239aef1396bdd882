#include "optfile/optfile.h"

#include "platform/text.h"

namespace optfile {

bool Reader::Finish(Stop why) {
    stop_ = why;
    at_ = bytes_.size();
    return false;
}

bool Reader::Next(Record* r) {
    if (stop_ != Stop::None) return false;
    if (at_ == bytes_.size()) return Finish(Stop::End);
    if (bytes_.size() - at_ < 3) return Finish(Stop::Short);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
    const size_t length = b[1] | b[2] << 8;
    if (length == 0) {
        const bool taken = sums_ == Sums::Check && empty_ == chipdata::EmptyRecord::Take && b[0] == 0;
        if (!taken) return Finish(Stop::Short);
    } else if (bytes_.size() - at_ - 3 < length) {
        return Finish(Stop::Short);
    } else if (sums_ == Sums::Check && !RecordSumIsZero(static_cast<int>(length + 3), b)) {
        return Finish(Stop::BadSum);
    }
    r->type = b[0];
    r->payload = bytes_.substr(at_ + 3, length == 0 ? 0 : length - 1);
    r->stored = bytes_.substr(at_, length + 3);
    at_ += 3 + length;
    return true;
}

bool Reader::ReadHeader() {
    Record r;
    return Next(&r) && r.type == kRecHeader && r.payload.size() >= 8 &&
           plat::IEquals(r.payload.substr(1, 7), "QCONFIG");
}

std::optional<uint8_t> ComentClass(const Record& r, bool anyLead) {
    if (r.type != kRecComent || r.payload.size() < 2 || (!anyLead && r.payload[0] != 0)) return std::nullopt;
    return static_cast<uint8_t>(r.payload[1]);
}

std::optional<std::string_view> ComentChipName(const Record& r, Count count, bool anyLead) {
    const std::string_view p = r.payload;
    if (ComentClass(r, anyLead) != kComentChip || p.size() < 3) return std::nullopt;
    if (count == Count::Ignored) return p.substr(3);
    const size_t n = static_cast<uint8_t>(p[2]);
    if (count == Count::Whole && 3 + n > p.size()) return std::nullopt;
    return p.substr(3, n);
}

std::optional<Version> ComentVersion(const Record& r, uint8_t cls, bool anyLead, Cut cut) {
    const std::string_view p = r.payload;
    if (ComentClass(r, anyLead) != cls || (cut == Cut::Refused && p.size() < 4)) return std::nullopt;
    auto byte = [&p](size_t i) { return i < p.size() ? static_cast<uint8_t>(p[i]) : uint8_t{0}; };
    return Version{byte(2), byte(3)};
}

} // namespace optfile
