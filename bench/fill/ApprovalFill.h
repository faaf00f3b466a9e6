#pragma once
// The approval steps of the reimbursement routes over the large institution
// (InstitutionFill.h), for the approver's in-tray, which must find a few
// dozen waiting steps among millions:
//
// - 4,800 more posts Q0201 … Q5000 (5,000 with the institution's P001 …
//   P200), post q in department D(q % 50 + 1) like the institution's, held
//   by E((q - 1) % 2000 + 1); Q4007 ended in 2020 (its 工号 still set);
// - every approved form (its first step agreed) gets steps 1 and 2, agreed
//   a day apart, and two in three forms under review have their first step
//   agreed and step 1 pending: each such step at post n of the 5,000
//   (spread by the form's id), in that post's department, except that one
//   in a hundred of the pending ones waits at Q2007; a first step still
//   pending stands in the department of its post. At 5,000,000 lines the
//   table holds about 3.5 million rows;
// - so E0007, who holds P007 and Q2007 (and held Q4007), has some sixty
//   steps waiting in his in-tray.
#include "platform/db/Db.h"

#include <QString>

namespace bench::approvals {

// The approver who holds two posts.
QString approver();

// Whether the steps are in the database already.
bool filled(const db::Db &db);

// Adds the posts and steps to a filled institution.
void fillApprovals(const db::Db &db);

}  // namespace bench::approvals
