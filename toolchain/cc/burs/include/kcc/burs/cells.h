// What both back ends do when a register's value must wait in a RAM cell: the store into the cell
// after the value's defining instruction, and the reload of the cell in place of a later operand.
// The back end gives its register model as `Model`:
//   int CellAddressOp() const     the address operator of a cell (its pointer size)
//   void Select(CcNode*) const    labels, reduces and prunes a new tree
//   void Allocate(CcNode*) const  chooses the registers of a new instruction
//   CcNode* LastUse(CcSymbol* r) const  the last instruction so far that uses register r
//   void Free(CcSymbol* r) const  gives r back to the free registers
#pragma once

#include <new>

#include "kcc/burs/order.h"
#include "kcc/dag.h"
#include "kcc/forest.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "kcc/sym.h"

namespace kcc::burs {

// After def, the instruction that computed r's value, stores r into the cell.
template <typename Model>
void StoreToCell(const Model& model, CcSymbol* r, CcNode* def, CcSymbol* cell) {
    // The register under a name of its own, read as a variable.
    auto* held = new (Allocate(sizeof(CcSymbol), kFuncArena)) CcSymbol();
    held->sclass = kClassRegister;
    held->name = held->asmname = r->asmname;
    held->backEnd[0] = r->backEnd[0];
    const int ty = OpTypeCode(def->op) + 1024 * OpSize(def->op);
    const int address = model.CellAddressOp();
    CcNode* read = NewNode(kINDIR + ty, NewNode(address, nullptr, nullptr, held), nullptr, nullptr);
    CcNode* store = NewNode(kASGN + ty, NewNode(address, nullptr, nullptr, cell), read, nullptr);
    store->flags |= kNodeSpills;
    model.Select(store);
    CcNode* after = def->next;
    Linearize(store, after);
    for (CcNode* n = def->next; n != after; n = n->next) model.Allocate(n);
}

// The i-th operand of p becomes a read of the cell, put in order before p.
template <typename Model>
void ReloadFromCell(const Model& model, CcNode* p, int i, CcSymbol* cell) {
    const CcNode* old = p->operands[i];
    const int ty = OpTypeCode(old->op) + 1024 * OpSize(old->op);
    CcNode* reload = NewNode(kINDIR + ty, NewNode(model.CellAddressOp(), nullptr, nullptr, cell), nullptr, nullptr);
    p->operands[i] = reload;
    model.Select(reload);
    int seen = 0;
    ReplacePrunedOperand(&p->kids[0], &seen, i, reload);
    ReplacePrunedOperand(&p->kids[1], &seen, i, reload);
    Linearize(reload, p);
}

// Spills r before `here`: its value goes to a new cell after the instruction that computed it, and
// every later instruction that reads r reads the cell; r is free again.
template <typename Model>
void SpillToCell(const Model& model, CcSymbol* r, CcNode* here) {
    CcNode* def = model.LastUse(r);
    if (def == nullptr) return;
    while (def->prevuse != nullptr) def = def->prevuse;
    const int32_t size = OpSize(def->op) > 0 ? OpSize(def->op) : 1;
    CcSymbol* cell = TypedTemporary(kClassAuto, OpTypeCode(def->op), size);
    StoreToCell(model, r, def, cell);
    for (CcNode* q = here->next; q != nullptr; q = q->next)
        for (int i = 0; i < 3; ++i) {
            CcNode* k = q->operands[i];
            if (k != nullptr && k->Has(kNodeRegistered) && k->syms[2] == r) ReloadFromCell(model, q, i, cell);
        }
    model.Free(r);
}

} // namespace kcc::burs
