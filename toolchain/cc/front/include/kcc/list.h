// The front end's arenas and its circular lists.
//
// Three arenas whose contents die together: permanent (until the end of the compilation),
// function (the function being compiled) and statement (one statement's code generation).
// Nothing is freed one object at a time; an arena is emptied as a whole and its blocks are kept
// for reuse by any arena.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kcc {

enum ArenaId : int { kPermArena = 0, kFuncArena = 1, kStmtArena = 2 };

// size bytes rounded up to a multiple of 8, aligned to 8, not cleared. Out of memory reports
// error 2201 and ends the run at once (exit code 1, no end message).
void* Allocate(size_t size, int arena);
void* AllocateArray(size_t count, size_t size, int arena);
void Deallocate(int arena);

// Returns every block (in use or free) to the system; the end of the process, and tests.
void ReleaseArenaMemory();

// What tests look at: the current block of an arena, its total size in bytes (header included)
// and its first free byte.
struct ArenaBlockInfo {
    const void* block = nullptr;
    size_t size = 0;
    const char* avail = nullptr;
};
ArenaBlockInfo CurrentArenaBlock(int arena);

// A circular singly linked list, referred to by its last node (whose link is the first node);
// an empty list is null.
struct List {
    void* item;
    List* link;
};

List* Append(void* item, List* list);
int32_t ListLength(const List* list);
// A null-terminated array of the items in order, allocated in the arena; the list's nodes are
// released and *list becomes null.
void** ListToArray(List** list, int arena);

} // namespace kcc
