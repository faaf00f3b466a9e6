#pragma once
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The bill stock as the contract receipt windows use it: the books a
// department may issue from, the free bills of a book, and the issue of one
// bill with its printed line inside a receipt. Books, bills and receipt
// methods are kept by the bill office's program; this side only issues
// bills.
namespace contracts {

struct BillBook {
    QString number;    // 入库单编号
    QString typeName;  // 票据类型
    // The list item: the book number, one blank, the type name.
    QString item() const { return number + QLatin1Char(' ') + typeName; }
};

// The books offered for issuing bills of `kind` ("发票", "收据"): the books
// held by `ownDepartment`, then those of each department whose books
// `sharingDepartment` may use (in the order the settings were made), each
// group by book number. Only books in use (neither written off nor
// returned) of types written with any amount (定额 0) count; a shared
// department's books, and the own ones when `ownNeedLineFlags`, only when
// their type prints all four columns 摘要, 项目, 单价 and 数量. A book reached
// twice (under two issue records, or directly and by sharing) is listed once,
// where it first comes.
std::vector<BillBook> ListBillBooks(const db::Db &db, const QString &ownDepartment, const QString &sharingDepartment,
                                    const QString &kind, bool ownNeedLineFlags);

struct FreeBill;

// A free bill of a book as its list offers it (票据: its book, number and
// issue marks): a receipt issues the bill it chose as it read it, so a bill
// issued or voided by another workstation meanwhile is changed meanwhile.
class BillToIssue {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(BillToIssue)
    friend std::vector<FreeBill> ListUnissuedBills(const db::Db &db, const QString &bookNumber);
};

struct FreeBill {
    QString number;  // 票据编号
    qint64 id = 0;   // 票据.ID
    std::optional<db::Image<BillToIssue>> image;
};

// The bills of a book that are free to issue (neither issued nor voided), by
// number, so that the first is the next one in the book.
std::vector<FreeBill> ListUnissuedBills(const db::Db &db, const QString &bookNumber);

// The issue of a bill: by whom (his archived name), for which department,
// when and to whom, and, when the money has come with the issue, its date
// and who received it.
struct BillIssue {
    QString department;  // 开票部门编号
    QDate issueDate;
    QString payer;
    QString issuer;  // the issuer's name
    Money amount;
    QString method;  // 收款方式 text; may be empty
    std::optional<QDate> receivedOn;
    QString receiver;
    bool resetPreIssue = false;  // 预开 = 0
};

// An issue by `issuer` on `date`; the money is received then, by the
// issuer, unless the bill is issued ahead of it.
enum class MoneyReceived { WithIssue, Later };
BillIssue issueBy(const QString &issuer, const QString &department, const QDate &date, const QString &payer,
                  Money amount, const QString &method, MoneyReceived received);

// The printed line of one issue. 单位, 数量 and 单价 stay empty.
struct BillLine {
    QString item;  // 项目; empty is stored as NULL
    QString summary;
    Money amount;
    QString subjectCode;
};

// Issues the bill as the receipt read it, with its printed line naming the
// contract, inside the receipt's guarded write, which holds the contract
// and checked whose act it is (throws db::DbError when none is open): the
// bill is held as read (ChangedMeanwhile when it was issued or voided
// meanwhile, Gone when it is no more) and still free. An amount of more than
// two decimals is refused.
db::WriteResult issueContractBill(const db::Db &db, qint64 contractId, const db::Image<BillToIssue> &bill,
                                  const BillIssue &issue, const BillLine &line);

struct ReceiptMethod {
    qint64 id = 0;
    QString name;  // 收款方式
};
std::vector<ReceiptMethod> ListReceiptMethods(const db::Db &db);
// Whether 收款方式列表 holds the method, and the refusal of one it does not.
bool isReceiptMethod(const db::Db &db, const QString &method);
QString unknownReceiptMethodText(const QString &method);

// How a bill is named to the user ("票据簿B1的票据0001"), for the message
// that it was taken meanwhile.
QString billName(const QString &book, const QString &bill);

}  // namespace contracts
