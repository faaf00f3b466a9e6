// The special fund window driven as a user meets it: clicks on buttons, grid
// cells, tree nodes and list items, typed keys, message boxes answered by a
// script, a real database and a second connection playing another
// workstation.
#include "funds/WindowDriving.h"
#include "funds/SpecialFundData.h"
#include "funds/SpecialFundWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "support/FailingWrite.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"
#include "support/LockedSpan.h"
#include "support/GridMoves.h"
#include "support/AfterCommit.h"

#include <QFontMetrics>

namespace {

namespace sp = funds::special;

using namespace drive;

class SpecialFund : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.department(s("001"), s("财务处"));
        org.department(s("002"), s("教务处"));
        org.department(s("00201"), s("教务科"), s("002"));
        org.employee(s("1001"), s("王芳"), s("x"));
        org.employee(s("1002"), s("陈静"), s("x"));
        org.employee(s("1003"), s("李娜"), s("x"));
        org.post(s("001001"), s("财务处长"), s("001"), s("1001"));
        org.post(s("001002"), s("会计"), s("001"), s("1003"));
        org.post(s("001003"), s("出纳"), s("001"));  // vacant
        org.post(s("002001"), s("教务处长"), s("002"), s("1002"));
        for (const auto &[employee, post] : {std::pair{"1001", "001001"}, {"1002", "002001"}, {"1003", "001002"}})
            org.assign(s(employee), s(post), true);
        // The window is granted to the two heads.
        org.grant(s("GZX"), s("001001"));
        org.grant(s("GZX"), s("002001"));
        org.privilege(s("GZX"), s("专项计划信息"), true);
        org.department(s("005"), s("信息工程学院"));
        org.post(s("005001"), s("学院院长兼书记"), s("005"));
        struct Sub { const char *code, *name; QDate end; };
        for (const Sub &x : {Sub{"5010201", "办公费", {}}, Sub{"5010203", "差旅费", {}},
                             Sub{"5010206", "招待费", QDate(2020, 12, 31)}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 终止日期) VALUES (?, ?, ?)"),
                      {s(x.code), s(x.name), db::orNull(x.end)});
    }

    void SetUp() override {
        clearTables({s("ZX专项信息"), s("ZX专项经费计划"), s("ZX专项经费经办人员"), s("ZX专项经费报销审批路径"),
                     s("ZX专项到款记录")});
        test::startSessionAs(db(), s("1001"), s("x"));
    }

    void TearDown() override {
        core::endSession();
        sp::setBeforeNumberInsertHook({});
        drive::unloadAll();
    }

    static frm专项计划信息 *openWindow() {
        frm专项计划信息 *f = form<frm专项计划信息>();
        f->Show();
        f->resize(tw(15000), tw(10200));
        QApplication::processEvents();
        return f;
    }

    // The header of a fund as a user fills it: first review 001 / 001001.
    static void fillHeader(frm专项计划信息 *f, const QString &name, const QString &amount) {
        type(f->Text4, name);
        type(f->Text7, s("省财政"));
        click(f->Command6);
        clickNode(f->TreeView1, s("$001"));
        click(f->Command7);
        clickItem(f->List2, s("001001"));
        type(f->Text2, amount);
    }

    static void addPlanLine(frm专项计划信息 *f, const QString &subject, const QString &amount) {
        f->TabStrip1->setSelectedIndex(1);
        FlexGrid *g = f->MSFlexGrid2;
        clickCell(g, g->Rows() - 1, frm专项计划信息::planName);
        click(f->Command10);
        clickItem(f->List1, subject);
        ASSERT_TRUE(f->Text8->isVisible());
        QTest::keyClicks(f->Text8, amount);
        QTest::keyClick(f->Text8, Qt::Key_Return);
    }

    // Adds a row to the route (tab 3) or handler (tab 2) grid through its pickers.
    static void addPostRow(frm专项计划信息 *f, int tab, const QString &dept, const QString &post) {
        f->TabStrip1->setSelectedIndex(tab);
        FlexGrid *g = tab == 3 ? f->MSFlexGrid3 : f->MSFlexGrid4;
        QPushButton *deptButton = tab == 3 ? f->Command15 : f->Command20;
        QPushButton *postButton = tab == 3 ? f->Command16 : f->Command21;
        clickCell(g, g->Rows() - 1, 1);
        click(deptButton);
        clickNode(tab == 3 ? f->TreeView3 : f->TreeView2, s("$") + dept);
        clickCell(g, g->Rows() - 1, 2);
        click(postButton);
        clickItem(tab == 3 ? f->List3 : f->List4, post);
    }

    // A complete new fund of 300.30 over two subjects, one step, one handler.
    static void enterCompleteFund(frm专项计划信息 *f, const QString &name = s("实验室专项")) {
        click(f->Command1);
        fillHeader(f, name, s("300.30"));
        addPlanLine(f, s("5010201"), s("100.10"));
        addPlanLine(f, s("5010203"), s("200.20"));
        addPostRow(f, 3, s("002"), s("002001"));
        addPostRow(f, 2, s("001"), s("001002"));
    }

    // A stored fund as another program or workstation writes it.
    static qint64 insertFund(const db::Db &d, int serial, const QString &name, const QDate &end = {},
                             const QDateTime &started = {}) {
        const QString number = sp::fundNumber(serial);
        const qint64 id = d.insertReturningId(
            s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 经费来源, 专项经费, 开始日期, 终止日期, 执行日期, 负责部门, "
              "负责岗位, 流水号) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, name, s("学校"), QVariant::fromValue(Money::fromInt(100)), QDate(2024, 1, 1), db::orNull(end),
             started.isValid() ? QVariant(started) : QVariant(), s("001"), s("001001"), serial});
        d.exec(s("INSERT INTO ZX专项经费计划 (专项编号, 经费代号, 经费) VALUES (?, '5010201', ?)"),
               {number, QVariant::fromValue(Money::fromInt(100))});
        d.exec(s("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位) VALUES (?, 1, '002', '002001')"), {number});
        d.exec(s("INSERT INTO ZX专项经费经办人员 (专项编号, 部门, 岗位, 开始日期) VALUES (?, '001', '001002', ?)"),
               {number, QDate(2024, 1, 1)});
        return id;
    }

    static int listRowOf(frm专项计划信息 *f, const QString &number) {
        for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r)
            if (f->MSFlexGrid1->TextMatrix(r, frm专项计划信息::colNumber) == number)
                return r;
        return -1;
    }
};

// ---------------------------------------------------------------- numbering

// A list of a hundred funds shows every text whole, row numbers and a long
// department's and post's names included, and the notes column still takes
// what the others leave of the grid.
TEST_F(SpecialFund, EveryColumnShowsItsTextsWholeAndTheNotesTakeTheRest) {
    {
        db::Transaction t(db());
        for (int i = 1; i <= 100; ++i)
            insertFund(db(), i, s("专项") + QString::number(i));
        db().exec(s("UPDATE ZX专项信息 SET 负责部门 = '005', 负责岗位 = '005001' WHERE 流水号 = 7"));
        t.commit();
    }
    frm专项计划信息 *f = openWindow();
    FlexGrid *g = f->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 101);
    ASSERT_EQ(g->TextMatrix(100, 0), s("100"));
    ASSERT_EQ(g->TextMatrix(7, frm专项计划信息::colDepartment), s("005 信息工程学院"));
    for (int c = 0; c < frm专项计划信息::colId; ++c) {
        if (c == frm专项计划信息::colRemark)
            continue;
        for (int r = 0; r < g->Rows(); ++r) {
            ASSERT_LE(QFontMetrics(g->font()).horizontalAdvance(g->TextMatrix(r, c)) + 6, g->ColWidth(c) / 15)
                << g->TextMatrix(r, c).toStdString();
        }
    }
    int widths = 0;
    for (int c = 0; c < g->Cols(); ++c)
        widths += g->ColWidth(c);
    EXPECT_EQ(widths, toTwips(g->width()) - 360);
}

TEST_F(SpecialFund, NumbersFollowTheLargestSerialAndSkipTakenNumbers) {
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    enterCompleteFund(f);
    click(f->Command8);
    EXPECT_EQ(f->Label1[13]->text(), s("ZX-00000001"));
    EXPECT_EQ(column("SELECT 流水号 FROM ZX专项信息"), QStringList{s("1")});

    insertFund(db(), 12, s("旧专项"));
    db().exec(s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 经费来源, 负责部门, 负责岗位) "
                "VALUES ('ZX-00000013', '外部写入', '外部', '001', '001001')"));
    enterCompleteFund(f, s("第二个专项"));
    click(f->Command8);
    EXPECT_EQ(f->Label1[13]->text(), s("ZX-00000014"));
    EXPECT_EQ(count("SELECT 流水号 FROM ZX专项信息 WHERE 专项名称 = ?", {s("第二个专项")}), 14);
}

TEST_F(SpecialFund, TwoWorkstationsNeverGetOneNumber) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "SQLite lets one writer at a time: the race cannot happen there";
    const db::Db second = database()->openSecond(s("special-second"));
    bool raced = false;
    // The other workstation stores its fund with the number just chosen here.
    sp::setBeforeNumberInsertHook([&](const QString &candidate) {
        if (raced)
            return;
        raced = true;
        // Another workstation's own write, in the middle of this one's.
        test::execAsAnotherProgram(second,
                                   s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 经费来源, 负责部门, 负责岗位, 流水号) "
                                     "VALUES (?, '另一台', '外部', '001', '001001', 1)"),
                                   {candidate});
    });
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    enterCompleteFund(f);
    click(f->Command8);
    EXPECT_TRUE(raced);
    EXPECT_EQ(f->Label1[13]->text(), s("ZX-00000002"));
    EXPECT_EQ(column("SELECT 专项编号 FROM ZX专项信息 ORDER BY 专项编号"),
              (QStringList{s("ZX-00000001"), s("ZX-00000002")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费计划 WHERE 专项编号 = 'ZX-00000002'"), 2);
}

// ---------------------------------------------------------------- saving

TEST_F(SpecialFund, ConfirmWritesHeaderPlanRouteAndHandlersAndASecondConfirmUpdates) {
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    enterCompleteFund(f);
    EXPECT_EQ(f->Label1[9]->text(), s("叁佰圆叁角"));
    EXPECT_EQ(f->Text9->text(), s("300.30"));
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(s("|")).toStdString();

    const QString no = s("ZX-00000001");
    EXPECT_EQ(column("SELECT 专项名称, 经费来源, 负责部门, 负责岗位, CZYDH FROM ZX专项信息"),
              QStringList{s("实验室专项 省财政 001 001001 1001")});
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 专项经费 FROM ZX专项信息"))), *Money::parse(s("300.30")));
    EXPECT_EQ(column("SELECT 经费代号 FROM ZX专项经费计划 ORDER BY 经费代号"),
              (QStringList{s("5010201"), s("5010203")}));
    EXPECT_EQ(column("SELECT 序, 部门, 岗位, 审批人 FROM ZX专项经费报销审批路径"), QStringList{s("1 002 002001 陈静")});
    EXPECT_EQ(column("SELECT 部门, 岗位 FROM ZX专项经费经办人员 WHERE 终止日期 IS NULL"), QStringList{s("001 001002")});
    EXPECT_TRUE(db().scalar(s("SELECT 开始日期 FROM ZX专项经费经办人员")).isValid());
    // The panel stays open on the saved fund, which the list now shows.
    EXPECT_TRUE(f->Picture2->isVisible());
    EXPECT_EQ(f->Label1[13]->text(), no);
    const int row = listRowOf(f, no);
    ASSERT_GT(row, 0);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(row, frm专项计划信息::colAmount), s("300.30"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(row, frm专项计划信息::colHolder), s("王芳"));

    type(f->Text4, s("实验室专项（改）"));
    click(f->Command8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息"), 1);
    EXPECT_EQ(column("SELECT 专项名称 FROM ZX专项信息"), QStringList{s("实验室专项（改）")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费计划"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费经办人员"), 1);
}

TEST_F(SpecialFund, AFundOfZeroWithoutPlanOrHandlersIsSavedAndTheUserReminded) {
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    click(f->Command1);
    fillHeader(f, s("空专项"), s("0"));
    addPostRow(f, 3, s("002"), s("002001"));
    click(f->Command8);
    EXPECT_EQ(script.texts(), (QStringList{s("请设置专项经费计划"), s("请设置专项经费的经办人")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费报销审批路径"), 1);
}

TEST_F(SpecialFund, ARefusedConfirmWritesNothing) {
    struct Case {
        const char *what;
        std::function<void(frm专项计划信息 *)> spoil;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"blank name", [](frm专项计划信息 *f) { type(f->Text4, s("   ")); }, "请输入专项经费名称"},
        {"bad end date", [](frm专项计划信息 *f) { type(f->Text6, s("2026-13-01")); }, "终止日期非法"},
        {"amount differs from plan", [](frm专项计划信息 *f) { type(f->Text2, s("300.31")); },
         "经费计划合计与专项经费金额不符，请核对"},
        {"amount of three decimals", [](frm专项计划信息 *f) { type(f->Text2, s("10.005")); },
         "专项额度非法，请输入数字，最多两位小数"},
        {"no route",
         [](frm专项计划信息 *f) {
             f->TabStrip1->setSelectedIndex(3);
             clickCell(f->MSFlexGrid3, 1, 2);
             click(f->Command17);
         },
         "没有设置报销审批环节，请核对"},
        {"handler without post",
         [](frm专项计划信息 *f) {
             // A new department for the handler row empties its post.
             f->TabStrip1->setSelectedIndex(2);
             clickCell(f->MSFlexGrid4, 1, 1);
             click(f->Command20);
             clickNode(f->TreeView2, s("$002"));
         },
         "经办人数据不完整，经办人信息没有保存，请修改后再按保存按钮"},
        {"first-review post of another department",
         [](frm专项计划信息 *f) {
             click(f->Command6);
             clickNode(f->TreeView1, s("$002"));
         },
         "岗位 001001 不属于部门 002，请重新选择"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dlg::DialogScript script;
        frm专项计划信息 *f = openWindow();
        enterCompleteFund(f);
        c.spoil(f);
        script.clear();
        click(f->Command8);
        EXPECT_EQ(script.texts(), QStringList{s(c.message)});
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费计划"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费报销审批路径"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费经办人员"), 0);
        EXPECT_EQ(f->Label1[13]->text(), frm专项计划信息::kNewNumber);
        f->Unload();
    }
}

TEST_F(SpecialFund, ADatabaseFailureMidwayIsShownAndLeavesNothingWritten) {
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    enterCompleteFund(f);
    {
        test::FailingWrite failing(s("ZX专项经费经办人员"), s("INSERT"), s("1 = 1"));
        click(f->Command8);
    }
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.lastText().startsWith(s("错误号："))) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费计划"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费报销审批路径"), 0);
    // Put right, the same panel saves.
    click(f->Command8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费经办人员"), 1);
}

// 说明 holds 500 characters: the box takes no more, and the store refuses more.
TEST_F(SpecialFund, NotesHoldFiveHundredCharacters) {
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    enterCompleteFund(f);
    f->Text3->setFocus();
    keys(f->Text3, s("开头"));
    f->Text3->insertPlainText(QString(520, QChar(0x5b57)));  // pasted
    EXPECT_EQ(f->Text3->toPlainText(), s("开头") + QString(498, QChar(0x5b57)));
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(db().scalar(s("SELECT 说明 FROM ZX专项信息")).toString().size(), 500);

    sp::FundEdit e;
    e.header = *sp::loadFund(db(), f->Label1[13]->text());
    e.header.remark = QString(501, QLatin1Char('x'));
    const db::WriteResult r = sp::saveFund(db(), core::actingUser(), e);
    EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(r.reason, s("说明最多只能有500个字"));
}

// The first review offers the department's posts that have a holder, shorter
// codes first, each as "code name [holder]".
TEST_F(SpecialFund, TheFirstReviewOffersHeldPostsShorterCodesFirst) {
    test::OrgBuilder org(db());
    org.department(s("003"), s("科研处"));
    org.employee(s("1004"), s("赵敏"), s("x"));
    org.post(s("00300"), s("科长"), s("003"), s("1004"));
    org.post(s("0031"), s("科员"), s("003"), s("1003"));
    org.post(s("0032"), s("文员"), s("003"));  // vacant
    frm专项计划信息 *f = openWindow();
    click(f->Command1);
    click(f->Command6);
    clickNode(f->TreeView1, s("$003"));
    click(f->Command7);
    EXPECT_EQ(items(f->List2), (QStringList{s("0031 科员 [李娜]"), s("00300 科长 [赵敏]")}));
    clickItem(f->List2, s("00300"));
    EXPECT_EQ(f->Text1[1]->text(), s("00300 科长"));
    EXPECT_EQ(f->Text1[2]->text(), s("赵敏"));
}

// Choosing another fund in the list while the panel holds unsaved input asks
// first; No keeps the panel and its input.
TEST_F(SpecialFund, ChoosingAnotherFundAsksBeforeTheInputGoes) {
    insertFund(db(), 1, s("已有专项"));
    frm专项计划信息 *f = openWindow();
    clickCell(f->MSFlexGrid1, 1, frm专项计划信息::colName);
    click(f->Command2);
    clickCell(f->MSFlexGrid1, 1, frm专项计划信息::colName);  // unchanged: no question
    EXPECT_FALSE(f->Picture2->isVisible());
    enterCompleteFund(f, s("新专项"));
    dlg::DialogScript script;
    script.answer(dlg::vbNo);
    clickCell(f->MSFlexGrid1, 1, frm专项计划信息::colName);
    EXPECT_EQ(script.texts(), QStringList{s("新专项经费的修改尚未保存，要放弃这些修改吗？")});
    ASSERT_TRUE(f->Picture2->isVisible());
    EXPECT_EQ(f->Text4->text(), s("新专项"));
    script.clear();
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息"), 2);
}

// ---------------------------------------------------------------- plan lines

TEST_F(SpecialFund, PlanLinesRefuseRepeatedOrMissingSubjectsAndLooseAmountsAndTotalExactly) {
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    click(f->Command1);
    // Only subjects in use are offered.
    EXPECT_EQ(items(f->List1), (QStringList{s("5010201 办公费"), s("5010203 差旅费")}));
    addPlanLine(f, s("5010201"), s("0.10"));
    addPlanLine(f, s("5010203"), s("0.20"));
    EXPECT_EQ(f->Text9->text(), s("0.30"));

    // The same subject again.
    clickCell(f->MSFlexGrid2, 3, frm专项计划信息::planName);
    click(f->Command10);
    clickItem(f->List1, s("5010201"));
    EXPECT_EQ(script.lastText(), s("5010201 办公费这个科目已经存在，请核对"));
    EXPECT_EQ(f->planLines().size(), 2u);

    // An amount on the entry row before a subject.
    clickCell(f->MSFlexGrid2, 3, frm专项计划信息::planAmount);
    QTest::keyClicks(f->Text8, s("5"));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    EXPECT_EQ(script.lastText(), s("请确定科目"));

    // More than two decimals.
    clickCell(f->MSFlexGrid2, 1, frm专项计划信息::planAmount);
    f->Text8->setText(s("10.005"));
    QTest::keyClick(f->Text8, Qt::Key_Return);
    EXPECT_EQ(script.lastText(), s("金额非法，请输入数字，最多两位小数"));
    EXPECT_EQ(f->planLines()[0].amount, *Money::parse(s("0.10")));

    fillHeader(f, s("小额专项"), s("0.3"));
    addPostRow(f, 3, s("002"), s("002001"));
    addPostRow(f, 2, s("001"), s("001002"));
    script.clear();
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息"), 1);
}

TEST_F(SpecialFund, RemovingLinesAndStepsTakesEffectOnlyWithConfirm) {
    insertFund(db(), 1, s("专项一"));
    db().exec(s("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位) VALUES ('ZX-00000001', 2, '001', '001001')"));
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    f->chooseListRow(1);
    click(f->Command2);
    clickCell(f->MSFlexGrid2, 1, frm专项计划信息::planName);
    click(f->Command11);
    f->TabStrip1->setSelectedIndex(3);
    clickCell(f->MSFlexGrid3, 1, 2);
    click(f->Command17);
    EXPECT_TRUE(f->planLines().empty());
    click(f->Command9);  // 取消
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费计划"), 1);
    EXPECT_EQ(column("SELECT 序, 岗位 FROM ZX专项经费报销审批路径 ORDER BY 序"),
              (QStringList{s("1 002001"), s("2 001001")}));

    click(f->Command2);
    f->TabStrip1->setSelectedIndex(3);
    clickCell(f->MSFlexGrid3, 1, 2);
    click(f->Command17);
    click(f->Command8);
    EXPECT_EQ(column("SELECT 序, 岗位 FROM ZX专项经费报销审批路径"), QStringList{s("1 001001")});
}

// ---------------------------------------------------------------- route and handlers

TEST_F(SpecialFund, TheRoutePostPickerOffersTheRowsDepartmentAndStepsKeepUniqueNumbers) {
    insertFund(db(), 1, s("专项一"));
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    f->chooseListRow(1);
    click(f->Command2);
    f->TabStrip1->setSelectedIndex(3);
    // Choosing a department in the entry row, then opening the post picker
    // of the stored row, offers the stored row's department only.
    clickCell(f->MSFlexGrid3, 2, 1);
    click(f->Command15);
    clickNode(f->TreeView3, s("$001"));
    clickCell(f->MSFlexGrid3, 1, 2);
    click(f->Command16);
    EXPECT_EQ(items(f->List3), QStringList{s("002001 教务处长 [陈静]")});
    f->List3->hide();
    clickCell(f->MSFlexGrid3, 2, 2);
    click(f->Command16);
    EXPECT_EQ(items(f->List3), (QStringList{s("001001 财务处长 [王芳]"), s("001002 会计 [李娜]"),
                                            s("001003 出纳 []")}));
    clickItem(f->List3, s("001002"));
    // Move the new step first.
    clickCell(f->MSFlexGrid3, 2, 2);
    click(f->Command18);

    // Another program adds a step meanwhile, which the panel does not show:
    // 确定 numbers every step, so it is told and writes nothing, and the
    // panel shows the route anew.
    const db::Db second = database()->openSecond(s("special-route"));
    second.exec(s("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位) VALUES ('ZX-00000001', 2, '001', '001002')"));
    click(f->Command8);
    EXPECT_EQ(script.texts().value(0), s("专项经费“ZX-00000001”已被其他用户修改或删除，数据将重新读取。"));
    const char *const steps = "SELECT 序, 岗位, COALESCE(审批人, '-') FROM ZX专项经费报销审批路径 ORDER BY 序";
    EXPECT_EQ(column(steps), (QStringList{s("1 002001 -"), s("2 001002 -")}));
    ASSERT_EQ(f->routeGrid().rows().size(), 2u);
    // Saved as shown, the steps are numbered in that order.
    f->TabStrip1->setSelectedIndex(3);
    clickCell(f->MSFlexGrid3, 2, 2);
    click(f->Command18);
    click(f->Command8);
    EXPECT_EQ(column(steps), (QStringList{s("1 001002 李娜"), s("2 002001 陈静")}));
}

TEST_F(SpecialFund, StepsWhoseDepartmentOrPostHasGoneAreListedMarkedAndCanBeRemoved) {
    insertFund(db(), 1, s("专项一"));
    db().exec(s("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位) VALUES ('ZX-00000001', 2, '009', '009001')"));
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    f->chooseListRow(1);
    click(f->Command2);
    ASSERT_EQ(f->routeGrid().rows().size(), 2u);
    EXPECT_TRUE(f->routeGrid().rows()[1].isGone());
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(2, 1), s("009 (部门已撤销)"));
    click(f->Command8);  // refused while the gone step stays
    EXPECT_EQ(script.lastText(), s("岗位 009001 不属于部门 009，请重新选择"));
    f->TabStrip1->setSelectedIndex(3);
    clickCell(f->MSFlexGrid3, 2, 2);
    click(f->Command17);
    click(f->Command8);
    EXPECT_EQ(column("SELECT 序, 岗位 FROM ZX专项经费报销审批路径"), QStringList{s("1 002001")});
}

TEST_F(SpecialFund, HandlersCanBeEndedAndRemoved) {
    insertFund(db(), 1, s("专项一"));
    db().exec(s("INSERT INTO ZX专项经费经办人员 (专项编号, 部门, 岗位, 开始日期) VALUES ('ZX-00000001', '002', '002001', ?)"),
              {QDate(2024, 1, 1)});
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    f->chooseListRow(1);
    click(f->Command2);
    f->TabStrip1->setSelectedIndex(2);
    clickCell(f->MSFlexGrid4, 1, 2);
    click(f->Command22);  // 终止
    EXPECT_TRUE(f->handlerGrid().rows()[0].ended);
    EXPECT_FALSE(f->Command22->isEnabled());
    clickCell(f->MSFlexGrid4, 2, 2);
    click(f->Command12);  // 删除
    addPostRow(f, 2, s("001"), s("001003"));
    click(f->Command8);
    EXPECT_EQ(column("SELECT 岗位, CASE WHEN 终止日期 IS NULL THEN 'open' ELSE 'ended' END FROM ZX专项经费经办人员 "
                     "ORDER BY 岗位"),
              (QStringList{s("001002 ended"), s("001003 open")}));
    EXPECT_EQ(f->handlerGrid().rows().size(), 2u);
}

// The date buttons open the calendar under their box on the box's date (its
// right edge at the button's); a second click closes it, a day fills the box.
TEST_F(SpecialFund, TheDateButtonsOpenTheCalendarOnTheBoxDate) {
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    click(f->Command1);
    type(f->Text6, dates::show(QDate(2026, 3, 15)));
    click(f->Command14);
    ASSERT_TRUE(f->MonthView1->isVisible());
    EXPECT_EQ(f->MonthView1->selectedDate(), QDate(2026, 3, 15));
    EXPECT_EQ(f->MonthView1->x() + f->MonthView1->width(), f->Command14->x() + f->Command14->width());
    EXPECT_GT(f->MonthView1->y(), f->Text6->y());
    emit f->MonthView1->DateClick(QDate(2026, 4, 30));
    EXPECT_EQ(f->Text6->text(), dates::show(QDate(2026, 4, 30)));
    EXPECT_FALSE(f->MonthView1->isVisible());

    f->Text5->clear();
    click(f->Command13);
    EXPECT_EQ(f->MonthView1->selectedDate(), QDate::currentDate());
    click(f->Command13);
    EXPECT_FALSE(f->MonthView1->isVisible());
    EXPECT_TRUE(f->Text5->text().isEmpty());
}

// ---------------------------------------------------------------- list, start and delete

TEST_F(SpecialFund, TheListHidesFundsEndedBeforeThisMonthUnlessAskedAndMarksStartedOnes) {
    const QDate today = QDate::currentDate();
    insertFund(db(), 1, s("本月结束"), QDate(today.year(), today.month(), 1));
    insertFund(db(), 2, s("上月结束"), QDate(today.year(), today.month(), 1).addDays(-1));
    insertFund(db(), 3, s("已执行"), {}, QDateTime(QDate(2024, 2, 1), QTime(9, 0)));
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(listRowOf(f, s("ZX-00000002")), -1);
    const int started = listRowOf(f, s("ZX-00000003"));
    EXPECT_TRUE(f->isRowStarted(started));
    EXPECT_EQ(f->MSFlexGrid1->RowData(started), 1);
    f->chooseListRow(started);
    EXPECT_EQ(f->Command2->text(), s("查看详细"));
    EXPECT_FALSE(f->Command3->isEnabled());
    EXPECT_FALSE(f->Command4->isEnabled());
    click(f->Command2);
    EXPECT_TRUE(f->isViewOnly());
    EXPECT_FALSE(f->Command8->isVisible());
    clickCell(f->MSFlexGrid2, 1, frm专项计划信息::planName);
    EXPECT_FALSE(f->Command10->isVisible());

    click(f->Check1);
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 4);
}

TEST_F(SpecialFund, StartAndDeleteActOnlyOnFundsNotStartedAndNotBookedOn) {
    insertFund(db(), 1, s("专项一"));
    insertFund(db(), 2, s("专项二"));
    insertFund(db(), 3, s("有到款"));
    db().exec(s("INSERT INTO ZX专项到款记录 (到款记录编号, 专项编号, 到款金额) VALUES ('DK-00000001', 'ZX-00000003', 10)"));
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();

    // While the panel is open, 删除 and 计划执行 wait.
    f->chooseListRow(1);
    click(f->Command2);
    EXPECT_FALSE(f->Command3->isEnabled());
    EXPECT_FALSE(f->Command4->isEnabled());
    click(f->Command9);
    EXPECT_TRUE(f->Command3->isEnabled());

    click(f->Command4);
    EXPECT_EQ(script.lastText(), s("确认 专项一 专项经费计划开始执行?"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息 WHERE 执行日期 IS NOT NULL AND 专项编号 = 'ZX-00000001'"), 1);
    EXPECT_TRUE(f->isRowStarted(1));
    EXPECT_EQ(f->Command2->text(), s("查看详细"));

    // Booked on: refused.
    f->chooseListRow(3);
    click(f->Command3);
    EXPECT_EQ(script.lastText(), s("该专项经费已有到款记录或报销记录，不能删除"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息 WHERE 专项编号 = 'ZX-00000003'"), 1);

    // Another workstation starts the second fund before this one deletes it.
    const db::Db second = database()->openSecond(s("special-start"));
    f->chooseListRow(2);
    ASSERT_TRUE(sp::startFund(second, test::logIn(second, s("1002"), s("x")), *f->funds()[1].image).isDone());
    click(f->Command3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项经费计划 WHERE 专项编号 = 'ZX-00000002'"), 1);
    EXPECT_TRUE(f->isRowStarted(listRowOf(f, s("ZX-00000002"))));  // reloaded

    // Deleting an unbooked fund removes it with everything under it.
    db().exec(s("DELETE FROM ZX专项到款记录"));
    f->chooseListRow(listRowOf(f, s("ZX-00000003")));
    click(f->Command3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZX专项信息 WHERE 专项编号 = 'ZX-00000003'"), 0);
    for (const char *table : {"ZX专项经费计划", "ZX专项经费报销审批路径", "ZX专项经费经办人员"})
        EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM %1 WHERE 专项编号 = 'ZX-00000003'").arg(s(table))).toInt(), 0)
            << table;
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 3);
}

// Another workstation renames the fund right after the start's COMMIT: the
// list keeps the fund as the start left it, read inside the start.
TEST_F(SpecialFund, TheStartKeepsTheFundAsItLeftIt) {
    insertFund(db(), 1, s("专项一"));
    const db::Db other = database()->openSecond(s("special-start-after-commit"));
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    f->chooseListRow(1);
    {
        test::AfterNextCommit after([&] { other.exec(s("UPDATE ZX专项信息 SET 专项名称 = '另一工作站的名称'")); });
        click(f->Command4);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_TRUE(f->isRowStarted(1));
    EXPECT_EQ(f->funds()[0].name, s("专项一"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, 2), s("专项一"));
}

TEST_F(SpecialFund, EditingAFundThatAnotherWorkstationStartedIsRefused) {
    insertFund(db(), 1, s("专项一"));
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    f->chooseListRow(1);
    click(f->Command2);
    type(f->Text4, s("改名"));
    const db::Db second = database()->openSecond(s("special-edit"));
    ASSERT_TRUE(sp::startFund(second, test::logIn(second, s("1002"), s("x")), *f->funds()[0].image).isDone());
    click(f->Command8);
    EXPECT_FALSE(script.texts().isEmpty());
    EXPECT_EQ(column("SELECT 专项名称 FROM ZX专项信息"), QStringList{s("专项一")});
    // The panel shows the fund as it is now: started, for viewing only.
    EXPECT_TRUE(f->isViewOnly());
    EXPECT_EQ(f->Text4->text(), s("专项一"));
}

// 确定 writes over the fund and its rows as the panel read them: a change
// another workstation made meanwhile, to the header, a plan line or a step,
// is told and kept, and the panel shows the fund anew.
TEST_F(SpecialFund, AChangeMadeMeanwhileIsToldAndKept) {
    struct Case {
        const char *what, *change, *kept, *value;
    };
    const Case cases[] = {
        {"header", "UPDATE ZX专项信息 SET 经费来源 = '别处'", "SELECT 经费来源 FROM ZX专项信息", "别处"},
        {"plan line", "UPDATE ZX专项经费计划 SET 经费 = 7 WHERE 经费代号 = '5010201'",
         "SELECT CASE WHEN 经费 = 7 THEN 'kept' END FROM ZX专项经费计划 WHERE 经费代号 = '5010201'", "kept"},
        {"step", "UPDATE ZX专项经费报销审批路径 SET 岗位 = '001001', 部门 = '001'", "SELECT 岗位 FROM ZX专项经费报销审批路径",
         "001001"},
    };
    const db::Db other = database()->openSecond(s("special-meanwhile"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        frm专项计划信息 *f = openWindow();
        {
            dlg::DialogScript saved;
            enterCompleteFund(f);
            click(f->Command8);
        }
        ASSERT_EQ(count("SELECT COUNT(*) FROM ZX专项信息"), 1);
        other.exec(s(c.change));
        type(f->Text4, s("改名"));
        dlg::DialogScript script;
        click(f->Command8);
        ASSERT_FALSE(script.texts().isEmpty());
        EXPECT_EQ(script.texts().first(), s("专项经费“ZX-00000001”已被其他用户修改或删除，数据将重新读取。"));
        EXPECT_EQ(column("SELECT 专项名称 FROM ZX专项信息"), QStringList{s("实验室专项")});
        EXPECT_EQ(db().scalar(s(c.kept)).toString(), s(c.value));
        // Shown anew from what is stored, with the name the user typed on
        // this fund kept; a click with nothing typed since writes that name
        // and nothing else of what was shown before.
        EXPECT_EQ(f->Text4->text(), s("改名"));
        EXPECT_EQ(f->Label1[13]->text(), s("ZX-00000001"));
        script.clear();
        click(f->Command8);
        EXPECT_FALSE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除")))
            << script.texts().join(QLatin1Char('|')).toStdString();
        if (std::string(c.what) == "header")  // the others' plan no longer adds up: refused by the checks
            EXPECT_EQ(column("SELECT 专项名称 FROM ZX专项信息"), QStringList{s("改名")});
        EXPECT_EQ(db().scalar(s(c.kept)).toString(), s(c.value));
        drive::unloadAll();
    }
}

// Another workstation's change lands right after the panel's own save, of a
// new fund or a stored one: the panel shows the fund as its own write left
// it (header and route), so 确定 again with nothing typed meets the change,
// is refused and keeps it.
TEST_F(SpecialFund, AnotherSaveJustAfterOursIsNeverWrittenOver) {
    struct Case {
        const char *what;
        bool newFund;
        const char *change, *kept, *value;
    };
    const Case cases[] = {
        {"stored fund, header", false, "UPDATE ZX专项信息 SET 专项名称 = '另一工作站的名称'",
         "SELECT 专项名称 || '/' || 经费来源 FROM ZX专项信息", "另一工作站的名称/本站的来源"},
        {"new fund, header", true, "UPDATE ZX专项信息 SET 专项名称 = '另一工作站的名称'",
         "SELECT 专项名称 || '/' || 经费来源 FROM ZX专项信息", "另一工作站的名称/省财政"},
        {"stored fund, step", false, "UPDATE ZX专项经费报销审批路径 SET 部门 = '001', 岗位 = '001001'",
         "SELECT 岗位 FROM ZX专项经费报销审批路径", "001001"},
        {"new fund, step", true, "UPDATE ZX专项经费报销审批路径 SET 部门 = '001', 岗位 = '001001'",
         "SELECT 岗位 FROM ZX专项经费报销审批路径", "001001"},
    };
    const db::Db other = database()->openSecond(s("special-after-commit"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        dlg::DialogScript script;
        if (!c.newFund)
            insertFund(db(), 1, s("专项一"));
        frm专项计划信息 *f = openWindow();
        if (c.newFund) {
            enterCompleteFund(f, s("专项一"));
        } else {
            f->chooseListRow(1);
            click(f->Command2);
            type(f->Text7, s("本站的来源"));
        }
        {
            test::AfterNextCommit after([&] { other.exec(s(c.change)); });
            click(f->Command8);
            ASSERT_EQ(after.ran(), 1);
        }
        EXPECT_EQ(f->Label1[13]->text(), s("ZX-00000001"));
        EXPECT_EQ(f->Text4->text(), s("专项一"));
        ASSERT_EQ(f->routeGrid().rows().size(), 1u);
        EXPECT_EQ(f->routeGrid().rows()[0].postCode, s("002001"));
        script.clear();
        click(f->Command8);
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除")))
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(column(c.kept), QStringList{s(c.value)});
        drive::unloadAll();
    }
}

// The panel holds the fund it was filled from: the list read again (the
// ended funds shown) leaves it so, and 确定 meets another workstation's
// change of that fund, keeps it and shows it.
TEST_F(SpecialFund, AListReadAgainLeavesThePanelOnItsFundAsRead) {
    insertFund(db(), 1, s("专项一"));
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    f->chooseListRow(1);
    click(f->Command2);
    type(f->Text7, s("本站的来源"));
    database()->openSecond(s("special-list-again")).exec(s("UPDATE ZX专项信息 SET 专项名称 = '另一工作站的名称'"));
    click(f->Check1);
    click(f->Command8);
    EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除")))
        << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(column("SELECT 专项名称 || '/' || 经费来源 FROM ZX专项信息"), QStringList{s("另一工作站的名称/学校")});
    EXPECT_EQ(f->Text4->text(), s("另一工作站的名称"));
}

// Fund A, then fund B differing in every box, its first review in a
// department and post set up after the window opened: B is shown whole, and
// 确定 with nothing typed leaves B as it was stored.
TEST_F(SpecialFund, TheNextFundIsShownWholeAndSavedUntouchedAsStored) {
    insertFund(db(), 1, s("专项一"));
    frm专项计划信息 *f = openWindow();
    {
        test::OrgBuilder org(db());
        org.department(s("006"), s("新设学院"));
        org.post(s("006001"), s("新设学院院长"), s("006"), s("1003"));
    }
    insertFund(db(), 2, s("专项二"), QDate(2027, 6, 30));
    db().exec(s("UPDATE ZX专项信息 SET 经费来源 = '捐赠', 专项经费 = 250.5, 说明 = 'B的说明', 开始日期 = ?, 负责部门 = '006', "
                "负责岗位 = '006001' WHERE 专项编号 = ?"),
              {QDate(2025, 3, 4), sp::fundNumber(2)});
    db().exec(s("UPDATE ZX专项经费计划 SET 经费代号 = '5010203', 经费 = 250.5 WHERE 专项编号 = ?"), {sp::fundNumber(2)});
    const auto storedFunds = [] {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 专项名称, 经费来源, 专项经费, 说明, 开始日期, 终止日期, 负责部门, 负责岗位 "
                                               "FROM ZX专项信息 ORDER BY 专项编号")))
            for (int i = 0; i < r.count(); ++i)
                out << r.value(i).toString();
        return out + column("SELECT 专项编号 || '/' || 经费代号 FROM ZX专项经费计划 ORDER BY 专项编号");
    };
    const QStringList before = storedFunds();
    dlg::DialogScript script;
    click(f->Check1);  // the list read again holds B
    f->chooseListRow(listRowOf(f, sp::fundNumber(1)));
    click(f->Command2);
    f->chooseListRow(listRowOf(f, sp::fundNumber(2)));
    click(f->Command2);
    EXPECT_EQ((QStringList{f->Label1[13]->text(), f->Text4->text(), f->Text7->text(), f->Text5->text(), f->Text6->text(),
                           f->Text3->toPlainText(), f->Text2->text(), f->Text1[0]->text(), f->Text1[1]->text(),
                           f->Text1[2]->text()}),
              (QStringList{sp::fundNumber(2), s("专项二"), s("捐赠"), s("2025-03-04"), s("2027-06-30"), s("B的说明"),
                           s("250.50"), s("006 新设学院"), s("006001 新设学院院长"), s("李娜")}));
    click(f->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedFunds(), before);
    db().exec(s("DELETE FROM 岗位信息new WHERE 岗位代号 = '006001'"));
    db().exec(s("DELETE FROM 职能部门new WHERE 职能部门编号 = '006'"));
}

// While a new fund holds the funds' numbers, other workstations creating
// funds wait for its inserts only: its references are checked before.
TEST_F(SpecialFund, ANewFundHoldsItsNumberOnlyForItsInserts) {
    sp::FundEdit e;
    e.header.name = s("实验室建设");
    e.header.source = s("省财政");
    e.header.amount = Money::fromInt(1000);
    e.header.start = QDate(2026, 1, 1);
    e.header.departmentCode = s("001");
    e.header.postCode = s("001001");
    e.plan = {{s("5010201"), s("办公费"), Money::fromInt(1000), {}}};
    sp::RouteStep step;
    step.departmentCode = s("001");
    step.postCode = s("001002");
    e.route = {step};
    sp::Handler handler;
    handler.departmentCode = s("002");
    handler.postCode = s("002001");
    e.handlers = {handler};
    const core::ActingUser user = core::actingUser();
    test::LockedSpan span(s("ZX专项信息"), s("专项编号"));
    ASSERT_TRUE(sp::saveFund(db(), user, e).isDone());
    EXPECT_FALSE(span.statements().isEmpty());
    EXPECT_EQ(span.reads(), QStringList());
}

// The editors over a plan line close when the grid's current row leaves it
// (a press released outside, an arrow key): the amount typed or the subject
// picked next reaches no other line.
TEST_F(SpecialFund, PlanEditorsCloseWhenTheirLineIsLeft) {
    dlg::DialogScript script;
    frm专项计划信息 *f = openWindow();
    click(f->Command1);
    addPlanLine(f, s("5010201"), s("100"));
    addPlanLine(f, s("5010203"), s("200"));
    clickCell(f->MSFlexGrid2, 1, frm专项计划信息::planAmount);
    ASSERT_TRUE(f->Text8->isVisible());
    test::pressCellReleaseOutside(f->MSFlexGrid2, 2, frm专项计划信息::planAmount);
    EXPECT_FALSE(f->Text8->isVisible());
    clickCell(f->MSFlexGrid2, 1, frm专项计划信息::planName);
    click(f->Command10);
    ASSERT_TRUE(f->List1->isVisible());
    test::arrowInGrid(f->MSFlexGrid2, Qt::Key_Down);
    EXPECT_FALSE(f->List1->isVisible());
    EXPECT_FALSE(f->Command10->isVisible());
    EXPECT_EQ(drive::gridColumn(f->MSFlexGrid2, frm专项计划信息::planAmount).mid(0, 2),
              (QStringList{s("100.00"), s("200.00")}));
}

}  // namespace
