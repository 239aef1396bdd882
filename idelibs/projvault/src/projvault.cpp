// projvault: the exports over the backup and restore of vault.cpp, with the dialogs over the
// IDE's window.
#include "projvault/projvault.h"

#include <QApplication>

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs.h"
#include "platform/export.h"
#include "platform/msgbox.h"
#include "vault.h"

namespace {

// Cuts a block of NUL-separated names into strings. Empty pieces are dropped, so doubled or
// trailing NULs add nothing, and the last name needs no terminator: "a", NUL, "bc" with size 4
// gives "a" from 0 to 1, then "bc" from 2 to the end.
std::vector<std::string> SplitList(const char* list, int size) {
    std::vector<std::string> out;
    // The size is tested before the cast to size_t, which would turn a negative one into a huge
    // length.
    if (!list || size <= 0) return out;
    std::string_view all(list, static_cast<size_t>(size));
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\0', at);
        if (end == std::string_view::npos) end = all.size();
        if (end > at) out.emplace_back(all.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

class DialogUi : public projvault::VaultUi {
public:
    bool AskDescription(const std::string& archiveName, std::string* description) override {
        projvault::CBackupDlg dialog(archiveName, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        *description = dialog.Description();
        return true;
    }
    bool ChooseBackup(projvault::CBackupFileListCol& list, const std::string& backupFolder,
                      std::string* archiveName) override {
        projvault::CRestoreDlg dialog(*this, list, backupFolder, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        *archiveName = dialog.Chosen();
        return true;
    }
    void Message(const std::string& text) override { plat::MessageBox(text, "projvault", plat::MB_OK); }
};

// Every result block handed out stays valid until the library is unloaded.
std::deque<std::string>& Blocks() {
    // A deque leaves its elements where they are on push_back, so pointers given out earlier still
    // hold; a vector could move short strings along with their characters.
    static std::deque<std::string> blocks;
    return blocks;
}

} // namespace

BL_EXPORT int BackupQProject(const char* folder, const char* name, const char* list, int listSize, int mode,
                             char* outPath) {
    if (!folder || !name) return projvault::kBackupFailed;
    DialogUi ui;
    std::string path;
    int r = projvault::Backup(ui, folder, name, SplitList(list, listSize), mode == projvault::kLastBackup, &path);
    // Backup fills the path before it asks the user, so a cancelled backup also reports the name
    // it would have had. The buffer must hold kPathBufferSize bytes.
    if (outPath) {
        // A path that does not fit the caller's buffer is not handed out cut short.
        std::snprintf(outPath, projvault::kPathBufferSize, "%s",
                      path.size() < static_cast<size_t>(projvault::kPathBufferSize) ? path.c_str() : "");
    }
    return r;
}

BL_EXPORT int RestoreQProject(const char* folder, const char* name, const char* backupPath, const char** outList,
                              int* outSize) {
    // Both outputs are cleared first, so a refused or cancelled restore leaves null and 0.
    if (outList) *outList = nullptr;
    if (outSize) *outSize = 0;
    if (!folder || !name) return projvault::kRestoreFailed;
    DialogUi ui;
    std::vector<std::string> files;
    int r = projvault::Restore(ui, folder, name, backupPath ? backupPath : "", &files);
    if (r != projvault::kRestoreDone) return r;
    std::string block;
    // Each path keeps its own NUL, which the size handed out counts.
    for (const std::string& f : files) block += f + '\0';
    Blocks().push_back(std::move(block));
    if (outList) *outList = Blocks().back().data();
    if (outSize) *outSize = static_cast<int>(Blocks().back().size());
    return r;
}

BL_EXPORT int CleanRestoreTempFiles() {
    projvault::CleanRestore();
    return 1;
}

// The pointer leads into the shared restore state: the next restore or clean-up changes that
// string, so a caller that needs it longer copies it.
BL_EXPORT const char* GetRestoreRoot() { return projvault::RestoreRoot().c_str(); }
