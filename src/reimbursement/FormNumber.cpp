/*
 * Builds form numbers such as BX2024-000123 and declares their numbering during static
 * initialisation; padding never cuts digits, so running number 1234567 keeps all seven.
 */
#include "reimbursement/FormNumber.h"

namespace reimbursement {

QString formNumberText(int year, qint64 running) {
    return QStringLiteral("BX%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(running, 6, 10, QLatin1Char('0'));
}

db::Numbering formNumbering(int year) {
    return {QStringLiteral("报销单表"), QStringLiteral("报销单编号"),
            [year](qint64 running) { return formNumberText(year, running); }};
}

namespace {
const bool kDeclared = db::declareNumbering(formNumbering(2024));
}  // namespace

}  // namespace reimbursement
