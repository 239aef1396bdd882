#include "optfile/optfile.h"

#include "platform/text.h"

namespace optfile {

bool Reader::Next(Record* r) {
    if (bytes_.size() - at_ < 3) {
        at_ = bytes_.size();
        return false;
    }
    const size_t length = static_cast<uint8_t>(bytes_[at_ + 1]) | static_cast<uint8_t>(bytes_[at_ + 2]) << 8;
    if (length == 0 || bytes_.size() - at_ - 3 < length) {
        at_ = bytes_.size();
        return false;
    }
    r->type = static_cast<uint8_t>(bytes_[at_]);
    r->payload = bytes_.substr(at_ + 3, length - 1);
    at_ += 3 + length;
    return true;
}

bool Reader::ReadHeader() {
    Record r;
    return Next(&r) && r.type == kRecHeader && r.payload.size() >= 8 &&
           plat::IEquals(r.payload.substr(1, 7), "QCONFIG");
}

} // namespace optfile
