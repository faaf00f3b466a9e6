// The reimbursement entry window driven as a user meets it: the list and its
// options, a form created, saved, modified and cancelled, the refusals of a
// save, stored forms with more lines than entry takes, the payee, the quota
// remainder and the kind words written per line; on a real database, with a
// second connection playing another workstation.
#include "EntryWindowDriving.h"
#include "core/Connection.h"
#include "funds/WindowDriving.h"
#include "plan/AnnualPlanData.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/db/SentStatements.h"
#include "platform/util/Dates.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormNumber.h"
#include "reimbursement/ReimbursementEntryWindow.h"
#include "reimbursement/SignIn.h"
#include "support/AfterCommit.h"
#include "support/ChildProcesses.h"
#include "support/GridMoves.h"
#include "support/OrgBuilder.h"
#include "support/QueryPlans.h"
#include "support/TestDb.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <functional>

using namespace reimbursement;
using drive::s;

namespace {

// The subjects of the school fund "01", one of each kind, all reimbursable
// but the last.
struct SubjectRow {
    const char *code;
    const char *name;
    const char *flag;  // the flag that is set, or nullptr
    const char *costCategory;
};
const SubjectRow kSubjects[] = {
    {"5010201", "办公费", "预算", "办公"},     {"5010202", "印刷费", "非预算", "印刷"},
    {"5010203", "差旅费", "冲成本", nullptr}, {"5010204", "会议费", "向公司借款", "会务"},
    {"5010205", "培训费", "其他", nullptr},   {"5010206", "邮电费", nullptr, nullptr},
    {"5010207", "劳务费", "预算", nullptr},   {"5010208", "招待费", "预算", nullptr},
};

class EntryWindow : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.department(s("D1"), s("教务处"));
        org.employee(s("2001"), s("张三"), QString());
        org.employee(s("2002"), s("李四"), QString());
        org.post(s("P1"), s("教务处长"), s("D1"), s("2001"));
        org.post(s("P2"), s("教务干事"), s("D1"), s("2002"));
        for (const SubjectRow &r : kSubjects) {
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 费用类别) VALUES (?, ?, ?)"),
                      {s(r.code), s(r.name), r.costCategory ? QVariant(s(r.costCategory)) : QVariant()});
            if (r.flag)
                db().exec(s("UPDATE 财务科目 SET %1 = 1 WHERE 科目代号 = ?").arg(s(r.flag)), {s(r.code)});
        }
        const int y = QDate::currentDate().year();
        const QString annual = plan::annualPlanNumber(y);
        db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, ?, ?)"), {annual, y, QDate(y, 1, 2)});
        db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('01', '教学经费')"));
        for (const SubjectRow &r : kSubjects)
            db().exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 用于报销) "
                        "VALUES (?, '01', '教学经费', ?, ?, ?)"),
                      {annual, s(r.code), s(r.name), s(r.code) == s("5010208") ? 0 : 1});
        // A special fund the user may book on through his post.
        db().exec(s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 执行日期) VALUES ('ZX-1', '教改专项', ?)"), {QDate(y, 1, 5)});
        db().exec(s("INSERT INTO ZX专项经费经办人员 (专项编号, 岗位) VALUES ('ZX-1', 'P1')"));
        db().exec(s("INSERT INTO ZX专项经费计划 (专项编号, 经费代号, 经费) VALUES ('ZX-1', '5010202', 5000)"));
        // A quota plan of this month with allowances of 1000 for the user.
        db().exec(s("INSERT INTO 额度计划 (编号, 名称, 年份, 经费类别, 经费科目, 开始日期, 拨付日期) "
                    "VALUES ('ED-1', '通讯补贴 全年', ?, '01', '5010206', ?, ?)"),
                  {QString::number(y), QDate(y, 1, 1), QDate(y, 1, 1)});
        db().exec(s("INSERT INTO 额度计划详细 (编号, 工号, 额度) VALUES ('ED-1', '2001', 1000)"));
        db().exec(s("INSERT INTO 银行卡设置 (员工编号, 银行, 卡号) VALUES ('2001', '工商银行', '6222001')"));
    }

    void SetUp() override {
        clearTables({s("报销单表"), s("报销单明细"), s("报销单审批")});
        user_ = reimbursement_test::sessionOf(db(), s("2001"), s("P1"), {kEntryRight.control});
    }

    void TearDown() override { drive::unloadAll(); }

    static frm报销单处理 *openWindow() { return entrydrive::openEntryWindow(); }
    static const core::ActingUser &user() { return *user_; }
    static inline std::optional<core::ActingUser> user_;

    // 新增, then the kind and the first fund of it.
    static void newForm(frm报销单处理 *f, int kind) {
        drive::click(f->Command2);
        drive::click(f->Option1[kind]);
        ASSERT_GT(f->Combo6->ListCount(), 0);
        f->Combo6->setListIndex(0);
    }

    static void typeLine(frm报销单处理 *f, int line, const QString &summary, const char *subject,
                         const QString &amount) {
        drive::type(f->Text17[(line - 1) * 3], summary);
        ASSERT_EQ(f->activeLine(), line);
        drive::click(f->Command28[0]);
        drive::clickItem(f->List2, s(subject));
        drive::type(f->Text17[(line - 1) * 3 + 2], amount);
    }

    static QStringList cells(frm报销单处理 *f, int line) {
        return {f->Text17[(line - 1) * 3]->text(), f->Text17[(line - 1) * 3 + 1]->text(),
                f->Text17[(line - 1) * 3 + 2]->text()};
    }

    static QStringList listRow(frm报销单处理 *f, int row) {
        QStringList out;
        for (int c = 1; c <= frm报销单处理::colPaid; ++c)
            out << f->MSFlexGrid1->TextMatrix(row, c);
        return out;
    }

    struct FormSpec {
        FormSpec(const char *number, const char *kind = "办学经费", const char *fund = "01",
                 QDate date = QDate::currentDate(), QDate submitted = {}, QDateTime decided = {}, int approved = 0,
                 QDate voided = {}, QDate returned = {}, const char *user = "2001")
            : number(number), kind(kind), fund(fund), date(date), submitted(submitted), decided(decided),
              approved(approved), voided(voided), returned(returned), user(user) {}
        const char *number;
        const char *kind;
        const char *fund;
        QDate date;
        QDate submitted;
        QDateTime decided;
        int approved;
        QDate voided;
        QDate returned;
        const char *user;
    };
    // A form written as another program or an earlier session left it.
    static qint64 storedForm(const FormSpec &spec, const std::vector<std::pair<const char *, const char *>> &lines) {
        const qint64 id = db().insertReturningId(
            s("INSERT INTO 报销单表 (报销单编号, 流水号, 部门代号, 报销单类别, 经费类别, 报销日期, 摘要, 金额, 付款方式, "
              "对方单位名称, 对方银行, 对方帐号, 报销人姓名, 报销人, 报批日期, 审批日期, 审批通过, 作废日期, 出纳退回, "
              "出纳退回日期) VALUES (?, ?, 'D1', ?, ?, ?, '旧摘要', 0, ?, '远方公司', '建设银行', '4400', '张三', ?, ?, "
              "?, ?, ?, ?, ?)"),
            {s(spec.number), s(spec.number).right(6).toInt(), s(spec.kind), s(spec.fund), spec.date, kOnlineBank,
             s(spec.user), db::orNull(spec.submitted), spec.decided.isValid() ? QVariant(spec.decided) : QVariant(),
             spec.approved, db::orNull(spec.voided), spec.returned.isValid() ? 1 : 0, db::orNull(spec.returned)},
            s("报销单ID"));
        Money total;
        for (const auto &[subject, amount] : lines) {
            db().exec(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, 报销类型) VALUES (?, ?, ?, ?, '外部')"),
                      {id, s("摘") + s(subject).right(2), s(subject), s(amount)});
            total += *Money::parse(s(amount));
        }
        db().exec(s("UPDATE 报销单表 SET 金额 = ? WHERE 报销单ID = ?"), {QVariant::fromValue(total), id});
        return id;
    }

    // The stored forms as a save of this window leaves them: the header's
    // summary is its first line's, each line's cost category its subject's.
    static void onlyWhatASaveWrites() {
        db().exec(s("UPDATE 报销单表 SET 摘要 = (SELECT MIN(摘要) FROM 报销单明细 WHERE 报销单明细.报销单ID = "
                    "报销单表.报销单ID)"));
        db().exec(s("UPDATE 报销单明细 SET 报销费用类别 = (SELECT 费用类别 FROM 财务科目 WHERE 财务科目.科目代号 = "
                    "报销单明细.科目代号)"));
    }

    // Refreshes the list, chooses the form's row and presses 修改 / 查看详细.
    static void showStored(frm报销单处理 *f, qint64 id) {
        drive::click(f->Command7);
        const int r = entrydrive::listRowOf(f, id);
        ASSERT_GT(r, 0) << "form " << id << " is not listed";
        drive::clickCell(f->MSFlexGrid1, r, 1);
        drive::click(f->Command1);
    }

    static QString header(qint64 id, const char *column) {
        return db().scalar(s("SELECT %1 FROM 报销单表 WHERE 报销单ID = ?").arg(s(column)), {id}).toString();
    }
    static QString headerAmount(qint64 id) {
        return Money::fromVariant(db().scalar(s("SELECT 金额 FROM 报销单表 WHERE 报销单ID = ?"), {id})).toPlain();
    }
    // "摘要 科目代号 金额 报销类型 报销费用类别" of each stored line, in order.
    static QStringList storedLines(qint64 id) {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 摘要, 科目代号, 金额, 报销类型, 报销费用类别 FROM 报销单明细 "
                                              "WHERE 报销单ID = ? ORDER BY ID"),
                                            {id}))
            out << QStringList{r.value(0).toString(), r.value(1).toString(), Money::fromVariant(r.value(2)).toPlain(),
                               r.value(3).toString(), r.value(4).toString()}
                       .join(QLatin1Char(' '));
        return out;
    }
};

TEST(EntryLinesTest, ScanningTakesTheLinesUpToTheLastFilledAndRefusesHoles) {
    struct Case {
        const char *what;
        std::vector<VoucherCells> cells;
        const char *refusal;  // empty: accepted
        int lines;
        const char *total;
    };
    const VoucherCells a{s("文具"), s("5010201 办公费"), s("1,250.00"), 0};
    const VoucherCells b{s("差旅"), s("5010203 差旅费"), s("20.5"), 0};
    const VoucherCells none{};
    const VoucherCells stored{{}, {}, {}, 42};  // a stored line
    const Case cases[] = {
        {"two lines, the rest empty", {a, b, none, none}, "", 2, "1270.50"},
        {"nothing typed", {none, none}, "不能保存空白报销单!", 0, "0.00"},
        {"an amount missing", {a, {s("x"), s("5010202 印刷费"), {}, 0}}, "请填写完整第 2 行报销单科目信息!", 0, ""},
        {"a summary missing", {{{}, s("5010202 印刷费"), s("3"), 0}}, "请填写完整第 1 行报销单科目信息!", 0, ""},
        {"a gap before a filled line", {a, none, b}, "第 2 行是空行，不能跳过它填写后面的行；请先填写第 2 行!", 0, ""},
        {"a stored line emptied at the end", {a, stored}, "第 2 行已经保存，不能清空；请重新填写第 2 行!", 0, ""},
        {"an amount that is no number", {{s("x"), s("5010202 印刷费"), s("1-2"), 0}},
         "第 1 行的金额“1-2”不是有效的金额：只能是数字，最多两位小数!", 0, ""},
        {"a third decimal", {a, {s("x"), s("5010202 印刷费"), s("10.005"), 0}},
         "第 2 行的金额“10.005”不是有效的金额：只能是数字，最多两位小数!", 0, ""},
        {"a third decimal of 0", {{s("x"), s("5010202 印刷费"), s("10.000"), 0}}, "", 1, "10.00"},
    };
    for (const Case &c : cases) {
        const ScannedVoucher v = scanVoucher(c.cells);
        EXPECT_EQ(v.refusal, s(c.refusal)) << c.what;
        if (v.refusal.isEmpty()) {
            EXPECT_EQ(int(v.lines.size()), c.lines) << c.what;
            EXPECT_EQ(v.total.toPlain(), s(c.total)) << c.what;
        }
    }
    // Line i of the voucher is lines[i]: the window gives the stored ones
    // the images it read them with.
    const ScannedVoucher stored2 = scanVoucher({a, {b.summary, b.subject, b.amount, 7}});
    ASSERT_EQ(stored2.lines.size(), 2u);
    EXPECT_EQ(stored2.lines[0].subjectCode, s("5010201"));
    EXPECT_EQ(stored2.lines[1].subjectCode, s("5010203"));
    EXPECT_FALSE(stored2.lines[1].stored.has_value());
    EXPECT_EQ(joinSummaries({s("A"), s("B")}), s("A ; B"));
    EXPECT_EQ(joinSummaries({s(""), s("B"), s("")}), s("B ; "));
}

TEST_F(EntryWindow, CreatingSavingModifyingAndCancellingAForm) {
    dlg::DialogScript script;
    frm报销单处理 *f = openWindow();
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 1);
    newForm(f, 0);
    EXPECT_EQ(f->Label1[2]->text(), s("【新报销单】"));
    EXPECT_EQ(f->Text16[0]->text(), s("<保存时自动生成>"));
    // A new form starts without a card: every Text16 box is emptied, the
    // card loaded at the window's start too, so 确定 asks about it.
    for (int i = 2; i <= 6; ++i)
        EXPECT_TRUE(f->Text16[i]->text().isEmpty()) << i;
    EXPECT_FALSE(f->Command27->isEnabled());
    EXPECT_EQ(f->Label1[43]->text(), s("经费选择"));
    EXPECT_EQ(drive::items(f->List2).size(), 7);  // 招待费 is not reimbursable
    typeLine(f, 1, s("文具"), "5010201", s("10"));
    typeLine(f, 2, s("差旅"), "5010203", s("20.5"));
    EXPECT_EQ(f->Label1[72]->text(), s("30.50"));
    EXPECT_EQ(f->Label1[71]->text(), s("大写：叁拾圆伍角"));
    script.answer(dlg::vbNo);
    drive::click(f->Command3);
    EXPECT_EQ(script.texts(), QStringList{s("系统发现，报销人的银行卡未设置\r\n\r\n是否确认继续？")});
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0);
    drive::type(f->Text16[2], s("工商银行"));
    drive::type(f->Text16[3], s("6222001"));
    script.clear();
    drive::click(f->Command3);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();

    const QString number = s("BX%1-000001").arg(QDate::currentDate().year());
    const qint64 id = db().scalar(s("SELECT 报销单ID FROM 报销单表 WHERE 报销单编号 = ?"), {number}).toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(f->Text16[0]->text(), number);
    EXPECT_EQ(f->Label1[2]->text(), s("【未提交】"));
    EXPECT_TRUE(f->Text1->isVisible());
    EXPECT_FALSE(f->Option1[0]->isEnabled());
    EXPECT_EQ(headerAmount(id), s("30.50"));
    EXPECT_EQ(header(id, "摘要"), s("文具 ; 差旅"));
    EXPECT_EQ(header(id, "付款方式"), s("现金"));
    EXPECT_EQ(header(id, "银行卡号"), s("6222001"));
    EXPECT_EQ(storedLines(id), (QStringList{s("文具 5010201 10.00 预算 办公"), s("差旅 5010203 20.50 冲成本 ")}));
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(listRow(f, 1), (QStringList{number, dates::show(QDate::currentDate()), s("文具 ; 差旅"), s("办学经费"),
                                          s("现金"), s("30.50"), s("未提交"), QString()}));
    EXPECT_NE(f->lineIdOf(1), 0);

    // Saved again with a changed amount and a third line: the stored lines are
    // updated, not added again.
    typeLine(f, 3, s("培训"), "5010205", s("5"));
    drive::type(f->Text17[2], s("100"));
    drive::click(f->Command3);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(storedLines(id), (QStringList{s("文具 5010201 100.00 预算 办公"), s("差旅 5010203 20.50 冲成本 "),
                                            s("培训 5010205 5.00 其他 ")}));
    EXPECT_EQ(headerAmount(id), s("125.50"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm报销单处理::colAmount), s("125.50"));

    drive::click(f->Command6);
    EXPECT_FALSE(f->Picture11->isVisible());
    showStored(f, id);
    EXPECT_TRUE(f->Picture11->isVisible());
    EXPECT_EQ(f->Command1->text(), s("修改"));
    EXPECT_TRUE(f->Command3->isEnabled());
    EXPECT_TRUE(f->Command27->isEnabled());
    EXPECT_EQ(cells(f, 1), (QStringList{s("文具"), s("5010201 办公费"), s("100.00")}));
    EXPECT_EQ(f->Text1->text(), s("01 教学经费"));
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 报销单表")).toInt(), 1);
}

TEST_F(EntryWindow, ASaveThatWouldLeaveAHoleOrAnEighthLineIsRefused) {
    dlg::DialogScript script;
    frm报销单处理 *f = openWindow();
    newForm(f, 0);
    typeLine(f, 1, s("一"), "5010201", s("1"));
    typeLine(f, 2, s("二"), "5010202", s("2"));
    typeLine(f, 3, s("三"), "5010203", s("3"));
    for (int c = 3; c < 6; ++c)
        f->Text17[c]->clear();
    drive::click(f->Command3);
    EXPECT_EQ(script.lastText(), s("第 2 行是空行，不能跳过它填写后面的行；请先填写第 2 行!"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0);

    typeLine(f, 2, s("二"), "5010202", s("2"));
    drive::click(f->Command3);
    const qint64 id = db().scalar(s("SELECT 报销单ID FROM 报销单表")).toLongLong();
    ASSERT_EQ(storedLines(id).size(), 3);
    // A stored line emptied: nothing is written.
    for (int c = 6; c < 9; ++c)
        f->Text17[c]->clear();
    drive::type(f->Text17[2], s("50"));
    script.clear();
    drive::click(f->Command3);
    EXPECT_EQ(script.lastText(), s("第 3 行已经保存，不能清空；请重新填写第 3 行!"));
    EXPECT_EQ(headerAmount(id), s("6.00"));

    // Seven lines fill the voucher; Enter on the seventh's amount asks for an
    // eighth, which is refused.
    typeLine(f, 3, s("三"), "5010203", s("3"));
    const char *more[] = {"5010204", "5010205", "5010206", "5010207"};
    for (int k = 4; k <= 7; ++k)
        typeLine(f, k, s("行") + QString::number(k), more[k - 4], QString::number(k));
    script.clear();
    QTest::keyClick(f->Text17[20], Qt::Key_Return);
    EXPECT_EQ(script.lastText(), s("一张报销单最多填写 7 行，不能再增加第 8 行!"));
    drive::click(f->Command3);
    EXPECT_EQ(storedLines(id).size(), 7);
    EXPECT_EQ(headerAmount(id), s("77.00"));
    // The data functions refuse an eighth line whoever asks.
    FormDraft d;
    d.fund = s("01");
    d.date = QDate::currentDate();
    d.lines.assign(8, LineEntry{std::nullopt, s("x"), s("5010201"), Money::fromInt(1)});
    EXPECT_EQ(createForm(db(), user(), d).reason, s("一张报销单最多填写 7 行，第 8 行不能保存!"));
}

TEST_F(EntryWindow, AStoredFormOfNineLinesIsShownWholeAndCounted) {
    dlg::DialogScript script;
    const qint64 id = storedForm({"BX2026-000050"}, {{"5010201", "1"}, {"5010202", "2"}, {"5010203", "3"},
                                                     {"5010204", "4"}, {"5010205", "5"}, {"5010206", "6"},
                                                     {"5010207", "7"}, {"5010208", "8"}, {"9999", "9"}});
    frm报销单处理 *f = openWindow();
    showStored(f, id);
    EXPECT_EQ(cells(f, 7), (QStringList{s("摘07"), s("5010207 劳务费"), s("7.00")}));
    ASSERT_TRUE(f->ExtraLines->isVisible());
    EXPECT_EQ(f->ExtraLines->Rows(), 3);
    EXPECT_EQ(f->ExtraLines->TextMatrix(1, 2), s("5010208 招待费"));
    EXPECT_EQ(f->ExtraLines->TextMatrix(2, 2), s("9999 （未知科目）"));
    EXPECT_EQ(f->Label1[72]->text(), s("45.00"));
    EXPECT_TRUE(f->Label1[73]->text().contains(s("共 9 行")));

    drive::type(f->Text17[2], s("11"));
    EXPECT_EQ(f->Label1[72]->text(), s("55.00"));
    drive::click(f->Command3);
    EXPECT_EQ(script.texts(), QStringList());
    EXPECT_EQ(headerAmount(id), s("55.00"));
    EXPECT_EQ(header(id, "摘要").count(s(" ; ")), 8);
    const QStringList lines = storedLines(id);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], s("摘01 5010201 11.00 外部 办公"));  // a word another program wrote is kept
    EXPECT_EQ(lines[8], s("摘99 9999 9.00 外部 "));
}

TEST_F(EntryWindow, ABankFormTurnedToCashKeepsItsPayee) {
    dlg::DialogScript script;
    const qint64 id = storedForm({"BX2026-000060"}, {{"5010201", "12"}});
    frm报销单处理 *f = openWindow();
    showStored(f, id);
    EXPECT_TRUE(f->Picture12->isVisible());
    EXPECT_EQ(f->Text16[4]->text(), s("远方公司"));
    drive::click(f->Option6[0]);
    EXPECT_FALSE(f->Picture12->isVisible());
    drive::type(f->Text16[2], s("农业银行"));
    f->Text16[3]->clear();
    // The question about the missing card number: No writes nothing, Yes saves.
    script.answer(dlg::vbNo);
    drive::click(f->Command3);
    EXPECT_EQ(script.lastText(), s("系统发现，报销人的银行卡未设置\r\n\r\n是否确认继续？"));
    EXPECT_EQ(header(id, "付款方式"), kOnlineBank);
    script.answer(dlg::vbYes);
    drive::click(f->Command3);
    EXPECT_EQ(header(id, "付款方式"), s("现金"));
    EXPECT_EQ(header(id, "发卡银行"), s("农业银行"));
    EXPECT_TRUE(db().scalar(s("SELECT 银行卡号 FROM 报销单表 WHERE 报销单ID = ?"), {id}).isNull());
    EXPECT_EQ(header(id, "对方单位名称"), s("远方公司"));
    EXPECT_EQ(header(id, "对方帐号"), s("4400"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm报销单处理::colPayment), s("现金"));
}

// A payee box that holds "|" or a control character would forge a line of
// the bank's list files, and one with a character GBK cannot hold could
// never be written into them: saving refuses it, naming the box, whether
// through the window or through the data functions.
TEST_F(EntryWindow, APayeeTextThatWouldForgeABankListLineIsRefusedNamingItsBox) {
    const QString forgedCard = s("6222001|李娜|上海分行|GRHH00310\r\n999999.00|6222001|6666666666666666");
    struct Case {
        const char *what;
        bool cash;
        int box;  // Text16 index
        QString text;
        const char *named;
        const char *notInGbk = nullptr;  // the character named, by its place and code, when GBK cannot hold it
    };
    const Case cases[] = {
        {"a card with a forged line", true, 3, forgedCard, "卡号"},
        {"a card with a bar", true, 3, s("6222|001"), "卡号"},
        {"a card bank with a tab", true, 2, s("工商\t银行"), "开户银行"},
        {"an account with a line feed", false, 6, s("4400\n1|x"), "银行账号"},
        {"a payee with a bar", false, 4, s("远方|公司"), "对方单位"},
        {"a payee bank with a carriage return", false, 5, s("建设银行\r"), "开户银行"},
        {"an account with a form feed", false, 6, s("4400\f"), "银行账号"},
        {"a payee with an emoji", false, 4, s("王😀"), "对方单位", "第2个字符“😀”（U+1F600）"},
        {"a card bank with a character beyond GBK", true, 2, s("𠀀记银行"), "开户银行", "第1个字符“𠀀”（U+20000）"},
    };
    for (const Case &c : cases) {
        FormDraft d;
        d.fund = s("01");
        d.date = QDate::currentDate();
        d.cash = c.cash;
        d.cardBank = s("工商银行");
        d.cardNumber = s("6222001");
        d.payee = s("远方公司");
        d.payeeBank = s("建设银行");
        d.payeeAccount = s("4400");
        QString *boxes[] = {nullptr, nullptr, &d.cardBank, &d.cardNumber, &d.payee, &d.payeeBank, &d.payeeAccount};
        *boxes[c.box] = c.text;
        d.lines = {{std::nullopt, s("x"), s("5010201"), Money::fromInt(1)}};
        const db::WriteResult r = createForm(db(), user(), d);
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << c.what;
        EXPECT_EQ(r.reason, c.notInGbk ? s("%1含有银行清单无法表示的%2，请改正后再保存!").arg(s(c.named), s(c.notInGbk))
                                       : s("%1不能含有“|”、换行或其他控制字符，请改正后再保存!").arg(s(c.named)))
            << c.what;
        // The other method's boxes are not stored, so they do not matter.
        d.cash = !c.cash;
        EXPECT_TRUE(createForm(db(), user(), d).isDone()) << c.what;
    }
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), int(std::size(cases)));

    // The window: the forged card pasted into 卡号 is refused with its message
    // and nothing is stored; corrected, the form is saved.
    clearTables({s("报销单表"), s("报销单明细")});
    dlg::DialogScript script;
    frm报销单处理 *f = openWindow();
    newForm(f, 0);
    typeLine(f, 1, s("文具"), "5010201", s("100"));
    drive::type(f->Text16[2], s("工商银行"));
    f->Text16[3]->setFocus();
    QApplication::clipboard()->setText(forgedCard);
    f->Text16[3]->paste();
    ASSERT_TRUE(f->Text16[3]->text().contains(QLatin1Char('|')));
    drive::click(f->Command3);
    EXPECT_EQ(script.lastText(), s("卡号不能含有“|”、换行或其他控制字符，请改正后再保存!"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0);
    EXPECT_TRUE(f->Text16[3]->text().startsWith(s("6222001|李娜")));  // kept, to be corrected
    f->Text16[3]->setText(s("6222001"));
    script.clear();
    drive::click(f->Command3);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 1);
}

// A form is booked only on a fund its maker may use, by the rule that fills
// the window's fund list: a script or a modified client asking for another
// fund is refused and nothing is written.
TEST_F(EntryWindow, AFormIsCreatedOnlyOnAFundItsMakerMayBookOn) {
    const QDate today = QDate::currentDate();
    struct Case {
        const char *what;
        FundKind kind;
        const char *fund;
        const char *user;
        QDate date;
        bool allowed;
    };
    const Case cases[] = {
        {"a special fund of his post", FundKind::Special, "ZX-1", "2001", today, true},
        {"a special fund of another's post", FundKind::Special, "ZX-1", "2002", today, false},
        {"a quota plan with his allowance", FundKind::Quota, "ED-1", "2001", today, true},
        {"a quota plan without an allowance", FundKind::Quota, "ED-1", "2002", today, false},
        {"a school fund of the started plan", FundKind::School, "01", "2002", today, true},
        {"a school fund of a year without a plan", FundKind::School, "01", "2001", today.addYears(1), false},
    };
    for (const Case &c : cases) {
        clearTables({s("报销单表"), s("报销单明细")});
        FormDraft d;
        d.kind = c.kind;
        d.fund = s(c.fund);
        d.date = c.date;
        d.cardNumber = s("6222001");
        // A subject the fund offers, where it offers any.
        const auto offered = listSubjects(db(), c.kind, d.fund, listFunds(db(), c.kind, s(c.user), c.date).startedPlan);
        d.lines = {{std::nullopt, s("x"), offered.empty() ? s("5010202") : offered.front().code, Money::fromInt(1)}};
        const core::ActingUser maker =
            reimbursement_test::signedIn(db(), s(c.user), s(c.user) == s("2001") ? s("P1") : s("P2"), {kEntryRight.control});
        const db::WriteResult r = createForm(db(), maker, d);
        EXPECT_EQ(r.isDone(), c.allowed) << c.what << " " << r.reason.toStdString();
        EXPECT_EQ(mayBookOn(db(), c.kind, s(c.user), c.date, s(c.fund)), c.allowed) << c.what;
        if (!c.allowed) {
            EXPECT_EQ(r.reason, s("您不能在%1“%2”上报销，不能保存!").arg(fundKindWord(c.kind), s(c.fund))) << c.what;
            EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0) << c.what;
        }
    }
}

// The rule holds for a form moved to another date too: a school form moved
// into a year without a started plan is refused as a new form dated so is,
// and stays where it was. Its number's year is the server's, whoever calls.
TEST_F(EntryWindow, AFormIsMovedOnlyToADateItsFundIsOfferedOn) {
    const QDate today = QDate::currentDate();
    FormDraft d;
    d.kind = FundKind::School;
    d.fund = s("01");
    d.date = today;
    d.cardNumber = s("6222001");
    const auto offered = listSubjects(db(), d.kind, d.fund, listFunds(db(), d.kind, s("2002"), today).startedPlan);
    ASSERT_FALSE(offered.empty());
    d.lines = {{std::nullopt, s("x"), offered.front().code, Money::fromInt(1)}};
    const core::ActingUser maker = reimbursement_test::signedIn(db(), s("2002"), s("P2"), {kEntryRight.control});
    const db::WriteResult made = createForm(db(), maker, d);
    ASSERT_TRUE(made.isDone()) << made.reason.toStdString();
    const qint64 id = made.value.toLongLong();
    EXPECT_TRUE(db().scalar(s("SELECT 报销单编号 FROM 报销单表 WHERE 报销单ID = ?"), {id})
                    .toString()
                    .startsWith(s("BX%1-").arg(core::serverDate(db()).year())));

    const std::optional<FormHeader> read = readFormHeader(db(), id);
    ASSERT_TRUE(read);
    FormDraft moved = d;
    moved.date = today.addYears(1);
    moved.lines = {{readFormLines(db(), id).front().image, s("x"), offered.front().code, Money::fromInt(1)}};
    EXPECT_EQ(modifyForm(db(), maker, *read->image, moved).reason, s("您不能在办学经费“01”上报销，不能保存!"));
    EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 报销日期 FROM 报销单表 WHERE 报销单ID = ?"), {id})), today);
    // Kept on a date the fund is offered on, the change goes through.
    moved.date = today;
    EXPECT_TRUE(modifyForm(db(), maker, *read->image, moved).isDone());
}

TEST_F(EntryWindow, TheQuotaRemainderCountsOnlyFormsThatStillUseTheAllowance) {
    const QDate today = QDate::currentDate();
    const QDateTime now = QDateTime::currentDateTime();
    const QDate back = today.addDays(-1);
    storedForm({"BX2026-000071", "额度报销", "ED-1"}, {{"5010206", "100"}});                              // unsubmitted
    storedForm({"BX2026-000072", "额度报销", "ED-1", today, back}, {{"5010206", "200"}});                  // pending
    storedForm({"BX2026-000073", "额度报销", "ED-1", today, back, now, 1}, {{"5010206", "50"}});           // approved
    storedForm({"BX2026-000074", "额度报销", "ED-1", today, back, now, 0}, {{"5010206", "300"}});          // rejected
    storedForm({"BX2026-000075", "额度报销", "ED-1", today, {}, {}, 0, today}, {{"5010206", "400"}});      // voided
    storedForm({"BX2026-000076", "额度报销", "ED-1", today, back, now, 1, {}, today}, {{"5010206", "500"}});  // returned
    storedForm({"BX2026-000077", "额度报销", "ED-1", today, {}, {}, 0, {}, {}, "2002"}, {{"5010206", "70"}});  // another user
    dlg::DialogScript script;
    frm报销单处理 *f = openWindow();
    newForm(f, 3);
    EXPECT_EQ(f->Label1[43]->text(), s("额度选择"));
    EXPECT_EQ(f->Combo6->List(0), s("ED-1 通讯补贴 全年"));
    EXPECT_EQ(f->Label1[44]->text(), s("额度余额：650.00"));
    EXPECT_EQ(cells(f, 1), (QStringList{s("通讯补贴"), s("5010206 邮电费"), s("650.00")}));
    EXPECT_FALSE(f->Text17[3]->isEnabled());
    EXPECT_FALSE(f->Command28[0]->isVisible());
    EXPECT_EQ(quotaRemainder(db(), s("2001"), s("ED-1"), 0)->toPlain(), s("650.00"));

    // Once the counted forms exceed the allowance no amount is proposed.
    storedForm({"BX2026-000078", "额度报销", "ED-1"}, {{"5010206", "700"}});
    newForm(f, 3);
    EXPECT_EQ(f->Label1[44]->text(), s("额度余额：-50.00"));
    EXPECT_EQ(f->Text17[2]->text(), s("0.00"));
    drive::type(f->Text17[2], s("20"));
    drive::click(f->Command3);  // without a card: asked, and answered Yes
    EXPECT_EQ(script.texts(), QStringList{s("系统发现，报销人的银行卡未设置\r\n\r\n是否确认继续？")});
    const qint64 id = db().scalar(s("SELECT 报销单ID FROM 报销单表 WHERE 流水号 = 79")).toLongLong();
    EXPECT_EQ(header(id, "报销单类别"), s("额度报销"));
    EXPECT_EQ(header(id, "经费类别"), s("ED-1"));
    // A stored quota form does not count against itself.
    EXPECT_EQ(quotaRemainder(db(), s("2001"), s("ED-1"), id)->toPlain(), s("-50.00"));
    EXPECT_FALSE(quotaRemainder(db(), s("2002"), s("ED-1"), 0).has_value());
}

TEST_F(EntryWindow, AFormSubmittedElsewhereMeanwhileIsNotModified) {
    dlg::DialogScript script;
    const qint64 id = storedForm({"BX2026-000080"}, {{"5010201", "12"}});
    frm报销单处理 *f = openWindow();
    showStored(f, id);
    const db::Db second = database()->openSecond(s("entry-second"));
    second.exec(s("UPDATE 报销单表 SET 报批日期 = ? WHERE 报销单ID = ?"), {QDate::currentDate(), id});
    drive::type(f->Text17[2], s("99"));
    drive::click(f->Command3);
    EXPECT_EQ(script.lastText(), s("报销单“BX2026-000080”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(headerAmount(id), s("12.00"));
    EXPECT_EQ(f->Label1[2]->text(), s("【审批中】"));
    EXPECT_FALSE(f->Command3->isEnabled());
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm报销单处理::colState), s("审核中"));
}

// A form generated by contract payment mirrors its payment record: 修改
// says so and opens nothing, and a save sent anyway is refused.
TEST_F(EntryWindow, AFormMadeByContractPaymentIsNotModified) {
    const qint64 id = storedForm({"BX2026-000081"}, {{"5010201", "12"}});
    db().exec(s("UPDATE 报销单表 SET 报销单来源 = '合同付款' WHERE 报销单ID = ?"), {id});
    frm报销单处理 *f = openWindow();
    dlg::DialogScript script;
    showStored(f, id);
    EXPECT_EQ(script.lastText(), kGeneratedFormFixed);
    EXPECT_FALSE(f->Picture11->isVisible());
    FormDraft d;
    d.date = QDate::currentDate();
    d.lines.push_back({std::nullopt, s("改"), s("5010201"), *Money::parse(s("99"))});
    const db::WriteResult r = modifyForm(db(), user(), *readFormHeader(db(), id)->image, d);
    EXPECT_EQ(r.reason, kGeneratedFormFixed);
    EXPECT_EQ(headerAmount(id), s("12.00"));
}

// Another workstation that took this year's next form number and then
// stopped before its commit (suspended, its network cut). Arguments: a file
// it creates once it holds the number.
const bool kHoldAFormNumberTask = test::registerChildTask(
    QStringLiteral("hold-a-form-number"), [](const db::Db &conn, const QStringList &args) {
        db::writeWithNewNumber(conn, formNumbering(QDate::currentDate().year()), [&](db::NumberTaker &t) {
            t.take();
            QFile(args.value(0)).open(QIODevice::WriteOnly);
            QThread::sleep(120);  // stopped here, then killed
            return db::WriteResult::done();
        });
        return 0;
    });

// 确定 of a new form while a stopped workstation holds the form numbers (on
// SQLite the file's write lock): the window says so once the wait's bound
// has passed, writes nothing and keeps what was typed; once that
// workstation is gone the same 确定 saves the form with the number it held.
TEST_F(EntryWindow, SavingWhileAStoppedWorkstationHoldsTheFormNumbersSaysSoAndWritesNothing) {
    dlg::DialogScript script;
    frm报销单处理 *f = openWindow();
    newForm(f, 0);
    typeLine(f, 1, s("文具"), "5010201", s("10"));
    drive::type(f->Text16[2], s("工商银行"));
    drive::type(f->Text16[3], s("6222001"));

    test::StoppedWorkstation holder(s("hold-a-form-number"), database()->settings(), {});
    ASSERT_TRUE(holder.stopped()) << holder.output().toStdString();
    const test::SaveWait bound(std::chrono::milliseconds(1000));
    QElapsedTimer waited;
    waited.start();
    drive::click(f->Command3);
    EXPECT_GE(waited.elapsed(), 900);  // told once the bound has passed, however busy the machine
    EXPECT_EQ(script.texts(), QStringList{db::kOtherWorkstationSavingMessage});
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单明细"), 0);
    EXPECT_EQ(f->Text16[0]->text(), s("<保存时自动生成>"));
    EXPECT_EQ(f->Label1[2]->text(), s("【新报销单】"));
    EXPECT_EQ(cells(f, 1), (QStringList{s("文具"), s("5010201 办公费"), s("10")}));

    holder.end();
    script.clear();
    drive::click(f->Command3);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    const QString number = s("BX%1-000001").arg(QDate::currentDate().year());
    EXPECT_EQ(f->Text16[0]->text(), number);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 1);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单明细"), 1);
}

TEST_F(EntryWindow, TheListShowsTheUsersFormsByOptionAndOffersWhatEachStateAllows) {
    const QDate today = QDate::currentDate();
    const QDate lastMonth = today.addMonths(-1);
    const QDateTime lastMonthAt(lastMonth, QTime(9, 0));
    const QDateTime nowAt(today, QTime(0, 0, 1));
    const qint64 old = storedForm({"BX2026-000101", "办学经费", "01", lastMonth}, {{"5010201", "1"}});
    storedForm({"BX2026-000102", "办学经费", "01", lastMonth, lastMonth, lastMonthAt, 1}, {{"5010201", "2"}});
    const qint64 approved =
        storedForm({"BX2026-000103", "办学经费", "01", lastMonth, lastMonth, nowAt, 1}, {{"5010201", "3"}});
    storedForm({"BX2026-000104", "办学经费", "01", lastMonth, {}, {}, 0, lastMonth}, {{"5010201", "4"}});
    const qint64 voided = storedForm({"BX2026-000105", "办学经费", "01", today, {}, {}, 0, today}, {{"5010201", "5"}});
    storedForm({"BX2026-00099", "办学经费", "01", today, {}, {}, 0, {}, {}, "2001"}, {{"5010201", "6"}});
    storedForm({"BX2026-000106", "办学经费", "01", today, {}, {}, 0, {}, {}, "2002"}, {{"5010201", "7"}});
    dlg::DialogScript script;
    frm报销单处理 *f = openWindow();
    QStringList numbers;
    for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r)
        numbers << f->MSFlexGrid1->TextMatrix(r, frm报销单处理::colNumber);
    EXPECT_EQ(numbers, (QStringList{s("BX2026-00099"), s("BX2026-000101"), s("BX2026-000103"), s("BX2026-000105")}));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(3, frm报销单处理::colPaid), s("尚未支付"));

    struct Choice {
        qint64 form;
        const char *command1;
        bool submitEnabled;
        const char *command4;
        bool voidEnabled;
    };
    for (const Choice &c : {Choice{old, "修改", true, "提交审批", true}, Choice{approved, "查看详细", true, "查看审批情况", false},
                            Choice{voided, "查看详细", false, "查看审批情况", false}}) {
        drive::clickCell(f->MSFlexGrid1, f->MSFlexGrid1->Rows() - 1, 1);  // any other row first
        for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r)
            if (f->MSFlexGrid1->TextMatrix(r, frm报销单处理::colId).toLongLong() == c.form)
                drive::clickCell(f->MSFlexGrid1, r, 1);
        EXPECT_EQ(f->chosenFormId(), c.form);
        EXPECT_EQ(f->Command1->text(), s(c.command1)) << c.form;
        EXPECT_EQ(f->Command4->isEnabled(), c.submitEnabled) << c.form;
        if (c.submitEnabled) {
            EXPECT_EQ(f->Command4->text(), s(c.command4)) << c.form;
        }
        EXPECT_EQ(f->Command5->isEnabled(), c.voidEnabled) << c.form;
    }

    drive::click(f->Option4[3]);
    f->Text11[0]->setText(dates::show(today));
    f->Text11[1]->setText(dates::show(lastMonth));
    drive::click(f->Command7);
    EXPECT_EQ(script.lastText(), s("结束日期不能小于起始日期!"));
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 5);  // the rows stay
    f->Text11[0]->setText(dates::show(lastMonth));
    f->Text11[1]->setText(dates::show(lastMonth));
    drive::click(f->Command7);
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 3);  // the two approved forms of that day
    f->Text11[0]->setText(s("明天"));
    drive::click(f->Command7);
    EXPECT_EQ(script.lastText(), s("日期格式输入不正确!"));
}

TEST_F(EntryWindow, AnAmountOfMoreThanTwoDecimalsIsRefusedInEveryLine) {
    dlg::DialogScript script;
    frm报销单处理 *f = openWindow();
    newForm(f, 0);
    // Refused before anything is asked: the missing card comes up only for
    // a form that can be saved.
    typeLine(f, 1, s("行1"), "5010201", s("10.005"));
    drive::click(f->Command3);
    EXPECT_EQ(script.texts(), QStringList{s("第 1 行的金额“10.005”不是有效的金额：只能是数字，最多两位小数!")});
    drive::type(f->Text16[2], s("工商银行"));
    drive::type(f->Text16[3], s("6222001"));
    const char *subjects[] = {"5010201", "5010202", "5010203", "5010204", "5010205", "5010206", "5010207"};
    for (int k = 1; k <= 7; ++k)
        typeLine(f, k, s("行") + QString::number(k), subjects[k - 1], s("1"));
    for (int k = 1; k <= 7; ++k) {
        QLineEdit *amount = f->Text17[(k - 1) * 3 + 2];
        drive::type(amount, s("10.005"));
        script.clear();
        drive::click(f->Command3);
        EXPECT_EQ(script.texts(),
                  QStringList{s("第 %1 行的金额“10.005”不是有效的金额：只能是数字，最多两位小数!").arg(k)})
            << k;
        EXPECT_EQ(amount->text(), s("10.005")) << k;  // kept for the user to correct
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0) << k;
        drive::type(amount, s("1"));
    }
    drive::click(f->Command3);
    EXPECT_EQ(storedLines(db().scalar(s("SELECT 报销单ID FROM 报销单表")).toLongLong()).size(), 7);
}

// A new form's lines hold and read their subjects in one statement however
// many lines it has, each line booked with its own subject's kind word and
// cost category; a subject that is gone refuses the save by its code and
// nothing is written.
TEST_F(EntryWindow, ANewFormReadsItsLinesSubjectsInOneStatement) {
    FormDraft d;
    d.fund = s("01");
    d.date = QDate::currentDate();
    d.cardNumber = s("6222001");
    for (int line = 1; line <= 7; ++line)
        d.lines.push_back({std::nullopt, QStringLiteral("第%1行").arg(line), s(kSubjects[line % 5].code), Money::fromInt(line)});
    db::WriteResult r;
    const auto statements = test::statementsOf([&] { r = createForm(db(), user(), d); });
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    QStringList subjectReads;
    for (const auto &[sql, values] : statements)
        if (sql.contains(s("财务科目")))
            subjectReads << sql;
    EXPECT_EQ(subjectReads.size(), 1) << subjectReads.join(u'\n').toStdString();
    EXPECT_EQ(drive::column("SELECT 科目代号, COALESCE(报销类型, '-'), COALESCE(报销费用类别, '-') FROM 报销单明细 "
                            "WHERE 报销单ID = ? ORDER BY ID", {r.value}),
              (QStringList{s("5010202 非预算 印刷"), s("5010203 冲成本 -"), s("5010204 向公司借款 会务"),
                           s("5010205 其他 -"), s("5010201 预算 办公"), s("5010202 非预算 印刷"),
                           s("5010203 冲成本 -")}));

    d.lines[3].subjectCode = s("5019999");
    EXPECT_EQ(createForm(db(), user(), d).reason, s("科目“5019999”已不存在，不能保存!"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 1);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单明细"), 7);
}

// A session's first save of a seven-line form and the save after it on the
// same connection: the statements the program sends, each read once, and
// what the database is asked beneath them (on PostgreSQL the round trips:
// the driver's PREPARE, EXECUTE, DEALLOCATE and catalogue reads; on SQLite
// the statements the library runs). The first save prepares its statements
// and reads the columns' lengths once; the warm one asks only its statements.
TEST_F(EntryWindow, ASessionsFirstAndWarmSaveAskOnlyWhatTheyNeed) {
    FormDraft d;
    d.fund = s("01");
    d.date = QDate::currentDate();
    d.cardBank = s("工商银行");
    d.cardNumber = s("6222001");
    for (int line = 1; line <= 7; ++line)
        d.lines.push_back({std::nullopt, QStringLiteral("第%1行").arg(line), s(kSubjects[line - 1].code), Money::fromInt(line)});
    const db::Db session = database()->openSecond(s("first-save"));
    struct Save {
        QStringList statements, calls;
        int withValues = 0;
    };
    const auto save = [&] {
        Save out;
        db::WriteResult r;
        out.calls = db::databaseCallsBy(session, [&] {
            for (const auto &[sql, values] : test::statementsOf([&] { r = createForm(session, user(), d); })) {
                out.statements << sql;
                out.withValues += values.isEmpty() ? 0 : 1;
            }
        });
        EXPECT_TRUE(r.isDone()) << r.reason.toStdString();
        return out;
    };
    const Save first = save();
    const Save warm = save();
    // The server's date (the number's year), BEGIN, the actor's standing
    // (his post, assignment, employee and grant, in one statement),
    // the fund held, the annual plan, the category's items, the subjects
    // held, header and lines, the number (SQLite: its largest and the write;
    // PostgreSQL: one setting the commit writes it by), COMMIT.
    const int statements = test::usingPostgres() ? 11 : 12;
    for (const Save *sv : {&first, &warm}) {
        const std::string said = sv->calls.join(u'\n').toStdString();
        EXPECT_EQ(sv->statements.size(), statements) << sv->statements.join(u'\n').toStdString();
        QStringList once = sv->statements;
        EXPECT_EQ(once.removeDuplicates(), 0) << "a statement ran twice:\n" << said;
        for (const QString &driverOwn : {s("DEALLOCATE"), s("FROM pg_class WHERE pg_class.oid")})
            EXPECT_FALSE(sv->calls.join(u'\n').contains(driverOwn)) << said;
    }
    // The first save prepares each statement with values once (PostgreSQL:
    // a round trip each) and reads no column's length from the catalogue:
    // the program knows them from its schema; the warm one asks the database
    // its statements and nothing else.
    EXPECT_EQ(first.calls.size(), test::usingPostgres() ? statements + first.withValues : statements)
        << first.calls.join(u'\n').toStdString();
    EXPECT_EQ(warm.calls.size(), statements) << warm.calls.join(u'\n').toStdString();
}

// The numbering at commit dropped and made again by another program while
// a workstation is connected: its transactions still begin, and each form
// it saves takes a number of its own, written before the commit where the
// connection does not know of the trigger.
TEST_F(EntryWindow, AFormSavedAfterTheNumberingAtCommitWasDroppedOrMadeAgainTakesItsNumber) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "SQLite writes the number within the save";
    FormDraft d;
    d.fund = s("01");
    d.date = QDate::currentDate();
    d.cardBank = s("工商银行");
    d.cardNumber = s("6222001");
    d.lines.push_back({std::nullopt, s("第1行"), s(kSubjects[0].code), Money::fromInt(1)});
    const db::Db session = database()->openSecond(s("numbering-gone"));
    const db::Db other = database()->openSecond(s("numbering-remade"));
    const QString remake = s("CREATE CONSTRAINT TRIGGER tr_报销单表_编号于提交 AFTER INSERT ON 报销单表 DEFERRABLE INITIALLY "
                             "DEFERRED FOR EACH ROW WHEN (NEW.流水号 IS NULL AND NEW.报销单编号 LIKE '~%') "
                             "EXECUTE FUNCTION tf_编号于提交()");
    const auto restore = qScopeGuard([&] {
        other.exec(s("DROP TRIGGER IF EXISTS tr_报销单表_编号于提交 ON 报销单表"));
        other.exec(remake);
    });
    const auto savedNumber = [&] {
        const db::WriteResult r = createForm(session, user(), d);
        EXPECT_TRUE(r.isDone()) << r.reason.toStdString();
        return db().scalar(s("SELECT 报销单编号 FROM 报销单表 WHERE 报销单ID = ?"), {r.value}).toString();
    };
    const QString first = savedNumber();
    other.exec(s("DROP TRIGGER tr_报销单表_编号于提交 ON 报销单表"));
    const QString whileGone = savedNumber();
    other.exec(remake);
    const QString madeAgain = savedNumber();
    for (const QString &n : {first, whileGone, madeAgain})
        EXPECT_TRUE(n.startsWith(s("BX"))) << n.toStdString();
    EXPECT_EQ(QSet<QString>({first, whileGone, madeAgain}).size(), 3);
}

TEST_F(EntryWindow, ARefusedModifyKeepsWhatWasTyped) {
    dlg::DialogScript script;
    const qint64 id = storedForm({"BX2026-000090"}, {{"5010201", "12"}});
    frm报销单处理 *f = openWindow();
    showStored(f, id);
    drive::type(f->Text16[4], s("近邻公司"));
    drive::type(f->Text17[2], s("30"));
    typeLine(f, 2, s("新行"), "5010202", s("5"));
    // Another workstation deletes the new line's subject meanwhile; it is put
    // back when the test ends, for the tests after it.
    const db::Db second = database()->openSecond(s("entry-refused"));
    second.exec(s("DELETE FROM 财务科目 WHERE 科目代号 = '5010202'"));
    const auto restore = qScopeGuard([] {
        db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 费用类别, 非预算) VALUES ('5010202', '印刷费', '印刷', 1)"));
    });
    drive::click(f->Command3);
    EXPECT_EQ(script.lastText(), s("科目“5010202”已不存在，不能保存!"));
    // Nothing stored; everything typed still there to be corrected.
    EXPECT_EQ(headerAmount(id), s("12.00"));
    EXPECT_EQ(storedLines(id).size(), 1);
    EXPECT_EQ(cells(f, 1), (QStringList{s("摘01"), s("5010201 办公费"), s("30")}));
    EXPECT_EQ(cells(f, 2), (QStringList{s("新行"), s("5010202 印刷费"), s("5")}));
    EXPECT_EQ(f->Text16[4]->text(), s("近邻公司"));
    EXPECT_EQ(f->Label1[2]->text(), s("【未提交】"));
    EXPECT_TRUE(f->Command3->isEnabled());

    // The line on another subject saves with the rest of what was typed.
    for (int c = 3; c < 6; ++c)
        f->Text17[c]->clear();
    typeLine(f, 2, s("新行"), "5010203", s("5"));
    script.clear();
    drive::click(f->Command3);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(headerAmount(id), s("35.00"));
    EXPECT_EQ(header(id, "对方单位名称"), s("近邻公司"));
}

// Every form fills every payee box from its own record: a bank form's payee,
// or a card typed and not saved, never goes into the next form when the
// user switches its payment method; each form keeps its own columns.
TEST_F(EntryWindow, APaymentSwitchedTakesTheFormsOwnPayeeNotThePreviousForms) {
    const struct {
        const char *what;
        bool firstCash;  // the form shown first is the cash one
        int switchTo;    // the Option6 pressed on the second form
    } cases[] = {{"bank form, then cash form turned to bank", false, 1},
                 {"cash form, then bank form turned to cash", true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearTables({s("报销单表"), s("报销单明细")});
        dlg::DialogScript script;
        const qint64 bank = storedForm({"BX2026-000101"}, {{"5010201", "12"}});
        const qint64 cash = storedForm({"BX2026-000102"}, {{"5010201", "13"}});
        db().exec(s("UPDATE 报销单表 SET 付款方式 = '现金', 对方单位名称 = NULL, 对方银行 = NULL, 对方帐号 = NULL, "
                    "发卡银行 = '农业银行', 银行卡号 = '9999' WHERE 报销单ID = ?"),
                  {cash});
        frm报销单处理 *f = openWindow();
        showStored(f, c.firstCash ? cash : bank);
        drive::type(f->Text16[c.firstCash ? 2 : 4], s("未保存的输入"));
        const qint64 second = c.firstCash ? bank : cash;
        showStored(f, second);
        for (int i = 2; i <= 6; ++i) {
            const bool ownBox = c.firstCash ? i >= 4 : i <= 3;
            const QString own = c.firstCash ? QStringList{QString(), QString(), s("远方公司"), s("建设银行"), s("4400")}[i - 2]
                                            : QStringList{s("农业银行"), s("9999"), QString(), QString(), QString()}[i - 2];
            EXPECT_EQ(f->Text16[i]->text(), own) << i << (ownBox ? " (its method's box)" : "");
        }
        drive::click(f->Option6[c.switchTo]);
        script.answer(dlg::vbYes);  // the payee or card is incomplete: go on
        drive::click(f->Command3);
        EXPECT_EQ(header(second, "付款方式"), c.switchTo == 0 ? s("现金") : kOnlineBank);
        EXPECT_EQ(header(second, "对方单位名称"), c.firstCash ? s("远方公司") : QString());
        EXPECT_EQ(header(second, "发卡银行"), c.firstCash ? QString() : s("农业银行"));
        EXPECT_EQ(header(c.firstCash ? cash : bank, c.firstCash ? "发卡银行" : "对方单位名称"),
                  c.firstCash ? s("农业银行") : s("远方公司"));
        drive::unloadAll();
    }
}

// A form whose fund is not offered to the user any more shows no subject to
// pick: neither the list nor the picker button of the form shown before.
TEST_F(EntryWindow, AFundNoLongerOfferedLeavesNoSubjectsOfThePreviousForm) {
    dlg::DialogScript script;
    const qint64 school = storedForm({"BX2026-000111"}, {{"5010201", "12"}});
    const qint64 other = storedForm({"BX2026-000112", "专项经费", "ZX-9"}, {{"5010202", "5"}});
    frm报销单处理 *f = openWindow();
    showStored(f, school);
    EXPECT_EQ(drive::items(f->List2).size(), 7);
    EXPECT_FALSE(f->Command28[0]->isHidden());
    showStored(f, other);
    EXPECT_TRUE(drive::items(f->List2).isEmpty());
    EXPECT_TRUE(f->Command28[0]->isHidden());
    EXPECT_EQ(f->Text1->text(), s("ZX-9"));
}

// Another workstation's change landing right after the window's own save is
// not taken for the window's: 确定 again with nothing typed meets it, for a
// new form as for a stored one, and the other's change stays.
TEST_F(EntryWindow, AChangeLandingJustAfterOwnSaveIsNotWrittenOver) {
    const db::Db second = database()->openSecond(s("entry-after-commit"));
    for (const bool isNew : {true, false}) {
        SCOPED_TRACE(isNew ? "new form" : "stored form");
        clearTables({s("报销单表"), s("报销单明细")});
        dlg::DialogScript script;
        frm报销单处理 *f = openWindow();
        if (isNew) {
            newForm(f, 0);
            typeLine(f, 1, s("文具"), "5010201", s("10"));
            drive::type(f->Text16[2], s("工商银行"));
            drive::type(f->Text16[3], s("6222001"));
        } else {
            showStored(f, storedForm({"BX2026-000121"}, {{"5010201", "12"}}));
            drive::type(f->Text17[2], s("30"));
        }
        {
            test::AfterNextCommit elsewhere(
                [&] { second.exec(s("UPDATE 报销单表 SET 对方单位名称 = '另一工作站', 金额 = 777 WHERE 报销人 = '2001'")); });
            drive::click(f->Command3);
            ASSERT_EQ(elsewhere.ran(), 1);
        }
        EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
        drive::click(f->Command3);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_EQ(drive::column("SELECT 对方单位名称 FROM 报销单表"), QStringList{s("另一工作站")});
        EXPECT_EQ(drive::column("SELECT CAST(金额 AS INTEGER) FROM 报销单表"), QStringList{s("777")});
        drive::unloadAll();
    }
}

// Form A shown, then form B that differs in every box (kind, fund, date,
// summary, payment and payee, lines), saved untouched: B stays as stored,
// nothing of A in it.
TEST_F(EntryWindow, TheNextFormSavedUntouchedStaysAsStored) {
    dlg::DialogScript script;
    const qint64 a = storedForm({"BX2026-000151"}, {{"5010201", "12"}, {"5010203", "5"}});
    const qint64 b = storedForm({"BX2026-000152", "专项经费", "ZX-1", QDate::currentDate().addDays(-3)},
                                {{"5010202", "7"}});
    onlyWhatASaveWrites();
    db().exec(s("UPDATE 报销单表 SET 付款方式 = '现金', 对方单位名称 = NULL, 对方银行 = NULL, "
                "对方帐号 = NULL, 发卡银行 = '农业银行', 银行卡号 = '9999' WHERE 报销单ID = ?"),
              {b});
    const auto headerOf = [](qint64 id) {
        return drive::column("SELECT 报销单类别, 经费类别, 报销日期, 摘要, CAST(金额 AS INTEGER), 付款方式, "
                             "COALESCE(对方单位名称, ''), COALESCE(对方银行, ''), COALESCE(对方帐号, ''), "
                             "COALESCE(发卡银行, ''), COALESCE(银行卡号, '') FROM 报销单表 WHERE 报销单ID = ?",
                             {id});
    };
    const QStringList header = headerOf(b);
    const QStringList lines = storedLines(b);
    frm报销单处理 *f = openWindow();
    showStored(f, a);
    showStored(f, b);
    drive::click(f->Command3);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(headerOf(b), header);
    EXPECT_EQ(storedLines(b), lines);
}

// After "changed meanwhile" the voucher shows the form as it now stands: a
// second 确定 with nothing typed writes nothing of what it showed before,
// whether the other workstation changed the payee or a line.
TEST_F(EntryWindow, ASecond确定AfterARefusalWritesNothingOfTheOldForm) {
    const struct {
        const char *what;
        const char *elsewhere;
    } cases[] = {
        {"payee", "UPDATE 报销单表 SET 对方单位名称 = '另一工作站'"},
        {"line", "UPDATE 报销单明细 SET 金额 = 99"},
    };
    const db::Db second = database()->openSecond(s("entry-second-click"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearTables({s("报销单表"), s("报销单明细")});
        dlg::DialogScript script;
        const qint64 id = storedForm({"BX2026-000141"}, {{"5010201", "12"}});
        onlyWhatASaveWrites();
        frm报销单处理 *f = openWindow();
        showStored(f, id);
        second.exec(s(c.elsewhere));
        const QString payee = header(id, "对方单位名称");
        const QStringList lines = storedLines(id);
        drive::click(f->Command3);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        drive::click(f->Command3);
        EXPECT_EQ(header(id, "对方单位名称"), payee);
        EXPECT_EQ(storedLines(id), lines);
        drive::unloadAll();
    }
}

// The voucher writes the form it shows: the list's current row moved by a
// press released outside the list or by an arrow key while it holds typing
// leaves that typing on its own form, never on the row now current.
TEST_F(EntryWindow, TheVoucherWritesItsOwnFormWhateverTheListsRowBecame) {
    const struct {
        const char *how;
        std::function<void(FlexGrid *)> move;
    } moves[] = {
        {"press released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 2, frm报销单处理::colSummary); }},
        {"arrow", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Down); }},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.how);
        clearTables({s("报销单表"), s("报销单明细")});
        dlg::DialogScript script;
        const qint64 first = storedForm({"BX2026-000131"}, {{"5010201", "12"}});
        const qint64 second = storedForm({"BX2026-000132"}, {{"5010201", "13"}});
        frm报销单处理 *f = openWindow();
        showStored(f, first);
        drive::type(f->Text17[2], s("30"));
        m.move(f->MSFlexGrid1);
        ASSERT_EQ(f->chosenFormId(), second);
        drive::click(f->Command3);
        EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
        EXPECT_EQ(headerAmount(first), s("30.00"));
        EXPECT_EQ(headerAmount(second), s("13.00"));
        drive::unloadAll();
    }
}

}  // namespace

