/*
 * Turns the typed cells of a voucher into lines ready to write, or stops at the first line that
 * cannot be saved and gives its message. The cells are checked from the top down, so the message
 * names the topmost bad line. Lines gathered before a refusal stay in the result, so a caller must
 * look at the refusal before it takes the lines or the total.
 */
#include "reimbursement/EntryLines.h"

namespace reimbursement {

namespace {

QString incompleteLine(int line) { return QStringLiteral("请填写完整第 %1 行报销单科目信息!").arg(line); }

bool isEmpty(const VoucherCells &c) {
    return c.summary.trimmed().isEmpty() && c.subject.trimmed().isEmpty() && c.amount.trimmed().isEmpty();
}

}  // namespace

QString codeOfItem(const QString &itemText) {
    const qsizetype blank = itemText.indexOf(QLatin1Char(' '));
    return blank < 0 ? itemText : itemText.left(blank);
}

QString joinSummaries(const QStringList &summaries) {
    QString joined;
    for (const QString &s : summaries) {
        if (!joined.isEmpty())
            joined += QStringLiteral(" ; ");
        joined += s;
    }
    return joined;
}

ScannedVoucher scanVoucher(const std::vector<VoucherCells> &cells) {
    ScannedVoucher out;
    int lastFilled = 0;
    for (int k = 1; k <= int(cells.size()); ++k)
        if (!isEmpty(cells[size_t(k - 1)]))
            lastFilled = k;
    for (int k = 1; k <= int(cells.size()); ++k) {
        const VoucherCells &c = cells[size_t(k - 1)];
        if (isEmpty(c)) {
            if (c.lineId != 0) {
                out.refusal = QStringLiteral("第 %1 行已经保存，不能清空；请重新填写第 %1 行!").arg(k);
                return out;
            }
            if (k < lastFilled) {
                out.refusal = QStringLiteral("第 %1 行是空行，不能跳过它填写后面的行；请先填写第 %1 行!").arg(k);
                return out;
            }
            continue;
        }
        if (c.summary.trimmed().isEmpty() || c.subject.trimmed().isEmpty() || c.amount.trimmed().isEmpty()) {
            out.refusal = incompleteLine(k);
            return out;
        }
        const std::optional<Money> amount = Money::parseTyped(c.amount);
        if (!amount) {
            out.refusal =
                QStringLiteral("第 %1 行的金额“%2”不是有效的金额：只能是数字，最多两位小数!").arg(k).arg(c.amount.trimmed());
            return out;
        }
        out.lines.push_back({std::nullopt, c.summary, codeOfItem(c.subject.trimmed()), *amount});
        out.total += *amount;
    }
    if (out.lines.empty())
        out.refusal = QStringLiteral("不能保存空白报销单!");
    return out;
}

}  // namespace reimbursement
