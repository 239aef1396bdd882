// What the project model asks of the IDE around it: the tool folder and brand, the main window's
// tool paths and bookmarks, the window states, the class view, the debug target, the editor's
// settings and the unbonded-pin services. A workspace hands its host to its projects; the shell
// gives the frame's workspace its own host, and headless use (tests, command-line builds) gets
// the defaults, which answer as an IDE with no window open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace project {

class CWorkSpace;
class CQXIdeProject;
class WindowHost;

// The unbonded-pin wizard's answer.
struct UnbondedWizardResult {
    std::string package;
    int32_t codeType = 1;
};

class ProjectHost {
public:
    virtual ~ProjectHost() = default;

    // The folder of the suite's programs (a default project lives in it); its parent holds
    // "INCLUDE", "INCLUDE_V3" and "LIB".
    virtual std::string ToolsFolder();
    // The installation folder: the tool folder cut at its last separator.
    std::string InstallFolder();
    // No customisation module: the binary project is written beside the XML file.
    virtual bool OwnBrand() { return true; }
    // "pjtx" unless the customisation module names another.
    virtual std::string ProjectFileExtension() { return "pjtx"; }
    // The main window puts the tool chain's include and library paths into the environment.
    virtual void ApplyProjectPaths(int32_t /*vendor*/) {}
    // Whether the tool chain's compiler is installed; the other vendor's (1) is not configured
    // unless the IDE says so.
    virtual bool IsCompilerInstalled(int32_t vendor, uint32_t /*compilerId*/) { return vendor != 1; }
    // The IDE's bookmarks inside a project element (direction 0 write, 1 read).
    virtual bool ExchangeBookmarks(pugi::xml_node /*projectElement*/, int /*direction*/) { return true; }
    // The main window and its document windows; none without a display.
    virtual WindowHost* Windows() { return nullptr; }
    // After a workspace was opened: restart the source-intelligence engine and empty its
    // client's file map (not while a command-line request runs).
    virtual void RestartSourceIntelligence() {}

    // The class view: enabled and not parsing right now; whether a parsed file includes a path.
    virtual bool ClassViewAnswers() { return false; }
    virtual bool ClassViewIncludes(std::string_view /*path*/) { return false; }

    // The debug target: a connected USB ICE; otherwise the target's kind (5: on-chip debug).
    virtual bool UsbIceConnected() { return false; }
    virtual int32_t DebugTargetKind() { return 0; }

    // The editor's settings that the older project form records.
    virtual int32_t EditorSaveBeforeRunning() { return 1; }
    virtual int32_t EditorTabSize() { return 4; }
    virtual int32_t EditorFontSize() { return 10; }
    virtual std::string EditorFontFace() { return "Monospace"; }

    // The main window opens the program location manager.
    virtual void OpenProgramLocationManager() {}

    // The unbonded-pin services of the build driver.
    // 1 when the file of that kind (1 "unbonded_init.h", 3 "unbonded_init.inc") is as generated;
    // *found cleared when it does not exist.
    virtual int ScanUnbondedInitFiles(int /*kind*/, const std::string& /*folder*/, bool* found) {
        *found = false;
        return 0;
    }
    // Loads the chip's unbonded-pin description; its version in *version.
    virtual bool LoadUnbondedPinInfo(const std::string& /*chip*/, int32_t* /*version*/) { return false; }
    virtual bool HasUnbondedPins(const std::string& /*package*/) { return false; }
    virtual void GenerateUnbondedInitFiles(int /*kind*/, const std::string& /*folder*/,
                                           const std::string& /*package*/, uint16_t /*romWord*/,
                                           int32_t /*vendor*/, const std::string& /*chip*/) {}
    // Runs the wizard for the chip and folder; false when cancelled.
    virtual bool RunUnbondedPinWizard(const std::string& /*chip*/, const std::string& /*folder*/,
                                      int32_t /*vendor*/, UnbondedWizardResult* /*result*/) {
        return false;
    }
    // The save-file dialog for a backup ("" when cancelled).
    virtual std::string AskBackupPath(const std::string& /*initialName*/, const std::string& /*ext*/) {
        return {};
    }
};

// The host of an IDE with no window open; it keeps no state.
ProjectHost& DefaultHost();

// The IDE's message box (caption "mcubench").
int IdeMessageBox(std::string_view text, uint32_t flags);
// The framework's standard report of a file error.
std::string FileErrorText(const std::string& path, bool writing);

} // namespace project
