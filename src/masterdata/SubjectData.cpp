#include "masterdata/SubjectData.h"

#include "masterdata/TableReferences.h"
#include "core/Connection.h"
#include "core/SubjectTree.h"
#include "platform/util/DoorChecks.h"
#include "platform/db/Db.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"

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

namespace {

// The subjects window's right: its menu control. The superuser's menu holds
// every item, this window's too.
const core::Right kSubjectsRight{QStringLiteral("经费科目设置"), QStringLiteral("经费科目设置"), true};

// Runs `write(actor)` in one transaction once the user may act through the
// subjects window, committing only what is done.
template <class Write>
db::WriteResult actOnSubjects(const db::Db &db, const core::ActingUser &user, Write write) {
    return db::refuseTooLongText([&] {
        return core::writeActing(db, user, kSubjectsRight, write);
    });
}

}  // namespace

namespace {

// The subject as the write left it, read inside it, when the caller asks.
void keepSaved(const db::Db &db, const QString &code, core::SubjectRow *saved) {
    if (!saved)
        return;
    std::optional<core::SubjectRow> row = core::readSubject(db, code);
    if (!row)
        throw db::DbError(-1, QStringLiteral("保存后读不到科目：") + code);
    *saved = std::move(*row);
}

}  // namespace

db::WriteResult insertSubject(const db::Db &db, const core::ActingUser &user, const QString &givenCode,
                              const QString &name, const QString &remark, core::SubjectRow *saved) {
    db::GuardedWrite guard;
    const door::Checked code = door::newCode(givenCode, QStringLiteral("经费代号"));
    if (code.value.isEmpty())
        return db::WriteResult::refused(QStringLiteral("科目代号不为空!"));
    if (!code || !isValidSubjectCode(code.value))
        return db::WriteResult::refused(QStringLiteral("科目代号只能由数字、小数点和减号组成,请重新输入!"));
    if (name.isEmpty())
        return db::WriteResult::refused(QStringLiteral("科目名称不能为空!"));
    const db::WriteResult taken = db::WriteResult::refused(QStringLiteral("科目代号重复,请重新输入!"));
    try {
        return actOnSubjects(db, user, [&](const core::Actor &actor) {
            if (subjectCodeTaken(db, code.value))
                return taken;
            db.exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 备注, CzyDH, updatedate) VALUES (?, ?, ?, ?, ") +
                        db.dialect().now() + QStringLiteral(")"),
                    {code.value, name, db::orNull(remark), actor.employeeId});
            keepSaved(db, code.value, saved);
            return db::WriteResult::done();
        });
    } catch (const db::DbError &e) {
        // Taken by another workstation between the check and the insert; in
        // a caller's transaction the caller hears of it.
        if (db::isUniqueViolation(e) && db.transactionDepth() == 0)
            return taken;
        throw;
    }
}

std::optional<db::Image<core::FinanceSubject>> subjectAsStored(const db::Db &db, const QString &code) {
    if (std::optional<core::SubjectRow> row = core::readSubject(db, code))
        return row->image;
    return std::nullopt;
}

namespace {

// Holds the subject the window shows for the rest of the transaction: there,
// as read, and in use. The first step of every write of a shown subject.
std::optional<db::WriteResult> holdSubjectInUse(const db::Db &db, const db::Image<core::FinanceSubject> &asRead) {
    const QString which = QStringLiteral("科目“%1”").arg(asRead.key().toString());
    // Ended since it was read: "changed meanwhile", and the window reads the
    // list anew; read as ended, it was never offered the write.
    const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, which);
    if (!held)
        return held.refusal;
    if (!held.stored.value(QStringLiteral("终止日期")).isNull())
        return db::WriteResult::refused(which + QStringLiteral("已终止，不能再修改、终止或删除。"));
    return std::nullopt;
}

// Runs `write` on the subject of the image, held as read, in one
// transaction, once the user may act through the window.
template <class Write>
db::WriteResult writeShownSubject(const db::Db &db, const core::ActingUser &user,
                                  const db::Image<core::FinanceSubject> &asRead, Write write) {
    return actOnSubjects(db, user, [&](const core::Actor &) {
        if (const auto refusal = holdSubjectInUse(db, asRead))
            return *refusal;
        return write(asRead.key().toString());
    });
}

}  // namespace

db::WriteResult renameSubject(const db::Db &db, const core::ActingUser &user,
                              const db::Image<core::FinanceSubject> &asRead, const QString &name,
                              const QString &remark, core::SubjectRow *saved) {
    db::GuardedWrite guard;
    if (name.isEmpty())
        return db::WriteResult::refused(QStringLiteral("科目名称不能为空!"));
    return writeShownSubject(db, user, asRead, [&](const QString &code) {
        db.exec(QStringLiteral("UPDATE 财务科目 SET 科目名称 = ?, 备注 = ? WHERE 科目代号 = ?"),
                {name, db::orNull(remark), code});
        keepSaved(db, code, saved);
        return db::WriteResult::done();
    });
}

db::WriteResult endSubject(const db::Db &db, const core::ActingUser &user,
                           const db::Image<core::FinanceSubject> &asRead) {
    db::GuardedWrite guard;
    return writeShownSubject(db, user, asRead, [&](const QString &code) {
        db.exec(QStringLiteral("UPDATE 财务科目 SET 终止日期 = ? WHERE 科目代号 = ?"), {core::serverDate(db), code});
        return db::WriteResult::done();
    });
}

std::optional<QStringList> subjectReferences(const db::Db &db, const QString &code) {
    return findReferences(db, Referred::Subject, code);
}

db::WriteResult deleteSubject(const db::Db &db, const core::ActingUser &user,
                              const db::Image<core::FinanceSubject> &asRead) {
    db::GuardedWrite guard;
    // Held before the check: a plan or form that names the subject waits, or is seen.
    return writeShownSubject(db, user, asRead, [&](const QString &code) {
        const std::optional<QStringList> references = subjectReferences(db, code);
        if (!references)
            return db::WriteResult::refused(kUseUnknownMessage);
        if (!references->isEmpty())
            return db::WriteResult::refused(QStringLiteral("该科目已被") + references->join(QStringLiteral("、")) +
                                            QStringLiteral("使用,不能删除!\n\n请使用终止处理。"));
        db.exec(QStringLiteral("DELETE FROM 财务科目 WHERE 科目代号 = ?"), {code});
        return db::WriteResult::done();
    });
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
