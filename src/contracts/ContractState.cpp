/*
 * Judges from a stored contract row which state the contract is in and which actions that state
 * admits. contractStateOf derives the state from the columns contractStateColumns names,
 * contractStates lists the actions allowed in each state, and contractActionRefusal words the
 * answer when an action is not among them. contractRecordStates bundles these for the
 * holdContractFor templates, which pass the bundle on with the server's date. The tables and
 * shapes are function-local statics, built at the first call and shared afterwards.
 */
#include "contracts/ContractState.h"

#include "core/Connection.h"
#include "platform/util/Dates.h"

#include <QSqlField>
#include <QSqlRecord>

namespace contracts {

namespace {

using S = ContractState;
using A = ContractAction;

QString text(const QSqlRecord &r, const char *column) { return r.value(QString::fromUtf8(column)).toString(); }
QDate day(const QSqlRecord &r, const char *column) { return dates::dateFromDb(r.value(QString::fromUtf8(column))); }
// True for any non-NULL value, an empty text included. A column missing from the record reads as
// not set, so the row must carry every column of contractStateColumns().
bool isSet(const QSqlRecord &r, const char *column) { return !r.value(QString::fromUtf8(column)).isNull(); }

// A contract running from its effective date: not yet, or in force.
S runningState(const QDate &effective, const QDate &today) {
    // The effective day itself already counts: a contract effective on the 10th is NotYetInForce
    // on the 9th and InForce on the 10th. The caller has checked that the date is valid.
    return effective > today ? S::NotYetInForce : S::InForce;
}

QString stateText(S s) {
    switch (s) {
    case S::Entering: return QStringLiteral("尚未提交会签");
    case S::InCirculation: return QStringLiteral("正在会签流转中");
    case S::NotPassed: return QStringLiteral("会签未通过");
    case S::Passed: return QStringLiteral("尚未签订");
    case S::Signed: return QStringLiteral("已签订但尚未生效");
    case S::Filed: return QStringLiteral("尚未生效");
    case S::NotYetInForce: return QStringLiteral("尚未到生效日期");
    case S::InForce: return QStringLiteral("正在履行中");
    case S::InEffectUnmarked: return QStringLiteral("已生效但未标为履行中");
    case S::Terminated: return QStringLiteral("已中止");
    case S::CompletedOpen:
    case S::Completed: return QStringLiteral("已履行完成");
    case S::Voided: return QStringLiteral("已作废");
    case S::NoState: return QStringLiteral("没有合同状态");
    }
    return {};
}

QString actionText(A a) {
    switch (a) {
    case A::EditFiling: return QStringLiteral("修改合同档案");
    case A::FilingPlan: return QStringLiteral("修改收付款计划、履行计划和电子文档");
    case A::EditRegister: return QStringLiteral("修改合同、合同资料及其计划");
    case A::Attach: return QStringLiteral("上传或删除合同附件");
    case A::Submit: return QStringLiteral("提交会签或审批");
    case A::Sign: return QStringLiteral("签订");
    case A::PutIntoEffect: return QStringLiteral("生效");
    case A::Terminate: return QStringLiteral("中止");
    case A::Renew: return QStringLiteral("续签");
    case A::LinkRenewal: return QStringLiteral("作为续签的原合同");
    case A::Void: return QStringLiteral("作废");
    case A::Delete:
    case A::DeleteFromList: return QStringLiteral("删除");
    case A::Pay: return QStringLiteral("付款");
    case A::Receive: return QStringLiteral("收款或开票");
    case A::CheckCompletion: return QStringLiteral("登记履行检查情况");
    }
    return {};
}

const QString kNumberColumn = QStringLiteral("合同编号");

}  // namespace

const ContractStates &contractStates() {
    // FilingPlan is given only to Filed and CompletedOpen, the two states reached without an
    // effective date after filing or completion. Pay and Receive belong to InForce and Terminated
    // alone, EditRegister and Submit to Entering alone.
    static const ContractStates table{
        {S::Entering, {A::Attach, A::EditRegister, A::Submit, A::Void, A::Delete, A::DeleteFromList, A::CheckCompletion}},
        {S::InCirculation, {A::Attach, A::CheckCompletion}},
        {S::NotPassed, {A::Attach, A::CheckCompletion}},
        {S::Passed, {A::Attach, A::Sign, A::Void, A::Delete, A::CheckCompletion}},
        {S::Signed, {A::Attach, A::PutIntoEffect, A::CheckCompletion}},
        {S::Filed, {A::Attach, A::EditFiling, A::FilingPlan, A::Terminate, A::Renew, A::DeleteFromList, A::CheckCompletion}},
        {S::NotYetInForce, {A::Attach, A::EditFiling, A::Terminate, A::Renew, A::DeleteFromList, A::CheckCompletion}},
        {S::InForce,
         {A::Attach, A::EditFiling, A::Terminate, A::Renew, A::DeleteFromList, A::Pay, A::Receive, A::CheckCompletion}},
        {S::InEffectUnmarked, {A::Attach, A::Terminate, A::CheckCompletion}},
        // A terminated contract still settles what it owes and is owed.
        {S::Terminated,
         {A::Attach, A::EditFiling, A::Renew, A::LinkRenewal, A::DeleteFromList, A::Pay, A::Receive, A::CheckCompletion}},
        {S::CompletedOpen, {A::Attach, A::EditFiling, A::FilingPlan, A::DeleteFromList, A::CheckCompletion}},
        {S::Completed, {A::Attach, A::EditFiling, A::DeleteFromList, A::CheckCompletion}},
        {S::Voided, {A::DeleteFromList}},
        {S::NoState, {A::Attach, A::EditFiling, A::DeleteFromList, A::CheckCompletion}},
    };
    return table;
}

// contractStateOf looks its columns up by name, so one it newly reads has to be added here too, or
// it would read as NULL. ID, 合同编号 and 对应部门 play no part in the state.
QStringList contractStateColumns() {
    return {QStringLiteral("ID"),           QStringLiteral("合同编号"),     QStringLiteral("合同状态"),     QStringLiteral("提交日期"),
            QStringLiteral("流转结束日期"), QStringLiteral("流转通过"),     QStringLiteral("合同签订日期"),
            QStringLiteral("合同生效日期"), QStringLiteral("合同中止日期"), QStringLiteral("对应部门")};
}

// The first matching test wins, so the order matters: the texts for voided, terminated, completed
// and 履行中 decide before any countersign or signing column is looked at. today is used only for a
// 履行中 row with an effective date.
ContractState contractStateOf(const QSqlRecord &r, const QDate &today) {
    const QString state = text(r, "合同状态");
    const QDate effective = day(r, "合同生效日期");
    // Tested on the column, because NULL and an empty text both become an empty string in state,
    // and only NULL means NoState.
    if (!isSet(r, "合同状态"))
        return S::NoState;
    if (state == QStringLiteral("已作废"))
        return S::Voided;
    if (state == QStringLiteral("已中止"))
        return S::Terminated;
    if (state == QStringLiteral("履行完成"))
        return effective.isValid() ? S::Completed : S::CompletedOpen;
    if (state == QStringLiteral("履行中"))
        return effective.isValid() ? runningState(effective, today) : S::Filed;
    // The register's states before performance, by the countersign.
    if (!isSet(r, "提交日期"))
        return S::Entering;
    if (!isSet(r, "流转结束日期"))
        return S::InCirculation;
    // NULL converts to 0 and so counts as not passed. A submitted row whose countersign ended with
    // 1 here, but which has no signing date, goes on to Passed.
    if (r.value(QStringLiteral("流转通过")).toInt() != 1)
        return S::NotPassed;
    if (!isSet(r, "合同签订日期"))
        return S::Passed;
    if (!effective.isValid())
        return S::Signed;
    if (isSet(r, "合同中止日期"))
        return S::Terminated;
    return S::InEffectUnmarked;
}

// DeleteFromList gets one fixed sentence whatever the state, FilingPlan a fixed one in three
// states. The rest is composed: Submit met in InCirculation gives “该合同正在会签流转中，不能提交会签或审批”.
QString contractActionRefusal(ContractState state, ContractAction action) {
    if (action == A::DeleteFromList)
        return kSubmittedNoDelete;
    if (action == A::FilingPlan &&
        (state == S::NotYetInForce || state == S::InForce || state == S::Completed))
        return kContractInEffect;
    return QStringLiteral("该合同%1，不能%2").arg(stateText(state), actionText(action));
}

const db::RecordStates<ContractState, ContractAction> &contractRecordStates() {
    static const db::RecordStates<ContractState, ContractAction> states{
        &contractStates(), contractStateColumns(), contractStateOf, contractActionRefusal};
    return states;
}

const db::RecordShape &wholeContract() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同信息"), QStringLiteral("ID"));
    return shape;
}

const db::RecordShape &wholeContractByNumber() {
    static const db::RecordShape shape =
        db::RecordShape::wholeRow(QStringLiteral("合同信息"), QStringLiteral("合同编号"));
    return shape;
}

// Contracts held from a list handle come here with an empty number, so their refusals say just
// “合同”.
QString whichContract(const QString &number) {
    return number.isEmpty() ? QStringLiteral("合同") : QStringLiteral("合同“%1”").arg(number);
}

}  // namespace contracts
