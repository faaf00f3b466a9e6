// The managed fund window driven as a user meets it: real clicks on buttons,
// grid cells, tree nodes and list items, typed keys, message boxes answered
// by a script, a real database and a second connection playing another
// workstation.
#include "funds/WindowDriving.h"
#include "funds/ManagedFundData.h"
#include "funds/ManagedFundWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"
#include "support/LockedSpan.h"
#include "support/AfterCommit.h"
#include "support/GridMoves.h"

#include <tuple>

namespace {

namespace mg = funds::managed;

using namespace drive;

class ManagedFund : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.department(s("001"), s("财务处"));
        org.department(s("002"), s("教务处"));
        org.employee(s("1001"), s("王芳"), s("x"));
        org.employee(s("1002"), s("陈静"), s("x"));
        org.employee(s("1003"), s("李娜"), s("x"));
        org.post(s("001001"), s("财务处长"), s("001"), s("1001"));
        org.post(s("001002"), s("会计"), s("001"), s("1003"));
        org.post(s("002001"), s("教务处长"), s("002"), s("1002"));
        for (const auto &[employee, post] : {std::pair{"1001", "001001"}, {"1002", "002001"}, {"1003", "001002"}})
            org.assign(s(employee), s(post), true);
        // The window is granted to the two heads.
        org.grant(s("GDG"), s("001001"));
        org.grant(s("GDG"), s("002001"));
        org.privilege(s("GDG"), s("代管经费信息"), true);
        struct Sub { const char *code, *name; QDate end; };
        for (const Sub &x : {Sub{"5010201", "办公费", {}}, Sub{"5010203", "差旅费", {}},
                             Sub{"5010206", "招待费", QDate(2020, 12, 31)},
                             Sub{"5010207", "终止前培训费", {}}})  // "终止" in a name ends nothing
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 终止日期) VALUES (?, ?, ?)"),
                      {s(x.code), s(x.name), db::orNull(x.end)});
    }

    void SetUp() override {
        clearTables({s("DG代管经费信息"), s("DG代管经费计划"), s("DG小组成员"), s("DG代管经费报销审批路径"),
                     s("DG代管经费到款记录")});
        test::startSessionAs(db(), s("1001"), s("x"));
    }

    void TearDown() override {
        core::endSession();
        mg::setBeforeNumberInsertHook({});
        drive::unloadAll();
    }

    static frm代管经费信息 *openWindow() {
        frm代管经费信息 *f = form<frm代管经费信息>();
        f->Show();
        f->resize(tw(15000), tw(10500));
        QApplication::processEvents();
        return f;
    }

    static void fillHeader(frm代管经费信息 *f, const QString &name, const QString &amount) {
        type(f->Text2, name);
        type(f->Text3, s("横向合作"));
        type(f->Text4, s("2026-01-01"));
        type(f->Text6, s("某研究所"));
        type(f->Text7, amount);
    }

    static void addPlanLine(frm代管经费信息 *f, const QString &subject, const QString &amount) {
        f->Label2_Click(0);
        click(f->Command8);
        click(f->Command20);
        clickItem(f->List1, subject);
        QTest::keyClick(f->Text8, Qt::Key_Return);  // on to the amount
        QTest::keyClicks(f->Text8, amount);
        QTest::keyClick(f->Text8, Qt::Key_Return);  // saves the line
    }

    static void addMember(frm代管经费信息 *f, const QString &dept, const QString &employee) {
        f->Label2_Click(1);
        click(f->Command13);
        click(f->Command19);
        clickNode(f->TreeView1, s("$") + dept);
        clickNode(f->TreeView1, s("G$") + dept + s("-") + employee);
        click(f->Command12);
    }

    static void addApprover(frm代管经费信息 *f, const QString &employee) {
        f->Label2_Click(2);
        click(f->Command14);
        click(f->Command21);
        clickItem(f->List2, employee);
    }

    static void markLeader(frm代管经费信息 *f, int row) {
        f->Label2_Click(1);
        clickCell(f->MSFlexGrid3, row, frm代管经费信息::memLeader);
    }

    // A fund of 100 as another workstation stores it: plan, leader 1001, approver 1001.
    static void insertFund(int serial, const QString &name, bool started = false, const QDate &end = {}) {
        const QString no = mg::fundNumber(serial);
        db().exec(s("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 经费来源, 代管经费, 开始日期, 终止日期, 执行, 流水号) "
                    "VALUES (?, ?, '合作', 100, ?, ?, ?, ?)"),
                  {no, name, QDate(2025, 1, 1), db::orNull(end), started ? QVariant(1) : QVariant(), serial});
        db().exec(s("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费) VALUES (?, '5010201', 100)"), {no});
        db().exec(s("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) VALUES (?, 1, '1001', '王芳', 1)"), {no});
        db().exec(s("INSERT INTO DG代管经费报销审批路径 (代管编号, 序, 工号, 姓名) VALUES (?, 1, '1001', '王芳')"), {no});
    }

    static frm代管经费信息 *openFund(int row) {
        frm代管经费信息 *f = openWindow();
        f->chooseListRow(row);
        QTest::mouseClick(f->Command2, Qt::LeftButton);
        return f;
    }
};

// ---------------------------------------------------------------- header

TEST_F(ManagedFund, NewFundsAreNumberedPastTakenNumbersAndCheckedBeforeStoring) {
    struct Case { const char *name, *start, *end, *amount, *message; };
    const Case refused[] = {
        {"   ", "2026-01-01", "", "100", "请输入代管经费名称"},
        {"合作项目", "", "", "100", "开始日期非法"},
        {"合作项目", "2026-01-01", "2026-02-30", "100", "结束日期非法"},
        {"合作项目", "2026-01-01", "", "0", "请输入经费金额"},
        {"合作项目", "2026-01-01", "", "", "请输入经费金额"},
        {"合作项目", "2026-01-01", "", "10.005", "经费额度非法，请输入数字，最多两位小数"},
    };
    dlg::DialogScript script;
    frm代管经费信息 *f = openWindow();
    for (const Case &c : refused) {
        SCOPED_TRACE(c.message);
        click(f->Command1);
        type(f->Text2, s(c.name));
        type(f->Text4, s(c.start));
        type(f->Text5, s(c.end));
        type(f->Text7, s(c.amount));
        script.clear();
        click(f->Command6);
        EXPECT_EQ(script.texts(), QStringList{s(c.message)});
        EXPECT_EQ(f->mode(), frm代管经费信息::Mode::Add);
        EXPECT_FALSE(f->Picture4[1]->isEnabled());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费信息"), 0);

    db().exec(s("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 流水号) VALUES ('DG-000004', '旧', 4)"));
    db().exec(s("INSERT INTO DG代管经费信息 (代管编号, 代管名称) VALUES ('DG-000005', '外部')"));
    click(f->Command1);
    fillHeader(f, s("合作项目"), s("300.30"));
    click(f->Command6);
    EXPECT_EQ(f->Text1->text(), s("DG-000006"));
    EXPECT_EQ(f->mode(), frm代管经费信息::Mode::Edit);
    EXPECT_TRUE(f->Picture4[1]->isEnabled());
    EXPECT_EQ(column("SELECT 流水号, 代管名称, 说明, 经费来源 FROM DG代管经费信息 WHERE 代管编号 = 'DG-000006'"),
              QStringList{s("6 合作项目 某研究所 横向合作")});
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(f->MSFlexGrid1->Rows() - 1, frm代管经费信息::colNumber), s("DG-000006"));
    // A source left empty is stored as an empty text.
    type(f->Text3, QString());
    click(f->Command6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费信息 WHERE 代管编号 = 'DG-000006' AND 经费来源 = ''"), 1);

    // 确定 again stores the header, checked as a new one is.
    type(f->Text7, s("0"));
    script.clear();
    click(f->Command6);
    EXPECT_EQ(script.texts(), QStringList{s("请输入经费金额")});
    type(f->Text7, s("300.3"));
    type(f->Text2, s("合作项目二期"));
    click(f->Command6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费信息"), 3);
    EXPECT_EQ(column("SELECT 代管名称 FROM DG代管经费信息 WHERE 代管编号 = 'DG-000006'"), QStringList{s("合作项目二期")});
}

// The window never stores a fund without its name, its start or an amount;
// a caller of the data functions cannot either, new or stored.
TEST_F(ManagedFund, AFundWithoutItsNameStartOrAmountIsRefused) {
    insertFund(1, s("合作一"));
    const mg::Fund stored = *mg::loadFund(db(), mg::fundNumber(1));
    const Money hundred = Money::fromInt(100);
    for (const auto &[name, start, amount, reason] :
         {std::tuple{"合作项目", QDate(), hundred, "“开始日期”不能为空"},
          std::tuple{" ", QDate(2026, 1, 1), hundred, "“代管经费名称”不能为空"},
          std::tuple{"合作项目", QDate(2026, 1, 1), Money(), "“经费额度”不能为零"}}) {
        mg::Fund f = stored;
        f.name = s(name);
        f.start = start;
        f.amount = amount;
        for (const db::WriteResult &r : {mg::insertFund(db(), core::actingUser(), f),
                                         mg::updateFund(db(), core::actingUser(), *stored.image, f)}) {
            EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << reason;
            EXPECT_TRUE(r.reason.contains(s(reason))) << r.reason.toStdString();
        }
    }
    EXPECT_EQ(column("SELECT 代管编号, 代管名称 FROM DG代管经费信息"), QStringList{mg::fundNumber(1) + s(" 合作一")});
    EXPECT_EQ(mg::loadFund(db(), mg::fundNumber(1))->start, QDate(2025, 1, 1));
}

TEST_F(ManagedFund, TwoWorkstationsNeverGetOneNumber) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "SQLite lets one writer at a time: the race cannot happen there";
    const db::Db second = database()->openSecond(s("managed-second"));
    bool raced = false;
    mg::setBeforeNumberInsertHook([&](const QString &candidate) {
        if (raced)
            return;
        raced = true;
        // Another workstation's own write, in the middle of this one's.
        test::execAsAnotherProgram(second, s("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 流水号) VALUES (?, '另一台', 1)"),
                                   {candidate});
    });
    mg::Fund f;
    f.name = s("合作项目");
    f.start = QDate(2026, 1, 1);
    f.amount = Money::fromInt(10);
    const db::WriteResult r = mg::insertFund(db(), core::actingUser(), f);
    ASSERT_TRUE(r.isDone());
    EXPECT_TRUE(raced);
    EXPECT_EQ(r.value.toString(), s("DG-000002"));
}

// ---------------------------------------------------------------- plan

TEST_F(ManagedFund, PlanLinesAreCheckedAndStoredOneByOneWithAnExactTotal) {
    insertFund(1, s("合作一"));
    db().exec(s("DELETE FROM DG代管经费计划"));
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    EXPECT_EQ(f->planTotal(), Money());

    addPlanLine(f, s("5010201"), s("0.1"));
    addPlanLine(f, s("5010207"), s("0.2"));
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(f->planTotal(), *Money::parse(s("0.3")));
    EXPECT_EQ(f->Label1[11]->text(), s("合计：0.30元"));
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, frm代管经费信息::planNo), s("2"));

    // 新增 twice gives one open line.
    click(f->Command8);
    click(f->Command8);
    EXPECT_EQ(f->planRows().size(), 3u);
    // An ended subject is refused, a taken one too.
    click(f->Command20);
    clickItem(f->List1, s("5010206"));
    EXPECT_EQ(script.lastText(), s("不能选择已经终止的科目"));
    clickItem(f->List1, s("5010201"));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    QTest::keyClicks(f->Text8, s("5"));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    EXPECT_EQ(script.lastText(), s("财务科目重复，请核对！"));
    // No amount.
    clickCell(f->MSFlexGrid2, 3, frm代管经费信息::planSubject);
    click(f->Command20);
    clickItem(f->List1, s("5010203"));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    f->Text8->selectAll();
    QTest::keyClick(f->Text8, Qt::Key_Backspace);
    QTest::keyClick(f->Text8, Qt::Key_Return);
    EXPECT_EQ(script.lastText(), s("请输入金额"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费计划"), 2);

    // Deleting a stored line.
    clickCell(f->MSFlexGrid2, 1, frm代管经费信息::planSubject);
    click(f->Command10);
    EXPECT_EQ(column("SELECT 经费代号 FROM DG代管经费计划"), QStringList{s("5010207")});
    EXPECT_EQ(f->planTotal(), *Money::parse(s("0.2")));
}

// Tab in the amount over a plan row moves on without a word, as in every
// other box, and the amount typed stays in the row.
TEST_F(ManagedFund, TabInAPlanAmountMovesOn) {
    insertFund(1, s("合作一"));
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    f->activateWindow();
    clickCell(f->MSFlexGrid2, 1, frm代管经费信息::planAmount);
    ASSERT_TRUE(f->Text8->isVisible());
    f->Text8->selectAll();
    QTest::keyClicks(f->Text8, s("1"));
    QTest::keyClick(f->Text8, Qt::Key_Tab);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(f->planRows().front().amountText, s("1"));
    EXPECT_EQ(f->Text8->text(), s("1"));
}

TEST_F(ManagedFund, AFundStartedByAnotherWorkstationKeepsItsHeaderAndPlan) {
    insertFund(1, s("合作一"));
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    const db::Db second = database()->openSecond(s("managed-started"));
    const core::ActingUser head = test::logIn(second, s("1002"), s("x"));
    ASSERT_TRUE(mg::startFund(second, head, *f->funds()[0].image).isDone());
    type(f->Text2, s("改名"));
    click(f->Command6);
    EXPECT_FALSE(script.texts().isEmpty());
    EXPECT_EQ(column("SELECT 代管名称 FROM DG代管经费信息"), QStringList{s("合作一")});
    // Reopened as it is now: started, its plan no longer editable.
    EXPECT_TRUE(f->isStarted());
    EXPECT_TRUE(f->Label1[2]->isVisible());
    EXPECT_FALSE(f->Command6->isVisible());
    clickCell(f->MSFlexGrid2, 1, frm代管经费信息::planAmount);
    EXPECT_FALSE(f->Text8->isVisible());
    // The statements refuse a started fund's plan whoever sends them.
    const mg::PlanLine line = mg::loadPlan(db(), s("DG-000001")).front();
    const auto started = *mg::loadFund(db(), s("DG-000001"))->image;
    EXPECT_FALSE(mg::savePlanLine(second, head, started, {line.subjectCode, line.subjectName, Money::fromInt(90), line.image})
                     .isDone());
    EXPECT_FALSE(mg::deletePlanLine(second, head, started, *line.image).isDone());
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 经费 FROM DG代管经费计划"))), Money::fromInt(100));
}

// The panel holds the fund it was filled from: the list read again (the
// ended funds shown) leaves it so, and 确定 meets another workstation's
// change of that fund, keeps it and shows it.
TEST_F(ManagedFund, AListReadAgainLeavesThePanelOnItsFundAsRead) {
    insertFund(1, s("合作一"));
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    type(f->Text3, s("本站的来源"));
    database()->openSecond(s("managed-list-again")).exec(s("UPDATE DG代管经费信息 SET 代管名称 = '另一工作站的名称'"));
    click(f->Check1);
    click(f->Command6);
    EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除")))
        << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(column("SELECT 代管名称 || '/' || 经费来源 FROM DG代管经费信息"), QStringList{s("另一工作站的名称/合作")});
    EXPECT_EQ(f->Text2->text(), s("另一工作站的名称"));
    EXPECT_EQ(f->Text3->text(), s("本站的来源"));  // the user's typing on his fund stays
}

// Fund A, then fund B differing in every box: B is shown whole, and 确定
// with nothing typed leaves B as it was stored.
TEST_F(ManagedFund, TheNextFundIsShownWholeAndSavedUntouchedAsStored) {
    insertFund(1, s("合作一"));
    insertFund(2, s("合作二"), false, QDate(2027, 6, 30));
    db().exec(s("UPDATE DG代管经费信息 SET 经费来源 = '捐赠', 代管经费 = 250.5, 说明 = '某基金会', 开始日期 = ? "
                "WHERE 代管编号 = ?"),
              {QDate(2025, 3, 4), mg::fundNumber(2)});
    db().exec(s("UPDATE DG代管经费计划 SET 经费代号 = '5010203', 经费 = 250.5 WHERE 代管编号 = ?"), {mg::fundNumber(2)});
    const auto storedFund = [] {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 代管名称, 经费来源, 代管经费, 说明, 开始日期, 终止日期, 执行 "
                                               "FROM DG代管经费信息 ORDER BY 代管编号")))
            for (int i = 0; i < r.count(); ++i)
                out << r.value(i).toString();
        return out;
    };
    const QStringList before = storedFund();
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    f->chooseListRow(2);
    click(f->Command2);
    EXPECT_EQ((QStringList{f->Text1->text(), f->Text2->text(), f->Text3->text(), f->Text4->text(), f->Text5->text(),
                           f->Text6->text(), f->Text7->text()}),
              (QStringList{mg::fundNumber(2), s("合作二"), s("捐赠"), s("2025-03-04"), s("2027-06-30"), s("某基金会"),
                           s("250.50")}));
    click(f->Command6);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(storedFund(), before);
}

// ---------------------------------------------------------------- members and approvers

TEST_F(ManagedFund, MembersWithOneLeaderAndApproversWhoMustBeMembers) {
    dlg::DialogScript script;
    frm代管经费信息 *f = openWindow();
    click(f->Command1);
    fillHeader(f, s("合作项目"), s("100"));
    click(f->Command6);
    const QString no = f->Text1->text();

    // Approvers need members first.
    f->Label2_Click(2);
    EXPECT_EQ(script.lastText(), s("请先设置小组成员信息"));
    EXPECT_EQ(f->section(), 0);

    // A row without an employee is not stored; the same employee twice is refused.
    f->Label2_Click(1);
    click(f->Command13);
    click(f->Command12);
    EXPECT_EQ(script.lastText(), s("请选择组员"));
    addMember(f, s("001"), s("1001"));
    addMember(f, s("002"), s("1002"));
    click(f->Command13);
    click(f->Command19);
    clickNode(f->TreeView1, s("G$001-1001"));
    EXPECT_EQ(script.lastText(), s("1001 王芳 已经在组成员内了"));
    clickNode(f->TreeView1, s("G$001-1003"));
    // The leader mark of a row not yet stored travels with its insert.
    markLeader(f, 3);
    click(f->Command12);
    EXPECT_EQ(column("SELECT 序, 工号, 负责人 FROM DG小组成员 WHERE 代管经费编号 = ? ORDER BY 序", {no}),
              (QStringList{s("1 1001 0"), s("2 1002 0"), s("3 1003 1")}));
    // Marking a stored member moves the mark at once.
    markLeader(f, 1);
    EXPECT_EQ(column("SELECT 工号 FROM DG小组成员 WHERE 负责人 = 1"), QStringList{s("1001")});
    markLeader(f, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG小组成员 WHERE 负责人 = 1"), 0);
    markLeader(f, 2);

    // Duty and task typed over their cells, stored with Enter.
    clickCell(f->MSFlexGrid3, 2, frm代管经费信息::memDuty);
    keys(f->Text9, s("组长"));
    QTest::keyClick(f->Text9, Qt::Key_Return);
    keys(f->Text9, s("总体负责"));
    QTest::keyClick(f->Text9, Qt::Key_Return);
    EXPECT_EQ(column("SELECT 职务, 主要任务, 负责人 FROM DG小组成员 WHERE 工号 = '1002'"), QStringList{s("组长 总体负责 1")});

    addApprover(f, s("1003"));
    addApprover(f, s("1001"));
    addApprover(f, s("1002"));
    EXPECT_EQ(column("SELECT 序, 工号 FROM DG代管经费报销审批路径 ORDER BY 序"),
              (QStringList{s("1 1003"), s("2 1001"), s("3 1002")}));
    // Moved up, then stored.
    clickCell(f->MSFlexGrid4, 3, frm代管经费信息::appName);
    click(f->Command17[0]);
    click(f->Command15);
    EXPECT_EQ(column("SELECT 序, 工号 FROM DG代管经费报销审批路径 ORDER BY 序"),
              (QStringList{s("1 1003"), s("2 1002"), s("3 1001")}));
    // Deleting the middle one renumbers the rest.
    clickCell(f->MSFlexGrid4, 2, frm代管经费信息::appName);
    click(f->Command16);
    EXPECT_EQ(column("SELECT 序, 工号 FROM DG代管经费报销审批路径 ORDER BY 序"), (QStringList{s("1 1003"), s("2 1001")}));

    // A member who approves is deleted: the approver is marked and the fund
    // cannot be left until that is put right.
    f->Label2_Click(1);
    clickCell(f->MSFlexGrid3, 3, frm代管经费信息::memName);
    click(f->Command11);
    EXPECT_FALSE(f->approverIsMember(0));
    script.clear();
    click(f->Command7);
    EXPECT_EQ(script.texts(), QStringList{s("经费计划合计0.00不等于100.00,请核对")});
    addPlanLine(f, s("5010201"), s("100"));
    script.clear();
    click(f->Command7);
    EXPECT_EQ(script.texts(), QStringList{s("审批环节中存在不在小组成员内的人员，请核对")});
    EXPECT_TRUE(f->Picture2->isVisible());
    f->Label2_Click(2);
    clickCell(f->MSFlexGrid4, 1, frm代管经费信息::appName);
    click(f->Command16);
    script.clear();
    click(f->Command7);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_FALSE(f->Picture2->isVisible());
}

// Another workstation makes another member the leader while this window
// shows the old one: saving the old leader's edited row would take the mark
// back unasked; it is told as changed meanwhile and writes nothing.
TEST_F(ManagedFund, ALeaderMadeMeanwhileIsNotTakenBack) {
    insertFund(3, s("合作三"));
    const QString no = mg::fundNumber(3);
    db().exec(s("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) VALUES (?, 2, '1002', '陈静', 0)"), {no});
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    f->Label2_Click(1);
    ASSERT_EQ(f->MSFlexGrid3->TextMatrix(2, frm代管经费信息::memName), s("陈静"));

    const db::Db second = database()->openSecond(s("managed-leader"));
    const core::ActingUser head = test::logIn(second, s("1002"), s("x"));
    const mg::Member chen = mg::loadMembers(second, no).at(1);
    ASSERT_TRUE(mg::setLeader(second, head, *mg::loadFund(second, no)->image, mg::readGroup(second, no).asRead, *chen.image,
                              true)
                    .isDone());

    clickCell(f->MSFlexGrid3, 1, frm代管经费信息::memDuty);
    keys(f->Text9, s("组长"));
    QTest::keyClick(f->Text9, Qt::Key_Return);
    QTest::keyClick(f->Text9, Qt::Key_Return);  // saves the row
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT 工号, 负责人, COALESCE(职务, '-') FROM DG小组成员 WHERE 代管经费编号 = ? ORDER BY 序", {no}),
              (QStringList{s("1001 0 -"), s("1002 1 -")}));
    // Read again, the fund stays open on the members' page, showing the
    // leader as stored.
    EXPECT_TRUE(f->Picture2->isVisible());
    EXPECT_EQ(f->Text1->text(), no);
    EXPECT_EQ(f->section(), 1);
    EXPECT_TRUE(f->Picture4[1]->isVisible());
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(1, frm代管经费信息::memLeader), s("☆"));
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(2, frm代管经费信息::memLeader), s("★"));
}

// Making a member the leader takes the mark from every other member, as
// the window showed them. Another workstation gave the mark to another
// member meanwhile: the stale window, marking a third, is told and writes
// nothing; the other's leader keeps the mark. Shown anew, the window moves
// the mark from the stored leader.
TEST_F(ManagedFund, ALeaderMarkedFromAStaleListIsToldAndTheOthersLeaderKept) {
    const QString no = mg::fundNumber(1);
    insertFund(1, s("合作一"));
    db().exec(s("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) VALUES (?, 2, '1002', '陈静', 0)"), {no});
    db().exec(s("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) VALUES (?, 3, '1003', '李娜', 0)"), {no});
    frm代管经费信息 *f = openFund(1);
    f->Label2_Click(1);

    const db::Db second = database()->openSecond(s("managed-beside"));
    const core::ActingUser head = test::logIn(second, s("1002"), s("x"));
    const mg::Group group = mg::readGroup(second, no);
    ASSERT_TRUE(mg::setLeader(second, head, *mg::loadFund(second, no)->image, group.asRead, *group.members.at(1).image, true)
                    .isDone());

    const char *const marks = "SELECT 工号, 负责人 FROM DG小组成员 WHERE 代管经费编号 = ? ORDER BY 序";
    dlg::DialogScript script;
    markLeader(f, 3);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(column(marks, {no}), (QStringList{s("1001 0"), s("1002 1"), s("1003 0")}));
    script.clear();
    markLeader(f, 3);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(column(marks, {no}), (QStringList{s("1001 0"), s("1002 0"), s("1003 1")}));
}

TEST_F(ManagedFund, AStartedFundCanBeLeftDespiteItsPlanButNotWithoutALeader) {
    insertFund(1, s("合作一"), true);
    db().exec(s("UPDATE DG代管经费信息 SET 代管经费 = 120"));  // no longer matches its plan
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    EXPECT_EQ(f->Command2->text(), s("查看详细"));
    EXPECT_TRUE(f->isStarted());
    // Members and the leader stay writable.
    markLeader(f, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG小组成员 WHERE 负责人 = 1"), 0);
    click(f->Command7);
    EXPECT_EQ(script.lastText(), s("未确定经费的主要负责人(组长)，请核对"));
    EXPECT_TRUE(f->Picture2->isVisible());
    markLeader(f, 1);
    script.clear();
    click(f->Command7);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
}

// While the panel is open, 删除 and 计划执行 wait and 修改 runs the data check
// first; the panel stays bound to its fund when the list is filled anew, so
// that 确定 refreshes the fund's own row.
TEST_F(ManagedFund, TheRowButtonsWaitWhileThePanelHoldsItsFund) {
    insertFund(1, s("合作一"), false, QDate::currentDate().addDays(-1));  // listed only with ended funds
    for (int n = 2; n <= 3; ++n)
        insertFund(n, s("合作") + QString::number(n));
    db().exec(s("UPDATE DG代管经费信息 SET 代管经费 = 120 WHERE 代管编号 = 'DG-000002'"));  // fails the check
    dlg::DialogScript script;
    frm代管经费信息 *f = openWindow();
    EXPECT_EQ(f->Command2->text(), s("修改"));
    EXPECT_FALSE(f->Command2->isEnabled());

    f->chooseListRow(1);
    ASSERT_TRUE(f->Command3->isEnabled() && f->Command4->isEnabled());
    click(f->Command2);
    ASSERT_TRUE(f->Picture2->isVisible());
    EXPECT_FALSE(f->Command3->isEnabled());
    EXPECT_FALSE(f->Command4->isEnabled());
    // A list click the check refuses moves the list's row, not the panel.
    f->chooseListRow(2);
    EXPECT_EQ(script.lastText(), s("经费计划合计100.00不等于120.00,请核对"));
    ASSERT_TRUE(f->Picture2->isVisible());
    for (QPushButton *b : {f->Command3, f->Command4}) {
        EXPECT_FALSE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费信息 WHERE 执行 = 1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费信息"), 3);
    script.clear();
    click(f->Command2);  // 修改 on the other fund leaves this one: checked first
    EXPECT_EQ(script.texts(), QStringList{s("经费计划合计100.00不等于120.00,请核对")});
    EXPECT_EQ(f->Text1->text(), s("DG-000002"));

    // The list filled anew with the ended fund first: 确定 still refreshes the open fund's row.
    click(f->Check1);
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 4);
    type(f->Text2, s("合作二改"));
    type(f->Text7, s("100"));
    click(f->Command6);
    EXPECT_EQ(column("SELECT 代管名称 FROM DG代管经费信息 ORDER BY 代管编号"),
              (QStringList{s("合作一"), s("合作二改"), s("合作3")}));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm代管经费信息::colName), s("合作一"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(2, frm代管经费信息::colName), s("合作二改"));
    EXPECT_EQ(f->funds()[0].name, s("合作一"));

    // A new fund's panel keeps them waiting too, and shows an empty plan total.
    click(f->Command7);
    ASSERT_FALSE(f->Picture2->isVisible());
    f->chooseListRow(3);
    ASSERT_TRUE(f->Command3->isEnabled());
    click(f->Command1);
    EXPECT_FALSE(f->Command3->isEnabled());
    EXPECT_FALSE(f->Command4->isEnabled());
    EXPECT_EQ(f->Label1[11]->text(), s("合计:0.00元"));
    click(f->Command7);

    // After a delete 修改 waits with its own caption.
    f->chooseListRow(3);
    click(f->Command3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费信息 WHERE 代管编号 = 'DG-000003'"), 0);
    EXPECT_EQ(f->Command2->text(), s("修改"));
    EXPECT_FALSE(f->Command2->isEnabled());
}

// Leaving a fund counts what is stored of it: amounts typed on other rows,
// a leader mark on a row not yet stored, members not yet stored.
TEST_F(ManagedFund, LeavingAFundCountsOnlyWhatIsStored) {
    insertFund(1, s("合作一"));
    db().exec(s("UPDATE DG代管经费信息 SET 代管经费 = 300"));
    db().exec(s("UPDATE DG代管经费计划 SET 经费 = 150"));
    db().exec(s("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费) VALUES ('DG-000001', '5010203', 100)"));
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    EXPECT_EQ(f->Label1[11]->text(), s("合计：250.00元"));
    // 200 typed on the first line and left unsaved; the second line saved.
    clickCell(f->MSFlexGrid2, 1, frm代管经费信息::planAmount);
    type(f->Text8, s("200"));
    clickCell(f->MSFlexGrid2, 2, frm代管经费信息::planAmount);
    type(f->Text8, s("100"));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    ASSERT_EQ(f->MSFlexGrid2->TextMatrix(1, frm代管经费信息::planAmount), s("200"));
    EXPECT_EQ(f->Label1[11]->text(), s("合计：250.00元"));
    script.clear();
    click(f->Command7);
    EXPECT_EQ(script.texts(), QStringList{s("经费计划合计250.00不等于300.00,请核对")});
    ASSERT_TRUE(f->Picture2->isVisible());
    clickCell(f->MSFlexGrid2, 1, frm代管经费信息::planAmount);
    QTest::keyClick(f->Text8, Qt::Key_Return);  // the 200 saved

    // A row not yet stored marked as the leader: the stored leader keeps the
    // mark in the table until that row is stored.
    addMember(f, s("002"), s("1002"));
    f->Label2_Click(1);
    click(f->Command13);
    click(f->Command19);
    clickNode(f->TreeView1, s("$001"));
    clickNode(f->TreeView1, s("G$001-1003"));
    markLeader(f, 3);
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(1, frm代管经费信息::memLeader), s("☆"));
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(3, frm代管经费信息::memLeader), s("★"));
    EXPECT_EQ(column("SELECT 工号 FROM DG小组成员 WHERE 负责人 = 1"), QStringList{s("1001")});
    // Approvers are taken from the stored members only.
    f->Label2_Click(2);
    EXPECT_EQ(items(f->List2), (QStringList{s("1001 王芳"), s("1002 陈静")}));
    // Without a stored leader the fund cannot be left, whatever the grid marks.
    f->Label2_Click(1);
    markLeader(f, 1);  // the stored leader, shown unmarked: marked again
    markLeader(f, 1);  // and unmarked: written at once
    ASSERT_EQ(count("SELECT COUNT(*) FROM DG小组成员 WHERE 负责人 = 1"), 0);
    markLeader(f, 3);
    script.clear();
    click(f->Command7);
    EXPECT_EQ(script.texts(), QStringList{s("未确定经费的主要负责人(组长)，请核对")});
    ASSERT_TRUE(f->Picture2->isVisible());
    click(f->Command12);  // the row is stored with its mark
    EXPECT_EQ(column("SELECT 工号 FROM DG小组成员 WHERE 负责人 = 1"), QStringList{s("1003")});
    script.clear();
    click(f->Command7);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_FALSE(f->Picture2->isVisible());
}

// 计划执行 checks the stored fund in its own transaction, with the messages
// of the data check.
TEST_F(ManagedFund, StartingChecksTheStoredFund) {
    struct Case { const char *sql, *message; };
    const Case cases[] = {
        {"UPDATE DG代管经费计划 SET 经费 = 90", "经费计划合计90.00不等于100.00,请核对"},
        {"UPDATE DG小组成员 SET 负责人 = 0", "未确定经费的主要负责人(组长)，请核对"},
        {"INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) VALUES ('DG-000001', 2, '1002', '陈静', 1)",
         "经费的主要负责人(组长)只能有一个，请核对"},
        {"UPDATE DG代管经费报销审批路径 SET 工号 = '1003', 姓名 = '李娜'", "审批环节中存在不在小组成员内的人员，请核对"},
        {"UPDATE DG小组成员 SET 退出日期 = '2026-01-01'", "未确定经费的主要负责人(组长)，请核对"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        clearTables({s("DG代管经费信息"), s("DG代管经费计划"), s("DG小组成员"), s("DG代管经费报销审批路径")});
        insertFund(1, s("合作一"));
        db().exec(s(c.sql));
        dlg::DialogScript script;
        frm代管经费信息 *f = openWindow();
        f->chooseListRow(1);
        click(f->Command4);
        EXPECT_EQ(script.texts(), (QStringList{s("确认 合作一 代管经费计划开始执行?"), s(c.message)}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费信息 WHERE 执行 IS NULL"), 1);
        EXPECT_FALSE(f->isRowStarted(1));
        drive::unloadAll();
    }
    // An approver who is not a stored member is refused when the route is stored.
    clearTables({s("DG代管经费信息"), s("DG代管经费计划"), s("DG小组成员"), s("DG代管经费报销审批路径")});
    insertFund(1, s("合作一"));
    const std::vector<mg::Approver> route = mg::loadApprovers(db(), s("DG-000001"));
    const auto fund = *mg::loadFund(db(), s("DG-000001"))->image;
    EXPECT_TRUE(mg::saveApprovers(db(), core::actingUser(), fund, mg::readRoute(db(), s("DG-000001")).asRead,
                                  {route[0], {s("1003"), s("李娜"), {}}}, {})
                    .kind == db::WriteResult::Kind::Refused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费报销审批路径"), 1);
    ASSERT_TRUE(mg::startFund(db(), core::actingUser(), fund).isDone());
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费信息 WHERE 执行 = 1"), 1);
}

// A date button shows while its box has the focus and opens the calendar
// under the box (right edges level) on the box's date; a day fills the box.
TEST_F(ManagedFund, TheDateButtonsOpenTheCalendarOnTheBoxDate) {
    dlg::DialogScript script;
    frm代管经费信息 *f = openWindow();
    click(f->Command1);
    type(f->Text5, dates::show(QDate(2026, 3, 15)));
    f->Text5->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(f->Command18[1]->isVisible());
    EXPECT_FALSE(f->Command18[0]->isVisible());
    click(f->Command18[1]);
    ASSERT_TRUE(f->MonthView1->isVisible());
    EXPECT_EQ(f->MonthView1->selectedDate(), QDate(2026, 3, 15));
    EXPECT_EQ(f->MonthView1->x() + f->MonthView1->width(), f->Text5->x() + f->Text5->width());
    EXPECT_GT(f->MonthView1->y(), f->Text5->y());
    emit f->MonthView1->DateClick(QDate(2026, 4, 30));
    EXPECT_EQ(f->Text5->text(), dates::show(QDate(2026, 4, 30)));
    EXPECT_FALSE(f->MonthView1->isVisible());

    f->Text4->clear();
    f->Text4->setFocus();
    QApplication::processEvents();
    click(f->Command18[0]);
    EXPECT_EQ(f->MonthView1->selectedDate(), QDate::currentDate());
}

// ---------------------------------------------------------------- list, start and delete

TEST_F(ManagedFund, ListStartAndDelete) {
    const QDate today = QDate::currentDate();
    insertFund(1, s("合作一"), false, today);
    insertFund(2, s("合作二"), false, today.addDays(-1));  // ended yesterday
    insertFund(3, s("合作三"));
    insertFund(4, s("合作四"));
    db().exec(s("INSERT INTO DG代管经费到款记录 (到款记录编号, 代管编号, 到款金额) VALUES ('DK-1', 'DG-000004', 10)"));
    dlg::DialogScript script;
    frm代管经费信息 *f = openWindow();
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(2, frm代管经费信息::colNumber), s("DG-000003"));

    f->chooseListRow(1);
    click(f->Command4);
    EXPECT_EQ(script.lastText(), s("确认 合作一 代管经费计划开始执行?"));
    EXPECT_EQ(count("SELECT 执行 FROM DG代管经费信息 WHERE 代管编号 = 'DG-000001'"), 1);
    EXPECT_TRUE(f->isRowStarted(1));
    EXPECT_EQ(f->MSFlexGrid1->RowData(1), 1);
    EXPECT_FALSE(f->Command3->isEnabled());

    f->chooseListRow(3);
    click(f->Command3);
    EXPECT_EQ(script.lastText(), s("该代管经费已有到款记录或报销记录，不能删除"));

    // Another workstation starts the third fund before it is deleted here.
    f->chooseListRow(2);
    const db::Db second = database()->openSecond(s("managed-start"));
    ASSERT_TRUE(mg::startFund(second, test::logIn(second, s("1002"), s("x")), *f->funds()[1].image).isDone());
    click(f->Command3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG小组成员 WHERE 代管经费编号 = 'DG-000003'"), 1);
    EXPECT_TRUE(f->isRowStarted(2));

    db().exec(s("DELETE FROM DG代管经费到款记录"));
    f->chooseListRow(3);
    click(f->Command3);
    for (const char *sql : {"SELECT COUNT(*) FROM DG代管经费信息 WHERE 代管编号 = 'DG-000004'",
                            "SELECT COUNT(*) FROM DG代管经费计划 WHERE 代管编号 = 'DG-000004'",
                            "SELECT COUNT(*) FROM DG小组成员 WHERE 代管经费编号 = 'DG-000004'",
                            "SELECT COUNT(*) FROM DG代管经费报销审批路径 WHERE 代管编号 = 'DG-000004'"})
        EXPECT_EQ(count(sql), 0) << sql;
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 3);

    click(f->Check1);
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 4);
}

TEST_F(ManagedFund, ANewFundHoldsItsNumberOnlyForItsInsert) {
    mg::Fund f;
    f.name = s("合作项目");
    f.start = QDate(2026, 1, 1);
    f.amount = Money::fromInt(10);
    const core::ActingUser user = core::actingUser();
    test::LockedSpan span(s("DG代管经费信息"), s("代管编号"));
    ASSERT_TRUE(mg::insertFund(db(), user, f).isDone());
    EXPECT_FALSE(span.statements().isEmpty());
    EXPECT_EQ(span.reads(), QStringList());
}

// A row is written, or deleted, as the image it was read with says, and only
// under the fund it was read under: a plan line, member or approver of
// another fund is refused, and its fund keeps it as it was.
TEST_F(ManagedFund, ARowOfAnotherFundIsNeitherWrittenNorDeleted) {
    insertFund(1, s("合作一"));
    insertFund(2, s("合作二"));
    const auto first = *mg::loadFund(db(), s("DG-000001"))->image;
    mg::PlanLine line = mg::loadPlan(db(), s("DG-000002")).front();
    line.amount = Money::fromInt(7);
    const mg::Member member = mg::loadMembers(db(), s("DG-000002")).front();
    const mg::Approver approver = mg::loadApprovers(db(), s("DG-000002")).front();
    const core::ActingUser user = core::actingUser();
    const auto group = mg::readGroup(db(), s("DG-000001")).asRead;
    const auto route = mg::readRoute(db(), s("DG-000001")).asRead;
    for (const db::WriteResult &r :
         {mg::savePlanLine(db(), user, first, line), mg::deletePlanLine(db(), user, first, *line.image),
          mg::saveMember(db(), user, first, group, member, 1), mg::setLeader(db(), user, first, group, *member.image, false),
          mg::deleteMember(db(), user, first, *member.image),
          mg::saveApprovers(db(), user, first, route, {}, {approver})})
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << r.reason.toStdString();
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 经费 FROM DG代管经费计划 WHERE 代管编号 = 'DG-000002'"))),
              Money::fromInt(100));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG小组成员 WHERE 代管经费编号 = 'DG-000002' AND 负责人 = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DG代管经费报销审批路径 WHERE 代管编号 = 'DG-000002'"), 1);
}

// ---------------------------------------------------------------- own saves and moves

// Another workstation's change of the very row the window just saved lands
// right after the window's COMMIT: the window keeps what its save wrote, so
// the next save with nothing typed meets that change and keeps it.
TEST_F(ManagedFund, AnotherSaveJustAfterOursIsNeverWrittenOver) {
    struct Case {
        const char *what;
        std::function<void(frm代管经费信息 *)> edit;  // a change, and its save
        QPushButton *frm代管经费信息::*saveAgain;
        const char *theirs;    // their write of the row just saved
        const char *stored;    // the row as it must stay
    };
    const Case cases[] = {
        {"header",
         [](frm代管经费信息 *f) {
             type(f->Text3, s("本站的来源"));
             click(f->Command6);
         },
         &frm代管经费信息::Command6, "UPDATE DG代管经费信息 SET 代管名称 = '另一工作站的名称'",
         "SELECT 代管名称 || '/' || 经费来源 FROM DG代管经费信息"},
        {"plan line",
         [](frm代管经费信息 *f) {
             clickCell(f->MSFlexGrid2, 1, frm代管经费信息::planAmount);
             f->Text8->selectAll();
             QTest::keyClicks(f->Text8, s("90"));
             QTest::keyClick(f->Text8, Qt::Key_Return);
         },
         &frm代管经费信息::Command9, "UPDATE DG代管经费计划 SET 经费 = 77", "SELECT 经费代号 || '/' || 经费 FROM DG代管经费计划"},
        {"member",
         [](frm代管经费信息 *f) {
             f->Label2_Click(1);
             clickCell(f->MSFlexGrid3, 1, frm代管经费信息::memTask);
             keys(f->Text9, s("本站的任务"));
             QTest::keyClick(f->Text9, Qt::Key_Return);
             clickCell(f->MSFlexGrid3, 1, frm代管经费信息::memName);
         },
         &frm代管经费信息::Command12, "UPDATE DG小组成员 SET 职务 = '另一工作站的职务', 主要任务 = '另一工作站的任务'",
         "SELECT 职务 || '/' || 主要任务 FROM DG小组成员"},
        {"new plan line", [](frm代管经费信息 *f) { addPlanLine(f, s("5010203"), s("50")); }, &frm代管经费信息::Command9,
         "UPDATE DG代管经费计划 SET 经费 = 77 WHERE 经费代号 = '5010203'",
         "SELECT 经费代号 || '/' || 经费 FROM DG代管经费计划 ORDER BY 经费代号"},
        {"approvers",
         [](frm代管经费信息 *f) {
             f->Label2_Click(2);
             clickCell(f->MSFlexGrid4, 1, frm代管经费信息::appName);
             click(f->Command15);
         },
         &frm代管经费信息::Command15, "UPDATE DG代管经费报销审批路径 SET 姓名 = '另一工作站的姓名'",
         "SELECT 工号 || '/' || 姓名 FROM DG代管经费报销审批路径"},
        {"new member", [](frm代管经费信息 *f) { addMember(f, s("001"), s("1003")); }, &frm代管经费信息::Command12,
         "UPDATE DG小组成员 SET 职务 = '另一工作站的职务' WHERE 工号 = '1003'",
         "SELECT 工号 || '/' || COALESCE(职务, '') FROM DG小组成员 ORDER BY 序"},
        // Their leader lands in the new fund right after its insert: the
        // window's own new leader must not take the mark from one it never
        // showed.
        {"new fund",
         [](frm代管经费信息 *f) {
             click(f->Command1);
             fillHeader(f, s("合作二"), s("100"));
             click(f->Command6);
             f->Label2_Click(1);
             click(f->Command13);
             click(f->Command19);
             clickNode(f->TreeView1, s("$001"));
             clickNode(f->TreeView1, s("G$001-1001"));
             markLeader(f, f->MSFlexGrid3->Rows() - 1);
         },
         &frm代管经费信息::Command12,
         "INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) "
         "SELECT MAX(代管编号), 1, '1002', '陈静', 1 FROM DG代管经费信息",
         "SELECT 代管经费编号 || '/' || 工号 || '/' || 负责人 FROM DG小组成员 ORDER BY 代管经费编号, 工号"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearTables({s("DG代管经费信息"), s("DG代管经费计划"), s("DG小组成员"), s("DG代管经费报销审批路径")});
        insertFund(1, s("合作一"));
        const db::Db other = database()->openSecond(s("managed-after-commit"));
        dlg::DialogScript script;
        frm代管经费信息 *f = openFund(1);
        {
            test::AfterNextCommit after([&] { other.exec(s(c.theirs)); });
            c.edit(f);
            ASSERT_EQ(after.ran(), 1);
        }
        EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
        const QStringList theirs = column(c.stored);
        click(f->*(c.saveAgain));
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除")))
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(column(c.stored), theirs);
        // A click with nothing typed since the refusal writes nothing of what was shown before.
        QWidget *again = f->*(c.saveAgain);
        if (again->isVisible() && again->isEnabled())
            click(f->*(c.saveAgain));
        click(f->Command6);
        EXPECT_EQ(column(c.stored), theirs);
        drive::unloadAll();
    }
}

// Another workstation changes a row the window keeps right after the
// window's delete of the row beside it: the window keeps the rows as its
// delete left them, so saving the kept row with nothing typed meets that
// change and keeps it.
TEST_F(ManagedFund, ADeleteKeepsTheRowsItLeft) {
    struct Case {
        const char *what;
        void (*pick)(frm代管经费信息 *, int row);
        QPushButton *frm代管经费信息::*remove;
        QPushButton *frm代管经费信息::*save;
        const char *theirs, *stored;
        QStringList picks;  // the approvers' picker after the delete, where the delete changes it
    };
    const Case cases[] = {
        {"plan line", [](frm代管经费信息 *f, int row) { clickCell(f->MSFlexGrid2, row, frm代管经费信息::planSubject); },
         &frm代管经费信息::Command10, &frm代管经费信息::Command9,
         "UPDATE DG代管经费计划 SET 经费 = 77 WHERE 经费代号 = '5010201'",
         "SELECT 经费代号 || '/' || 经费 FROM DG代管经费计划", {}},
        {"member",
         [](frm代管经费信息 *f, int row) {
             f->Label2_Click(1);
             clickCell(f->MSFlexGrid3, row, frm代管经费信息::memName);
         },
         &frm代管经费信息::Command11, &frm代管经费信息::Command12,
         "UPDATE DG小组成员 SET 职务 = '另一工作站的职务', 姓名 = '另一工作站的姓名' WHERE 工号 = '1001'",
         "SELECT 工号 || '/' || 姓名 || '/' || COALESCE(职务, '') FROM DG小组成员", {s("1001 王芳")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearTables({s("DG代管经费信息"), s("DG代管经费计划"), s("DG小组成员"), s("DG代管经费报销审批路径")});
        insertFund(1, s("合作一"));
        db().exec(s("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费) VALUES ('DG-000001', '5010203', 200)"));
        db().exec(s("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) VALUES ('DG-000001', 2, '1003', '李娜', 0)"));
        const db::Db other = database()->openSecond(s("managed-delete-after-commit"));
        dlg::DialogScript script;
        script.answer(dlg::vbYes);
        frm代管经费信息 *f = openFund(1);
        c.pick(f, 2);
        {
            test::AfterNextCommit after([&] { other.exec(s(c.theirs)); });
            click(f->*(c.remove));
            ASSERT_EQ(after.ran(), 1);
        }
        if (!c.picks.isEmpty()) {
            EXPECT_EQ(items(f->List2), c.picks);
        }
        const QStringList theirs = column(c.stored);
        ASSERT_EQ(theirs.size(), 1);
        script.clear();
        c.pick(f, 1);
        click(f->*(c.save));
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除")))
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(column(c.stored), theirs);
        drive::unloadAll();
    }
}

// An in-grid editor writes the row it was opened over: the grid's current
// row moved by a press released outside or by an arrow key closes it, as a
// click elsewhere does; what it held stays in its own row, and nothing
// typed or picked after the move reaches another row.
TEST_F(ManagedFund, AnEditorWritesTheRowItWasOpenedOverWhateverRowBecomesCurrent) {
    insertFund(1, s("合作一"));
    db().exec(s("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费) VALUES ('DG-000001', '5010203', 200)"));
    db().exec(s("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) VALUES ('DG-000001', 2, '1003', '李娜', 0)"));
    const char *plan = "SELECT 经费代号 || '/' || 经费 FROM DG代管经费计划 ORDER BY 经费代号";
    const char *tasks = "SELECT 工号 || '/' || COALESCE(主要任务, '') FROM DG小组成员 ORDER BY 序";
    dlg::DialogScript script;
    frm代管经费信息 *f = openFund(1);
    const QStringList planBefore = column(plan);

    // Pressed on line 2, released outside: the editor of line 1 closes, the
    // amount then typed goes nowhere.
    clickCell(f->MSFlexGrid2, 1, frm代管经费信息::planAmount);
    ASSERT_TRUE(f->Text8->isVisible());
    test::pressCellReleaseOutside(f->MSFlexGrid2, 2, frm代管经费信息::planAmount);
    EXPECT_FALSE(f->Text8->isVisible());
    f->Text8->selectAll();
    QTest::keyClicks(f->Text8, s("150"));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    EXPECT_EQ(column(plan), planBefore);

    // Typed on line 1, then ↓: the 150 stays on line 1; more typing and
    // Return reach neither line.
    clickCell(f->MSFlexGrid2, 1, frm代管经费信息::planAmount);
    f->Text8->selectAll();
    QTest::keyClicks(f->Text8, s("150"));
    test::arrowInGrid(f->MSFlexGrid2, Qt::Key_Down);
    EXPECT_FALSE(f->Text8->isVisible());
    QTest::keyClicks(f->Text8, s("9"));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    EXPECT_EQ(drive::gridColumn(f->MSFlexGrid2, frm代管经费信息::planAmount), (QStringList{s("150"), s("200.00")}));
    EXPECT_EQ(column(plan), planBefore);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();

    // A member's task typed after the row moved reaches no member.
    f->Label2_Click(1);
    clickCell(f->MSFlexGrid3, 1, frm代管经费信息::memTask);
    ASSERT_TRUE(f->Text9->isVisible());
    test::pressCellReleaseOutside(f->MSFlexGrid3, 2, frm代管经费信息::memTask);
    keys(f->Text9, s("组长的任务"));
    QTest::keyClick(f->Text9, Qt::Key_Return);
    EXPECT_EQ(column(tasks), (QStringList{s("1001/"), s("1003/")}));

    // The approvers' list closes when its row is left: a pick then changes
    // no other approver.
    db().exec(s("INSERT INTO DG代管经费报销审批路径 (代管编号, 序, 工号, 姓名) VALUES ('DG-000001', 2, '1003', '李娜')"));
    drive::unloadAll();
    f = openFund(1);
    f->Label2_Click(2);
    clickCell(f->MSFlexGrid4, 1, frm代管经费信息::appName);
    click(f->Command21);
    ASSERT_TRUE(f->List2->isVisible());
    test::pressCellReleaseOutside(f->MSFlexGrid4, 2, frm代管经费信息::appName);
    EXPECT_FALSE(f->List2->isVisible());
}

}  // namespace
