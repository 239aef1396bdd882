/*
 * Holds the data of the I/O EV boards as compact text and turns it into tables at run time.
 * MakeBoards parses the texts with ParseMasks and ParseImage and fills one Board per type and
 * version, often by copying an earlier one and changing what differs. Boards keeps the list in a
 * function-local static, so the first lookup builds it and later ones share it. FindBoard searches
 * that list, and ImplementedBits merges the mask tables of the board found into 128 bytes. The
 * second half of the 0x42 board stands outside the list, in the SlotTwo functions.
 */
#include "evboards/boards.h"

#include <cstdlib>
#include <string>

namespace evboards {

namespace {

// PA to PG and the control bytes of the seven-port boards.
const std::vector<Port> kSevenPorts = {{0x12, 0x10}, {0x14, 0x20}, {0x16, 0x30}, {0x18, 0x37},
                                       {0x1A, 0x40}, {0x1C, 0x47}, {0x1E, 0x50}};
// A ring: port 6 feeds port 0 again, so each of the seven ports is once the output and once the
// input. The numbers are indices into kSevenPorts, so reordering the ports changes the wiring.
const std::vector<PortPair> kSevenPairs = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 0}};
const std::vector<Port> kThreePorts = {{0x12, 0x10}, {0x14, 0x20}, {0x16, 0x30}};
// Differs from kThreePorts in the third port's control offset, 0x28 instead of 0x30.
const std::vector<Port> kThreePortsC = {{0x12, 0x10}, {0x14, 0x20}, {0x16, 0x28}};
// Port 2 is tested as an output only; no pair has it as the input.
const std::vector<PortPair> kThreePairs = {{0, 1}, {1, 0}, {2, 0}};

// Gives the braced lists a vector type, so the `static const auto` variables below become vectors
// and not initializer lists.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

const std::vector<uint8_t>& SevenResource() {
    static const auto v = Bytes({0xFF, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x50, 0xFF, 0x1F, 0xE7, 0x0E, 0x0B, 0x00, 0x00, 0x00});
    return v;
}
const std::vector<uint8_t>& SevenIo() {
    static const auto v = ParseImage(
        "0:03 2:FF 3:0C 4:FF 16:12 20:FF 21:FF 26:FF 32:14 35:FF 36:FF 41:FF 48:16 51:FF 52:FF 53:FF 55:18 58:FF "
        "59:FF 60:FF 64:1A 67:FF 68:FF 69:FF 71:1C 74:FF 75:FF 76:FF 80:1E 84:FF 85:FF 86:FF 89:20 96:0F 98:F9 "
        "99:2F 100:0C 102:F9 103:2B 112:09 114:87",
        129);
    return v;
}
const std::vector<uint8_t>& C4306Io() {
    static const auto v = ParseImage("0:09 1:01 2:07 4:07 16:12 19:FF 32:14 34:FF 35:FF 37:FF 40:16 43:FF 46:FF", 112);
    return v;
}

// Entries are built by copy and change. push_back stores a copy, so altering the variable
// afterwards does not touch the entry already in the list.
std::vector<Board> MakeBoards() {
    std::vector<Board> b;
    Board seven;
    seven.type = 0x42;
    seven.masks = ParseMasks(
        "2:1/FF 3:1/3F 4:1/FF 16:14/FF 32:13/FF 48:6/FF 54:1/7F 55:6/FF 61:1/7F 64:6/FF 70:1/7F 71:6/FF 77:1/7F "
        "80:7/FF 87:1/7F 88:7/FF 95:1/7F 96:1/FF 97:1/1F 98:3/FF 101:1/1F 102:3/FF 105:1/1F 106:3/FF 109:1/1F "
        "110:2/FF 112:1/FF 113:1/1F 114:5/FF 119:1/1F 120:3/FF 123:1/1F 127:1/FF");
    seven.resourceImage = SevenResource();
    seven.ioImage = SevenIo();
    seven.ports = kSevenPorts;
    seven.routingEntries = {0x10, 0x20, 0x30, 0x37, 0x40, 0x47, 0x50, 0x58};
    seven.pairs = kSevenPairs;
    b.push_back(seven);

    // Takes the images, ports, routing and pairs of the 0x42 board; only the type and the mask
    // table are its own.
    Board s03 = seven;
    s03.type = 0x03;
    s03.masks = ParseMasks(
        "2:1/FF 3:1/7F 4:1/FF 16:13/FF 32:12/FF 48:6/FF 54:1/3F 55:6/FF 61:1/3F 64:6/FF 70:1/3F 71:6/FF 77:1/3F "
        "80:7/FF 87:1/3F 88:7/FF 95:1/3F 96:1/FF 97:1/1F 98:3/FF 101:1/1F 102:3/FF 105:1/1F 106:3/FF 109:1/1F "
        "110:2/FF 112:1/FF 113:1/1F 114:1/FF 115:1/0F 116:3/FF 119:1/1F 120:2/FF");
    b.push_back(s03);
    s03.version = 1;
    b.push_back(s03);

    Board t08;
    t08.type = 0x08;
    t08.version = 1;
    t08.masks = ParseMasks(
        "2:1/1F 3:1/3F 4:1/03 16:1/FF 17:1/DF 18:3/FF 21:1/0B 32:6/FF 48:1/FF 49:1/DF 50:4/FF 58:1/FF 59:1/1F "
        "60:1/FB 64:1/FF 65:1/DF 66:1/FF 68:1/FF 69:1/DF 70:1/FF 72:1/FF 73:1/DF 74:1/0F 75:1/F7 76:1/FF 77:1/03");
    t08.resourceImage = Bytes({0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x50, 0xFF, 0x07, 0x25, 0x7E, 0x00, 0x00, 0x00});
    t08.ioImage = ParseImage(
        "0:08 2:1F 3:2C 4:07 16:12 19:FF 32:14 33:20 34:FF 35:FF 48:16 50:FF 52:FF 58:0D 60:79 64:10 66:99 72:09 "
        "74:0E 76:80",
        80);
    t08.ports = kThreePorts;
    t08.routingEntries = {0x10, 0x20, 0x30};
    b.push_back(t08);
    // Keeps the masks, ports and routing of version 1, replaces both images and adds the loop-back
    // pairs, which version 1 leaves empty.
    Board t0802 = t08;
    t0802.version = 2;
    t0802.resourceImage = Bytes({0xFF, 0x3F, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0x03, 0x27, 0x7E, 0x0B, 0x00, 0x00});
    t0802.ioImage = ParseImage("0:08 1:02 2:1F 3:34 4:07 16:12 19:FF 32:14 33:20 34:FF 35:FF 36:FF 48:16 50:FF", 80);
    t0802.pairs = kThreePairs;
    b.push_back(t0802);

    Board c43;
    c43.type = 0x43;
    c43.masks = ParseMasks(
        "2:1/FF 3:1/0F 4:1/7F 16:5/FF 32:6/FF 39:1/03 40:5/FF 45:1/0F 46:1/FF 56:2/FF 58:1/0F 59:2/FF 61:1/0F "
        "62:1/FF 63:1/7F 64:2/FF 66:1/9F 67:1/3F 68:6/FF 74:1/0F 75:1/DF 76:2/FF 80:13/FF 93:1/1F 96:13/FF "
        "112:6/FF 118:1/3F 119:6/FF 125:1/3F 126:2/FF");
    c43.resourceImage = Bytes({0xFF, 0x3F, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0x03, 0x03, 0x27, 0x7E, 0x0B, 0x00});
    // The first 80 of the 112 bytes of version 6's image. The last position given in that text is
    // 46, so the cut drops nothing but zeros.
    c43.ioImage = std::vector<uint8_t>(C4306Io().begin(), C4306Io().begin() + 80);
    c43.ports = kThreePortsC;
    c43.routingEntries = {0x10, 0x20};
    c43.pairs = kThreePairs;
    b.push_back(c43);
    Board c4306 = c43;
    c4306.version = 6;
    // The second page is kept apart from `masks` because the same offsets carry different bits
    // there: byte 4 is 7F on page 0 and 01 on page 1.
    c4306.masksPage1 = ParseMasks(
        "2:1/FF 3:1/0F 4:1/01 16:12/FF 32:2/FF 35:1/7F 36:2/FF 38:3/F9 40:3/FF 48:2/FF 50:1/7F 53:2/FF 55:1/7F "
        "56:2/0F");
    c4306.ioImage = C4306Io();
    b.push_back(c4306);

    Board lcd45;
    lcd45.type = 0x45;
    lcd45.masks = ParseMasks(
        "2:1/FF 16:1/FF 17:1/1F 18:1/C7 19:1/1F 32:1/FF 33:1/9F 34:1/0F 36:1/FF 37:1/9F 38:1/87 48:1/FF 49:1/1F "
        "50:1/FF 51:1/1F 52:1/87 54:1/FF 55:1/1F 56:1/FF 57:1/1F 58:1/0F 59:1/FF 60:1/1F");
    b.push_back(lcd45);

    Board lcd06;
    lcd06.type = 0x06;
    lcd06.masks = ParseMasks("2:1/03 3:1/11 16:1/FF 17:1/0F 18:1/07 19:1/3F 20:1/03 21:1/FF 24:1/E7 32:9/FF 41:1/0F");
    lcd06.resourceImage = Bytes({0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0xFF, 0x1F, 0x2C, 0x0E, 0x00, 0x00, 0x00});
    lcd06.ioImage = ParseImage("0:06 2:03 16:40 17:01 18:06 19:3F 22:12 24:20 42:0D", 48);
    // Start and length: the data addresses 0x140 to 0x1BF.
    lcd06.ram = {0x140, 0x80};
    b.push_back(lcd06);

    Board lcd41;
    lcd41.type = 0x41;
    lcd41.masks = ParseMasks(
        "2:1/0F 3:1/7D 16:1/FF 17:1/0F 18:1/FF 19:1/0F 20:1/07 21:1/3F 22:1/03 23:1/0F 32:2/FF 35:5/FF 48:1/FF "
        "49:1/0F 50:1/FF 51:1/0F 52:1/FF 53:1/0F 54:1/FF 55:1/0F 56:1/1F 57:1/FF 58:1/1F 59:1/0F 60:1/0F");
    lcd41.resourceImage = Bytes({0x00, 0xFF, 0xFF, 0x1F, 0x00, 0x20, 0xB0, 0xFF, 0x1F, 0xE7, 0x7F, 0x00, 0x00, 0x10});
    lcd41.ioImage = ParseImage(
        "0:41 2:0F 3:7D 16:80 17:0F 18:80 19:0E 20:06 21:3F 22:03 23:06 48:2B 50:2C 52:2D 54:2E 56:15 57:2E 62:2F", 64);
    lcd41.ram = {0xE8, 0x90};
    b.push_back(lcd41);

    Board b53;
    b53.type = 0x53;
    b53.masks = ParseMasks(
        "2:1/FF 16:1/FF 17:1/1F 18:1/3F 19:1/FF 20:1/3F 24:1/FF 25:1/1F 26:1/1F 27:1/FF 28:1/1F 29:1/1F 30:1/FF "
        "31:1/1F 32:1/FF 33:1/1F 34:1/FF");
    b.push_back(b53);

    Board b5e;
    b5e.type = 0x5E;
    b5e.masks = ParseMasks("2:1/0F 48:1/3F");  // the two registers its test checks
    b.push_back(b5e);

    Board ee;
    ee.type = 0x4F;
    ee.version = 1;
    ee.resourceImage = SevenResource();
    // Length and first three bytes agree with the option block eeport starts from. This board has
    // no mask table, so ImplementedBits treats it like one not described.
    ee.ioImage = std::vector<uint8_t>(48, 0);
    ee.ioImage[0] = 0x4F, ee.ioImage[1] = 0x01, ee.ioImage[2] = 0x05;
    b.push_back(ee);
    return b;
}

// MakeBoards copies the port and pair vectors defined at the top of the file, so the first call
// must come after those have been initialised, not from another file's static initialiser.
const std::vector<Board>& Boards() {
    static const std::vector<Board> boards = MakeBoards();
    return boards;
}

} // namespace

// "16:14/FF" becomes offset 16, count 14, mask 0xFF and covers bytes 16 to 29. Parsing stops
// without an error at the first malformed entry and returns what came before it, so a typing
// mistake shortens the table. Numbers are cut to 8 bits.
std::vector<MaskEntry> ParseMasks(std::string_view text) {
    std::vector<MaskEntry> out;
    const std::string s(text);
    const char* p = s.c_str();
    // strtoul needs a terminated string, which a string_view does not promise; that is why the
    // text is copied first.
    while (*p) {
        char* end = nullptr;
        const unsigned long o = std::strtoul(p, &end, 10);
        if (end == p || *end != ':') break;
        const unsigned long c = std::strtoul(end + 1, &end, 10);
        if (*end != '/') break;
        const unsigned long m = std::strtoul(end + 1, &end, 16);
        out.push_back({uint8_t(o), uint8_t(c), uint8_t(m)});
        p = end;
        while (*p == ' ') ++p;
    }
    return out;
}

// "0:03 2:FF" with length 4 gives 03 00 FF 00. A position given twice keeps the later value, and a
// malformed entry ends the parsing with the rest left at 0.
std::vector<uint8_t> ParseImage(std::string_view text, size_t length) {
    std::vector<uint8_t> out(length, 0);
    const std::string s(text);
    const char* p = s.c_str();
    while (*p) {
        char* end = nullptr;
        const unsigned long at = std::strtoul(p, &end, 10);
        if (end == p || *end != ':') break;
        const unsigned long v = std::strtoul(end + 1, &end, 16);
        // A position at or beyond the length is dropped without notice.
        if (at < length) out[at] = uint8_t(v);
        p = end;
        while (*p == ' ') ++p;
    }
    return out;
}

// Type and version must both match; there is no fallback to another version, so 0x43 version 1
// gives nullptr. The pointer leads into the static list and must not be freed.
const Board* FindBoard(uint8_t type, uint8_t version) {
    for (const Board& b : Boards())
        if (b.type == type && b.version == version) return &b;
    return nullptr;
}

std::vector<uint8_t> ImplementedBits(uint8_t type, uint8_t version) {
    const Board* b = FindBoard(type, version);
    // Starts from no bits when there is a table to add them, and from all bits when the board is
    // unknown or has no table.
    std::vector<uint8_t> bits(128, b && !b->masks.empty() ? 0x00 : 0xFF);
    if (b && !b->masks.empty()) {
        // Both pages are merged with OR, so a bit counts as present if either page has it. For
        // board 0x43 version 6, byte 39 is 03 on page 0 and F9 on page 1, which gives FB.
        for (const auto* table : {&b->masks, &b->masksPage1})
            for (const MaskEntry& e : *table)
                for (size_t i = e.offset; i < size_t(e.offset) + e.count && i < bits.size(); ++i) bits[i] |= e.mask;
        // The mode byte, the reset byte and the routing bytes are there whatever the tables test.
        bits[3] |= 0x03;
        bits[15] = 0xFF;
        // The routing byte follows the control offset, so control 0x10 adds bits 7 and 6 to byte
        // 0x11. The index is not checked, so a control offset must stay below 127.
        for (const Port& p : b->ports) bits[size_t(p.control) + 1] |= 0xC0;
        for (uint8_t e : b->routingEntries) bits[size_t(e) + 1] |= 0xC0;
    }
    // Comes last and for every board, since the fill with FF and the tables must not leave bits in
    // the identity bytes.
    bits[0] = bits[1] = 0;
    return bits;
}

const std::vector<MaskEntry>& SlotTwoMasks() {
    static const auto v = ParseMasks(
        "2:2/FF 4:1/FF 5:1/30 16:1/FF 17:1/1F 18:1/3F 20:1/FF 21:1/1F 22:1/FF 23:1/3F 24:1/FF 25:1/9F 26:3/FF "
        "29:1/1F 30:2/FF 32:13/FF 33:1/1F 34:3/FF 37:1/1F 38:3/FF 41:1/1F 42:3/FF 45:1/1F 46:2/FF 48:1/FF 49:1/3F "
        "50:4/FF 64:3/FF 67:1/9F 68:1/FF 69:1/1F 70:1/FF 71:1/1F 72:2/FF 79:1/FF 102:1/FF 103:1/1F 104:1/0F "
        "105:1/FF 106:1/1F 107:1/0F 108:1/FF 109:1/7F 110:1/FF 111:1/7F 112:5/FF 117:1/3F 118:1/FF 119:1/7F "
        "120:1/FF 121:1/1F");
    return v;
}

const std::vector<uint8_t>& SlotTwoImage() {
    static const auto v = ParseImage(
        "0:42 2:FF 3:C4 4:07 5:07 6:07 7:07 8:07 9:07 10:07 11:07 12:07 13:07 14:07 15:07 16:27 18:06 20:29 22:01 "
        "23:10 24:27 26:06 28:29 30:01 31:10 32:26 34:D1 35:C0 36:26 38:D9 39:40 40:26 42:E1 44:FF 45:3F 46:A0 "
        "48:2F 50:F0 52:FF 53:3F 54:A0 56:FF 57:3F 60:2F 62:F0 63:F0 64:FF 65:3F 66:F0 68:FF 69:3F",
        72);
    return v;
}

std::vector<uint8_t> SlotTwoBits() {
    std::vector<uint8_t> bits(128, 0);
    for (const MaskEntry& e : SlotTwoMasks())
        for (size_t i = e.offset; i < size_t(e.offset) + e.count && i < bits.size(); ++i) bits[i] |= e.mask;
    // The table ends at byte 121, so these three bytes get their bits here alone. Bytes 0 and 1
    // stay 0 because the table starts at 2.
    bits[124] = bits[125] = 0xFF;
    bits[126] |= 0x7F;
    return bits;
}

} // namespace evboards
