// Route templates and their steps as data: numbering, bands read from the
// boxes, overlapping bands refused, ending and the delete guard, and steps
// saved in list order.
#include "reimbursement/RouteTemplateData.h"
#include "RouteFixture.h"

using namespace reimbursement;
using namespace routefx;

namespace {

class RouteTemplates : public RouteTest {
protected:
    static db::WriteResult add(const char *lower, const char *upper, const QString &category = s("01")) {
        return saveTemplate(db(), maker(), {s("路径"), category, {yuan(lower), yuan(upper)}, QDate(2026, 1, 1), QString(), {}});
    }
    // The template as the list reads it.
    static RouteTemplate listedTemplate(const QVariant &id) {
        for (const RouteTemplate &t : loadLiveTemplates(db()))
            if (t.id == id.toLongLong())
                return t;
        throw db::DbError(-1, s("the template is not listed"));
    }
    static db::ListHandle<RouteTemplateRecord> listed(const QVariant &id) { return *listedTemplate(id).handle; }
    static QString codeOf(const db::WriteResult &r) {
        return db().scalar(s("SELECT 路径编号 FROM 经费报销路径设置 WHERE ID = ?"), {r.value}).toString();
    }
    static RouteStepRow step(const char *dept, const char *post) {
        RouteStepRow r;
        r.departmentCode = s(dept);
        r.postCode = s(post);
        return r;
    }
    static QStringList storedSteps(const QString &code) {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 序, 部门, 岗位 FROM 经费报销审批路径详细 WHERE 路径编号 = ? "
                                              "ORDER BY 序"),
                                            {code}))
            out << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString() + QLatin1Char('/') +
                       r.value(2).toString();
        return out;
    }
};

TEST_F(RouteTemplates, CodesFollowTheLargestRunningNumberPastTakenCodes) {
    const db::WriteResult first = add("0", "1000");
    ASSERT_TRUE(first.isDone());
    EXPECT_EQ(codeOf(first), s("B0001"));
    // A code taken under another running number is passed over.
    db().exec(s("INSERT INTO 经费报销路径设置 (路径编号, 流水号, 路径名称, 经费类别编号, 终止日期) "
                "VALUES ('B0002', 1, '旧', '01', ?)"),
              {QDate(2025, 1, 1)});
    EXPECT_EQ(codeOf(add("1000", "2000")), s("B0003"));
    db().exec(s("UPDATE 经费报销路径设置 SET 流水号 = 9999 WHERE 路径编号 = 'B0003'"));
    EXPECT_EQ(codeOf(add("2000", "3000")), s("B10000"));
    EXPECT_EQ(routeTemplateCode(12), s("B0012"));
}

TEST_F(RouteTemplates, OverlappingBandsOfOneCategoryAreRefused) {
    ASSERT_TRUE(add("1000", "5000").isDone());
    category(s("02"), s("科研"));
    struct Case {
        const char *lower;
        const char *upper;
        bool overlaps;
    };
    const Case cases[] = {
        {"0", "1000", false},    {"5000", "0", false},  {"0", "1000.01", true}, {"4999.99", "0", true},
        {"0", "0", true},        {"2000", "3000", true}, {"0", "6000", true},
    };
    for (const Case &c : cases) {
        const db::WriteResult r = add(c.lower, c.upper);
        EXPECT_EQ(r.kind, c.overlaps ? db::WriteResult::Kind::Refused : db::WriteResult::Kind::Done)
            << c.lower << "-" << c.upper;
        if (r.isDone())
            db().exec(s("DELETE FROM 经费报销路径设置 WHERE ID = ?"), {r.value});
        else
            EXPECT_TRUE(r.reason.contains(s("B0001"))) << r.reason.toStdString();
    }
    // Another category, or an ended template, is no obstacle.
    EXPECT_TRUE(add("0", "0", s("02")).isDone());
    const qint64 id = db().scalar(s("SELECT ID FROM 经费报销路径设置 WHERE 路径编号 = 'B0001'")).toLongLong();
    const RouteTemplate first = listedTemplate(id);
    ASSERT_TRUE(endTemplate(db(), maker(), *first.handle).isDone());
    EXPECT_EQ(endTemplate(db(), maker(), *first.handle).kind, db::WriteResult::Kind::Gone);
    const db::WriteResult wide = add("0", "0");
    ASSERT_TRUE(wide.isDone());
    // An update is checked against the others too, and keeps its category.
    const db::WriteResult narrow = add("0", "0", s("02"));
    EXPECT_EQ(narrow.kind, db::WriteResult::Kind::Refused);
    TemplateEdit e{s("新名"), s("02"), {yuan("100"), yuan("0")}, QDate(2026, 2, 1), s("注"), listedTemplate(wide.value).image};
    ASSERT_TRUE(saveTemplate(db(), maker(), e).isDone());
    EXPECT_EQ(db().scalar(s("SELECT 经费类别编号 || 路径名称 || 备注 || CzyDH FROM 经费报销路径设置 WHERE ID = ?"),
                          {wide.value})
                  .toString(),
              s("01新名注1001"));
    // The ended one, as the list read it before it ended.
    EXPECT_EQ(saveTemplate(db(), maker(), TemplateEdit{s("x"), s("01"), {}, QDate(), QString(), first.image}).kind,
              db::WriteResult::Kind::Gone);
}

TEST_F(RouteTemplates, BoundsAreNumbersWithTheLowerBelowTheUpper) {
    const struct {
        const char *lower;
        const char *upper;
        const char *problem;
    } cases[] = {
        {"abc", "0", "金额下限必须是不小于0的数字，最多两位小数!"},
        {"0", "1e3", "金额上限必须是不小于0的数字，最多两位小数!"},
        {"-1", "0", "金额下限必须是不小于0的数字，最多两位小数!"},
        {"0", "10.005", "金额上限必须是不小于0的数字，最多两位小数!"}, {"5000", "5000", "金额下限必须小于金额上限!"},
        {"6000", "5000", "金额下限必须小于金额上限!"}, {"6000", "0", ""}, {" 1,000.5 ", "0", ""},
    };
    for (const auto &c : cases) {
        const BandReading r = readBand(s(c.lower), s(c.upper));
        EXPECT_EQ(r.problem, s(c.problem)) << c.lower << " " << c.upper;
        EXPECT_EQ(r.band.has_value(), r.problem.isEmpty());
    }
    EXPECT_EQ(readBand(s("1,000.5"), s("0")).band->lower, yuan("1000.5"));
}

TEST_F(RouteTemplates, StepsAreSavedInListOrderAndGuardTheirTemplate) {
    const db::WriteResult t = add("0", "0");
    const QString code = codeOf(t);
    const db::ListHandle<RouteTemplateRecord> shown = listed(t.value);
    const db::Image<RouteTemplateRecord> shownRow = *listedTemplate(t.value).image;  // what 删除 compares
    const core::ActingUser keeper = maker();
    ASSERT_TRUE(saveRouteSteps(db(), keeper, shown, {step("D1", "P1"), step("D1", "P2"), step("D2", "P3")}, {}).isDone());
    EXPECT_EQ(storedSteps(code), (QStringList{s("1:D1/P1"), s("2:D1/P2"), s("3:D2/P3")}));

    // Moved down and one removed: the list order is stored as 1, 2.
    std::vector<RouteStepRow> rows = loadRouteSteps(db(), code);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].holderName, s("李四"));
    ASSERT_TRUE(saveRouteSteps(db(), keeper, shown, {rows[2], rows[0]}, {rows[1]}).isDone());
    EXPECT_EQ(storedSteps(code), (QStringList{s("1:D2/P3"), s("2:D1/P1")}));

    // Incomplete rows and posts of another department are refused whole.
    const struct {
        RouteStepRow row;
        const char *message;
    } refusals[] = {
        {step("D1", ""), "第3个审批环节没有选择部门或岗位，不能保存!"},
        {step("D1", "P3"), "第3个审批环节的岗位 P3 不属于部门 D1，请重新选择!"},
    };
    rows = loadRouteSteps(db(), code);
    for (const auto &c : refusals) {
        const db::WriteResult r = saveRouteSteps(db(), keeper, shown, {rows[0], rows[1], c.row}, {});
        EXPECT_EQ(r.reason, s(c.message));
        EXPECT_EQ(storedSteps(code).size(), 2);
    }

    // A step whose post went away is listed marked and still guards the template.
    db().exec(s("DELETE FROM 岗位信息new WHERE 岗位代号 = 'P3'"));
    rows = loadRouteSteps(db(), code);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].postGone);
    const db::WriteResult guarded = deleteTemplate(db(), keeper, shownRow);
    EXPECT_EQ(guarded.reason, s("审批路径代号= ") + code + s(" 有审批路径关联,不能删除!"));
    ASSERT_TRUE(saveRouteSteps(db(), keeper, shown, {}, {rows[0], rows[1]}).isDone());
    EXPECT_TRUE(deleteTemplate(db(), keeper, shownRow).isDone());
    EXPECT_EQ(deleteTemplate(db(), keeper, shownRow).kind, db::WriteResult::Kind::Gone);

    // The steps of an ended template are not written.
    const db::ListHandle<RouteTemplateRecord> ended = listed(add("0", "0").value);
    ASSERT_TRUE(endTemplate(db(), keeper, ended).isDone());
    EXPECT_EQ(saveRouteSteps(db(), keeper, ended, {step("D1", "P1")}, {}).kind, db::WriteResult::Kind::Gone);
}

// Two workstations on one template's steps: what one moved or deleted, the
// other's earlier reading neither moves back nor deletes, and a step of
// another template or the same step twice is refused; nothing is written.
TEST_F(RouteTemplates, AStaleStepListMovesAndDeletesNothing) {
    const db::WriteResult t = add("0", "0");
    const QString code = codeOf(t);
    const db::ListHandle<RouteTemplateRecord> shown = listed(t.value);
    const db::Image<RouteTemplateRecord> shownRow = *listedTemplate(t.value).image;  // what 删除 compares
    const core::ActingUser keeper = maker();
    ASSERT_TRUE(saveRouteSteps(db(), keeper, shown, {step("D1", "P1"), step("D1", "P2"), step("D2", "P3")}, {}).isDone());
    const std::vector<RouteStepRow> stale = loadRouteSteps(db(), code);  // this workstation's reading
    ASSERT_EQ(stale.size(), 3u);

    // The other workstation moves the last step to the top.
    const db::Db other = database()->openSecond(s("route-other"));
    const std::vector<RouteStepRow> fresh = loadRouteSteps(other, code);
    ASSERT_TRUE(saveRouteSteps(other, keeper, shown, {fresh[2], fresh[0], fresh[1]}, {}).isDone());
    const QStringList moved{s("1:D2/P3"), s("2:D1/P1"), s("3:D1/P2")};
    ASSERT_EQ(storedSteps(code), moved);

    struct Case {
        const char *what;
        std::vector<RouteStepRow> steps, removed;
        db::WriteResult::Kind kind;
    };
    category(s("02"), s("科研"));
    const db::WriteResult otherTemplate = add("0", "0", s("02"));
    ASSERT_TRUE(saveRouteSteps(db(), keeper, listed(otherTemplate.value), {step("D1", "P1")}, {}).isDone());
    const RouteStepRow foreign = loadRouteSteps(db(), codeOf(otherTemplate)).at(0);
    const std::vector<RouteStepRow> now = loadRouteSteps(db(), code);
    const Case cases[] = {
        {"the move taken back", {stale[0], stale[1], stale[2]}, {}, db::WriteResult::Kind::ChangedMeanwhile},
        {"the moved step deleted", {stale[0], stale[1]}, {stale[2]}, db::WriteResult::Kind::ChangedMeanwhile},
        {"a step of another template", {now[0], now[1], now[2], foreign}, {}, db::WriteResult::Kind::Refused},
        {"one step twice", {now[0], now[1], now[2]}, {now[0]}, db::WriteResult::Kind::Refused},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(saveRouteSteps(db(), keeper, shown, c.steps, c.removed).kind, c.kind) << c.what;
        EXPECT_EQ(storedSteps(code), moved) << c.what;
    }
    // Read again, the same delete goes through.
    ASSERT_TRUE(saveRouteSteps(db(), keeper, shown, {now[1], now[2]}, {now[0]}).isDone());
    EXPECT_EQ(storedSteps(code), (QStringList{s("1:D1/P1"), s("2:D1/P2")}));
}

// A step another workstation added after this one read the steps is one
// whose place this list never showed: the stale save is told, writes
// nothing and leaves the added step where it was put.
TEST_F(RouteTemplates, AStepAddedElsewhereIsNeitherMovedNorRenumbered) {
    const db::WriteResult t = add("0", "0");
    const QString code = codeOf(t);
    const db::ListHandle<RouteTemplateRecord> shown = listed(t.value);
    const db::Image<RouteTemplateRecord> shownRow = *listedTemplate(t.value).image;  // what 删除 compares
    const core::ActingUser keeper = maker();
    ASSERT_TRUE(saveRouteSteps(db(), keeper, shown, {step("D1", "P1"), step("D1", "P2")}, {}).isDone());
    const std::vector<RouteStepRow> stale = loadRouteSteps(db(), code);

    const db::Db other = database()->openSecond(s("route-added"));
    const std::vector<RouteStepRow> fresh = loadRouteSteps(other, code);
    ASSERT_TRUE(saveRouteSteps(other, keeper, shown, {step("D2", "P3"), fresh[0], fresh[1]}, {}).isDone());
    const QStringList added{s("1:D2/P3"), s("2:D1/P1"), s("3:D1/P2")};
    ASSERT_EQ(storedSteps(code), added);

    EXPECT_EQ(saveRouteSteps(db(), keeper, shown, {stale[1], stale[0]}, {}).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(storedSteps(code), added);
}

}  // namespace
