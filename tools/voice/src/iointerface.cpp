#include "voice/iointerface.h"

#include <cstddef>
#include <cstdint>

#include "platform/module.h"
#include "platform/text.h"

namespace voice {

namespace {
// The state block burnseq takes as its own record; zeroed bytes are its empty state.
constexpr size_t kBlockBytes = 4096;
} // namespace

struct CIOInterface::Impl {
    plat::Module iceport, burnseq;
    alignas(std::max_align_t) unsigned char block[kBlockBytes] = {};
    void* (*setExecMode)(const char*) = nullptr;
    std::string previousMode;
    bool bound = false;
    void Free() {
        // The mode is shared with the IDE: the one it had goes back when the binding ends.
        if (setExecMode && !previousMode.empty() && !plat::IEquals(previousMode, "EMULATION"))
            setExecMode(previousMode.c_str());
        previousMode.clear();
        setExecMode = nullptr;
        burnseq.Unload();
        iceport.Unload();
        bound = false;
    }
};

CIOInterface::CIOInterface() : m_impl(std::make_unique<Impl>()) {}

CIOInterface::~CIOInterface() { m_impl->Free(); }

bool CIOInterface::Bound() const { return m_impl->bound; }

bool CIOInterface::Bind(const std::string& toolDir) {
    Impl& m = *m_impl;
    m.Free();
    plat::LoadOptions options;
    options.ownDir = toolDir;
    // iceport keeps the devices it attached for the whole process.
    options.keepMapped = true;
    if (!plat::FindModule("ICEPORT.DLL", options) || !m.iceport.Load("ICEPORT.DLL", options)) return false;
    bool all = true;
    for (const char* name : {"Write_serial_data", "Read_serial_data", "Read_data_space_resource",
                             "Write_data_space_resource", "BEGIN_CONFIG", "END_CONFIG", "xconnect"})
        all = all && m.iceport.Symbol<void (*)()>(name) != nullptr;
    auto setExecMode = m.iceport.Symbol<void* (*)(const char*)>("SetExecMode");
    auto getExecMode = m.iceport.Symbol<char* (*)()>("GetExecMode");
    if (!all || !setExecMode) {
        m.Free();
        return false;
    }
    const char* before = getExecMode ? getExecMode() : nullptr;
    m.previousMode = before ? before : "";
    m.setExecMode = setExecMode;
    if (!setExecMode("EMULATION")) {
        m.Free();
        return false;
    }
    if (!plat::FindModule("burnseq.DLL", options) || !m.burnseq.Load("burnseq.DLL", options)) {
        m.Free();
        return false;
    }
    auto init = m.burnseq.Symbol<int (*)(void*)>("InitModule");
    auto blockSize = m.burnseq.Symbol<int (*)()>("StateBlockSize");
    const bool seq = init && blockSize && m.burnseq.Symbol<void (*)()>("SetMsgWnd") &&
                     m.burnseq.Symbol<void (*)()>("FunOperate");
    // The module takes the block as its own record: it must hold the one it was built with.
    if (!seq || blockSize() <= 0 || size_t(blockSize()) > kBlockBytes) {
        m.Free();
        return false;
    }
    init(m.block);
    m.bound = true;
    return true;
}

} // namespace voice
