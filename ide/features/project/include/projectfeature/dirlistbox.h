// The folder list of the Directories page and the picture bar of its list boxes (New, Delete,
// Move Up, Move Down), which the Document page uses too.
#pragma once

#include <QString>

#include "controls/listboxex.h"

namespace shellapp {

// The folder list of the Directories page: its in-place "..." chooses a folder.
class CDirListBox : public controls::CListBoxEx {
public:
    using CListBoxEx::CListBoxEx;

protected:
    void OnBrowseButton(int index) override;
};

// Its button bar, whose tooltips follow the user-interface language.
class CDirListBoxBuddy : public controls::CListBoxExBuddy {
public:
    using CListBoxExBuddy::CListBoxExBuddy;
    QString GetTooltipText(int index) const override;
};

} // namespace shellapp
