// The funds running report, the annual plan, the approval in-tray, the first
// review's balance checks, the entry window's lists, saving a form and
// numbering vouchers, on the data of a large institution
// (fill/InstitutionFill.h), as a command that a process timer runs beside
// the database's own shell:
//
//   ledger_bench CONN fill LINES          create the schema and fill it
//   ledger_bench CONN run FIGURE [TIMES]  compute a figure TIMES times
//   ledger_bench CONN sql FIGURE [TIMES]  print the statements the figure
//                                         runs, values written in, for
//                                         sqlite3 or psql
//
// CONN is "sqlite:FILE" or "pg:HOST:PORT/DATABASE" (user postgres). FIGURE is
// school, special, projects (one list of the report for December of the last
// year), report (the three lists with the plan number), report-june (the
// same for June), plan (what the plan window reads when it opens), intray
// (the approval in-tray of one holder of a post), balance-school,
// balance-special, balance-research (the first review's balance check of a
// form with seven lines), entry-list (one user's forms in the entry
// window's default list), entry-funds (the school funds and the subjects of
// one category), save (a new form of seven lines, taken out again after:
// a process's first is its session's first save, the others warm ones),
// save-bare (the statements of such a save, as another connection sent
// them, run bare in one transaction and taken out again after: a process's
// first run prepares them too, as a session's first save must; beside it in
// bench/run-ratio-table.sh)
// or vouchers (voucher numbers for twenty forms waiting for online-bank
// payment, taken off again after). Each figure prints its own time in the
// process on stderr. bench/run-ledger-table.sh makes the table.
#include "core/LogonContext.h"
#include "BenchCommand.h"
#include "fill/InstitutionFill.h"
#include "plan/AnnualPlanData.h"
#include "plan/FundsRunningReport.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/BalanceChecks.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/VoucherData.h"
#include "fill/BenchLogIn.h"

#include <QElapsedTimer>

#include <memory>

namespace {

using bench::u;
namespace inst = bench::institution;

constexpr int kYear = inst::kLastYear;
constexpr int kMonth = 12;

// The figure with its own time (in the process, after connecting) on stderr.
void timed(const char *name, const std::function<void()> &work) {
    QElapsedTimer t;
    t.start();
    work();
    std::fprintf(stderr, "%s: %.2f ms\n", name, double(t.nsecsElapsed()) / 1e6);
}

// A new school-funds form of seven lines by employee E0007.
reimbursement::FormDraft sevenLineDraft() {
    reimbursement::FormDraft d;
    d.fund = inst::category(7);
    d.date = QDate(kYear, 12, 20);
    d.cardBank = u("中国工商银行");
    d.cardNumber = u("6222020000000000007");
    for (int line = 1; line <= 7; ++line)
        d.lines.push_back({std::nullopt, u("办公用品%1").arg(line), inst::item(line), Money::fromUnits(1234500 + line * 100)});
    return d;
}

core::ActingUser sevenLineMaker(const db::Db &db) {
    return inst::logInAt(db, inst::employee(7), inst::post(7), {reimbursement::kEntryRight.control});
}

// Deletes the forms from `firstId` on with their lines (those a figure
// saved), so that every run does the same work.
void takeOutFormsFrom(const db::Db &db, qint64 firstId) {
    db::Transaction tx(db);
    db.exec(u("DELETE FROM 报销单明细 WHERE 报销单ID >= ?"), {firstId});
    db.exec(u("DELETE FROM 报销单表 WHERE 报销单ID >= ?"), {firstId});
    tx.commit();
}

qint64 nextFormId(const db::Db &db) {
    return db.scalar(u("SELECT COALESCE(MAX(报销单ID), 0) + 1 FROM 报销单表")).toLongLong();
}

// The seven-line form saved, timed, then deleted again.
void saveAndTakeOut(const db::Db &db) {
    const reimbursement::FormDraft d = sevenLineDraft();
    const core::ActingUser maker = sevenLineMaker(db);
    db::WriteResult r;
    timed("save", [&] { r = reimbursement::createForm(db, maker, d); });
    if (!r.isDone())
        throw db::DbError(-1, u("the form was not saved: ") + r.reason);
    takeOutFormsFrom(db, r.value.toLongLong());
}

// The same save's statements run bare beside it: captured from a save on a
// connection of their own (this one stays as fresh as the program's first
// save finds its own), kept with the form they wrote (its lines' statement
// names it) until the process ends. Each run: BEGIN, the statements, COMMIT,
// timed; the first one prepares them too. Then what the run wrote goes.
class BareSave {
public:
    explicit BareSave(const db::Db &db) : db_(db) {
        const QSqlDatabase q = db.database();
        db::ConnectionSettings s;
        if (db.dialect().isPostgres()) {
            s.server = q.hostName() + u(":") + QString::number(q.port());
            s.user = q.userName();
        }
        s.database = q.databaseName();
        const db::Db other = db::Db::open(s, u("bench-capture"));
        const reimbursement::FormDraft d = sevenLineDraft();
        const core::ActingUser maker = sevenLineMaker(other);
        db::WriteResult r;
        statements_ = bench::statementsOf([&] { r = reimbursement::createForm(other, maker, d); });
        db::Db::close(u("bench-capture"));
        if (!r.isDone())
            throw db::DbError(-1, u("the form was not saved: ") + r.reason);
        captured_ = r.value.toLongLong();
    }
    ~BareSave() { takeOutFormsFrom(db_, captured_); }

    void run() {
        const qint64 from = nextFormId(db_);
        const qint64 linesFrom = db_.scalar(u("SELECT COALESCE(MAX(ID), 0) + 1 FROM 报销单明细")).toLongLong();
        timed("save-bare", [&] {
            db_.begin();
            if (!reader_)
                reader_ = std::make_unique<bench::BareReader>(db_, statements_);
            reader_->pass();
            db_.commit();
        });
        db::Transaction tx(db_);
        db_.exec(u("DELETE FROM 报销单明细 WHERE ID >= ?"), {linesFrom});
        db_.exec(u("DELETE FROM 报销单表 WHERE 报销单ID >= ?"), {from});
        tx.commit();
    }

private:
    db::Db db_;
    std::vector<bench::Statement> statements_;
    qint64 captured_ = 0;
    std::unique_ptr<bench::BareReader> reader_;
};

// Voucher numbers for the first twenty forms waiting for the cashier's
// online-bank payment, timed, then taken off again.
void numberAndTakeOff(const db::Db &db) {
    std::vector<qint64> ids;
    QVariantList values;
    std::vector<db::ListHandle<reimbursement::FormRecord>> forms;
    for (const QSqlRecord &r : db.rows(
             u("SELECT 报销单ID FROM 报销单表 WHERE 付款方式 = '银行-网上银行' AND 报销日期 < ? AND 报批日期 IS NOT NULL "
               "AND 审批日期 IS NOT NULL AND 审批通过 = 1 AND 财务支付确认日期 IS NULL AND 报销支付单编号 IS NULL "
               "AND 出纳退回 = 0 AND 作废日期 IS NULL ORDER BY 报销日期, 报销单ID LIMIT 20"),
             {inst::kToday.addDays(1)})) {
        ids.push_back(r.value(0).toLongLong());
        values << r.value(0);
    }
    for (const reimbursement::PendingForm &f :
         reimbursement::pendingForms(db, {reimbursement::PaymentMethod::OnlineBank, inst::kToday, QString()}))
        if (std::find(ids.begin(), ids.end(), f.id) != ids.end())
            forms.push_back(*f.handle);
    const core::ActingUser cashier = inst::logInAt(db, inst::employee(200), inst::post(200), {reimbursement::kPaymentControl});
    reimbursement::VoucherNumbering n;
    timed("vouchers", [&] { n = reimbursement::numberVouchers(db, cashier, forms); });
    if (!n.result.isDone() || n.given.size() != ids.size())
        throw db::DbError(-1, u("the vouchers were not numbered"));
    db.exec(u("UPDATE 报销单表 SET 凭证编号 = NULL, 凭证流水号 = NULL WHERE 报销单ID IN (%1)")
                .arg(QStringList(int(ids.size()), u("?")).join(u(", "))),
            values);
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    const auto report = std::make_shared<plan::FundsRunningReport>(db);
    const QString number = plan::annualPlanNumber(kYear);
    if (name == u("save"))
        return [&db] { saveAndTakeOut(db); };
    if (name == u("save-bare")) {
        const auto bare = std::make_shared<BareSave>(db);  // one capture, taken out with the figure
        return [bare] { bare->run(); };
    }
    if (name == u("vouchers"))
        return [&db] { numberAndTakeOff(db); };
    if (name == u("school"))
        return [=] { report->schoolFunds(number, kYear, kMonth); };
    if (name == u("special"))
        return [=] { report->specialFunds(kYear, kMonth); };
    if (name == u("projects"))
        return [=] { report->researchProjects(kYear, kMonth); };
    for (const int month : {kMonth, 6})
        if (name == (month == kMonth ? u("report") : u("report-june")))
            return [=] {
                report->schoolFunds(report->startedPlanNumber(kYear), kYear, month);
                report->specialFunds(kYear, month);
                report->researchProjects(kYear, month);
            };
    if (name == u("plan"))
        return [&db] {
            plan::loadFundCategories(db, kYear);
            plan::loadFundingItems(db, kYear);
            plan::loadAnnualPlan(db, kYear);
            plan::loadAnnualPlanRows(db, plan::annualPlanNumber(kYear));
        };
    // The entry window: one user's list with the default option, and the
    // school funds of the year with the subjects of one category.
    if (name == u("entry-list"))
        return [&db] {
            reimbursement::listForms(db, inst::employee(7), reimbursement::ListFilter::Default, QDate(kYear, kMonth, 15));
        };
    if (name == u("entry-funds"))
        return [&db] {
            const auto funds = reimbursement::listFunds(db, reimbursement::FundKind::School, inst::employee(7),
                                                        QDate(kYear, kMonth, 15));
            reimbursement::listSubjects(db, reimbursement::FundKind::School, inst::category(7), funds.startedPlan);
        };
    if (name == u("intray"))
        return [&db] { reimbursement::loadInTray(db, inst::employee(1)); };
    for (int k = 0; k < 3; ++k)
        if (name == QStringList{u("balance-school"), u("balance-special"), u("balance-research")}[k])
            return [&db, k] { reimbursement::checkFirstReview(db, inst::sevenLineForm(db, k), kYear); };
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

// Each figure prints its own time in the process on stderr (save and
// vouchers that of the save and the numbering alone).
std::function<void()> timedFigure(const db::Db &db, const QString &name) {
    std::function<void()> run = figure(db, name);
    if (name == u("save") || name == u("save-bare") || name == u("vouchers"))
        return run;
    const QByteArray label = name.toUtf8();
    return [run, label] { timed(label.constData(), run); };
}

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "ledger_bench CONN fill LINES | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &lines) { inst::fill(db, lines.toLongLong()); }, timedFigure);
}
