// Register contracts of the older model with their receipt and payment
// plans: instalments past, due this month and to come, some received or
// paid in part or whole; performance plans with some milestones checked.
#include "admin/Demo.h"
#include "platform/util/Money.h"

#include <QDate>

namespace admin::demo {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// `monthsFromNow` counts from the first day of the current month, and the due date falls on the
// 15th. `settled` must be an empty text and never null, because its first character is read to
// decide whether anything was settled.
struct Instalment {
    int monthsFromNow;
    const char *amount;
    const char *settled;  // received or paid against it; "" for nothing
    const char *condition;
};

// `number` holds %1 for the current year, and a `type` beginning with SK sends the contract to the
// receipt tables. `checked` counts from the front of `milestones`, so the completed ones must be
// listed first.
struct RegisterContract {
    const char *number, *name, *type, *dept, *counterparty, *amount;
    std::vector<Instalment> plan;
    std::vector<std::pair<const char *, int>> milestones;  // stage, months from now
    int checked;  // how many milestones have a completion check
};

// An existing type with the same code is left as it is, even if its name, category or prefix
// differs from the arguments.
void ensureType(const db::Db &db, const char *code, const char *name, const char *category, const char *prefix) {
    if (db.scalar(u("SELECT COUNT(*) FROM 合同类型 WHERE 合同类型编号 = ?"), {u(code)}).toInt() > 0)
        return;
    db.exec(u("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 字, 单级流转) VALUES (?, ?, ?, ?, 0)"),
            {u(code), u(name), u(category), u(prefix)});
}

}  // namespace

void fillContractPlans(const db::Db &db, QTextStream &out) {
    ensureType(db, "FK01", "设备采购合同", "付款合同", "FK");
    ensureType(db, "SK01", "服务收入合同", "收款合同", "SK");
    const QDate today = QDate::currentDate();
    // Offsets start from the first of the month because `addMonths` shortens a day that the target
    // month lacks: six months before 31 August would land at the end of February, while the first
    // stays the first.
    const QDate thisMonth(today.year(), today.month(), 1);
    const int y = today.year();
    // The instalments of each plan add up to its contract amount, as 36000 + 60000 + 18000 + 6000
    // = 120000 for the first. Nothing checks this, so change both together.
    const RegisterContract contracts[] = {
        {"FK-%1-001", "实验室设备采购", "FK01", "002", "华东仪器有限公司", "120000",
         {{-6, "36000", "36000", "合同签订后预付30%"}, {-1, "60000", "20000", "到货验收后"}, {0, "18000", "", "安装调试后"},
          {5, "6000", "", "质保期满"}},
         {{"签约", -6}, {"到货", -2}, {"验收", 0}, {"质保期满", 5}}, 2},
        {"FK-%1-002", "办公家具采购", "FK01", "003", "城南家具厂", "30000",
         {{-3, "15000", "15000", "首付"}, {2, "15000", "", "交货后"}},
         {{"交货", 2}}, 0},
        {"SK-%1-001", "礼堂场地租赁", "SK01", "002", "市文化传媒公司", "48000",
         {{-4, "12000", "12000", "第一季度租金"}, {-1, "12000", "5000", "第二季度租金"}, {0, "12000", "", "第三季度租金"},
          {3, "12000", "", "第四季度租金"}},
         {{"场地交付", -4}, {"中期检查", 0}}, 1},
        {"SK-%1-002", "职业技能培训服务", "SK01", "002", "新城人力资源公司", "20000",
         {{-2, "10000", "10000", "开班后"}, {1, "10000", "", "结业后"}},
         {{"开班", -2}, {"结业", 1}}, 1},
    };
    int instalments = 0;
    db::Transaction tx(db);
    for (const RegisterContract &c : contracts) {
        const QString number = u(c.number).arg(y);
        // The direction comes from the type code, not from the category stored in 合同类型; a receipt
        // type with another prefix would be written as a payment contract.
        const bool receipt = QString::fromUtf8(c.type).startsWith(u("SK"));
        // Signed and in force after a countersign that passed, as the
        // register leaves a contract it put into effect.
        const QDate signedOn = thisMonth.addMonths(-6);
        // Run in July, this gives a contract submitted on 22 December, through circulation on 25
        // December, signed on 1 January, in force on 6 January and ending on the next 1 January.
        db.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同金额, 合同起始日期, 合同终止日期,"
                  " 合同签订日期, 合同生效日期, 对应部门, 合同状态, 提交日期, 流转结束日期, 流转通过)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '履行中', ?, ?, 1)"),
                {number, u(c.name), u(c.type), u(c.counterparty), u(c.amount), signedOn, thisMonth.addMonths(6),
                 signedOn, signedOn.addDays(5), u(c.dept), signedOn.addDays(-10), signedOn.addDays(-7)});
        for (const Instalment &i : c.plan) {
            const QDate due = thisMonth.addMonths(i.monthsFromNow).addDays(14);
            const Money amount = *Money::parse(u(i.amount));
            // The amount texts are dereferenced straight from the parse, so each one in the table
            // must be a valid number.
            const Money settled = *i.settled ? *Money::parse(u(i.settled)) : Money();
            const QString table = receipt ? u("合同收款计划表") : u("合同付款计划表");
            const QString word = receipt ? u("收款") : u("付款");
            // The receipt and payment plan tables differ only in their name and in the word that
            // starts three columns, so %2 = 收款 yields 收款日期, 收款金额 and 收款条件. The balance is what is
            // still open: 60000 with 20000 settled stores 40000.
            const qint64 id = db.insertReturningId(
                u("INSERT INTO %1 (合同编号, %2日期, %2金额, 余额, %2条件) VALUES (?, ?, ?, ?, ?)").arg(table, word),
                {number, due, QVariant::fromValue(amount), QVariant::fromValue(amount - settled), u(i.condition)});
            ++instalments;
            if (settled.isZero())
                continue;
            // Only the receipt record gets a date, the due day itself. The payment record gets a
            // voucher number built from the plan row's ID, which keeps it distinct for each
            // instalment, such as PZ-2025-17 for row 17.
            if (receipt)
                db.exec(u("INSERT INTO 合同收款记录 (合同收款计划ID, 收款日期, 收款金额, 科目代号, 备注)"
                          " VALUES (?, ?, ?, '', '演示收款')"),
                        {id, due, QVariant::fromValue(settled)});
            else
                db.exec(u("INSERT INTO 合同付款记录 (凭证编号, 合同付款计划ID, 付款金额, 科目代号) VALUES (?, ?, ?, '')"),
                        {u("PZ-%1-%2").arg(y).arg(id), id, QVariant::fromValue(settled)});
        }
        int k = 0;
        for (const auto &[stage, months] : c.milestones) {
            // `k` is compared before it is raised, so `checked` = 2 marks milestones 0 and 1 as
            // completed and leaves the rest open.
            const bool checked = k++ < c.checked;
            // Deadlines fall on the 10th of the month, and a completed check is dated the 12th.
            const QDate deadline = thisMonth.addMonths(months).addDays(9);
            // A milestone not checked yet has no completion record at all.
            if (checked)
                db.exec(u("INSERT INTO 合同履行计划表 (合同编号, 阶段, 要求, 时间节点, 完成情况, 检查人, 检查日期)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {number, u(stage), u("按合同约定完成") + u(stage), deadline, u("已按期完成"), u("王芳"),
                         deadline.addDays(2)});
            else
                db.exec(u("INSERT INTO 合同履行计划表 (合同编号, 阶段, 要求, 时间节点) VALUES (?, ?, ?, ?)"),
                        {number, u(stage), u("按合同约定完成") + u(stage), deadline});
        }
    }
    tx.commit();
    out << QStringLiteral("登记合同: %1 份（收款与付款），%2 笔收付款计划，部分已收付；履行计划及检查记录\n")
               .arg(std::size(contracts))
               .arg(instalments);
}

}  // namespace admin::demo
