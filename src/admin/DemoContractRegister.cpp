// The contract register's demonstration: contract types of both kinds, with
// and without a countersign path; current and retired suppliers with their
// banks; the finance office's and the academic office's contracts in every
// state and circulation status, with their countersign steps, plans,
// milestones and documents, and a renewal pair.
#include "admin/Demo.h"
#include "contracts/ContractCirculation.h"
#include "contracts/ContractRegisterData.h"

#include <QDate>

namespace admin::demo {

namespace {

using namespace contracts::reg;

// A null pointer gives a null string here, so callers test an optional field, such as a contract's
// supplier, before converting it.
QString u(const char *s) { return QString::fromUtf8(s); }

// Values bind to the question marks by position, so each list must follow the column order of its
// statement.
void run(const db::Db &db, const char *sql, const QVariantList &values = {}) { db.exec(u(sql), values); }

// Has to run before any contract is added: the contracts name these type codes and suppliers, and
// addContract asks supplierBank for the bank details instead of repeating them.
void fillTypesAndSuppliers(const db::Db &db) {
    struct Type { const char *code, *name, *category, *subject, *prefix; int single; };
    const Type types[] = {
        {"HT01", "设备采购", "付款合同", "", "SB", 0},
        {"HT02", "技术服务", "收款合同", "", "FW", 1},
        {"HT03", "物业服务", "付款合同", "", "WY", 0},
        {"HT04", "咨询服务", "收款合同", "", "ZX", 0},
    };
    for (const Type &t : types)
        run(db, "INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转) VALUES (?, ?, ?, ?, ?, ?)",
            {u(t.code), u(t.name), u(t.category), u(t.subject), u(t.prefix), t.single});
    // Purchases and property services are countersigned by the finance
    // office and the president's office; the others are approved directly.
    for (const char *type : {"HT01", "HT03"}) {
        // Department, post, 决策权 and step number are written out a second time in steps(), which
        // fills the circulation log: 002001 first with 1, then 001001 with 0. A change to the path
        // must be made in both places, or the logs show steps the type does not have.
        run(db, "INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号) VALUES (?, '002', '002001', 1, 1)",
            {u(type)});
        run(db, "INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号) VALUES (?, '001', '001001', 0, 2)",
            {u(type)});
    }
    struct Supplier { const char *code, *name, *bank, *account; bool retired; };
    const Supplier suppliers[] = {
        {"GF001", "华东教学设备有限公司", "工商银行华东支行", "6222020200112233", false},
        {"GF002", "申城科技服务有限公司", "建设银行申城支行", "6217000011112222", false},
        {"GF003", "城东物业管理公司", "农业银行城东支行", "6228480033334444", false},
        {"GF004", "旧城电器厂", "交通银行旧城支行", "6222600055556666", true},
    };
    for (const Supplier &s : suppliers) {
        // A null QVariant is stored as NULL, so 结束日期 is filled for GF004 alone. No contract below
        // is made with that supplier.
        run(db, "INSERT INTO 供方信息 (供应商编号, 供应商名称, 结束日期) VALUES (?, ?, ?)",
            {u(s.code), u(s.name), s.retired ? QVariant(QDate(2023, 12, 31)) : QVariant()});
        run(db, "INSERT INTO 供方单位基本信息 (供应商编号, 开户行, 帐号) VALUES (?, ?, ?)",
            {u(s.code), u(s.bank), u(s.account)});
        // 002 and 003 are the two departments the contracts below are made for, and every supplier
        // is tied to both.
        for (const char *dept : {"002", "003"})
            run(db, "INSERT INTO 供方对应部门 (供应商编号, 职能部门编号) VALUES (?, ?)", {u(s.code), u(dept)});
    }
}

// `supplier` is null when the counterparty is known by name alone. `type` and `typeName` are
// passed on separately and not compared here, so together they must match one row of the types
// above.
struct Demo {
    const char *name, *type, *typeName, *counterparty, *supplier, *dept;
    int amount;
    QDate start, end;
};

// Returns the ID, which the later updates use, and hands the contract number back through
// `number`. Each call overwrites the number of the one before, so the log and plan rows of a
// contract must be written before the next contract is added.
qint64 addContract(const db::Db &db, const core::ActingUser &user, const Demo &d, QString &number) {
    ContractEdit e;
    e.name = u(d.name);
    e.typeCode = u(d.type);
    e.counterparty = u(d.counterparty);
    // The supplier code alone decides this. For 某办公设备公司 it is null, so code, bank and account stay
    // as ContractEdit leaves them.
    e.qualified = d.supplier != nullptr;
    if (e.qualified) {
        e.supplierCode = u(d.supplier);
        const BankData bank = supplierBank(db, e.supplierCode);
        e.bank = bank.bank;
        e.account = bank.account;
    }
    e.amount = Money::fromInt(d.amount);
    e.start = d.start;
    e.end = d.end;
    e.terms = u("一、标的与数量按附件清单执行。\n二、付款方式：按计划分期支付。\n三、违约责任：按合同法有关规定执行。");
    e.otherSignatory = u("李经理");
    e.ownSignatory = u("王芳");
    const db::WriteResult r = insertContract(db, user, e, u(d.typeName), {}, u(d.dept), number);
    // Going on would circulate and sign an ID that belongs to no contract.
    if (!r.isDone())
        throw db::DbError(-1, u("演示合同无法保存：") + r.reason);
    return r.value.toLongLong();
}

// Writes the log rows directly, one for each step reached. A null first answer gives a single open
// row, 0 a single refusal, and 1 gives two rows, the second open or answered as `secondAnswer` has
// it. Answered rows all carry the same time.
void steps(const db::Db &db, const QString &number, const QDateTime &when, const QVariant &firstAnswer,
           const QVariant &secondAnswer) {
    // An unanswered step keeps answer, opinion and date NULL together, whatever opinion text was
    // passed in.
    const auto step = [&](int order, const char *dept, const char *post, int veto, const QVariant &answer,
                          const char *opinion) {
        run(db, "INSERT INTO 合同流转信息表 (合同编号, 环节序号, 部门编号, 岗位编号, 决策权, 意见, 同意, 日期)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {number, order, u(dept), u(post), veto, answer.isNull() ? QVariant() : QVariant(u(opinion)), answer,
             answer.isNull() ? QVariant() : QVariant(when)});
    };
    // A null answer converts to 0 and so picks the refusing text, but the lambda drops that text
    // because the answer itself is null.
    step(1, "002", "002001", 1, firstAnswer, firstAnswer.toInt() == 1 ? "同意，价格合理" : "价格偏高，不同意");
    // Step 2 opens once step 1 agreed: a veto there ends the circulation.
    if (firstAnswer.toInt() == 1)
        step(2, "001", "001001", 0, secondAnswer, "同意");
}

// A demo action must take: the states above build on each other.
const QString kStateFailed = QStringLiteral("演示合同的状态无法设置");

// The contract as the editor reads it, for its next action.
db::Image<RegisteredContract> asRead(const db::Db &db, qint64 id) { return *loadContract(db, id)->image; }

// Submitted along the steps above, which start at 1: the contract keeps the
// step its circulation started at, as a submission stamps it.
void circulate(const db::Db &db, qint64 id, const QDateTime &submitted, const QVariant &passed) {
    // Null and 0 mean different things: null leaves end date and result empty, so the contract is
    // still circulating, while 0 closes it as refused three days after submission. The log comes
    // separately from steps(), which must be given matching answers.
    run(db, "UPDATE 合同信息 SET 提交日期 = ?, 流转结束日期 = ?, 流转通过 = ?, 环节序号 = 1 WHERE ID = ?",
        {submitted, passed.isNull() ? QVariant() : QVariant(submitted.addDays(3)), passed, id});
}

// Approved directly by `user`, as the editor approves a contract whose type
// has no path, then dated as the contract's story has it.
void approveOn(const db::Db &db, const core::ActingUser &user, qint64 id, const QDate &day) {
    namespace cc = contracts::circulation;
    // The head is looked up by contract number, while the callers hold the ID.
    const QString number = db.scalar(u("SELECT 合同编号 FROM 合同信息 WHERE ID = ?"), {id}).toString();
    const std::optional<cc::ContractHead> head = cc::contractHead(db, number);
    if (!head)
        throw db::DbError(-1, kStateFailed);
    requireDone(cc::approveDirectly(db, user, *head->image), kStateFailed);
    // Comes after the approval so that the story's dates are the ones that stay. The row has now
    // changed twice, and callers read it again with asRead before they sign.
    run(db, "UPDATE 合同信息 SET 提交日期 = ?, 流转结束日期 = ? WHERE ID = ?", {day, day, id});
}

}  // namespace

// Each contract is taken through its life in order: added, circulated or approved, signed, then
// perhaps terminated or ended. Its type decides the middle part: HT01 and HT03 have a path and use
// circulate with steps, HT02 and HT04 use approveOn.
void fillContractRegister(const db::Db &db, QTextStream &out) {
    fillTypesAndSuppliers(db);
    const core::ActingUser user = financeHead(db);
    // Contract dates are all counted from today, so the states come out the same on whatever day
    // the data is filled.
    const QDate today = QDate::currentDate();
    // Three months back leaves room for the story: circulation closes three days later, and
    // signing follows at two months back.
    const QDateTime submitted(today.addMonths(-3), QTime(9, 30));
    const QDate signedOn = today.addMonths(-2);
    QString number;

    // Being signed up: never submitted, in circulation, not passed.
    addContract(db, user, {"办公家具采购合同", "HT01", "设备采购", "华东教学设备有限公司", "GF001", "002", 48000,
                     today, today.addYears(1)}, number);
    const qint64 inCirculation = addContract(db, user, {"财务系统升级合同", "HT01", "设备采购", "申城科技服务有限公司",
                                                  "GF002", "002", 120000, today, today.addYears(1)}, number);
    circulate(db, inCirculation, submitted, QVariant());
    // With no first answer the log holds one open row, waiting at 002001.
    steps(db, number, submitted, QVariant(), QVariant());
    const qint64 refused = addContract(db, user, {"打印机租赁合同", "HT01", "设备采购", "某办公设备公司", nullptr, "002",
                                            36000, today, today.addYears(2)}, number);
    // 0 is an answer, not a null, so this circulation gets an end date and a refusal; steps() then
    // stops after the first row.
    circulate(db, refused, submitted, 0);
    steps(db, number, submitted, 0, QVariant());

    // Approved directly, then signed.
    const qint64 approved = addContract(db, user, {"财务培训服务合同", "HT02", "技术服务", "申城科技服务有限公司", "GF002",
                                             "002", 20000, today, today.addMonths(6)}, number);
    approveOn(db, user, approved, today.addDays(-7));
    const qint64 signedOnly = addContract(db, user, {"审计咨询合同", "HT04", "咨询服务", "华信会计师事务所", nullptr, "002",
                                               30000, today, today.addMonths(10)}, number);
    approveOn(db, user, signedOnly, today.addDays(-20));
    // The last argument is false only here; the contracts that go into force, even those later
    // expired, terminated or renewed, pass true.
    requireDone(signContract(db, user, asRead(db, signedOnly), today.addDays(-10), u("李经理"), u("王芳"), false), kStateFailed);

    // In force: a purchase countersigned with its log, plan and documents.
    const qint64 inForce = addContract(db, user, {"多媒体教室设备采购合同", "HT01", "设备采购", "华东教学设备有限公司",
                                            "GF001", "002", 90000, today.addMonths(-2), today.addMonths(10)}, number);
    circulate(db, inForce, submitted, 1);
    steps(db, number, submitted, 1, 1);
    requireDone(signContract(db, user, asRead(db, inForce), signedOn, u("李经理"), u("王芳"), true), kStateFailed);
    // Kept for the closing message, because the contracts added below overwrite `number`.
    const QString inForceNumber = number;
    // Three instalments of 30000 make up the 90000 of the contract. The balance tells them apart:
    // 0 for the one settled a month ago, the full 30000 for those due today and in 90 days.
    for (const auto &[offset, amount, balance] :
         {std::tuple{-30, 30000, 0}, std::tuple{0, 30000, 30000}, std::tuple{90, 30000, 30000}})
        run(db, "INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额, 付款条件) VALUES (?, ?, ?, ?, ?)",
            {number, today.addDays(offset), amount, balance, u("按进度付款")});
    run(db, "INSERT INTO 合同履行计划表 (合同编号, 时间节点, 阶段, 要求) VALUES (?, ?, '设备到货', '全部设备到货验收')",
        {number, today.addMonths(1)});
    run(db, "INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, ?, '文件', ?)",
        {inForce, number, u("设备清单.xls"), QByteArray("设备清单：投影仪 20 台，音响 20 套。")});
    run(db, "INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, ?, '文件', ?)",
        {inForce, number, u("合同正文.pdf"), QByteArray("%PDF-1.4\n% demo\n")});

    // A receipt contract in force with its receipt plan, and one expired.
    const qint64 receipts = addContract(db, user, {"对外技术服务合同", "HT02", "技术服务", "申城科技服务有限公司", "GF002",
                                             "002", 60000, today.addMonths(-6), today.addDays(20)}, number);
    approveOn(db, user, receipts, today.addMonths(-6));
    requireDone(signContract(db, user, asRead(db, receipts), today.addMonths(-6), u("张总"), u("王芳"), true), kStateFailed);
    // One statement writes both rows, so the number is bound twice. The two halves add up to
    // 60000, the first settled and the second due in 10 days, before the contract ends in 20.
    run(db, "INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额, 余额) VALUES (?, ?, 30000, 0), (?, ?, 30000, 30000)",
        {number, today.addMonths(-3), number, today.addDays(10)});
    const qint64 expired = addContract(db, user, {"网络维护合同", "HT04", "咨询服务", "申城科技服务有限公司", "GF002", "002",
                                            12000, today.addYears(-1), today.addDays(-5)}, number);
    approveOn(db, user, expired, today.addYears(-1));
    // Nothing here marks the contract as expired: it is signed like the one above, and its end
    // date five days back tells the story.
    requireDone(signContract(db, user, asRead(db, expired), today.addYears(-1), u("张总"), u("王芳"), true), kStateFailed);

    // Terminated, void, and a renewal pair in the academic office.
    const qint64 stopped = addContract(db, user, {"教材印刷合同", "HT04", "咨询服务", "城东印刷厂", nullptr, "002", 8000,
                                            today.addMonths(-8), today.addMonths(4)}, number);
    approveOn(db, user, stopped, today.addMonths(-8));
    requireDone(signContract(db, user, asRead(db, stopped), today.addMonths(-8), u("赵厂长"), u("王芳"), true), kStateFailed);
    requireDone(terminateContract(db, user, asRead(db, stopped), today.addMonths(-1), u("对方无法按期交货")), kStateFailed);
    const qint64 voided = addContract(db, user, {"会议服务合同", "HT02", "技术服务", "某会务公司", nullptr, "002", 5000,
                                           today, today.addMonths(1)}, number);
    // Voided straight after being added, with no approval or signing before it.
    requireDone(voidContract(db, user, asRead(db, voided), today.addDays(-2)), kStateFailed);
    const qint64 previous = addContract(db, user, {"教学楼物业服务合同", "HT03", "物业服务", "城东物业管理公司", "GF003",
                                             "003", 24000, today.addYears(-1), today.addDays(-1)}, number);
    circulate(db, previous, QDateTime(today.addYears(-1), QTime(9, 0)), 1);
    steps(db, number, QDateTime(today.addYears(-1), QTime(9, 0)), 1, 1);
    requireDone(signContract(db, user, asRead(db, previous), today.addYears(-1), u("周经理"), u("刘老师"), true), kStateFailed);
    // Ends the old contract on its own last day, yesterday, so that the renewal starting today
    // follows without a gap or an overlap.
    requireDone(endForRenewal(db, user, asRead(db, previous), today.addDays(-1)), kStateFailed);
    // Only what the renewal states anew is set; supplier, terms and signatories are left
    // untouched, and the previous contract is passed along with it.
    ContractEdit renewal;
    renewal.name = u("教学楼物业服务合同（续签）");
    renewal.typeCode = u("HT03");
    renewal.counterparty = u("城东物业管理公司");
    renewal.amount = Money::fromInt(26000);
    renewal.start = today;
    // One day short of a full year, so both end days count: a start on 10 March gives an end on 9
    // March.
    renewal.end = today.addYears(1).addDays(-1);
    // The previous contract is read again because endForRenewal has just changed it.
    requireDone(insertRenewal(db, user, asRead(db, previous), renewal, u("物业服务"), {}, number), kStateFailed);

    // The counts are fixed text, not computed: eleven addContract calls and one renewal make 12.
    // Adding or dropping a type, supplier or contract above means changing them by hand.
    out << "合同信息：4 种合同类型（2 种有会签路径），4 家供方（1 家已停用），12 份合同（签约中、会签中、"
           "会签未通过、审批通过、签约完成、履行中、已到期、已中止、已作废、续签）；"
        << inForceNumber << " 有付款计划、审批记录和附件\n";
}

}  // namespace admin::demo
