// Workstations saving forms on one database while another numbers vouchers,
// on the data of a large institution (fill/InstitutionFill.h):
//
//   bench_workstations CONN [SAVERS [SAVES [ROUNDS [VOUCHERS]]]]
//
// CONN as bench/BenchCommand.h says, filled by ledger_bench. SAVERS
// workstation processes (default 4), each logged in as its own employee,
// save SAVES new forms of seven lines each (default 40) with a pause of up
// to 20 ms between them, while one more process gives voucher numbers to
// VOUCHERS forms waiting for online-bank payment (default 60) in one batch,
// ROUNDS times (default 5) 300 ms apart. Every save and batch is timed
// from the call to its return, waiting for the other workstations
// included. Prints each workstation's saves (count, median, longest,
// failures) and each batch, then takes the forms and numbers off again.
// Exit code 0 when no save failed and none took longer than 0.5 s.
#include "core/LogonContext.h"
#include "BenchCommand.h"
#include "fill/InstitutionFill.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/VoucherData.h"
#include "fill/BenchLogIn.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <memory>

namespace {

using bench::u;
namespace inst = bench::institution;

constexpr double kLongestSaveMs = 500.0;

reimbursement::FormDraft draftOf(int workstation, int serial) {
    reimbursement::FormDraft d;
    d.fund = inst::category(workstation * 11);
    d.date = QDate(inst::kLastYear, 12, 20);
    d.cardBank = u("中国工商银行");
    d.cardNumber = u("62220200000000%1").arg(workstation, 5, 10, QLatin1Char('0'));
    for (int line = 1; line <= 7; ++line)
        d.lines.push_back({std::nullopt, u("第%1张 第%2行").arg(serial).arg(line), inst::item(line * 3 + workstation),
                           Money::fromUnits(100000 * line + serial * 100)});
    return d;
}

// One workstation's saves; a line "save MS OK" each on stdout.
int saver(const db::Db &db, int workstation, int saves) {
    const core::ActingUser maker =
        inst::logInAt(db, inst::employee(workstation), inst::post(workstation), {reimbursement::kEntryRight.control});
    for (int k = 1; k <= saves; ++k) {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        try {
            ok = reimbursement::createForm(db, maker, draftOf(workstation, k)).isDone();
        } catch (const db::DbError &e) {
            std::fprintf(stderr, "save %d: %d %s\n", k, e.number(), qPrintable(e.description()));
        }
        std::printf("save %.2f %d\n", double(t.nsecsElapsed()) / 1e6, ok ? 1 : 0);
        std::fflush(stdout);
        QThread::msleep(QRandomGenerator::global()->bounded(20u));
    }
    return 0;
}

std::vector<db::ListHandle<reimbursement::FormRecord>> waitingUnnumbered(const db::Db &db, int count) {
    std::vector<qint64> ids;
    for (const QSqlRecord &r : db.rows(
             u("SELECT 报销单ID FROM 报销单表 WHERE 付款方式 = '银行-网上银行' AND 报销日期 < ? AND 报批日期 IS NOT NULL "
               "AND 审批日期 IS NOT NULL AND 审批通过 = 1 AND 财务支付确认日期 IS NULL AND 报销支付单编号 IS NULL "
               "AND 出纳退回 = 0 AND 作废日期 IS NULL AND 凭证编号 IS NULL ORDER BY 报销日期, 报销单ID LIMIT ?"),
             {inst::kToday.addDays(1), count}))
        ids.push_back(r.value(0).toLongLong());
    // As the cashier's pending list holds them.
    std::vector<db::ListHandle<reimbursement::FormRecord>> forms;
    for (const reimbursement::PendingForm &f :
         reimbursement::pendingForms(db, {reimbursement::PaymentMethod::OnlineBank, inst::kToday, QString()}))
        if (std::find(ids.begin(), ids.end(), f.id) != ids.end())
            forms.push_back(*f.handle);
    return forms;
}

// The cashier's batches; a line "vouchers MS GIVEN" each on stdout.
int numberer(const db::Db &db, int rounds, int vouchers) {
    const core::ActingUser cashier = inst::logInAt(db, inst::employee(200), inst::post(200), {reimbursement::kPaymentControl});
    QThread::msleep(200);
    for (int k = 0; k < rounds; ++k) {
        const auto forms = waitingUnnumbered(db, vouchers);
        QElapsedTimer t;
        t.start();
        size_t given = 0;
        try {
            given = reimbursement::numberVouchers(db, cashier, forms).given.size();
        } catch (const db::DbError &e) {
            std::fprintf(stderr, "vouchers: %d %s\n", e.number(), qPrintable(e.description()));
        }
        std::printf("vouchers %.2f %zu\n", double(t.nsecsElapsed()) / 1e6, given);
        std::fflush(stdout);
        QThread::msleep(300);
    }
    return 0;
}

struct Times {
    std::vector<double> ms;
    int failed = 0;
    double median() const {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double longest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

int runAll(const QString &conn, int savers, int saves, int rounds, int vouchers) {
    const db::Db db = bench::connect(conn);
    const qint64 lastForm = db.scalar(u("SELECT MAX(报销单ID) FROM 报销单表")).toLongLong();
    const qint64 lastVoucher = db.scalar(u("SELECT MAX(凭证流水号) FROM 报销单表")).toLongLong();
    std::vector<std::unique_ptr<QProcess>> procs;
    const auto start = [&](const QStringList &args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), QStringList{conn} + args);
        procs.push_back(std::move(p));
    };
    for (int w = 1; w <= savers; ++w)
        start({u("--save"), QString::number(w), QString::number(saves)});
    start({u("--number"), QString::number(rounds), QString::number(vouchers)});
    bool allOk = true;
    double longestSave = 0;
    int failedSaves = 0;
    for (size_t i = 0; i < procs.size(); ++i) {
        procs[i]->waitForFinished(-1);
        Times times;
        const bool numbering = i + 1 == procs.size();
        for (const QByteArray &line : procs[i]->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 3)
                continue;
            times.ms.push_back(f[1].toDouble());
            if (!numbering && f[2] != "1")
                ++times.failed;
            if (numbering)
                std::printf("voucher batch: %s vouchers in %.1f ms\n", f[2].constData(), f[1].toDouble());
        }
        if (!numbering) {
            std::printf("workstation %zu: %zu saves, median %.1f ms, longest %.1f ms, %d failed\n", i + 1,
                        times.ms.size(), times.median(), times.longest(), times.failed);
            longestSave = std::max(longestSave, times.longest());
            failedSaves += times.failed + (saves - int(times.ms.size()));
        }
        allOk = allOk && procs[i]->exitCode() == 0;
    }
    std::printf("longest save: %.1f ms (at most %.0f), saves failed: %d\n", longestSave, kLongestSaveMs, failedSaves);
    {
        db::Transaction tx(db);
        db.exec(u("DELETE FROM 报销单明细 WHERE 报销单ID > ?"), {lastForm});
        db.exec(u("DELETE FROM 报销单表 WHERE 报销单ID > ?"), {lastForm});
        db.exec(u("UPDATE 报销单表 SET 凭证编号 = NULL, 凭证流水号 = NULL WHERE 凭证流水号 > ?"), {lastVoucher});
        tx.commit();
    }
    return allOk && failedSaves == 0 && longestSave <= kLongestSaveMs ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_workstations CONN [SAVERS [SAVES [ROUNDS [VOUCHERS]]]]\n");
        return 2;
    }
    try {
        if (args.value(2) == u("--save"))
            return saver(bench::connect(args[1]), args.value(3).toInt(), args.value(4).toInt());
        if (args.value(2) == u("--number"))
            return numberer(bench::connect(args[1]), args.value(3).toInt(), args.value(4).toInt());
        const auto number = [&](int i, int fallback) { return args.size() > i ? args[i].toInt() : fallback; };
        return runAll(args[1], number(2, 4), number(3, 40), number(4, 5), number(5, 60));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
}
