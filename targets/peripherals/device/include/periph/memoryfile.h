// A layout file held in memory: the manager reads a layout into one before handing it to the
// devices, and writes a layout through one so that a failed save leaves the old file whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "simulator/peripheral_device.h"

namespace periph {

class MemoryFile : public sim::DeviceFile {
public:
    MemoryFile() = default;
    explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

    void Write(const void* data, size_t size) override {
        bytes_.append(static_cast<const char*>(data), size);
    }
    const std::string& bytes() const { return bytes_; }
    size_t position() const { return pos_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

protected:
    size_t ReadSome(void* data, size_t size) override {
        size_t n = pos_ < bytes_.size() ? std::min(size, bytes_.size() - pos_) : 0;
        if (n) std::memcpy(data, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string bytes_;
    size_t pos_ = 0;
};

} // namespace periph
