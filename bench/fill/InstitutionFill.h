#pragma once
// The data of a large institution over ten years, one fill for every
// benchmark (the running report and the annual plan, the lists, the payment
// window, voucher numbering, saving a form, the windows shown with data):
//
// - 2015 to 2024; 50 departments, 2,000 employees (employee e in department
//   (e - 1) % 50 + 1), 200 posts each held by one of them (P001 by E0001 …);
// - 200 fund categories (C001 …) of 50 funding items (S01 …, finance
//   subjects) in every year's annual plan "JH-" + year, which is started,
//   with 20 department plans of 100 rows beside it each year;
// - 2,000 special funds (ZX-00000001 …), 3,000 research projects (KT00001 …)
//   with ten plan subjects each, 500 managed funds (DG-000001 …), 5,000
//   quota plans (ED-00000001 …) with four employees' allowances each; their
//   receipts (20,000 special, 20,000 research of which a fifth for KT00001,
//   5,000 managed) and 10,000 allocations, numbered with their 流水号;
// - LINES reimbursement lines, four to a form (5,000,000: 1,250,000 forms),
//   the forms in date order over the ten years: three in five on school
//   funds, three in twenty each on special funds and research projects (one
//   in eight of those on KT00001), one in twenty each on managed funds and
//   quota plans, each by one of the employees; seven in ten paid in cash,
//   the others by online bank; one in ten from a contract payment, with its
//   contract record. State, reimburser, payment and subjects are spread
//   independently of each other and of the kind and fund. Forms older
//   than the last fiftieth are decided and mostly paid (some rejected,
//   voided, returned by the cashier or never submitted); the last fiftieth
//   holds every state: unsubmitted, under review, rejected, voided,
//   returned and about 2,100 cash and 900 online-bank forms waiting for the
//   cashier at 5,000,000 lines. Paid forms are on payment sheets of up to
//   40 forms of one method; those paid by online bank carry voucher
//   numbers. Every submitted form has its first approval step, pending at
//   a post while the form is under review.
// - Three forms of seven lines each (school, special, research), pending,
//   after the others (sevenLineForm).
//
// The forms go in month by month, each month in a transaction of its own,
// with the triggers that keep the running report's totals at work: the
// kept totals are what a database that grew form by form holds.
#include "platform/db/Db.h"

#include <QDate>
#include <QString>
#include <functional>

namespace bench::institution {

inline constexpr int kFirstYear = 2015;
inline constexpr int kLastYear = 2024;
inline constexpr int kCategories = 200;
inline constexpr int kItems = 50;
inline constexpr int kSpecialFunds = 2000;
inline constexpr int kProjects = 3000;
inline constexpr int kManagedFunds = 500;
inline constexpr int kQuotaPlans = 5000;
inline constexpr int kDepartments = 50;
inline constexpr int kEmployees = 2000;
inline constexpr int kPosts = 200;
inline constexpr qint64 kDefaultLines = 5000000;

// The last day of the data: the payment lists are cut off there and the
// windows open on it.
inline const QDate kToday(kLastYear, 12, 31);

// Codes as the fill writes them: department(7) "D007", employee(7) "E0007",
// post(7) "P007", category(7) "C007", item(7) "S07", special(7)
// "ZX-00000007", project(7) "KT00007", managed(7) "DG-000007", quota(7)
// "ED-00000007".
QString department(int n);
QString employee(int n);
QString post(int n);
QString category(int n);
QString item(int n);
QString special(int n);
QString project(int n);
QString managed(int n);
QString quota(int n);

// The 报销单ID of the seven-line form of kind 0 (school, C001), 1 (special,
// ZX-00000001) or 2 (research, KT00001), dated June of the last year and
// pending; it follows the filled forms.
qint64 sevenLineForm(const db::Db &db, int kind);

// Creates the schema on an empty database and fills it with `lines`
// reimbursement lines (kDefaultLines when 0), then gathers the statistics;
// prints what it took.
void fill(const db::Db &db, qint64 lines);

// The number of reimbursement lines of a filled database.
qint64 filledLines(const db::Db &db);

// A benchmark's own rows over the institution: the institution of `lines`
// reimbursement lines first when the database holds none (empty: the
// default size; "0": the schema alone, for benchmarks that read none of its
// tables), else the schema brought up to date; then bench::addOnce.
bool addToInstitution(const db::Db &db, const QString &lines, const char *what,
                      const std::function<bool(const db::Db &)> &present,
                      const std::function<void(const db::Db &)> &add);

}  // namespace bench::institution
