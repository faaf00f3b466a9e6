// The cashier's payment window and the payment sheets browser on the data of
// a large institution (fill/InstitutionFill.h), as a command that a process
// timer runs beside the database's own shell (bench/BenchCommand.h has the
// command line):
//
//   bench_payment CONN fill [LINES]
//   bench_payment CONN run|sql pending-cash|pending-bank|pending-dept|sheet|confirm|confirm200
//
// The figures: the pending lists as the window opens them (cash, online
// bank: every department up to the last day; pending-dept: the online-bank
// list of one department), sheet (the browser showing the first cash sheet:
// its row and its lines) and confirm (paying the first 500 waiting
// online-bank forms, as many as there are, in one sheet, then putting
// everything back in a second transaction, so that every run does the same
// work; the confirmation alone is printed on stderr); confirm200 the same
// for 200 forms. Each figure prints its
// own time in the process on stderr. bench/run-payment-table.sh times them.
#include "core/LogonContext.h"
#include "BenchCommand.h"
#include "fill/InstitutionFill.h"
#include "reimbursement/PaymentData.h"
#include "fill/BenchLogIn.h"

#include <QElapsedTimer>
#include <memory>

namespace {

using bench::u;
using namespace reimbursement;
namespace inst = bench::institution;

const QDate kCutOff = inst::kToday;
const QString kFirstCashSheet = u("现金-%1-000001").arg(inst::kFirstYear);

std::function<void()> pendingFigure(const db::Db &db, PaymentMethod m, const QString &dept) {
    return [&db, m, dept] { pendingForms(db, PendingFilter{m, kCutOff, dept}); };
}

// Pays the first `count` waiting online-bank forms in one sheet, then puts
// the forms, the contract records and the sheet back as they were.
void confirmAndUndo(const db::Db &db, int count) {
    const core::ActingUser cashier = inst::logInAt(db, inst::employee(200), inst::post(200), {kPaymentControl});
    std::vector<qint64> ids;
    for (const QSqlRecord &r : db.rows(
             u("SELECT 报销单ID FROM 报销单表 WHERE 付款方式 = '银行-网上银行' AND 报销日期 < ? AND 财务支付确认日期 IS NULL "
               "AND 报销支付单编号 IS NULL AND 报批日期 IS NOT NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1 AND 出纳退回 = 0 "
               "AND 作废日期 IS NULL ORDER BY 报销日期, 报销单ID LIMIT ?"),
             {kCutOff.addDays(1), count}))
        ids.push_back(r.value(0).toLongLong());
    // As the cashier's pending list holds them.
    Confirmation c{PaymentMethod::OnlineBank, kCutOff, {}};
    for (const PendingForm &f : pendingForms(db, PendingFilter{PaymentMethod::OnlineBank, kCutOff, {}}))
        if (std::find(ids.begin(), ids.end(), f.id) != ids.end())
            c.forms.push_back(*f.handle);
    QElapsedTimer t;
    t.start();
    const ConfirmationResult r = confirmPayment(db, cashier, c);
    std::fprintf(stderr, "confirming %zu forms: %.1f ms\n", r.paid.size(), double(t.nsecsElapsed()) / 1e6);
    if (!r.result.isDone() || r.paid.size() != ids.size())
        throw db::DbError(-1, u("the confirmation did not pay every form"));
    db::Transaction tx(db);
    db.exec(u("UPDATE 合同收付款记录 SET 支付确认单编号 = NULL WHERE 支付确认单编号 = ?"), {r.sheetNumber});
    db.exec(u("UPDATE 报销单表 SET 报销支付单编号 = NULL, 财务支付确认日期 = NULL WHERE 报销支付单编号 = ?"), {r.sheetNumber});
    db.exec(u("DELETE FROM 报销支付确认清单 WHERE 报销支付单编号 = ?"), {r.sheetNumber});
    db.exec(u("DELETE FROM 报销支付确认单 WHERE 报销支付单编号 = ?"), {r.sheetNumber});
    tx.commit();
}

std::function<void()> figureOf(const db::Db &db, const QString &name) {
    if (name == u("pending-cash"))
        return pendingFigure(db, PaymentMethod::Cash, QString());
    if (name == u("pending-bank"))
        return pendingFigure(db, PaymentMethod::OnlineBank, QString());
    if (name == u("pending-dept"))
        return pendingFigure(db, PaymentMethod::OnlineBank, inst::department(7));
    if (name == u("sheet"))
        return [&db] {
            const auto sheet = sheetByNumber(db, kFirstCashSheet);
            if (!sheet || sheetLines(db, sheet->number).empty())
                throw db::DbError(-1, u("the first cash sheet is missing"));
        };
    if (name == u("confirm"))
        return [&db] { confirmAndUndo(db, 500); };
    if (name == u("confirm200"))  // the cashier's batch of a busy day
        return [&db] { confirmAndUndo(db, 200); };
    throw db::DbError(-1, u("unknown figure ") + name);
}

std::function<void()> figure(const db::Db &db, const QString &name) { return bench::timedFigure(name, figureOf(db, name)); }

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_payment CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &lines) {
            inst::fill(db, lines.toLongLong());
            std::printf("paid forms: %lld; waiting cash, online bank: %zu, %zu\n",
                        db.scalar(u("SELECT COUNT(*) FROM 报销单表 WHERE 报销支付单编号 IS NOT NULL")).toLongLong(),
                        pendingForms(db, PendingFilter{PaymentMethod::Cash, kCutOff, {}}).size(),
                        pendingForms(db, PendingFilter{PaymentMethod::OnlineBank, kCutOff, {}}).size());
        },
        figure);
}
