// What the guards are made of, tried on the compiler: each CASE but 0 is a
// way around a guard that must not compile; CASE 0, the readers' own way,
// must. Compiled by check.py, never linked.
#include "admin/MaintenanceOpener.h"
#include "core/ActingUser.h"
#include "core/LargeObjects.h"
#include "core/LoginData.h"
#include "core/VoucherReversal.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/db/Image.h"
#include "reimbursement/ContractPaymentLink.h"

class Widget {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(Widget)
    TESSALY_RECORD_DELETE(Widget)
    friend db::Image<Widget> readWidget(const QSqlRecord &row);
    friend db::ListHandle<Widget> listWidget(const QSqlRecord &row);
    friend void deleteHeldWidget(const db::Held &widget);
};
db::Image<Widget> readWidget(const QSqlRecord &row) { return Widget::imageOf(row); }
db::ListHandle<Widget> listWidget(const QSqlRecord &row) { return Widget::handleOf(row.value(0)); }
// The kind's own delete: the rows under the widget go with it.
void deleteHeldWidget(const db::Held &widget) { Widget::holdRowsGoingWith(db::Db::shared(), widget); }

class Gadget {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(Gadget)
    friend db::Image<Gadget> readGadget(const QSqlRecord &row);
};
db::Image<Gadget> readGadget(const QSqlRecord &row) { return Gadget::imageOf(row); }

db::WriteResult writeWidget(const db::Image<Widget> &asRead, const core::ActingUser &user);
db::WriteResult deleteListed(const db::ListHandle<Widget> &listed);

void tryGuards(const QSqlRecord &row) {
    const auto user = core::logInSuperuser(db::Db::shared(), QStringLiteral("pw"));
#if CASE == 1  // an image made of a row by whoever holds one
    db::Image<Widget> image(row);
    writeWidget(image, *user);
#elif CASE == 2  // an empty image
    db::Image<Widget> image;
    writeWidget(image, *user);
#elif CASE == 3  // an image of another kind of record
    writeWidget(readGadget(row), *user);
#elif CASE == 4  // the kind's maker called outside its readers
    writeWidget(Widget::imageOf(row), *user);
#elif CASE == 5  // a list handle made of a key by whoever holds one
    deleteListed(db::ListHandle<Widget>(row.value(0)));
#elif CASE == 6  // an acting user made outside the log-in
    writeWidget(readWidget(row), core::ActingUser(QStringList{QStringLiteral("1008")}, false));
#elif CASE == 7  // an account whose password nobody checked
    core::logInAt(db::Db::shared(), core::login::Account(QStringLiteral("1008")), QStringLiteral("D"), QStringLiteral("P"));
#elif CASE == 8  // a key where a list handle goes
    deleteListed(QVariant(1));
#elif CASE == 9  // an untyped image made of a row
    db::holdAsRead(db::Db::shared(), db::RecordImage(Widget::shape(), row), db::Lock::Update);
#elif CASE == 10  // an untyped image of a key alone
    db::holdAsRead(db::Db::shared(), db::RecordImage::keyOnly(QStringLiteral("t"), QStringLiteral("ID"), 1), db::Lock::Update);
#elif CASE == 11  // an untyped image read "now", not as the window read it
    db::holdAsRead(db::Db::shared(), *db::RecordImage::read(db::Db::shared(), Widget::shape(), 1), db::Lock::Update);
#elif CASE == 12  // a guarded write named by whoever opens it, to call the helpers under
    db::GuardedWrite guard(QStringLiteral("x"));
#elif CASE == 13  // a payment record voided by a form number and a name given as text
    reimbursement::voidContractPaymentRecord(db::Db::shared(), QStringLiteral("BX1"), QDateTime(),
                                             QStringLiteral("不存在的人"), QStringLiteral("作废"));
#elif CASE == 14  // a form's payments given back by its number, with no hold of the form
    core::ReverseContractPayments(db::Db::shared(), QStringLiteral("BX1"));
#elif CASE == 15  // a file streamed into a row with no hold of the record it is under
    core::appendFileToField(db::Db::shared(), core::LargeObjectField{QStringLiteral("合同附件"), QStringLiteral("附件"), 1},
                            QStringLiteral("f"));
#elif CASE == 16  // a hold made by whoever wants one
    const db::Held held;
    core::ClearRefundVoucher(db::Db::shared(), held);
#elif CASE == 17  // "some guarded write is open" asked in place of a hold
    db::requireGuardedWrite(QStringLiteral("x"));
#elif CASE == 18  // an actor filled in by the caller, not made by the acting check
    if (const db::HoldOutcome held = db::holdAsRead(db::Db::shared(), readWidget(row), db::Lock::Update); held.held)
        reimbursement::voidContractPaymentRecord(db::Db::shared(), *held.held,
                                                 core::Actor{QStringLiteral("0000"), QStringLiteral("不存在的人"),
                                                             QStringLiteral("002"), QStringLiteral("002001"), false},
                                                 QDateTime(), QStringLiteral("作废"));
#elif CASE == 19  // an empty actor, to fill in afterwards
    core::Actor actor;
#elif CASE == 20  // a maintenance scope opened by a workstation's code, to write rows it never held
    const db::MaintenanceScope maintenance(db::Maintenance::AdminUpgrade);
#elif CASE == 21  // the same, with a place of the caller's choosing
    const db::MaintenanceScope maintenance(db::Maintenance::AdminUpgrade, std::source_location::current());
#elif CASE == 22  // rows of any table held by a table and column the caller names, with a record it held
    if (const db::HoldOutcome held = db::holdAsRead(db::Db::shared(), readWidget(row), db::Lock::Update); held.held)
        db::holdRowsGoingWith(db::Db::shared(), *held.held, QStringLiteral("员工档案"), QStringLiteral("ID"));
#elif CASE == 23  // the rows going with a record held by code that is not its kind's delete
    if (const db::HoldOutcome held = db::holdAsRead(db::Db::shared(), readWidget(row), db::Lock::Update); held.held)
        Widget::holdRowsGoingWith(db::Db::shared(), *held.held);
#elif CASE == 24  // the same through the layer's offer to the kind
    if (const db::HoldOutcome held = db::holdAsRead(db::Db::shared(), readWidget(row), db::Lock::Update); held.held)
        db::DeletionOf<Widget>::holdRowsGoingWith(db::Db::shared(), *held.held);
#elif CASE == 25  // the same untyped, for a shape of the caller's choosing
    if (const db::HoldOutcome held = db::holdAsRead(db::Db::shared(), readWidget(row), db::Lock::Update); held.held)
        db::RowsGoingWith::holdUnder(db::Db::shared(), Gadget::shape(), *held.held);
#elif CASE == 26  // keyless rows under a held record, held by code that is not their own
    if (const db::HoldOutcome held = db::holdAsRead(db::Db::shared(), readWidget(row), db::Lock::Update); held.held)
        db::KeylessRowsUnder<u"合同付款记录">::holdAllUnder(db::Db::shared(), *held.held);
#elif CASE == 27  // the admin tool's maintenance opened by a library's code, to write rows it never held
    const db::MaintenanceScope maintenance = admin::MaintenanceOpener::open(db::Maintenance::AdminUpgrade);
#elif CASE == 28  // a row of any table held for the write by a table and a row the caller names
    db::noteHeldRow(db::Db::shared(), QStringLiteral("员工档案"), row);
#elif CASE == 29  // the same, as a row the caller locked by its key
    db::noteLockedRow(db::Db::shared(), QStringLiteral("员工档案"), row, db::Lock::Update);
#elif CASE == 30  // the same through what the layer's holds call
    db::RowHolds::noteHeldRow(db::Db::shared(), QStringLiteral("员工档案"), row);
#else  // the readers' own way, and a helper handed the hold its write made and the actor its acting check made
    writeWidget(readWidget(row), *user);
    deleteListed(listWidget(row));
    const core::Acting acting = core::actAs(db::Db::shared(), *user, core::Right{QStringLiteral("frm"), QStringLiteral("x"), true});
    if (const db::HoldOutcome held = db::holdAsRead(db::Db::shared(), readWidget(row), db::Lock::Update); held.held)
        reimbursement::voidContractPaymentRecord(db::Db::shared(), *held.held, acting.actor, QDateTime(),
                                                 QStringLiteral("作废"));
#endif
}
