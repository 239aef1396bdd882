/*
 * Builds object modules in memory as lists of typed records and cuts a buffer back into records,
 * so that tests can insert, damage or compare single ones. An ObjectSpec sets the names, sizes and
 * attributes, ObjectRecords lays out the records, and Object joins them into one string. The order
 * counts: sections refer by index to the name list before them, and the end record comes last,
 * where tests insert in front of it.
 */
#include "fixtures.h"

#include "records/record.h"

namespace arctest {

std::vector<Rec> ObjectRecords(const ObjectSpec& spec) {
    std::vector<Rec> r;
    r.push_back(Rec(0x80).Name(spec.source));
    // Code unit 1 (program words), fourth value, ROM 0-7FFh, mask, one RAM range.
    r.push_back(Rec(0x82).B(1).W(0).W(0).W(0x7FF).W(0xFFFF).W(0x40).W(0xFF).B(0));
    r.push_back(Rec(0x88).B(0).B(1).Name("QX48C10"));
    r.push_back(Rec(0x88).B(0).B(0).Name("QASM 2.98"));
    r.push_back(Rec(0x84).Idx(0).B(3).W(0).W(0xFFFF).B(0).B(0).B(0).W(0xFFFF));
    if (spec.debug) r.push_back(Rec(0x70).Name(spec.source));
    r.push_back(Rec(0x96).Name("").Name("CODE").Name("DATA").Name("CROM").Name("EEPROM").Name("CODEX").Name("DATAX"));
    Rec code(0x98);
    code.B(spec.codeAttr);
    // An address word follows only when the top three bits are 0: 0x24 >> 5 is 1 and adds none,
    // while 0x04 gives 0 and adds 0x100.
    if ((spec.codeAttr >> 5) == 0) code.W(0x100);
    r.push_back(code.W(spec.codeBytes).Idx(6).Idx(2));
    Rec data(0x98);
    data.B(spec.dataAttr);
    if ((spec.dataAttr >> 5) == 0) data.W(0x40);
    r.push_back(data.W(spec.dataBytes).Idx(7).Idx(3));
    r.push_back(Rec(0x9A).B(1).B(0).Idx(1));
    if (!spec.publics.empty()) {
        Rec pub(0x90);
        pub.Idx(1);
        uint16_t offset = 0;
        // Publics get the offsets 0, 1, 2 and so on in the order given.
        for (const std::string& p : spec.publics) pub.Name(p).W(offset++).Idx(0);
        r.push_back(pub);
    }
    Rec led(0xA0);
    led.Idx(1).W(0);
    for (uint16_t i = 0; i < spec.codeBytes; ++i) led.B(static_cast<uint8_t>(i));
    r.push_back(led);
    if (spec.debug) {
        r.push_back(Rec(0x94).Idx(1).Idx(1).B(1).W(3).W(0).W(4).W(1));
        r.push_back(Rec(0x76).Idx(1).Idx(1).B(1).Name("start").W(0).B(1));
        r.push_back(Rec(0xC2).W(1).W(1).Idx(1).Idx(2));
    }
    r.push_back(Rec(0x8A).B(0));
    return r;
}

std::string Object(const ObjectSpec& spec) { return Records(ObjectRecords(spec)); }

std::vector<StoredRecord> SplitRecords(std::string_view bytes, size_t from) {
    std::vector<StoredRecord> out;
    size_t pos = from;
    chipdata::RecordView v;
    while (chipdata::NextRecord(bytes, &pos, &v) == chipdata::RecordStatus::Ok)
        out.push_back({v.type, std::string(v.payload)});
    return out;
}

} // namespace arctest
