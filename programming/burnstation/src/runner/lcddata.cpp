#include <algorithm>
#include <span>

#include "burnstation/app.h"
#include "burnstation/burndata.h"
#include "burnstation/firmware.h"
#include "burnstation/runner.h"
#include "burnstation/writerrules.h"
#include "burnstation/progfile.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"

namespace burnstation {

namespace {

// The last word completes the 16-bit sum of every byte before it to zero.
bool SumCompletes(const uint8_t* p, size_t n) {
    if (n < 2) return false;
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < n; ++i) sum += p[i];
    return ((sum + plat::GetU16LE(p + n - 2)) & 0xFFFF) == 0;
}

// The two's complement of the 16-bit sum of a block's bytes, put into its last two.
void CompleteSum(std::vector<uint8_t>& b) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < b.size(); ++i) sum += b[i];
    const uint16_t s = uint16_t(0x10000 - (sum & 0xFFFF));
    b[b.size() - 2] = uint8_t(s);
    b[b.size() - 1] = uint8_t(s >> 8);
}

// Holds a buffer in the state block's general buffer for one transfer and puts back the one before.
class GeneralBuffer {
public:
    GeneralBuffer(programming::ProgrammerStateBlock& b, std::vector<uint8_t>& bytes) : b_(b), kept_(b.generalBuffer) {
        b_.generalBuffer = {bytes.data(), int32_t(bytes.size())};
    }
    ~GeneralBuffer() { b_.generalBuffer = kept_; }
    GeneralBuffer(const GeneralBuffer&) = delete;
    GeneralBuffer& operator=(const GeneralBuffer&) = delete;

private:
    programming::ProgrammerStateBlock& b_;
    programming::DataArea kept_;
};

}  // namespace

std::vector<uint8_t> SecurityWords(std::string_view characters, uint16_t addend) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < characters.size(); i += 2) {
        const uint16_t word = uint16_t(uint8_t(characters[i]) |
                                       (i + 1 < characters.size() ? uint8_t(characters[i + 1]) << 8 : 0));
        const uint16_t sent = uint16_t(-word - addend);
        out.push_back(uint8_t(sent));
        out.push_back(uint8_t(sent >> 8));
    }
    return out;
}

int CWriterSession::WriteSecurityValues(uint32_t restrictTimes, const std::string& fileCode,
                                        const std::string& password, const std::string& mcuName) {
    const std::vector<uint8_t> code = SecurityWords(std::string_view(fileCode).substr(0, 4), kSecurityWordAddend);
    const std::vector<uint8_t> word = SecurityWords(std::string_view(password).substr(0, 6), kSecurityWordAddend);
    serial4 = 0;
    for (size_t i = 0; i < code.size() && i < 4; ++i) serial4 |= uint32_t(code[i]) << (8 * i);
    serial6 = {};
    std::copy_n(word.begin(), std::min<size_t>(word.size(), serial6.size()), serial6.begin());
    securityDeviceName = mcuName.substr(0, 12);
    return SendWriterLcdData(1, int(restrictTimes));
}

uint32_t WriterLcdLength(int model, std::span<const uint8_t> header) {
    if (model == 1) return header.size() >= 3 && header[0] == 'Z' ? plat::GetU16LE(&header[1]) : 0;
    return header.size() >= 2 ? plat::GetU16LE(&header[0]) : 0;
}

std::optional<uint32_t> WriterLcdVersion(int model, std::span<const uint8_t> block) {
    if (WriterLcdLength(model, block) != block.size() || !SumCompletes(block.data(), block.size())) return std::nullopt;
    if (model == 1) {
        if (block.size() < 9) return std::nullopt;
        return plat::GetU16LE(&block[5]);
    }
    if (block.size() < 7) return std::nullopt;
    return plat::GetU24LE(&block[2]);
}

std::optional<uint32_t> COperationRunner::ReadWriterLcdVersion() {
    if (!s_.block || !s_.link.funOperate) return std::nullopt;
    const int model = s_.block->writerModel;
    // A writer without LCD data answers with an upload error: no text of it in the status line.
    const int32_t shown = s_.block->showStatus;
    s_.block->showStatus = 0;
    struct Restore {
        programming::ProgrammerStateBlock& b;
        int32_t shown;
        ~Restore() { b.showStatus = shown; }
    } restore{*s_.block, shown};
    std::vector<uint8_t> header(32, 0);
    int r;
    {
        GeneralBuffer in(*s_.block, header);
        r = s_.link.Run(seq::Upload(seq::Data::Lcd, s_.block->stepTexts, 1));
    }
    const uint32_t length = r ? 0 : WriterLcdLength(model, header);
    if (!length) return std::nullopt;
    std::vector<uint8_t> all(length, 0);
    {
        GeneralBuffer in(*s_.block, all);
        r = model == 1 ? s_.link.Run(seq::Upload(seq::Data::Lcd))
                       : s_.link.Run(seq::Upload(seq::Data::Lcd, s_.block->stepTexts, 1));
    }
    if (r) return std::nullopt;
    return WriterLcdVersion(model, all);
}

FirmwareFile COperationRunner::LcdProgramFile() const {
    const drvtable::DriverBody* b = s_.body();
    const char* prefix = "InkpressProLCD_";
    if (s_.securityMode) prefix = "InkpressProSClcd_";
    else if (b && FirmwareCodeByName(b->deviceCode, "InkpressProTrimLDO_")) prefix = "InkpressProTrimLDOLCD_";
    auto it = s_.firmwareFiles.find(prefix);
    if (it == s_.firmwareFiles.end() || it->second.name.empty()) return {};
    return {plat::JoinPath(plat::JoinPath(s_.app.programFolder(), "LCDData"), it->second.name), it->second.version};
}

int COperationRunner::SendWriterLcdData(int mode, int value) {
    if (!s_.block || !s_.link.funOperate) return 0;
    const int model = s_.block->writerModel;
    if (model != 1 && model != 3) return 1;
    if (!s_.SelectIcProcess(s_.lcdReferenceChip, 0, {})) {
        s_.app.ShowMessageById(129, "Error", true);
        s_.ResetView();
        return 0;
    }
    // The builder was told the LCD chip: afterwards it is told the window's chip again, and the
    // state block takes back the chip's buffers. A writer that took the LCD chip's blocks no longer
    // holds the chip's process.
    bool processReplaced = false;
    struct AfterTransfer {
        CWriterSession& w;
        programming::ProgrammerStateBlock& b;
        bool& processReplaced;
        programming::DataArea device, rc, general, lock, info;
        ~AfterTransfer() {
            b.deviceDescription = device, b.rcCalibration = rc, b.generalBuffer = general;
            b.partialLockMap = lock, b.fileInformation = info;
            if (processReplaced) w.processState = w.processDownloaded = 0;
            const drvtable::DriverBody* current = w.body();
            if (!current) return;
            if (!w.SelectIcProcess(current->name, 0, {})) {
                w.app.ShowMessageById(129, "Error", true);
                w.ResetView();
                return;
            }
            w.ConfigureImageBuilder();
        }
    } after{s_, *s_.block, processReplaced, s_.block->deviceDescription, s_.block->rcCalibration,
            s_.block->generalBuffer, s_.block->partialLockMap, s_.block->fileInformation};
    // What the writer holds now is read first; the transfer goes on whatever it gives.
    s_.lastWriterLcdVersion = ReadWriterLcdVersion();

    if (model == 1) {
        const auto flash = plat::ReadFileBytes(plat::JoinPath(plat::JoinPath(s_.app.programFolder(), "LCDData"), "LCDDataFlash.bin"));
        if (!flash) return 1;
        std::vector<uint8_t> bytes(flash->begin(), flash->end());
        GeneralBuffer out(*s_.block, bytes);
        return s_.link.Run(seq::Download(seq::Data::Lcd)) == 0 ? 1 : 0;
    }

    // The Pro model takes the LCD chip's blocks, then the LCD program: its header, its code, in
    // Security Mode its security block, and its option words.
    const FirmwareFile chosen = LcdProgramFile();
    const std::string& file = chosen.name;
    std::unique_ptr<drvtable::DriverBody> lcdBody;
    CBurnData lcd;
    const drvtable::CDriverTable& table = s_.app.driverTable();
    const FindChipFn findChip = [&table](uint16_t a, uint16_t b) -> std::unique_ptr<drvtable::DriverBody> {
        const drvtable::ChipEntry* e = table.FindEntryById(a, b);
        return e ? table.LoadBody(e->name) : nullptr;
    };
    if (file.empty() || ReadRecordFile(file, findChip, lcdBody, lcd, nullptr) || !lcdBody) return 0;
    // Mode 0 (after a firmware update) keeps what the writer held: its device image and RC data
    // as a record, its lock map and file information to go back with the LCD chip's blocks.
    std::vector<uint8_t> writerLockMap(150, 0), writerInfo(150, 0);
    if (mode == 0) {
        s_.savedWriterInfo = {};
        if (s_.ReadWriterFileInfo() == 0) s_.savedWriterInfo = {s_.writerFileInfo, s_.writerFileInfo16};
        s_.block->partialLockMap = {writerLockMap.data(), int32_t(writerLockMap.size())};
        s_.block->fileInformation = {writerInfo.data(), int32_t(writerInfo.size())};
        s_.link.Run(seq::Upload(seq::Data::LockMap));
        s_.link.Run(seq::Upload(seq::Data::FileInformation));
    }
    processReplaced = true;
    // The LCD program runs on the LCD chip the writer is told of: a block it did not take ends
    // the transfer.
    if (!s_.PrepareSlaveImage(*lcdBody, lcd.area(Area::Option), lcd.areaSize(Area::Option), 0)) return 0;
    const uint32_t version = chosen.version;

    std::vector<uint8_t> header(34, 0);
    header[0] = 0x22;
    header[2] = uint8_t(version);
    header[3] = uint8_t(version >> 8);
    header[4] = uint8_t(version >> 16);
    CompleteSum(header);
    {
        GeneralBuffer out(*s_.block, header);
        if (s_.link.Run(seq::Download(seq::Data::Lcd, 0, 1))) return 0;
    }
    const uint32_t codeBytes = std::min<uint32_t>(2 * lcdBody->romWords, lcd.areaSize(Area::Program));
    std::vector<uint8_t> code(lcd.area(Area::Program), lcd.area(Area::Program) + codeBytes);
    {
        GeneralBuffer out(*s_.block, code);
        if (s_.link.Run(seq::Download(seq::Data::Lcd, 0, 2))) return 0;
    }
    uint8_t* option = lcd.area(Area::Option);
    if (!s_.engineeringMode && option && lcd.areaSize(Area::Option) > 16) option[16] |= 0x03;
    if (s_.securityMode) {
        std::vector<uint8_t> sec(64, 0xFF);
        sec[2] = uint8_t(version);
        sec[3] = uint8_t(version >> 8);
        uint16_t sum = 0xFFFF;
        if (mode == 1) {
            ImageView view;
            view.program = {lcd.area(Area::Program), lcd.areaSize(Area::Program)};
            view.option = {lcd.area(Area::Option), lcd.areaSize(Area::Option)};
            view.data = {lcd.area(Area::Data), lcd.areaSize(Area::Data)};
            sum = Checksum(view, ChecksumRules::Of(lcdBody.get()), kScopeAll);
        } else if (mode == 2) {
            sum = 0xFF00;
        }
        sec[4] = uint8_t(sum);
        sec[5] = uint8_t(sum >> 8);
        sec[6] = 0;
        for (int i = 0; i < 4; ++i) sec[size_t(8 + i)] = uint8_t(uint32_t(value) >> (8 * i));
        std::fill(sec.begin() + 16, sec.begin() + 20, 0);
        // The file code and the password that Set Writer handed over (zeros before it has).
        for (int i = 0; i < 4; ++i) sec[size_t(24 + i)] = uint8_t(s_.serial4 >> (8 * i));
        std::copy(s_.serial6.begin(), s_.serial6.end(), sec.begin() + 28);
        GeneralBuffer out(*s_.block, sec);
        if (s_.link.Run(seq::Download(seq::Data::Lcd, 0, 4))) return 0;
    }
    const uint32_t optionBytes = std::min<uint32_t>(2 * lcdBody->optionWords, lcd.areaSize(Area::Option));
    std::vector<uint8_t> options(option, option + optionBytes);
    GeneralBuffer out(*s_.block, options);
    return s_.link.Run(seq::Download(seq::Data::Lcd, 0, 3)) == 0 ? 1 : 0;
}

}  // namespace burnstation
