// The countersign demonstration: the departments that may stand on a path,
// a parallel and a sequential type with their default paths, contracts in
// every circulation state (a parallel one half answered, a sequential one at
// its second step) and files attached to them.
#include "admin/Demo.h"
#include "contracts/ContractCirculation.h"

#include <QDate>

namespace admin::demo {

namespace {

namespace cc = contracts::circulation;

QString u(const char *s) { return QString::fromUtf8(s); }

void run(const db::Db &db, const char *sql, const QVariantList &values = {}) { db.exec(u(sql), values); }

const QString kCountersignFailed = QStringLiteral("演示会签无法完成");

// The contract as the submission window reads it.
db::Image<cc::CirculatedContract> asRead(const db::Db &db, const char *number) {
    const std::optional<cc::ContractHead> head = cc::contractHead(db, u(number));
    if (!head)
        throw db::DbError(-1, kCountersignFailed + u("：") + u(number));
    return *head->image;
}

// The pending record of the post, as the in-tray of the user lists it.
db::ListHandle<cc::CountersignRecord> pendingOf(const db::Db &db, const core::ActingUser &user, const char *number) {
    for (const cc::InTrayEntry &e : cc::inTray(db, user.employeeId()))
        if (e.number == u(number))
            return *e.record;
    throw db::DbError(-1, kCountersignFailed + u("：") + u(number));
}

void addContract(const db::Db &db, const char *number, const char *name, const char *type, int amount) {
    const QDate today = QDate::currentDate();
    run(db,
        "INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同终止日期, 合同金额, 签约人,"
        " 对方签约人, 对应部门, 合同状态, 主要条款) VALUES (?, ?, ?, ?, ?, ?, ?, '王芳', '陈经理', '002', '签约中', ?)",
        {u(number), u(name), u(type), u("城建工程有限公司"), today, today.addYears(1), amount,
         u("一、工程范围按招标文件执行。\n二、按进度付款。")});
}

// Every contract the register left in circulation gets the actual path its
// records were asked along: its type's default path.
void pathsOfRegisterContracts(const db::Db &db) {
    run(db, "INSERT INTO 合同实际流转路径设置 (合同编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
            " SELECT c.合同编号, p.部门编号, p.岗位编号, p.决策权, p.环节序号, 0"
            " FROM 合同信息 c JOIN 合同类型流转路径设置 p ON p.合同类型编号 = c.合同类型"
            " WHERE c.提交日期 IS NOT NULL"
            " AND EXISTS (SELECT 1 FROM 合同流转信息表 r WHERE r.合同编号 = c.合同编号)"
            " AND NOT EXISTS (SELECT 1 FROM 合同实际流转路径设置 a WHERE a.合同编号 = c.合同编号)");
}

}  // namespace

void fillContractCirculation(const db::Db &db, QTextStream &out) {
    // Departments that may stand on a countersign path.
    run(db, "UPDATE 职能部门new SET 发票领用 = 1 WHERE 职能部门编号 IN ('001', '002', '005')");
    pathsOfRegisterContracts(db);

    run(db, "INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转) VALUES"
            " ('HT05', '维修工程', '付款合同', '', 'GC', 1), ('HT06', '软件开发', '付款合同', '', 'RJ', 0)");
    // Repairs are countersigned by all three at once, software along the
    // finance office, the institute and the president in turn.
    struct PathStep { const char *type, *dept, *post; int right, order; };
    const PathStep defaults[] = {
        {"HT05", "002", "002001", 1, 1}, {"HT05", "005", "005001", 0, 2}, {"HT05", "001", "001001", 1, 3},
        {"HT06", "002", "002001", 0, 1}, {"HT06", "005", "005001", 0, 2}, {"HT06", "001", "001001", 1, 3},
    };
    for (const PathStep &p : defaults)
        run(db, "INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                " VALUES (?, ?, ?, ?, ?, ?)",
            {u(p.type), u(p.dept), u(p.post), p.right, p.order, u(p.type) == u("HT05") ? 1 : 0});
    const std::vector<cc::Step> parallel = {{u("002"), u("002001"), true}, {u("005"), u("005001"), false},
                                            {u("001"), u("001001"), true}};
    const std::vector<cc::Step> sequential = {{u("002"), u("002001"), false}, {u("005"), u("005001"), false},
                                              {u("001"), u("001001"), true}};

    const core::ActingUser head = financeHead(db);
    const core::ActingUser dean = loggedIn(db, u("1006"), u("005"), u("005001"));
    const auto submit = [&](const char *number, const std::vector<cc::Step> &steps, cc::Mode mode) {
        requireDone(cc::submit(db, head, asRead(db, number), steps, mode, cc::SubmittedFrom::SubmissionWindow),
                    kCountersignFailed);
    };
    const auto answer = [&](const core::ActingUser &who, const char *number, cc::Answer a, const char *opinion) {
        requireDone(cc::answer(db, who, pendingOf(db, who, number), a, u(opinion)), kCountersignFailed);
    };
    addContract(db, "GC-DEMO-001", "图书馆屋面维修合同", "HT05", 85000);     // not submitted
    addContract(db, "GC-DEMO-002", "实验楼电路改造合同", "HT05", 126000);    // parallel, half answered
    submit("GC-DEMO-002", parallel, cc::Mode::Parallel);
    answer(dean, "GC-DEMO-002", cc::Answer::Agree, "同意施工方案");
    addContract(db, "RJ-DEMO-001", "科研管理系统开发合同", "HT06", 240000);  // sequential, at step 2
    submit("RJ-DEMO-001", sequential, cc::Mode::Sequential);
    answer(head, "RJ-DEMO-001", cc::Answer::Agree, "预算已落实");
    addContract(db, "RJ-DEMO-002", "网站改版合同", "HT06", 58000);          // passed
    submit("RJ-DEMO-002", {sequential.front()}, cc::Mode::Sequential);
    answer(head, "RJ-DEMO-002", cc::Answer::Agree, "同意");
    addContract(db, "GC-DEMO-003", "操场围栏更换合同", "HT05", 43000);      // not passed
    submit("GC-DEMO-003", {parallel.front()}, cc::Mode::Parallel);
    answer(head, "GC-DEMO-003", cc::Answer::Disagree, "报价过高");

    run(db, "INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件, CzyDH) VALUES (?, ?, 'txt', ?, '1002')",
        {u("GC-DEMO-002"), u("施工方案"), QByteArray("一、拆除旧线路；二、敷设新线路；三、验收。")});
    run(db, "INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件, CzyDH) VALUES (?, ?, 'txt', ?, '1002')",
        {u("RJ-DEMO-001"), u("需求说明"), QByteArray("科研项目申报、立项、经费与结题的管理。")});

    out << "合同会签：2 种会签类型（平行、顺序），5 份合同（未提交、平行会签过半、顺序会签第 2 步、通过、未通过），"
           "2 个合同附件\n";
}

}  // namespace admin::demo
