// The reimbursement status query and its form view: the state and period
// filters, the access rule, the list with its sums, and a form shown with
// every line, its state and its approval history.
#include "QueryFixture.h"
#include "core/ActingUser.h"
#include "core/LogonContext.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "reimbursement/QueryData.h"
#include "reimbursement/QueryFilters.h"
#include "reimbursement/SignIn.h"
#include "reimbursement/StatusQueryWindow.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

using namespace qtest;
using namespace reimbursement;

namespace {

// Runs each period word through periodFilterFromText and periodSpan with a fixed server date of
// 2025-05-20, so the result does not depend on the clock. Both ends of a span belong to it: the
// quarter runs from 04-01 to 06-30.
TEST(StatusQueryFilters, PeriodsFollowTheServerDate) {
    const QDate may(2025, 5, 20), from(2025, 2, 3), to(2025, 2, 9);
    struct Case {
        const char *period;
        QDate first, last;  // invalid: no span
    };
    // The last two rows expect no span. 全部 sets no limit, and 上月, which is not among the words
    // that give a span, ends the same way instead of failing.
    const Case cases[] = {
        {"当月", QDate(2025, 5, 1), QDate(2025, 5, 31)},   {"当季", QDate(2025, 4, 1), QDate(2025, 6, 30)},
        {"当年", QDate(2025, 1, 1), QDate(2025, 12, 31)},  {"指定日期范围", from, to},
        {"全部", {}, {}},                                   {"上月", {}, {}},
    };
    for (const Case &c : cases) {
        const auto span = periodSpan(periodFilterFromText(s(c.period)), may, from, to);
        EXPECT_EQ(span.has_value(), c.first.isValid()) << c.period;
        // EXPECT_EQ lets the test go on after a mismatch, so this guard keeps an empty optional
        // from being dereferenced.
        if (span) {
            EXPECT_EQ(span->first, c.first) << c.period;
            EXPECT_EQ(span->last, c.last) << c.period;
        }
    }
    // The edges of the calendar: December 31 lies in the quarter that starts on October 1, and
    // February of the leap year 2024 ends on the 29th. The range dates are left invalid because
    // neither filter uses them.
    EXPECT_EQ(periodSpan(PeriodFilter::Quarter, QDate(2025, 12, 31), {}, {})->first, QDate(2025, 10, 1));
    EXPECT_EQ(periodSpan(PeriodFilter::Month, QDate(2024, 2, 10), {}, {})->last, QDate(2024, 2, 29));
}

TEST(StatusQueryFilters, AmountsAndBanner) {
    // One unit is a ten-thousandth, so 12345000 units are 1234.50. This format drops a leading
    // zero: 5000 units show as .50, zero as .00, and a minus sign stands directly before the
    // point.
    EXPECT_EQ(Money::fromUnits(12345000).toHashDot(), s("1234.50"));
    EXPECT_EQ(Money::fromUnits(5000).toHashDot(), s(".50"));
    EXPECT_EQ(Money().toHashDot(), s(".00"));
    EXPECT_EQ(Money::fromUnits(-5000).toHashDot(), s("-.50"));
    // The columns start out all set and are then cleared one by one from the strongest down. Each
    // banner thus proves a precedence: voided beats decided, decided beats submitted, and a form
    // with none of these is 未审核.
    FormStateColumns c;
    c.voidedOn = QDate(2025, 1, 3);
    c.submittedOn = QDate(2025, 1, 1);
    // Qt turns an invalid time beside a valid date into midnight, so decidedAt counts as set.
    c.decidedAt = QDateTime(QDate(2025, 1, 2), QTime());
    c.approved = 1;
    EXPECT_EQ(formViewBanner(formState(c)), s("状态 已作废"));
    c.voidedOn = {};
    EXPECT_EQ(formViewBanner(formState(c)), s("状态 审核通过"));
    c.approved = QVariant();  // decided without a verdict counts as not approved
    EXPECT_EQ(formViewBanner(formState(c)), s("状态 审核未通过"));
    c.decidedAt = {};
    EXPECT_EQ(formViewBanner(formState(c)), s("状态 审核中"));
    c.submittedOn = {};
    EXPECT_EQ(formViewBanner(formState(c)), s("状态 未审核"));
}

// Adds nothing to QueryTest but a suite name. These tests call the read functions directly and
// open no window.
class StatusList : public QueryTest {};

// The forms are inserted out of date order, while the expected ids stand in date order, so the
// cases check the sorting as well as the filters.
TEST_F(StatusList, StateAndPeriodFiltersOfADepartment) {
    const auto on = [](int m, int d, int h = 0) { return QDateTime(QDate(2025, m, d), QTime(h, 0)); };
    const qint64 pending = addForm({.date = on(5, 2), .state = St::Pending});
    // Late on the last day of the month. A span that ended at midnight at the start of May 31
    // would lose this form, so the whole last day must count; the paid form at noon on June 30
    // tests the same for the quarter.
    const qint64 unsubmitted = addForm({.date = on(5, 31, 18), .state = St::Unsubmitted});
    const qint64 approved = addForm({.date = on(4, 1), .state = St::Approved});
    const qint64 paid = addForm({.date = on(6, 30, 12), .state = St::Paid});
    const qint64 rejected = addForm({.date = on(2, 14), .state = St::Rejected});
    // One day before the 2025 span, so it turns up only in the cases without a period.
    const qint64 lastYear = addForm({.date = QDateTime(QDate(2024, 12, 31), QTime(0, 0)), .state = St::Pending});
    // The ids of this form and the next three are not kept, because none of them may be listed in
    // any case. A voided form stays out even when the state filter is 全部.
    addForm({.date = on(5, 3), .state = St::Voided});
    addForm({.dept = "D11", .date = on(5, 3), .state = St::Pending});  // a sub-department's form
    addForm({.dept = "D2", .date = on(5, 3), .state = St::Pending});
    addForm({.date = on(5, 4), .state = St::Pending, .lines = {}});  // a form without lines
    const QDate today(2025, 5, 20);
    struct Case {
        const char *state;
        const char *period;
        std::vector<qint64> listed;
    };
    // A paid form counts as 审批通过, so the quarter lists both approved and paid. The unknown word 随便
    // behaves like 全部 and filters nothing.
    const Case cases[] = {
        {"审批中", "当月", {pending}},
        {"审批中", "当年", {pending}},
        {"审批中", "全部", {lastYear, pending}},
        {"未提交", "当月", {unsubmitted}},
        {"审批通过", "当季", {approved, paid}},
        {"审批通过", "当月", {}},
        {"审批未通过", "当年", {rejected}},
        {"全部", "当年", {rejected, approved, pending, unsubmitted, paid}},
        {"全部", "指定日期范围", {approved, pending, unsubmitted}},  // 2025-04-01 .. 2025-05-31
        {"随便", "全部", {lastYear, rejected, approved, pending, unsubmitted, paid}},
    };
    for (const Case &c : cases) {
        const auto span = periodSpan(periodFilterFromText(s(c.period)), today, QDate(2025, 4, 1), QDate(2025, 5, 31));
        // The ids are collected in the order the reader returns them, so comparing the vectors
        // checks order and membership at once.
        std::vector<qint64> got;
        for (const StatusFormRow &r : readDepartmentForms(db(), s("D1"), stateFilterFromText(s(c.state)), span))
            got.push_back(r.id);
        EXPECT_EQ(got, c.listed) << c.state << " / " << c.period;
    }
    // An empty department code lists nothing, not every department, even with no other filter set.
    EXPECT_TRUE(readDepartmentForms(db(), s(""), StateFilter::All, std::nullopt).empty());
}

// A line with a null amount adds nothing and does not make the sum null: 0.1 + 0.2 + null gives
// .30. A null kind is read as an empty string.
TEST_F(StatusList, SumsTheLinesExactlyAndGivesTheFormsKind) {
    const qint64 id = addForm({.kind = QVariant(), .lines = {{"S1", s("0.1")}, {"S1", s("0.2")}, {"S2", QVariant()}}});
    addForm({.formType = s("分摊"), .kind = s("科研经费"), .lines = {{"S1", s("1234.5")}}});
    const auto rows = readDepartmentForms(db(), s("D1"), StateFilter::All, std::nullopt);
    // An ASSERT, because the rows are indexed below and a shorter result would be read past its
    // end.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, id);
    EXPECT_EQ(rows[0].amount.toHashDot(), s(".30"));
    EXPECT_EQ(rows[0].kind, s(""));
    EXPECT_EQ(rows[1].amount.toHashDot(), s("1234.50"));
    // The kind comes from the form's own kind and not from its type: this form is a 分摊 and still
    // shows 科研经费.
    EXPECT_EQ(rows[1].kind, s("科研经费"));
}

// The sharing of a form as its attachments panel shows it: a share whose
// department has gone is left out, as the department's name would be.
TEST_F(StatusList, CostSharingLeavesOutSharesOfDepartmentsThatAreGone) {
    const qint64 id = addForm({.formType = s("分摊")});
    db().exec(s("INSERT INTO 分摊单表 (分摊单编号, 报销单ID, 分摊方式, 分摊说明) VALUES ('FT1', ?, '按数量分摊', '按人数')"), {id});
    // The share of D9 stands between the two that are kept, so the running number must be counted
    // after it is dropped: D2 is shown as 2, not 3. The remaining shares keep their stored values
    // and are not scaled up to cover the missing 20.
    db().exec(s("INSERT INTO 分摊单明细表 (分摊单编号, 部门编号, 分摊比例, 分摊金额) VALUES "
                "('FT1', 'D1', 3, 60), ('FT1', 'D9', 1, 20), ('FT1', 'D2', 1, 20)"));
    const CostSharing c = readCostSharing(db(), id);
    EXPECT_EQ(c.description, s("按人数"));
    // The heading follows the way of sharing: 按数量分摊 gives 数量.
    EXPECT_EQ(costSharingShareHeading(c), s("数量"));
    std::vector<QStringList> cells = costSharingCells(c);
    EXPECT_EQ(cells, (std::vector<QStringList>{{s("1"), s("D1 财务处"), s("3"), s("60.00")},
                                               {s("2"), s("D2 教务处"), s("1"), s("20.00")}}));
    // A form without a sharing record gives an empty result, not an error.
    EXPECT_TRUE(readCostSharing(db(), addForm({})).shares.empty());
}

// Drives the real window with mouse and keyboard events. A test prepares its rows first, then
// calls open(), since opening already runs the first query. w stays null until then.
class StatusQueryWindow : public QueryTest {
protected:
    // The base class goes first because sessionOf needs its database. The session belongs to E2 in
    // post P2 of D1; a test that needs the wider right inserts it before it opens the window.
    void SetUp() override {
        QueryTest::SetUp();
        reimbursement_test::sessionOf(db(), s("E2"), s("P2"), {});
    }
    // The window is unloaded while the session still exists. A test that unloads the window itself
    // must set w back to null, or it would be unloaded a second time here.
    void TearDown() override {
        if (w)
            w->Unload();
        core::endSession();
    }
    // The window has to be shown, because isVisible is false for every child of a hidden window.
    void open() {
        w = form<Frm报销审批查询>();
        w->resize(1500, 900);
        w->show();
    }
    // Setting the two boxes is not enough here: the click on Command3 reads the list again, and
    // callers check the result straight after it.
    void allPeriodsAndStates() {
        w->Combo1->setText(s("全部"));
        w->Combo2->setText(s("全部"));
        QTest::mouseClick(w->Command3, Qt::LeftButton);
    }
    // Rows count from 1 but SubItems from 0. Callers cut the first two cells with mid(2) where
    // their text is not fixed.
    static QStringList listRow(ListView *l, int i) {
        QStringList out;
        for (int c = 0; c < 5; ++c)
            out << l->ListItems().Item(i)->SubItems(c);
        return out;
    }
    // Item views take their mouse events on the viewport, and visualItemRect is given in viewport
    // coordinates, so the click must go there and not to the list itself.
    void click(ListView *l, int i) {
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                          l->visualItemRect(l->ListItems().Item(i)->item()).center());
    }
    Frm报销审批查询 *w = nullptr;
};

TEST_F(StatusQueryWindow, WithoutTheRightOnlyTheOwnDepartmentIsListed) {
    // The window picks its period from the current date, so the forms are dated from today as
    // well. The first day of the month always lies in the 当月 span.
    const QDate today = QDate::currentDate();
    addForm({.date = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)), .state = St::Pending,
          .lines = {{"S1", s("1234.5")}, {"S2", s("0.5")}}});
    addForm({.date = QDateTime(today, QTime(0, 0)), .state = St::Approved});  // not 审批中
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号) VALUES ('合同管理', 'D1')"));  // another kind of right
    // Stands before open() so that a message shown during opening would be recorded; the next
    // check expects none.
    dlg::DialogScript script;
    open();
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(w->Text5->text(), s("D1 财务处"));
    EXPECT_EQ(w->chosenDepartment(), s("D1"));
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_FALSE(w->TreeView1->isVisible());
    EXPECT_FALSE(w->DTPicker1->isEnabled());
    // Opening lists at once with the filters 审批中 and 当月, so the approved form is missing until
    // allPeriodsAndStates() widens both. The first row is also shown in the form view without a
    // click.
    ASSERT_EQ(w->ListView1->ListItems().Count(), 1);
    EXPECT_EQ(listRow(w->ListView1, 1).mid(2), (QStringList{s("财务处"), s("1235.00"), s("教学经费")}));
    EXPECT_EQ(w->label1[15]->text(), s("状态 审核中"));
    EXPECT_EQ(w->Text4Total->text(), s("1235.00"));

    allPeriodsAndStates();
    EXPECT_EQ(w->ListView1->ListItems().Count(), 2);
    // The chosen period's pickers are enabled for a range only.
    w->Combo2->setListIndex(3);
    EXPECT_TRUE(w->DTPicker1->isEnabled());
    // The range starts out as the whole current month. Its end is the first of the next month less
    // one day, for example 1 February 2025, then 1 March, then 28 February.
    EXPECT_EQ(w->DTPicker1->Value(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(w->DTPicker2->Value(), QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
}

// Every department's list is the superuser's by his own log-in: an employee
// whose number is the superuser's word lists his own department only.
TEST_F(StatusQueryWindow, OnlyTheSuperusersOwnLogInListsEveryDepartment) {
    core::endSession();
    test::OrgBuilder org(db());
    // Gives a post in D1 to an employee whose number equals kSuperuserId. The session opened for
    // him through sessionOf is an ordinary one, so the number alone must not unlock the tree.
    org.post(s("P7"), s("科员"), s("D1"), core::kSuperuserId);
    reimbursement_test::sessionOf(db(), core::kSuperuserId, s("P7"), {});
    open();
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_FALSE(w->TreeView1->isVisible());
    EXPECT_EQ(w->chosenDepartment(), s("D1"));
    w->Unload();
    // Cleared so that TearDown does not unload the closed window again should the test stop before
    // the next open().
    w = nullptr;
    core::endSession();
    test::startSuperuserSession(db());
    open();
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_EQ(w->chosenDepartment(), s(""));
}

TEST_F(StatusQueryWindow, WithTheRightAnyDepartmentIsChosenInTheTree) {
    // Unlike the 合同管理 row of the earlier test, a row of type 报销单 for the user's department opens
    // the choice of departments.
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号) VALUES ('报销单', 'D1')"));
    addForm({.dept = "D11", .state = St::Rejected, .formType = s("分摊")});
    addForm({.dept = "D2", .state = St::Pending});
    open();
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_EQ(w->Text5->text(), s(""));
    EXPECT_EQ(w->ListView1->ListItems().Count(), 0);
    // Command3 is not pressed here: choosing a department in the tree runs the query itself, with
    // the filters as they stand. With the initial 审批中 the rejected form of D11 would not appear.
    w->Combo1->setText(s("全部"));
    w->Combo2->setText(s("全部"));

    TreeView *t = w->TreeView1;
    Node *parent = t->Nodes().Item(s("$D1"));
    ASSERT_NE(parent, nullptr);
    ASSERT_TRUE(parent->Expanded());
    const auto doubleClick = [t](Node *n) {
        // The node is scrolled into view before its rectangle is taken, otherwise the point could
        // lie outside the viewport.
        n->EnsureVisible();
        const QPoint at = t->visualItemRect(n->item()).center();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(parent);  // expanded with sub-departments: nothing chosen
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(w->chosenDepartment(), s(""));
    doubleClick(t->Nodes().Item(s("$D11")));
    EXPECT_FALSE(t->isVisible());
    EXPECT_EQ(w->Text5->text(), s("D11 出纳室"));
    ASSERT_EQ(w->ListView1->ListItems().Count(), 1);  // only D11's own forms
    EXPECT_EQ(w->ListView1->ListItems().Item(1)->SubItems(4), s("教学经费"));  // the form's kind
    EXPECT_EQ(w->label1[15]->text(), s("状态 审核未通过"));

    QTest::mouseClick(w->Command2, Qt::LeftButton);  // the tree drops down again
    EXPECT_TRUE(t->isVisible());
    parent->setExpanded(false);
    doubleClick(parent);  // collapsed: chosen
    EXPECT_EQ(w->chosenDepartment(), s("D1"));
    // D1 has no forms of its own and those of D11 are not counted in. The form view must be
    // emptied too: the grid keeps only its heading row, and the first summary no longer shows the
    // form of D11.
    EXPECT_EQ(w->ListView1->ListItems().Count(), 0);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(w->Text1[0]->text(), s(""));
}

// The list's columns: the department as the box names it (typed into, the
// box renames it in the next list; only the tree chooses what is listed),
// amounts of many digits shown whole, and the form's kind. The form view's
// total adds the amounts as shown; every row's look-up opens the subject
// browser; the status bar's panels stand in their order.
TEST_F(StatusQueryWindow, ListColumnsViewTotalLookUpsAndStatusBar) {
    addForm({.state = St::Approved, .kind = s("科研经费"),
             .lines = {{"S1", s("98767060.5")}, {"S2", s("10.005")}, {"S2", s("10.005")}}});
    open();
    allPeriodsAndStates();
    ASSERT_EQ(w->ListView1->ListItems().Count(), 1);
    // The list adds the exact amounts and rounds once: 98767060.5 + 10.005 + 10.005 = 98767080.51.
    // The form view rounds each line first and so ends one cent higher.
    EXPECT_EQ(listRow(w->ListView1, 1).mid(2), (QStringList{s("财务处"), s("98767080.51"), s("科研经费")}));
    const QFontMetrics fm(w->ListView1->font());
    // Column headers count from 1 and SubItems from 0, hence c - 1. The text is measured in the
    // list's own font and converted to twips, the unit of Width.
    for (int c : {4, 5}) {
        const QString text = w->ListView1->ListItems().Item(1)->SubItems(c - 1);
        EXPECT_GE(w->ListView1->ColumnHeaders().Item(c)->Width(), toTwips(fm.horizontalAdvance(text)) + 120)
            << text.toStdString();
    }
    EXPECT_EQ(w->Text4Total->text(), s("98767080.52"));  // 98767060.50 + 10.01 + 10.01

    EXPECT_FALSE(w->Text5->isReadOnly());
    w->Text5->setFocus();
    w->Text5->selectAll();
    // Code, then name, with extra blanks. The list shows the name trimmed as "Finance office",
    // while the chosen department remains D1.
    QTest::keyClicks(w->Text5, s("D1  Finance office "));
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    EXPECT_EQ(w->chosenDepartment(), s("D1"));
    ASSERT_EQ(w->ListView1->ListItems().Count(), 1);
    EXPECT_EQ(w->ListView1->ListItems().Item(1)->SubItems(2), s("Finance office"));

    // A row that shows no line looks up the subjects of the form.
    dlg::DialogScript script;
    w->Command10_Click(5);
    EXPECT_EQ(script.lastText(), s("该功能尚未安装"));

    StatusBar *bar = w->StatusBar2;
    ASSERT_EQ(bar->PanelCount(), 8);
    const std::vector<int> styles{sbrText, sbrText, sbrText, sbrText, sbrText, sbrText, sbrDate, sbrTime};
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(bar->Panels(i)->Style(), styles[size_t(i - 1)]) << i;
    // The panel names the department of the session, so the name typed into Text5 above does not
    // reach it.
    EXPECT_EQ(bar->Panels(2)->Text(), s(" 财务处"));
    EXPECT_EQ(bar->Panels(4)->Text(), s(" 会计"));
    EXPECT_EQ(bar->Panels(6)->Text(), s(""));
}

TEST_F(StatusQueryWindow, FormOfEightLinesShowsEveryLineAndItsTotal) {
    std::vector<Line> lines;
    // Covers a null, a stored zero and an amount with more than two decimals. The exact sum
    // 1012.7501 is shown as 1012.75.
    const char *amounts[] = {"12.5", "0.25", nullptr, "0", "100", "200", "300", "400.0001"};
    for (int i = 0; i < 8; ++i)
        lines.push_back({i % 2 ? "S2" : "S1", amounts[i] ? QVariant(s(amounts[i])) : QVariant(), "行", "预算", "办公"});
    // The row must still appear with its code S9, an empty subject name and its amount in the
    // total.
    lines[7].subject = "S9";  // a subject that no longer exists
    lines[7].summary = "第八行";
    lines[0].type = "非预算";
    const qint64 id = addForm({.state = St::Unsubmitted, .lines = lines, .preparer = QVariant()});
    (void)id;
    open();
    allPeriodsAndStates();
    ASSERT_EQ(w->ListView1->ListItems().Count(), 1);
    EXPECT_EQ(w->label1[15]->text(), s("状态 未审核"));
    EXPECT_EQ(w->Label4->text(), s("制单人："));
    EXPECT_EQ(w->label5->text(), s("报销人：E1"));
    EXPECT_EQ(w->label1[1]->text(), s("财务处"));
    EXPECT_EQ(w->label1[5]->text(), s("非预算"));  // the first line's kind
    EXPECT_EQ(w->label1[9]->text(), s("现金"));
    EXPECT_EQ(w->label1[14]->text(), w->ListView1->ListItems().Item(1)->SubItems(1) + s(" (财务处) [1012.75]"));
    ASSERT_EQ(w->Text1.size(), 8u);
    QStringList amountsShown;
    for (int k = 0; k < 8; ++k) {
        amountsShown << w->Text4[size_t(k)]->text();
        EXPECT_TRUE(w->Text1[size_t(k)]->isVisibleTo(w));
        EXPECT_TRUE(w->Command1[size_t(k)]->isVisibleTo(w));
        EXPECT_EQ(w->Label2[size_t(k)]->text(), QString::number(k + 1));
    }
    // A null amount is shown as 0.00 but a stored zero as .00, so the two can be told apart.
    EXPECT_EQ(amountsShown,
              (QStringList{s("12.50"), s(".25"), s("0.00"), s(".00"), s("100.00"), s("200.00"), s("300.00"), s("400.00")}));
    EXPECT_EQ(w->Text1[7]->text(), s("第八行"));
    EXPECT_EQ(w->Text2[7]->text(), s("S9"));
    EXPECT_EQ(w->Text3[7]->text(), s(""));
    EXPECT_EQ(w->Text3[1]->text(), s("差旅费"));
    EXPECT_EQ(w->Text4Total->text(), s("1012.75"));

    // The look-up button follows the focus into a subject box of its row.
    QFocusEvent in(QEvent::FocusIn);
    // The event is sent straight to the box, so the check does not depend on the window system
    // giving the window the focus.
    QApplication::sendEvent(w->Text2[3], &in);
    EXPECT_TRUE(w->Command10[3]->isVisibleTo(w));
    EXPECT_EQ(w->Command10[3]->geometry().right(), w->Text2[3]->geometry().right() - tw(10));
    QApplication::sendEvent(w->Text4[3], &in);
    EXPECT_FALSE(w->Command10[3]->isVisibleTo(w));

    // A window that is not installed yet says so.
    dlg::DialogScript script;
    w->Command10_Click(0);
    EXPECT_EQ(script.lastText(), s("该功能尚未安装"));

    // A shorter form shows seven rows again, the eighth hidden.
    addForm({.state = St::Unsubmitted, .lines = {{"S1", s("5")}}});
    allPeriodsAndStates();
    click(w->ListView1, 2);
    EXPECT_EQ(w->Text4Total->text(), s("5.00"));
    EXPECT_FALSE(w->Text1[7]->isVisibleTo(w));
    EXPECT_TRUE(w->Text1[6]->isVisibleTo(w));
    // The boxes of empty rows stay visible, but Command1 shows only on rows that hold a line; this
    // form has one.
    EXPECT_FALSE(w->Command1[1]->isVisibleTo(w));
}

TEST_F(StatusQueryWindow, RejectedFormShowsItsHistoryWithWhoDecidedEachStep) {
    const qint64 id = addForm({.state = St::Rejected});
    // Inserts one decided step. The step number counts from 0, while the grid shows it counted
    // from 1.
    const auto step = [id](int n, const char *dept, const char *post, const QVariant &on, int agreed,
                           const QVariant &approver, const char *opinion) {
        db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 审批日期, 同意, 审批人, 审批意见) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {id, s(dept), s(post), n, on, agreed, approver, s(opinion)});
    };
    const QString longOpinion = s("发票不全，请补齐后重新提交。") .repeated(6);
    // Step 1 is inserted before step 0, so the order in the grid must come from 审批环节序号.
    step(1, "D2", "P5", QDate(2025, 5, 13), 0, s("前任处长"), "");
    step(0, "D1", "P4", QDate(2025, 5, 11), 1, s("赵六"), "  同意  ");  // the post has no holder now
    db().exec(s("UPDATE 报销单审批 SET 审批意见 = ? WHERE 审批环节序号 = 1"), {longOpinion});
    const qint64 pendingForm = addForm({.state = St::Pending});
    // An undecided step: date, approver and opinion stay null, and no department D9 exists, so its
    // name is blank in the grid.
    db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, 'D9', 'P2', 0)"), {pendingForm});

    open();
    allPeriodsAndStates();
    ASSERT_EQ(w->ListView1->ListItems().Count(), 2);
    EXPECT_EQ(w->label1[15]->text(), s("状态 审核未通过"));
    FlexGrid *g = w->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 3);
    const auto row = [g](int r) {
        QStringList out;
        for (int c = 0; c < 6; ++c)
            out << g->TextMatrix(r, c);
        return out;
    };
    // The approver is the name stored with the decision, not the holder of the post. The opinion
    // is trimmed, agreement shows as √ and refusal as an empty cell.
    EXPECT_EQ(row(1), (QStringList{s("1"), s("财务处"), s("赵六"), s("2025/05/11"), s("同意"), s("√")}));
    EXPECT_EQ(row(2), (QStringList{s("2"), s("教务处"), s("前任处长"), s("2025/05/13"), longOpinion, s("")}));
    EXPECT_GT(g->RowHeight(2), g->RowHeight(1));  // the long opinion wraps
    EXPECT_EQ(g->ColWidth(4), 2800);
    // Row 0 is the heading. Column 4 is left out because it keeps its width of 2800 and wraps, as
    // the taller second row shows.
    for (int r = 0; r < 3; ++r)
        expectShownWhole(g, r, {0, 1, 2, 3, 5});  // the dates and the heading "同意" too
    const int deptWidth = g->ColWidth(1);

    click(w->ListView1, 2);  // the pending step names the post's holder now
    ASSERT_EQ(g->Rows(), 2);
    EXPECT_EQ(row(1), (QStringList{s("1"), s(""), s("李四"), s(""), s(""), s("")}));
    EXPECT_EQ(g->ColWidth(1), deptWidth);  // columns never shrink
    EXPECT_EQ(w->label1[15]->text(), s("状态 审核中"));
}

}  // namespace
