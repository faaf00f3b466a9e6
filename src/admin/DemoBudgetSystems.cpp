// Budget systems of the finance office, written through the budget system
// data functions: the teaching departments' system with rows of all three
// sources, nested formula rows, an extraction row, a carried-over collection
// row and an ended row, two approval steps; an ended system of the
// logistics departments; a copy of the teaching system; adjustment subject
// categories and adjustment paths of two systems with their steps, one for
// every category and one ended. The finance office gets the menu item
// 预算计划体系设置.
#include "admin/Demo.h"

#include "core/LoginData.h"
#include "core/LogonContext.h"
#include "plan/AdjustmentPathData.h"
#include "plan/BudgetSystemData.h"
#include "plan/PlanApprovalPathData.h"
#include "plan/cmdlYSTX.h"

namespace admin::demo {

namespace {

using namespace plan::budgetsystem;

QString u(const char *s) { return QString::fromUtf8(s); }

qint64 done(const db::WriteResult &r, const char *what) {
    return requireDone(r, u(what)).toLongLong();
}

HeaderInput header(const char *number, const char *name, const char *category, const char *planWord, QDate start) {
    HeaderInput in;
    in.number = u(number);
    in.name = u(name);
    in.categoryName = u(category);
    in.budgetType = kMainTable;
    in.control = u("月度控制");
    in.planWord = u(planWord);
    in.startText = start.toString(QStringLiteral("yyyy-MM-dd"));
    return in;
}

struct DemoRow {
    const char *subject, *name, *source;
    const char *formula = nullptr;
    const char *extraction = "";
    bool carryOver = false;
};

SystemImage imageOf(const db::Db &db, qint64 systemId) { return *systemById(db, systemId)->image; }
db::ListImage<SubjectRow> rowsOf(const db::Db &db, qint64 systemId) { return loadRowList(db, systemId).image; }

RowImage rowImageOf(const db::Db &db, qint64 systemId, qint64 rowId) {
    for (const SystemRow &r : loadRows(db, systemId))
        if (r.id == rowId)
            return *r.image;
    throw db::DbError(-1, u("演示数据：预算体系科目不在体系中"));
}

// Appends the rows in order; a row's formula is saved as the formula editor
// saves it, once every row is numbered.
std::vector<qint64> addRows(const db::Db &db, qint64 systemId, std::initializer_list<DemoRow> rows,
                            const core::ActingUser &user) {
    std::vector<qint64> ids;
    std::vector<OrderEntry> order;
    for (const DemoRow &r : rows) {
        RowInput in;
        in.subject = u(r.subject);
        in.name = u(r.name);
        in.source = u(r.source);
        in.hasFormula = r.formula != nullptr;
        in.extraction = u(r.extraction);
        in.carryOver = r.carryOver;
        order.push_back({0, 0});
        const qint64 id = done(addRow(db, imageOf(db, systemId), rowsOf(db, systemId), in, order, user), "预算体系科目");
        order.back() = {id, int(order.size())};
        ids.push_back(id);
    }
    std::size_t i = 0;
    for (const DemoRow &r : rows) {
        if (r.formula)
            done(saveFormula(db, imageOf(db, systemId), rowsOf(db, systemId), rowImageOf(db, systemId, ids[i]),
                             u(r.formula), ids, user),
                 "预算体系公式");
        ++i;
    }
    return ids;
}

// Adjustment paths with their steps (department, post).
struct DemoPath {
    const char *number, *name, *category;
    int upper, lower;
    std::vector<std::pair<const char *, const char *>> steps;
    bool ended = false;
};

// The paths as the window's page lists them, the one numbered `number`.
AdjustmentPath listedPath(const db::Db &db, qint64 systemId, const char *number) {
    const std::optional<AdjustmentPaths> read = loadAdjustmentPaths(db, systemId);
    for (const AdjustmentPath &p : read->paths)
        if (p.number == u(number))
            return p;
    throw db::DbError(-1, QStringLiteral("预算调整审批路径未能读出：") + u(number));
}

void addAdjustmentPaths(const db::Db &db, const core::ActingUser &keeper, qint64 systemId,
                        std::initializer_list<DemoPath> paths) {
    for (const DemoPath &p : paths) {
        done(addAdjustmentPath(db, keeper, loadAdjustmentPaths(db, systemId)->system,
                               {u(p.number), u(p.name), QString(), u(p.category), Money::fromInt(p.upper),
                                Money::fromInt(p.lower)}),
             "预算调整审批路径");
        for (const auto &[department, post] : p.steps)
            done(addAdjustmentStep(db, keeper, *listedPath(db, systemId, p.number).image, {u(department), u(post), QString()}),
                 "预算调整审批环节");
        if (p.ended)
            done(endAdjustmentPath(db, keeper, loadAdjustmentPaths(db, systemId)->system,
                                   *listedPath(db, systemId, p.number).image, QDate::currentDate().addMonths(-1)),
                 "终止预算调整审批路径");
    }
}

}  // namespace

void fillBudgetSystems(const db::Db &db, QTextStream &out) {
    // The finance office keeps the systems, from the window the menu grants it.
    db.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('G01', 'Frm预算计划体系设置', 1)"));
    const core::ActingUser keeper = financeHead(db);
    const core::ActingUser &user = keeper;
    const core::LogonContext saved = core::logon();
    core::logon().setFields({u("1002"), u("王芳"), u("002"), u("财务处"), u("002001"), u("财务处长")});
    const int year = QDate::currentDate().year();
    const qint64 teaching =
        done(addSystem(db, header("TX-DEMO-01", "教学部门收支预算", "教学部门", "JX", QDate(year - 1, 1, 1)), user),
             "预算体系");
    const std::vector<qint64> rows = addRows(
        db, teaching,
        {{"40101", "科研收入", "收入预算"},
         {"5010201", "办公费", "支出预算"},
         {"5010202", "印刷费", "支出预算"},
         {"5010203", "差旅费", "支出预算"},
         {"50102", "商品和服务支出", "支出预算", "R2E+R3E+R4E"},
         {"5010301", "设备购置费", "支出预算"},
         {"501", "教育事业支出", "支出预算", "R5E+R6E"},
         {"5010204", "会议费", "支出预算", nullptr, "R4E"},
         {"5010205", "培训费", "代收代付", nullptr, "", true},
         {"5010302", "图书资料费", "支出预算"}},
        user);
    done(saveProfitFormula(db, imageOf(db, teaching), u("501"), user), "利润计算公式");
    done(setParallelApproval(db, keeper, loadPlanPath(db, teaching)->system, false), "审批方式");
    const cmdlYSTX data(db);
    // No longer planned: not listed, not numbered.
    done(data.StopYSJHTX(imageOf(db, teaching), rowsOf(db, teaching), rowImageOf(db, teaching, rows.back()), user), "停用预算体系科目");
    done(data.InsertYSSH(loadPlanPath(db, teaching)->system, u("1"), u("002"), u("002001"), u("财务处长审核"), keeper),
         "审批环节");
    done(data.InsertYSSH(loadPlanPath(db, teaching)->system, u("2"), u("001"), u("001001"), u("校长审批"), keeper),
         "审批环节");

    const qint64 logistics = done(
        addSystem(db, header("TX-DEMO-02", "后勤部门支出预算（旧）", "后勤部门", "HQ", QDate(year - 3, 1, 1)), user),
        "预算体系");
    addRows(db, logistics, {{"5010201", "办公费", "支出预算"}, {"5010301", "设备购置费", "支出预算"}}, user);
    done(endSystem(db, imageOf(db, logistics), QDate(year - 1, 12, 31), user), "终止预算体系");

    HeaderInput copy = header("TX-DEMO-03", "教学部门收支预算（副本）", "教学部门", "JX2", QDate(year, 1, 1));
    copy.remark = u("由 TX-DEMO-01 复制");
    const qint64 copied = done(copySystem(db, imageOf(db, teaching), copy, user), "复制预算体系");

    for (const char *category : {"差旅会议类", "设备购置类", "人员经费类"})
        done(addAdjustmentCategory(db, u(category), QString(), user), "预算调整科目类别");
    addAdjustmentPaths(db, keeper, teaching,
                       {{"TZ-JX-01", "教学小额调整", "全部科目", 50000, 0, {{"002", "002001"}}},
                        {"TZ-JX-02", "教学大额差旅调整", "差旅会议类", 500000, 50000, {{"002", "002001"}, {"001", "001001"}}},
                        {"TZ-JX-09", "旧设备调整路径", "设备购置类", 100000, 0, {{"003", "003001"}}, true}});
    addAdjustmentPaths(db, keeper, copied, {{"TZ-JX2-01", "副本体系调整", "全部科目", 200000, 0, {{"003", "003001"}, {"002", "002001"}}}});

    core::logon() = saved;
    out << QStringLiteral("预算体系：TX-DEMO-01（9 行在用、2 个审批环节）、TX-DEMO-02（已终止）、TX-DEMO-03（TX-DEMO-01 的副本）；"
                          "预算调整审批路径 4 条（两个体系，其中 1 条已终止）、调整科目类别 3 个；"
                          "财务处可打开“预算计划体系设置”\n");
}

}  // namespace admin::demo
