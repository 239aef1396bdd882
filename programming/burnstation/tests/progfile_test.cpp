/*
 * Builds chip bodies and programming files, then checks mainly that reading a file and writing it
 * again gives back the same bytes. The record tests pair WriteRecordBytes with ReadRecordBytes: a
 * finder function stands in for the chip table and supplies the body, and the image and comments
 * taken from a file go into the next write. Foreign and damaged files are joined from hand-made
 * records or made by changing a good file. The window tests take files through the application and
 * its main window, which must be started in that order before a chip or file is loaded, and follow
 * the bytes into the shared state block. Two of them also run the burnhost program and compare
 * what it saves.
 */
#include "burnstation/progfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "burnstation/app.h"
#include "burnstation/download.h"
#include "burnstation/mainwnd.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "progfolder.h"
#include "progrecords/records.h"
#include "burnstation/hexfile.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace burnstation {
namespace {

// Program and option sizes are in words, data and voice sizes in bytes, so 0x400 program words
// become a 0x800 byte area. A size of zero means the chip lacks that area. Every body made here
// has the same two id words, so a file written with one body can be read with another.
drvtable::DriverBody Body(uint32_t programWords, uint32_t optionAddress, uint32_t optionWords, uint32_t dataAddress,
                          uint32_t dataBytes, uint32_t voiceAddress, uint32_t voiceBytes) {
    drvtable::DriverBody b;
    b.name = "QXTEST";
    b.idWord1 = 0x1234;
    b.idWord2 = 0x0042;
    b.romWords = programWords;
    b.optionAddress = optionAddress;
    b.optionWords = optionWords;
    b.eepromAddress = dataAddress;
    b.eepromSize = dataBytes;
    b.extraAddress = voiceAddress;
    b.extraSize = voiceBytes;
    return b;
}

// The lambda holds its own copy of the body, so the finder stays valid after the caller's body is
// gone. Each match hands out a new object that the reader's caller then owns; any other pair of
// ids gives null, which the damaged-file test expects to end as kReadNoChip.
FindChipFn Finder(const drvtable::DriverBody& b) {
    return [b](uint16_t a, uint16_t id) {
        return a == b.idWord1 && id == b.idWord2 ? std::make_unique<drvtable::DriverBody>(b) : nullptr;
    };
}

// A record file of the body with every area filled with a pattern.
std::string Saved(const drvtable::DriverBody& b, bool otp, FileComments c = {}, CBurnData* into = nullptr) {
    // The image is filled in the caller's object when `into` is given, and otherwise in a local
    // one that ends with the call.
    CBurnData image;
    CBurnData& im = into ? *into : image;
    im.SetArea(Area::Program, 2 * b.romWords);
    // The value depends on the offset alone, so a test can work out a byte without keeping the
    // source image: offset 5 holds 5 * 7 + 1 = 36.
    for (uint32_t i = 0; i < im.areaSize(Area::Program); ++i) im.area(Area::Program)[i] = uint8_t(i * 7 + 1);
    // A chip with any option words gets the full 64 byte option area, whatever its word count; a
    // chip with none gets no area.
    im.SetArea(Area::Option, b.optionWords ? 64 : 0, 0x5A);
    im.SetArea(Area::Data, b.eepromSize, 0x33);
    im.SetArea(Area::Voice, b.extraSize, 0xC3);
    im.fileWord = 0xBEEF;
    im.comment9 = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'Q', 'A', 0, 0});
    std::string out;
    // A failed write is recorded as a test failure but does not stop the caller, which still
    // receives whatever was written.
    EXPECT_TRUE(WriteRecordBytes(out, b, im, c, otp, false));
    return out;
}

// The four cases differ in which areas the chip has. The last one has 0xC000 program words, which
// is 0x18000 bytes and so needs two program records.
TEST(RecordFile, EachLayoutReadsBackAndSavesByteForByte) {
    struct Case {
        const char* what;
        drvtable::DriverBody body;
        bool otp;
    } cases[] = {
        {"program only", Body(0x400, 0, 0, 0, 0, 0, 0), true},
        {"program and option", Body(0x1000, 0x8000, 16, 0, 0, 0, 0), false},
        {"data area", Body(0x800, 0x8000, 32, 0x9000, 128, 0, 0), true},
        {"two program records and voice", Body(0xC000, 0x10000, 16, 0, 0, 0x20000, 0x100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileComments comments;
        comments.identity = true;
        comments.identityBytes = {'I', 'D'};
        // The boot settings go in for the cases that are not OTP, and the read below must report
        // them for exactly those cases.
        comments.bootSettings = !c.otp;
        comments.bootBytes[0] = 'e';
        comments.bootHigh = 0xFF00;
        const std::string first = Saved(c.body, c.otp, comments);
        std::unique_ptr<drvtable::DriverBody> body;
        CBurnData image;
        FileComments read;
        ASSERT_EQ(ReadRecordBytes(first, Finder(c.body), body, image, &read), kReadOk);
        // The body was made by the finder during the read. It is dereferenced for the second
        // write, so the test has to stop here if it is null.
        ASSERT_TRUE(body);
        EXPECT_EQ(image.areaSize(Area::Program), 2 * c.body.romWords);
        EXPECT_EQ(image.area(Area::Program)[5], uint8_t(5 * 7 + 1));
        EXPECT_EQ(image.fileWord, 0xBEEF);
        EXPECT_EQ(read.identityBytes, (std::vector<uint8_t>{'I', 'D'}));
        EXPECT_EQ(read.bootSettings, !c.otp);
        std::string second;
        // This write takes its body, image and comments from the read alone, so anything the
        // reader dropped or changed shows up as a difference from the first file.
        ASSERT_TRUE(WriteRecordBytes(second, *body, image, read, c.otp, false));
        EXPECT_TRUE(second == first);
    }
}

// The bytes of a literal, its zeros included.
template <size_t N>
std::string B(const char (&s)[N]) {
    // The array length counts the closing zero, hence N - 1. Building from the pointer alone would
    // stop at the first zero byte: B("\x01\x00") must give two bytes, not one.
    return std::string(s, N - 1);
}
// An archive made from a pointer to a string writes at the end of that string, while one made from
// a string value, as in the large-program test, is read from. Serialize serves both directions.
std::string Record(uint8_t type, const std::string& payload) {
    progrec::CMemRecord r;
    r.SetRecord(type, payload.size(), payload.data());
    std::string s;
    progrec::MemoryArchive ar(&s);
    r.Serialize(ar);
    return s;
}
// The braces make a string of two characters, a zero and the class, not a repeated character.
// Class 2 with the bytes 01 00 therefore has the payload 00 02 01 00.
std::string CommentRecord(uint8_t cls, const std::string& bytes) { return Record(0x88, std::string{0, char(cls)} + bytes); }
// The payload starts with the address in four bytes, lowest first: 0x8000 goes out as 00 80 00 00,
// and the data follows it.
std::string DataRecord(uint32_t address, const std::string& bytes) {
    return Record(0x65, std::string{char(address), char(address >> 8), char(address >> 16), char(address >> 24)} + bytes);
}

// A file as the program-file generator writes it: a head of two identity entries, its comments
// before the program (among them classes the programmer does not read), the file word after the
// option record, and an attached file in two pieces.
TEST(RecordFile, AFileOfAnotherWriterSavesBackInItsOwnOrder) {
    const drvtable::DriverBody b = Body(0x400, 0x8000, 8, 0, 0, 0, 0);
    // The two entries end in 34 12 and 42 00, the id words 0x1234 and 0x0042 that Body sets,
    // lowest byte first. Without both, the finder would not give the chip.
    const std::string head = Record(0xC0, B("\x34\x12\x01\x00"
                                          "\x10\x80\x00\x00\xFF\xFF\x34\x12"
                                          "\x11\x80\x00\x00\xFF\x3F\x42\x00"));
    std::string program(0x800, '\0');
    for (size_t i = 0; i < program.size(); ++i) program[i] = char(i * 3);
    // The two pieces have different lengths and letters, so a lost piece or a wrong order is
    // noticed. Joined in file order they make the 4106 bytes expected in attached.bin.
    const std::string attachedA(4096, 'a'), attachedB(10, 'b');
    const std::string tail = CommentRecord(19, attachedA) + CommentRecord(19, attachedB);
    const std::string lead = head + CommentRecord(9, B("QASM\0\0")) + CommentRecord(11, B("\x00\x10")) +
                             CommentRecord(8, B("\x01\x00\x02\x00"));
    // The areas match the body exactly: 0x400 words are 0x800 program bytes, and 8 option words
    // are 16 bytes at 0x8000.
    const std::string areas = DataRecord(0, program) + DataRecord(0x8000, B("\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"));
    const std::string file = lead + CommentRecord(16, B("\x02ID")) + CommentRecord(26, B("\x03")) + areas +
                             CommentRecord(2, B("\x01\x00")) + tail;
    bltest::TempDir dir;
    std::unique_ptr<drvtable::DriverBody> body;
    CBurnData image;
    FileComments c;
    ASSERT_EQ(ReadRecordBytes(file, Finder(b), body, image, &c, dir / "attached.bin"), kReadOk);
    EXPECT_EQ(plat::ReadFileBytes(dir / "attached.bin"), attachedA + attachedB);
    // The word comes from the class 2 comment, whose bytes 01 00 are read lowest first.
    EXPECT_EQ(image.fileWord, 1);
    std::string saved;
    ASSERT_TRUE(WriteRecordBytes(saved, *body, image, c, false, false));
    // The order of the records has to come back out of `c`, because the body and the image say
    // nothing about where the comments stood.
    EXPECT_TRUE(saved == file);
    // What the file did not hold follows the record the kind's order puts it after; what is gone
    // leaves its place empty, and the comments the programmer does not read stay where they were.
    c.bootBlock = true;
    // The boot size is written halved and lowest byte first, so 0x100 appears as 80 00 after the
    // kind byte 01 in the class 20 comment expected below.
    c.bootKind = 1;
    c.bootSize = 0x100;
    // Marks the identity as taken out, so the class 16 record is missing from the expected file
    // while its neighbours close up around it.
    c.identityTaken = true;
    ASSERT_TRUE(WriteRecordBytes(saved, *body, image, c, false, false));
    const std::string expected = lead + CommentRecord(26, B("\x03")) + areas + CommentRecord(2, B("\x01\x00")) +
                                 CommentRecord(20, B("\x01\x80\x00")) + tail;
    EXPECT_TRUE(saved == expected);
}

// The first byte of the boot settings decides how much of the program's start is the boot loader:
// 1024 bytes for 'e', 2048 for 'q' and none for 'x'. The reader moves that part into FileComments,
// and the writer must put it back in front of the program.
TEST(RecordFile, AClass18BootLoaderIsKeptApartAndGoesBackOnSave) {
    const drvtable::DriverBody b = Body(0x1000, 0x8000, 8, 0, 0, 0, 0);
    for (const auto& [kind, size] : std::vector<std::pair<char, size_t>>{{'e', 1024}, {'q', 2048}, {'x', 0}}) {
        SCOPED_TRACE(kind);
        FileComments c;
        c.bootSettings = true;
        c.bootBytes[0] = uint8_t(kind);
        c.bootHigh = 0x0100;
        // The boot loader in `c` is still empty at this point, so the whole pattern is written and
        // its first bytes play the boot loader.
        const std::string file = Saved(b, false, c);
        std::unique_ptr<drvtable::DriverBody> body;
        CBurnData image;
        FileComments read;
        ASSERT_EQ(ReadRecordBytes(file, Finder(b), body, image, &read), kReadOk);
        ASSERT_EQ(read.bootLoader.size(), size);
        EXPECT_EQ(read.BootLoaderMode(), 2);
        const uint8_t* p = image.area(Area::Program);
        EXPECT_EQ(p[0], uint8_t(size * 7 + 1));  // the program moved down
        // The program is 0x1000 words, 0x2000 bytes. With 'e' the bytes from 0x400 on move to 0,
        // and the freed range 0x1C00 to 0x1FFF must be zero. With 'x' the loop has nothing to
        // check.
        for (size_t i = 0x2000 - size; i < 0x2000; ++i) ASSERT_EQ(p[i], 0) << i;
        // The boot loader is empty for 'x', so it may not be indexed there.
        if (size) {
            EXPECT_EQ(read.bootLoader[1], uint8_t(1 * 7 + 1));
        }
        std::string again;
        ASSERT_TRUE(WriteRecordBytes(again, *body, image, read, false, false));
        EXPECT_TRUE(again == file);
    }
}

TEST(RecordFile, TrimItemsAndTheVq117Patch) {
    const struct {
        const char* list;
        bool set;
        const char* names;
    } cases[] = {
        {"1,2,RC4M,RC8M,0,1,RC1M", true, "RC4M,RC8M"}, {"1,2,RC4M,RC8M,0,1,RC1M", false, "RC1M"},
        {"0,1,RC1M", true, ""},                       {"", false, ""},
        {"1,5,A,B", true, "A,B"},                     {"2,1,X,1,1,Y", true, "Y"},
    };
    // The list is made of groups, each a state number, a count and that many names. In
    // "2,1,X,1,1,Y" the group of state 2 is stepped over by its count and the state 1 group gives
    // Y. A clear bit looks for state 0. In "1,5,A,B" the count runs past the end, and the names
    // that are there are returned.
    for (const auto& c : cases) EXPECT_EQ(TrimItemsForOptionState(c.list, c.set), c.names) << c.list;
    // The RC-trim bit of the file's options gives the trim state.
    drvtable::DriverBody b = Body(0x400, 0x8000, 8, 0, 0, 0, 0);
    // trimP picks option word 2 and trimQ the bit 0x0040 in it. The loop below sets byte 4 of the
    // option area, the low byte of word 2, once with that bit and once without.
    b.trimP = 2;
    b.trimQ = 0x0040;
    b.trimText = "1,1,RC4M";
    for (uint8_t word2 : {0x40, 0x00}) {
        CBurnData im;
        im.SetArea(Area::Program, 0x800);
        im.SetArea(Area::Option, 64);
        im.area(Area::Option)[4] = word2;
        std::string file;
        ASSERT_TRUE(WriteRecordBytes(file, b, im, {}, false, false));
        std::unique_ptr<drvtable::DriverBody> body;
        CBurnData image;
        FileComments read;
        ASSERT_EQ(ReadRecordBytes(file, Finder(b), body, image, &read), kReadOk);
        EXPECT_EQ(read.trimState, word2 ? 1 : 2);
        // The list holds a group for the set bit alone, so a clear bit leaves no items to offer.
        EXPECT_EQ(read.trimItems, word2 != 0);
    }
    // 0F3xH before 008EH takes 0AH in its low bits, not across an 8K-word page, on VQ117 only.
    std::vector<uint8_t> words(2 * 0x2002, 0);
    // Stores a word lowest byte first. Word i starts at byte 2 * i, which is why the checks below
    // look at words[10] for word 5.
    auto put = [&](size_t i, uint16_t w) { words[2 * i] = uint8_t(w), words[2 * i + 1] = uint8_t(w >> 8); };
    // Word 0 is 0F31H before 008EH and becomes 0F3AH. Word 1FFFH has its 008EH at 2000H, in the
    // next page, and keeps 32H. Word 5 is 0E31H, which does not match 0F3xH, so it stays although
    // 008EH follows.
    put(0, 0x0F31), put(1, 0x008E), put(0x1FFF, 0x0F32), put(0x2000, 0x008E), put(5, 0x0E31), put(6, 0x008E);
    std::vector<uint8_t> other = words;
    // The patch changes the buffer in place and takes its length in words, not bytes, so the same
    // program is copied into `other` before the first call.
    PatchProgramForChip("VQ117", words.data(), 0x2002);
    PatchProgramForChip("QX48C10", other.data(), 0x2002);
    EXPECT_EQ(words[0], 0x3A);
    EXPECT_EQ(words[2 * 0x1FFF], 0x32);
    EXPECT_EQ(words[10], 0x31);
    EXPECT_EQ(other[0], 0x31);
}

TEST(RecordFile, ALargeProgramGoesInRecordsOfC000BytesAtWordAddresses) {
    const std::string bytes = Saved(Body(0xC000, 0x10000, 0, 0, 0, 0, 0), true);
    progrec::MemoryArchive ar(bytes);
    std::vector<uint32_t> addresses;
    // Serialize returns false once the archive has no further record, which ends the loop. The
    // type is tested because the head and the comments pass through here too.
    for (progrec::CBinRecord r; r.Serialize(ar);)
        if (r.GetType() == progrec::kTypeBin) addresses.push_back(r.GetAddress());
    // The program is 0x18000 bytes. The second record starts at byte 0xC000, which is word 0x6000.
    EXPECT_EQ(addresses, (std::vector<uint32_t>{0, 0x6000}));
}

TEST(RecordFile, DamagedFilesGiveTheirResult) {
    const drvtable::DriverBody b = Body(0x400, 0x8000, 16, 0, 0, 0x20000, 0x100);
    const std::string good = Saved(b, true);
    auto read = [&](const std::string& bytes) {
        std::unique_ptr<drvtable::DriverBody> body;
        CBurnData image;
        FileComments c;
        return ReadRecordBytes(bytes, Finder(b), body, image, &c);
    };
    auto record = [](uint8_t type, std::vector<uint8_t> payload) {
        return Record(type, std::string(payload.begin(), payload.end()));
    };
    // The count in bytes 1 and 2 covers everything after itself, so 3 + count is the whole first
    // record. The casts to uint8_t keep a count byte of 0x80 or more from being sign-extended
    // where char is signed.
    const std::string head = good.substr(0, 3 + size_t(uint8_t(good[1]) | uint8_t(good[2]) << 8));
    std::string badSum = good;
    // The flipped bit lies beyond the head, so the chip is still found and the failure has to come
    // from the checksum of a later record.
    badSum[head.size() + 8] ^= 1;
    // A file cut anywhere inside a record counts as a checksum failure, not as one without data.
    // Good records around a bad one do not help: data before the head fails even with a whole file
    // behind it, and an unknown type fails after one. The last case writes at 0x9000, above the 16
    // option words at 0x8000 and below the voice area at 0x20000.
    const struct {
        const char* what;
        std::string bytes;
        int result;
    } cases[] = {
        {"empty", "", kReadNoData},
        {"head and comments only", head + record(progrec::kTypeComment, {0, 2, 1, 2}), kReadNoData},
        {"data before a head", record(progrec::kTypeBin, {0, 0, 0, 0, 1, 2}) + good, kReadNoChip},
        {"unknown chip", record(progrec::kTypeHead, {0, 0, 1, 0}) + good.substr(head.size()), kReadNoChip},
        {"checksum", badSum, kReadChecksum},
        {"cut in a record", good.substr(0, good.size() - 5), kReadChecksum},
        {"cut in a record head", good.substr(0, head.size() + 2), kReadChecksum},
        {"unknown type", good + record(0x77, {1}), kReadUnknownType},
        {"between option and voice", good + record(progrec::kTypeBin, {0, 0x90, 0, 0, 1, 2}), kReadOutside},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.bytes), c.result) << c.what;
    // A count byte larger than its comment keeps only what the comment holds.
    std::unique_ptr<drvtable::DriverBody> body;
    CBurnData image;
    FileComments c;
    // The payload is a zero, class 16 and a count of 200 with two characters left. Trusting the
    // count would read past the record.
    ASSERT_EQ(ReadRecordBytes(good + record(progrec::kTypeComment, {0, 16, 200, 'A', 'B'}), Finder(b), body, image, &c),
              kReadOk);
    EXPECT_EQ(c.identityBytes, (std::vector<uint8_t>{'A', 'B'}));
}

// The image keeps how many data bytes the file gave: its data record's, cut to the chip's area;
// none without a data record.
TEST(RecordFile, TheImageKnowsHowMuchDataTheFileGave) {
    const drvtable::DriverBody withData = Body(0x400, 0x8000, 16, 0x2100, 64, 0, 0);
    // Has the same ids as the chip with data, so its files hold no data record and are still read
    // as that chip. The short and long records can then be added by hand.
    const drvtable::DriverBody without = Body(0x400, 0x8000, 16, 0, 0, 0, 0);
    const struct {
        const char* what;
        std::string bytes;
        uint32_t given;
    } cases[] = {
        {"a whole data record", Saved(withData, true), 64},
        {"a short data record", Saved(without, true) + DataRecord(0x2100, std::string(16, 'D')), 16},
        {"a long data record", Saved(without, true) + DataRecord(0x2100, std::string(80, 'D')), 64},
        {"no data record", Saved(without, true), 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<drvtable::DriverBody> body;
        CBurnData image;
        // Passing null for the comments is allowed when the caller does not want them.
        ASSERT_EQ(ReadRecordBytes(c.bytes, Finder(withData), body, image, nullptr), kReadOk) << c.what;
        EXPECT_EQ(image.fileDataBytes, c.given) << c.what;
        CBurnData copy;
        // The number must travel with a copied image, or the copy would look as if the file had
        // given no data.
        copy.CopyFrom(image);
        EXPECT_EQ(copy.fileDataBytes, c.given) << c.what;
    }
}

TEST(RecordFile, AnAttachedFileGoesOnlyWhereTheProgramSays) {
    bltest::TempDir dir;
    const drvtable::DriverBody b = Body(0x400, 0, 0, 0, 0, 0, 0);
    progrec::CComentRecord r;
    const std::string name = dir / "elsewhere.txt";
    // The attached bytes are themselves a path in the test folder. If the reader took the content
    // for a file name, elsewhere.txt would appear there.
    r.SetRecord(19, name.size(), name.data());
    std::string bytes = Saved(b, true);
    // Adds the record behind the saved file; `bytes` is then the file that the later save must
    // match.
    progrec::MemoryArchive ar(&bytes);
    r.Serialize(ar);
    std::unique_ptr<drvtable::DriverBody> body;
    CBurnData image;
    FileComments c;
    const std::string kept = dir / "kept.bin";
    ASSERT_EQ(ReadRecordBytes(bytes, Finder(b), body, image, &c, kept), kReadOk);
    EXPECT_FALSE(plat::FileExists(name));
    EXPECT_EQ(c.attachedPath, kept);
    EXPECT_EQ(plat::ReadFileBytes(kept), name);
    // The next save carries it again.
    std::string again;
    ASSERT_TRUE(WriteRecordBytes(again, *body, image, c, true, false));
    EXPECT_TRUE(again == bytes);
}

// Each test gets its own folder, and the settings directory points into it. The members are
// destroyed in reverse order, so the environment is restored before the folder goes. The state
// block belongs to the fixture because the windows, which are local to the tests, are given a
// pointer to it.
class ProgFileDlgTest : public ::testing::Test {
protected:
    void SetUp() override { config_ = std::make_unique<bltest::ScopedEnv>("XDG_CONFIG_HOME", dir_.path().c_str()); }
    bltest::TempDir dir_;
    std::unique_ptr<bltest::ScopedEnv> config_;
    programming::ProgrammerStateBlock block_;
};

TEST_F(ProgFileDlgTest, TheWindowOpensAFileAndSavesItBackUnchanged) {
    plat::MessageRecorder box;
    // The window is given the application by reference, so the application has to be declared
    // first and outlive it.
    CProgrammerApp app(bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    CWriterMainDlg dlg(app, &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    // A file the window itself saved for the first chip of the bundled driver.
    const std::vector<std::string> chips = dlg.ChipNames();
    ASSERT_FALSE(chips.empty());
    const drvtable::ChipEntry* first = app.driverTable().FindEntry(chips.front());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(dlg.LoadIc(first->name, false), 1);
    // Marks one program byte. The same value is looked for in the state block after the load and
    // in the download image, which shows that the byte went all the way through.
    dlg.image.area(Area::Program)[3] = 0x5C;
    const std::string path = dir_ / "a.otp";
    ASSERT_TRUE(dlg.SaveFile(path, false));
    const auto saved = plat::ReadFileBytes(path);
    ASSERT_TRUE(saved);

    ASSERT_TRUE(dlg.LoadProgrammingFile(path)) << testing::PrintToString(box.texts());
    EXPECT_EQ(app.currentFile, path);
    EXPECT_EQ(block_.codeBuffer[3], 0x5C);
    // The text is copied now because the window and the shell program are compared later, after
    // further saves.
    const std::string shown = dlg.texts[kCtlChecksum];
    const std::string copy = dir_ / "b.otp";
    ASSERT_TRUE(dlg.OnSave());
    // Saving under another name makes b.otp the current file, and the information block below
    // depends on that.
    ASSERT_TRUE(dlg.SaveFile(copy, false));
    EXPECT_EQ(plat::ReadFileBytes(path), saved);
    EXPECT_EQ(plat::ReadFileBytes(copy), saved);

    // The download image of the file: the program at 0, the checksum after it.
    ASSERT_EQ(dlg.BuildDownloadImage(), 0);
    const drvtable::DriverBody* chip = dlg.body();
    ASSERT_EQ(block_.programData.size, int32_t(ComputeAreaLayout(*chip, false, true).length));
    EXPECT_EQ(block_.programData.data[3], 0x5C);

    // Its file-information block names the current file (the last one saved) and its checksum.
    dlg.PrepareDriverFile(true);
    ASSERT_EQ(block_.fileInformation.size, 150);
    // The name stands at byte 118, ends with a zero and has no extension: b.otp gives "b".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block_.fileInformation.data) + 118), "b");
    // The checksum is in bytes 18 and 19, lowest first; A0 1A there would read as 1AA0H. It must
    // match the text in the window.
    EXPECT_EQ(plat::StrPrintf("%04XH", unsigned(block_.fileInformation.data[18] | block_.fileInformation.data[19] << 8)),
              dlg.texts[kCtlChecksum]);

    // The same at a shell: the chip and the checksum the window shows, and the same bytes saved.
    const std::string shell = dir_ / "c.otp";
    const plat::RunResult run =
        plat::Run({std::string(BL_BIN_DIR) + "/burnhost", "file", "--folder", dir_ / "prog", path, shell});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    EXPECT_NE(run.output.find("IC: " + first->name + "\nChecksum: " + shown + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(plat::ReadFileBytes(shell), saved);

    // A damaged file: the message, no file shown, nothing written.
    std::string bad = *saved;
    // Changing the last byte damages the final record alone. The records before it are whole, so
    // the load fails late, and even then it may not leave a current file behind.
    bad[bad.size() - 1] ^= 1;
    const std::string damaged = dir_ / "bad.otp";
    dir_.Write("bad.otp", bad);
    box.Clear();
    EXPECT_FALSE(dlg.LoadProgrammingFile(damaged));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Invalid file format"});
    EXPECT_TRUE(app.currentFile.empty());
    EXPECT_EQ(plat::ReadFileBytes(damaged), bad);
    EXPECT_FALSE(shown.empty());
}

// Two programmers at a shell at once, each opening a file with an attached file and saving it
// again: each saves its own attachment, and none is left behind in the temporary folder.
TEST_F(ProgFileDlgTest, TwoProgrammersAtOnceEachKeepTheirOwnAttachedFile) {
    // Both processes get the same temporary folder on purpose, so two attachments kept under one
    // shared name would mix or overwrite each other.
    plat::MessageRecorder box;
    CProgrammerApp app(bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    CWriterMainDlg dlg(app, &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    const std::vector<std::string> chips = dlg.ChipNames();
    ASSERT_FALSE(chips.empty());
    ASSERT_EQ(dlg.LoadIc(chips.front(), false), 1);
    const std::string plain = dir_ / "plain.otp";
    ASSERT_TRUE(dlg.SaveFile(plain, false));
    const auto saved = plat::ReadFileBytes(plain);
    ASSERT_TRUE(saved);
    const size_t attachedSize = 20000;
    auto withAttachment = [&](char fill) {
        std::string bytes = *saved;
        progrec::MemoryArchive ar(&bytes);
        const std::string data(attachedSize, fill);
        // 20000 bytes make five comments of 4000 bytes each.
        for (size_t pos = 0; pos < data.size(); pos += 4000) {
            progrec::CComentRecord r;
            r.SetRecord(19, std::min<size_t>(4000, data.size() - pos), data.data() + pos);
            r.Serialize(ar);
        }
        return bytes;
    };
    dir_.Write("in/a.otp", withAttachment('A'));
    dir_.Write("in/b.otp", withAttachment('B'));
    ASSERT_TRUE(plat::MakeDirectories(dir_ / "tmp"));
    ASSERT_TRUE(plat::MakeDirectories(dir_ / "run"));
    // The result comes back through a pointer because std::thread drops a function's return value.
    // Each thread writes its own RunResult, which is read after the join.
    auto run = [&](const std::string& from, const std::string& to, plat::RunResult* r) {
        plat::RunOptions o;
        o.timeoutMs = 60000;
        // The settings' write locks lie in the runtime folder, which is not the temporary one
        // looked at below even where the session names none.
        o.spawn.env = {{"TMPDIR", dir_ / "tmp"}, {"XDG_RUNTIME_DIR", dir_ / "run"}};
        *r = plat::Run({std::string(BL_BIN_DIR) + "/burnhost", "file", "--folder", dir_ / "prog", from, to}, o);
    };
    // A run of 4000 equal letters is one input record's worth, long enough not to be confused with
    // other bytes of the file.
    const std::string runOfA(4000, 'A'), runOfB(4000, 'B');
    // How far the two processes overlap differs from run to run, so the pair is started several
    // times.
    for (int pair = 0; pair < 4; ++pair) {
        SCOPED_TRACE(pair);
        plat::RunResult ra, rb;
        std::thread ta(run, dir_ / "in/a.otp", dir_ / "outA.otp", &ra);
        std::thread tb(run, dir_ / "in/b.otp", dir_ / "outB.otp", &rb);
        // Both threads are joined before the first ASSERT. A failing ASSERT returns from the
        // function, and destroying a thread that is still joinable ends the whole test program.
        ta.join();
        tb.join();
        ASSERT_EQ(ra.exitCode, 0) << ra.output << ra.errorOutput;
        ASSERT_EQ(rb.exitCode, 0) << rb.output << rb.errorOutput;
        const auto outA = plat::ReadFileBytes(dir_ / "outA.otp"), outB = plat::ReadFileBytes(dir_ / "outB.otp");
        ASSERT_TRUE(outA && outB);
        EXPECT_NE(outA->find(runOfA), std::string::npos);
        EXPECT_EQ(outA->find(runOfB), std::string::npos);
        EXPECT_NE(outB->find(runOfB), std::string::npos);
        EXPECT_EQ(outB->find(runOfA), std::string::npos);
    }
    std::vector<std::string> left;
    // Empty folders may stay; a file anywhere below the temporary folder is a failure.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_ / "tmp"))
        if (!e.is_directory()) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

// A driver of the bundled chips and two more: the voice-data entry the raw files open with and a
// voice-chip model for V58 files (newer than the bundled driver, so the window takes it).
std::string DriverWithVoiceChips(const bltest::TempDir& dir) {
    auto plain = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/plain/DriverMCU_2026_1.drv.txt");
    EXPECT_TRUE(plain);
    std::string text = *plain;
    const std::string count = "[Body]\ncount=3\n";
    const size_t at = text.find(count);
    EXPECT_NE(at, std::string::npos);
    // The new entries go in ahead of the three that follow, and the count has to rise to 5 with
    // them. Voice has 0x1000 voice bytes at 0x300000 and no program; VQ58 has 0x800 program words,
    // 0x1000 bytes.
    text.replace(at, count.size(),
                 "[Body]\ncount=5\nbody4=Voice,0,0xEE,0x5555,0,0,0,0,0,0,0x300000,0x1000,0,0,0,0,0,0,0,0,0,0,0,"
                 "0,0,0,0,0,0,0,0,V\nbody5=VQ58,0,0x58,0x1,0,0x800,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                 "0,V\n");
    dir.Write("prog/DriverMCU_2026_2.drv", chipdata::EncodeCfgBytes(text));
    return dir / "prog";
}

TEST_F(ProgFileDlgTest, RawFilesOpenWithTheirChipAndSaveBack) {
    plat::MessageRecorder box;
    // The folder must be filled before DriverWithVoiceChips adds its newer driver to it.
    bstest::MakeProgramFolder(dir_);
    CProgrammerApp app(DriverWithVoiceChips(dir_), plat::Settings(dir_ / "registry.ini"));
    ASSERT_TRUE(app.InitInstance());
    CWriterMainDlg dlg(app, &block_);
    ASSERT_TRUE(dlg.OnInitDialog());
    // A voice file: the voice bytes and their sum; one byte more than the chip holds is refused.
    std::string voice(0x1000, '\0');
    unsigned sum = 0;
    // The pattern runs through all 256 byte values 16 times, so the sum is 16 * 32640 = 0x7F800.
    // The low 16 bits, F800H, are what the file ends with and what the window shows.
    for (size_t i = 0; i < voice.size(); ++i) sum += uint8_t(voice[i] = char(i * 13));
    const std::string file = voice + char(sum) + char(sum >> 8);
    for (const char* name : {"v.voc", "v.DAT"}) {
        SCOPED_TRACE(name);
        box.Clear();
        ASSERT_TRUE(dlg.LoadProgrammingFile(dir_.Write(name, file))) << testing::PrintToString(box.texts());
        EXPECT_EQ(dlg.body()->name, "Voice");
        EXPECT_EQ(dlg.chipLabel, "Voice Data");
        EXPECT_EQ(block_.codeSize, 0);
        ASSERT_EQ(block_.voiceSize, 0x1000);
        EXPECT_EQ(block_.voiceBuffer[5], uint8_t(5 * 13));
        // 4096 bytes are about 0.03 Mbit, which one decimal shows as 0.0.
        EXPECT_EQ(box.texts(), std::vector<std::string>{"Burn file 0.0 Mbits(4096 Bytes),pay attention to IC Rom "
                                                        "size must Greater than or equal to file size!"});
        EXPECT_EQ(dlg.texts[kCtlChecksum], plat::StrPrintf("%04XH", sum & 0xFFFF));
        EXPECT_EQ(dlg.texts[kCtlVerifyCode], "");
        ASSERT_TRUE(dlg.SaveFile(dir_ / "copy.voc", false));
        EXPECT_EQ(plat::ReadFileBytes(dir_ / "copy.voc"), file);
        // The trailer is the sum of the scope the window shows: Code alone sums the empty program.
        dlg.choices.scope = kScopeProgram;
        ASSERT_TRUE(dlg.SaveFile(dir_ / "code scope.voc", false));
        EXPECT_EQ(plat::ReadFileBytes(dir_ / "code scope.voc"), voice + std::string(2, '\0'));
    }
    box.Clear();
    // The accepted file has 0x1000 voice bytes and the two sum bytes, 4098 in all. This one has
    // 4099 and leaves the window without a chip.
    EXPECT_FALSE(dlg.LoadProgrammingFile(dir_.Write("long.voc", "x" + file)));
    EXPECT_EQ(box.texts(), (std::vector<std::string>{"File length>flash rom size", LoadString(18)}));
    EXPECT_EQ(dlg.body(), nullptr);

    // A voice-chip image: the first VQ58 model of the driver, the file as its program.
    const std::string image(0x1000, '\x5A');
    box.Clear();
    ASSERT_TRUE(dlg.LoadProgrammingFile(dir_.Write("p.v58", image))) << testing::PrintToString(box.texts());
    EXPECT_EQ(dlg.body()->name, "VQ58");
    EXPECT_EQ(dlg.vq58, 1);
    EXPECT_EQ(block_.codeSize, 0x1000);
    ASSERT_TRUE(dlg.SaveFile(dir_ / "copy.v58", false));
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "copy.v58"), image);
    // Save As to the proposed name, which has no extension: the file of the kind, openable again.
    ASSERT_TRUE(dlg.SaveFileAs(dir_ / "p-read", false));
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "p-read.v58"), image);
    EXPECT_EQ(app.currentFile, dir_ / "p-read.v58");
    // A name ending in another kind's extension takes this kind's in its place.
    ASSERT_TRUE(dlg.SaveFileAs(dir_ / "p-0030.MTP", false));
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "p-0030.v58"), image);
    EXPECT_FALSE(plat::FileExists(dir_ / "p-0030.MTP.v58"));

    // Taking the voice area out of the chip leaves it out of the chip and the state block.
    ASSERT_TRUE(dlg.LoadProgrammingFile(dir_ / "v.voc", {}, true, 8));
    EXPECT_EQ(dlg.body()->extraSize, 0u);
    EXPECT_EQ(dlg.body()->extraAddress, 0u);
    EXPECT_EQ(block_.voiceBuffer, nullptr);
    EXPECT_EQ(dlg.excludedAreas[3], (std::pair<uint32_t, uint32_t>{0x300000, 0x1000}));

    // The bundled driver has no voice-data entry.
    bltest::TempDir other;
    CProgrammerApp plainApp(bstest::MakeProgramFolder(other), plat::Settings(other / "registry.ini"));
    ASSERT_TRUE(plainApp.InitInstance());
    // The window also works without a state block. The voice file is the one that opened above, so
    // the refusal comes from the driver.
    CWriterMainDlg plainDlg(plainApp, nullptr);
    ASSERT_TRUE(plainDlg.OnInitDialog());
    box.Clear();
    EXPECT_FALSE(plainDlg.LoadProgrammingFile(dir_ / "v.voc"));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Please update to a newer drv file."});
}

TEST_F(ProgFileDlgTest, ExportSecurityModeAndLockMap) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_);
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    for (uint32_t i = 0; i < 0x800; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 7);
    dlg.image.area(Area::Option)[0] = 0x5A;
    const std::string path = dir_ / "x.mtp";
    ASSERT_TRUE(dlg.SaveFile(path, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(path));

    // Export to HEX file: the program and option areas at their addresses beside the file.
    ASSERT_TRUE(dlg.OnExportHex());
    // The buffer ends right after the option area, at 0x8000 + 16. The EE filling shows which
    // bytes the HEX file left alone, such as 0x800 just behind the program.
    std::vector<uint8_t> back(0x8010, 0xEE);
    uint32_t end = 0;
    ASSERT_TRUE(ReadHexFile(dir_ / "x.HEX", back.data(), back.size(), &end, 0, 0xFFFFFFFF));
    EXPECT_EQ(end, 0x8000u + 16);
    EXPECT_EQ(back[0x7FF], uint8_t(0x7FF * 7));
    EXPECT_EQ(back[0x800], 0xEE);
    EXPECT_EQ(back[0x8000], 0x5A);

    // The partial-lock map: 32 lock words and their checksum.
    dlg.PrepareLockMap();
    // 32 words of two bytes and a two byte checksum make 66; the checksum starts at byte 64.
    ASSERT_EQ(block_.partialLockMap.size, 66);
    EXPECT_EQ(block_.partialLockMap.data[64] | block_.partialLockMap.data[65], 0);

    // Security mode opens only the chips the writer takes, with a driver line new enough.
    dlg.securityMode = true;
    box.Clear();
    // No device codes are set yet, so the chip is refused. With code 0 in the list the same file
    // passes that check and is then stopped by the next one, with a different message.
    EXPECT_FALSE(dlg.LoadProgrammingFile(path));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"The security mode doesn't support this IC."});
    dlg.securityDeviceCodes = {0};
    box.Clear();
    EXPECT_FALSE(dlg.LoadProgrammingFile(path));
    EXPECT_EQ(box.texts(), std::vector<std::string>{LoadString(32873)});
}

}  // namespace
}  // namespace burnstation
