// The Build menu: Assembler/Compiler, Build, Rebuild All and Clear, the checks before a build and
// the summary line; and its helpers that stand apart from the window: the summary counted over the
// output pane's lines, the two option-file fields a build checks (the chip-file version the
// options were made for and the chip name), and the build folder's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/commandregistry.h"
#include "buildfeature/outputwriter.h"
#include "core/services.h"

namespace build {
class BuildHost;
class CBuilder;
}

namespace shellapp {

class OutputPane;

// The commands of the Build menu. The builders write and run the tool commands; these check the
// project first, save what must be saved, reset the panes, make and delete the builder and write
// the summary line counted over the Output pane.
class BuildCommands {
public:
    // The services may be null where only the rules are registered; the host is the builders' way
    // to the window and to what the command line asked for.
    BuildCommands(const idecore::FrameServices* services, build::BuildHost& host);
    ~BuildCommands();
    BuildCommands(const BuildCommands&) = delete;
    BuildCommands& operator=(const BuildCommands&) = delete;

    void OnBuildCompile();
    void OnBuildBuild();
    void OnBuildRebuildAll();
    void OnBuildClear();
    // The builder's intermediate files left as they are; the builder gone.
    void DeleteBuilder();

    const idecore::FrameServices& Services() const { return *services_; }
    // The builders' host, for the frame's other programs that run the build tools' modules.
    build::BuildHost& Host() const { return host_; }
    // The Output pane, made with the window (null before), and its writers, the output service
    // of every feature.
    OutputPane* Output() const { return writer_.Pane(); }
    void AttachOutput(OutputPane* pane) { writer_.AttachPane(pane); }
    OutputWriter& Writer() { return writer_; }

    // The debugger hears of every build: first, that the target's connection is to be looked at;
    // its start, and its end with the result.
    std::function<void()> refreshConnection;
    std::function<void()> onBuildStarting;
    std::function<void(bool succeeded)> onBuildFinished;
    // A source translated on its own: the debugger's program and disassembly panes are emptied
    // and its breakpoints set on the target again.
    std::function<void()> onFileCompiled;
    // Before a build that saves the sources: the open data editor saved too.
    std::function<void()> saveDataEditor;
    // Before a build: the LCD simulator lets go of the target while the program is built and
    // downloaded again.
    std::function<void()> releaseTarget;

private:
    void BuildProject(bool rebuild);
    void FinishCompile(const std::string& fileName);
    void FinishBuild();
    bool CreateBuilder();
    bool CheckV3CompilerSupport();
    // The other vendor's compiler chosen but not installed: the user may choose another in the
    // project settings; false when it is still chosen (told in the output pane, after "Error:" for
    // a build).
    bool CheckTridentCompiler(bool build);
    // The EEPROM data file after a chip-file change: resized to the chip's EEPROM (the user
    // agreeing) or deleted.
    void CheckEepromDataFile();
    std::string BuildSummary(const std::string& name) const;
    // The current project's chip record loaded afresh (null, said in the output pane, when it
    // cannot be).
    bool LoadBuildChip();
    project::CQXIdeProject* CurrentProject() const;
    QWidget* Window() const;

    const idecore::FrameServices* services_;
    build::BuildHost& host_;
    std::unique_ptr<build::CBuilder> builder_;
    chipinfo::CChipInfo* chip_ = nullptr;
    OutputWriter writer_;
};

// The Build menu, the Build toolbar and the Output pane; commands may be null (the rules alone).
void RegisterBuildFeature(idecore::CommandRegistry& registry, BuildCommands* commands);

// "'<name>' - Total <e> error(s), <w> warning(s)", counted over the lines.
std::string FormatBuildSummary(const std::string& name, const std::vector<std::string>& lines);
void CountBuildMessages(const std::vector<std::string>& lines, int* errors, int* warnings);

// The chip-file version the option file was made for (major * 256 + minor); 0 when absent.
uint16_t ReadOptionFileVersion(const std::string& path);
// The chip name of the option file, upper case; false when it has none or cannot be read.
bool ReadOptionFileChipName(const std::string& path, std::string* name);
// Whether the option file's bytes are whole: the header first, then records whose bytes sum to
// 0, up to the end record. A file cut short or with a byte changed is not.
bool OptionFileIntact(std::string_view bytes);

} // namespace shellapp
