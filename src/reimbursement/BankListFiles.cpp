#include "reimbursement/BankListFiles.h"

#include "platform/settings/SharedSettings.h"

#include <QSaveFile>
#include <QSqlQuery>
#include <QStringEncoder>

namespace reimbursement {

namespace {

const QString kAccountMark = QString(20, QLatin1Char('*'));
const QString kCardMark = QString(19, QLatin1Char('*'));
const QString kRule = QString(125, QLatin1Char('-'));

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
std::optional<QString> nullable(const QVariant &v) {
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

QString wordOr(const db::Db &db, const QString &key, const QString &fallback) {
    const QString v = settings::shared::value(db, key);
    return v.isEmpty() ? fallback : v;
}

// Width of a text in GBK bytes: what a fixed-width editor shows.
int gbkWidth(const QString &s) {
    int w = 0;
    for (QChar c : s)
        w += c.unicode() < 0x80 ? 1 : 2;
    return w;
}

// Places `item` so that it starts at `column` (from 1) of the line being
// built; when the line already reaches past it, the line is finished and the
// item goes to that column of a new line.
void placeAt(QStringList &out, QString &line, int column, const QString &item) {
    if (gbkWidth(line) > column - 1) {
        out << line;
        line.clear();
    }
    line += QString(column - 1 - gbkWidth(line), QLatin1Char(' ')) + item;
}

}  // namespace

BankWords readBankWords(const db::Db &db) {
    BankWords w;
    w.cashBranch = wordOr(db, QStringLiteral("银行清单/现金清单开户行"), w.cashBranch);
    w.cashBankCode = wordOr(db, QStringLiteral("银行清单/现金清单行号"), w.cashBankCode);
    w.transferSerial = wordOr(db, QStringLiteral("银行清单/转账清单序号"), w.transferSerial);
    w.transferAreaCode = wordOr(db, QStringLiteral("银行清单/转账清单地区码"), w.transferAreaCode);
    w.transferTailCode = wordOr(db, QStringLiteral("银行清单/转账清单尾码"), w.transferTailCode);
    w.transferTailMark = wordOr(db, QStringLiteral("银行清单/转账清单尾标"), w.transferTailMark);
    return w;
}

std::vector<BankListGroup> bankListGroups(const db::Db &db, const QString &sheetNumber, bool byDepartmentName) {
    const QString dept = byDepartmentName ? QStringLiteral(", 职能部门new.职能部门名称") : QString();
    const QString sql = QStringLiteral(
        "SELECT 报销支付确认清单.银行, 报销支付确认清单.卡号, 报销支付确认清单.姓名, 报销支付确认清单.单位, "
        "职能部门new.帐号, SUM(报销支付确认清单.金额)%1 "
        "FROM 报销支付确认清单 INNER JOIN 报销单表 ON 报销支付确认清单.凭证编号 = 报销单表.报销单编号 "
        "INNER JOIN 职能部门new ON 报销单表.部门代号 = 职能部门new.职能部门编号 "
        "WHERE 报销支付确认清单.报销支付单编号 = ? "
        "GROUP BY 报销支付确认清单.银行, 报销支付确认清单.卡号, 报销支付确认清单.姓名, 报销支付确认清单.单位, "
        "报销支付确认清单.支票号码, 职能部门new.帐号%1 "
        "ORDER BY MIN(报销支付确认清单.ID)").arg(dept);
    std::vector<BankListGroup> out;
    QSqlQuery q = db.exec(sql, {sheetNumber});
    while (q.next()) {
        BankListGroup g;
        g.bank = text(q.value(0));
        g.card = nullable(q.value(1));
        g.name = text(q.value(2));
        g.unit = text(q.value(3));
        g.account = nullable(q.value(4));
        g.amount = Money::fromVariant(q.value(5));
        if (byDepartmentName)
            g.departmentName = text(q.value(6));
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<ChequeLine> chequeLines(const db::Db &db, const QString &sheetNumber) {
    std::vector<ChequeLine> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT 单位, 用途, 金额 FROM 报销支付确认清单 WHERE 报销支付单编号 = ? ORDER BY ID"),
                          {sheetNumber});
    while (q.next())
        out.push_back({text(q.value(0)), text(q.value(1)), Money::fromVariant(q.value(2))});
    return out;
}

QStringList cashListLines(const std::vector<BankListGroup> &groups, const BankWords &w) {
    QStringList out;
    for (const BankListGroup &g : groups)
        out << QStringList{g.amount.toPlain(), g.account.value_or(kAccountMark), g.card.value_or(kCardMark), g.name,
                           w.cashBranch, w.cashBankCode}
                   .join(QLatin1Char('|'));
    return out;
}

QStringList transferListLines(const std::vector<BankListGroup> &groups, const BankWords &w) {
    QStringList out;
    for (const BankListGroup &g : groups)
        out << QStringList{w.transferSerial, g.departmentName, g.account.value_or(kAccountMark), w.transferAreaCode,
                           g.card.value_or(QString()), g.unit, QString(), g.bank, QString(), QString(),
                           QStringLiteral("0"), QString::number(amountInFen(g.amount)), w.transferTailCode,
                           w.transferTailMark}
                   .join(QLatin1Char('|'));
    return out;
}

QStringList chequeListLines(const std::vector<ChequeLine> &lines) {
    QStringList out{QStringLiteral("支票开票清单"), QString()};
    QString line;
    placeAt(out, line, 80, QStringLiteral("编号："));
    out << line << kRule;
    line.clear();
    placeAt(out, line, 1, QStringLiteral("单位"));
    placeAt(out, line, 50, QStringLiteral("用途"));
    placeAt(out, line, 100, QString(18, QLatin1Char(' ')) + QStringLiteral("金额"));
    placeAt(out, line, 125, QStringLiteral("支票编号"));
    out << line << kRule;
    for (const ChequeLine &c : lines) {
        line.clear();
        placeAt(out, line, 1, c.unit);
        placeAt(out, line, 50, c.purpose);
        placeAt(out, line, 100, c.amount.toPlain().rightJustified(20, QLatin1Char(' ')));
        out << line;
    }
    out << kRule;
    return out;
}

qint64 amountInFen(Money m) {
    return m.toPlain().remove(QLatin1Char('.')).toLongLong();
}

QByteArray encodeListFile(const QStringList &lines) {
    QStringEncoder gbk("GBK");
    QByteArray out;
    for (const QString &l : lines) {
        out += gbk.encode(l);
        out += "\r\n";
    }
    return out;
}

QString bankListFileName(const QString &sheetMethod, const QDate &paymentDay, const QString &sheetNumber) {
    const QString prefix = sheetMethod == QStringLiteral("现金")     ? QStringLiteral("现金_")
                           : sheetMethod == QStringLiteral("网上银行") ? QStringLiteral("转账_")
                                                                       : QStringLiteral("支票_");
    return prefix + paymentDay.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + sheetNumber +
           QStringLiteral(".TXT");
}

std::optional<QByteArray> bankListFile(const db::Db &db, const QString &sheetMethod, const QString &sheetNumber) {
    if (sheetMethod == QStringLiteral("现金"))
        return encodeListFile(cashListLines(bankListGroups(db, sheetNumber, false), readBankWords(db)));
    if (sheetMethod == QStringLiteral("网上银行"))
        return encodeListFile(transferListLines(bankListGroups(db, sheetNumber, true), readBankWords(db)));
    if (sheetMethod == QStringLiteral("支票"))
        return encodeListFile(chequeListLines(chequeLines(db, sheetNumber)));
    return std::nullopt;
}

bool writeFileReplacing(const QString &path, const QByteArray &bytes, QString *error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace reimbursement
