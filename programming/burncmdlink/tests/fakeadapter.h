// A small adapter for the tests of the adapter library and the engine's machine: it speaks the
// writer protocol in the first firmware dialect and keeps what it is sent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "links.h"

namespace bltest {

// Keeps what it is sent: every command, and the data of a download at its address; answers status
// polls as done, and data polls with the sum of the last data phase.
struct Adapter {
    std::vector<std::vector<uint8_t>> commands;
    std::map<uint32_t, uint8_t> memory;
    uint8_t download = 0x01, upload = 0x02, statusCode = 0x11;
    std::vector<uint8_t> statuses;  // what the next adapter status requests answer
    uint8_t statusAfter = 0;        // and what they answer once those are used
    uint32_t address = 0, remaining = 0, sum = 0;
    bool uploading = false, silent = false;
    size_t bulkBlocks = 0;
    uint8_t ack[8] = {};

    bool Command(const uint8_t* d, size_t n) {
        if (silent) return false;
        std::vector<uint8_t> c(d, d + n);
        std::fill(std::begin(ack), std::end(ack), 0);
        if (c[0] == statusCode) {
            // The adapter status: the next of the queued values, then statusAfter.
            ack[0] = statuses.empty() ? statusAfter : statuses.front();
            if (!statuses.empty()) statuses.erase(statuses.begin());
            return true;
        }
        if (c[0] == 0x00) {
            ack[0] = c[1] == 2 ? 0x41 : 0x40;
            ack[1] = uint8_t(sum);
            ack[2] = uint8_t(sum >> 8);
            return true;
        }
        commands.push_back(c);
        if (c[0] == download || c[0] == upload) {
            uploading = c[0] == upload;
            remaining = uint32_t(c[2] | c[3] << 8);
            address = uint32_t(c[4] | c[5] << 8 | c[6] << 16 | uint32_t(c[7]) << 24);
            sum = 0;
        }
        ack[0] = 0x40;
        return true;
    }
    bool Take(const uint8_t* d, size_t n) {
        if (silent || uploading || n > remaining) return false;
        for (size_t i = 0; i < n; ++i) {
            memory[address++] = d[i];
            sum += d[i];
        }
        remaining -= uint32_t(n);
        return true;
    }
    bool Give(uint8_t* d, size_t n) {
        if (silent || !uploading || n > remaining) return false;
        for (size_t i = 0; i < n; ++i) {
            d[i] = memory.count(address) ? memory[address] : 0xFF;
            sum += d[i];
            ++address;
        }
        remaining -= uint32_t(n);
        return true;
    }
};

class Hid : public plat::HidLink {
public:
    explicit Hid(std::shared_ptr<Adapter> a) : a_(std::move(a)) {}
    bool Command(const uint8_t* d, size_t n) override { return a_->Command(d, n); }
    bool Reply(uint8_t* d, size_t n) override {
        if (a_->silent) return false;
        std::copy(a_->ack, a_->ack + std::min<size_t>(n, 8), d);
        return true;
    }
    bool WriteData(const uint8_t* d, size_t n) override { return a_->Take(d, n); }
    bool ReadData(uint8_t* d, size_t n) override { return a_->Give(d, n); }

private:
    std::shared_ptr<Adapter> a_;
};

class Bulk : public plat::BulkLink {
public:
    explicit Bulk(std::shared_ptr<Adapter> a) : a_(std::move(a)) {}
    bool Write(const uint8_t* d, size_t n, int) override {
        ++a_->bulkBlocks;
        return a_->Take(d, n);
    }
    bool Read(uint8_t* d, size_t n, int) override {
        ++a_->bulkBlocks;
        return a_->Give(d, n);
    }

private:
    std::shared_ptr<Adapter> a_;
};

} // namespace bltest
