/*
 * Reads a small checksum block from a locked chip through the writer and decodes it into texts to
 * show. Read picks one of two ways to get the block, depending on writer type and firmware, then
 * passes it to DecodeLockedChecksum with the layout set for the chip. The decoder works on plain
 * bytes and needs no device, and LockedLayoutExtent tells how many bytes a layout reaches.
 */
#include "burnstation/lockedsum.h"

#include "burnstation/app.h"
#include "platform/strings.h"

namespace burnstation {

LockedSumResult DecodeLockedChecksum(LockedLayout layout, const std::vector<uint8_t>& block, int expectedFormat,
                                     bool cell16, uint32_t deviceCode) {
    // Bytes behind the end of the block read as 0, so a short block gives zero fields and no
    // access outside the vector.
    auto b = [&](size_t at) -> uint32_t { return at < block.size() ? block[at] : 0; };
    auto w = [&](size_t at) -> uint32_t { return b(at) | b(at + 1) << 8; };
    // Takes the low six bits of the word's upper byte; layout E packs its values in such six-bit
    // pieces.
    auto g = [&](size_t at) { return (w(at) >> 8) & 0x3F; };
    uint32_t format = 0, checksum = 0, verify = 0, id = 0;
    bool hasVerify = true, hasId = true;
    switch (layout) {
    case LockedLayout::A:
        format = b(6) & 3;
        // The value bytes lie at every other address, low byte first: 0x34 at 2 and 0x12 at 4 give
        // 0x1234.
        checksum = b(2) + 256 * b(4);
        hasVerify = hasId = false;
        break;
    case LockedLayout::B:
        checksum = b(0x36) + 256 * b(0x38);
        hasVerify = hasId = false;
        break;
    case LockedLayout::C:
        format = (b(0x10) >> 2) & 3;
        checksum = b(0x18) + 256 * b(0x1A);
        verify = b(0x1C) + 256 * b(0x1E);
        id = b(0x12) << 16 | b(0x14) << 8 | b(0x16);
        break;
    case LockedLayout::D: {
        format = (w(0x70) >> 2) & 3;
        const uint32_t high = w(0x78);
        uint32_t idWord = w(0x76);
        if (cell16) {
            checksum = w(0x72);
            verify = w(0x74);
        } else {
            // Without 16-bit cells a word carries 14 bits, and the two missing top bits come from
            // the word at 0x78: bits 8-9 for the checksum, 10-11 for the verify code, 12-13 for
            // the id. A low part of 0x1234 with top bits 2 gives 0x9234.
            checksum = (w(0x72) & 0x3FFF) | ((high >> 8) & 3) << 14;
            verify = (w(0x74) & 0x3FFF) | ((high >> 10) & 3) << 14;
            idWord = (idWord & 0x3FFF) | ((high >> 12) & 3) << 14;
        }
        // The id is put together in reading order: low byte of the id word, its high byte, then
        // the low byte of the word at 0x78.
        id = (idWord & 0xFF) << 16 | (idWord >> 8) << 8 | (high & 0xFF);
        hasId = ((w(0x70) >> 4) & 3) != 2;
        break;
    }
    case LockedLayout::E:
        format = (w(0x28) >> 10) & 3;
        // The checksum is joined from 2, 6, 6 and 2 bits and the verify code from 4, 6 and 6,
        // which makes 16 each. The id takes four six-bit pieces, 24 bits.
        checksum = ((w(0x28) >> 8) & 3) << 14 | g(0x2A) << 8 | g(0x2C) << 2 | ((w(0x2E) >> 12) & 3);
        verify = ((w(0x2E) >> 8) & 0xF) << 12 | g(0x30) << 6 | g(0x32);
        id = g(0x34) << 18 | g(0x36) << 12 | g(0x38) << 6 | g(0x3A);
        break;
    }
    LockedSumResult r;
    // Format 0 passes whatever is expected. Layout B has no format field and leaves it at 0, so
    // this test cannot reject it.
    if (format != 0 && int(format) != expectedFormat) {
        r.result = "Checksum format error!";
        return r;
    }
    // Both values at FFFF count as nothing stored. Layouts without a verify code skip this test,
    // so there FFFF is shown as a checksum.
    if (hasVerify && checksum == 0xFFFF && verify == 0xFFFF) {
        r.result = "No checksum!";
        return r;
    }
    r.checksum = plat::StrPrintf("%04XH", unsigned(checksum & 0xFFFF));
    const uint32_t device = deviceCode & 0xFFF;
    r.verifyCode = !hasVerify || device == 0x320 || device == 0x418 ? "N/A" : plat::StrPrintf("%04XH", unsigned(verify & 0xFFFF));
    if (!hasId) {
        r.idCode = "N/A";
    } else if (id != 0) {
        // The bytes are compared as signed, so 0x80 and above are negative and do not count as
        // text. 0x414243 gives the id "ABC", while 0x010203 has no byte high enough and gives "FW:
        // 123".
        const signed char c[3] = {static_cast<signed char>(id >> 16), static_cast<signed char>(id >> 8),
                                  static_cast<signed char>(id)};
        if (c[0] >= 0x30 || c[1] >= 0x30 || c[2] >= 0x1E)
            r.idCode = std::string(reinterpret_cast<const char*>(c), 3);
        else
            r.firmware = plat::StrPrintf("FW: %X%X%X", unsigned(int(c[0]) & 0xFFFFFFFFu), unsigned(int(c[1]) & 0xFFFFFFFFu),
                                         unsigned(int(c[2]) & 0xFFFFFFFFu));
    }
    return r;
}

// One more than the highest byte the decoder reads for the layout. Layout D reads the word at
// 0x78, so its last byte is 0x79 and the extent 0x7A. Changing an offset above means changing it
// here too.
size_t LockedLayoutExtent(LockedLayout layout) {
    switch (layout) {
    case LockedLayout::A: return 7;
    case LockedLayout::B: return 0x39;
    case LockedLayout::C: return 0x1F;
    case LockedLayout::D: return 0x7A;
    case LockedLayout::E: return 0x3C;
    }
    return 0;
}

CLockedChecksumDlg::CLockedChecksumDlg(CProgrammerApp& app, programming::ProgrammerStateBlock& block,
                                       RunFn run)
    : app_(app), block_(block), run_(std::move(run)) {}

// False means that the writer type was refused. True does not promise a result: the outcome is in
// shown, readFailed and readBlock, which are reset at the start.
bool CLockedChecksumDlg::Read() {
    shown = {};
    readFailed = false;
    readBlock.clear();
    if (writerType == 0 || writerType == 1) {
        app_.ShowMessageById(202, "Error", true);
        return false;
    }
    busy = true;
    readAttempted = true;
    std::vector<uint8_t> read;
    auto fail = [&] {
        readFailed = true;
        shown.result = app_.TranslateText("Read error!");
    };
    if (writerType == 5 || (firmwareVersion & 0xFFF) >= 0x10E) {
        // The checksum data comes into the download image's place for the one transfer.
        std::vector<uint8_t> area(BlockSize(), 0);
        // The block's program data is pointed at the local area for one transfer and put back at
        // once. The context pointer is cleared as well, since area does not outlive this branch.
        const programming::DataArea kept = block_.programData;
        block_.programData = {area.data(), int32_t(area.size())};
        if (context) context->uploadArea = area.data(), context->uploadAreaSize = int32_t(area.size());
        const int r = run_ ? run_(burnseq::Upload(burnseq::Data::Checksum)) : 0xFFFF;
        block_.programData = kept;
        if (context) context->uploadArea = nullptr, context->uploadAreaSize = 0;
        if (r == 0) read = std::move(area);
    } else {
        const int b = writerType == 0 ? 1 : 0;
        if (readSettings) *readSettings = uint8_t(*readSettings & ~0x10);
        int32_t offset = -1;
        // The steps depend on each other, so ok stops the chain at the first failure. run_ is
        // tested once here, because the later calls are not reached without it.
        bool ok = run_ && run_(burnseq::Download(burnseq::Data::DriverAndFile, b)) == 0;
        // Asked for after the download step. Without the callback the offset is -1, nothing is
        // copied and no decoding takes place.
        if (ok) offset = layoutUpload ? layoutUpload() : -1;
        ok = ok && run_(burnseq::Whole(burnseq::Op::Read)) == 0;
        ok = ok && run_(burnseq::Upload(burnseq::Data::ProgramAndFlash, b)) == 0;
        if (!ok) fail();
        else {
            if (takeReservedHead) takeReservedHead();
            const programming::DataArea up = context && context->uploadArea
                                                 ? programming::DataArea{context->uploadArea, context->uploadAreaSize}
                                                 : block_.programData;
            if (offset >= 0 && up.present() && size_t(offset) < size_t(up.size)) {
                read.assign(BlockSize(), 0);
                // Copies no more than the upload holds behind offset and leaves the rest zero. For
                // a 60-byte block, offset 80 in a 100-byte upload gives 20 bytes and 40 zeros.
                std::copy_n(up.data + offset, std::min(read.size(), size_t(up.size) - size_t(offset)), read.begin());
            }
        }
    }
    if (!read.empty()) {
        shown = DecodeLockedChecksum(layout, read, expectedFormat, cell16, deviceCode);
        if (!shown.result.empty()) shown.result = app_.TranslateText(shown.result);
        // Moved after decoding, which still needs the bytes.
        readBlock = std::move(read);
    }
    busy = false;
    return true;
}

}  // namespace burnstation
