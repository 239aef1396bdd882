// Motor projects: the chips that have a motor template, the motor dialog's parameters, and what
// its confirm puts on disk (the template's files and the parameter header Motor.h or Motor.inc).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "startwiz/wizstate.h"

namespace startwiz {

// Indexes of the forward table's lists.
enum MotorPhase : int { kPhaseX = 0, kPhaseBottom = 1, kPhaseTop = 2 };
using MotorTable = std::array<std::array<int, 3>, 6>;  // rows of U, V, W

struct MotorParams {
    std::string type;
    uint32_t voltage = 0, current = 0, speed = 1;
    uint32_t poles = 2;
    bool hall = false;
    int angle = 0;  // 0: 60 degrees, 1: 120 degrees
    uint32_t accRate = 0, decRate = 0;
    uint32_t pwmFreq = 4, pwmDuty = 0;
    uint32_t voltLimit = 0, currentLimit = 0, speedLimit = 0;
    uint32_t inputVoltage = 0;
    int inputVoltageType = 0;  // 0 DC, 1 AC
    MotorTable forward{};
};

// The chip's template folder: the value of its key in the "C" or "ASM" section of
// ../motor/motor.INI beside a QXBIN folder, below ../Motor/C/ or ../Motor/ASM/ beside a QXBIN
// folder; "" when any of them is missing.
std::string FindMotorTemplateFolder(const std::string& chip, bool assembler);
bool IsMotorChip(const std::string& chip, bool assembler);

// The Hall sensor states SA, SB, SC of the six rows for the phase angle (0 60, 1 120 degrees).
const MotorTable& HallStates(int angle);
// Words 0 to 5: U + 4 V + 16 W of the forward rows; words 6 to 11: the same with Bottom and Top
// swapped.
std::array<int, 12> CommutationWords(const MotorTable& forward);

// The first range the parameters break, as the range message shows it, and that field; "" when all
// fit.
using MotorField = uint32_t MotorParams::*;
std::string MotorRangeError(const MotorParams& p, MotorField* which = nullptr);
// The header's text: the parameter lines in the C or assembler form, then the twelve words.
std::string MotorHeaderText(const MotorParams& p, bool assembler);

// The template folder's files copied into the project folder ("pjw", "prj", "pjt" and "pjtx"
// skipped, "opt" renamed to the project's option file), in name order; their destinations.
std::vector<std::string> CopyMotorTemplateFiles(const std::string& templateFolder, const std::string& projectFolder,
                                                const std::string& projectName);

// The dialog's confirm after the range check: copies the chip's template, sets the description's
// source list (the copies, then the header), and writes the header. False, after the message,
// when the header cannot be created.
bool WriteMotorProject(const MotorParams& p, WizardState& state);

} // namespace startwiz
