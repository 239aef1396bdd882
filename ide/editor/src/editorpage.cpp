/*
 * Moves the values of the editor options page between an EditorPageValues and one of two stores:
 * the EditorPage section of an ini file, or EDIT\EDITOR in the profile. Several options have
 * different key names in the two stores, so a new option needs its own line in both branches of
 * both functions. Writing goes to the file as soon as it has a path, while reading also wants the
 * section to be there. The first successful write therefore switches later reads from the profile
 * to the file.
 */
#include "editor/editorpage.h"

#include "platform/fs.h"

namespace editor {

EditorPageValues ReadEditorPage(const CIniFileStore* file, const CSettingsStore& profile) {
    EditorPageValues v;
    // The choice is made once for the whole page. A key missing from the section takes the default
    // given here, not the value in the profile.
    if (file && !file->Path().empty() && file->HasSection("EditorPage")) {
        const char* p = "EditorPage";
        v.autoIndent = file->GetInt(p, "AutoIndent", 1);
        v.tabSize = file->GetInt(p, "TabSize", 4);
        v.tabMode = file->GetInt(p, "Tab2SpaceOption", 1);
        v.saveBeforeRunning = file->GetInt(p, "SaveBeforeRunning", 1);
        v.autoReload = file->GetInt(p, "AutomaticReloadOption", 0);
        v.fileEncoding = file->GetInt(p, "EncodingForFile", 3);
        v.disableClassView = file->GetInt(p, "DisableClsv", 0);
        v.disableSuggestionList = file->GetInt(p, "DisablePromptList", 0);
        v.disableSuggestionTip = file->GetInt(p, "DisablePromptTip", 0);
        v.macroColouring = file->GetInt(p, "EnableMacroCol", 0);
        v.inactiveColouring = file->GetInt(p, "EnableInactiveCodeCol", 0);
        v.disableUnderline = file->GetInt(p, "DisableUnderline", 1);
        return v;
    }
    const char* e = "EDIT\\EDITOR";
    v.autoIndent = profile.GetInt(e, "AutoIndent", 1);
    v.tabSize = profile.GetInt(e, "TabSize", 4);
    v.tabMode = profile.GetInt(e, "TabToSpace", 1);
    v.saveBeforeRunning = profile.GetInt(e, "SaveBeforeRunningTools", 1);
    v.autoReload = profile.GetInt(e, "AutoReload", 0);
    v.fileEncoding = profile.GetInt(e, "EncodeForFile", 3);
    v.disableClassView = profile.GetInt(e, "DisableClassview", 0);
    v.disableSuggestionList = profile.GetInt(e, "DisableSuggestionList", 0);
    v.disableSuggestionTip = profile.GetInt(e, "DisableSuggestionTip", 0);
    v.macroColouring = profile.GetInt(e, "EnableMacroCol", 0);
    v.inactiveColouring = profile.GetInt(e, "EnableInactiveCodeCol ", 0);  // the stored name ends in a blank
    v.disableUnderline = 1;
    return v;
}

bool WriteEditorPage(const EditorPageValues& v, CIniFileStore* file, CSettingsStore& profile) {
    // The range is checked before either store is touched, so a refused page leaves the stored
    // settings as they were.
    if (v.tabSize < kMinTabSize || v.tabSize > kMaxTabSize) return false;
    if (file && !file->Path().empty()) {
        std::string path = file->Path();
        size_t slash = path.rfind('/');
        // A bare file name needs no directory, and a slash at position 0 would give an empty one.
        // For "/a/b.ini" the directory made is "/a".
        if (slash != std::string::npos && slash > 0) plat::MakeDirectories(path.substr(0, slash));
        const char* p = "EditorPage";
        file->WriteInt(p, "AutoIndent", v.autoIndent);
        file->WriteInt(p, "TabSize", v.tabSize);
        file->WriteInt(p, "Tab2SpaceOption", v.tabMode);
        file->WriteInt(p, "SaveBeforeRunning", v.saveBeforeRunning);
        file->WriteInt(p, "AutomaticReloadOption", v.autoReload);
        file->WriteInt(p, "EncodingForFile", v.fileEncoding);
        file->WriteInt(p, "DisableClsv", v.disableClassView);
        file->WriteInt(p, "DisablePromptList", v.disableSuggestionList);
        file->WriteInt(p, "DisablePromptTip", v.disableSuggestionTip);
        file->WriteInt(p, "EnableMacroCol", v.macroColouring);
        file->WriteInt(p, "EnableInactiveCodeCol", v.inactiveColouring);
        file->WriteInt(p, "DisableUnderline", v.disableUnderline);
        return true;
    }
    const char* e = "EDIT\\EDITOR";
    profile.WriteInt(e, "AutoIndent", v.autoIndent);
    profile.WriteInt(e, "TabSize", v.tabSize);
    profile.WriteInt(e, "TabToSpace", v.tabMode);
    profile.WriteInt(e, "SaveBeforeRunningTools", v.saveBeforeRunning);
    profile.WriteInt(e, "AutoReload", v.autoReload);
    profile.WriteInt(e, "EncodeForFile", v.fileEncoding);
    profile.WriteInt(e, "DisableClassview", v.disableClassView);
    profile.WriteInt(e, "DisableSuggestionList", v.disableSuggestionList);
    profile.WriteInt(e, "DisableSuggestionTip", v.disableSuggestionTip);
    profile.WriteInt(e, "EnableMacroCol", v.macroColouring);
    // The blank at the end has to match the name used in ReadEditorPage, or the value would be
    // read back as its default 0.
    profile.WriteInt(e, "EnableInactiveCodeCol ", v.inactiveColouring);
    profile.WriteInt(e, "DisableUnderline", v.disableUnderline);
    return true;
}

// The two mappings are inverse only for 1 and 3. Any other stored value shows as item 0 and
// becomes 1 when the item is turned back into a value.
int EncodingItemIndex(int32_t value) { return value == 3 ? 1 : 0; }
int32_t EncodingItemValue(int index) { return index == 1 ? 3 : 1; }

} // namespace editor
