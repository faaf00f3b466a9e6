// The approval window as approvers meet it: the in-tray of every post a user
// holds, the chosen form with all of its lines, opinions saved and copied,
// a route walked to its end by the holders of its posts, a rejection at the
// middle step with its reversal, the first review refused by the balance
// check, two workstations deciding one step, and a post given to someone
// else or ended between the in-tray and the decision.
#include "ApprovalFixture.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/ApprovalWindow.h"
#include "reimbursement/SignIn.h"
#include "support/AfterCommit.h"
#include "support/GridMoves.h"
#include "support/OrgBuilder.h"

#include <QTimer>
#include <functional>

using namespace approval_test;
using drive::click;
using drive::clickCell;
using W = Frm报销审批处理;

namespace {

// These routes start after the first review: their guard is never asked.

const int kYear = QDate::currentDate().year();

class ApprovalWindow : public ApprovalDbTest {
protected:
    void SetUp() override {
        clearApprovalTables();
        test::OrgBuilder org(d());
        // Names that sort alike under every collation.
        org.department(s("D1"), s("A财务处"));
        org.department(s("D2"), s("B教务处"));
        for (const auto &[no, name] : {std::pair{"1001", "张一"}, {"1002", "王二"}, {"1003", "李三"}, {"1004", "赵四"}})
            org.employee(s(no), s(name), s("x"));
        org.post(s("P1"), s("初审"), s("D1"), s("1001"));
        org.post(s("P2"), s("处长"), s("D1"), s("1002"));
        org.post(s("P3"), s("校长"), s("D1"), s("1003"));
        org.post(s("P4"), s("副处长"), s("D1"), s("1001"));  // 张一 holds two posts
        // Each logs in at a post of his own that no route names.
        for (const char *no : {"1001", "1002", "1003", "1004"})
            org.post(s("L") + s(no), s("登录岗"), s("D1"), s(no));
        subject("S1", "办公费");
        subject("S2", "印刷费");
        d().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('01', '教学经费')"));
        schoolPlan(kYear, {{"01", "S1", "0", "100000"}, {"01", "S2", "0", "100000"}});
    }
    void TearDown() override { drive::unloadAll(); }

    static core::ActingUser logonAs(const char *id) {
        return reimbursement_test::sessionOf(d(), s(id), s("L") + s(id), {reimbursement::kApprovalRight.control});
    }

    // The user's decision at another workstation, from his in-tray there.
    static reimbursement::StepDecision elsewhere(const db::Db &other, qint64 form, const char *opinion) {
        for (const reimbursement::InTrayItem &i : reimbursement::loadInTray(other, s("1002")))
            if (i.formId == form)
                return {*i.image, s(opinion)};
        throw db::DbError(-1, s("the step is not in the in-tray"));
    }

    static W *openWindow(const char *id, const char *) {
        drive::unloadAll();
        logonAs(id);
        W *w = form<W>();
        w->Show();
        QApplication::processEvents();
        return w;
    }

    // A school-funds form of this year in D1, submitted along `steps`.
    static qint64 submitted(const std::vector<std::pair<int, const char *>> &steps,
                            std::vector<std::pair<const char *, const char *>> lines = {{"S1", "100.00"}},
                            const QDate &date = QDate(kYear, 1, 10), const QString &source = QString()) {
        FormSpec f;
        f.date = date;
        f.lines = std::move(lines);
        f.source = source;
        const qint64 form = addForm(f, Stage::Pending);
        route(form, steps);
        return form;
    }

    static QStringList inTrayNumbers(W *w) {
        QStringList out;
        for (int r = 1; r < w->MSFlexGrid2->Rows(); ++r)
            out << w->MSFlexGrid2->TextMatrix(r, W::colNo) + QLatin1Char(':') +
                       w->MSFlexGrid2->TextMatrix(r, W::colNumber);
        return out;
    }

    static QString number(qint64 form) {
        return d().scalar(s("SELECT 报销单编号 FROM 报销单表 WHERE 报销单ID = ?"), {form}).toString();
    }

    // Chooses in-tray row r and opens its form.
    static void open(W *w, int r) {
        clickCell(w->MSFlexGrid2, r, W::colSummary);
        click(w->Command1);
        ASSERT_TRUE(w->Picture11->isVisible());
    }

    static void typeOpinion(W *w, const QString &text) {
        w->Text5->setFocus();
        w->Text5->selectAll();
        QTest::keyClick(w->Text5, Qt::Key_Backspace);
        drive::keys(w->Text5, text);
    }

    // "step:同意:审批人:意见" of every row of the form, by step.
    static QStringList steps(qint64 form) {
        return drive::column("SELECT 审批环节序号, CASE WHEN 审批日期 IS NULL THEN 'pending' ELSE "
                             "CAST(同意 AS VARCHAR(1)) END, COALESCE(审批人, ''), COALESCE(审批意见, '') "
                             "FROM 报销单审批 WHERE 报销单ID = ? ORDER BY ID",
                             {form});
    }

    static QString formEnd(qint64 form) {
        const auto r = d().rows(s("SELECT 审批通过, 审批日期 FROM 报销单表 WHERE 报销单ID = ?"), {form});
        return r[0].isNull(1) ? s("open") : r[0].value(0).toInt() == 1 ? s("approved") : s("rejected");
    }
};

TEST_F(ApprovalWindow, TheInTrayListsThePendingStepsOfEveryPostTheUserHolds) {
    FormSpec f;
    f.lines = {{"S1", "10.00"}};
    auto at = [&](const char *dept, const QDate &date, const char *post) {
        f.dept = s(dept);
        f.date = date;
        const qint64 id = addForm(f, Stage::Pending);
        route(id, {{post == std::string("P1") ? 0 : 2, post}});
        return id;
    };
    const qint64 late = at("D2", QDate(kYear, 1, 3), "P1");     // B教务处
    const qint64 may = at("D1", QDate(kYear, 5, 1), "P4");      // A财务处, his second post
    const qint64 feb = at("D1", QDate(kYear, 2, 1), "P1");
    at("D1", QDate(kYear, 1, 1), "P2");                          // another holder's post
    const qint64 decided = at("D1", QDate(kYear, 1, 1), "P1");  // decided meanwhile
    d().exec(s("UPDATE 报销单审批 SET 审批日期 = ?, 同意 = 1 WHERE 报销单ID = ?"), {QDate(kYear, 1, 2), decided});
    // A step of his post in another department is not his to decide, nor
    // one of a post of his that ended in 2020.
    test::OrgBuilder(d()).post(s("P5"), s("旧岗"), s("D1"), s("1001"));
    d().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P5'"), {QDate(2020, 6, 30)});
    at("D1", QDate(kYear, 1, 1), "P5");
    f.date = QDate(kYear, 1, 1);
    route(addForm(f, Stage::Pending), {{0, "P1"}}, s("D2"));

    dlg::DialogScript script;
    W *w = openWindow("1001", "张一");
    // By the department's name, then the form's date.
    EXPECT_EQ(inTrayNumbers(w), (QStringList{s("1:") + number(feb), s("2:") + number(may), s("3:") + number(late)}));
    EXPECT_EQ(w->Label1_3->text(), s("共有 3 张"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(3, W::colDept), s("B教务处"));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(2, W::colStepId).toLongLong(), pendingStep(may));
    EXPECT_EQ(w->MSFlexGrid2->RowData(2), 2);
    EXPECT_FALSE(w->Command1->isEnabled());
    clickCell(w->MSFlexGrid2, 2, W::colSummary);
    EXPECT_TRUE(w->Command1->isEnabled());
    EXPECT_TRUE(w->Command10->isEnabled());
    // The status bar names the department and post he logged in with, as
    // the entry window does; the in-tray is every post's all the same.
    EXPECT_EQ(w->StatusBar2->Panels(1)->Text(), s("部门"));
    EXPECT_EQ(w->StatusBar2->Panels(2)->Text(), s(" A财务处"));
    EXPECT_EQ(w->StatusBar2->Panels(3)->Text(), s("岗位"));
    EXPECT_EQ(w->StatusBar2->Panels(4)->Text(), s(" 登录岗"));

    W *none = openWindow("1004", "赵四");  // holds no post a step names
    EXPECT_EQ(none->Label1_3->text(), s("共有 0 张"));
    EXPECT_EQ(none->MSFlexGrid2->Rows(), 1);
    clickCell(none->MSFlexGrid2, 0, W::colSummary);
    EXPECT_FALSE(none->Command1->isEnabled());
    EXPECT_TRUE(script.asked().empty());
}

// The row the in-tray highlights is the one 审批 opens: none after a load,
// and a row reached with the arrow keys is chosen as a clicked one is.
TEST_F(ApprovalWindow, TheHighlightedRowIsTheOneApprovalOpens) {
    const qint64 first = submitted({{0, "P1"}});
    const qint64 second = submitted({{0, "P1"}}, {{"S1", "100.00"}}, QDate(kYear, 1, 11));
    W *w = openWindow("1001", "张一");
    ASSERT_EQ(inTrayNumbers(w), (QStringList{s("1:") + number(first), s("2:") + number(second)}));
    EXPECT_EQ(w->MSFlexGrid2->Row(), 0);
    EXPECT_FALSE(w->Command1->isEnabled());
    click(w->Command7);  // 刷新 with nothing chosen
    EXPECT_EQ(w->MSFlexGrid2->Row(), 0);
    EXPECT_FALSE(w->Command1->isEnabled());

    w->MSFlexGrid2->setFocus();
    QTest::keyClick(w->MSFlexGrid2, Qt::Key_Down);
    EXPECT_EQ(w->MSFlexGrid2->Row(), 1);
    EXPECT_TRUE(w->Command1->isEnabled());
    EXPECT_TRUE(w->Command10->isEnabled());
    QTest::keyClick(w->MSFlexGrid2, Qt::Key_Down);
    ASSERT_EQ(w->MSFlexGrid2->Row(), 2);
    click(w->Command1);
    EXPECT_EQ(w->Text16[0]->text(), number(second));
}

TEST_F(ApprovalWindow, TheVoucherShowsEveryLineWithItsTotalPayeeAndReceipts) {
    std::vector<std::pair<const char *, const char *>> lines;
    for (int i = 0; i < 8; ++i)
        lines.push_back({i % 2 ? "S2" : "S1", "100.25"});
    lines.push_back({"S9", "0.50"});  // no such subject: shown all the same
    FormSpec f;
    f.date = QDate(kYear, 3, 1);
    f.lines = lines;
    f.payment = s("银行-网上银行");
    const qint64 form = addForm(f, Stage::Pending);
    d().exec(s("UPDATE 报销单表 SET 对方单位名称 = '某公司', 对方帐号 = '6222', 对方银行 = '工行' WHERE 报销单ID = ?"), {form});
    route(form, {{0, "P1"}});
    d().exec(s("UPDATE 报销单审批 SET 审批意见 = '先前保存的意见' WHERE 报销单ID = ?"), {form});
    const auto lineIds = d().rows(s("SELECT ID FROM 报销单明细 WHERE 报销单ID = ? ORDER BY ID"), {form});
    d().exec(s("INSERT INTO 报销附件 (报销单明细ID, 金额, 附件数量) VALUES (?, 100.25, 2), (?, 100.25, 3)"),
             {lineIds[0].value(0), lineIds[8].value(0)});

    dlg::DialogScript script;
    W *w = openWindow("1001", "张一");
    open(w, 1);
    FlexGrid *g = w->MSFlexGrid4;
    ASSERT_EQ(g->Rows(), 10);
    EXPECT_EQ(g->TextMatrix(9, W::lineNo), s("9"));
    EXPECT_EQ(g->TextMatrix(9, W::lineSubject), s("S9 （科目不存在）"));
    EXPECT_EQ(g->TextMatrix(2, W::lineSubject), s("S2 印刷费"));
    EXPECT_EQ(g->TextMatrix(8, W::lineAmount), s("100.25"));
    EXPECT_EQ(w->Label1_72->text(), s("802.50"));
    EXPECT_EQ(w->Label1_71->text(), s("大写：捌佰零贰圆伍角"));
    EXPECT_EQ(w->Label1_70->text(), s("附件数量：5"));
    EXPECT_EQ(w->Label1_1->text(), s("01 教学经费"));
    EXPECT_EQ(w->Text16[0]->text(), number(form));
    EXPECT_TRUE(w->Option6[1]->Value());
    EXPECT_TRUE(w->Picture12->isVisible());
    EXPECT_EQ(w->Text16[4]->text(), s("某公司"));
    EXPECT_EQ(w->Text5->toPlainText(), s("先前保存的意见"));
    EXPECT_FALSE(w->Command1->isEnabled());

    // The receipts button follows the chosen line.
    clickCell(g, 3, W::lineSummary);
    EXPECT_EQ(w->chosenLine(), 2);
    clickCell(g, 3, W::lineReceipts);
    const QString receipts = s("frm报销单附件");
    if (!windows::isRegistered(receipts)) {
        click(w->Command28);
        EXPECT_EQ(script.lastText(), s("该功能尚未安装"));
    } else {
        // The receipts window opens read-only on the chosen line.
        QString tag;
        qint64 line = 0;
        QTimer poll;  // answers the modal window once it is up
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (Form *f : Form::loadedForms())
                if (f->isModalShown()) {
                    tag = f->Tag;
                    line = f->property("lineId").toLongLong();
                    poll.stop();
                    f->Unload();
                }
        });
        poll.start(10);
        click(w->Command28);
        EXPECT_EQ(tag, s("审批"));
        EXPECT_EQ(line, lineIds[2].value(0).toLongLong());
    }

    // The balance view lists the form's subjects with their balances.
    click(w->Command8);
    EXPECT_TRUE(w->Picture3->isVisible());
    EXPECT_EQ(w->MSFlexGrid3->TextMatrix(1, 1), s("S1 办公费"));
    EXPECT_EQ(w->MSFlexGrid3->TextMatrix(1, 2), s("100000.00"));
    EXPECT_EQ(w->MSFlexGrid3->TextMatrix(3, 1), s("S9 （科目不存在）"));
    EXPECT_EQ(w->MSFlexGrid3->TextMatrix(3, 2), QString());
}

TEST_F(ApprovalWindow, AQuotaFormShowsItsPlanOffersNoBalanceAndPassesWithoutAFirstReview) {
    d().exec(s("INSERT INTO 额度计划 (编号, 名称, 年份) VALUES ('ED-1', '教师培训额度', ?)"), {QString::number(kYear)});
    FormSpec f;
    f.kind = s("额度报销");
    f.fund = s("ED-1");
    f.date = QDate(kYear, 4, 1);
    f.lines = {{"S1", "300.00"}};
    const qint64 form = addForm(f, Stage::Pending);
    route(form, {{1, "P1"}});  // quota routes have no step 0
    dlg::DialogScript script;
    W *w = openWindow("1001", "张一");
    open(w, 1);
    EXPECT_EQ(w->Label1_0->text(), s("额度名称："));
    EXPECT_EQ(w->Label1_1->text(), s("ED-1 教师培训额度"));
    EXPECT_FALSE(w->Command8->isEnabled());
    click(w->Command3);
    EXPECT_EQ(script.texts(), QStringList{s("确定通过审批吗？")});
    EXPECT_EQ(formEnd(form), s("approved"));
}

TEST_F(ApprovalWindow, OpinionsAreSavedTrimmedPhrasesAppendAndHistoryRowsCopyTheirOpinion) {
    const qint64 form = submitted({{0, "P1"}, {1, "P2"}});
    d().exec(s("UPDATE 报销单审批 SET 审批日期 = ?, 同意 = 1, 审批意见 = '初审同意', 审批人 = '张一' WHERE 报销单ID = ?"),
             {QDate(kYear, 1, 11), form});
    d().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, 'D1', 'P2', 1)"), {form});
    d().exec(s("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES ('1002', '同意'), ('1002', '报销'), ('1001', '别人的')"));

    dlg::DialogScript script;
    W *w = openWindow("1002", "王二");
    ASSERT_EQ(w->Combo1->ListCount(), 2);
    open(w, 1);
    typeOpinion(w, s("   "));
    click(w->Command2);
    EXPECT_EQ(script.lastText(), s("请输入审批意见！"));
    EXPECT_TRUE(d().scalar(s("SELECT 审批意见 FROM 报销单审批 WHERE ID = ?"), {pendingStep(form)}).isNull());

    typeOpinion(w, s(" 经费'可以' "));
    w->Combo1->activated(0);  // as the user chooses an item
    w->Combo1->activated(1);
    EXPECT_EQ(w->Text5->toPlainText(), s(" 经费'可以' 同意报销"));
    click(w->Command2);
    EXPECT_EQ(script.lastText(), s("审批意见已保存！"));
    EXPECT_EQ(d().scalar(s("SELECT 审批意见 FROM 报销单审批 WHERE ID = ?"), {pendingStep(form)}).toString(),
              s("经费'可以' 同意报销"));

    // The history lists both steps; clicking one copies its opinion.
    click(w->Command10);
    ASSERT_TRUE(w->Picture5->isVisible());
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, W::histAgreed), s("√"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, W::histDate), QDate(kYear, 1, 11).toString(s("yyyy/MM/dd")));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, W::histApprover), s("王二"));  // the holder of a pending step
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, W::histDate), QString());
    clickCell(w->MSFlexGrid1, 1, W::histOpinion);
    EXPECT_EQ(w->Text5->toPlainText(), s("初审同意"));

    // Closing and opening the form again brings the saved opinion back.
    click(w->Command11);
    click(w->Command5);
    EXPECT_TRUE(w->Command1->isEnabled());
    click(w->Command1);
    EXPECT_EQ(w->Text5->toPlainText(), s("经费'可以' 同意报销"));
}

TEST_F(ApprovalWindow, ARouteOfThreeStepsIsApprovedByTheHoldersOfItsPosts) {
    const qint64 form = submitted({{0, "P1"}, {3, "P2"}, {7, "P3"}}, {{"S1", "500.00"}, {"S2", "20.00"}});
    const std::tuple<const char *, const char *, const char *> approvers[] = {
        {"1001", "张一", ""}, {"1002", "王二", "  属实  "}, {"1003", "李三", "同意支付"}};
    dlg::DialogScript script;
    for (const auto &[id, name, opinion] : approvers) {
        EXPECT_EQ(formEnd(form), s("open"));
        W *w = openWindow(id, name);
        ASSERT_EQ(inTrayNumbers(w), QStringList{s("1:") + number(form)}) << id;
        open(w, 1);
        typeOpinion(w, s(opinion));
        click(w->Command3);
        EXPECT_EQ(script.asked().at(script.asked().size() - 1).text, s("确定通过审批吗？"));
        EXPECT_EQ(w->Label1_3->text(), s("共有 0 张"));
        EXPECT_EQ(w->MSFlexGrid2->Rows(), 1);
        EXPECT_FALSE(w->Picture11->isVisible());
        EXPECT_FALSE(w->Command1->isEnabled());
    }
    // A blank opinion is stored as agreement; others exactly as typed.
    EXPECT_EQ(steps(form), (QStringList{s("0 1 张一 同意"), s("3 1 王二   属实  "), s("7 1 李三 同意支付")}));
    EXPECT_EQ(formEnd(form), s("approved"));
}

// After a decision the in-tray is read again and its selection stays on the
// form the user decided: on its next step when that is his too (张一 holds
// P1 and P4), which 审批 opens; on no row when the form has left his
// in-tray. The next form never slides under the selection.
TEST_F(ApprovalWindow, AfterADecisionTheSelectionStaysOnThePickedFormOrOnNone) {
    const qint64 staysMine = submitted({{0, "P1"}, {1, "P4"}});
    const qint64 next = submitted({{0, "P1"}, {1, "P2"}}, {{"S1", "100.00"}}, QDate(kYear, 1, 11));
    const qint64 last = submitted({{0, "P1"}, {1, "P2"}}, {{"S1", "100.00"}}, QDate(kYear, 1, 12));
    dlg::DialogScript script;
    W *w = openWindow("1001", "张一");
    ASSERT_EQ(inTrayNumbers(w), (QStringList{s("1:") + number(staysMine), s("2:") + number(next), s("3:") + number(last)}));
    const auto selected = [w] {
        const int r = w->MSFlexGrid2->Row();
        return r >= 1 && r < w->MSFlexGrid2->Rows() ? w->MSFlexGrid2->TextMatrix(r, W::colNumber) : QString();
    };
    open(w, 1);
    click(w->Command3);
    EXPECT_EQ(steps(staysMine), (QStringList{s("0 1 张一 同意"), s("1 pending  ")}));
    // Its next step, P4's, is listed at once and selected.
    EXPECT_EQ(w->inTray().size(), 3u);
    EXPECT_EQ(selected(), number(staysMine));
    EXPECT_FALSE(w->Picture11->isVisible());
    ASSERT_TRUE(w->Command1->isEnabled());
    click(w->Command1);
    EXPECT_EQ(w->Text16[0]->text(), number(staysMine));
    click(w->Command3);
    EXPECT_EQ(steps(staysMine), (QStringList{s("0 1 张一 同意"), s("1 1 张一 同意")}));
    // Through: nothing is selected, and 审批 opens no other form.
    EXPECT_EQ(inTrayNumbers(w), (QStringList{s("1:") + number(next), s("2:") + number(last)}));
    EXPECT_EQ(selected(), QString());
    EXPECT_FALSE(w->Command1->isEnabled());

    // A form whose next step is another's leaves the in-tray and the selection.
    open(w, 1);
    click(w->Command3);
    EXPECT_EQ(inTrayNumbers(w), QStringList{s("1:") + number(last)});
    EXPECT_EQ(selected(), QString());
    EXPECT_FALSE(w->Command1->isEnabled());
    EXPECT_EQ(steps(last), QStringList{s("0 pending  ")});
}

TEST_F(ApprovalWindow, RejectingAtTheMiddleStepEndsTheRouteAndGivesContractPaymentsBack) {
    const qint64 form = submitted({{0, "P1"}, {1, "P2"}, {2, "P3"}}, {{"S1", "60.00"}}, QDate(kYear, 1, 10), s("合同付款"));
    const qint64 plan = d().insertReturningId(s("INSERT INTO 合同付款计划表 (合同编号, 付款金额, 余额) VALUES ('HT1', 100, 40)"));
    d().exec(s("INSERT INTO 合同付款记录 (凭证编号, 合同付款计划ID, 付款金额) VALUES (?, ?, 60)"), {number(form), plan});
    dlg::DialogScript script;
    W *w = openWindow("1001", "张一");
    open(w, 1);
    click(w->Command3);

    w = openWindow("1002", "王二");
    open(w, 1);
    typeOpinion(w, s("  "));
    click(w->Command4);
    EXPECT_EQ(script.texts().mid(script.texts().size() - 2),
              (QStringList{s("确定不通过审批吗？"), s("审批意见不能为空！")}));
    EXPECT_EQ(formEnd(form), s("open"));
    EXPECT_TRUE(w->Picture11->isVisible());

    typeOpinion(w, s(" 合同未到期 "));
    click(w->Command4);
    EXPECT_EQ(steps(form), (QStringList{s("0 1 张一 同意"), s("1 0 王二 合同未到期")}));
    EXPECT_EQ(formEnd(form), s("rejected"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同付款记录"), 0);
    EXPECT_EQ(d().scalar(s("SELECT 余额 FROM 合同付款计划表")).toDouble(), 100.0);
    EXPECT_EQ(w->Label1_3->text(), s("共有 0 张"));
    EXPECT_TRUE(openWindow("1003", "李三")->inTray().empty());  // step 2 is never reached
}

TEST_F(ApprovalWindow, TheFirstReviewIsRefusedWhenTheBalanceCheckFailsAndTheLineStays) {
    const qint64 lastYear = submitted({{0, "P1"}, {1, "P2"}}, {{"S1", "10.00"}}, QDate(kYear - 1, 12, 30));
    const qint64 over = submitted({{0, "P1"}, {1, "P2"}}, {{"S1", "60000.00"}, {"S1", "40000.01"}}, QDate(kYear, 2, 1));
    dlg::DialogScript script;
    W *w = openWindow("1001", "张一");
    ASSERT_EQ(inTrayNumbers(w), (QStringList{s("1:") + number(lastYear), s("2:") + number(over)}));
    open(w, 1);
    click(w->Command3);
    EXPECT_EQ(script.texts(), (QStringList{s("确定通过审批吗？"), s("您所审批的报销单不是本年度的的报销单，不能审批通过！"),
                                           s("报销经费余额不足，无法报销")}));
    open(w, 2);
    script.clear();
    click(w->Command3);
    EXPECT_EQ(script.texts(), (QStringList{s("确定通过审批吗？"), s("报销经费余额不足，无法报销")}));
    EXPECT_EQ(w->Label1_3->text(), s("共有 2 张"));
    EXPECT_TRUE(w->Picture11->isVisible());
    EXPECT_EQ(steps(lastYear), QStringList{s("0 pending  ")});
    EXPECT_EQ(steps(over), QStringList{s("0 pending  ")});
}

TEST_F(ApprovalWindow, OfTwoWorkstationsDecidingOneStepTheSecondIsToldAndWritesNothing) {
    const qint64 form = submitted({{1, "P2"}, {2, "P3"}});
    const qint64 agreedElsewhere = submitted({{1, "P2"}, {2, "P3"}});
    const qint64 reopened = submitted({{1, "P2"}, {2, "P3"}});
    dlg::DialogScript script;
    W *w = openWindow("1002", "王二");
    ASSERT_EQ(w->inTray().size(), 3u);

    // The holder of the post decides the first two at another workstation.
    const db::Db other = database()->openSecond(s("second-a"));
    const core::ActingUser me = reimbursement_test::signedIn(other, s("1002"), s("L1002"), {reimbursement::kApprovalRight.control});
    ASSERT_TRUE(reimbursement::approveStep(other, me, elsewhere(other, form, "他人同意")).isDone());
    ASSERT_TRUE(reimbursement::rejectStep(other, me, elsewhere(other, agreedElsewhere, "他人否决")).isDone());

    open(w, 1);  // the in-tray still shows the decided step
    typeOpinion(w, s("我的意见"));
    click(w->Command2);  // saving an opinion on a decided step is refused
    EXPECT_EQ(w->inTray().size(), 1u);
    EXPECT_EQ(w->Label1_3->text(), s("共有 1 张"));
    EXPECT_EQ(w->inTray()[0].formId, reopened);
    EXPECT_EQ(script.lastText(), s("报销单“%1”的审批已被其他用户修改或删除，数据将重新读取。").arg(number(form)));
    EXPECT_EQ(steps(form), (QStringList{s("1 1 王二 他人同意"), s("2 pending  ")}));
    EXPECT_EQ(steps(agreedElsewhere), QStringList{s("1 0 王二 他人否决")});
    EXPECT_EQ(formEnd(agreedElsewhere), s("rejected"));
}

TEST_F(ApprovalWindow, AgreeingAStepThatAnotherWorkstationDecidedIsRefused) {
    const qint64 form = submitted({{1, "P2"}, {2, "P3"}});
    dlg::DialogScript script;
    W *w = openWindow("1002", "王二");
    open(w, 1);
    const db::Db other = database()->openSecond(s("second-b"));
    const core::ActingUser me = reimbursement_test::signedIn(other, s("1002"), s("L1002"), {reimbursement::kApprovalRight.control});
    ASSERT_TRUE(reimbursement::approveStep(other, me, elsewhere(other, form, "他人同意")).isDone());
    click(w->Command3);
    EXPECT_EQ(script.texts(), (QStringList{s("确定通过审批吗？"),
                                           s("报销单“%1”的审批已被其他用户修改或删除，数据将重新读取。").arg(number(form))}));
    EXPECT_EQ(w->Label1_3->text(), s("共有 0 张"));
    EXPECT_EQ(steps(form), (QStringList{s("1 1 王二 他人同意"), s("2 pending  ")}));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单审批 WHERE 报销单ID = ?", {form}), 2);
}

// The opinion the window shows is what its save and its decisions compare:
// one saved at another workstation after the form was opened is never
// written over; the window says so and reads its in-tray again. Its own
// save is not taken for another's.
TEST_F(ApprovalWindow, AnOpinionSavedAtAnotherWorkstationIsNotWrittenOver) {
    struct Case {
        const char *what;
        QPushButton *W::*button;
        QStringList asked;  // before the refusal
    };
    const Case cases[] = {
        {"saving an opinion", &W::Command2, {}},
        {"agreeing", &W::Command3, {s("确定通过审批吗？")}},
        {"refusing", &W::Command4, {s("确定不通过审批吗？")}},
    };
    const db::Db other = database()->openSecond(s("second-opinion"));
    const core::ActingUser me = reimbursement_test::signedIn(other, s("1002"), s("L1002"), {reimbursement::kApprovalRight.control});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 form = submitted({{1, "P2"}, {2, "P3"}});
        dlg::DialogScript script;
        W *w = openWindow("1002", "王二");
        open(w, int(w->inTray().size()));
        typeOpinion(w, s("我的意见"));
        const reimbursement::StepDecision there = elsewhere(other, form, "他人意见");
        ASSERT_TRUE(reimbursement::saveOpinion(other, me, there.step, there.opinion).isDone());
        click(w->*c.button);
        EXPECT_EQ(script.texts(), QStringList(c.asked) << s("报销单“%1”的审批已被其他用户修改或删除，数据将重新读取。")
                                                              .arg(number(form)));
        EXPECT_EQ(steps(form), QStringList{s("1 pending  他人意见")});
        EXPECT_FALSE(w->Picture11->isVisible());
    }

    // Its own save, then a decision on the same window: both stand.
    const qint64 form = submitted({{1, "P2"}, {2, "P3"}});
    dlg::DialogScript script;
    W *w = openWindow("1002", "王二");
    open(w, int(w->inTray().size()));
    typeOpinion(w, s("先存意见"));
    click(w->Command2);
    typeOpinion(w, s("再同意"));
    click(w->Command3);
    EXPECT_EQ(script.texts(), (QStringList{s("审批意见已保存！"), s("确定通过审批吗？")}));
    EXPECT_EQ(steps(form), (QStringList{s("1 1 王二 再同意"), s("2 pending  ")}));
}

// An opinion saved elsewhere right after this window's own save is not
// taken for the window's: saving again with nothing typed meets it.
TEST_F(ApprovalWindow, AnOpinionLandingJustAfterOwnSaveIsNotWrittenOver) {
    const qint64 form = submitted({{1, "P2"}, {2, "P3"}});
    const db::Db other = database()->openSecond(s("opinion-after-commit"));
    dlg::DialogScript script;
    W *w = openWindow("1002", "王二");
    open(w, int(w->inTray().size()));
    typeOpinion(w, s("我的意见"));
    {
        test::AfterNextCommit elsewhere(
            [&] { other.exec(s("UPDATE 报销单审批 SET 审批意见 = '他人意见' WHERE 报销单ID = ?"), {form}); });
        click(w->Command2);
        ASSERT_EQ(elsewhere.ran(), 1);
    }
    EXPECT_EQ(script.lastText(), s("审批意见已保存！"));
    click(w->Command2);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(steps(form), QStringList{s("1 pending  他人意见")});
}

// The open form is the one its opinion and decision go to: the in-tray's
// current row moved by a press released outside it or by an arrow key
// while the form holds a typed opinion asks first; kept, the form stays open
// and its own step takes the opinion; dropped, the form closes. The other
// form's step is never touched.
TEST_F(ApprovalWindow, AnInTrayMoveAsksBeforeTheTypedOpinionGoes) {
    const struct {
        const char *how;
        std::function<void(FlexGrid *)> move;
    } moves[] = {
        {"press released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 1, W::colSummary); }},
        {"arrow", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Up); }},
    };
    for (const auto &m : moves)
        for (const bool drop : {false, true}) {
            SCOPED_TRACE(std::string(m.how) + (drop ? " dropped" : " kept"));
            submitted({{1, "P2"}});
            submitted({{1, "P2"}});
            dlg::DialogScript script;
            W *w = openWindow("1002", "王二");
            ASSERT_EQ(w->inTray().size(), 2u);
            const qint64 opened = w->inTray()[1].formId;
            const qint64 listedFirst = w->inTray()[0].formId;
            open(w, 2);
            typeOpinion(w, s("只给这一张"));
            script.answer(drop ? dlg::vbYes : dlg::vbNo);
            m.move(w->MSFlexGrid2);
            QApplication::processEvents();
            EXPECT_EQ(script.texts(), QStringList{s("报销单“%1”的审批意见的修改尚未保存，要放弃这些修改吗？").arg(number(opened))});
            EXPECT_EQ(w->Picture11->isVisible(), !drop);
            EXPECT_EQ(w->MSFlexGrid2->Row(), drop ? 1 : 2);
            if (!drop)
                click(w->Command3);
            EXPECT_EQ(steps(opened), QStringList{drop ? s("1 pending  ") : s("1 1 王二 只给这一张")});
            EXPECT_EQ(steps(listedFirst), QStringList{s("1 pending  ")});
            TearDown();
            SetUp();
        }
}

// After "changed meanwhile" the form closes, so no second click can write
// the opinion it showed; opened again it shows the opinion as stored, and a
// save with nothing typed writes nothing of the old one.
TEST_F(ApprovalWindow, AfterARefusalTheFormClosesAndOpensAgainAsStored) {
    const db::Db other = database()->openSecond(s("second-click"));
    const core::ActingUser me =
        reimbursement_test::signedIn(other, s("1002"), s("L1002"), {reimbursement::kApprovalRight.control});
    for (QPushButton *W::*button : {&W::Command2, &W::Command3, &W::Command4}) {
        const qint64 form = submitted({{1, "P2"}, {2, "P3"}});
        dlg::DialogScript script;
        W *w = openWindow("1002", "王二");
        open(w, int(w->inTray().size()));
        typeOpinion(w, s("我的意见"));
        const reimbursement::StepDecision there = elsewhere(other, form, "他人意见");
        ASSERT_TRUE(reimbursement::saveOpinion(other, me, there.step, there.opinion).isDone());
        click(w->*button);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_FALSE(w->Picture11->isVisible());
        open(w, int(w->inTray().size()));
        EXPECT_EQ(w->Text5->toPlainText(), s("他人意见"));
        click(w->Command2);
        EXPECT_EQ(steps(form), QStringList{s("1 pending  他人意见")});
        EXPECT_EQ(formEnd(form), s("open"));
    }
}

// The balances belong to the form they were asked for: another form opened,
// the voucher closed or the in-tray clicked leaves none of them on screen.
TEST_F(ApprovalWindow, TheBalancePanelClosesWithItsForm) {
    submitted({{0, "P1"}});
    submitted({{0, "P1"}}, {{"S2", "20.00"}}, QDate(kYear, 1, 11));
    const struct {
        const char *what;
        std::function<void(W *)> leave;
    } leaves[] = {
        {"another form opened", [](W *w) { open(w, 2); }},
        {"the voucher closed", [](W *w) { click(w->Command5); }},
        {"the in-tray clicked", [](W *w) { clickCell(w->MSFlexGrid2, 2, W::colSummary); }},
    };
    for (const auto &l : leaves) {
        SCOPED_TRACE(l.what);
        dlg::DialogScript script;
        W *w = openWindow("1001", "张一");
        open(w, 1);
        click(w->Command8);
        ASSERT_TRUE(w->Picture3->isVisible());
        l.leave(w);
        EXPECT_FALSE(w->Picture3->isVisible());
    }
}

TEST_F(ApprovalWindow, APostGivenToSomeoneElseAfterTheInTrayWasReadDecidesNothing) {
    struct Case {
        const char *what;
        QPushButton *W::*button;
        const char *change;  // what another workstation does to the post P2 meanwhile
        QStringList asked;   // before the refusal
        const char *why;     // which it is, as the refusal says
    };
    const char *reassigned = "您现在已不担任岗位“A财务处 处长”";
    const char *ended = "岗位“A财务处 处长”已于 2020-06-30 终止";
    const Case cases[] = {
        {"agreeing, post reassigned", &W::Command3, "UPDATE 岗位信息new SET 工号 = '1003' WHERE 岗位代号 = 'P2'",
         {s("确定通过审批吗？")}, reassigned},
        {"rejecting, post reassigned", &W::Command4, "UPDATE 岗位信息new SET 工号 = '1003' WHERE 岗位代号 = 'P2'",
         {s("确定不通过审批吗？")}, reassigned},
        {"saving the opinion, post reassigned", &W::Command2,
         "UPDATE 岗位信息new SET 工号 = '1003' WHERE 岗位代号 = 'P2'", {}, reassigned},
        {"agreeing, post moved to another department", &W::Command3,
         "UPDATE 岗位信息new SET 职能部门代号 = 'D2' WHERE 岗位代号 = 'P2'", {s("确定通过审批吗？")},
         "岗位“A财务处 处长”已不存在或不在该部门"},
        {"agreeing, post ended", &W::Command3, "UPDATE 岗位信息new SET 终止日期 = '2020-06-30' WHERE 岗位代号 = 'P2'",
         {s("确定通过审批吗？")}, ended},
        {"saving the opinion, post ended", &W::Command2,
         "UPDATE 岗位信息new SET 终止日期 = '2020-06-30' WHERE 岗位代号 = 'P2'", {}, ended},
    };
    const db::Db other = database()->openSecond(s("second-c"));
    for (const Case &c : cases) {
        const qint64 form = submitted({{1, "P2"}, {2, "P3"}});
        dlg::DialogScript script;
        W *w = openWindow("1002", "王二");
        ASSERT_EQ(inTrayNumbers(w), QStringList{s("1:") + number(form)}) << c.what;
        open(w, 1);
        typeOpinion(w, s("我的意见"));
        other.exec(s(c.change));
        // A post given to someone else comes with his assignment to it.
        if (QString::fromUtf8(c.what).contains(s("reassigned")) &&
            !other.scalar(s("SELECT 1 FROM 岗位员工new WHERE 员工代号 = '1003' AND 岗位代号 = 'P2'")).isValid())
            other.exec(s("INSERT INTO 岗位员工new (员工代号, 岗位代号, 入岗日期) VALUES ('1003', 'P2', '2020-01-01 00:00:00')"));
        click(w->*c.button);
        EXPECT_EQ(script.texts(), c.asked + QStringList{s("报销单“%1”的审批环节（A财务处 处长）的岗位现在不由您担任：%2，不能%3。\n"
                                                          "待审报销单将重新读取。")
                                                           .arg(number(form), s(c.why),
                                                                c.button == &W::Command2 ? s("保存审批意见") : s("审批"))})
            << c.what;
        // Nothing written; the in-tray read again no longer lists the step.
        EXPECT_EQ(steps(form), QStringList{s("1 pending  ")}) << c.what;
        EXPECT_EQ(formEnd(form), s("open")) << c.what;
        EXPECT_TRUE(w->inTray().empty()) << c.what;
        EXPECT_EQ(w->Label1_3->text(), s("共有 0 张")) << c.what;
        EXPECT_FALSE(w->Picture11->isVisible()) << c.what;
        // The post's holder now decides it.
        if (c.button == &W::Command3 && QString::fromUtf8(c.what).contains(s("reassigned"))) {
            W *holder = openWindow("1003", "李三");
            ASSERT_EQ(inTrayNumbers(holder), QStringList{s("1:") + number(form)});
            open(holder, 1);
            click(holder->Command3);
            EXPECT_EQ(steps(form), (QStringList{s("1 1 李三 同意"), s("2 pending  ")}));
        }
        d().exec(s("UPDATE 岗位信息new SET 工号 = '1002', 职能部门代号 = 'D1', 终止日期 = NULL WHERE 岗位代号 = 'P2'"));
        d().exec(s("UPDATE 报销单审批 SET 审批日期 = ? WHERE 报销单ID = ?"), {QDate(kYear, 1, 12), form});
    }
}

}  // namespace
