// The accounting voucher: what it reads of a form, where each item stands on
// the page (through the recording surface), its text read back from a PDF, a
// second page for a long form, the approvers' names, and the voucher numbers.
#include "core/ChineseCapitals.h"
#include "platform/print/PrinterSurface.h"
#include "platform/print/RecordingSurface.h"
#include "reimbursement/PaymentFixture.h"
#include "reimbursement/VoucherData.h"
#include "reimbursement/VoucherLayout.h"
#include "reimbursement/SignIn.h"
#include "support/CashierBuilder.h"
#include "support/OrgBuilder.h"
#include "support/PdfTools.h"
#include "support/QueryPlans.h"

#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

using namespace reimbursement;
using namespace paytest;
using print::RecordingSurface;

namespace {

double mm(double twips) { return twips * 25.4 / 1440.0; }

class Vouchers : public PaymentTest {
protected:
    static void SetUpTestSuite() {
        PaymentTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.employee(s("E1"), s("赵一"), s("x"));
        org.employee(s("E2"), s("钱二"), s("x"));
        org.employee(s("E3"), s("孙三"), s("x"));
        org.post(s("P1"), s("处长"), s("D1"), s("E1"));
        org.post(s("P2"), s("会计"), s("D2"), s("E3"));
        // P1: 赵一 until the end of May, 钱二 from June; P2: 孙三 throughout.
        // The dated history replaces the assignments the posts came with.
        db().exec(s("DELETE FROM 岗位员工new WHERE 岗位代号 IN ('P1', 'P2')"));
        db().exec(s("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期, 离岗日期) VALUES "
                    "('E1', 'P1', 1, '2020-01-01 00:00:00', '2026-05-31 00:00:00'), "
                    "('E2', 'P1', 1, '2026-06-01 00:00:00', NULL), ('E3', 'P2', 1, '2020-01-01 00:00:00', NULL)"));
    }

    static void line(qint64 form, const char *summary, const char *subject, const char *amount) {
        const qint64 id = db().insertReturningId(
            s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) VALUES (?, ?, ?, ?)"),
            {form, s(summary), s(subject), amount ? QVariant(s(amount)) : QVariant()});
        db().exec(s("INSERT INTO 报销附件 (报销单明细ID, 附件数量) VALUES (?, 2)"), {id});
    }

    static void step(qint64 form, int number, const char *dept, const char *post, QDate on, const char *name = nullptr) {
        db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 同意, 审批日期, 姓名) "
                    "VALUES (?, ?, ?, ?, 1, ?, ?)"),
                  {form, dept ? QVariant(s(dept)) : QVariant(), post ? QVariant(s(post)) : QVariant(), number,
                   on.isValid() ? QVariant(on) : QVariant(), name ? QVariant(s(name)) : QVariant()});
    }

    static std::vector<qint64> addForms(int n) {
        std::vector<qint64> out;
        for (int i = 0; i < n; ++i)
            out.push_back(addForm({}));
        return out;
    }

    static AccountingVoucher voucherOf(qint64 form) {
        const std::optional<AccountingVoucher> v = readVoucher(db(), form);
        EXPECT_TRUE(v.has_value());
        return v.value_or(AccountingVoucher{});
    }
};

TEST_F(Vouchers, ReadTheFormItsLinesWithSubjectsAndTheApproversOfEachDecidedStep) {
    FormSpec f;
    f.number = s("BX2026-000777");
    const qint64 form = addForm(f);
    line(form, "打印纸", "5010201", "1234.50");
    line(form, "无科目的行", "9999999", "50.00");
    line(form, "差旅", "5010203", nullptr);
    step(form, 0, "D1", "P1", QDate(2026, 5, 20));      // 赵一 held P1 then
    step(form, 1, "D1", "P1", QDate(2026, 6, 2));       // 钱二 from June
    step(form, 2, "D2", "P2", QDate(2026, 6, 3));
    step(form, 3, nullptr, "P2", QDate(2026, 6, 4), "周四");  // no department code: the step's own name
    step(form, 4, "D9", "P9", QDate(2026, 6, 5));       // nobody found and no name: no entry
    step(form, 5, "D2", "P2", QDate());                  // pending: not on the voucher
    const AccountingVoucher v = voucherOf(form);
    EXPECT_EQ(v.form.number, s("BX2026-000777"));
    EXPECT_EQ(v.form.departmentName, s("教务处"));
    EXPECT_EQ(v.attachments, 6);
    ASSERT_EQ(v.lines.size(), 2u);
    EXPECT_EQ(v.lines[0].subjectName, s("办公费"));
    EXPECT_TRUE(v.lines[1].amount.isZero());
    EXPECT_EQ(v.total().toPlain(), s("1234.50"));
    EXPECT_EQ(v.approvals, (QStringList{s("周四"), s("财务处 孙三"), s("教务处 钱二"), s("教务处 赵一")}));
    EXPECT_FALSE(readVoucher(db(), 424242).has_value());
    FormSpec lost;
    lost.dept = s("D9");
    EXPECT_FALSE(readVoucher(db(), addForm(lost)).has_value());
}

TEST_F(Vouchers, LayoutPlacesHeadingLinesTotalsAndFooter) {
    FormSpec f;
    f.number = s("BX2026-000100");
    f.card = QString();
    const qint64 form = addForm(f);
    line(form, "打印纸", "5010201", "1234.50");
    line(form, "一段很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长的摘要文字", "5010203", "100.00");
    step(form, 0, "D1", "P1", QDate(2026, 5, 20));
    step(form, 1, "D2", "P2", QDate(2026, 6, 3));
    RecordingSurface page;
    drawVoucher(page, voucherOf(form), s("测试学院"));
    EXPECT_EQ(page.pageCount(), 1);
    const auto at = [&](const char *text) {
        const RecordingSurface::Op *op = page.findText(s(text));
        EXPECT_NE(op, nullptr) << text;
        return op ? std::pair(mm(op->x), mm(op->y)) : std::pair(-1.0, -1.0);
    };
    // Organisation and title centred on 190 mm, bold; the fund kind at the corner.
    const RecordingSurface::Op *org = page.findText(s("测试学院"));
    ASSERT_NE(org, nullptr);
    EXPECT_NEAR(mm(org->x) * 2 + mm(4 * RecordingSurface::charWidth(QChar(0x6D4B), 16)), 190, 0.01);
    EXPECT_TRUE(org->font.bold);
    EXPECT_EQ(at("【办学经费】"), std::pair(0.0, 0.0));
    const double h16 = mm(RecordingSurface::lineHeight(16)), h14 = mm(RecordingSurface::lineHeight(14));
    const double h = mm(RecordingSurface::lineHeight(10.5));
    EXPECT_NEAR(at("核  算  凭  证").second, 2 * h16, 0.01);
    const double ya = 2 * h16 + 2 * h14, yb = ya + 2 * h, yg = yb + 2 * h;
    // The form's date in the workstation's short date form.
    const RecordingSurface::Op *date = page.findText(QLocale().toString(QDate(2026, 3, 10), QLocale::ShortFormat));
    ASSERT_NE(date, nullptr);
    EXPECT_NEAR(mm(date->x), 70, 0.01);
    EXPECT_NEAR(at("BX2026-000100").first, 118, 0.01);
    EXPECT_NEAR(at("BX2026-000100").second, ya, 0.01);
    EXPECT_NEAR(at(" 4").first, 177, 0.01);  // two attachment sheets per line
    EXPECT_NEAR(at("教务处").second, yb, 0.01);
    // Cash without a card: the payee with "不进银行卡" under the name.
    EXPECT_NEAR(at("不进银行卡").second, yb + h, 0.01);
    EXPECT_NEAR(at("张三").second, yb - h / 2, 0.01);
    // Grid: nine rules across, the first at YG.
    int across = 0;
    for (const auto &l : page.lines())
        across += std::abs(l.y - l.y2) < 1e-6 && std::abs(mm(l.x2 - l.x) - 190) < 0.01;
    EXPECT_EQ(across, 9);
    // Headings and 合计 in the middle of their rows, clear of the rules.
    EXPECT_NEAR(at("科目代码").second, yg + (6.2 - h) / 2, 0.01);
    EXPECT_NEAR(at("合计").second, yg + 7 * 6.2 + (6.2 - h) / 2, 0.01);
    // A line that fits is centred in its row; its amount ends 1 mm inside the debit box.
    const RecordingSurface::Op *amount = page.findText(s("1234.50"));
    ASSERT_NE(amount, nullptr);
    EXPECT_NEAR(mm(amount->x + 7 * RecordingSurface::charWidth(QLatin1Char('1'), amount->font.size)), 171, 0.01);
    EXPECT_NEAR(at("打印纸").second, yg + 6.2 + (6.2 - h) / 2, 0.01);
    // A summary too wide at 8 points is split in two lines of 8 points at the average character width.
    std::optional<RecordingSurface::Op> first;
    for (const auto &op : page.texts()) {
        if (op.text.startsWith(s("一段很长")))
            first = op;
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->font.size, 8);
    EXPECT_EQ(first->text.size(), std::lround(66 / mm(RecordingSurface::charWidth(QChar(0x4E00), 8))));
    EXPECT_NEAR(mm(first->y), yg + 2 * 6.2 + 0.5, 0.01);
    // Total in figures and capitals in the total row.
    EXPECT_NE(page.findText(s("1334.50")), nullptr);
    EXPECT_NE(page.findText(s("大写：") + core::AmountToChineseCapitals(*Money::parse(s("1334.50")))), nullptr);
    // Footer: the approvers last step first, each followed by " |  "; preparer and claimant.
    EXPECT_NEAR(at("财务处 孙三 |  教务处 赵一 |  ").first, 11, 0.01);
    EXPECT_NEAR(at("制单人：张三").first, 160, 0.01);
    EXPECT_NE(page.findText(s("报销人：张三")), nullptr);
}

// Printed to a PDF, the voucher reads back as printed: the form number
// whose digits follow Latin letters, the amounts, the Chinese texts (金 of
// 借方金额 too, which the CJK faces draw with a radical's glyph).
TEST_F(Vouchers, PrintedToPdfItsTextReadsBackWhole) {
    FormSpec f;
    f.number = s("BX2026-000043");
    const qint64 form = addForm(f);
    line(form, "打印纸", "5010201", "1234.50");
    line(form, "差旅", "5010203", "100.00");
    step(form, 0, "D1", "P1", QDate(2026, 5, 20));
    QTemporaryDir dir;
    const QString path = dir.filePath(s("voucher.pdf"));
    {
        print::PrinterSurface pdf(files::admit(path).value());
        drawVoucher(pdf, voucherOf(form), s("测试学院"));
        ASSERT_TRUE(pdf.EndDoc()) << pdf.errorText().toStdString();
    }
    const QString text = test::pdfText(path);
    const QStringList printed{s("BX2026-000043"), s("1234.50"), s("100.00"), s("1334.50"), s("测试学院"),
                              s("凭证类型：付款凭证"), s("借方金额"), s("贷方金额"), s("科目名称"), s("教务处 赵一"),
                              s("打印纸"), s("办公费"), s("差旅费"), s("制单人：张三"),
                              s("大写：") + core::AmountToChineseCapitals(*Money::parse(s("1334.50")))};
    for (const QString &t : printed)
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << " not in:\n" << text.toStdString();
}

TEST_F(Vouchers, ALongFormContinuesOnASecondPageWithItsTotalOnTheLast) {
    const qint64 form = addForm(bankForm());
    for (int i = 1; i <= 8; ++i)
        line(form, QStringLiteral("第%1行").arg(i).toUtf8().constData(), "5010201", "10.00");
    RecordingSurface doc;
    const AccountingVoucher v = voucherOf(form);
    EXPECT_EQ(voucherPageCount(v), 2);
    drawVoucher(doc, v, s("测试学院"));
    EXPECT_EQ(doc.pageCount(), 2);
    for (int p : {1, 2}) {
        EXPECT_NE(doc.findText(s("核  算  凭  证"), p), nullptr);
        EXPECT_NE(doc.findText(s("对方单位："), p), nullptr);
    }
    EXPECT_NE(doc.findText(s("第6行"), 1), nullptr);
    EXPECT_EQ(doc.findText(s("第7行"), 1), nullptr);
    EXPECT_NE(doc.findText(s("第8行"), 2), nullptr);
    EXPECT_NE(doc.findText(s("（续下页）"), 1), nullptr);
    EXPECT_EQ(doc.findText(s("80.00"), 1), nullptr);
    EXPECT_NE(doc.findText(s("80.00"), 2), nullptr);
    EXPECT_EQ(doc.findText(s("审批："), 1), nullptr);
    EXPECT_NE(doc.findText(s("审批："), 2), nullptr);
    // The payee block of an online-bank form in 9 points.
    EXPECT_EQ(doc.findText(s("东方公司"), 1)->font.size, 9);
}

TEST_F(Vouchers, ApprovalsWrapBefore135Millimetres) {
    RecordingSurface s1;
    s1.setScaleMode(print::vbMillimeters);
    s1.setFontSize(10.5);
    // Each entry "部门名称 人名" with " |  " is 6 CJK and 5 ASCII characters wide: about 31.5 mm.
    const QStringList entries(5, s("部门名称 人名"));
    const QStringList lines = approvalLines(s1, entries);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString(s("部门名称 人名 |  ")).repeated(4));
    EXPECT_EQ(lines[1], s("部门名称 人名 |  "));
    // An entry wider than the line by itself starts after an empty first line.
    EXPECT_EQ(approvalLines(s1, {QString(40, QChar(0x5BA1))}).first(), QString());
    EXPECT_EQ(approvalLines(s1, {}), QStringList{QString()});
}

TEST_F(Vouchers, NumbersContinueOverTheWholeTableInListOrderSteppingOverTakenOnes) {
    const QDate month = QDate::currentDate();
    EXPECT_EQ(voucherNumberText(QDate(2015, 10, 1), 123), s("o201510000123"));
    EXPECT_EQ(voucherNumberText(QDate(2015, 10, 1), 1234567), s("o2015101234567"));
    const qint64 a = addForm({}), b = addForm({}), c = addForm({});
    EXPECT_EQ(formsWithoutVoucherNumber(db(), {a, b, c}), (std::vector<qint64>{a, b, c}));
    const core::ActingUser liu = test::cashierNamed(db(), s("刘洋"));
    VoucherNumbering n = numberVouchers(db(), liu, listedForms({b, a}));
    ASSERT_TRUE(n.result.isDone());
    EXPECT_EQ(n.given[b], voucherNumberText(month, 1));
    EXPECT_EQ(n.given[a], voucherNumberText(month, 2));
    // A number held by a form whose 凭证流水号 does not show it is stepped over; numbered forms keep theirs.
    db().exec(s("UPDATE 报销单表 SET 凭证编号 = ? WHERE 报销单ID = ?"), {voucherNumberText(month, 3), addForm({})});
    n = numberVouchers(db(), liu, listedForms({a, c}));
    EXPECT_EQ(n.given.size(), 1u);
    EXPECT_EQ(n.given[c], voucherNumberText(month, 4));
    EXPECT_EQ(formColumn(c, "凭证流水号"), s("4"));
    EXPECT_EQ(formColumn(a, "凭证编号"), voucherNumberText(month, 2));
    EXPECT_EQ(formColumn(a, "报销单编号").left(2), s("BX"));
    EXPECT_TRUE(formsWithoutVoucherNumber(db(), {a, b, c}).empty());
    // The print stamp is the day; a form gone meanwhile is gone.
    ASSERT_TRUE(stampVoucherPrinted(db(), liu, listed(a), VoucherPrintedFrom::Payment).isDone());
    EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 凭证打印日期 FROM 报销单表 WHERE 报销单ID = ?"), {a})), month);
    const qint64 gone = addForm({});
    const db::ListHandle<FormRecord> read = listed(gone);
    db().exec(s("DELETE FROM 报销单表 WHERE 报销单ID = ?"), {gone});
    EXPECT_EQ(stampVoucherPrinted(db(), liu, read, VoucherPrintedFrom::Payment).kind, db::WriteResult::Kind::Gone);
}

// The stamp of a printed voucher: on a form of every stage but a voided
// one, which pays nothing; printed from the entry window, by its maker with
// that window's right.
TEST_F(Vouchers, AVoidedFormsVoucherIsNeverStampedPrinted) {
    const core::ActingUser liu = test::cashierNamed(db(), s("刘洋"));
    FormSpec voided;
    voided.voided = true;
    const qint64 v = addForm(voided);
    const db::WriteResult r = stampVoucherPrinted(db(), liu, listed(v), VoucherPrintedFrom::Payment);
    EXPECT_FALSE(r.isDone());
    EXPECT_TRUE(formColumn(v, "凭证打印日期").isEmpty());

    const qint64 mine = addForm({});
    EXPECT_EQ(stampVoucherPrinted(db(), liu, listed(mine), VoucherPrintedFrom::Entry).kind, db::WriteResult::Kind::Refused);
    EXPECT_TRUE(formColumn(mine, "凭证打印日期").isEmpty());
    const core::ActingUser maker = reimbursement_test::signedIn(db(), s("1001"), s("PD1"), {kEntryRight.control});
    EXPECT_TRUE(stampVoucherPrinted(db(), maker, listed(mine), VoucherPrintedFrom::Entry).isDone());
    EXPECT_FALSE(formColumn(mine, "凭证打印日期").isEmpty());
}

// The statements a piece of code runs that read the largest voucher running number.
class MaxReads {
public:
    MaxReads() {
        db::setStatementObserver([this](const QString &sql, const QVariantList &) {
            if (sql.contains(s("MAX(凭证流水号)")))
                ++count;
        });
    }
    ~MaxReads() { db::setStatementObserver({}); }
    int count = 0;
};

// A batch reads the largest running number once and counts on from it,
// stepping over a number that another program's workstation wrote without
// its running number; nothing is given twice.
TEST_F(Vouchers, ABatchReadsTheLargestNumberOnceAndCountsOnSteppingOverHeldNumbers) {
    const QDate month = QDate::currentDate();
    db().exec(s("UPDATE 报销单表 SET 凭证编号 = ?, 凭证流水号 = 7 WHERE 报销单ID = ?"), {voucherNumberText(month, 7), addForm({})});
    const db::Db other = database()->openSecond(s("voucher-other"));
    other.exec(s("UPDATE 报销单表 SET 凭证编号 = ? WHERE 报销单ID = ?"), {voucherNumberText(month, 9), addForm({})});
    const std::vector<qint64> forms = addForms(20);

    MaxReads reads;
    const VoucherNumbering n = numberVouchers(db(), test::cashierNamed(db(), s("刘洋")), listedForms(forms));
    ASSERT_TRUE(n.result.isDone());
    EXPECT_EQ(reads.count, 1);
    ASSERT_EQ(n.given.size(), forms.size());
    EXPECT_EQ(n.given.at(forms[0]), voucherNumberText(month, 8));
    for (size_t i = 1; i < forms.size(); ++i)
        EXPECT_EQ(n.given.at(forms[i]), voucherNumberText(month, qint64(i) + 9)) << i;
    EXPECT_EQ(formColumn(forms.back(), "凭证流水号"), s("28"));
    EXPECT_EQ(db().scalar(s("SELECT COUNT(DISTINCT 凭证编号) FROM 报销单表")).toInt(),
              db().scalar(s("SELECT COUNT(凭证编号) FROM 报销单表")).toInt());
}

// A batch costs the same handful of statements however many forms it
// numbers: the forms are held in one statement and read in another, the
// free numbers found in two, and written in one; the window's look for
// unnumbered forms is one statement too.
TEST_F(Vouchers, ABatchOfTwentyRunsAsFewStatementsAsABatchOfTwo) {
    const auto statementsOf = [](const std::function<void()> &work) { return int(test::statementsOf(work).size()); };
    const std::vector<qint64> two = addForms(2), twenty = addForms(20);
    const int lookTwo = statementsOf([&] { EXPECT_EQ(formsWithoutVoucherNumber(db(), two), two); });
    const int lookTwenty = statementsOf([&] { EXPECT_EQ(formsWithoutVoucherNumber(db(), twenty), twenty); });
    EXPECT_EQ(lookTwenty, 1);
    EXPECT_EQ(lookTwo, 1);
    VoucherNumbering first, second;
    const core::ActingUser cashier = test::cashierNamed(db(), s("刘洋"));
    const auto twoListed = listedForms(two), twentyListed = listedForms(twenty);
    const int numberTwo = statementsOf([&] { first = numberVouchers(db(), cashier, twoListed); });
    const int numberTwenty = statementsOf([&] { second = numberVouchers(db(), cashier, twentyListed); });
    ASSERT_TRUE(first.result.isDone());
    ASSERT_TRUE(second.result.isDone());
    EXPECT_EQ(second.given.size(), twenty.size());
    EXPECT_EQ(numberTwenty, numberTwo);
    EXPECT_LE(numberTwenty, 11);
    for (qint64 form : twenty)
        EXPECT_EQ(formColumn(form, "凭证编号"), second.given.at(form));
}

// Another workstation numbers a form while a batch is under way. On SQLite
// the batch holds the file's write lock, so the other waits (here: gives up
// at once). On PostgreSQL a program that takes no lock can write the very
// number the batch is about to write: the unique index refuses the batch's
// write and the batch runs again from the new largest number.
TEST_F(Vouchers, ANumberTakenMeanwhileByAnotherWorkstationIsNeverGivenTwice) {
    const QDate month = QDate::currentDate();
    const std::vector<qint64> forms = addForms(5);
    const qint64 othersForm = addForm({});
    const core::ActingUser cashier = test::cashierNamed(db(), s("刘洋"));
    const db::Db other = database()->openSecond(s("voucher-meanwhile"));
    test::waitBriefly(other);
    bool inside = false, otherWrote = false, otherWaited = false;
    db::setStatementObserver([&](const QString &sql, const QVariantList &values) {
        // When the batch is about to write its third number, once.
        if (inside || otherWrote || otherWaited || !sql.startsWith(s("UPDATE 报销单表 SET 凭证编号")) ||
            !values.contains(voucherNumberText(month, 3)))
            return;
        inside = true;
        try {
            other.exec(s("UPDATE 报销单表 SET 凭证编号 = ?, 凭证流水号 = 3 WHERE 报销单ID = ?"),
                       {voucherNumberText(month, 3), othersForm});
            otherWrote = true;
        } catch (const db::DbError &) {
            otherWaited = true;
        }
        inside = false;
    });
    const VoucherNumbering n = numberVouchers(db(), cashier, listedForms(forms));
    db::setStatementObserver({});
    ASSERT_TRUE(n.result.isDone());
    EXPECT_EQ(otherWrote, test::usingPostgres());
    EXPECT_EQ(otherWaited, !test::usingPostgres());
    ASSERT_EQ(n.given.size(), forms.size());
    QSet<QString> given;
    for (const auto &[form, number] : n.given) {
        EXPECT_EQ(formColumn(form, "凭证编号"), number);
        given.insert(number);
    }
    EXPECT_EQ(given.size(), qsizetype(forms.size()));
    EXPECT_EQ(given.contains(voucherNumberText(month, 3)), !test::usingPostgres());
    EXPECT_EQ(db().scalar(s("SELECT COUNT(DISTINCT 凭证编号) FROM 报销单表")).toInt(),
              db().scalar(s("SELECT COUNT(凭证编号) FROM 报销单表")).toInt());
}

}  // namespace
