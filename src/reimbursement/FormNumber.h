#pragma once
#include "platform/db/Numbering.h"

#include <QString>

// Numbers of reimbursement forms: "BX" + year + "-" + 流水号 with at least
// six digits. 流水号 runs over the whole of 报销单表 and is not reset at a
// new year, so the first form of a year continues the count. Entry takes the
// year from the server's clock, contract payment from its payment date. A
// form is created under db::writeWithNewNumber(db, formNumbering(year), …).
namespace reimbursement {

QString formNumberText(int year, qint64 running);

db::Numbering formNumbering(int year);

}  // namespace reimbursement
