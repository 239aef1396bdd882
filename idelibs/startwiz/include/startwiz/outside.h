// The projects that outside programs fill in: voice projects from the voice-template chooser
// Tmplpick, projects configured by the code configuration program Pinforge. What the wizard passes
// them, and the run itself (for a worker thread: it touches no window and shows no message).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace startwiz {

// The voice value of a plain chip configuration text: the hexadecimal third field of the first
// line holding "voice" after the [BODY] section line; 0 without one.
int VoiceValueOfText(std::string_view text);
// The same of the chip's configuration file along QXCFG (decoded); 0 when there is none.
int ReadVoiceValue(const std::string& chip);
// The kind of the ICE connection that iceport's getport gives; -1, after the message "Unable to
// load ICEPORT.DLL", when iceport cannot be loaded, and -1 without the export.
int GetIceConnectionKind();

std::string TmplpickParameters(const std::string& chip, int voice, const std::string& folder, int iceKind,
                               int languageFlag, const std::string& sourceListFile);
std::string PinforgeParameters(const std::string& chip, const std::string& folder, const std::string& name,
                               const std::string& sourceListFile, const std::string& configFile);
// The project folder's source list file, which both programs write.
std::string SourceListFileOf(const std::string& projectFolder);

struct OutsideRun {
    std::string program;     // full path
    std::string parameters;  // the command text
    std::string sourceListFile;
};

struct OutsideResult {
    bool started = false;
    int exitCode = -1;
    // The source list the program wrote, ended by two zero bytes; unset when there is no file.
    std::optional<std::string> sourceList;
};

// Runs the program to its end (no time limit) and, when it ended with `successCode`, reads the
// source list file.
OutsideResult RunOutsideProgram(const OutsideRun& run, int successCode);

// The page's result from the run: Tmplpick 0 (list read), 1 (the chooser's Back), 2 (not run, or no
// list) or its other exit code; Pinforge 1 (list read) or 0.
int TmplpickResult(const OutsideResult& r);
int PinforgeResult(const OutsideResult& r);

} // namespace startwiz
