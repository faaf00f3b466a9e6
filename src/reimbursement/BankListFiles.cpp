/*
 * Builds the list of one payment sheet as bytes, or a refusal in their place. bankListFile chooses
 * by payment method: cash and online-bank sheets are read as summed groups and joined with words
 * from the settings, cheque sheets as single rows. The same rows go to a refuse function and to a
 * lines function, and listOf encodes the lines when no refusal came back. bankBoxRefusal applies
 * the same character tests when a text is typed, before any list is made.
 */
#include "reimbursement/BankListFiles.h"

#include "core/LargeObjects.h"
#include "platform/settings/SharedSettings.h"

#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace reimbursement {

namespace {

// Stand in for an account or card that is NULL in the database. They are reached through value_or,
// so a text that is empty but not NULL is printed as empty.
const QString kAccountMark = QString(20, QLatin1Char('*'));
const QString kCardMark = QString(19, QLatin1Char('*'));
const QString kRule = QString(125, QLatin1Char('-'));

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
std::optional<QString> nullable(const QVariant &v) {
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

QString wordOr(const db::Db &db, const QString &key, const QString &fallback) {
    // An empty setting counts as not set, so a word cannot be blanked through the settings: the
    // default comes back.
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

// A character that would end a field or a line of a list file.
bool breaksListLine(QChar c) {
    // Tab, CR and LF are in the control category; U+2028 and U+2029 have categories of their own
    // and must be named.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The first character of `text` that GBK has no form for (encoded, it would
// come back as something else), told by its place in the text (the first
// character is 1; a character written with two UTF-16 units counts once)
// and its code, since a font may draw it as an empty box: "第2个字符“😀”
// （U+1F600）". Empty when GBK holds every character.
QString firstWithoutGbkFormByPlace(const QString &text) {
    QStringEncoder gbk("GBK");
    QStringDecoder back("GBK");
    // The whole text is tried first, so the search below runs just for a text that failed. A
    // character without a GBK form is replaced while encoding and so differs after the way back.
    if (QString(back.decode(gbk.encode(text))) == text)
        return {};
    int place = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        ++place;
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        if (QString(back.decode(gbk.encode(one))) != one)
            return QStringLiteral("第%1个字符“%2”（U+%3）")
                .arg(place)
                .arg(one)
                .arg(QString::number(one.toUcs4().value(0), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        // Steps over the second half of a surrogate pair, which place must not count: in "a😀b" the
        // b is character 3, although it is the fourth UTF-16 unit.
        i += n - 1;
    }
    return {};
}

// What is wrong with a field's text for a list file, or empty. `separated`:
// the file separates its fields with "|".
QString listFieldFault(const QString &text, bool separated) {
    if (separated && text.contains(QLatin1Char('|')))
        return QStringLiteral("含有“|”");
    if (std::any_of(text.begin(), text.end(), breaksListLine))
        return QStringLiteral("含有换行等控制字符");
    if (const QString c = firstWithoutGbkFormByPlace(text); !c.isEmpty())
        return QStringLiteral("含有GBK编码无法表示的%1").arg(c);
    return {};
}

struct ListField {
    const char *label;
    QString text;
};

// The refusal naming the first faulty field of a form's line, or empty.
QString refuseFields(const QString &formNumber, const std::vector<ListField> &fields, bool separated) {
    for (const ListField &f : fields)
        if (const QString fault = listFieldFault(f.text, separated); !fault.isEmpty())
            return QStringLiteral("报销单“%1”的%2%3，银行清单未生成!").arg(formNumber, QString::fromUtf8(f.label), fault);
    return {};
}

QString refuseWords(const std::vector<ListField> &words) {
    for (const ListField &w : words)
        if (const QString fault = listFieldFault(w.text, true); !fault.isEmpty())
            return QStringLiteral("银行清单设置“%1”%2，银行清单未生成!").arg(QString::fromUtf8(w.label), fault);
    return {};
}

QString refuseCashList(const std::vector<BankListGroup> &groups, const BankWords &w) {
    if (QString r = refuseWords({{"现金清单开户行", w.cashBranch}, {"现金清单行号", w.cashBankCode}}); !r.isEmpty())
        return r;
    // These must stay the same texts that cashListLines prints; a field added there but not here
    // would reach the file untested. A NULL account or card is tested as empty and passes, since
    // its mark is printed instead.
    for (const BankListGroup &g : groups)
        if (QString r = refuseFields(g.formNumber, {{"部门帐号", g.account.value_or(QString())},
                                                    {"卡号", g.card.value_or(QString())},
                                                    {"姓名", g.name}},
                                     true);
            !r.isEmpty())
            return r;
    return {};
}

QString refuseTransferList(const std::vector<BankListGroup> &groups, const BankWords &w) {
    if (QString r = refuseWords({{"转账清单序号", w.transferSerial},
                                 {"转账清单地区码", w.transferAreaCode},
                                 {"转账清单尾码", w.transferTailCode},
                                 {"转账清单尾标", w.transferTailMark}});
        !r.isEmpty())
        return r;
    for (const BankListGroup &g : groups)
        if (QString r = refuseFields(g.formNumber, {{"部门名称", g.departmentName},
                                                    {"部门帐号", g.account.value_or(QString())},
                                                    {"对方帐号", g.card.value_or(QString())},
                                                    {"对方单位", g.unit},
                                                    {"对方银行", g.bank}},
                                     true);
            !r.isEmpty())
            return r;
    return {};
}

// The cheque list is a printed table: a "|" does not disturb it.
QString refuseChequeList(const std::vector<ChequeLine> &lines) {
    for (const ChequeLine &c : lines)
        if (QString r = refuseFields(c.formNumber, {{"单位", c.unit}, {"用途", c.purpose}}, false); !r.isEmpty())
            return r;
    return {};
}

// The lines arrive already built but are encoded just when there is no refusal, so bytes and
// refusal are never both filled. Both can be empty: a cash or transfer sheet without groups gives
// no lines, and no refusal if the words pass.
BankList listOf(const QString &refusal, const QStringList &lines) {
    return refusal.isEmpty() ? BankList{encodeListFile(lines), {}} : BankList{{}, refusal};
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
    // The column goes into both the SELECT and the GROUP BY, as arg replaces each "%1". With it,
    // two departments that share an account but differ in name give two groups; without it they
    // can be summed into one.
    const QString dept = byDepartmentName ? QStringLiteral(", 职能部门new.职能部门名称") : QString();
    // 支票号码 is grouped on but not selected: lines that differ only in it stay separate entries,
    // which look alike in the list.
    const QString sql = QStringLiteral(
        "SELECT 报销支付确认清单.银行, 报销支付确认清单.卡号, 报销支付确认清单.姓名, 报销支付确认清单.单位, "
        "职能部门new.帐号, SUM(报销支付确认清单.金额), MIN(报销单表.报销单编号)%1 "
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
        // The smallest form number of the group; a refusal names this one even when several forms
        // were summed.
        g.formNumber = text(q.value(6));
        if (byDepartmentName)
            g.departmentName = text(q.value(7));
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<ChequeLine> chequeLines(const db::Db &db, const QString &sheetNumber) {
    std::vector<ChequeLine> out;
    // Neither joined nor grouped: each stored line gives one cheque line, even when its 凭证编号
    // matches no form.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT 单位, 用途, 金额, 凭证编号 FROM 报销支付确认清单 WHERE 报销支付单编号 = ? ORDER BY ID"),
        {sheetNumber});
    while (q.next())
        out.push_back({text(q.value(0)), text(q.value(1)), Money::fromVariant(q.value(2)), text(q.value(3))});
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
    // The empty fields hold their places so that later ones do not shift. The amount is in fen
    // here, whereas the cash list prints toPlain. A NULL card is left empty, while a NULL account
    // gets its mark.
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
    // placeAt appends to what the line already holds, so it must be emptied before each new row.
    line.clear();
    placeAt(out, line, 1, QStringLiteral("单位"));
    placeAt(out, line, 50, QStringLiteral("用途"));
    placeAt(out, line, 100, QString(18, QLatin1Char(' ')) + QStringLiteral("金额"));
    placeAt(out, line, 125, QStringLiteral("支票编号"));
    out << line << kRule;
    for (const ChequeLine &c : lines) {
        line.clear();
        placeAt(out, line, 1, c.unit);
        // A unit of 30 Chinese characters is 60 wide and reaches past column 50, so the purpose
        // starts a new line at column 50, and the amount follows it there if the purpose fits.
        placeAt(out, line, 50, c.purpose);
        // Padded on the left to 20 characters, so amounts up to that length end together at column
        // 119.
        placeAt(out, line, 100, c.amount.toPlain().rightJustified(20, QLatin1Char(' ')));
        out << line;
    }
    out << kRule;
    return out;
}

qint64 amountInFen(Money m) {
    // Right as long as toPlain writes two decimals: "12.30" becomes "1230", and "0.05" becomes
    // "005", which reads as 5. With one decimal the result would be ten times too small.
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
    // Any method but the first two gets the cheque prefix, so an unknown method shows in the
    // nullopt of bankListFile and not in the name.
    const QString prefix = sheetMethod == QStringLiteral("现金")     ? QStringLiteral("现金_")
                           : sheetMethod == QStringLiteral("网上银行") ? QStringLiteral("转账_")
                                                                       : QStringLiteral("支票_");
    return prefix + paymentDay.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
           core::cleanFileName(sheetNumber) + QStringLiteral(".TXT");
}

std::optional<BankList> bankListFile(const db::Db &db, const QString &sheetMethod, const QString &sheetNumber) {
    if (sheetMethod == QStringLiteral("现金")) {
        const auto groups = bankListGroups(db, sheetNumber, false);
        const BankWords words = readBankWords(db);
        return listOf(refuseCashList(groups, words), cashListLines(groups, words));
    }
    if (sheetMethod == QStringLiteral("网上银行")) {
        const auto groups = bankListGroups(db, sheetNumber, true);
        const BankWords words = readBankWords(db);
        return listOf(refuseTransferList(groups, words), transferListLines(groups, words));
    }
    if (sheetMethod == QStringLiteral("支票")) {
        const auto lines = chequeLines(db, sheetNumber);
        return listOf(refuseChequeList(lines), chequeListLines(lines));
    }
    return std::nullopt;
}

std::optional<QString> bankBoxRefusal(const QString &box, const QString &text) {
    // The same rules as listFieldFault for a separated file. Keep the two in step: a text accepted
    // here but refused there would block the list of the whole sheet.
    if (text.contains(QLatin1Char('|')) || std::any_of(text.begin(), text.end(), breaksListLine))
        return QStringLiteral("%1不能含有“|”、换行或其他控制字符，请改正后再保存!").arg(box);
    // Replaced by another character, the bank would pay someone else; the
    // list could never be written and the cashier not correct it.
    if (const QString c = firstWithoutGbkFormByPlace(text); !c.isEmpty())
        return QStringLiteral("%1含有银行清单无法表示的%2，请改正后再保存!").arg(box, c);
    return std::nullopt;
}

}  // namespace reimbursement
