// The cashier's payment window and the payment sheets browser on ten years of
// forms, as a command that a process timer runs beside the database's own
// shell (bench/BenchCommand.h has the command line):
//
//   bench_payment CONN fill
//   bench_payment CONN run|sql pending-cash|pending-bank|pending-dept|sheet|confirm
//
// The data, 2015 to 2024: 50 departments; 250,000 forms in date order with
// two lines each; the first 200,000 paid on 9,976 sheets, 20 forms a sheet
// and the last sheet (an online-bank one) with 500; the 50,000 of the last
// two years returned, rejected, voided, unsubmitted, under review and 4,000
// waiting for the cashier, half of them cash; one form in ten comes from a
// contract payment with its contract record. The figures: the pending lists
// as the window opens them (cash, online bank: every department up to the
// last day; pending-dept: the online-bank list of one department), sheet
// (the browser showing the 500-line sheet: its row and its lines) and confirm
// (paying the first 500 waiting online-bank forms in one sheet, then putting
// everything back in a second transaction, so that every run does the same
// work; the confirmation alone is printed on stderr). Each figure prints its
// own time in the process on stderr.
// bench/run-payment-table.sh times them.
#include "BenchCommand.h"
#include "reimbursement/PaymentData.h"

#include <QElapsedTimer>
#include <memory>

namespace {

using bench::Fill;
using bench::u;
using namespace reimbursement;

constexpr int kFirstYear = 2015;
constexpr int kForms = 250000;
constexpr int kPaid = 200000;
constexpr int kBigSheetFirst = kPaid - 499;  // the forms of the 500-line sheet
constexpr int kSheets = (kBigSheetFirst - 1) / 20 + 1;
constexpr int kDays = 3650;
const QDate kCutOff(2024, 12, 31);

// The day of form `i`: forms follow each other over the ten years.
QString formDay(const Fill &f, const QString &i) {
    const QString offset = u("((%1) * %2 / %3)").arg(i).arg(kDays).arg(kForms);
    return f.pg() ? u("(timestamp '%1-01-01' + %2 * interval '1 day')").arg(kFirstYear).arg(offset)
                  : u("datetime(julianday('%1-01-01') + %2)").arg(kFirstYear).arg(offset);
}

// The sheet of paid form i, the first form of sheet k, and the sheet's day
// (three days after its first form).
const QString kSheetOfForm = u("(CASE WHEN i >= %1 THEN %2 ELSE (i - 1) / 20 + 1 END)").arg(kBigSheetFirst).arg(kSheets);
QString firstFormOf(const QString &k) {
    return u("(CASE WHEN %1 = %2 THEN %3 ELSE (%1 - 1) * 20 + 1 END)").arg(k).arg(kSheets).arg(kBigSheetFirst);
}
QString sheetDay(const Fill &f, const QString &k) { return f.daysAfter(formDay(f, firstFormOf(k)), 3); }
// Odd sheets are cash sheets, even ones online-bank sheets.
QString sheetNumber(const Fill &f, const QString &k) {
    return u("CASE WHEN %1 % 2 = 1 THEN '现金-' || %2 || '-' || %3 ELSE '网上银行-' || %2 || '-' || %4 END")
        .arg(k, f.yearOf(sheetDay(f, k)), f.code("", k, 6), f.code("", k, 5));
}

void fillRows(const db::Db &db) {
    const Fill f(db, kFirstYear);
    f.run(50, u("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 显示协调位置)"),
          f.code("D", u("i"), 3) + u(", '部门' || i, i"));
    const QString day = formDay(f, u("i"));
    // The forms after the paid ones are in a state by i % 25: 0 and 1
    // waiting for the cashier, and the others as said below.
    const QString paid = u("i <= %1").arg(kPaid);
    const QString cash = u("(CASE WHEN %1 THEN %2 % 2 = 1 ELSE i % 2 = 1 END)").arg(paid, kSheetOfForm);
    const QString k = kSheetOfForm;
    f.run(kForms,
          u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 流水号, 部门代号, 报销单类别, 经费类别, 报销日期, 摘要, 金额, 付款方式, "
            "发卡银行, 银行卡号, 对方单位名称, 对方帐号, 对方银行, 报销人姓名, 报销人, 报批日期, 审批日期, 审批通过, "
            "作废日期, 报销单来源, 报销支付单编号, 财务支付确认日期, 出纳退回, 出纳退回日期)"),
          u("i, ") + f.code("BX", u("i"), 8) + u(", i, ") + f.code("D", u("i % 50 + 1"), 3) + u(", '办学经费', ") +
              f.code("C", u("i % 200 + 1"), 3) + u(", ") + day + u(", '差旅费' || i, ((i * 7919) % 12000000) / 100.0, ") +
              u("CASE WHEN %1 THEN '现金' ELSE '银行-网上银行' END, ").arg(cash) +
              u("CASE WHEN %1 THEN '中国工商银行' END, CASE WHEN %1 THEN '622202' || ").arg(cash) + f.code("", u("i"), 13) +
              u(" END, CASE WHEN NOT %1 THEN '供应商' || (i % 900) END, CASE WHEN NOT %1 THEN '3100' || ").arg(cash) +
              f.code("", u("i"), 12) + u(" END, CASE WHEN NOT %1 THEN '中国建设银行' END, '报销人' || (i % 300), ").arg(cash) +
              f.code("E", u("i % 300 + 1"), 4) +
              // submitted unless i % 25 is 14 to 16; decided unless also 17 to 19
              u(", CASE WHEN %1 OR i % 25 NOT BETWEEN 14 AND 16 THEN ").arg(paid) + f.daysAfter(day, 1) +
              u(" END, CASE WHEN %1 OR i % 25 NOT BETWEEN 14 AND 19 THEN ").arg(paid) + f.daysAfter(day, 2) +
              // rejected: 7 to 11; voided: 12 and 13
              u(" END, CASE WHEN NOT %1 AND i % 25 BETWEEN 7 AND 11 THEN 0 ELSE 1 END, ").arg(paid) +
              u("CASE WHEN NOT %1 AND i % 25 IN (12, 13) THEN ").arg(paid) + f.daysAfter(day, 3) +
              u(" END, CASE WHEN i % 10 = 0 THEN '合同付款' END, CASE WHEN %1 THEN ").arg(paid) + sheetNumber(f, k) +
              u(" END, CASE WHEN %1 THEN ").arg(paid) + sheetDay(f, k) +
              // returned: 2 to 6 and 20 to 24
              u(" END, CASE WHEN NOT %1 AND (i % 25 BETWEEN 2 AND 6 OR i % 25 >= 20) THEN 1 ELSE 0 END, "
                "CASE WHEN NOT %1 AND (i % 25 BETWEEN 2 AND 6 OR i % 25 >= 20) THEN ")
                  .arg(paid) +
              f.daysAfter(day, 3) + u(" END"));
    f.run(kForms * 2, u("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额)"),
          u("(i + 1) / 2, '明细' || i, ") + f.code("50102", u("i % 20 + 1"), 2) + u(", ((i * 7919) % 6000000) / 100.0"));
    f.run(kSheets, u("INSERT INTO 报销支付确认单 (报销支付单编号, 流水号, 支付日期, 确认人, 支付方式, 金额)"),
          sheetNumber(f, u("i")) + u(", i, ") + sheetDay(f, u("i")) +
              u(", '出纳', CASE WHEN i % 2 = 1 THEN '现金' ELSE '网上银行' END, 0"));
    db.exec(u("INSERT INTO 报销支付确认清单 (报销支付单编号, 凭证编号, 银行, 卡号, 姓名, 单位, 金额) "
              "SELECT 报销支付单编号, 报销单编号, COALESCE(发卡银行, 对方银行), COALESCE(银行卡号, 对方帐号), "
              "CASE WHEN 付款方式 = '现金' THEN 报销人姓名 END, 对方单位名称, 金额 FROM 报销单表 "
              "WHERE 报销支付单编号 IS NOT NULL ORDER BY 报销单ID"));
    db.exec(u("UPDATE 报销支付确认单 SET 金额 = (SELECT SUM(金额) FROM 报销支付确认清单 "
              "WHERE 报销支付确认清单.报销支付单编号 = 报销支付确认单.报销支付单编号)"));
    db.exec(u("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 科目代号, 凭证编号, 支付确认单编号) "
              "SELECT 报销单ID, 报销日期, 金额, '5010201', 报销单编号, 报销支付单编号 FROM 报销单表 WHERE 报销单来源 = '合同付款'"));
}

// The number of the 500-line sheet, dated as sheetDay dates it.
const QString kBigSheet = u("网上银行-%1-%2")
                              .arg(QDate(kFirstYear, 1, 1).addDays(qint64(kBigSheetFirst) * kDays / kForms + 3).year())
                              .arg(kSheets, 5, 10, QLatin1Char('0'));

std::function<void()> pendingFigure(const db::Db &db, PaymentMethod m, const QString &dept) {
    return [&db, m, dept] { pendingForms(db, PendingFilter{m, kCutOff, dept}); };
}

// Pays the first 500 waiting online-bank forms in one sheet, then puts the
// forms, the contract records and the sheet back as they were.
void confirmAndUndo(const db::Db &db) {
    std::vector<qint64> ids;
    for (const QSqlRecord &r : db.rows(
             u("SELECT 报销单ID FROM 报销单表 WHERE 付款方式 = '银行-网上银行' AND 报销日期 < ? AND 财务支付确认日期 IS NULL "
               "AND 报销支付单编号 IS NULL AND 报批日期 IS NOT NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1 AND 出纳退回 = 0 "
               "AND 作废日期 IS NULL ORDER BY 报销日期, 报销单ID LIMIT 500"),
             {kCutOff.addDays(1)}))
        ids.push_back(r.value(0).toLongLong());
    QElapsedTimer t;
    t.start();
    const ConfirmationResult r = confirmPayment(db, Confirmation{PaymentMethod::OnlineBank, kCutOff, u("出纳"), ids});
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

// The figure with its own time (in the process, after connecting) on stderr.
std::function<void()> timed(const QString &name, std::function<void()> work) {
    return [name, work] {
        QElapsedTimer t;
        t.start();
        work();
        std::fprintf(stderr, "%s: %.1f ms\n", qPrintable(name), double(t.nsecsElapsed()) / 1e6);
    };
}

std::function<void()> figureOf(const db::Db &db, const QString &name) {
    if (name == u("pending-cash"))
        return pendingFigure(db, PaymentMethod::Cash, QString());
    if (name == u("pending-bank"))
        return pendingFigure(db, PaymentMethod::OnlineBank, QString());
    if (name == u("pending-dept"))
        return pendingFigure(db, PaymentMethod::OnlineBank, u("D007"));
    if (name == u("sheet"))
        return [&db] {
            const auto sheet = sheetByNumber(db, kBigSheet);
            if (!sheet || sheetLines(db, sheet->number).size() != 500)
                throw db::DbError(-1, u("the 500-line sheet is missing"));
        };
    if (name == u("confirm"))
        return [&db] { confirmAndUndo(db); };
    throw db::DbError(-1, u("unknown figure ") + name);
}

std::function<void()> figure(const db::Db &db, const QString &name) { return timed(name, figureOf(db, name)); }

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_payment CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &) {
            bench::fillDatabase(db, fillRows);
            std::printf("paid forms: %lld; waiting cash, online bank: %zu, %zu\n",
                        db.scalar(u("SELECT COUNT(*) FROM 报销单表 WHERE 报销支付单编号 IS NOT NULL")).toLongLong(),
                        pendingForms(db, PendingFilter{PaymentMethod::Cash, kCutOff, {}}).size(),
                        pendingForms(db, PendingFilter{PaymentMethod::OnlineBank, kCutOff, {}}).size());
        },
        figure);
}
