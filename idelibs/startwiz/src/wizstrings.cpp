/*
 * Holds the wizard's fixed texts in a constant table looked up by id, and passes its messages on
 * to the platform's message box.
 */
#include "startwiz/wizstrings.h"

namespace startwiz {

namespace {

// The %s places are filled by position, so their number and order must match the caller's
// arguments: the C source takes three, the assembler source five, and the banked one six, with the
// extra text after ROMBANK 0.
constexpr plat::StringRow kRows[] = {
    {IDS_FUSECFG_MISSING, "IN"},
    {IDS_CHIPROSTER_MISSING, "Unable to load CHIPROSTER.DLL"},
    {IDS_OVERWRITE_PROJECT, "The project as below already exist. \n\n%s\n\nDo you want to overwrite?"},
    {IDS_ICEPORT_MISSING, "Unable to load ICEPORT.DLL"},
    {IDS_GETPROC_FAILED, "\"Fail to GetProcAddress!\""},
    {IDS_CFG_NOT_FOUND, "Cannot find the .CFG specified."},
    {IDS_C_MAIN_SOURCE, "#include \"%s.h\"\n%s\nvoid main()\n{\n%s\n\n}"},
    {IDS_ASM_MAIN_SOURCE, "include %s.inc\n%s\n%s\t.section\t'data'\n\n\n\n%s\t.section\tat  000h\t'code'\n%s"},
    {IDS_TOOL_NO_LONG_INSTR, "Current C compiler does not support %s"},
    {IDS_ASM_MAIN_SOURCE_BANKED,
     "include %s.inc\n%s\n%s\t.section\t'data'\n\n\n\nROMBANK 0 %s\n%s\t.section\tat  000h\t'code'\n%s"},
    // The wizard's own wording of the note, letter for letter (the IDE's project settings say "unbonded").
    {IDS_UNBONDED_NOTE,
     "For the less pin count package type there will be unbounded pins which should be properly configured to "
     "avoid unwanted power consumption resulting from floating input conditions."},
};
constexpr plat::StringTable kStrings(kRows);

} // namespace

const plat::StringTable& WizardStrings() { return kStrings; }

// Returns a reference, so callers set the language by assigning to the result; it is 0 until then.
int& UiLanguageNumber() {
    static int language = 0;
    return language;
}
std::string WizardString(uint32_t id) { return kStrings.Load(id); }

int WizardMessage(std::string_view text, uint32_t flags, std::string_view caption) {
    // The caption comes before the flags here, the reverse of this function's own parameters.
    return plat::MessageBox(text, caption, flags);
}

} // namespace startwiz
