#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"
#include "reimbursement/EntryLines.h"
#include "reimbursement/FormData.h"
#include "reimbursement/FormState.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// What the reimbursement entry window reads and writes: the user's list of
// forms, a form's approval history (its header, lines and receipts come from
// FormData), the funds a user may book on with their subjects, and the
// writes that create and modify a form.
// Every function throws db::DbError when the database refuses.
namespace reimbursement {

// The menu item of the entry window, whose right every write of a form by
// its maker needs (creating, changing, submitting, voiding it, its
// receipts).
inline const core::Right kEntryRight{QStringLiteral("frm报销单处理"), QStringLiteral("报销单处理")};

// The four kinds of fund that entry offers, stored in 报销单类别 by word.
enum class FundKind { School, Special, Research, Quota };
QString fundKindWord(FundKind kind);  // "办学经费", "专项经费", "课题经费", "额度报销"
std::optional<FundKind> fundKindOf(const QString &word);

// The user's salary card: the first row of 银行卡设置 for him.
struct BankCard {
    QString bank;
    QString number;
};
std::optional<BankCard> readBankCard(const db::Db &db, const QString &userId);

// ---------------------------------------------------------------- the list

enum class ListFilter {
    Default,      // this month's, and every form not yet submitted or still in approval
    Unsubmitted,  // never submitted, not voided
    UnderReview,  // submitted and not decided
    Approved,     // decided with approval, dated in the range
    Rejected,     // decided without approval, dated in the range
};

struct FormListRow {
    qint64 id = 0;
    QString number;
    QDate date;
    QString summary;
    QString kind;     // 报销单类别
    QString payment;  // 付款方式
    Money amount;
    QString fund;     // 经费类别
    FormStateColumns state;
    QDate paidOn;     // 财务支付确认日期
    std::optional<db::ListHandle<FormRecord>> handle;  // what the list's buttons act on
    std::optional<db::Image<FormRecord>> image;        // the form as listed, which the list's buttons compare
};

// The forms whose 报销人 is the user, shorter numbers first, then by number.
// `today` is the server's date (the default filter's month); `from` and `to`
// bound 报销日期 for the two decided filters, both days whole.
std::vector<FormListRow> listForms(const db::Db &db, const QString &userId, ListFilter filter, const QDate &today,
                                   const QDate &from = {}, const QDate &to = {});
// One form as the list shows it.
std::optional<FormListRow> readListRow(const db::Db &db, qint64 formId);

// ---------------------------------------------------------------- one form

// One step of the form's approval route.
struct RouteHistoryRow {
    QString deptPost;   // department name + " " + post name (the code of one that is gone)
    QString approver;   // who decided, or the post's holder while pending or ahead
    QString opinion;
    QDateTime decidedAt;  // invalid while pending
    bool agreed = false;
    bool ahead = false;  // a step of the frozen route the form has not reached yet
};
// The recorded steps in step order, then, while the last of them is pending,
// the steps of the frozen route beyond it, so that the whole way ahead shows;
// a step whose post or department is no longer in the organisation tables is
// listed too.
std::vector<RouteHistoryRow> readRouteHistory(const db::Db &db, qint64 formId);

// ---------------------------------------------------------------- funds

// A fund the user may book on. For the quota kind also the plan's subject
// and the remainder of the user's allowance (which may be negative).
struct FundItem {
    QString code;
    QString name;
    Money remainder;
    QString subjectCode;
    QString subjectName;
    QString text() const { return code + QLatin1Char(' ') + name; }
};

struct FundList {
    std::vector<FundItem> items;
    QString startedPlan;  // school funds: the started annual plan of the year
};

// The funds of a kind for the user, for a form booked in `formDate`'s year
// and month. The quota remainders leave out `formId` (0 for a new form).
FundList listFunds(const db::Db &db, FundKind kind, const QString &userId, const QDate &formDate, qint64 formId = 0);

// Whether the user may book a form of `formDate` on the fund: the rule of
// listFunds, which offers the funds, is the rule of every write too.
bool mayBookOn(const db::Db &db, FundKind kind, const QString &userId, const QDate &formDate, const QString &fund);

struct SubjectItem {
    QString code;
    QString name;
    QString text() const { return code + QLatin1Char(' ') + name; }
};
// The subjects a line of the fund may charge: the reimbursable items of the
// category in the started plan (school funds), the plan subjects of a
// special fund or research project, the plan's subject for a quota plan.
std::vector<SubjectItem> listSubjects(const db::Db &db, FundKind kind, const QString &fundCode,
                                      const QString &startedPlan);

// The quota remainder: the user's allowance on the plan less his other forms
// on it that count (see quotaCountedCondition). Empty when the user has no
// allowance on the plan.
std::optional<Money> quotaRemainder(const db::Db &db, const QString &userId, const QString &planNumber,
                                    qint64 excludedFormId);

// The forms that use up quota: those not submitted and not voided, and the
// submitted ones that the counting rule counts, forms the cashier returned
// left out (a rejected or returned form gives its amount back). A condition
// on 报销单表 (under its own name), for the list and the submission limit
// alike.
QString quotaCountedCondition();

// ---------------------------------------------------------------- writes

struct FormDraft {
    FundKind kind = FundKind::School;
    QString fund;
    QDate date;
    bool cash = true;
    QString cardBank, cardNumber;
    QString payee, payeeBank, payeeAccount;
    std::vector<LineEntry> lines;
};

// Numbers the form "BX" + the server's year + "-" + running number (as
// formNumbering) and writes header
// and lines in one transaction, the acting user its maker (报销人, his
// archived name, the department of his post); Done carries the new
// 报销单ID. Refused when he may not act now with the entry window's right
// (core::actAs), without a fund, with more lines than entry takes, when the
// fund or a subject no longer exists, when the fund is not one he may book
// on (mayBookOn), and when a payee box of the chosen method holds "|", a
// control character or a character GBK cannot hold (bankBoxRefusal, naming
// the box).
// What a save of a form leaves its window: the form as stored by that save,
// header, lines and list row, read inside it before it committed (a read
// after the commit could take another workstation's change for the save's).
struct SavedForm {
    FormHeader header;
    std::vector<FormLine> lines;
    FormListRow listRow;
};

// `saved`, when given, receives the form as stored. On PostgreSQL the
// commit itself writes the new form's number: `saved` then holds the form as
// read inside the save with that number, unless anything else of it
// changed in between, when its image is the one read inside (the next save
// meets the change).
db::WriteResult createForm(const db::Db &db, const core::ActingUser &user, const FormDraft &draft,
                           SavedForm *saved = nullptr);

// Rewrites an unsubmitted form's header (date, payment and the chosen
// method's payee columns) and its lines: the stored lines as the window read
// them (each compared), new ones added. `asRead` is the form as the window
// read it (FormHeader::image): ChangedMeanwhile when it or a stored line it
// rewrites was changed, submitted or voided meanwhile; Refused when the user
// may not act now, when the form is not his (its 报销人), when he no longer
// holds a post in its department, when a line is of another form, when the
// form is moved to a date on which he may not book on its fund (mayBookOn,
// with the message of createForm), and as
// createForm for the lines (a new or changed line's subject must be one the
// stored form's fund offers).
// `saved`, when given, receives the form as stored by this change.
db::WriteResult modifyForm(const db::Db &db, const core::ActingUser &user, const db::Image<FormRecord> &asRead,
                           const FormDraft &draft, SavedForm *saved = nullptr);

}  // namespace reimbursement
