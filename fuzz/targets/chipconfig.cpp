// Chip configuration files (<chip>.cfg): the input is the plain text, stored encoded as the
// bundled files are. Readers: the option digest's option layout, the IDE's chip description and
// the simulator core's chip (with the chip's bundled format file), the linker's stack depth, the
// register header converter, iceport's [ICE_TYPE] and [FPGA] readers, the option model (read, made
// consistent, checked and written as an option file), all over the file's line view; the codec's
// decoder also gets the raw bytes.
#include "cfghead.h"
#include "chipcfg/lines.h"
#include "records/cfgcodec.h"
#include "chipfile.h"
#include "chipstack.h"
#include "digest_run.h"
#include "optmodel/model.h"
#include "platform/fs.h"
#include "chipinfo/chipinfo.h"
#include "simcore/chip.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string fmt = fuzz::ReadSource("chips/QX48R30.fmt");
    optdigest::Digest& digest = fuzz::TheDigest();
    std::string_view plain = fuzz::Bytes(data, size);
    std::string decoded;
    chipdata::DecodeCfgBytes(plain, &decoded);

    std::string path = fuzz::WriteScratch("QXFUZZ.cfg", chipdata::EncodeCfgBytes(plain));
    digest.ResetSummary();
    digest.model() = optdigest::ChipOptionModel();
    if (digest.ReadChipConfiguration(path))
        for (const optdigest::OptionItem& item : digest.model().items) {
            digest.IsItemHidden(item);
            for (const optdigest::OptionValue& value : item.values) digest.EvaluateCondition(value.condition);
        }

    chipinfo::CChipInfo info;
    info.LoadCfgText("QXFUZZ", plain);
    std::vector<std::string> names;
    info.CopyNameListNames(names);
    for (const std::string& name : names) {
        uint16_t word = 0;
        info.FindWordByName(name, &word);
        info.FindFieldByName(name, 0);
        info.GetRegNameByAddr(word);
    }

    std::string error;
    simcore::ParseChip("QX48R30", fmt, plain, &error);
    binder::StackDepthOfConfiguration(plain);
    cfghead::BuildHeader(cfghead::ParseConfiguration(plain), "QXFUZZ.h");
    iceport::ScanIceTypeSection(plain);
    std::string fpga;
    uint16_t fpgaValue = 0;
    iceport::ScanFpgaSection(plain, 0x21, &fpga, &fpgaValue);
    std::vector<std::string_view> fields;
    for (std::string_view line : chipcfg::ReadConfigLines(plain)) {
        chipcfg::SectionName(line);
        chipcfg::CutCommaFields(chipcfg::LineContent(line), fields);
    }

    optmodel::Model model;
    model.ReadChipText(plain);
    model.Settle(false);
    model.SyncAllSelections();
    model.RunOptionChecks();
    model.BuildOptionFile();
    return 0;
}
