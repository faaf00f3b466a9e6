/*
 * Stores and reads the reimbursement route templates and their steps, and keeps the live amount
 * bands of one fund category from overlapping. A write opens a GuardedWrite, tidies the codes it
 * was given, resolves the acting user under kRouteRight, locks the rows it depends on, checks them
 * and then changes them; a refusal travels back as a WriteResult. Saving a template locks its
 * category first, which puts overlap checks of one category in a queue. Steps hang on a template
 * by its code, so step writes hold the template row first and take the code from there. Fresh
 * lists are read back inside the write.
 */
#include "reimbursement/RouteTemplateData.h"

#include "core/Connection.h"
#include "core/PostHolders.h"
#include "funds/FundTables.h"
#include "platform/db/GuardedWrite.h"
#include "core/ActingUser.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QSet>
#include <QSqlQuery>

namespace reimbursement {

namespace {

QVariant money(Money m) { return QVariant::fromValue(m); }

// Feeds the record shape and the numbering; the SQL texts below spell the table name out, so a
// rename has to touch both.
const QString kTemplates = QStringLiteral("经费报销路径设置");

// The amounts of a band as a box takes them.
std::optional<QString> bandRefusal(const AmountBand &band) {
    if (auto r = door::amountRefusal(band.lower, QStringLiteral("金额下限")))
        return r;
    return door::amountRefusal(band.upper, QStringLiteral("金额上限"));
}

// The lower bound only matters above 0: no amount is below 0.
Money effectiveLower(const AmountBand &b) { return b.lower.isNegative() ? Money() : b.lower; }

// Text that parseTyped cannot read and negative amounts both give nothing. Zero passes, because it
// stands for an open bound.
std::optional<Money> boundIn(const QString &text) {
    const std::optional<Money> m = Money::parseTyped(text);
    if (!m || m->isNegative())
        return std::nullopt;
    return m;
}

// The live template of the category whose band meets `band`, other than `id`.
std::optional<RouteTemplate> overlapping(const db::Db &db, const QString &category, const AmountBand &band, qint64 id) {
    // Ended templates do not count, so their bands are free again. The bands are compared in code
    // by bandsOverlap, which knows that a zero upper bound is open; a plain SQL comparison of the
    // amounts would miss that. Of several matches the lowest code is the one reported.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 路径编号, 路径名称, 金额下限, 金额上限 FROM 经费报销路径设置 "
                                         "WHERE 经费类别编号 = ? AND 终止日期 IS NULL AND ID <> ? ORDER BY 路径编号"),
                          {category, id});
    while (q.next()) {
        RouteTemplate t;
        t.id = q.value(0).toLongLong();
        t.code = q.value(1).toString();
        t.name = q.value(2).toString();
        t.band = {Money::fromVariant(q.value(3)), Money::fromVariant(q.value(4))};
        if (bandsOverlap(t.band, band))
            return t;
    }
    return std::nullopt;
}

db::WriteResult overlapRefusal(const RouteTemplate &t) {
    return db::WriteResult::refused(
        QStringLiteral("该经费类别已有金额范围与之重叠的审批路径 %1 %2（%3），不能保存!").arg(t.code, t.name, bandText(t.band)));
}

db::WriteResult insertTemplate(const db::Db &db, const TemplateEdit &e, db::NumberTaker &number, const QString &userId) {
    // Held to the commit, so that two workstations cannot both pass the
    // overlap check for one category.
    if (!db::lockRow(db, QStringLiteral("经费类别设置"), QStringLiteral("经费类别编号"), e.categoryCode, db::Lock::Update))
        return db::WriteResult::gone(QStringLiteral("经费类别“%1”").arg(e.categoryCode));
    // The new template has no ID yet, so 0 is passed as the row to leave out.
    if (const auto other = overlapping(db, e.categoryCode, e.band, 0))
        return overlapRefusal(*other);
    // Taken after the lock and the overlap check, so a refused insert returns without calling
    // take().
    const db::NewNumber n = number.take();
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 经费报销路径设置 (路径编号, 流水号, 路径名称, 经费类别编号, 金额下限, 金额上限, "
                       "开始日期, 备注, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
            .arg(db.dialect().now()),
        {n.text, n.running, e.name, e.categoryCode, money(e.band.lower), money(e.band.upper), db::orNull(e.start),
         db::orNull(e.notes), userId});
    return db::WriteResult::done(id);
}

db::WriteResult updateTemplate(const db::Db &db, const db::Image<RouteTemplateRecord> &asRead, const TemplateEdit &e,
                               const QString &userId) {
    // The category comes from the stored row, not from the edit: an update does not move a
    // template to another category, and e.categoryCode is ignored here. No value means that the
    // template was deleted or ended meanwhile.
    const QVariant category = db.scalar(
        QStringLiteral("SELECT 经费类别编号 FROM 经费报销路径设置 WHERE ID = ? AND 终止日期 IS NULL"), {asRead.key()});
    if (category.isNull())
        return db::WriteResult::gone();
    // The same category lock that insertTemplate takes, and taken before the template's own row.
    // An insert and an update in one category therefore wait for each other, and the later one
    // sees the earlier one's band in its overlap check.
    db::lockRow(db, QStringLiteral("经费类别设置"), QStringLiteral("经费类别编号"), category, db::Lock::Update);
    // Another workstation's change since the window read it is not written over.
    if (const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update); !held)
        return *held.refusal;
    // The template's own ID is left out, since otherwise a save that keeps the band would collide
    // with itself.
    if (const auto other = overlapping(db, category.toString(), e.band, asRead.key().toLongLong()))
        return overlapRefusal(*other);
    const int n = db.execAffected(
        QStringLiteral("UPDATE 经费报销路径设置 SET 路径名称 = ?, 金额下限 = ?, 金额上限 = ?, 开始日期 = ?, 备注 = ?, "
                       "CzyDH = ?, UpdateDate = %1 WHERE ID = ? AND 终止日期 IS NULL")
            .arg(db.dialect().now()),
        {e.name, money(e.band.lower), money(e.band.upper), db::orNull(e.start), db::orNull(e.notes), userId,
         asRead.key()});
    if (n != 1)
        return db::WriteResult::gone();
    return db::WriteResult::done(asRead.key());
}

// The template of the list held for a write of its own or of its steps:
// Gone when it was deleted or ended meanwhile; its stored row (路径编号)
// otherwise.
// A template held for a write, by its list handle, or as a window showed it
// (compared).
db::HoldOutcome holdTemplate(const db::Db &db, const db::ListHandle<RouteTemplateRecord> &listed) {
    // Callers read both columns from held.stored: the code to find the steps and word the
    // messages, the end date to tell whether the template is still live.
    return db::holdListed(db, listed, db::Lock::Update, QStringLiteral("审批路径"),
                          {QStringLiteral("路径编号"), QStringLiteral("终止日期")});
}
db::HoldOutcome holdTemplate(const db::Db &db, const db::Image<RouteTemplateRecord> &shown) {
    return db::holdAsRead(db, shown, db::Lock::Update, QStringLiteral("审批路径"),
                          {QStringLiteral("路径编号"), QStringLiteral("终止日期")});
}

// Works for a list handle and for a shown image alike, through the two holdTemplate overloads. The
// end date is judged on the row as held, after the lock, so the template cannot be ended between
// this check and the caller's write.
template <class Template>
db::HoldOutcome holdLiveTemplate(const db::Db &db, const Template &listed) {
    db::HoldOutcome held = holdTemplate(db, listed);
    if (held && !held.stored.isNull(QStringLiteral("终止日期")))
        held.refusal = db::WriteResult::gone(
            QStringLiteral("审批路径“%1”").arg(held.stored.value(QStringLiteral("路径编号")).toString()));
    return held;
}

// Runs a write of templates as the user, with the route window's right;
// the write stores his 工号 as CzyDH.
template <class Write>
db::WriteResult writeRoutes(const db::Db &db, const core::ActingUser &user, Write write) {
    return core::writeActing(db, user, kRouteRight, [&](const core::Actor &actor) { return write(actor.employeeId); });
}

// Gives the first reason found, counting steps from 1 as the user sees them. Completeness is
// tested first because the two lookups after it need both the department and the post.
std::optional<QString> stepRefusal(const db::Db &db, const std::vector<RouteStepRow> &steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const RouteStepRow &s = steps[i];
        if (!s.isComplete())
            return QStringLiteral("第%1个审批环节没有选择部门或岗位，不能保存!").arg(i + 1);
        if (!funds::postBelongsToDepartment(db, s.postCode, s.departmentCode))
            return QStringLiteral("第%1个审批环节的岗位 %2 不属于部门 %3，请重新选择!")
                .arg(i + 1)
                .arg(s.postCode, s.departmentCode);
        // A form sent along the route would wait there for nobody.
        if (const auto nobody = core::unansweredPost(db, s.departmentCode, s.postCode))
            return QStringLiteral("第%1个审批环节%2，请重新选择!").arg(i + 1).arg(nobody->text());
    }
    return std::nullopt;
}

const funds::PostTable &stepTable() {
    // Only live steps are read; a step ended elsewhere meanwhile no longer
    // reads as it did.
    static const funds::PostTable t{QStringLiteral("经费报销审批路径详细"), QStringLiteral("路径编号"), true, true};
    return t;
}

// Every stored step the save writes or removes, held as it was read under
// the template the caller holds (named by its code).
std::optional<db::WriteResult> holdSteps(const db::Db &db, const QString &templateCode,
                                         const std::vector<RouteStepRow> &steps, const std::vector<RouteStepRow> &removed,
                                         const QString &which) {
    for (const auto *rows : {&steps, &removed})
        for (const RouteStepRow &r : *rows) {
            // A row without an image was added in the window and has no stored row to hold.
            if (!r.image)
                continue;
            // The later UPDATE and DELETE address a step by its ID alone, so a step of another
            // template has to be turned away here; otherwise this save would change a route that
            // the caller does not hold.
            if (db::comparedText(r.image->parentKey()) != db::comparedText(templateCode))
                return db::notUnderRecord(which);
            if (const db::HoldOutcome held = db::holdAsRead(db, *r.image, db::Lock::Update, which); !held)
                return held.refusal;
        }
    return std::nullopt;
}

// Whether the template has a live step that the list neither writes nor
// removes: one another workstation added after the window read the steps,
// whose place the window never showed. The template is held for update, so
// none is added until the write ends.
bool addedMeanwhile(const db::Db &db, const QString &templateCode, const std::vector<RouteStepRow> &steps,
                    const std::vector<RouteStepRow> &removed) {
    // Collects the IDs the window knew about, kept and removed alike. If it read steps 11 and 12
    // and the table now has 11, 12 and 13 live, 13 is not in the set and the save is refused;
    // otherwise 13 would keep its old position beside the renumbered ones.
    QSet<QString> read;
    for (const auto *rows : {&steps, &removed})
        for (const RouteStepRow &r : *rows)
            if (r.image)
                read.insert(db::comparedText(r.image->key()));
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID FROM 经费报销审批路径详细 WHERE 路径编号 = ? "
                                                      "AND 终止日期 IS NULL"),
                                       {templateCode}))
        if (!read.contains(db::comparedText(r.value(0))))
            return true;
    return false;
}

// The steps written under the template of the list, held for them.
db::WriteResult writeSteps(const db::Db &db, const db::ListHandle<RouteTemplateRecord> &listed,
                           const std::vector<RouteStepRow> &steps, const std::vector<RouteStepRow> &removed,
                           const QString &userId) {
    // The template is held before its steps are looked at. Other step saves of the same template
    // wait on this row, which is what makes the checks below still true when the writing starts.
    const db::HoldOutcome held = holdLiveTemplate(db, listed);
    if (!held)
        return *held.refusal;
    const QString templateCode = held.stored.value(QStringLiteral("路径编号")).toString();
    const QString which = QStringLiteral("审批路径“%1”的审批环节").arg(templateCode);
    if (const auto why = stepRefusal(db, steps))
        return db::WriteResult::refused(*why);
    if (const auto refusal = holdSteps(db, templateCode, steps, removed, which))
        return *refusal;
    if (addedMeanwhile(db, templateCode, steps, removed))
        return db::WriteResult::changedMeanwhile(which);
    // Nothing is written until every check has passed. A removed row without an image was never
    // stored, so there is nothing to delete.
    for (const RouteStepRow &r : removed)
        if (r.image)
            db.exec(QStringLiteral("DELETE FROM 经费报销审批路径详细 WHERE ID = ?"), {r.image->key()});
    const QDate today = core::serverDate(db);
    // Positions are rebuilt from the order of the list, starting at 1. For a list of step 12, a
    // new step and step 11, they become 1, 2 and 3; stored steps keep their ID and start date, and
    // the new one starts today.
    int position = 0;
    for (const RouteStepRow &s : steps) {
        ++position;
        if (s.image) {
            db.exec(QStringLiteral("UPDATE 经费报销审批路径详细 SET 序 = ?, 部门 = ?, 岗位 = ?, CzyDH = ?, UpdateDate = %1 "
                                   "WHERE ID = ?")
                        .arg(db.dialect().now()),
                    {position, s.departmentCode, s.postCode, userId, s.image->key()});
        } else {
            db.exec(QStringLiteral("INSERT INTO 经费报销审批路径详细 (路径编号, 序, 部门, 岗位, 开始日期, CzyDH, UpdateDate) "
                                   "VALUES (?, ?, ?, ?, ?, ?, %1)")
                        .arg(db.dialect().now()),
                    {templateCode, position, s.departmentCode, s.postCode, today, userId});
        }
    }
    return db::WriteResult::done();
}


}  // namespace

const db::RecordShape &RouteTemplateRecord::shape() {
    static const db::RecordShape s = db::RecordShape::wholeRow(kTemplates, QStringLiteral("ID"));
    return s;
}

// The lower bound belongs to the band and the upper does not, and zero leaves a side open. With
// bands 0 to 1000 and 1000 to 0, an amount of 1000 fails the first (1000 < 1000 is false) and is
// taken by the second, so adjoining bands share no amount.
bool bandTakes(const AmountBand &band, Money amount) {
    return (band.lower.isZero() || band.lower <= amount) && (band.upper.isZero() || amount < band.upper);
}

// Two bands meet when each one's lower bound lies below the other's upper. For 0 to 1000 and 1000
// to 0, the second test asks 1000 < 1000 and fails, so they may stand side by side; 500 to 0
// against 0 to 1000 passes both tests and overlaps. This must stay in step with bandTakes, or one
// amount could match two templates.
bool bandsOverlap(const AmountBand &a, const AmountBand &b) {
    const auto below = [](Money lower, const AmountBand &band) { return band.upper.isZero() || lower < band.upper; };
    return below(effectiveLower(a), b) && below(effectiveLower(b), a);
}

QString bandText(const AmountBand &band) {
    return band.lower.toPlain() + QStringLiteral(" - ") +
           (band.upper.isZero() ? QStringLiteral("不限") : band.upper.toPlain());
}

BandReading readBand(const QString &lowerText, const QString &upperText) {
    const std::optional<Money> lower = boundIn(lowerText);
    if (!lower)
        return {std::nullopt, QStringLiteral("金额下限必须是不小于0的数字，最多两位小数!")};
    const std::optional<Money> upper = boundIn(upperText);
    if (!upper)
        return {std::nullopt, QStringLiteral("金额上限必须是不小于0的数字，最多两位小数!")};
    // Bounds are compared when both are set; 500 with an upper of 0 is an open band and passes.
    // Equal bounds are refused too, because a band from 500 up to but excluding 500 would take no
    // amount.
    if (!lower->isZero() && !upper->isZero() && !(*lower < *upper))
        return {std::nullopt, QStringLiteral("金额下限必须小于金额上限!")};
    return {AmountBand{*lower, *upper}, QString()};
}

// Four digits is a minimum width: 7 gives B0007 and 12345 gives B12345.
QString routeTemplateCode(qint64 running) {
    return QStringLiteral("B") + QStringLiteral("%1").arg(running, 4, 10, QLatin1Char('0'));
}

namespace {

const db::Numbering &templateNumbering() {
    static const db::Numbering n{kTemplates, QStringLiteral("路径编号"), routeTemplateCode};
    return n;
}

// The constant exists for its initialiser, which registers the numbering when the program loads.
// It reads kTemplates, so it must stay below that definition: constants in one source file are
// initialised from top to bottom.
const bool kDeclared = db::declareNumbering(templateNumbering());

}  // namespace

std::vector<funds::CodeName> liveFundCategories(const db::Db &db) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT 经费类别编号, 经费类别名称 FROM 经费类别设置 WHERE 终止日期 IS NULL "
                                         "ORDER BY 经费类别编号"));
    std::vector<funds::CodeName> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// The category name comes from a subquery because a join would list a template once for every row
// carrying its category code. EXISTS leaves out templates whose category code has no row at all,
// while those of an ended category are still listed.
std::vector<RouteTemplate> loadLiveTemplates(const db::Db &db) {
    // A category code may stand in several rows; the first one names it.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT t.ID, t.路径编号, t.路径名称, t.经费类别编号, "
        "(SELECT c.经费类别名称 FROM 经费类别设置 c WHERE c.经费类别编号 = t.经费类别编号 ORDER BY c.ID LIMIT 1), "
        "t.金额下限, t.金额上限, t.开始日期, t.备注, ") + RouteTemplateRecord::shape().selectList(QStringLiteral("t")) +
        QStringLiteral(" FROM 经费报销路径设置 t "
        "WHERE t.终止日期 IS NULL AND EXISTS (SELECT 1 FROM 经费类别设置 c WHERE c.经费类别编号 = t.经费类别编号) "
        "ORDER BY t.经费类别编号, t.路径编号"));
    std::vector<RouteTemplate> out;
    while (q.next()) {
        RouteTemplate t;
        // Values are read by position: 0 to 8 are the columns written out in the query, and the
        // shape's own columns follow. A column inserted among the first nine shifts these numbers.
        t.id = q.value(0).toLongLong();
        t.code = q.value(1).toString();
        t.name = q.value(2).toString();
        t.category = {q.value(3).toString(), q.value(4).toString()};
        // The image keeps the row as read, for a later save or delete to compare; the handle
        // carries just the ID and is enough where no comparison is wanted.
        t.image = RouteTemplateRecord::imageOf(q);
        t.handle = RouteTemplateRecord::handleOf(t.id);
        t.band = {Money::fromVariant(q.value(5)), Money::fromVariant(q.value(6))};
        t.start = dates::dateFromDb(q.value(7));
        t.notes = q.value(8).toString();
        out.push_back(t);
    }
    return out;
}

// Changes the template when the edit carries the image it was read from, and otherwise adds a new
// one under the next code. On success `listed`, if given, receives the live templates including
// this change; on a refusal it is left untouched.
db::WriteResult saveTemplate(const db::Db &db, const core::ActingUser &user, const TemplateEdit &given,
                             std::vector<RouteTemplate> *listed) {
    db::GuardedWrite guard;
    TemplateEdit edit = given;
    edit.categoryCode = door::code(edit.categoryCode);
    if (const auto refusal = bandRefusal(edit.band))
        return db::WriteResult::refused(*refusal);
    // The list as this save leaves it, read before it commits.
    const auto listedAfter = [&](db::WriteResult r) {
        if (r.isDone() && listed)
            *listed = loadLiveTemplates(db);
        return r;
    };
    if (edit.asRead)
        return writeRoutes(db, user, [&](const QString &userId) {
            return listedAfter(updateTemplate(db, *edit.asRead, edit, userId));
        });
    // An insert runs under writeWithNewNumber instead of writeRoutes, so the user's right is
    // checked here by hand, before the category is locked or a number taken.
    return db::writeWithNewNumber(db, templateNumbering(), [&](db::NumberTaker &n) {
        const core::Acting acting = core::actAs(db, user, kRouteRight);
        if (!acting)
            return *acting.refusal;
        return listedAfter(insertTemplate(db, edit, n, acting.actor.employeeId));
    });
}

namespace {

// Ending keeps the row and its steps and sets the end date, which takes the template out of the
// live list and frees its band for another one.
template <class Template>
db::WriteResult endListedOrShown(const db::Db &db, const core::ActingUser &user, const Template &listed) {
    return writeRoutes(db, user, [&](const QString &userId) {
        if (const db::HoldOutcome held = holdLiveTemplate(db, listed); !held)
            return *held.refusal;
        return db::oneRowChanged(db.execAffected(
            QStringLiteral("UPDATE 经费报销路径设置 SET 终止日期 = ?, CzyDH = ?, UpdateDate = %1 "
                           "WHERE ID = ? AND 终止日期 IS NULL")
                .arg(db.dialect().now()),
            {core::serverDate(db), userId, listed.key()}));
    });
}

}  // namespace

// Ends the template by its list handle, without comparing the row with what a window showed; the
// overload below makes that comparison.
db::WriteResult endTemplate(const db::Db &db, const core::ActingUser &user,
                            const db::ListHandle<RouteTemplateRecord> &listed) {
    db::GuardedWrite guard;
    return endListedOrShown(db, user, listed);
}

db::WriteResult endTemplate(const db::Db &db, const core::ActingUser &user, const db::Image<RouteTemplateRecord> &shown) {
    db::GuardedWrite guard;
    return endListedOrShown(db, user, shown);
}

db::WriteResult deleteTemplate(const db::Db &db, const core::ActingUser &user,
                               const db::Image<RouteTemplateRecord> &shown) {
    db::GuardedWrite guard;
    return writeRoutes(db, user, [&](const QString &) {
        const db::HoldOutcome held = holdTemplate(db, shown);
        if (!held)
            return *held.refusal;
        const QString code = held.stored.value(QStringLiteral("路径编号")).toString();
        // Live steps block the delete. The count holds until the DELETE because writeSteps must
        // lock this same template row before it can add a step.
        const int steps = db.scalar(QStringLiteral("SELECT COUNT(*) FROM 经费报销审批路径详细 "
                                                   "WHERE 路径编号 = ? AND 终止日期 IS NULL"),
                                    {code})
                              .toInt();
        if (steps > 0)
            return db::WriteResult::refused(QStringLiteral("审批路径代号= ") + code +
                                            QStringLiteral(" 有审批路径关联,不能删除!"));
        db.exec(QStringLiteral("DELETE FROM 经费报销路径设置 WHERE ID = ?"), {shown.key()});
        return db::WriteResult::done();
    });
}

const db::RecordShape &RouteStepRecord::shape() {
    static const db::RecordShape shape = funds::postRowShape(stepTable());
    return shape;
}

// The order matters to the caller, since a save numbers the steps by their place in the list; the
// ID settles ties between equal positions.
std::vector<RouteStepRow> loadRouteSteps(const db::Db &db, const QString &templateCode) {
    return funds::postRowsOf<RouteStepRecord>(funds::postRowRecords(db, stepTable(), templateCode, QStringLiteral("t.序, t.ID")),
                                              [](const QSqlRecord &r) { return RouteStepRecord::imageOf(r); });
}

db::WriteResult saveRouteSteps(const db::Db &db, const core::ActingUser &user,
                               const db::ListHandle<RouteTemplateRecord> &listed, const std::vector<RouteStepRow> &given,
                               const std::vector<RouteStepRow> &removed, std::vector<RouteStepRow> *saved) {
    db::GuardedWrite guard;
    std::vector<RouteStepRow> steps = given;
    for (RouteStepRow &s : steps) {
        s.departmentCode = door::code(s.departmentCode);
        s.postCode = door::code(s.postCode);
    }
    // Kept and removed rows go into one list of keys, so that a stored step named twice is refused
    // before anything is written. A step in both lists would otherwise be deleted first and then
    // updated to no effect.
    QVariantList keys;
    funds::addStoredKeys(keys, steps);
    funds::addStoredKeys(keys, removed);
    if (const auto refusal = funds::sameRowTwice(keys))
        return *refusal;
    return writeRoutes(db, user, [&](const QString &userId) {
        const db::WriteResult r = writeSteps(db, listed, steps, removed, userId);
        // The steps are read again within the write, so that newly added ones come back with their
        // stored IDs and images and the next save can hold them. The handle knows just the ID,
        // hence the lookup of the code.
        if (r.isDone() && saved) {
            const QString code =
                db.scalar(QStringLiteral("SELECT 路径编号 FROM 经费报销路径设置 WHERE ID = ?"), {listed.key()}).toString();
            *saved = loadRouteSteps(db, code);
        }
        return r;
    });
}

}  // namespace reimbursement
