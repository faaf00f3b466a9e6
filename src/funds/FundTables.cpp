/*
 * Builds the SQL that the fund families share and turns the answers into plain results: rows, a
 * yes or no, or an optional refusal where an empty optional lets the write go on. Table and column
 * names are pasted into the statements with arg, while fund numbers, keys and dates are bound as
 * parameters. The functions keep no state between calls and take the connection from the caller,
 * so several checks can run on the caller's one connection before it writes.
 */
#include "funds/FundTables.h"

#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace funds {

db::RecordShape planLineShape(const PlanTable &t) {
    return db::RecordShape::wholeRow(t.table, QStringLiteral("ID"));
}

std::vector<QSqlRecord> planLineRows(const db::Db &db, const PlanTable &t, const QString &number, PlanOrder order) {
    // The multi-argument arg fills the four places in one pass, and %2 serves both the column list
    // and the condition. Sorting by length first puts code 502 before 5010, which a plain text
    // sort would reverse.
    return db.rows(QStringLiteral("SELECT l.ID, l.%2, l.经费代号, s.科目名称, l.经费, %4 FROM %1 l "
                                  "INNER JOIN 财务科目 s ON l.经费代号 = s.科目代号 WHERE l.%2 = ? ORDER BY %3")
                       .arg(t.table, t.fundColumn,
                            order == PlanOrder::BySubject ? QStringLiteral("length(l.经费代号), l.经费代号")
                                                          : QStringLiteral("l.ID"),
                            planLineShape(t).selectList(QStringLiteral("l"))),
                   {number});
}

// Keys are compared by their comparedText form, so two variants with the same text count as one
// row. Keys 7, 9, 7 are refused at the third; an empty list passes.
std::optional<db::WriteResult> sameRowTwice(const QVariantList &keys) {
    QSet<QString> seen;
    for (const QVariant &key : keys) {
        const QString text = db::comparedText(key);
        if (seen.contains(text))
            return db::WriteResult::refused(QStringLiteral("同一行在一次保存中出现了两次，请重新打开后再保存"));
        seen.insert(text);
    }
    return std::nullopt;
}

std::optional<db::WriteResult> amountAtDoor(const Money &amount, const QString &caption) {
    if (const auto why = door::amountRefusal(amount, caption))
        return db::WriteResult::refused(*why);
    return std::nullopt;
}

bool isBookedOn(const db::Db &db, const QString &receiptTable, const QString &fundColumn, const QString &formKind,
                const QString &number) {
    // A receipt settles the answer, so the reimbursement lines are counted only when there is
    // none.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(receiptTable, fundColumn), {number})
            .toInt() > 0)
        return true;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单明细 m INNER JOIN 报销单表 b ON m.报销单ID = b.报销单ID "
                                    "WHERE b.报销单类别 = ? AND b.经费类别 = ?"),
                     {formKind, number})
               .toInt() > 0;
}

QSqlQuery selectFunds(const db::Db &db, const QString &select, const QString &endColumn, const QDate &notEndedBefore,
                      const QString &orderBy) {
    QString sql = select;
    QVariantList params;
    // The condition is appended directly, so the caller's select must end in a space and bring no
    // WHERE of its own. An invalid date adds neither condition nor parameter and lists ended funds
    // too.
    if (notEndedBefore.isValid()) {
        sql += QStringLiteral("WHERE %1 IS NULL OR %1 >= ? ").arg(endColumn);
        params << notEndedBefore;
    }
    return db.exec(sql + QStringLiteral("ORDER BY ") + orderBy, params);
}

QString whichFund(const FundTable &t, const QString &number) { return t.formKind + QStringLiteral("“%1”").arg(number); }

// The count is 1 only for a row that exists and has not started, so a missing row is refused as
// well.
std::optional<db::WriteResult> startedFundRefusal(const db::Db &db, const FundTable &t, const QVariant &id,
                                                  const QString &which) {
    // A fund started since it was read met "changed meanwhile" as it was
    // held; one read as started was never offered the write.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ? AND %2").arg(t.table, t.notStarted), {id}).toInt() != 1)
        return db::WriteResult::refused(which + QStringLiteral("已经开始执行，不能再修改、删除或开始执行"));
    return std::nullopt;
}

// Nothing is renumbered here; the caller gets pairs of ID and new number. With stored steps 11,
// 12, 13, 14, of which 11 and 13 were written, and lastStep 2, the result is (12, 3), (14, 4). ID
// settles the order of steps with equal 序.
std::vector<std::pair<qint64, int>> otherStepsAfter(const db::Db &db, const QString &table, const QString &numberColumn,
                                                    const QString &number, const QSet<qint64> &written, int lastStep) {
    std::vector<std::pair<qint64, int>> out;
    for (const QSqlRecord &rec :
         db.rows(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ? ORDER BY 序, ID").arg(table, numberColumn), {number})) {
        const qint64 id = rec.value(0).toLongLong();
        if (!written.contains(id))
            out.push_back({id, ++lastStep});
    }
    return out;
}

QDateTime serverNow(const db::Db &db) {
    const QDateTime now = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now()));
    if (!now.isValid())
        throw db::DbError(-1, QStringLiteral("无法读取服务器时间"));
    return now;
}

QString notesTooLongText() { return QStringLiteral("说明最多只能有%1个字").arg(kNotesMaxChars); }

}  // namespace funds
