#pragma once
#include "contracts/BillData.h"
#include "platform/db/Db.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ListBox.h"

#include <vector>

// What the two receipt windows share in picking a bill and a receipt method.
namespace contracts {

// The receipt methods, each with its ID as item data; none chosen.
inline void fillReceiptMethods(ComboBox *box) {
    box->Clear();
    for (const ReceiptMethod &m : ListReceiptMethods(db::Db::shared())) {
        box->AddItem(m.name);
        box->setItemData(box->NewIndex(), m.id);
    }
    box->setListIndex(-1);
}

// Adds the free bills of a book, each with its ID as item data.
inline void addFreeBills(ListBox *list, const std::vector<FreeBill> &bills) {
    for (const FreeBill &b : bills) {
        list->AddItem(b.number);
        list->setItemData(list->NewIndex(), b.id);
    }
}

}  // namespace contracts
