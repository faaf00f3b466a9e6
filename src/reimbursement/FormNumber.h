#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <functional>

// Numbers of reimbursement forms: "BX" + year + "-" + 流水号 with at least
// six digits. 流水号 runs over the whole of 报销单表 and is not reset at a
// new year, so the first form of a year continues the count. Entry takes the
// year from the server's clock, contract payment from its payment date.
namespace reimbursement {

struct FormNumber {
    qint64 running = 0;  // 流水号
    QString text;        // 报销单编号
};

QString formNumberText(int year, qint64 running);

// The largest 流水号 plus one, bumped while its 报销单编号 is already taken
// (rows written by other programs may hold a number their 流水号 does not
// show). Reading it takes no lock: the unique index on 报销单编号 is what
// keeps two forms from sharing a number, see writeWithNewFormNumber.
FormNumber nextFormNumber(const db::Db &db, int year);

// Runs `write` (which inserts the header under the number it is given, in a
// transaction of its own) with a fresh number, and again with the next one
// while the unique index refuses the number because another workstation
// took it meanwhile (another program, or on SQLite another workstation),
// after a short pause of random length. On PostgreSQL the number is taken
// and the form written under a lock that serialises form creation, so that
// workstations creating at once do not lose numbers to one another; `write`
// runs then inside that transaction (its own one nests in it). Must be
// called outside a transaction: a refused statement spoils the transaction
// around it on PostgreSQL, so there the violation is passed on as it is.
using NumberedWrite = std::function<db::WriteResult(const FormNumber &)>;
db::WriteResult writeWithNewFormNumber(const db::Db &db, int year, const NumberedWrite &write);

}  // namespace reimbursement
