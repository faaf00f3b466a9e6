// The cashier's side of the demo forms: the reimbursers' bank cards on the
// cash forms, two approved forms paid through online banking to a company,
// and a payment sheet with its line behind every form the demo marks paid,
// so that the sheets browser and the bank list files have something to show.
#include "admin/Demo.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"

#include <QSqlRecord>

namespace admin::demo {

void fillPayments(const db::Db &db, QTextStream &out) {
    const auto u = [](const char *t) { return QString::fromUtf8(t); };
    db.exec(u("UPDATE 报销单表 SET 发卡银行 = '中国工商银行', 银行卡号 = '62220210' || 报销人 || '0001' "
              "WHERE 付款方式 = '现金'"));
    const struct { const char *summary, *payee, *account, *bank; } online[] = {
        {"会务费", "上海华会会展服务有限公司", "310066112233", "中国建设银行上海分行"},
        {"维修设备采购", "东方机电设备有限公司", "310011998877", "交通银行上海分行"},
    };
    for (const auto &o : online)
        db.exec(u("UPDATE 报销单表 SET 付款方式 = '银行-网上银行', 发卡银行 = NULL, 银行卡号 = NULL, 对方单位名称 = ?, "
                  "对方帐号 = ?, 对方银行 = ? WHERE 摘要 = ?"),
                {u(o.payee), u(o.account), u(o.bank), u(o.summary)});
    const auto paid = db.rows(u("SELECT 报销支付单编号, 财务支付确认日期, 报销单编号, 发卡银行, 银行卡号, 报销人姓名, 金额 "
                               "FROM 报销单表 WHERE 报销支付单编号 IS NOT NULL ORDER BY 报销支付单编号"));
    for (const QSqlRecord &p : paid) {
        const QString number = p.value(0).toString();
        db.exec(u("INSERT INTO 报销支付确认单 (报销支付单编号, 流水号, 支付日期, 确认人, 支付方式, 金额) "
                  "VALUES (?, ?, ?, '刘洋', '现金', ?)"),
                {number, number.section(QLatin1Char('-'), 2).toInt(), dates::fromDb(p.value(1)),
                 Money::fromVariant(p.value(6)).toDbText()});
        db.exec(u("INSERT INTO 报销支付确认清单 (报销支付单编号, 凭证编号, 银行, 卡号, 姓名, 金额) VALUES (?, ?, ?, ?, ?, ?)"),
                {number, p.value(2), p.value(3), p.value(4), p.value(5),
                 Money::fromVariant(p.value(6)).toDbText()});
    }
    out << "支付：" << paid.size() << " 张支付确认单，2 张网上银行待付报销单\n";
}

}  // namespace admin::demo
