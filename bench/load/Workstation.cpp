#include "load/Workstation.h"

#include "admin/Demo.h"
#include "core/LoginData.h"
#include "funds/FundRecordsData.h"
#include "plan/AnnualPlanData.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/BalanceChecks.h"
#include "reimbursement/AttachmentData.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/FormVoiding.h"
#include "reimbursement/PaymentData.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <unistd.h>

namespace load {

namespace {

// What one operation came to, as the journal records it.
struct Outcome {
    QString word;    // done, changed, gone, refused, idle
    QString detail;  // a key, a number or the refusal
};

Outcome outcomeOf(const db::WriteResult &r, const QString &detail = QString()) {
    switch (r.kind) {
    case db::WriteResult::Kind::Done: return {QStringLiteral("done"), detail};
    case db::WriteResult::Kind::ChangedMeanwhile: return {QStringLiteral("changed"), detail};
    case db::WriteResult::Kind::Gone: return {QStringLiteral("gone"), detail};
    case db::WriteResult::Kind::Refused: return {QStringLiteral("refused"), r.reason};
    }
    return {};
}

const Outcome kIdle{QStringLiteral("idle"), {}};

class Journal {
public:
    explicit Journal(const QString &path) : fd_(::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT, 0600)) {
        if (fd_ < 0)
            throw db::DbError(-1, QStringLiteral("cannot open journal ") + path);
    }
    ~Journal() { ::close(fd_); }
    void write(const QString &op, const Outcome &o) const {
        QString detail = o.detail;
        detail.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QByteArray line = (op + QLatin1Char('\t') + o.word + QLatin1Char('\t') + detail + QLatin1Char('\n')).toUtf8();
        // One write of the whole line, straight to the file.
        if (::write(fd_, line.constData(), size_t(line.size())) != line.size())
            std::perror("journal");
    }

private:
    int fd_;
};

// The workstation's user, logged in at his post with his password as he
// logs in at the window.
core::ActingUser logIn(const db::Db &db, const Workstation &who) {
    const auto account = core::login::checkAccount(db, who.userId, admin::demo::kDemoPassword);
    const auto user = account ? core::logInAt(db, *account, who.deptCode, who.postCode) : std::nullopt;
    if (!user)
        throw db::DbError(-1, QStringLiteral("cannot log in as ") + who.userId);
    return *user;
}

class Station {
public:
    Station(const WorkstationRun &run, const db::Db &db)
        : run_(run), db_(db), rng_(run.seed), user_(logIn(db, run.who)) {
        year_ = QDate::currentDate().year();
    }

    using Operation = std::function<Outcome()>;
    struct Choice {
        QString name;
        int weight;
        Operation run;
    };

    std::vector<Choice> choices() {
        std::vector<Choice> c = {
            {QStringLiteral("decide"), 40, [this] { return decideStep(); }},
            {QStringLiteral("create"), 10, [this] { return createForm(); }},
            {QStringLiteral("modify"), 4, [this] { return modifyForm(); }},
            {QStringLiteral("submit"), 14, [this] { return submitOrAttach(); }},
            {QStringLiteral("receipt"), 5, [this] { return addReceipt(); }},
            {QStringLiteral("allocation"), 3, [this] { return addAllocation(); }},
            {QStringLiteral("plan-save"), 3, [this] { return savePlanRow(); }},
        };
        if (run_.who.cashier) {
            c.push_back({QStringLiteral("pay"), 20, [this] { return payBatch(); }});
            c.push_back({QStringLiteral("return"), 2, [this] { return returnOne(); }});
        }
        return c;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }

    // ---- approving and rejecting the steps of the user's post

    Outcome decideStep() {
        const std::vector<reimbursement::InTrayItem> tray = reimbursement::loadInTray(db_, run_.who.userId);
        if (tray.empty())
            return kIdle;
        const reimbursement::InTrayItem &item = tray[pick(int(tray.size()))];
        reimbursement::StepDecision d{*item.image, QString()};
        const QString key = QString::number(item.stepId);
        if (chance(15))
            return reject(d, QStringLiteral("不同意：负载测试"));
        lastOp_ = QStringLiteral("approve");
        reimbursement::FirstReviewCheck check;
        const Outcome o = outcomeOf(reimbursement::approveStep(db_, user_, d, &check), key);
        if (o.word == QLatin1String("refused")) {
            // The first review found the fund short: the approver says no.
            journalNow(lastOp_, o);
            return reject(d, QStringLiteral("余额不足：") + check.message);
        }
        if (o.word == QLatin1String("done") && chance(10)) {
            // The same decision again, as from a window left open on it.
            journalNow(lastOp_, o);
            lastOp_ = QStringLiteral("approve-again");
            return outcomeOf(reimbursement::approveStep(db_, user_, d), key);
        }
        return o;
    }

    Outcome reject(reimbursement::StepDecision d, const QString &opinion) {
        lastOp_ = QStringLiteral("reject");
        d.opinion = opinion;
        return outcomeOf(reimbursement::rejectStep(db_, user_, d), QString::number(d.step.key().toLongLong()));
    }

    // ---- entry: creating and modifying forms on every fund kind

    Outcome createForm() {
        lastOp_ = QStringLiteral("create");
        if (formsMade() >= run_.formsToCreate)
            return kIdle;
        using reimbursement::FundKind;
        const FundKind kinds[] = {FundKind::School, FundKind::Special, FundKind::Research, FundKind::Quota};
        reimbursement::FormDraft d;
        d.kind = kinds[pick(4)];
        d.date = QDate::currentDate();
        const reimbursement::FundList funds = reimbursement::listFunds(db_, d.kind, run_.who.userId, d.date);
        if (funds.items.empty())
            return kIdle;
        d.fund = funds.items[pick(int(funds.items.size()))].code;
        const auto subjects = reimbursement::listSubjects(db_, d.kind, d.fund, funds.startedPlan);
        if (subjects.empty())
            return kIdle;
        // Whole yuan: each modification adds one cent to the first line,
        // so the cents count the modifications the form has had.
        for (int n = 1 + pick(3); n > 0; --n)
            d.lines.push_back({std::nullopt, QStringLiteral("负载录入"), subjects[pick(int(subjects.size()))].code,
                               Money::fromInt(1 + pick(d.kind == FundKind::Quota ? 50 : 800))});
        d.cash = chance(50);
        if (d.cash) {
            d.cardBank = QStringLiteral("工商银行");
            d.cardNumber = QStringLiteral("6222") + run_.who.userId;
        } else {
            d.payee = QStringLiteral("负载供应商");
            d.payeeBank = QStringLiteral("建设银行");
            d.payeeAccount = QStringLiteral("4367") + run_.who.userId;
        }
        const db::WriteResult r = reimbursement::createForm(db_, user_, d);
        return outcomeOf(r, r.value.toString());
    }

    // Forms made by this user so far: counted in the database, so that a
    // workstation started again after a kill makes only what is left.
    int formsMade() const {
        return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销人 = ?"), {run_.who.userId}).toInt();
    }

    std::vector<reimbursement::FormListRow> unsubmitted() const {
        return reimbursement::listForms(db_, run_.who.userId, reimbursement::ListFilter::Unsubmitted, QDate::currentDate());
    }

    // ---- submission: a form whose lines lack receipts gets one for what
    // is missing (each modification raises a line past its receipts), a
    // complete one is submitted. A form submission refuses (a quota used up)
    // is voided, its maker giving up on it, and so is now and then a form
    // before it is submitted.

    Outcome submitOrAttach() {
        const auto mine = unsubmitted();
        if (mine.empty())
            return kIdle;
        const reimbursement::FormListRow &form = mine[pick(int(mine.size()))];
        const qint64 id = form.id;
        if (chance(2))
            return voidForm(form);
        for (const reimbursement::FormLine &l : reimbursement::readFormLines(db_, id)) {
            const reimbursement::LineReceipts read = reimbursement::loadReceipts(db_, l.id);
            Money receipts;
            for (const reimbursement::Receipt &r : read.receipts)
                receipts += Money::parse(r.amount).value_or(Money());
            if (receipts < l.amount && read.line)
                return attachReceipt(*read.line, l.amount - receipts);
        }
        lastOp_ = QStringLiteral("submit");
        const db::WriteResult r = reimbursement::submitForm(db_, user_, *form.handle);
        if (r.kind == db::WriteResult::Kind::Refused) {
            journalNow(lastOp_, outcomeOf(r));
            return voidForm(form);
        }
        return outcomeOf(r, QString::number(id));
    }

    Outcome attachReceipt(const db::ListHandle<reimbursement::LineRecord> &line, Money missing) {
        lastOp_ = QStringLiteral("attach");
        reimbursement::Receipt r;
        r.type = QStringLiteral("发票");
        r.issuer = QStringLiteral("负载供应商");
        r.amount = missing.toPlain();
        r.bills = QStringLiteral("1");
        return outcomeOf(reimbursement::saveReceipt(db_, user_, line, r), line.key().toString());
    }

    Outcome voidForm(const reimbursement::FormListRow &form) {
        lastOp_ = QStringLiteral("void");
        return outcomeOf(reimbursement::voidForm(db_, user_, *form.handle), QString::number(form.id));
    }


    // ---- the cashier: payment sheets over random choices of the pending
    // forms (other cashiers choose from the same list at the same time),
    // and now and then a form returned to its maker

    std::vector<reimbursement::PendingForm> pending(reimbursement::PaymentMethod m) const {
        return reimbursement::pendingForms(db_, {m, QDate::currentDate(), QString()});
    }

    reimbursement::PaymentMethod someMethod() {
        return chance(50) ? reimbursement::PaymentMethod::Cash : reimbursement::PaymentMethod::OnlineBank;
    }

    Outcome payBatch() {
        lastOp_ = QStringLiteral("pay");
        reimbursement::Confirmation c;
        c.method = someMethod();
        auto forms = pending(c.method);
        if (forms.empty())
            return kIdle;
        std::shuffle(forms.begin(), forms.end(), rng_);
        forms.resize(size_t(1 + pick(std::min(int(forms.size()), 20))));
        for (const reimbursement::PendingForm &f : forms)
            c.forms.push_back(*f.handle);
        c.paymentDay = QDate::currentDate();
        const reimbursement::ConfirmationResult r = reimbursement::confirmPayment(db_, user_, c);
        return outcomeOf(r.result, r.sheetNumber + QStringLiteral(" %1 of %2 forms, left out: %3")
                                                        .arg(r.paid.size())
                                                        .arg(c.forms.size())
                                                        .arg(r.leftOut.join(QLatin1Char(' '))));
    }

    Outcome returnOne() {
        lastOp_ = QStringLiteral("return");
        const auto forms = pending(someMethod());
        if (forms.empty())
            return kIdle;
        const reimbursement::PendingForm &f = forms[pick(int(forms.size()))];
        return outcomeOf(reimbursement::returnToSubmitter(db_, user_, {*f.handle, QStringLiteral("负载测试退回")}),
                         QString::number(f.id));
    }

    Outcome modifyForm() {
        lastOp_ = QStringLiteral("modify");
        const auto mine = unsubmitted();
        if (mine.empty())
            return kIdle;
        const qint64 id = mine[pick(int(mine.size()))].id;
        const auto form = reimbursement::readFormHeader(db_, id);
        const auto lines = reimbursement::readFormLines(db_, id);
        if (!form || lines.empty())
            return kIdle;
        reimbursement::FormDraft d;
        d.kind = reimbursement::fundKindOf(form->kind).value_or(reimbursement::FundKind::School);
        d.fund = form->fund;
        d.date = form->date.date();
        d.cash = form->isCash();
        d.cardBank = form->cardBank;
        d.cardNumber = form->cardNumber.value_or(QString());
        d.payee = form->payee;
        d.payeeBank = form->payeeBank;
        d.payeeAccount = form->payeeAccount;
        for (const reimbursement::FormLine &l : lines)
            d.lines.push_back({l.image, l.summary, l.subjectCode, l.amount});
        d.lines.front().amount += Money::fromUnits(100);
        return outcomeOf(reimbursement::modifyForm(db_, user_, *form->image, d), QString::number(id));
    }

    // ---- receipts and allocations


    std::optional<funds::NewRecord> newRecord(const funds::RecordFamily &f) {
        const auto fundsOf = funds::loadUnendedFunds(db_, f, year_);
        if (fundsOf.empty())
            return std::nullopt;
        funds::NewRecord r;
        r.fundCode = fundsOf[pick(int(fundsOf.size()))].fund.code;
        r.date = QDate::currentDate();
        const auto subjects = funds::loadFundSubjects(db_, f, r.fundCode);
        if (subjects.empty())
            return std::nullopt;
        for (const funds::SubjectShare &s : subjects) {
            const Money share = chance(60) ? Money::fromUnits(qint64(pick(200000)) * 100) : Money();
            r.shares.emplace_back(s.code, share);
            r.amount += share;
        }
        // The windows refuse a receipt or an allocation of nothing.
        if (r.amount == Money()) {
            r.shares.front().second = Money::fromUnits(qint64(1 + pick(200000)) * 100);
            r.amount = r.shares.front().second;
        }
        return r;
    }

    Outcome addReceipt() {
        switch (pick(3)) {
        case 0: return addReceiptOf<funds::families::SpecialReceipts>();
        case 1: return addReceiptOf<funds::families::ResearchReceipts>();
        default: return addReceiptOf<funds::families::ManagedReceipts>();
        }
    }

    template <class F>
    Outcome addReceiptOf() {
        lastOp_ = QStringLiteral("receipt");
        const auto r = newRecord(F::family());
        if (!r)
            return kIdle;
        const db::WriteResult w = funds::insertRecord<F>(db_, user_, *r);
        return outcomeOf(w, w.isDone() ? w.value.toList().value(1).toString() : QString());
    }

    Outcome addAllocation() {
        const funds::RecordFamily &f = funds::researchAllocations();
        lastOp_ = QStringLiteral("allocation");
        auto r = newRecord(f);
        if (!r)
            return kIdle;
        const QString planNumber = plan::annualPlanNumber(year_);
        std::vector<plan::AnnualPlanRow> rows;
        for (const plan::AnnualPlanRow &p : plan::loadAnnualPlanRows(db_, planNumber))
            if (p.categoryCode == QLatin1String("02"))
                rows.push_back(p);
        if (rows.empty())
            return kIdle;
        const plan::AnnualPlanRow &p = rows[pick(int(rows.size()))];
        r->source = {year_, planNumber, p.categoryCode, p.categoryName, p.itemCode, p.itemName};
        const db::WriteResult w = funds::insertRecord<funds::families::ResearchAllocations>(db_, user_, *r);
        return outcomeOf(w, w.isDone() ? w.value.toList().value(1).toString() : QString());
    }

    // ---- the annual plan: each user raises his own row by one yuan a save

    Outcome savePlanRow() {
        lastOp_ = QStringLiteral("plan-save");
        plan::AnnualPlanRow mine;
        bool found = false;
        for (const plan::AnnualPlanRow &p : plan::loadAnnualPlanRows(db_, plan::annualPlanNumber(year_)))
            if (p.categoryCode == kPlanCategory && p.itemCode == run_.who.planItem) {
                mine = p;
                found = true;
            }
        if (!found) {
            mine.categoryCode = kPlanCategory;
            mine.categoryName = QStringLiteral("教学经费");
            mine.itemCode = run_.who.planItem;
            mine.itemName = QStringLiteral("负载科目%1").arg(run_.who.index);
            mine.amount = Money::fromInt(kPlanRowBase);
        }
        if (!mine.amount)
            return {QStringLiteral("refused"), QStringLiteral("unreadable amount")};
        *mine.amount += Money::fromInt(1);
        const std::optional<plan::AnnualPlanHeader> header = plan::loadAnnualPlan(db_, year_);
        const core::ActingUser &user = user_;
        return outcomeOf(header && header->image ? plan::saveAnnualPlan(db_, user, *header->image, {mine})
                                                 : plan::createAnnualPlan(db_, user, year_, {mine}),
                         mine.amount->toPlain());
    }


    void journalNow(const QString &op, const Outcome &o) { journal_.write(op, o); }

    // Whether the connection went with the failed operation (a restart, a
    // network cut): the database layer let go of it, or it no longer
    // answers. The layer lets go when libpq calls the connection bad, which
    // it need not have done yet when the error read is the server's
    // farewell ("terminating connection due to administrator command"): the
    // connection still looks open then, and only a statement on it tells.
    bool connectionLost() const {
        if (!db_.isOpen())
            return true;
        try {
            db_.scalar(QStringLiteral("SELECT 1"));
            return false;
        } catch (const db::DbError &) {
            return true;
        }
    }

    // After the server closed the connection: a new one after a pause, as a
    // user would start the program again, tried until the run's time is up.
    // False when it is. Each new connection is journalled with the seconds
    // since the loss, for the run's check that every workstation came back.
    bool reconnect(const QElapsedTimer &clock) {
        db::Db::close(db_.connectionName());
        QElapsedTimer away;
        away.start();
        while (clock.elapsed() < qint64(run_.maxSeconds) * 1000) {
            QThread::msleep(kReconnectPauseMs);
            try {
                db::Db::open(run_.database, db_.connectionName());
                journalNow(kConnectedAgain, {QStringLiteral("done"), QString::number(away.elapsed() / 1000.0, 'f', 1)});
                return true;
            } catch (const db::DbError &) {
                // the server is not back yet
            }
        }
        return false;
    }

    int run() {
        const auto ops = choices();
        int total = 0;
        for (const Choice &c : ops)
            total += c.weight;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0;; ++i) {
            try {
                if (i % 8 == 0 && runFinished(db_, run_.forms))
                    return 0;
            } catch (const db::DbError &) {
                if (!connectionLost())
                    throw;
                if (!reconnect(clock))
                    return kTimeUpExit;
                continue;
            }
            if (clock.elapsed() > qint64(run_.maxSeconds) * 1000)
                return kTimeUpExit;
            // The run ends (another workstation failed): between two
            // operations, so that each one done is in the journal.
            if (!run_.stopFlag.isEmpty() && QFileInfo::exists(run_.stopFlag))
                return 0;
            int roll = pick(total);
            const Choice *c = &ops.front();
            for (const Choice &x : ops) {
                if (roll < x.weight) {
                    c = &x;
                    break;
                }
                roll -= x.weight;
            }
            lastOp_ = c->name;
            // What the kill test reads to kill a workstation in the middle
            // of an operation of its choice.
            journalNow(c->name, {QStringLiteral("begin"), {}});
            Outcome o;
            bool lost = false;
            try {
                o = c->run();
            } catch (const db::DbError &e) {
                o = {QStringLiteral("error"), QString::number(e.number()) + QLatin1Char(' ') + e.description()};
                lost = connectionLost();
                if (lost)
                    o.detail = kLostConnection + o.detail;
                std::fprintf(stderr, "%s %s: %s\n", qPrintable(run_.who.userId), qPrintable(lastOp_),
                             qPrintable(o.detail));
            }
            if (o.word != kIdle.word)
                journalNow(lastOp_, o);
            if (lost && !reconnect(clock))
                return kTimeUpExit;
            if (run_.pauseMs > 0)
                QThread::msleep(unsigned(pick(run_.pauseMs + 1)));
        }
    }

    static constexpr int kPlanRowBase = 1000;
    static constexpr unsigned kReconnectPauseMs = 500;

private:
    const WorkstationRun &run_;
    db::Db db_;
    std::mt19937 rng_;
    core::ActingUser user_;
    int year_ = 0;
    QString lastOp_;
    Journal journal_{run_.journal};
};

}  // namespace

bool runFinished(const db::Db &db, int forms) {
    const QString open = QStringLiteral(
        "SELECT COUNT(*) FROM 报销单表 WHERE 作废日期 IS NULL AND (审批日期 IS NULL OR (审批通过 = 1 AND 报销支付单编号 IS NULL "
        "AND COALESCE(出纳退回, 0) = 0)) AND ");
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE ") + kRunForms).toLongLong() >= forms &&
           db.scalar(open + kRunForms).toLongLong() == 0;
}

namespace {

// Times the numbers' locks from the statements this process sends: the lock
// is asked for by its statement, held from the next statement (the read of
// the number) and let go with the commit or rollback.
class NumberLockClock {
public:
    explicit NumberLockClock(const QString &file) : out_(file) {
        if (!out_.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        clock_.start();
        db::setStatementObserver([this](const QString &sql, const QVariantList &values) { see(sql, values); });
    }
    ~NumberLockClock() { db::setStatementObserver({}); }

private:
    void see(const QString &sql, const QVariantList &values) {
        const qint64 now = clock_.nsecsElapsed();
        // Held from the answer to the request, that is when the next
        // statement goes out (a request that writes the number too, and
        // whose next statement is the commit, holds the lock for its own
        // work and the commit, which the clock does not see).
        if (asked_ >= 0 && held_ < 0)
            held_ = now;
        if (held_ >= 0 && (sql == QLatin1String("COMMIT") || sql == QLatin1String("ROLLBACK"))) {
            out_.write(QStringLiteral("%1\t%2\t%3\n")
                           .arg(key_)
                           .arg((held_ - asked_) / 1e6, 0, 'f', 3)
                           .arg((now - held_) / 1e6, 0, 'f', 3)
                           .toUtf8());
            out_.flush();
            asked_ = held_ = -1;
        }
        if (asked_ < 0 && (sql.contains(QLatin1String("pg_advisory_xact_lock")) || sql.contains(QStringLiteral("fu_写入编号"))) &&
            values.value(0).toInt() == kNumberLocks) {
            asked_ = now;
            key_ = values.value(1).toLongLong();
        }
    }

    static constexpr int kNumberLocks = 4120714;  // the first key of every number's lock
    QFile out_;
    QElapsedTimer clock_;
    qint64 asked_ = -1, held_ = -1, key_ = 0;
};

}  // namespace

NumberLockTimes readBusiestNumberLock(const QStringList &files, qint64 *key) {
    std::map<qint64, NumberLockTimes> byKey;
    std::map<qint64, double> waitedInAll;
    for (const QString &name : files) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() != 3)
                continue;
            NumberLockTimes &t = byKey[parts[0].toLongLong()];
            t.waited.push_back(parts[1].toDouble());
            t.held.push_back(parts[2].toDouble());
            waitedInAll[parts[0].toLongLong()] += parts[1].toDouble();
        }
    }
    *key = 0;
    for (const auto &[k, total] : waitedInAll)
        if (!*key || total > waitedInAll[*key])
            *key = k;
    return byKey[*key];
}

int runWorkstation(const WorkstationRun &run) {
    const db::Db db = db::Db::open(run.database);
    std::optional<NumberLockClock> clock;
    if (db.dialect().isPostgres())
        clock.emplace(run.numberLocks);
    Station s(run, db);
    return s.run();
}

}  // namespace load
