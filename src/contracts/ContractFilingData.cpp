#include "contracts/ContractFilingData.h"

#include "funds/DepartmentPosts.h"
#include "plan/AnnualPlanData.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>

namespace contracts {

namespace {

const QString kContractColumns = QStringLiteral(
    "ID, 合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同终止日期, 合同签订日期, 合同生效日期,"
    " 合同中止日期, 主要条款, 合同金额, 签约人, 对方签约人, 对应经费类别, 对应经费编号, 对应部门, 事务处理岗位,"
    " 合同状态, 合同建档人, updatedate");

ContractRecord contractFrom(const QSqlRecord &r) {
    ContractRecord c;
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

struct ReadFile {
    NewDocument document;
    QString name;
    QByteArray bytes;
};

// Every new document read whole before anything is written; the first that
// cannot be read, or is empty, refuses the save by its path.
std::optional<QString> readDocuments(const std::vector<NewDocument> &documents, std::vector<ReadFile> &out) {
    for (const NewDocument &d : documents) {
        QFile f(d.path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("文件无法读取：%1").arg(d.path);
        QByteArray bytes = f.readAll();
        if (bytes.isEmpty())
            return QStringLiteral("文件为空，不能保存：%1").arg(d.path);
        out.push_back({d, QFileInfo(d.path).fileName(), std::move(bytes)});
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

// The contract's direction stays as stored once plan rows follow it.
bool updateContract(const db::Db &db, const ContractRecord &c) {
    QVariantList values = writtenValues(c);
    values << c.id;
    return db.execAffected(
               QStringLiteral("UPDATE 合同信息 SET 合同名称 = ?,"
                              " 合同类型 = CASE WHEN EXISTS (SELECT 1 FROM 合同收付款计划表 p"
                              " WHERE p.合同编号 = 合同信息.合同编号) THEN 合同类型 ELSE ? END,"
                              " 对方单位 = ?, 合同起始日期 = ?, 合同终止日期 = ?, 合同签订日期 = ?, 主要条款 = ?,"
                              " 合同金额 = ?, 签约人 = ?, 对方签约人 = ?, 合同生效日期 = ?, 对应经费类别 = ?,"
                              " 合同状态 = ?, 对应经费编号 = ?, 对应部门 = ?, 事务处理岗位 = ?, updatedate = ?"
                              " WHERE ID = ?"),
               values) == 1;
}

// The contract's number by its ID, locked for the rows written under it.
std::optional<QString> lockedNumber(const db::Db &db, qint64 contractId) {
    if (!db::lockRow(db, QStringLiteral("合同信息"), QStringLiteral("ID"), contractId, db::Lock::Share))
        return std::nullopt;
    return db.scalar(QStringLiteral("SELECT 合同编号 FROM 合同信息 WHERE ID = ?"), {contractId}).toString();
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

std::optional<ContractRecord> loadContract(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM 合同信息 WHERE 合同编号 = ?").arg(kContractColumns), {number});
    if (rows.empty())
        return std::nullopt;
    return contractFrom(rows.front());
}

std::optional<qint64> contractIdOf(const db::Db &db, const QString &number) {
    const QVariant id = db.scalar(QStringLiteral("SELECT ID FROM 合同信息 WHERE 合同编号 = ?"), {number});
    if (id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

db::WriteResult saveContract(const db::Db &db, const ContractRecord &record, const std::vector<NewDocument> &documents,
                             const QString &userId, std::vector<StoredDocument> &stored) {
    std::vector<ReadFile> files;
    if (const auto refusal = readDocuments(documents, files))
        return db::WriteResult::refused(*refusal);
    db::Transaction tx(db);
    qint64 id = record.id;
    QString number = record.number;
    if (id == 0) {
        if (contractIdOf(db, record.number))
            return db::WriteResult::refused(kNumberTaken);
        try {
            id = insertContract(db, record, userId);
        } catch (const db::DbError &e) {
            if (db::isUniqueViolation(e))
                return db::WriteResult::refused(kNumberTaken);
            throw;
        }
    } else {
        const auto locked = lockedNumber(db, id);
        if (!locked)
            return db::WriteResult::gone();
        number = *locked;
        ContractRecord kept = record;
        kept.number = number;
        if (!updateContract(db, kept))
            return db::WriteResult::gone();
    }
    std::vector<StoredDocument> added;
    for (const ReadFile &f : files) {
        const bool picture = f.document.picture;
        const qint64 docId = db.insertReturningId(
            QStringLiteral("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, ?, ?, ?)"),
            {id, number, f.name, picture ? QStringLiteral("图片") : QStringLiteral("文档"), f.bytes});
        added.push_back({docId, f.name, picture});
    }
    tx.commit();
    stored.insert(stored.end(), added.begin(), added.end());
    return db::WriteResult::done(id);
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
         db.rows(QStringLiteral("SELECT ID, 收款, 日期, 金额, 条件, 科目编号, 科目名称 FROM 合同收付款计划表"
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
        out.push_back(std::move(p));
    }
    return out;
}

db::WriteResult insertPlanRow(const db::Db &db, qint64 contractId, const PlanRow &row, const QString &userId) {
    db::Transaction tx(db);
    const auto number = lockedNumber(db, contractId);
    if (!number)
        return db::WriteResult::gone();
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 条件, 科目编号, 科目名称, updatedate, CzyDH, 作废)"
                       " SELECT CASE WHEN 合同类型 = ? THEN 0 ELSE 1 END, 合同编号, ?, ?, ?, ?, ?, ?, ?, 0"
                       " FROM 合同信息 WHERE ID = ?"),
        {kPayingContract, row.date, QVariant::fromValue(row.amount), row.condition, row.subjectCode, row.subjectName,
         QDateTime::currentDateTime(), db::orNull(userId), contractId});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updatePlanRow(const db::Db &db, const PlanRow &row) {
    return db::oneRowOrGone(db.execAffected(QStringLiteral("UPDATE 合同收付款计划表 SET 日期 = ?, 金额 = ?, 条件 = ? WHERE ID = ?"),
                                  {row.date, QVariant::fromValue(row.amount), row.condition, row.id}));
}

db::WriteResult deletePlanRow(const db::Db &db, qint64 rowId) {
    db::Transaction tx(db);
    if (!db::lockRow(db, QStringLiteral("合同收付款计划表"), QStringLiteral("ID"), rowId, db::Lock::Update))
        return db::WriteResult::gone();
    if (db.scalar(QStringLiteral("SELECT 1 FROM 合同收付款记录 WHERE 计划ID = ? LIMIT 1"), {rowId}).isValid())
        return db::WriteResult::refused(kPlanRowPaid);
    const db::WriteResult r = db::oneRowOrGone(db.execAffected(QStringLiteral("DELETE FROM 合同收付款计划表 WHERE ID = ?"), {rowId}));
    tx.commit();
    return r;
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
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 时间节点, 阶段, 要求 FROM 合同履行计划表"
                                                      " WHERE 合同编号 = ? ORDER BY ID"),
                                       {number}))
        out.push_back({r.value(0).toLongLong(), dates::dateFromDb(r.value(1)), r.value(2).toString(), r.value(3).toString()});
    return out;
}

db::WriteResult insertMilestone(const db::Db &db, qint64 contractId, const Milestone &m) {
    db::Transaction tx(db);
    const auto number = lockedNumber(db, contractId);
    if (!number)
        return db::WriteResult::gone();
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同履行计划表 (合同编号, 时间节点, 阶段, 要求) VALUES (?, ?, ?, ?)"),
        {*number, m.date, m.stage, m.requirement});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateMilestone(const db::Db &db, const Milestone &m) {
    return db::oneRowOrGone(db.execAffected(QStringLiteral("UPDATE 合同履行计划表 SET 时间节点 = ?, 阶段 = ?, 要求 = ? WHERE ID = ?"),
                                  {m.date, m.stage, m.requirement, m.id}));
}

db::WriteResult deleteMilestone(const db::Db &db, qint64 id) {
    return db::oneRowOrGone(db.execAffected(QStringLiteral("DELETE FROM 合同履行计划表 WHERE ID = ?"), {id}));
}

// ---------------------------------------------------------------- documents

std::vector<StoredDocument> loadDocuments(const db::Db &db, const QString &number) {
    std::vector<StoredDocument> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT ID, 名称, 类别 FROM 合同信息附件 WHERE 合同编号 = ? ORDER BY ID"), {number}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString() == QStringLiteral("图片")});
    return out;
}

db::WriteResult deleteDocument(const db::Db &db, qint64 id) {
    return db::oneRowOrGone(db.execAffected(QStringLiteral("DELETE FROM 合同信息附件 WHERE ID = ?"), {id}));
}

std::optional<QByteArray> documentBytes(const db::Db &db, qint64 id) {
    const auto rows = db.rows(QStringLiteral("SELECT 附件 FROM 合同信息附件 WHERE ID = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front().value(0).toByteArray();
}

}  // namespace contracts
