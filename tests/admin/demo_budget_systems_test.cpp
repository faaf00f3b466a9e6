// The demo's budget systems are a state the program itself could have made:
// every row of every system is one its row editor saves as it stands, and a
// plan line takes a share of another line only where its system's row does.
#include "admin/Demo.h"
#include "plan/BudgetSystemData.h"
#include "support/DemoDbTest.h"
#include "support/LogIn.h"

namespace {

namespace bs = plan::budgetsystem;

QString u(const char *s) { return QString::fromUtf8(s); }

class DemoBudgetSystems : public test::DemoDbTest {
protected:
    // Each row in force of the system as "subject name formula extraction carry".
    static QStringList rowsOf(qint64 sys) {
        QStringList out;
        for (const bs::SystemRow &r : bs::loadRows(db(), sys))
            out << QStringList{r.subject, r.name, r.formula, r.extraction, r.carryOver ? u("1") : u("0")}.join(u(" "));
        return out;
    }
};

TEST_F(DemoBudgetSystems, EveryRowIsOneTheRowEditorSavesAsItStands) {
    const std::vector<bs::SystemSummary> systems = bs::listSystems(db(), true);
    ASSERT_GE(systems.size(), 7u);
    // The head of finance, who keeps the budget systems.
    const core::ActingUser keeper = test::logIn(db(), u("1002"), admin::demo::kDemoPassword, u("002"), u("002001"));
    int rows = 0;
    for (const bs::SystemSummary &sys : systems) {
        const QStringList before = rowsOf(sys.id);
        std::vector<bs::OrderEntry> order;
        for (const bs::SystemRow &r : bs::loadRows(db(), sys.id))
            order.push_back({r.id, int(order.size()) + 1});
        for (const bs::SystemRow &r : bs::loadRows(db(), sys.id)) {
            const bs::RowInput in{r.subject, r.name, r.source, r.remark, r.extraction, r.hasFormula, r.carryOver};
            const db::WriteResult saved = bs::updateRow(db(), *sys.image, bs::loadRowList(db(), sys.id).image, *r.image, in, order, keeper);
            EXPECT_TRUE(saved.isDone()) << sys.number.toStdString() << " " << r.subject.toStdString() << ": "
                                        << saved.reason.toStdString();
            ++rows;
        }
        EXPECT_EQ(rowsOf(sys.id), before) << sys.number.toStdString();
    }
    EXPECT_GE(rows, 40);
}

TEST_F(DemoBudgetSystems, APlanLineTakesAShareOnlyWhereItsSystemsRowDoes) {
    const auto lines = db().rows(u(
        "SELECT d.计划编号, d.科目代码, COALESCE(d.数据代号, ''), COALESCE(r.对应数据代号, '') FROM 预算详细 d "
        "INNER JOIN 预算计划 p ON p.计划编号 = d.计划编号 "
        "INNER JOIN 预算体系索引 i ON i.体系编号 = p.预算体系编号 "
        "INNER JOIN 预算体系明细表 r ON r.体系ID = i.ID AND r.明细科目代号 = d.科目代码 AND r.终止日期 IS NULL "
        "WHERE COALESCE(d.数据代号, '') <> COALESCE(r.对应数据代号, '')"));
    for (const QSqlRecord &l : lines)
        ADD_FAILURE() << l.value(0).toString().toStdString() << " " << l.value(1).toString().toStdString() << ": the line "
                      << l.value(2).toString().toStdString() << ", its system's row "
                      << l.value(3).toString().toStdString();
    EXPECT_GT(db().scalar(u("SELECT COUNT(*) FROM 预算详细 WHERE 数据代号 IS NOT NULL AND 数据代号 <> ''")).toInt(), 0);
}

}  // namespace
