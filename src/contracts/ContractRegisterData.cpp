/*
 * Reads contracts for the register's list, editor and viewer, and carries out the writes made on
 * them. A write on a stored contract starts from the image or list handle a read took: it holds
 * the row against that, runs its checks, changes the row and, where asked, reads the contract back
 * into `saved` before the commit. A new contract has nothing to hold and takes a typed or a
 * counted number instead. Refusals travel back as db::WriteResult with the text for the user.
 * Column lists and the index reads behind them form pairs that must change together.
 */
#include "contracts/ContractRegisterData.h"

#include "contracts/ContractActing.h"
#include "core/LargeObjects.h"
#include "platform/db/GuardedWrite.h"
#include "core/PostHolders.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <variant>

namespace contracts::reg {

namespace {

// The condition under which a contract may be saved or submitted, as the
// circulation's statements carry it.
const QString kUnfinished = QStringLiteral(
    "(合同状态 IS NOT NULL AND 合同状态 NOT IN ('履行中', '已中止', '已作废', '履行完成'))");
const QString kNotSubmitted = QStringLiteral("提交日期 IS NULL");
// The list deletes only a contract that never went into circulation.
const QString kNeverSubmitted = QStringLiteral("提交日期 IS NULL AND 流转结束日期 IS NULL AND 流转通过 IS NULL");

// readContract relies on these positions, from 0 (ID) to 29 (作废日期). A column put in the middle
// shifts those after it without a compile error; one added at the end is read as 30.
const QString kContractColumns = QStringLiteral(
    "合同信息.ID, 合同编号, 流水号, 合同名称, 合同信息.合同类型, 对方单位, 客户编号, 是否是合格供方, 合格供方代码,"
    " 对方开户行, 对方帐号, 合同金额, 合同起始日期, 合同终止日期, 合同期限, 合同信息.字, 主要条款, 对方签约人,"
    " 签约人, 对应部门, 合同状态, 合同签订日期, 合同生效日期, 合同中止日期, 中止原因, 对应续约合同编号, 提交日期,"
    " 流转结束日期, 流转通过, 作废日期");

QString text(const QSqlRecord &r, int i) { return r.value(i).toString(); }

QDate day(const QSqlRecord &r, int i) { return dates::dateFromDb(r.value(i)); }

// Fills `c` from the columns of kContractColumns, read by their index, each
// value once.
void readContract(const QSqlRecord &r, Contract &c) {
    c.id = r.value(0).toLongLong();
    c.number = text(r, 1);
    c.running = r.value(2).toLongLong();
    c.name = text(r, 3);
    c.typeCode = text(r, 4);
    c.counterparty = text(r, 5);
    c.customerCode = text(r, 6);
    c.qualified = r.value(7).toInt() != 0;
    c.supplierCode = text(r, 8);
    c.bank = text(r, 9);
    c.account = text(r, 10);
    // A null amount leaves the optional unset, so that "no amount given" stays apart from a stored
    // zero; editValues writes an unset amount back as null.
    if (const QVariant amount = r.value(11); !amount.isNull())
        c.amount = Money::fromVariant(amount);
    c.start = day(r, 12);
    c.end = day(r, 13);
    c.term = text(r, 14);
    c.termUnit = text(r, 15);
    c.terms = text(r, 16);
    c.otherSignatory = text(r, 17);
    c.ownSignatory = text(r, 18);
    c.department = text(r, 19);
    // As text a null state and an empty one look the same, so null is noted apart: offeredActions
    // closes a contract without a state to everything but its log.
    c.stateIsNull = r.isNull(20);
    c.state = text(r, 20);
    c.signing = day(r, 21);
    c.effective = day(r, 22);
    c.terminated = day(r, 23);
    c.reason = text(r, 24);
    c.renewedBy = text(r, 25);
    c.submitted = dates::fromDb(r.value(26));
    c.circulationEnded = dates::fromDb(r.value(27));
    // Null means that no outcome is recorded; circulation() counts that as not passed once an end
    // date is there.
    if (const QVariant passed = r.value(28); !passed.isNull())
        c.passed = passed.toInt() != 0;
    c.voided = day(r, 29);
}

std::optional<QSqlRecord> firstContractRow(const db::Db &db, const QString &where, const QVariant &key) {
    // The shape's columns follow the fixed ones, which keeps the indexes readContract uses in
    // place. One statement thus yields both the fields and the columns the images are taken from.
    // `where` is pasted into the SQL as it stands and must hold exactly one placeholder, for
    // `key`.
    const auto rows = db.rows(QStringLiteral("SELECT ") + kContractColumns + QStringLiteral(", ") +
                                  RegisteredContract::shape().selectList() + QStringLiteral(" FROM 合同信息 WHERE ") +
                                  where,
                              {key});
    if (rows.empty())
        return std::nullopt;
    // ID finds one row at most. By contract number the front row is taken, with no order asked
    // for, so that lookup leans on numbers being unique.
    return rows.front();
}

// The numbering of automatic contract numbers: one running count over the
// whole table, whatever the prefix.
db::Numbering numberingFor(const QString &prefix) {
    // The prefix is captured by value because the numbering is used after this function has
    // returned.
    return {QStringLiteral("合同信息"), QStringLiteral("合同编号"),
            [prefix](qint64 n) { return autoNumberText(prefix, n); }};
}
// Runs while the program initialises its statics, ahead of any insert. The prefix HT serves this
// declaration; an insert builds its numbering again with the prefix of the contract's own type.
const bool kDeclared = db::declareNumbering(numberingFor(QStringLiteral("HT")));

QVariantList editValues(const ContractEdit &e) {
    // The order is that of kEditColumns, value for column: insertRow and updateContract both bind
    // this list by position. The supplier code is left out because the two treat it differently.
    return {db::orNull(e.name),
            e.typeCode,
            db::orNull(e.counterparty),
            db::orNull(e.bank),
            db::orNull(e.account),
            e.qualified ? 1 : 0,
            e.amount ? QVariant::fromValue(*e.amount) : QVariant(),
            db::orNull(e.start),
            db::orNull(e.end),
            db::orNull(e.terms),
            db::orNull(e.otherSignatory),
            db::orNull(e.ownSignatory)};
}
const QString kEditColumns = QStringLiteral(
    "合同名称, 合同类型, 对方单位, 对方开户行, 对方帐号, 是否是合格供方, 合同金额, 合同起始日期, 合同终止日期,"
    " 主要条款, 对方签约人, 签约人");

qint64 insertRow(const db::Db &db, const ContractEdit &e, const QString &number, const QVariant &running,
                 const QString &department) {
    // Five values follow the twelve of editValues, in the order of the columns named after
    // kEditColumns, which makes the seventeen placeholders below. A typed number comes with a null
    // `running`, a counted one with its count.
    QVariantList values = editValues(e);
    values << number << running << db::orNull(department) << kSigningUp << door::code(e.supplierCode);
    return db.insertReturningId(QStringLiteral("INSERT INTO 合同信息 (") + kEditColumns +
                                    QStringLiteral(", 合同编号, 流水号, 对应部门, 合同状态, 合格供方代码)"
                                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                values);
}

}  // namespace

// The state part demands a state that is not null, so a contract without one is not open for
// saving, in line with offeredActions, which offers no save for it either.
QString offeredForSave() { return kUnfinished + QStringLiteral(" AND ") + kNotSubmitted; }

const db::RecordShape &RegisteredContract::shape() {
    return wholeContract();
}

const db::RecordShape &RegisterAttachment::shape() {
    // Built once, at the first call, and shared from then on. 附件 is declared as a file column,
    // apart from the ordinary ones.
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同信息附件"), QStringLiteral("ID"), {db::fileColumn(QStringLiteral("附件"))});
    return shape;
}

Circulation Contract::circulation() const {
    // The dates decide before the outcome does: without a submission date the other two columns
    // are not looked at, and `passed` counts only after circulation has ended. Submitted and ended
    // with a null outcome gives NotPassed.
    if (!submitted.isValid())
        return Circulation::NotSubmitted;
    if (!circulationEnded.isValid())
        return Circulation::InCirculation;
    return passed.value_or(false) ? Circulation::Passed : Circulation::NotPassed;
}

std::vector<ContractType> contractTypes(const db::Db &db) {
    std::vector<ContractType> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral(
             "SELECT ID, 合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转 FROM 合同类型 ORDER BY ID")))
        out.push_back({r.value(0).toLongLong(), text(r, 1), text(r, 2), text(r, 3), text(r, 4), text(r, 5),
                       r.value(6).toInt() != 0});
    return out;
}

namespace {
Contract contractFrom(const QSqlRecord &r, db::Image<RegisteredContract> image,
                      db::Image<circulation::CirculatedContract> circulationImage) {
    Contract c;
    readContract(r, c);
    c.image = std::move(image);
    c.circulationImage = std::move(circulationImage);
    return c;
}
}  // namespace

std::optional<Contract> loadContract(const db::Db &db, qint64 id) {
    const auto row = firstContractRow(db, QStringLiteral("ID = ?"), id);
    if (!row)
        return std::nullopt;
    // Both images come from the same record, so the register's writes and the circulation's
    // approval start from one and the same state of the contract.
    return contractFrom(*row, RegisteredContract::imageOf(*row), circulation::CirculatedContract::imageOf(*row));
}

std::optional<Contract> loadContractByNumber(const db::Db &db, const QString &number) {
    const auto row = firstContractRow(db, QStringLiteral("合同编号 = ?"), number);
    if (!row)
        return std::nullopt;
    return contractFrom(*row, RegisteredContract::imageOf(*row), circulation::CirculatedContract::imageOf(*row));
}

namespace {
// The contract as the write under way left it, read before it commits: the
// image a window keeps after its own write, which another workstation's
// change landing after the commit cannot become.
void keepSaved(const db::Db &db, qint64 id, Contract *saved) {
    if (!saved)
        return;
    // When the row cannot be read back, `saved` keeps what the caller had in it.
    if (std::optional<Contract> c = loadContract(db, id))
        *saved = std::move(*c);
}
}  // namespace

QString autoNumberText(const QString &prefix, qint64 running) {
    // The count is filled with zeros to eight digits: prefix HT and count 42 give HT-00000042. A
    // longer count is written in full, not cut. The prefix is joined on outside arg(), so a
    // percent sign in it is not taken for a place marker.
    return prefix + QLatin1Char('-') + QStringLiteral("%1").arg(running, 8, 10, QLatin1Char('0'));
}

QString numberPrefix(const db::Db &db, const QString &typeName) {
    // Looked up by the type's name, not its code. Where several types share the name, the one with
    // the lowest ID gives the prefix.
    return db.scalar(QStringLiteral("SELECT 字 FROM 合同类型 WHERE 合同类型 = ? ORDER BY ID"), {typeName}).toString();
}

Offered offeredActions(const Contract &c, const QDate &today) {
    Offered o;
    // The state is looked at first and the circulation dates only for the states left over, so a
    // contract in force is judged as such whatever its dates say. A contract ending today already
    // counts as expired, as in the list's Expired filter.
    if (c.state == kInForce) {
        o.renew = o.terminate = o.statusFrame = o.showLog = true;
        o.expired = c.end.isValid() && c.end <= today;
        return o;
    }
    if (c.state == kTerminated) {
        o.renew = o.statusFrame = o.showLog = true;
        return o;
    }
    o.showLog = true;
    // A void or completed contract is closed: it is only looked at.
    if (c.stateIsNull || c.state == kVoided || c.state == kCompleted)
        return o;
    // Submit and save are open before submission alone. In circulation, and after a refusal there,
    // just the log remains.
    switch (c.circulation()) {
    case Circulation::NotSubmitted:
        o.showLog = false;
        o.submit = o.save = o.voidOrDelete = true;
        break;
    case Circulation::InCirculation:
    case Circulation::NotPassed:
        break;
    case Circulation::Passed:
        o.statusFrame = true;
        // After approval the steps follow one another by the first date still missing: signing,
        // then effect, then termination. A contract signed on 1 March with no effective date is
        // offered putIntoEffect and nothing of the other steps.
        if (!c.signing.isValid()) {
            o.sign = o.voidOrDelete = true;
        } else if (!c.effective.isValid()) {
            o.putIntoEffect = true;
        } else if (!c.terminated.isValid()) {
            o.terminate = true;
        }
        break;
    }
    return o;
}

QString typeGoneMessage(const QString &typeCode) {
    return QStringLiteral("合同类型%1已不存在，请重新选择合同类型").arg(typeCode);
}

namespace {

// The type is held until the contract is stored, so that it cannot be
// deleted in between; a type already gone refuses the write. Its category
// (付款合同 or 收款合同) when it stands.
std::variant<QString, db::WriteResult> heldTypeCategory(const db::Db &db, const QString &typeCode) {
    // Lock first, read second: the category returned belongs to a type that can no longer change
    // under this transaction. The shared lock lets other contracts of the same type be stored at
    // the same time.
    if (!db::lockRow(db, QStringLiteral("合同类型"), QStringLiteral("合同类型编号"), typeCode, db::Lock::Share))
        return db::WriteResult::refused(typeGoneMessage(typeCode));
    return db.scalar(QStringLiteral("SELECT 合同类别 FROM 合同类型 WHERE 合同类型编号 = ?"), {typeCode}).toString();
}

std::optional<db::WriteResult> refuseGoneType(const db::Db &db, const QString &typeCode) {
    const auto category = heldTypeCategory(db, typeCode);
    if (const auto *refusal = std::get_if<db::WriteResult>(&category))
        return *refusal;
    return std::nullopt;
}

// The department is held until the contract is stored under it.
std::optional<db::WriteResult> refuseGoneDepartment(const db::Db &db, const QString &department) {
    // Locking and the check for existence are one step, so the department cannot vanish between
    // them. A shared lock is enough, as the department itself is not written.
    if (db::lockRow(db, QStringLiteral("职能部门new"), QStringLiteral("职能部门编号"), department, db::Lock::Share))
        return std::nullopt;
    return db::WriteResult::refused(departmentGoneMessage(department));
}

// A qualified counterpart names a current supplier, held until the contract
// is stored; `kept` is the code the contract already holds, which stays
// even after its supplier was retired.
std::optional<db::WriteResult> refuseSupplier(const db::Db &db, const ContractEdit &e, const QString &kept = {}) {
    if (!e.qualified)
        return std::nullopt;
    const QString code = door::code(e.supplierCode);
    // On an update, a code that is unchanged passes without a look at the supplier table. An
    // insert hands over no kept code, so there the supplier must be current.
    if (!kept.isEmpty() && code == kept)
        return std::nullopt;
    // The lock clause makes the check hold until the transaction ends: a supplier found without an
    // end date cannot be retired before the contract is stored. An empty code is refused without a
    // query.
    if (!code.isEmpty() &&
        db.rows(QStringLiteral("SELECT 供应商编号 FROM 供方信息 WHERE 供应商编号 = ? AND 结束日期 IS NULL") +
                    db::lockClause(db, db::Lock::Share),
                {code})
            .size() == 1)
        return std::nullopt;
    return db::WriteResult::refused(supplierGoneMessage(code));
}

// What the editor requires before a save, in its words: a name and the
// contract's period (the amount may be left empty; it carries at most two
// decimals).
std::optional<db::WriteResult> refuseValues(const ContractEdit &e) {
    // Trimmed for the test alone: a name of blanks is refused, while one with blanks around it is
    // stored as typed.
    if (e.name.trimmed().isEmpty())
        return db::WriteResult::refused(QStringLiteral("合同名称不能为空，请填写合同名称!"));
    if (!e.start.isValid() || !e.end.isValid())
        return db::WriteResult::refused(QStringLiteral("请输入正确合同的起止日期"));
    // Has to come before the amount check, which reads the value.
    if (!e.amount)
        return std::nullopt;
    if (const auto refusal = door::amountRefusal(*e.amount, QStringLiteral("合同金额")))
        return db::WriteResult::refused(*refusal);
    return std::nullopt;
}

// The user acting for a new contract of the department: the register's
// right, and the department within his reach.
std::optional<db::WriteResult> refuseActing(const db::Db &db, const core::ActingUser &user, const QString &department) {
    // The right comes first, and it yields the actor whose reach is then tested; without it there
    // is no one to test the department against.
    const core::Acting acting = core::actAs(db, user, kRegisterRight);
    if (!acting)
        return acting.refusal;
    return core::reachRefusal(db, acting.actor, department, kEveryDepartmentRight);
}

// The renewed contract names its successor: it is held, as the editor read
// it, for the link, which only a terminated contract takes.
db::WriteResult linkRenewed(const db::Db &db, const db::Image<RegisteredContract> &renewed, const QString &number) {
    // Goes through the same hold as the other actions, so a renewed contract that was changed
    // since the editor read it refuses the link and, with it, the new contract.
    const HeldContract held = holdContractFor(db, renewed, ContractAction::LinkRenewal, db::Lock::Update);
    if (!held)
        return *held.refusal;
    db.exec(QStringLiteral("UPDATE 合同信息 SET 对应续约合同编号 = ? WHERE ID = ?"), {number, renewed.key()});
    return db::WriteResult::done();
}

// What ends an insert once its row is stored: the renewed contract's link.
db::WriteResult finishInsert(const db::Db &db, const db::Image<RegisteredContract> *renewed, const QString &number,
                             qint64 id, Contract *saved) {
    // The link comes before keepSaved, so that a refused link leaves `saved` untouched. The caller
    // gets the refusal instead of the new ID and does not commit the inserted row.
    if (renewed)
        if (const db::WriteResult linked = linkRenewed(db, *renewed, number); !linked)
            return linked;
    keepSaved(db, id, saved);
    return db::WriteResult::done(id);
}

}  // namespace

std::optional<QString> typedNumberRefusal(const QString &typed) {
    // Blanks at either end are refused with a message of their own rather than cut off, so the
    // number stored is exactly the one the user sees.
    if (typed.trimmed() != typed)
        return kNumberBlanks;
    return door::newCode(typed, QStringLiteral("合同编号"), true).refusal;
}

QString numberTakenMessage(const QString &number) {
    return number + QStringLiteral("编号的合同已经存在，请输入其他的合同编号");
}

QString departmentGoneMessage(const QString &department) {
    return QStringLiteral("部门%1不存在，请重新选择部门").arg(department);
}

QString supplierGoneMessage(const QString &supplierCode) {
    return QStringLiteral("合格供方“%1”不存在或已不是合格供方，请重新选择供方单位").arg(supplierCode);
}

namespace {

db::WriteResult insertContractAsTyped(const db::Db &db, const core::ActingUser &user, const ContractEdit &e,
                                      const QString &typeName, const QString &typedNumber,
                                      const QString &givenDepartment, const db::Image<RegisteredContract> *renewed,
                                      QString &number, Contract *saved) {
    if (const auto refusal = refuseValues(e))
        return *refusal;
    const QString department = door::code(givenDepartment);
    // Shared by both ways of numbering and called inside their transaction, since the locks it
    // takes on type, supplier and department must last until the row is stored. The order of the
    // checks also settles which message the user gets when several fail.
    const auto refuseCodes = [&]() -> std::optional<db::WriteResult> {
        if (auto refusal = refuseActing(db, user, department))
            return refusal;
        if (auto refusal = refuseGoneType(db, e.typeCode))
            return refusal;
        if (auto refusal = refuseSupplier(db, e))
            return refusal;
        return refuseGoneDepartment(db, department);
    };
    if (!typedNumber.isEmpty()) {
        // Handed back before the checks, so the caller has the number even when the insert is
        // refused.
        number = typedNumber;
        if (const auto refusal = typedNumberRefusal(typedNumber))
            return db::WriteResult::refused(*refusal);
        try {
            db::Transaction tx(db);
            if (auto refusal = refuseCodes())
                return *refusal;
            // Catches the usual case, a number that is already stored, with a readable message. It
            // cannot see a row another workstation has not committed yet; the unique violation
            // caught below covers that one.
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 = ?"), {typedNumber}).toInt() > 0)
                return db::WriteResult::refused(numberTakenMessage(typedNumber));
            const db::WriteResult r =
                finishInsert(db, renewed, typedNumber, insertRow(db, e, typedNumber, QVariant(), department), saved);
            // Committing is tied to the result: a refusal that comes after the insert, such as a
            // refused renewal link, must not leave the new row behind.
            if (r.isDone())
                tx.commit();
            return r;
        } catch (const db::DbError &err) {
            // Two users typing the same number can both pass the count above; the database then
            // rejects the second insert, and that user gets the same message as for a number found
            // stored. Other database errors go on to the caller.
            if (db::isUniqueViolation(err))
                return db::WriteResult::refused(numberTakenMessage(typedNumber));
            throw;
        }
    }
    // The prefix is read before the numbered write starts, from the type's name, whereas the type
    // itself is checked by its code inside that write.
    const db::Numbering numbering = numberingFor(numberPrefix(db, typeName));
    return db::writeWithNewNumber(db, numbering, [&](db::NumberTaker &taker) {
        if (auto refusal = refuseCodes())
            return *refusal;
        // Taken after the refusals, so a contract turned down by them asks for no number. Text and
        // count come from the same take and are stored together in 合同编号 and 流水号.
        const db::NewNumber n = taker.take();
        number = n.text;
        return finishInsert(db, renewed, n.text, insertRow(db, e, n.text, n.running, department), saved);
    });
}

}  // namespace

db::WriteResult insertContract(const db::Db &db, const core::ActingUser &user, const ContractEdit &e,
                               const QString &typeName, const QString &typedNumber, const QString &department,
                               QString &number, Contract *saved) {
    db::GuardedWrite guard;
    return db::refuseTooLongText(
        [&] { return insertContractAsTyped(db, user, e, typeName, typedNumber, department, nullptr, number, saved); });
}

db::WriteResult insertRenewal(const db::Db &db, const core::ActingUser &user,
                              const db::Image<RegisteredContract> &renewed, const ContractEdit &e,
                              const QString &typeName, const QString &typedNumber, QString &number,
                              Contract *saved) {
    db::GuardedWrite guard;
    // Filed under the renewed contract's department, as its image says: the
    // link then checks that it is still as read.
    const QString department = renewed.value(QStringLiteral("对应部门")).toString();
    return db::refuseTooLongText(
        [&] { return insertContractAsTyped(db, user, e, typeName, typedNumber, department, &renewed, number, saved); });
}

namespace {

// A write of the contract's own row.
// `saved` (when given) gets the contract as the write left it.
template <class Held, class Write>
db::WriteResult onHeld(const db::Db &db, const core::ActingUser &user, const Held &asRead, ContractAction action,
                       Contract *saved, Write write) {
    // Holds the contract for update, lets `write` work on it and then reads it back. `write`
    // receives the row as stored under the lock and need not check the image again.
    return onRegisterContract(db, user, asRead, action, db::Lock::Update, [&](const HeldContract &held) {
        // Read back only after a write that went through; on a refusal the window keeps the
        // contract and image it had.
        const db::WriteResult written = write(held);
        if (written)
            keepSaved(db, asRead.key().toLongLong(), saved);
        return written;
    });
}

// Sets columns of the held contract's row.
db::WriteResult setOn(const db::Db &db, const HeldContract &held, const QString &set, QVariantList values) {
    // The ID goes last, behind the values of `set`, as its placeholder stands in the WHERE clause.
    // `set` needs one placeholder for each value handed in.
    values << held.stored.value(QStringLiteral("ID"));
    db.exec(QStringLiteral("UPDATE 合同信息 SET ") + set + QStringLiteral(" WHERE ID = ?"), values);
    return db::WriteResult::done();
}

// The plan tables of each category: 付款合同 show their payment plans, 收款合同
// their receipt plans (the register's older 收款计划表 too).
const char *const kInstalmentTables[] = {"合同付款计划表", "合同收款计划表", "收款计划表"};

}  // namespace

bool hasInstalments(const db::Db &db, const QString &number) {
    // Stops at the first table with a row for this number: whether there is a plan is what counts,
    // not how many.
    for (const char *table : kInstalmentTables)
        if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE 合同编号 = ? LIMIT 1").arg(QString::fromUtf8(table)), {number})
                .isValid())
            return true;
    return false;
}

QString categoryFixedMessage(const QString &storedCategory) {
    return QStringLiteral("该合同已有收付款计划，合同类型只能选择%1类的类型")
        .arg(storedCategory.isEmpty() ? QStringLiteral("原合同类别") : storedCategory);
}

db::WriteResult updateContract(const db::Db &db, const core::ActingUser &user,
                               const db::Image<RegisteredContract> &asRead, const ContractEdit &e, Contract *saved) {
    db::GuardedWrite guard;
    if (const auto refusal = refuseValues(e))
        return *refusal;
    return onHeld(db, user, asRead, ContractAction::EditRegister, saved, [&](const HeldContract &held) {
        const auto category = heldTypeCategory(db, e.typeCode);
        if (const auto *refusal = std::get_if<db::WriteResult>(&category))
            return *refusal;
        // The instalments are written with the contract held, so none can
        // appear between this check and the change of type.
        const QString number = held.stored.value(QStringLiteral("合同编号")).toString();
        // The stored side is the type the contract had when it was read. The hold has already
        // compared that image with the row, so it is the type being replaced.
        const QString storedCategory =
            db.scalar(QStringLiteral("SELECT 合同类别 FROM 合同类型 WHERE 合同类型编号 = ?"),
                      {asRead.value(QStringLiteral("合同类型"))})
                .toString();
        // A change within a category stays open even with a plan: from one 付款合同 type to another
        // passes, from 付款合同 to 收款合同 is refused, because the plan rows lie in the tables of the old
        // category.
        if (std::get<QString>(category) != storedCategory && hasInstalments(db, number))
            return db::WriteResult::refused(categoryFixedMessage(storedCategory));
        // The code the contract already had is passed as kept, so a contract whose supplier has
        // since been retired can still be edited in its other fields.
        if (auto refusal = refuseSupplier(db, e, asRead.value(QStringLiteral("合格供方代码")).toString()))
            return *refusal;
        QVariantList values = editValues(e);
        // These two feed the CASE below and so must follow the twelve edit values; setOn then adds
        // the ID as the last one.
        values << e.qualified << door::code(e.supplierCode);
        QString set = kEditColumns;
        // Turns the column list into assignments: "合同名称, 合同类型" becomes "合同名称 = ?, 合同类型" here, and
        // the last column gets its placeholder from the text added next. The CASE keeps the
        // supplier code already stored when the contract is no longer marked as qualified.
        set.replace(QStringLiteral(","), QStringLiteral(" = ?,"));
        set += QStringLiteral(" = ?, 合格供方代码 = CASE WHEN ? = 1 THEN ? ELSE 合格供方代码 END");
        return setOn(db, held, set, values);
    });
}

db::WriteResult signContract(const db::Db &db, const core::ActingUser &user, const db::Image<RegisteredContract> &asRead,
                             const QDate &date, const QString &otherSignatory, const QString &ownSignatory,
                             bool immediate, Contract *saved) {
    db::GuardedWrite guard;
    return onHeld(db, user, asRead, ContractAction::Sign, saved, [&](const HeldContract &held) {
        // Signing with immediate effect writes the same date as signing and effective date and
        // puts the contract in force at once. Otherwise the effective date stays empty, which is
        // what makes offeredActions offer putIntoEffect next.
        if (immediate)
            return setOn(db, held,
                         QStringLiteral("合同签订日期 = ?, 合同生效日期 = ?, 合同状态 = '履行中', 对方签约人 = ?, 签约人 = ?"),
                         {date, date, db::orNull(otherSignatory), db::orNull(ownSignatory)});
        return setOn(db, held, QStringLiteral("合同签订日期 = ?, 合同状态 = '签约完成', 对方签约人 = ?, 签约人 = ?"),
                     {date, db::orNull(otherSignatory), db::orNull(ownSignatory)});
    });
}

db::WriteResult putIntoEffect(const db::Db &db, const core::ActingUser &user,
                              const db::Image<RegisteredContract> &asRead, const QDate &date, Contract *saved) {
    db::GuardedWrite guard;
    return onHeld(db, user, asRead, ContractAction::PutIntoEffect, saved, [&](const HeldContract &held) {
        return setOn(db, held, QStringLiteral("合同生效日期 = ?, 合同状态 = '履行中'"), {date});
    });
}

db::WriteResult terminateContract(const db::Db &db, const core::ActingUser &user,
                                  const db::Image<RegisteredContract> &asRead, const QDate &date,
                                  const QString &reason, Contract *saved) {
    db::GuardedWrite guard;
    return onHeld(db, user, asRead, ContractAction::Terminate, saved, [&](const HeldContract &held) {
        return setOn(db, held, QStringLiteral("合同中止日期 = ?, 合同状态 = '已中止', 中止原因 = ?"),
                     {date, db::orNull(reason)});
    });
}

db::WriteResult endForRenewal(const db::Db &db, const core::ActingUser &user,
                              const db::Image<RegisteredContract> &asRead, const QDate &today, Contract *saved) {
    db::GuardedWrite guard;
    return onHeld(db, user, asRead, ContractAction::Renew, saved, [&](const HeldContract &held) {
        // A contract that was already terminated keeps its own date and reason. The result is
        // still done, so `saved` is filled and the renewal can go on.
        if (held.state == ContractState::Terminated)
            return db::WriteResult::done();
        return setOn(db, held, QStringLiteral("合同中止日期 = ?, 合同状态 = '已中止', 中止原因 = ?"),
                     {today, kRenewalReason});
    });
}

db::WriteResult voidContract(const db::Db &db, const core::ActingUser &user,
                             const db::Image<RegisteredContract> &asRead, const QDate &today, Contract *saved) {
    db::GuardedWrite guard;
    return onHeld(db, user, asRead, ContractAction::Void, saved, [&](const HeldContract &held) {
        return setOn(db, held, QStringLiteral("作废日期 = ?, 合同状态 = '已作废'"), {today});
    });
}

// The day after the old contract's end: one ending on 2024-12-31 is renewed from 2025-01-01.
// Without a valid end there is no start to propose.
QDate renewalStart(const QDate &previousEnd) { return previousEnd.isValid() ? previousEnd.addDays(1) : QDate(); }

namespace {

// Whether money moved on the contract, or a bill was issued for it: its
// payment and receipt records of every window, the single-screen receipts
// (booked by number without a plan row) and the lines of bills issued for it
// (ahead of the money too; lines written before they named the contract are
// found by the summary that names its number).
bool hasMoneyOrBills(const db::Db &db, qint64 id, const QString &number) {
    // The blank after the number closes it: the search for HT-1 does not find a summary written
    // for HT-12. The start of the summary is compared with substr, not LIKE, so percent signs and
    // underscores in a number stand for themselves.
    const QString billSummary = QStringLiteral("合同[") + number + QLatin1Char(' ');
    const std::pair<QString, QVariantList> counts[] = {
        {QStringLiteral("SELECT COUNT(*) FROM 合同付款记录 r JOIN 合同付款计划表 p ON p.ID = r.合同付款计划ID"
                        " WHERE p.合同编号 = ?"),
         {number}},
        {QStringLiteral("SELECT COUNT(*) FROM 合同收款记录 r JOIN 合同收款计划表 p ON p.ID = r.合同收款计划ID"
                        " WHERE p.合同编号 = ?"),
         {number}},
        {QStringLiteral("SELECT COUNT(*) FROM 合同收付款记录 r JOIN 合同收付款计划表 p ON p.ID = r.计划ID"
                        " WHERE p.合同编号 = ?"),
         {number}},
        {QStringLiteral("SELECT COUNT(*) FROM 实际收款表 WHERE 合同编号 = ?"), {number}},
        {QStringLiteral("SELECT COUNT(*) FROM 票据开票数据 WHERE 合同ID = ?"
                        " OR (合同ID IS NULL AND substr(摘要, 1, length(?)) = ?)"),
         {id, billSummary, billSummary}},
    };
    // The first hit settles it, so the later counts are not run. A contract passes as free of
    // money and bills only when the five counts are zero.
    for (const auto &[sql, values] : counts)
        if (db.scalar(sql, values).toInt() > 0)
            return true;
    return false;
}

// Deletes the held contract with every row under it (held by its kind's
// delete, `holdRowsGoingWith`), refused while money moved on it.
using HoldRowsGoingWith = void (*)(const db::Db &, const db::Held &);
db::WriteResult deleteHeld(const db::Db &db, const HeldContract &held, HoldRowsGoingWith holdRowsGoingWith) {
    const qint64 id = held.stored.value(QStringLiteral("ID")).toLongLong();
    const QString number = held.stored.value(QStringLiteral("合同编号")).toString();
    // Asked with the contract held and before anything is removed, so a refusal leaves no
    // half-deleted contract.
    if (hasMoneyOrBills(db, id, number))
        return db::WriteResult::refused(kHasRecords);
    // The rows under the contract go with it (by its key or its number); the
    // contracts that renewed it are records of their own, each held before
    // it loses the link (one linked since is refused by the row check).
    holdRowsGoingWith(db, *held.held);
    for (const db::ListHandle<RegisteredContract> &renewed : contractsRenewedBy(db, number))
        (void)db::holdListed(db, renewed, db::Lock::Update);
    db.execAffected(QStringLiteral("DELETE FROM 合同单元信息 WHERE 合同ID = ?"), {id});
    // Attachments carry both the contract's ID and its number, and a row matching either goes.
    db.execAffected(QStringLiteral("DELETE FROM 合同信息附件 WHERE 合同ID = ? OR 合同编号 = ?"), {id, number});
    for (const char *table : {"合同付款计划表", "合同收款计划表", "收款计划表", "合同收付款计划表", "合同履行计划表",
                              "合同流转信息表", "合同实际流转路径设置", "合同附件"})
        db.execAffected(QStringLiteral("DELETE FROM %1 WHERE 合同编号 = ?").arg(QString::fromUtf8(table)), {number});
    // The renewal link is a number, not an ID. Left in place, it would name a contract that is
    // gone, or a later one given the same number.
    db.execAffected(QStringLiteral("UPDATE 合同信息 SET 对应续约合同编号 = NULL WHERE 对应续约合同编号 = ?"), {number});
    db.execAffected(QStringLiteral("DELETE FROM 合同信息 WHERE ID = ?"), {id});
    return db::WriteResult::done();
}

// The register list's query: every column a list row shows.
QString listSelect(bool companyWide) {
    // readListRow reads these columns by index, 0 to 21. The left join keeps a contract whose type
    // is gone, with empty type columns; the plain join of the company-wide list drops it.
    return QStringLiteral("SELECT 合同信息.ID, 合同编号, 合同名称, 对方单位, 对方开户行, 对方帐号, 合同金额, 合同签订日期,"
                          " 合同生效日期, 合同期限, 合同终止日期, 合同中止日期, 合同状态, 签约人, 对方签约人, 对应续约合同编号,"
                          " 提交日期, 流转结束日期, 流转通过, t.合同类型, t.合同类别, t.对应科目 FROM 合同信息 ") +
           (companyWide ? QStringLiteral("JOIN") : QStringLiteral("LEFT JOIN")) +
           QStringLiteral(" 合同类型 t ON t.合同类型编号 = 合同信息.合同类型");
}

// A row of listSelect, but its handle.
void readListRow(const db::Db::Row &r, ListRow &row, db::SharedTexts &kinds, db::SharedTexts &parties) {
    // The texts that repeat go through the two shared tables, number, name and renewal link do
    // not. Null amounts and outcomes stay unset here too, which stillAsListed needs to tell a null
    // from a zero.
    ListedContract &c = row.c;
    c.id = r.value(0).toLongLong();
    c.number = r.text(1);
    c.name = r.text(2);
    c.counterparty = r.sharedText(3, parties);
    c.bank = r.sharedText(4, parties);
    c.account = r.sharedText(5, parties);
    if (!r.isNull(6))
        c.amount = r.money(6);
    c.signing = r.date(7);
    c.effective = r.date(8);
    c.term = r.sharedText(9, kinds);
    c.end = r.date(10);
    c.terminated = r.date(11);
    c.state = r.sharedText(12, kinds);
    c.ownSignatory = r.sharedText(13, kinds);
    c.otherSignatory = r.sharedText(14, kinds);
    c.renewedBy = r.text(15);
    c.submitted = r.wallTime(16);
    c.circulationEnded = r.wallTime(17);
    if (!r.isNull(18))
        c.passed = r.value(18).toInt() != 0;
    row.typeName = r.sharedText(19, kinds);
    row.category = r.sharedText(20, kinds);
    row.subject = r.sharedText(21, kinds);
}

// Whether the contract's list row reads now as `listed` showed it, in every
// column the list shows.
bool stillAsListed(const db::Db &db, const ListRow &listed) {
    std::optional<ListRow> now;
    db::SharedTexts kinds, parties;
    // Uses the left join whichever list the row came from, so a contract whose type has gone still
    // gives a row to compare. The type columns then read as empty, which differs from what was
    // shown, and the delete is refused as changed.
    db.eachRow(listSelect(false) + QStringLiteral(" WHERE 合同信息.ID = ?"), {listed.c.id},
               [&](const db::Db::Row &r) { readListRow(r, now.emplace(), kinds, parties); });
    const auto shown = [](const ListRow &r) {
        const ListedContract &c = r.c;
        // A column added to the list belongs in this tuple as well; left out, a change in it would
        // go unnoticed when a contract is deleted from the list.
        return std::tuple(c.id, c.number, c.name, c.counterparty, c.bank, c.account, c.amount, c.signing, c.effective,
                          c.end, c.terminated, c.term, c.state, c.ownSignatory, c.otherSignatory, c.renewedBy,
                          c.submitted.day, c.submitted.time, c.circulationEnded.day, c.circulationEnded.time, c.passed,
                          r.typeName, r.category, r.subject);
    };
    return now && shown(*now) == shown(listed);
}

}  // namespace

db::WriteResult deleteContract(const db::Db &db, const core::ActingUser &user,
                               const db::Image<RegisteredContract> &asRead) {
    db::GuardedWrite guard;
    return onHeld(db, user, asRead, ContractAction::Delete, nullptr, [&](const HeldContract &held) {
        return deleteHeld(db, held, &RegisteredContract::holdRowsGoingWith);
    });
}

db::WriteResult deleteContract(const db::Db &db, const core::ActingUser &user, const ListRow &listed) {
    db::GuardedWrite guard;
    // A row without a handle gives nothing to find the contract by, so it counts as gone, and the
    // handle is not dereferenced below.
    if (!listed.c.handle)
        return db::WriteResult::gone();
    return onHeld(db, user, *listed.c.handle, ContractAction::DeleteFromList, nullptr, [&](const HeldContract &held) {
        // Asks the stored row, now held, not the list row, which may be older. This comes before
        // the comparison so that a contract submitted meanwhile is refused for that reason, not
        // with the general message that it changed.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同信息 WHERE ID = ? AND ") + kNeverSubmitted,
                      {held.stored.value(QStringLiteral("ID"))})
                .toInt() == 0)
            return db::WriteResult::refused(kSubmittedNoDelete);
        // The list row carries no full image, so the columns the user saw are compared instead.
        // With the contract held, its own row cannot change between this and the delete.
        if (!stillAsListed(db, listed))
            return db::WriteResult::changedMeanwhile();
        return deleteHeld(db, held, &RegisteredContract::holdRowsGoingWith);
    });
}

bool typeHasPath(const db::Db &db, const QString &typeCode) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"), {typeCode})
               .toInt() > 0;
}

std::vector<LogStep> approvalLog(const db::Db &db, const QString &number) {
    std::vector<LogStep> out;
    const auto rows = db.rows(
        QStringLiteral("SELECT s.部门编号, d.职能部门名称, s.岗位编号, p.岗位名称, s.审批人, e.姓名, s.日期, s.意见, s.同意"
                       " FROM 合同流转信息表 s"
                       " LEFT JOIN 职能部门new d ON d.职能部门编号 = s.部门编号"
                       " LEFT JOIN 岗位信息new p ON p.岗位代号 = s.岗位编号"
                       " LEFT JOIN 员工档案 e ON e.工号 = p.工号"
                       " WHERE s.合同编号 = ? ORDER BY s.环节序号, s.ID"),
        {number});
    for (const QSqlRecord &r : rows) {
        LogStep s;
        // Where no department or post stands behind a code any more, the code itself is shown, so
        // the step stays recognisable.
        const QString dept = r.value(1).isNull() ? text(r, 0) : text(r, 1);
        const QString post = r.value(3).isNull() ? text(r, 2) : text(r, 3);
        s.department = dept + QLatin1Char(' ') + post;
        // A step without a recorded approver shows the employee the post's record names at
        // present; a recorded one stays, even if the post has changed hands.
        s.approver = r.value(4).isNull() ? text(r, 5) : text(r, 4);
        s.date = dates::fromDb(r.value(6));
        s.opinion = text(r, 7);
        // An answer is shown only for a step that has both a date and a decision. A step still
        // waiting keeps it empty instead of reading as 不同意.
        if (s.date.isValid() && !r.value(8).isNull())
            s.answer = r.value(8).toInt() != 0 ? QStringLiteral("同意") : QStringLiteral("不同意");
        out.push_back(s);
    }
    return out;
}

std::vector<Supplier> currentSuppliers(const db::Db &db, bool byName) {
    std::vector<Supplier> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT 供应商编号, 供应商名称 FROM 供方信息 WHERE 结束日期 IS NULL ORDER BY ") +
                 (byName ? QStringLiteral("供应商名称, 供应商编号") : QStringLiteral("供应商编号"))))
        out.push_back({text(r, 0), text(r, 1)});
    return out;
}

std::vector<Supplier> departmentSuppliers(const db::Db &db, const QString &department) {
    std::vector<Supplier> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT s.供应商编号, s.供应商名称 FROM 供方信息 s"
                                                      " JOIN 供方对应部门 d ON d.供应商编号 = s.供应商编号"
                                                      " WHERE d.职能部门编号 = ? AND s.结束日期 IS NULL"
                                                      " ORDER BY s.供应商编号"),
                                       {department}))
        out.push_back({text(r, 0), text(r, 1)});
    return out;
}

BankData supplierBank(const db::Db &db, const QString &code) {
    // With several bank records for one supplier, the one with the lowest ID counts; with none,
    // the caller gets empty texts.
    const auto rows = db.rows(QStringLiteral("SELECT 开户行, 帐号 FROM 供方单位基本信息 WHERE 供应商编号 = ? ORDER BY ID"),
                              {code});
    if (rows.empty())
        return {};
    return {text(rows.front(), 0), text(rows.front(), 1)};
}

int completeSupplier(const std::vector<Supplier> &list, const QString &prefix) {
    // The first match in list order wins, so the order currentSuppliers was asked for decides
    // which of several names is proposed. The comparison is case-sensitive, an empty prefix
    // matches the first entry, and -1 means no match.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name.startsWith(prefix))
            return int(i);
    return -1;
}

std::vector<Attachment> attachments(const db::Db &db, qint64 contractId) {
    std::vector<Attachment> out;
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT ID, 名称, 类别, 合同ID, 合同编号, ") + RegisterAttachment::shape().selectList() + QStringLiteral(" FROM 合同信息附件 WHERE 合同ID = ? ORDER BY ID"),
             {contractId}))
        out.push_back({r.value(0).toLongLong(), text(r, 1), text(r, 2) == QStringLiteral("图片"),
                       RegisterAttachment::imageOf(r)});
    return out;
}

db::WriteResult addAttachment(const db::Db &db, const core::ActingUser &user,
                              const db::Image<RegisteredContract> &contract, const QString &path) {
    db::GuardedWrite guard;
    if (const auto refusal = core::attachmentFileRefusal(path))
        return db::WriteResult::refused(*refusal);
    // A shared lock on the contract will do, because its own row is not written: two users can
    // attach files at once, while a change or delete of the contract has to wait.
    return onRegisterContract(db, user, contract, ContractAction::EditRegister, db::Lock::Share, [&](const HeldContract &held) {
        // The row is stored first, under the file's bare name without its folder, because the
        // content is appended to a field of an existing row. The number comes from the stored
        // contract, not from the caller.
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, ?, '文件', ?)"),
            {contract.key(), held.stored.value(QStringLiteral("合同编号")), QFileInfo(path).fileName(),
             QByteArray("")});
        // Held straight after the insert, since appendFileToField works on a held row. A file that
        // cannot be taken over turns the whole call into a refusal, even though the row was
        // inserted by then.
        const db::HoldOutcome attachment = db::holdInserted<RegisterAttachment>(db, id);
        if (const auto refusal = core::appendFileToField(db, *attachment.held, QStringLiteral("附件"), path))
            return db::WriteResult::refused(*refusal);
        return db::WriteResult::done(id);
    });
}

db::WriteResult deleteAttachment(const db::Db &db, const core::ActingUser &user,
                                 const db::Image<RegisteredContract> &contract,
                                 const db::Image<RegisterAttachment> &attachment) {
    db::GuardedWrite guard;
    return onRegisterContract(db, user, contract, ContractAction::EditRegister, db::Lock::Share, [&](const HeldContract &) {
        // The attachment is held together with the contract it was listed under and as it was
        // read; if that no longer fits, the refusal is returned and nothing is deleted.
        if (const db::HoldOutcome held =
                db::holdUnder(db, contract, attachment, db::Lock::Update, QStringLiteral("附件")); !held)
            return *held.refusal;
        db.exec(QStringLiteral("DELETE FROM 合同信息附件 WHERE ID = ?"), {attachment.key()});
        return db::WriteResult::done();
    });
}

QString workingCopyPath(const Attachment &a) {
    // The ID in front keeps attachments of the same name apart: 12-报价.pdf and 15-报价.pdf are two
    // working copies. The stored name is cleaned before it becomes part of a path.
    return core::outgoingFilePath(QString::number(a.id) + QLatin1Char('-') + core::cleanFileName(a.name));
}

// ------------------------------------------------------------- register list

namespace {

QString filterCondition(const ListQuery &q, QVariantList &values) {
    // The last day the look-ahead filters take in: with today 2024-03-01 and 7 days it is
    // 2024-03-08. They set no lower limit, so instalments and contract ends already past are
    // listed too.
    const QDate reach = q.today.addDays(q.days);
    switch (q.filter) {
    case ListFilter::InForce:
        return QStringLiteral("合同信息.合同状态 = '履行中'");
    case ListFilter::PaymentsDue:
        // A filter adds its values in the order of the placeholders in the text it returns;
        // registerList puts the department ahead of them in both lists.
        values << reach;
        return QStringLiteral("合同信息.合同状态 = '履行中' AND t.合同类别 = '付款合同' AND EXISTS (SELECT 1 FROM"
                              " 合同付款计划表 p WHERE p.合同编号 = 合同信息.合同编号 AND p.余额 > 0 AND p.付款日期 <= ?)");
    case ListFilter::ReceiptsDue:
        values << reach;
        return QStringLiteral("合同信息.合同状态 = '履行中' AND t.合同类别 = '收款合同' AND EXISTS (SELECT 1 FROM"
                              " 合同收款计划表 p WHERE p.合同编号 = 合同信息.合同编号 AND p.余额 > 0 AND p.收款日期 <= ?)");
    case ListFilter::RunningOut:
        values << reach;
        return QStringLiteral("合同信息.合同状态 = '履行中' AND 合同信息.合同终止日期 <= ?");
    case ListFilter::Ended: {
        const QString column = q.endedBy == EndedBy::Effective ? QStringLiteral("合同生效日期")
                               : q.endedBy == EndedBy::End     ? QStringLiteral("合同终止日期")
                                                               : QStringLiteral("合同中止日期");
        // The range is half open, so the last day counts in full even where a column carries a
        // time: for 1 to 31 March the values are 03-01 and 04-01. The column name replaces both %1
        // marks and comes from the fixed choices above, not from user input.
        values << q.from << q.to.addDays(1);
        return QStringLiteral("合同信息.合同状态 IN ('已中止', '履行完成') AND 合同信息.%1 >= ? AND 合同信息.%1 < ?")
            .arg(column);
    }
    case ListFilter::Expired:
        // Less than tomorrow means today or earlier, the same rule by which offeredActions marks a
        // contract as expired.
        values << q.today.addDays(1);
        return QStringLiteral("合同信息.合同状态 = '履行中' AND 合同信息.合同终止日期 < ?");
    case ListFilter::SigningUp:
        return QStringLiteral("合同信息.合同状态 IN ('签约中', '审批通过', '签约完成')");
    case ListFilter::All:
        return {};
    }
    return {};
}

}  // namespace

std::vector<db::ListHandle<RegisteredContract>> contractsRenewedBy(const db::Db &db, const QString &number) {
    return RegisteredContract::handlesWhere(db, QStringLiteral("对应续约合同编号"), number);
}

std::vector<ListRow> registerList(const db::Db &db, const ListQuery &q) {
    QVariantList values;
    QStringList where;
    if (!q.companyWide) {
        where << QStringLiteral("合同信息.对应部门 = ?");
        values << q.department;
    }
    // Must come after the department was added: the filter appends its own values, and these have
    // to line up with the conditions joined below.
    const QString filter = filterCondition(q, values);
    if (!filter.isEmpty())
        where << filter;
    // Company-wide, a contract whose type is gone is not listed.
    QString sql = listSelect(q.companyWide);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY 合同信息.合同编号");
    // Room for every contract at once: a list of thousands of rows grown
    // step by step moved each row several times and touched twice the
    // memory, which cost more than reading them. The untouched rest of the
    // room costs nothing and is given back for a short list.
    std::vector<ListRow> out;
    out.reserve(size_t(db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同信息")).toLongLong()));
    // Numbers and names are each contract's own; the other texts repeat
    // over the contracts and are made once each: the few types, states,
    // terms and signatories in a table of their own, which the hundreds of
    // counterparties and their banks, met in turn over a list of every
    // department's contracts, would otherwise push out of it again and again.
    db::SharedTexts kinds, parties;
    db.eachRow(sql, values, [&out, &kinds, &parties](const db::Db::Row &r) {
        // The row is built in place in the vector and filled there, which spares a move. The
        // reference holds for this one call, as the next row may make the vector grow.
        ListRow &row = out.emplace_back();
        readListRow(r, row, kinds, parties);
        row.c.handle = RegisteredContract::handleOf(row.c.id);
    });
    // With 5000 contracts in the table and 300 in a department's list the spare room is given
    // back; with 3000 listed it is kept, since shrinking copies the rows once more.
    if (out.size() < out.capacity() / 2)
        out.shrink_to_fit();
    return out;
}

int leadingNumber(const QString &text) {
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    int digits = i;
    // isDigit also accepts digits of other scripts, such as full-width ones, so the code point is
    // limited to ASCII. Reading stops at the first other character: "12个月" gives 12.
    while (digits < t.size() && t[digits].isDigit() && t[digits].unicode() < 128)
        ++digits;
    // No digit after the optional sign, as in "-" or "abc", gives 0.
    if (digits == i)
        return 0;
    bool ok = false;
    const int n = t.left(digits).toInt(&ok);
    // Digits too many for an int also give 0, so a caller cannot tell an overflow from a typed
    // zero.
    return ok ? n : 0;
}

bool holdsCompanyRight(const db::Db &db, const QString &userId, const QString &deptCode, const QString &postCode) {
    // Two conditions: the user holds this very post in this department, and the post is listed
    // there for 合同管理. The entry belongs to the post, so whoever leaves it loses the right without
    // a change to the table.
    return core::standsAt(db, userId, postCode, deptCode) &&
           db.scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表 WHERE 类型 = '合同管理' AND 部门代号 = ?"
                                    " AND 岗位代号 = ?"),
                     {deptCode, postCode}).toInt() > 0;
}

// ------------------------------------------------------------- viewer

ViewerPlan viewerPlan(const db::Db &db, const QString &number, const QString &category, const QDate &today) {
    ViewerPlan plan;
    plan.receipts = category == QStringLiteral("收款合同");
    plan.known = plan.receipts || category == QStringLiteral("付款合同");
    // For any other category there is no plan table to read; `known` false tells this apart from a
    // contract whose plan is merely empty.
    if (!plan.known)
        return plan;
    const QString sql = plan.receipts
        ? QStringLiteral("SELECT p.ID, p.收款日期, p.收款金额, p.余额, r.科目代号 FROM 合同收款计划表 p"
                         " LEFT JOIN 合同收款记录 r ON r.合同收款计划ID = p.ID WHERE p.合同编号 = ?"
                         " ORDER BY p.收款日期, p.ID, r.ID")
        : QStringLiteral("SELECT p.ID, p.付款日期, p.付款金额, p.余额, r.科目代号 FROM 合同付款计划表 p"
                         " LEFT JOIN 合同付款记录 r ON r.合同付款计划ID = p.ID WHERE p.合同编号 = ?"
                         " ORDER BY p.付款日期, p.ID");
    qint64 lastCounted = 0;
    for (const QSqlRecord &r : db.rows(sql, {number.trimmed()})) {
        ViewerPlanLine l;
        l.id = r.value(0).toLongLong();
        l.date = dates::dateFromDb(r.value(1));
        l.planned = Money::fromVariant(r.value(2));
        l.balance = Money::fromVariant(r.value(3));
        l.subject = text(r, 4);
        // Due today counts as due. A line without a date, or with a zero balance, is not.
        l.due = l.date.isValid() && l.date <= today && !l.balance.isZero();
        // The join repeats an instalment for each of its payment or receipt records. An instalment
        // of 1000 with two records gives two lines but adds 1000 to the total once. This works
        // because the sort by date and p.ID keeps such lines next to each other.
        if (l.id != lastCounted) {
            plan.plannedTotal += l.planned;
            plan.balanceTotal += l.balance;
            lastCounted = l.id;
        }
        plan.lines.push_back(l);
    }
    return plan;
}

std::vector<Milestone> milestones(const db::Db &db, const QString &number) {
    std::vector<Milestone> out;
    // The values are listed in the order of Milestone's fields, not of the SELECT: 检查日期 (6) stands
    // right after 时间节点 (3), ahead of 完成情况 and 检查人.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 阶段, 要求, 时间节点, 完成情况, 检查人, 检查日期"
                                                      " FROM 合同履行计划表 WHERE 合同编号 = ? ORDER BY 时间节点, ID"),
                                       {number.trimmed()}))
        out.push_back({r.value(0).toLongLong(), text(r, 1), text(r, 2), dates::dateFromDb(r.value(3)),
                       dates::dateFromDb(r.value(6)), text(r, 4), text(r, 5)});
    return out;
}

std::optional<QDate> termEnd(const QDate &from, int count, const QString &unit) {
    if (!from.isValid())
        return std::nullopt;
    // Moves by whole calendar units. Where the target month is shorter, Qt takes its last day: one
    // 月 from 2024-01-31 gives 2024-02-29. An unknown unit or an invalid start gives no date
    // instead of a guess.
    if (unit == QStringLiteral("年"))
        return from.addYears(count);
    if (unit == QStringLiteral("月"))
        return from.addMonths(count);
    if (unit == QStringLiteral("日"))
        return from.addDays(count);
    return std::nullopt;
}

}  // namespace contracts::reg

#include "platform/util/OwnFiles.h"
#include <QStringDecoder>
#include <QStringEncoder>

namespace contracts::reg {

namespace {
const char *kTemplateCodePage = "GBK";
}

QString templatePath(const QString &folder, const QString &departmentText, const QString &typeText) {
    QString name = departmentText + typeText + QStringLiteral("主要条款.TXT");
    static const QString unfit = QStringLiteral("/\\:*?\"<>|");
    // Separators and the other characters a Windows file name cannot hold become underscores, so
    // department and type texts cannot lead out of `folder`: "财务/一部" with "采购" gives
    // "财务_一部采购主要条款.TXT".
    for (QChar &c : name)
        if (unfit.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    // A leading dot would make the file hidden on Unix systems.
    while (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return QDir(folder).filePath(name);
}

bool saveTemplate(const files::CheckedPath &path, const QString &terms, QString *error) {
    QStringEncoder encode(kTemplateCodePage);
    const QString text = terms + QStringLiteral("\r\n");
    // Where Qt offers no converter for the code page, UTF-8 is written; appendTemplate falls back
    // in the same way, so files saved there can be read there.
    QByteArray bytes = encode.isValid() ? QByteArray(encode(text)) : text.toUtf8();
    // The encoder converts lazily and knows of an error only once the bytes have been made above.
    // Checked before anything is written, so terms with a character the code page lacks leave an
    // existing template as it was.
    if (encode.isValid() && encode.hasError()) {
        if (error)
            *error = QStringLiteral("主要条款中有模板文件无法保存的字符");
        return false;
    }
    QDir().mkpath(QFileInfo(path.openable()).absolutePath());
    return files::writeOwnerOnly(path, bytes, error);
}

std::optional<QString> appendTemplate(const files::CheckedPath &path, const QString &terms) {
    QFile f(path.openable());
    // No template, or one that cannot be opened, gives nullopt, which the caller can tell from a
    // template that adds no text.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decode(kTemplateCodePage);
    const QByteArray bytes = f.readAll();
    QString text = decode.isValid() ? QString(decode(bytes)) : QString::fromUtf8(bytes);
    // A line ends at a carriage return, with or without its line feed.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    // With the pairs already turned into single returns, this catches line feeds standing alone,
    // so the three kinds of line end split alike.
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\r'));
    // The end of line that saveTemplate adds would otherwise show up as an empty last line:
    // "a\r\nb\r\n" splits into a, b and an empty text. One such line is dropped, blank lines
    // before it stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out = terms;
    // Lines are joined with a plain line feed. The terms "x" and a template of a and b give
    // "x\na\nb"; with empty terms the first line starts the text without a break in front.
    for (const QString &line : lines)
        out = out.isEmpty() ? line : out + QLatin1Char('\n') + line;
    return out;
}

db::WriteResult approveDirectly(const db::Db &db, const core::ActingUser &user,
                                const db::Image<circulation::CirculatedContract> &asRead, Contract &saved) {
    db::GuardedWrite guard;
    // Works from the contract's circulationImage, not from the register's own image. The
    // circulation runs the callback as part of its write, so `saved` brings fresh images of both
    // kinds for the next action in the window.
    return circulation::approveDirectly(db, user, asRead, [&] { keepSaved(db, asRead.key().toLongLong(), &saved); });
}

}  // namespace contracts::reg
