// The demo data as a new user meets it: a form on any fund the demo offers
// goes from its maker through every step of its route to the cashier, each
// step decided by whoever holds its post (found as the approval in-tray finds
// them) and can open the approval window with the demo password.
#include "admin/Demo.h"
#include "core/Connection.h"
#include "core/LoginData.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/AttachmentData.h"
#include "reimbursement/BalanceChecks.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/PaymentData.h"
#include "support/DemoDbTest.h"
#include "support/LogIn.h"

#include <QSqlRecord>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

namespace rb = reimbursement;

QString u(const char *s) { return QString::fromUtf8(s); }

// The reimburser and the cashier that the README's walk logs in as.
const QString kReimburser = QStringLiteral("1008");
const QString kCashier = QStringLiteral("1004");

const QString kEntryItem = u("frm报销单处理");
const QString kApprovalItem = u("Frm报销审批处理");
const QString kPaymentItem = u("报销支付确认");
const QString kReimbursementMenu = u("报销管理");

struct Person {
    QString id, name;
};

class DemoData : public test::DemoDbTest {
protected:
    static QDate today() { return core::serverDate(db()); }

    static std::vector<Person> staff() {
        std::vector<Person> out;
        for (const QSqlRecord &r : db().rows(u("SELECT 工号, 姓名 FROM 员工档案 WHERE 离职日期 IS NULL ORDER BY 工号")))
            out.push_back({r.value(0).toString(), r.value(1).toString()});
        return out;
    }

    // Whether the employee logs in with the demo password under a post whose
    // privilege groups enable the menu item and its top-level menu.
    static bool canOpen(const QString &employee, const QString &item) {
        // A password check takes a while by design: one per stored hash.
        static std::map<QString, bool> passwordWorks;
        const QString hash = db().scalar(u("SELECT 帐号密码 FROM 员工档案 WHERE 工号 = ?"), {employee}).toString();
        if (!passwordWorks.count(hash))
            passwordWorks[hash] = core::login::checkAccount(db(), employee, admin::demo::kDemoPassword).has_value();
        if (!passwordWorks[hash])
            return false;
        for (const core::login::PostRecord &post : core::login::currentPosts(db(), employee))
            if (postEnables(post.values[4], {kReimbursementMenu, item}))
                return true;
        return false;
    }

    // The employee logged in at his post with the demo password, once for
    // the run: a password check takes a while by design.
    static const core::ActingUser &loggedIn(const QString &employee, const QString &dept, const QString &post) {
        static std::map<QString, core::ActingUser> users;
        const QString key = employee + QLatin1Char('/') + dept + QLatin1Char('/') + post;
        if (const auto it = users.find(key); it != users.end())
            return it->second;
        return users.emplace(key, test::logIn(db(), employee, admin::demo::kDemoPassword, dept, post)).first->second;
    }

    // The maker logged in at a post of his in the department (his first one
    // when he holds none there).
    static const core::ActingUser &makerIn(const QString &employee, const QString &dept) {
        const auto posts = core::login::currentPosts(db(), employee);
        for (const core::login::PostRecord &p : posts)
            if (p.values[2] == dept)
                return loggedIn(employee, p.values[2], p.values[4]);
        return loggedIn(employee, posts.at(0).values[2], posts.at(0).values[4]);
    }

    static db::ListHandle<rb::FormRecord> listed(qint64 formId) { return *rb::readListRow(db(), formId)->handle; }

    static QString formNumber(qint64 formId) {
        return db().scalar(u("SELECT 报销单编号 FROM 报销单表 WHERE 报销单ID = ?"), {formId}).toString();
    }

    // Decides every pending step of the form as the first user whose in-tray
    // holds it, agreeing, until the route ends. Empty when the form ended
    // approved; otherwise where it stuck.
    static QString approveToTheEnd(qint64 formId) {
        const std::vector<Person> people = staff();
        for (int guard = 0; guard < 10; ++guard) {
            const QVariant pending = db().scalar(
                u("SELECT ID FROM 报销单审批 WHERE 报销单ID = ? AND 审批日期 IS NULL ORDER BY ID"), {formId});
            if (pending.isNull())
                break;
            const qint64 stepId = pending.toLongLong();
            const auto post = db().rows(u("SELECT 岗位代号, 审批环节序号, 部门代号 FROM 报销单审批 WHERE ID = ?"), {stepId});
            const QString where = u("step %1 (post %2)").arg(post[0].value(1).toString(), post[0].value(0).toString());
            std::optional<db::Image<rb::StepRecord>> listedStep;
            const auto holds = [&](const Person &p) {
                for (const rb::InTrayItem &i : rb::loadInTray(db(), p.id))
                    if (i.stepId == stepId)
                        listedStep = i.image;
                return listedStep.has_value();
            };
            const auto found = std::find_if(people.begin(), people.end(), holds);
            const Person *decider = found == people.end() ? nullptr : &*found;
            if (!decider)
                return where + u(": in nobody's in-tray");
            if (!canOpen(decider->id, kApprovalItem))
                return where + u(": its holder %1 cannot open the approval window").arg(decider->id);
            rb::FirstReviewCheck check;
            // He logs in at the step's post, which grants him the approval window.
            const core::ActingUser &user =
                loggedIn(decider->id, post[0].value(2).toString(), post[0].value(0).toString());
            const db::WriteResult r = rb::approveStep(db(), user, {*listedStep, u("同意")}, &check);
            if (!r.isDone())
                return where + u(": refused to %1: %2 %3").arg(decider->id, check.message, r.reason);
        }
        const auto form = db().rows(u("SELECT 审批日期, 审批通过 FROM 报销单表 WHERE 报销单ID = ?"), {formId});
        if (form[0].isNull(0) || form[0].value(1).toInt() != 1)
            return u("the route ended without approval");
        return QString();
    }

    // Pays the forms on one sheet as the cashier; the forms that it left out.
    static QStringList payAsCashier(rb::PaymentMethod method, const std::vector<qint64> &formIds) {
        rb::Confirmation c{method, today(), {}};
        for (const rb::PendingForm &f : rb::pendingForms(db(), {method, today(), QString()}))
            if (std::find(formIds.begin(), formIds.end(), f.id) != formIds.end())
                c.forms.push_back(*f.handle);
        const rb::ConfirmationResult paid =
            rb::confirmPayment(db(), loggedIn(kCashier, u("002"), u("002003")), c);  // 出纳 of the finance office
        EXPECT_TRUE(paid.result.isDone()) << paid.result.reason.toStdString();
        return paid.leftOut;
    }

    static std::set<qint64> waitingForCashier(rb::PaymentMethod method) {
        std::set<qint64> ids;
        for (const rb::PendingForm &f : rb::pendingForms(db(), {method, today(), QString()}))
            ids.insert(f.id);
        return ids;
    }
};

// --------------------------------------------------------------- fresh forms

struct FreshForm {
    QString maker;
    rb::FundKind kind;
    QString fund;
    Money amount;
    QString label() const { return rb::fundKindWord(kind) + u(" ") + fund + u(" ") + amount.toPlain(); }
};

class DemoFreshForms : public DemoData {
protected:
    // One form on each school category of the year's plan for each live
    // route template of the category, at an amount inside the template's
    // band; one on every special fund, research project and quota plan that
    // some member of staff may book on, made by the first of them.
    static std::vector<FreshForm> everyFundOnOffer() {
        std::vector<FreshForm> out;
        const Money small = Money::fromInt(100);
        for (const rb::FundItem &category : rb::listFunds(db(), rb::FundKind::School, kReimburser, today()).items) {
            for (const QSqlRecord &t : db().rows(u("SELECT 金额下限 FROM 经费报销路径设置 WHERE 经费类别编号 = ? "
                                                   "AND 终止日期 IS NULL ORDER BY 路径编号"),
                                                 {category.code})) {
                const Money lower = Money::fromVariant(t.value(0));
                out.push_back({kReimburser, rb::FundKind::School, category.code, lower.isZero() ? small : lower});
            }
        }
        for (rb::FundKind kind : {rb::FundKind::Special, rb::FundKind::Research, rb::FundKind::Quota}) {
            std::set<QString> offered;
            for (const Person &p : staff())
                for (const rb::FundItem &f : rb::listFunds(db(), kind, p.id, today()).items)
                    if (offered.insert(f.code).second)
                        out.push_back({p.id, kind, f.code, small});
            EXPECT_FALSE(offered.empty()) << "no fund of " << rb::fundKindWord(kind).toStdString() << " on offer";
        }
        return out;
    }

    // Saves the form with one line on the fund's first subject and a receipt
    // of its amount, and submits it; Done carries the form's ID.
    static db::WriteResult makeAndSubmit(const FreshForm &f) {
        const auto posts = core::login::currentPosts(db(), f.maker);
        if (posts.empty())
            return db::WriteResult::refused(u("the maker holds no post"));
        const QString plan = rb::listFunds(db(), f.kind, f.maker, today()).startedPlan;
        const auto subjects = rb::listSubjects(db(), f.kind, f.fund, plan);
        if (subjects.empty())
            return db::WriteResult::refused(u("the fund offers no subject"));
        rb::FormDraft d;
        d.kind = f.kind;
        d.fund = f.fund;
        d.date = today();
        d.lines = {{std::nullopt, u("演示走查"), subjects.front().code, f.amount}};
        if (const auto card = rb::readBankCard(db(), f.maker)) {
            d.cardBank = card->bank;
            d.cardNumber = card->number;
        }
        const core::ActingUser &maker = makerIn(f.maker, posts.front().values[2]);
        const db::WriteResult made = rb::createForm(db(), maker, d);
        if (!made.isDone())
            return made;
        const qint64 formId = made.value.toLongLong();
        rb::Receipt receipt;
        receipt.type = u("发票");
        receipt.product = u("演示走查");
        receipt.amount = f.amount.toPlain();
        receipt.bills = u("1");
        const db::WriteResult saved =
            rb::saveReceipt(db(), maker, *rb::loadReceipts(db(), rb::readFormLines(db(), formId).front().id).line, receipt);
        if (!saved.isDone())
            return saved;
        const db::WriteResult submitted = rb::submitForm(db(), maker, listed(formId));
        return submitted.isDone() ? db::WriteResult::done(formId) : submitted;
    }
};

TEST_F(DemoFreshForms, AFormOnEveryFundGoesThroughItsRouteToThePayment) {
    ASSERT_TRUE(canOpen(kReimburser, kEntryItem));
    ASSERT_TRUE(canOpen(kCashier, kPaymentItem));
    const std::vector<FreshForm> forms = everyFundOnOffer();
    // Every school category of the plan, two bands of two of them, and at
    // least one fund of every other kind.
    ASSERT_GE(forms.size(), 10u);
    std::vector<qint64> approved;
    for (const FreshForm &f : forms) {
        SCOPED_TRACE(f.label().toStdString());
        ASSERT_TRUE(canOpen(f.maker, kEntryItem)) << f.maker.toStdString();
        const db::WriteResult submitted = makeAndSubmit(f);
        ASSERT_TRUE(submitted.isDone()) << submitted.reason.toStdString();
        const qint64 formId = submitted.value.toLongLong();
        const QString stuck = approveToTheEnd(formId);
        EXPECT_TRUE(stuck.isEmpty()) << formNumber(formId).toStdString() << ": " << stuck.toStdString();
        if (stuck.isEmpty())
            approved.push_back(formId);
    }
    const std::set<qint64> waiting = waitingForCashier(rb::PaymentMethod::Cash);
    for (qint64 id : approved)
        EXPECT_TRUE(waiting.count(id)) << formNumber(id).toStdString() << " is not offered to the cashier";
    EXPECT_TRUE(payAsCashier(rb::PaymentMethod::Cash, approved).isEmpty());
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM 报销单表 WHERE 摘要 = ? AND 报销支付单编号 IS NOT NULL"), {u("演示走查")})
                  .toInt(),
              int(forms.size()));
}

// ----------------------------------------------------- the demo's own forms

class DemoFormsUnderway : public DemoData {};

// The forms the demo leaves unsubmitted can be submitted by their makers,
// every form under review can be agreed to the end of its route, and every
// approved form can then be paid.
TEST_F(DemoFormsUnderway, EveryOpenFormCanBeSubmittedApprovedAndPaid) {
    for (const QSqlRecord &f : db().rows(u("SELECT 报销单ID, 报销单编号, 报销人, 部门代号 FROM 报销单表 "
                                           "WHERE 报批日期 IS NULL AND 作废日期 IS NULL"))) {
        const db::WriteResult r = rb::submitForm(db(), makerIn(f.value(2).toString(), f.value(3).toString()),
                                                 listed(f.value(0).toLongLong()));
        EXPECT_TRUE(r.isDone()) << f.value(1).toString().toStdString() << ": " << r.reason.toStdString();
    }
    const auto underReview = db().rows(u("SELECT 报销单ID, 报销单编号 FROM 报销单表 WHERE 报批日期 IS NOT NULL "
                                         "AND 审批日期 IS NULL AND 作废日期 IS NULL ORDER BY 报销日期, 报销单ID"));
    ASSERT_GE(underReview.size(), 10u);
    for (const QSqlRecord &f : underReview) {
        const QString stuck = approveToTheEnd(f.value(0).toLongLong());
        EXPECT_TRUE(stuck.isEmpty()) << f.value(1).toString().toStdString() << ": " << stuck.toStdString();
    }
    for (rb::PaymentMethod method : {rb::PaymentMethod::Cash, rb::PaymentMethod::OnlineBank}) {
        const std::set<qint64> waiting = waitingForCashier(method);
        ASSERT_FALSE(waiting.empty());
        EXPECT_TRUE(payAsCashier(method, {waiting.begin(), waiting.end()}).isEmpty());
    }
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM 报销单表 WHERE 审批通过 = 1 AND 报销支付单编号 IS NULL "
                            "AND 出纳退回日期 IS NULL AND 作废日期 IS NULL"))
                  .toInt(),
              0);
}

}  // namespace
