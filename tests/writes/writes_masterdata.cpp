// The writes of master data: finance subjects, fund categories, the
// invoice-subject mapping and the employee archive.
#include "WriteTable.h"

#include "masterdata/FundCategoryData.h"

namespace writes {
namespace {

using masterdata::categories::Category;

struct CategoryCase {
    Category asRead, edit;
};

// A category of its own, as the window reads it.
void storedCategory(World &w, CategoryCase &c) {
    Category n;
    n.code = w.unique(QStringLiteral("C"));
    n.name = QStringLiteral("试写类别");
    n.departmentCode = QStringLiteral("002");
    n.postCode = QStringLiteral("002001");
    n.start = QDate(w.today.year(), 1, 1);
    const db::WriteResult r = masterdata::categories::insert(w.db, n);
    c.asRead = *masterdata::categories::readCurrent(w.db, r.value.toLongLong(), w.today);
    c.edit = c.asRead;
}

const bool kCategories = [] {
    Add<CategoryCase>("masterdata::categories::update", "masterdata", "经费类别设置")
        .arrange([](World &w, CategoryCase &c) {
            storedCategory(w, c);
            c.edit.name = QStringLiteral("改过的类别");
        })
        .act([](World &w, CategoryCase &c) { return Outcome::of(masterdata::categories::update(w.db, c.edit, c.asRead)); })
        .probe(Probe::ChangedMeanwhile, "名称被改", [](World &w, CategoryCase &c) {
            w.other.exec(QStringLiteral("UPDATE 经费类别设置 SET 经费类别名称 = 'x' WHERE ID = ?"), {c.asRead.id});
        })
        .probe(Probe::DeletedMeanwhile, "被删", [](World &w, CategoryCase &c) {
            w.other.exec(QStringLiteral("DELETE FROM 经费类别设置 WHERE ID = ?"), {c.asRead.id});
        })
        .probe(Probe::StateNotOffered, "已终止", [](World &w, CategoryCase &c) {
            w.other.exec(QStringLiteral("UPDATE 经费类别设置 SET 终止日期 = ? WHERE ID = ?"), {w.today, c.asRead.id});
        })
        .probe(Probe::CodeMissing, "审批部门不存在", [](World &, CategoryCase &c) {
            c.edit.departmentCode = QStringLiteral("NO-SUCH");
        })
        .sound(Probe::CodeWithBlanks, "部门代号带空格",
               [](World &, CategoryCase &c) { c.edit.departmentCode = QStringLiteral(" 002 "); },
               [](World &w, CategoryCase &c) {
                   EXPECT_EQ(w.db.scalar(QStringLiteral("SELECT 经费审批部门 FROM 经费类别设置 WHERE ID = ?"),
                                         {c.asRead.id}).toString(),
                             QStringLiteral("002"));
               })
        .probe(Probe::LongText, "名称五千字", [](World &, CategoryCase &c) { c.edit.name = longText(); })
        .na(Probe::OtherDepartment, "fund categories belong to the whole institution")
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            "takes no acting user: master data is kept by whoever the menu grants it")
        .na(Probe::ThreeDecimals, "takes no amount")
        .na(Probe::SameRowTwice, "writes one row")
        .na(Probe::NotGbk, "no file receives it");
    return true;
}();

}  // namespace
}  // namespace writes
