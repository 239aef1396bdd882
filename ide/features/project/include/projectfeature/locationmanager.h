// The program location manager: the ROM start and end of every C, object and assembler source and
// every library of a project, filtered by file type and set or cleared for several at once, and
// the ROM address dialog it sets them with. Both work on copies; the project changes only on OK.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "core/commandregistry.h"
#include "core/services.h"
#include "project/project.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace shellapp {

// 1 assembler (.ASM, .AS), 2 C, 3 object; 0 for every other file, which is never listed.
int LocationKind(const std::string& path);

struct LocationRow {
    std::string path;  // the file found; its name is shown
    int32_t* start;
    int32_t* end;
};

// The rows of a filter (0 all, 1 .C, 2 .OBJ, 3 .ASM, 4 .LIB): C sources, object files, assembler
// sources, then the libraries found along QXLIB or in the project folder and the system libraries
// found along QXLIB; sorted by file name.
std::vector<LocationRow> BuildLocationRows(int filter, project::SourceList& sources, project::LibList& libs,
                                           project::LibList& systemLibs, const std::string& projectFolder);

// The ROM address dialog: a file (or "Multiple Document Settings") with a start and an end, -1
// for none, checked against the size of program memory before OK.
class RomAddressDialog : public QDialog {
public:
    RomAddressDialog(const std::string& file, int32_t start, int32_t end, uint32_t romLimit, QWidget* parent);
    int32_t Start() const { return start_; }
    int32_t End() const { return end_; }
    void accept() override;

private:
    int32_t start_, end_;
    uint32_t limit_;
    QLineEdit *startEdit_, *endEdit_;
};

class ProgramLocationManager : public QDialog {
public:
    ProgramLocationManager(const project::CQXIdeProject& project, uint32_t romLimit, QWidget* parent);
    // Stores the address pairs that changed; true when any did.
    bool StoreInto(project::CQXIdeProject& project) const;

private:
    void Refill();
    void SortBy(int column);
    void ShowRow(int row);
    void SetAddresses();
    void ResetAll();

    project::SourceList sources_;
    project::LibList libs_, systemLibs_;
    std::string folder_;
    uint32_t romLimit_;
    std::vector<LocationRow> rows_;
    QComboBox* type_;
    QTreeWidget* list_;
};

// The Tools menu's command for the current project.
void RunProgramLocationManager(const idecore::FrameServices& services);
// Tools > Program Location Manager; services may be null (the rule alone).
void RegisterLocationManager(idecore::CommandRegistry& registry, const idecore::FrameServices* services);

} // namespace shellapp
