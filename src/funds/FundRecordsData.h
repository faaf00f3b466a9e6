#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Data access of the receipt records of research projects, special funds and
// managed funds, and of the allocations of the annual budget to research
// projects. The four share one shape: a header numbered "DK-" + eight digits
// (counted per header table, backed by its unique index) with one detail row
// per plan subject of the fund; the header amount is the sum of its details;
// only a fund's latest record (no record of the fund on a later day) may be
// changed or deleted.
namespace funds {

// The tables, columns and words of one family of records.
struct RecordFamily {
    QString headerTable;   // KT课题到款记录
    QString detailTable;   // KT课题到款记录明细
    QString numberColumn;  // 到款记录编号 / 划拨记录编号
    QString dateColumn;    // 到款日期 / 划拨日期
    QString amountColumn;  // 到款金额 / 划拨金额
    QString priorColumn;   // what earlier records gave a subject: 已到位 / 累计划拨金额
    QString shareColumn;   // this record's share of a subject: 到位金额 / 金额
    QString fundTable;     // KT课题信息; the header's fund column is named as fundCode
    QString fundCode;      // 课题编号
    QString fundName;      // 课题名称
    QString fundStart;     // 开始时间
    QString fundEnd;       // 终止日期
    QString planTable;     // KT课题经费计划 (fund column fundCode, 经费代号, 经费)
    QString recordWord;    // 到款 / 划拨, in messages
    QString control;       // the menu item of the family's window, whose acts its writes are
    bool allocation = false;  // draws on a row of the year's started annual plan
};

const RecordFamily &researchReceipts();
const RecordFamily &specialReceipts();
const RecordFamily &managedReceipts();
const RecordFamily &researchAllocations();

// The families as types, so that a record's image names its family and a
// write of one family takes no record of another.
namespace families {
struct ResearchReceipts {
    static const RecordFamily &family() { return researchReceipts(); }
};
struct SpecialReceipts {
    static const RecordFamily &family() { return specialReceipts(); }
};
struct ManagedReceipts {
    static const RecordFamily &family() { return managedReceipts(); }
};
struct ResearchAllocations {
    static const RecordFamily &family() { return researchAllocations(); }
};
}  // namespace families

// What a list row keeps of a record's header, and of each detail.
db::RecordShape recordHeaderShape(const RecordFamily &f);
db::RecordShape recordDetailShape(const RecordFamily &f);

template <class F>
struct RecordListRow;
template <class F>
struct RecordDetail;
// The records dated in a year, by date, with their fund; a record whose
// fund no longer exists is left out.
template <class F>
std::vector<RecordListRow<F>> loadRecordsOfYear(const db::Db &db, int year);
// One record of the list as it is stored now; nothing when it is gone.
template <class F>
std::optional<RecordListRow<F>> loadRecord(const db::Db &db, qint64 id);
// The details of a saved record.
template <class F>
std::vector<RecordDetail<F>> loadRecordDetails(const db::Db &db, const QString &number);

// The kinds of record of a family: its header, and a detail under it.
template <class F>
struct RecordKinds;
template <class F>
using FundRecord = typename RecordKinds<F>::Header;
template <class F>
using FundRecordShare = typename RecordKinds<F>::Share;

// A record's header as a list row shows it (number, fund, date and amount),
// and a detail of a record under its header (its subject and share).
#define TESSALY_RECORD_KINDS(F, HeaderKind, ShareKind)                                                                 \
    class HeaderKind {                                                                                                 \
    public:                                                                                                            \
        static const db::RecordShape &shape();                                                                         \
                                                                                                                       \
    private:                                                                                                           \
        TESSALY_IMAGE_READERS(HeaderKind)                                                                              \
        TESSALY_RECORD_DELETE(HeaderKind)                                                                              \
        template <class G>                                                                                             \
        friend db::WriteResult deleteRecord(const db::Db &db, const core::ActingUser &user,                            \
                                            const db::Image<FundRecord<G>> &record);                                   \
        friend std::vector<RecordListRow<F>> loadRecordsOfYear<F>(const db::Db &db, int year);                         \
        friend std::optional<RecordListRow<F>> loadRecord<F>(const db::Db &db, qint64 id);                             \
    };                                                                                                                 \
    class ShareKind {                                                                                                  \
    public:                                                                                                            \
        using Parent = HeaderKind;                                                                                     \
        static QString parentColumn() { return F::family().numberColumn; }                                             \
        static QString parentValueColumn() { return F::family().numberColumn; }                                        \
        static const db::RecordShape &shape();                                                                         \
                                                                                                                       \
    private:                                                                                                           \
        TESSALY_IMAGE_READERS(ShareKind)                                                                               \
        friend std::vector<RecordDetail<F>> loadRecordDetails<F>(const db::Db &db, const QString &number);             \
    };                                                                                                                 \
    template <>                                                                                                        \
    struct RecordKinds<F> {                                                                                            \
        using Header = HeaderKind;                                                                                     \
        using Share = ShareKind;                                                                                       \
    };
TESSALY_RECORD_KINDS(families::ResearchReceipts, ResearchReceiptRecord, ResearchReceiptShare)
TESSALY_RECORD_KINDS(families::SpecialReceipts, SpecialReceiptRecord, SpecialReceiptShare)
TESSALY_RECORD_KINDS(families::ManagedReceipts, ManagedReceiptRecord, ManagedReceiptShare)
TESSALY_RECORD_KINDS(families::ResearchAllocations, ResearchAllocationRecord, ResearchAllocationShare)
#undef TESSALY_RECORD_KINDS

// A fund as the lists show it; allocations show the project's level too.
struct FundRef {
    QString code;
    QString name;
    QString level;  // 级别 of a project, allocations only
    bool showLevel = false;
    QString text() const;
};

// One row of a year's list.
template <class F>
struct RecordListRow {
    QString number;
    FundRef fund;
    QDate date;
    Money amount;
    // Allocations: the budget row it draws on.
    QString planNumber;
    QString categoryCode, categoryName;
    QString itemCode, itemName;
    std::optional<db::Image<FundRecord<F>>> image;  // the header as read: number, fund, date and amount
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

// A fund of the fund tree with the year it started (0 when it has no start).
struct FundNode {
    FundRef fund;
    int startYear = 0;
};

// One plan subject of a fund within a record: the subject, its plan amount,
// what earlier records gave it and this record's share.
struct SubjectShare {
    QString code;
    QString name;
    Money plan;
    Money before;
    Money share;
};
// A stored detail of a record, as read.
template <class F>
struct RecordDetail : SubjectShare {
    std::optional<db::Image<FundRecordShare<F>>> image;  // none for a subject of a record not yet stored
    qint64 detailId() const { return image ? image->key().toLongLong() : 0; }
};

// The budget row an allocation draws on.
struct BudgetSource {
    int year = 0;  // the budget year; the allocation's date must lie in it
    QString planNumber;
    QString categoryCode, categoryName;
    QString itemCode, itemName;
};

// What a new record holds. Shares name the subject by code; subjects of the
// fund's plan that get none are stored with 0.
struct NewRecord {
    QString fundCode;
    QDate date;
    Money amount;
    std::vector<std::pair<QString, Money>> shares;
    BudgetSource source;  // allocations only
};

// A change of a saved record: its new date and amount, and every detail as
// it was read with its new share.
template <class F>
struct RecordChange {
    QDate date;
    Money amount;
    std::vector<RecordDetail<F>> shares;
};

// Funds not ended before the current year, by start date.
std::vector<FundNode> loadUnendedFunds(const db::Db &db, const RecordFamily &f, int currentYear);

// The plan subjects of a fund known to the finance subjects, each with the
// sum of the shares every record of the fund gave it, shorter codes first.
std::vector<SubjectShare> loadFundSubjects(const db::Db &db, const RecordFamily &f, const QString &fundCode);

// Whether another record of the fund lies on a later day than `day`.
bool hasLaterRecord(const db::Db &db, const RecordFamily &f, const QString &fundCode, const QDate &day);

// "DK-" and the running number, eight digits at least.
QString recordNumber(qint64 serial);

// Every write of a record is the act of the user the log-in made, through
// the family's window (core::actAs), who is stamped as its operator.
//
// Inserts a record with its details in one transaction and gives its key
// and number (value: QVariantList{id, number}). The number is the table's
// largest running number plus one, the next free one when that is taken,
// and taken again when another workstation stored the same number first.
// The fund's code and the subjects' are taken without blanks around them;
// two shares on one subject count together. Refused: the shares do not add
// up to the amount, an amount a box would not take (more than two
// decimals, too large), a share on a subject outside the fund's plan, no
// valid date (the window's "…日期非法"), a date after the fund's end (nothing arrives on an ended fund);
// allocations also when the budget row is not in the started plan of the
// budget year or the date lies outside that year. Gone: the fund no longer
// exists.
//
// The insert and the change fill `saved`, when given, with the record and
// its details as they left them, read inside their transaction (a reading
// after the commit could hold another workstation's change as theirs).
template <class F>
struct SavedRecord {
    std::optional<RecordListRow<F>> record;
    std::vector<RecordDetail<F>> details;
};
template <class F>
db::WriteResult insertRecord(const db::Db &db, const core::ActingUser &user, const NewRecord &r,
                             SavedRecord<F> *saved = nullptr);

// Changes date, amount and shares of the record as it was read in one
// transaction, only while it is its fund's latest record and it and its
// details are still as they were read (ChangedMeanwhile otherwise, Gone when
// it went; a detail of another record is refused). The shares must name
// every detail of the record, each once; the date is refused when it is
// not a valid date or lies after the fund's end, as the insert refuses it.
template <class F>
db::WriteResult updateRecord(const db::Db &db, const core::ActingUser &user, const db::Image<FundRecord<F>> &record,
                             const RecordChange<F> &c, SavedRecord<F> *saved = nullptr);

// Deletes the record as it was read with its details in one transaction,
// only while it is its fund's latest record.
template <class F>
db::WriteResult deleteRecord(const db::Db &db, const core::ActingUser &user, const db::Image<FundRecord<F>> &record);

// The messages the rules give, in the family's words.
QString laterRecordDeleteMessage(const RecordFamily &f);
QString laterRecordChangeMessage(const RecordFamily &f);
QString sharesMismatchMessage(const RecordFamily &f);
QString dateOutsideBudgetYearMessage(int year);

}  // namespace funds
