/*
 * Adds contract types, contracts, instalment plans and their receipt and payment records to an
 * institution, with INSERTs computed from a counter i. Whether a contract receives or pays follows
 * from the parity of its number, and both the types and the instalments rely on it.
 * fillOnInstitution is the entry that uses filled(), a look for type LX01, to avoid adding them
 * twice. spreadRegisterStates is a separate step that needs the contracts in place.
 */
#include "fill/ContractPlanFill.h"

#include "BenchCommand.h"
#include "fill/InstitutionFill.h"

namespace bench::contractplans {

QString olderContract(int n) { return u("LC-%1").arg(n, 8, 10, QLatin1Char('0')); }
QString contractType(int n) { return u("LX%1").arg(n, 2, 10, QLatin1Char('0')); }

bool filled(const db::Db &db) {
    return db.scalar(u("SELECT COUNT(*) FROM 合同类型 WHERE 合同类型编号 = ?"), {contractType(1)}).toInt() > 0;
}

void fillOlderContracts(const db::Db &db, qint64 planRows, qint64 records) {
    const Fill f(db, institution::kFirstYear);
    f.run(kTypes, u("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转)"),
          f.code("LX", u("i"), 2) + u(", '类型' || i, CASE WHEN i % 2 = 1 THEN '收款合同' ELSE '付款合同' END, '', ") +
              f.code("L", u("i"), 2) + u(", i % 2"));
    // Contracts 6 and 7 share department D004, as i / 2 drops the remainder; 6 gets the receipting
    // type LX07 and 7 the paying LX08. The literal 20 has to follow kTypes.
    f.run(kOlderContracts,
          u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同终止日期, 合同签订日期,"
            " 合同生效日期, 主要条款, 合同金额, 签约人, 对方签约人, 对应部门, 合同状态)"),
          f.code("LC-", u("i"), 8) + u(", '登记合同' || i, ") + f.code("LX", u("i % 20 + 1"), 2) + u(", '单位' || i % 700, ") +
              f.date(11) + u(", ") + f.daysAfter(f.date(11), 365) + u(", ") + f.date(11) + u(", ") + f.date(11) +
              u(", '主要条款', 10000 + i, '甲', '乙', ") + f.code("D", u("(i / 2) % 50 + 1"), 3) +
              u(", CASE WHEN i % 7 = 0 THEN '终止' ELSE '生效' END"));
    // Instalment j of a plan belongs to the (j - 1) % 10,000 + 1-th contract
    // of its side: the even contracts receive, the odd ones pay.
    const qint64 half = planRows / 2;
    const auto instalments = [&](const char *table, const char *word, const QString &contract) {
        f.run(half,
              u("INSERT INTO %1 (合同编号, %2日期, %2金额, 余额, %2条件)").arg(u(table), u(word)),
              f.code("LC-", contract, 8) + u(", ") + f.date(7) + u(", 100 + i % 900, 100 + i % 900, '条件' || i % 10"));
    };
    // Row 10,001 returns to contract 2 here and to contract 1 in the next call; 10000 is half of
    // kOlderContracts and has to follow it.
    instalments("合同收款计划表", "收款", u("2 * ((i - 1) % 10000 + 1)"));
    instalments("合同付款计划表", "付款", u("2 * ((i - 1) % 10000) + 1"));
    const qint64 perSide = records / 2;
    // ORDER BY makes LIMIT take the earliest instalments. The 50 is below the smallest instalment
    // of 100, so a record covers its instalment only in part.
    db.exec(u("INSERT INTO 合同收款记录 (合同收款计划ID, 收款日期, 收款金额, 科目代号)"
              " SELECT ID, 收款日期, 50, '' FROM 合同收款计划表 WHERE 合同编号 LIKE 'LC-%' ORDER BY ID LIMIT ?"),
            {perSide});
    db.exec(u("INSERT INTO 合同付款记录 (凭证编号, 合同付款计划ID, 付款金额, 科目代号)"
              " SELECT 'PZ' || ID, ID, 50, '' FROM 合同付款计划表 WHERE 合同编号 LIKE 'LC-%' ORDER BY ID LIMIT ?"),
            {perSide});
}

void spreadRegisterStates(const db::Db &db) {
    // IDs 500 to 599 give 5 and get no submission date, as a CASE with no match and no ELSE yields
    // NULL; ID 812 gives 8.
    db.exec(u("UPDATE 合同信息 SET 合同状态 = CASE (ID / 100) % 10 WHEN 5 THEN '签约中' WHEN 6 THEN '审批通过'"
              " WHEN 7 THEN '签约完成' WHEN 8 THEN '已中止' WHEN 9 THEN '履行完成' ELSE '履行中' END,"
              " 合同中止日期 = CASE WHEN (ID / 100) % 10 = 8 THEN 合同终止日期 END,"
              " 提交日期 = CASE WHEN (ID / 100) % 10 <> 5 THEN 合同签订日期 END,"
              " 流转结束日期 = CASE WHEN (ID / 100) % 10 <> 5 THEN 合同签订日期 END,"
              " 流转通过 = CASE WHEN (ID / 100) % 10 <> 5 THEN 1 END WHERE 合同编号 LIKE 'LC-%'"));
}

void fillOnInstitution(const db::Db &db, const QString &lines, const std::function<void(const db::Db &)> &more) {
    const bool added = institution::addToInstitution(db, lines, "older contracts", filled, [&more](const db::Db &d) {
        fillOlderContracts(d);
        if (more)
            more(d);
    });
    // The first figure counts the LC- contracts alone, the other two count whole tables.
    if (added)
        std::printf("older contracts: %lld, instalments: %lld, records: %lld\n",
                    db.scalar(u("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 LIKE 'LC-%'")).toLongLong(),
                    db.scalar(u("SELECT (SELECT COUNT(*) FROM 合同收款计划表) + (SELECT COUNT(*) FROM 合同付款计划表)")).toLongLong(),
                    db.scalar(u("SELECT (SELECT COUNT(*) FROM 合同收款记录) + (SELECT COUNT(*) FROM 合同付款记录)")).toLongLong());
}

}  // namespace bench::contractplans
