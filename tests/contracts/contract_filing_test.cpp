// The contract filing window driven as a user does: the main panel's checks
// and save, the window per contract, the modes, the closing check, the plan
// and performance panels, the documents and the pickers.
#include "contracts/ContractFilingData.h"
#include "contracts/FilingFixture.h"
#include "core/LargeObjects.h"
#include "funds/DepartmentPosts.h"
#include "platform/util/Dates.h"
#include "support/AfterCommit.h"
#include "support/BytesRead.h"
#include "support/ChildProcesses.h"
#include "support/FailingWrite.h"
#include "support/FileDialogDriving.h"
#include "support/GridMoves.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <latch>
#include <thread>

using namespace filing;
using drive::column;
using drive::count;

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Stores a plan row through the panel: subject, a date from the calendar,
// the amount typed and Enter, then 保存.
void storePlanRow(frm合同建档处理 *w, const QDate &d, const QString &amount, const QString &condition = {}) {
    FlexGrid *g = w->MSFlexGrid1;
    g->setRow(g->Rows() - 1);
    g->setCol(1);
    w->MSFlexGrid1_Click();
    w->MonthView1_DateClick(d);
    drive::type(w->Text6, amount);
    if (!condition.isEmpty()) {
        g->setCol(3);
        w->MSFlexGrid1_Click();
        w->Text7->setPlainText(condition);
    }
    drive::click(w->Command10);
}

// Types an amount into a stored row of the plan grid and stores it.
void editPlanAmount(frm合同建档处理 *w, int row, const QString &amount) {
    w->MSFlexGrid1->setRow(row);
    w->MSFlexGrid1->setCol(2);
    w->MSFlexGrid1_Click();
    drive::type(w->Text6, amount);
    drive::click(w->Command10);
}

// Stores a milestone through the performance panel: a date from the
// calendar, the stage typed, then 保存.
void storeMilestone(frm合同建档处理 *w, const QDate &d, const QString &stage) {
    drive::click(w->Command7);
    FlexGrid *g = w->MSFlexGrid2;
    g->setRow(g->Rows() - 1);
    g->setCol(1);
    w->MSFlexGrid2_Click();
    w->MonthView2_DateClick(d);
    drive::type(w->Text8, stage);
    drive::click(w->Command15);
}

void chooseSubject(frm合同建档处理 *w, const QString &prefix) {
    for (int i = 0; i < w->Combo1->ListCount(); ++i)
        if (w->Combo1->List(i).startsWith(prefix)) {
            w->Combo1->setListIndex(i);
            return;
        }
    FAIL() << "no subject " << prefix.toStdString();
}

QStringList planAmounts() {
    QStringList out;
    for (const QSqlRecord &r : db::Db::shared().rows(s("SELECT 金额 FROM 合同收付款计划表 ORDER BY ID")))
        out << Money::fromVariant(r.value(0)).toShortText();
    return out;
}

// A contract to store through the data functions, bound to ZX1 and P1 of D1.
// A new contract as the window saves one: every box it requires filled,
// bound to ZX1 and post P1.
contracts::ContractRecord boundRecord(const char *number) {
    contracts::ContractRecord c;
    c.number = s(number);
    c.name = s("采购合同");
    c.counterparty = s("某公司");
    c.start = c.signing = QDate(2025, 1, 1);
    c.ownSignatory = s("甲");
    c.otherSignatory = s("乙");
    c.fundKind = contracts::fundKindWord(contracts::FundKind::Special);
    c.fundCode = s("ZX1");
    c.departmentCode = s("D1");
    c.postCode = s("P1");
    return c;
}

// Another workstation, where 张三 opened the stored contract too, types
// 80 into its first plan row and stores it.
const bool kAnotherWindowStoresAPlanRow = test::registerChildTask(
    QStringLiteral("filing-plan-row-stores"), [](const db::Db &conn, const QStringList &args) {
        test::startSessionAs(conn, s("E1"), s("x"), s("D1"), s("P1"));
        dlg::DialogScript script;
        frm合同建档处理 *w = contracts::openContractFiling(args.value(0));
        drive::click(w->Command2);
        chooseSubject(w, s("501"));
        editPlanAmount(w, 1, s("80"));
        return Money::fromVariant(conn.scalar(s("SELECT 金额 FROM 合同收付款计划表 WHERE 合同编号 = ?"), {args.value(0)})) ==
                       Money::fromInt(80)
                   ? 0
                   : 1;
    });

QStringList comboItems(ComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->ListCount(); ++i)
        out << c->List(i);
    return out;
}

}  // namespace

// ------------------------------------------------------------------ main panel

TEST_F(FilingTest, ValidationStopsAtTheFirstFailingCheckAndWritesNothing) {
    struct Case {
        int box;  // -1: the fund box cleared, -2: the post box cleared
        const char *text;
        const char *message;  // "" when the save goes through
    };
    const Case cases[] = {
        {0, "  ", "请输入合同编号"},
        {1, "", "合同名称不能为空，请填写合同名称!"},
        {2, "", "请输入对方单位名称"},
        {3, "   ", "请输入合同开始日期"},
        {3, "2025-13-01", "合同开始日期格式错误"},
        {4, "   ", "合同终止日期格式错误"},  // blanks fill an end date box
        {4, "01/02/2025", "合同终止日期格式错误"},
        {5, "  ", "请输入合同签订日期"},
        {5, "abc", "合同签订日期格式错误"},
        {9, "2025-02-30", "合同生效日期格式错误"},
        {6, "", "请输入合同金额"},
        {6, "12-3", "合同金额格式错误"},
        {6, "1.234", "合同金额格式错误"},
        {7, "", "请输入本方签字人"},
        {8, "", "请输入对方签字人"},
        {-1, "", "请确定对应经费"},
        {-2, "", "请确定今后的合同事务处理人"},
        {3, "2025/03/04", ""},
        {3, "20250304", ""},
        {9, "   ", ""},  // blanks leave the effective date empty
        {6, "0.00", ""},
    };
    int n = 0, stored = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.message) + " / " + c.text);
        frm合同建档处理 *w = newFiling();
        fillValid(w, QStringLiteral("V-%1").arg(++n).toUtf8().constData());
        if (c.box >= 0)
            drive::type(w->Text1[c.box], s(c.text));
        else if (c.box == -1)
            drive::click(w->Option1[2]);  // another kind empties the fund box
        else
            w->Text2->clear();
        dlg::DialogScript script;
        drive::click(w->Command8);
        if (*c.message) {
            EXPECT_EQ(script.texts(), QStringList{s(c.message)});
            EXPECT_EQ(w->contractId(), 0);
        } else {
            EXPECT_NE(w->contractId(), 0) << script.lastText().toStdString();
            ++stored;
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同信息"), stored);
        drive::unloadAll();
    }
    EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 合同起始日期 FROM 合同信息 WHERE 合同编号 = 'V-19'"))), QDate(2025, 3, 4));
    EXPECT_TRUE(db().scalar(s("SELECT 合同生效日期 FROM 合同信息 WHERE 合同编号 = 'V-20'")).isNull());
    EXPECT_TRUE(Money::fromVariant(db().scalar(s("SELECT 合同金额 FROM 合同信息 WHERE 合同编号 = 'V-21'"))).isZero());
}

TEST_F(FilingTest, ANewFilingSavedTwiceKeepsOneRowAndItsNumber) {
    frm合同建档处理 *w = newFiling();
    EXPECT_EQ(w->mode(), frm合同建档处理::Mode::NewFiling);
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_EQ(w->Label1[17]->text(), s("合同建档人：张三"));
    fillValid(w, "HT-1");
    dlg::DialogScript script;
    drive::click(w->Command8);
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_TRUE(w->Command7->isEnabled());
    EXPECT_TRUE(w->Text1[0]->isReadOnly());
    drive::type(w->Text1[1], s("改名"));
    drive::click(w->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT 合同编号, 合同名称, 合同类型, 对应经费类别, 对应经费编号, 对应部门, 事务处理岗位, 合同状态, 合同建档人 FROM 合同信息")
                  .join(s("|"))
                  .toStdString(),
              "HT-1 改名 付款合同 专项经费 ZX1 D1 P1 履行中 E1");
}

TEST_F(FilingTest, ATakenNumberIsRefusedAlsoWhenAnotherWorkstationTookItFirst) {
    addContract("HT-1");
    frm合同建档处理 *w = newFiling();
    fillValid(w, "HT-1");
    dlg::DialogScript script;
    drive::click(w->Command8);
    EXPECT_EQ(script.texts(), QStringList{contracts::kNumberTaken});
    EXPECT_EQ(w->contractId(), 0);
    EXPECT_FALSE(w->Text1[0]->isReadOnly());

    // Both workstations file HT-2: the one that stores first wins, the other
    // is told, and the unique index stands behind the check.
    drive::type(w->Text1[0], s("HT-2"));
    const db::Db second = database()->openSecond(s("second"));
    contracts::ContractRecord other = boundRecord("HT-2");
    other.name = s("另一工作站的合同");
    contracts::SavedContract none;
    EXPECT_TRUE(contracts::fileContract(second, user(), other, {}, none).isDone());
    script.clear();
    drive::click(w->Command8);
    EXPECT_EQ(script.texts(), QStringList{contracts::kNumberTaken});
    EXPECT_EQ(column("SELECT 合同名称 FROM 合同信息 WHERE 合同编号 = 'HT-2'"), QStringList{s("另一工作站的合同")});
    EXPECT_THROW(db().exec(s("INSERT INTO 合同信息 (合同编号) VALUES ('HT-2')")), db::DbError);
}

// The fund, department and post a contract is bound to must exist (and the
// post be the department's), whoever calls the save.
TEST_F(FilingTest, ASaveRefusesBindingsThatDoNotExist) {
    struct Case {
        const char *name;
        std::function<void(contracts::ContractRecord &)> change;
        QString reason;
    };
    const Case cases[] = {
        {"a fund that does not exist", [](contracts::ContractRecord &c) { c.fundCode = s("ZX404"); },
         s("对应经费“专项经费 ZX404”不存在，请重新选择")},
        {"a fund kind that does not exist", [](contracts::ContractRecord &c) { c.fundKind = s("别的经费"); },
         s("对应经费“别的经费 ZX1”不存在，请重新选择")},
        {"a post of another department", [](contracts::ContractRecord &c) { c.departmentCode = s("D11"); },
         funds::postNotOfDepartmentText(s("P1"), s("D11"))},
        {"a post that does not exist", [](contracts::ContractRecord &c) { c.postCode = s("P404"); },
         funds::postNotOfDepartmentText(s("P404"), s("D1"))},
        {"a department that does not exist", [](contracts::ContractRecord &c) { c.departmentCode = s("D404"); },
         funds::postNotOfDepartmentText(s("P1"), s("D404"))},
    };
    addContract("BD");
    const contracts::ContractRecord stored = *contracts::loadContract(db(), s("BD"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (contracts::ContractRecord r : {boundRecord("BN"), stored}) {  // a new contract, then the stored one
            c.change(r);
            contracts::SavedContract saved;
            const db::WriteResult result = r.image ? contracts::saveContract(db(), user(), *stored.image, r, {}, saved)
                                                   : contracts::fileContract(db(), user(), r, {}, saved);
            EXPECT_EQ(result.reason, c.reason);
        }
        EXPECT_EQ(column("SELECT 合同编号, 对应经费编号, 对应部门, 事务处理岗位 FROM 合同信息"), QStringList{s("BD ZX1 D1 P1")});
    }
}

// What the window never leaves empty a modified client cannot store empty
// through the save either: the number (of a new contract), the name and the
// start date (which every contract's columns require), the counterparty, the
// signing date and both signatories (which the filing requires). A new
// contract and the stored one alike, and nothing is written.
TEST_F(FilingTest, ASaveWithoutWhatTheWindowRequiresIsRefused) {
    struct Case {
        const char *name;
        std::function<void(contracts::ContractRecord &)> change;
        const char *reason;
    };
    const Case cases[] = {
        {"no name", [](contracts::ContractRecord &c) { c.name = s("  "); }, "“合同名称”不能为空"},
        {"no counterparty", [](contracts::ContractRecord &c) { c.counterparty.clear(); }, "请输入对方单位名称"},
        {"no start", [](contracts::ContractRecord &c) { c.start = QDate(); }, "“合同开始日期”不能为空"},
        {"no signing date", [](contracts::ContractRecord &c) { c.signing = QDate(); }, "请输入合同签订日期"},
        {"no own signatory", [](contracts::ContractRecord &c) { c.ownSignatory = s(" "); }, "请输入本方签字人"},
        {"no other signatory", [](contracts::ContractRecord &c) { c.otherSignatory.clear(); }, "请输入对方签字人"},
    };
    addContract("RQ");
    const contracts::ContractRecord stored = *contracts::loadContract(db(), s("RQ"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (contracts::ContractRecord r : {boundRecord("RN"), stored}) {
            c.change(r);
            contracts::SavedContract saved;
            const db::WriteResult result = r.image ? contracts::saveContract(db(), user(), *stored.image, r, {}, saved)
                                                   : contracts::fileContract(db(), user(), r, {}, saved);
            EXPECT_EQ(result.kind, db::WriteResult::Kind::Refused);
            EXPECT_TRUE(result.reason.contains(s(c.reason))) << result.reason.toStdString();
        }
    }
    contracts::SavedContract saved;
    const db::WriteResult unnumbered = contracts::fileContract(db(), user(), boundRecord(""), {}, saved);
    EXPECT_EQ(unnumbered.kind, db::WriteResult::Kind::Refused);
    EXPECT_TRUE(unnumbered.reason.contains(s("“合同编号”不能为空"))) << unnumbered.reason.toStdString();
    EXPECT_EQ(column("SELECT 合同编号, 合同名称, 对方单位, 签约人 FROM 合同信息"), QStringList{s("RQ 名称 对方 甲")});
    EXPECT_TRUE(contracts::fileContract(db(), user(), boundRecord("RN"), {}, saved).isDone());
}

// A plan row carries a date and an amount that is not zero, as the window
// asks for them: added or changed, through the data function alike.
TEST_F(FilingTest, APlanRowWithoutADateOrWithAZeroAmountIsRefused) {
    addContract("PZ");
    addPlanRow("PZ", "100");
    const contracts::ContractRecord asRead = *contracts::loadContract(db(), s("PZ"));
    const contracts::PlanRow stored = contracts::loadPlanRows(db(), s("PZ")).front();
    struct Case {
        QDate date;
        Money amount;
        const char *reason;
    };
    for (const Case &c : {Case{QDate(), Money::fromInt(10), "“日期”不能为空"}, Case{QDate(2025, 7, 1), Money(), "“金额”不能为零"}}) {
        SCOPED_TRACE(c.reason);
        contracts::PlanRow row = stored;
        row.date = c.date;
        row.amount = c.amount;
        for (const db::WriteResult &r : {contracts::insertPlanRow(db(), user(), *asRead.image, row),
                                         contracts::updatePlanRow(db(), user(), *asRead.image, *stored.image, row)}) {
            EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
            EXPECT_TRUE(r.reason.contains(s(c.reason))) << r.reason.toStdString();
        }
    }
    const contracts::PlanRow after = contracts::loadPlanRows(db(), s("PZ")).front();
    EXPECT_EQ(contracts::loadPlanRows(db(), s("PZ")).size(), 1u);
    EXPECT_EQ(after.date, QDate(2025, 6, 1));
    EXPECT_EQ(after.amount, Money::fromInt(100));
}

// Two workstations file one number at the same moment: one wins, the other
// is told, whichever passed the look-up first.
TEST_F(FilingTest, TwoWorkstationsFilingOneNumberAtOnceStoreOneContract) {
    for (int round = 0; round < 5; ++round) {
        const QString number = s("SAME-%1").arg(round);
        std::latch ready(2);
        db::WriteResult results[2];
        const auto file = [&](int i) {
            const QString name = s("filing-%1-%2").arg(round).arg(i);
            {
                const db::Db own = db::Db::open(database()->settings(), name);
                contracts::ContractRecord c = boundRecord("");
                c.number = number;
                c.name = s("工作站%1").arg(i);
                contracts::SavedContract none;
                ready.arrive_and_wait();
                results[i] = contracts::fileContract(own, user(), c, {}, none);
            }
            db::Db::close(name);
        };
        std::thread a(file, 0), b(file, 1);
        a.join();
        b.join();
        EXPECT_NE(results[0].isDone(), results[1].isDone());
        for (const db::WriteResult &r : results) {
            if (!r.isDone()) {
                EXPECT_EQ(r.reason, contracts::kNumberTaken);
            }
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 = ?", {number}), 1);
    }
}

TEST_F(FilingTest, EachWindowWritesOnlyItsOwnContract) {
    addContract("A");
    frm合同建档处理 *fresh = newFiling();
    fillValid(fresh, "B");
    frm合同建档处理 *a = contracts::openContractFiling(s("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, fresh);
    EXPECT_EQ(a->mode(), frm合同建档处理::Mode::Editing);
    EXPECT_EQ(a->Text3->text(), s("ZX1 ZX1专项"));
    EXPECT_EQ(a->Text2->text(), s("处长 [张三]"));
    EXPECT_EQ(contracts::openContractFiling(s("A")), a);  // its own window again
    drive::type(a->Text1[1], s("甲方合同"));
    dlg::DialogScript script;
    drive::click(a->Command8);
    drive::click(fresh->Command8);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT 合同编号, 合同名称 FROM 合同信息 ORDER BY 合同编号"),
              (QStringList{s("A 甲方合同"), s("B 采购合同")}));
    // The stored new filing is B's window now; a number without contract opens nothing.
    EXPECT_EQ(contracts::openContractFiling(s("B")), fresh);
    EXPECT_EQ(contracts::openContractFiling(s("NONE")), nullptr);
    EXPECT_EQ(script.lastText(), s("合同编号为“NONE”的合同不存在"));
}

TEST_F(FilingTest, TheModeDecidesButtonsAndPanels) {
    addContract("E");
    addContract("R", QDate(2025, 2, 1));
    addPlanRow("R", "100");
    frm合同建档处理 *e = contracts::openContractFiling(s("E"));
    EXPECT_EQ(e->mode(), frm合同建档处理::Mode::Editing);
    EXPECT_TRUE(e->Command8->isVisible());
    EXPECT_TRUE(e->Command2->isEnabled());
    EXPECT_TRUE(e->Command7->isEnabled());
    // An effective date typed in changes no mode: the milestone grid stays editable.
    drive::type(e->Text1[9], s("2025-03-01"));
    drive::click(e->Command7);
    e->MSFlexGrid2->setRow(1);
    e->MSFlexGrid2->setCol(2);
    e->MSFlexGrid2_Click();
    EXPECT_TRUE(e->Text8->isVisible());

    frm合同建档处理 *r = contracts::openContractFiling(s("R"));
    EXPECT_EQ(r->mode(), frm合同建档处理::Mode::ReadOnly);
    for (QPushButton *b : {r->Command8, r->Command10, r->Command11, r->Command15, r->Command16, r->Command3})
        EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
    EXPECT_TRUE(r->Command2->isEnabled());   // it has a plan row
    EXPECT_FALSE(r->Command7->isEnabled());  // no milestones
    drive::click(r->Command2);
    chooseSubject(r, s("501"));
    EXPECT_EQ(r->MSFlexGrid1->Rows(), 2);  // the row, no entry row
    r->MSFlexGrid1->setRow(1);
    r->MSFlexGrid1->setCol(2);
    r->MSFlexGrid1_Click();
    EXPECT_FALSE(r->Text6->isVisible());
    dlg::DialogScript script;
    drive::click(r->Command9);
    EXPECT_TRUE(script.texts().isEmpty());
    EXPECT_FALSE(isFormLoaded<frm合同建档处理>() && r->isVisible());
}

TEST_F(FilingTest, APlanRowFixesTheContractsDirection) {
    addContract("C", QVariant(), "100", "收款合同");
    addPlanRow("C", "100", "501", 1);
    frm合同建档处理 *w = contracts::openContractFiling(s("C"));
    EXPECT_EQ(w->Check1->Value(), int(vbUnchecked));
    EXPECT_FALSE(w->Check1->isEnabled());
    w->Check1->setValue(vbChecked);  // even if it were ticked, the save keeps the stored direction
    drive::click(w->Command8);
    EXPECT_EQ(column("SELECT 合同类型 FROM 合同信息"), QStringList{s("收款合同")});
}

// Another workstation renames the contract and lets it take effect while
// this window is open on it: whatever the window then writes meets "changed
// meanwhile", writes nothing, and the window shows what is stored, read-only.
TEST_F(FilingTest, AStaleWindowWritesNothingAndShowsWhatIsStored) {
    struct Case {
        const char *name;
        std::function<void(frm合同建档处理 *)> write;
    };
    const auto onPlanPanel = [](frm合同建档处理 *w) {
        drive::click(w->Command2);
        chooseSubject(w, s("501"));
    };
    const Case cases[] = {
        {"确定",
         [](frm合同建档处理 *w) {
             drive::type(w->Text1[1], s("本窗口改名"));
             drive::click(w->Command8);
         }},
        {"new plan row",
         [&](frm合同建档处理 *w) {
             onPlanPanel(w);
             storePlanRow(w, QDate(2025, 7, 1), s("10"));
         }},
        {"plan row changed",
         [&](frm合同建档处理 *w) {
             onPlanPanel(w);
             editPlanAmount(w, 1, s("30"));
         }},
        {"plan row deleted",
         [&](frm合同建档处理 *w) {
             onPlanPanel(w);
             w->MSFlexGrid1->setRow(1);
             w->MSFlexGrid1->setCol(1);
             w->MSFlexGrid1_Click();
             drive::click(w->Command11);
         }},
        {"new milestone", [](frm合同建档处理 *w) { storeMilestone(w, QDate(2025, 8, 1), s("验收")); }},
    };
    const db::Db second = database()->openSecond(s("second"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addContract("ST");
        addPlanRow("ST", "40");
        frm合同建档处理 *w = contracts::openContractFiling(s("ST"));
        ASSERT_EQ(w->mode(), frm合同建档处理::Mode::Editing);
        second.exec(s("UPDATE 合同信息 SET 合同名称 = '他处改名', 合同生效日期 = ? WHERE 合同编号 = 'ST'"),
                    {QDate(2025, 6, 1)});
        dlg::DialogScript script;
        script.answer(dlg::vbYes);  // the delete's question
        c.write(w);
        // The save meets the change; the writes under the contract meet its
        // effect first, which no reload would undo. Either way the window
        // shows what is stored now.
        EXPECT_EQ(script.lastText(), c.name == std::string("确定") ? s("合同“ST”已被其他用户修改或删除，数据将重新读取。")
                                                                  : contracts::kContractInEffect);
        EXPECT_EQ(column("SELECT 合同名称 FROM 合同信息"), QStringList{s("他处改名")});
        EXPECT_EQ(planAmounts(), QStringList{s("40")});
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表"), 0);
        EXPECT_EQ(w->Text1[1]->text(), s("他处改名"));
        EXPECT_EQ(w->mode(), frm合同建档处理::Mode::ReadOnly);
        EXPECT_FALSE(w->Command8->isVisible());
        EXPECT_FALSE(w->Command10->isVisible());
        EXPECT_TRUE(w->Command2->isEnabled());   // its plan row to see
        EXPECT_FALSE(w->Command7->isEnabled());  // no milestone
        drive::unloadAll();
        clearTables({s("合同信息"), s("合同收付款计划表"), s("合同履行计划表")});
    }
}

// After a refusal the fund and the handling post shown are those stored,
// though the window read its fund list and department tree before they
// existed: the next 确定 keeps them, never the ones shown before.
TEST_F(FilingTest, ARefusalShowsTheStoredFundAndPostMadeSinceTheListsWereRead) {
    addContract("ST");
    dlg::DialogScript script;
    frm合同建档处理 *w = contracts::openContractFiling(s("ST"));
    ASSERT_EQ(w->Text3->text(), s("ZX1 ZX1专项"));
    db().exec(s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 执行日期) VALUES ('ZX5', '新专项', ?)"), {QDate(2024, 1, 1)});
    test::OrgBuilder org(db());
    org.department(s("D5"), s("新处"));
    org.post(s("P5"), s("新岗"), s("D5"));
    database()->openSecond(s("filing-second"))
        .exec(s("UPDATE 合同信息 SET 合同名称 = '他处改名', 对应经费编号 = 'ZX5', 对应部门 = 'D5', 事务处理岗位 = 'P5'"
                " WHERE 合同编号 = 'ST'"));
    drive::type(w->Text1[1], s("本窗口改名"));
    drive::click(w->Command8);
    ASSERT_EQ(script.lastText(), s("合同“ST”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(w->Text3->text(), s("ZX5 新专项"));
    EXPECT_TRUE(w->Text2->text().startsWith(s("新岗"))) << w->Text2->text().toStdString();
    script.clear();
    drive::click(w->Command8);
    EXPECT_EQ(column("SELECT 合同名称 || '|' || 对应经费编号 || '|' || 对应部门 || '|' || 事务处理岗位 FROM 合同信息"),
              QStringList{s("他处改名|ZX5|D5|P5")});
}

// The window keeps the contract as its own save left it: another
// workstation's change landing just after that COMMIT is not taken for the
// window's own, so the next 确定 with nothing typed is refused and the
// other's change stays.
TEST_F(FilingTest, AChangeLandingJustAfterTheWindowsOwnSaveIsNotWrittenOver) {
    addContract("SR");
    dlg::DialogScript script;
    frm合同建档处理 *w = contracts::openContractFiling(s("SR"));
    const db::Db other = database()->openSecond(s("filing-after-commit"));
    drive::type(w->Text1[1], s("本窗口改名"));
    {
        test::AfterNextCommit after(
            [&] { other.exec(s("UPDATE 合同信息 SET 对方单位 = '他处单位' WHERE 合同编号 = 'SR'")); });
        drive::click(w->Command8);
        ASSERT_EQ(after.ran(), 1);
    }
    ASSERT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    drive::click(w->Command8);
    EXPECT_EQ(script.lastText(), s("合同“SR”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(column("SELECT 合同名称 || '|' || 对方单位 FROM 合同信息"), QStringList{s("本窗口改名|他处单位")});
    EXPECT_EQ(w->Text1[2]->text(), s("他处单位"));
}

// The writes under a contract, called as another workstation or a modified
// client would: each holds the contract as the caller read it.
TEST_F(FilingTest, PlanAndMilestoneWritesCheckTheContractAsRead) {
    addContract("DW");
    addPlanRow("DW", "100");
    addContract("OTHER");
    addPlanRow("OTHER", "100");
    const contracts::ContractRecord asRead = *contracts::loadContract(db(), s("DW"));
    contracts::PlanRow plan;
    plan.date = QDate(2025, 7, 1);
    plan.amount = *Money::parse(s("10"));
    plan.subjectCode = s("502");
    plan.subjectName = s("随便写的名称");
    using Kind = db::WriteResult::Kind;
    struct Case {
        const char *name;
        const char *change;  // run before the write (empty: none)
        std::function<db::WriteResult()> write;
        Kind kind;
        QString reason;
    };
    const auto insert = [&](bool receipt, const char *subject) {
        return [&, receipt, subject] {
            contracts::PlanRow p = plan;
            p.receipt = receipt;
            p.subjectCode = s(subject);
            return contracts::insertPlanRow(db(), user(), *asRead.image, p);
        };
    };
    const auto update = [&](const contracts::PlanRow &stored) {
        return [&, stored] { return contracts::updatePlanRow(db(), user(), *asRead.image, *stored.image, plan); };
    };
    const auto milestone = [&] {
        return contracts::insertMilestone(db(), user(), *asRead.image, {0, QDate(2025, 8, 1), s("交付"), s(""), {}});
    };
    const contracts::PlanRow own = contracts::loadPlanRows(db(), s("DW")).front();
    const contracts::PlanRow others = contracts::loadPlanRows(db(), s("OTHER")).front();
    const Case cases[] = {
        {"renamed meanwhile", "UPDATE 合同信息 SET 合同名称 = '另名' WHERE 合同编号 = 'DW'", insert(false, "502"),
         Kind::ChangedMeanwhile, {}},
        {"fund changed meanwhile", "UPDATE 合同信息 SET 对应经费编号 = 'ZX2' WHERE 合同编号 = 'DW'", update(own),
         Kind::ChangedMeanwhile, {}},
        {"row changed meanwhile", "UPDATE 合同收付款计划表 SET 条件 = '另一条件' WHERE 合同编号 = 'DW'", update(own),
         Kind::ChangedMeanwhile, {}},
        {"in effect meanwhile", "UPDATE 合同信息 SET 合同生效日期 = 合同签订日期 WHERE 合同编号 = 'DW'", milestone,
         Kind::Refused, contracts::kContractInEffect},
        {"deleted meanwhile", "DELETE FROM 合同信息 WHERE 合同编号 = 'DW'", insert(false, "502"), Kind::Gone, {}},
        {"direction not saved", "", insert(true, "502"), Kind::Refused, contracts::kDirectionNotSaved},
        {"subject the fund lacks", "", insert(false, "503"), Kind::Refused, contracts::subjectNotInFundText(s("503"), s("ZX1"))},
        {"another contract's row", "", update(others), Kind::Refused, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::Transaction tx(db());  // the change is rolled back after the case
        if (*c.change)
            db().exec(s(c.change));
        const db::WriteResult r = c.write();
        EXPECT_EQ(r.kind, c.kind) << r.reason.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(r.reason, c.reason);
        }
        EXPECT_EQ(planAmounts(), (QStringList{s("100"), s("100")}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表"), 0);
    }
    // As read: stored in the stored direction, under the plan's name of the subject.
    ASSERT_TRUE(insert(false, "502")().isDone());
    EXPECT_EQ(column("SELECT 收款, 科目编号, 科目名称 FROM 合同收付款计划表 WHERE 合同编号 = 'DW' AND ID <> ?", {own.id}),
              QStringList{s("0 502 差旅费")});
    // A contract in effect as read keeps its plans too.
    db().exec(s("UPDATE 合同信息 SET 合同生效日期 = 合同签订日期 WHERE 合同编号 = 'DW'"));
    const db::WriteResult inEffect = contracts::insertMilestone(db(), user(), *contracts::loadContract(db(), s("DW"))->image,
                                                                {0, QDate(2025, 8, 1), s("交付"), s(""), {}});
    EXPECT_EQ(inEffect.reason, contracts::kContractInEffect);
}

// A row's amount never goes below what its valid records paid: the payment
// plan would show a negative balance.
TEST_F(FilingTest, APlanRowIsNotCutBelowWhatItsRecordsPaid) {
    addContract("PB");
    const qint64 row = addPlanRow("PB", "100");
    db().exec(s("INSERT INTO 合同收付款记录 (计划ID, 金额, 作废) VALUES (?, 60, 0), (?, 30, 1)"), {row, row});
    frm合同建档处理 *w = contracts::openContractFiling(s("PB"));
    drive::click(w->Command2);
    chooseSubject(w, s("501"));
    dlg::DialogScript script;
    editPlanAmount(w, 1, s("10"));
    EXPECT_EQ(script.texts(), QStringList{contracts::belowPaidText(*Money::parse(s("60")))});
    EXPECT_EQ(planAmounts(), QStringList{s("100")});
    EXPECT_EQ(w->Text6->text(), s("10"));  // what was typed stays to correct
    script.clear();
    editPlanAmount(w, 1, s("60"));
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(planAmounts(), QStringList{s("60")});
}

// The panel's direction follows the box; a row is stored in the direction
// the contract has, so a change of the box must be saved first.
TEST_F(FilingTest, AnUnsavedChangeOfDirectionTakesNoPlanRow) {
    frm合同建档处理 *w = newFiling();
    fillValid(w, "DR");
    drive::click(w->Command8);
    ASSERT_TRUE(w->Check1->isEnabled());
    drive::click(w->Check1);  // 收款, not saved
    drive::click(w->Command2);
    EXPECT_EQ(w->Label1[19]->text(), s("合同收款计划"));
    chooseSubject(w, s("501"));
    dlg::DialogScript script;
    storePlanRow(w, QDate(2025, 5, 1), s("10"));
    EXPECT_EQ(script.texts(), QStringList{contracts::kDirectionNotSaved});
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收付款计划表"), 0);
    EXPECT_EQ(w->Check1->Value(), int(vbUnchecked));
    drive::click(w->Command12);
    drive::click(w->Command8);
    drive::click(w->Command2);
    chooseSubject(w, s("501"));
    script.clear();
    storePlanRow(w, QDate(2025, 5, 1), s("10"));
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT 收款 FROM 合同收付款计划表"), QStringList{s("1")});
    EXPECT_EQ(column("SELECT 合同类型 FROM 合同信息"), QStringList{s("收款合同")});
    EXPECT_FALSE(w->Check1->isEnabled());
}

TEST_F(FilingTest, TheClosingCheckComparesWhatIsStored) {
    struct Case {
        const char *amount;
        std::vector<int> answers;  // message box answers in turn
        QStringList asked;
        bool closes;
    };
    const QString differ = s("合同金额与收付款计划合计金额不相等，请核对！");
    const QString noPlan = s("确认本合同不建立履行计划");
    const Case cases[] = {
        {"100", {}, {differ}, false},
        {"0", {dlg::vbYes, dlg::vbYes}, {differ + s("\n是否继续关闭？"), noPlan}, true},
        {"0", {dlg::vbNo}, {differ + s("\n是否继续关闭？")}, false},
        {"80", {dlg::vbNo}, {noPlan}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        frm合同建档处理 *w = newFiling();
        fillValid(w, "J");
        drive::type(w->Text1[6], s(c.amount));
        drive::click(w->Command8);
        addPlanRow("J", "50");
        addPlanRow("J", "30");
        dlg::DialogScript script;
        for (int a : c.answers)
            script.answer(a);
        drive::click(w->Command9);
        EXPECT_EQ(script.texts(), c.asked);
        EXPECT_EQ(!isFormLoaded<frm合同建档处理>(), c.closes);
        drive::unloadAll();
        clearTables({s("合同信息"), s("合同收付款计划表")});
    }
    // With a milestone stored the check asks nothing more.
    frm合同建档处理 *w = newFiling();
    fillValid(w, "K");
    drive::type(w->Text1[6], s("0"));
    drive::click(w->Command8);
    addMilestone("K", "验收");
    dlg::DialogScript script;
    drive::click(w->Command9);
    EXPECT_TRUE(script.texts().isEmpty());
    EXPECT_FALSE(isFormLoaded<frm合同建档处理>());
}

// ------------------------------------------------------------------ plan panel

TEST_F(FilingTest, ThePlanPanelOffersTheSubjectsOfTheBoundFund) {
    struct Case {
        int kind;
        const char *fund;
        QStringList subjects;
    };
    const Case cases[] = {
        {0, "01", {s("A1 教材费")}},  // the annual plan, never the department plan
        {1, "ZX1", {s("501 办公费"), s("502 差旅费")}},
        {2, "KT1", {s("503 设备费")}},
        {3, "DG1", {s("501 办公费")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fund);
        frm合同建档处理 *w = newFiling();
        fillValid(w, "P");
        bindFund(w, c.kind, c.fund);
        drive::click(w->Command8);
        drive::click(w->Command2);
        EXPECT_EQ(comboItems(w->Combo1), c.subjects);
        EXPECT_EQ(w->MSFlexGrid3->Rows(), int(c.subjects.size()) + 1);
        drive::unloadAll();
        clearTables({s("合同信息")});
    }
}

TEST_F(FilingTest, PlanRowsAreStoredUpdatedAndDeletedWithExactTotals) {
    frm合同建档处理 *w = newFiling();
    fillValid(w, "PL");
    drive::click(w->Command8);
    drive::click(w->Command2);
    EXPECT_EQ(w->Label1[19]->text(), s("合同付款计划"));
    EXPECT_EQ(w->Caption(), s("合同付款计划"));  // the window is captioned after its panel
    chooseSubject(w, s("501"));
    dlg::DialogScript script;
    storePlanRow(w, QDate(2025, 5, 1), s("0.1"), s("首付"));
    storePlanRow(w, QDate(2025, 6, 1), s("0.2"));
    EXPECT_EQ(w->Text5->text(), s("0.30"));
    storePlanRow(w, QDate(2025, 7, 1), s("-0.05"));  // negative amounts are allowed
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(w->Text5->text(), s("0.25"));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 5);
    EXPECT_EQ(column("SELECT 收款, 条件, 科目编号, 科目名称, CzyDH, 作废 FROM 合同收付款计划表 ORDER BY ID"),
              (QStringList{s("0 首付 501 办公费 E1 0"), s("0  501 办公费 E1 0"), s("0  501 办公费 E1 0")}));
    EXPECT_EQ(planAmounts(), (QStringList{s("0.1"), s("0.2"), s("-0.05")}));
    EXPECT_FALSE(w->Check1->isEnabled());

    // Refusals: no date, a zero amount.
    storePlanRow(w, QDate(2025, 8, 1), s("0"));
    EXPECT_EQ(script.lastText(), s("请输入金额"));
    w->MSFlexGrid1->setRow(w->MSFlexGrid1->Rows() - 1);
    w->MSFlexGrid1->setRowData(w->MSFlexGrid1->Rows() - 1, 0);
    drive::click(w->Command10);
    EXPECT_EQ(script.lastText(), s("日期非法"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收付款计划表"), 3);

    // Update the second row: only its date, amount and condition change.
    w->MSFlexGrid1->setRow(2);
    w->MSFlexGrid1->setCol(2);
    w->MSFlexGrid1_Click();
    drive::type(w->Text6, s("0.3"));
    drive::click(w->Command10);
    EXPECT_EQ(w->Text5->text(), s("0.35"));
    EXPECT_EQ(planAmounts(), (QStringList{s("0.1"), s("0.3"), s("-0.05")}));
    EXPECT_EQ(column("SELECT 科目编号, CzyDH FROM 合同收付款计划表 ORDER BY ID"),
              (QStringList{s("501 E1"), s("501 E1"), s("501 E1")}));

    // Delete the first: asked, removed, renumbered.
    w->MSFlexGrid1->setRow(1);
    w->MSFlexGrid1->setCol(1);
    w->MSFlexGrid1_Click();
    script.clear();
    script.answer(dlg::vbYes);
    drive::click(w->Command11);
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.texts()[0].startsWith(s("确认要删除 ")));
    EXPECT_TRUE(script.texts()[0].endsWith(s(" 金额为 0.1 的付款计划")));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 0), s("1"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, 0), s("2"));
    EXPECT_EQ(w->Text5->text(), s("0.25"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收付款计划表"), 2);
    drive::click(w->Command12);
    EXPECT_EQ(w->Caption(), s("合同建档处理"));
}

// The subtotal follows every commit of an amount cell, by 保存 as by
// Enter or by leaving the cell, while the total counts what is stored. A
// plain Enter in the condition, entered with its text selected, adds a line
// after the text instead of putting the line in its place.
TEST_F(FilingTest, TheTotalsFollowEveryCommitAndEnterInTheConditionKeepsItsText) {
    frm合同建档处理 *w = newFiling();
    fillValid(w, "PT");
    drive::click(w->Command8);
    drive::click(w->Command2);
    chooseSubject(w, s("501"));
    dlg::DialogScript script;
    storePlanRow(w, QDate(2025, 5, 1), s("6600"), s("ws1 A"));
    EXPECT_EQ(w->Text4->text(), s("6600.00"));
    editPlanAmount(w, 1, s("6700"));  // 保存 clicked, no Enter
    EXPECT_EQ(w->Text4->text(), s("6700.00"));
    EXPECT_EQ(w->Text5->text(), s("6700.00"));

    // Typed, then another cell clicked: the grid and the subtotal show it,
    // the total still what is stored.
    FlexGrid *g = w->MSFlexGrid1;
    g->setRow(1);
    g->setCol(2);
    w->MSFlexGrid1_Click();
    drive::type(w->Text6, s("6800"));
    g->setCol(3);
    w->MSFlexGrid1_Click();
    EXPECT_EQ(w->Text4->text(), s("6800.00"));
    EXPECT_EQ(w->Text5->text(), s("6700.00"));

    ASSERT_TRUE(w->Text7->isVisible());
    ASSERT_EQ(w->Text7->textCursor().selectedText(), s("ws1 A"));
    QTest::keyClick(w->Text7, Qt::Key_Return);
    QTest::keyClicks(w->Text7, s("B"));
    QTest::keyClick(w->Text7, Qt::Key_Return, Qt::ControlModifier);  // stores the row
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT 条件 FROM 合同收付款计划表"), QStringList{s("ws1 A\nB")});
    EXPECT_EQ(planAmounts(), QStringList{s("6800")});
    EXPECT_EQ(w->Text4->text(), s("6800.00"));
    EXPECT_EQ(w->Text5->text(), s("6800.00"));
}

// Two workstations edit one plan row of a contract: the window that read
// it before the other's save is told, writes nothing and shows what is
// stored now.
TEST_F(FilingTest, TwoWorkstationsEditingOnePlanRowTheStaleOneIsToldAndWritesNothing) {
    addContract("PW");
    addPlanRow("PW", "100");
    frm合同建档处理 *w = contracts::openContractFiling(s("PW"));
    drive::click(w->Command2);
    chooseSubject(w, s("501"));
    const auto other = test::runTogether(s("filing-plan-row-stores"), database()->settings(), {{s("PW")}});
    ASSERT_EQ(other.front().exitCode, 0) << other.front().output.toStdString();
    dlg::DialogScript script;
    editPlanAmount(w, 1, s("60"));
    EXPECT_EQ(script.lastText(), s("合同“PW”的收付款计划已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(planAmounts(), QStringList{s("80")});
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 2), s("80"));
    // Read again, it stores the user's amount over what is stored now.
    chooseSubject(w, s("501"));
    editPlanAmount(w, 1, s("60"));
    EXPECT_EQ(planAmounts(), QStringList{s("60")});
}

TEST_F(FilingTest, APaidPlanRowCannotBeDeleted) {
    addContract("PD");
    const qint64 row = addPlanRow("PD", "100");
    db().exec(s("INSERT INTO 合同收付款记录 (计划ID, 金额) VALUES (?, 100)"), {row});
    frm合同建档处理 *w = contracts::openContractFiling(s("PD"));
    drive::click(w->Command2);
    chooseSubject(w, s("501"));
    w->MSFlexGrid1->setRow(1);
    w->MSFlexGrid1->setCol(1);
    w->MSFlexGrid1_Click();
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    drive::click(w->Command11);
    EXPECT_EQ(script.lastText(), contracts::kPlanRowPaid);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收付款计划表"), 1);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 3);
}

TEST_F(FilingTest, AFundChangeKeepsTheStoredRowsInSight) {
    addContract("FC");
    addPlanRow("FC", "70", "502");
    frm合同建档处理 *w = contracts::openContractFiling(s("FC"));
    bindFund(w, 3, "DG1");  // DG1's plan has 501 only
    drive::click(w->Command2);
    EXPECT_EQ(comboItems(w->Combo1), (QStringList{s("501 办公费"), s("502 科目 （不在本经费计划中）")}));
    EXPECT_EQ(w->Text5->text(), s("70.00"));
    chooseSubject(w, s("502"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 2), s("70"));
    // Its rows are there to see and delete: no entry row, no cell editor.
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 2);
    w->MSFlexGrid1->setRow(1);
    w->MSFlexGrid1->setCol(2);
    w->MSFlexGrid1_Click();
    EXPECT_FALSE(w->Text6->isVisible());
    w->MSFlexGrid1->setRow(1);
    w->MSFlexGrid1->setCol(1);
    w->MSFlexGrid1_Click();
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    drive::click(w->Command11);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收付款计划表"), 0);
}

TEST_F(FilingTest, ARefusedPlanInsertLeavesNoEntry) {
    frm合同建档处理 *w = newFiling();
    fillValid(w, "IF");
    drive::click(w->Command8);
    drive::click(w->Command2);
    chooseSubject(w, s("501"));
    {
        test::FailingWrite failing(s("合同收付款计划表"), s("INSERT"), s("1 = 1"));
        dlg::DialogScript script;
        storePlanRow(w, QDate(2025, 5, 1), s("10"));
        EXPECT_EQ(script.texts().size(), 1);
    }
    EXPECT_EQ(w->planItems().size(), 0u);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 2);
    EXPECT_TRUE(w->MSFlexGrid1->TextMatrix(1, 4).isEmpty());
    EXPECT_EQ(w->Text5->text(), s("0.00"));
    dlg::DialogScript script;
    drive::click(w->Command10);  // the row as typed can be stored now
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收付款计划表"), 1);
}

// ------------------------------------------------------------------ milestones

TEST_F(FilingTest, MilestonesAreStoredAsTypedAndDeletedByRow) {
    addContract("M");
    for (const char *stage : {"一", "二", "三", "四"})
        addMilestone("M", stage);
    frm合同建档处理 *w = contracts::openContractFiling(s("M"));
    drive::click(w->Command7);
    FlexGrid *g = w->MSFlexGrid2;
    ASSERT_EQ(g->Rows(), 6);
    g->setRow(2);
    g->setCol(1);
    w->MSFlexGrid2_Click();
    EXPECT_TRUE(w->Command16->isEnabled());
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    drive::click(w->Command16);
    EXPECT_TRUE(script.lastText().endsWith(s(" 这个计划内容?")));
    EXPECT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->TextMatrix(2, 2), s("三"));
    EXPECT_EQ(g->TextMatrix(2, 0), s("2"));
    EXPECT_EQ(g->TextMatrix(3, 0), s("3"));
    EXPECT_EQ(column("SELECT 阶段 FROM 合同履行计划表 ORDER BY ID"), (QStringList{s("一"), s("三"), s("四")}));

    // A new milestone with quotes, then an edit of a stored one.
    g->setRow(g->Rows() - 1);
    g->setCol(1);
    w->MSFlexGrid2_Click();
    w->MonthView2_DateClick(QDate(2025, 9, 1));
    drive::type(w->Text8, s("it's \"final\""));
    QTest::keyClick(w->Text8, Qt::Key_Return);
    drive::type(w->Text8, s("验收'通过'"));
    QTest::keyClick(w->Text8, Qt::Key_Return);
    EXPECT_EQ(column("SELECT 阶段, 要求 FROM 合同履行计划表 WHERE 时间节点 = ?", {QDate(2025, 9, 1)}),
              QStringList{s("it's \"final\" 验收'通过'")});
    g->setRow(1);
    g->setCol(2);
    w->MSFlexGrid2_Click();
    drive::type(w->Text8, s("一改"));
    drive::click(w->Command15);
    EXPECT_EQ(column("SELECT 阶段, 完成情况, 检查人 FROM 合同履行计划表 ORDER BY ID"),
              (QStringList{s("一改 已完成 检"), s("三 已完成 检"), s("四 已完成 检"), s("it's \"final\"  ")}));
    // A new row without a date stores nothing.
    g->setRow(g->Rows() - 1);
    drive::click(w->Command15);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表"), 4);
}

// Another workstation records the completion check of a milestone while
// this window shows it: deleting or rewriting it from here would drop the
// check unseen, so either is changed meanwhile and writes nothing.
TEST_F(FilingTest, AMilestoneCheckedMeanwhileIsNeitherDeletedNorRewritten) {
    struct Case {
        const char *name;
        std::function<void(frm合同建档处理 *)> write;
    };
    const Case cases[] = {
        {"deleted",
         [](frm合同建档处理 *w) {
             dlg::DialogScript script;
             script.answer(dlg::vbYes);
             drive::click(w->Command16);
             EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
         }},
        {"rewritten",
         [](frm合同建档处理 *w) {
             dlg::DialogScript script;
             w->MSFlexGrid2->setCol(2);
             w->MSFlexGrid2_Click();
             drive::type(w->Text8, s("本窗口改写"));
             drive::click(w->Command15);
             EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
         }},
    };
    const db::Db second = database()->openSecond(s("second"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addContract("MC");
        db().exec(s("INSERT INTO 合同履行计划表 (合同编号, 时间节点, 阶段, 要求) VALUES ('MC', ?, '交付', '按期')"),
                  {QDate(2025, 3, 1)});
        frm合同建档处理 *w = contracts::openContractFiling(s("MC"));
        drive::click(w->Command7);
        w->MSFlexGrid2->setRow(1);
        w->MSFlexGrid2->setCol(1);
        w->MSFlexGrid2_Click();
        second.exec(s("UPDATE 合同履行计划表 SET 完成情况 = '已交付', 检查人 = '李四', 检查日期 = ? WHERE 合同编号 = 'MC'"),
                    {QDate(2025, 3, 2)});
        c.write(w);
        EXPECT_EQ(column("SELECT 阶段, 完成情况, 检查人 FROM 合同履行计划表"), QStringList{s("交付 已交付 李四")});
        EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 2), s("交付"));
        drive::unloadAll();
        clearTables({s("合同信息"), s("合同履行计划表")});
    }
}

// Another workstation changes a row this window shows; the window then saves
// another row. After that save it still holds the image of what it shows, not
// of what was stored meanwhile: its save of the changed row meets "changed
// meanwhile", keeps the other's value and shows it.
TEST_F(FilingTest, ASaveAfterTheWindowsOwnStillMeetsAnotherWorkstationsChange) {
    const db::Db second = database()->openSecond(s("second"));
    addContract("SS", QVariant(), "300");
    for (const char *amount : {"100", "100", "100"})
        addPlanRow("SS", amount);
    addMilestone("SS", "一");
    addMilestone("SS", "二");
    frm合同建档处理 *w = contracts::openContractFiling(s("SS"));
    drive::click(w->Command2);
    chooseSubject(w, s("501"));
    second.exec(s("UPDATE 合同收付款计划表 SET 金额 = 8888 WHERE ID = (SELECT MAX(ID) FROM 合同收付款计划表)"));
    dlg::DialogScript script;
    editPlanAmount(w, 1, s("150"));
    ASSERT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    editPlanAmount(w, 3, s("5000"));
    EXPECT_EQ(script.lastText(), s("合同“SS”的收付款计划已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(planAmounts(), (QStringList{s("150"), s("100"), s("8888")}));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(3, 2), s("8888"));

    // The same for the milestones.
    drive::click(w->Command7);
    second.exec(s("UPDATE 合同履行计划表 SET 阶段 = '他处' WHERE 阶段 = '二'"));
    script.clear();
    w->MSFlexGrid2->setRow(1);
    w->MSFlexGrid2->setCol(2);
    w->MSFlexGrid2_Click();
    drive::type(w->Text8, s("一改"));
    drive::click(w->Command15);
    ASSERT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    w->MSFlexGrid2->setRow(2);
    w->MSFlexGrid2->setCol(2);
    w->MSFlexGrid2_Click();
    drive::type(w->Text8, s("二改"));
    drive::click(w->Command15);
    EXPECT_EQ(script.lastText(), s("合同“SS”的履行计划已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(column("SELECT 阶段 FROM 合同履行计划表 ORDER BY ID"), (QStringList{s("一改"), s("他处")}));
    EXPECT_EQ(w->MSFlexGrid2->TextMatrix(2, 2), s("他处"));
}

// An in-grid editor types into the cell it was opened on: a move of the
// grid's row (a press released outside the grid, an arrow key) closes it,
// the typing stays on its own row, and nothing reaches the row moved to.
TEST_F(FilingTest, AnInGridEditorNeverTypesIntoTheRowTheGridMovedTo) {
    addContract("GM", QVariant(), "300");
    addPlanRow("GM", "100");
    addPlanRow("GM", "200");
    addMilestone("GM", "一");
    addMilestone("GM", "二");
    frm合同建档处理 *w = contracts::openContractFiling(s("GM"));
    drive::click(w->Command2);
    chooseSubject(w, s("501"));
    FlexGrid *plan = w->MSFlexGrid1;
    const struct {
        const char *what;
        std::function<void(FlexGrid *)> move;
    } moves[] = {
        {"a press released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 2, 2); }},
        {"an arrow key", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Down); }},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.what);
        plan->setRow(1);
        plan->setCol(2);
        w->MSFlexGrid1_Click();
        drive::type(w->Text6, s("150"));
        m.move(plan);
        EXPECT_FALSE(w->Text6->isVisible());
        drive::keys(w->Text6, s("9"));  // a key that still reaches the box
        EXPECT_EQ(plan->TextMatrix(1, 2), s("150"));
        EXPECT_EQ(plan->TextMatrix(2, 2), s("200"));
    }
    EXPECT_EQ(planAmounts(), (QStringList{s("100"), s("200")}));

    drive::click(w->Command7);
    FlexGrid *milestones = w->MSFlexGrid2;
    const QString second = milestones->TextMatrix(2, 2);
    milestones->setRow(1);
    milestones->setCol(2);
    w->MSFlexGrid2_Click();
    drive::type(w->Text8, s("一改"));
    test::pressCellReleaseOutside(milestones, 2, 2);
    EXPECT_FALSE(w->Text8->isVisible());
    drive::keys(w->Text8, s("x"));
    EXPECT_EQ(milestones->TextMatrix(1, 2), s("一改"));
    EXPECT_EQ(milestones->TextMatrix(2, 2), second);
}

// The plan grid, closed while the window reads the contract again (after a
// refused 确定 or a refused milestone save), shows the rows of that reading
// when it opens again: a row another workstation changed meanwhile shows its
// new amount, and a change of its condition keeps that amount.
TEST_F(FilingTest, ThePlanGridReopenedAfterAReadingShowsTheRowsOfThatReading) {
    const struct {
        const char *what;
        const char *otherChanges;
        std::function<void(frm合同建档处理 *)> refusedWrite;
    } cases[] = {
        {"a refused 确定", "UPDATE 合同信息 SET 合同名称 = '他处改名'",
         [](frm合同建档处理 *w) {
             drive::type(w->Text1[1], s("本窗口改名"));
             drive::click(w->Command8);
         }},
        {"a refused milestone save", "UPDATE 合同履行计划表 SET 阶段 = '他处'",
         [](frm合同建档处理 *w) {
             drive::click(w->Command7);
             w->MSFlexGrid2->setRow(1);
             w->MSFlexGrid2->setCol(2);
             w->MSFlexGrid2_Click();
             drive::type(w->Text8, s("本窗口"));
             drive::click(w->Command15);
             // The grid read again shows the milestone as stored, no cell
             // editor with what was typed over it.
             EXPECT_FALSE(w->Text8->isVisible());
             EXPECT_EQ(w->MSFlexGrid2->TextMatrix(1, 2), s("他处"));
             drive::click(w->Command14);
         }},
    };
    const db::Db second = database()->openSecond(s("second"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        addContract("RP", QVariant(), "200");
        addPlanRow("RP", "100");
        addPlanRow("RP", "100");
        addMilestone("RP", "一");
        frm合同建档处理 *w = contracts::openContractFiling(s("RP"));
        drive::click(w->Command2);
        chooseSubject(w, s("501"));
        drive::click(w->Command12);
        second.exec(s("UPDATE 合同收付款计划表 SET 金额 = 8888 WHERE ID = (SELECT MIN(ID) FROM 合同收付款计划表)"));
        second.exec(s(c.otherChanges));
        dlg::DialogScript script;
        c.refusedWrite(w);
        EXPECT_TRUE(script.lastText().endsWith(s("已被其他用户修改或删除，数据将重新读取。")))
            << script.lastText().toStdString();
        drive::click(w->Command2);
        EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 2), s("8888"));
        w->MSFlexGrid1->setRow(1);
        w->MSFlexGrid1->setCol(3);
        w->MSFlexGrid1_Click();
        w->Text7->setPlainText(s("验收后"));
        drive::click(w->Command10);
        EXPECT_EQ(planAmounts(), (QStringList{s("8888"), s("100")}));
        EXPECT_EQ(column("SELECT COALESCE(条件, '') FROM 合同收付款计划表 ORDER BY ID"), (QStringList{s("验收后"), s("")}));
        drive::unloadAll();
        clearTables({s("合同信息"), s("合同收付款计划表"), s("合同履行计划表")});
    }
}

// ------------------------------------------------------------------ documents

TEST_F(FilingTest, DocumentsAreStoredOnceWithTheContract) {
    QTemporaryDir dir;
    const QString p1 = dir.filePath(s("a.jpg")), p2 = dir.filePath(s("b.bmp")), d1 = dir.filePath(s("c.pdf"));
    writeFile(p1, "pic-1");
    writeFile(p2, "pic-2");
    writeFile(d1, "document");
    frm合同建档处理 *w = newFiling();
    fillValid(w, "AT");
    dlg::DialogScript script;
    script.answerText(p1).answerText(p2).answerText(d1).answerText(QString());
    drive::click(w->Command3);
    drive::click(w->Command3);
    drive::click(w->Command4);
    drive::click(w->Command4);  // cancelled
    EXPECT_EQ(w->ListView1->ListItems().Count(), 3);
    EXPECT_EQ(w->ListView1->ListItems().Item(1)->Text(), d1);  // the newest first
    drive::click(w->Command8);
    drive::click(w->Command8);
    const qint64 id = w->contractId();
    EXPECT_EQ(column("SELECT 名称, 类别, 合同编号 FROM 合同信息附件 ORDER BY 名称"),
              (QStringList{s("a.jpg 图片 AT"), s("b.bmp 图片 AT"), s("c.pdf 文档 AT")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同信息附件 WHERE 合同ID = ?", {id}), 3);
    EXPECT_EQ(w->ListView1->ListItems().Item(1)->Text(), s("c.pdf"));

    // A stored one deleted leaves the database too.
    w->ListView1->setSelectedItem(w->ListView1->ListItems().Item(1));
    script.answer(dlg::vbYes);
    drive::click(w->Command5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同信息附件"), 2);
    drive::unloadAll();
    frm合同建档处理 *again = contracts::openContractFiling(s("AT"));
    EXPECT_EQ(again->ListView1->ListItems().Count(), 2);
}

// Another workstation: tells whether it reads the contract of the number
// under the name, and closes the database as its program ends.
const bool kContractNamedTask = test::registerChildTask(
    s("filing-contract-named"), [](const db::Db &conn, const QStringList &args) {
        std::fprintf(stderr, "named: %d\n",
                     conn.scalar(s("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 = ? AND 合同名称 = ?"),
                                 {args.value(0), args.value(1)})
                         .toInt());
        return 0;
    });

bool namedElsewhere(const db::ConnectionSettings &database, const char *number, const char *name) {
    const std::vector<test::ChildOutcome> out =
        test::runTogether(s("filing-contract-named"), database, {{s(number), s(name)}});
    return out.at(0).exitCode == 0 && out.at(0).output.contains(s("named: 1"));
}

// A document added from the folder that holds the database file, whose
// dialog lists that file; then another workstation opens and closes the
// database. The rename saved afterwards is what the other workstation reads,
// and it is there once this program has ended.
TEST_F(FilingTest, ADocumentAddedFromTheDatabasesFolderLosesNoLaterSave) {
    if (test::usingPostgres())
        GTEST_SKIP() << "a PostgreSQL database has no file on the workstation";
    const QString folder = QFileInfo(database()->settings().database).absolutePath();
    writeFile(folder + s("/terms.txt"), "条款");
    frm合同建档处理 *w = newFiling();
    fillValid(w, "DF-1");
    dlg::DialogScript script;
    script.showDialog();
    test::answerFileDialogIn(folder, s("terms.txt"));
    drive::click(w->Command4);
    ASSERT_EQ(w->ListView1->ListItems().Count(), 1);
    drive::click(w->Command8);
    ASSERT_NE(w->contractId(), 0) << script.lastText().toStdString();
    EXPECT_TRUE(namedElsewhere(database()->settings(), "DF-1", "采购合同"));

    drive::type(w->Text1[1], s("改名"));
    drive::click(w->Command8);
    EXPECT_EQ(script.last()->kind.toStdString(), "Open") << script.lastText().toStdString();
    EXPECT_TRUE(namedElsewhere(database()->settings(), "DF-1", "改名"));
    drive::unloadAll();
    db::Db::close();  // the program ends
    EXPECT_TRUE(namedElsewhere(database()->settings(), "DF-1", "改名"));
    db::Db::open(database()->settings());
    QFile::remove(folder + s("/terms.txt"));
}

TEST_F(FilingTest, AFileThatCannotBeReadStoresNothing) {
    QTemporaryDir dir;
    const QString good = dir.filePath(s("a.txt")), gone = dir.filePath(s("gone.txt")), empty = dir.filePath(s("e.txt"));
    writeFile(good, "x");
    writeFile(gone, "y");
    writeFile(empty, "");
    for (const QString &bad : {gone, empty}) {
        SCOPED_TRACE(bad.toStdString());
        frm合同建档处理 *w = newFiling();
        fillValid(w, "MF");
        dlg::DialogScript script;
        script.answerText(good).answerText(bad);
        drive::click(w->Command4);
        drive::click(w->Command4);
        if (bad == gone)
            QFile::remove(gone);
        drive::click(w->Command8);
        ASSERT_EQ(script.last()->kind, s("MsgBox"));
        EXPECT_TRUE(script.lastText().contains(bad));
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同信息"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同信息附件"), 0);
        EXPECT_EQ(w->contractId(), 0);
        drive::unloadAll();
    }
}

// A document beyond the limit (201 MB, sparse: it takes no disk) refuses the
// save before a byte of any document is read; nothing is stored.
TEST_F(FilingTest, ADocumentBeyondTheLimitIsRefusedBeforeAnyFileIsRead) {
    QTemporaryDir dir;
    const QString good = dir.filePath(s("a.txt")), big = dir.filePath(s("大.pdf"));
    writeFile(good, "x");
    writeFile(big, "");
    ASSERT_TRUE(QFile::resize(big, 201 * 1024 * 1024));
    frm合同建档处理 *w = newFiling();
    fillValid(w, "BIG");
    dlg::DialogScript script;
    script.answerText(good).answerText(big);
    drive::click(w->Command4);
    drive::click(w->Command4);
    const qint64 before = test::bytesReadSoFar();
    ASSERT_GE(before, 0);
    drive::click(w->Command8);
    const qint64 read = test::bytesReadSoFar() - before;
    EXPECT_LT(read, 1024 * 1024) << "bytes read while refusing: " << read;
    EXPECT_EQ(script.lastText(), core::fileTooLargeText(big, 201 * 1024 * 1024));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同信息"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同信息附件"), 0);
}

TEST_F(FilingTest, AStoredDocumentOpensFromTheUsersTemporaryFolderUnderItsBareName) {
    const qint64 id = addContract("OP");
    db().exec(s("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, 'OP', '../../x.sh', '文档', ?)"),
              {id, QByteArray("0123456789")});
    const QString target = core::outgoingFilePath(s("x.sh"));
    ASSERT_FALSE(target.isEmpty());
    EXPECT_EQ(QFileInfo(target).fileName(), s("x.sh"));
    EXPECT_FALSE(target.contains(s("..")));
    writeFile(target, QByteArray(100, 'z'));  // an older, longer file of that name
    frm合同建档处理 *w = contracts::openContractFiling(s("OP"));
    ASSERT_EQ(w->ListView1->ListItems().Count(), 1);
    w->ListView1->setSelectedItem(w->ListView1->ListItems().Item(1));
    dlg::DialogScript script;
    w->ListView1_DblClick();
    ASSERT_NE(script.last(), nullptr);
    EXPECT_EQ(script.last()->kind, s("OpenWith"));
    EXPECT_EQ(script.last()->text, target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0123456789"));
    EXPECT_FALSE(QFileInfo(target).isExecutable());
    QFile::remove(target);
}

// A document of a type no program on the desktop opens is told as the
// bank list tells it, a stored one after it was written out, one picked but
// not yet stored where it lies.
TEST_F(FilingTest, ADocumentNoProgramOpensIsToldWhereItLies) {
    const qint64 id = addContract("ON");
    db().exec(s("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, 'ON', 'a.xyz', '文档', 'abc')"), {id});
    const QString written = core::outgoingFilePath(s("a.xyz"));
    QTemporaryDir dir;
    const QString picked = dir.filePath(s("b.xyz"));
    writeFile(picked, "b");
    frm合同建档处理 *w = contracts::openContractFiling(s("ON"));
    dlg::DialogScript script;
    script.answerText(picked);
    drive::click(w->Command4);
    ASSERT_EQ(w->ListView1->ListItems().Count(), 2);
    const struct {
        int item;
        QString told;
    } cases[] = {
        {2, s("文件已输出，但无法打开：") + QDir::toNativeSeparators(written)},
        {1, s("无法打开：") + QDir::toNativeSeparators(picked)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        w->ListView1->setSelectedItem(w->ListView1->ListItems().Item(c.item));
        script.clear();
        script.answer(0);  // no program opens it
        w->ListView1_DblClick();
        ASSERT_EQ(script.asked().size(), 2u);
        EXPECT_EQ(script.asked()[0].kind, s("OpenWith"));
        EXPECT_EQ(script.lastText(), c.told);
    }
    QFile::remove(written);
}

// A file of the document's name that cannot be replaced (a folder stands
// there) is told as the file writer tells it, with the path; the list is read
// again after an open, with what another workstation stored meanwhile.
TEST_F(FilingTest, ADocumentWhoseFileCannotBeWrittenIsToldWhyAndTheListIsReadAgain) {
    const qint64 id = addContract("OQ");
    const auto store = [&](const char *name) {
        db().exec(s("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, 'OQ', ?, '文档', ?)"),
                  {id, s(name), QByteArray("abc")});
    };
    store("busy.txt");
    const QString target = core::outgoingFilePath(s("busy.txt"));
    ASSERT_FALSE(target.isEmpty());
    QFile::remove(target);
    ASSERT_TRUE(QDir().mkpath(target + s("/in-the-way")));  // what stands there cannot be replaced
    frm合同建档处理 *w = contracts::openContractFiling(s("OQ"));
    ASSERT_EQ(w->ListView1->ListItems().Count(), 1);
    store("later.txt");  // by another workstation
    w->ListView1->setSelectedItem(w->ListView1->ListItems().Item(1));
    dlg::DialogScript script;
    w->ListView1_DblClick();
    QDir(target).removeRecursively();
    ASSERT_EQ(script.texts().size(), 1) << script.lastText().toStdString();
    EXPECT_TRUE(script.lastText().startsWith(s("无法写入文件“%1”：").arg(QDir::toNativeSeparators(target))))
        << script.lastText().toStdString();
    EXPECT_EQ(script.last()->buttons, dlg::vbOKOnly);
    EXPECT_EQ(script.last()->title, dlg::kDefaultTitle);
    EXPECT_EQ(w->ListView1->ListItems().Count(), 2);
}

// A document the user opened before cannot be written out again on a full
// disk or one that only reads: the user is told that, with the path, not
// that the file is open; the earlier file stays as it was, nothing is left
// beside it, and no program is asked to open it.
TEST_F(FilingTest, ADocumentThatCannotBeWrittenOutIsToldWhyNotAsAnOpenFile) {
    const qint64 id = addContract("OF");
    db().exec(s("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, 'OF', 'a.txt', '文档', ?)"),
              {id, QByteArray(4096, 'n')});
    const struct {
        const char *what, *why;
        void (test::SmallDisk::*make)();
    } cases[] = {
        {"a full disk", "磁盘空间不足", &test::SmallDisk::fill},
        {"a disk that only reads", "磁盘只能读取", &test::SmallDisk::makeReadOnly},
    };
    const QByteArray tmp = qgetenv("TMPDIR");
    const auto restoreTmp = qScopeGuard([&] {
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::SmallDisk disk;
        TESSALY_NEED_SMALL_DISK(disk);
        qputenv("TMPDIR", QFile::encodeName(disk.path()));
        const QString target = core::outgoingFilePath(s("a.txt"));
        ASSERT_TRUE(target.startsWith(disk.path())) << target.toStdString();
        writeFile(target, "opened before");
        (disk.*c.make)();
        frm合同建档处理 *w = contracts::openContractFiling(s("OF"));
        ASSERT_EQ(w->ListView1->ListItems().Count(), 1);
        w->ListView1->setSelectedItem(w->ListView1->ListItems().Item(1));
        dlg::DialogScript script;
        w->ListView1_DblClick();
        EXPECT_EQ(script.texts(), QStringList{s("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(target), s(c.why))});
        EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{s("a.txt")});
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("opened before"));
        drive::unloadAll();
    }
}

// ------------------------------------------------------------------ pickers

TEST_F(FilingTest, TheFundListsOfferTheFundsInUse) {
    struct Case {
        int kind;
        QStringList funds;
    };
    const Case cases[] = {
        {0, {s("01 教学经费")}},
        {1, {s("ZX1 ZX1专项"), s("ZX2 ZX2专项")}},  // ended this month still listed
        {2, {s("KT1 课题一")}},
        {3, {s("DG1 代管一")}},
    };
    frm合同建档处理 *w = newFiling();
    for (const Case &c : cases) {
        drive::click(w->Option1[c.kind]);
        EXPECT_EQ(drive::items(w->List1), c.funds) << c.kind;
        EXPECT_TRUE(w->Text3->text().isEmpty());
    }
}

TEST_F(FilingTest, TheTreeLeavesOutEndedBranchesAndListsVacantPosts) {
    frm合同建档处理 *w = newFiling();
    EXPECT_NE(w->TreeView1->Nodes().Item(s("$D11")), nullptr);
    EXPECT_EQ(w->TreeView1->Nodes().Item(s("$D9")), nullptr);
    EXPECT_EQ(w->TreeView1->Nodes().Item(s("$D91")), nullptr);
    drive::click(w->Command1);
    drive::clickNode(w->TreeView1, s("$D1"));
    EXPECT_EQ(drive::items(w->List2), (QStringList{s("处长 [张三]"), s("空岗 []")}));
    drive::clickItem(w->List2, s("空岗"));
    EXPECT_EQ(w->Text2->text(), s("空岗 []"));
    EXPECT_FALSE(w->Picture2->isVisible());
    drive::click(w->Command1);
    drive::clickNode(w->TreeView1, s("$D11"));  // no posts: the list empties, the box stays
    EXPECT_TRUE(drive::items(w->List2).isEmpty());
    EXPECT_EQ(w->Text2->text(), s("空岗 []"));
}
