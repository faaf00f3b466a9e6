#include "reimbursement/VoucherData.h"

#include "funds/FundTables.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

#include <algorithm>
#include <optional>

namespace reimbursement {

namespace {

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

const QString kNoNumber = QStringLiteral("(凭证编号 IS NULL OR 凭证编号 = '')");

QString departmentName(const db::Db &db, const QString &code) {
    return text(db.scalar(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {code}));
}

QStringList approvalEntries(const db::Db &db, qint64 formId) {
    QStringList out;
    // Read whole before the names are looked up on the same connection.
    for (const QSqlRecord &q : db.rows(QStringLiteral("SELECT 部门代号, 岗位代号, 审批日期, 姓名 FROM 报销单审批 "
                                                     "WHERE 报销单ID = ? AND 审批日期 IS NOT NULL "
                                                     "ORDER BY 审批环节序号 DESC"),
                                      {formId})) {
        QString dept, holder;
        if (!q.value(0).isNull() && !q.value(1).isNull()) {
            dept = departmentName(db, q.value(0).toString());
            holder = postHolderOn(db, q.value(1).toString(), dates::dateFromDb(q.value(2)));
        }
        if (!dept.isEmpty() || !holder.isEmpty())
            out << dept + QLatin1Char(' ') + holder;
        else if (!text(q.value(3)).isEmpty())
            out << text(q.value(3));
    }
    return out;
}

}  // namespace

Money AccountingVoucher::total() const { return linesTotal(lines); }

QString postHolderOn(const db::Db &db, const QString &postCode, const QDate &day) {
    return text(db.scalar(
        QStringLiteral("SELECT 员工档案.姓名 FROM 岗位员工new INNER JOIN 员工档案 ON 岗位员工new.员工代号 = 员工档案.工号 "
                       "WHERE 岗位员工new.岗位代号 = ? AND 岗位员工new.入岗日期 < ? "
                       "AND (岗位员工new.离岗日期 IS NULL OR 岗位员工new.离岗日期 >= ?) "
                       "ORDER BY 岗位员工new.入岗日期 LIMIT 1"),
        {postCode, day.addDays(1), day}));
}

std::optional<AccountingVoucher> readVoucher(const db::Db &db, qint64 formId) {
    std::optional<FormHeader> form = readFormHeader(db, formId);
    if (!form || !form->departmentKnown)
        return std::nullopt;
    AccountingVoucher v;
    v.form = std::move(*form);
    v.attachments = readReceiptCount(db, formId);
    for (FormLine &l : readFormLines(db, formId))
        if (l.subjectKnown)
            v.lines.push_back(std::move(l));
    v.approvals = approvalEntries(db, formId);
    return v;
}

db::WriteResult stampVoucherPrinted(const db::Db &db, qint64 formId) {
    const QDate today = funds::serverNow(db).date();
    const int n = db.execAffected(QStringLiteral("UPDATE 报销单表 SET 凭证打印日期 = ? WHERE 报销单ID = ?"), {today, formId});
    return n == 1 ? db::WriteResult::done() : db::WriteResult::gone();
}

QString voucherNumberText(const QDate &month, qint64 running) {
    return QLatin1Char('o') + month.toString(QStringLiteral("yyyyMM")) +
           QStringLiteral("%1").arg(running, 6, 10, QLatin1Char('0'));
}

std::vector<qint64> formsWithoutVoucherNumber(const db::Db &db, const std::vector<qint64> &formIds) {
    std::vector<qint64> out;
    for (qint64 id : formIds) {
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销单ID = ? AND ") + kNoNumber, {id}).toInt() > 0)
            out.push_back(id);
    }
    return out;
}

db::Numbering voucherNumbering(const QDate &month) {
    return {QStringLiteral("报销单表"), QStringLiteral("凭证编号"),
            [month](qint64 running) { return voucherNumberText(month, running); }, QStringLiteral("凭证流水号")};
}

namespace {
const bool kDeclared = db::declareNumbering(voucherNumbering(QDate(2024, 1, 1)));
}  // namespace

VoucherNumbering numberVouchers(const db::Db &db, const std::vector<qint64> &formIds) {
    VoucherNumbering out;
    const db::Numbering numbering = voucherNumbering(funds::serverNow(db).date());
    // Held in the order of their ids, so that two workstations numbering
    // overlapping lists never wait for each other in a circle.
    std::vector<qint64> byId = formIds;
    std::sort(byId.begin(), byId.end());
    const QString holdUnnumbered = QStringLiteral("SELECT 1 FROM 报销单表 WHERE 报销单ID = ? AND ") + kNoNumber +
                                   db::lockClause(db, db::Lock::Update);
    out.result = db::writeWithNewNumber(db, numbering, [&](db::NumberTaker &number) -> db::WriteResult {
        out.given.clear();
        std::vector<qint64> unnumbered;
        for (qint64 id : byId)
            if (!db.rows(holdUnnumbered, {id}).empty())
                unnumbered.push_back(id);
        // Every other voucher number waits from the first take() to the
        // commit. The largest running number is read once for the whole
        // batch; each voucher after the first takes the next free one.
        std::optional<db::NewNumber> last;
        for (qint64 id : formIds) {
            if (!std::binary_search(unnumbered.begin(), unnumbered.end(), id) || out.given.count(id))
                continue;
            const db::NewNumber n = last ? db::numberAfter(db, numbering, *last) : number.take();
            const int changed = db.execAffected(
                QStringLiteral("UPDATE 报销单表 SET 凭证编号 = ?, 凭证流水号 = ? WHERE 报销单ID = ? AND ") + kNoNumber,
                {n.text, n.running, id});
            if (changed == 1) {
                out.given[id] = n.text;
                last = n;
            }
        }
        return db::WriteResult::done();
    });
    return out;
}

}  // namespace reimbursement
