// The "User Specified Data" settings without their window: the three fields as the window edits
// them, taken from the smart-programming settings' record and put back into it on OK after the
// checks; the choices each field offers, the preload files, the expressions evaluated into values,
// and the record the preview shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "burnstation/userdata.h"

namespace burnstation {

class CProgrammerApp;

// What the window needs to know of the IC: its areas (the limits of the checks), the device image
// builder's ROM indexes of "Program" and of the data area, whether its words are 16 bits wide.
struct UserDataIc {
    UserDataLimits limits;
    uint8_t programRom = 0, dataRom = 0;
    bool words16 = false;
};

class CUserDataDlg {
public:
    // The fields from the record (the values unpacked to 4-byte numbers again); a record without a
    // setting gives one "Program" field of 1 byte from a preload file.
    CUserDataDlg(CProgrammerApp& app, UserDataSettings& settings, UserDataIc ic);

    std::array<UserDataField, kUserDataFields> fields;
    // The programmer's debug switch (software mode "Debug"): OK then lists the record it filled
    // in the box "Debug Dialog".
    bool debug = false;
    // That listing: the header, each present field's descriptor, value data, preload file name
    // and expression.
    static std::string DebugText(const UserDataSettings& record);
    // The seed and record-count boxes as typed (decimal); empty is "not given".
    std::array<std::string, kUserDataFields> seedText, recordText;

    // "Program" and "EEData" for an IC with code and data, "Data" alone for a memory IC.
    std::vector<std::string> AreaChoices() const;
    int AreaIndex(size_t field) const;
    void SetArea(size_t field, int index);
    // "Binary - Byte", "BCD - Byte", and the word packings for 16-bit words outside "EEData".
    std::vector<std::string> PackingChoices(size_t field) const;
    static const char* PackingName(uint8_t packing);
    void SetPacking(size_t field, const std::string& name);
    // Second and Third only in order: Third needs Second, and Second stays while Third is on.
    bool CanSetPresent(size_t field, bool on) const;
    void SetPresent(size_t field, bool on);
    // A source chosen: "Preload File" clears the expression, "Use Expression" sets "N+1" with the
    // seed 1 and the count 0, "SUM" resets its area and addresses.
    void SetSource(size_t field, UserDataField::Source source);
    void SetExpression(size_t field, const std::string& expression);
    // The count and its CheckValue take part only for an expression other than N+1 and N-1.
    bool RecordEnabled(size_t field) const;

    // "OpenFile": the file's values into the field; "" when taken, else the message to show (the
    // field unchanged).
    std::string OpenPreload(size_t field, const std::string& path);
    // An expression other than N+1 and N-1 evaluated from its seed over its count into the field's
    // values; "" when it went, else the message (its caption "Error").
    std::string Evaluate(size_t field);

    // OK: the checks of every field (the text to show under "Input Error", "" when none); without
    // problems the record is filled and true returned.
    bool Accept(std::string* problems);
    // "Real": the checks and a record filled as OK would fill it, the settings' own left as they are.
    bool PreviewRecord(UserDataSettings* record, std::string* problems);

    UserDataIc ic;

private:
    std::string Check();
    CProgrammerApp& app_;
    UserDataSettings& settings_;
};

}  // namespace burnstation
