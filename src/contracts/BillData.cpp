#include "contracts/BillData.h"

#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/DoorChecks.h"

#include <QSet>

namespace contracts {

namespace {

// The books in use of one department, of types of one kind written with any
// amount, by number.
std::vector<BillBook> booksOf(const db::Db &db, const QString &department, const QString &kind, bool needLineFlags) {
    QString sql = QStringLiteral(
        "SELECT q.入库单编号, t.票据类型 FROM 票据领用记录 r"
        " INNER JOIN 票据领用清单 q ON r.票据领用记录编号 = q.领用记录编号"
        " INNER JOIN 票据入库单 b ON q.入库单编号 = b.入库单编号"
        " INNER JOIN 票据类型 t ON b.票据类型编号 = t.票据类型代号"
        " WHERE q.核销日期 IS NULL AND q.归还日期 IS NULL AND t.定额 = 0"
        " AND r.领用部门代号 = ? AND t.类别 = ?");
    if (needLineFlags)
        sql += QStringLiteral(" AND t.摘要 = 1 AND t.项目 = 1 AND t.单价 = 1 AND t.数量 = 1");
    sql += QStringLiteral(" ORDER BY q.入库单编号");
    std::vector<BillBook> out;
    for (const QSqlRecord &r : db.rows(sql, {department, kind}))
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

}  // namespace

std::vector<BillBook> ListBillBooks(const db::Db &db, const QString &ownDepartment, const QString &sharingDepartment,
                                    const QString &kind, bool ownNeedLineFlags) {
    std::vector<BillBook> out;
    QSet<QString> listed;
    const auto add = [&](const std::vector<BillBook> &books) {
        for (const BillBook &b : books)
            if (!listed.contains(b.number)) {
                listed.insert(b.number);
                out.push_back(b);
            }
    };
    add(booksOf(db, ownDepartment, kind, ownNeedLineFlags));
    const auto shared = db.rows(
        QStringLiteral("SELECT 领用部门编号 FROM 票据共用设置 WHERE 共用部门编号 = ? ORDER BY ID"), {sharingDepartment});
    for (const QSqlRecord &r : shared)
        add(booksOf(db, r.value(0).toString().trimmed(), kind, true));
    return out;
}

std::vector<FreeBill> ListUnissuedBills(const db::Db &db, const QString &bookNumber) {
    std::vector<FreeBill> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT 票据编号, ID FROM 票据 WHERE 入库单编号 = ?"
                                " AND 开票日期 IS NULL AND 作废日期 IS NULL ORDER BY 票据编号"),
                 {bookNumber}))
        out.push_back({r.value(0).toString(), r.value(1).toLongLong()});
    return out;
}

static db::WriteResult addLineToBill(const db::Db &db, const BillLine &line) {
    if (line.amount)
        if (const auto refusal = door::amountRefusal(*line.amount, QStringLiteral("金额")))
            return db::WriteResult::refused(*refusal);
    db::Transaction tx(db);
    const auto bill = db.rows(QStringLiteral("SELECT 入库单编号, 票据编号, 开票日期, 作废日期 FROM 票据 WHERE ID = ?") +
                                  db::lockClause(db, db::Lock::Share),
                              {line.bill.id});
    if (bill.empty() || bill.front().value(0).toString() != line.book ||
        bill.front().value(1).toString() != line.bill.number)
        return db::WriteResult::gone(billName(line.book, line.bill.number));
    if (bill.front().isNull(2) || !bill.front().isNull(3))
        return db::WriteResult::changedMeanwhile(billName(line.book, line.bill.number));
    db.exec(QStringLiteral("INSERT INTO 票据开票数据 (票据编号, 入库单编号, 票据ID, 项目, 摘要, 金额, 科目代号, 合同ID)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {line.bill.number, line.book, line.bill.id, db::orNull(line.item), line.summary,
             line.amount ? QVariant::fromValue(*line.amount) : QVariant(), line.subjectCode,
             line.contractId != 0 ? QVariant(line.contractId) : QVariant()});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult AddBillLine(const db::Db &db, const BillLine &line) {
    return db::refuseTooLongText([&] { return addLineToBill(db, line); });
}

BillIssue issueBy(const QString &issuer, const QString &department, const QDate &date, const QString &payer,
                  Money amount, const QString &method, MoneyReceived received) {
    BillIssue issue;
    issue.department = department;
    issue.issueDate = date;
    issue.payer = payer;
    issue.issuer = issuer;
    issue.amount = amount;
    issue.method = method;
    if (received == MoneyReceived::WithIssue) {
        issue.receivedOn = date;
        issue.receiver = issuer;
    }
    return issue;
}

static db::WriteResult issueFreeBill(const db::Db &db, const QString &book, const FreeBill &bill,
                                     const BillIssue &issue) {
    if (const auto refusal = door::amountRefusal(issue.amount, QStringLiteral("金额")))
        return db::WriteResult::refused(*refusal);
    QString set = QStringLiteral("开票部门编号 = ?, 开票日期 = ?, 付款人 = ?, 开票人 = ?, 金额 = ?, 收款方式 = ?");
    QVariantList values{issue.department, issue.issueDate, issue.payer, issue.issuer,
                        QVariant::fromValue(issue.amount), issue.method};
    if (issue.receivedOn) {
        set += QStringLiteral(", 收款日期 = ?, 收款人 = ?");
        values << *issue.receivedOn << issue.receiver;
    }
    if (issue.resetPreIssue)
        set += QStringLiteral(", 预开 = 0");
    values << bill.id << book << bill.number;
    // Only a bill still free is issued: one issued or voided meanwhile by
    // another workstation changes no row, and its receipt must roll back.
    return db::oneRowChanged(db.execAffected(
        QStringLiteral("UPDATE 票据 SET %1 WHERE ID = ? AND 入库单编号 = ? AND 票据编号 = ?"
                       " AND 开票日期 IS NULL AND 作废日期 IS NULL")
            .arg(set),
        values));
}

db::WriteResult IssueBill(const db::Db &db, const QString &book, const FreeBill &bill, const BillIssue &issue) {
    return db::refuseTooLongText([&] { return issueFreeBill(db, book, bill, issue); });
}

std::vector<ReceiptMethod> ListReceiptMethods(const db::Db &db) {
    std::vector<ReceiptMethod> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 收款方式 FROM 收款方式列表 ORDER BY ID")))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString()});
    return out;
}

bool isReceiptMethod(const db::Db &db, const QString &method) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 收款方式列表 WHERE 收款方式 = ?"), {method}).toInt() > 0;
}

QString unknownReceiptMethodText(const QString &method) {
    return QStringLiteral("收款方式“%1”不存在").arg(method);
}

QString billName(const QString &book, const QString &bill) {
    return QStringLiteral("票据簿%1的票据%2").arg(book, bill);
}

}  // namespace contracts
