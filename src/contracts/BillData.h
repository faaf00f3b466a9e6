#pragma once
#include "contracts/ContractState.h"
#include "core/ActingUser.h"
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

// The issue of a bill: when and to whom, and whether the money has come
// with the issue (received then by whoever the bill names).
struct BillIssue {
    QDate issueDate;
    QString payer;
    Money amount;
    QString method;  // 收款方式 text; may be empty
    bool moneyReceived = true;
    bool resetPreIssue = false;  // 预开 = 0
    // The 工号 of the handler the register's receipt names on the bill in
    // the user's place (chosen from readDepartmentHandlers); the bill takes
    // his name from the archive as it issues. Empty for the single-screen
    // receipt, whose bill names the acting user.
    QString handlerId;
};

// An issue on `date`; the money is received then, unless the bill is issued
// ahead of it.
enum class MoneyReceived { WithIssue, Later };
BillIssue issueBy(const QDate &date, const QString &payer, Money amount, const QString &method, MoneyReceived received);

// The printed line of one issue. 单位, 数量 and 单价 stay empty.
struct BillLine {
    QString item;  // 项目; empty is stored as NULL
    QString summary;
    Money amount;
    QString subjectCode;
};

// The receipt windows that issue bills, each with its own right, the
// departments it reaches and whom its bill names: the register list's
// receipt (frm合同收款处理: the register's right; contracts of the user's
// department, or of every one with the wide right kEveryDepartmentRight; a
// handler of the contract's department) and the single-screen receipt
// (frm合同收款: its own right; contracts of the user's department, or of
// every one with any special right of his post; the user himself).
enum class ReceiptWindow { Register, Screen };

// Defined beside each receipt's own write alone (ContractReceiptData.cpp,
// ContractReceiptScreenData.cpp): the only code that holds a contract for
// a bill.
struct RegisterReceiptHold;
struct ScreenReceiptHold;

// A receipt's own write as it issues a bill: the acting user it checked with
// its window's right, and the contract it holds for ContractAction::Receive
// within that window's reach, inside its transaction. Made by the receipts'
// writes alone, so that no bill names a contract nobody held, an actor
// nobody checked, or a right or handler a caller chose; it stands only in
// the transaction that made it.
class ReceiptHold {
public:
    explicit operator bool() const { return !refusal_; }
    const db::WriteResult &refusal() const { return *refusal_; }
    // The acting user (only of a hold that stands).
    const core::Actor &actor() const { return *actor_; }
    ReceiptWindow window() const { return window_; }
    QVariant contractId() const { return held_.stored.value(QStringLiteral("ID")); }
    QString department() const { return held_.stored.value(QStringLiteral("对应部门")).toString(); }
    const db::Held &contract() const { return *held_.held; }

private:
    explicit ReceiptHold(db::WriteResult refusal) : refusal_(std::move(refusal)) {}
    ReceiptHold(ReceiptWindow window, core::Actor actor, HeldContract held)
        : window_(window), actor_(std::move(actor)), held_(std::move(held)) {}
    friend struct RegisterReceiptHold;
    friend struct ScreenReceiptHold;
    // Inside the receipt's transaction: the contract of the window as read,
    // for a receipt (gone, refused in a state that takes none, changed
    // meanwhile), then the acting user with the window's right (core::actAs)
    // and the window's reach of the contract's department as stored, the
    // rows that answer held until the transaction ends. Defined for the
    // windows' own contract images (BillData.cpp).
    template <ContractKind K>
    static ReceiptHold hold(const db::Db &db, const core::ActingUser &user, ReceiptWindow window,
                            const db::Image<K> &contract);

    std::optional<db::WriteResult> refusal_;
    ReceiptWindow window_ = ReceiptWindow::Register;
    std::optional<core::Actor> actor_;
    HeldContract held_;
};

// Whether the post of the department holds the single-screen receipt's
// special right: a 专项审核权限表 row of that department and that very post,
// whatever its 类型 (a row of every post does not count). `holdRow`: inside
// a write, the row that answers is held until its transaction ends.
bool hasSpecialReceiptRow(const db::Db &db, const QString &dept, const QString &post, bool holdRow = false);

// The dates the receipt windows' date box offers (the whole range of its
// calendar): a bill is dated within them.
QDate firstBillDate();
QDate lastBillDate();

// Why a bill cannot be issued with this method and subject (each may be
// empty, and then is not checked): a method 收款方式列表 does not hold, a
// subject 财务科目 does not.
std::optional<QString> billCodesRefusal(const db::Db &db, const QString &method, const QString &subjectCode);

// Issues the bill as the receipt read it, with its printed line naming the
// contract the receipt holds, by the acting user the receipt checked: the
// bill names him and his department (the single-screen receipt), or the
// handler the issue names and the contract's department (the register's:
// the handler must stand at a post of that department now, in the archive
// and not left; what says so is held until the transaction ends). Throws
// DbError for a hold that does not stand in the transaction open on `db`;
// refused for a contract whose state takes no receipt now, for a date the
// windows' date box does not offer, for a method or subject not in their
// lists, and for a handler the window does not name. The bill is held as
// read (ChangedMeanwhile when it was issued or voided meanwhile, Gone when
// it is no more) and still free. An amount of more than two decimals is
// refused.
db::WriteResult issueContractBill(const db::Db &db, const ReceiptHold &contract, const db::Image<BillToIssue> &bill,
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
