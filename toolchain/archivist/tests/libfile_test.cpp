// The library file format: new libraries byte by byte, modules added, removed and taken out, the
// older 16-bit module-name form, the size fields, and libraries and objects that do not read.
#include "libfile/libfile.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/le.h"
#include "testing/bytes.h"

namespace {

using arctest::ObjectSpec;
using arctest::Rec;
using libfile::Library;
using libfile::Status;

// Reads four bytes, lowest first. The caller must make sure that at + 4 does not pass the end of
// the string.
uint32_t U32At(const std::string& b, size_t at) { return plat::GetU32LE(reinterpret_cast<const unsigned char*>(b.data() + at)); }

// A failed expectation does not stop the caller: the test is marked as failed and goes on with
// whatever the module holds.
libfile::ObjectModule Module(const ObjectSpec& spec, bool removeDebug = false) {
    libfile::ObjectModule m;
    EXPECT_EQ(libfile::ReadObjectModule(arctest::Object(spec), removeDebug, &m), Status::Ok);
    return m;
}

Library Read(const std::string& bytes) {
    Library lib;
    EXPECT_EQ(libfile::ReadLibrary(bytes, &lib), Status::Ok);
    return lib;
}

// The library is parsed anew from the bytes passed in, so the positions always match them. The
// result is a new string, which lets calls be nested, the innermost module being added first.
std::string Add(const std::string& bytes, const std::string& name, const ObjectSpec& spec, bool protect = false) {
    std::string out;
    EXPECT_EQ(libfile::AddModule(bytes, Read(bytes), name, Module(spec), protect, &out), Status::Ok);
    return out;
}

TEST(LibFile, NewLibraryIsAHeaderAndTwoEmptyTables) {
    std::string lib = libfile::NewLibrary("x.lib", false);
    // Header: 16 + name + creator text bytes; the empty tables follow, 5 bytes each.
    const size_t header = 16 + 5 + libfile::kCreatorText.size();
    ASSERT_EQ(lib.size(), header + 10);
    EXPECT_EQ(static_cast<uint8_t>(lib[0]), 0xA4);
    EXPECT_EQ(lib.substr(3, 6), std::string("\x05x.lib", 6));
    // The explicit length is needed because a literal would otherwise end at its first zero byte.
    EXPECT_EQ(lib.substr(9, 2), std::string("\0\0", 2));  // no modules
    EXPECT_EQ(U32At(lib, 11), header);
    EXPECT_EQ(U32At(lib, 15), header + 5);
    // Each empty table is a type, a length of 2, one zero byte and a checksum. The length counts
    // the body and the checksum but not the first three bytes. All bytes of a record add up to 0
    // modulo 256: A7 + 02 + 57 and AA + 02 + 54 are both 100 in hex.
    EXPECT_EQ(bltest::Hex(lib.substr(header)), bltest::Hex(std::string("\xA7\x02\x00\x00\x57\xAA\x02\x00\x00\x54", 10)));

    Library read = Read(lib);
    EXPECT_EQ(read.name, "x.lib");
    EXPECT_FALSE(read.isProtected());
    EXPECT_TRUE(read.modules.empty());
    // Protection shows in the type of the header record, A3 instead of A4.
    EXPECT_EQ(static_cast<uint8_t>(libfile::NewLibrary("x.lib", true)[0]), 0xA3);
}

TEST(LibFile, AddedModulesReadBackWithPositionsSizesAndPublics) {
    ObjectSpec a{.source = "a.asm", .publics = {"main", "loop"}, .codeBytes = 10, .dataBytes = 4};
    ObjectSpec b{.source = "b.asm", .publics = {"helper"}, .codeBytes = 6, .dataBytes = 0};
    std::string lib = Add(Add(libfile::NewLibrary("x.lib", false), "a.obj", a), "b.obj", b);
    Library read = Read(lib);
    ASSERT_EQ(read.modules.size(), 2u);
    EXPECT_EQ(read.moduleCount, 2);
    EXPECT_EQ(read.namesType, libfile::kRecLibNames);
    const auto& ma = read.modules[0];
    const auto& mb = read.modules[1];
    EXPECT_EQ(ma.name, "a.obj");
    // Modules lie one after another directly behind the header, so the first starts at headerSize
    // and the second follows after the size of the first.
    EXPECT_EQ(ma.position, read.headerSize);
    EXPECT_EQ(ma.minRom, 10u);
    EXPECT_EQ(ma.maxRom, 10u);
    EXPECT_EQ(ma.minRam, 4);
    EXPECT_EQ(ma.publics, (std::vector<std::string>{"main", "loop"}));
    EXPECT_EQ(mb.position, read.headerSize + arctest::Object(a).size());
    EXPECT_EQ(mb.publics, (std::vector<std::string>{"helper"}));
    // Each module is its object, record for record.
    EXPECT_EQ(lib.substr(ma.position, arctest::Object(a).size()), arctest::Object(a));
    EXPECT_EQ(lib.substr(mb.position, arctest::Object(b).size()), arctest::Object(b));
    // The module-name record takes 3 bytes for type and length, two entries of 22 and a checksum,
    // 48 in all. An entry is a length byte, the five characters of the name and 16 bytes of
    // numbers.
    EXPECT_EQ(read.dictionaryPosition, read.namesPosition + 3 + 2 * (1 + 5 + 16) + 1);

    std::string out;
    ASSERT_EQ(libfile::ExtractModule(lib, read, 1, &out), Status::Ok);
    EXPECT_EQ(out, arctest::Object(b));
}

TEST(LibFile, RemovingAModuleMovesTheLaterOnesUp) {
    ObjectSpec a{.source = "a.asm", .publics = {"pa"}};
    ObjectSpec b{.source = "b.asm", .publics = {"pb"}};
    ObjectSpec c{.source = "c.asm", .publics = {"pc"}};
    std::string lib = Add(Add(Add(libfile::NewLibrary("x.lib", false), "a.obj", a), "b.obj", b), "c.obj", c);
    std::string out;
    // Index 1 is the middle module, so one module has to stay in place and one has to move.
    ASSERT_EQ(libfile::RemoveModule(lib, Read(lib), 1, false, &out), Status::Ok);
    // The same as a library that never held b.
    EXPECT_EQ(bltest::Hex(out), bltest::Hex(Add(Add(libfile::NewLibrary("x.lib", false), "a.obj", a), "c.obj", c)));
    Library read = Read(out);
    std::string object;
    ASSERT_EQ(libfile::ExtractModule(out, read, 1, &object), Status::Ok);
    EXPECT_EQ(object, arctest::Object(c));

    // The same string is both source and result here, so RemoveModule must not overwrite its
    // source while it still reads from it. The next call parses the bytes again, because read
    // describes the state before the removal.
    ASSERT_EQ(libfile::RemoveModule(out, read, 0, false, &out), Status::Ok);
    ASSERT_EQ(libfile::RemoveModule(out, Read(out), 0, false, &out), Status::Ok);
    // Removing the last module leaves exactly the bytes of a new library, so no trace of earlier
    // modules stays behind.
    EXPECT_EQ(out, libfile::NewLibrary("x.lib", false));
}

TEST(LibFile, OlderModuleNameRecordIsReadAndWrittenBackInTheWideForm) {
    std::string object = arctest::Object({.publics = {"p"}});
    Rec header(0xA4);
    const std::string name = "old.lib";
    // The fixed 16 header bytes, 7 for the name old.lib and 3 for the creator text "old" make 26,
    // which is where the only module starts.
    const uint32_t headerSize = static_cast<uint32_t>(16 + name.size() + 3);
    const uint32_t namesPos = headerSize + static_cast<uint32_t>(object.size());
    Rec names(0xA6);
    // In this form the position and the four sizes are 16-bit words, so an entry is 1 + 5 + 10 =
    // 16 bytes. The dictionary position below rests on that: 3 for type and length, 16 for the
    // entry and 1 for the checksum.
    names.Name("a.obj").W(static_cast<uint16_t>(headerSize)).W(8).W(9).W(3).W(4);
    header.Name(name).W(1).D(namesPos).D(namesPos + 3 + 16 + 1).Name("old");
    std::string lib = header.Bytes() + object + names.Bytes() + Rec(0xAA).Name("p").B(0).Bytes();

    Library read = Read(lib);
    EXPECT_EQ(read.namesType, libfile::kRecLibNames16);
    ASSERT_EQ(read.modules.size(), 1u);
    EXPECT_EQ(read.modules[0].position, headerSize);
    // The values 9 and 4 are in the record only; the object itself, with 8 code and 3 data bytes
    // and byte alignment, would give 8 and 3. The sizes thus come from the library and are not
    // worked out again from the module.
    EXPECT_EQ(read.modules[0].maxRom, 9u);
    EXPECT_EQ(read.modules[0].maxRam, 4);

    // An edit writes our header and the 32-bit module-name record; the module keeps its bytes.
    std::string out;
    ASSERT_EQ(libfile::AddModule(lib, read, "b.obj", Module({.source = "b.asm"}), true, &out), Status::Ok);
    Library again = Read(out);
    EXPECT_TRUE(again.isProtected());
    EXPECT_EQ(again.namesType, libfile::kRecLibNames);
    // The added module forces a rewrite of the whole table, so the entry of the old module has to
    // change its form too.
    EXPECT_EQ(static_cast<uint8_t>(out[again.namesPosition]), 0xA7);
    ASSERT_EQ(again.modules.size(), 2u);
    EXPECT_EQ(again.modules[0].minRom, 8u);
    EXPECT_EQ(again.modules[0].publics, std::vector<std::string>{"p"});
    std::string back;
    ASSERT_EQ(libfile::ExtractModule(out, again, 0, &back), Status::Ok);
    EXPECT_EQ(back, object);
}

TEST(LibFile, SizeFieldsFollowAlignmentClassAndWordSize) {
    struct Case {
        uint8_t codeAttr, dataAttr;
        uint32_t minRom, maxRom;
        uint16_t minRam, maxRam;
    };
    // Code 8 bytes, data 3 bytes; padding 1 for word, 15 for paragraph, 255 for page alignment.
    const Case cases[] = {
        {0x24, 0x24, 8, 8, 3, 3},      {0x44, 0x64, 8, 9, 3, 18},  {0x64, 0x84, 8, 23, 3, 258},
        {0x84, 0x44, 8, 263, 3, 4},    {0xA4, 0xA4, 8, 8, 3, 3},   {0x04, 0x00, 8, 8, 3, 3},
    };
    for (const Case& c : cases) {
        // The top three bits of the attribute select the padding. 0x44 >> 5 is 2, a word, so 8
        // code bytes need at most 9; 0x64 gives 3, a paragraph, so 23; 0x84 gives 4, a page, so
        // 263. The values 0, 1 and 5 add nothing. The minimum stays the bare length.
        libfile::ObjectModule m = Module({.codeAttr = c.codeAttr, .dataAttr = c.dataAttr});
        EXPECT_EQ(m.minRom, c.minRom) << int(c.codeAttr);
        EXPECT_EQ(m.maxRom, c.maxRom) << int(c.codeAttr);
        EXPECT_EQ(m.minRam, c.minRam) << int(c.dataAttr);
        EXPECT_EQ(m.maxRam, c.maxRam) << int(c.dataAttr);
    }

    // The last machine description or COMENT before a SEGDEF gives the word size (first byte + 1);
    // the long SEGDEF carries its absolute address as a long; the class is found by name, any case.
    std::string object = arctest::Records({
        Rec(0x80).Name("w.asm"),
        Rec(0x96).Name("").Name("code").Name("data").Name("S"),
        Rec(0x82).B(1).W(0).W(0).W(0x7FF).W(0xFFFF),
        Rec(0x99).B(0x04).D(0x12000).W(20).Idx(4).Idx(2),
        Rec(0x98).B(0x24).W(6).Idx(4).Idx(3),
        Rec(0x8A).B(0),
    });
    libfile::ObjectModule m;
    ASSERT_EQ(libfile::ReadObjectModule(object, false, &m), Status::Ok);
    // The machine description starts with 1, so the word size is 2 and the 20 bytes of the code
    // section count as 10. Names are indexed from 1, so class 2 is "code" and class 3 is "data".
    // The data length of 6 is not divided.
    EXPECT_EQ(m.minRom, 10u);
    EXPECT_EQ(m.minRam, 6);
}

TEST(LibFile, RemoveDebugLeavesOutTheDebugKinds) {
    std::vector<Rec> recs = arctest::ObjectRecords({.publics = {"p"}});
    // The end record is last, so end() - 1 puts each addition just in front of it and keeps them
    // in the order written. The iterator is fetched anew each time because an insertion may
    // invalidate the earlier one.
    recs.insert(recs.end() - 1, Rec(0x72).Idx(1).Idx(1).B(1).D(70000).D(0));
    recs.insert(recs.end() - 1, Rec(0x78).Idx(1).B(0).Name("v").W(0x20).B(4));
    recs.insert(recs.end() - 1, Rec(0x7A).B(12).B(1).B(0).W(10).B(3));
    recs.insert(recs.end() - 1, Rec(0x95).Idx(1).W(3));
    recs.insert(recs.end() - 1, Rec(0x9F).B(0).W(0x20).W(1));
    std::string object = arctest::Records(recs);

    libfile::ObjectModule kept, stripped;
    ASSERT_EQ(libfile::ReadObjectModule(object, false, &kept), Status::Ok);
    // Without the option the records are passed on byte for byte, debug records included.
    EXPECT_EQ(kept.records, object);
    ASSERT_EQ(libfile::ReadObjectModule(object, true, &stripped), Status::Ok);
    std::vector<int> types;
    for (const auto& r : arctest::SplitRecords(stripped.records)) types.push_back(r.type);
    // Seven kinds are gone: 70, 94, 76 and C2 from the fixture, and 72, 78 and 7A from the
    // additions above. The added 95 and 9F stay, which shows that they do not count as debug
    // records.
    EXPECT_EQ(types, (std::vector<int>{0x80, 0x82, 0x88, 0x88, 0x84, 0x96, 0x98, 0x98, 0x9A, 0x90, 0xA0, 0x95, 0x9F,
                                       0x8A}));
    // Sizes and publics come from records that are kept, so stripping must not change them.
    EXPECT_EQ(stripped.minRom, kept.minRom);
    EXPECT_EQ(stripped.publics, kept.publics);
}

TEST(LibFile, ObjectsThatDoNotReadAreRefused) {
    std::vector<Rec> good = arctest::ObjectRecords({.publics = {"p"}});
    // Builds the object again from a copy of the good records with one more at the given index, so
    // good can serve each case and only the inserted record is at fault.
    auto with = [&](size_t at, const Rec& r) {
        std::vector<Rec> v = good;
        v.insert(v.begin() + static_cast<long>(at), r);
        return arctest::Records(v);
    };
    std::string full = arctest::Records(good);
    std::string badSum = full;
    // The last byte is the checksum of the end record, so flipping one bit spoils the sum without
    // touching any content.
    badSum[badSum.size() - 1] ^= 1;
    std::string longLength = full;
    // Byte 2 is the high half of the first length. The value claims at least 32768 bytes; the
    // prescan refuses such a length outright, while the full reading runs out of data.
    longLength[2] = static_cast<char>(0x80);  // THEADR length with bit 15 set

    struct Case {
        const char* what;
        std::string object;
        // The two readings differ in strictness, so each has its own expected result: the prescan
        // passes over unknown or misplaced records that the full reading refuses.
        Status prescan, read;
    };
    // Index 5 lies in front of the source list and index 7 in front of the first section, after
    // the names it refers to. The end record is 5 bytes long: type, two length bytes, one body
    // byte and a checksum. Cutting 5 bytes therefore removes it whole, and cutting 2 leaves it
    // incomplete.
    const Case cases[] = {
        {"unknown record kind", with(5, Rec(0x91).B(0)), Status::Ok, Status::BadObject},
        {"second THEADR", with(5, Rec(0x80).Name("x")), Status::Ok, Status::BadObject},
        {"no THEADR first", full.substr(good[0].Bytes().size()), Status::Ok, Status::BadObject},
        {"no MODEND", full.substr(0, full.size() - 5), Status::ObjectEnds, Status::ObjectEnds},
        {"record cut off", full.substr(0, full.size() - 2), Status::ObjectEnds, Status::ObjectEnds},
        {"checksum", badSum, Status::BadChecksum, Status::BadChecksum},
        {"length bit 15", longLength, Status::BadObject, Status::ObjectEnds},
        {"empty file", "", Status::ObjectEnds, Status::ObjectEnds},
        {"short PUBDEF", with(5, Rec(0x90).Idx(1).Name("q").B(0)), Status::BadObject, Status::BadObject},
        {"short SEGDEF", with(7, Rec(0x98).B(0x24).W(3)), Status::Ok, Status::BadObject},
    };
    // The publics and the module are new for each case, so one case cannot pass on what another
    // has read.
    for (const Case& c : cases) {
        std::vector<std::string> publics;
        EXPECT_EQ(libfile::PreScanObject(c.object, &publics), c.prescan) << c.what;
        libfile::ObjectModule m;
        EXPECT_EQ(libfile::ReadObjectModule(c.object, false, &m), c.read) << c.what;
    }
}

TEST(LibFile, LibrariesThatDoNotReadAreRefused) {
    std::string good = Add(libfile::NewLibrary("x.lib", false), "a.obj", {.publics = {"p"}});
    Library lib = Read(good);
    // Changes one byte and leaves the checksum alone, so the sum of the record no longer fits.
    auto patched = [&](size_t at, uint8_t value) {
        std::string b = good;
        b[at] = static_cast<char>(value);
        return b;
    };
    // A header field changed, the header's sum kept right, so that only the field is wrong.
    auto field = [&](size_t at, uint32_t v, int width) {
        std::string b = good;
        auto* p = reinterpret_cast<unsigned char*>(b.data() + at);
        if (width == 4)
            plat::PutU32LE(p, v);
        else
            plat::PutU16LE(p, static_cast<uint16_t>(v));
        uint8_t sum = 0;
        // The sum covers all header bytes but the last, which then takes its negative. If they add
        // up to 5A, the last byte becomes A6 and the total is 0 modulo 256.
        for (size_t i = 0; i + 1 < lib.headerSize; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b[i]));
        b[lib.headerSize - 1] = static_cast<char>(-sum);
        return b;
    };
    auto u32 = [&](size_t at, uint32_t v) { return field(at, v, 4); };
    // This comes to 11, where the position of the module-name record is stored. The count lies two
    // bytes before it, at 9, which is the place the case with count 0 changes.
    const size_t namesAt = 3 + 1 + 5 + 2;  // header: type, length, name, count
    struct Case {
        const char* what;
        std::string bytes;
        Status status;
    };
    const Case cases[] = {
        {"an object file", arctest::Object({}), Status::BadLibrary},
        {"header sum", patched(5, 'y'), Status::BadLibrary},
        {"module-name position beyond the end", u32(namesAt, 0x10000), Status::BadPosition},
        {"module-name position inside the header", u32(namesAt, 4), Status::BadLibrary},
        {"module-name position on a module", u32(namesAt, lib.headerSize), Status::BadLibrary},
        {"module-name record spoilt", patched(lib.namesPosition + 5, 'z'), Status::BadLibrary},
        {"no dictionary", good.substr(0, lib.dictionaryPosition), Status::BadLibrary},
        {"count 0 with a module", field(9, 0, 2), Status::BadLibrary},
        {"empty file", "", Status::BadLibrary},
    };
    for (const Case& c : cases) {
        Library out;
        uint32_t offset = 0;
        EXPECT_EQ(libfile::ReadLibrary(c.bytes, &out, &offset), c.status) << c.what;
        // Only this status reports an offset, and it must be the position put into the header, not
        // the place where that position is stored.
        if (c.status == Status::BadPosition) {
            EXPECT_EQ(offset, 0x10000u);
        }
    }
}

// The reading of the directory stops at its first fault, in the order a reader walking the file
// meets them, and says which record it was reading and of what type; what was read stays.
TEST(LibFile, DirectoryReadingStopsAtTheFirstFaultInReadingOrder) {
    std::string good = Add(libfile::NewLibrary("x.lib", false), "a.obj", {.publics = {"p"}});
    Library lib = Read(good);
    auto patched = [&](std::string b, size_t at, uint8_t value) {
        b[at] = static_cast<char>(value);
        return b;
    };
    using F = libfile::DirectoryFault;
    struct Case {
        const char* what;
        std::string bytes;
        F::Kind kind;
        F::Record record;
        // The type is held as an int so that -1 can stand for an absent value, which no record
        // type byte can equal.
        int type;     // -1: none read
        size_t modules;
    };
    // Offset 5 is the second character of the name a.obj: three bytes of type and length and the
    // name's length byte come first. Adding 1 to what is there makes sure that the byte really
    // changes.
    const uint8_t namesFirst = static_cast<uint8_t>(good[lib.namesPosition + 5]);
    // The type byte is judged before the length, so two bytes are enough for a wrong type. The
    // entries are taken before their sum is checked, so a bad module-name sum still leaves one
    // module. For a whole library, record and type name the last record read.
    const Case cases[] = {
        {"a whole library", good, F::None, F::Dictionary, 0xAA, 1},
        {"empty file", "", F::Short, F::Header, -1, 0},
        {"an object file", arctest::Object({}), F::WrongType, F::Header, 0x80, 0},
        {"a wrong type before a cut length", "\x80\x05", F::WrongType, F::Header, 0x80, 0},
        {"header of length 0", patched(patched(good, 1, 0), 2, 0), F::Short, F::Header, 0xA4, 0},
        {"header sum", patched(good, 5, 'y'), F::BadSum, F::Header, 0xA4, 0},
        {"cut before the module-name record", good.substr(0, lib.namesPosition), F::Short, F::Names, -1, 0},
        {"module-name sum", patched(good, lib.namesPosition + 5, namesFirst + 1), F::BadSum, F::Names, 0xA7, 1},
        {"cut before the dictionary", good.substr(0, lib.dictionaryPosition), F::Short, F::Dictionary, -1, 1},
        {"dictionary of another type", patched(good, lib.dictionaryPosition, 0x90), F::WrongType, F::Dictionary, 0x90, 1},
        {"cut inside the dictionary", good.substr(0, good.size() - 3), F::Short, F::Dictionary, 0xAA, 1},
    };
    for (const Case& c : cases) {
        Library out;
        F fault = libfile::ReadDirectory(c.bytes, &out);
        EXPECT_EQ(fault.kind, c.kind) << c.what;
        EXPECT_EQ(fault.record, c.record) << c.what;
        // The type is optional, and it is only looked at after a test for presence; otherwise -1
        // is compared.
        EXPECT_EQ(fault.type ? int(*fault.type) : -1, c.type) << c.what;
        EXPECT_EQ(out.modules.size(), c.modules) << c.what;
    }
    Library out;
    // The result is left aside here because the first case has already checked it. What matters
    // now is the content that was filled in.
    libfile::ReadDirectory(good, &out);
    ASSERT_EQ(out.modules.size(), 1u);
    EXPECT_EQ(out.modules[0].publics, std::vector<std::string>{"p"});
    EXPECT_EQ(out.headerSize, lib.headerSize);
}

TEST(LibFile, ModuleReadingNamesTheRecordThatDidNotRead) {
    const std::string object = arctest::Object({.publics = {"p"}});
    std::string good = Add(libfile::NewLibrary("x.lib", false), "a.obj", {.publics = {"p"}});
    const Library lib = Read(good);
    const size_t at = lib.modules[0].position;
    const uint8_t first = static_cast<uint8_t>(object[0]);
    // The length counts the body and checksum, so 3 more bytes for type and length lead to the
    // next record. For the source name a.asm the length is 7 and the second record starts at 10.
    // The offset is relative to the object; in the library it is added to at.
    const size_t second = 3 + (static_cast<uint8_t>(object[1]) | static_cast<uint8_t>(object[2]) << 8);
    const uint8_t secondType = static_cast<uint8_t>(object[second]);
    auto patched = [&](std::string b, size_t where, uint8_t value) {
        b[where] = static_cast<char>(value);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        size_t position;
        Status status;
        // The first is the type of the record that failed, the second that of the last record read
        // whole before it.
        int type, previous;  // -1: none
    };
    // A cut at second + 2 leaves the type and half of the length, and a cut at second + 4 leaves
    // one byte of the body. In both the type is known although the record is incomplete. A record
    // of length 0 has no room even for its checksum and counts as malformed, not as cut off.
    const Case cases[] = {
        {"the whole module", good, at, Status::Ok, -1, -1},
        {"a position at the end", good, good.size(), Status::ObjectEnds, -1, -1},
        {"a position beyond the end", good, good.size() + 9, Status::ObjectEnds, -1, -1},
        {"cut before the second type byte", good.substr(0, at + second), at, Status::ObjectEnds, -1, first},
        {"cut in the second length", good.substr(0, at + second + 2), at, Status::ObjectEnds, secondType, first},
        {"cut in the second body", good.substr(0, at + second + 4), at, Status::ObjectEnds, secondType, first},
        {"a first record of length 0", patched(patched(good, at + 1, 0), at + 2, 0), at, Status::BadObject, first, -1},
        {"a second record's sum", patched(good, at + second + 3, 0x5A), at, Status::BadChecksum, secondType, first},
        // Without MODEND the records run on into the module-name record and the dictionary.
        {"no MODEND in the whole file", good.substr(0, at) + object.substr(0, object.size() - 5) +
                                            good.substr(lib.namesPosition),
         at, Status::ObjectEnds, -1, libfile::kRecLibDictionary},
    };
    for (const Case& c : cases) {
        // The marker text shows whether a failed extraction leaves the caller's string alone.
        std::string out = "untouched";
        libfile::ModuleFault fault;
        EXPECT_EQ(libfile::ExtractModuleAt(c.bytes, c.position, &out, &fault), c.status) << c.what;
        if (c.status == Status::Ok) {
            EXPECT_EQ(out, object) << c.what;
            // The fault is only compared for failures, so a successful case ends here.
            continue;
        }
        EXPECT_EQ(out, "untouched") << c.what;
        EXPECT_EQ(fault.type ? int(*fault.type) : -1, c.type) << c.what;
        EXPECT_EQ(fault.previous ? int(*fault.previous) : -1, c.previous) << c.what;
    }
    // Within the library the module's records end at the module-name record.
    std::string cut = good.substr(0, at) + object.substr(0, object.size() - 5) + good.substr(lib.namesPosition);
    // Without the 5-byte end record the module-name record lies 5 bytes earlier, so the parsed
    // library is corrected in a copy. The module still starts at the same place.
    Library shorter = lib;
    shorter.namesPosition -= 5;
    std::string out;
    libfile::ModuleFault fault;
    EXPECT_EQ(libfile::ExtractModule(cut, shorter, 0, &out, &fault), Status::ObjectEnds);
    // No type is reported because the records stop exactly at a boundary, with no further byte to
    // read before the module-name record. ExtractModuleAt, given only a position, went on through
    // the tables in the case above.
    EXPECT_FALSE(fault.type.has_value());
}

} // namespace
