// Reading and writing library files in memory.
#include "libfile/libfile.h"

#include <algorithm>

#include "records/record.h"
#include "platform/le.h"
#include "platform/text.h"

namespace libfile {

namespace {

using chipdata::NextRecord;
using chipdata::RecordStatus;
using chipdata::RecordView;

// ReadObjectModule drops these kinds when asked to remove debug records. Each of them also stands
// in IsPlainObjectRecord, so that they are copied when they are to be kept; a kind added here has
// to be added there too.
bool IsDebugRecord(uint8_t type) {
    switch (type) {
    case kRecSourceFiles:
    case kRecLongLines:
    case kRecDebugSymbols:
    case kRecAbsSymbols:
    case kRecCType:
    case kRecLinnum:
    case kRecBlock: return true;
    default: return false;
    }
}

// Kinds that go into the library as they are (besides the ones the size fields are read from).
bool IsPlainObjectRecord(uint8_t type) {
    // A kind found neither here nor in the switch of ReadObjectModule makes the whole object
    // BadObject. MODEND has to be in this list: it ends every module and passes through the same
    // check.
    switch (type) {
    case kRecSourceFiles: case kRecLongLines: case kRecDebugSymbols: case kRecAbsSymbols: case kRecCType:
    case kRecMachineLong: case kRecMethod: case kRecMethodLong: case kRecModend: case kRecExtdef:
    case kRecLinnum: case kRecBankFixups: case kRecBank: case kRecFixupp: case kRecCallList:
    case kRecAbsRanges: case kRecLedata: case kRecLidata: case kRecBlock:
    // (No tool of the suite writes 0x9B; the library files it as it stands.)
    case 0x9B: return true;
    default: return false;
    }
}

// End and Truncated become one status: for a module it is the same whether the bytes stop between
// two records or inside one, as MODEND was not reached.
Status FromRecordStatus(RecordStatus s) {
    switch (s) {
    case RecordStatus::Ok: return Status::Ok;
    case RecordStatus::End:
    case RecordStatus::Truncated: return Status::ObjectEnds;
    case RecordStatus::BadSum: return Status::BadChecksum;
    case RecordStatus::BadLength: return Status::BadObject;
    }
    return Status::BadObject;
}

// Walks the records of one module from `pos` to its MODEND, calling fn for each. *end receives
// the offset after MODEND; *fault (when given) the record that did not read.
template <class Fn>
Status WalkModule(std::string_view data, size_t pos, size_t* end, Fn fn, ModuleFault* fault = nullptr) {
    std::optional<uint8_t> previous;
    for (;;) {
        RecordView r;
        // NextRecord moves pos past a record it has read. A position at or beyond the end counts
        // as End, so any starting offset may be passed in.
        RecordStatus s = pos < data.size() ? NextRecord(data, &pos, &r) : RecordStatus::End;
        if (s != RecordStatus::Ok) {
            if (fault) {
                // The caller's struct may hold an earlier result, so the type is cleared first and
                // set when a byte is left at pos. This relies on pos still standing at the record
                // that failed.
                fault->type.reset();
                if (pos < data.size()) fault->type = static_cast<uint8_t>(data[pos]);
                fault->previous = previous;
            }
            return FromRecordStatus(s);
        }
        // The callback runs before the MODEND test, so it sees MODEND too; the copying callbacks
        // need that for a complete module. When the callback itself refuses a record, its status
        // is returned and *fault stays as it was.
        if (Status st = fn(r); st != Status::Ok) return st;
        previous = r.type;
        if (r.type == kRecModend) {
            if (end) *end = pos;
            return Status::Ok;
        }
    }
}

// Reads a name stored as a length byte and that many characters. On false neither *pos nor *name
// has changed. The bytes 3,'A','B' fail, for instance, because two characters are left where three
// are announced.
bool ReadName(std::string_view payload, size_t* pos, std::string* name) {
    if (*pos >= payload.size()) return false;
    // Without the cast to unsigned char, a length above 127 could turn negative and then into a
    // huge size_t.
    size_t n = static_cast<unsigned char>(payload[*pos]);
    if (payload.size() - *pos - 1 < n) return false;
    *name = std::string(payload.substr(*pos + 1, n));
    *pos += 1 + n;
    return true;
}

// PUBDEF: section index, then per public its name, offset word and type index.
bool ReadPublics(std::string_view payload, std::vector<std::string>* out) {
    // Names are appended as they are read, so on false *out may already hold the publics that came
    // before the bad one.
    size_t pos = 0;
    uint32_t index = 0;
    if (!objfile::ReadIndex(payload, pos, index)) return false;
    while (pos < payload.size()) {
        std::string name;
        uint32_t type = 0;
        // After a successful ReadName pos is at most the payload size, so the subtraction cannot
        // wrap. The two bytes it asks for are the offset word, which is skipped.
        if (!ReadName(payload, &pos, &name) || payload.size() - pos < 2) return false;
        pos += 2;
        if (!objfile::ReadIndex(payload, pos, type)) return false;
        // An empty name would end the module's list in the dictionary.
        if (!name.empty()) out->push_back(std::move(name));
    }
    return true;
}

// Holds a pointer, not a copy: the ModuleEntry must outlive the call of BuildFile. The offset
// leaves the header out because the new header may differ in size from the old one, which would
// make the old file positions wrong.
struct Entry {
    const ModuleEntry* source;
    uint32_t offset;  // from the start of the modules
};

// The whole file: header, the modules, module-name record, dictionary.
Status BuildFile(std::string_view libName, bool protect, std::string_view modules, const std::vector<Entry>& entries,
                 std::string* out) {
    // The length of the name is stored in one byte, hence the cut at 255.
    std::string name(libName.substr(0, 255));
    // The 16 is made up of 3 bytes of type and length, 1 for the name's length, 2 for the module
    // count, 4 and 4 for the positions, 1 for the creator text's length and 1 checksum. With the
    // 33 characters of the creator text, a library named "LIB" has a header of 52 bytes. Any
    // change to the header fields below must be matched here, or every stored position is off.
    const uint32_t headerSize = static_cast<uint32_t>(16 + name.size() + kCreatorText.size());
    const uint32_t namesPos = headerSize + static_cast<uint32_t>(modules.size());

    std::string names;
    std::string dictionary;
    for (const Entry& e : entries) {
        const ModuleEntry& m = *e.source;
        if (m.name.empty() || m.name.size() > 255) return Status::BadName;
        plat::AppendU8(names, static_cast<uint8_t>(m.name.size()));
        names += m.name;
        // Positions in the file are absolute, so the new header's size is added back to the
        // offset.
        plat::AppendU32LE(names, headerSize + e.offset);
        plat::AppendU32LE(names, m.minRom);
        plat::AppendU32LE(names, m.maxRom);
        plat::AppendU16LE(names, m.minRam);
        plat::AppendU16LE(names, m.maxRam);
        for (const std::string& p : m.publics) {
            // A length byte of 0 would end this module's list early, and a name above 255 bytes
            // does not fit the length byte.
            if (p.empty() || p.size() > 255) continue;
            plat::AppendU8(dictionary, static_cast<uint8_t>(p.size()));
            dictionary += p;
        }
        // The 0 ends the list of this module and is written even when it has no publics: the
        // dictionary holds no module names, so the lists are matched to the modules by their order
        // alone.
        plat::AppendU8(dictionary, 0);
    }
    // With no modules both records still get a payload, one zero byte, which ReadDirectory takes
    // as the end of the list.
    if (entries.empty()) {
        names.assign(1, '\0');
        dictionary.assign(1, '\0');
    }
    // The 4 is the frame around the module names: type, two length bytes and checksum. The
    // dictionary follows directly.
    const uint32_t dictionaryPos = namesPos + static_cast<uint32_t>(names.size()) + 4;

    std::string header;
    plat::AppendU8(header, static_cast<uint8_t>(name.size()));
    header += name;
    // The count is held at 0xFFFF when there are more modules. ReadDirectory goes by the entries
    // of the module-name record, not by this number.
    plat::AppendU16LE(header, static_cast<uint16_t>(std::min<size_t>(entries.size(), 0xFFFF)));
    plat::AppendU32LE(header, namesPos);
    plat::AppendU32LE(header, dictionaryPos);
    plat::AppendU8(header, static_cast<uint8_t>(kCreatorText.size()));
    header += kCreatorText;

    std::string file;
    file.reserve(namesPos + names.size() + dictionary.size() + 8);
    // The result is not checked because the header's payload is at most 300 bytes, far below what
    // the length field can hold.
    chipdata::AppendRecord(file, protect ? kRecLibHeaderProtected : kRecLibHeader, header);
    file += modules;
    // These two grow with the library and can outgrow the 16-bit length. *out is assigned after
    // this point, so it is untouched on failure.
    if (!chipdata::AppendRecord(file, kRecLibNames, names) || !chipdata::AppendRecord(file, kRecLibDictionary, dictionary))
        return Status::TooLarge;
    *out = std::move(file);
    return Status::Ok;
}

// The run of modules as a view into `bytes`. It needs the bytes that `lib` was read from, with
// headerSize <= namesPosition <= bytes.size(), as ReadLibrary checks; otherwise the subtraction
// can wrap or substr can throw.
std::string_view ModulesOf(std::string_view bytes, const Library& lib) {
    return bytes.substr(lib.headerSize, lib.namesPosition - lib.headerSize);
}

} // namespace

// The comparison is exact, letter case included, and of several modules with the same name the
// first is found.
int Library::IndexOf(std::string_view moduleName) const {
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i].name == moduleName) return static_cast<int>(i);
    return -1;
}

// The three records are read by one lambda, `record`, which checks the frame and hands the body to
// the lambda for its fields. They share `pos`, `length` and `fault`, and must run in the order
// header, names, dictionary: the header gives the position of the names, and the dictionary is
// split up by the modules found there.
DirectoryFault ReadDirectory(std::string_view bytes, Library* out) {
    DirectoryFault fault;
    size_t pos = 0;
    size_t length = 0;  // of the record being read
    // One record at pos: false with the fault set, else past it. `fields` reads the body as far as
    // the file holds it and says whether its fields were there.
    auto record = [&](DirectoryFault::Record which, auto wanted, auto fields) {
        fault.record = which;
        fault.type.reset();
        // The comma expression sets the kind and returns false in one go; the same form is used
        // for each fault below.
        if (pos >= bytes.size()) return fault.kind = DirectoryFault::Short, false;
        const auto type = static_cast<uint8_t>(bytes[pos]);
        fault.type = type;
        if (!wanted(type)) return fault.kind = DirectoryFault::WrongType, false;
        if (bytes.size() - pos < 3) return fault.kind = DirectoryFault::Short, false;
        length = plat::GetU16LE(reinterpret_cast<const uint8_t*>(bytes.data() + pos + 1));
        if (length == 0) return fault.kind = DirectoryFault::Short, false;
        // The body is clipped to what the file holds and leaves out the checksum byte. A record
        // cut off at its end can thus still deliver its fields, and the test for the full length
        // comes after them.
        plat::ByteReader body(bytes.substr(pos + 3, length - 1));
        if (!fields(type, body)) return fault.kind = DirectoryFault::Short, false;
        if (bytes.size() - pos - 3 < length) return fault.kind = DirectoryFault::Short, false;
        auto* stored = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        // The sum runs over the whole record, so the 3 bytes of type and length are added to the
        // stored length.
        if (!RecordSumIsZero(static_cast<int>(length + 3), stored)) return fault.kind = DirectoryFault::BadSum, false;
        // The position moves on after a good record only, so the next one starts right behind its
        // checksum.
        pos += length + 3;
        return true;
    };
    // The fields are taken in file order, and a reading past the end is noticed at h.ok(). By then
    // *out may hold partial values, so on a Short header fault its fields must not be relied on.
    auto header = [&](uint8_t type, plat::ByteReader& h) {
        out->headerType = type;
        out->name = std::string(h.Bytes(h.U8()));
        out->moduleCount = h.U16();
        out->namesPosition = h.U32();
        out->dictionaryPosition = h.U32();
        h.Bytes(h.U8());  // the creator text
        out->headerSize = static_cast<uint32_t>(length + 3);
        return h.ok();
    };
    auto names = [&](uint8_t type, plat::ByteReader& n) {
        out->namesType = type;
        // The older record has 16-bit fields throughout: 10 bytes follow the name there, against
        // 16 in the wide form.
        const bool wide = type == kRecLibNames;
        while (!n.eof()) {
            uint8_t len = n.U8();
            // A zero length ends the list; that is how an empty library is written.
            if (len == 0) break;
            ModuleEntry e;
            e.name = std::string(n.Bytes(len));
            e.position = wide ? n.U32() : n.U16();
            e.minRom = wide ? n.U32() : n.U16();
            e.maxRom = wide ? n.U32() : n.U16();
            e.minRam = n.U16();
            e.maxRam = n.U16();
            // The check comes before the push, so a half-read entry is not added, while the
            // entries before it stay in *out.
            if (!n.ok()) return false;
            out->modules.push_back(std::move(e));
        }
        return true;
    };
    auto dictionary = [&](uint8_t, plat::ByteReader& d) {
        for (ModuleEntry& e : out->modules)
            for (uint8_t len = d.U8(); d.ok() && len != 0; len = d.U8()) {
                // The name is checked before it is stored, so a dictionary cut off inside a name
                // leaves the publics read so far and adds no fragment.
                std::string_view name = d.Bytes(len);
                if (!d.ok()) return false;
                e.publics.emplace_back(name);
            }
        return d.ok();
    };
    *out = Library();
    if (!record(DirectoryFault::Header, [](uint8_t t) { return t == kRecLibHeader || t == kRecLibHeaderProtected; }, header))
        return fault;
    // A position beyond the end is not tested for here: `record` then reports Short for the module
    // names, and ReadLibrary tells that case apart afterwards.
    pos = out->namesPosition;
    if (!record(DirectoryFault::Names, [](uint8_t t) { return t == kRecLibNames || t == kRecLibNames16; }, names))
        return fault;
    // The dictionary is expected right where the module names end; the dictionaryPosition stored
    // in the header is not used to find it.
    if (!record(DirectoryFault::Dictionary, [](uint8_t t) { return t == kRecLibDictionary; }, dictionary)) return fault;
    fault.kind = DirectoryFault::None;
    return fault;
}

Status ReadLibrary(std::string_view bytes, Library* out, uint32_t* badOffset) {
    // Reading into a local keeps the caller's *out unchanged unless the result is Ok.
    Library lib;
    DirectoryFault fault = ReadDirectory(bytes, &lib);
    // After a header fault namesPosition means nothing, so this has to come before the test of the
    // position.
    if (fault.kind != DirectoryFault::None && fault.record == DirectoryFault::Header) return Status::BadLibrary;
    // This has to come before the general fault test: a position beyond the end has also left a
    // Short fault on the module names and would otherwise be reported as BadLibrary. A position
    // equal to the file size is not beyond it and ends up as BadLibrary.
    if (lib.namesPosition > bytes.size()) {
        if (badOffset) *badOffset = lib.namesPosition;
        return Status::BadPosition;
    }
    if (lib.namesPosition < lib.headerSize || fault.kind != DirectoryFault::None) return Status::BadLibrary;
    // A module lies between the header and the module-name record.
    for (const ModuleEntry& e : lib.modules)
        if (e.position < lib.headerSize || e.position >= lib.namesPosition) return Status::BadLibrary;
    // The count is compared with the entries for 0 alone, which also lets a count capped by
    // BuildFile pass.
    if (lib.moduleCount == 0 && !lib.modules.empty()) return Status::BadLibrary;
    *out = std::move(lib);
    return Status::Ok;
}

std::string NewLibrary(std::string_view name, bool protect) {
    std::string out;
    // The status can be ignored: without entries no module name can be refused, and both records
    // hold a single byte.
    BuildFile(name, protect, {}, {}, &out);
    return out;
}

Status PreScanObject(std::string_view bytes, std::vector<std::string>* publics) {
    size_t pos = 0;
    for (;;) {
        // Three bytes are needed for the type and length before bytes[pos + 2], the high byte of
        // the length, may be looked at. Its top bit stands for lengths from 32768 up.
        if (bytes.size() - pos < 3) return Status::ObjectEnds;
        // Lengths with bit 15 set are not taken from an object file.
        if (static_cast<unsigned char>(bytes[pos + 2]) & 0x80) return Status::BadObject;
        RecordView r;
        RecordStatus s = NextRecord(bytes, &pos, &r);
        if (s != RecordStatus::Ok) return FromRecordStatus(s);
        // The names are appended to what *publics already holds; a later failure does not take
        // them back.
        if (r.type == kRecPubdef && !ReadPublics(r.payload, publics)) return Status::BadObject;
        if (r.type == kRecModend) return Status::Ok;
    }
}

Status ReadObjectModule(std::string_view bytes, bool removeDebug, ObjectModule* out) {
    // Everything is gathered in locals and handed over at the end, so *out is untouched on
    // failure. The word size and the position of "DATA" carry over from record to record: a SEGDEF
    // is measured by what the records before it have set.
    ObjectModule m;
    uint32_t wordSize = 1;
    // Names are numbered from 1 across all LNAMES records, which leaves 0 free for "none yet".
    // Empty names count as well, since the SEGDEF indexes refer to these numbers.
    uint32_t namePosition = 0;  // of the names in the LNAMES records so far
    uint32_t dataPosition = 0;  // 0: no name "DATA" yet
    uint32_t minRom = 0, maxRom = 0, minRam = 0, maxRam = 0;
    bool first = true;
    // The walk begins at offset 0 and ends at the first MODEND; bytes after it are not looked at.
    Status st = WalkModule(bytes, 0, nullptr, [&](const RecordView& r) -> Status {
        // One module per object file, beginning with its THEADR.
        if ((r.type == kRecTheadr) != first) return Status::BadObject;
        first = false;
        if (removeDebug && IsDebugRecord(r.type)) return Status::Ok;
        switch (r.type) {
        case kRecTheadr: break;
        case kRecMachine:
        case kRecComent:
            // A first byte of 0 or 1 sets a word size of 1 or 2; other values, or an empty
            // payload, leave the size as it was.
            if (!r.payload.empty() && static_cast<unsigned char>(r.payload[0]) <= 1)
                wordSize = static_cast<unsigned char>(r.payload[0]) + 1u;
            break;
        case kRecLnames: {
            size_t p = 0;
            while (p < r.payload.size()) {
                std::string name;
                if (!ReadName(r.payload, &p, &name)) return Status::BadObject;
                ++namePosition;
                // The first match is kept. With the names "", "CODE" and "DATA" the position
                // becomes 3.
                if (dataPosition == 0 && plat::IEquals(name, "DATA")) dataPosition = namePosition;
            }
            break;
        }
        case kRecSegdef:
        case kRecSegdefLong: {
            plat::ByteReader s(r.payload);
            uint8_t attr = s.U8();
            uint32_t align = attr >> 5;
            // With alignment 0 an extra field stands before the length, 4 bytes in the long form
            // and 2 in the other. It must be skipped, or its bytes would be taken for the length.
            if (align == 0) {
                if (r.type == kRecSegdefLong)
                    s.U32();
                else
                    s.U16();
            }
            uint32_t length = s.U16();
            if (!s.ok()) return Status::BadObject;
            // The indexes have a length of their own, so ReadIndex takes over from where the byte
            // reader stopped: first the segment's name, then its class.
            size_t p = s.pos();
            uint32_t nameIndex = 0, classIndex = 0;
            if (!objfile::ReadIndex(r.payload, p, nameIndex) || !objfile::ReadIndex(r.payload, p, classIndex))
                return Status::BadObject;
            // The largest gap that alignment can put before the segment. It goes into the maximum
            // alone: a "DATA" segment of 10 bytes with alignment 3 adds 10 to minRam and 25 to
            // maxRam.
            uint32_t pad = align == 2 ? 1 : align == 3 ? 15 : align == 4 ? 255 : 0;
            if (dataPosition != 0 && classIndex == dataPosition) {
                minRam += length;
                maxRam += length + pad;
            } else {
                // ROM sizes are counted in words: 0x100 bytes at a word size of 2 add 0x80.
                length /= wordSize;
                minRom += length;
                maxRom += length + pad;
            }
            break;
        }
        case kRecPubdef:
            // Only the names are taken out here; the record itself is still copied below.
            if (!ReadPublics(r.payload, &m.publics)) return Status::BadObject;
            break;
        default:
            if (!IsPlainObjectRecord(r.type)) return Status::BadObject;
        }
        // Reached by each accepted record, MODEND included, so the copy is a complete module with
        // fresh lengths and checksums.
        if (!chipdata::AppendRecord(m.records, r.type, r.payload)) return Status::TooLarge;
        return Status::Ok;
    });
    if (st != Status::Ok) return st;
    m.minRom = minRom;
    m.maxRom = maxRom;
    m.minRam = static_cast<uint16_t>(minRam);
    m.maxRam = static_cast<uint16_t>(maxRam);
    *out = std::move(m);
    return Status::Ok;
}

// The old modules are copied unchanged and the new one goes behind them; BuildFile then writes all
// positions anew. A name the library already has is not refused here, and IndexOf would go on
// finding the earlier module.
Status AddModule(std::string_view bytes, const Library& lib, std::string_view moduleName, const ObjectModule& module,
                 bool protect, std::string* out) {
    if (moduleName.empty() || moduleName.size() > 255) return Status::BadName;
    std::string_view old = ModulesOf(bytes, lib);
    std::string modules(old);
    modules += module.records;
    std::vector<Entry> entries;
    for (const ModuleEntry& e : lib.modules) entries.push_back({&e, e.position - lib.headerSize});
    ModuleEntry added;
    added.name = std::string(moduleName);
    added.minRom = module.minRom;
    added.maxRom = module.maxRom;
    added.minRam = module.minRam;
    added.maxRam = module.maxRam;
    added.publics = module.publics;
    // The new module starts where the old run ended. The entry points at the local `added`, which
    // lives until BuildFile has returned.
    entries.push_back({&added, static_cast<uint32_t>(old.size())});
    return BuildFile(lib.name, protect, modules, entries, out);
}

Status RemoveModule(std::string_view bytes, const Library& lib, size_t index, bool protect, std::string* out) {
    if (index >= lib.modules.size()) return Status::BadLibrary;
    std::string_view old = ModulesOf(bytes, lib);
    const uint32_t start = lib.modules[index].position - lib.headerSize;
    size_t end = 0;
    // The directory stores where a module starts but not where it ends, so its records are walked
    // to MODEND. A module that does not read cannot be removed.
    Status st = WalkModule(old, start, &end, [](const RecordView&) { return Status::Ok; });
    if (st != Status::Ok) return st;
    const uint32_t removed = static_cast<uint32_t>(end - start);
    std::string modules(old.substr(0, start));
    modules += old.substr(end);
    std::vector<Entry> entries;
    for (size_t i = 0; i < lib.modules.size(); ++i) {
        if (i == index) continue;
        uint32_t offset = lib.modules[i].position - lib.headerSize;
        // Worked example: with the removed run from 100 to 160, an entry at 200 moves to 140, one
        // at 40 stays, and one at 120 makes the library bad. A second entry at 100 itself is
        // refused too.
        if (offset >= end)
            offset -= removed;
        else if (offset >= start)
            return Status::BadLibrary;  // another entry points into the removed run
        entries.push_back({&lib.modules[i], offset});
    }
    return BuildFile(lib.name, protect, modules, entries, out);
}

// A position beyond the end gives ObjectEnds with no type in *fault. The object is built in a
// local, so *out changes on Ok alone.
Status ExtractModuleAt(std::string_view bytes, size_t position, std::string* out, ModuleFault* fault) {
    std::string object;
    Status st = WalkModule(bytes, position, nullptr, [&](const RecordView& r) {
        return chipdata::AppendRecord(object, r.type, r.payload) ? Status::Ok : Status::TooLarge;
    }, fault);
    if (st != Status::Ok) return st;
    *out = std::move(object);
    return Status::Ok;
}

Status ExtractModule(std::string_view bytes, const Library& lib, size_t index, std::string* out, ModuleFault* fault) {
    if (index >= lib.modules.size()) return Status::BadLibrary;
    // Passing just the run of modules keeps the walk inside it: a last module without MODEND ends
    // as ObjectEnds instead of running on into the module-name record. The position has to be made
    // relative to that run.
    return ExtractModuleAt(ModulesOf(bytes, lib), lib.modules[index].position - lib.headerSize, out, fault);
}

} // namespace libfile
