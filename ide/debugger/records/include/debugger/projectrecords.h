// The debugger's records that a project keeps and stores with its own fields: the breakpoint list,
// the trace settings and the watch lists, and in the older binary layout also the single watch
// list and the simulation options. The project files interleave them with the project's fields,
// so the project reads and writes each part at its place through this interface and never sees
// the records themselves; the debugger implements it and installs the maker of its records.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "platform/archive.h"
#include "store/archiveio.h"

namespace debugger {

class ProjectRecords {
public:
    enum class Part {
        Breaks,      // the breakpoint list
        Traces,      // the trace settings
        Watches,     // the watch lists by pane
        OldWatches,  // the older layout's one watch list, its texts marked by a leading '.'
        SimOptions,  // the older layout's simulation options: kept as read, written as defaults
    };

    virtual ~ProjectRecords() = default;

    // A new project's records.
    virtual void Reset() = 0;
    // What reading a project file starts from: no breaks, watches or traces; the rest is kept.
    virtual void Clear() = 0;
    virtual void CopyFrom(const ProjectRecords& other) = 0;

    virtual void Write(Part part, plat::ArchiveWriter& ar) const = 0;
    // Raises store::ArchiveError.
    virtual void Read(Part part, store::ArchiveIn& ar) = 0;
    // The reader of the older layout, once it knows the project's chip: the simulation options
    // take that chip's default port table.
    virtual void LoadTimerPorts(const std::string& chip) = 0;
    // Direction 0 writes the part under the project element, 1 reads it. Paths are stored
    // relative to the folder of `workspaceFile`.
    virtual bool ExchangeXml(Part part, pugi::xml_node project, int direction, const std::string& workspaceFile) = 0;
};

using ProjectRecordsMaker = std::unique_ptr<ProjectRecords> (*)();

inline ProjectRecordsMaker& ProjectRecordsMakerSlot() {
    static ProjectRecordsMaker maker = nullptr;
    return maker;
}

// The records of a new project, from the maker the debugger installed.
inline std::unique_ptr<ProjectRecords> NewProjectRecords() {
    ProjectRecordsMaker maker = ProjectRecordsMakerSlot();
    if (!maker) throw std::logic_error("no debugger records are installed for projects");
    return maker();
}

} // namespace debugger
