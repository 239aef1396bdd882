// Tapbridge.ini, as the IDE reads its adapter identity lists and as the adapter manager reads its
// adapter table: any INI text gives lists whose indexes are the keys 0, 1, ... up to the first
// missing one, each pair found again in its list, and a table whose entries name existing models.
#include <cstdlib>

#include "platform/ini.h"
#include "debuggerfeature/adapters.h"
#include "support.h"
#include "table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::IniFile ini;
    ini.Parse(fuzz::Bytes(data, size));
    shellapp::AdapterTable t;
    t.Read(ini);
    for (const auto* list : {&t.polling, &t.doNotUpdate, &t.tipUpdate, &t.supportIcp, &t.specialFw}) {
        for (const shellapp::DeviceId& id : *list)
            if (!shellapp::AdapterTable::Holds(*list, id.vendor, id.product)) std::abort();
    }
    if (!t.polling.empty() && !ini.Find("IDE_POLLING", std::to_string(t.polling.size() - 1))) std::abort();
    if (ini.Find("IDE_POLLING", std::to_string(t.polling.size()))) std::abort();
    if (ini.Find("FWPre", std::to_string(t.fwPre.size()))) std::abort();

    probeflash::AdapterTable table;
    if (table.Read(ini) != probeflash::AdapterTable::ReadResult::Ok) return 0;
    if (table.Bootloaders().size() != table.Models()) std::abort();
    for (const probeflash::TapbridgeId& e : table.Applications()) {
        if (e.index < 0 || size_t(e.index) >= table.Models() || e.kind > probeflash::kLastKind) std::abort();
        const probeflash::TapbridgeId* first = table.Application(e.product, e.vendor);
        if (!first || table.TapbridgeIndex(e.product, e.vendor) != first->index) std::abort();
    }
    return 0;
}
