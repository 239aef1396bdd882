// The engine against the virtual adapter, with the bundled driver and the suite's own image
// builder and IC manager from the tool folder: a fixture of the engine and dialog tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "icpengine/engine.h"
#include "icptext/icptext.h"
#include "links.h"
#include "machine/iceport.h"
#include "programming/burncmdlink.h"
#include "records/record.h"
#include "testing/tempdir.h"
#include "virtual/tapbridge.h"

namespace icptest {

using namespace icpengine;

inline std::string Rec(uint8_t type, std::string payload) {
    std::string out;
    EXPECT_TRUE(chipdata::AppendRecord(out, type, payload));
    return out;
}

inline std::string Data(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::string p{char(address), char(address >> 8), char(address >> 16), char(address >> 24)};
    return Rec(0x65, p + std::string(bytes.begin(), bytes.end()));
}

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 3 + (i >> 7));
    return v;
}

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        virt::AttachTapbridge(hw::kMakerVendorId, hw::kAdapterProductId, adapter_);
        ASSERT_TRUE(hidlink::QX_FindHidFirstDevice(hw::kMakerVendorId, hw::kAdapterProductId, &handle_));
        burncmdlink::SetPollDeadlineMs(200);
        State() = ModuleState{};
        State().folder = bltest::BinDir();
        icptext::Messages() = icptext::IcpMessages{};
        icptext::Messages().messageType = 1;
        icptext::Messages().window = [this](uint32_t code, const std::string* t) {
            if (t) texts_.push_back((code == icptext::kReportError ? "error: " : "") + *t);
        };
        engine_.machine.SetHandle(handle_);
        engine_.machine.busyDeadlineMs = 200;
    }
    void TearDown() override {
        icptext::Messages() = icptext::IcpMessages{};
        State() = ModuleState{};
        engine_.machine.SetHandle(nullptr);
        hidlink::CloseHandle(handle_);
        virt::AttachTapbridge(hw::kMakerVendorId, hw::kAdapterProductId, nullptr);
    }
    // A programming file of the bundled QX48R30 (chip type 483H, id 1): its program and option.
    std::string File(const std::vector<uint8_t>& program, const std::vector<uint8_t>& option) {
        const std::string head = Rec(0xC0, std::string("\x83\x04\x01\x00\x11\0\0\0\xFF\x3F\x01\0", 12));
        return dir_.Write("demo.OTP", head + Data(0, program) + Data(0x8000, option));
    }
    void Prepare(uint32_t operations, uint8_t firmwareKind, bool build = false) {
        engine_.args.operations = operations;
        engine_.args.firmwareKind = firmwareKind;
        engine_.args.buildRun = build;
        engine_.args.voltage = 5.0;
        engine_.machine.SetFirmwareKind(firmwareKind);
    }
    bool Said(const std::string& text) const { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); }

    std::shared_ptr<virt::Tapbridge> adapter_ = std::make_shared<virt::Tapbridge>();
    hidlink::HidHandle handle_ = nullptr;
    bltest::TempDir dir_;
    Outside outside_{bltest::BinDir()};
    Engine engine_{outside_};
    std::vector<std::string> texts_;
};

} // namespace icptest
