// The annual plan window driven as a user meets it: clicks, typed keys,
// message boxes answered by a script, a real database (and a second
// connection playing another workstation).
#include "core/ActingUser.h"
#include "core/LogonContext.h"
#include "core/ExportWindow.h"
#include "plan/AnnualPlanData.h"
#include "plan/PlanYears.h"
#include "plan/AnnualPlanWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "support/AfterCommit.h"
#include "support/FailingWrite.h"
#include "support/GridMoves.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>

namespace {

const OleColorValue kTeachingColour = RGB(255, 255, 192);
const QString kSaved = QStringLiteral("数据已保存成功！");

QString s(const char *text) { return QString::fromUtf8(text); }

class AnnualPlan : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        const int y = QDate::currentDate().year();
        struct Cat { const char *code, *name; QVariant colour; QDate start, end; };
        for (const Cat &c : {Cat{"01", "教学经费", QVariant(qint64(kTeachingColour)), QDate(2015, 1, 1), {}},
                             Cat{"02", "科研经费", QVariant(), QDate(2015, 1, 1), {}},
                             Cat{"03", "行政经费", QVariant(0), QDate(2015, 1, 1), {}},
                             Cat{"06", "专项配套经费", QVariant(), QDate(2015, 1, 1), QDate(2022, 12, 31)},
                             Cat{"07", "明年经费", QVariant(), QDate(y + 1, 1, 1), {}}})
            db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 底色, 开始日期, 终止日期) VALUES (?, ?, ?, ?, ?)"),
                      {s(c.code), s(c.name), c.colour, c.start, c.end});
        struct Sub { const char *code, *name; QDate end; };
        for (const Sub &x : {Sub{"5010201", "办公费", {}}, Sub{"5010203", "差旅费", {}},
                             Sub{"5010206", "招待费", QDate(2023, 12, 31)}, Sub{"5010301", "设备购置费", {}}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 终止日期) VALUES (?, ?, ?)"),
                      {s(x.code), s(x.name), x.end});
        // 王芳 draws the plan up at a post the menu grants its window.
        test::OrgBuilder org(db());
        org.department(s("002"), s("财务处"));
        org.employee(s("1002"), s("王芳"), test::quickPasswordHash(s("pw")));
        org.post(s("002001"), s("财务处长"), s("002"), s("1002"));
        org.assign(s("1002"), s("002001"), true);
        org.privilege(s("GPLAN"), s("年度预算计划编制"), true);
        org.grant(s("GPLAN"), s("002001"));
    }

    void SetUp() override {
        clearTables({s("预算详细"), s("预算计划")});
        test::startSessionAs(db(), s("1002"), s("pw"), s("002"), s("002001"));
        year = QDate::currentDate().year();
        number = plan::annualPlanNumber(year);
    }

    void TearDown() override {
        for (Form *f : Form::loadedForms())
            f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static frm预算计划 *openWindow() {
        frm预算计划 *f = form<frm预算计划>();
        f->Show();
        QApplication::processEvents();
        return f;
    }

    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    static void chooseCategory(frm预算计划 *f, const QString &code) {
        click(f->Command5);
        Node *n = f->TreeView1->Nodes().Item(QStringLiteral("J") + code);
        ASSERT_NE(n, nullptr) << code.toStdString();
        QTest::mouseClick(f->TreeView1->viewport(), Qt::LeftButton, {},
                          f->TreeView1->visualItemRect(n->item()).center());
    }

    static void chooseItem(frm预算计划 *f, const QString &code) {
        click(f->Command6);
        for (int i = 0; i < f->List1->ListCount(); ++i) {
            if (f->List1->List(i).startsWith(code + QLatin1Char(' '))) {
                QTest::mouseClick(f->List1->viewport(), Qt::LeftButton, {},
                                  f->List1->visualItemRect(f->List1->item(i)).center());
                return;
            }
        }
        FAIL() << "no item " << code.toStdString();
    }

    static void typeAmount(frm预算计划 *f, const QString &keys) {
        f->Text3->setFocus();
        f->Text3->selectAll();
        QTest::keyClick(f->Text3, Qt::Key_Backspace);
        QTest::keyClicks(f->Text3, keys);
    }

    static void setCheck(CheckBox *box, bool on) {
        if ((box->Value() == vbChecked) != on)
            click(box);
    }

    // Adds one row through the edit panel as a user would, ending with 确定.
    static void addRow(frm预算计划 *f, const char *category, const char *item, const char *amountKeys,
                       bool reimburse = false, bool carry = false, const QString &remark = QString()) {
        if (!f->Picture3->isVisible())
            click(f->Command2);
        chooseCategory(f, s(category));
        chooseItem(f, s(item));
        typeAmount(f, s(amountKeys));
        setCheck(f->Check1, reimburse);
        setCheck(f->Check2, carry);
        f->Text4->setFocus();
        f->Text4->insertPlainText(remark);  // as an input method delivers it
        click(f->Command11);
    }

    static void clickRow(frm预算计划 *f, int r) {
        FlexGrid *g = f->MS1;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(tw(g->ColPos(2)) + 5, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2));
    }

    static OleColorValue cellBack(FlexGrid *g, int r, int c) {
        const int row = g->Row(), col = g->Col();
        g->setRow(r);
        g->setCol(c);
        const OleColorValue v = g->CellBackColor();
        g->setRow(row);
        g->setCol(col);
        return v;
    }

    static QStringList gridRow(frm预算计划 *f, int r) {
        QStringList out;
        for (int c = 0; c < frm预算计划::colCount; ++c)
            out << f->MS1->TextMatrix(r, c);
        return out;
    }

    static void insertPlan(const db::Db &d, const QString &no, int y, const QDate &started = {},
                           const QString &dept = QString()) {
        d.exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期, 部门代号) VALUES (?, ?, ?, ?)"),
               {no, y, started, dept.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(dept)});
    }

    // A row as another program or workstation writes it; names as the lists give them.
    static qint64 insertRow(const db::Db &d, const QString &no, const char *cat, const char *item, const char *amount,
                            const QString &user = s("9999")) {
        static const QHash<QString, QString> names{
            {s("01"), s("教学经费")},  {s("02"), s("科研经费")},  {s("03"), s("行政经费")},
            {s("06"), s("专项配套经费")}, {s("5010201"), s("办公费")}, {s("5010203"), s("差旅费")},
            {s("5010301"), s("设备购置费")}};
        return d.insertReturningId(
            s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额, CzyDH) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {no, s(cat), names.value(s(cat)), s(item), names.value(s(item)),
             QVariant::fromValue(*Money::parse(s(amount))), user});
    }

    // Stored rows of a plan as "category item amount user", by category and item.
    static QStringList storedRows(const QString &no) {
        QStringList out;
        for (const QSqlRecord &r :
             db().rows(s("SELECT 经费类别, 经费编号, 年度预算总额, CzyDH FROM 预算详细 WHERE 计划编号 = ? "
                         "ORDER BY 经费类别, 经费编号"),
                       {no}))
            out << r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString() + QLatin1Char(' ') +
                       Money::fromVariant(r.value(2)).toPlain() + QLatin1Char(' ') + r.value(3).toString();
        return out;
    }

    static int count(const QString &sql, const QVariantList &params = {}) {
        return db().scalar(sql, params).toInt();
    }

    int year = 0;
    QString number;
};

TEST_F(AnnualPlan, OpensWithTheYearsCategoriesAndSubjectsAndNoPlanYet) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();

    EXPECT_EQ(f->Caption(), s("预算计划"));
    EXPECT_EQ(f->yearShown(), year);
    QStringList nodes;
    for (int i = 1; i <= f->TreeView1->Nodes().Count(); ++i)
        nodes << f->TreeView1->Nodes().Item(i)->Key() + QLatin1Char('=') + f->TreeView1->Nodes().Item(i)->Text();
    EXPECT_EQ(nodes, (QStringList{s("J01=01 教学经费"), s("J02=02 科研经费"), s("J03=03 行政经费")}));
    EXPECT_EQ(f->TreeView1->Nodes().Item(s("J01"))->BackColor(), kTeachingColour);
    EXPECT_EQ(f->TreeView1->Nodes().Item(s("J02"))->BackColor(), OleColorValue(vbWindowBackground));  // NULL
    EXPECT_EQ(f->TreeView1->Nodes().Item(s("J03"))->BackColor(), OleColorValue(vbWindowBackground));  // 0
    QStringList items;
    for (int i = 0; i < f->List1->ListCount(); ++i)
        items << f->List1->List(i);
    EXPECT_EQ(items, (QStringList{s("5010201 办公费"), s("5010203 差旅费"), s("5010301 设备购置费")}));

    EXPECT_EQ(f->Label1[9]->text(), QString::number(year) + s("年度经费预算计划尚未制定"));
    EXPECT_TRUE(f->planNumber().isEmpty());
    EXPECT_FALSE(f->Command4->isEnabled());
    EXPECT_TRUE(f->Command2->isEnabled());
    EXPECT_FALSE(f->Command7->isEnabled());
    EXPECT_FALSE(f->Command8->isEnabled());
    EXPECT_EQ(f->MS1->Rows(), 1);
    EXPECT_EQ(f->MS1->Cols(), 9);
    EXPECT_EQ(f->MS1->ColWidth(frm预算计划::colId), 0);
    EXPECT_EQ(f->StatusBar2->Panels(2)->Text(), s(" 财务处"));
    EXPECT_EQ(f->StatusBar2->Panels(4)->Text(), s(" 财务处长"));
    EXPECT_TRUE(script.asked().empty());
}

// A plan of ten thousand rows is shown making the texts of the rows in view
// alone; it shows its row numbers whole, and the remark column still ends
// at the grid's edge.
TEST_F(AnnualPlan, TenThousandRowsAreMadeAsTheyComeIntoViewWithTheirNumbersWhole) {
    insertPlan(db(), number, year);
    {
        db::Transaction t(db());
        for (int i = 1; i <= 10000; ++i)
            insertRow(db(), number, "01", qPrintable(QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0'))), "1");
        t.commit();
    }
    frm预算计划 *f = openWindow();
    FlexGrid *g = f->MS1;
    ASSERT_EQ(g->Rows(), 10001);
    g->viewport()->repaint();
    int inView = 0;
    for (int r = 1; r < g->Rows(); ++r)
        inView += g->RowIsVisible(r) ? 1 : 0;
    ASSERT_GT(inView, 0);
    EXPECT_GE(g->rowsFilledOnDemand(), inView - 1) << "the rows in view, made as painted";
    EXPECT_LE(g->rowsFilledOnDemand(), inView + 1) << "and no more";
    EXPECT_EQ(g->TextMatrix(1, frm预算计划::colItemCode), s("I00001"));
    ASSERT_EQ(g->TextMatrix(10000, frm预算计划::colNo), s("10000"));
    EXPECT_EQ(g->TextMatrix(10000, frm预算计划::colItemCode), s("I10000"));
    EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(s("10000")) + 6, g->ColWidth(frm预算计划::colNo) / 15);
    int left = 0;
    for (int c = frm预算计划::colNo; c <= frm预算计划::colRemark; ++c)
        left += g->ColWidth(c);
    EXPECT_EQ(left, toTwips(g->width()) - 360);
}

TEST_F(AnnualPlan, CreateFillThroughThePanelSaveAndReload) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();

    click(f->Command2);
    EXPECT_EQ(f->Label1[8]->text(), s("状态：新增"));
    chooseCategory(f, s("01"));
    EXPECT_EQ(f->Text1->text(), s("01 教学经费"));
    EXPECT_FALSE(f->TreeView1->isVisible());
    chooseItem(f, s("5010201"));
    EXPECT_EQ(f->Text2->text(), s("5010201 办公费"));
    typeAmount(f, s("12345.5"));
    EXPECT_EQ(f->Label1[10]->text(), s("大写：壹万贰仟叁佰肆拾伍圆伍角"));
    setCheck(f->Check1, true);
    f->Text4->setFocus();
    f->Text4->insertPlainText(s("含'引号'的备注"));
    click(f->Command11);

    // The panel stays open with category and check boxes kept for the next row.
    EXPECT_TRUE(f->Picture3->isVisible());
    EXPECT_EQ(f->Text1->text(), s("01 教学经费"));
    EXPECT_TRUE(f->Text2->text().isEmpty());
    EXPECT_TRUE(f->Text3->text().isEmpty());
    EXPECT_EQ(f->Check1->Value(), vbChecked);
    addRow(f, "02", "5010203", "0", false, true);  // a zero amount passes and is saved
    click(f->Command10);
    EXPECT_FALSE(f->Picture3->isVisible());

    ASSERT_EQ(f->MS1->Rows(), 3);
    EXPECT_EQ(gridRow(f, 1), (QStringList{s("1"), s("01 教学经费"), s("5010201"), s("办公费"), s("12,345.50"), s("是"),
                                          QString(), s("含'引号'的备注"), QString()}));
    EXPECT_EQ(gridRow(f, 2), (QStringList{s("2"), s("02 科研经费"), s("5010203"), s("差旅费"), s("0.00"), QString(),
                                          s("是"), QString(), QString()}));
    EXPECT_EQ(cellBack(f->MS1, 1, 1), kTeachingColour);  // coloured like its category
    EXPECT_EQ(cellBack(f->MS1, 1, 7), kTeachingColour);

    click(f->Command1);
    ASSERT_EQ(script.texts(), QStringList{kSaved});
    EXPECT_EQ(script.last()->buttons, dlg::vbOKOnly);
    EXPECT_EQ(script.last()->title, dlg::kDefaultTitle);

    const auto header = db().rows(s("SELECT 年度, 审核完成日期, 部门代号 FROM 预算计划 WHERE 计划编号 = ?"), {number});
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].value(0).toInt(), year);
    EXPECT_TRUE(header[0].value(1).isNull());
    EXPECT_EQ(storedRows(number), (QStringList{s("01 5010201 12345.50 1002"), s("02 5010203 0.00 1002")}));
    const auto stored = db().rows(s("SELECT 经费类别名称, 经费名称, 用于报销, 是否结转, 备注, UpdateDate FROM 预算详细 "
                                    "WHERE 计划编号 = ? ORDER BY 经费类别"),
                                  {number});
    EXPECT_EQ(stored[0].value(0).toString(), s("教学经费"));
    EXPECT_EQ(stored[0].value(1).toString(), s("办公费"));
    EXPECT_EQ(stored[0].value(2).toInt(), 1);
    EXPECT_EQ(stored[0].value(3).toInt(), 0);
    EXPECT_EQ(stored[0].value(4).toString(), s("含'引号'的备注"));
    EXPECT_EQ(dates::dateFromDb(stored[0].value(5)), QDate::currentDate());
    EXPECT_EQ(stored[1].value(3).toInt(), 1);
    EXPECT_TRUE(stored[1].value(4).isNull());  // an empty remark is stored as NULL

    // Reloaded: the plan's caption, and every row now carries its ID.
    EXPECT_EQ(f->planNumber(), number);
    EXPECT_EQ(f->Label1[9]->text(), QString::number(year) + s("年度 计划编号：") + number + s(" [尚未执行]"));
    EXPECT_TRUE(f->Command4->isEnabled());
    EXPECT_TRUE(f->Command16->isEnabled());
    ASSERT_EQ(f->MS1->Rows(), 3);
    EXPECT_FALSE(f->MS1->TextMatrix(1, frm预算计划::colId).isEmpty());
    EXPECT_EQ(f->MS1->TextMatrix(2, frm预算计划::colAmount), s("0.00"));

    // A fresh window shows the same.
    f->Unload();
    f = openWindow();
    EXPECT_EQ(f->MS1->Rows(), 3);
    EXPECT_EQ(gridRow(f, 1).mid(0, 8), (QStringList{s("1"), s("01 教学经费"), s("5010201"), s("办公费"), s("12,345.50"),
                                                    s("是"), QString(), s("含'引号'的备注")}));
}

TEST_F(AnnualPlan, SavingAnEmptyGridCreatesTheHeaderAlone) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    click(f->Command1);
    EXPECT_EQ(script.texts(), QStringList{kSaved});
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划 WHERE 计划编号 = ?"), {number}), 1);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算详细")), 0);
    EXPECT_TRUE(f->Label1[9]->text().endsWith(s(" [尚未执行]")));
}

TEST_F(AnnualPlan, ChangedRowsAreUpdatedAndNewRowsInserted) {
    insertPlan(db(), number, year);
    const qint64 id = insertRow(db(), number, "01", "5010201", "1000");
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    ASSERT_EQ(f->MS1->Rows(), 2);

    clickRow(f, 1);
    EXPECT_EQ(f->highlightedRow(), 1);
    EXPECT_EQ(cellBack(f->MS1, 1, 2), f->MS1->BackColorSel());
    EXPECT_EQ(cellBack(f->MS1, 1, 1), kTeachingColour);  // the category column keeps its colour
    ASSERT_TRUE(f->Command7->isEnabled());
    click(f->Command7);
    EXPECT_EQ(f->Label1[8]->text(), s("状态：修改"));
    EXPECT_EQ(f->Text1->text(), s("01 教学经费"));
    EXPECT_EQ(f->Text2->text(), s("5010201 办公费"));
    EXPECT_EQ(f->Text3->text(), s("1000.00"));
    typeAmount(f, s("2500.75"));
    setCheck(f->Check2, true);
    click(f->Command11);
    EXPECT_FALSE(f->Picture3->isVisible());
    EXPECT_EQ(f->MS1->TextMatrix(1, frm预算计划::colAmount), s("2,500.75"));

    addRow(f, "01", "5010301", "800");
    click(f->Command1);
    EXPECT_EQ(script.lastText(), kSaved);
    EXPECT_EQ(storedRows(number), (QStringList{s("01 5010201 2500.75 1002"), s("01 5010301 800.00 1002")}));
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算详细 WHERE ID = ? AND 是否结转 = 1"), {id}), 1);  // same row, updated
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划")), 1);
}

TEST_F(AnnualPlan, TheSameCategoryAndItemTwiceIsRefused) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    addRow(f, "01", "5010201", "100");
    addRow(f, "01", "5010201", "200");
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.lastText().contains(s("01 教学经费"))) << script.lastText().toStdString();
    EXPECT_TRUE(script.lastText().contains(s("5010201 办公费")));
    EXPECT_EQ(f->MS1->Rows(), 2);
    EXPECT_EQ(f->Text3->text(), s("200"));  // the panel keeps what was typed

    addRow(f, "02", "5010201", "200");  // the same item under another category is fine
    EXPECT_EQ(f->MS1->Rows(), 3);
}

TEST_F(AnnualPlan, AmountsThatAreNotAmountsAreRefused) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    click(f->Command2);
    chooseCategory(f, s("01"));
    for (const char *keys : {"1-2", "--", "-", "1.234", "1.2-", ".", "100000000000", "-99999999999.991"}) {
        chooseItem(f, s("5010201"));
        typeAmount(f, s(keys));
        script.clear();
        click(f->Command11);
        ASSERT_EQ(script.texts().size(), 1) << keys;
        EXPECT_TRUE(script.lastText().contains(s("不是有效的金额"))) << keys;
        EXPECT_EQ(f->MS1->Rows(), 1) << keys;
    }
    // Letters never reach the box.
    typeAmount(f, s("1a2"));
    EXPECT_EQ(f->Text3->text(), s("12"));

    // A missing value: the empty message box, nothing added.
    f->Text3->clear();
    script.clear();
    click(f->Command11);
    EXPECT_EQ(script.texts(), QStringList{QString()});
    EXPECT_EQ(f->MS1->Rows(), 1);
}

// The save writes the rows the window holds. A stored amount that cannot be
// read (text another program wrote) is shown as it is and refuses the save:
// it is never written back as 0.
TEST_F(AnnualPlan, AnAmountThatCannotBeReadIsRefusedOnSaveNotStoredAsZero) {
    insertPlan(db(), number, year);
    const qint64 id = insertRow(db(), number, "01", "5010201", "100");
    insertRow(db(), number, "02", "5010203", "200");
    if (!test::usingPostgres())  // a NUMERIC column of SQLite keeps text that is no number
        db().exec(s("UPDATE 预算详细 SET 年度预算总额 = 'abc' WHERE ID = ?"), {id});
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    ASSERT_EQ(f->MS1->Rows(), 3);

    if (!test::usingPostgres()) {
        EXPECT_EQ(f->MS1->TextMatrix(1, frm预算计划::colAmount), s("abc"));
        click(f->Command1);
        ASSERT_EQ(script.texts().size(), 1);
        EXPECT_EQ(script.lastText(), s("经费类别“01 教学经费”的经费科目“5010201 办公费”的预算额度“abc”无法读取，"
                                       "请修改该行后再保存。"));
        EXPECT_EQ(db().scalar(s("SELECT 年度预算总额 FROM 预算详细 WHERE ID = ?"), {id}).toString(), s("abc"));
        EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算详细 WHERE CzyDH = '1002'")), 0);  // nothing written

        // Given an amount in the edit panel, the row saves.
        clickRow(f, 1);
        click(f->Command7);
        EXPECT_EQ(f->Text3->text(), s("abc"));
        typeAmount(f, s("150"));
        click(f->Command11);
        script.clear();
        click(f->Command1);
        EXPECT_EQ(script.lastText(), kSaved);
        EXPECT_EQ(storedRows(number), (QStringList{s("01 5010201 150.00 1002"), s("02 5010203 200.00 1002")}));
    }

    // Text put into a cell is never taken for an amount: the held rows are saved.
    f->MS1->setTextMatrix(2, frm预算计划::colAmount, s("xyz"));
    script.clear();
    click(f->Command1);
    EXPECT_EQ(script.lastText(), kSaved);
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 年度预算总额 FROM 预算详细 WHERE 经费编号 = '5010203'"))).toPlain(),
              s("200.00"));

    // The data function refuses such a row too, before anything is written.
    plan::AnnualPlanRow unreadable;
    unreadable.categoryCode = s("03");
    unreadable.categoryName = s("行政经费");
    unreadable.itemCode = s("5010301");
    unreadable.itemName = s("设备购置费");
    unreadable.amount = std::nullopt;
    unreadable.amountText = s("1,2,3");
    const db::WriteResult r = plan::createAnnualPlan(db(), core::actingUser(), year + 1, {unreadable});
    EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划 WHERE 计划编号 = ?"), {plan::annualPlanNumber(year + 1)}), 0);
}

TEST_F(AnnualPlan, ADepartmentPlanOfTheSameYearIsNeverTakenForTheAnnualPlan) {
    const QString dept = QString::number(year) + s("0101YS01");
    insertPlan(db(), dept, year, QDate(year, 1, 5), s("002"));
    db().exec(s("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额) VALUES (?, 1, '5010201', 36000)"), {dept});

    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    EXPECT_EQ(f->Label1[9]->text(), QString::number(year) + s("年度经费预算计划尚未制定"));
    EXPECT_EQ(f->MS1->Rows(), 1);
    EXPECT_FALSE(f->Command4->isEnabled());

    addRow(f, "01", "5010201", "500");
    click(f->Command1);
    EXPECT_EQ(script.lastText(), kSaved);
    EXPECT_EQ(storedRows(number), QStringList{s("01 5010201 500.00 1002")});
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ?"), {dept}), 1);
    EXPECT_EQ(f->planNumber(), number);
    EXPECT_TRUE(f->Label1[9]->text().endsWith(s(" [尚未执行]")));  // not the department plan's approval date
}

TEST_F(AnnualPlan, TwoWorkstationsCreatingTheYearsPlanLoseNothing) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();  // no plan at this load
    addRow(f, "01", "5010201", "100");
    addRow(f, "02", "5010203", "200");

    // Meanwhile another workstation creates the plan with a row of its own.
    const db::Db other = database()->openSecond(s("workstation2"));
    insertPlan(other, number, year);
    insertRow(other, number, "03", "5010301", "300", s("1003"));

    click(f->Command1);
    EXPECT_EQ(script.lastText(), kSaved);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划")), 1);
    EXPECT_EQ(storedRows(number), (QStringList{s("01 5010201 100.00 1002"), s("02 5010203 200.00 1002"),
                                               s("03 5010301 300.00 1003")}));
    EXPECT_EQ(f->MS1->Rows(), 4);  // reloaded with the other's row
}

// Nothing of ours is written, nothing of theirs lost; the user is told which
// row met the change and the plan is read again.
TEST_F(AnnualPlan, ConflictsWithAnotherWorkstationRollBackAndReload) {
    insertPlan(db(), number, year);
    const qint64 kept = insertRow(db(), number, "01", "5010201", "100");
    const qint64 removed = insertRow(db(), number, "01", "5010203", "200");
    const db::Db other = database()->openSecond(s("workstation2"));

    struct Case {
        const char *what;
        std::function<void()> meanwhile;
        const char *message;
    };
    const Case cases[] = {
        {"same category and item saved meanwhile",
         [&] { insertRow(other, number, "02", "5010301", "999", s("1003")); }, "“5010301 设备购置费”"},
        {"a shown row deleted meanwhile",
         [&] { other.exec(s("DELETE FROM 预算详细 WHERE ID = ?"), {removed}); }, "“5010203 差旅费”"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dlg::DialogScript script;
        frm预算计划 *f = openWindow();
        addRow(f, "02", "5010301", "700");
        clickRow(f, 1);
        click(f->Command7);
        typeAmount(f, s("150"));
        click(f->Command11);
        const QStringList before = storedRows(number);
        c.meanwhile();
        const QStringList afterOther = storedRows(number);

        click(f->Command1);
        ASSERT_EQ(script.texts().size(), 1);
        EXPECT_TRUE(script.lastText().contains(s(c.message))) << script.lastText().toStdString();
        EXPECT_TRUE(script.lastText().endsWith(s("已被其他用户修改或删除，数据将重新读取。")));
        EXPECT_EQ(storedRows(number), afterOther);  // nothing of ours written, nothing of theirs lost
        EXPECT_NE(before, afterOther);
        EXPECT_EQ(f->MS1->TextMatrix(1, frm预算计划::colAmount), s("100.00"));  // read again
        EXPECT_EQ(f->MS1->Rows(), 1 + afterOther.size());
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        other.exec(s("DELETE FROM 预算详细 WHERE 经费编号 = '5010301'"));
    }
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算详细 WHERE ID = ?"), {kept}), 1);
}

// A window read before another workstation's save neither writes over the
// row it changed nor deletes what it added: it is told, and reads the plan
// again, whose rows it may then change.
TEST_F(AnnualPlan, AStaleWindowNeitherWritesOverNorDeletesWhatAnotherSaved) {
    insertPlan(db(), number, year);
    const qint64 kept = insertRow(db(), number, "01", "5010201", "100");
    const db::Db other = database()->openSecond(s("workstation2"));
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    const QString changed = s("已被其他用户修改或删除，数据将重新读取。");

    // Its change of the amount stands; ours is refused.
    other.exec(s("UPDATE 预算详细 SET 年度预算总额 = 555 WHERE ID = ?"), {kept});
    clickRow(f, 1);
    click(f->Command7);
    typeAmount(f, s("150"));
    click(f->Command11);
    click(f->Command1);
    EXPECT_TRUE(script.lastText().contains(s("“5010201 办公费”")) && script.lastText().endsWith(changed))
        << script.lastText().toStdString();
    EXPECT_EQ(storedRows(number), QStringList{s("01 5010201 555.00 9999")});
    EXPECT_EQ(f->MS1->TextMatrix(1, frm预算计划::colAmount), s("555.00"));

    // Neither that row nor the plan is deleted once it changed again, or
    // another row was saved under it, since this window read them.
    other.exec(s("UPDATE 预算详细 SET 年度预算总额 = 556 WHERE ID = ?"), {kept});
    clickRow(f, 1);
    click(f->Command8);
    EXPECT_TRUE(script.lastText().endsWith(changed)) << script.lastText().toStdString();
    insertRow(other, number, "02", "5010203", "200", s("1003"));
    click(f->Command16);  // Yes
    EXPECT_EQ(script.lastText(), s("计划") + number + changed);
    EXPECT_EQ(storedRows(number), (QStringList{s("01 5010201 556.00 9999"), s("02 5010203 200.00 1003")}));
    ASSERT_EQ(f->MS1->Rows(), 3);  // read again

    // Read again, the window deletes the plan with every row it shows.
    click(f->Command16);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划")), 0);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算详细")), 0);
}

TEST_F(AnnualPlan, AFailedSaveLeavesNothingHalfWritten) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    addRow(f, "01", "5010201", "100");
    addRow(f, "02", "5010203", "200");
    {
        test::FailingWrite refuse(s("预算详细"), s("INSERT"), s("NEW.经费类别 = '02'"));
        click(f->Command1);
    }
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.lastText().contains(s("test: write refused")));
    EXPECT_EQ(script.last()->title, s("系统提示"));
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划")), 0);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算详细")), 0);
    EXPECT_EQ(f->MS1->Rows(), 3);
    EXPECT_TRUE(f->planNumber().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AnnualPlan, StartingStampsTheDateOnceAndLocksTheRows) {
    insertPlan(db(), number, year);
    insertRow(db(), number, "01", "5010201", "100");
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    ASSERT_TRUE(f->Command4->isEnabled());

    click(f->Command4);
    EXPECT_EQ(script.texts(), QStringList{s("计划开始执行!")});
    EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
    EXPECT_EQ(script.last()->title, s("系统提示"));
    const auto h = db().rows(s("SELECT 审核完成日期, CzyDH, 审核通过 FROM 预算计划 WHERE 计划编号 = ?"), {number});
    EXPECT_EQ(dates::dateFromDb(h[0].value(0)), QDate::currentDate());
    EXPECT_EQ(h[0].value(1).toString(), s("1002"));
    EXPECT_TRUE(h[0].value(2).isNull());
    EXPECT_TRUE(f->Label1[9]->text().endsWith(s(" [已开始执行]")));
    EXPECT_TRUE(f->isLocked());
    EXPECT_FALSE(f->Command4->isEnabled());
    EXPECT_FALSE(f->Command16->isEnabled());

    clickRow(f, 1);
    EXPECT_FALSE(f->Command8->isEnabled());
    ASSERT_TRUE(f->Command7->isEnabled());
    click(f->Command7);
    EXPECT_TRUE(f->Text1->isReadOnly());
    EXPECT_TRUE(f->Text2->isReadOnly());
    click(f->Command10);

    // A started plan still takes new rows.
    addRow(f, "02", "5010203", "50");
    click(f->Command1);
    EXPECT_EQ(script.lastText(), kSaved);
    EXPECT_EQ(storedRows(number).size(), 2);
    EXPECT_TRUE(f->Label1[9]->text().endsWith(s(" [已开始执行]")));
}

TEST_F(AnnualPlan, StartingOrDeletingAPlanStartedMeanwhileIsRefused) {
    insertPlan(db(), number, year);
    insertRow(db(), number, "01", "5010201", "100");
    const db::Db other = database()->openSecond(s("workstation2"));
    const QDate theirs(year, 1, 2);

    const struct {
        QPushButton *frm预算计划::*button;
        const char *refusal;
    } cases[] = {{&frm预算计划::Command4, "已开始执行，不能再次开始执行！"},
                 {&frm预算计划::Command16, "已开始执行，不能删除！"},
                 {&frm预算计划::Command8, "已开始执行，不能删除经费项目！"}};
    for (const auto &c : cases) {
        db().exec(s("UPDATE 预算计划 SET 审核完成日期 = NULL"));
        dlg::DialogScript script;
        frm预算计划 *f = openWindow();
        ASSERT_TRUE(f->Command4->isEnabled());
        clickRow(f, 1);
        other.exec(s("UPDATE 预算计划 SET 审核完成日期 = ? WHERE 计划编号 = ?"), {theirs, number});
        click(f->*c.button);
        EXPECT_EQ(script.lastText(), s("计划") + number + s(c.refusal));
        EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 审核完成日期 FROM 预算计划"))), theirs);
        EXPECT_EQ(storedRows(number).size(), 1);
        EXPECT_TRUE(f->Label1[9]->text().endsWith(s(" [已开始执行]")));  // reloaded
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AnnualPlan, DeletingRowsAndThePlan) {
    insertPlan(db(), number, year);
    insertRow(db(), number, "01", "5010201", "100");
    insertRow(db(), number, "02", "5010203", "200");
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    addRow(f, "03", "5010301", "300");
    click(f->Command10);
    ASSERT_EQ(f->MS1->Rows(), 4);

    // A saved row is deleted at once, without asking; the rest are renumbered.
    clickRow(f, 1);
    click(f->Command8);
    EXPECT_EQ(storedRows(number), QStringList{s("02 5010203 200.00 9999")});
    ASSERT_EQ(f->MS1->Rows(), 3);
    EXPECT_EQ(f->MS1->TextMatrix(1, 0), s("1"));
    EXPECT_EQ(f->MS1->TextMatrix(1, 2), s("5010203"));
    EXPECT_EQ(f->MS1->TextMatrix(2, 0), s("2"));
    EXPECT_FALSE(f->Command8->isEnabled());

    // A new row only leaves the grid.
    clickRow(f, 2);
    click(f->Command8);
    EXPECT_EQ(f->MS1->Rows(), 2);
    EXPECT_EQ(storedRows(number).size(), 1);
    // The last row empties the grid; the header stays.
    clickRow(f, 1);
    click(f->Command8);
    EXPECT_EQ(f->MS1->Rows(), 1);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划")), 1);
    EXPECT_TRUE(script.texts().isEmpty());

    // Deleting the plan asks first; No keeps it. A row saved by another
    // workstation is read before the plan is deleted with it.
    insertRow(db(), number, "01", "5010201", "100");
    f->加载计划(year);
    script.answer(dlg::vbNo);
    click(f->Command16);
    EXPECT_EQ(script.lastText(), s("确认要删除") + number + s("这个计划?"));
    EXPECT_EQ(script.last()->buttons, dlg::vbYesNo);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划")), 1);
    click(f->Command16);  // Yes
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划")), 0);
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算详细")), 0);
    EXPECT_EQ(f->Label1[9]->text(), QString::number(year) + s("年度经费预算计划尚未制定"));
    EXPECT_FALSE(f->Command16->isEnabled());
    EXPECT_FALSE(f->Command4->isEnabled());
    EXPECT_TRUE(f->planNumber().isEmpty());

    // Without a plan, rows in the grid are only cleared after asking.
    f->Unload();
    f = openWindow();
    ASSERT_TRUE(f->Command16->isEnabled());
    addRow(f, "01", "5010201", "1");
    click(f->Command10);
    script.clear();
    click(f->Command16);
    EXPECT_EQ(script.texts(), QStringList{s("是否要清空列表?")});
    EXPECT_EQ(f->MS1->Rows(), 1);
}

TEST_F(AnnualPlan, TheQueryPanelShowsOtherYearsForReading) {
    const QString past = plan::annualPlanNumber(year - 1);
    insertPlan(db(), past, year - 1, QDate(year - 1, 1, 9));
    insertRow(db(), past, "01", "5010201", "100");
    insertRow(db(), past, "06", "5010203", "200");  // category no longer valid
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();

    click(f->Command13);
    ASSERT_TRUE(f->Picture2->isVisible());
    EXPECT_EQ(f->Text5->text(), QString::number(year));
    f->Text5->selectAll();
    QTest::keyClicks(f->Text5, QString::number(year - 1));
    click(f->Command14);
    EXPECT_FALSE(f->Picture2->isVisible());
    EXPECT_EQ(f->yearShown(), year - 1);
    EXPECT_EQ(f->Label1[9]->text(), QString::number(year - 1) + s("年度 计划编号：") + past + s(" [已开始执行]"));
    ASSERT_EQ(f->MS1->Rows(), 3);
    EXPECT_EQ(cellBack(f->MS1, 1, 1), kTeachingColour);
    EXPECT_EQ(cellBack(f->MS1, 2, 1), 0u);  // uncoloured
    EXPECT_FALSE(f->Command2->isEnabled());
    clickRow(f, 1);
    EXPECT_FALSE(f->Command7->isEnabled());
    EXPECT_FALSE(f->Command8->isEnabled());

    // A year that is not one is refused; a year without a plan says so.
    click(f->Command13);
    f->Text5->clear();
    QTest::keyClicks(f->Text5, s("20"));
    click(f->Command14);
    EXPECT_TRUE(script.lastText().contains(s("四位数字的年份")));
    EXPECT_TRUE(f->Picture2->isVisible());
    EXPECT_EQ(f->yearShown(), year - 1);
    f->Text5->clear();
    QTest::keyClicks(f->Text5, s("1999"));
    click(f->Command14);
    EXPECT_EQ(f->Label1[9]->text(), s("1999年度经费预算计划尚未制定"));
    EXPECT_EQ(f->MS1->Rows(), 1);
}

// The plan of another year is shown for reading: nothing the window offers
// writes it (no save, no start, no delete), and its data functions refuse
// what a modified client would ask of them. Only the current year's plan is
// made, for a year of four digits.
TEST_F(AnnualPlan, AnotherYearsPlanIsReadOnlyToTheWindowAndToItsDataFunctions) {
    const QString past = plan::annualPlanNumber(year - 1), next = plan::annualPlanNumber(year + 1);
    insertPlan(db(), past, year - 1, QDate(year - 1, 1, 9));  // started
    insertRow(db(), past, "01", "5010201", "100");
    insertPlan(db(), next, year + 1);  // not started
    insertRow(db(), next, "01", "5010201", "100");
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    EXPECT_TRUE(f->Command1->isEnabled());
    for (int y : {year - 1, year + 1}) {
        SCOPED_TRACE(y);
        click(f->Command13);
        f->Text5->selectAll();
        QTest::keyClicks(f->Text5, QString::number(y));
        click(f->Command14);
        ASSERT_EQ(f->yearShown(), y);
        for (QPushButton *b : {f->Command1, f->Command2, f->Command4, f->Command16})
            EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        clickRow(f, 1);
        EXPECT_FALSE(f->Command7->isEnabled());
        EXPECT_FALSE(f->Command8->isEnabled());
    }

    const core::ActingUser &user = core::actingUser();
    for (const QString &no : {past, next}) {
        SCOPED_TRACE(no.toStdString());
        const plan::AnnualPlanHeader header = *plan::loadAnnualPlan(db(), no == past ? year - 1 : year + 1);
        std::vector<plan::AnnualPlanRow> rows = plan::loadAnnualPlanRows(db(), no);
        rows[0].amount = Money::fromInt(999);
        plan::AnnualPlanRow added = rows[0];
        added.image.reset();
        added.categoryCode = s("02");
        const QString otherYear = s("计划") + no + s("不是本年度的计划，只能查看，不能修改！");
        for (const db::WriteResult &r :
             {plan::saveAnnualPlan(db(), user, *header.image, rows), plan::saveAnnualPlan(db(), user, *header.image, {added}),
              plan::startAnnualPlan(db(), user, *header.image, rows),
              plan::deleteAnnualPlanRow(db(), user, *header.image, *rows[0].image),
              plan::deleteAnnualPlan(db(), user, *header.image, rows)}) {
            EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
            EXPECT_EQ(r.reason, otherYear);
        }
        EXPECT_EQ(storedRows(no), QStringList{s("01 5010201 100.00 9999")});
    }
    EXPECT_TRUE(plan::loadAnnualPlan(db(), year - 1)->isStarted());
    EXPECT_FALSE(plan::loadAnnualPlan(db(), year + 1)->isStarted());

    plan::AnnualPlanRow row;
    row.categoryCode = s("01");
    row.categoryName = s("教学经费");
    row.itemCode = s("5010203");
    row.itemName = s("差旅费");
    row.amount = Money::fromInt(1);
    EXPECT_EQ(plan::createAnnualPlan(db(), user, year + 2, {row}).reason,
              s("计划") + plan::annualPlanNumber(year + 2) + s("不是本年度的计划，只能查看，不能修改！"));
    for (int y : {99999, 0, -1})
        EXPECT_EQ(plan::createAnnualPlan(db(), user, y, {row}).reason, plan::kYearNotFourDigits) << y;
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM 预算计划")), 2);
    // The current year's is made.
    EXPECT_TRUE(plan::createAnnualPlan(db(), user, year, {row}).isDone());
}

TEST_F(AnnualPlan, EnterMovesDownAndStopsAtTheLastRow) {
    insertPlan(db(), number, year);
    insertRow(db(), number, "01", "5010201", "100");
    insertRow(db(), number, "02", "5010203", "200");
    frm预算计划 *f = openWindow();
    clickRow(f, 1);
    QTest::keyClick(f->MS1, Qt::Key_Return);
    EXPECT_EQ(f->MS1->Row(), 2);
    EXPECT_EQ(f->highlightedRow(), 2);
    EXPECT_EQ(cellBack(f->MS1, 1, 2), kTeachingColour);  // the previous row got its colour back
    QTest::keyClick(f->MS1, Qt::Key_Return);
    EXPECT_EQ(f->MS1->Row(), 2);
}

}  // namespace

namespace {

TEST_F(AnnualPlan, ExportCarriesTheGridUnderTheYearShown) {
    const QString past = plan::annualPlanNumber(year - 1);
    insertPlan(db(), past, year - 1, QDate(year - 1, 1, 9));
    insertRow(db(), past, "01", "5010201", "100");
    frm预算计划 *f = openWindow();
    click(f->Command13);
    f->Text5->selectAll();
    QTest::keyClicks(f->Text5, QString::number(year - 1));
    click(f->Command14);

    QString title, sheet, firstHeading;
    bool idMarked = true;
    int columns = 0;
    QTimer::singleShot(0, [&] {
        frmToExcel *d = form<frmToExcel>();
        title = d->Text1[1]->text();
        sheet = d->Text1[2]->text();
        columns = d->Grid1->columnCount();
        firstHeading = d->Grid1->item(0, 1)->text().trimmed();
        idMarked = d->isMarked(frm预算计划::colId);
        d->Unload();
    });
    click(f->Command12);  // modal until the dialog is closed
    const QString y = QString::number(year - 1);
    EXPECT_EQ(title, y);
    EXPECT_EQ(sheet, y + s("年度经费预算计划年度预算计划"));
    EXPECT_EQ(columns, frm预算计划::colCount);
    EXPECT_EQ(firstHeading, s("经费类别"));
    EXPECT_FALSE(idMarked);  // the hidden ID column is not offered
}

}  // namespace

namespace {

// "amount remark reimburse carry" of every stored row, by category and item.
QStringList storedDetails() {
    QStringList out;
    for (const QSqlRecord &r : db::Db::shared().rows(
             QStringLiteral("SELECT 年度预算总额, COALESCE(备注, ''), 用于报销, 是否结转 FROM 预算详细 ORDER BY 经费类别, 经费编号")))
        out << Money::fromVariant(r.value(0)).toPlain() + QLatin1Char(' ') + r.value(1).toString() + QLatin1Char(' ') +
                   QString::number(r.value(2).toInt()) + QString::number(r.value(3).toInt());
    return out;
}

class AnnualPlanPanel : public AnnualPlan {
protected:
    void SetUp() override {
        AnnualPlan::SetUp();
        insertPlan(db(), number, year);
        first = insertRow(db(), number, "01", "5010201", "1000");
        second = insertRow(db(), number, "01", "5010301", "2000");
        db().exec(s("UPDATE 预算详细 SET 备注 = 'B的备注', 用于报销 = 0 WHERE ID = ?"), {second});
        db().exec(s("UPDATE 预算详细 SET 用于报销 = 1, 是否结转 = 1 WHERE ID = ?"), {first});
    }
    // The window with 修改 open on row 1 and `amount` typed over its amount.
    static frm预算计划 *editingRow1(const char *amount) {
        frm预算计划 *f = openWindow();
        clickRow(f, 1);
        click(f->Command7);
        typeAmount(f, s(amount));
        return f;
    }
    qint64 first = 0, second = 0;
};

// The panel writes the row it was filled from: moving the grid's row while
// it holds typing confirms the typing into that row, never into the row the
// grid moved to.
TEST_F(AnnualPlanPanel, AMoveOfTheGridsRowNeverRetargetsThePanel) {
    const struct {
        const char *what;
        std::function<void(FlexGrid *)> move;
    } moves[] = {
        {"pressed on row 2, released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 2, 2); }},
        {"arrow down", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Down); }},
    };
    for (const auto &m : moves) {
        SetUp();
        dlg::DialogScript script;
        frm预算计划 *f = editingRow1("1500");
        m.move(f->MS1);
        EXPECT_EQ(f->MS1->Row(), 2) << m.what;
        EXPECT_FALSE(f->Picture3->isVisible()) << m.what;
        click(f->Command11);  // 确定 on a closed panel writes nothing
        click(f->Command1);
        EXPECT_EQ(storedDetails(), (QStringList{s("1500.00  11"), s("2000.00 B的备注 00")})) << m.what;
        TearDown();
    }
}

// After a refusal the panel shows its row as stored, never what the window
// had filled it with; a later move and 确定 write nothing of the old values.
TEST_F(AnnualPlanPanel, ARefusalRefillsThePanelFromWhatIsStored) {
    const db::Db other = database()->openSecond(s("workstation2"));
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    clickRow(f, 1);
    click(f->Command7);
    typeAmount(f, s("120000"));
    f->Text4->setPlainText(s("A的备注"));
    click(f->Command11);
    clickRow(f, 1);
    click(f->Command7);  // the panel filled with the grid's unsaved values
    other.exec(s("UPDATE 预算详细 SET 年度预算总额 = 3333, 备注 = 'B的备注1' WHERE ID = ?"), {first});
    click(f->Command1);
    ASSERT_TRUE(script.lastText().endsWith(s("已被其他用户修改或删除，数据将重新读取。"))) << script.lastText().toStdString();
    EXPECT_EQ(f->Text3->text(), s("3333.00"));
    EXPECT_EQ(f->Text4->toPlainText(), s("B的备注1"));
    test::arrowInGrid(f->MS1, Qt::Key_Down);
    click(f->Command11);
    click(f->Command1);
    EXPECT_EQ(storedDetails(), (QStringList{s("3333.00 B的备注1 11"), s("2000.00 B的备注 00")}));
}

// 新增 after 修改 starts from an empty panel: flags and remark of the row
// shown are not the new row's.
TEST_F(AnnualPlanPanel, ANewRowTakesNothingOfTheRowShownBefore) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    clickRow(f, 1);
    click(f->Command7);
    ASSERT_EQ(f->Check1->Value(), vbChecked);
    f->Text4->setPlainText(s("未保存"));
    click(f->Command10);
    click(f->Command2);
    EXPECT_EQ(f->Check1->Value(), vbUnchecked);
    EXPECT_EQ(f->Check2->Value(), vbUnchecked);
    EXPECT_TRUE(f->Text4->toPlainText().isEmpty());
    EXPECT_TRUE(f->Text3->text().isEmpty());
}

// Another workstation's change landing just after the window's own save is
// not taken for the window's: a second 保存计划 with nothing changed meets it.
TEST_F(AnnualPlanPanel, ItsOwnSaveIsWhatTheWindowKeeps) {
    const db::Db other = database()->openSecond(s("workstation2"));
    dlg::DialogScript script;
    frm预算计划 *f = editingRow1("1500");
    click(f->Command11);
    {
        test::AfterNextCommit after(
            [&] { other.exec(s("UPDATE 预算详细 SET 年度预算总额 = 777 WHERE ID = ?"), {first}); });
        click(f->Command1);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_EQ(script.lastText(), kSaved);
    click(f->Command1);
    EXPECT_TRUE(script.lastText().endsWith(s("已被其他用户修改或删除，数据将重新读取。"))) << script.lastText().toStdString();
    EXPECT_EQ(storedDetails().front(), s("777.00  11"));
}

// 新增, or a click on the very row 修改 holds open, takes what the panel
// holds typed into that row as 确定 would: nothing typed goes without a word.
TEST_F(AnnualPlanPanel, 新增OrAClickOnItsOwnRowKeepsThePanelsTyping) {
    const struct {
        const char *what;
        std::function<void(frm预算计划 *)> leave;
    } ways[] = {
        {"新增", [](frm预算计划 *f) { click(f->Command2); }},
        {"the same row clicked", [](frm预算计划 *f) { clickRow(f, 1); }},
    };
    for (const auto &w : ways) {
        SetUp();
        dlg::DialogScript script;
        frm预算计划 *f = editingRow1("1500");
        w.leave(f);
        EXPECT_EQ(f->MS1->TextMatrix(1, frm预算计划::colAmount), s("1,500.00")) << w.what;
        click(f->Command1);
        EXPECT_EQ(storedDetails(), (QStringList{s("1500.00  11"), s("2000.00 B的备注 00")})) << w.what;
        TearDown();
    }
}

// 确定 refusing the typing (not an amount) keeps the 修改 panel open with
// it: neither 新增 nor a click on its row empties it.
TEST_F(AnnualPlanPanel, ARefusedTypingKeepsThePanelOpen) {
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    clickRow(f, 1);
    click(f->Command7);
    f->Text3->setText(s("15.555"));
    click(f->Command2);
    EXPECT_TRUE(f->Picture3->isVisible());
    EXPECT_EQ(f->Label1[8]->text(), s("状态：修改"));
    clickRow(f, 1);
    EXPECT_TRUE(f->Picture3->isVisible());
    EXPECT_EQ(f->Text3->text(), s("15.555"));
}

// 开始执行 keeps the plan as its own write left it: another workstation's
// change landing just after it is met by the next 保存计划, not taken for
// the window's own.
TEST_F(AnnualPlanPanel, StartingKeepsThePlanAsTheStartLeftIt) {
    const db::Db other = database()->openSecond(s("workstation2"));
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    {
        test::AfterNextCommit after(
            [&] { other.exec(s("UPDATE 预算计划 SET CzyDH = 'B' WHERE 计划编号 = ?"), {number}); });
        click(f->Command4);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_EQ(script.lastText(), s("计划开始执行!"));
    click(f->Command1);
    EXPECT_TRUE(script.lastText().endsWith(s("已被其他用户修改或删除，数据将重新读取。"))) << script.lastText().toStdString();
    EXPECT_EQ(db().scalar(s("SELECT CzyDH FROM 预算计划 WHERE 计划编号 = ?"), {number}).toString(), s("B"));
}

}  // namespace

namespace {

class AnnualPlanProbes : public AnnualPlanPanel {};

// Row A shown in 修改, then row B that differs from it in every box the
// panel shows, its category added after the window read its lists: 确定 and
// 保存计划 with nothing typed leave both rows as stored.
TEST_F(AnnualPlanProbes, RowBShownAfterRowAIsSavedAsStored) {
    const db::Db other = database()->openSecond(s("workstation2"));
    dlg::DialogScript script;
    frm预算计划 *f = openWindow();
    other.exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期) VALUES ('08', '后加经费', ?)"),
               {QDate(2015, 1, 1)});
    const qint64 b = other.insertReturningId(
        s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额, 用于报销, 是否结转, 备注, CzyDH) "
          "VALUES (?, '08', '后加经费', '5010203', '差旅费', 3456.78, 0, 1, '后加的备注', '9999')"),
        {number});
    click(f->Command1);  // read again with the row added meanwhile
    ASSERT_EQ(f->MS1->Rows(), 4) << script.texts().join(QLatin1Char('|')).toStdString();
    const QStringList before = storedDetails();
    clickRow(f, 1);
    click(f->Command7);
    clickRow(f, 3);
    click(f->Command7);
    EXPECT_EQ(f->Text1->text(), s("08 后加经费"));
    click(f->Command11);
    script.clear();
    click(f->Command1);
    EXPECT_EQ(script.lastText(), kSaved);
    EXPECT_EQ(storedDetails(), before);
    EXPECT_EQ(db().scalar(s("SELECT 经费类别 || 经费类别名称 FROM 预算详细 WHERE ID = ?"), {b}).toString(), s("08后加经费"));
    db().exec(s("DELETE FROM 预算详细 WHERE ID = ?"), {b});
    db().exec(s("DELETE FROM 经费类别设置 WHERE 经费类别编号 = '08'"));
}

}  // namespace

namespace {

// 删除经费项目 keeps the plan as its own delete left it: a second
// workstation's change landing just after it is met by the next 保存计划,
// and without one the next 保存计划 goes through.
TEST_F(AnnualPlanProbes, ARowDeletedIsWhatTheWindowKeeps) {
    const db::Db other = database()->openSecond(s("workstation2"));
    for (const bool theirs : {true, false}) {
        SetUp();
        dlg::DialogScript script;
        frm预算计划 *f = openWindow();
        clickRow(f, 2);
        {
            test::AfterNextCommit after([&] {
                if (theirs)
                    other.exec(s("UPDATE 预算详细 SET 年度预算总额 = 777 WHERE ID = ?"), {first});
            });
            click(f->Command8);
            ASSERT_EQ(after.ran(), 1) << theirs;
        }
        click(f->Command1);
        if (theirs)
            EXPECT_TRUE(script.lastText().endsWith(s("已被其他用户修改或删除，数据将重新读取。"))) << script.lastText().toStdString();
        else
            EXPECT_EQ(script.lastText(), kSaved);
        EXPECT_EQ(storedDetails(), QStringList{theirs ? s("777.00  11") : s("1000.00  11")}) << theirs;
        TearDown();
    }
}

}  // namespace
