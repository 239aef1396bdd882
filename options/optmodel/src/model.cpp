// The model's access to options, selections and the option image; finding and decoding the chip
// configuration file; the library's error messages and the model dump.
#include <sys/stat.h>

#include <cstdlib>

#include "records/cfgcodec.h"
#include "optmodel/brand.h"
#include "optmodel/model.h"
#include "optmodel/sitelist.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace optmodel {

Model::Model(Policy p) : policy(p), image(kImageBytes, 0) {}

Option* Model::FindOption(std::string_view name) {
    for (Option& o : options)
        if (plat::IEquals(o.name, name)) return &o;
    return nullptr;
}

const Option* Model::FindOption(std::string_view name) const {
    for (const Option& o : options)
        if (plat::IEquals(o.name, name)) return &o;
    return nullptr;
}

MiscItem* Model::FindMisc(std::string_view name) {
    for (MiscItem& m : misc)
        if (plat::IEquals(m.name, name)) return &m;
    return nullptr;
}

namespace {

uint16_t Word(const std::vector<uint8_t>& bytes, int32_t offset) {
    return plat::U16AtOrZero(bytes, offset);
}

} // namespace

uint16_t Model::GetBodyBits(int32_t offset, uint16_t mask) const { return Word(bodyCodes, offset) & mask; }

uint16_t Model::GetOptionBits(int32_t offset, uint16_t mask) const { return Word(image, offset) & mask; }

void Model::SetOptionBits(int32_t offset, uint16_t mask, uint16_t value) {
    // Offsets outside the image are dropped: a chip file cannot write past it.
    if (offset >= 0 && static_cast<size_t>(offset) < image.size())
        image[offset] = static_cast<uint8_t>((image[offset] & ~mask) | (value & mask));
    if (offset >= -1 && static_cast<size_t>(int64_t(offset) + 1) < image.size())
        image[offset + 1] = static_cast<uint8_t>((image[offset + 1] & ~(mask >> 8)) | ((value & mask) >> 8));
    modified = 1;
}

OptSel* Model::GetSelection(Option& o, int index, bool visibleOnly) {
    if (index == -1) index = o.current;
    auto& s = o.selections;
    if (!visibleOnly) {
        if (index >= 0 && static_cast<size_t>(index) < s.size()) return &s[index];
        return s.empty() ? nullptr : &s[0];
    }
    if (o.type == kIoItem || o.type == kIo2Item) {
        if (index >= 0 && static_cast<size_t>(index) < s.size() && s[index].visible) return &s[index];
    } else {
        int n = 0;
        for (OptSel& sel : s) {
            if (!sel.visible) continue;
            if (n++ == index) return &sel;
        }
    }
    if (o.type == kInternalItem) return nullptr;
    return s.empty() ? nullptr : &s[0];
}

OptSel* Model::GetVisibleSelection(Option& o, int n) {
    int k = 0;
    for (size_t i = 0; i < o.selections.size(); ++i) {
        if (!o.selections[i].visible) continue;
        if (k++ == n) {
            o.current = static_cast<int32_t>(i);
            return &o.selections[i];
        }
    }
    return nullptr;
}

MiscSel* Model::GetMiscVisibleSelection(MiscItem& m, int n) {
    int k = 0;
    for (MiscSel& s : m.selections) {
        if (!s.visible) continue;
        if (k++ == n) {
            m.currentSel = n;
            return &s;
        }
    }
    ReportLibraryError(kErrInternal, this);
    return nullptr;
}

MiscSel* Model::GetMiscSelection(MiscItem& m, int index) {
    if (index == -1) index = m.currentSel;
    if (index >= 0 && static_cast<size_t>(index) < m.selections.size()) return &m.selections[index];
    return m.selections.empty() ? nullptr : &m.selections[0];
}

bool Model::IsSelectable(const Option& o, const OptSel& s) const {
    if (!s.visible) return false;
    if (notOpen && notOpen->IsSelectionListed(o.name, s.description, internalSite)) return false;
    if (internalSite && open && open->IsSelectionListed(o.name, s.description, false)) return false;
    return true;
}

void Model::SetSysVolt(int32_t value) {
    MiscItem* m = FindMisc("SysVolt");
    if (!m) return;
    m->current = m->defaultValue = value;
    if (MiscSel* s = GetMiscSelection(*m, -1)) s->minimum = s->maximum = value;
}

bool Model::LoadChipConfig(const std::string& chip, const std::string& ownDir) {
    std::string name = chip + "." + cfgSuffix;
    std::optional<std::string> path;
    if (plat::IsPlainFileName(name)) {
        if (const char* list = std::getenv("QXCFG"))
            for (const std::string& dir : plat::SplitPathList(list))
                if (!path) path = plat::FindNoCase(dir, name);
        if (!path && !ownDir.empty()) path = plat::FindNoCase(ownDir, name);
        if (!path && !ownDir.empty()) path = plat::FindNoCase(plat::JoinPath(ownDir, "chips"), name);
    }
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        lastError = kErrOpenCfg;
        return false;
    }
    cfgTime = static_cast<int64_t>(st.st_mtime);
    std::optional<std::string> encoded = plat::ReadFileBytes(*path);
    std::string text;
    if (!encoded || chipdata::DecodeCfgBytes(*encoded, &text) != chipdata::CFG_OK) {
        lastError = kErrDecodeCfg;
        return false;
    }
    ReadChipText(text);
    if (policy.ldoVoltage) {
        if (FindOption("LDO output voltage selection")) {
            ldo = 1;
            SetSysVolt(0);
        } else if (checkAdapterModel && checkAdapterModel(1) == 1) {
            // An adapter model that supplies 3.3 V.
            SetSysVolt(3300);
        }
    }
    return true;
}

void Model::ReportLineError(std::string_view message) {
    Box(plat::StrPrintf("(Ln : %d)%s", lineNo, std::string(message).c_str()));
}

void Model::Box(std::string_view message) {
    ++faults;
    plat::MessageBox(message, "fusecfg", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

std::string Model::CfgText(std::string text) const {
    return ApplyCfgSuffix(brandDefault, cfgSuffix, std::move(text));
}

std::string LibraryErrorText(int32_t code, const Model* model) {
    const char* text = nullptr;
    bool customised = false;
    switch (code) {
    case 0: text = "Success!"; break;
    case 1: text = "Out of memory!"; break;
    case 2: text = "Internal fatal error!"; break;
    case 3: case 4: text = "Open .CFG error!"; customised = true; break;
    case 5: text = "Open .OPT error!"; break;
    case 6: text = "Unknown section!"; break;
    case 7: case 12: text = "Invalid CFG format!"; customised = true; break;
    case 8: text = "Write .OPT error!"; break;
    case 9: case 10: text = "Transfer to EV code error!"; break;
    case 11: text = "Invalid OPT format!"; break;
    case 13: text = "Chip mismatch with OPT file!"; break;
    case 14: text = "Decoding CFG error!"; customised = true; break;
    default: return {};
    }
    return customised && model ? model->CfgText(text) : std::string(text);
}

void ReportLibraryError(int32_t code, const Model* model) {
    std::string text = LibraryErrorText(code, model);
    if (!text.empty()) plat::MessageBox(text, "fusecfg", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

std::string FormatThousandths(int32_t v) {
    std::string digits = std::to_string(static_cast<uint32_t>(v));
    while (digits.size() < 4) digits.insert(digits.begin(), '0');
    return digits.substr(0, digits.size() - 3) + "." + digits.substr(digits.size() - 3);
}

namespace {

std::string Tokens(const std::vector<CondToken>& t) {
    std::string s;
    for (const CondToken& c : t) {
        if (!s.empty()) s += ' ';
        s += c.kind == chipcfg::kTokNumber ? plat::StrPrintf("#%d", c.value) : plat::StrPrintf("%d:%s", c.kind, c.text.c_str());
    }
    return s;
}

} // namespace

std::string Model::Dump() const {
    std::string d;
    auto line = [&](const std::string& s) { d += s + "\n"; };
    line(plat::StrPrintf("version %d.%d state %d option-version %d.%d", versionMajor, versionMinor, releaseState,
                         optVersionMajor, optVersionMinor));
    line(plat::StrPrintf("body '%s' program %Xh+%Xh option %Xh", bodyName.c_str(), programOffset, programSize,
                         optionOffset));
    if (voiceFlag) line(plat::StrPrintf("voice %Xh+%Xh", voiceOffset, voiceSize));
    if (remoteFlag) line(plat::StrPrintf("remote %Xh+%Xh", remoteOffset, remoteSize));
    if (dataMemory) line(plat::StrPrintf("data memory %08Xh %d", dataMemoryKind, dataMemorySize));
    std::string bytes;
    for (size_t i = 0; i < imageCount; ++i) bytes += plat::StrPrintf(" %02X", image[i]);
    line(plat::StrPrintf("option_code %u:%s", imageCount, bytes.c_str()));
    for (const Option& o : options) {
        line(plat::StrPrintf("option '%s' %d mask %04Xh type %d count %zu current %d '%s'", o.name.c_str(), o.offset,
                             o.mask, o.type, o.selections.size(), o.current, o.description.c_str()));
        for (const OptSel& s : o.selections) {
            std::string extra;
            if (!s.valueTokens.empty()) extra += " {" + Tokens(s.valueTokens) + "}";
            if (!s.conditionTokens.empty()) extra += " if " + Tokens(s.conditionTokens);
            line(plat::StrPrintf("  %Xh '%s'%s", s.value, s.description.c_str(), extra.c_str()));
        }
    }
    for (const MiscItem& m : misc) {
        line(plat::StrPrintf("misc '%s' mode %d default %d%s current %d %s", m.name.c_str(), m.mode, m.defaultValue,
                             m.unit.c_str(), m.current, m.description.c_str()));
        for (const MiscSel& s : m.selections) {
            std::string cond = s.conditionTokens.empty() ? "" : " if " + Tokens(s.conditionTokens);
            if (m.mode == kTypeinMode) line(plat::StrPrintf("  %d..%d%s", s.minimum, s.maximum, cond.c_str()));
            else line(plat::StrPrintf("  '%s'%s", s.text.c_str(), cond.c_str()));
        }
    }
    for (const EvChip& e : evChips) {
        std::string code;
        for (uint8_t b : e.code) code += plat::StrPrintf(" %02X", b);
        line(plat::StrPrintf("ev_chip '%s' socket %X%X id %02Xh version %d type %d code%s", e.name.c_str(),
                             e.socketHigh, e.socketLow, e.id, e.version, e.type, code.c_str()));
        for (const EvOption& o : e.options) {
            std::string pairs;
            for (const EvValuePair& p : o.pairs) pairs += plat::StrPrintf(" %X=%X", p.evValue, p.chipValue);
            line(plat::StrPrintf("  '%s' %d mask %Xh type %d%s", o.name.c_str(), o.offset, o.mask, o.type,
                                 pairs.c_str()));
        }
    }
    for (const EvPatch& p : evPatches) line(plat::StrPrintf("ev_modify %d %d '%s'", p.first, p.second, p.text.c_str()));
    line(plat::StrPrintf("program rom %Xh-%Xh width %d stack %d otp %d", program.romStart, program.romEnd,
                         program.romWidth, program.stackDepth, program.otpOnly));
    for (const BankRange& b : program.banks) line(plat::StrPrintf("  bank %d %Xh-%Xh", b.number, b.start, b.end));
    for (const RegisterEntry& r : program.registers)
        line(plat::StrPrintf("  reg '%s' %Xh '%s'", r.name.c_str(), r.address, r.description.c_str()));
    for (const Hirc& h : hirc) line(plat::StrPrintf("hirc %d %d %d %d", h.b[0], h.b[1], h.b[2], h.word));
    for (const IceType& t : iceTypes) {
        std::string ids;
        for (const IdVer& v : t.ids) ids += plat::StrPrintf(" %02X/%02X", v.id, v.version);
        line(plat::StrPrintf("ice_type %02X %02X%s", t.type, t.subType, ids.c_str()));
    }
    for (const auto& [key, w] : warnings)
        for (size_t i = 0; i < w.texts.size(); ++i)
            line(plat::StrPrintf("warning %d '%s' '%s'", key, w.texts[i].c_str(),
                                 i < w.companions.size() ? w.companions[i].c_str() : ""));
    line(plat::StrPrintf("clock source %d mode %d", clockSource, sysFreqMode));
    return d;
}

} // namespace optmodel
