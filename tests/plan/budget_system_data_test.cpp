// The budget system data: headers, rows, their numbering and the copy of a
// system, on a real database with a second connection playing another
// workstation.
#include "BudgetSystemKeeper.h"
#include "core/LogonContext.h"
#include "plan/BudgetSystemData.h"
#include "plan/DeptPlanWrites.h"
#include "plan/PlanApprovalPathData.h"
#include "plan/cmdlYSTX.h"
#include "platform/db/RowLock.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/SentStatements.h"
#include "support/FailingWrite.h"
#include "support/LogIn.h"
#include "support/TestDb.h"

#include <QSqlRecord>
#include <QThread>
#include <functional>
#include <future>

namespace {

using namespace plan::budgetsystem;

QString s(const char *text) { return QString::fromUtf8(text); }

class BudgetSystemData : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        for (const auto &[id, code, name] : {std::tuple{1, "01", "行政部门"}, std::tuple{2, "02", "教学部门"},
                                             std::tuple{3, "03", "O'Brien部门"}})
            db().exec(s("INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (?, ?, ?)"), {id, s(code), s(name)});
        // The departments and posts the approval steps name.
        for (const auto &[dept, name, post, postName] : {std::tuple{"001", "校长办公室", "001001", "校长"},
                                                         std::tuple{"002", "财务处", "002001", "财务处长"}}) {
            db().exec(s("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) VALUES (?, ?, '01')"),
                      {s(dept), s(name)});
            db().exec(s("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号) VALUES (?, ?, ?, ?)"),
                      {s(post), s(postName), s(dept), s("E") + s(post)});
            db().exec(s("INSERT INTO 员工档案 (工号, 姓名) VALUES (?, ?)"), {s("E") + s(post), s(postName)});
            db().exec(s("INSERT INTO 岗位员工new (员工代号, 岗位代号) VALUES (?, ?)"), {s("E") + s(post), s(post)});
        }
        for (const auto &[code, name] : {std::pair{"5010201", "办公费"}, std::pair{"5010202", "印刷费"},
                                         std::pair{"5010203", "差旅费"}, std::pair{"6001", "事业收入"},
                                         std::pair{"2001", "代收款项"}, std::pair{"9999", "合计"}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(code), s(name)});
    }

    void SetUp() override {
        clearTables({s("预算体系索引"), s("预算体系明细表"), s("公式表"), s("预算审核路径设置"), s("预算计划")});
        core::logon().setFields({s("1002"), s("王芳"), s("002"), s("财务处"), s("002001"), s("财务处长"), s("01"),
                                 s("行政部门"), s("01"), s("领导")});
        keeper() = test::budgetKeeper(db());
    }

    // Who writes: the keeper of the budget systems, logged in.
    static std::optional<core::ActingUser> &keeper() {
        static std::optional<core::ActingUser> user;
        return user;
    }
    static const core::ActingUser &who() { return *keeper(); }

    static HeaderInput header(const char *number, const char *name, const char *category = "行政部门") {
        HeaderInput in;
        in.number = s(number);
        in.name = s(name);
        in.categoryName = s(category);
        in.budgetType = kMainTable;
        in.control = s("月度控制");
        in.planWord = s("XZ");
        in.startText = s("2026-01-01");
        return in;
    }

    static qint64 system(const char *number, const char *name) {
        const auto r = addSystem(db(), header(number, name), who());
        EXPECT_TRUE(r.isDone()) << r.reason.toStdString();
        return r.value.toLongLong();
    }

    static RowInput row(const char *subject, const char *source = "支出预算", bool formula = false,
                        const char *extraction = "", bool carry = false) {
        RowInput in;
        in.subject = s(subject);
        in.name = s("科目") + in.subject;
        in.source = s(source);
        in.hasFormula = formula;
        in.extraction = s(extraction);
        in.carryOver = carry;
        return in;
    }

    // The rows in force as the list shows them, each under its position.
    static std::vector<OrderEntry> listed(qint64 sys) {
        std::vector<OrderEntry> out;
        int n = 0;
        for (const SystemRow &r : loadRows(db(), sys))
            out.push_back({r.id, ++n});
        return out;
    }

    // Every row of the system as the page reads it now.
    static db::ListImage<SubjectRow> rowsOf(qint64 sys) { return loadRowList(db(), sys).image; }

    static qint64 append(qint64 sys, const RowInput &in) {
        std::vector<OrderEntry> order = listed(sys);
        order.push_back({0, 0});
        const auto r = addRow(db(), sysImage(sys), rowsOf(sys), in, order, who());
        EXPECT_TRUE(r.isDone()) << r.reason.toStdString();
        return r.value.toLongLong();
    }

    static void setFormula(qint64 rowId, const char *formula) {
        db().exec(s("UPDATE 预算体系明细表 SET 是否有公式 = 1, 公式 = ? WHERE ID = ?"), {s(formula), rowId});
    }

    // "序 code formula extraction carry" of every row of a system by 序.
    static QStringList stored(qint64 sys) {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 序, 明细科目代号, 公式, 对应数据代号, 是否结转 FROM 预算体系明细表 "
                                               "WHERE 体系ID = ? ORDER BY ") + plan::budgetRowOrder(),
                                           {sys}))
            out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                               r.value(3).toString(), r.value(4).toString()}
                       .join(QLatin1Char(' '));
        return out;
    }

    static int count(const char *sql, const QVariantList &params = {}) { return db().scalar(s(sql), params).toInt(); }
    static QStringList column(const char *sql, const QVariantList &params = {}) {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s(sql), params))
            out << r.value(0).toString();
        return out;
    }

    // Who keeps the approval paths here: the superuser, whose window it is too.
    static core::ActingUser pathKeeper() { return test::logInSuperuser(db()); }
    // The system's plan approval path and one of its steps as page 4 reads them.
    static PlanPath planPath(qint64 sys) { return *loadPlanPath(db(), sys); }
    static db::Image<PlanApprovalStep> stepImage(qint64 sys, qint64 step) {
        for (const PlanStep &st : planPath(sys).steps)
            if (st.id == step)
                return *st.image;
        throw db::DbError(-1, s("no step %1").arg(step));
    }

    // A header or a row as a window reads it now.
    static SystemImage sysImage(qint64 id) { return *systemById(db(), id)->image; }
    static RowImage rowImage(qint64 id) { return *rowById(db(), id)->image; }
};

// The boxes offer what the columns take: the schema declares each closed
// list beside its column, and the windows' lists are the same values.
TEST(BudgetSystemLists, AreTheValuesTheirColumnsTake) {
    const db::SchemaModel &schema = db::SchemaModel::compiled();
    EXPECT_EQ(schema.table(QStringLiteral("预算体系索引"))->kindOf(QStringLiteral("预算类型"))->allowed, kBudgetTypes);
    EXPECT_EQ(schema.table(QStringLiteral("预算体系索引"))->kindOf(QStringLiteral("预算控制"))->allowed, kBudgetControls);
    EXPECT_EQ(schema.table(QStringLiteral("预算体系明细表"))->kindOf(QStringLiteral("数据来源"))->allowed, kRowSources);
}

TEST_F(BudgetSystemData, HeaderSavesAsATable) {
    const qint64 first = system("TX01", "行政支出");
    const qint64 ended = system("TX02", "已终止体系");
    ASSERT_TRUE(endSystem(db(), sysImage(ended), QDate(2025, 12, 31), who()).isDone());
    struct Case {
        const char *what;
        std::function<void(HeaderInput &)> change;
        qint64 ownId;  // 0: a new system
        const char *refusal;  // empty: saved
    };
    const Case cases[] = {
        {"another system's number", [](HeaderInput &h) { h.number = s("TX01"); }, 0, "体系编号已存在，请重新输入！"},
        {"an ended system's number", [](HeaderInput &h) { h.number = s("TX02"); }, 0, "体系编号已存在，请重新输入！"},
        {"another system's name", [](HeaderInput &h) { h.name = s("行政支出"); }, 0, "体系名称已存在，请重新输入！"},
        {"an ended system's name", [](HeaderInput &h) { h.name = s("已终止体系"); }, 0, "体系名称已存在，请重新输入！"},
        {"own number and name on 修改", [](HeaderInput &h) { h.number = s("TX01"); h.name = s("行政支出"); }, first, ""},
        {"another's number on 修改", [](HeaderInput &h) { h.number = s("TX02"); }, first, "体系编号已存在，请重新输入！"},
        {"a category that does not exist", [](HeaderInput &h) { h.categoryName = s("后勤部门"); }, 0, "请选择部门类别！"},
        {"no number", [](HeaderInput &h) { h.number.clear(); }, 0, "请输入体系编号！"},
        {"no name", [](HeaderInput &h) { h.name.clear(); }, 0, "请输入体系名称！"},
        {"a date that is none", [](HeaderInput &h) { h.startText = s("2026-13-01"); }, 0, "请输入日期格式！"},
        {"no date on 修改", [](HeaderInput &h) { h.number = s("TX01"); h.name = s("行政支出"); h.startText.clear(); },
         first, "请输入日期格式！"},
        // Type and control come from their lists, or are left empty.
        {"a type not in the list", [](HeaderInput &h) { h.budgetType = s("abc"); }, 0,
         "预算类别“abc”不是可选的值（预算主表、预算附表）"},
        {"a control not in the list", [](HeaderInput &h) { h.control = s("xyz"); }, 0,
         "预算控制类型“xyz”不是可选的值（月度控制、年度控制）"},
        {"a type not in the list on 修改",
         [](HeaderInput &h) { h.number = s("TX01"); h.name = s("行政支出"); h.budgetType = s("预算主表 "); }, first,
         "预算类别“预算主表 ”不是可选的值（预算主表、预算附表）"},
        {"a control not in the list on 修改",
         [](HeaderInput &h) { h.number = s("TX01"); h.name = s("行政支出"); h.control = s("xyz"); }, first,
         "预算控制类型“xyz”不是可选的值（月度控制、年度控制）"},
        {"an annex table with yearly control",
         [](HeaderInput &h) { h.budgetType = kAnnexTable; h.control = s("年度控制"); }, 0, ""},
        // Number and plan word are codes: plans are numbered by the word and
        // find their system by its number.
        {"a number with a blank", [](HeaderInput &h) { h.number = s("B7 H"); }, 0,
         "体系编号“B7 H”中不能有空格、引号或符号（第 3 个字符 U+0020）"},
        {"a plan word with a blank", [](HeaderInput &h) { h.planWord = s("J X"); }, 0,
         "预算计划字“J X”中不能有空格、引号或符号（第 2 个字符 U+0020）"},
        {"a plan word with a quote on 修改",
         [](HeaderInput &h) { h.number = s("TX01"); h.name = s("行政支出"); h.planWord = s("J'X"); }, first,
         "预算计划字“J'X”中不能有空格、引号或符号（第 2 个字符 '）"},
        {"blanks around number and word", [](HeaderInput &h) { h.number = s(" TX08 "); h.planWord = s(" JX "); }, 0, ""},
    };
    for (const Case &c : cases) {
        HeaderInput in = header("TX09", "新体系");
        c.change(in);
        const auto r = c.ownId ? modifySystem(db(), sysImage(c.ownId), in, who()) : addSystem(db(), in, who());
        EXPECT_EQ(r.reason, s(c.refusal)) << c.what;
        EXPECT_EQ(r.isDone(), *c.refusal == 0) << c.what;
        if (r.isDone() && !c.ownId)
            db().exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {r.value});
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引"), 2);
}

// The data class's own header writes and the copy check the codes as the
// window's do; a number another program stored with a blank is kept on 修改.
TEST_F(BudgetSystemData, EveryHeaderWriteTakesNumberAndPlanWordAsCodes) {
    const cmdlYSTX data(db());
    const QString blank = s("体系编号“B7 H”中不能有空格、引号或符号（第 3 个字符 U+0020）");
    const QString wordBlank = s("预算计划字“J X”中不能有空格、引号或符号（第 2 个字符 U+0020）");
    EXPECT_EQ(data.InsertYSTXInfo(s("B7 H"), s("甲"), s("01"), kMainTable, QString(), QDate(2026, 1, 1), QString(),
                                  s("XZ"), who())
                  .reason,
              blank);
    EXPECT_EQ(data.InsertYSTXInfo(s("TX01"), s("甲"), s("01"), kMainTable, QString(), QDate(2026, 1, 1), QString(),
                                  s("J X"), who())
                  .reason,
              wordBlank);
    const qint64 sys = system("TX01", "甲");
    EXPECT_EQ(data.UpdateYSTXInfo(sysImage(sys), s("TX01"), s("甲"), s("01"), kMainTable, QString(), QDate(2026, 1, 1),
                                  QString(), s("J X"), who())
                  .reason,
              wordBlank);
    HeaderInput copy = header("B7 H", "乙");
    EXPECT_EQ(copySystem(db(), sysImage(sys), copy, who()).reason, blank);
    copy = header("TX02", "乙");
    copy.planWord = s("J X");
    EXPECT_EQ(copySystem(db(), sysImage(sys), copy, who()).reason, wordBlank);
    EXPECT_EQ(column("SELECT 体系编号 || ' ' || 预算计划字 FROM 预算体系索引"), QStringList{s("TX01 XZ")});
    // Stored so by another program: kept as it is, a new one refused.
    db().exec(s("UPDATE 预算体系索引 SET 体系编号 = 'B7 H', 预算计划字 = 'J X' WHERE ID = ?"), {sys});
    HeaderInput kept = header("B7 H", "甲乙");
    kept.planWord = s("J X");
    EXPECT_TRUE(modifySystem(db(), sysImage(sys), kept, who()).isDone());
    kept.planWord = s("K X");
    EXPECT_EQ(modifySystem(db(), sysImage(sys), kept, who()).reason,
              s("预算计划字“K X”中不能有空格、引号或符号（第 2 个字符 U+0020）"));
    EXPECT_EQ(column("SELECT 体系名称 || ' ' || 预算计划字 FROM 预算体系索引"), QStringList{s("甲乙 J X")});
}

TEST_F(BudgetSystemData, EmptyOptionalsAreNullAndAnEmptyDateIsToday) {
    HeaderInput in = header("TX05", "空白体系", "");
    in.budgetType.clear();
    in.control.clear();
    in.remark.clear();
    in.startText.clear();
    const auto r = addSystem(db(), in, who());
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    const QSqlRecord stored = db().rows(s("SELECT 部门类别代号, 预算类型, 预算控制, 备注, 起始日期, 平行审批 FROM 预算体系索引 "
                                          "WHERE ID = ?"), {r.value}).front();
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(stored.value(c).isNull()) << c;
    EXPECT_TRUE(stored.value(5).isNull());
    EXPECT_EQ(systemById(db(), r.value.toLongLong())->start, QDate::currentDate());
}

TEST_F(BudgetSystemData, ListsSystemsInForceOrAllAndPutsAnEndedOneBack) {
    const qint64 a = system("TX01", "甲");
    const qint64 b = system("TX02", "乙");
    db().exec(s("UPDATE 预算体系索引 SET 部门类别代号 = 'XX' WHERE ID = ?"), {b});  // its category is gone
    ASSERT_TRUE(endSystem(db(), sysImage(a), QDate::currentDate().addYears(1), who()).isDone());
    auto numbers = [](bool all) {
        QStringList out;
        for (const SystemSummary &x : listSystems(db(), all))
            out << x.number + QLatin1Char(':') + x.categoryName;
        return out;
    };
    EXPECT_EQ(numbers(false), (QStringList{s("TX02:")}));
    EXPECT_EQ(numbers(true), (QStringList{s("TX01:行政部门"), s("TX02:")}));
    const SystemImage asRead = sysImage(a);
    ASSERT_TRUE(endSystem(db(), asRead, QDate(), who()).isDone());
    EXPECT_EQ(numbers(false).size(), 2);
    EXPECT_EQ(endSystem(db(), asRead, QDate(), who()).kind, db::WriteResult::Kind::ChangedMeanwhile);
    db().exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {a});
    EXPECT_EQ(endSystem(db(), asRead, QDate(), who()).kind, db::WriteResult::Kind::Gone);
}

TEST_F(BudgetSystemData, GeneralLookupsKeepToTheirListAndBindTheirValues) {
    const cmdlYSTX data(db());
    EXPECT_EQ(data.GetNumByName(s("职能部门类别"), s("部门类别名称"), s("O'Brien部门"), s("部门类别代号")), s("03"));
    EXPECT_EQ(data.GetNumByName(s("职能部门类别"), s("部门类别名称"), s("无此类别"), s("部门类别代号")), QString());
    EXPECT_EQ(data.GetNameByNum(s("职能部门类别"), s("部门类别代号"), s("02"), s("部门类别名称")), s("教学部门"));
    EXPECT_EQ(data.FillComboBoxFromSQL(s("职能部门类别"), s("部门类别名称"), s("ID"), QString()),
              (QStringList{s("行政部门"), s("教学部门"), s("O'Brien部门")}));
    const auto refused = [&](auto call) {
        EXPECT_THROW(call(), db::DbError);
    };
    refused([&] { data.GetNumByName(s("员工档案"), s("工号"), s("1002"), s("密码")); });
    refused([&] { data.GetNameByNum(s("职能部门类别"), s("1=1 OR 部门类别代号"), s("x"), s("部门类别名称")); });
    refused([&] { data.FillComboBoxFromSQL(s("职能部门类别"), s("部门类别名称"), s("ID; DROP TABLE 财务科目"), QString()); });
    refused([&] { data.FillComboBoxFromSQL(s("职能部门类别"), s("部门类别名称"), s("ID"), s("x")); });
    refused([&] { data.GetPreviousOrNextInfo(s("员工档案"), 1, true); });
    EXPECT_EQ(cmdlYSTX::SetComboValue({s("甲"), s("乙"), s("乙")}, s("乙")), 1);
    EXPECT_EQ(cmdlYSTX::SetComboValue({s("甲")}, QString()), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 财务科目"), 6);
}

TEST_F(BudgetSystemData, StepsAndFormulaCopiesThroughTheClass) {
    const qint64 sys = system("TX01", "甲");
    const cmdlYSTX data(db());
    const core::ActingUser keeper = pathKeeper();
    const qint64 step1 =
        data.InsertYSSH(planPath(sys).system, s("1"), s("002"), s("002001"), QString(), keeper).value.toLongLong();
    const qint64 step2 =
        data.InsertYSSH(planPath(sys).system, s("2"), s("001"), s("001001"), s("校长"), keeper).value.toLongLong();
    const auto second = stepImage(sys, step2), first = stepImage(sys, step1);
    EXPECT_TRUE(data.UpdateHJXH(planPath(sys).system, second, first, true, keeper).isDone());
    EXPECT_EQ(count("SELECT 环节序号 FROM 预算审核路径设置 WHERE ID = ?", {step2}), 1);
    EXPECT_EQ(data.UpdateHJXH(planPath(sys).system, second, first, true, keeper).kind,
              db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(count("SELECT 环节序号 FROM 预算审核路径设置 WHERE ID = ?", {step1}), 2);
    const qint64 rowId = append(sys, row("5010201"));
    // A row without the formula mark takes no formula: plans made under the
    // system would take it over.
    EXPECT_EQ(data.InsertFormula(sysImage(sys), rowsOf(sys), rowImage(rowId), s("100*2"), who()).reason, kNotAFormulaRow);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 0);
    ASSERT_TRUE(updateRow(db(), sysImage(sys), rowsOf(sys), rowImage(rowId), row("5010201", "支出预算", true), listed(sys), who()));
    // A copy is a formula too: one naming its own row is refused as on page 3.
    EXPECT_EQ(data.InsertFormula(sysImage(sys), rowsOf(sys), rowImage(rowId), s("R1E*2"), who()).kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 0);
    EXPECT_TRUE(data.InsertFormula(sysImage(sys), rowsOf(sys), rowImage(rowId), s("100*2"), who()).isDone());
    EXPECT_TRUE(data.InsertFormula(sysImage(sys), rowsOf(sys), rowImage(rowId), QString(), who()).isDone());
    const auto copies = data.GetFormulaByID(rowId);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies.front().value(s("公式")).isNull());
    const RowImage asRead = rowImage(rowId);
    EXPECT_TRUE(data.DeleteYSJHTX(sysImage(sys), rowsOf(sys), asRead, who()).isDone());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 0);
    EXPECT_EQ(data.UpdateYSJHTXInfo(sysImage(sys), rowsOf(sys), asRead, 0, s("x"), s("x"), s("支出预算"), QString(), QString(), s("0"),
                                    QDate(), QString(), who())
                  .kind,
              db::WriteResult::Kind::Gone);
}

// The walk passes a system's steps by number: a number is taken strictly,
// from 1, once per system, whoever writes it; the database holds it too.
TEST_F(BudgetSystemData, StepNumbersAreWholeNumbersFromOneAndOncePerSystem) {
    const qint64 sys = system("TX01", "甲");
    const qint64 other = system("TX02", "乙");
    const cmdlYSTX data(db());
    const core::ActingUser keeper = pathKeeper();
    const auto asRead = planPath(sys).system;
    ASSERT_TRUE(data.InsertYSSH(asRead, s("1"), s("002"), s("002001"), QString(), keeper).isDone());
    const qint64 second =
        data.InsertYSSH(asRead, s(" 2 "), s(" 001 "), s("001001 "), QString(), keeper).value.toLongLong();
    ASSERT_NE(second, 0);
    EXPECT_EQ(db().rows(s("SELECT 环节序号, 部门编号, 岗位编号 FROM 预算审核路径设置 WHERE ID = ?"), {second})
                  .front().value(1).toString(),
              s("001"));
    const struct {
        const char *number;
        bool refused;
    } cases[] = {{"abc", true}, {"1.5", true}, {"", true}, {"0", true}, {"-1", true}, {"1", true}, {"2x", true},
                 {"3", false}};
    for (const auto &c : cases) {
        const auto r = data.InsertYSSH(asRead, s(c.number), s("002"), s("002001"), QString(), keeper);
        EXPECT_EQ(r.kind == db::WriteResult::Kind::Refused, c.refused) << c.number << " " << r.reason.toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算审核路径设置 WHERE 体系ID = ?", {sys}), 3);
    EXPECT_TRUE(data.InsertYSSH(planPath(other).system, s("1"), s("002"), s("002001"), QString(), keeper).isDone());  // another system's 1
    const auto secondStep = stepImage(sys, second);
    EXPECT_EQ(data.UpdateYSSH(asRead, secondStep, s("3"), s("001"), s("001001"), QString(), keeper).kind,
              db::WriteResult::Kind::Refused);
    EXPECT_EQ(data.UpdateYSSH(asRead, secondStep, s("abc"), s("001"), s("001001"), QString(), keeper).kind,
              db::WriteResult::Kind::Refused);
    EXPECT_TRUE(data.UpdateYSSH(asRead, secondStep, s("4"), s("001"), s("001001"), QString(), keeper).isDone());
    EXPECT_THROW(db().exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (?, 4, '002', '002001')"),
                           {sys}),
                 db::DbError);
    EXPECT_EQ(column("SELECT 环节序号 FROM 预算审核路径设置 WHERE 体系ID = ? ORDER BY 环节序号", {sys}),
              (QStringList{s("1"), s("3"), s("4")}));
}

// A submission reads a system's path under the system's row, held shared:
// every write of the path or of its mode takes that row exclusively, so it
// waits while a submission reads, and the submission never walks a path
// half changed.
TEST_F(BudgetSystemData, EveryWriteOfThePathWaitsWhileASubmissionReadsIt) {
    const qint64 sys = system("TX01", "甲");
    const cmdlYSTX data(db());
    const core::ActingUser keeper = pathKeeper();
    const qint64 first =
        data.InsertYSSH(planPath(sys).system, s("1"), s("002"), s("002001"), QString(), keeper).value.toLongLong();
    const qint64 second =
        data.InsertYSSH(planPath(sys).system, s("2"), s("001"), s("001001"), QString(), keeper).value.toLongLong();
    const auto image = [sys](qint64 id) { return stepImage(sys, id); };
    const auto asRead = planPath(sys).system;
    const QStringList before = column("SELECT 环节序号 || 部门编号 || 岗位编号 FROM 预算审核路径设置 ORDER BY ID");
    const db::Db reader = database()->openSecond(s("budget-path-reader"));
    const db::Db writer = database()->openSecond(s("budget-path-writer"));
    test::waitBriefly(writer);
    const cmdlYSTX other(writer);
    const StepInput post{s("001"), s("001001"), QString()};
    const struct {
        const char *what;
        std::function<db::WriteResult()> write;
    } writes[] = {
        {"addPlanStep", [&] { return addPlanStep(writer, keeper, asRead, post); }},
        {"updatePlanStep", [&] { return updatePlanStep(writer, keeper, asRead, image(first), post); }},
        {"deletePlanStep", [&] { return deletePlanStep(writer, keeper, asRead, planPath(sys).stepsImage, image(second)); }},
        {"swapPlanSteps", [&] { return swapPlanSteps(writer, keeper, asRead, image(first), image(second)); }},
        {"setParallelApproval", [&] { return setParallelApproval(writer, keeper, asRead, true); }},
        {"InsertYSSH", [&] { return other.InsertYSSH(asRead, s("3"), s("001"), s("001001"), QString(), keeper); }},
        {"UpdateYSSH",
         [&] { return other.UpdateYSSH(asRead, image(first), s("1"), s("001"), s("001001"), QString(), keeper); }},
        {"DeleteYSSH", [&] { return other.DeleteYSSH(asRead, image(second), keeper); }},
        {"UpdateHJXH", [&] { return other.UpdateHJXH(asRead, image(first), image(second), false, keeper); }},
    };
    {
        db::Transaction submission(reader);
        ASSERT_TRUE(db::lockRow(reader, s("预算体系索引"), s("ID"), sys, db::Lock::Share));
        for (const auto &w : writes)
            EXPECT_THROW(w.write(), db::DbError) << w.what;
    }
    EXPECT_EQ(column("SELECT 环节序号 || 部门编号 || 岗位编号 FROM 预算审核路径设置 ORDER BY ID"), before);
    EXPECT_EQ(count("SELECT COALESCE(平行审批, 0) FROM 预算体系索引 WHERE ID = ?", {sys}), 0);
    // The submission over, the path is written again.
    EXPECT_TRUE(deletePlanStep(writer, keeper, asRead, planPath(sys).stepsImage, image(second)).isDone());
}

TEST_F(BudgetSystemData, RowChecksAsATable) {
    const qint64 sys = system("TX01", "甲");
    const qint64 r1 = append(sys, row("5010201"));
    const qint64 r2 = append(sys, row("5010202"));
    append(sys, row("5010203", "支出预算", false, "R1E"));  // row 3 takes a share of row 1
    append(sys, row("9999"));
    setFormula(r2, "R3E*2");                                 // row 2 reads row 3
    struct Case {
        const char *what;
        RowInput in;
        const char *refusal;
    };
    RowInput blankName = row("5010201");
    blankName.name = s("  ");
    const Case cases[] = {
        {"carry-over on collection and payment", row("2001", "代收代付", false, "", true), ""},
        {"carry-over on an expense row", row("5010201", "支出预算", false, "", true), "非代收代付行不能进行年度结转"},
        {"carry-over on an income row", row("6001", "收入预算", false, "", true), "非代收代付行不能进行年度结转"},
        {"carry-over with a formula", row("2001", "代收代付", true, "", true), "有公式的行不能进行年度结转"},
        {"carry-over with a formula, expense", row("5010201", "支出预算", true, "", true), "有公式的行不能进行年度结转"},
        {"a blank code", row(""), "请选择科目代码！"},
        {"a blank name", blankName, "请选择科目代码！"},
        {"no type", row("5010201", ""), "请选择预算类型"},
        {"a subject that is no finance subject", row("7777"), "财务科目中没有科目代码“7777”！"},
        {"its own row as extraction", row("5010201", "支出预算", false, "R1E"), "提取对应行不能是本行（第1行）！"},
        {"an extraction closing a loop", row("5010201", "支出预算", false, "R2E"),
         "提取对应行形成循环引用：第1行→第2行→第3行→第1行，无法计算！"},
        // An extraction reference names a row of the system: one of its four
        // rows in force, as "R" n "E".
        {"an extraction beyond the rows", row("5010201", "支出预算", false, "R999E"), "提取对应行“R999E”不是本体系的行，请重新选择！"},
        {"an extraction to row 0", row("5010201", "支出预算", false, "R0E"), "提取对应行“R0E”不是本体系的行，请重新选择！"},
        {"an extraction that is no reference", row("5010201", "支出预算", false, "abc"), "提取对应行“abc”不是本体系的行，请重新选择！"},
        {"an extraction to the last row", row("5010201", "支出预算", false, "R4E"), ""},
        {"a source not in the list", row("5010201", "abc"), "预算类型“abc”不是可选的值（支出预算、收入预算、代收代付）"},
    };
    for (const Case &c : cases) {
        const auto r = updateRow(db(), sysImage(sys), rowsOf(sys), rowImage(r1), c.in, listed(sys), who());
        EXPECT_EQ(r.reason, s(c.refusal)) << c.what;
        EXPECT_EQ(r.isDone(), *c.refusal == 0) << c.what;
    }
}

TEST_F(BudgetSystemData, AFormulaStaysWhenALaterCheckRefusesAndGoesWithTheSave) {
    const qint64 sys = system("TX01", "甲");
    append(sys, row("5010201"));
    const qint64 r2 = append(sys, row("5010202"));
    setFormula(r2, "R1E*2");
    ASSERT_TRUE(cmdlYSTX(db()).InsertFormula(sysImage(sys), rowsOf(sys), rowImage(r2), s("R1E*2"), who()).isDone());
    const auto refused = updateRow(db(), sysImage(sys), rowsOf(sys), rowImage(r2), row("5010202", "支出预算", false, "", true), listed(sys), who());
    EXPECT_EQ(refused.reason, s("非代收代付行不能进行年度结转"));
    EXPECT_EQ(stored(sys).at(1), s("2 5010202 R1E*2  0"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 1);
    ASSERT_TRUE(updateRow(db(), sysImage(sys), rowsOf(sys), rowImage(r2), row("5010202"), listed(sys), who()).isDone());
    EXPECT_EQ(stored(sys).at(1), s("2 5010202   0"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 0);
    EXPECT_EQ(count("SELECT 是否有公式 FROM 预算体系明细表 WHERE ID = ?", {r2}), 0);
}

// A save of a row, a formula or a new row reads the system's rows in force
// once, after holding them, and its checks take what it read: a system of
// many rows is not read again for the checks.
TEST_F(BudgetSystemData, ARowSaveReadsTheRowsInForceOnce) {
    const qint64 sys = system("TX01", "甲");
    const qint64 r1 = append(sys, row("5010201"));
    const qint64 r2 = append(sys, row("5010202", "支出预算", true));
    std::vector<OrderEntry> withNew = listed(sys);
    withNew.push_back({0, 0});
    const QString rowsInForce = s("SELECT ID, 序, 公式, 对应数据代号, 明细科目代号 FROM 预算体系明细表");
    // Each save as its window would send it, with the images read just before.
    struct Case {
        const char *what;
        std::function<std::function<db::WriteResult()>()> asRead;
    };
    const Case cases[] = {
        {"a changed row",
         [&] {
             return [sysAsRead = sysImage(sys), rows = rowsOf(sys), rowAsRead = rowImage(r1), order = listed(sys)] {
                 return updateRow(db(), sysAsRead, rows, rowAsRead, row("5010201"), order, who());
             };
         }},
        {"a formula",
         [&] {
             return [sysAsRead = sysImage(sys), rows = rowsOf(sys), rowAsRead = rowImage(r2), r1, r2] {
                 return saveFormula(db(), sysAsRead, rows, rowAsRead, s("R1E*2"), {r1, r2}, who());
             };
         }},
        {"a new row",
         [&] {
             return [sysAsRead = sysImage(sys), rows = rowsOf(sys), withNew] {
                 return addRow(db(), sysAsRead, rows, row("5010203"), withNew, who());
             };
         }},
    };
    for (const Case &c : cases) {
        const std::function<db::WriteResult()> save = c.asRead();
        db::WriteResult result;
        int reads = 0;
        const auto sent = db::statementsSentBy([&] { result = save(); });
        for (const auto &[sql, values] : sent)
            reads += sql.startsWith(rowsInForce) ? 1 : 0;
        ASSERT_TRUE(result.isDone()) << c.what << ": " << result.reason.toStdString();
        EXPECT_EQ(reads, 1) << c.what;
    }
}

TEST_F(BudgetSystemData, NumberingRenumbersFormulasExtractionsCopiesAndTheProfitFormula) {
    const qint64 sys = system("TX01", "甲");
    const qint64 a = append(sys, row("5010201"));
    const qint64 b = append(sys, row("5010202"));
    const qint64 c = append(sys, row("5010203", "支出预算", false, "R1E"));
    const qint64 total = append(sys, row("9999"));
    setFormula(total, "R1E+R2E-R3E");
    ASSERT_TRUE(cmdlYSTX(db()).InsertFormula(sysImage(sys), rowsOf(sys), rowImage(total), s("R1E+R2E-R3E"), who()).isDone());
    db().exec(s("UPDATE 预算体系索引 SET 利润计算公式 = 'R1E+R2E-R3E' WHERE ID = ?"), {sys});
    // Row 3 moved to the top, then saved.
    ASSERT_TRUE(saveOrder(db(), sysImage(sys), rowsOf(sys), {{c, 3}, {a, 1}, {b, 2}, {total, 4}}, who()).isDone());
    EXPECT_EQ(stored(sys), (QStringList{s("1 5010203  R2E 0"), s("2 5010201   0"), s("3 5010202   0"),
                                        s("4 9999 R2E+R3E-R1E  0")}));
    EXPECT_EQ(db().scalar(s("SELECT 公式 FROM 公式表 WHERE 体系明细ID = ?"), {total}).toString(), s("R2E+R3E-R1E"));
    EXPECT_EQ(systemById(db(), sys)->profitFormula, s("R2E+R3E-R1E"));
    // A row inserted between rows 2 and 3.
    const auto added = addRow(db(), sysImage(sys), rowsOf(sys), row("6001", "收入预算", false, "R1E"),
                              {{c, 1}, {a, 2}, {0, 0}, {b, 3}, {total, 4}}, who());
    ASSERT_TRUE(added.isDone()) << added.reason.toStdString();
    EXPECT_EQ(stored(sys), (QStringList{s("1 5010203  R2E 0"), s("2 5010201   0"), s("3 6001  R1E 0"),
                                        s("4 5010202   0"), s("5 9999 R2E+R4E-R1E  0")}));
    // Row 2, named by the formula and an extraction, deleted.
    ASSERT_TRUE(deleteRow(db(), sysImage(sys), rowsOf(sys), rowImage(a), {{c, 1}, {added.value.toLongLong(), 3}, {b, 4}, {total, 5}}, who()).isDone());
    EXPECT_EQ(stored(sys), (QStringList{s("1 5010203   0"), s("2 6001  R1E 0"), s("3 5010202   0"),
                                        s("4 9999 0+R3E-R1E  0")}));
    EXPECT_EQ(db().scalar(s("SELECT 公式 FROM 公式表 WHERE 体系明细ID = ?"), {total}).toString(), s("0+R3E-R1E"));
}

// The data class deletes or ends one row: a row that another row's formula
// or extraction reference, or the profit formula, names stays, and the
// refusal names who refers to it; a row nothing names leaves, and the rows
// after it move up with every reference to them, so that each formula still
// names the rows it named, in the system and in the plans made under it.
TEST_F(BudgetSystemData, ARowLeavesOnlyWhenNothingNamesItAndTheRestFollow) {
    const qint64 sys = system("TX01", "甲");
    const qint64 r1 = append(sys, row("5010201"));
    const qint64 r2 = append(sys, row("5010202"));
    const qint64 r3 = append(sys, row("2001"));
    const qint64 r4 = append(sys, row("5010203"));
    const qint64 r5 = append(sys, row("6001", "收入预算", false, "R2E"));
    const qint64 r6 = append(sys, row("9999", "支出预算", true));
    ASSERT_TRUE(saveFormula(db(), sysImage(sys), rowsOf(sys), rowImage(r6), s("R1E+R5E"), {r1, r2, r3, r4, r5, r6}, who()));
    db().exec(s("UPDATE 预算体系索引 SET 利润计算公式 = 'R4E' WHERE ID = ?"), {sys});
    const QStringList before = stored(sys);
    const cmdlYSTX data(db());
    const struct {
        qint64 row;
        bool end;
        const char *refusal;
    } cases[] = {
        {r1, false, "第6行（科目“9999”）的公式引用了第1行，不能删除该行！"},
        {r2, true, "第5行（科目“6001”）的提取对应行是第2行，不能停用该行！"},
        {r4, false, "本体系的利润计算公式引用了第4行，不能删除该行！"},
        {r5, true, "第6行（科目“9999”）的公式引用了第5行，不能停用该行！"},
    };
    for (const auto &c : cases) {
        const db::WriteResult r = c.end ? data.StopYSJHTX(sysImage(sys), rowsOf(sys), rowImage(c.row), who())
                                        : data.DeleteYSJHTX(sysImage(sys), rowsOf(sys), rowImage(c.row), who());
        EXPECT_EQ(r.reason, s(c.refusal));
        EXPECT_EQ(stored(sys), before) << c.refusal;
    }
    // Row 3 ends: it keeps its 序 out of the numbering, the rows after it move up.
    ASSERT_TRUE(data.StopYSJHTX(sysImage(sys), rowsOf(sys), rowImage(r3), who()));
    EXPECT_EQ(stored(sys), (QStringList{s("1 5010201   0"), s("2 5010202   0"), s("3 2001   0"), s("3 5010203   0"),
                                        s("4 6001  R2E 0"), s("5 9999 R1E+R4E  0")}));
    EXPECT_EQ(column("SELECT 公式 FROM 公式表 WHERE 体系明细ID = ?", {r6}), QStringList{s("R1E+R4E")});
    EXPECT_EQ(systemById(db(), sys)->profitFormula, s("R3E"));
    // A plan made under the system now takes the rows in force, the
    // formula naming the lines it named.
    QStringList lines;
    for (const plan::SystemLine &l : plan::systemLines(db(), s("甲")))
        lines << l.subject + QLatin1Char(' ') + l.formula;
    EXPECT_EQ(lines, (QStringList{s("5010201 "), s("5010202 "), s("5010203 "), s("6001 "), s("9999 R1E+R4E")}));
    // The ended row goes without moving any; row 1, no longer named, goes too.
    ASSERT_TRUE(data.DeleteYSJHTX(sysImage(sys), rowsOf(sys), rowImage(r3), who()));
    db().exec(s("UPDATE 预算体系明细表 SET 公式 = 'R4E' WHERE ID = ?"), {r6});
    ASSERT_TRUE(data.DeleteYSJHTX(sysImage(sys), rowsOf(sys), rowImage(r1), who()));
    EXPECT_EQ(stored(sys), (QStringList{s("1 5010202   0"), s("2 5010203   0"), s("3 6001  R1E 0"), s("4 9999 R3E  0")}));
    EXPECT_EQ(systemById(db(), sys)->profitFormula, s("R2E"));
}

// A plan made under a system takes a row's formula only where the row is
// marked as having one: a copy left on a row without the mark stays behind.
TEST_F(BudgetSystemData, APlanTakesNoFormulaOfARowWithoutTheMark) {
    const qint64 sys = system("TX01", "甲");
    const qint64 r1 = append(sys, row("5010201"));
    const qint64 r2 = append(sys, row("9999"));
    db().exec(s("INSERT INTO 公式表 (体系明细ID, 公式) VALUES (?, 'R1E*2')"), {r2});
    db().exec(s("UPDATE 预算体系明细表 SET 公式 = 'R1E*3' WHERE ID = ?"), {r1});
    QStringList lines;
    for (const plan::SystemLine &l : plan::systemLines(db(), s("甲")))
        lines << l.subject + QLatin1Char(' ') + l.formula;
    EXPECT_EQ(lines, (QStringList{s("5010201 "), s("9999 ")}));
    setFormula(r2, "R1E*4");
    EXPECT_EQ(plan::systemLines(db(), s("甲")).back().formula, s("R1E*4"));
}

TEST_F(BudgetSystemData, NumberingWritesNothingWhenAnotherWorkstationChangedTheRows) {
    const qint64 sys = system("TX01", "甲");
    const qint64 a = append(sys, row("5010201"));
    const qint64 b = append(sys, row("5010202"));
    const std::vector<OrderEntry> moved{{b, 2}, {a, 1}};
    const QStringList before = stored(sys);
    const db::Db second = database()->openSecond(s("budget-second"));
    std::vector<OrderEntry> theirs = listed(sys);
    theirs.push_back({0, 0});
    const auto added = addRow(second, sysImage(sys), rowsOf(sys), row("5010203"), theirs, who());
    ASSERT_TRUE(added.isDone());
    EXPECT_EQ(saveOrder(db(), sysImage(sys), rowsOf(sys), moved, who()).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(stored(sys), before + QStringList{s("3 5010203   0")});
    ASSERT_TRUE(deleteRow(second, sysImage(sys), rowsOf(sys), rowImage(added.value.toLongLong()), {{a, 1}, {b, 2}}, who()).isDone());
    ASSERT_TRUE(deleteRow(second, sysImage(sys), rowsOf(sys), rowImage(a), {{b, 2}}, who()).isDone());
    EXPECT_EQ(saveOrder(db(), sysImage(sys), rowsOf(sys), moved, who()).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(stored(sys), QStringList{s("1 5010202   0")});
}

// A changed row names its extraction by the number the window read: when
// another workstation renumbered the rows since, nothing is written.
TEST_F(BudgetSystemData, AChangedRowIsRefusedWhenTheRowsWereRenumberedMeanwhile) {
    const qint64 sys = system("TX01", "甲");
    const qint64 r1 = append(sys, row("5010201"));
    append(sys, row("5010202"));
    append(sys, row("5010203"));
    const qint64 r4 = append(sys, row("9999", "支出预算", false, "R2E"));
    const std::vector<OrderEntry> read = listed(sys);
    const db::Db second = database()->openSecond(s("budget-row-second"));
    std::vector<OrderEntry> theirs = listed(sys);
    theirs.erase(theirs.begin());
    ASSERT_TRUE(deleteRow(second, sysImage(sys), rowsOf(sys), rowImage(r1), theirs, who()).isDone());
    EXPECT_EQ(stored(sys).at(2), s("3 9999  R1E 0"));
    RowInput remark = row("9999", "支出预算", false, "R2E");
    remark.remark = s("只改备注");
    EXPECT_EQ(updateRow(db(), sysImage(sys), rowsOf(sys), rowImage(r4), remark, read, who()).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(stored(sys).at(2), s("3 9999  R1E 0"));
    // Read again, the same change names the row it means.
    remark.extraction = s("R1E");
    ASSERT_TRUE(updateRow(db(), sysImage(sys), rowsOf(sys), rowImage(r4), remark, listed(sys), who()).isDone());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表 WHERE 备注 = ? AND 对应数据代号 = 'R1E'", {remark.remark}), 1);
}

// The data class checks what the window checks, whoever calls it: a
// header's start date is a day of a four-digit year, a row's 对应数据名称
// stays empty, and a row or formula that names rows by their numbers is
// written only while every row is as the caller read them: another
// workstation's 保存序号 meanwhile (rows 1 and 2 swapped, row 3 untouched)
// would make a stale caller's R1E name the other row.
TEST_F(BudgetSystemData, TheDataClassChecksDatesNamesAndTheRowsItsCallerRead) {
    using Kind = db::WriteResult::Kind;
    const cmdlYSTX data(db());
    const qint64 sys = system("TX01", "甲");
    const qint64 r1 = append(sys, row("5010201")), r2 = append(sys, row("5010202"));
    const qint64 r3 = append(sys, row("9999", "支出预算", true));
    const QStringList before = stored(sys);
    for (const QDate &start : {QDate(), QDate(1, 1, 1), QDate(999, 12, 31)}) {
        EXPECT_EQ(data.InsertYSTXInfo(s("TX02"), s("乙"), s("01"), kMainTable, QString(), start, QString(), s("XZ"), who())
                      .reason,
                  kStartDateMessage)
            << start.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(data.UpdateYSTXInfo(sysImage(sys), s("TX01"), s("甲"), s("01"), kMainTable, QString(), start, QString(),
                                      s("XZ"), who())
                      .reason,
                  kStartDateMessage);
        // A row of the system starts on a real date as well.
        EXPECT_EQ(data.InsertYSJHTXInfo(sysImage(sys), rowsOf(sys), 0, s("5010203"), s("差旅费"), kExpense, QString(),
                                        QString(), s("0"), start, QString(), who())
                      .reason,
                  kStartDateMessage);
        EXPECT_EQ(data.UpdateYSJHTXInfo(sysImage(sys), rowsOf(sys), rowImage(r1), 0, s("5010201"), s("办公费"), kExpense,
                                        QString(), QString(), s("0"), start, QString(), who())
                      .reason,
                  kStartDateMessage);
    }
    EXPECT_EQ(column("SELECT 体系编号 FROM 预算体系索引"), QStringList{s("TX01")});
    EXPECT_EQ(systemById(db(), sys)->start, QDate(2026, 1, 1));
    EXPECT_EQ(data.InsertYSJHTXInfo(sysImage(sys), rowsOf(sys), 0, s("5010203"), s("差旅费"), kExpense, QString(),
                                    s("junk"), s("0"), QDate(2026, 1, 1), QString(), who())
                  .reason,
              kDataNameUnused);
    EXPECT_EQ(data.UpdateYSJHTXInfo(sysImage(sys), rowsOf(sys), rowImage(r1), 0, s("5010201"), s("办公费"), kExpense,
                                    QString(), s("junk"), s("0"), QDate(2026, 1, 1), QString(), who())
                  .reason,
              kDataNameUnused);
    EXPECT_EQ(stored(sys), before);

    const db::ListImage<SubjectRow> read = rowsOf(sys);
    const RowImage row3 = rowImage(r3);
    const db::Db second = database()->openSecond(s("budget-class-second"));
    ASSERT_TRUE(saveOrder(second, sysImage(sys), rowsOf(sys), {{r2, 2}, {r1, 1}, {r3, 3}}, who()).isDone());
    ASSERT_TRUE(rowImage(r3).sameAs(row3));  // row 3 itself is as read
    const QStringList renumbered = stored(sys);
    EXPECT_EQ(data.InsertFormula(sysImage(sys), read, row3, s("R1E*2"), who()).kind, Kind::ChangedMeanwhile);
    EXPECT_EQ(data.UpdateYSJHTXInfo(sysImage(sys), read, row3, 0, s("9999"), s("合计"), kExpense, s("R1E"), QString(),
                                    s("0"), QDate(2026, 1, 1), QString(), who())
                  .kind,
              Kind::ChangedMeanwhile);
    EXPECT_EQ(data.InsertYSJHTXInfo(sysImage(sys), read, 0, s("5010203"), s("差旅费"), kExpense, s("R1E"), QString(),
                                    s("0"), QDate(2026, 1, 1), QString(), who())
                  .kind,
              Kind::ChangedMeanwhile);
    EXPECT_EQ(stored(sys), renumbered);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 0);
    // Read again, the same formula goes through and names the row it means.
    EXPECT_TRUE(data.InsertFormula(sysImage(sys), rowsOf(sys), rowImage(r3), s("R1E*2"), who()).isDone());
}

// A formula is bound by its own system's row numbers: in a system of ten
// rows a reference comes to two digits at most, so 572 references fit
// where five digits each would not; a formula over 4000 characters is told
// so plainly. A system that grows to longer row numbers refuses the
// numbering that would push a formula or the profit formula past its
// column, says which to shorten, and writes nothing.
TEST_F(BudgetSystemData, FormulasAreBoundByTheirOwnSystemsRowNumbers) {
    const qint64 sys = system("TX01", "甲");
    const char *const codes[] = {"5010201", "5010202", "5010203", "6001", "2001"};
    std::vector<qint64> ids;
    for (int i = 0; i < 9; ++i)
        ids.push_back(append(sys, row(codes[i % 5])));
    const auto sum = [](const char *reference, int references) { return s(reference).repeated(references) + s("1"); };
    const auto refusal = [&](const QString &formula) { return saveFormula(db(), sysImage(sys), rowsOf(sys), rowImage(ids[0]), formula, ids, who()).reason; };

    // Nine rows: references stay one digit however the rows are ordered.
    setFormula(ids[0], "");
    const QString nines = sum("R9E+", 999);  // 3997 characters
    ASSERT_TRUE(saveFormula(db(), sysImage(sys), rowsOf(sys), rowImage(ids[0]), nines, ids, who()).isDone());
    // A row inserted at the top makes R9E the ten-character-longer R10E.
    std::vector<OrderEntry> top = listed(sys);
    top.insert(top.begin(), {0, 0});
    EXPECT_EQ(addRow(db(), sysImage(sys), rowsOf(sys), row("9999"), top, who()).reason, s("第2行的公式在行号调整后将超过4000个字符，请先缩短该行的公式！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表 WHERE 体系ID = ?", {sys}), 9);
    EXPECT_EQ(stored(sys).at(0), s("1 5010201 ") + nines + s("  0"));
    // The profit formula likewise.
    setFormula(ids[0], "");
    db().exec(s("UPDATE 预算体系索引 SET 利润计算公式 = ? WHERE ID = ?"), {nines, sys});
    EXPECT_EQ(addRow(db(), sysImage(sys), rowsOf(sys), row("9999"), top, who()).reason,
              s("利润计算公式在行号调整后将超过4000个字符，请先缩短利润计算公式！"));
    ids.push_back(append(sys, row("9999")));  // at the end: no reference moves

    // Ten rows: 572 references of one digit take 2289 characters, 2861 at
    // two digits each.
    EXPECT_TRUE(saveFormula(db(), sysImage(sys), rowsOf(sys), rowImage(ids[0]), sum("R2E+", 572), ids, who()).isDone());
    EXPECT_EQ(refusal(sum("R2E+", 1250)), s("公式超过4000个字符，请缩短公式！"));
    EXPECT_EQ(refusal(sum("R2E+", 900)), s("公式过长：调整行的顺序后可能超过4000个字符，请缩短公式！"));
    EXPECT_EQ(stored(sys).at(0), s("1 5010201 ") + sum("R2E+", 572) + s("  0"));

    // A profit formula whose expansion outgrows the column is refused as such.
    setFormula(ids[1], sum("R3E+", 600).toUtf8().constData());
    setFormula(ids[9], "R2E+R2E");
    EXPECT_EQ(saveProfitFormula(db(), sysImage(sys), s("9999"), who()).reason, s("展开后的公式超过4000个字符"));
    setFormula(ids[1], sum("R3E+", 350).toUtf8().constData());
    EXPECT_TRUE(saveProfitFormula(db(), sysImage(sys), s("9999"), who()).isDone());
}

// Row numbers are five digits at most: a system full to 32767 rows takes
// no further row.
TEST_F(BudgetSystemData, ASystemTakesNoRowBeyondItsLastNumber) {
    const qint64 sys = system("TX01", "甲");
    db().exec(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 数据来源) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767) "
                "SELECT CAST(? AS INTEGER), i, '5010201', '办公费', '支出预算' FROM n"),
              {sys});
    std::vector<OrderEntry> order = listed(sys);
    ASSERT_EQ(order.size(), 32767u);
    order.push_back({0, 0});
    EXPECT_EQ(addRow(db(), sysImage(sys), rowsOf(sys), row("5010202"), order, who()).reason, s("一个预算体系最多只能有32767行！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表 WHERE 体系ID = ?", {sys}), 32767);
}

TEST_F(BudgetSystemData, AFailingStatementLeavesTheNumberingAsItWas) {
    const qint64 sys = system("TX01", "甲");
    const qint64 a = append(sys, row("5010201"));
    const qint64 b = append(sys, row("5010202"));
    const qint64 c = append(sys, row("5010203"));
    setFormula(c, "R1E-R2E");
    const QStringList before = stored(sys);
    {
        test::FailingWrite failing(s("预算体系明细表"), s("UPDATE"), QStringLiteral("OLD.ID = %1").arg(c));
        EXPECT_THROW(saveOrder(db(), sysImage(sys), rowsOf(sys), {{b, 2}, {a, 1}, {c, 3}}, who()), db::DbError);
        EXPECT_THROW(deleteRow(db(), sysImage(sys), rowsOf(sys), rowImage(a), {{b, 2}, {c, 3}}, who()), db::DbError);
    }
    EXPECT_EQ(stored(sys), before);
}

TEST_F(BudgetSystemData, TheCopyTakesTheStoredRowsInOrderWithFormulasAndSteps) {
    const qint64 src = system("TX01", "甲");
    const qint64 a = append(src, row("5010201"));
    const qint64 ended = append(src, row("5010202"));
    const qint64 onBehalf = append(src, row("2001", "代收代付", false, "R1E", true));
    const qint64 total = append(src, row("9999"));
    setFormula(total, "R1E+R3E");
    db().exec(s("UPDATE 预算体系明细表 SET 终止日期 = ? WHERE ID = ?"), {QDate(2025, 1, 1), ended});
    db().exec(s("UPDATE 预算体系明细表 SET 公式 = 'R9E' WHERE ID = ?"), {a});  // a text without the mark is no formula
    db().exec(s("UPDATE 预算体系索引 SET 平行审批 = 1 WHERE ID = ?"), {src});
    const cmdlYSTX data(db());
    data.InsertYSSH(planPath(src).system, s("1"), s("002"), s("002001"), QString(), pathKeeper());
    data.InsertYSSH(planPath(src).system, s("2"), s("001"), s("001001"), s("校长"), pathKeeper());
    db().exec(s("UPDATE 预算审核路径设置 SET 终止日期 = ? WHERE 环节序号 = 2"), {QDate(2025, 1, 1)});
    HeaderInput in = header("TX02", "乙", "教学部门");
    in.remark = s("复制");
    const auto r = copySystem(db(), sysImage(src), in, who());
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    const qint64 copy = r.value.toLongLong();
    // The source's ended row is left out and the copy's rows run 1…n, so
    // that the formula and the extraction still name the same rows.
    EXPECT_EQ(stored(copy), (QStringList{s("1 5010201   0"), s("2 2001  R1E 1"), s("3 9999 R1E+R3E  0")}));
    EXPECT_EQ(db().scalar(s("SELECT f.公式 FROM 公式表 f JOIN 预算体系明细表 d ON d.ID = f.体系明细ID WHERE d.体系ID = ?"),
                          {copy}).toString(),
              s("R1E+R3E"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 1);
    const auto header = systemById(db(), copy);
    EXPECT_EQ(header->categoryCode, s("02"));
    EXPECT_EQ(header->remark, s("复制"));
    EXPECT_TRUE(header->parallel);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算审核路径设置 WHERE 体系ID = ? AND 终止日期 IS NULL", {copy}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表 WHERE 体系ID = ?", {src}), 4);  // the source unchanged
    (void)onBehalf;
}

TEST_F(BudgetSystemData, ACopyIsRefusedOrLeavesNothing) {
    const qint64 src = system("TX01", "甲");
    const qint64 total = append(src, row("9999"));
    setFormula(total, "100");
    system("TX02", "乙");
    struct Case {
        const char *what;
        HeaderInput in;
        const char *refusal;
    };
    HeaderInput noWord = header("TX03", "丙");
    noWord.planWord.clear();
    HeaderInput noDate = header("TX03", "丙");
    noDate.startText.clear();
    const Case cases[] = {
        {"a taken number", header("TX02", "丙"), "体系编号已存在，请重新输入！"},
        {"a taken name", header("TX03", "乙"), "体系名称已存在，请重新输入！"},
        {"no plan word", noWord, "请输入预算计划字！"},
        {"no category", header("TX03", "丙", ""), "请选择部门类别！"},
        {"a category that does not exist", header("TX03", "丙", "后勤部门"), "请选择部门类别！"},
        {"no date", noDate, "请输入"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copySystem(db(), sysImage(src), c.in, who()).reason, s(c.refusal)) << c.what;
    {
        test::FailingWrite failing(s("公式表"), s("INSERT"), s("1 = 1"));
        EXPECT_THROW(copySystem(db(), sysImage(src), header("TX03", "丙"), who()), db::DbError);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表"), 1);
    // Two workstations copying to one number: the second is refused.
    const db::Db second = database()->openSecond(s("budget-copy"));
    ASSERT_TRUE(copySystem(second, sysImage(src), header("TX03", "丙"), who()).isDone());
    EXPECT_EQ(copySystem(db(), sysImage(src), header("TX03", "丁"), who()).reason, s("体系编号已存在，请重新输入！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引"), 3);
}

TEST_F(BudgetSystemData, APlanKeepsItsSystemFromDeleteAndRenumberAndADeleteTakesEverything) {
    const qint64 planned = system("TX01", "甲");
    const qint64 loose = system("TX02", "乙");
    db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 预算体系编号) VALUES ('2026-002-XZ-001', 2026, 'TX01')"));
    EXPECT_EQ(deleteSystem(db(), sysImage(planned), who()).reason, s("已有部门预算计划使用体系“TX01”，不能删除！"));
    HeaderInput renamed = header("TX09", "甲");
    EXPECT_EQ(modifySystem(db(), sysImage(planned), renamed, who()).reason,
              s("已有部门预算计划使用体系编号“TX01”，体系编号不能修改！"));
    HeaderInput same = header("TX01", "甲改");
    EXPECT_TRUE(modifySystem(db(), sysImage(planned), same, who()).isDone());

    const qint64 rowId = append(loose, row("9999", "支出预算", true));
    ASSERT_TRUE(cmdlYSTX(db()).InsertFormula(sysImage(loose), rowsOf(loose), rowImage(rowId), s("100"), who()).isDone());
    ASSERT_TRUE(
        cmdlYSTX(db()).InsertYSSH(planPath(loose).system, s("1"), s("002"), s("002001"), QString(), pathKeeper()).isDone());
    const SystemImage asRead = sysImage(loose);
    ASSERT_TRUE(deleteSystem(db(), asRead, who()).isDone());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 公式表"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算审核路径设置"), 0);
    EXPECT_EQ(deleteSystem(db(), asRead, who()).kind, db::WriteResult::Kind::Gone);
}

// A plan of the copy would wait at a step nobody can answer, or, were the
// step left out, pass without that approval: the copy is refused, naming
// the step, and writes nothing until the source's path is mended.
TEST_F(BudgetSystemData, TheCopyRefusesAStepAtAPostNobodyCanAnswer) {
    const qint64 src = system("TX01", "甲");
    append(src, row("5010201"));
    const cmdlYSTX data(db());
    ASSERT_TRUE(data.InsertYSSH(planPath(src).system, s("1"), s("002"), s("002001"), QString(), pathKeeper()).isDone());
    ASSERT_TRUE(data.InsertYSSH(planPath(src).system, s("2"), s("001"), s("001001"), QString(), pathKeeper()).isDone());
    const struct {
        const char *what;
        const char *change;  // what befalls the second step's post
        const char *undo;
        const char *refusal;
    } cases[] = {
        {"an ended post", "UPDATE 岗位信息new SET 终止日期 = '2020-01-01' WHERE 岗位代号 = '001001'",
         "UPDATE 岗位信息new SET 终止日期 = NULL WHERE 岗位代号 = '001001'",
         "源体系第2审批环节（校长办公室 校长）的岗位已于 2020-01-01 终止，不能复制体系，请先修改源体系的计划审批路径"},
        {"a vacant post", "UPDATE 岗位信息new SET 工号 = NULL WHERE 岗位代号 = '001001'",
         "UPDATE 岗位信息new SET 工号 = 'E001001' WHERE 岗位代号 = '001001'",
         "源体系第2审批环节（校长办公室 校长）现在没有在岗人员，不能复制体系，请先修改源体系的计划审批路径"},
        {"a holder who left", "UPDATE 员工档案 SET 离职日期 = '2020-01-01' WHERE 工号 = 'E001001'",
         "UPDATE 员工档案 SET 离职日期 = NULL WHERE 工号 = 'E001001'",
         "源体系第2审批环节（校长办公室 校长）现在没有在岗人员，不能复制体系，请先修改源体系的计划审批路径"},
        // The post stands and is held, but its department has ended.
        {"an ended department", "UPDATE 职能部门new SET 终止日期 = '2020-01-01' WHERE 职能部门编号 = '001'",
         "UPDATE 职能部门new SET 终止日期 = NULL WHERE 职能部门编号 = '001'",
         "源体系第2审批环节（校长办公室）的部门已于 2020-01-01 终止，不能复制体系，请先修改源体系的计划审批路径"},
    };
    for (const auto &c : cases) {
        db().exec(s(c.change));
        EXPECT_EQ(copySystem(db(), sysImage(src), header("TX02", "乙"), who()).reason, s(c.refusal)) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引"), 1) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM 预算审核路径设置"), 2) << c.what;
        db().exec(s(c.undo));
    }
    ASSERT_TRUE(copySystem(db(), sysImage(src), header("TX02", "乙"), who()).isDone());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算审核路径设置"), 4);
}

// The operator stored is the acting user's own number, whatever the logon
// context of the workstation says; a user whose post does not grant the
// window writes nothing.
TEST_F(BudgetSystemData, WritesStoreTheActingUserAndNeedTheWindowsRight) {
    const qint64 sys = system("TX01", "甲");
    const qint64 r = append(sys, row("5010201"));
    ASSERT_TRUE(endSystem(db(), sysImage(sys), QDate(2030, 1, 1), who()).isDone());
    EXPECT_EQ(column("SELECT czydh FROM 预算体系索引 UNION ALL SELECT czydh FROM 预算体系明细表"),
              (QStringList{test::kBudgetKeeper, test::kBudgetKeeper}));
    db().exec(s("UPDATE 岗位权限设置 SET 授权 = 0 WHERE 岗位代号 = ?"), {test::kBudgetKeeperPost});
    const QStringList before = stored(sys);
    const QString refusal = s("您现在的岗位没有“预算计划体系设置”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权");
    EXPECT_EQ(addSystem(db(), header("TX02", "乙"), who()).reason, refusal);
    EXPECT_EQ(updateRow(db(), sysImage(sys), rowsOf(sys), rowImage(r), row("5010202"), listed(sys), who()).reason, refusal);
    EXPECT_EQ(cmdlYSTX(db()).StopYSTX(sysImage(sys), who()).reason, refusal);
    EXPECT_EQ(stored(sys), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系索引"), 1);
    db().exec(s("UPDATE 岗位权限设置 SET 授权 = 1 WHERE 岗位代号 = ?"), {test::kBudgetKeeperPost});
}

// A row's write reads its sibling rows for a loop of extraction references
// and holds its system exclusively while it does: two workstations setting
// row 1's extraction to row 2 and row 2's to row 1 at the same moment, each
// change sound alone, never both succeed. A third connection holds the two
// rows' formula copies, which the writes delete after their checks, so that
// both writes stand together past their checks before either may commit.
TEST_F(BudgetSystemData, TwoWorkstationsNeverCloseALoopOfExtractionsTogether) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "SQLite lets one writer at a time: the two writes cannot stand together there";
    const db::ConnectionSettings settings = database()->settings();
    const core::ActingUser user = who();
    const db::Db gate = database()->openSecond(s("budget-loop-gate"));
    constexpr int kTrials = 12;
    int bothDone = 0, oneDone = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        clearTables({s("预算体系索引"), s("预算体系明细表"), s("公式表")});
        const qint64 sys = system("TX01", "甲");
        const qint64 r1 = append(sys, row("5010201"));
        const qint64 r2 = append(sys, row("5010202"));
        for (qint64 id : {r1, r2})
            db().exec(s("INSERT INTO 公式表 (体系明细ID, 公式) VALUES (?, NULL)"), {id});
        db::Transaction held(gate);
        gate.rows(s("SELECT ID FROM 公式表 WHERE 体系明细ID IN (?, ?) FOR UPDATE"), {r1, r2});
        // Each workstation on a connection of its own thread.
        const auto write = [&](const QString &name, qint64 rowId, const char *extraction) {
            db::WriteResult::Kind kind;
            {
                const db::Db conn = db::Db::open(settings, name);
                const std::optional<SystemRow> stored = rowById(conn, rowId);
                const RowInput in = row(rowId == r1 ? "5010201" : "5010202", "支出预算", false, extraction);
                kind = updateRow(conn, *systemById(conn, sys)->image, loadRowList(conn, sys).image, *stored->image, in,
                                 {{r1, 1}, {r2, 2}}, user)
                           .kind;
            }
            db::Db::close(name);
            return kind;
        };
        std::future<db::WriteResult::Kind> first =
            std::async(std::launch::async, write, s("budget-loop-1"), r1, "R2E");
        std::future<db::WriteResult::Kind> second =
            std::async(std::launch::async, write, s("budget-loop-2"), r2, "R1E");
        // Both wait on a lock (the gate's, or the system that the other
        // holds), as a connection outside any transaction sees the server.
        int waiting = 0;
        for (int i = 0; i < 1000 && waiting < 2; ++i) {
            QThread::msleep(10);
            waiting = db().scalar(s("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                    "AND wait_event_type = 'Lock'"))
                          .toInt();
        }
        ASSERT_EQ(waiting, 2);
        held.commit();
        const int done = int(first.get() == db::WriteResult::Kind::Done) + int(second.get() == db::WriteResult::Kind::Done);
        bothDone += done == 2;
        oneDone += done == 1;
    }
    EXPECT_EQ(bothDone, 0) << "trials in which both writes closed the loop, of " << kTrials;
    EXPECT_EQ(oneDone, kTrials);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 预算体系明细表 WHERE 对应数据代号 IS NOT NULL"), 1);
}

}  // namespace
