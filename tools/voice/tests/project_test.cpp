// Voice projects on the bundled voice body: the project file written, read back and refused, the
// sources with their encoding (the PCM plug-in, the padded binary copy), the sentences and their
// editor, and the build of the voice ROM image with its listing and header.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "testing/tempdir.h"
#include "voice/project.h"
#include "wavbytes.h"

namespace {

using voice::VoiceProject;

using voicetest::Wav;

// Drives a VoiceProject through creating, saving, reopening and building in a temporary folder,
// comparing file contents and message texts exactly. SetUp leaves each test with a new empty
// project for QX48R30 at 4000000, to which the test adds sources and sentences. Several tests then
// open the saved file in a second VoiceProject, so that what they check comes from disk and not
// from memory. MessageRecorder collects the message texts and supplies queued answers. An altered
// file goes through Rewrite where a check beyond the checksum is wanted.
class VoiceProjectTest : public ::testing::Test {
protected:
    // The order counts: the bodies are loaded before one is looked up, and the body is chosen
    // before Create writes its name into the file. A failed assertion here keeps the test from
    // running on a null body.
    void SetUp() override {
        ASSERT_TRUE(p_.info.Load());
        body_ = p_.info.FindBody("QX48R30");
        ASSERT_NE(body_, nullptr);
        p_.ChooseBody(body_);
        ASSERT_TRUE(p_.Create(dir_ / "prj", "demo.VTP"));
        p_.frequency = 4000000;
    }
    std::string File() const { return dir_.Read("prj/demo.VTP"); }
    // Takes a whole file, drops its last two bytes and appends the checksum of the rest, so that
    // an altered file gets past the checksum to the check under test. The input must have at least
    // two bytes.
    void Rewrite(std::string bytes) {
        bytes.resize(bytes.size() - 2);
        plat::AppendU16LE(bytes, voice::ProjectChecksum(bytes));
        ASSERT_TRUE(plat::WriteFileAtomic(dir_ / "prj/demo.VTP", bytes));
    }
    // Adds a binary source of n bytes and a WAV source of 100 loud samples.
    void AddTwoSources() {
        // The binary source becomes index 0 and the WAV index 1; the tests refer to them by these
        // numbers.
        const std::string bin = dir_.Write("in/table.bin", std::string(100, '\x11'));
        const std::string wav = dir_.Write("in/hello.wav", Wav(100, 5000));
        ASSERT_EQ(p_.sources.AddSources({bin, wav}, p_.Context(), false, -1), 2) << messages_.texts().size();
    }
    bltest::TempDir dir_;
    plat::MessageRecorder messages_;
    VoiceProject p_{bltest::BinDir()};
    // Found through p_.info, and put back into p_.body by the test that swaps in a local copy.
    const voice::VoiceBody* body_ = nullptr;
};

TEST_F(VoiceProjectTest, AnEmptyProjectAndItsChecksum) {
    std::string created = File();
    // A 256-byte header and the two bytes of the checksum.
    ASSERT_EQ(created.size(), 258u);
    EXPECT_EQ(created.substr(0, 16), std::string("~VarnelVTPv1.0~\0", 16));
    EXPECT_EQ(created.substr(16, 8), std::string("QX48R30\0", 8));
    for (size_t at : {32, 36, 40, 44, 48}) EXPECT_EQ(plat::U32At(created, at), 0u) << at;
    EXPECT_EQ(plat::U32At(created, 56), 65536u);
    EXPECT_EQ(plat::U32At(created, 60), 1u);
    EXPECT_EQ(plat::U32At(created, 128), 1u);
    EXPECT_EQ(created[132], 1);

    ASSERT_TRUE(p_.Save(p_.path));
    const std::string saved = File();
    ASSERT_EQ(saved.size(), 258u);
    // After a save the words at 36, 44 and 48 hold 256, the first byte past the header, where
    // Create had left zeros.
    EXPECT_EQ(plat::U32At(saved, 36), 256u);
    EXPECT_EQ(plat::U32At(saved, 40), 0u);
    EXPECT_EQ(plat::U32At(saved, 44), 256u);
    EXPECT_EQ(plat::U32At(saved, 48), 256u);
    EXPECT_TRUE(voice::ChecksumOk(saved));

    VoiceProject again(bltest::BinDir());
    // Open matches the body named in the file with the loaded ones, so the second project needs
    // its own load first.
    ASSERT_TRUE(again.info.Load());
    ASSERT_TRUE(again.Open(p_.path));
    EXPECT_EQ(again.body, again.info.FindBody("QX48R30"));
    EXPECT_EQ(again.frequency, 4000000u);
    EXPECT_TRUE(messages_.texts().empty());

    // Any changed byte fails the checksum; the magic in other letters passes.
    for (size_t at : {size_t(0), size_t(60), size_t(200), saved.size() - 1}) {
        // Starts from the good file each time, so one flipped bit is the only difference. Offset 0
        // lies in the magic, yet it brings the checksum's message and not the version's, because
        // the checksum is judged first.
        std::string bad = saved;
        bad[at] ^= 0x01;
        ASSERT_TRUE(plat::WriteFileAtomic(p_.path, bad));
        messages_.Clear();
        EXPECT_FALSE(again.Open(p_.path));
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Project file format error !"}) << at;
    }
    std::string lower = saved;
    // Indexes 1 to 13 cover the text between the two tildes.
    for (size_t i = 1; i < 14; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    Rewrite(lower);
    EXPECT_TRUE(again.Open(p_.path));
    // The new magic has the same 15 characters in length, so later offsets stay put. With a right
    // checksum the version is reached, hence the other message.
    Rewrite("~VarnelVTPv2.0~" + saved.substr(15));
    messages_.Clear();
    EXPECT_FALSE(again.Open(p_.path));
    EXPECT_EQ(messages_.texts(),
              std::vector<std::string>{"Illegal project file format or project file version isn't correct!"});
}

// Create makes the project's Source, Code and Temp folders, takes those already there, and fails
// without a word, with nothing written, where one cannot be made.
TEST_F(VoiceProjectTest, CreateMakesTheThreeFolders) {
    for (const char* sub : {"Source", "Code", "Temp"}) EXPECT_TRUE(plat::DirectoryExists(dir_ / (std::string("prj/") + sub))) << sub;
    // Code exists with a file in it before Create runs, and that file must survive.
    plat::MakeDirectories(dir_ / "again/Code");
    dir_.Write("again/Code/keep.cod", "x");
    EXPECT_TRUE(p_.Create(dir_ / "again", "again.VTP"));
    for (const char* sub : {"Source", "Code", "Temp"}) EXPECT_TRUE(plat::DirectoryExists(dir_ / (std::string("again/") + sub))) << sub;
    EXPECT_EQ(dir_.Read("again/Code/keep.cod"), "x");
    EXPECT_EQ(p_.path, dir_ / "again/again.VTP");

    dir_.Write("blocked/Temp", "a file where a folder goes");
    EXPECT_FALSE(p_.Create(dir_ / "blocked", "blocked.VTP"));
    EXPECT_FALSE(plat::FileExists(dir_ / "blocked/blocked.VTP"));
    // The path changes only once Create has succeeded, so a failed call leaves the project
    // pointing at its former file.
    EXPECT_EQ(p_.path, dir_ / "again/again.VTP") << "the open project stays";
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(VoiceProjectTest, SourcesAndSentencesComeBack) {
    AddTwoSources();
    ASSERT_EQ(p_.sources.Count(), 2);
    const voice::VoiceSource* bin = p_.sources.At(0);
    EXPECT_EQ(bin->fileName, "TABLE.BIN");
    EXPECT_EQ(bin->nickname, "table.bin");
    // 100 bytes are padded with zeros to the next multiple of 16, which is 112.
    EXPECT_EQ(bin->codeSize, 112u);
    EXPECT_EQ(dir_.Read("prj/Temp/TABLE.COD"), std::string(100, '\x11') + std::string(12, '\0'));
    const voice::VoiceSource* wav = p_.sources.At(1);
    EXPECT_EQ(wav->sourcePath, dir_ / "prj/Temp/HELLO.WAV");
    EXPECT_EQ(wav->mode, 1);
    // 10 header bytes, 3 + 150 for the packed samples and 4 for the end mark.
    EXPECT_EQ(wav->codeSize, 167u) << "encoded by the PCM plug-in";

    p_.editor.AddSentence();
    p_.sentences.AddItem(0, {voice::kItemSource, 1, {}});
    // More than the file can hold: the stored word is 8000H plus a length of at most 3FFFH, so
    // 20000 comes back as 16383.
    p_.sentences.AddItem(0, voice::SilenceItem(20000));
    p_.sentences.AddItem(0, {voice::kItemSource, 0, {}});
    ASSERT_TRUE(p_.Save(p_.path));
    // Encoding leaves the code files in Temp; after the save they are found in the Code folder
    // too.
    EXPECT_EQ(dir_.Read("prj/Code/HELLO.COD").size(), 167u);

    VoiceProject again(bltest::BinDir());
    ASSERT_TRUE(again.info.Load());
    ASSERT_TRUE(again.Open(p_.path)) << ::testing::PrintToString(messages_.texts());
    ASSERT_EQ(again.sources.Count(), 2);
    EXPECT_EQ(again.sources.At(1)->nickname, "hello.wav");
    EXPECT_EQ(again.sources.At(1)->codeSize, 167u);
    ASSERT_EQ(again.sentences.Count(), 1);
    EXPECT_EQ(again.sentences.At(0)->name, "Sentence_0");
    ASSERT_EQ(again.sentences.ItemCount(0), 3);
    EXPECT_EQ(again.sentences.ItemAt(0, 0)->value, 1);
    EXPECT_EQ(again.sentences.ItemAt(0, 1)->Silence(), 16383) << "stored as 0BFFFH";
    EXPECT_EQ(again.editor.Rows(0)[1], (std::vector<std::string>{"Command", "Mute", "16383"}));

    // A source whose saved file is gone leaves the project, and its code file goes with it.
    std::filesystem::remove(dir_ / "prj/Source/TABLE.BIN");
    // Opening again on the same object replaces its lists, so the count falls to 1 rather than
    // growing.
    ASSERT_TRUE(again.Open(p_.path));
    ASSERT_EQ(again.sources.Count(), 1);
    EXPECT_EQ(again.sources.At(0)->fileName, "HELLO.WAV");
    EXPECT_FALSE(plat::FileExists(dir_ / "prj/Code/TABLE.COD"));
}

TEST_F(VoiceProjectTest, NamesFromTheFileStayInsideTheProject) {
    AddTwoSources();
    ASSERT_TRUE(p_.Save(p_.path));
    const std::string victim = dir_.Write("victim.COD", "keep");
    std::string bytes = p_.Serialize();
    // The code name of the first record, made to climb out of the Code folder.
    const std::string climb = "../../victim.COD";
    // Source records begin after the 256-byte header, and each name is led by a two-byte length:
    // 256 + 2 + 9 for TABLE.BIN puts the code name's length at 267.
    const size_t at = 256 + 2 + p_.sources.At(0)->fileName.size();
    // Replaces length and name together. The 16 characters fit the low byte of the length, and the
    // high byte is zero.
    bytes.replace(at, 2 + plat::U16At(bytes, at), std::string(1, char(climb.size())) + '\0' + climb);
    Rewrite(bytes);
    // A source without its saved file is dropped and its code file removed. From prj/Code the
    // altered name leads to victim.COD, so the project has to be refused before that step for the
    // file to stay.
    std::filesystem::remove(dir_ / "prj/Source/TABLE.BIN");
    VoiceProject again(bltest::BinDir());
    ASSERT_TRUE(again.info.Load());
    EXPECT_FALSE(again.Open(p_.path));
    EXPECT_EQ(messages_.texts().back(), "File Format Error !");
    EXPECT_EQ(dir_.Read("victim.COD"), "keep");
}

TEST_F(VoiceProjectTest, TheBuiltImageListingAndHeader) {
    const std::string bin = dir_.Write("in/table.bin", std::string(100, '\x11'));
    ASSERT_EQ(p_.sources.AddSources({bin}, p_.Context(), false, -1), 1);
    p_.editor.AddSentence();
    p_.editor.AddSentence();
    p_.sentences.AddItem(0, {voice::kItemSource, 0, {}});
    p_.sentences.AddItem(0, voice::SilenceItem());
    // Tables none, two sentences from 256, lists from 260 (6 and 2 bytes), the voice table at
    // 272, the code at 288 for 112 bytes: 399 is the last used byte, 416 with the check block.
    voice::RomLayout layout;
    // Each list item takes two bytes and each list ends in a two-byte mark: 3 * 2 for the first
    // sentence and 2 for the empty one. The voice table and the code start on multiples of 16, so
    // 268 moves up to 272, and 275, after one three-byte entry, to 288.
    ASSERT_TRUE(p_.Layout(layout));
    EXPECT_EQ(layout.sentenceTable, 256u);
    EXPECT_EQ(layout.sentenceData, 260u);
    EXPECT_EQ(layout.voiceTable, 272u);
    EXPECT_EQ(layout.voiceData, 288u);
    EXPECT_EQ(layout.lastUsed, 399u);

    // One byte short: 400 bytes up to the end of the code and 16 for the check block make 416, and
    // -1 of 415 is -0.241%.
    p_.flashSize = 415;
    EXPECT_EQ(p_.FreeSpaceText(), "-0.241% free : -1 (-1h) bytes");
    messages_.Clear();
    EXPECT_FALSE(p_.Build());
    EXPECT_EQ(messages_.texts().back(), "Cannot build ! (Data size is larger than voice ROM size)");
    EXPECT_FALSE(plat::FileExists(dir_ / "prj/demo.DAT"));

    p_.flashSize = 416;
    EXPECT_EQ(p_.FreeSpaceText(), "0.000% free : 0 (0h) bytes");
    messages_.Clear();
    ASSERT_TRUE(p_.Build());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Build OK !"});
    const std::string dat = dir_.Read("prj/demo.DAT");
    // The 416 bytes of the image and a two-byte sum after them.
    ASSERT_EQ(dat.size(), 418u);
    // The first five words are addresses and the sixth is their sum, 1332, so moving a section
    // changes two words. The seventh is the ROM size.
    const uint32_t head[] = {256, 256, 260, 272, 288, 256 + 256 + 260 + 272 + 288, 416, 0x8000, 1, 1, 0, 0, 4000000, 0};
    for (size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(plat::U32At(dat, 4 * i), head[i]) << i;
    EXPECT_EQ(plat::U16At(dat, 256), 4u) << "the first list at 260, less 256";
    // The second list starts after the first one's 6 bytes, at 266, and is also stored less 256.
    EXPECT_EQ(plat::U16At(dat, 258), 10u);
    // Source 0, then 83E8H, a silence of the default 1000, then the end mark; the last FF FF is
    // the whole list of the empty sentence.
    EXPECT_EQ(dat.substr(260, 8), std::string("\x00\x00\xE8\x83\xFF\xFF\xFF\xFF", 8));
    // A three-byte address, low byte first: 000120H is 288, where the code starts.
    EXPECT_EQ(dat.substr(272, 3), std::string("\x20\x01\x00", 3));
    EXPECT_EQ(dat.substr(288, 112), std::string(100, '\x11') + std::string(12, '\0'));
    uint32_t words = 0, bytes = 0;
    // The check block opens with the 16-bit sum of the words before it, followed by the negative
    // of that sum, so the two add up to 0 modulo 65536.
    for (size_t i = 0; i < 400; i += 2) words += plat::U16At(dat, i);
    EXPECT_EQ(plat::U16At(dat, 400), uint16_t(words));
    EXPECT_EQ(uint16_t(plat::U16At(dat, 400) + plat::U16At(dat, 402)), 0);
    // The file's closing sum runs over bytes, not words, and takes in the check block.
    for (size_t i = 0; i < 416; ++i) bytes += static_cast<uint8_t>(dat[i]);
    EXPECT_EQ(plat::U16At(dat, 416), uint16_t(bytes));

    EXPECT_EQ(dir_.Read("prj/demo.NUM"), "Num   StartAddress   SourceName        SourceType\r\n" + std::string(58, '=') +
                                             "\r\n0     00000120h      TABLE.BIN         BIN\r\n");
    const std::string hed = dir_.Read("prj/demo.HED");
    // The comparison stops at the body's own macro; the lines from there on are searched for
    // below. 0100H, 0110H and 01A0H are the 256, 272 and 416 of the layout.
    EXPECT_EQ(hed.substr(0, hed.find("#define _QX48R30_")),
              "#define SentenceAddress 0100H\r\n#define WaveAddress 0110H\r\n#define SystemFrequency 04000000\r\n"
              "#define PROMSize 7\r\n#define VROMEndAddress 01A0H\r\n#define FlashEndAddrHighByte 00H\r\n"
              "#define _Total_Voice_Number 01H\r\n#define _Total_Sentence_Number 01H\r\n"
              "#define _Last_Voice_File_Num 00H\r\n#define _Last_Sentence_File_Num 00H\r\n");
    EXPECT_NE(hed.find("#define _QX48R30_\r\n#define Sentence_0 0\r\n#define Sentence_1 1\r\n#define VoiceSilence"),
              std::string::npos)
        << hed;
    // The number 0x1A2B goes out in hex without a prefix, and the path stands in quotes.
    EXPECT_EQ(p_.DownloadArguments(0x1A2B, 3), "QX48R30 \"" + (dir_ / "prj/demo.DAT") + "\" 1 1A2B 3 1");
}

// A body of a fixed voice ROM ends it at its own end address, whatever its size: the data must
// end 16 bytes before that end, where the check block goes, and the header gives the size.
TEST_F(VoiceProjectTest, AFixedRomEndsAtItsEndAddressNotItsSize) {
    const std::string bin = dir_.Write("in/table.bin", std::string(100, '\x11'));
    ASSERT_EQ(p_.sources.AddSources({bin}, p_.Context(), false, -1), 1);
    p_.editor.AddSentence();
    p_.editor.AddSentence();
    p_.sentences.AddItem(0, {voice::kItemSource, 0, {}});
    p_.sentences.AddItem(0, voice::SilenceItem());
    // As in the image above: 399 is the last used byte, 416 with the check block.
    voice::VoiceBody fixed = *body_;
    fixed.m_bFixedFlash = true;
    fixed.m_dwFlashSize = 1024;
    // 400 bytes of data and 16 of check block need an end of at least 416.
    fixed.m_dwVromEnd = 415;
    p_.body = &fixed;
    p_.flashSize = 1024;
    messages_.Clear();
    EXPECT_FALSE(p_.Build()) << "a size of 1024 holds the data, the end at 415 does not";
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Cannot build ! (Data size is larger than voice ROM size)"});
    EXPECT_FALSE(plat::FileExists(dir_ / "prj/demo.DAT"));

    fixed.m_dwVromEnd = 416;
    messages_.Clear();
    ASSERT_TRUE(p_.Build());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Build OK !"});
    const std::string dat = dir_.Read("prj/demo.DAT");
    ASSERT_EQ(dat.size(), 418u) << "the check block at the end less 16";
    // The header gives 1024 though the image stops at 416; in the test above both were 416.
    EXPECT_EQ(plat::U32At(dat, 24), 1024u) << "the size word";
    uint32_t words = 0;
    for (size_t i = 0; i < 400; i += 2) words += plat::U16At(dat, i);
    EXPECT_EQ(plat::U16At(dat, 400), uint16_t(words));
    EXPECT_NE(dir_.Read("prj/demo.HED").find("#define VROMEndAddress 01A0H\r\n"), std::string::npos);
    // Puts the bundled body back before the copy goes out of scope, as p_ outlives it.
    p_.body = body_;
}

TEST_F(VoiceProjectTest, TheSentenceEditor) {
    voice::SentenceEditor& e = p_.editor;
    int changes = 0;
    // One notice comes for each sentence added or inserted: 3 + 1 make the 4 expected below.
    e.SetChangeNotice([&] { ++changes; });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(e.AddSentence());
    EXPECT_EQ(p_.sentences.At(2)->name, "Sentence_2");
    ASSERT_TRUE(e.InsertSentence(1));
    // A new sentence takes a free number, not that of its position, and existing names move with
    // their sentences: index 1 gets Sentence_3 and Sentence_1 goes to index 2.
    EXPECT_EQ(p_.sentences.At(1)->name, "Sentence_3");
    EXPECT_EQ(p_.sentences.At(2)->name, "Sentence_1");
    EXPECT_EQ(changes, 4);
    // ClearSentences asks before it clears, so the answer has to be queued first. With the list
    // empty the numbering starts at 0 again.
    messages_.QueueAnswer(plat::IDYES);
    ASSERT_TRUE(e.ClearSentences());
    ASSERT_TRUE(e.AddSentence());
    EXPECT_EQ(p_.sentences.At(0)->name, "Sentence_0");
    while (p_.sentences.Count() < voice::kMaxSentences) ASSERT_TRUE(e.AddSentence());
    messages_.Clear();
    EXPECT_FALSE(e.AddSentence());
    EXPECT_FALSE(e.InsertSentence(0));
    EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Maximum Sentences !", "Maximum Sentences !"}));
    EXPECT_EQ(p_.sentences.Count(), 256);

    // Items: the default silence, typed parameters, and a removed source.
    EXPECT_FALSE(e.AddItem(-1));
    ASSERT_TRUE(e.AddItem(0));
    // Low byte first: 03E8H is 1000.
    EXPECT_EQ(p_.sentences.ItemAt(0, 0)->parameter, "\xE8\x03");
    ASSERT_TRUE(e.StoreRow(0, 0, {"Command", "Mute", "0x20"}));
    EXPECT_EQ(p_.sentences.ItemAt(0, 0)->Silence(), 32);
    ASSERT_TRUE(e.StoreRow(0, 0, {"Command", "Mute", "70000"}));
    // A typed number keeps its low 16 bits instead of being refused: 70000 - 65536 = 4464.
    EXPECT_EQ(p_.sentences.ItemAt(0, 0)->Silence(), 4464);
    // An unknown name is not refused either: the row becomes a source item with index 0.
    ASSERT_TRUE(e.StoreRow(0, 0, {"Source", "nobody", ""}));
    EXPECT_EQ(p_.sentences.ItemAt(0, 0)->kind, voice::kItemSource);
    EXPECT_EQ(p_.sentences.ItemAt(0, 0)->value, 0);
    p_.sentences.ClearItems(0);
    for (uint16_t v : {0, 1, 2}) p_.sentences.AddItem(0, {voice::kItemSource, v, {}});
    // Later indexes shift when a source goes: the item that used 1 turns into the default silence
    // and keeps its place in the sentence, while 2 drops to 1 to follow its source.
    e.SourceRemoved(1);
    EXPECT_EQ(p_.sentences.ItemAt(0, 0)->value, 0);
    EXPECT_EQ(p_.sentences.ItemAt(0, 1)->kind, voice::kItemCommand);
    EXPECT_EQ(p_.sentences.ItemAt(0, 1)->Silence(), 1000);
    EXPECT_EQ(p_.sentences.ItemAt(0, 2)->value, 1);
}

} // namespace
