// The budget system window as a user meets it: clicks and typed keys on its
// pages, message boxes answered by a script, a real database.
#include "BudgetSystemKeeper.h"
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "plan/AdjustmentCategoryDialog.h"
#include "plan/BudgetSystemData.h"
#include "plan/BudgetSystemWindow.h"
#include "plan/PlanApprovalPathData.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "support/ChildProcesses.h"
#include "support/GridMoves.h"
#include "support/LogIn.h"
#include "support/AfterCommit.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QTimer>

namespace {

using namespace drive;
using plan::budgetsystem::loadRows;

class BudgetSystemWindow : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        db().exec(s("INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (1, '01', '行政部门')"));
        db().exec(s("INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (2, '02', '教学部门')"));
        for (const auto &[code, name] : {std::pair{"5010201", "办公费"}, std::pair{"5010202", "印刷费"},
                                         std::pair{"5010203", "差旅费"}, std::pair{"501020301", "国内差旅费"}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(code), s(name)});
    }

    void SetUp() override {
        clearTables({s("预算体系索引"), s("预算体系明细表"), s("公式表"), s("预算审核路径设置"), s("预算计划"),
                     s("预算调整审批路径设置"), s("预算调整审批路径"), s("预算调整科目类别")});
        keeper() = test::startBudgetKeeperSession(db());
    }

    void TearDown() override { unloadAll(); }

    // The session's user: the keeper of the budget systems.
    static std::optional<core::ActingUser> &keeper() {
        static std::optional<core::ActingUser> user;
        return user;
    }

    static qint64 insertSystem(const char *number, const char *name, QVariant id = {}, int parallel = 0) {
        const QString sql = id.isValid()
            ? s("INSERT INTO 预算体系索引 (ID, 体系编号, 体系名称, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批, 利润计算公式) "
                "VALUES (?, ?, ?, '01', '预算主表', '年度控制', ?, ?, 'R1E')")
            : s("INSERT INTO 预算体系索引 (体系编号, 体系名称, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批, 利润计算公式) "
                "VALUES (?, ?, '01', '预算主表', '年度控制', ?, ?, 'R1E')");
        QVariantList params{s(number), s(name), QDate(2026, 1, 1), parallel};
        if (id.isValid())
            params.prepend(id);
        if (id.isValid()) {
            db().exec(sql, params);
            return id.toLongLong();
        }
        return db().insertReturningId(sql, params);
    }

    static void insertRow(qint64 sys, int seq, const char *code, const char *name, const char *formula = nullptr,
                          const char *extraction = nullptr) {
        db().exec(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 公式, 对应数据代号) "
                    "VALUES (?, ?, ?, ?, ?, '支出预算', ?, ?)"),
                  {sys, seq, s(code), s(name), formula ? 1 : 0, formula ? QVariant(s(formula)) : QVariant(),
                   extraction ? QVariant(s(extraction)) : QVariant()});
    }

    static Frm预算计划体系设置 *openWindow() {
        auto *f = form<Frm预算计划体系设置>();
        f->Show();
        QApplication::processEvents();
        return f;
    }

    static void chooseRow(Frm预算计划体系设置 *f, int r) { clickCell(f->MSFlexGrid1, r, 1); }
    static void clickRow(Frm预算计划体系设置 *f, int r) { clickCell(f->MSFlexGrid2, r, 1); }

    // The window on the first listed system's rows, row `row` clicked.
    static Frm预算计划体系设置 *openOnRowsPage(int row) {
        auto *f = openWindow();
        chooseRow(f, 1);
        f->TabStrip1->setSelectedIndex(2);
        clickRow(f, row);
        return f;
    }

    static QStringList gridCodes(Frm预算计划体系设置 *f) {
        QStringList out;
        for (int r = 1; r < f->MSFlexGrid2->Rows(); ++r)
            out << f->MSFlexGrid2->TextMatrix(r, 0) + QLatin1Char(' ') + f->MSFlexGrid2->TextMatrix(r, 1);
        return out;
    }

    static QStringList storedRows(qint64 sys) {
        return column("SELECT 序, 明细科目代号, COALESCE(公式, ''), COALESCE(对应数据代号, '') FROM 预算体系明细表 "
                      "WHERE 体系ID = ? ORDER BY 序", {sys});
    }

    // Fills the row editor and confirms.
    static void enterRow(Frm预算计划体系设置 *f, const char *code, const char *name, int extraction = 0) {
        type(f->Text3[0], s(code));
        type(f->Text3[1], s(name));
        f->Combo5->setListIndex(0);
        f->Combo6->setListIndex(0);
        f->Combo3->setListIndex(extraction);
        click(f->Command10);
    }
};

TEST_F(BudgetSystemWindow, EveryPageOpensWithoutASystem) {
    insertSystem("TX01", "行政支出");
    dlg::DialogScript script;
    auto *f = openWindow();
    EXPECT_TRUE(f->Picture1->isVisible());
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(f->CurrentSystemID, 0);
    for (int tab = 2; tab <= 5; ++tab) {
        f->TabStrip1->setSelectedIndex(tab);
        QApplication::processEvents();
        PictureBox *pages[] = {f->Picture1, f->Picture2, f->Picture3, f->Picture4, f->Picture5};
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(pages[p]->isVisible(), p == tab - 1) << tab;
    }
    for (QLineEdit *t : f->Text2)
        EXPECT_TRUE(t->text().isEmpty());
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 1);
    // The buttons that act on a system do nothing while none is chosen.
    f->TabStrip1->setSelectedIndex(1);
    for (QPushButton *b : {f->Command2, f->Command4, f->Command5, f->Command16})
        click(b);
    f->TabStrip1->setSelectedIndex(2);
    click(f->Command12);
    EXPECT_EQ(f->Command12->text(), s("新增"));
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引"), 1);
    // The wizard buttons walk the pages, 4 → 5 and back too.
    f->TabStrip1->setSelectedIndex(4);
    click(f->Command23);
    EXPECT_EQ(f->TabStrip1->SelectedIndex(), 5);
    click(f->Command24);
    EXPECT_EQ(f->TabStrip1->SelectedIndex(), 4);
}

TEST_F(BudgetSystemWindow, ChoosingASystemAboveTheOldIdLimitFillsEveryHeader) {
    insertSystem("TX01", "行政支出");
    const qint64 big = insertSystem("TX40", "大号体系", qint64(40000), 1);
    insertRow(big, 1, "5010201", "办公费");
    insertRow(big, 2, "501020301", "国内差旅费", "R1E*2", "R1E");
    dlg::DialogScript script;
    auto *f = openWindow();
    chooseRow(f, 2);
    EXPECT_EQ(f->CurrentSystemID, 40000);
    for (int i : {0, 7, 13, 14})
        EXPECT_EQ(f->Text2[i]->text(), s("TX40")) << i;
    for (int i : {1, 6, 12, 15})
        EXPECT_EQ(f->Text2[i]->text(), s("大号体系")) << i;
    for (int i : {2, 5, 11, 16})
        EXPECT_EQ(f->Text2[i]->text(), s("行政部门")) << i;
    for (int i : {3, 4, 10, 17})
        EXPECT_EQ(f->Text2[i]->text(), s("预算主表")) << i;
    EXPECT_EQ(f->Text1[0]->text(), s("TX40"));
    EXPECT_EQ(f->Combo12->currentText(), s("年度控制"));
    EXPECT_EQ(f->Check2->Value(), vbChecked);
    EXPECT_EQ(f->Text10->property("Tag").toString(), s("R1E"));
    EXPECT_EQ(gridCodes(f), (QStringList{s("1 5010201"), s("2 501020301")}));
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, 2), s("     国内差旅费"));
    // A row of the large system can be changed through the editor.
    f->TabStrip1->setSelectedIndex(2);
    clickRow(f, 2);
    EXPECT_EQ(f->Text3[1]->text(), s("国内差旅费"));
    EXPECT_EQ(f->Combo3->ListIndex(), 1);
    type(f->Text3[2], s("出差"));
    click(f->Command10);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(db().scalar(s("SELECT 备注 FROM 预算体系明细表 WHERE 体系ID = 40000 AND 序 = 2")).toString(), s("出差"));
}

TEST_F(BudgetSystemWindow, AddsModifiesEndsAndDeletesSystems) {
    insertSystem("TX01", "行政支出");
    dlg::DialogScript script;
    auto *f = openWindow();
    click(f->Command1);
    EXPECT_EQ(f->Command1->text(), s("取消新增"));
    type(f->Text1[0], s("TX02"));
    type(f->Text1[1], s("行政支出"));
    f->Combo1->setListIndex(1);
    click(f->Command3);
    EXPECT_EQ(script.lastText(), s("体系名称已存在，请重新输入！"));
    EXPECT_EQ(script.last()->title, s("系统提示"));
    type(f->Text1[1], s("教学支出"));
    type(f->Text1[4], s("JX"));
    click(f->Command3);
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(2, 4), s("教学部门"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(2, 7), QDate::currentDate().toString(s("yyyy-MM-dd")));
    EXPECT_EQ(f->CurrentSystemID, 0);
    EXPECT_EQ(f->Command1->text(), s("新增"));

    chooseRow(f, 2);
    type(f->Text1[2], QString());
    click(f->Command2);
    EXPECT_EQ(script.lastText(), s("请输入日期格式！"));
    type(f->Text1[2], s("2026/03/01"));
    type(f->Text1[3], s("改过"));
    click(f->Command2);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(2, 9), s("改过"));
    type(f->Text1[10], s("2026-13-40"));
    click(f->Command4);
    EXPECT_EQ(script.lastText(), s("请输入合法终止日期"));
    type(f->Text1[10], s("20261231"));
    click(f->Command4);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(2, 8), s("2026-12-31"));
    // A reload lists the systems in force: the ended one leaves and the choice ends with it.
    click(f->Check1);
    click(f->Check1);
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(f->CurrentSystemID, 0);
    EXPECT_TRUE(f->Text2[0]->text().isEmpty());

    chooseRow(f, 1);
    db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 预算体系编号) VALUES ('P1', 2026, 'TX01')"));
    click(f->Command5);
    EXPECT_EQ(script.texts().at(script.texts().size() - 2), s("确认要删除体系TX01？"));
    EXPECT_EQ(script.lastText(), s("已有部门预算计划使用体系“TX01”，不能删除！"));
    db().exec(s("DELETE FROM 预算计划"));
    click(f->Command5);
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(f->CurrentSystemID, 0);
    EXPECT_TRUE(f->Text2[0]->text().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引 WHERE 体系编号 = 'TX01'"), 0);
}

TEST_F(BudgetSystemWindow, RowsAreAddedInsertedMovedNumberedAndDeleted) {
    const qint64 sys = insertSystem("TX01", "行政支出");
    dlg::DialogScript script;
    auto *f = openWindow();
    chooseRow(f, 1);
    f->TabStrip1->setSelectedIndex(2);
    EXPECT_EQ(f->Command12->text(), s("取消新增"));  // an empty system is ready for its first row
    enterRow(f, "5010201", "办公费");
    click(f->Command12);
    enterRow(f, "5010202", "印刷费");
    click(f->Command12);
    enterRow(f, "5010203", "差旅费", 1);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    db().exec(s("UPDATE 预算体系明细表 SET 是否有公式 = 1, 公式 = 'R1E+R2E' WHERE 明细科目代号 = '5010203'"));
    chooseRow(f, 1);
    EXPECT_EQ(gridCodes(f), (QStringList{s("1 5010201"), s("2 5010202"), s("3 5010203")}));

    // Inserted between rows 2 and 3: the rows below and the references to them move down.
    clickRow(f, 3);
    click(f->Command26);
    EXPECT_EQ(f->Command26->text(), s("取消插入"));
    EXPECT_FALSE(f->Command28->isEnabled());
    enterRow(f, "501020301", "国内差旅费");
    EXPECT_EQ(f->Command26->text(), s("插入一行"));
    EXPECT_EQ(storedRows(sys), (QStringList{s("1 5010201  "), s("2 5010202  "), s("3 501020301  "),
                                            s("4 5010203 R1E+R2E R1E")}));

    // Row 1 moved down twice and the order saved.
    clickRow(f, 1);
    click(f->Command27[1]);
    click(f->Command27[1]);
    EXPECT_EQ(f->MSFlexGrid2->Row(), 3);
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(3, 0), s("1"));  // still its old number
    click(f->Command28);
    EXPECT_EQ(storedRows(sys), (QStringList{s("1 5010202  "), s("2 501020301  "), s("3 5010201  "),
                                            s("4 5010203 R3E+R1E R3E")}));
    EXPECT_EQ(gridCodes(f), (QStringList{s("1 5010202"), s("2 501020301"), s("3 5010201"), s("4 5010203")}));

    // Deleted after a question: the formula counts it as zero, the extraction ends.
    clickRow(f, 3);
    click(f->Command8);
    EXPECT_EQ(script.texts().contains(s("确认要删除第3行预算科目?")), true);
    EXPECT_EQ(storedRows(sys), (QStringList{s("1 5010202  "), s("2 501020301  "), s("3 5010203 0+R1E ")}));
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 4);
}

TEST_F(BudgetSystemWindow, TheRowEditorRefusesAndKeepsTheFormulaUntilTheSave) {
    const qint64 sys = insertSystem("TX01", "行政支出");
    insertRow(sys, 1, "5010201", "办公费");
    insertRow(sys, 2, "5010202", "印刷费", "R1E*2");
    dlg::DialogScript script;
    auto *f = openOnRowsPage(2);
    f->Combo5->setListIndex(0);
    f->Check3->setValue(vbChecked);
    script.answer(dlg::vbYes);
    click(f->Command10);
    EXPECT_EQ(script.lastText(), s("非代收代付行不能进行年度结转"));
    EXPECT_EQ(db().scalar(s("SELECT 公式 FROM 预算体系明细表 WHERE 序 = 2")).toString(), s("R1E*2"));
    f->Check3->setValue(vbUnchecked);
    script.answer(dlg::vbYes);
    click(f->Command10);
    EXPECT_TRUE(db().scalar(s("SELECT 公式 FROM 预算体系明细表 WHERE 序 = 2")).isNull());
    EXPECT_TRUE(f->MSFlexGrid2->TextMatrix(2, 6).isEmpty());
    // An extraction naming the row itself is refused, naming it.
    f->Combo3->setListIndex(2);
    click(f->Command10);
    EXPECT_EQ(script.lastText(), s("提取对应行不能是本行（第2行）！"));
    // Text12 picks the extraction row by number.
    type(f->Text12, s("1"));
    EXPECT_EQ(f->Combo3->ListIndex(), 1);
    keys(f->Text12, s("9"));  // 19: beyond the rows, nothing changes
    EXPECT_EQ(f->Combo3->ListIndex(), 1);
    keys(f->Text12, s("x"));  // letters cannot be typed
    EXPECT_EQ(f->Text12->text(), s("19"));
}

// No row of the list is highlighted while no system is chosen, so that no
// row looks like the one 修改, 终止体系, 删除体系 and 复制体系 would act on.
TEST_F(BudgetSystemWindow, TheListHighlightsOnlyTheChosenSystem) {
    insertSystem("TX01", "行政支出");
    insertSystem("TX02", "教学支出");
    dlg::DialogScript script;
    auto *f = openWindow();
    EXPECT_EQ(f->MSFlexGrid1->Row(), 0);
    chooseRow(f, 2);
    EXPECT_EQ(f->MSFlexGrid1->Row(), 2);
    click(f->Check1);  // the reload keeps the choice
    EXPECT_EQ(f->MSFlexGrid1->Row(), 2);
    click(f->Command1);  // 新增: no system is chosen any more
    EXPECT_EQ(f->MSFlexGrid1->Row(), 0);
    type(f->Text1[0], s("TX03"));
    type(f->Text1[1], s("后勤支出"));
    click(f->Command3);
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(f->CurrentSystemID, 0);
    EXPECT_EQ(f->MSFlexGrid1->Row(), 0);
    chooseRow(f, 3);
    script.answer(dlg::vbYes);
    click(f->Command5);
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(f->MSFlexGrid1->Row(), 0);
}

// After another workstation's change met a write, the window reloads: a
// list highlights the record whose values its editor shows, and nothing
// while its editor is empty.
TEST_F(BudgetSystemWindow, AfterAReloadTheListsHighlightOnlyWhatTheEditorsShow) {
    const qint64 first = insertSystem("TX01", "行政支出");
    insertRow(first, 1, "5010201", "办公费");
    insertRow(first, 2, "5010202", "印刷费");
    const qint64 second = insertSystem("TX02", "教学支出");
    const db::Db other = database()->openSecond(s("budget-window-reload"));
    dlg::DialogScript script;
    auto *f = openWindow();
    const auto systemListShowsEditor = [f] {
        const int r = f->MSFlexGrid1->Row();
        if (f->Text1[0]->text().isEmpty())
            return r == 0;
        return r >= 1 && f->MSFlexGrid1->TextMatrix(r, 1) == f->Text1[0]->text();
    };
    const auto toldChangedMeanwhile = [&script] { return script.lastText().contains(s("已被其他用户修改")); };

    // Renamed meanwhile: the system is shown again as stored.
    chooseRow(f, 2);
    other.exec(s("UPDATE 预算体系索引 SET 体系名称 = '教学支出（另一工作站）' WHERE ID = ?"), {second});
    type(f->Text1[3], s("只改备注"));
    click(f->Command2);
    EXPECT_TRUE(toldChangedMeanwhile()) << script.lastText().toStdString();
    EXPECT_EQ(f->Text1[1]->text(), s("教学支出（另一工作站）"));
    EXPECT_TRUE(systemListShowsEditor());
    // Ended meanwhile, it leaves the list: nothing is chosen, shown or highlighted.
    other.exec(s("UPDATE 预算体系索引 SET 终止日期 = '2020-01-01' WHERE ID = ?"), {second});
    type(f->Text1[3], s("又改备注"));
    click(f->Command2);
    EXPECT_TRUE(toldChangedMeanwhile()) << script.lastText().toStdString();
    EXPECT_EQ(f->CurrentSystemID, 0);
    EXPECT_TRUE(f->Text1[0]->text().isEmpty());
    EXPECT_TRUE(systemListShowsEditor());
    // Deleted meanwhile: the same.
    chooseRow(f, 1);
    other.exec(s("UPDATE 预算体系索引 SET 终止日期 = NULL WHERE ID = ?"), {second});
    click(f->Check1);
    click(f->Check1);
    chooseRow(f, 2);
    other.exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {second});
    type(f->Text1[10], s("2030-01-01"));
    click(f->Command4);
    EXPECT_EQ(f->CurrentSystemID, 0);
    EXPECT_TRUE(f->Text1[0]->text().isEmpty());
    EXPECT_TRUE(systemListShowsEditor());

    // The rows: a row changed meanwhile empties the row editor, and the row
    // list highlights no row.
    chooseRow(f, 1);
    f->TabStrip1->setSelectedIndex(2);
    clickRow(f, 2);
    other.exec(s("UPDATE 预算体系明细表 SET 科目名称 = '印刷及复印费' WHERE 体系ID = ? AND 序 = 2"), {first});
    type(f->Text3[2], s("只改备注"));
    click(f->Command10);
    EXPECT_TRUE(toldChangedMeanwhile()) << script.lastText().toStdString();
    EXPECT_TRUE(f->Text3[0]->text().isEmpty());
    EXPECT_EQ(f->MSFlexGrid2->Row(), 0);
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, 2).trimmed(), s("印刷及复印费"));
}

// After its own save the row editor keeps the row as its save wrote it:
// another workstation's change right after that save (before anything else
// the window reads) meets the next save as "changed meanwhile", and stays.
TEST_F(BudgetSystemWindow, AfterItsOwnSaveTheRowEditorMeetsTheNextChangeMeanwhile) {
    const qint64 sys = insertSystem("TX01", "行政支出");
    insertRow(sys, 1, "5010201", "办公费");
    insertRow(sys, 2, "5010202", "印刷费");
    const qint64 row2 = db().scalar(s("SELECT ID FROM 预算体系明细表 WHERE 序 = 2")).toLongLong();
    const db::Db other = database()->openSecond(s("budget-window-after-save"));
    dlg::DialogScript script;
    auto *f = openOnRowsPage(2);
    type(f->Text3[2], s("第一次"));
    bool committed = false, inside = false, otherWrote = false;
    db::setStatementObserver([&](const QString &sql, const QVariantList &) {
        if (inside || otherWrote)
            return;
        if (sql == QLatin1String("COMMIT")) {
            committed = true;
            return;
        }
        if (!committed)
            return;
        inside = true;  // the first statement after the save's commit
        other.exec(s("UPDATE 预算体系明细表 SET 科目名称 = '印刷及复印费' WHERE ID = ?"), {row2});
        otherWrote = true;
        inside = false;
    });
    click(f->Command10);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    type(f->Text3[2], s("第二次"));
    click(f->Command10);
    db::setStatementObserver({});
    ASSERT_TRUE(otherWrote);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改"))) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT 科目名称 || ' ' || 备注 FROM 预算体系明细表 WHERE ID = ?", {row2}),
              QStringList{s("印刷及复印费 第一次")});
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, 2).trimmed(), s("印刷及复印费"));
}

// The page's own saves of a row and of a formula leave it every row's image
// as they wrote them: the numbering after them is never told that another
// user changed the rows.
TEST_F(BudgetSystemWindow, AfterItsOwnRowAndFormulaSavesTheNumberingGoesThrough) {
    const qint64 sys = insertSystem("TX01", "行政支出");
    insertRow(sys, 1, "5010201", "办公费");
    insertRow(sys, 2, "5010202", "印刷费", "");
    dlg::DialogScript script;
    auto *f = openOnRowsPage(1);
    type(f->Text3[2], s("改过的备注"));
    click(f->Command10);
    clickRow(f, 2);
    f->TabStrip1->setSelectedIndex(3);
    QApplication::processEvents();
    f->Text4->setPlainText(s("R1E*2"));
    click(f->Command31);
    f->TabStrip1->setSelectedIndex(2);
    QApplication::processEvents();
    clickRow(f, 1);
    click(f->Command27[1]);
    click(f->Command28);
    for (const QString &asked : script.texts())
        EXPECT_FALSE(asked.contains(s("已被其他用户修改"))) << asked.toStdString();
    EXPECT_EQ(storedRows(sys), (QStringList{s("1 5010202 R2E*2 "), s("2 5010201  ")}));
}

// A type or control typed into the header editor's boxes that is none of
// their items is refused there, and nothing is stored.
TEST_F(BudgetSystemWindow, TheHeaderTakesTypeAndControlFromTheirLists) {
    insertSystem("TX01", "行政支出");
    dlg::DialogScript script;
    auto *f = openWindow();
    chooseRow(f, 1);
    f->Combo2->setEditText(s("abc"));
    click(f->Command2);
    EXPECT_EQ(script.lastText(), s("预算类别“abc”不是可选的值（预算主表、预算附表）"));
    f->Combo2->setListIndex(1);
    f->Combo12->setEditText(s("xyz"));
    click(f->Command2);
    EXPECT_EQ(script.lastText(), s("预算控制类型“xyz”不是可选的值（月度控制、年度控制）"));
    EXPECT_EQ(column("SELECT 预算类型 || ' ' || 预算控制 FROM 预算体系索引"), QStringList{s("预算主表 年度控制")});
    f->Combo12->setListIndex(0);
    click(f->Command2);
    EXPECT_EQ(column("SELECT 预算类型 || ' ' || 预算控制 FROM 预算体系索引"), QStringList{s("预算附表 月度控制")});
}

// Choosing a system without rows leaves nothing of the system chosen before
// in the row editor, which then prepares that system's first row.
TEST_F(BudgetSystemWindow, ChoosingASystemWithoutRowsEmptiesTheRowEditor) {
    const qint64 sys = insertSystem("TX01", "行政支出");
    insertRow(sys, 1, "5010201", "办公费");
    insertSystem("TX02", "教学支出");
    dlg::DialogScript script;
    auto *f = openOnRowsPage(1);
    click(f->Command12);  // 新增 after a row: the editor is emptied …
    type(f->Text3[0], s("5010202"));
    type(f->Text3[1], s("印刷费"));
    f->Combo5->setListIndex(0);
    f->Combo6->setListIndex(0);  // … and filled, then another system chosen
    f->TabStrip1->setSelectedIndex(1);
    chooseRow(f, 2);
    f->TabStrip1->setSelectedIndex(2);
    EXPECT_EQ(f->Command12->text(), s("取消新增"));
    for (QLineEdit *t : f->Text3)
        EXPECT_TRUE(t->text().isEmpty());
    EXPECT_EQ(f->Combo5->ListIndex(), -1);
    EXPECT_EQ(f->Combo6->ListIndex(), -1);
    EXPECT_TRUE(script.asked().empty());
}

// 确定 on a row names its extraction by the number the window read; when
// another workstation deleted a row since, the change is refused, said and
// the rows read again, and the stored reference still names its row.
TEST_F(BudgetSystemWindow, AChangedRowIsNotWrittenOverAnotherWorkstationsNumbering) {
    const qint64 sys = insertSystem("TX01", "行政支出");
    insertRow(sys, 1, "5010201", "办公费");
    insertRow(sys, 2, "5010202", "印刷费");
    insertRow(sys, 3, "5010203", "差旅费");
    insertRow(sys, 4, "501020301", "国内差旅费", nullptr, "R2E");
    dlg::DialogScript script;
    auto *f = openOnRowsPage(4);
    EXPECT_EQ(f->Combo3->ListIndex(), 2);

    const db::Db second = database()->openSecond(s("budget-window-second"));
    std::vector<plan::budgetsystem::OrderEntry> theirs;
    const auto rows = loadRows(second, sys);
    for (std::size_t i = 1; i < rows.size(); ++i)
        theirs.push_back({rows[i].id, int(i) + 1});
    ASSERT_TRUE(plan::budgetsystem::deleteRow(second, *plan::budgetsystem::systemById(second, sys)->image,
                                              plan::budgetsystem::loadRowList(second, sys).image, *rows[0].image,
                                              theirs, *keeper())
                    .isDone());
    EXPECT_EQ(storedRows(sys).last(), s("3 501020301  R1E"));

    type(f->Text3[2], s("只改备注"));
    click(f->Command10);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改"))) << script.lastText().toStdString();
    EXPECT_EQ(storedRows(sys).last(), s("3 501020301  R1E"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表 WHERE 备注 IS NOT NULL"), 0);
    EXPECT_EQ(gridCodes(f), (QStringList{s("1 5010202"), s("2 5010203"), s("3 501020301")}));
    // Read again, the row shows and keeps the row it names.
    clickRow(f, 3);
    EXPECT_EQ(f->Combo3->ListIndex(), 1);
    type(f->Text3[2], s("只改备注"));
    click(f->Command10);
    EXPECT_EQ(storedRows(sys).last(), s("3 501020301  R1E"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表 WHERE 备注 = '只改备注'"), 1);
}

// While a row is being inserted the current row is the blank one: page 3's
// arrows, row box and row list leave it there, and 取消插入 takes the blank
// row out again, after which the order saves without a word.
TEST_F(BudgetSystemWindow, InsertModeHoldsTheBlankRowOnEveryPage) {
    const qint64 sys = insertSystem("TX01", "行政支出");
    insertRow(sys, 1, "5010201", "办公费");
    insertRow(sys, 2, "5010202", "印刷费", "R1E");
    insertRow(sys, 3, "5010203", "差旅费", "R2E");
    dlg::DialogScript script;
    auto *f = openOnRowsPage(2);
    click(f->Command26);
    ASSERT_EQ(f->MSFlexGrid2->Rows(), 5);
    EXPECT_EQ(f->MSFlexGrid2->Row(), 2);
    f->TabStrip1->setSelectedIndex(3);
    click(f->Command42[1]);
    type(f->Text9, s("4"));
    QTest::keyClick(f->Text9, Qt::Key_Return);
    clickCell(f->MSFlexGrid3, 4, 1);
    EXPECT_EQ(f->MSFlexGrid2->Row(), 2);
    f->TabStrip1->setSelectedIndex(2);
    click(f->Command26);
    EXPECT_EQ(gridCodes(f), (QStringList{s("1 5010201"), s("2 5010202"), s("3 5010203")}));
    clickRow(f, 1);
    click(f->Command28);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(storedRows(sys), (QStringList{s("1 5010201  "), s("2 5010202 R1E "), s("3 5010203 R2E ")}));
}

TEST_F(BudgetSystemWindow, TheCopyIsChosenWithTheStoredRows) {
    const qint64 src = insertSystem("TX01", "行政支出");
    insertRow(src, 1, "5010201", "办公费");
    insertRow(src, 2, "5010202", "印刷费", "R1E*2");
    dlg::DialogScript script;
    auto *f = openOnRowsPage(2);
    click(f->Command27[0]);  // an unsaved move is not copied
    f->TabStrip1->setSelectedIndex(1);
    click(f->Command16);
    EXPECT_TRUE(f->Frame10->isVisible());
    type(f->Text1[7], s("TX02"));
    type(f->Text1[6], s("行政支出副本"));
    type(f->Text1[8], s("XZ"));
    f->Combo13->setListIndex(1);
    click(f->Command17);
    EXPECT_EQ(script.lastText(), s("请输入"));
    type(f->Text1[9], s("2026-02-01"));
    click(f->Command17);
    EXPECT_FALSE(f->Frame10->isVisible());
    const qint64 copy = db().scalar(s("SELECT ID FROM 预算体系索引 WHERE 体系编号 = 'TX02'")).toLongLong();
    ASSERT_GT(copy, 0);
    EXPECT_EQ(f->CurrentSystemID, copy);
    EXPECT_EQ(f->Text2[0]->text(), s("TX02"));
    EXPECT_EQ(storedRows(copy), (QStringList{s("1 5010201  "), s("2 5010202 R1E*2 ")}));
    EXPECT_EQ(gridCodes(f), (QStringList{s("1 5010201"), s("2 5010202")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 1);
}

}  // namespace

// Page 3: the formula of a row built from the keypad and by clicking rows,
// checked and stored with its copy; the rows it names highlighted.
// Another workstation that puts a header field back to the value the window
// was filled with, just after the window's own save: the window keeps what
// it wrote as its image, so a second 修改 with nothing typed meets the
// change instead of writing the typed text over it.
TEST_F(BudgetSystemWindow, TheHeadersOwnSaveIsWhatItKeeps) {
    insertSystem("TX01", "行政支出");
    const db::Db other = database()->openSecond(s("header-other"));
    dlg::DialogScript script;
    auto *f = openWindow();
    chooseRow(f, 1);
    type(f->Text1[3], s("本站的说明"));
    {
        test::AfterNextCommit after(
            [&] { other.exec(s("UPDATE 预算体系索引 SET 备注 = NULL WHERE 体系编号 = 'TX01'")); });
        click(f->Command2);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_EQ(f->Text1[3]->text(), s("本站的说明"));
    click(f->Command2);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改"))) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引 WHERE 备注 IS NULL"), 1);
    EXPECT_TRUE(f->Text1[3]->text().isEmpty());
}

class FormulaPage : public BudgetSystemWindow {
protected:
    // Rows 1 and 2 plain, row 3 marked as having a formula (none yet), row 4
    // = R3E*2; row 3 has a formula copy from an earlier copy of the system.
    qint64 fill() {
        const qint64 sys = insertSystem("TX01", "行政支出");
        insertRow(sys, 1, "5010201", "办公费");
        insertRow(sys, 2, "5010202", "印刷费");
        insertRow(sys, 3, "5010203", "差旅费", "");
        insertRow(sys, 4, "501020301", "国内差旅费", "R3E*2");
        row3 = db().scalar(s("SELECT ID FROM 预算体系明细表 WHERE 序 = 3")).toLongLong();
        db().exec(s("UPDATE 预算体系明细表 SET 公式 = NULL WHERE ID = ?"), {row3});
        db().exec(s("INSERT INTO 公式表 (体系明细ID, 公式) VALUES (?, 'R1E')"), {row3});
        return sys;
    }

    Frm预算计划体系设置 *openOnRow(int row) {
        auto *f = openOnRowsPage(row);
        f->TabStrip1->setSelectedIndex(3);
        QApplication::processEvents();
        return f;
    }

    static QString stored(qint64 id) {
        return column("SELECT COALESCE(a.公式, '<null>') || ' ' || COALESCE(b.公式, '<none>') FROM 预算体系明细表 a "
                      "LEFT JOIN 公式表 b ON b.体系明细ID = a.ID WHERE a.ID = ?", {id})
            .value(0);
    }

    static OleColorValue colourOf(FlexGrid *g, int r, int c) {
        g->setRow(r);
        g->setCol(c);
        return g->CellBackColor();
    }

    qint64 row3 = 0;
};

TEST_F(FormulaPage, AFormulaIsBuiltByKeypadAndRowClicksAndSaved) {
    fill();
    dlg::DialogScript script;
    auto *f = openOnRow(3);
    EXPECT_EQ(f->Text2[8]->text(), s("5010203"));
    EXPECT_TRUE(f->Command31->isEnabled());
    clickCell(f->MSFlexGrid3, 1, 1);
    click(f->Command13[13]);  // +
    clickCell(f->MSFlexGrid3, 2, 1);
    click(f->Command13[15]);  // *
    click(f->Command13[1]);   // 2
    clickCell(f->MSFlexGrid3, 3, 1);  // its own row: nothing
    EXPECT_EQ(f->Text4->toPlainText(), s("R1E+R2E*2"));
    // ← twice selects the reference to row 2; a key replaces it.
    click(f->Command29[0]);
    click(f->Command29[0]);
    EXPECT_EQ(f->Text4->textCursor().selectedText(), s("R2E"));
    clickCell(f->MSFlexGrid3, 4, 1);
    EXPECT_EQ(f->Text4->toPlainText(), s("R1E+R4E*2"));
    // Typed keys change nothing.
    QTest::keyClicks(f->Text4, s("99"));
    EXPECT_EQ(f->Text4->toPlainText(), s("R1E+R4E*2"));

    // R4E reads row 3: a loop, refused with nothing written.
    click(f->Command31);
    EXPECT_EQ(script.lastText(), s("公式循环引用：R3E→R4E→R3E"));
    EXPECT_EQ(stored(row3), s("<null> R1E"));

    click(f->Command29[0]);
    click(f->Command29[0]);  // from the end: the "*", then R4E
    clickCell(f->MSFlexGrid3, 2, 1);
    EXPECT_EQ(f->Text4->toPlainText(), s("R1E+R2E*2"));
    click(f->Command31);
    EXPECT_EQ(script.lastText(), s("公式已保存！"));
    EXPECT_EQ(stored(row3), s("R1E+R2E*2 R1E+R2E*2"));  // the copy follows
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(3, Frm预算计划体系设置::rowFormula), s("R1E+R2E*2"));
    EXPECT_EQ(colourOf(f->MSFlexGrid3, 3, 1), RGB(251, 226, 158));
    EXPECT_EQ(colourOf(f->MSFlexGrid3, 3, 2), RGB(251, 226, 158));
    EXPECT_EQ(colourOf(f->MSFlexGrid3, 1, 1), RGB(182, 255, 255));
    EXPECT_EQ(colourOf(f->MSFlexGrid3, 2, 1), RGB(182, 255, 255));
    EXPECT_NE(colourOf(f->MSFlexGrid3, 4, 1), RGB(182, 255, 255));
}

TEST_F(FormulaPage, SavesAsTheCheckAllows) {
    const struct {
        const char *formula;
        const char *message;
        const char *stored;  // the row's formula and its copy afterwards
    } cases[] = {
        {"R1E/R2E", "公式已保存！", "R1E/R2E R1E/R2E"},
        {"100/0", "除数为零", "<null> R1E"},
        {"R3E+1", "公式不能引用本行（R3E）", "<null> R1E"},
        {"R1E+R9E", "公式引用的行R9E不存在", "<null> R1E"},
        {"(R1E+2", "公式有误：缺少右括号", "<null> R1E"},
        {"R1E+", "公式有误：运算符后缺少数字或行号", "<null> R1E"},
        {"", "公式已保存！", "<null> <none>"},  // an empty box stores Null and drops the copy
    };
    fill();
    for (const auto &c : cases) {
        db().exec(s("UPDATE 预算体系明细表 SET 公式 = NULL WHERE ID = ?"), {row3});
        db().exec(s("DELETE FROM 公式表"));
        db().exec(s("INSERT INTO 公式表 (体系明细ID, 公式) VALUES (?, 'R1E')"), {row3});
        dlg::DialogScript script;
        auto *f = openOnRow(3);
        f->Text4->setPlainText(s(c.formula));
        click(f->Command31);
        EXPECT_EQ(script.lastText(), s(c.message)) << c.formula;
        EXPECT_EQ(stored(row3), s(c.stored)) << c.formula;
        unloadAll();
    }
}

TEST_F(FormulaPage, RefusesWhileMovesAreUnsavedOrTheRowLostItsMark) {
    fill();
    dlg::DialogScript script;
    auto *f = openOnRow(3);
    f->Text4->setPlainText(s("R1E+R2E"));
    // The mark was taken off at another workstation: nothing is written.
    db().exec(s("UPDATE 预算体系明细表 SET 是否有公式 = 0 WHERE ID = ?"), {row3});
    click(f->Command31);
    EXPECT_TRUE(script.lastText().contains(s("修改"))) << script.lastText().toStdString();
    EXPECT_EQ(stored(row3), s("<null> R1E"));
    db().exec(s("UPDATE 预算体系明细表 SET 是否有公式 = 1 WHERE ID = ?"), {row3});
    unloadAll();

    f = openOnRow(3);
    f->TabStrip1->setSelectedIndex(2);
    clickRow(f, 1);
    click(f->Command27[1]);  // row 1 moved down, not yet numbered
    clickRow(f, 3);
    f->TabStrip1->setSelectedIndex(3);
    f->Text4->setPlainText(s("R1E+R2E"));
    click(f->Command31);
    EXPECT_EQ(script.lastText(), s("请先保存序号"));
    EXPECT_EQ(stored(row3), s("<null> R1E"));

    // A row not marked as having a formula gets no keypad.
    f->TabStrip1->setSelectedIndex(2);
    clickRow(f, 1);
    EXPECT_FALSE(f->Command31->isEnabled());
    EXPECT_FALSE(f->Command13[0]->isEnabled());
}

// A save that meets another workstation's formula shows the stored formula
// in its place: the next 保存公式 stores what the page shows, never the
// text typed over what was read before.
TEST_F(FormulaPage, AfterChangedMeanwhileThePageShowsTheStoredFormula) {
    fill();
    const db::Db other = database()->openSecond(s("formula-page-meanwhile"));
    dlg::DialogScript script;
    auto *f = openOnRow(3);
    clickCell(f->MSFlexGrid3, 1, 1);
    click(f->Command13[13]);  // +
    clickCell(f->MSFlexGrid3, 2, 1);
    ASSERT_EQ(f->Text4->toPlainText(), s("R1E+R2E"));
    other.exec(s("UPDATE 预算体系明细表 SET 公式 = 'R2E*3' WHERE ID = ?"), {row3});
    click(f->Command31);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改"))) << script.lastText().toStdString();
    EXPECT_EQ(f->Text4->toPlainText(), s("R2E*3"));
    EXPECT_EQ(f->Text2[8]->text(), s("5010203"));
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(3, Frm预算计划体系设置::rowFormula), s("R2E*3"));
    click(f->Command31);
    EXPECT_EQ(script.lastText(), s("公式已保存！"));
    EXPECT_EQ(stored(row3), s("R2E*3 R2E*3"));
    // Deleted meanwhile: the page shows no row and saves none.
    clickCell(f->MSFlexGrid3, 1, 1);
    other.exec(s("DELETE FROM 预算体系明细表 WHERE ID = ?"), {row3});
    click(f->Command31);
    EXPECT_TRUE(f->Text4->toPlainText().isEmpty());
    EXPECT_TRUE(f->Text2[8]->text().isEmpty());
    EXPECT_FALSE(f->Command31->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表 WHERE ID = ?", {row3}), 0);
}

TEST_F(FormulaPage, ArrowsAndTheRowBoxChooseTheRowBeingEdited) {
    fill();
    dlg::DialogScript script;
    auto *f = openOnRow(1);
    click(f->Command42[1]);  // ↓: the next row with a formula
    EXPECT_EQ(f->Text9->text(), s("3"));
    EXPECT_EQ(f->Text2[8]->text(), s("5010203"));
    click(f->Command42[1]);
    EXPECT_EQ(f->Text9->text(), s("4"));
    EXPECT_EQ(f->Text4->toPlainText(), s("R3E*2"));
    click(f->Command42[1]);  // none further: stays on the last row
    EXPECT_EQ(f->Text9->text(), s("4"));
    click(f->Command42[0]);
    click(f->Command42[0]);  // ↑ past the first formula row: row 1
    EXPECT_EQ(f->Text9->text(), s("1"));
    EXPECT_FALSE(f->Command31->isEnabled());
    for (const auto &[typed, row] : {std::pair{"0", "1"}, std::pair{"", "1"}, std::pair{"99", "4"}, std::pair{"3", "3"}}) {
        type(f->Text9, s(typed));
        QTest::keyClick(f->Text9, Qt::Key_Return);
        EXPECT_EQ(f->Text9->text(), s(row)) << typed;
        EXPECT_EQ(f->MSFlexGrid2->Row(), f->Text9->text().toInt()) << typed;
    }
    QTest::keyClicks(f->Text9, s("a"));
    EXPECT_EQ(script.lastText(), s("只能输入数字"));
}

// 保存公式 stores the formula of the row the page holds; a number typed into
// the row box without Enter changes nothing, and the box names the held row
// again.
TEST_F(FormulaPage, TheFormulaGoesToTheRowThePageHolds) {
    fill();
    const qint64 row4 = db().scalar(s("SELECT ID FROM 预算体系明细表 WHERE 序 = 4")).toLongLong();
    dlg::DialogScript script;
    auto *f = openOnRow(4);
    EXPECT_EQ(f->Text4->toPlainText(), s("R3E*2"));
    click(f->Command30);
    clickCell(f->MSFlexGrid3, 1, 1);
    type(f->Text9, s("3"));
    click(f->Command31);
    EXPECT_EQ(script.lastText(), s("公式已保存！"));
    EXPECT_EQ(stored(row4), s("R1E R1E"));
    EXPECT_EQ(stored(row3), s("<null> R1E"));
    EXPECT_EQ(f->Text9->text(), s("4"));
    EXPECT_EQ(f->Text2[8]->text(), s("501020301"));
}

// A click on a row of the list makes it the row being edited while no
// formula is being edited; while one is, it names the row in the formula.
TEST_F(FormulaPage, AClickChoosesTheRowUntilAFormulaIsEdited) {
    fill();
    dlg::DialogScript script;
    auto *f = openWindow();
    chooseRow(f, 1);
    f->TabStrip1->setSelectedIndex(3);
    EXPECT_TRUE(f->Text2[8]->text().isEmpty());
    clickCell(f->MSFlexGrid3, 1, 1);  // row 1 has no formula: it is shown, nothing to edit
    EXPECT_EQ(f->Text2[8]->text(), s("5010201"));
    EXPECT_EQ(f->Text9->text(), s("1"));
    EXPECT_FALSE(f->Command31->isEnabled());
    clickCell(f->MSFlexGrid3, 4, 1);  // row 4 has one: the keypad follows
    EXPECT_EQ(f->Text2[8]->text(), s("501020301"));
    EXPECT_EQ(f->Text4->toPlainText(), s("R3E*2"));
    EXPECT_TRUE(f->Command31->isEnabled());
    clickCell(f->MSFlexGrid3, 2, 1);  // now a click names the row
    EXPECT_EQ(f->Text2[8]->text(), s("501020301"));
    EXPECT_EQ(f->Text4->toPlainText(), s("R3E*2R2E"));  // after the formula, where the caret waits
    EXPECT_TRUE(script.asked().empty());
}

// A row changed on page 2 from 有 to 无 公式 leaves nothing to save on page
// 3; one marked 有 gets the keypad.
TEST_F(FormulaPage, TheEditorFollowsTheRowsMark) {
    fill();
    dlg::DialogScript script;
    auto *f = openOnRow(4);
    EXPECT_TRUE(f->Command31->isEnabled());
    f->TabStrip1->setSelectedIndex(2);
    f->Combo5->setListIndex(0);
    script.answer(dlg::vbYes);
    click(f->Command10);
    f->TabStrip1->setSelectedIndex(3);
    EXPECT_TRUE(f->Text4->toPlainText().isEmpty());
    EXPECT_FALSE(f->Command31->isEnabled());
    f->TabStrip1->setSelectedIndex(2);
    f->Combo5->setListIndex(1);
    click(f->Command10);
    EXPECT_TRUE(f->Command31->isEnabled());
}

// 查看计算公式 shows the profit formula as stored, also after a numbering
// renumbered it.
TEST_F(FormulaPage, TheProfitFormulaShownFollowsTheNumbering) {
    const qint64 sys = fill();  // the system's profit formula is R1E
    dlg::DialogScript script;
    auto *f = openOnRow(1);
    f->TabStrip1->setSelectedIndex(2);
    click(f->Command27[1]);  // row 1 moved down and the order saved
    click(f->Command28);
    EXPECT_EQ(column("SELECT 利润计算公式 FROM 预算体系索引 WHERE ID = ?", {sys}), QStringList{s("R2E")});
    f->TabStrip1->setSelectedIndex(3);
    click(f->Command43[1]);
    EXPECT_EQ(f->Text4->toPlainText(), s("R2E"));
    f->TabStrip1->setSelectedIndex(2);
    clickRow(f, 1);
    script.answer(dlg::vbYes);
    click(f->Command8);  // row 1 deleted: the profit formula's row moves up
    f->TabStrip1->setSelectedIndex(3);
    click(f->Command43[1]);
    EXPECT_EQ(f->Text4->toPlainText(), s("R1E"));
}

TEST_F(FormulaPage, TheProfitFormulaIsExpandedOverTheStoredRows) {
    const qint64 sys = fill();
    db().exec(s("UPDATE 预算体系明细表 SET 公式 = 'R1E+R2E' WHERE ID = ?"), {row3});
    dlg::DialogScript script;
    auto *f = openOnRow(3);
    type(f->Text10, s("501020301"));
    click(f->Command43[0]);
    EXPECT_EQ(f->Text4->toPlainText(), s("(R1E+R2E)*2"));
    EXPECT_EQ(column("SELECT 利润计算公式 || ' ' || 利润计算对应科目 FROM 预算体系索引 WHERE ID = ?", {sys}),
              QStringList{s("(R1E+R2E)*2 501020301")});
    // The box holds the expansion, no row's formula: no saving it as one.
    EXPECT_FALSE(f->Command31->isEnabled());
    clickRow(f, 3);
    EXPECT_TRUE(f->Command31->isEnabled());

    // A loop and an unknown subject are told; nothing is written.
    db().exec(s("UPDATE 预算体系明细表 SET 公式 = 'R4E' WHERE ID = ?"), {row3});
    click(f->Command43[0]);
    EXPECT_EQ(script.lastText(), s("公式循环引用：R3E→R4E→R3E"));
    type(f->Text10, s("9999"));
    click(f->Command43[0]);
    EXPECT_EQ(script.lastText(), s("在体系中未找到，您输入的利润或费用合计科目，请核对"));
    EXPECT_EQ(column("SELECT 利润计算公式 FROM 预算体系索引 WHERE ID = ?", {sys}), QStringList{s("(R1E+R2E)*2")});
    click(f->Command43[1]);
    EXPECT_EQ(f->Text4->toPlainText(), s("(R1E+R2E)*2"));
}

// Page 4: the plan approval steps of the chosen system.
class PlanPathPage : public BudgetSystemWindow {
protected:
    static void SetUpTestSuite() {
        BudgetSystemWindow::SetUpTestSuite();
        db().exec(s("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES ('D1', '财务处'), ('D2', '教务处')"));
        db().exec(s("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 终止日期, 工号) VALUES "
                    "('P11', '处长', 'D1', NULL, 'E11'), ('P12', '科员', 'D1', NULL, 'E12'), ('P21', '处长', 'D2', NULL, 'E21'), "
                    "('P22', '老岗位', 'D2', '2020-01-01 00:00:00', 'E22')"));
        for (const char *holder : {"E11", "E12", "E21", "E22"}) {
            db().exec(s("INSERT INTO 员工档案 (工号, 姓名) VALUES (?, ?)"), {s(holder), s(holder)});
            db().exec(s("INSERT INTO 岗位员工new (员工代号, 岗位代号) VALUES (?, ?)"), {s(holder), s("P") + s(holder + 1)});
        }
    }

    void SetUp() override {
        BudgetSystemWindow::SetUp();
        // The paths are written by whom the log-in made: the superuser, whose
        // window it is too.
        test::startSuperuserSession(db());
        sys = insertSystem("TX01", "行政支出");
    }

    void insertStep(int number, const char *dept, const char *post) {
        db().exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)"),
                  {sys, number, s(dept), s(post)});
    }

    QStringList storedSteps() {
        return column("SELECT 环节序号, 部门编号, 岗位编号 FROM 预算审核路径设置 WHERE 体系ID = ? ORDER BY 环节序号, ID", {sys});
    }

    static QStringList gridSteps(Frm预算计划体系设置 *f) {
        QStringList out;
        for (int r = 1; r < f->MSFlexGrid4->Rows(); ++r)
            out << f->MSFlexGrid4->TextMatrix(r, 0) + QLatin1Char(' ') + f->MSFlexGrid4->TextMatrix(r, 1) + QLatin1Char(' ') +
                       f->MSFlexGrid4->TextMatrix(r, 2) + QLatin1Char(' ') + f->MSFlexGrid4->TextMatrix(r, 3);
        return out;
    }

    Frm预算计划体系设置 *openPage() {
        auto *f = openWindow();
        chooseRow(f, 1);
        f->TabStrip1->setSelectedIndex(4);
        QApplication::processEvents();
        return f;
    }

    // 新增, a department from the tree, a post, 确定.
    static void addStep(Frm预算计划体系设置 *f, const char *dept, const char *post) {
        click(f->Command33);
        click(f->Command9);
        clickNode(f->TreeView2, s("$") + s(dept));
        f->Combo11->setListIndex(f->Combo11->findText(s(post)));
        click(f->Command35);
    }

    qint64 sys = 0;
};

// Pages 4 and 5 offer only posts somebody holds now: a step at a vacant
// post would wait for nobody.
TEST_F(PlanPathPage, OnlyHeldPostsAreOffered) {
    db().exec(s("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 终止日期, 工号) VALUES ('P13', '空岗', 'D1', NULL, NULL)"));
    struct Cleanup {
        ~Cleanup() { db().exec(s("DELETE FROM 岗位信息new WHERE 岗位代号 = 'P13'")); }
    } cleanup;
    const auto items = [](ComboBox *c) {
        QStringList out;
        for (int i = 0; i < c->ListCount(); ++i)
            out << c->List(i);
        return out;
    };
    dlg::DialogScript script;
    auto *f = openPage();
    click(f->Command33);
    click(f->Command9);
    clickNode(f->TreeView2, s("$D1"));
    EXPECT_EQ(items(f->Combo11), (QStringList{s("P11 处长"), s("P12 科员")}));
    f->TreeView1_NodeClick(f->TreeView1->Nodes().Item(s("$D1")));
    EXPECT_EQ(items(f->Combo16), (QStringList{s("P11 处长"), s("P12 科员")}));
}

TEST_F(PlanPathPage, StepsAreAddedMovedAndDeleted) {
    dlg::DialogScript script;
    auto *f = openPage();
    EXPECT_EQ(f->MSFlexGrid4->Rows(), 1);
    addStep(f, "D1", "P11 处长");
    EXPECT_EQ(f->Combo11->ListCount(), 2);  // D1's posts in force
    addStep(f, "D2", "P21 处长");
    click(f->Command33);
    click(f->Command9);
    clickNode(f->TreeView2, s("$D2"));
    EXPECT_EQ(f->Combo11->ListCount(), 1);  // the ended post is not offered
    click(f->Command35);
    EXPECT_EQ(script.lastText(), s("请选择岗位"));
    f->Combo11->setListIndex(0);
    click(f->Command35);
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D1 P11"), s("2 D2 P21"), s("3 D2 P21")}));
    EXPECT_EQ(gridSteps(f), (QStringList{s("1 1 财务处 处长"), s("2 2 教务处 处长"), s("3 3 教务处 处长")}));

    // Step 1 moved down: stored 2, and still the step being edited.
    clickCell(f->MSFlexGrid4, 1, 1);
    EXPECT_EQ(f->Text5->text(), s("1"));
    click(f->Command32[1]);
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D2 P21"), s("2 D1 P11"), s("3 D2 P21")}));
    EXPECT_EQ(f->MSFlexGrid4->Row(), 2);
    EXPECT_EQ(f->Text5->text(), s("2"));
    // At the ends nothing moves.
    clickCell(f->MSFlexGrid4, 3, 1);
    click(f->Command32[1]);
    clickCell(f->MSFlexGrid4, 1, 1);
    click(f->Command32[0]);
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D2 P21"), s("2 D1 P11"), s("3 D2 P21")}));
    // ↑ keeps its place, which now holds the step that moved down; a second
    // ↑ there moves that step back up.
    clickCell(f->MSFlexGrid4, 2, 1);
    click(f->Command32[0]);
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D1 P11"), s("2 D2 P21"), s("3 D2 P21")}));
    EXPECT_EQ(f->MSFlexGrid4->Row(), 2);
    EXPECT_EQ(f->Text5->text(), s("2"));
    EXPECT_TRUE(f->Text11->text().startsWith(s("D2"))) << f->Text11->text().toStdString();
    click(f->Command32[0]);
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D2 P21"), s("2 D1 P11"), s("3 D2 P21")}));
    EXPECT_TRUE(f->Text11->text().startsWith(s("D1")));

    // Changing step 2's post writes that step, not the grid's last row.
    clickCell(f->MSFlexGrid4, 2, 1);
    click(f->Command36);  // 刷新列表 leaves the current row on the last step
    f->Combo11->setListIndex(f->Combo11->findText(s("P12 科员")));
    click(f->Command35);
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D2 P21"), s("2 D1 P12"), s("3 D2 P21")}));

    // Deleting step 2 of 3 moves step 3 up.
    clickCell(f->MSFlexGrid4, 2, 1);
    script.answer(dlg::vbYes);
    click(f->Command34);
    EXPECT_EQ(script.lastText(), s("是否要删除 2 财务处的设置？"));
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D2 P21"), s("2 D2 P21")}));
    EXPECT_EQ(gridSteps(f), (QStringList{s("1 1 教务处 处长"), s("2 2 教务处 处长")}));
}

TEST_F(PlanPathPage, NewStepsFollowHiddenOnesAndGoneRowsAreShownByCode) {
    insertStep(1, "D1", "P11");
    insertStep(2, "D9", "P99");  // department and post gone
    dlg::DialogScript script;
    auto *f = openPage();
    EXPECT_EQ(gridSteps(f), (QStringList{s("1 1 财务处 处长"), s("2 2 D9 P99 (部门或岗位已不存在)")}));
    addStep(f, "D1", "P12 科员");
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D1 P11"), s("2 D9 P99"), s("3 D1 P12")}));
    // The gone step can be deleted.
    clickCell(f->MSFlexGrid4, 2, 1);
    EXPECT_EQ(f->Combo11->ListIndex(), -1);
    script.answer(dlg::vbYes);
    click(f->Command34);
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D1 P11"), s("2 D1 P12")}));
}

TEST_F(PlanPathPage, APathInUseByAPlanInApprovalStaysAsItIs) {
    insertStep(1, "D1", "P11");
    insertStep(2, "D2", "P21");
    db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 预算体系编号, 审核状态) VALUES ('YS-1', 2026, 'TX01', '审核中')"));
    dlg::DialogScript script;
    auto *f = openPage();
    clickCell(f->MSFlexGrid4, 1, 1);
    click(f->Command32[1]);
    EXPECT_EQ(script.lastText(), s("该体系有审核中的预算计划，不能修改审批路径"));
    script.answer(dlg::vbYes);
    click(f->Command34);
    EXPECT_EQ(script.lastText(), s("该体系有审核中的预算计划，不能修改审批路径"));
    click(f->Check2);
    EXPECT_EQ(f->Check2->Value(), vbUnchecked);
    // Nor is a step added, or one changed to another post.
    click(f->Command33);
    clickNode(f->TreeView2, s("$D1"));
    f->Combo11->setListIndex(f->Combo11->findText(s("P12 科员")));
    script.clear();
    click(f->Command35);
    EXPECT_EQ(script.lastText(), s("该体系有审核中的预算计划，不能修改审批路径"));
    click(f->Command33);  // no longer adding
    clickCell(f->MSFlexGrid4, 2, 1);
    clickNode(f->TreeView2, s("$D1"));
    f->Combo11->setListIndex(f->Combo11->findText(s("P12 科员")));
    script.clear();
    click(f->Command35);
    EXPECT_EQ(script.lastText(), s("该体系有审核中的预算计划，不能修改审批路径"));
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D1 P11"), s("2 D2 P21")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引 WHERE 平行审批 = 0"), 1);
}

TEST_F(PlanPathPage, TheApprovalModeIsWrittenOnlyByAClickForAChosenSystem) {
    db().exec(s("UPDATE 预算体系索引 SET 平行审批 = NULL"));
    const qint64 other = insertSystem("TX02", "教学支出", {}, 1);
    dlg::DialogScript script;
    auto *f = openWindow();
    f->TabStrip1->setSelectedIndex(4);
    click(f->Check2);  // no system chosen
    EXPECT_EQ(script.lastText(), s("你还没有选择预算体系"));
    EXPECT_EQ(f->Check2->Value(), vbUnchecked);
    chooseRow(f, 2);
    chooseRow(f, 1);  // showing another system's mode writes nothing
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引 WHERE 平行审批 IS NULL"), 1);
    chooseRow(f, 2);
    f->TabStrip1->setSelectedIndex(4);
    click(f->Check2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引 WHERE ID = ? AND 平行审批 = 0", {other}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引 WHERE 平行审批 IS NULL"), 1);
}

TEST_F(PlanPathPage, TwoWorkstationsAddingStepsGetTwoNumbers) {
    insertStep(1, "D1", "P11");
    dlg::DialogScript script;
    auto *f = openPage();
    click(f->Command33);
    EXPECT_EQ(f->Text5->text(), s("2"));
    // Another workstation stores its step 2 while this editor is open.
    const db::Db second = database()->openSecond(s("path-second"));
    ASSERT_TRUE(plan::budgetsystem::addPlanStep(second, test::logInSuperuser(second),
                                                plan::budgetsystem::loadPlanPath(second, sys)->system,
                                                {s("D2"), s("P21"), QString()})
                    .isDone());
    click(f->Command9);
    clickNode(f->TreeView2, s("$D1"));
    f->Combo11->setListIndex(f->Combo11->findText(s("P12 科员")));
    click(f->Command35);
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D1 P11"), s("2 D2 P21"), s("3 D1 P12")}));
    EXPECT_EQ(gridSteps(f).size(), 3);
}

// Page 5: the budget-adjustment paths of the chosen system and their steps.
class AdjustmentPage : public PlanPathPage {
protected:
    Frm预算计划体系设置 *openPage5() {
        auto *f = openWindow();
        chooseRow(f, 1);
        f->TabStrip1->setSelectedIndex(5);
        QApplication::processEvents();
        return f;
    }

    // Fills the path editor (new mode) and saves.
    static void enterPath(Frm预算计划体系设置 *f, const char *number, const char *name, const char *upper,
                          const char *lower, const char *category) {
        if (f->Command20[0]->text() == s("新增"))
            click(f->Command20[0]);
        type(f->Text7[0], s(number));
        type(f->Text7[1], s(name));
        type(f->Text7[2], s(upper));
        type(f->Text7[3], s(lower));
        f->Combo15->setListIndex(f->Combo15->findText(s(category)));
        click(f->Command20[1]);
    }

    static void addStep5(Frm预算计划体系设置 *f, const char *dept, const char *post) {
        if (f->Command25[0]->text() == s("新增"))
            click(f->Command25[0]);
        click(f->Command22);
        clickNode(f->TreeView1, s("$") + s(dept));
        f->Combo16->setListIndex(f->Combo16->findText(s(post)));
        click(f->Command25[1]);
    }

    static QStringList storedPaths() {
        return column("SELECT 审批路径编号, 审批路径名称, 上限, 下限, 科目类别, 体系编号, CASE WHEN 终止日期 IS NULL THEN '-' ELSE 'ended' END "
                      "FROM 预算调整审批路径设置 ORDER BY ID");
    }
    static QStringList storedSteps5() {
        return column("SELECT 审批路径编号, 审批序号, 部门编号, 岗位编号 FROM 预算调整审批路径 ORDER BY 审批路径编号, 审批序号");
    }
};

TEST_F(AdjustmentPage, APathIsAddedWithTwoStepsThatMoveAndIsEnded) {
    db().exec(s("INSERT INTO 预算调整科目类别 (科目类别) VALUES ('差旅类')"));
    dlg::DialogScript script;
    auto *f = openPage5();
    EXPECT_EQ(f->Command20[0]->text(), s("取消"));  // no path yet: the editor is open for one
    EXPECT_FALSE(f->Command25[0]->isEnabled());     // no steps under a number being typed
    EXPECT_EQ(f->Combo15->ListCount(), 2);
    enterPath(f, "TZ01", "大额调整", "50000", "1000.5", "差旅类");
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    ASSERT_EQ(storedPaths().size(), 1);
    EXPECT_TRUE(storedPaths()[0].startsWith(s("TZ01 大额调整 50000"))) << storedPaths()[0].toStdString();
    EXPECT_EQ(f->MSFlexGrid6->TextMatrix(1, 3), s("50000.00"));
    EXPECT_EQ(f->MSFlexGrid6->TextMatrix(1, 4), s("1000.50"));
    EXPECT_EQ(f->Command20[0]->text(), s("新增"));

    addStep5(f, "D1", "P11 处长");
    addStep5(f, "D2", "P21 处长");
    EXPECT_EQ(storedSteps5(), (QStringList{s("TZ01 1 D1 P11"), s("TZ01 2 D2 P21")}));
    clickCell(f->MSFlexGrid5, 1, 1);
    click(f->Command21[1]);
    EXPECT_EQ(storedSteps5(), (QStringList{s("TZ01 1 D2 P21"), s("TZ01 2 D1 P11")}));
    EXPECT_EQ(f->Text8[0]->text(), s("2"));  // the moved step stays picked

    script.answer(dlg::vbYes);
    click(f->Command20[2]);
    EXPECT_EQ(script.lastText(), s("确认要终止TZ01号审批路径设置？"));
    EXPECT_EQ(f->MSFlexGrid6->TextMatrix(1, 7), dates::show(QDate::currentDate()));
    // An ended path is still listed and takes steps.
    addStep5(f, "D1", "P12 科员");
    EXPECT_EQ(storedSteps5().size(), 3);
}

TEST_F(AdjustmentPage, AmountsAndNumbersAreCheckedBeforeAnythingIsStored) {
    const qint64 other = insertSystem("TX02", "教学支出");
    db().exec(s("INSERT INTO 预算调整审批路径设置 (审批路径编号, 审批路径名称, 上限, 下限, 体系编号, 科目类别) "
                "VALUES ('TZ09', '别的体系', 0, 0, 'TX02', '全部科目')"));
    const struct {
        const char *number, *upper, *lower, *message;
    } cases[] = {
        {"TZ01", "12abc", "0", "请输入正确的上限金额"},
        {"TZ01", "100", "abc", "请输入正确的下限金额"},
        {"TZ01", "10.005", "0", "请输入正确的上限金额"},
        {"TZ09", "100", "0", "TZ09 已经存在，请输入新的路径编号"},  // another system's number
        {"", "100", "0", "请输入审批路径编号"},
    };
    dlg::DialogScript script;
    auto *f = openPage5();
    for (const auto &c : cases) {
        enterPath(f, c.number, "调整", c.upper, c.lower, "全部科目");
        EXPECT_EQ(script.lastText(), s(c.message)) << c.number << " " << c.upper << " " << c.lower;
    }
    EXPECT_EQ(storedPaths().size(), 1);
    // Another workstation takes TZ01 while the editor is open.
    const db::Db second = database()->openSecond(s("adjust-second"));
    ASSERT_TRUE(plan::budgetsystem::addAdjustmentPath(second, test::logInSuperuser(second),
                                                      plan::budgetsystem::loadAdjustmentPaths(second, other)->system,
                                                      {s("TZ01"), s("另一台"), {}, s("全部科目"), {}, {}})
                    .isDone());
    enterPath(f, "TZ01", "调整", "-1,000.25", "0", "全部科目");
    EXPECT_EQ(script.lastText(), s("TZ01 已经存在，请输入新的路径编号"));
    enterPath(f, "TZ02", "调整", "-1,000.25", "0", "全部科目");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算调整审批路径设置 WHERE 审批路径编号 = 'TZ02' AND 上限 = -1000.25 "
                    "AND 体系编号 = 'TX01'"),
              1);
}

TEST_F(AdjustmentPage, PathsGoWithTheirStepsAndFollowTheirSystem) {
    db().exec(s("INSERT INTO 预算调整科目类别 (科目类别) VALUES ('差旅类')"));
    dlg::DialogScript script;
    auto *f = openPage5();
    enterPath(f, "TZ01", "甲", "100", "0", "全部科目");
    addStep5(f, "D1", "P11 处长");
    enterPath(f, "TZ02", "乙", "200", "0", "差旅类");
    addStep5(f, "D2", "P21 处长");
    EXPECT_EQ(storedSteps5(), (QStringList{s("TZ01 1 D1 P11"), s("TZ02 1 D2 P21")}));

    // The category of TZ02 is removed: picking the path leaves the box
    // empty, and saving asks for one instead of storing another.
    db().exec(s("DELETE FROM 预算调整科目类别"));
    QTimer::singleShot(0, [] { click(dynamic_cast<frm预算调整科目类别设置 *>(QApplication::activeModalWidget())->Command3); });
    click(f->Command19);
    clickCell(f->MSFlexGrid6, 2, 1);
    EXPECT_EQ(f->Combo15->ListIndex(), -1);
    click(f->Command20[1]);
    EXPECT_EQ(script.lastText(), s("请输入调整科目类别"));

    // Deleting TZ01 takes its steps.
    clickCell(f->MSFlexGrid6, 1, 1);
    script.answer(dlg::vbYes);
    click(f->Command20[3]);
    EXPECT_EQ(script.lastText(), s("确认要删除TZ01号审批路径设置？"));
    EXPECT_EQ(storedSteps5(), QStringList{s("TZ02 1 D2 P21")});
    unloadAll();

    // A new system number carries the paths; deleting the system takes them.
    plan::budgetsystem::HeaderInput h{s("TX09"), s("行政支出"), s("行政部门"), s("预算主表"), s("年度控制"), {}, {}, s("2026-01-01")};
    ASSERT_TRUE(
        plan::budgetsystem::modifySystem(db(), *plan::budgetsystem::systemById(db(), sys)->image, h, *keeper()).isDone());
    EXPECT_EQ(column("SELECT 体系编号 FROM 预算调整审批路径设置"), QStringList{s("TX09")});
    ASSERT_TRUE(
        plan::budgetsystem::deleteSystem(db(), *plan::budgetsystem::systemById(db(), sys)->image, *keeper()).isDone());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算调整审批路径设置"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算调整审批路径"), 0);
}

class CategoryDialog : public BudgetSystemWindow {};

TEST_F(CategoryDialog, CategoriesAreAddedRenamedAndDeleted) {
    dlg::DialogScript script;
    auto *d = new frm预算调整科目类别设置();
    d->Show();
    QApplication::processEvents();
    EXPECT_EQ(d->Command1->text(), s("取消"));  // an empty table opens for the first one
    click(d->Command2);
    EXPECT_EQ(script.lastText(), s("请输入科目类别"));
    for (const char *name : {"差旅类", "O'Brien 类", "会议类"}) {
        if (d->Command1->text() == s("新增"))
            click(d->Command1);
        type(d->Text1[0], s(name));
        type(d->Text1[1], s(""));
        click(d->Command2);
    }
    EXPECT_EQ(column("SELECT 科目类别 || '|' || COALESCE(说明, '<null>') FROM 预算调整科目类别 ORDER BY ID"),
              (QStringList{s("差旅类|<null>"), s("O'Brien 类|<null>"), s("会议类|<null>")}));
    EXPECT_EQ(d->MSFlexGrid1->Rows(), 4);

    click(d->Command1);
    type(d->Text1[0], s("差旅类"));
    click(d->Command2);
    EXPECT_EQ(script.lastText(), s("差旅类科目类别已经设置"));
    click(d->Command1);  // 取消

    // Editing refuses another row's name and an empty one.
    clickCell(d->MSFlexGrid1, 2, 1);
    EXPECT_EQ(d->Text1[0]->text(), s("O'Brien 类"));
    type(d->Text1[0], s("会议类"));
    click(d->Command2);
    EXPECT_EQ(script.lastText(), s("会议类科目类别已经设置"));
    type(d->Text1[0], s(""));
    click(d->Command2);
    EXPECT_EQ(script.lastText(), s("请输入科目类别"));
    type(d->Text1[0], s("培训类"));
    type(d->Text1[1], s("新说明"));
    click(d->Command2);
    EXPECT_EQ(column("SELECT 科目类别 || '|' || COALESCE(说明, '') FROM 预算调整科目类别 ORDER BY ID").value(1), s("培训类|新说明"));

    clickCell(d->MSFlexGrid1, 1, 1);
    script.answer(dlg::vbYes);
    click(d->Command4);
    EXPECT_EQ(script.lastText(), s("确认删除“差旅类”科目类别?"));
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 0), s("1"));
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 1), s("培训类"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算调整科目类别"), 2);
}

TEST_F(CategoryDialog, OpensModallyFromThePathPageWhichListsItsCategoriesAfterwards) {
    insertSystem("TX01", "行政支出");
    dlg::DialogScript script;
    auto *f = openWindow();
    chooseRow(f, 1);
    f->TabStrip1->setSelectedIndex(5);
    QTimer::singleShot(0, [] {
        auto *d = dynamic_cast<frm预算调整科目类别设置 *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        type(d->Text1[0], s("会议类"));
        click(d->Command2);
        click(d->Command3);
    });
    click(f->Command19);
    QStringList listed;
    for (int i = 0; i < f->Combo15->ListCount(); ++i)
        listed << f->Combo15->List(i);
    EXPECT_EQ(listed, (QStringList{s("全部科目"), s("会议类")}));
    EXPECT_EQ(f->Combo15->ListIndex(), -1);
}

// What another workstation saves meanwhile, in a process of its own, through
// its own windows' functions: args[0] says what, args[1] the system's ID.
const bool kAnotherWorkstation = test::registerChildTask(
    QStringLiteral("budget-system-another-workstation"), [](const db::Db &conn, const QStringList &args) {
        namespace bs = plan::budgetsystem;
        const QString what = args.value(0);
        const qint64 sys = args.value(1).toLongLong();
        const core::ActingUser user = test::budgetKeeper(conn);
        const auto header = [&] { return *bs::systemById(conn, sys)->image; };
        const auto order = [&] {
            std::vector<bs::OrderEntry> out;
            for (const bs::SystemRow &r : bs::loadRows(conn, sys))
                out.push_back({r.id, int(out.size()) + 1});
            return out;
        };
        const auto rows = [&] { return bs::loadRowList(conn, sys).image; };
        const auto ids = [&] {
            std::vector<qint64> out;
            for (const bs::OrderEntry &e : order())
                out.push_back(e.id);
            return out;
        };
        db::WriteResult r = db::WriteResult::refused(QStringLiteral("nothing asked"));
        if (what == QLatin1String("row")) {
            // Row 2 marked as a formula row under a new name, then its formula saved.
            bs::SystemRow row = bs::loadRows(conn, sys)[1];
            bs::RowInput in{row.subject, QStringLiteral("印刷及复印费"), row.source, row.remark, row.extraction, true, false};
            r = bs::updateRow(conn, header(), rows(), *row.image, in, order(), user);
            if (r.isDone())
                r = bs::saveFormula(conn, header(), rows(), *bs::loadRows(conn, sys)[1].image, QStringLiteral("R1E*2"),
                                    ids(), user);
        } else if (what == QLatin1String("formula")) {
            r = bs::saveFormula(conn, header(), rows(), *bs::loadRows(conn, sys)[2].image, QStringLiteral("R2E*3"), ids(),
                                user);
        } else if (what == QLatin1String("header")) {
            const bs::SystemSummary h = *bs::systemById(conn, sys);
            r = bs::modifySystem(conn, *h.image,
                                 {h.number, QStringLiteral("行政支出（另一工作站）"), h.categoryName, h.budgetType, h.control,
                                  h.remark, h.planWord, h.start.toString(QStringLiteral("yyyy-MM-dd"))},
                                 user);
        } else if (what == QLatin1String("step")) {
            const bs::PlanPath path = *bs::loadPlanPath(conn, sys);
            r = bs::updatePlanStep(conn, test::logInSuperuser(conn), path.system, *path.steps[0].image,
                                   {QStringLiteral("D2"), QStringLiteral("P21"), QString()});
        } else if (what == QLatin1String("later-step")) {
            const bs::PlanPath path = *bs::loadPlanPath(conn, sys);
            r = bs::updatePlanStep(conn, test::logInSuperuser(conn), path.system, *path.steps[1].image,
                                   {QStringLiteral("D2"), QStringLiteral("P21"), QString()});
        } else if (what == QLatin1String("later-adjustment-step")) {
            const bs::AdjustmentPaths paths = *bs::loadAdjustmentPaths(conn, sys);
            const bs::AdjustmentSteps steps = bs::loadAdjustmentSteps(conn, *paths.paths[0].image);
            r = bs::updateAdjustmentStep(conn, test::logInSuperuser(conn), *paths.paths[0].image, *steps.steps[1].image,
                                         {QStringLiteral("D2"), QStringLiteral("P21"), QString()});
        } else if (what == QLatin1String("path")) {
            const bs::AdjustmentPaths paths = *bs::loadAdjustmentPaths(conn, sys);
            const bs::AdjustmentPath &p = paths.paths[0];
            r = bs::updateAdjustmentPath(conn, test::logInSuperuser(conn), paths.system, *p.image,
                                         {p.number, QStringLiteral("另一工作站的路径"), p.remark, p.category,
                                          Money::fromInt(777), p.lower});
        } else if (what == QLatin1String("category")) {
            r = bs::updateAdjustmentCategory(conn, *bs::loadAdjustmentCategories(conn)[0].image,
                                             QStringLiteral("另一工作站的类别"), QString(), user);
        }
        return r.isDone() ? 0 : 4;
    });

// Every editing window of the budget systems keeps what it read: another
// workstation's save meanwhile (a real second process) meets "changed
// meanwhile" at 确定, is kept as it stands, and the window shows it.
class TwoWorkstations : public AdjustmentPage {
protected:
    void SetUp() override {
        AdjustmentPage::SetUp();
        insertRow(sys, 1, "5010201", "办公费");
        insertRow(sys, 2, "5010202", "印刷费");
        insertRow(sys, 3, "5010203", "差旅费", "");
        insertStep(1, "D1", "P11");
        db().exec(s("INSERT INTO 预算调整科目类别 (科目类别) VALUES ('差旅类')"));
        db().exec(s("INSERT INTO 预算调整审批路径设置 (审批路径编号, 审批路径名称, 上限, 下限, 体系编号, 科目类别) "
                    "VALUES ('TZ01', '小额调整', 1000, 0, 'TX01', '全部科目')"));
    }

    // The other workstation saves `what` now, and is done.
    void anotherWorkstationSaves(const char *what) {
        const auto outcomes = test::runTogether(s("budget-system-another-workstation"), database()->settings(),
                                                {{s(what), QString::number(sys)}});
        ASSERT_EQ(outcomes.size(), 1u);
        ASSERT_EQ(outcomes[0].exitCode, 0) << outcomes[0].output.toStdString();
    }

    static void expectToldChangedMeanwhile(const dlg::DialogScript &script, const char *what) {
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改"))) << what << ": " << script.lastText().toStdString();
    }
};

TEST_F(TwoWorkstations, AStaleRowEditorMeetsTheFormulaAndNameSavedMeanwhile) {
    dlg::DialogScript script;
    auto *f = openOnRowsPage(2);
    type(f->Text3[2], s("只改备注"));
    anotherWorkstationSaves("row");
    click(f->Command10);
    expectToldChangedMeanwhile(script, "row editor");
    EXPECT_EQ(column("SELECT 科目名称 || ' ' || 是否有公式 || ' ' || COALESCE(公式, '<null>') || ' ' || COALESCE(备注, '') "
                     "FROM 预算体系明细表 WHERE 序 = 2"),
              QStringList{s("印刷及复印费 1 R1E*2 ")});
    EXPECT_EQ(column("SELECT f.公式 FROM 公式表 f INNER JOIN 预算体系明细表 d ON d.ID = f.体系明细ID WHERE d.序 = 2"),
              QStringList{s("R1E*2")});
    // The list shows the row as stored, and marks no row while the editor,
    // read again, is empty.
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, 6), s("R1E*2"));
    EXPECT_TRUE(f->Text3[0]->text().isEmpty());
    EXPECT_EQ(f->MSFlexGrid2->Row(), 0);
    EXPECT_EQ(f->MSFlexGrid2->RowSel(), 0);
    // The arrows move no row that is not chosen.
    click(f->Command27[0]);
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(3, 1), s("5010203"));
    EXPECT_TRUE(f->Text3[0]->text().isEmpty());
}

TEST_F(TwoWorkstations, EveryOtherEditingWindowMeetsTheSaveMeanwhile) {
    const struct Case {
        const char *what;
        std::function<void(Frm预算计划体系设置 *)> edit;  // the window opened, the record picked and changed
        std::function<void(Frm预算计划体系设置 *)> save;
        const char *stored;  // what the other workstation saved, as it stays
        const char *query;
    } cases[] = {
        {"formula",
         [](Frm预算计划体系设置 *f) {
             chooseRow(f, 1);
             f->TabStrip1->setSelectedIndex(2);
             clickRow(f, 3);
             f->TabStrip1->setSelectedIndex(3);
             QApplication::processEvents();
             clickCell(f->MSFlexGrid3, 1, 1);
         },
         [](Frm预算计划体系设置 *f) { click(f->Command31); }, "R2E*3",
         "SELECT 公式 FROM 预算体系明细表 WHERE 序 = 3"},
        {"header",
         [](Frm预算计划体系设置 *f) {
             chooseRow(f, 1);
             type(f->Text1[3], s("只改备注"));
         },
         [](Frm预算计划体系设置 *f) { click(f->Command2); }, "行政支出（另一工作站） ",
         "SELECT 体系名称 || ' ' || COALESCE(备注, '') FROM 预算体系索引"},
        {"step",
         [](Frm预算计划体系设置 *f) {
             chooseRow(f, 1);
             f->TabStrip1->setSelectedIndex(4);
             QApplication::processEvents();
             clickCell(f->MSFlexGrid4, 1, 1);
             f->Combo11->setListIndex(f->Combo11->findText(s("P12 科员")));
         },
         [](Frm预算计划体系设置 *f) { click(f->Command35); }, "1 D2 P21",
         "SELECT 环节序号 || ' ' || 部门编号 || ' ' || 岗位编号 FROM 预算审核路径设置"},
        {"path",
         [](Frm预算计划体系设置 *f) {
             chooseRow(f, 1);
             f->TabStrip1->setSelectedIndex(5);
             QApplication::processEvents();
             clickCell(f->MSFlexGrid6, 1, 1);
             type(f->Text7[1], s("只改名称"));
         },
         [](Frm预算计划体系设置 *f) { click(f->Command20[1]); }, "另一工作站的路径 777",
         "SELECT 审批路径名称 || ' ' || CAST(上限 AS INTEGER) FROM 预算调整审批路径设置"},
    };
    for (const Case &c : cases) {
        dlg::DialogScript script;
        auto *f = openWindow();
        c.edit(f);
        anotherWorkstationSaves(c.what);
        c.save(f);
        expectToldChangedMeanwhile(script, c.what);
        EXPECT_EQ(column(c.query), QStringList{s(c.stored)}) << c.what;
        unloadAll();
    }
    // The category dialog.
    dlg::DialogScript script;
    auto *d = new frm预算调整科目类别设置();
    d->Show();
    QApplication::processEvents();
    clickCell(d->MSFlexGrid1, 1, 1);
    type(d->Text1[1], s("只改说明"));
    anotherWorkstationSaves("category");
    click(d->Command2);
    expectToldChangedMeanwhile(script, "category");
    EXPECT_EQ(column("SELECT 科目类别 || ' ' || COALESCE(说明, '') FROM 预算调整科目类别"), QStringList{s("另一工作站的类别 ")});
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 1), s("另一工作站的类别"));
}

// A write that moves rows beside the one the user picked (deleting a row
// or a step moves the later ones up, 保存序号 renumbers every row) compares
// them all as the page showed them: another workstation's change of one of
// them meanwhile meets "changed meanwhile", stays as it was saved, and the
// page shows it.
TEST_F(TwoWorkstations, AWriteThatMovesTheOtherRowsMeetsTheirChangeMeanwhile) {
    insertStep(2, "D1", "P12");
    db().exec(s("INSERT INTO 预算调整审批路径 (审批路径编号, 审批序号, 部门编号, 岗位编号) VALUES "
                "('TZ01', 1, 'D1', 'P11'), ('TZ01', 2, 'D1', 'P12')"));
    const char *rows = "SELECT 序 || ' ' || 明细科目代号 || ' ' || COALESCE(公式, '-') FROM 预算体系明细表 ORDER BY 序";
    const struct Case {
        const char *what;
        const char *other;  // what the other workstation saves
        std::function<void(Frm预算计划体系设置 *)> pick;
        std::function<void(Frm预算计划体系设置 *)> write;
        const char *query;
        QStringList stored;
    } cases[] = {
        {"deleting row 1", "formula", [](Frm预算计划体系设置 *f) { clickRow(f, 1); },
         [](Frm预算计划体系设置 *f) { click(f->Command8); }, rows,
         {s("1 5010201 -"), s("2 5010202 -"), s("3 5010203 R2E*3")}},
        {"numbering moved rows", "formula",
         [](Frm预算计划体系设置 *f) {
             clickRow(f, 1);
             click(f->Command27[1]);
         },
         [](Frm预算计划体系设置 *f) { click(f->Command28); }, rows,
         {s("1 5010201 -"), s("2 5010202 -"), s("3 5010203 R2E*3")}},
        {"deleting plan step 1", "later-step",
         [](Frm预算计划体系设置 *f) {
             f->TabStrip1->setSelectedIndex(4);
             QApplication::processEvents();
             clickCell(f->MSFlexGrid4, 1, 1);
         },
         [](Frm预算计划体系设置 *f) { click(f->Command34); },
         "SELECT 环节序号 || ' ' || 部门编号 || ' ' || 岗位编号 FROM 预算审核路径设置 ORDER BY 环节序号",
         {s("1 D1 P11"), s("2 D2 P21")}},
        {"deleting adjustment step 1", "later-adjustment-step",
         [](Frm预算计划体系设置 *f) {
             f->TabStrip1->setSelectedIndex(5);
             QApplication::processEvents();
             clickCell(f->MSFlexGrid6, 1, 1);
             clickCell(f->MSFlexGrid5, 1, 1);
         },
         [](Frm预算计划体系设置 *f) { click(f->Command25[2]); },
         "SELECT 审批序号 || ' ' || 部门编号 || ' ' || 岗位编号 FROM 预算调整审批路径 ORDER BY 审批序号",
         {s("1 D1 P11"), s("2 D2 P21")}},
    };
    for (const Case &c : cases) {
        dlg::DialogScript script;
        script.answer(dlg::vbYes);
        auto *f = openWindow();
        chooseRow(f, 1);
        f->TabStrip1->setSelectedIndex(2);
        QApplication::processEvents();
        c.pick(f);
        anotherWorkstationSaves(c.other);
        c.write(f);
        expectToldChangedMeanwhile(script, c.what);
        EXPECT_EQ(column(c.query), c.stored) << c.what;
        unloadAll();
        // The next case starts from the rows and steps as set up.
        db().exec(s("UPDATE 预算体系明细表 SET 公式 = '' WHERE 序 = 3"));
        db().exec(s("DELETE FROM 公式表"));
        db().exec(s("UPDATE 预算审核路径设置 SET 部门编号 = 'D1', 岗位编号 = 'P12' WHERE 环节序号 = 2"));
        db().exec(s("UPDATE 预算调整审批路径 SET 部门编号 = 'D1', 岗位编号 = 'P12' WHERE 审批序号 = 2"));
    }
}

// A write of page 2 or 3 that meets another workstation's change of the
// system's header shows the header as stored on every page, from the read
// that gave the window its new image: page 1's next 修改 writes what the user
// changes there and keeps every value the other workstation stored, never
// the values page 1 showed before.
TEST_F(TwoWorkstations, AConflictOnTheRowsOrFormulaPageFillsPageOneFromTheSameRead) {
    using F = Frm预算计划体系设置;
    const struct Case {
        const char *what;
        std::function<void(F *, dlg::DialogScript &)> write;  // on page 2, the system chosen
    } cases[] = {
        {"确定 of a row",
         [](F *f, dlg::DialogScript &) {
             clickRow(f, 2);
             type(f->Text3[2], s("只改备注"));
             click(f->Command10);
         }},
        {"保存序号",
         [](F *f, dlg::DialogScript &) {
             clickRow(f, 2);
             click(f->Command27[0]);
             click(f->Command28);
         }},
        {"新增 of a row",
         [](F *f, dlg::DialogScript &) {
             click(f->Command12);
             enterRow(f, "501020301", "国内差旅费");
         }},
        {"删除项目",
         [](F *f, dlg::DialogScript &script) {
             clickRow(f, 1);
             script.answer(dlg::vbYes);
             click(f->Command8);
         }},
        {"保存公式",
         [](F *f, dlg::DialogScript &) {
             clickRow(f, 3);
             f->TabStrip1->setSelectedIndex(3);
             QApplication::processEvents();
             clickCell(f->MSFlexGrid3, 1, 1);
             click(f->Command31);
         }},
    };
    const db::Db other = database()->openSecond(s("budget-pages-header"));
    int i = 0;
    for (const Case &c : cases) {
        ++i;
        dlg::DialogScript script;
        auto *f = openWindow();
        chooseRow(f, 1);
        f->TabStrip1->setSelectedIndex(2);
        QApplication::processEvents();
        // The other workstation stores new values in every box of the header
        // but the plan word.
        const QString name = s("行政支出%1").arg(i), remark = s("另一工作站的备注%1").arg(i);
        const QString control = i % 2 ? s("月度控制") : s("年度控制"), category = i % 2 ? s("02") : s("01");
        const QDate start(2026, i + 1, 1);
        other.exec(s("UPDATE 预算体系索引 SET 体系名称 = ?, 备注 = ?, 预算控制 = ?, 部门类别代号 = ?, 起始日期 = ? WHERE ID = ?"),
                   {name, remark, control, category, start, sys});
        c.write(f, script);
        expectToldChangedMeanwhile(script, c.what);
        EXPECT_EQ(f->Text2[1]->text(), name) << c.what;
        // Page 1 shows what is stored; the user changes the plan word alone.
        f->TabStrip1->setSelectedIndex(1);
        EXPECT_EQ(f->Text1[3]->text(), remark) << c.what;
        type(f->Text1[4], s("JH%1").arg(i));
        script.clear();
        click(f->Command2);
        EXPECT_TRUE(script.asked().empty()) << c.what << ": " << script.lastText().toStdString();
        const plan::budgetsystem::SystemSummary stored = *plan::budgetsystem::systemById(db(), sys);
        EXPECT_EQ((QStringList{stored.name, stored.remark, stored.control, stored.categoryCode, dates::show(stored.start),
                               stored.planWord}),
                  (QStringList{name, remark, control, category, dates::show(start), s("JH%1").arg(i)}))
            << c.what;
        unloadAll();
    }
}

// A write of one page that changes the system's header (its mode, its
// remark, its profit formula, a numbering that renumbers the profit
// formula) leaves every page with the header as that write left it: the
// next write of any other page is never told that another user changed the
// system, and stores what the user typed.
TEST_F(TwoWorkstations, OneWriteOfTheHeaderIsNeverToldAsAnothersOnTheNextPage) {
    using F = Frm预算计划体系设置;
    using Write = std::function<void(F *)>;
    const auto onPage = [](F *f, int page) {
        f->TabStrip1->setSelectedIndex(page);
        QApplication::processEvents();
    };
    const Write mode = [&](F *f) {
        onPage(f, 4);
        click(f->Check2);
    };
    const Write header = [&](F *f) {
        onPage(f, 1);
        type(f->Text1[3], s("本站的体系备注"));
        click(f->Command2);
    };
    const Write profit = [&](F *f) {
        onPage(f, 3);
        type(f->Text10, s("5010203"));
        click(f->Command43[0]);
    };
    const Write numbering = [&](F *f) {
        onPage(f, 2);
        clickRow(f, 1);
        click(f->Command27[1]);
        click(f->Command28);
    };
    const Write row = [&](F *f) {
        onPage(f, 2);
        click(f->Command10);  // what was typed into the row before
    };
    const Write step = [&](F *f) {
        onPage(f, 4);
        clickCell(f->MSFlexGrid4, 1, 1);
        f->Combo11->setListIndex(f->Combo11->findText(s("P12 科员")));
        click(f->Command35);
    };
    const Write path = [&](F *f) {
        onPage(f, 5);
        clickCell(f->MSFlexGrid6, 1, 1);
        type(f->Text7[1], s("本站的路径"));
        click(f->Command20[1]);
    };
    const struct Case {
        const char *what;
        Write first, then;
        const char *query, *stored;  // what `then` wrote
    } cases[] = {
        {"mode, then a row typed before", mode, row, "SELECT 备注 FROM 预算体系明细表 WHERE 明细科目代号 = '5010202'",
         "本站的科目备注"},
        {"mode, then the header", mode, header, "SELECT 备注 FROM 预算体系索引", "本站的体系备注"},
        {"mode, then a path", mode, path, "SELECT 审批路径名称 FROM 预算调整审批路径设置", "本站的路径"},
        {"header, then the mode", header, mode, "SELECT 平行审批 FROM 预算体系索引", "1"},
        {"header, then a path", header, path, "SELECT 审批路径名称 FROM 预算调整审批路径设置", "本站的路径"},
        {"profit formula, then a step", profit, step, "SELECT 岗位编号 FROM 预算审核路径设置", "P12"},
        {"profit formula, then the mode", profit, mode, "SELECT 平行审批 FROM 预算体系索引", "1"},
        {"numbering, then a path", numbering, path, "SELECT 审批路径名称 FROM 预算调整审批路径设置", "本站的路径"},
        {"numbering, then the mode", numbering, mode, "SELECT 平行审批 FROM 预算体系索引", "1"},
    };
    for (const Case &c : cases) {
        db().exec(s("UPDATE 预算体系索引 SET 平行审批 = 0, 备注 = NULL, 利润计算公式 = 'R1E', 利润计算对应科目 = NULL"));
        db().exec(s("UPDATE 预算体系明细表 SET 备注 = NULL, 公式 = CASE WHEN 明细科目代号 = '5010203' THEN 'R1E+R2E' END"));
        db().exec(s("UPDATE 预算审核路径设置 SET 岗位编号 = 'P11'"));
        db().exec(s("UPDATE 预算调整审批路径设置 SET 审批路径名称 = '小额调整'"));
        dlg::DialogScript script;
        auto *f = openWindow();
        chooseRow(f, 1);
        // A row edited on page 2 and not yet saved.
        onPage(f, 2);
        clickRow(f, 2);
        type(f->Text3[2], s("本站的科目备注"));
        c.first(f);
        c.then(f);
        for (const QString &text : script.texts())
            EXPECT_FALSE(text.contains(s("已被其他用户修改"))) << c.what << ": " << text.toStdString();
        EXPECT_EQ(column(c.query), QStringList{s(c.stored)}) << c.what;
        unloadAll();
    }
}

// An editor beside a list writes the values it shows with the image they
// were read with: a list read again (its own 刷新, a reload after a refusal
// on another page, the window's own write on another page) never gives old
// values a fresh image. Another workstation's change of the record the
// editor shows is refused at the save, or shown before the save, and stays.
class StaleEditors : public TwoWorkstations {
protected:
    using F = Frm预算计划体系设置;

    void SetUp() override {
        TwoWorkstations::SetUp();
        db().exec(s("INSERT INTO 预算调整审批路径 (审批路径编号, 审批序号, 部门编号, 岗位编号) VALUES ('TZ01', 1, 'D1', 'P11')"));
    }

    static void onPage(F *f, int page) {
        f->TabStrip1->setSelectedIndex(page);
        QApplication::processEvents();
    }

    // Clicks a button the user can click now; a disabled one saves nothing.
    static void clickIfEnabled(QPushButton *b) {
        if (b->isEnabled())
            click(b);
    }

    // The records every case starts from.
    void restoreRecords() {
        db().exec(s("UPDATE 预算体系索引 SET 体系名称 = '行政支出', 备注 = NULL, 平行审批 = 0, 终止日期 = NULL WHERE ID = ?"), {sys});
        clearTables({s("预算体系明细表"), s("公式表"), s("预算审核路径设置"), s("预算调整审批路径")});
        insertRow(sys, 1, "5010201", "办公费");
        insertRow(sys, 2, "5010202", "印刷费");
        insertRow(sys, 3, "5010203", "差旅费", "");
        insertStep(1, "D1", "P11");
        db().exec(s("UPDATE 预算调整审批路径设置 SET 审批路径名称 = '小额调整', 说明 = NULL"));
        db().exec(s("INSERT INTO 预算调整审批路径 (审批路径编号, 审批序号, 部门编号, 岗位编号) VALUES ('TZ01', 1, 'D1', 'P11')"));
    }
};

// The formula page holds row 5 (R2E+R3E+R4E); another workstation saves
// R3E+R4E for it; this window's 保存序号 on the rows page meets that change:
// back on the formula page the box shows R3E+R4E, and the row added to it
// is added to what the other workstation stored.
TEST_F(StaleEditors, TheFormulaPageShowsTheFormulaStoredMeanwhileBeforeItSaves) {
    insertRow(sys, 4, "501020301", "国内差旅费");
    insertRow(sys, 5, "9999", "合计", "R2E+R3E+R4E");
    insertRow(sys, 6, "6001", "事业收入");
    const qint64 row5 = db().scalar(s("SELECT ID FROM 预算体系明细表 WHERE 序 = 5")).toLongLong();
    const db::Db other = database()->openSecond(s("stale-formula-page"));
    dlg::DialogScript script;
    auto *f = openOnRowsPage(5);
    onPage(f, 3);
    ASSERT_EQ(f->Text4->toPlainText(), s("R2E+R3E+R4E"));

    namespace bs = plan::budgetsystem;
    std::vector<qint64> ids;
    for (const bs::SystemRow &r : bs::loadRows(other, sys))
        ids.push_back(r.id);
    ASSERT_TRUE(bs::saveFormula(other, *bs::systemById(other, sys)->image, bs::loadRowList(other, sys).image,
                                *bs::rowById(other, row5)->image, s("R3E+R4E"), ids, test::budgetKeeper(other))
                    .isDone());

    onPage(f, 2);
    click(f->Command28);
    expectToldChangedMeanwhile(script, "保存序号");
    onPage(f, 3);
    EXPECT_EQ(f->Text4->toPlainText(), s("R3E+R4E"));
    EXPECT_EQ(f->Text2[8]->text(), s("9999"));
    click(f->Command13[13]);  // +
    clickCell(f->MSFlexGrid3, 6, 1);
    click(f->Command31);
    EXPECT_EQ(script.lastText(), s("公式已保存！"));
    EXPECT_EQ(column("SELECT 公式 FROM 预算体系明细表 WHERE ID = ?", {row5}), QStringList{s("R3E+R4E+R6E")});
}

// Step 1 edited (a remark typed); another workstation gives it another
// post; 刷新列表 shows the new post in the list while the editor keeps what
// it holds; 确定 is told that the step changed meanwhile, writes nothing,
// and the editor then shows the step as stored.
TEST_F(StaleEditors, AStepEditorKeptOver刷新列表MeetsTheStepChangedMeanwhile) {
    const db::Db other = database()->openSecond(s("stale-step-editor"));
    dlg::DialogScript script;
    auto *f = openWindow();
    chooseRow(f, 1);
    onPage(f, 4);
    clickCell(f->MSFlexGrid4, 1, 1);
    f->Text6->setPlainText(s("本站的备注"));
    namespace bs = plan::budgetsystem;
    const bs::PlanPath path = *bs::loadPlanPath(other, sys);
    ASSERT_TRUE(bs::updatePlanStep(other, test::logInSuperuser(other), path.system, *path.steps[0].image,
                                   {s("D2"), s("P21"), QString()})
                    .isDone());
    click(f->Command36);
    EXPECT_EQ(gridSteps(f), QStringList{s("1 1 教务处 处长")});
    EXPECT_EQ(f->Text11->text(), s("D1 财务处"));
    click(f->Command35);
    expectToldChangedMeanwhile(script, "确定");
    EXPECT_EQ(column("SELECT 部门编号 || ' ' || 岗位编号 || ' ' || COALESCE(备注, '-') FROM 预算审核路径设置"),
              QStringList{s("D2 P21 -")});
    EXPECT_EQ(f->Text11->text(), s("D2 教务处"));
    EXPECT_EQ(f->Combo11->Text(), s("P21 处长"));
    EXPECT_TRUE(f->Text6->toPlainText().isEmpty());
}

// After 刷新列表 the grid's current row is the last step: ↑ and ↓ act on
// it, not on the step the editor was filled from before.
TEST_F(StaleEditors, ArrowsAfter刷新列表MoveTheGridsCurrentRow) {
    insertStep(2, "D1", "P12");
    insertStep(3, "D2", "P21");
    dlg::DialogScript script;
    auto *f = openWindow();
    chooseRow(f, 1);
    onPage(f, 4);
    clickCell(f->MSFlexGrid4, 1, 1);
    click(f->Command36);
    ASSERT_EQ(f->MSFlexGrid4->Row(), 3);
    click(f->Command32[1]);  // ↓ on the last step: nothing moves
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D1 P11"), s("2 D1 P12"), s("3 D2 P21")}));
    click(f->Command32[0]);  // ↑: the last step moves up, its place keeps the editor
    EXPECT_EQ(storedSteps(), (QStringList{s("1 D1 P11"), s("2 D2 P21"), s("3 D1 P12")}));
    EXPECT_EQ(f->MSFlexGrid4->Row(), 3);
    EXPECT_EQ(f->Text5->text(), s("3"));
    EXPECT_EQ(f->Text11->text(), s("D1 财务处"));
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
}

// Every editor of the window, filled from record X; another workstation
// changes X; every way the window reads its lists again; then the editor's
// save: refused, or written from the values stored meanwhile; what the
// other workstation stored stays.
TEST_F(StaleEditors, NoRefreshGivesAnEditorsOldValuesAFreshImage) {
    using Act = std::function<void(F *)>;
    using Change = std::function<void(const db::Db &)>;
    const struct Editor {
        const char *what;
        Act fill;
        Change otherChanges;
        Act save;
        const char *query, *stored;
    } editors[] = {
        {"header", [](F *f) { type(f->Text1[3], s("本站的备注")); },
         [](const db::Db &o) { o.exec(s("UPDATE 预算体系索引 SET 体系名称 = '另一工作站的体系'")); },
         [](F *f) {
             onPage(f, 1);
             clickIfEnabled(f->Command2);
         },
         "SELECT 体系名称 FROM 预算体系索引", "另一工作站的体系"},
        {"row",
         [](F *f) {
             onPage(f, 2);
             clickRow(f, 2);
             type(f->Text3[2], s("本站的备注"));
         },
         [](const db::Db &o) { o.exec(s("UPDATE 预算体系明细表 SET 科目名称 = '另一工作站的名称' WHERE 序 = 2")); },
         [](F *f) {
             onPage(f, 2);
             clickIfEnabled(f->Command10);
         },
         "SELECT 科目名称 FROM 预算体系明细表 WHERE 明细科目代号 = '5010202'", "另一工作站的名称"},
        {"formula",
         [](F *f) {
             onPage(f, 2);
             clickRow(f, 3);
             onPage(f, 3);
             clickCell(f->MSFlexGrid3, 1, 1);
         },
         [](const db::Db &o) { o.exec(s("UPDATE 预算体系明细表 SET 公式 = 'R2E*3' WHERE 序 = 3")); },
         [](F *f) {
             onPage(f, 3);
             clickIfEnabled(f->Command31);
         },
         "SELECT 公式 FROM 预算体系明细表 WHERE 明细科目代号 = '5010203'", "R2E*3"},
        {"plan step",
         [](F *f) {
             onPage(f, 4);
             clickCell(f->MSFlexGrid4, 1, 1);
             f->Text6->setPlainText(s("本站的备注"));
         },
         [](const db::Db &o) { o.exec(s("UPDATE 预算审核路径设置 SET 部门编号 = 'D2', 岗位编号 = 'P21'")); },
         [](F *f) {
             onPage(f, 4);
             clickIfEnabled(f->Command35);
         },
         "SELECT 部门编号 || ' ' || 岗位编号 FROM 预算审核路径设置", "D2 P21"},
        {"adjustment path",
         [](F *f) {
             onPage(f, 5);
             clickCell(f->MSFlexGrid6, 1, 1);
             type(f->Text7[4], s("本站的说明"));
         },
         [](const db::Db &o) { o.exec(s("UPDATE 预算调整审批路径设置 SET 审批路径名称 = '另一工作站的路径'")); },
         [](F *f) {
             onPage(f, 5);
             clickIfEnabled(f->Command20[1]);
         },
         "SELECT 审批路径名称 FROM 预算调整审批路径设置", "另一工作站的路径"},
        {"adjustment step",
         [](F *f) {
             onPage(f, 5);
             clickCell(f->MSFlexGrid6, 1, 1);
             clickCell(f->MSFlexGrid5, 1, 1);
         },
         [](const db::Db &o) { o.exec(s("UPDATE 预算调整审批路径 SET 部门编号 = 'D2', 岗位编号 = 'P21'")); },
         [](F *f) {
             onPage(f, 5);
             clickIfEnabled(f->Command25[1]);
         },
         "SELECT 部门编号 || ' ' || 岗位编号 FROM 预算调整审批路径", "D2 P21"},
    };
    const struct Refresh {
        const char *what;
        std::function<void(F *, const db::Db &)> read;
    } refreshes[] = {
        {"显示所有体系",
         [](F *f, const db::Db &) {
             onPage(f, 1);
             click(f->Check1);
         }},
        {"刷新列表",
         [](F *f, const db::Db &) {
             onPage(f, 4);
             click(f->Command36);
         }},
        {"保存序号, the window's own or refused",
         [](F *f, const db::Db &) {
             onPage(f, 2);
             click(f->Command28);
         }},
        {"平行审批, the window's own or refused",
         [](F *f, const db::Db &) {
             onPage(f, 4);
             click(f->Check2);
         }},
        {"保存序号 refused by another row's change",
         [](F *f, const db::Db &o) {
             o.exec(s("UPDATE 预算体系明细表 SET 备注 = '另一工作站' WHERE 序 = 1"));
             onPage(f, 2);
             click(f->Command28);
         }},
        {"平行审批 refused by the header's change",
         [](F *f, const db::Db &o) {
             o.exec(s("UPDATE 预算体系索引 SET 备注 = '另一工作站'"));
             onPage(f, 4);
             click(f->Check2);
         }},
    };
    const db::Db other = database()->openSecond(s("stale-editors"));
    for (const Editor &e : editors) {
        for (const Refresh &r : refreshes) {
            restoreRecords();
            dlg::DialogScript script;
            auto *f = openWindow();
            chooseRow(f, 1);
            e.fill(f);
            e.otherChanges(other);
            r.read(f, other);
            e.save(f);
            EXPECT_EQ(column(e.query), QStringList{s(e.stored)}) << e.what << " after " << r.what;
            unloadAll();
        }
    }
}

// Each page's own save, with another workstation's change landing just
// after its COMMIT: the window keeps the system and the rows as its save
// left them, so the next save with nothing typed meets the change instead
// of taking it for its own; the other's change stays.
TEST_F(StaleEditors, EachPagesOwnSaveIsWhatItKeeps) {
    using Act = std::function<void(F *)>;
    // A click on a control of a page, with nothing typed.
    const auto clickOn = [](int page, std::function<QWidget *(F *)> control) -> Act {
        return [page, control](F *f) {
            onPage(f, page);
            click(control(f));
        };
    };
    const Act modifyHeader = clickOn(1, [](F *f) { return f->Command2; });
    const Act saveRow1 = [](F *f) {
        onPage(f, 2);
        clickRow(f, 1);
        click(f->Command10);
    };
    const Act saveOrder = [](F *f) {
        onPage(f, 2);
        clickRow(f, 1);
        click(f->Command27[1]);
        click(f->Command28);
    };
    const struct Case {
        const char *what;
        Act save;
        const char *theirs;
        Act saveAgain;
        const char *query, *stored;
    } cases[] = {
        {"保存序号, the header", saveOrder, "UPDATE 预算体系索引 SET 备注 = '另一工作站'", modifyHeader,
         "SELECT 备注 FROM 预算体系索引", "另一工作站"},
        {"保存序号, a row", saveOrder, "UPDATE 预算体系明细表 SET 科目名称 = '另一工作站' WHERE 序 = 1", saveRow1,
         "SELECT 科目名称 FROM 预算体系明细表 WHERE 序 = 1", "另一工作站"},
        {"a row deleted", [](F *f) {
             onPage(f, 2);
             clickRow(f, 2);
             click(f->Command8);  // 确认要删除: the script's first button, Yes
         },
         "UPDATE 预算体系索引 SET 备注 = '另一工作站'", modifyHeader, "SELECT 备注 FROM 预算体系索引", "另一工作站"},
        {"a row added", [](F *f) {
             onPage(f, 2);
             click(f->Command12);
             enterRow(f, "501020301", "国内差旅费");
         },
         "UPDATE 预算体系明细表 SET 科目名称 = '另一工作站' WHERE 序 = 1", saveRow1,
         "SELECT 科目名称 FROM 预算体系明细表 WHERE 序 = 1", "另一工作站"},
        {"解析计算公式", [](F *f) {
             onPage(f, 3);
             type(f->Text10, s("5010202"));
             click(f->Command43[0]);
         },
         "UPDATE 预算体系索引 SET 利润计算对应科目 = '5010201', 利润计算公式 = 'R1E'",
         clickOn(3, [](F *f) { return f->Command43[0]; }),
         "SELECT 利润计算对应科目 || ' ' || 利润计算公式 FROM 预算体系索引", "5010201 R1E"},
        {"平行审批", clickOn(4, [](F *f) { return f->Check2; }),
         "UPDATE 预算体系索引 SET 备注 = '另一工作站'", modifyHeader, "SELECT 备注 FROM 预算体系索引", "另一工作站"},
        {"a plan step", [](F *f) {
             onPage(f, 4);
             clickCell(f->MSFlexGrid4, 1, 1);
             f->Text6->setPlainText(s("本站的备注"));
             click(f->Command35);
         },
         "UPDATE 预算审核路径设置 SET 备注 = '另一工作站'",
         clickOn(4, [](F *f) { return f->Command35; }),
         "SELECT 备注 FROM 预算审核路径设置", "另一工作站"},
        {"an adjustment path", [](F *f) {
             onPage(f, 5);
             clickCell(f->MSFlexGrid6, 1, 1);
             type(f->Text7[4], s("本站的说明"));
             click(f->Command20[1]);
         },
         "UPDATE 预算调整审批路径设置 SET 审批路径名称 = '另一工作站'",
         clickOn(5, [](F *f) { return f->Command20[1]; }),
         "SELECT 审批路径名称 FROM 预算调整审批路径设置", "另一工作站"},
        {"an adjustment step", [](F *f) {
             onPage(f, 5);
             clickCell(f->MSFlexGrid6, 1, 1);
             clickCell(f->MSFlexGrid5, 1, 1);
             click(f->Command25[1]);
         },
         "UPDATE 预算调整审批路径 SET 岗位编号 = 'P12'",
         clickOn(5, [](F *f) { return f->Command25[1]; }),
         "SELECT 部门编号 || ' ' || 岗位编号 FROM 预算调整审批路径", "D1 P12"},
        {"a formula", [](F *f) {
             onPage(f, 2);
             clickRow(f, 3);
             onPage(f, 3);
             clickCell(f->MSFlexGrid3, 1, 1);
             click(f->Command31);
         },
         "UPDATE 预算体系明细表 SET 公式 = 'R2E*3' WHERE 序 = 3", clickOn(3, [](F *f) { return f->Command31; }),
         "SELECT 公式 FROM 预算体系明细表 WHERE 序 = 3", "R2E*3"},
        {"the system ended", [](F *f) {
             onPage(f, 1);
             type(f->Text1[10], s("2030-12-31"));
             click(f->Command4);
         },
         "UPDATE 预算体系索引 SET 备注 = '另一工作站'", modifyHeader, "SELECT 备注 FROM 预算体系索引", "另一工作站"},
        {"a plan step moved", [this](F *f) {
             insertStep(2, "D1", "P12");
             onPage(f, 4);
             click(f->Command36);  // 刷新列表
             clickCell(f->MSFlexGrid4, 1, 1);
             click(f->Command32[1]);
         },
         "UPDATE 预算审核路径设置 SET 备注 = '另一工作站' WHERE 岗位编号 = 'P11'",
         clickOn(4, [](F *f) { return f->Command35; }),
         "SELECT COALESCE(备注, '') FROM 预算审核路径设置 WHERE 岗位编号 = 'P11'", "另一工作站"},
        {"an adjustment step moved", [](F *f) {
             db().exec(s("INSERT INTO 预算调整审批路径 (审批路径编号, 审批序号, 部门编号, 岗位编号) VALUES ('TZ01', 2, 'D1', 'P12')"));
             chooseRow(f, 1);  // its path's steps read again
             onPage(f, 5);
             clickCell(f->MSFlexGrid6, 1, 1);
             clickCell(f->MSFlexGrid5, 1, 1);
             click(f->Command21[1]);
         },
         "UPDATE 预算调整审批路径 SET 部门编号 = 'D2', 岗位编号 = 'P21' WHERE 岗位编号 = 'P11'",
         clickOn(5, [](F *f) { return f->Command25[1]; }),
         "SELECT 审批序号 || ' ' || 岗位编号 FROM 预算调整审批路径 ORDER BY 审批序号", "1 P12|2 P21"},
    };
    const db::Db other = database()->openSecond(s("own-save-other"));
    for (const Case &c : cases) {
        restoreRecords();
        dlg::DialogScript script;
        auto *f = openWindow();
        chooseRow(f, 1);
        {
            test::AfterNextCommit after([&] { other.exec(s(c.theirs)); });
            c.save(f);
            ASSERT_EQ(after.ran(), 1) << c.what << ": " << script.lastText().toStdString();
        }
        c.saveAgain(f);
        expectToldChangedMeanwhile(script, c.what);
        EXPECT_EQ(column(c.query), s(c.stored).split(QLatin1Char('|'))) << c.what;
        unloadAll();
    }
}

// Every editor with a grid beside it, filled from the grid's row 1 and typed
// over: a move of the grid's row (a press released outside, an arrow) leaves
// the typing to row 1 and nothing of it to row 2; a refusal followed by a
// second save with nothing typed leaves what the other workstation stored.
TEST_F(StaleEditors, AnEditorWritesOnlyItsOwnRowAfterAMoveOrARefusal) {
    const struct Editor {
        const char *what;
        int page;
        FlexGrid *F::*grid;
        std::function<void(F *)> type;
        std::function<QPushButton *(F *)> saveButton;
        const char *theirs;  // another workstation's change of row 1
        const char *query;   // the remark of the row numbered ?
    } editors[] = {
        {"subject row", 2, &F::MSFlexGrid2, [](F *f) { type(f->Text3[2], s("本站的备注")); },
         [](F *f) { return f->Command10; }, "UPDATE 预算体系明细表 SET 科目名称 = '另一工作站', 备注 = '另一工作站' WHERE 序 = 1",
         "SELECT COALESCE(备注, '') FROM 预算体系明细表 WHERE 序 = ?"},
        {"plan step", 4, &F::MSFlexGrid4, [](F *f) { f->Text6->setPlainText(s("本站的备注")); },
         [](F *f) { return f->Command35; },
         "UPDATE 预算审核路径设置 SET 部门编号 = 'D2', 岗位编号 = 'P21', 备注 = '另一工作站' WHERE 环节序号 = 1",
         "SELECT COALESCE(备注, '') FROM 预算审核路径设置 WHERE 环节序号 = ?"},
        {"adjustment path", 5, &F::MSFlexGrid6, [](F *f) { type(f->Text7[4], s("本站的备注")); },
         [](F *f) { return f->Command20[1]; },
         "UPDATE 预算调整审批路径设置 SET 审批路径名称 = '另一工作站', 说明 = '另一工作站' WHERE 审批路径编号 = 'TZ01'",
         "SELECT COALESCE(说明, '') FROM 预算调整审批路径设置 WHERE 审批路径编号 = 'TZ0' || ?"},
    };
    const struct Move {
        const char *what;
        std::function<void(FlexGrid *)> move;
    } moves[] = {
        {"pressed on row 2, released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 2, 1); }},
        {"arrow down", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Down); }},
    };
    const auto remarkOf = [](const Editor &e, int row) { return column(e.query, {row}).value(0); };
    // Two of each record, and the editor open on the first with typing.
    const auto typedOverRow1 = [this](const Editor &e) {
        restoreRecords();
        insertStep(2, "D1", "P12");
        db().exec(s("INSERT INTO 预算调整审批路径设置 (审批路径编号, 审批路径名称, 上限, 下限, 体系编号, 科目类别) "
                    "VALUES ('TZ02', '大额调整', 9000, 1000, 'TX01', '全部科目')"));
        auto *f = openWindow();
        chooseRow(f, 1);
        onPage(f, e.page);
        clickCell(f->*e.grid, 1, 1);
        e.type(f);
        return f;
    };
    const db::Db other = database()->openSecond(s("editor-moves-other"));
    for (const Editor &e : editors) {
        for (const Move &m : moves) {
            dlg::DialogScript script;
            auto *f = typedOverRow1(e);
            m.move(f->*e.grid);
            click(e.saveButton(f));
            EXPECT_EQ(remarkOf(e, 2), s("")) << e.what << ", " << m.what;
            EXPECT_EQ(remarkOf(e, 1), s("本站的备注")) << e.what << ", " << m.what << ": " << script.lastText().toStdString();
            unloadAll();
            db().exec(s("DELETE FROM 预算调整审批路径设置 WHERE 审批路径编号 = 'TZ02'"));
        }
        dlg::DialogScript script;
        auto *f = typedOverRow1(e);
        other.exec(s(e.theirs));
        click(e.saveButton(f));
        expectToldChangedMeanwhile(script, e.what);
        clickIfEnabled(e.saveButton(f));  // the row editor is emptied: nothing to save
        EXPECT_EQ(remarkOf(e, 1), s("另一工作站")) << e.what << " saved again after the refusal";
        EXPECT_EQ(remarkOf(e, 2), s("")) << e.what << " saved again after the refusal";
        unloadAll();
        db().exec(s("DELETE FROM 预算调整审批路径设置 WHERE 审批路径编号 = 'TZ02'"));
    }
}

// Every editor filled from record A, then from record B that differs from it
// in every box the editor shows, B's lookups (a department category, a
// department and its post, an adjustment category) added after the window
// read its lists; B saved with nothing typed: the save goes through and B
// stays as stored.
TEST_F(StaleEditors, RecordBShownAfterRecordAIsSavedAsStored) {
    using Act = std::function<void(F *)>;
    const auto addLookupsAndRecordB = [] {
        db().exec(s("INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (3, '03', '科研部门')"));
        db().exec(s("INSERT INTO 职能部门new (职能部门编号, 职能部门名称) VALUES ('D3', '科研处')"));
        db().exec(s("INSERT INTO 员工档案 (工号, 姓名) VALUES ('E31', 'E31')"));
        db().exec(s("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号) VALUES ('P31', '科长', 'D3', 'E31')"));
        db().exec(s("INSERT INTO 岗位员工new (员工代号, 岗位代号) VALUES ('E31', 'P31')"));
        db().exec(s("INSERT INTO 预算调整科目类别 (科目类别) VALUES ('会议类')"));
    };
    const auto dropLookups = [] {
        db().exec(s("DELETE FROM 预算体系索引 WHERE 体系编号 = 'TX02'"));
        db().exec(s("DELETE FROM 职能部门类别 WHERE ID = 3"));
        db().exec(s("DELETE FROM 岗位员工new WHERE 员工代号 = 'E31'"));
        db().exec(s("DELETE FROM 岗位信息new WHERE 岗位代号 = 'P31'"));
        db().exec(s("DELETE FROM 员工档案 WHERE 工号 = 'E31'"));
        db().exec(s("DELETE FROM 职能部门new WHERE 职能部门编号 = 'D3'"));
        db().exec(s("DELETE FROM 预算调整审批路径设置 WHERE 审批路径编号 = 'TZ02'"));
        db().exec(s("DELETE FROM 预算调整科目类别 WHERE 科目类别 = '会议类'"));
    };
    const struct Editor {
        const char *what;
        const char *recordB;  // B as another workstation writes it, after the window opened
        Act aThenB, save;
        const char *query;  // B as stored
    } editors[] = {
        {"header",
         "INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 起始日期, 备注) "
         "VALUES ('TX02', '科研支出', 'KY', '03', '预算附表', '月度控制', '2025-03-01', 'B的备注')",
         [](F *f) {
             click(f->Check1);  // the list read again shows B
             chooseRow(f, 1);
             chooseRow(f, 2);
         },
         [](F *f) { click(f->Command2); },
         "SELECT 体系编号 || 体系名称 || 预算计划字 || 部门类别代号 || 预算类型 || 预算控制 || 备注 FROM 预算体系索引 "
         "WHERE 体系编号 = 'TX02'"},
        {"subject row",
         "UPDATE 预算体系明细表 SET 数据来源 = '代收代付', 是否结转 = 1, 备注 = 'B的备注', 对应数据代号 = 'R1E' WHERE 序 = 2",
         [](F *f) {
             chooseRow(f, 1);  // the rows read again
             onPage(f, 2);
             clickRow(f, 1);
             clickRow(f, 2);
         },
         [](F *f) { click(f->Command10); },
         "SELECT 明细科目代号 || 科目名称 || 是否有公式 || 数据来源 || 是否结转 || 备注 || 对应数据代号 FROM 预算体系明细表 "
         "WHERE 序 = 2"},
        {"plan step", "INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号, 备注) "
                      "SELECT ID, 2, 'D3', 'P31', 'B的备注' FROM 预算体系索引 WHERE 体系编号 = 'TX01'",
         [](F *f) {
             onPage(f, 4);
             click(f->Command36);  // 刷新列表
             clickCell(f->MSFlexGrid4, 1, 1);
             clickCell(f->MSFlexGrid4, 2, 1);
         },
         [](F *f) { click(f->Command35); },
         "SELECT 环节序号 || 部门编号 || 岗位编号 || 备注 FROM 预算审核路径设置 WHERE 环节序号 = 2"},
        {"adjustment path",
         "INSERT INTO 预算调整审批路径设置 (审批路径编号, 审批路径名称, 上限, 下限, 体系编号, 科目类别, 说明) "
         "VALUES ('TZ02', '会议调整', 9000, 1000, 'TX01', '会议类', 'B的说明')",
         [](F *f) {
             chooseRow(f, 1);  // the paths read again
             onPage(f, 5);
             clickCell(f->MSFlexGrid6, 1, 1);
             clickCell(f->MSFlexGrid6, 2, 1);
         },
         [](F *f) { click(f->Command20[1]); },
         "SELECT 审批路径编号 || 审批路径名称 || 上限 || 下限 || 科目类别 || 说明 FROM 预算调整审批路径设置 "
         "WHERE 审批路径编号 = 'TZ02'"},
        {"adjustment step",
         "INSERT INTO 预算调整审批路径 (审批路径编号, 审批序号, 部门编号, 岗位编号) VALUES ('TZ01', 2, 'D3', 'P31')",
         [](F *f) {
             chooseRow(f, 1);
             onPage(f, 5);
             clickCell(f->MSFlexGrid6, 1, 1);
             clickCell(f->MSFlexGrid5, 1, 1);
             clickCell(f->MSFlexGrid5, 2, 1);
         },
         [](F *f) { click(f->Command25[1]); },
         "SELECT 审批序号 || 部门编号 || 岗位编号 FROM 预算调整审批路径 WHERE 审批序号 = 2"},
    };
    for (const Editor &e : editors) {
        restoreRecords();
        dropLookups();
        dlg::DialogScript script;
        auto *f = openWindow();
        chooseRow(f, 1);
        addLookupsAndRecordB();
        db().exec(s(e.recordB));
        const QStringList before = column(e.query);
        ASSERT_EQ(before.size(), 1) << e.what;
        e.aThenB(f);
        {
            test::AfterNextCommit committed([] {});
            e.save(f);
            EXPECT_EQ(committed.ran(), 1) << e.what << ": " << script.texts().join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(column(e.query), before) << e.what;
        unloadAll();
    }
    dropLookups();
}

// The editors the table above leaves out, each filled from its grid's row 1
// and changed: the header beside the list of systems, and an adjustment step
// beside its path's steps. A move of the grid's row leaves the change to
// row 1 and nothing of it to row 2.
TEST_F(StaleEditors, TheHeaderAndAnAdjustmentStepWriteOnlyTheirOwnRowAfterAMove) {
    const struct Editor {
        const char *what;
        FlexGrid *F::*grid;
        std::function<void(F *)> open, change, save;
        const char *query;    // what row ? holds
        const char *changed;  // what row 1 holds once saved
    } editors[] = {
        {"header", &F::MSFlexGrid1, [](F *) {}, [](F *f) { type(f->Text1[3], s("本站的备注")); },
         [](F *f) { click(f->Command2); },
         "SELECT COALESCE(备注, '') FROM 预算体系索引 WHERE 体系编号 = 'TX0' || ?", "本站的备注"},
        {"adjustment step", &F::MSFlexGrid5,
         [](F *f) {
             onPage(f, 5);
             clickCell(f->MSFlexGrid6, 1, 1);
             clickCell(f->MSFlexGrid5, 1, 1);
         },
         [](F *f) { f->Combo16->setListIndex(f->Combo16->findText(s("P12 科员"))); },
         [](F *f) { click(f->Command25[1]); },
         "SELECT 岗位编号 FROM 预算调整审批路径 WHERE 审批序号 = CAST(? AS INTEGER)", "P12"},
    };
    const struct Move {
        const char *what;
        std::function<void(FlexGrid *)> move;
    } moves[] = {
        {"pressed on row 2, released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 2, 1); }},
        {"arrow down", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Down); }},
    };
    for (const Editor &e : editors) {
        for (const Move &m : moves) {
            restoreRecords();
            insertSystem("TX02", "教学支出");
            db().exec(s("INSERT INTO 预算调整审批路径 (审批路径编号, 审批序号, 部门编号, 岗位编号) VALUES ('TZ01', 2, 'D2', 'P21')"));
            const QStringList row2 = column(e.query, {s("2")});
            dlg::DialogScript script;
            auto *f = openWindow();
            chooseRow(f, 1);
            e.open(f);
            e.change(f);
            m.move(f->*e.grid);
            e.save(f);
            EXPECT_EQ(column(e.query, {s("1")}), QStringList{s(e.changed)})
                << e.what << ", " << m.what << ": " << script.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(column(e.query, {s("2")}), row2) << e.what << ", " << m.what;
            unloadAll();
            db().exec(s("DELETE FROM 预算体系索引 WHERE 体系编号 = 'TX02'"));
        }
    }
}

// Every editor filled from the middle one of three records, nothing typed;
// another workstation changes that record; 确定 is refused, the editor's
// record stays chosen by its key (or the editor is emptied), and a second
// 确定 with nothing typed writes nothing of what was shown before.
TEST_F(StaleEditors, ARefusalOnTheMiddleRecordLeavesTheNextClickNothingOld) {
    const struct Editor {
        const char *what;
        int page;
        FlexGrid *F::*grid;
        std::function<void(F *)> open;  // the page shown, the grid's record chosen
        std::function<QPushButton *(F *)> save;
        const char *theirs;  // another workstation's change of the middle record
        const char *query;   // the records as stored
        int rowAfter;        // the grid's row after the refusal
    } editors[] = {
        {"header", 1, &F::MSFlexGrid1, [](F *f) { chooseRow(f, 2); }, [](F *f) { return f->Command2; },
         "UPDATE 预算体系索引 SET 体系名称 = '另一工作站' WHERE 体系编号 = 'TX02'",
         "SELECT 体系编号 || 体系名称 || COALESCE(备注, '') FROM 预算体系索引 ORDER BY 体系编号", 2},
        {"subject row", 2, &F::MSFlexGrid2, [](F *f) { clickRow(f, 2); }, [](F *f) { return f->Command10; },
         "UPDATE 预算体系明细表 SET 科目名称 = '另一工作站' WHERE 序 = 2",
         "SELECT 序 || 科目名称 || COALESCE(备注, '') FROM 预算体系明细表 ORDER BY 序", 0},
        {"plan step", 4, &F::MSFlexGrid4, [](F *f) { clickCell(f->MSFlexGrid4, 2, 1); },
         [](F *f) { return f->Command35; }, "UPDATE 预算审核路径设置 SET 备注 = '另一工作站' WHERE 环节序号 = 2",
         "SELECT 环节序号 || 岗位编号 || COALESCE(备注, '') FROM 预算审核路径设置 ORDER BY 环节序号", 2},
        {"adjustment path", 5, &F::MSFlexGrid6, [](F *f) { clickCell(f->MSFlexGrid6, 2, 1); },
         [](F *f) { return f->Command20[1]; },
         "UPDATE 预算调整审批路径设置 SET 审批路径名称 = '另一工作站' WHERE 审批路径编号 = 'TZ02'",
         "SELECT 审批路径编号 || 审批路径名称 || COALESCE(说明, '') FROM 预算调整审批路径设置 ORDER BY 审批路径编号", 2},
        {"adjustment step", 5, &F::MSFlexGrid5,
         [](F *f) {
             clickCell(f->MSFlexGrid6, 1, 1);
             clickCell(f->MSFlexGrid5, 2, 1);
         },
         [](F *f) { return f->Command25[1]; },
         "UPDATE 预算调整审批路径 SET 部门编号 = 'D1', 岗位编号 = 'P11' WHERE 审批序号 = 2",
         "SELECT 审批路径编号 || 审批序号 || 岗位编号 FROM 预算调整审批路径 ORDER BY 审批路径编号, 审批序号", 2},
    };
    const auto dropExtras = [] {
        db().exec(s("DELETE FROM 预算体系索引 WHERE 体系编号 IN ('TX02', 'TX03')"));
        db().exec(s("DELETE FROM 预算调整审批路径设置 WHERE 审批路径编号 IN ('TZ02', 'TZ03')"));
    };
    const db::Db other = database()->openSecond(s("middle-refusal-other"));
    for (const Editor &e : editors) {
        restoreRecords();
        dropExtras();
        insertSystem("TX02", "教学支出");
        insertSystem("TX03", "科研支出");
        insertStep(2, "D1", "P12");
        insertStep(3, "D2", "P21");
        db().exec(s("INSERT INTO 预算调整审批路径设置 (审批路径编号, 审批路径名称, 上限, 下限, 体系编号, 科目类别) VALUES "
                    "('TZ02', '中额调整', 5000, 1000, 'TX01', '全部科目'), ('TZ03', '大额调整', 9000, 5000, 'TX01', '全部科目')"));
        db().exec(s("INSERT INTO 预算调整审批路径 (审批路径编号, 审批序号, 部门编号, 岗位编号) VALUES "
                    "('TZ01', 2, 'D1', 'P12'), ('TZ01', 3, 'D2', 'P21')"));
        dlg::DialogScript script;
        auto *f = openWindow();
        chooseRow(f, 1);
        onPage(f, e.page);
        e.open(f);
        other.exec(s(e.theirs));
        const QStringList theirs = column(e.query);
        click(e.save(f));
        expectToldChangedMeanwhile(script, e.what);
        EXPECT_EQ((f->*e.grid)->Row(), e.rowAfter) << e.what;
        clickIfEnabled(e.save(f));
        EXPECT_EQ(column(e.query), theirs) << e.what << ": " << script.texts().join(QLatin1Char('|')).toStdString();
        unloadAll();
    }
    dropExtras();
}

// A system added or copied, another workstation renaming it just after the
// window's COMMIT: the window lists it as stored then, every box with the
// image it was read with, so 修改 with nothing typed keeps the other's name.
// The new system's header is the one its own write left: another
// workstation's rename landing just after the COMMIT is neither listed nor
// shown as this window's, and 修改 with nothing typed is refused rather
// than writing back what this window never showed.
TEST_F(StaleEditors, ASystemAddedOrCopiedIsShownAsItsOwnWriteLeftIt) {
    const struct {
        const char *what;
        std::function<void(F *)> add;
    } adds[] = {
        {"新增", [](F *f) {
             click(f->Command1);
             type(f->Text1[0], s("TX02"));
             type(f->Text1[1], s("教学支出"));
             type(f->Text1[4], s("JX"));
             f->Combo1->setListIndex(1);
             click(f->Command3);
         }},
        {"复制", [](F *f) {
             click(f->Command16);
             type(f->Text1[7], s("TX02"));
             type(f->Text1[6], s("教学支出"));
             type(f->Text1[8], s("JX"));
             type(f->Text1[9], s("2026-02-01"));
             f->Combo13->setListIndex(1);
             click(f->Command17);
         }},
    };
    const db::Db other = database()->openSecond(s("added-other"));
    for (const auto &a : adds) {
        restoreRecords();
        db().exec(s("DELETE FROM 预算体系索引 WHERE 体系编号 = 'TX02'"));
        dlg::DialogScript script;
        auto *f = openWindow();
        chooseRow(f, 1);
        {
            test::AfterNextCommit after(
                [&] { other.exec(s("UPDATE 预算体系索引 SET 体系名称 = '另一工作站' WHERE 体系编号 = 'TX02'")); });
            a.add(f);
            ASSERT_EQ(after.ran(), 1) << a.what << ": " << script.texts().join(QLatin1Char('|')).toStdString();
        }
        const int row = f->MSFlexGrid1->Rows() - 1;
        ASSERT_EQ(f->MSFlexGrid1->TextMatrix(row, 1), s("TX02")) << a.what;
        EXPECT_EQ(f->MSFlexGrid1->TextMatrix(row, 2), s("教学支出")) << a.what;
        chooseRow(f, row);
        EXPECT_EQ(f->Text1[1]->text(), s("教学支出")) << a.what;
        click(f->Command2);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改"))) << a.what << ": " << script.lastText().toStdString();
        EXPECT_EQ(column("SELECT 体系名称 FROM 预算体系索引 WHERE 体系编号 = 'TX02'"), QStringList{s("另一工作站")}) << a.what;
        unloadAll();
    }
    db().exec(s("DELETE FROM 预算体系索引 WHERE 体系编号 = 'TX02'"));
}
