// The one reader of a form that the entry, approval, voucher and query
// windows share: how it reads the columns that are empty, unknown or NULL,
// which the windows show apart (a voucher prints "不进银行卡" for a NULL card
// but nothing for an empty one; the query shows a NULL amount as "0.00"),
// and the approval steps that the entry lists otherwise than the others.
#include "reimbursement/EntryData.h"
#include "reimbursement/FormData.h"
#include "reimbursement/PaymentFixture.h"

using namespace reimbursement;
using namespace paytest;

namespace {

class FormReading : public PaymentTest {
protected:
    static void SetUpTestSuite() {
        PaymentTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.employee(s("E1"), s("赵一"), s("x"));
        org.post(s("P1"), s("处长"), s("D1"), s("E1"));
    }

    static qint64 line(qint64 form, const char *subject, const QVariant &amount) {
        return db().insertReturningId(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, 报销类型) VALUES (?, '行', ?, ?, '预算')"),
                                      {form, s(subject), amount});
    }
};

TEST_F(FormReading, HeaderTellsANullCardAndAMissingDepartmentApart) {
    struct Case {
        const char *name;
        const char *dept;
        QVariant card;  // 银行卡号 as stored
        std::optional<QString> cardNumber;
        bool departmentKnown;
        const char *departmentName;
    };
    const Case cases[] = {
        {"card stored", "D1", s("6222"), s("6222"), true, "教务处"},
        {"card empty", "D1", s(""), s(""), true, "教务处"},
        {"card NULL", "D1", QVariant(), std::nullopt, true, "教务处"},
        {"department gone", "D9", s("6222"), s("6222"), false, ""},
    };
    for (const Case &c : cases) {
        FormSpec f;
        f.dept = s(c.dept);
        const qint64 id = addForm(f);
        db().exec(s("UPDATE 报销单表 SET 银行卡号 = ? WHERE 报销单ID = ?"), {c.card, id});
        const std::optional<FormHeader> h = readFormHeader(db(), id);
        ASSERT_TRUE(h.has_value()) << c.name;
        EXPECT_EQ(h->id, id) << c.name;
        EXPECT_EQ(h->cardNumber, c.cardNumber) << c.name;
        EXPECT_EQ(h->departmentKnown, c.departmentKnown) << c.name;
        EXPECT_EQ(h->departmentName, s(c.departmentName)) << c.name;
        EXPECT_EQ(h->departmentCode, s(c.dept)) << c.name;
        EXPECT_TRUE(h->isCash()) << c.name;
    }
    EXPECT_FALSE(readFormHeader(db(), 424242).has_value());
}

TEST_F(FormReading, LinesKeepUnknownSubjectsAndNullAmountsAndReceiptsCountOnlyRowsThatHoldANumber) {
    const qint64 form = addForm(FormSpec{});
    const qint64 known = line(form, "5010201", s("12.50"));
    const qint64 unknown = line(form, "9999", QVariant());
    const std::vector<FormLine> lines = readFormLines(db(), form);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id, known);
    EXPECT_EQ(lines[0].subjectText(s("?")), s("5010201 办公费"));
    EXPECT_FALSE(lines[0].amountNull);
    EXPECT_EQ(lines[0].reimbursementType, s("预算"));
    EXPECT_EQ(lines[1].id, unknown);
    EXPECT_FALSE(lines[1].subjectKnown);
    EXPECT_EQ(lines[1].subjectName, QString());
    EXPECT_EQ(lines[1].subjectText(s("（未知科目）")), s("9999 （未知科目）"));
    EXPECT_TRUE(lines[1].amountNull);
    EXPECT_TRUE(lines[1].amount.isZero());
    EXPECT_EQ(linesTotal(lines).toPlain(), s("12.50"));

    // No receipt row, or none that holds a number: nothing (the voucher
    // prints no count, entry and approval show 0); a row of 0 counts.
    EXPECT_EQ(readReceiptCount(db(), form), std::nullopt);
    db().exec(s("INSERT INTO 报销附件 (报销单明细ID, 附件数量) VALUES (?, NULL)"), {known});
    EXPECT_EQ(readReceiptCount(db(), form), std::nullopt);
    db().exec(s("INSERT INTO 报销附件 (报销单明细ID, 附件数量) VALUES (?, 0)"), {unknown});
    EXPECT_EQ(readReceiptCount(db(), form), std::optional<qint64>(0));
    db().exec(s("INSERT INTO 报销附件 (报销单明细ID, 附件数量) VALUES (?, 3)"), {unknown});
    EXPECT_EQ(readReceiptCount(db(), form), std::optional<qint64>(3));
}

TEST_F(FormReading, StepsOutsideTheOrganisationAreListedEverywhere) {
    const qint64 form = addForm(FormSpec{});
    const auto step = [form](int n, const char *dept, const char *post, int agreement, const QVariant &on) {
        db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 同意, 审批日期) VALUES (?, ?, ?, ?, ?, ?)"),
                  {form, s(dept), s(post), n, agreement, on});
    };
    step(2, "D1", "P9", 0, QVariant());                // the post is gone; pending
    step(1, "D9", "P1", 1, QDate(2026, 3, 12));        // the department is gone
    step(0, "D1", "P1", -1, QDate(2026, 3, 11));       // "true" as another program may store it
    const auto listed = readApprovalSteps(db(), form, StepsOutsideOrganisation::Listed);
    ASSERT_EQ(listed.size(), 3u);
    const auto names = [](const HistoryStep &h) {
        return QStringList{QString::number(h.step), h.deptName, h.postName, h.approver};
    };
    EXPECT_EQ(names(listed[0]), (QStringList{s("0"), s("教务处"), s("处长"), s("赵一")}));
    EXPECT_EQ(names(listed[1]), (QStringList{s("1"), s(""), s("处长"), s("赵一")}));
    EXPECT_EQ(names(listed[2]), (QStringList{s("2"), s("教务处"), s(""), s("")}));
    EXPECT_FALSE(listed[2].isDecided());
    // The approval and query windows tick only 1; the entry any value but 0.
    EXPECT_FALSE(listed[0].agreed());
    EXPECT_TRUE(listed[1].agreed());

    const auto left = readApprovalSteps(db(), form, StepsOutsideOrganisation::LeftOut);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, listed[0].id);
    // The entry lists them too, naming what has gone by its code, so that a
    // pending step never vanishes from view; it ticks any value but 0.
    QStringList entry;
    for (const RouteHistoryRow &r : readRouteHistory(db(), form))
        entry << r.deptPost + (r.agreed ? s(" √") : QString());
    EXPECT_EQ(entry, (QStringList{s("教务处 处长 √"), s("D9 处长 √"), s("教务处 P9")}));

    // A post that has ended has no present holder to name.
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P1'"), {QDate(2020, 6, 30)});
    EXPECT_EQ(readApprovalSteps(db(), form, StepsOutsideOrganisation::Listed)[0].approver, QString());
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = NULL WHERE 岗位代号 = 'P1'"));
}

}  // namespace
