// The COD file: the head and directory written and read back, and each way a file fails to read.
#include "codfile/codfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using codfile::Entry;
using codfile::Fault;

// A head, a directory of two entries and their blocks.
std::string TwoBlocks(std::vector<Entry>* dir = nullptr) {
    std::string file(codfile::kHeadSize + 8, '\0');
    file.replace(256, 4, "\x01\x02\x03\x04");
    file.replace(260, 4, "\xAA\xBB\xCC\xDD");
    std::vector<Entry> entries = {{codfile::kBlockProgram, 4, 256}, {codfile::kBlockOptions, 4, 260}};
    codfile::Head head;
    head.dirEnd = static_cast<uint16_t>(codfile::kDirStart + codfile::kDirEntry * entries.size());
    head.toolVersion = 0x0102;
    head.chip = "QX48C10-ABCDEF";  // cut to 10
    head.cfgVersion = 0x0304;
    head.opnVersion = 0x0506;
    head.agentId = 0x0708;
    head.agentVersion = 0x090A;
    codfile::PutHead(file, head, entries);
    if (dir) *dir = entries;
    return file;
}

// Mends the stored checksum after an edit.
void Resum(std::string& file) {
    const uint16_t sum = codfile::ByteSumWithoutChecksum(file);
    file[16] = static_cast<char>(sum & 0xFF);
    file[17] = static_cast<char>(sum >> 8);
}

TEST(CodFile, TheHeadAndDirectoryReadBackAsWritten) {
    std::vector<Entry> written;
    const std::string file = TwoBlocks(&written);
    EXPECT_EQ(file.substr(0, 8), std::string("CD\x34\x00\x02\x01QX", 8));
    EXPECT_EQ(file.substr(20, 2), std::string("\x20\x00", 2));
    codfile::Head head;
    std::vector<Entry> dir;
    ASSERT_EQ(codfile::Read(file, &head, &dir), Fault::None);
    EXPECT_EQ(head.dirEnd, 52);
    EXPECT_EQ(head.toolVersion, 0x0102);
    EXPECT_EQ(head.chip, "QX48C10-AB");
    EXPECT_EQ(head.cfgVersion, 0x0304);
    EXPECT_EQ(head.format, codfile::kFormatVersion);
    EXPECT_EQ(head.opnVersion, 0x0506);
    EXPECT_EQ(head.agentId, 0x0708);
    EXPECT_EQ(head.agentVersion, 0x090A);
    EXPECT_EQ(head.sum, codfile::ByteSumWithoutChecksum(file));
    ASSERT_EQ(dir.size(), 2u);
    for (size_t i = 0; i < dir.size(); ++i) {
        EXPECT_EQ(dir[i].kind, written[i].kind);
        EXPECT_EQ(dir[i].size, written[i].size);
        EXPECT_EQ(dir[i].offset, written[i].offset);
    }
    EXPECT_EQ(codfile::EntryAt(file, codfile::kDirStart + codfile::kDirEntry).offset, 260u);
}

TEST(CodFile, EachFaultOfTheHeadAndTheDirectory) {
    struct Case {
        const char* what;
        void (*edit)(std::string&);
        Fault fault;
        size_t entriesKept;
    };
    const Case cases[] = {
        {"too short for a head", [](std::string& f) { f.resize(31); }, Fault::NotCod, 0},
        {"no mark", [](std::string& f) { f[1] = 'X'; Resum(f); }, Fault::NotCod, 0},
        {"a checksum that does not match", [](std::string& f) { f[100] = 1; }, Fault::NotCod, 0},
        {"no entry", [](std::string& f) { f[2] = 32; Resum(f); }, Fault::Directory, 0},
        {"the second block past the end", [](std::string& f) { f[46] = 9; Resum(f); }, Fault::Directory, 1},
        {"a directory past the end of a short file",
         [](std::string& f) {
             f.resize(48);
             f[2] = 62;
             Resum(f);
         },
         Fault::Directory, 0},
    };
    for (const Case& c : cases) {
        std::string file = TwoBlocks();
        c.edit(file);
        codfile::Head head;
        std::vector<Entry> dir;
        EXPECT_EQ(codfile::Read(file, &head, &dir), c.fault) << c.what;
        EXPECT_EQ(dir.size(), c.entriesKept) << c.what;
    }
}

} // namespace
