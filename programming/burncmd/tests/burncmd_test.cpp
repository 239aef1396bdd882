// The writer command library against virtual USB writers: the search and selection of writers,
// the reorder by WriterSetting.ini, the transfers with their reports, sums and faults, and the
// firmware-service commands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <numeric>
#include <string>
#include <vector>

#include "links.h"
#include "platform/module.h"
#include "programming/burncmd.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "virtual/usbwriter.h"

namespace {

using Writers = std::vector<std::shared_ptr<virt::UsbWriter>>;

std::shared_ptr<virt::UsbWriter> MakeWriter(uint16_t pid, std::array<uint8_t, 4> id) {
    return std::make_shared<virt::UsbWriter>(pid, id);
}

// Holds the virtual writers as shared pointers, so a test can read the records of the same objects
// the library is talking to. Library state is process-wide, so whatever a test changes has to be
// put back in TearDown.
class BurnCmd : public ::testing::Test {
protected:
    // Replaces the whole attached set. The library is not told of it: a test calls ConnectToWriter
    // afterwards to find the new writers.
    void Attach(Writers w) {
        writers_ = std::move(w);
        virt::AttachUsbWriters(writers_);
    }
    // Handles are closed before the writers are detached. A protocol violation recorded by a
    // writer of the last Attach then fails the test, so a test that provokes one on purpose must
    // call ClearRecords before it ends.
    void TearDown() override {
        burncmd::DisConnectWriter();
        virt::AttachUsbWriters({});
        for (const auto& w : writers_) EXPECT_EQ(w->Violations(), std::vector<std::string>{});
        burncmd::SetSettingsDir("");
    }
    Writers writers_;
};

// Walks one library state through search, selection, a second search, disconnect and a search over
// other writers. The order matters, since later expectations rest on the selection made earlier.
TEST_F(BurnCmd, FindsWritersAndSelectsOne) {
    EXPECT_EQ(burncmd::ConnectToWriter(), burncmd::kNoWriter);
    EXPECT_EQ(burncmd::GetNumberOfWriter(), 0);
    EXPECT_EQ(burncmd::GetCurrentWriter(), 0);

    Attach({MakeWriter(0x8007, {0, 0, 0, 1}), MakeWriter(0x8007, {0, 0, 0, 2})});
    EXPECT_EQ(burncmd::ConnectToWriter(), 97);
    EXPECT_EQ(burncmd::GetNumberOfWriter(), 2);
    EXPECT_EQ(burncmd::GetCurrentWriter(), 1);
    // Writer numbers start at 1. With two writers found, 0 and -1 lie below the range and 3 just
    // above it.
    for (int bad : {0, 3, -1}) EXPECT_EQ(burncmd::SelectWriter(bad), burncmd::kNoAnswer) << bad;
    EXPECT_EQ(burncmd::GetCurrentWriter(), 1) << "a refused selection changes nothing";
    EXPECT_EQ(burncmd::SelectWriter(2), 0);
    EXPECT_EQ(burncmd::GetCurrentWriter(), 2);
    uint16_t type = 0;
    EXPECT_EQ(burncmd::CheckDevice(&type), 0);
    EXPECT_EQ(writers_[0]->Commands().size(), 0u) << "commands go to the writer selected";
    // One CheckDevice costs two commands on the wire, both recorded by the second writer.
    EXPECT_EQ(writers_[1]->Commands().size(), 2u);
    // A search again closes what the last one opened.
    EXPECT_EQ(burncmd::ConnectToWriter(), 97);
    // One open handle per writer, not two, shows that the second search closed the handles of the
    // first.
    for (const auto& w : writers_) EXPECT_EQ(w->OpenHandles(), 1);
    // Number 2 is chosen before the disconnect so that the index checked below differs from the 1
    // a fresh search gives.
    EXPECT_EQ(burncmd::SelectWriter(2), 0);
    EXPECT_EQ(burncmd::DisConnectWriter(), 0);
    for (const auto& w : writers_) EXPECT_EQ(w->OpenHandles(), 0);
    EXPECT_EQ(burncmd::GetCurrentWriter(), 2) << "the count and index outlive the handles";
    EXPECT_EQ(burncmd::CheckDevice(&type), burncmd::kNoAnswer);

    // A search again finds them afresh; the order of the ids decides the result.
    Attach({MakeWriter(0x8023, {0, 0, 0, 3}), MakeWriter(0x8009, {0, 0, 0, 4})});
    // The result 98 is what a lone 0x8009 gives in StatusBytesOfThePolls. With both product ids
    // attached, the count of 1 shows that the search does not add the two together.
    EXPECT_EQ(burncmd::ConnectToWriter(), 98);
    EXPECT_EQ(burncmd::GetNumberOfWriter(), 1);
}

// Downloads and reads back lengths around the 64-byte report size. The empty transfer is included
// because it must succeed without sending a data report.
TEST_F(BurnCmd, TransfersTravelInFullReportsAndOneOfTheRemainder) {
    Attach({MakeWriter(0x8007, {0, 0, 0, 1})});
    ASSERT_EQ(burncmd::ConnectToWriter(), 97);
    struct Case {
        uint32_t length;
        std::vector<int> reports;
    };
    // The report sizes add up to the length: 130 goes out as 64, 64 and 2, while 64 gives one full
    // report and no empty one after it.
    for (const Case& c : {Case{64, {64}}, Case{65, {64, 1}}, Case{1, {1}}, Case{130, {64, 64, 2}}, Case{0, {}}}) {
        // Reports pile up over the transfers of one writer, so they are cleared to compare those
        // of this case alone.
        writers_[0]->ClearRecords();
        std::vector<uint8_t> data(c.length);
        // Counting up from 7 makes neighbouring bytes differ and keeps them from being zero at
        // these lengths. A lost, swapped or unwritten byte therefore shows against the zero-filled
        // read buffer.
        std::iota(data.begin(), data.end(), uint8_t(7));
        EXPECT_EQ(burncmd::DownloadToFlash(6, c.length, data.data(), 0), 0) << c.length;
        EXPECT_EQ(writers_[0]->DataReports(), c.reports) << c.length;
        EXPECT_EQ(writers_[0]->Stored(6), data);
        // Progress is a percentage here. With length 0 no block moves, so it stays at 0 although
        // the transfer succeeds.
        EXPECT_EQ(burncmd::GetTransProgress(), c.length ? 100 : 0);
        std::vector<uint8_t> back(c.length, 0);
        EXPECT_EQ(burncmd::UploadToPC(6, c.length, back.data(), 0), 0);
        EXPECT_EQ(back, data);
    }
    // An upload of data the writer does not hold gives the writer's status.
    uint8_t none[4];
    // Nothing was downloaded under type 7. The writer's own status byte, 42, comes back as the
    // result of the call.
    EXPECT_EQ(burncmd::UploadToPC(7, sizeof none, none, 0), 42);
}

// An operation block with an erase group of one code record and a program group of a code and an
// option record, its sum made.
std::vector<uint8_t> GoodBlock() {
    // The length is a 96-byte head, three 11-byte records and two sum bytes, 131 in all. The sum
    // bytes stay zero here; Seal fills them, so call it after the last change.
    std::vector<uint8_t> b(96 + 3 * 11 + 2, 0);
    b[0] = uint8_t(b.size());
    b[2] = 0x01 | 0x04 | 0x08;
    b[4] = 0x80;
    // Byte 5 holds where the erase group starts and byte 7 its record count. One record of 11
    // bytes puts the program group at 96 + 11 = 107, which goes into byte 9, with its count of 2
    // in byte 11.
    b[5] = 96;
    b[7] = 1;
    b[8] = 0xC0;
    b[9] = 96 + 11;
    b[11] = 2;
    b[12] = 0x05;
    b[13] = 10;
    // Records 0 and 1 are the code records and record 2 the option record. Record 0 belongs to the
    // erase group, records 1 and 2 to the program group. Offset 1 of a code record is already
    // zero, so clearing offset 2 is enough to make it empty, as one case below does.
    for (size_t r = 0; r < 3; ++r) {
        b[96 + 11 * r] = r == 2 ? 128 : 1;
        b[96 + 11 * r + 1] = r == 2 ? 0x10 : 0x00;
        b[96 + 11 * r + 2] = r == 2 ? 0x00 : 0x08;
    }
    return b;
}

// Writes the two's complement of the 16-bit byte sum, low byte first, so that sum and stored word
// add up to zero. The bytes of GoodBlock add up to 847 (0x034F), so 0xFCB1 is stored as B1, FC.
// The block must have at least two bytes.
void Seal(std::vector<uint8_t>& b) {
    uint16_t sum = 0;
    // The loop stops before the two sum bytes, so sealing a block a second time after a change
    // gives a correct sum again.
    for (size_t i = 0; i + 2 < b.size(); ++i) sum = uint16_t(sum + b[i]);
    b[b.size() - 2] = uint8_t(-sum);
    b[b.size() - 1] = uint8_t(uint16_t(-sum) >> 8);
}

// First checks the block rules directly through CheckOperationBlock, then sends a good and a bad
// block over the wire to see that the virtual writer applies the same rules.
TEST_F(BurnCmd, TheWriterTakesOnlyAWholeOperationBlock) {
    std::vector<uint8_t> good = GoodBlock();
    Seal(good);
    EXPECT_EQ(virt::CheckOperationBlock(good), "");
    EXPECT_EQ(virt::CheckOperationBlock(std::vector<uint8_t>(2, 0)), "") << "zeros: no setting";
    // With reseal set, the sum is made again after the damage, so the spoiled field is the one
    // thing wrong and must be the reason reported. Without it, the sum itself is the fault.
    struct Case {
        const char* why;
        std::function<void(std::vector<uint8_t>&)> spoil;
        bool reseal;
    };
    const Case cases[] = {
        {"its sum does not check", [](auto& b) { b[13] = 11; }, false},
        {"its size field is not its length", [](auto& b) { b[0] = uint8_t(b[0] - 1); }, true},
        {"operation bits 6-7 set", [](auto& b) { b[2] |= 0x40; }, true},
        {"option bit 2 set", [](auto& b) { b[3] = 0x04; }, true},
        {"area bits 0-3 set", [](auto& b) { b[8] |= 0x01; }, true},
        {"reserved byte 20 not zero", [](auto& b) { b[20] = 1; }, true},
        {"the erase group is misplaced", [](auto& b) { b[5] = 97; }, true},
        {"the program group is misplaced", [](auto& b) { b[9] = 96; }, true},
        {"its records do not fill it", [](auto& b) { b[11] = 1; }, true},
        {"whole-area flags of a group that is not there", [](auto& b) { b[12] |= 0x40; }, true},
        {"fewer records than chosen areas", [](auto& b) { b[4] = 0xA0; }, true},
        {"record 1 is empty", [](auto& b) { b[96 + 11 + 2] = 0; }, true},
        {"a lock map without Lock", [](auto& b) { b[40] = 1; }, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = GoodBlock();
        // Sealing comes before the damage. In the first case byte 13 goes from 10 to 11 under the
        // old sum, which is then off by one.
        Seal(b);
        c.spoil(b);
        if (c.reseal) Seal(b);
        EXPECT_EQ(virt::CheckOperationBlock(b), c.why);
    }
    // Over the wire: a refused block is not kept and the data status says so.
    Attach({MakeWriter(0x8007, {0, 0, 0, 1})});
    ASSERT_EQ(burncmd::ConnectToWriter(), 97);
    // The virtual writer checks data of type 5 as an operation block. The other tests send plain
    // bytes under type 6, where these rules do not apply.
    EXPECT_EQ(burncmd::DownloadToFlash(5, uint32_t(good.size()), good.data(), 0), 0);
    EXPECT_EQ(writers_[0]->Stored(5), good);
    std::vector<uint8_t> bad = good;
    bad[20] = 1;
    // The new sum makes the reserved byte the reason for the refusal, and the violation text below
    // names it.
    Seal(bad);
    EXPECT_EQ(burncmd::DownloadToFlash(5, uint32_t(bad.size()), bad.data(), 0), virt::kBadBlockStatus);
    // The block stored earlier survives the refused download.
    EXPECT_EQ(writers_[0]->Stored(5), good);
    EXPECT_EQ(writers_[0]->Violations(), std::vector<std::string>{"operation block: reserved byte 20 not zero"});
    // The violation was intended. Without this line TearDown would find it and fail the test.
    writers_[0]->ClearRecords();
}

// A second writer object stands for the next run: it starts empty and takes its data from the
// files the first one left.
TEST_F(BurnCmd, AWriterDumpedAtTheEndOfOneRunHoldsItAgainInTheNext) {
    bltest::TempDir dir;
    Attach({MakeWriter(0x8007, {0, 0, 0, 1})});
    ASSERT_EQ(burncmd::ConnectToWriter(), 97);
    const std::vector<uint8_t> data{1, 2, 3, 4, 5};
    ASSERT_EQ(burncmd::DownloadToFlash(6, uint32_t(data.size()), data.data(), 0), 0);
    ASSERT_TRUE(writers_[0]->Dump(dir.path(), 1));
    auto next = MakeWriter(0x8007, {0, 0, 0, 1});
    // A restore from a missing directory reports false and must leave the store empty, which the
    // next line checks.
    EXPECT_FALSE(next->Restore(dir.path() + "/none", 1));
    EXPECT_EQ(next->Stored(6), std::vector<uint8_t>{});
    EXPECT_TRUE(next->Restore(dir.path(), 1));
    EXPECT_EQ(next->Stored(6), data);
    EXPECT_EQ(next->Firmware(), writers_[0]->Firmware());
    // The dump was made under number 1, so a restore under number 2 finds nothing in the same
    // directory.
    EXPECT_FALSE(MakeWriter(0x8007, {0, 0, 0, 2})->Restore(dir.path(), 2)) << "writer 2 left nothing";
}

// Injects one fault after another into the same writer. Their order matters: the disconnect comes
// last because the writer cannot be found after it.
TEST_F(BurnCmd, FaultsGiveTheirResultsAndNothingHangs) {
    Attach({MakeWriter(0x8007, {0, 0, 0, 1})});
    ASSERT_EQ(burncmd::ConnectToWriter(), 97);
    std::vector<uint8_t> data(100, 0x5A);
    // The count of 1 limits the fault to one use. The sum the writer reports then differs from
    // that of the bytes sent, and the download gives the data check result.
    writers_[0]->InjectFault(virt::Fault::BadChecksum, 1);
    EXPECT_EQ(burncmd::DownloadToFlash(6, 100, data.data(), 0), burncmd::kDataCheckFailed);
    // Given without a count, this fault lasts over several calls: the download, the status query
    // and the erase all go unanswered until it is taken away.
    writers_[0]->InjectFault(virt::Fault::Timeout);
    EXPECT_EQ(burncmd::DownloadToFlash(6, 100, data.data(), 0), burncmd::kNoAnswer);
    uint8_t status[8];
    EXPECT_EQ(burncmd::GetWriterStatus(status), burncmd::kNoAnswer);
    EXPECT_EQ(burncmd::EraseAll(), burncmd::kNoAnswer);
    writers_[0]->InjectFault(virt::Fault::None, 0);
    EXPECT_EQ(burncmd::DownloadToFlash(6, 100, data.data(), 0), 0) << "the writer answers again";
    writers_[0]->InjectFault(virt::Fault::Busy, 1);
    // The status query hands back what it reads without waiting for the writer to finish, so a
    // busy writer gives success here with 0xFF in the first byte.
    EXPECT_EQ(burncmd::GetWriterStatus(status), 0);
    EXPECT_EQ(status[0], 0xFF);
    writers_[0]->InjectFault(virt::Fault::Disconnect);
    EXPECT_EQ(burncmd::ConnectToWriter(), burncmd::kNoWriter);
}

// Compares the raw eight command bytes with the arguments of the call. With two writers attached
// it also separates calls that name a writer from those that go to the selected one.
TEST_F(BurnCmd, SmallCommandsCarryTheirOperands) {
    Attach({MakeWriter(0x8007, {0, 0, 0, 1}), MakeWriter(0x8007, {0, 0, 0, 2})});
    ASSERT_EQ(burncmd::ConnectToWriter(), 97);
    const uint8_t ram[4] = {1, 2, 3, 4};
    // Address 0x1A5 splits into 0xA5 and bit 8, which turns the count 3 into 0x83. Three data
    // bytes are sent, so the fourth byte of ram must not appear and the last command byte is 0.
    EXPECT_EQ(burncmd::SetRAM(2, 0x1A5, 3, ram), 0);
    EXPECT_EQ(writers_[1]->Commands().front(), (std::vector<uint8_t>{0x15, 2, 0xA5, 0x83, 1, 2, 3, 0}))
        << "to the writer named, address bit 8 in bit 7 of the count";
    // Four bytes are left for data in the command, so 0 and 5 are the values just outside the
    // usable counts.
    for (uint8_t count : {0, 5}) EXPECT_EQ(burncmd::SetRAM(1, 0, count, ram), burncmd::kNoAnswer) << int(count);
    for (uint8_t writer : {0, 3, 9}) EXPECT_EQ(burncmd::TestMachine(writer, 1), burncmd::kNoAnswer) << int(writer);
    // The 2 is a data type here, not a writer number, so the command reaches the selected writer
    // 1. It is also the first one recorded there, which shows that the refused calls above sent
    // nothing to that writer.
    EXPECT_EQ(burncmd::Erase(2, 0x1234, 0x100), 0);
    EXPECT_EQ(writers_[0]->Commands().front(), (std::vector<uint8_t>{0x0C, 2, 0x34, 0x12, 0x00, 0x01, 0, 0}));
    writers_[0]->ClearRecords();
    // Offset and size travel as three bytes, low byte first: 0x40506 becomes 06 05 04 and 0x10203
    // becomes 03 02 01.
    EXPECT_EQ(burncmd::Write(1, 0x10203, 0x40506), 0);
    EXPECT_EQ(writers_[0]->Commands().front(), (std::vector<uint8_t>{0x04, 1, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}))
        << "size first, then offset";
    // The outputs checked below start with values other than the expected answers, so one that is
    // never written fails its check.
    uint16_t version = 0, purpose = 0;
    uint8_t type = 9, extra = 9, minimum = 0, flags = 0xFF, io = 0xFF, buffer[64];
    EXPECT_EQ(burncmd::GetWriterVersionEX(&version, &purpose, &type, &extra, &minimum), 0);
    EXPECT_EQ(version, 0x0105);
    EXPECT_EQ(purpose, 0x0100);
    EXPECT_EQ(minimum, 3);
    EXPECT_EQ(burncmd::GetRomFlag(&flags), 0);
    EXPECT_EQ(flags, 0) << "nothing downloaded yet";
    EXPECT_EQ(burncmd::GetIO(1, &io), 0);
    EXPECT_EQ(io, 1) << "the writer's answer to get sub-code 1";
    EXPECT_EQ(burncmd::GetFlashID(1, buffer), 0);
    const uint8_t block[64] = {0x11};
    EXPECT_EQ(burncmd::WriteIC(0, 0x20, 64, 1, block), 0);
}

TEST_F(BurnCmd, FirmwareServiceCommands) {
    Attach({MakeWriter(0x8007, {0, 0, 0, 1})});
    // Runs before the search on purpose: with no handle the call has to refuse by itself, and the
    // null buffer must not be touched.
    EXPECT_EQ(burncmd::GetDeviceInfo(nullptr), burncmd::kNoAnswer) << "no writer open";
    ASSERT_EQ(burncmd::ConnectToWriter(), 97);
    uint8_t info[8];
    EXPECT_EQ(burncmd::GetDeviceInfo(info), 0u);
    EXPECT_EQ(info[7], 0);
    std::vector<uint8_t> image(100);
    std::iota(image.begin(), image.end(), uint8_t(1));
    // 100 bytes go out as 64 and 36, the second block filled up to a full report of 64. Firmware
    // data differs in this from DownloadToFlash, which sends a short last report.
    EXPECT_EQ(burncmd::WriteFW(0x1200, 100, image.data()), 0u);
    EXPECT_EQ(writers_[0]->DataReports(), (std::vector<int>{64, 64})) << "the last block in a full report";
    std::vector<uint8_t> fw = writers_[0]->Firmware();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), fw.begin() + 0x1200));
    EXPECT_EQ(fw[0x1200 + 100], 0xFF) << "the padding is not written";
    std::vector<uint8_t> back(100);
    EXPECT_EQ(burncmd::ReadFW(0x1200, 100, back.data()), 0u);
    EXPECT_EQ(back, image);
    // Page 9 must hold address 0x1200, which fits pages of 0x200 bytes: 9 * 0x200 = 0x1200. The
    // image byte there was 1, so reading 0xFF afterwards shows the erase.
    EXPECT_EQ(burncmd::EraseFWPage(9), 0u);
    EXPECT_EQ(writers_[0]->Firmware()[0x1200], 0xFF);
    EXPECT_EQ(burncmd::WriteSignature(0x5A, 0xA5), 0u);
    EXPECT_EQ(writers_[0]->Signature(), (std::array<uint8_t, 2>{0x5A, 0xA5}));
}

// WriterSetting.ini names writers by identity; after the reorder every writer is in exactly one
// slot, whatever the file says.
TEST_F(BurnCmd, AdjustWriterLeavesEachWriterInOneSlot) {
    struct Case {
        const char* name;
        std::string ini;  // empty: no file
        std::vector<std::array<uint8_t, 4>> ids;
        int result;
        std::vector<int> order;  // the writers (by position found) in slots 1..n afterwards
    };
    // An identity is the four id bytes printed in decimal one after the other: {0, 12, 0, 0} reads
    // 01200 and {0, 0, 1, 2} reads 0012. Named writers take their slots first and the others fill
    // the gaps. In "more names than writers", 0001 belongs in slot 2, so the remaining writer gets
    // slot 1, and the third name has no slot to fill.
    const std::vector<Case> cases = {
        {"other order", "[Setting]\ncount=2\nWriter1=1234\nWriter2=5678\n", {{5, 6, 7, 8}, {1, 2, 3, 4}}, 1, {1, 0}},
        {"same order", "[Setting]\ncount=2\nWriter1=1234\nWriter2=5678\n", {{1, 2, 3, 4}, {5, 6, 7, 8}}, 1, {0, 1}},
        {"one named, second place", "[Setting]\ncount=2\nWriter1=0\nWriter2=1234\n", {{1, 2, 3, 4}, {5, 6, 7, 8}}, 1,
         {1, 0}},
        {"both named alike", "[Setting]\ncount=2\nWriter1=1234\nWriter2=1234\n", {{5, 6, 7, 8}, {1, 2, 3, 4}}, 1,
         {1, 0}},
        {"two of one identity", "[Setting]\ncount=2\nWriter1=9999\nWriter2=1234\n", {{1, 2, 3, 4}, {1, 2, 3, 4}}, 1,
         {1, 0}},
        {"two-digit bytes", "[Setting]\ncount=3\nWriter1=0012\nWriter2=01200\nWriter3=x\n",
         {{0, 12, 0, 0}, {0, 0, 1, 2}, {0, 0, 0, 12}}, 1, {1, 0, 2}},
        {"more names than writers", "[Setting]\ncount=3\nWriter1=0003\nWriter2=0001\nWriter3=0002\n",
         {{0, 0, 0, 1}, {0, 0, 0, 2}}, 1, {1, 0}},
        {"count 0", "[Setting]\ncount=0\nWriter1=0002\n", {{0, 0, 0, 1}, {0, 0, 0, 2}}, 0, {0, 1}},
        {"no file", "", {{0, 0, 0, 1}, {0, 0, 0, 2}}, 0, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case keeps the settings file of one case from reaching the next,
        // which the "no file" case depends on.
        bltest::TempDir dir;
        if (!c.ini.empty()) dir.Write("WriterSetting.ini", c.ini);
        burncmd::SetSettingsDir(dir.path());
        Writers w;
        for (const auto& id : c.ids) w.push_back(MakeWriter(0x8007, id));
        Attach(w);
        ASSERT_EQ(burncmd::ConnectToWriter(), 97);
        EXPECT_EQ(burncmd::AdjustWriter(), c.result);
        // Which writer answers in each slot: a command sent there reaches it alone.
        for (size_t slot = 0; slot < c.order.size(); ++slot) {
            // All writers are cleared before each slot is tried, so a recorded command can come
            // only from the erase sent to this slot.
            for (const auto& x : w) x->ClearRecords();
            ASSERT_EQ(burncmd::SelectWriter(int(slot) + 1), 0);
            EXPECT_EQ(burncmd::EraseAll(), 0);
            // Checking the other writers too catches one that sits in two slots or a command that
            // reaches more than one.
            for (size_t k = 0; k < w.size(); ++k)
                EXPECT_EQ(w[k]->Commands().empty(), k != size_t(c.order[slot])) << "slot " << slot + 1 << " writer " << k;
        }
        // The handles are closed while this case's writers are still attached, before the next
        // turn replaces them.
        burncmd::DisConnectWriter();
    }
}

// A writer that answers from a script: every acknowledge read takes the next one (an endless
// supply of `rest` after them); data reads give zeros.
class ScriptLink : public plat::HidLink {
public:
    // Shared between the test and the link, because the library owns the link it opened. Through
    // it the test can load new answers and read the counters while the link stays open.
    struct Script {
        std::deque<std::array<uint8_t, 8>> acks;
        std::optional<std::array<uint8_t, 8>> rest;
        int commands = 0, reads = 0;
    };
    explicit ScriptLink(std::shared_ptr<Script> s) : s_(std::move(s)) {}
    bool Command(const uint8_t*, size_t) override { return ++s_->commands, true; }
    // With the list used up and no `rest`, the read fails, which is how the script plays a writer
    // that gives no answer. Otherwise at most eight bytes are copied.
    bool Reply(uint8_t* d, size_t n) override {
        ++s_->reads;
        if (s_->acks.empty() && !s_->rest) return false;
        std::array<uint8_t, 8> a = s_->acks.empty() ? *s_->rest : s_->acks.front();
        if (!s_->acks.empty()) s_->acks.pop_front();
        std::memcpy(d, a.data(), std::min<size_t>(n, 8));
        return true;
    }
    bool ReadData(uint8_t* d, size_t n) override { return std::memset(d, 0, n), true; }
    bool WriteData(const uint8_t*, size_t) override { return true; }

private:
    std::shared_ptr<Script> s_;
};

// Uses a scripted link instead of a virtual writer, so that single status bytes can be set and the
// reads counted. It stands outside the fixture and therefore undoes its own settings at the end.
TEST(BurnCmdProtocol, StatusBytesOfThePolls) {
    auto script = std::make_shared<ScriptLink::Script>();
    // The factory captures the script pointer, so a link opened at any time reads the same script.
    plat::AttachVirtualHid(burncmd::VendorId(), 0x8009, [script] { return std::make_unique<ScriptLink>(script); });
    ASSERT_EQ(burncmd::ConnectToWriter(), 98);
    // The short deadline keeps the endless busy case below brief. It is a process-wide setting,
    // put back to 100000 at the end.
    burncmd::SetPollDeadlineMs(40);
    using A = std::array<uint8_t, 8>;
    const uint8_t data[3] = {1, 2, 3};  // sum 6
    struct Case {
        const char* name;
        std::vector<A> acks;
        std::function<int()> call;
        int result;
    };
    // In a command poll 0x00, 0x40 and 0x41 mean done, 0x01 and 0xFF mean ask again, and other
    // values shown are results. The data poll differs: 0x01 ends it as a result, and 0x41 brings
    // the writer's sum in the next two bytes, low byte first. For the data 1, 2, 3 the bytes 6, 0
    // agree, while 7, 0 give 53.
    const std::vector<Case> cases = {
        {"done", {{0x00}}, [] { return burncmd::EraseAll(); }, 0},
        {"0x40 and 0x41 are done too", {{0x41}}, [] { return burncmd::EraseAll(); }, 0},
        {"busy, then done", {{0x01}, {0xFF}, {0x40}}, [] { return burncmd::EraseAll(); }, 0},
        {"a status is the result", {{0x22}}, [] { return burncmd::EraseAll(); }, 0x22},
        {"the sums agree", {{0x00}, {0x41, 6, 0}}, [&] { return burncmd::DownloadToFlash(6, 3, data, 0); }, 0},
        {"the sums differ", {{0x00}, {0x41, 7, 0}}, [&] { return burncmd::DownloadToFlash(6, 3, data, 0); }, 53},
        {"data status 0: no sum check", {{0x00}, {0x00, 9, 9}}, [&] { return burncmd::DownloadToFlash(6, 3, data, 0); },
         0},
        {"data status 0x01 is a result", {{0x00}, {0x01}}, [&] { return burncmd::DownloadToFlash(6, 3, data, 0); }, 1},
        {"the command refused", {{0x2A}}, [&] { return burncmd::DownloadToFlash(6, 3, data, 0); }, 0x2A},
        {"not the complement", {{0x31}}, [] {
             uint8_t info[8];
             return int(burncmd::GetDeviceInfo(info));
         }, 254},
        {"firmware busy, then a status", {{0xCA}, {0xFF}, {0x07}}, [] { return int(burncmd::WriteSignature(1, 2)); }, 7},
    };
    for (const Case& c : cases) {
        // `rest` is not set yet, so the script ends with the answers of the case. A poll that
        // stops too early leaves some of them behind.
        script->acks.assign(c.acks.begin(), c.acks.end());
        script->reads = 0;
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_TRUE(script->acks.empty()) << c.name << ": every acknowledge read, none beyond";
    }
    // A writer busy at every poll is given up when the deadline passes.
    script->acks.clear();
    // From here the busy byte never runs out, so only the deadline can end the poll.
    script->rest = A{0xFF};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(burncmd::EraseAll(), 254);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    // No answer at all: ten reads, then 254.
    script->rest.reset();
    // The counter starts again so that it holds the reads of this one call. Silence is limited by
    // the number of reads, unlike the busy case, which is limited by time.
    script->reads = 0;
    EXPECT_EQ(burncmd::EraseAll(), 254);
    EXPECT_EQ(script->reads, 10);
    burncmd::SetPollDeadlineMs(100000);
    burncmd::DisConnectWriter();
    // Attaching an empty factory removes the virtual device, so a later search does not find it.
    plat::AttachVirtualHid(burncmd::VendorId(), 0x8009, nullptr);
}

// The identity sits in the last four of 312 bytes. 12, 0, 255 and 7 print as 12, 0, 255 and 7
// without padding, joined to 1202557. With 311 bytes the last one is missing and the text is
// empty.
TEST(BurnCmdIdentity, PrintsEachByteInDecimal) {
    uint8_t info[312] = {};
    info[308] = 12, info[309] = 0, info[310] = 255, info[311] = 7;
    EXPECT_EQ(burncmd::WriterIdentity(info, sizeof info), "1202557");
    EXPECT_EQ(burncmd::WriterIdentity(info, 311), "");
}

} // namespace

// A host program binds burncmd.so by name: every command of the library is there, and the writer
// the environment names answers through it.
TEST(BurnCmdModule, AHostBindsEveryCommandAndReachesTheWriter) {
    plat::Module m;
    ASSERT_TRUE(m.Load(std::string(BL_BIN_DIR) + "/burncmd.so")) << m.errorText();
    // Looks the names up without calling them. A name missing from the exports gives a null
    // pointer, and the message tells which one.
    for (const char* name :
         {"ConnectToWriter", "DisConnectWriter", "SelectWriter", "GetNumberOfWriter", "GetCurrentWriter",
          "AdjustWriter", "ResetWriter", "DownloadToFlash", "UploadToPC", "GetTransProgress", "Write", "Verify",
          "Read", "BlankCheck", "Erase", "WriteAll", "VerifyAll", "ReadAll", "BlankCheckAll", "EraseAll", "Auto",
          "LockAll", "RubAway", "RC_Calibration", "Temp_Calibration", "LDO_Calibration", "GetWriterVersion",
          "GetWriterVersionEX", "GetRomFlag", "GetWriterStatus", "CheckDevice", "ZezeVeduReset", "TestMachine",
          "WriteIC", "SetPower", "SetIO", "SetI2C", "SetRAM", "GetPower", "GetRAM", "GetIO", "GetCheckIC", "GetI2C",
          "GetSpi", "GetFlashID", "GetDeviceInfo", "EraseFWPage", "WriteFW", "ReadFW", "WriteSignature"})
        EXPECT_NE(m.RawSymbol(name), nullptr) << name;

    // Set before connect runs, since the search inside the module depends on it. The value is the
    // product id 0x8007, hence the same result 97 as in the tests above.
    bltest::ScopedEnv writer("QXVWRITER", "8007");
    auto connect = m.Symbol<int (*)()>("ConnectToWriter");
    auto disconnect = m.Symbol<int (*)()>("DisConnectWriter");
    auto download = m.Symbol<int (*)(uint8_t, uint32_t, const uint8_t*, uint8_t)>("DownloadToFlash");
    auto upload = m.Symbol<int (*)(uint8_t, uint32_t, uint8_t*, uint8_t)>("UploadToPC");
    auto progress = m.Symbol<int (*)()>("GetTransProgress");
    auto version = m.Symbol<int (*)(uint16_t*, uint16_t*, uint8_t*, uint8_t*, uint8_t*)>("GetWriterVersionEX");
    auto eraseAll = m.Symbol<int (*)()>("EraseAll");
    // Stops the test if a symbol is missing, since the calls below would go through a null
    // pointer.
    ASSERT_TRUE(connect && disconnect && download && upload && progress && version && eraseAll);
    ASSERT_EQ(connect(), 97);
    std::vector<uint8_t> data(100);
    std::iota(data.begin(), data.end(), uint8_t(3));
    EXPECT_EQ(download(6, uint32_t(data.size()), data.data(), 0), 0);
    EXPECT_EQ(progress(), 100);
    std::vector<uint8_t> back(data.size(), 0);
    EXPECT_EQ(upload(6, uint32_t(back.size()), back.data(), 0), 0);
    EXPECT_EQ(back, data);
    uint16_t firmware = 0, purpose = 0;
    uint8_t type = 0, extra = 0, minimum = 0;
    EXPECT_EQ(version(&firmware, &purpose, &type, &extra, &minimum), 0);
    EXPECT_EQ(firmware, 0x0105);
    EXPECT_EQ(minimum, 3);
    EXPECT_EQ(eraseAll(), 0);
    EXPECT_EQ(disconnect(), 0);
    // After the disconnect the erase is refused, which shows that the module keeps its handle from
    // one exported call to the next.
    EXPECT_EQ(eraseAll(), burncmd::kNoAnswer) << "no writer open";
}
