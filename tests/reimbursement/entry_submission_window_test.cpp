// Submitting and voiding a form from the entry window as its maker meets it:
// the route frozen and shown, the refusals (unsaved changes, receipts that
// do not add up), the question before a void, another workstation that got
// there first, the receipts turning read-only once the form is submitted, and
// the history showing the frozen steps still ahead.
#include "EntryWindowDriving.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/AttachmentsWindow.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/FormVoiding.h"
#include "reimbursement/ReimbursementEntryWindow.h"
#include "reimbursement/VoucherWindow.h"
#include "RouteFixture.h"

#include <QTimer>

using namespace drive;
using namespace entrydrive;

namespace {

const QString kSchoolFunds = s("办学经费");

class EntrySubmission : public routefx::RouteTest {
protected:
    void SetUp() override {
        RouteTest::SetUp();
        logOnAsMaker();
    }
    void TearDown() override { drive::unloadAll(); }

    static void choose(frm报销单处理 *f, qint64 id) {
        const int r = listRowOf(f, id);
        ASSERT_GT(r, 0) << "form " << id << " is not listed";
        clickCell(f->MSFlexGrid1, r, 1);
        ASSERT_EQ(f->chosenFormId(), id);
    }
    static QString listState(frm报销单处理 *f, qint64 id) {
        return f->MSFlexGrid1->TextMatrix(listRowOf(f, id), frm报销单处理::colState);
    }
    // "修改-or-查看详细 / 提交审批-or-查看审批情况 / which of 修改, 提交审批, 作废 are enabled".
    static QString bottomBar(frm报销单处理 *f) {
        return f->Command1->text() + QLatin1Char('/') + f->Command4->text() + QLatin1Char('/') +
               QString::number(f->Command1->isEnabled()) + QString::number(f->Command4->isEnabled()) +
               QString::number(f->Command5->isEnabled());
    }
    static QString number(qint64 id) {
        return db().scalar(s("SELECT 报销单编号 FROM 报销单表 WHERE 报销单ID = ?"), {id}).toString();
    }
    static bool voided(qint64 id) {
        return !db().scalar(s("SELECT 作废日期 FROM 报销单表 WHERE 报销单ID = ?"), {id}).isNull();
    }

    // Presses the active line's "…" and reports whether the receipts window
    // came up read-only; -1 when it did not come up.
    static int receiptsReadOnly(frm报销单处理 *f) {
        int readOnly = -1;
        QTimer::singleShot(0, [&readOnly] {
            if (!isFormLoaded<frm报销单附件>())
                return;
            frm报销单附件 *a = form<frm报销单附件>();
            readOnly = a->isReadOnly() && !a->Command3->isVisible() && !a->Command5->isVisible() ? 1 : 0;
            a->Unload();
        });
        click(f->Command28[1]);
        return readOnly;
    }
};

TEST_F(EntrySubmission, TheButtonFreezesTheRouteShowsItAndTurnsTheReceiptsReadOnly) {
    templ(s("01"), "0", "0", {{s("D1"), s("P2")}, {s("D2"), s("P3")}});
    const qint64 id = makeForm(kSchoolFunds, s("01"), {"100", "50"});
    dlg::DialogScript script;
    frm报销单处理 *f = openEntryWindow();
    choose(f, id);
    click(f->Command1);
    EXPECT_EQ(f->Label1[2]->text(), s("【未提交】"));
    EXPECT_EQ(receiptsReadOnly(f), 0);

    click(f->Command4);
    EXPECT_EQ(script.texts(), QStringList{s("提交成功")});
    EXPECT_EQ(route(id), (QStringList{s("0:D1/P1"), s("1:D1/P2"), s("2:D2/P3")}));
    EXPECT_EQ(pending(id), QStringList{s("0:P1")});
    EXPECT_EQ(listState(f, id), s("审核中"));
    EXPECT_EQ(bottomBar(f), s("查看详细/查看审批情况/110"));
    EXPECT_EQ(f->Label1[2]->text(), s("【审批中】"));
    EXPECT_FALSE(f->Command3->isEnabled());

    // The frozen route: the pending first review, then the steps ahead, greyed.
    ASSERT_TRUE(f->Picture2->isVisible());
    EXPECT_FALSE(f->Picture11->isVisible());
    ASSERT_EQ(f->MSFlexGrid2->Rows(), 4);
    const QStringList expected[] = {{s("财务处 会计"), s("张三")}, {s("财务处 处长"), s("李四")}, {s("校办 校长"), s("王五")}};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ((QStringList{f->MSFlexGrid2->TextMatrix(r, 1), f->MSFlexGrid2->TextMatrix(r, 2)}), expected[r - 1]);
        EXPECT_TRUE(f->MSFlexGrid2->TextMatrix(r, 4).isEmpty());
        f->MSFlexGrid2->setRow(r);
        f->MSFlexGrid2->setCol(1);
        EXPECT_EQ(f->MSFlexGrid2->CellForeColor(), r == 1 ? vbWindowText : vbGrayText) << r;
    }

    // Once submitted the receipts are shown, not changed.
    click(f->Command1);
    EXPECT_EQ(f->Label1[2]->text(), s("【审批中】"));
    EXPECT_EQ(receiptsReadOnly(f), 1);

    // 凭证打印 opens the voucher of this form.
    QString voucherTag;
    QTimer::singleShot(0, [&voucherTag] {
        if (!isFormLoaded<frm财务凭证打印>())
            return;
        voucherTag = form<frm财务凭证打印>()->Tag;
        form<frm财务凭证打印>()->Unload();
    });
    click(f->Command27);
    EXPECT_EQ(voucherTag, s("报销单:") + QString::number(id));
}

TEST_F(EntrySubmission, TheStepsAheadShowOnlyWhileTheLastRecordedStepIsPending) {
    templ(s("01"), "0", "0", {{s("D1"), s("P2")}, {s("D2"), s("P3")}});
    const qint64 id = makeForm(kSchoolFunds, s("01"), {"100"});
    ASSERT_TRUE(reimbursement::submitForm(db(), maker(), listed(id)).isDone());
    // "部门 岗位 ahead?" of each row shown.
    const auto history = [id] {
        QStringList out;
        for (const reimbursement::RouteHistoryRow &r : reimbursement::readRouteHistory(db(), id))
            out << r.deptPost + (r.ahead ? s(" ahead") : QString());
        return out;
    };
    EXPECT_EQ(history(), (QStringList{s("财务处 会计"), s("财务处 处长 ahead"), s("校办 校长 ahead")}));

    // The first review agreed and step 1 reached: only step 2 lies ahead.
    db().exec(s("UPDATE 报销单审批 SET 审批日期 = ?, 同意 = 1 WHERE 报销单ID = ?"), {QDateTime::currentDateTime(), id});
    db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, 'D1', 'P2', 1)"), {id});
    EXPECT_EQ(history(), (QStringList{s("财务处 会计"), s("财务处 处长"), s("校办 校长 ahead")}));

    // Rejected there: the route ends, nothing lies ahead.
    db().exec(s("UPDATE 报销单审批 SET 审批日期 = ?, 同意 = 0 WHERE 报销单ID = ? AND 审批环节序号 = 1"),
              {QDateTime::currentDateTime(), id});
    EXPECT_EQ(history(), (QStringList{s("财务处 会计"), s("财务处 处长")}));
}

TEST_F(EntrySubmission, UnsavedChangesAndReceiptsThatDoNotAddUpAreRefused) {
    templ(s("01"), "0", "0", {{s("D1"), s("P2")}});
    const qint64 id = makeForm(kSchoolFunds, s("01"), {"100", "50"}, {{"100"}, {"30", "10"}});
    dlg::DialogScript script;
    frm报销单处理 *f = openEntryWindow();
    choose(f, id);
    click(f->Command1);

    type(f->Text17[2], s("100"));  // typed, not saved
    click(f->Command4);
    EXPECT_EQ(script.lastText(), s("报销单的修改尚未保存，请先按“确定”保存，再提交审批!"));
    EXPECT_FALSE(submitted(id));

    // Back as stored: the checks run on the stored lines and name line 2.
    type(f->Text17[2], s("100.00"));
    click(f->Command4);
    EXPECT_EQ(script.lastText(), s("<摘要2> 附件金额合计40 与报销金额50.00不符，无法提交！请修正"));
    EXPECT_EQ(script.last()->buttons, dlg::vbOKOnly);
    EXPECT_EQ(f->activeLine(), 2);
    EXPECT_FALSE(submitted(id));
    EXPECT_TRUE(route(id).isEmpty());
    EXPECT_EQ(listState(f, id), s("未提交"));
    EXPECT_EQ(bottomBar(f), s("修改/提交审批/111"));
}

TEST_F(EntrySubmission, VoidingAsksFirstAndNoLeavesTheFormAsItWas) {
    const qint64 id = makeForm(kSchoolFunds, s("01"), {"100"});
    dlg::DialogScript script;
    frm报销单处理 *f = openEntryWindow();
    choose(f, id);

    script.answer(dlg::vbNo);
    click(f->Command5);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, s("确信要作废编号为") + number(id) + s("的报销单吗?"));
    EXPECT_EQ(script.last()->title, s("提示框"));
    EXPECT_EQ(script.last()->buttons, dlg::vbYesNo);
    EXPECT_FALSE(voided(id));
    EXPECT_EQ(listState(f, id), s("未提交"));

    script.answer(dlg::vbYes);
    click(f->Command5);
    EXPECT_EQ(script.lastText(), s("报销单已作废!"));
    EXPECT_TRUE(voided(id));
    EXPECT_EQ(listState(f, id), s("已作废"));
    EXPECT_EQ(bottomBar(f), s("查看详细/提交审批/100"));
}

TEST_F(EntrySubmission, AFormSubmittedOrVoidedElsewhereMeanwhileIsToldAndShownAsItNowStands) {
    templ(s("01"), "0", "0", {{s("D1"), s("P2")}});
    const db::Db second = database()->openSecond(s("entry-submission-second"));
    struct Case {
        const char *what;
        bool elsewhereVoids;  // otherwise the other workstation submits
        bool hereVoids;       // otherwise this one submits
        const char *state;
        const char *banner;
        const char *bar;
    };
    const Case cases[] = {
        {"submitted twice", false, false, "审核中", "【审批中】", "查看详细/查看审批情况/110"},
        {"voided, then submitted here", true, false, "已作废", "【已作废】", "查看详细/提交审批/100"},
        {"submitted, then voided here", false, true, "审核中", "【审批中】", "查看详细/查看审批情况/110"},
        {"voided twice", true, true, "已作废", "【已作废】", "查看详细/提交审批/100"},
    };
    for (const Case &c : cases) {
        const qint64 id = makeForm(kSchoolFunds, s("01"), {"100"});
        dlg::DialogScript script;
        frm报销单处理 *f = openEntryWindow();
        click(f->Command7);
        choose(f, id);
        click(f->Command1);
        const db::WriteResult there = c.elsewhereVoids ? reimbursement::voidForm(second, maker(), listed(id))
                                                       : reimbursement::submitForm(second, maker(), listed(id));
        ASSERT_TRUE(there.isDone()) << c.what;
        click(c.hereVoids ? f->Command5 : f->Command4);  // a void is answered Yes by default
        EXPECT_EQ(script.lastText(), s("报销单“") + number(id) + s("”已被其他用户修改或删除，数据将重新读取。")) << c.what;
        EXPECT_EQ(route(id).size(), c.elsewhereVoids ? 0 : 2) << c.what;
        EXPECT_EQ(voided(id), c.elsewhereVoids) << c.what;
        EXPECT_EQ(listState(f, id), s(c.state)) << c.what;
        EXPECT_EQ(f->Label1[2]->text(), s(c.banner)) << c.what;
        EXPECT_EQ(bottomBar(f), s(c.bar)) << c.what;
        EXPECT_FALSE(f->Command3->isEnabled()) << c.what;
    }
}

// 提交 and 作废 act on the form as the window showed it: the same maker at a
// second workstation turns its line of 99 into 999 (receipt and total with
// it) after the list showed it; neither sends 999 for approval nor voids a
// form the user never saw, and the window then shows what is stored.
TEST_F(EntrySubmission, SubmitAndVoidRefuseAFormChangedSinceTheWindowShowedIt) {
    templ(s("01"), "0", "0", {{s("D1"), s("P2")}});
    const db::Db second = database()->openSecond(s("entry-list-acts"));
    for (const bool voiding : {false, true}) {
        for (const bool voucherOpen : {false, true}) {
            SCOPED_TRACE(std::string(voiding ? "作废" : "提交") + (voucherOpen ? ", voucher open" : ", from the list"));
            const qint64 id = makeForm(kSchoolFunds, s("01"), {"99"});
            dlg::DialogScript script;
            frm报销单处理 *f = openEntryWindow();
            click(f->Command7);
            choose(f, id);
            if (voucherOpen)
                click(f->Command1);
            second.exec(s("UPDATE 报销单明细 SET 金额 = 999 WHERE 报销单ID = ?"), {id});
            second.exec(s("UPDATE 报销附件 SET 金额 = 999 WHERE 报销单明细ID IN "
                          "(SELECT ID FROM 报销单明细 WHERE 报销单ID = ?)"),
                         {id});
            second.exec(s("UPDATE 报销单表 SET 金额 = 999 WHERE 报销单ID = ?"), {id});
            click(voiding ? f->Command5 : f->Command4);  // a void is answered Yes by default
            EXPECT_EQ(script.lastText(), s("报销单“") + number(id) + s("”已被其他用户修改或删除，数据将重新读取。"));
            EXPECT_TRUE(route(id).isEmpty());
            EXPECT_FALSE(voided(id));
            EXPECT_EQ(listState(f, id), s("未提交"));
            EXPECT_EQ(f->MSFlexGrid1->TextMatrix(listRowOf(f, id), frm报销单处理::colAmount), s("999.00"));
            if (voucherOpen)
                EXPECT_EQ(f->Text17[2]->text(), s("999.00"));
            // Shown as stored, the next press acts on it.
            script.clear();
            click(voiding ? f->Command5 : f->Command4);
            EXPECT_EQ(voiding ? voided(id) : !route(id).isEmpty(), true) << script.lastText().toStdString();
            drive::unloadAll();
        }
    }
}

// 出纳处理情况 tells the cashier's word on the form chosen: none on a form
// under review shown after an approved one that was returned.
TEST_F(EntrySubmission, TheCashiersWordIsThatOfTheFormShown) {
    const qint64 returned = makeForm(kSchoolFunds, s("01"), {"10"});
    db().exec(s("UPDATE 报销单表 SET 报批日期 = ?, 审批日期 = ?, 审批通过 = 1, 出纳退回 = 1, 出纳退回日期 = ?, "
                "出纳 = '刘洋', 出纳退回原因 = '发票不全' WHERE 报销单ID = ?"),
              {QDate(2026, 3, 6), QDateTime(QDate(2026, 3, 7), QTime(9, 0)), QDate(2026, 3, 8), returned});
    const qint64 pending = makeForm(kSchoolFunds, s("01"), {"20"});
    db().exec(s("UPDATE 报销单表 SET 报批日期 = ? WHERE 报销单ID = ?"), {QDate(2026, 3, 6), pending});
    dlg::DialogScript script;
    frm报销单处理 *f = openEntryWindow();
    f->Option4[0]->setValue(false);
    for (const qint64 id : {returned, pending}) {
        f->Option4[id == returned ? 3 : 2]->setValue(true);
        f->Text11[0]->setText(s("2026-01-01"));
        f->Text11[1]->setText(s("2026-12-31"));
        click(f->Command7);
        choose(f, id);
        click(f->Command1);  // 查看详细
        click(f->Command4);  // 查看审批情况
        EXPECT_EQ(f->Text13->toPlainText().contains(s("发票不全")), id == returned);
    }
}

}  // namespace

