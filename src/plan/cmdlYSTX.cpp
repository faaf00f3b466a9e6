#include "plan/cmdlYSTX.h"

#include "core/LogonContext.h"
#include "plan/BudgetSystemData.h"
#include "plan/PlanApprovalPathData.h"
#include "plan/PlanLookUps.h"
#include "platform/db/RowLock.h"

namespace {

QVariant opt(const QString &text) { return db::orNull(text); }
QVariant user() { return core::logon().LogonUserId; }
QVariant flag(const QString &text) { return text == QLatin1String("1") ? 1 : 0; }

const QString kHeaderColumns = QStringLiteral("体系编号 = ?, 体系名称 = ?, 预算计划字 = ?, 部门类别代号 = ?, 预算类型 = ?, "
                                              "预算控制 = ?, 备注 = ?, 起始日期 = ?, czydh = ?, updatedate = ");
const QString kRowColumns = QStringLiteral("明细科目代号 = ?, 科目名称 = ?, 是否有公式 = ?, 数据来源 = ?, 对应数据名称 = ?, "
                                           "对应数据代号 = ?, 是否结转 = ?, 备注 = ?, 起始日期 = ?, czydh = ?, updatedate = ");

}  // namespace

namespace plan {
QString budgetRowOrder(const QString &alias) {
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("CASE WHEN %1序 IS NULL THEN 1 ELSE 0 END, %1序, %1ID").arg(a);
}
}  // namespace plan

cmdlYSTX::Rows cmdlYSTX::GetYSTXInfo(qint64 intID) const {
    QString sql = QStringLiteral("SELECT A.*, B.部门类别名称 FROM 预算体系索引 A "
                                 "LEFT JOIN 职能部门类别 B ON A.部门类别代号 = B.部门类别代号");
    QVariantList params;
    if (intID > 0) {
        sql += QStringLiteral(" WHERE A.ID = ?");
        params << intID;
    }
    return db_.rows(sql + QStringLiteral(" ORDER BY A.ID"), params);
}

cmdlYSTX::Rows cmdlYSTX::GetYSJHTXInfo(qint64 intID, qint64 intJHID) const {
    QString sql = QStringLiteral("SELECT * FROM 预算体系明细表 WHERE 体系ID = ?");
    QVariantList params{intID};
    if (intJHID > 0) {
        sql += QStringLiteral(" AND ID = ?");
        params << intJHID;
    }
    return db_.rows(sql + QStringLiteral(" ORDER BY ") + plan::budgetRowOrder(), params);
}

std::optional<db::WriteResult> cmdlYSTX::holdSystemNamedByNoPlan(qint64 intID, const QString &newNumber) const {
    if (!db::lockRow(db_, QStringLiteral("预算体系索引"), QStringLiteral("ID"), intID, db::Lock::Update))
        return db::WriteResult::gone();
    const QString number = db_.scalar(QStringLiteral("SELECT 体系编号 FROM 预算体系索引 WHERE ID = ?"), {intID}).toString();
    if (newNumber == number || !plan::budgetsystem::plansNameSystem(db_, number))
        return std::nullopt;
    return db::WriteResult::refused(newNumber.isNull() ? plan::budgetsystem::systemKeptForPlans(number)
                                                       : plan::budgetsystem::numberKeptForPlans(number));
}

db::WriteResult cmdlYSTX::DeleteYSTX(qint64 intID) const {
    db::Transaction tx(db_);
    if (const auto refusal = holdSystemNamedByNoPlan(intID, QString()))
        return *refusal;
    db_.exec(QStringLiteral("DELETE FROM 预算体系索引 WHERE ID = ?"), {intID});
    tx.commit();
    return db::WriteResult::done();
}

QStringList cmdlYSTX::FillComboBoxFromSQL(const QString &strTableName, const QString &strField,
                                          const QString &strFilter, const QString &strIndexText) const {
    return plan::listValues(db_, strTableName, strField, strFilter, strIndexText);
}

int cmdlYSTX::SetComboValue(const QStringList &entries, const QString &strValue) {
    return strValue.isEmpty() ? -1 : int(entries.indexOf(strValue));
}

bool cmdlYSTX::exists(const QString &column, const QString &value, qint64 exceptId) const {
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算体系索引 WHERE %1 = ? AND ID <> ?").arg(column),
                      {value, exceptId}).toInt() > 0;
}

bool cmdlYSTX::IsExistByTYBH(const QString &strNum, qint64 intID) const {
    return exists(QStringLiteral("体系编号"), strNum, intID);
}

bool cmdlYSTX::IsExistByTYMC(const QString &strName, qint64 intID) const {
    return exists(QStringLiteral("体系名称"), strName, intID);
}

qint64 cmdlYSTX::InsertYSTXInfo(const QString &strNum, const QString &strName, const QString &strDepType,
                                const QString &strYSType, const QString &strYSKZ, const QDate &strDate,
                                const QString &strRemark, const QString &strYSJHZ) const {
    return db_.insertReturningId(
        QStringLiteral("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 备注, "
                       "起始日期, czydh, updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
            .arg(db_.dialect().now()),
        {opt(strNum), opt(strName), opt(strYSJHZ), opt(strDepType), opt(strYSType), opt(strYSKZ), opt(strRemark),
         db::orNull(strDate), user()});
}

db::WriteResult cmdlYSTX::UpdateYSTXInfo(qint64 intID, const QString &strNum, const QString &strName,
                                         const QString &strDepType, const QString &strYSType, const QString &strYSKZ,
                                         const QDate &strDate, const QString &strRemark,
                                         const QString &strYSJHZ) const {
    db::Transaction tx(db_);
    if (const auto refusal = holdSystemNamedByNoPlan(intID, strNum.isNull() ? QStringLiteral("") : strNum))
        return *refusal;
    db_.exec(QStringLiteral("UPDATE 预算体系索引 SET ") + kHeaderColumns + db_.dialect().now() + QStringLiteral(" WHERE ID = ?"),
             {opt(strNum), opt(strName), opt(strYSJHZ), opt(strDepType), opt(strYSType), opt(strYSKZ), opt(strRemark),
              db::orNull(strDate), user(), intID});
    tx.commit();
    return db::WriteResult::done();
}

bool cmdlYSTX::StopYSTX(qint64 intID) const {
    return db_.execAffected(QStringLiteral("UPDATE 预算体系索引 SET 终止日期 = ?, czydh = ?, updatedate = %1 WHERE ID = ?")
                                .arg(db_.dialect().now()),
                            {QDate::currentDate(), user(), intID}) > 0;
}

QString cmdlYSTX::GetNumByName(const QString &strTable, const QString &strField, const QString &strName,
                               const QString &strReturnField) const {
    return plan::lookUpValue(db_, strTable, strField, strName, strReturnField);
}

QString cmdlYSTX::GetNameByNum(const QString &strTable, const QString &strField, const QString &strNum,
                               const QString &strReturnField) const {
    return plan::lookUpValue(db_, strTable, strField, strNum, strReturnField);
}

void cmdlYSTX::DeleteYSJHTX(qint64 intID) const {
    db::Transaction tx(db_);
    db_.exec(QStringLiteral("DELETE FROM 公式表 WHERE 体系明细ID = ?"), {intID});
    db_.exec(QStringLiteral("DELETE FROM 预算体系明细表 WHERE ID = ?"), {intID});
    tx.commit();
}

bool cmdlYSTX::StopYSJHTX(qint64 intID) const {
    return db_.execAffected(QStringLiteral("UPDATE 预算体系明细表 SET 终止日期 = %1, czydh = ?, updatedate = %1 WHERE ID = ?")
                                .arg(db_.dialect().now()),
                            {user(), intID}) > 0;
}

qint64 cmdlYSTX::InsertYSJHTXInfo(qint64 intID, int intYesOrNo, const QString &strSubjectNum,
                                  const QString &strSubjectName, const QString &strSource, const QString &strNum,
                                  const QString &strName, const QString &strYS, const QDate &strDate,
                                  const QString &strRemark) const {
    return db_.insertReturningId(
        QStringLiteral("INSERT INTO 预算体系明细表 (体系ID, 明细科目代号, 科目名称, 是否有公式, 数据来源, 对应数据名称, "
                       "对应数据代号, 是否结转, 备注, 起始日期, czydh, updatedate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
            .arg(db_.dialect().now()),
        {intID, opt(strSubjectNum), opt(strSubjectName), intYesOrNo ? 1 : 0, opt(strSource), opt(strName),
         opt(strNum), flag(strYS), opt(strRemark), db::orNull(strDate), user()});
}

bool cmdlYSTX::UpdateYSJHTXInfo(qint64 intID, int intYesOrNo, const QString &strSubjectNum,
                                const QString &strSubjectName, const QString &strSource, const QString &strNum,
                                const QString &strName, const QString &strYS, const QDate &strDate,
                                const QString &strRemark) const {
    return db_.execAffected(QStringLiteral("UPDATE 预算体系明细表 SET ") + kRowColumns + db_.dialect().now() +
                                QStringLiteral(" WHERE ID = ?"),
                            {opt(strSubjectNum), opt(strSubjectName), intYesOrNo ? 1 : 0, opt(strSource),
                             opt(strName), opt(strNum), flag(strYS), opt(strRemark), db::orNull(strDate), user(),
                             intID}) > 0;
}

void cmdlYSTX::InsertFormula(qint64 intJHID, const QString &strFormula) const {
    db::Transaction tx(db_);
    db_.exec(QStringLiteral("DELETE FROM 公式表 WHERE 体系明细ID = ?"), {intJHID});
    db_.exec(QStringLiteral("INSERT INTO 公式表 (体系明细ID, 公式, 起始日期, czydh, updatedate) VALUES (?, ?, ?, ?, %1)")
                 .arg(db_.dialect().now()),
             {intJHID, opt(strFormula), QDate::currentDate(), user()});
    tx.commit();
}

cmdlYSTX::Rows cmdlYSTX::GetYSSH(qint64 intID, qint64 intYSID) const {
    QString sql = QStringLiteral("SELECT A.*, B.职能部门名称, C.岗位代号, C.岗位名称 FROM 预算审核路径设置 A "
                                 "INNER JOIN 职能部门new B ON A.部门编号 = B.职能部门编号 "
                                 "INNER JOIN 岗位信息new C ON A.岗位编号 = C.岗位代号 WHERE A.体系ID = ?");
    QVariantList params{intID};
    if (intYSID > 0) {
        sql += QStringLiteral(" AND A.ID = ?");
        params << intYSID;
    }
    return db_.rows(sql + QStringLiteral(" ORDER BY A.环节序号"), params);
}

std::variant<qint64, db::WriteResult> cmdlYSTX::openWriteOfStep(qint64 intYSID,
                                                                const plan::budgetsystem::StepInput *choice) const {
    const qint64 system =
        db_.scalar(QStringLiteral("SELECT 体系ID FROM 预算审核路径设置 WHERE ID = ?"), {intYSID}).toLongLong();
    if (system == 0)
        return db::WriteResult::gone();
    if (const auto refusal = plan::budgetsystem::openPlanPathWrite(db_, system, choice))
        return *refusal;
    return system;
}

db::WriteResult cmdlYSTX::DeleteYSSH(qint64 intYSID) const {
    db::Transaction tx(db_);
    const auto opened = openWriteOfStep(intYSID);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    if (db_.execAffected(QStringLiteral("DELETE FROM 预算审核路径设置 WHERE ID = ? AND 体系ID = ?"),
                         {intYSID, std::get<qint64>(opened)}) != 1)
        return db::WriteResult::gone();
    tx.commit();
    return db::WriteResult::done();
}

bool cmdlYSTX::IsExistSHXH(const QString &strNum, qint64 intYSID) const {
    bool ok = false;
    const int number = strNum.trimmed().toInt(&ok);
    if (!ok)
        return false;
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算审核路径设置 WHERE 环节序号 = ? AND ID <> ?"),
                      {number, intYSID}).toInt() > 0;
}

db::WriteResult cmdlYSTX::InsertYSSH(qint64 intID, const QString &strNum, const QString &strDepName,
                                     const QString &strWorkName, const QString &strRemark) const {
    db::Transaction tx(db_);
    const plan::budgetsystem::StepInput choice{strDepName, strWorkName, strRemark};
    if (const auto refusal = plan::budgetsystem::openPlanPathWrite(db_, intID, &choice))
        return *refusal;
    const qint64 id = db_.insertReturningId(
        QStringLiteral("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号, 起始日期, 备注, czydh, updatedate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, %1)")
            .arg(db_.dialect().now()),
        {intID, strNum.trimmed().toInt(), opt(strDepName), opt(strWorkName), QDate::currentDate(), opt(strRemark),
         user()});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult cmdlYSTX::UpdateYSSH(qint64 intYSID, const QString &strNum, const QString &strDepName,
                                     const QString &strWorkName, const QString &strRemark) const {
    db::Transaction tx(db_);
    const plan::budgetsystem::StepInput choice{strDepName, strWorkName, strRemark};
    const auto opened = openWriteOfStep(intYSID, &choice);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const int changed =
        db_.execAffected(QStringLiteral("UPDATE 预算审核路径设置 SET 环节序号 = ?, 部门编号 = ?, 岗位编号 = ?, 起始日期 = ?, "
                                        "备注 = ?, czydh = ?, updatedate = %1 WHERE ID = ? AND 体系ID = ?")
                             .arg(db_.dialect().now()),
                         {strNum.trimmed().toInt(), opt(strDepName), opt(strWorkName), QDate::currentDate(),
                          opt(strRemark), user(), intYSID, std::get<qint64>(opened)});
    if (changed != 1)
        return db::WriteResult::gone();
    tx.commit();
    return db::WriteResult::done();
}

cmdlYSTX::Rows cmdlYSTX::GetPreviousOrNextInfo(const QString &strTableName, qint64 intID, bool blnNext) const {
    plan::requireLookUp(strTableName, {QStringLiteral("ID")});
    return db_.rows(QStringLiteral("SELECT * FROM %1 WHERE ID %2 ? ORDER BY ID %3 LIMIT 1")
                        .arg(strTableName, blnNext ? QStringLiteral(">") : QStringLiteral("<"),
                             blnNext ? QStringLiteral("ASC") : QStringLiteral("DESC")),
                    {intID});
}

cmdlYSTX::Rows cmdlYSTX::GetFormulaByID(qint64 intID) const {
    if (intID > 0)
        return db_.rows(QStringLiteral("SELECT * FROM 公式表 WHERE 体系明细ID = ? ORDER BY ID"), {intID});
    return db_.rows(QStringLiteral("SELECT * FROM 公式表 ORDER BY ID"));
}

db::WriteResult cmdlYSTX::UpdateHJXH(int intXH, qint64 intID, qint64 intNextID, bool blnUp) const {
    const int other = blnUp ? intXH - 1 : intXH + 1;
    db::Transaction tx(db_);
    const auto opened = openWriteOfStep(intID);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return ended->kind == db::WriteResult::Kind::Gone ? db::WriteResult::changedMeanwhile() : *ended;
    const qint64 system = std::get<qint64>(opened);
    // Both steps of the one system whose row is held.
    const QString swap =
        QStringLiteral("UPDATE 预算审核路径设置 SET 环节序号 = ? WHERE ID = ? AND 环节序号 = ? AND 体系ID = ?");
    if (db_.execAffected(swap, {other, intID, intXH, system}) != 1 ||
        db_.execAffected(swap, {intXH, intNextID, other, system}) != 1)
        return db::WriteResult::changedMeanwhile();
    tx.commit();
    return db::WriteResult::done();
}
