// A small institution for the contract receipt windows: departments with
// posts and holders, bill types, books issued to the departments and shared,
// free, issued and voided bills, receipt methods, finance subjects and a
// department plan that marks some subjects as formula or extraction rows.
// Every held post is granted the register list and the single-screen
// receipt; the session is E1's at P1.
#pragma once
#include "contracts/ContractsWindows.h"
#include "core/LogonContext.h"
#include "contracts/ContractActing.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"
#include "platform/util/Dates.h"

#include <QCoreApplication>

namespace receipts {

using drive::s;

class ReceiptTest : public test::DbTest {
public:
    void SetUp() override {
        contracts::registerContractsWindows();
        clearTables({s("职能部门类别"), s("岗位类别"), s("职能部门new"), s("上级部门new"), s("岗位信息new"),
                     s("员工档案"), s("专项审核权限表"), s("财务科目"), s("预算计划"), s("预算详细"), s("票据类型"),
                     s("票据入库单"), s("票据领用记录"), s("票据领用清单"), s("票据共用设置"), s("票据"),
                     s("票据开票数据"), s("收款方式列表"), s("合同收款计划表"), s("合同收款记录"), s("合同信息"),
                     s("合同类型"), s("收款计划表"), s("实际收款表"), s("岗位员工new"), s("岗位权限设置"),
                     s("GroupPrivilege")});
        test::OrgBuilder org(db());
        org.department(s("D1"), s("财务处"));
        org.department(s("D2"), s("后勤处"));
        org.department(s("D3"), s("保卫处"));
        org.employee(s("E1"), s("张三"), s("x"));
        org.employee(s("E2"), s("李四"), s("x"));
        org.employee(s("E3"), s("王五"), s("x"));
        org.post(s("P1"), s("处长"), s("D1"), s("E1"));
        org.post(s("P2"), s("会计"), s("D1"), s("E2"));
        org.post(s("P3"), s("空岗"), s("D1"));
        org.post(s("P9"), s("科员"), s("D2"), s("E3"));
        for (const auto &[employee, post] : {std::pair{"E1", "P1"}, {"E2", "P2"}, {"E3", "P9"}})
            org.assign(s(employee), s(post), true);
        for (const QString &control : {contracts::kRegisterControl, contracts::kScreenReceiptControl})
            org.privilege(s("GR"), control, true);
        for (const char *post : {"P1", "P2", "P9"})
            org.grant(s("GR"), s(post));
        logOn("E1", "张三", "D1", "P1");

        // Types: 定额 0 with and without the four line flags, a fixed-value
        // type and a receipt type.
        type("T1", "增值税发票", "发票", 0, 1);
        type("T2", "普通发票", "发票", 0, 0);
        type("T3", "定额发票", "发票", 100, 1);
        type("T4", "收款收据", "收据", 0, 1);
        issueRecord("R1", "D1", {"B02", "B01", "B05", "B06", "B07"});
        issueRecord("R2", "D1", {"B07"});  // B07 a second time, still one book
        issueRecord("R3", "D1", {"B03"});
        issueRecord("R4", "D1", {"B04"});
        issueRecord("R5", "D2", {"B21", "B22", "B02"});
        issueRecord("R6", "D3", {"B31"});
        db().exec(s("UPDATE 票据领用清单 SET 核销日期 = ? WHERE 入库单编号 = 'B03'"), {QDate(2025, 1, 1)});
        db().exec(s("UPDATE 票据领用清单 SET 归还日期 = ? WHERE 入库单编号 = 'B04'"), {QDate(2025, 1, 1)});
        for (const auto &[book, kind] : {std::pair{"B01", "T2"}, {"B02", "T1"}, {"B03", "T1"}, {"B04", "T1"},
                                         {"B05", "T3"}, {"B06", "T4"}, {"B07", "T1"}, {"B21", "T1"}, {"B22", "T2"},
                                         {"B31", "T1"}})
            db().exec(s("INSERT INTO 票据入库单 (入库单编号, 票据类型编号) VALUES (?, ?)"), {s(book), s(kind)});
        // D1 may use D3's books (code stored with blanks), then D2's.
        db().exec(s("INSERT INTO 票据共用设置 (共用部门编号, 领用部门编号) VALUES ('D1', ' D3 ')"));
        db().exec(s("INSERT INTO 票据共用设置 (共用部门编号, 领用部门编号) VALUES ('D1', 'D2')"));
        // B02: 0003 and 0001 free, 0002 issued, 0004 voided.
        for (const char *n : {"0003", "0001", "0002", "0004"})
            bill("B02", n);
        db().exec(s("UPDATE 票据 SET 开票日期 = ? WHERE 票据编号 = '0002'"), {QDate(2025, 2, 1)});
        db().exec(s("UPDATE 票据 SET 作废日期 = ? WHERE 票据编号 = '0004'"), {QDate(2025, 2, 1)});
        bill("B06", "S001");
        bill("B21", "2001");
        db().exec(s("INSERT INTO 收款方式列表 (收款方式) VALUES ('现金'), ('转账')"));

        for (const auto &[code, name, kind, category] :
             {std::tuple{"41", "收入", "", ""}, {"4101", "技术 服务收入", "非预算", "代收代付"},
              {"4102", "培训收入", "非预算", "代收代付"}, {"4103", "租金收入", "非预算", "代收代付"},
              {"4104", "咨询收入", "非预算", "代收代付"}}) {
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 费用类别) VALUES (?, ?, ?, ?)"),
                      {s(code), s(name), db::orNull(s(code).size() > 2 ? s("41") : QString()), s(category)});
            if (*kind)
                db().exec(s("UPDATE 财务科目 SET %1 = 1 WHERE 科目代号 = ?").arg(s(kind)), {s(code)});
        }
        // D1's approved plan of the year: 4102 is a formula row, 4103 an
        // extraction row, 4104 both.
        const int year = QDate::currentDate().year();
        db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 部门代号, 审核通过, 审核完成日期) VALUES ('BM-D1', ?, 'D1', 1, ?)"),
                  {year, QDate(year, 1, 2)});
        for (const auto &[code, formula, data] :
             {std::tuple{"4101", "", ""}, {"4102", "R1E+1", ""}, {"4103", "", "X1"}, {"4104", "R1E", "X2"}})
            db().exec(s("INSERT INTO 预算详细 (计划编号, 科目代码, 公式, 数据代号) VALUES ('BM-D1', ?, ?, ?)"),
                      {s(code), db::orNull(s(formula)), db::orNull(s(data))});
    }

    void TearDown() override {
        drive::unloadAll();
        core::endSession();
    }

    // Logs the employee in at his post: the session the windows act in.
    static void logOn(const char *id, const char *, const char *dept, const char *post) {
        test::startSessionAs(db(), s(id), s("x"), s(dept), s(post));
    }
    static void type(const char *code, const char *name, const char *kind, int fixed, int flags) {
        db().exec(s("INSERT INTO 票据类型 (票据类型代号, 票据类型, 类别, 定额, 摘要, 项目, 单价, 数量)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {s(code), s(name), s(kind), fixed, flags, flags, flags, flags});
    }
    static void issueRecord(const char *record, const char *dept, std::initializer_list<const char *> books) {
        db().exec(s("INSERT INTO 票据领用记录 (票据领用记录编号, 领用部门代号) VALUES (?, ?)"), {s(record), s(dept)});
        for (const char *b : books)
            db().exec(s("INSERT INTO 票据领用清单 (领用记录编号, 入库单编号) VALUES (?, ?)"), {s(record), s(b)});
    }
    static qint64 bill(const char *book, const char *number) {
        return db().insertReturningId(s("INSERT INTO 票据 (入库单编号, 票据编号, 预开) VALUES (?, ?, 1)"),
                                      {s(book), s(number)});
    }
    static qint64 billId(const char *book, const char *number) {
        return db().scalar(s("SELECT ID FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ?"), {s(book), s(number)})
            .toLongLong();
    }
    // A row of the older receipt plan of a contract (stored, when it is not
    // yet, as a bare contract of that number in force).
    static qint64 planRow(const char *contract, const QDate &date, const char *amount, const QVariant &balance) {
        if (drive::count("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 = ?", {s(contract)}) == 0)
            db().exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同状态, 合同生效日期, 对应部门, 对方单位)"
                        " VALUES (?, ?, '履行中', ?, 'D1', '甲公司')"),
                      {s(contract), s(contract), QDate(2025, 1, 1)});
        return db().insertReturningId(
            s("INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额, 余额) VALUES (?, ?, ?, ?)"),
            {s(contract), date, s(amount), balance});
    }
    static QString balanceOf(qint64 planRowId) {
        return Money::fromVariant(db().scalar(s("SELECT 余额 FROM 合同收款计划表 WHERE ID = ?"), {planRowId})).toPlain();
    }
};

}  // namespace receipts
