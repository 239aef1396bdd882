// Arenas and circular lists.
#include "kcc/list.h"

#include <cstdlib>

#include "kcc/error.h"

namespace kcc {
namespace {

// A block: its header (16 bytes: the next block, then the end of the block and the first free
// byte as offsets from the block's start), then the data.
struct Block {
    Block* next;
    uint32_t limit;
    uint32_t avail;  // 0: no data (the fixed first block)
};
constexpr size_t kHeaderSize = 16;
static_assert(sizeof(Block) <= kHeaderSize);
// Room taken from the system beyond the request, so that most requests are a pointer bump.
constexpr size_t kSlack = 10 * 1024;

constexpr size_t RoundUp8(size_t n) { return (n + 7) & ~size_t{7}; }

char* Base(Block* b) { return reinterpret_cast<char*>(b); }
size_t Room(const Block* b) { return b->avail == 0 ? 0 : b->limit - b->avail; }

// Each arena starts at a fixed first block of zero size.
Block g_first[3] = {};
Block* g_current[3] = {&g_first[0], &g_first[1], &g_first[2]};
Block* g_freeBlocks = nullptr;

List* g_freeNodes = nullptr;

[[noreturn]] void OutOfMemory() {
    ErrorById(2201, 501);
    throw RunAbort{1, false};
}

int ArenaIndex(int arena) { return arena >= 0 && arena < 3 ? arena : kPermArena; }

} // namespace

void* Allocate(size_t size, int arena) {
    arena = ArenaIndex(arena);
    size_t n = RoundUp8(size == 0 ? 1 : size);
    if (n < size) OutOfMemory();  // the rounding wrapped
    Block* ap = g_current[arena];
    while (n > Room(ap)) {
        Block* next = g_freeBlocks;
        if (next != nullptr) {
            // A free block that is still too small is linked in and passed over.
            g_freeBlocks = next->next;
        } else {
            size_t m = kHeaderSize + n + kSlack;
            // Offsets are 32-bit: a block is at most 4 GiB.
            if (m < n || m > UINT32_MAX) OutOfMemory();
            next = static_cast<Block*>(std::malloc(m));
            if (next == nullptr) OutOfMemory();
            next->limit = static_cast<uint32_t>(m);
        }
        next->avail = kHeaderSize;
        next->next = nullptr;
        ap->next = next;
        ap = next;
        g_current[arena] = ap;
    }
    char* p = Base(ap) + ap->avail;
    ap->avail += static_cast<uint32_t>(n);
    return p;
}

void* AllocateArray(size_t count, size_t size, int arena) {
    if (size != 0 && count > SIZE_MAX / size) OutOfMemory();
    return Allocate(count * size, arena);
}

void Deallocate(int arena) {
    arena = ArenaIndex(arena);
    Block* first = &g_first[arena];
    if (first->next != nullptr) {
        // The arena's chain goes in front of the free-block list.
        g_current[arena]->next = g_freeBlocks;
        g_freeBlocks = first->next;
        first->next = nullptr;
    }
    g_current[arena] = first;
    first->avail = 0;
    first->limit = 0;
    if (arena == kPermArena) g_freeNodes = nullptr;  // list nodes lived in the permanent arena
}

void ReleaseArenaMemory() {
    for (int a = 0; a < 3; a++) Deallocate(a);
    while (g_freeBlocks != nullptr) {
        Block* b = g_freeBlocks;
        g_freeBlocks = b->next;
        std::free(b);
    }
}

ArenaBlockInfo CurrentArenaBlock(int arena) {
    arena = ArenaIndex(arena);
    Block* b = g_current[arena];
    ArenaBlockInfo info;
    if (b == &g_first[arena]) return info;
    info.block = b;
    info.size = b->limit;
    info.avail = Base(b) + b->avail;
    return info;
}

List* Append(void* item, List* list) {
    List* node = g_freeNodes;
    if (node != nullptr)
        g_freeNodes = node->link;
    else
        node = static_cast<List*>(Allocate(sizeof(List), kPermArena));
    if (list != nullptr) {
        node->link = list->link;
        list->link = node;
    } else {
        node->link = node;
    }
    node->item = item;
    return node;
}

int32_t ListLength(const List* list) {
    if (list == nullptr) return 0;
    int32_t n = 0;
    const List* p = list;
    do {
        n++;
        p = p->link;
    } while (p != list);
    return n;
}

void** ListToArray(List** list, int arena) {
    int32_t n = ListLength(*list);
    void** array = static_cast<void**>(AllocateArray(static_cast<size_t>(n) + 1, sizeof(void*), arena));
    int32_t i = 0;
    if (*list != nullptr) {
        List* last = *list;
        List* p = last->link;
        for (;;) {
            array[i++] = p->item;
            List* next = p->link;
            p->link = g_freeNodes;
            g_freeNodes = p;
            if (p == last) break;
            p = next;
        }
    }
    array[i] = nullptr;
    *list = nullptr;
    return array;
}

} // namespace kcc
