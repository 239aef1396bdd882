#include "session.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "files.h"
#include "iap.h"
#include "image.h"
#include "ispset.h"
#include "platform/strings.h"

namespace targetflash {

namespace {

void Sleep(uint32_t ms) {
    if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr int kRebootTries = 20;

} // namespace

SessionPauses& Pauses() {
    static SessionPauses p;
    return p;
}

std::vector<CEraseInfo> IapPlanRegions(int32_t start, int32_t words, int32_t pageSize,
                                       const std::vector<CIgnoreArea>& ignore) {
    std::vector<CEraseInfo> regions;
    if (pageSize < 1 || words < 1) return regions;
    // The tail of the image that fills only part of a page is written with that page, never dropped.
    const int32_t pages = (words + pageSize - 1) / pageSize;
    PageMap map = CreatePageMap(pages * pageSize, pageSize);
    const int32_t n = int32_t(map.todo.size());
    auto skip = [&](int32_t first, int32_t last) {
        for (int32_t p = std::max(first, 0); p <= std::min(last, n - 1); ++p) map.todo[size_t(p)] = 0;
    };
    if (start > 0) skip(0, (start - 1) / pageSize);
    for (const CIgnoreArea& a : ignore)
        if (a.first / pageSize < n) skip(a.first / pageSize, a.last / pageSize);
    for (int32_t p = 0; p < n;) {
        if (!map.todo[size_t(p)]) {
            ++p;
            continue;
        }
        CEraseInfo run{p * pageSize, 0};
        while (p < n && map.todo[size_t(p)]) ++run.pages, ++p;
        regions.push_back(run);
    }
    return regions;
}

void IapEraseWait(uint32_t base, uint32_t delayMs, uint32_t pages, const SessionEvents& events) {
    const uint32_t steps = delayMs / 100;
    if (steps > 0) {
        const uint32_t increment = pages / steps;
        uint32_t position = base;
        for (uint32_t i = 0; i < steps; ++i) {
            Sleep(100);
            if (increment) {
                position += increment;
                if (events.position) events.position(position);
            }
        }
    }
    if (events.position) events.position(base + pages);
}

bool IapSession(CMachine& m, uint16_t start, const SessionEvents& events, std::string* textOut) {
    bool ok = false;
    std::string text;
    auto post = [&](const std::function<void(uint32_t)>& f, uint32_t v) {
        if (f) f(v);
    };
    [&] {
        const ProgramImage& image = LoadedImage();
        const int32_t words = int32_t(image.bytes.size() / 2);
        const ispdesc::IspModeRecord* record = CurrentIspDescription();
        if (!record) return;
        auto chip = record->chips.find(image.chipName);
        if (chip == record->chips.end()) return;
        const int32_t pageSize = chip->second.erasePageSize;
        const int32_t unit = std::min(pageSize, 32);
        if (pageSize < 1) return;
        std::vector<CIgnoreArea> ignore;
        if (!ReadIgnoreAreas(SettingsFilePath(), image.chipName, ignore)) ignore.clear();
        // An update that would write nothing is refused before the target is touched.
        if (IapPlanRegions(start, words, unit, ignore).empty()) {
            text = TextWith("IDS_ERR_NOTHINGTOWRITE", plat::StrPrintf("%04XH", unsigned(start)));
            return;
        }
        m.SetTimeout(5000);
        m.ClearBuffers();

        // Reboot into the boot code and wait for it to answer.
        post(events.range, 100);
        post(events.phase, kPhaseReboot);
        if (!IapReboot(m)) {
            text = m.lastError;
            return;
        }
        Sleep(Pauses().afterReboot);
        bool answered = false;
        for (uint32_t i = 1; i <= kRebootTries && !answered; ++i) {
            Sleep(Pauses().perTry);
            post(events.position, 5 * i);
            answered = IapConnect(m);
        }
        post(events.position, 100);
        if (!answered) {
            text = Text("IDS_ERR31");
            return;
        }

        // The image filled up to whole pages with the erased value.
        std::vector<uint8_t> bytes = image.bytes;
        bytes.resize(size_t(words) * 2);
        const int32_t pages = (words + pageSize - 1) / pageSize;
        bytes.resize(size_t(pages) * size_t(pageSize) * 2, 0xFF);

        const std::vector<CEraseInfo> eraseRuns = IapPlanRegions(start, words, pageSize, ignore);
        uint32_t total = 0;
        for (const CEraseInfo& r : eraseRuns) total += uint32_t(r.pages);
        post(events.range, total);
        post(events.phase, kPhaseErase);
        const uint32_t delay = m.GetEraseDelay();
        uint32_t base = 0;
        for (const CEraseInfo& r : eraseRuns) {
            if (!IapSendErase(m, uint32_t(r.start), uint32_t(r.pages))) {
                text = m.lastError;
                return;
            }
            IapEraseWait(base, delay, uint32_t(r.pages), events);
            if (!IapReadEraseAnswer(m)) {
                text = m.lastError;
                return;
            }
            base += uint32_t(r.pages);
        }

        const std::vector<CEraseInfo> writeRuns = IapPlanRegions(start, words, unit, ignore);
        total = 0;
        for (const CEraseInfo& r : writeRuns) total += uint32_t(r.pages);
        post(events.range, total);
        post(events.phase, kPhaseProgram);
        uint32_t counter = 0;
        for (const CEraseInfo& r : writeRuns) {
            const size_t from = size_t(r.start) * 2, length = size_t(r.pages) * size_t(unit) * 2;
            if (!IapSendWrite(m, uint32_t(r.start), uint32_t(r.pages)) || !IapReadWriteAnswer(m) ||
                !IapSendSpan(m, bytes.data() + from, std::min(length, bytes.size() - from),
                             [&] { post(events.position, ++counter); })) {
                text = m.lastError;
                return;
            }
        }
        post(events.position, total);

        if (!IapFinish(m)) {
            text = m.lastError;
            return;
        }
        ok = true;
        text = Text("IDS_UPDATESUCCESS");
    }();
    m.ApplyRecordTimeout();
    if (events.ended) events.ended(!ok, text);
    if (textOut) *textOut = text;
    return ok;
}

} // namespace targetflash
