#include "tool_fixture.h"

#include <algorithm>
#include <filesystem>

#include "records/record.h"
#include "platform/fs.h"

namespace asmtest {

const char* const kToolChip = R"(%microcomputer
version 1
type word
rom 0, 1FFFh, 0FFFFh, 0
ram 0, 0FFh, 0
%register
ACC = 5, PCL
%operand
0 1 0 0FFh 0 0 0 0FFh
1 1 0 1FFFh 0 0 0 1FFFh
2 7 0 7Fh 0 0 0 7Fh
3 5 0 3FFh 0 0 7 7 0 3 0 7Fh
%mnemonic
1 0000h 0FFFFh NOP
1 0F00h 0FF00h MOV ACC , &0
1 0700h 0FF00h MOV ACC , &2
1 2000h 0E000h JMP &1
1 4000h 0E000h CALL &1
1 3000h 0FC00h SET &3
)";

bool ReadObject(const std::string& bytes, std::vector<ObjRecord>& out, std::string& why) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        chipdata::RecordView v;
        size_t at = pos;
        chipdata::RecordStatus s = chipdata::NextRecord(bytes, &pos, &v);
        if (s != chipdata::RecordStatus::Ok) {
            why = "bad record at offset " + std::to_string(at) + " (status " + std::to_string(static_cast<int>(s)) + ")";
            return false;
        }
        out.push_back(ObjRecord{v.type, std::string(v.payload)});
    }
    return true;
}

std::string SectionBytes(const std::vector<ObjRecord>& recs, uint32_t section) {
    std::string out;
    for (const ObjRecord& r : recs) {
        if (r.type != 0xA0 || r.payload.size() < 3) continue;
        size_t p = 0;
        uint32_t sec = static_cast<unsigned char>(r.payload[p++]);
        if (sec & 0x80) sec = ((sec & 0x7F) << 8) | static_cast<unsigned char>(r.payload[p++]);
        if (sec != section) continue;
        uint32_t off = static_cast<unsigned char>(r.payload[p]) | (static_cast<unsigned char>(r.payload[p + 1]) << 8);
        p += 2;
        std::string data = r.payload.substr(p);
        if (out.size() < off + data.size()) out.resize(off + data.size(), '\0');
        out.replace(off, data.size(), data);
    }
    return out;
}

std::string MnemoxPath() { return bltest::BinDir() + "/mnemox"; }

ToolRun::ToolRun(std::string program) : program_(std::move(program)) {}

bool ToolRun::Exists(const std::string& name) const { return plat::FileExists(dir_ / name); }

std::vector<std::string> ToolRun::Files() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

plat::RunResult ToolRun::Run(const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env) const {
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::RunOptions o;
    o.spawn.workDir = dir_.path();
    o.spawn.mergeStderr = false;
    // English texts unless a test asks for another language.
    o.spawn.env = {{"LC_ALL", "C"}};
    o.spawn.env.insert(o.spawn.env.end(), env.begin(), env.end());
    o.timeoutMs = 60000;
    return plat::Run(argv, o);
}

plat::RunResult ToolRun::RunLimited(const std::vector<std::string>& args, int blocks) const {
    std::vector<std::string> argv{"/bin/sh", "-c",
                                  "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"",
                                  program_};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::RunOptions o;
    o.spawn.workDir = dir_.path();
    o.spawn.mergeStderr = false;
    o.spawn.env = {{"LC_ALL", "C"}};
    o.timeoutMs = 60000;
    return plat::Run(argv, o);
}

} // namespace asmtest
