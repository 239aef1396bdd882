#include "burnstation/userdatadlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "burnstation/app.h"
#include "burnstation/expression.h"
#include "burnstation/uiservices.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

constexpr const char* kPackings[] = {"Binary - Byte", "BCD - Byte", "Binary - Word", "BCD - Word"};
constexpr uint8_t kPackingCodes[] = {kPackBinaryByte, kPackBcdByte, kPackBinaryWord, kPackBcdWord};

uint32_t Get(const uint8_t* p, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// A decimal box: false when it is empty or no whole number of 32 bits.
bool Decimal(const std::string& text, uint32_t* out) {
    const std::string t = plat::Trim(text);
    if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long long v = std::strtoull(t.c_str(), nullptr, 10);
    if (v > 0xFFFFFFFFull) return false;
    *out = uint32_t(v);
    return true;
}

}  // namespace

CUserDataDlg::CUserDataDlg(CProgrammerApp& app, UserDataSettings& settings, UserDataIc icInfo)
    : ic(icInfo), app_(app), settings_(settings) {
    for (size_t i = 0; i < kUserDataFields; ++i) {
        UserDataField& f = fields[i];
        f = UserDataField{};
        SetArea(i, 0);
        const auto& d = settings.descriptors[i];
        if (!settings.HasSetting() || !settings.FieldPresent(i)) continue;
        f.present = true;
        if (d[1] == 2 && AreaChoices().size() > 1) SetArea(i, 1);
        f.offset = Get(&d[2], 3);
        f.lengthBytes = uint8_t(std::clamp(d[5] / 8, 1, 4));
        f.checkEmpty = d[6] != 0;
        f.packing = d[7];
        f.preloadName = settings.preloadNames[i];
        const std::vector<uint8_t>& v = settings.values[i];
        for (size_t at = 0; at + f.lengthBytes <= v.size(); at += f.lengthBytes) f.values.push_back(Get(&v[at], f.lengthBytes));
        switch (d[0]) {
        case kUdPreload: f.source = UserDataField::kPreloadFile; break;
        case kUdSum:
            f.source = UserDataField::kSum;
            f.sumRomIndex = d[8] & 0x0F;
            f.sumByWord = (d[8] & 0xC0) == 0xC0;
            f.sumStart = Get(&d[9], 3);
            f.sumEnd = Get(&d[12], 3);
            break;
        default: {
            f.source = UserDataField::kExpression;
            f.seed = Get(&d[8], 4);
            seedText[i] = std::to_string(f.seed);
            const char* kept = reinterpret_cast<const char*>(settings.expressions[i].data());
            const std::string text(kept, strnlen(kept, kUserDataExpressionSize));
            if (d[0] == kUdPlusOne) f.expression = "N+1";
            else if (d[0] == kUdMinusOne) f.expression = "N-1";
            else f.expression = !text.empty() ? text : plat::StrPrintf(d[0] == kUdPlusStep ? "N+%d" : "N-%d", d[12]);
            if (RecordEnabled(i)) recordText[i] = std::to_string(f.values.size());
            break;
        }
        }
    }
    fields[0].present = true;
}

std::vector<std::string> CUserDataDlg::AreaChoices() const {
    if (ic.limits.memoryIc) return {"Data"};
    std::vector<std::string> out;
    if (ic.limits.codeSize) out.push_back("Program");
    if (ic.limits.dataSize) out.push_back("EEData");
    if (out.empty()) out.push_back("Program");
    return out;
}

int CUserDataDlg::AreaIndex(size_t i) const {
    const std::vector<std::string> c = AreaChoices();
    const char* name = fields[i].programArea ? "Program" : fields[i].eeData ? "EEData" : "Data";
    const auto it = std::find(c.begin(), c.end(), name);
    return it == c.end() ? 0 : int(it - c.begin());
}

void CUserDataDlg::SetArea(size_t i, int index) {
    const std::vector<std::string> c = AreaChoices();
    const std::string& name = c[size_t(std::clamp(index, 0, int(c.size()) - 1))];
    UserDataField& f = fields[i];
    f.programArea = name == "Program";
    f.eeData = name == "EEData";
    f.romIndex = f.programArea ? ic.programRom : ic.dataRom;
    // The word packings are not offered there: the byte form of the same code takes their place.
    const std::vector<std::string> p = PackingChoices(i);
    if (std::find(p.begin(), p.end(), PackingName(f.packing)) == p.end())
        f.packing = f.packing == kPackBcdWord ? kPackBcdByte : kPackBinaryByte;
}

std::vector<std::string> CUserDataDlg::PackingChoices(size_t i) const {
    std::vector<std::string> out{kPackings[0], kPackings[1]};
    if (ic.words16 && !fields[i].eeData) out.insert(out.end(), {kPackings[2], kPackings[3]});
    return out;
}

const char* CUserDataDlg::PackingName(uint8_t packing) {
    for (size_t k = 0; k < 4; ++k)
        if (kPackingCodes[k] == packing) return kPackings[k];
    return kPackings[0];
}

void CUserDataDlg::SetPacking(size_t i, const std::string& name) {
    for (size_t k = 0; k < 4; ++k)
        if (name == kPackings[k]) fields[i].packing = kPackingCodes[k];
}

bool CUserDataDlg::CanSetPresent(size_t i, bool on) const {
    if (i == 0) return on;
    if (on) return fields[i - 1].present;
    return i + 1 >= kUserDataFields || !fields[i + 1].present;
}

void CUserDataDlg::SetPresent(size_t i, bool on) {
    if (CanSetPresent(i, on)) fields[i].present = on;
}

void CUserDataDlg::SetSource(size_t i, UserDataField::Source source) {
    UserDataField& f = fields[i];
    f.source = source;
    switch (source) {
    case UserDataField::kPreloadFile:
        f.expression.clear();
        seedText[i].clear();
        recordText[i].clear();
        break;
    case UserDataField::kExpression:
        f.expression = "N+1";
        seedText[i] = "1";
        recordText[i] = "0";
        f.values.clear();
        f.preloadName.clear();
        break;
    case UserDataField::kSum:
        f.sumRomIndex = f.programArea ? ic.programRom : ic.dataRom;
        f.sumStart = f.sumEnd = 0;
        f.sumByWord = false;
        f.values.clear();
        f.preloadName.clear();
        break;
    }
}

void CUserDataDlg::SetExpression(size_t i, const std::string& expression) {
    fields[i].expression = expression;
    fields[i].values.clear();
}

bool CUserDataDlg::RecordEnabled(size_t i) const {
    const UserDataField& f = fields[i];
    return f.source == UserDataField::kExpression && f.expression != "N+1" && f.expression != "N-1";
}

std::string CUserDataDlg::OpenPreload(size_t i, const std::string& path) {
    std::vector<uint32_t> values;
    switch (ReadPreloadFile(path, &values)) {
    case PreloadResult::kOk: break;
    case PreloadResult::kEmpty: return app_.TranslateText("Opened file is empty");
    case PreloadResult::kTooLarge:
        return app_.TranslateText("The preload file holds more values than a field takes (at most 16383).");
    case PreloadResult::kCannotOpen: return app_.TranslateText("Unable to open the preload file.");
    }
    fields[i].values = std::move(values);
    fields[i].preloadName = path;
    return {};
}

std::string CUserDataDlg::Evaluate(size_t i) {
    UserDataField& f = fields[i];
    uint32_t count = 0;
    if (!Decimal(seedText[i], &f.seed) || !Decimal(recordText[i], &count))
        return app_.TranslateText("- No seed value or group number");
    std::string postfix;
    if (ExpressionToPostfix(f.expression, &postfix) != kExpressionOk) return app_.TranslateText("Incorrect expression format !");
    // No more values than a field's 16-bit size holds.
    count = std::min<uint32_t>(count, 0xFFFF);
    const int r = EvaluateExpressionList(f.seed, count, postfix, &f.values);
    if (r == kExpressionOk) return {};
    const size_t at = f.values.size() + 1;
    f.values.clear();
    if (r == kExpressionOverflow)
        return app_.TranslateText("The expression divides by zero at record") + plat::StrPrintf(" %u", unsigned(at));
    return app_.TranslateText("Incorrect expression format !");
}

std::string CUserDataDlg::Check() {
    static const char* const kNames[] = {"First", "Second", "Third"};
    for (size_t i = 0; i < kUserDataFields && fields[i].present; ++i) {
        UserDataField& f = fields[i];
        if (f.source != UserDataField::kExpression) continue;
        f.seedGiven = Decimal(seedText[i], &f.seed);
        // Values the check window cut stand as they are.
        if (!RecordEnabled(i) || !f.seedGiven || plat::Trim(recordText[i]).empty() || !f.values.empty()) continue;
        const std::string message = Evaluate(i);
        if (!message.empty()) return "\n[" + app_.TranslateText(kNames[i]) + "]\n" + message + "\n";
    }
    return CheckUserDataFields(
        fields, ic.limits, [](const std::string& t, void* a) { return static_cast<CProgrammerApp*>(a)->TranslateText(t); },
        &app_);
}

bool CUserDataDlg::Accept(std::string* problems) {
    UserDataSettings filled;
    if (!PreviewRecord(&filled, problems)) return false;
    settings_ = std::move(filled);
    if (debug) HookedMessageBox(app_, DebugText(settings_), "Debug Dialog", plat::MB_OK);
    return true;
}

std::string CUserDataDlg::DebugText(const UserDataSettings& record) {
    auto bytes = [](const uint8_t* p, size_t n) {
        std::string t;
        for (size_t i = 0; i < n; ++i) t += plat::StrPrintf("%02X ", unsigned(p[i]));
        return t + "\n";
    };
    std::string text = "Header: " + bytes(record.header.data(), record.header.size());
    for (size_t i = 0; i < kUserDataFields; ++i) {
        if (!record.FieldPresent(i)) continue;
        text += plat::StrPrintf("Descriptor %d: ", int(i + 1)) + bytes(record.descriptors[i].data(), record.descriptors[i].size());
        const std::vector<uint8_t>& v = record.values[i];
        text += plat::StrPrintf("%d->", int(i + 1)) + plat::StrPrintf("lens: %d\n", int(v.size()));
        text += "Data to transfer " + bytes(v.data(), v.size());
        text += "Preload file: " + record.preloadNames[i] + "\n";
        text += "Expression: " + std::string(reinterpret_cast<const char*>(record.expressions[i].data())) + "\n";
    }
    return text;
}

bool CUserDataDlg::PreviewRecord(UserDataSettings* record, std::string* problems) {
    *problems = Check();
    if (!problems->empty()) return false;
    // Only the present fields, in order, are filled.
    std::array<UserDataField, kUserDataFields> shown = fields;
    for (size_t i = 0; i < kUserDataFields; ++i) shown[i].present = fields[i].present && (i == 0 || shown[i - 1].present);
    FillUserDataSettings(shown, record);
    return true;
}

}  // namespace burnstation
