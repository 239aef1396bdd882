// The bookmark list's element of a project file: read, and what was read written and read back
// the same; the moves with edited lines keep every file's index in line order.
#include <cstdlib>
#include <string>

#include "editor/bookmarks.h"

namespace {

bool SameItems(const editor::CBookMarkList& a, const editor::CBookMarkList& b) {
    if (a.Items().size() != b.Items().size()) return false;
    for (size_t i = 0; i < a.Items().size(); ++i) {
        const auto &x = a.Items()[i], &y = b.Items()[i];
        if (x.name != y.name || x.path != y.path || x.line != y.line || x.enabled != y.enabled) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return 0;
    editor::CBookMarkList list;
    list.isInProjectFolder = [](const std::string& p) { return p.size() % 2 == 0; };
    std::string error;
    if (!list.ExchangeXml(doc.document_element(), 1, &error)) return 0;
    pugi::xml_document out;
    pugi::xml_node project = out.append_child("Project");
    if (!list.ExchangeXml(project, 0, &error)) std::abort();
    editor::CBookMarkList back;
    back.isInProjectFolder = list.isInProjectFolder;
    if (!back.ExchangeXml(project, 1, &error)) std::abort();
    if (!SameItems(list, back)) std::abort();
    for (const auto& i : list.Items()) {
        if (i.line < 1 || i.line > 1000000) continue;
        // The delete may erase the item itself: its path and line are taken first.
        const std::string path = i.path;
        const int line = i.line;
        list.ShiftOnDelete(path, line, line + 2);
        list.ShiftOnInsert(path, line - 1, 3);
        break;
    }
    for (const auto& i : list.Items()) {
        int previous = -2147483647 - 1;
        for (int id : list.FileIndex(i.path)) {
            int line = list.Find(id)->line;
            if (line < previous) std::abort();
            previous = line;
        }
    }
    return 0;
}
