#include "masterdata/SubjectData.h"

#include "masterdata/TableReferences.h"
#include "platform/db/Db.h"
#include "platform/db/RowLock.h"

namespace masterdata {
bool isValidSubjectCode(const QString &code) {
    if (code.isEmpty())
        return false;
    for (QChar c : code)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    return true;
}

QString SubjectEntry::text() const {
    return code + QLatin1Char(' ') + name + (ended ? QStringLiteral(" (已终止)") : QString());
}

std::vector<SubjectEntry> subjectList(const db::Db &db, const QDate &today, EndedSubjects ended) {
    QString sql = QStringLiteral("SELECT 科目代号, 科目名称, CASE WHEN 终止日期 IS NOT NULL AND 终止日期 <= ? THEN 1 ELSE 0 END "
                                 "FROM 财务科目 ");
    QVariantList values{today};
    if (ended == EndedSubjects::Left) {
        sql += QStringLiteral("WHERE 终止日期 IS NULL OR 终止日期 > ? ");
        values << today;
    }
    std::vector<SubjectEntry> out;
    for (const QSqlRecord &r : db.rows(sql + QStringLiteral("ORDER BY length(科目代号), 科目代号"), values))
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toInt() == 1});
    return out;
}

bool subjectCodeTaken(const db::Db &db, const QString &code) {
    return db.scalar(QStringLiteral("SELECT 1 FROM 财务科目 WHERE 科目代号 = ?"), {code}).isValid();
}

db::WriteResult insertSubject(const db::Db &db, const QString &code, const QString &name, const QString &remark,
                              const QString &operatorId) {
    const db::WriteResult taken = db::WriteResult::refused(QStringLiteral("科目代号重复,请重新输入!"));
    if (subjectCodeTaken(db, code))
        return taken;
    try {
        db.exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 备注, CzyDH, updatedate) VALUES (?, ?, ?, ?, ") +
                    db.dialect().now() + QStringLiteral(")"),
                {code, name, db::orNull(remark), operatorId});
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e) && db.transactionDepth() == 0)
            return taken;
        throw;
    }
    return db::WriteResult::done();
}

db::WriteResult renameSubject(const db::Db &db, const QString &code, const QString &name, const QString &remark) {
    return db::oneRowChanged(db.execAffected(
        QStringLiteral("UPDATE 财务科目 SET 科目名称 = ?, 备注 = ? WHERE 科目代号 = ? AND 终止日期 IS NULL"),
        {name, db::orNull(remark), code}));
}

db::WriteResult endSubject(const db::Db &db, const QString &code, const QDate &day) {
    return db::oneRowChanged(db.execAffected(
        QStringLiteral("UPDATE 财务科目 SET 终止日期 = ? WHERE 科目代号 = ? AND 终止日期 IS NULL"), {day, code}));
}

std::optional<QStringList> subjectReferences(const db::Db &db, const QString &code) {
    return findReferences(db, Referred::Subject, code);
}

db::WriteResult deleteSubject(const db::Db &db, const QString &code) {
    db::Transaction tx(db);
    // Held before the check: a plan or form that names the subject waits, or is seen.
    if (!db::lockRow(db, QStringLiteral("财务科目"), QStringLiteral("科目代号"), code, db::Lock::Update))
        return db::WriteResult::gone();
    const std::optional<QStringList> references = subjectReferences(db, code);
    if (!references)
        return db::WriteResult::refused(kUseUnknownMessage);
    if (!references->isEmpty())
        return db::WriteResult::refused(QStringLiteral("该科目已被") + references->join(QStringLiteral("、")) +
                                        QStringLiteral("使用,不能删除!\n\n请使用终止处理。"));
    const bool deleted = db.execAffected(QStringLiteral("DELETE FROM 财务科目 WHERE 科目代号 = ?"), {code}) > 0;
    tx.commit();
    return deleted ? db::WriteResult::done() : db::WriteResult::gone();
}

QString subjectKindWord(const std::array<int, 5> &flags) {
    static const char *const kWords[] = {"预算", "非预算", "冲成本", "向公司借款", "其他"};
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == 1)
            return QString::fromUtf8(kWords[i]);
    return {};
}

namespace {

const QString kBookingColumns = QStringLiteral("预算, 非预算, 冲成本, 向公司借款, 其他, 费用类别");

// The booking of the columns kBookingColumns, from the record's column `first` on.
SubjectBooking bookingOf(const QSqlRecord &r, int first) {
    std::array<int, 5> flags{};
    for (int i = 0; i < 5; ++i)
        flags[size_t(i)] = r.isNull(first + i) ? 0 : r.value(first + i).toInt();
    return SubjectBooking{subjectKindWord(flags), r.value(first + 5).toString()};
}

}  // namespace

std::optional<SubjectBooking> readSubjectBooking(const db::Db &db, const QString &code) {
    const auto rows =
        db.rows(QStringLiteral("SELECT %1 FROM 财务科目 WHERE 科目代号 = ?").arg(kBookingColumns), {code});
    if (rows.empty())
        return std::nullopt;
    return bookingOf(rows[0], 0);
}

std::map<QString, SubjectBooking> lockSubjectBookings(const db::Db &db, const QStringList &codes) {
    if (db.transactionDepth() == 0)
        throw db::DbError(-1, QStringLiteral("锁定财务科目的行须在事务中进行"));
    std::map<QString, SubjectBooking> out;
    QStringList distinct = codes;
    distinct.removeDuplicates();
    if (distinct.isEmpty())
        return out;
    const QString sql = QStringLiteral("SELECT 科目代号, %1 FROM 财务科目 WHERE 科目代号 IN (%2) ORDER BY 科目代号")
                            .arg(kBookingColumns, QStringList(distinct.size(), QStringLiteral("?")).join(QStringLiteral(", "))) +
                        db::lockClause(db, db::Lock::Share);
    QVariantList values;
    for (const QString &c : distinct)
        values << c;
    for (const QSqlRecord &r : db.rows(sql, values))
        out[r.value(0).toString()] = bookingOf(r, 1);
    return out;
}

}  // namespace masterdata
