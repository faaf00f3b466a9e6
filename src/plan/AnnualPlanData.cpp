#include "plan/AnnualPlanData.h"

#include "masterdata/CategoryColour.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

#include <QSet>
#include <QSqlQuery>

namespace plan {

namespace {

QDateTime serverNow(const db::Db &db) {
    const QDateTime now = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now()));
    if (!now.isValid())
        throw db::DbError(-1, QStringLiteral("无法读取服务器时间"));
    return now;
}

QString rowName(const AnnualPlanRow &r) {
    return QStringLiteral("经费类别“%1 %2”的经费科目“%3 %4”")
        .arg(r.categoryCode, r.categoryName, r.itemCode, r.itemName);
}

bool planStarted(const db::Db &db, const QString &number) {
    return !db.scalar(QStringLiteral("SELECT ID FROM 预算计划 WHERE 计划编号 = ? AND 审核完成日期 IS NOT NULL"),
                      {number}).isNull();
}

// Why a change of the plan changed nothing: it started meanwhile, or it is gone.
db::WriteResult whyNothingChanged(const db::Db &db, const QString &number) {
    return planStarted(db, number) ? db::WriteResult::changedMeanwhile() : db::WriteResult::gone();
}

// A row that cannot be saved as it is held, or none.
std::optional<db::WriteResult> refusedRows(const std::vector<AnnualPlanRow> &rows) {
    QSet<QString> seen;
    for (const AnnualPlanRow &r : rows) {
        if (!r.amount)
            return db::WriteResult::refused(rowName(r) + QStringLiteral("的预算额度“%1”无法读取，请修改该行后再保存。")
                                                             .arg(r.amountText));
        const QString key = r.categoryCode + QChar(0) + r.itemCode;
        if (seen.contains(key))
            return db::WriteResult::refused(rowName(r) + QStringLiteral("在计划中出现了两次，请删除其中一行后再保存。"));
        seen.insert(key);
    }
    return std::nullopt;
}

// A stored amount; none when the value is text that is no amount.
std::optional<Money> storedAmount(const QVariant &v) {
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString text = v.toString().trimmed();
        if (!text.isEmpty()) {
            if (const std::optional<Money> typed = Money::parse(text))
                return typed;  // the form the databases give: read once
            bool isNumber = false;
            text.toDouble(&isNumber);  // exponent forms from the driver
            if (!isNumber)
                return std::nullopt;
        }
    }
    return Money::fromVariant(v);
}

bool updateRow(const db::Db &db, const QString &number, const AnnualPlanRow &r, const QString &userId,
               const QDateTime &now) {
    const int n = db.execAffected(
        QStringLiteral("UPDATE 预算详细 SET 年度预算总额 = ?, 用于报销 = ?, 是否结转 = ?, 备注 = ?, "
                       "CzyDH = ?, UpdateDate = ? WHERE ID = ? AND 计划编号 = ?"),
        {QVariant::fromValue(*r.amount), r.forReimbursement ? 1 : 0, r.carryOver ? 1 : 0, db::orNull(r.remark),
         userId, now, r.id, number});
    return n == 1;
}

// False when another workstation saved the same category and item meanwhile.
bool insertRow(const db::Db &db, const QString &number, const AnnualPlanRow &r, const QString &userId,
               const QDateTime &now) {
    const QVariant stored = db.scalar(
        QStringLiteral("SELECT ID FROM 预算详细 WHERE 计划编号 = ? AND 经费类别 = ? AND 经费编号 = ?"),
        {number, r.categoryCode, r.itemCode});
    if (!stored.isNull())
        return false;
    db.exec(QStringLiteral("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额, "
                           "用于报销, 是否结转, 备注, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, r.categoryCode, r.categoryName, r.itemCode, r.itemName, QVariant::fromValue(*r.amount),
             r.forReimbursement ? 1 : 0, r.carryOver ? 1 : 0, db::orNull(r.remark), userId, now});
    return true;
}

// Locks the category and the subject of every row; Gone, naming the first
// that no longer exists, or none when all are there.
std::optional<db::WriteResult> lockReferencedRows(const db::Db &db, const std::vector<AnnualPlanRow> &rows) {
    QStringList categories, items;
    for (const AnnualPlanRow &r : rows) {
        categories << r.categoryCode;
        items << r.itemCode;
    }
    const QStringList goneCategories = db::lockRowsInKeyOrder(db, QStringLiteral("经费类别设置"),
                                                              QStringLiteral("经费类别编号"), categories, db::Lock::Share);
    const QStringList goneItems =
        db::lockRowsInKeyOrder(db, QStringLiteral("财务科目"), QStringLiteral("科目代号"), items, db::Lock::Share);
    for (const AnnualPlanRow &r : rows) {
        if (goneCategories.contains(r.categoryCode))
            return db::WriteResult::gone(QStringLiteral("经费类别“%1 %2”").arg(r.categoryCode, r.categoryName));
        if (goneItems.contains(r.itemCode))
            return db::WriteResult::gone(QStringLiteral("经费科目“%1 %2”").arg(r.itemCode, r.itemName));
    }
    return std::nullopt;
}

// One attempt of the save. `creatingHeader` tells the caller whether a
// failure came from inserting the plan header.
db::WriteResult writePlan(const db::Db &db, int year, const std::vector<AnnualPlanRow> &rows, const QString &userId,
                          bool &creatingHeader) {
    const QString number = annualPlanNumber(year);
    db::Transaction tx(db);
    const QDateTime now = serverNow(db);
    // The plan, and every category and subject the rows name, are held until
    // the commit: a delete of any of them waits, and a delete that came first
    // leaves the plan to be created anew and the rows refused.
    if (!db::lockRow(db, QStringLiteral("预算计划"), QStringLiteral("计划编号"), number, db::Lock::Share)) {
        creatingHeader = true;
        db.exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 年度, CzyDH, UpdateDate) VALUES (?, ?, ?, ?)"),
                {number, year, userId, now});
        creatingHeader = false;
    }
    if (std::optional<db::WriteResult> missing = lockReferencedRows(db, rows))
        return *missing;  // the guard rolls back
    for (const AnnualPlanRow &r : rows) {
        const bool written = r.id != 0 ? updateRow(db, number, r, userId, now) : insertRow(db, number, r, userId, now);
        if (!written)
            return db::WriteResult::changedMeanwhile(rowName(r));  // the guard rolls back
    }
    tx.commit();
    return db::WriteResult::done(number);
}

}  // namespace

QString annualPlanNumber(int year) { return QStringLiteral("JH-") + QString::number(year); }

std::vector<FundCategory> loadFundCategories(const db::Db &db, int year) {
    const db::Dialect &d = db.dialect();
    const QString y = QString::number(year);
    QSqlQuery q = db.exec(QStringLiteral("SELECT 经费类别编号, 经费类别名称, 底色 FROM 经费类别设置 "
                                         "WHERE (终止日期 IS NULL OR %1 >= ?) AND %2 <= ? ORDER BY 经费类别编号")
                              .arg(d.yearText(QStringLiteral("终止日期")), d.yearText(QStringLiteral("开始日期"))),
                          {y, y});
    std::vector<FundCategory> out;
    while (q.next()) {
        out.push_back({q.value(0).toString(), q.value(1).toString(), masterdata::categories::colourFromDb(q.value(2))});
    }
    return out;
}

std::vector<FundingItem> loadFundingItems(const db::Db &db, int year) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT 科目代号, 科目名称 FROM 财务科目 "
                                         "WHERE (终止日期 IS NULL OR %1 >= ?) ORDER BY 科目代号")
                              .arg(db.dialect().yearText(QStringLiteral("终止日期"))),
                          {QString::number(year)});
    std::vector<FundingItem> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::optional<AnnualPlanHeader> loadAnnualPlan(const db::Db &db, int year) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT 计划编号, 年度, 审核完成日期 FROM 预算计划 WHERE 计划编号 = ?"),
                          {annualPlanNumber(year)});
    if (!q.next())
        return std::nullopt;
    return AnnualPlanHeader{q.value(0).toString(), q.value(1).toInt(), dates::dateFromDb(q.value(2))};
}

qsizetype planRowCount(const db::Db &db, const QString &planNumber) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ?"), {planNumber}).toLongLong();
}

std::vector<AnnualPlanRow> loadAnnualPlanRows(const db::Db &db, const QString &planNumber) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额, 用于报销, "
                                         "是否结转, 备注 FROM 预算详细 WHERE 计划编号 = ? ORDER BY 经费类别, 经费编号"),
                          {planNumber});
    std::vector<AnnualPlanRow> out;
    // A plan holds thousands of rows: one allocation instead of a dozen
    // growing copies (the count is known on PostgreSQL, not on SQLite).
    out.reserve(q.size() >= 0 ? q.size() : planRowCount(db, planNumber));
    while (q.next()) {
        AnnualPlanRow r;
        r.id = q.value(0).toLongLong();
        r.categoryCode = q.value(1).toString();
        r.categoryName = q.value(2).toString();
        r.itemCode = q.value(3).toString();
        r.itemName = q.value(4).toString();
        r.amount = storedAmount(q.value(5));
        if (!r.amount)
            r.amountText = q.value(5).toString();
        r.forReimbursement = q.value(6).toInt() == 1;
        r.carryOver = q.value(7).toInt() == 1;
        r.remark = q.value(8).toString();
        out.push_back(std::move(r));
    }
    return out;
}

db::WriteResult saveAnnualPlan(const db::Db &db, int year, const std::vector<AnnualPlanRow> &rows,
                               const QString &userId) {
    if (const std::optional<db::WriteResult> refused = refusedRows(rows))
        return *refused;
    bool creatingHeader = false;
    try {
        return writePlan(db, year, rows, userId, creatingHeader);
    } catch (const db::DbError &e) {
        // Another workstation inserted the plan between our look-up and our
        // insert: its unique number refused ours. Use that plan.
        if (!creatingHeader || !db::isUniqueViolation(e) || db.transactionDepth() > 0)
            throw;
    }
    creatingHeader = false;
    return writePlan(db, year, rows, userId, creatingHeader);
}

db::WriteResult startAnnualPlan(const db::Db &db, const QString &planNumber, const QString &userId) {
    const QDateTime now = serverNow(db);
    const int n = db.execAffected(QStringLiteral("UPDATE 预算计划 SET 审核完成日期 = ?, CzyDH = ?, UpdateDate = ? "
                                                 "WHERE 计划编号 = ? AND 审核完成日期 IS NULL"),
                                  {now.date(), userId, now, planNumber});
    return n == 1 ? db::WriteResult::done() : whyNothingChanged(db, planNumber);
}

db::WriteResult deleteAnnualPlanRow(const db::Db &db, const QString &planNumber, qint64 rowId) {
    const int n = db.execAffected(
        QStringLiteral("DELETE FROM 预算详细 WHERE ID = ? AND 计划编号 = ? AND EXISTS "
                       "(SELECT 1 FROM 预算计划 WHERE 计划编号 = ? AND 审核完成日期 IS NULL)"),
        {rowId, planNumber, planNumber});
    return n == 1 ? db::WriteResult::done() : whyNothingChanged(db, planNumber);
}

db::WriteResult deleteAnnualPlan(const db::Db &db, const QString &planNumber) {
    db::Transaction tx(db);
    // A save of the plan's rows holds the plan until it commits; its rows are then deleted too.
    if (!db::lockRow(db, QStringLiteral("预算计划"), QStringLiteral("计划编号"), planNumber, db::Lock::Update))
        return db::WriteResult::gone();
    const int n = db.execAffected(QStringLiteral("DELETE FROM 预算计划 WHERE 计划编号 = ? AND 审核完成日期 IS NULL"),
                                  {planNumber});
    if (n != 1)
        return whyNothingChanged(db, planNumber);  // the guard rolls back
    db.exec(QStringLiteral("DELETE FROM 预算详细 WHERE 计划编号 = ?"), {planNumber});
    tx.commit();
    return db::WriteResult::done();
}

QString amountShown(const AnnualPlanRow &r) { return r.amount ? r.amount->toGrouped() : r.amountText; }

std::pair<QString, QString> splitCodeAndName(const QString &text) {
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {t, QString()};
    return {t.left(blank), t.mid(blank + 1).trimmed()};
}

}  // namespace plan
