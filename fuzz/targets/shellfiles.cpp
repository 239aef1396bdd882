// The IDE shell's own files: the XML settings store, the tool chain's chip attribute file and
// the emulator board's configuration image (stored scrambled, read as Intel HEX). The first byte
// picks the file; the rest is its bytes.
#include "shelllib/chipattrs.h"
#include "shelllib/configimage.h"
#include "shelllib/myxml.h"
#include "support.h"

namespace {

// Asks the root what the settings readers ask.
void Ask(shell::_XMLNODE* node) {
    if (!node) return;
    shell::CmyXml::GetNodeName(node);
    shell::CmyXml::GetNodeAttr(node, "Value");
    shell::CmyXml::GetNodeAttrInt(node, "Count", -1);
    shell::CmyXml::FindNodePath(node, "a/b\\c");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    if (size == 0) return 0;
    std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        shell::CmyXml xml;
        if (xml.Load(fuzz::WriteScratch("settings.xml", bytes))) Ask(xml.Root());
        break;
    }
    case 1: {
        shell::ToolChainChipAttributes attrs;
        attrs.LoadFile(fuzz::WriteScratch("QXIDE.xml", bytes));
        break;
    }
    default: {
        std::string stored = fuzz::WriteScratch("board.bin", bytes);
        std::string plain = fuzz::ScratchDir() + "/board.hex";
        std::vector<uint8_t> image;
        if (shell::DescrambleFileCopy(stored, plain) == 1) shell::LoadIntelHexToBuffer(plain, image);
        // The plain form (".MCS") is read as it stands.
        shell::LoadIntelHexToBuffer(stored, image);
        break;
    }
    }
    return 0;
}
