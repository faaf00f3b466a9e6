// The payee boxes of the entry window take no more than their columns hold,
// and a longer text from any caller is refused naming the box.
#include "EntryWindowDriving.h"
#include "funds/WindowDriving.h"
#include "platform/db/TextLengths.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/SignIn.h"
#include "support/TestDb.h"

namespace {

class EntryTextLengths : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.department(QStringLiteral("D1"), QStringLiteral("教务处"));
        org.employee(QStringLiteral("2001"), QStringLiteral("张三"), QString());
        org.post(QStringLiteral("P1"), QStringLiteral("教务处长"), QStringLiteral("D1"), QStringLiteral("2001"));
    }
    void SetUp() override {
        reimbursement_test::sessionOf(db(), QStringLiteral("2001"), QStringLiteral("P1"),
                                      {reimbursement::kEntryRight.control});
    }
    void TearDown() override { drive::unloadAll(); }
};

TEST_F(EntryTextLengths, PayeeBoxesTakeWhatTheirColumnsHold) {
    frm报销单处理 *f = entrydrive::openEntryWindow();
    const struct { int box; int max; const char *column; const char *caption; } boxes[] = {
        {2, 100, "发卡银行", "开户银行"}, {3, 50, "银行卡号", "卡号"}, {4, 200, "对方单位名称", "对方单位"},
        {5, 100, "对方银行", "开户银行"}, {6, 50, "对方帐号", "银行账号"},
    };
    for (const auto &b : boxes) {
        EXPECT_EQ(f->Text16[b.box]->maxLength(), b.max) << b.column;
        f->Text16[b.box]->setText(QString(b.max + 20, QLatin1Char('6')));
        EXPECT_EQ(f->Text16[b.box]->text().size(), b.max) << b.column;
        // Written by another caller than the box: refused before the database sees it.
        try {
            db().exec(QStringLiteral("UPDATE 报销单表 SET %1 = ? WHERE 报销单ID = ?").arg(QString::fromUtf8(b.column)),
                      {QString(b.max + 1, QLatin1Char('6')), -1});
            FAIL() << b.column << " written";
        } catch (const db::TextTooLongError &e) {
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("“%1”最多只能有%2个字").arg(QString::fromUtf8(b.caption)).arg(b.max)))
                << e.description().toStdString();
        }
    }
}

}  // namespace
