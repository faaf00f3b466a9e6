// The usage reports of research, special and managed funds on one fixture of
// reimbursement forms in every state, figures worked out by hand; the
// research report's access rule.
#include "funds/ManagedUsageWindow.h"
#include "funds/RecordsFixture.h"
#include "funds/ResearchUsageWindow.h"
#include "funds/SpecialUsageWindow.h"
#include "funds/WindowDriving.h"

#include <QTest>

using test::u;
using test::yuan;

namespace {

// Checks the usage reports against reimbursement forms seeded in every state, and the rule for
// which research projects a viewer may see. A State is what addForm turns into the dates and flags
// of a stored form. addFundWithForms builds one known set of forms from these states,
// openAndChoose opens a report on the fund, and expectFigures checks the same figures whichever
// window shows them. Those figures hold only for a fund whose plan is planLines().
enum class State { Unsubmitted, Pending, Approved, Rejected, Returned, Voided };

class FundUsage : public test::RecordsTest {
protected:
    // Forms, form lines, project members and review rights are emptied on top of the base set-up,
    // because a leftover row would add to the sums or let a viewer see one project more.
    void SetUp() override {
        RecordsTest::SetUp();
        clearTables({u("报销单表"), u("报销单明细"), u("KT课题小组成员"), u("专项审核权限表")});
    }

    // A form of a fund kind with lines "subject=amount".
    static void addForm(const char *kind, const char *fund, State state, const QStringList &lines,
                        const char *name = "陈静") {
        // Counts on through the whole run and not per test, so form numbers stay unique even when
        // tables are cleared halfway. The day is 1 + serial % 28, for example 28 for serial 27 and
        // 1 for serial 28, so it is always a valid day of January.
        static int serial = 0;
        ++serial;
        const QDate d(QDate::currentDate().year(), 1, 1 + serial % 28);
        const bool submitted = state != State::Unsubmitted && state != State::Voided;
        // A returned form was approved before the cashier sent it back: it has the approval flag,
        // a decision date one day after the form's and a return date two days after. Pending and
        // rejected forms both store 0 as the approval flag, so the decision date is what sets them
        // apart.
        const bool decided = state == State::Approved || state == State::Rejected || state == State::Returned;
        const qint64 id = db().insertReturningId(
            u("INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别, 报销日期, 报销人姓名, 报批日期, 审批日期, 审批通过, "
              "出纳退回, 出纳退回日期, 作废日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {u("BX-%1").arg(serial), u(kind), u(fund), d, u(name), submitted ? QVariant(d) : QVariant(),
             decided ? QVariant(d.addDays(1)) : QVariant(), state == State::Rejected ? 0 : (decided ? 1 : 0),
             state == State::Returned ? 1 : 0, state == State::Returned ? QVariant(d.addDays(2)) : QVariant(),
             state == State::Voided ? QVariant(d) : QVariant()},
            u("报销单ID"));
        // Each line is cut at the equals sign into subject and amount. The parsed amount is used
        // without a check, so a line must hold a valid number.
        for (const QString &l : lines)
            db().exec(u("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) VALUES (?, ?, ?, ?)"),
                      {id, u("摘要") + l, l.section('=', 0, 0), QVariant::fromValue(*Money::parse(l.section('=', 1)))});
    }

    // One fund of a kind with the same plan and the same forms: figures
    // 5010201 170.10 used of 5000 (pending, two lines, and returned by the
    // cashier), 5010203 900 of 800 (balance -100), 5010301 nothing of 1000.
    static void addFundWithForms(const char *kind, const char *fund, const char *other) {
        // These two lines and the returned form's 20 make up the 170.10: 100.10 + 50 + 20. The
        // amounts of the forms that must not count are large and distinct, so one that slips in
        // can be told from the wrong sum.
        addForm(kind, fund, State::Pending, {u("5010201=100.10"), u("5010201=50")});
        // 501020101 begins with the planned code 5010201. If subjects were matched by their
        // beginning, its 55 would raise the 170.10 to 225.10.
        addForm(kind, fund, State::Approved, {u("5010203=900"), u("501020101=55")});  // the second is outside the plan
        addForm(kind, fund, State::Rejected, {u("5010201=999")});
        addForm(kind, fund, State::Unsubmitted, {u("5010201=777")});
        addForm(kind, fund, State::Returned, {u("5010201=20")}, "");
        addForm(kind, fund, State::Voided, {u("5010201=666")});
        addForm(kind, other, State::Approved, {u("5010201=333")});
        // The same fund code under another kind of fund: the sums have to match on kind and code
        // together, or this 444 would be counted. The == compares text, since its right side is a
        // QString.
        addForm(kind == u("课题经费") ? "专项经费" : "课题经费", fund, State::Approved, {u("5010201=444")});
    }

    static QStringList planLines() { return {u("5010201=5000"), u("5010203=800"), u("5010301=1000")}; }

    // Looks for the fund by the full text shown in the list, then runs the click handler, which
    // fills the report. If the fund is not listed, the failure is recorded and the window is still
    // returned, so the caller's checks go on with no fund chosen. A second call for the same W
    // works on the window that is already loaded.
    template <class W>
    static W *openAndChoose(const QString &fundText) {
        W *w = form<W>();
        w->Show();
        QApplication::processEvents();
        for (int i = 0; i < w->Combo1->ListCount(); ++i)
            if (w->Combo1->List(i) == fundText) {
                w->Combo1->setListIndex(i);
                w->Combo1_Click();
                return w;
            }
        ADD_FAILURE() << "not listed: " << fundText.toStdString();
        return w;
    }

    static QStringList row(FlexGrid *g, int r) { return drive::gridRow(g, r); }

    static void expectFigures(FundUsageForm *w) {
        FlexGrid *g = w->MSFlexGrid1;
        // Header, three subjects and the total row. The totals are 5000 + 800 + 1000 = 6800
        // planned and 170.10 + 900 + 0 = 1070.10 used, which leaves 5729.90; the overdrawn subject
        // enters that balance as -100.
        ASSERT_EQ(g->Rows(), 5);
        const QString dots = FundUsageForm::kDetailMark;
        EXPECT_EQ(row(g, 1), (QStringList{u("1"), u("5010201 办公费"), u("5000.00"), u("170.10"), u("4829.90"), dots}));
        EXPECT_EQ(row(g, 2), (QStringList{u("2"), u("5010203 差旅费"), u("800.00"), u("900.00"), u("-100.00"), dots}));
        EXPECT_EQ(row(g, 3), (QStringList{u("3"), u("5010301 设备 购置费"), u("1000.00"), u("0.00"), u("1000.00"), dots}));
        EXPECT_EQ(row(g, 4), (QStringList{QString(), u("合计"), u("6800.00"), u("1070.10"), u("5729.90"), QString()}));

        // The lines behind 5010201; a click on the total row does nothing.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(tw(g->ColPos(5)) + 5, tw(g->RowPos(4)) + tw(g->RowHeight(4)) / 2));
        // The total row is clicked while the panel is still closed. After the click on row 1 the
        // panel would be visible anyway and this check would say nothing.
        EXPECT_FALSE(w->Picture3->isVisible());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(tw(g->ColPos(5)) + 5, tw(g->RowPos(1)) + tw(g->RowHeight(1)) / 2));
        ASSERT_TRUE(w->Picture3->isVisible());
        FlexGrid *d = w->MSFlexGrid2;
        // Header, the three counted lines of 5010201 and their total, which must equal the 170.10
        // in the row that was clicked.
        ASSERT_EQ(d->Rows(), 5);
        EXPECT_EQ(d->TextMatrix(1, 4), u("100.10"));
        EXPECT_EQ(d->TextMatrix(2, 4), u("50.00"));
        EXPECT_EQ(d->TextMatrix(3, 2), u(" "));  // no name
        EXPECT_EQ(d->TextMatrix(3, 4), u("20.00"));
        EXPECT_EQ(d->TextMatrix(4, 1), u("合计"));
        EXPECT_EQ(d->TextMatrix(4, 4), u("170.10"));
        EXPECT_EQ(d->ColWidth(4), 1380);
    }
};

TEST_F(FundUsage, TheCountingRuleCountsSubmittedFormsPendingOrApproved) {
    addProject("KT-1", "课题一", {u("5010201=1000")});
    struct Case {
        State state;
        bool counts;
    };
    // Each state is tried alone with one form of 12.34. `used` has no value when nothing counts,
    // which is not the same as a sum of zero.
    for (const Case c : {Case{State::Unsubmitted, false}, Case{State::Pending, true}, Case{State::Approved, true},
                         Case{State::Rejected, false}, Case{State::Returned, true}, Case{State::Voided, false}}) {
        clearTables({u("报销单表"), u("报销单明细")});
        addForm("课题经费", "KT-1", c.state, {u("5010201=12.34")});
        const auto usage = ledger::planUsage(db(), ledger::FundKind::Research, u("KT-1"));
        ASSERT_EQ(usage.size(), 1u);
        EXPECT_EQ(usage[0].used.has_value(), c.counts) << int(c.state);
        // The sum and the list of lines behind it must follow the same rule, or the report's
        // detail would not add up to its figure.
        EXPECT_EQ(ledger::countedLines(db(), ledger::FundKind::Research, u("KT-1"), u("5010201")).size(),
                  c.counts ? 1u : 0u)
            << int(c.state);
    }
}

TEST_F(FundUsage, ResearchReportShowsPlanUseAndBalanceWithTheLinesBehindThem) {
    addProject("KT-1", "课题一", planLines());
    addProject("KT-2", "课题二", {u("5010201=1")});
    addFundWithForms("课题经费", "KT-1", "KT-2");
    // The research report lists only projects its viewer may see. This right names a department
    // and no post.
    db().exec(u("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('课题管理', '002', NULL)"));
    db().exec(u("UPDATE KT课题信息 SET 负责人 = '杨磊'"));
    auto *w = openAndChoose<frm课题经费使用情况>(u("KT-1 课题一"));
    EXPECT_EQ(w->Label1[3]->text(), u("负责人：杨磊"));
    expectFigures(w);
}

TEST_F(FundUsage, SpecialAndManagedReportsListStartedFundsOnly) {
    const int y = QDate::currentDate().year();
    const QDate monthStart(y, QDate::currentDate().month(), 1);
    addSpecial("ZX-1", "专项一", planLines());
    addSpecial("ZX-2", "专项二", {});
    addSpecial("ZX-3", "未执行", {});
    addSpecial("ZX-4", "上月结束", {});
    // ZX-3 is left without a start date and so counts as not started.
    db().exec(u("UPDATE ZX专项信息 SET 执行日期 = ? WHERE 专项编号 <> 'ZX-3'"), {QDate(y, 1, 1)});
    db().exec(u("UPDATE ZX专项信息 SET 终止日期 = ? WHERE 专项编号 = 'ZX-4'"), {monthStart.addDays(-1)});
    // The end date is measured against the first day of the current month. ZX-2 ends on that day
    // and is still listed, while ZX-4 ended the day before and is not, which leaves two funds in
    // the list.
    db().exec(u("UPDATE ZX专项信息 SET 终止日期 = ? WHERE 专项编号 = 'ZX-2'"), {monthStart});
    addFundWithForms("专项经费", "ZX-1", "ZX-2");
    auto *s = openAndChoose<frm专项经费使用情况>(u("ZX-1 专项一"));
    EXPECT_EQ(s->Combo1->ListCount(), 2);
    EXPECT_EQ(s->Label1[3]->text(), QString());
    expectFigures(s);

    clearTables({u("报销单表"), u("报销单明细")});
    addManaged("DG-000001", "代管一", planLines());
    addManaged("DG-000002", "未执行", {});
    // For managed funds a flag marks the start, where special funds have a date. DG-000002 does
    // not get it and stays off the list.
    db().exec(u("UPDATE DG代管经费信息 SET 执行 = 1 WHERE 代管编号 = 'DG-000001'"));
    addFundWithForms("代管经费", "DG-000001", "DG-000002");
    auto *m = openAndChoose<frm代管经费使用情况>(u("DG-000001 代管一"));
    EXPECT_EQ(m->Combo1->ListCount(), 1);
    expectFigures(m);
}

TEST_F(FundUsage, ResearchProjectsAreSeenByRightOrAsFirstReviewer) {
    for (const char *code : {"KT-1", "KT-2", "KT-3"})
        addProject(code, code, {u("5010201=10")});
    db().exec(u("UPDATE KT课题信息 SET 锁定 = 0 WHERE 课题编号 = 'KT-3'"));
    struct Member {
        const char *project, *employee;
        int reviewer;
        QDate left;
    };
    // For employee 1003, KT-1 is seen as reviewer, KT-2 has the member without the reviewer's
    // mark, and KT-3 has the mark but is not locked. The reviewer of KT-2 is somebody else, who
    // left in 2020, so that row must not open KT-2 to the viewer.
    for (const Member &m : {Member{"KT-1", "1003", 1, {}}, Member{"KT-2", "1003", 0, {}},
                            Member{"KT-3", "1003", 1, {}}, Member{"KT-2", "1004", 1, QDate(2020, 1, 1)}})
        db().exec(u("INSERT INTO KT课题小组成员 (课题编号, 工号, 报销, 退出日期) VALUES (?, ?, ?, ?)"),
                  {u(m.project), u(m.employee), m.reviewer, db::orNull(m.left)});
    const funds::Viewer me{u("1003"), u("002"), u("002002")};
    // Asks the database anew at each call, so a right inserted between two checks takes effect in
    // the next one.
    const auto codes = [&] {
        QStringList c;
        for (const funds::UsageFund &f : funds::visibleProjects(db(), me))
            c << f.code;
        return c;
    };
    EXPECT_EQ(codes(), QStringList{u("KT-1")});
    EXPECT_FALSE(funds::mayViewProject(db(), me, u("KT-2")));
    db().exec(u("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('课题管理', '002', '002001')"));
    EXPECT_EQ(codes(), QStringList{u("KT-1")});  // another post's right
    // This right names the viewer's own post, so KT-2 is added to the list. KT-3 stays out:
    // neither the right nor the reviewer's mark helps while the project is not locked.
    db().exec(u("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('课题管理', '002', '002002')"));
    EXPECT_EQ(codes(), (QStringList{u("KT-1"), u("KT-2")}));
    EXPECT_TRUE(funds::mayViewProject(db(), me, u("KT-2")));
    EXPECT_FALSE(funds::mayViewProject(db(), me, u("KT-3")));  // not locked
}

// Another fund chosen: the detail panel over the fund before goes, with its
// lines; the figures are the new fund's alone.
TEST_F(FundUsage, AnotherFundClosesTheDetailOfTheFundBefore) {
    addSpecial("ZX-1", "专项一", planLines());
    addSpecial("ZX-2", "专项二", {u("5010301=10")});
    db().exec(u("UPDATE ZX专项信息 SET 执行日期 = ?"), {QDate(QDate::currentDate().year(), 1, 1)});
    addFundWithForms("专项经费", "ZX-1", "ZX-2");
    auto *w = openAndChoose<frm专项经费使用情况>(u("ZX-1 专项一"));
    drive::clickCell(w->MSFlexGrid1, 1, FundUsageForm::cDetail);
    ASSERT_TRUE(w->Picture3->isVisible());
    ASSERT_GT(w->MSFlexGrid2->Rows(), 2);

    // The result is not needed, because this is the same loaded window that w points to; the
    // checks below look at w after the change of fund.
    openAndChoose<frm专项经费使用情况>(u("ZX-2 专项二"));
    EXPECT_FALSE(w->Picture3->isVisible());
    // Only the header is left, so no line of the fund before can show up when the panel is opened
    // again.
    EXPECT_EQ(w->MSFlexGrid2->Rows(), 1);
    // Header, the single planned subject of ZX-2 and the total row.
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, FundUsageForm::cSubject), u("5010301 设备 购置费"));
}

}  // namespace
