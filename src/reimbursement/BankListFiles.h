#pragma once
#include "platform/db/Db.h"
#include "platform/util/Money.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The text files that the bank imports for a payment sheet (the cash list
// onto the payees' cards, the transfer list of online-bank payments) and the
// cheque issue list: GBK text with CRLF line ends, "|"-separated fields.
namespace reimbursement {

// One line of a cash or transfer list: the sheet's lines with equal payee
// and department account, summed.
struct BankListGroup {
    QString bank;                   // 银行
    std::optional<QString> card;    // 卡号 (nullopt: NULL)
    QString name;                   // 姓名
    QString unit;                   // 单位
    std::optional<QString> account; // the department's 帐号 (nullopt: NULL)
    QString departmentName;         // transfer lists only
    Money amount;
    QString formNumber;             // the group's first form, named when a field is refused
};

struct ChequeLine {
    QString unit;
    QString purpose;  // 用途
    Money amount;
    QString formNumber;  // the line's 凭证编号, named when a field is refused
};

// The fixed words of the bank's formats, kept as installation settings
// (系统设置) with these defaults.
struct BankWords {
    QString cashBranch = QStringLiteral("上海分行");
    QString cashBankCode = QStringLiteral("GRHH00310");
    QString transferSerial = QStringLiteral("001");
    QString transferAreaCode = QStringLiteral("310000000");
    QString transferTailCode = QStringLiteral("01");
    QString transferTailMark = QStringLiteral("********");
};
BankWords readBankWords(const db::Db &db);

// The groups of one sheet, in the order of their first line. A line whose
// form or whose form's department is missing drops out.
std::vector<BankListGroup> bankListGroups(const db::Db &db, const QString &sheetNumber, bool byDepartmentName);
std::vector<ChequeLine> chequeLines(const db::Db &db, const QString &sheetNumber);

QStringList cashListLines(const std::vector<BankListGroup> &groups, const BankWords &words);
QStringList transferListLines(const std::vector<BankListGroup> &groups, const BankWords &words);
// A printed table: columns are positions in GBK bytes, so a Chinese
// character takes two, as it does in a fixed-width editor.
QStringList chequeListLines(const std::vector<ChequeLine> &lines);

// An amount in fen, exact, rounded half away from zero below the fen.
qint64 amountInFen(Money m);

// The lines in GBK, each ending with CR LF.
QByteArray encodeListFile(const QStringList &lines);

// "现金_", "转账_" or "支票_" + the payment day "YYYYMMDD" + "_" + the sheet
// number as a cleaned file name + ".TXT": two sheets of one day never share a
// file, and a number never leads out of the folder.
QString bankListFileName(const QString &sheetMethod, const QDate &paymentDay, const QString &sheetNumber);

// A list file, or why it was not made: a field that would change the file's
// structure ("|" or a control character) or that GBK cannot hold refuses the
// whole file, naming the form and the field; nothing is written then.
struct BankList {
    QByteArray bytes;
    QString refusal;
};

// The list file of one sheet by its 支付方式 ("现金", "网上银行", "支票");
// nullopt for any other method.
std::optional<BankList> bankListFile(const db::Db &db, const QString &sheetMethod, const QString &sheetNumber);

// Where a payee's card, account, name or bank is typed (entry, contract
// payment): the refusal of a text holding "|", a control character (a
// pasted line break) or a character that GBK cannot hold, naming the box;
// nullopt when the text may be stored.
std::optional<QString> bankBoxRefusal(const QString &box, const QString &text);

}  // namespace reimbursement
