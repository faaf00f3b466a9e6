// Each contract kind's image compares the whole row of its table: every
// column but its key and those it leaves out for a reason it names. A column
// added to a table and forgotten by a kind fails here, before a window
// writes over a change it never compared.
#include "contracts/BillData.h"
#include "contracts/ContractAttachments.h"
#include "contracts/ContractCirculation.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractPaymentData.h"
#include "contracts/ContractPlanData.h"
#include "contracts/ContractReceiptData.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/ContractTypes.h"
#include "contracts/PerformancePlanData.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

class ContractShapesTest : public test::DbTest {};

QStringList columnsOf(const QString &table) {
    QSqlQuery q(db::Db::shared().database());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table))) << table.toStdString();
    QStringList out;
    for (int i = 0; i < q.record().count(); ++i)
        out << q.record().fieldName(i).toLower();
    out.sort();
    return out;
}

QStringList lowered(QStringList names) {
    for (QString &n : names)
        n = n.toLower();
    names.sort();
    return names;
}

TEST_F(ContractShapesTest, EveryKindComparesItsWholeRowButWhatItLeavesOutForAReason) {
    struct Kind {
        const char *name;
        const db::RecordShape &shape;
        QStringList leftOut;  // each for a reason its shape names
    };
    const QStringList file{s("附件")};  // the file itself, stored once with its row
    const Kind kinds[] = {
        {"filed contract", contracts::FiledContract::shape(), {}},
        {"registered contract", contracts::reg::RegisteredContract::shape(), {}},
        {"circulated contract", contracts::circulation::CirculatedContract::shape(), {}},
        {"filing plan row", contracts::FilingPlanRow::shape(), {}},
        {"filing milestone", contracts::FilingMilestone::shape(), {}},
        {"filing document", contracts::FilingDocument::shape(), file},
        {"register attachment", contracts::reg::RegisterAttachment::shape(), file},
        {"contract attachment", contracts::attachments::StoredAttachment::shape(), file},
        {"performance milestone", contracts::PerformanceMilestone::shape(), {}},
        {"plan row to pay", contracts::PlanRowToPay::shape(), {}},
        {"receipt plan line", contracts::ReceiptPlanLine::shape(), {}},
        {"receipt instalment", contracts::ReceiptInstalment::shape(), {}},
        {"payment instalment", contracts::PaymentInstalment::shape(), {}},
        {"contract type", contracts::types::ContractTypeRecord::shape(), {}},
        {"type path step", contracts::types::TypePathStep::shape(), {}},
        {"path step", contracts::circulation::PathStep::shape(), {}},
        {"bill to issue", contracts::BillToIssue::shape(), {}},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(lowered(k.shape.columns + k.leftOut + QStringList{k.shape.keyColumn}), columnsOf(k.shape.table));
    }
}

}  // namespace
