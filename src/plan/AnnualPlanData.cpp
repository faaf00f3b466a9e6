#include "plan/AnnualPlanData.h"

#include "masterdata/CategoryColour.h"
#include "plan/PlanYears.h"
#include "plan/RowsUnderPlan.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <variant>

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

QString planName(const QString &number) { return QStringLiteral("计划") + number; }

// What an action is told in a state that does not offer it.
QString stateRefusal(AnnualPlanState state, AnnualPlanAction action) {
    if (state == AnnualPlanState::OtherYear)
        return QStringLiteral("不是本年度的计划，只能查看，不能修改！");
    switch (action) {
    case AnnualPlanAction::Start: return QStringLiteral("已开始执行，不能再次开始执行！");
    case AnnualPlanAction::DeleteRow: return QStringLiteral("已开始执行，不能删除经费项目！");
    default: return QStringLiteral("已开始执行，不能删除！");
    }
}

// The annual plan as read, held for an action on it or on its rows: Gone
// when it is not there, Refused when its state (on the server's date) does
// not offer the action (even when it also changed meanwhile: reloading would
// not allow it), ChangedMeanwhile when it is no longer as read.
std::optional<db::WriteResult> holdAnnualPlan(const db::Db &db, const db::Image<AnnualPlan> &plan, db::Lock lock,
                                              AnnualPlanAction action, const QDateTime &now) {
    const QString which = planName(plan.key().toString());
    const db::HoldOutcome held = db::holdAsRead(db, plan, lock, which);
    if (held.refusal && held.refusal->kind == db::WriteResult::Kind::Gone)
        return held.refusal;
    const AnnualPlanState state = annualPlanState(held.stored.value(QStringLiteral("年度")).toInt(),
                                                  !held.stored.isNull(QStringLiteral("审核完成日期")), now.date().year());
    if (!annualPlanStates().allows(state, action))
        return db::WriteResult::refused(which + stateRefusal(state, action));
    return held.refusal;
}

// The images of the saved rows among those the window read.
std::vector<db::Image<AnnualPlanItem>> savedImages(const std::vector<AnnualPlanRow> &rows) {
    std::vector<db::Image<AnnualPlanItem>> out;
    for (const AnnualPlanRow &r : rows)
        if (r.image)
            out.push_back(*r.image);
    return out;
}

// Whether the plan's saved rows are those the window read, each as read:
// none added, gone or changed by another workstation since.
std::optional<db::WriteResult> rowsUnchanged(const db::Db &db, const db::Image<AnnualPlan> &plan,
                                             const std::vector<AnnualPlanRow> &rowsAsRead, db::Lock lock) {
    return rowsStandAsRead<AnnualPlanItem>(db, plan, savedImages(rowsAsRead), lock, planName(plan.key().toString()),
                                           [](const db::Image<AnnualPlanItem> &r) {
                                               return QStringLiteral("计划行%1").arg(r.key().toString());
                                           });
}

// A row that cannot be saved as it is held, or none.
std::optional<db::WriteResult> refusedRows(const std::vector<AnnualPlanRow> &rows) {
    QSet<QString> seen;
    for (const AnnualPlanRow &r : rows) {
        if (!r.amount)
            return db::WriteResult::refused(rowName(r) + QStringLiteral("的预算额度“%1”无法读取，请修改该行后再保存。")
                                                             .arg(r.amountText));
        if (const auto why = door::amountRefusal(*r.amount, QStringLiteral("预算额度")))
            return db::WriteResult::refused(rowName(r) + QStringLiteral("：") + *why);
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

// A saved row written back only while it stands as read and under the plan;
// the result that ends the save otherwise.
std::optional<db::WriteResult> updateRow(const db::Db &db, const db::Image<AnnualPlan> &plan, const AnnualPlanRow &r,
                                         const QString &operatorId, const QDateTime &now) {
    const db::HoldOutcome held = db::holdUnder(db, plan, *r.image, db::Lock::Update, rowName(r));
    if (!held)
        return held.refusal->kind == db::WriteResult::Kind::Refused ? *held.refusal
                                                                     : db::WriteResult::changedMeanwhile(rowName(r));
    // Run once per row of a save of thousands: through the statement
    // prepared once on the connection.
    db.execAffected(QStringLiteral("UPDATE 预算详细 SET 年度预算总额 = ?, 用于报销 = ?, 是否结转 = ?, 备注 = ?, "
                                   "CzyDH = ?, UpdateDate = ? WHERE ID = ?"),
                    {QVariant::fromValue(*r.amount), r.forReimbursement ? 1 : 0, r.carryOver ? 1 : 0,
                     db::orNull(r.remark), operatorId, now, r.image->key()});
    return std::nullopt;
}

// False when another workstation saved the same category and item meanwhile.
// The names are the ones the category and subject tables hold.
bool insertRow(const db::Db &db, const QVariant &number, const AnnualPlanRow &r, const QString &operatorId,
               const QDateTime &now) {
    const QVariant stored = db.scalar(
        QStringLiteral("SELECT ID FROM 预算详细 WHERE 计划编号 = ? AND 经费类别 = ? AND 经费编号 = ?"),
        {number, r.categoryCode, r.itemCode});
    if (!stored.isNull())
        return false;
    const QVariant categoryName =
        db.scalar(QStringLiteral("SELECT 经费类别名称 FROM 经费类别设置 WHERE 经费类别编号 = ?"), {r.categoryCode});
    const QVariant itemName = db.scalar(QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), {r.itemCode});
    db.exec(QStringLiteral("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额, "
                           "用于报销, 是否结转, 备注, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, r.categoryCode, categoryName, r.itemCode, itemName, QVariant::fromValue(*r.amount),
             r.forReimbursement ? 1 : 0, r.carryOver ? 1 : 0, db::orNull(r.remark), operatorId, now});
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

// When a category or subject is in force: its start (none for a subject,
// which is in force from the first) and its end, each when set.
struct InForce {
    QDate start, end;
    bool startKnown = true;  // a category without a start is offered in no year
};

// A new row names a category and a subject that the plan's year offers (as
// its pickers list them: begun by the year's end, not ended before it):
// refused, naming the first that is not in force then. Rows already saved
// stay as they are.
std::optional<db::WriteResult> notInForceInTheYear(const db::Db &db, const std::vector<AnnualPlanRow> &rows, int year) {
    QHash<QString, InForce> categories, items;
    const auto categoryOf = [&](const QString &code) {
        const auto it = categories.constFind(code);
        if (it != categories.constEnd())
            return *it;
        const auto found =
            db.rows(QStringLiteral("SELECT 开始日期, 终止日期 FROM 经费类别设置 WHERE 经费类别编号 = ?"), {code});
        InForce f;
        if (!found.empty()) {
            f = {dates::dateFromDb(found.front().value(0)), dates::dateFromDb(found.front().value(1))};
            f.startKnown = f.start.isValid();
        }
        return *categories.insert(code, f);
    };
    const auto itemOf = [&](const QString &code) {
        const auto it = items.constFind(code);
        if (it != items.constEnd())
            return *it;
        const QDate end =
            dates::dateFromDb(db.scalar(QStringLiteral("SELECT 终止日期 FROM 财务科目 WHERE 科目代号 = ?"), {code}));
        return *items.insert(code, InForce{QDate(), end});
    };
    const auto refusal = [year](const QString &what, const QString &why) {
        return db::WriteResult::refused(
            QStringLiteral("%1%2，不能列入%3年度的预算计划。").arg(what, why, QString::number(year)));
    };
    const auto whyNot = [year](const InForce &f) -> std::optional<QString> {
        if (!f.startKnown)
            return QStringLiteral("没有开始日期");
        if (f.start.isValid() && f.start.year() > year)
            return QStringLiteral("自 %1 起才开始").arg(f.start.toString(QStringLiteral("yyyy-MM-dd")));
        if (f.end.isValid() && f.end.year() < year)
            return QStringLiteral("已于 %1 终止").arg(f.end.toString(QStringLiteral("yyyy-MM-dd")));
        return std::nullopt;
    };
    for (const AnnualPlanRow &r : rows) {
        if (r.image)
            continue;
        if (const auto why = whyNot(categoryOf(r.categoryCode)))
            return refusal(QStringLiteral("经费类别“%1 %2”").arg(r.categoryCode, r.categoryName), *why);
        if (const auto why = whyNot(itemOf(r.itemCode)))
            return refusal(QStringLiteral("经费科目“%1 %2”").arg(r.itemCode, r.itemName), *why);
    }
    return std::nullopt;
}

// The rows written under the plan of `year` held for them: saved ones as
// read, new ones inserted.
db::WriteResult writeRows(const db::Db &db, const std::optional<db::Image<AnnualPlan>> &plan, const QVariant &number,
                          int year, const std::vector<AnnualPlanRow> &rows, const QString &operatorId,
                          const QDateTime &now) {
    if (std::optional<db::WriteResult> missing = lockReferencedRows(db, rows))
        return *missing;
    if (std::optional<db::WriteResult> notInForce = notInForceInTheYear(db, rows, year))
        return *notInForce;
    for (const AnnualPlanRow &r : rows) {
        if (r.image) {
            if (!plan)  // a plan the window found none of holds no saved row
                return db::notUnderRecord(rowName(r));
            if (std::optional<db::WriteResult> stale = updateRow(db, *plan, r, operatorId, now))
                return *stale;
        } else if (!insertRow(db, number, r, operatorId, now)) {
            return db::WriteResult::changedMeanwhile(rowName(r));
        }
    }
    return db::WriteResult::done(number);
}

// The save of a plan as read: held shared until the commit (its delete
// waits, or came first and leaves it gone), and as read.
// The plan and its rows as a write leaves them, read inside it.
void keepSaved(const db::Db &db, int year, const QString &number, SavedAnnualPlan *saved) {
    if (!saved)
        return;
    saved->header = loadAnnualPlan(db, year);
    saved->rows = loadAnnualPlanRows(db, number);
}

db::WriteResult writePlan(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                          const std::vector<AnnualPlanRow> &rows, SavedAnnualPlan *saved) {
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, annualPlanRight());
    if (!acting)
        return *acting.refusal;
    const QDateTime now = serverNow(db);
    if (std::optional<db::WriteResult> held = holdAnnualPlan(db, plan, db::Lock::Share, AnnualPlanAction::SaveRows, now))
        return *held;
    const int year = db.scalar(QStringLiteral("SELECT 年度 FROM 预算计划 WHERE 计划编号 = ?"), {plan.key()}).toInt();
    const db::WriteResult r = writeRows(db, plan, plan.key(), year, rows, acting.actor.employeeId, now);
    if (r.isDone()) {
        keepSaved(db, year, plan.key().toString(), saved);
        tx.commit();
    }
    return r;
}

// One attempt of the creation. `creatingHeader` tells the caller whether a
// failure came from inserting the plan header.
db::WriteResult writeNewPlan(const db::Db &db, const core::ActingUser &user, int year,
                             const std::vector<AnnualPlanRow> &rows, bool &creatingHeader, SavedAnnualPlan *saved) {
    const QString number = annualPlanNumber(year);
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, annualPlanRight());
    if (!acting)
        return *acting.refusal;
    const QDateTime now = serverNow(db);
    const AnnualPlanState state = annualPlanState(year, false, now.date().year());
    if (!annualPlanStates().allows(state, AnnualPlanAction::SaveRows))
        return db::WriteResult::refused(planName(number) + stateRefusal(state, AnnualPlanAction::SaveRows));
    // The plan, and every category and subject the rows name, are held until
    // the commit: a delete of any of them waits, and a delete that came first
    // leaves the plan to be created anew and the rows refused.
    if (!db::lockRow(db, QStringLiteral("预算计划"), QStringLiteral("计划编号"), number, db::Lock::Share)) {
        creatingHeader = true;
        db.exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 年度, CzyDH, UpdateDate) VALUES (?, ?, ?, ?)"),
                {number, year, acting.actor.employeeId, now});
        creatingHeader = false;
    }
    const db::WriteResult r = writeRows(db, std::nullopt, number, year, rows, acting.actor.employeeId, now);
    if (r.isDone()) {
        keepSaved(db, year, number, saved);
        tx.commit();
    }
    return r;
}

// The rows with their codes as checked and stored, or why they cannot be
// saved.
std::variant<std::vector<AnnualPlanRow>, db::WriteResult> rowsAtTheDoor(const std::vector<AnnualPlanRow> &givenRows) {
    std::vector<AnnualPlanRow> rows = givenRows;
    for (AnnualPlanRow &r : rows) {
        r.categoryCode = door::code(r.categoryCode);
        r.itemCode = door::code(r.itemCode);
    }
    if (const std::optional<db::WriteResult> refused = refusedRows(rows))
        return *refused;
    return rows;
}

}  // namespace

QString annualPlanNumber(int year) { return QStringLiteral("JH-") + QString::number(year); }

const db::StateTable<AnnualPlanState, AnnualPlanAction> &annualPlanStates() {
    using enum AnnualPlanAction;
    static const db::StateTable<AnnualPlanState, AnnualPlanAction> table{
        {AnnualPlanState::Drawing, {SaveRows, Start, DeleteRow, DeletePlan}},
        {AnnualPlanState::Started, {SaveRows}},
        {AnnualPlanState::OtherYear, {}},
    };
    return table;
}

AnnualPlanState annualPlanState(int planYear, bool started, int currentYear) {
    if (planYear != currentYear)
        return AnnualPlanState::OtherYear;
    return started ? AnnualPlanState::Started : AnnualPlanState::Drawing;
}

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
    // Read by every save of a school-funds form: through the statement
    // prepared once on the connection.
    const auto rows = db.rows(QStringLiteral("SELECT 计划编号, 年度, 审核完成日期, %1 FROM 预算计划 WHERE 计划编号 = ?")
                                  .arg(AnnualPlan::shape().selectList()),
                              {annualPlanNumber(year)});
    if (rows.empty())
        return std::nullopt;
    const QSqlRecord &r = rows.front();
    return AnnualPlanHeader{r.value(0).toString(), r.value(1).toInt(), dates::dateFromDb(r.value(2)),
                            AnnualPlan::imageOf(r)};
}

qsizetype planRowCount(const db::Db &db, const QString &planNumber) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ?"), {planNumber}).toLongLong();
}

namespace {

// Where each shown column stands in the whole row the reader selects.
struct PlanRowPlaces {
    int category, categoryName, item, itemName, amount, forReimbursement, carryOver, remark;
};

PlanRowPlaces planRowPlaces() {
    const db::RecordShape &s = AnnualPlanItem::shape();
    const auto at = [&s](const char16_t *column) { return s.placeInSelectList(QString::fromUtf16(column)); };
    return {at(u"经费类别"), at(u"经费类别名称"), at(u"经费编号"), at(u"经费名称"),
            at(u"年度预算总额"), at(u"用于报销"), at(u"是否结转"), at(u"备注")};
}

}  // namespace

std::vector<AnnualPlanRow> loadAnnualPlanRows(const db::Db &db, const QString &planNumber) {
    // The whole row once: what the window shows is read from the image's
    // own columns, not selected a second time. The images are the rows as
    // read, kept: a value of theirs is made only when a write compares it.
    const QString sql = QStringLiteral("SELECT %1 FROM 预算详细 WHERE 计划编号 = ? ORDER BY 经费类别, 经费编号")
                            .arg(AnnualPlanItem::shape().selectList());
    static const PlanRowPlaces at = planRowPlaces();
    std::vector<AnnualPlanRow> out;
    db::KeptImages images(AnnualPlanItem::shape());
    // Categories and items repeat over the rows: each text made once.
    db::SharedTexts categories, items;
    bool sized = false;
    db.eachRow(sql, {planNumber}, [&](const db::Db::Row &q) {
        if (!sized) {
            // A plan holds thousands of rows: one allocation instead of a
            // dozen growing copies (the count is known on PostgreSQL, not on
            // SQLite).
            const qsizetype rows = q.count() >= 0 ? q.count() : planRowCount(db, planNumber);
            out.reserve(size_t(rows));
            images.expectRows(rows);
            sized = true;
        }
        AnnualPlanRow &r = out.emplace_back();
        r.id = q.value(0).toLongLong();
        r.categoryCode = q.sharedText(at.category, categories);
        r.categoryName = q.sharedText(at.categoryName, categories);
        r.itemCode = q.sharedText(at.item, items);
        r.itemName = q.sharedText(at.itemName, items);
        const QVariant amount = q.value(at.amount);
        r.amount = storedAmount(amount);
        if (!r.amount)
            r.amountText = amount.toString();
        r.forReimbursement = q.value(at.forReimbursement).toInt() == 1;
        r.carryOver = q.value(at.carryOver).toInt() == 1;
        r.remark = q.text(at.remark);
        r.image = AnnualPlanItem::imageOf(images.keep(q));
    });
    return out;
}

const core::Right &annualPlanRight() {
    static const core::Right right{QStringLiteral("年度预算计划编制"), QStringLiteral("年度预算计划编制"), true};
    return right;
}

db::WriteResult saveAnnualPlan(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                               const std::vector<AnnualPlanRow> &givenRows, SavedAnnualPlan *saved) {
    db::GuardedWrite guard;
    const auto rows = rowsAtTheDoor(givenRows);
    if (const auto *refused = std::get_if<db::WriteResult>(&rows))
        return *refused;
    return writePlan(db, user, plan, std::get<std::vector<AnnualPlanRow>>(rows), saved);
}

db::WriteResult createAnnualPlan(const db::Db &db, const core::ActingUser &user, int year,
                                 const std::vector<AnnualPlanRow> &givenRows, SavedAnnualPlan *saved) {
    db::GuardedWrite guard;
    if (!isFourDigitYear(year))
        return db::WriteResult::refused(kYearNotFourDigits);
    const auto checked = rowsAtTheDoor(givenRows);
    if (const auto *refused = std::get_if<db::WriteResult>(&checked))
        return *refused;
    const auto &rows = std::get<std::vector<AnnualPlanRow>>(checked);
    bool creatingHeader = false;
    try {
        return writeNewPlan(db, user, year, rows, creatingHeader, saved);
    } catch (const db::DbError &e) {
        // Another workstation inserted the plan between our look-up and our
        // insert: its unique number refused ours. Use that plan.
        if (!creatingHeader || !db::isUniqueViolation(e) || db.transactionDepth() > 0)
            throw;
    }
    creatingHeader = false;
    return writeNewPlan(db, user, year, rows, creatingHeader, saved);
}

const db::RecordShape &AnnualPlan::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("预算计划"), QStringLiteral("计划编号"));
    return shape;
}

const db::RecordShape &AnnualPlanItem::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("预算详细"), QStringLiteral("ID"));
    return shape;
}

db::WriteResult startAnnualPlan(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                                const std::vector<AnnualPlanRow> &rowsAsRead) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, annualPlanRight());
    if (!acting)
        return *acting.refusal;
    const QDateTime now = serverNow(db);
    if (const auto refusal = holdAnnualPlan(db, plan, db::Lock::Update, AnnualPlanAction::Start, now))
        return *refusal;
    if (const auto refusal = rowsUnchanged(db, plan, rowsAsRead, db::Lock::Share))
        return *refusal;
    db.exec(QStringLiteral("UPDATE 预算计划 SET 审核完成日期 = ?, CzyDH = ?, UpdateDate = ? WHERE 计划编号 = ?"),
            {now.date(), acting.actor.employeeId, now, plan.key()});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteAnnualPlanRow(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                                    const db::Image<AnnualPlanItem> &row) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, annualPlanRight());
    if (!acting)
        return *acting.refusal;
    if (const auto refusal = holdAnnualPlan(db, plan, db::Lock::Share, AnnualPlanAction::DeleteRow, serverNow(db)))
        return *refusal;
    if (const db::HoldOutcome held =
            db::holdUnder(db, plan, row, db::Lock::Update, QStringLiteral("计划行%1").arg(row.key().toString()));
        !held)
        return *held.refusal;
    db.exec(QStringLiteral("DELETE FROM 预算详细 WHERE ID = ?"), {row.key()});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteAnnualPlan(const db::Db &db, const core::ActingUser &user, const db::Image<AnnualPlan> &plan,
                                 const std::vector<AnnualPlanRow> &rowsAsRead) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, annualPlanRight());
    if (!acting)
        return *acting.refusal;
    // A save of the plan's rows holds the plan until it commits; the delete
    // then finds the rows it saved, which the user has not seen.
    if (const auto refusal = holdAnnualPlan(db, plan, db::Lock::Update, AnnualPlanAction::DeletePlan, serverNow(db)))
        return *refusal;
    if (const auto refusal = rowsUnchanged(db, plan, rowsAsRead, db::Lock::Update))
        return *refusal;
    db.exec(QStringLiteral("DELETE FROM 预算详细 WHERE 计划编号 = ?"), {plan.key()});
    db.exec(QStringLiteral("DELETE FROM 预算计划 WHERE 计划编号 = ?"), {plan.key()});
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
