// A small institution: departments in a tree (one moved, one ended), their
// categories, posts, employees with current and past posts (one has left),
// and privilege groups granting the main menu's items.
#include "admin/Demo.h"

#include "platform/security/Password.h"

#include <QDate>

namespace admin::demo {

namespace {

void insert(const db::Db &db, const char *sql, const QVariantList &values) { db.exec(QString::fromUtf8(sql), values); }

const QDate kFounded(2015, 1, 1);

}  // namespace

void fillOrganisation(const db::Db &db, QTextStream &out) {
    struct Cat { int id; const char *code; const char *name; };
    for (const Cat &c : {Cat{1, "01", "行政部门"}, Cat{2, "02", "教学部门"}, Cat{3, "03", "后勤部门"}})
        insert(db, "INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (?, ?, ?)",
               {c.id, QString::fromUtf8(c.code), QString::fromUtf8(c.name)});

    struct Dept { const char *code; const char *name; const char *cat; int order; int invoice; const char *account; bool ended; };
    const Dept depts[] = {
        {"001", "校长办公室", "01", 1, 1, "6222000100010001", false},
        {"002", "财务处", "01", 2, 1, "6222000100010002", false},
        {"003", "教务处", "01", 3, 1, "6222000100010003", false},
        {"004", "科研处", "01", 4, 1, "6222000100010004", false},
        {"005", "信息工程学院", "02", 5, 1, "6222000100010005", false},
        {"00501", "计算机系", "02", 6, 0, "6222000100010006", false},
        {"00502", "电子系", "02", 7, 0, "6222000100010007", false},
        {"006", "机械工程学院", "02", 8, 1, "6222000100010008", false},
        {"007", "后勤服务中心", "03", 9, 1, "6222000100010009", false},
        {"00701", "物业管理办公室", "03", 10, 0, "6222000100010010", false},
        {"008", "招生办公室", "01", 11, 0, "6222000100010011", true},
    };
    for (const Dept &d : depts)
        insert(db,
               "INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 终止日期, 显示协调位置, "
               "职能部门ID, 发票领用, 帐号) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {QString::fromUtf8(d.code), QString::fromUtf8(d.name), QString::fromUtf8(d.cat),
                d.ended ? QVariant(QDate(2022, 7, 1)) : QVariant(), d.order, d.order, d.invoice,
                QString::fromUtf8(d.account)});

    struct Link { const char *dept; const char *parent; QDate from; QDate to; };
    const Link links[] = {
        {"00501", "005", kFounded, {}},
        {"00502", "006", kFounded, QDate(2020, 8, 31)},  // moved to the engineering school
        {"00502", "005", QDate(2020, 9, 1), {}},
        {"00701", "007", kFounded, {}},
    };
    for (const Link &l : links)
        insert(db, "INSERT INTO 上级部门new (职能部门编号, 上级部门编号, 起始日期, 终止日期) VALUES (?, ?, ?, ?)",
               {QString::fromUtf8(l.dept), QString::fromUtf8(l.parent), l.from,
                db::orNull(l.to)});

    struct PostCat { const char *code; const char *name; };
    for (const PostCat &c : {PostCat{"01", "领导"}, PostCat{"02", "管理"}, PostCat{"03", "会计"},
                             PostCat{"04", "出纳"}, PostCat{"05", "教师"}})
        insert(db, "INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES (?, ?)",
               {QString::fromUtf8(c.code), QString::fromUtf8(c.name)});

    struct Emp { const char *no; const char *name; QDate left; };
    const Emp emps[] = {
        {"1001", "张伟", {}}, {"1002", "王芳", {}}, {"1003", "李娜", {}}, {"1004", "刘洋", {}},
        {"1005", "陈静", {}}, {"1006", "杨磊", {}}, {"1007", "赵敏", {}}, {"1008", "黄强", {}},
        {"1009", "周杰", {}}, {"1010", "吴婷", QDate(2024, 3, 31)}, {"1011", "郑涛", {}},
        {"1012", "孙浩", {}},
    };
    const QString hash = security::hashPassword(kDemoPassword);
    for (const Emp &e : emps)
        insert(db, "INSERT INTO 员工档案 (工号, 姓名, 帐号密码, 离职日期) VALUES (?, ?, ?, ?)",
               {QString::fromUtf8(e.no), QString::fromUtf8(e.name), hash,
                db::orNull(e.left)});

    struct Post { const char *code; const char *name; const char *dept; const char *cat; const char *holder; };
    const Post posts[] = {
        {"001001", "校长", "001", "01", "1001"},
        {"002001", "财务处长", "002", "01", "1002"},
        {"002002", "会计", "002", "03", "1003"},
        {"002003", "出纳", "002", "04", "1004"},
        {"003001", "教务处长", "003", "01", "1005"},
        {"004001", "科研处长", "004", "01", "1002"},
        {"005001", "院长", "005", "01", "1006"},
        {"00501001", "计算机系主任", "00501", "01", "1007"},
        {"00501002", "教师", "00501", "05", "1008"},
        {"00502001", "电子系主任", "00502", "01", "1009"},
        {"007001", "后勤主任", "007", "01", "1011"},
        {"00701001", "物业主管", "00701", "02", "1012"},
    };
    for (const Post &p : posts)
        insert(db,
               "INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号, 起始日期, 主要职责) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               {QString::fromUtf8(p.code), QString::fromUtf8(p.name), QString::fromUtf8(p.dept),
                QString::fromUtf8(p.cat), db::orNull(QString::fromUtf8(p.holder)), kFounded,
                QString::fromUtf8(p.name) + QStringLiteral("的职责")});

    struct Assign { const char *emp; const char *post; int main; QDate from; QDate to; };
    const Assign assigns[] = {
        {"1001", "001001", 1, kFounded, {}},
        {"1002", "002001", 1, kFounded, {}},
        {"1002", "004001", 0, QDate(2019, 9, 1), {}},  // holds a second post
        {"1003", "002002", 1, kFounded, {}},
        {"1004", "002003", 1, kFounded, {}},
        {"1005", "003001", 1, kFounded, {}},
        {"1006", "005001", 1, kFounded, {}},
        {"1007", "00501001", 1, kFounded, {}},
        {"1008", "00501002", 1, kFounded, {}},
        {"1008", "007001", 0, kFounded, QDate(2021, 12, 31)},  // a past post
        {"1011", "007001", 1, QDate(2022, 1, 1), {}},          // his successor
        {"1009", "00502001", 1, QDate(2020, 9, 1), {}},
        {"1010", "00701001", 1, kFounded, QDate(2024, 3, 31)},
        {"1012", "00701001", 1, QDate(2024, 4, 1), {}},       // her successor
    };
    for (const Assign &a : assigns)
        insert(db, "INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期, 离岗日期) VALUES (?, ?, ?, ?, ?)",
               {QString::fromUtf8(a.emp), QString::fromUtf8(a.post), a.main, a.from,
                db::orNull(a.to)});

    // Privilege groups: the menu items are named as the main window's menu
    // controls; a group names the top-level menus as well as their items.
    struct Grant { const char *group; const char *item; int on; };
    const Grant grants[] = {
        {"G01", "经费Tessaly", 1}, {"G01", "年度预算计划编制", 1}, {"G01", "专项计划信息", 1},
        {"G01", "专项经费到款记录", 1}, {"G01", "课题信息", 1}, {"G01", "课题经费到款记录", 1},
        {"G01", "课题经费划拨记录", 1}, {"G01", "代管经费信息", 1}, {"G01", "代管经费到款记录", 1},
        {"G01", "额度计划信息", 1}, {"G01", "基础设置", 1}, {"G01", "经费类别设置", 1},
        {"G01", "经费科目设置", 1}, {"G01", "frm会计科目转换", 1}, {"G01", "报销审批路径设置", 1},
        {"G01", "课题级别设置", 1},
        {"G01", "课题类别设置", 1}, {"G01", "统计报表YS", 1}, {"G01", "经费运行情况", 1},
        {"G01", "专项经费使用情况", 1}, {"G01", "课题经费使用情况", 1}, {"G01", "代管经费使用情况", 1},
        {"G01", "定额经费使用情况", 1},
        {"G02", "报销管理", 1}, {"G02", "报销支付确认", 1}, {"G02", "frm报销清单", 1},
        {"G02", "Frm报销审批查询", 1},
        {"G03", "合同管理", 1}, {"G03", "合同事务处理", 1}, {"G03", "合同建档", 1}, {"G03", "合同收款", 1}, {"G03", "合同收付款统计", 1},
        {"G03", "frm合同管理", 1},
        {"G03", "frm合同流转信息", 1}, {"G03", "frm合同类型设置", 1},
        {"G03", "frm合同提交流转", 1}, {"G03", "frm合同附件处理", 1}, {"G03", "frm合同流转路径修改", 1},
        {"G04", "统计报表YS", 1}, {"G04", "经费运行情况", 1}, {"G04", "课题经费使用情况", 1},
        {"G04", "合同管理", 1}, {"G04", "合同事务处理", 1}, {"G04", "基础设置", 0},
        {"G04", "报销管理", 1}, {"G04", "Frm报销审批查询", 1},
        // Research administration: the projects and their category and level lists.
        {"G05", "经费Tessaly", 1}, {"G05", "课题信息", 1}, {"G05", "基础设置", 1}, {"G05", "课题类别设置", 1},
        {"G05", "课题级别设置", 1},
        // Approvers: the approval window and their common phrases.
        {"G06", "报销管理", 1}, {"G06", "Frm报销审批处理", 1}, {"G06", "frm常用审批用语设置", 1},
        // Everyone who files reimbursement forms.
        {"G07", "报销管理", 1}, {"G07", "frm报销单处理", 1},
        // The budget income and expense execution table: the finance posts
        // (any office) and the property office's head (his own).
        {"G01", "frm预算收支执行表", 1},
        // The budget execution status of department plans: the finance
        // posts and the heads of the offices.
        {"G01", "Frm预算执行情况", 1}, {"G01", "Frm预算实际执行情况", 1},
        {"G04", "Frm预算执行情况", 1}, {"G04", "Frm预算实际执行情况", 1},
        // The budget execution report: finance (any department) and the
        // department heads (their own).
        {"G01", "frm预算执行报表", 1}, {"G04", "frm预算执行报表", 1},
        {"G09", "统计报表YS", 1}, {"G09", "frm预算收支执行表", 1},
        {"G09", "报销管理", 1}, {"G09", "frm报销单处理", 1},
        // Department plans: the finance posts (any department, by their
        // special right) and the heads of the offices (their own).
        {"G01", "frm部门预算计划", 1}, {"G04", "frm部门预算计划", 1},
        // The employee archive: the finance office keeps it.
        {"G01", "frm员工档案", 1},
        // The handlers of filed contracts follow and pay them in the affairs
        // dashboard.
        {"G10", "合同管理", 1}, {"G10", "合同事务处理", 1},
    };
    for (const Grant &g : grants)
        insert(db, "INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, ?)",
               {QString::fromUtf8(g.group), QString::fromUtf8(g.item), g.on});

    struct PostGrant { const char *group; const char *post; int on; };
    const PostGrant postGrants[] = {
        {"G01", "002001", 1}, {"G02", "002001", 1}, {"G03", "002001", 1},
        {"G01", "002002", 1},
        {"G02", "002003", 1},
        {"G04", "001001", 1}, {"G03", "001001", 1},
        {"G04", "004001", 1}, {"G05", "004001", 1},
        {"G04", "005001", 1}, {"G03", "005001", 1},
        {"G04", "00501001", 1},
        // Every post that a route or a first review names decides its steps
        // in the approval window.
        {"G06", "001001", 1}, {"G06", "002001", 1}, {"G06", "002002", 1}, {"G06", "003001", 1},
        {"G06", "004001", 1}, {"G06", "005001", 1}, {"G06", "00501001", 1}, {"G06", "00502001", 1},
        {"G06", "007001", 1},
        {"G07", "001001", 1}, {"G07", "002001", 1}, {"G07", "002002", 1}, {"G07", "003001", 1},
        {"G07", "004001", 1}, {"G07", "005001", 1}, {"G07", "00501001", 1}, {"G07", "00501002", 1},
        {"G07", "00502001", 1}, {"G07", "007001", 1},
        {"G09", "00701001", 1},
        {"G10", "002002", 1}, {"G10", "003001", 1},
        {"G01", "003001", 0},  // not granted: does not count
    };
    for (const PostGrant &g : postGrants)
        insert(db, "INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, ?)",
               {QString::fromUtf8(g.group), QString::fromUtf8(g.post), g.on});

    insert(db, "INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)",
           {QStringLiteral("预算执行情况"), QStringLiteral("002"), QVariant()});
    // The finance office sees the reimbursement forms of every department.
    insert(db, "INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)",
           {QStringLiteral("报销单"), QStringLiteral("002"), QVariant()});
    insert(db, "INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)",
           {QStringLiteral("合同管理"), QStringLiteral("002"), QStringLiteral("002001")});
    // The finance office keeps every department's budget plans.
    insert(db, "INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)",
           {QStringLiteral("预算计划"), QStringLiteral("002"), QVariant()});
    // The finance office sees every research project's usage figures.
    insert(db, "INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)",
           {QStringLiteral("课题管理"), QStringLiteral("002"), QVariant()});

    out << "组织机构：" << std::size(depts) << " 个部门，" << std::size(posts) << " 个岗位，" << std::size(emps)
        << " 名员工（密码 " << kDemoPassword << "），7 个权限组\n";
}

}  // namespace admin::demo
