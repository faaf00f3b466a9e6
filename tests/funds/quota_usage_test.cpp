// The quota usage report on one fixture of forms in every state: what counts
// as used against an allowance and what the detail list shows.
#include "core/LogonContext.h"
#include "funds/QuotaPlanData.h"
#include "funds/QuotaUsageReportWindow.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QTest>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// The rows are written once for the suite and neither test writes any itself, so the tests can run
// in either order. A test opens the window, picks a plan in Combo1, reads the sums from
// MSFlexGrid1 and clicks a detail cell to fill MSFlexGrid2 in the panel Picture3.
class QuotaUsage : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        const QDate today = QDate::currentDate();
        const QDate monthStart(today.year(), today.month(), 1);
        // Subject 9999999 is left out on purpose: plan 5 below names it, which makes it the plan
        // whose subject is not a finance subject.
        for (const auto &[code, name] : {std::pair{"5010201", "办公费"}, {"5010203", "差旅费"}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(code), s(name)});
        struct Plan { int n; const char *name; const char *subject; QDate started; QDate end; };
        const QDate started(today.year(), 1, 3);
        // The window offers plans 1, 2 and 5. Plan 3 has no start date, plan 4 ended on the last
        // day of the previous month, and plan 5 ends on the first of this month, the earliest end
        // that is still listed.
        for (const Plan &p : {Plan{1, "教师办公定额", "5010201", started, {}}, Plan{2, "其他定额", "5010201", started, {}},
                              Plan{3, "未执行定额", "5010201", {}, {}},
                              Plan{4, "上月结束定额", "5010201", started, monthStart.addDays(-1)},
                              Plan{5, "本月结束定额", "9999999", started, monthStart}})
            db().exec(s("INSERT INTO 额度计划 (编号, 名称, 年份, 经费类别, 经费科目, 额度计划, 拨付日期, 终止日期, 流水号) "
                        "VALUES (?, ?, ?, '01', ?, 0, ?, ?, ?)"),
                      {funds::quotaPlanNumber(p.n), s(p.name), QString::number(today.year()), s(p.subject),
                       db::orNull(p.started), db::orNull(p.end), p.n});
        // Plan 1 allows 1000 + 500 + 300 = 1800 in total. The 100 under plan 5 must not show up in
        // its report.
        for (const auto &[plan, no, name, amount] :
             {std::tuple{1, "2001", "张三", "1000"}, {1, "2002", "李四", "500"}, {1, "2003", "王五", "300"},
              {5, "2001", "张三", "100"}})
            db().exec(s("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度) VALUES (?, ?, ?, ?)"),
                      {funds::quotaPlanNumber(plan), s(no), s(name), QVariant::fromValue(*Money::parse(s(amount)))});

        // The order carries meaning: from Pending on a form gets a submission date, from Approved
        // on a review date as well. A new state has to be placed accordingly.
        enum State { Draft, Voided, Pending, Approved, Rejected, Returned };
        // This local name hides the window class Form inside this function; TearDown means the
        // window class.
        struct Form { const char *kind; int plan; const char *who; State state; std::vector<std::pair<const char *, const char *>> lines; };
        // For employee 2001 under plan 1 the first two forms count: 100 + 50 + 200 = 350. For 2002
        // it is the 600 of the eighth form.
        const Form forms[] = {
            {"额度报销", 1, "2001", Pending, {{"5010201", "100"}, {"5010201", "50"}}},
            {"额度报销", 1, "2001", Approved, {{"5010201", "200"}}},
            {"额度报销", 1, "2001", Rejected, {{"5010201", "400"}}},
            {"额度报销", 1, "2001", Returned, {{"5010201", "70"}}},
            {"额度报销", 1, "2001", Voided, {{"5010201", "999"}}},
            {"额度报销", 1, "2001", Draft, {{"5010201", "888"}}},
            {"额度报销", 1, "2001", Approved, {{"5010203", "30"}}},  // another subject
            {"额度报销", 1, "2002", Approved, {{"5010201", "600"}}},
            {"专项经费", 1, "2001", Approved, {{"5010201", "77"}}},  // another kind, same number
            {"额度报销", 2, "2001", Approved, {{"5010201", "55"}}},  // another plan
        };
        int n = 0;
        for (const Form &f : forms) {
            // Numbers, dates and summaries all come from n, so the third form is BX-3 of 3 January
            // with the summary 第3张. The detail list is expected in this same order.
            ++n;
            const QDate day(today.year(), 1, n);
            // A returned form was approved first: the fourth is submitted and reviewed on 4
            // January with 审批通过 = 1, then returned on 5 January. A rejected one has the review
            // date but 审批通过 = 0.
            const qint64 id = db().insertReturningId(
                s("INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别, 报销日期, 报销人, 报销人姓名, 报批日期, 审批日期, "
                  "审批通过, 作废日期, 出纳退回, 出纳退回日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {s("BX-%1").arg(n), s(f.kind), funds::quotaPlanNumber(f.plan), day, s(f.who),
                 f.who == std::string("2001") ? s("张三") : s("李四"),
                 db::orNull(f.state >= Pending ? day : QDate()), db::orNull(f.state >= Approved ? day : QDate()),
                 f.state == Approved || f.state == Returned ? 1 : 0, db::orNull(f.state == Voided ? day : QDate()),
                 f.state == Returned ? 1 : 0, db::orNull(f.state == Returned ? day.addDays(1) : QDate())},
                s("报销单ID"));
            for (const auto &[subject, amount] : f.lines)
                db().exec(s("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额, 摘要) VALUES (?, ?, ?, ?)"),
                          {id, s(subject), QVariant::fromValue(*Money::parse(s(amount))), s("第%1张").arg(n)});
        }
    }

    void TearDown() override {
        for (Form *f : Form::loadedForms())
            f->Unload();
        // Qt deletes objects given to deleteLater() when control returns to an event loop, and
        // none runs between tests. Sending the events here keeps a window from living on into the
        // next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static frm定额经费使用情况 *openWindow() {
        frm定额经费使用情况 *f = form<frm定额经费使用情况>();
        f->Show();
        // Lets the show and layout events through first, since clickCell works from real positions
        // in the grid.
        QApplication::processEvents();
        return f;
    }

    static QStringList row(FlexGrid *g, int r) { return drive::gridRow(g, r); }

    // Hits the cell 5 pixels inside its left edge and halfway down the row. It does not scroll, so
    // the cell must be in view.
    static void clickCell(FlexGrid *g, int r, int c) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(tw(g->ColPos(c)) + 5, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2));
    }
};

TEST_F(QuotaUsage, AllowanceUsedAndRemainderByTheCountingRule) {
    frm定额经费使用情况 *f = openWindow();
    QStringList plans;
    for (int i = 0; i < f->Combo1->ListCount(); ++i)
        plans << f->Combo1->List(i);
    EXPECT_EQ(plans, (QStringList{s("ED-00000001 教师办公定额"), s("ED-00000002 其他定额"), s("ED-00000005 本月结束定额")}));
    EXPECT_EQ(f->Combo1->ListIndex(), -1);

    // Indexes follow the list above, not the plan numbers: 0 is plan 1 and 2 is plan 5.
    f->Combo1->setListIndex(0);
    const QString dots(QChar(0x2026));
    FlexGrid *g = f->MSFlexGrid1;
    // The heading, three employees and the total. The check is fatal because rows up to 4 are read
    // next.
    ASSERT_EQ(g->Rows(), 5);
    // Pending and approved forms count, two lines on the subject add up; the
    // rejected, returned, voided and unsubmitted forms, the other subject,
    // kind and plan do not.
    EXPECT_EQ(row(g, 1), (QStringList{s("1"), s("2001 张三"), s("1000.00"), s("350.00"), s("650.00"), dots}));
    // Spending over the allowance gives a negative remainder, 500 - 600 = -100, and is not cut off
    // at zero.
    EXPECT_EQ(row(g, 2), (QStringList{s("2"), s("2002 李四"), s("500.00"), s("600.00"), s("-100.00"), dots}));
    EXPECT_EQ(row(g, 3), (QStringList{s("3"), s("2003 王五"), s("300.00"), s("0.00"), s("300.00"), dots}));
    // The negative remainder enters the total too: 650 - 100 + 300 = 850, which equals 1800 - 950.
    EXPECT_EQ(row(g, 4), (QStringList{QString(), s("合计"), s("1800.00"), s("950.00"), s("850.00"), QString()}));

    // His detail list keeps the returned form and the other subject.
    clickCell(g, 1, frm定额经费使用情况::colDetail);
    ASSERT_TRUE(f->Picture3->isVisible());
    FlexGrid *d = f->MSFlexGrid2;
    QStringList amounts;
    for (int r = 1; r < d->Rows(); ++r)
        amounts << d->TextMatrix(r, frm定额经费使用情况::lineAmount);
    // The last entry is the total, 100 + 50 + 200 + 70 + 30 = 450. It exceeds the 350 used by the
    // returned 70 and the 30 on the other subject.
    EXPECT_EQ(amounts, (QStringList{s("100.00"), s("50.00"), s("200.00"), s("70.00"), s("30.00"), s("450.00")}));
    EXPECT_EQ(row(d, 1).mid(1, 3), (QStringList{QDate(QDate::currentDate().year(), 1, 1).toString(Qt::ISODate), s("张三"),
                                                s("第1张")}));
    EXPECT_EQ(d->TextMatrix(6, frm定额经费使用情况::lineDate), s("合计"));
    EXPECT_EQ(d->ColWidth(frm定额经费使用情况::lineAmount), 1380);

    // The employee without counted lines has an empty list; the total row is no detail cell.
    clickCell(g, 3, frm定额经费使用情况::colDetail);
    // Heading and total row remain, so an empty detail still shows a sum of 0.00.
    EXPECT_EQ(d->Rows(), 2);
    EXPECT_EQ(d->TextMatrix(1, frm定额经费使用情况::lineAmount), s("0.00"));
    QTest::mouseClick(f->Picture4, Qt::LeftButton);
    EXPECT_FALSE(f->Picture3->isVisible());
    // The panel was closed just before, so finding it visible after these two clicks would mean
    // that one of them opened it.
    clickCell(g, 4, frm定额经费使用情况::colDetail);
    clickCell(g, 1, frm定额经费使用情况::colUsed);
    EXPECT_FALSE(f->Picture3->isVisible());

    // A plan whose subject is not a finance subject shows the total row alone.
    f->Combo1->setListIndex(2);
    ASSERT_EQ(g->Rows(), 2);
    EXPECT_EQ(row(g, 1).mid(1, 4), (QStringList{s("合计"), s("0.00"), s("0.00"), s("0.00")}));
}

// Choosing another plan takes away the detail panel of the plan shown
// before: its lines are not the new plan's.
TEST_F(QuotaUsage, AnotherPlanClosesTheDetailOfThePlanBefore) {
    frm定额经费使用情况 *f = openWindow();
    f->Combo1->setListIndex(0);
    clickCell(f->MSFlexGrid1, 1, frm定额经费使用情况::colDetail);
    ASSERT_TRUE(f->Picture3->isVisible());
    f->Combo1->setListIndex(2);
    EXPECT_FALSE(f->Picture3->isVisible());
    // The heading alone, without even a total row: the list was cleared, not filled again for an
    // employee without lines.
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 1);
    // Its own employee's detail is the new plan's: 张三 has no counted line there.
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 2);
}

}  // namespace
