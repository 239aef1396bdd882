/*
 * Lets a folder list's edit field be filled through a folder picker and names the four buttons
 * above it.
 */
#include "projectfeature/dirlistbox.h"

#include <QFileDialog>
#include <QLineEdit>

#include <cstdint>
#include <utility>

#include "platform/fs.h"
#include "shellapp/language.h"

namespace shellapp {

void CDirListBox::OnBrowseButton(int) {
    QString start = Model().Count() ? Text(0) : QString();
    if (start.isEmpty()) start = QString::fromStdString(plat::SelfExeDir());
    QString dir = QFileDialog::getExistingDirectory(this, "Directories", start);
    // The edit field may have closed while the picker was open, so a folder is entered only if it
    // still shows.
    if (dir.isEmpty() || !InPlaceEdit()->isVisible()) return;
    InPlaceEdit()->setText(dir);
    InPlaceEdit()->setFocus();
}

QString CDirListBoxBuddy::GetTooltipText(int index) const {
    // Ordered by button position, which the ids don't follow.
    static constexpr std::pair<uint32_t, const char*> kTips[] = {
        {8643, "New"}, {8644, "Delete"}, {8646, "Move Up"}, {8645, "Move Down"}};
    if (index < 0 || index > 3) return {};
    const auto& [id, english] = kTips[index];
    return QString::fromStdString(LanguageModuleString(id).value_or(english));
}

} // namespace shellapp
