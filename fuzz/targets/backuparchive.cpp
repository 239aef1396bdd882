// A project backup archive as the restore unpacks it (entries kept inside their folder), and the
// clean-up after it.
#include "support.h"
#include "vault.h"

namespace {

struct QuietUi : projvault::VaultUi {
    bool AskDescription(const std::string&, std::string*) override { return false; }
    bool ChooseBackup(projvault::CBackupFileListCol&, const std::string&, std::string*) override { return false; }
    void Message(const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    std::string archive = fuzz::WriteScratch("demo_20261227_000.ZIP", fuzz::Bytes(data, size));
    QuietUi ui;
    std::vector<std::string> files;
    projvault::Restore(ui, fuzz::ScratchDir(), "demo", archive, &files);
    projvault::CleanRestore();
    return 0;
}
