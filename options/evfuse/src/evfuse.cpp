// evfuse, the EV option converter: writes the option file of a chip's emulator from the options
// stored in the chip's program file. One conversion at a time; every failure is told in a box.
#include <string>

#include "evfuse/evfuse.h"
#include "evfuse/setfreq.h"
#include "optmodel/model.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/msgbox.h"

namespace {

std::string OwnDir() { return plat::ModuleDirOf(reinterpret_cast<const void*>(&plat::ModuleDirOf)); }

void Say(const std::string& text) { plat::MessageBox(text, "evfuse", plat::MB_OK | plat::MB_ICONEXCLAMATION); }

bool Write(const std::string& path, const std::string& bytes) {
    if (plat::WriteFileAtomic(path, bytes)) return true;
    Say("Could not write to opt file\n");
    return false;
}

} // namespace

BL_EXPORT int Evfuse(const char* codPath, const char* optPath) {
    if (!codPath || !*codPath || !optPath || !*optPath) return 0;
    std::optional<std::string> bytes = plat::FileExists(codPath) ? plat::ReadFileBytes(codPath) : std::nullopt;
    if (!bytes) {
        Say(evfuse::CodErrorText(evfuse::CodError::Open));
        return 0;
    }
    evfuse::CodOptions cod;
    if (evfuse::CodError e = evfuse::ReadCod(*bytes, &cod); e != evfuse::CodError::None) {
        Say(evfuse::CodErrorText(e));
        return 0;
    }
    if (!cod.registers.empty()) return Write(optPath, evfuse::BuildEvOptionFile(cod, nullptr)) ? 1 : 0;

    optmodel::Policy policy;
    policy.conditionMarkers = false;
    policy.editorSections = false;
    policy.sysFreqFromFile = false;
    policy.ldoVoltage = false;
    policy.numberByPosition = true;
    optmodel::Model m(policy);
    const bool loaded = m.LoadChipConfig(cod.chip, OwnDir());
    // A chip file the reader stumbled over (each line told already) describes the options only in
    // part: no option file is made from it.
    if (!loaded || m.faults > 0) {
        const char* text = loaded                                     ? "CFG format error"
                           : m.lastError == optmodel::kErrDecodeCfg ? "Corrupt CFG file"
                                                                    : "Open CFG file error";
        plat::MessageBox(std::string(text) + "\n", "evfuse", plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION);
        return 0;
    }
    // What could not be carried is told; the file is written with the rest all the same.
    for (const std::string& message : evfuse::MapToEvCode(cod, m)) Say(message);
    if (evfuse::AskExternalClock()) evfuse::SetExternalClock(m);
    return Write(optPath, evfuse::BuildEvOptionFile(cod, &m)) ? 1 : 0;
}
