#include "contracts/ContractFilingData.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractPaymentData.h"
#include "contracts/ContractRegisterData.h"
#include "core/LargeObjects.h"
#include "funds/DepartmentPosts.h"
#include "funds/FundTables.h"
#include "plan/AnnualPlanData.h"
#include "platform/db/ExactSum.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <map>

namespace contracts {

namespace {

const QString kContractColumns = QStringLiteral(
    "ID, 合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同终止日期, 合同签订日期, 合同生效日期,"
    " 合同中止日期, 主要条款, 合同金额, 签约人, 对方签约人, 对应经费类别, 对应经费编号, 对应部门, 事务处理岗位,"
    " 合同状态, 合同建档人, updatedate");

ContractRecord contractFrom(const QSqlRecord &r, db::Image<FiledContract> image) {
    ContractRecord c;
    c.image = std::move(image);
    c.id = r.value(0).toLongLong();
    c.number = r.value(1).toString();
    c.name = r.value(2).toString();
    c.paying = r.value(3).toString() == kPayingContract;
    c.counterparty = r.value(4).toString();
    c.start = dates::dateFromDb(r.value(5));
    c.end = dates::dateFromDb(r.value(6));
    c.signing = dates::dateFromDb(r.value(7));
    c.effective = dates::dateFromDb(r.value(8));
    c.terminated = dates::dateFromDb(r.value(9));
    c.terms = r.value(10).toString();
    c.amount = Money::fromVariant(r.value(11));
    c.ownSignatory = r.value(12).toString();
    c.otherSignatory = r.value(13).toString();
    c.fundKind = r.value(14).toString();
    c.fundCode = r.value(15).toString();
    c.departmentCode = r.value(16).toString();
    c.postCode = r.value(17).toString();
    c.inPerformance = r.value(18).toString() == kInPerformance;
    c.filer = r.value(19).toString();
    c.updated = dates::fromDb(r.value(20));
    c.storedType = r.value(3).toString();
    c.storedState = r.value(18).toString();
    return c;
}

// The values the save writes, in the order of kWrittenColumns.
QVariantList writtenValues(const ContractRecord &c) {
    return {db::orNull(c.name),
            c.paying ? kPayingContract : kReceivingContract,
            db::orNull(c.counterparty),
            db::orNull(c.start),
            db::orNull(c.end),
            db::orNull(c.signing),
            db::orNull(c.terms),
            QVariant::fromValue(c.amount),
            db::orNull(c.ownSignatory),
            db::orNull(c.otherSignatory),
            db::orNull(c.effective),
            db::orNull(c.fundKind),
            c.inPerformance ? kInPerformance : kPerformed,
            db::orNull(c.fundCode),
            db::orNull(c.departmentCode),
            db::orNull(c.postCode),
            QDateTime::currentDateTime()};
}

// Every new document is checked before anything is written (before a byte
// of it is read): the first that cannot be opened, is empty or is larger
// than the limit refuses the save by its path.
std::optional<QString> refuseDocuments(const std::vector<NewDocument> &documents) {
    for (const NewDocument &d : documents)
        if (auto refusal = core::attachmentFileRefusal(d.path))
            return refusal;
    return std::nullopt;
}

// Stores the documents under the contract the save holds, each file
// streamed into the row inserted for it.
std::optional<QString> storeDocuments(const db::Db &db, const std::vector<NewDocument> &documents, qint64 id,
                                      const QString &number) {
    for (const NewDocument &d : documents) {
        const qint64 docId = db.insertReturningId(
            QStringLiteral("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, ?, ?, ?)"),
            {id, number, QFileInfo(d.path).fileName(), d.picture ? QStringLiteral("图片") : QStringLiteral("文档"),
             QByteArray("")});
        const db::HoldOutcome document = db::holdInserted<FilingDocument>(db, docId);
        if (auto refusal = core::appendFileToField(db, *document.held, QStringLiteral("附件"), d.path))
            return refusal;
    }
    return std::nullopt;
}

qint64 insertContract(const db::Db &db, const ContractRecord &c, const QString &userId) {
    QVariantList values{c.number, db::orNull(userId)};
    values += writtenValues(c);
    return db.insertReturningId(
        QStringLiteral("INSERT INTO 合同信息 (合同编号, 合同建档人, 合同名称, 合同类型, 对方单位, 合同起始日期,"
                       " 合同终止日期, 合同签订日期, 主要条款, 合同金额, 签约人, 对方签约人, 合同生效日期,"
                       " 对应经费类别, 合同状态, 对应经费编号, 对应部门, 事务处理岗位, updatedate)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        values);
}

// The contract's direction stays as stored once plan rows follow it (the
// save holds the contract for update, and plan rows are added only under
// its hold, so none comes meanwhile).
void updateContract(const db::Db &db, const ContractRecord &c) {
    QVariantList values = writtenValues(c);
    QString direction = QStringLiteral(" 合同类型 = ?,");
    if (hasPlanRows(db, c.number)) {
        direction.clear();
        values.removeAt(1);
    }
    values << c.id;
    db.execAffected(QStringLiteral("UPDATE 合同信息 SET 合同名称 = ?,") + direction +
                    QStringLiteral(" 对方单位 = ?, 合同起始日期 = ?, 合同终止日期 = ?, 合同签订日期 = ?, 主要条款 = ?,"
                                   " 合同金额 = ?, 签约人 = ?, 对方签约人 = ?, 合同生效日期 = ?, 对应经费类别 = ?,"
                                   " 合同状态 = ?, 对应经费编号 = ?, 对应部门 = ?, 事务处理岗位 = ?, updatedate = ?"
                                   " WHERE ID = ?"),
                    values);
}

// What a write of the rows under a contract knows of it, as held: its
// number, type and fund.
struct HeldFiling {
    QString number, type, fundKind, fundCode;
    QString actor;  // the acting user's number
};

// Runs a write of the rows under the contract in one transaction, once the
// contract is held as read (the image's own row), in a state that offers the
// action, and the user may act with the filing's right.
template <class Write>
db::WriteResult writeUnder(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                           ContractAction action, Write write) {
    return writeOnContract(db, asRead, action, db::Lock::Share, [&](const HeldContract &held) {
        const core::Acting acting = core::actAs(db, user, kFilingRight);
        if (!acting)
            return *acting.refusal;
        // The image holds what is stored now, as the hold has just compared.
        return write(HeldFiling{held.stored.value(QStringLiteral("合同编号")).toString(),
                                asRead.value(QStringLiteral("合同类型")).toString(),
                                asRead.value(QStringLiteral("对应经费类别")).toString(),
                                asRead.value(QStringLiteral("对应经费编号")).toString(), acting.actor.employeeId});
    });
}

// A row under the contract as a refusal names it: "合同“HT-1”的收付款计划".
QString whichRow(const HeldFiling &contract, const char *row) {
    return QStringLiteral("合同“%1”的%2").arg(contract.number, QString::fromUtf8(row));
}

// Hands the caller the row `id` as the write that wrote it left it, with
// its image (both from `rows`, read inside that write's transaction): what
// its window shows and holds from now on.
template <class Row>
void keepSaved(std::vector<Row> rows, qint64 id, Row *saved) {
    if (!saved)
        return;
    for (Row &r : rows)
        if (r.id == id)
            *saved = std::move(r);
}

// A write of one row under the contract (`row` names its kind in a
// refusal): as writeUnder, with the row held as read under the contract
// too, so that a row of another contract or one changed meanwhile is
// refused before `write` runs.
template <class Kind, class Write>
db::WriteResult writeOnRowUnder(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                                ContractAction action, const db::Image<Kind> &rowAsRead, const char *row, Write write) {
    return writeUnder(db, user, asRead, action, [&](const HeldFiling &stored) {
        if (const db::HoldOutcome held = db::holdUnder(db, asRead, rowAsRead, db::Lock::Update, whichRow(stored, row)); !held)
            return *held.refusal;
        return write(stored);
    });
}

}  // namespace

QString fundKindWord(FundKind kind) {
    switch (kind) {
    case FundKind::School: return QStringLiteral("办学经费");
    case FundKind::Special: return QStringLiteral("专项经费");
    case FundKind::Research: return QStringLiteral("课题经费");
    case FundKind::Managed: return QStringLiteral("代管经费");
    }
    return {};
}

std::optional<FundKind> fundKindOf(const QString &word) {
    for (FundKind k : {FundKind::School, FundKind::Special, FundKind::Research, FundKind::Managed})
        if (fundKindWord(k) == word)
            return k;
    return std::nullopt;
}

// The filing window's image is of the whole contract: a change of any
// column meanwhile (the register's supplier, a termination, another save)
// is one the window has not seen.
const db::RecordShape &FiledContract::shape() {
    return wholeContract();
}

// Every column of a plan row but its key: 余额 and 作废 are written by the
// payments, which the window must not write over unseen.
const db::RecordShape &FilingPlanRow::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同收付款计划表"), QStringLiteral("ID"));
    return shape;
}

// Every column of a milestone but its key: its completion check
// (完成情况, 检查人, 检查日期) is recorded in another window, and a filing
// window that read the milestone before it must not delete or rewrite it.
const db::RecordShape &FilingMilestone::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同履行计划表"), QStringLiteral("ID"));
    return shape;
}

// Every column of a document but its key and 附件, the file itself (a
// document's file is never rewritten in place: it is stored with its row).
const db::RecordShape &FilingDocument::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同信息附件"), QStringLiteral("ID"), {db::fileColumn(QStringLiteral("附件"))});
    return shape;
}

std::optional<ContractRecord> loadContract(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT %1, %2 FROM 合同信息 WHERE 合同编号 = ?")
                                  .arg(kContractColumns, FiledContract::shape().selectList()),
                              {number});
    if (rows.empty())
        return std::nullopt;
    return contractFrom(rows.front(), FiledContract::imageOf(rows.front()));
}

std::optional<qint64> contractIdOf(const db::Db &db, const QString &number) {
    const QVariant id = db.scalar(QStringLiteral("SELECT ID FROM 合同信息 WHERE 合同编号 = ?"), {number});
    if (id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

QString fundNotInUseText(const QString &fundKind, const QString &fundCode) {
    return QStringLiteral("对应经费“%1 %2”已终止或未在使用中，请重新选择").arg(fundKind, fundCode);
}

namespace {

// The fund of its kind, the department and its post that the contract is
// bound to exist, and are held until the commit. A fund newly bound (not
// `stored`'s) must be one the pickers offer: in use, not ended.
std::optional<QString> refuseBindings(const db::Db &db, const ContractRecord &c, const ContractRecord *stored) {
    static const std::map<FundKind, std::pair<const char *, const char *>> kFundKeys = {
        {FundKind::School, {"经费类别设置", "经费类别编号"}},
        {FundKind::Special, {"ZX专项信息", "专项编号"}},
        {FundKind::Research, {"KT课题信息", "课题编号"}},
        {FundKind::Managed, {"DG代管经费信息", "代管编号"}},
    };
    const auto kind = fundKindOf(c.fundKind);
    if (!kind || !db::lockRow(db, QString::fromUtf8(kFundKeys.at(*kind).first),
                              QString::fromUtf8(kFundKeys.at(*kind).second), c.fundCode, db::Lock::Share))
        return QStringLiteral("对应经费“%1 %2”不存在，请重新选择").arg(c.fundKind, c.fundCode);
    const bool newlyBound = !stored || stored->fundKind != c.fundKind || stored->fundCode != c.fundCode;
    if (newlyBound) {
        const std::vector<FundEntry> offered = fundList(db, *kind, core::serverDate(db));
        if (std::none_of(offered.begin(), offered.end(), [&](const FundEntry &f) { return f.code == c.fundCode; }))
            return fundNotInUseText(c.fundKind, c.fundCode);
    }
    if (!db::lockRow(db, QStringLiteral("职能部门new"), QStringLiteral("职能部门编号"), c.departmentCode, db::Lock::Share) ||
        !db::lockRow(db, QStringLiteral("岗位信息new"), QStringLiteral("岗位代号"), c.postCode, db::Lock::Share) ||
        !funds::postBelongsToDepartment(db, c.postCode, c.departmentCode))
        return funds::postNotOfDepartmentText(c.postCode, c.departmentCode);
    return std::nullopt;
}

// The record as the save checks and stores it: its codes without the blanks
// around them.
ContractRecord atTheDoor(ContractRecord c) {
    c.fundCode = door::code(c.fundCode);
    c.departmentCode = door::code(c.departmentCode);
    c.postCode = door::code(c.postCode);
    return c;
}

// Why the values of a record, or its new documents, are none a save may
// store, before anything is read of the database or of the files.
std::optional<QString> refuseValues(const ContractRecord &c, const std::vector<NewDocument> &documents) {
    if (const auto refusal = door::amountRefusal(c.amount, QStringLiteral("合同金额")))
        return refusal;
    // What the filing requires beside what its columns require of every
    // contract (a name, its start): the register leaves these empty until
    // the contract is signed, or for good.
    if (c.counterparty.trimmed().isEmpty())
        return QStringLiteral("请输入对方单位名称");
    if (!c.signing.isValid())
        return QStringLiteral("请输入合同签订日期");
    if (c.ownSignatory.trimmed().isEmpty())
        return QStringLiteral("请输入本方签字人");
    if (c.otherSignatory.trimmed().isEmpty())
        return QStringLiteral("请输入对方签字人");
    return refuseDocuments(documents);
}

// What ends a save, in its transaction: the documents stored under the
// contract it holds, and the contract read as it stands now.
db::WriteResult finishSave(const db::Db &db, db::Transaction &tx, const std::vector<NewDocument> &documents, qint64 id,
                           const QString &number, SavedContract &saved) {
    if (const auto refusal = storeDocuments(db, documents, id, number))
        return db::WriteResult::refused(*refusal);
    std::optional<ContractRecord> now = loadContract(db, number);
    std::vector<StoredDocument> stored = loadDocuments(db, number);
    tx.commit();
    saved.stored = std::move(*now);
    saved.documents = std::move(stored);
    return db::WriteResult::done(id);
}

db::WriteResult fileNewContract(const db::Db &db, const core::ActingUser &user, const ContractRecord &given,
                                const std::vector<NewDocument> &documents, SavedContract &saved) {
    const ContractRecord record = atTheDoor(given);
    if (const auto refusal = reg::typedNumberRefusal(record.number))
        return db::WriteResult::refused(*refusal);
    if (const auto refusal = refuseValues(record, documents))
        return db::WriteResult::refused(*refusal);
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, kFilingRight);
    if (!acting)
        return *acting.refusal;
    if (contractIdOf(db, record.number))
        return db::WriteResult::refused(kNumberTaken);
    if (const auto refusal = refuseBindings(db, record, nullptr))
        return db::WriteResult::refused(*refusal);
    qint64 id = 0;
    try {
        id = insertContract(db, record, acting.actor.employeeId);
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(kNumberTaken);
        throw;
    }
    // The new contract is the write's own: its documents go under it.
    return finishSave(db, tx, documents, id, record.number, saved);
}

db::WriteResult saveFiledContract(const db::Db &db, const core::ActingUser &user,
                                  const db::Image<FiledContract> &asRead, const ContractRecord &given,
                                  const std::vector<NewDocument> &documents, SavedContract &saved) {
    ContractRecord record = atTheDoor(given);
    if (const auto refusal = refuseValues(record, documents))
        return db::WriteResult::refused(*refusal);
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, kFilingRight);
    if (!acting)
        return *acting.refusal;
    const HeldContract held = holdContractFor(db, asRead, ContractAction::EditFiling, db::Lock::Update);
    if (!held)
        return *held.refusal;
    // The row and number of the image, whatever the record says.
    record.id = asRead.key().toLongLong();
    record.number = asRead.value(QStringLiteral("合同编号")).toString();
    ContractRecord stored;
    stored.fundKind = asRead.value(QStringLiteral("对应经费类别")).toString();
    stored.fundCode = asRead.value(QStringLiteral("对应经费编号")).toString();
    if (const auto refusal = refuseBindings(db, record, &stored))
        return db::WriteResult::refused(*refusal);
    updateContract(db, record);
    return finishSave(db, tx, documents, record.id, record.number, saved);
}

}  // namespace

db::WriteResult fileContract(const db::Db &db, const core::ActingUser &user, const ContractRecord &record,
                             const std::vector<NewDocument> &documents, SavedContract &saved) {
    db::GuardedWrite guard;
    return db::refuseTooLongText([&] { return fileNewContract(db, user, record, documents, saved); });
}

db::WriteResult saveContract(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                             const ContractRecord &record, const std::vector<NewDocument> &documents,
                             SavedContract &saved) {
    db::GuardedWrite guard;
    return db::refuseTooLongText([&] { return saveFiledContract(db, user, asRead, record, documents, saved); });
}

bool hasPlanRows(const db::Db &db, const QString &number) {
    return db.scalar(QStringLiteral("SELECT 1 FROM 合同收付款计划表 WHERE 合同编号 = ? LIMIT 1"), {number}).isValid();
}

// ---------------------------------------------------------------- pickers

std::vector<FundEntry> fundList(const db::Db &db, FundKind kind, const QDate &today) {
    // A fund that ends during this month is still offered.
    const QDate monthStart(today.year(), today.month(), 1);
    QString sql;
    QVariantList values;
    switch (kind) {
    case FundKind::School:
        sql = QStringLiteral("SELECT 经费类别编号, 经费类别名称 FROM 经费类别设置 WHERE 终止日期 IS NULL ORDER BY 经费类别编号");
        break;
    case FundKind::Special:
        sql = QStringLiteral("SELECT 专项编号, 专项名称 FROM ZX专项信息 WHERE 执行日期 IS NOT NULL"
                             " AND (终止日期 IS NULL OR 终止日期 >= ?) ORDER BY 专项编号");
        values << monthStart;
        break;
    case FundKind::Research:
        sql = QStringLiteral("SELECT 课题编号, 课题名称 FROM KT课题信息 WHERE 锁定 = 1 AND 终止日期 IS NULL ORDER BY 课题编号");
        break;
    case FundKind::Managed:
        sql = QStringLiteral("SELECT 代管编号, 代管名称 FROM DG代管经费信息 WHERE 执行 = 1"
                             " AND (终止日期 IS NULL OR 终止日期 >= ?) ORDER BY 代管编号");
        values << monthStart;
        break;
    }
    std::vector<FundEntry> out;
    for (const QSqlRecord &r : db.rows(sql, values))
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

std::vector<HandlingPost> handlingPosts(const db::Db &db, const QString &departmentCode) {
    std::vector<HandlingPost> out;
    for (const funds::DepartmentPost &p : funds::loadDepartmentPosts(db, departmentCode, funds::PostsOffered::EndedToo))
        out.push_back({departmentCode, p.post.code, p.post.name, p.holderName});
    return out;
}

// ---------------------------------------------------------------- plan

std::vector<FundSubject> fundSubjects(const db::Db &db, FundKind kind, const QString &fundCode, int year) {
    QString sql;
    QVariantList values;
    switch (kind) {
    case FundKind::School:
        sql = QStringLiteral("SELECT d.经费编号, d.经费名称, d.年度预算总额 FROM 预算详细 d"
                             " INNER JOIN 预算计划 p ON p.计划编号 = d.计划编号"
                             " WHERE d.计划编号 = ? AND p.审核完成日期 IS NOT NULL AND d.经费类别 = ? ORDER BY d.经费编号");
        values << plan::annualPlanNumber(year) << fundCode;
        break;
    case FundKind::Special:
        sql = QStringLiteral("SELECT s.科目代号, s.科目名称, p.经费 FROM ZX专项经费计划 p"
                             " INNER JOIN 财务科目 s ON s.科目代号 = p.经费代号 WHERE p.专项编号 = ? ORDER BY s.科目代号");
        values << fundCode;
        break;
    case FundKind::Research:
        sql = QStringLiteral("SELECT s.科目代号, s.科目名称, p.经费 FROM KT课题经费计划 p"
                             " INNER JOIN 财务科目 s ON s.科目代号 = p.经费代号 WHERE p.课题编号 = ? ORDER BY s.科目代号");
        values << fundCode;
        break;
    case FundKind::Managed:
        sql = QStringLiteral("SELECT s.科目代号, s.科目名称, p.经费 FROM DG代管经费计划 p"
                             " INNER JOIN 财务科目 s ON s.科目代号 = p.经费代号 WHERE p.代管编号 = ? ORDER BY s.科目代号");
        values << fundCode;
        break;
    }
    std::vector<FundSubject> out;
    for (const QSqlRecord &r : db.rows(sql, values))
        out.push_back({r.value(0).toString(), r.value(1).toString(), Money::fromVariant(r.value(2))});
    return out;
}

std::vector<PlanRow> loadPlanRows(const db::Db &db, const QString &number) {
    std::vector<PlanRow> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT ID, 收款, 日期, 金额, 条件, 科目编号, 科目名称, 合同编号, ") + FilingPlanRow::shape().selectList() + QStringLiteral(" FROM 合同收付款计划表"
                                " WHERE 合同编号 = ? ORDER BY ID"),
                 {number})) {
        PlanRow p;
        p.id = r.value(0).toLongLong();
        p.receipt = r.value(1).toInt() == 1;
        p.date = dates::dateFromDb(r.value(2));
        p.amount = Money::fromVariant(r.value(3));
        p.condition = r.value(4).toString();
        p.subjectCode = r.value(5).toString();
        p.subjectName = r.value(6).toString();
        p.image = FilingPlanRow::imageOf(r);
        out.push_back(std::move(p));
    }
    return out;
}

QString subjectNotInFundText(const QString &subjectCode, const QString &fundCode) {
    return QStringLiteral("科目“%1”不在合同对应经费“%2”的计划中，不能新增收付款计划").arg(subjectCode, fundCode);
}

QString belowPaidText(const Money &paid) {
    return QStringLiteral("该计划已收付 %1，金额不能小于已收付的金额").arg(paid.toPlain());
}

db::WriteResult insertPlanRow(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                              const PlanRow &row, PlanRow *saved) {
    db::GuardedWrite guard;
    if (const auto refusal = door::amountRefusal(row.amount, QStringLiteral("金额")))
        return db::WriteResult::refused(*refusal);
    return writeUnder(db, user, asRead, ContractAction::FilingPlan, [&](const HeldFiling &stored) {
        if (row.receipt != (stored.type != kPayingContract))
            return db::WriteResult::refused(kDirectionNotSaved);
        const auto kind = fundKindOf(stored.fundKind);
        const std::vector<FundSubject> subjects =
            kind ? fundSubjects(db, *kind, stored.fundCode, funds::serverNow(db).date().year()) : std::vector<FundSubject>();
        const auto subject = std::find_if(subjects.begin(), subjects.end(),
                                          [&](const FundSubject &f) { return f.code == row.subjectCode; });
        if (subject == subjects.end())
            return db::WriteResult::refused(subjectNotInFundText(row.subjectCode, stored.fundCode));
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 条件, 科目编号, 科目名称, updatedate, CzyDH, 作废)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            {row.receipt ? 1 : 0, stored.number, row.date, QVariant::fromValue(row.amount), row.condition,
             subject->code, subject->name, QDateTime::currentDateTime(), stored.actor});
        keepSaved(loadPlanRows(db, stored.number), id, saved);
        return db::WriteResult::done(id);
    });
}

db::WriteResult updatePlanRow(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                              const db::Image<FilingPlanRow> &rowAsRead, const PlanRow &row, PlanRow *saved) {
    db::GuardedWrite guard;
    if (const auto refusal = door::amountRefusal(row.amount, QStringLiteral("金额")))
        return db::WriteResult::refused(*refusal);
    return writeOnRowUnder(db, user, asRead, ContractAction::FilingPlan, rowAsRead, "收付款计划", [&](const HeldFiling &stored) {
        const Money paid = db::moneyFromUnits(db.scalar(
            QStringLiteral("SELECT %1 FROM 合同收付款计划表 p WHERE p.ID = ?").arg(paidUnitsOf(QStringLiteral("p"))),
            {rowAsRead.key()}));
        if (paid > Money() && row.amount < paid)
            return db::WriteResult::refused(belowPaidText(paid));
        db.exec(QStringLiteral("UPDATE 合同收付款计划表 SET 日期 = ?, 金额 = ?, 条件 = ? WHERE ID = ?"),
                {row.date, QVariant::fromValue(row.amount), row.condition, rowAsRead.key()});
        keepSaved(loadPlanRows(db, stored.number), rowAsRead.key().toLongLong(), saved);
        return db::WriteResult::done();
    });
}

db::WriteResult deletePlanRow(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                              const db::Image<FilingPlanRow> &rowAsRead) {
    db::GuardedWrite guard;
    return writeOnRowUnder(db, user, asRead, ContractAction::FilingPlan, rowAsRead, "收付款计划", [&](const HeldFiling &) {
        if (db.scalar(QStringLiteral("SELECT 1 FROM 合同收付款记录 WHERE 计划ID = ? LIMIT 1"), {rowAsRead.key()}).isValid())
            return db::WriteResult::refused(kPlanRowPaid);
        db.exec(QStringLiteral("DELETE FROM 合同收付款计划表 WHERE ID = ?"), {rowAsRead.key()});
        return db::WriteResult::done();
    });
}

ClosingFigures closingFigures(const db::Db &db, const QString &number) {
    ClosingFigures f;
    f.amount = Money::fromVariant(db.scalar(QStringLiteral("SELECT 合同金额 FROM 合同信息 WHERE 合同编号 = ?"), {number}));
    for (const PlanRow &p : loadPlanRows(db, number))
        f.planTotal += p.amount;
    f.milestones = db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同履行计划表 WHERE 合同编号 = ?"), {number}).toInt();
    return f;
}

// ---------------------------------------------------------------- milestones

std::vector<Milestone> loadMilestones(const db::Db &db, const QString &number) {
    std::vector<Milestone> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 时间节点, 阶段, 要求, 合同编号, ") + FilingMilestone::shape().selectList() + QStringLiteral(" FROM 合同履行计划表"
                                                      " WHERE 合同编号 = ? ORDER BY ID"),
                                       {number}))
        out.push_back({r.value(0).toLongLong(), dates::dateFromDb(r.value(1)), r.value(2).toString(), r.value(3).toString(),
                       FilingMilestone::imageOf(r)});
    return out;
}

db::WriteResult insertMilestone(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                                const Milestone &m, Milestone *saved) {
    db::GuardedWrite guard;
    return writeUnder(db, user, asRead, ContractAction::FilingPlan, [&](const HeldFiling &stored) {
        const qint64 id =
            db.insertReturningId(QStringLiteral("INSERT INTO 合同履行计划表 (合同编号, 时间节点, 阶段, 要求) VALUES (?, ?, ?, ?)"),
                                 {stored.number, m.date, m.stage, m.requirement});
        keepSaved(loadMilestones(db, stored.number), id, saved);
        return db::WriteResult::done(id);
    });
}

db::WriteResult updateMilestone(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                                const db::Image<FilingMilestone> &milestoneAsRead, const Milestone &m, Milestone *saved) {
    db::GuardedWrite guard;
    return writeOnRowUnder(db, user, asRead, ContractAction::FilingPlan, milestoneAsRead, "履行计划", [&](const HeldFiling &stored) {
        db.exec(QStringLiteral("UPDATE 合同履行计划表 SET 时间节点 = ?, 阶段 = ?, 要求 = ? WHERE ID = ?"),
                {m.date, m.stage, m.requirement, milestoneAsRead.key()});
        keepSaved(loadMilestones(db, stored.number), milestoneAsRead.key().toLongLong(), saved);
        return db::WriteResult::done();
    });
}

db::WriteResult deleteMilestone(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                                const db::Image<FilingMilestone> &milestoneAsRead) {
    db::GuardedWrite guard;
    return writeOnRowUnder(db, user, asRead, ContractAction::FilingPlan, milestoneAsRead, "履行计划", [&](const HeldFiling &) {
        db.exec(QStringLiteral("DELETE FROM 合同履行计划表 WHERE ID = ?"), {milestoneAsRead.key()});
        return db::WriteResult::done();
    });
}

// ---------------------------------------------------------------- documents

std::vector<StoredDocument> loadDocuments(const db::Db &db, const QString &number) {
    std::vector<StoredDocument> out;
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT ID, 名称, 类别, 合同编号, 合同ID, ") + FilingDocument::shape().selectList() + QStringLiteral(" FROM 合同信息附件 WHERE 合同编号 = ? ORDER BY ID"), {number}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString() == QStringLiteral("图片"),
                       FilingDocument::imageOf(r)});
    return out;
}

db::WriteResult deleteDocument(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                               const db::Image<FilingDocument> &documentAsRead) {
    db::GuardedWrite guard;
    return writeOnRowUnder(db, user, asRead, ContractAction::EditFiling, documentAsRead, "电子文档", [&](const HeldFiling &) {
        db.exec(QStringLiteral("DELETE FROM 合同信息附件 WHERE ID = ?"), {documentAsRead.key()});
        return db::WriteResult::done();
    });
}

std::optional<QByteArray> documentBytes(const db::Db &db, qint64 id) {
    const auto rows = db.rows(QStringLiteral("SELECT 附件 FROM 合同信息附件 WHERE ID = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front().value(0).toByteArray();
}

}  // namespace contracts
