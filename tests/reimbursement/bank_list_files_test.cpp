// The bank list files of a payment sheet, byte for byte, and writing them
// into the user's folder from the payment window.
#include "reimbursement/BankListFiles.h"
#include "reimbursement/PaymentData.h"
#include "reimbursement/PaymentFixture.h"
#include "platform/db/GuardedWrite.h"
#include "platform/settings/SharedSettings.h"

#include <QFile>
#include <functional>
#include <QStringDecoder>
#include "support/CashierBuilder.h"

using namespace reimbursement;
using namespace paytest;

namespace {

// A shared setting stored as the administrator's tool stores it.
void storeSetting(const QString &key, const QString &value) {
    const db::MaintenanceScope storing = db::MaintenanceScope::forTests(db::Maintenance::AdminSettings);
    settings::shared::setValue(db::Db::shared(), key, value);
}

QByteArray expected(const char *name) {
    QFile f(QStringLiteral(TESSALY_TEST_DATA "/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

class BankLists : public PaymentTest {
protected:
    static QString pay(PaymentMethod m, const std::vector<qint64> &ids) {
        const ConfirmationResult r = confirmPayment(db(), test::cashierNamed(db(), s("刘洋")), {m, QDate(2026, 3, 20), listedForms(ids)});
        EXPECT_TRUE(r.result.isDone());
        return r.sheetNumber;
    }
};

TEST_F(BankLists, CashListGroupsOneCardPerDepartmentAccountWithAsterisksForWhatIsMissing) {
    FormSpec a;
    a.amount = s("1234.5");
    FormSpec b;  // same card, name and department: one line with the sum
    FormSpec noCard;
    noCard.dept = s("D2");
    noCard.reimburser = s("李四");
    noCard.card = QString();
    noCard.amount = s("5.20");
    FormSpec emptyCard;
    emptyCard.dept = s("D2");
    emptyCard.reimburser = s("王五");
    emptyCard.amount = s("10");
    const qint64 e = addForm(emptyCard);
    db().exec(s("UPDATE 报销单表 SET 银行卡号 = '' WHERE 报销单ID = ?"), {e});
    const QString sheet = pay(PaymentMethod::Cash, {addForm(a), addForm(b), addForm(noCard), e});
    EXPECT_EQ(bankListFile(db(), s("现金"), sheet)->bytes, expected("cash_list.txt"));
}

TEST_F(BankLists, TransferListWritesFenFromExactAmountsAndItsFixedWordsFromTheSettings) {
    const qint64 east = addForm(bankForm("东方公司", "5.20"));
    FormSpec west = bankForm("西方公司", "1234.56");
    west.dept = s("D2");
    west.payeeAccount = QString();
    west.payeeBank = s("中国银行");
    const QString sheet = pay(PaymentMethod::OnlineBank, {east, addForm(west)});
    EXPECT_EQ(bankListFile(db(), s("网上银行"), sheet)->bytes, expected("transfer_list.txt"));

    storeSetting(s("银行清单/转账清单地区码"), s("110000000"));
    QStringDecoder gbk("GBK");
    const QString text = gbk.decode(bankListFile(db(), s("网上银行"), sheet)->bytes);
    const QStringList lines = text.split(s("\r\n"));
    EXPECT_TRUE(lines[0].startsWith(s("001|教务处|1001200300|110000000|"))) << lines[0].toStdString();
    EXPECT_FALSE(bankListFile(db(), s("本票"), sheet).has_value());
}

TEST_F(BankLists, FenAreExactWhereFloatingPointWouldSlip) {
    struct Case { const char *amount; qint64 fen; };
    const Case cases[] = {{"5.20", 520}, {"0.29", 29}, {"1.005", 101}, {"-3.10", -310}, {"99999999.99", 9999999999}};
    for (const Case &c : cases)
        EXPECT_EQ(amountInFen(*Money::parse(s(c.amount))), c.fen) << c.amount;
}

TEST_F(BankLists, ChequeListIsAColumnTableCountingChineseCharactersAsTwoPositions) {
    const std::vector<ChequeLine> lines{{s("东方公司"), s("设备款"), *Money::parse(s("1234.5")), {}},
                                        {QString(60, QLatin1Char('x')), QString(), *Money::parse(s("7")), {}}};
    const QStringList out = chequeListLines(lines);
    const QString rule(125, QLatin1Char('-'));
    ASSERT_EQ(out.size(), 10);
    EXPECT_EQ(out[0], s("支票开票清单"));
    EXPECT_EQ(out[1], QString());
    EXPECT_EQ(out[2], QString(79, QLatin1Char(' ')) + s("编号："));
    EXPECT_EQ(out[3], rule);
    EXPECT_EQ(out[5], rule);
    // 东方公司 is 8 positions wide: 用途 starts at position 50, the amount fills positions 100 to 119.
    EXPECT_EQ(out[6], s("东方公司") + QString(41, QLatin1Char(' ')) + s("设备款") + QString(44, QLatin1Char(' ')) +
                          QString(13, QLatin1Char(' ')) + s("1234.50"));
    // A unit that reaches past position 50 pushes 用途 to the next line.
    EXPECT_EQ(out[7], QString(60, QLatin1Char('x')));
    EXPECT_EQ(out[8], QString(49, QLatin1Char(' ')) + QString(50, QLatin1Char(' ')) + QString(16, QLatin1Char(' ')) + s("7.00"));
    EXPECT_EQ(out[9], rule);
    EXPECT_TRUE(encodeListFile({s("东")}).endsWith("\r\n"));
}

// Text that another program wrote into a form (or typed before the boxes
// refused it) cannot forge a payment: a list whose field holds a "|", a line
// break or a character GBK has no form for is refused whole, naming the form
// and the field; what GBK holds, and a "|" in the cheque table, pass.
TEST_F(BankLists, AFieldThatWouldChangeTheFilesStructureRefusesTheWholeList) {
    // A second payment line inside one card number (as short as the column takes).
    const QString forgedCard = s("1|李娜|上海分行|GRHH00310\r\n999999.00|*|6666666666666666");
    struct Case {
        const char *what;
        const char *method;  // the sheet's 支付方式
        std::function<void(FormSpec &)> make;
        const char *refusal;  // "" when the list is written
    };
    const Case cases[] = {
        {"a forged card line", "现金", [&](FormSpec &f) { f.card = forgedCard; }, "的卡号含有“|”"},
        {"a card with a line feed only", "现金", [](FormSpec &f) { f.card = s("6222\n001"); }, "的卡号含有换行等控制字符"},
        {"a name with a bar", "现金", [](FormSpec &f) { f.reimburser = s("张|三"); }, "的姓名含有“|”"},
        {"a name GBK cannot hold", "现金", [](FormSpec &f) { f.reimburser = s("张😀"); },
         "的姓名含有GBK编码无法表示的第2个字符“😀”（U+1F600）"},
        {"a card holding a question mark is kept", "现金", [](FormSpec &f) { f.card = s("6222?001"); }, ""},
        {"a payee account with a forged line", "网上银行",
         [](FormSpec &f) { f = bankForm(); f.payeeAccount = s("310066001|东方公司||建设银行|||0|99999900|01|********\r\n001"); },
         "的对方帐号含有“|”"},
        {"a payee with a carriage return", "网上银行", [](FormSpec &f) { f = bankForm("东方\r公司"); }, "的对方单位含有换行等控制字符"},
        {"a payee bank with a bar", "网上银行", [](FormSpec &f) { f = bankForm(); f.payeeBank = s("建设|银行"); },
         "的对方银行含有“|”"},
        {"a payee bank GBK cannot hold", "网上银行", [](FormSpec &f) { f = bankForm(); f.payeeBank = s("银行\u20A9"); },
         "的对方银行含有GBK编码无法表示的第3个字符“₩”（U+20A9）"},
    };
    for (const Case &c : cases) {
        FormSpec f;
        c.make(f);
        f.number = s("BX-H1");
        const PaymentMethod m = s(c.method) == s("现金") ? PaymentMethod::Cash : PaymentMethod::OnlineBank;
        const QString sheet = pay(m, {addForm(f)});
        const std::optional<BankList> list = bankListFile(db(), s(c.method), sheet);
        ASSERT_TRUE(list.has_value()) << c.what;
        if (*c.refusal) {
            EXPECT_EQ(list->refusal, s("报销单“BX-H1”") + s(c.refusal) + s("，银行清单未生成!")) << c.what;
            EXPECT_TRUE(list->bytes.isEmpty()) << c.what;
        } else {
            EXPECT_TRUE(list->refusal.isEmpty()) << c.what << ": " << list->refusal.toStdString();
            EXPECT_EQ(QString(QStringDecoder("GBK").decode(list->bytes)).count(s("\r\n")), 1)
                << c.what;
        }
        clearTables({s("报销单表"), s("报销支付确认单"), s("报销支付确认清单")});
    }
    // The cheque list is a table without separators: a "|" stays, a line break does not.
    db().exec(s("INSERT INTO 报销支付确认清单 (报销支付单编号, 凭证编号, 单位, 用途, 金额) "
                "VALUES ('支票-1', 'BX-C1', '东方|公司', '设备\n款', 1)"));
    EXPECT_EQ(bankListFile(db(), s("支票"), s("支票-1"))->refusal, s("报销单“BX-C1”的用途含有换行等控制字符，银行清单未生成!"));
    // The bank's fixed words are fields too.
    const QString sheet = pay(PaymentMethod::Cash, {addForm({})});
    storeSetting(s("银行清单/现金清单行号"), s("GRHH\r\n1|2"));
    EXPECT_EQ(bankListFile(db(), s("现金"), sheet)->refusal, s("银行清单设置“现金清单行号”含有“|”，银行清单未生成!"));
}

TEST_F(BankLists, FileNamesCarryTheSheetNumber) {
    EXPECT_EQ(bankListFileName(s("现金"), QDate(2026, 3, 20), s("现金-2026-000001")), s("现金_20260320_现金-2026-000001.TXT"));
    EXPECT_EQ(bankListFileName(s("网上银行"), QDate(2026, 3, 20), s("网上银行-2026-00002")),
              s("转账_20260320_网上银行-2026-00002.TXT"));
    EXPECT_EQ(bankListFileName(s("支票"), QDate(2026, 3, 20), s("Z1")), s("支票_20260320_Z1.TXT"));
    // A number that another program wrote never leads out of the folder.
    EXPECT_EQ(bankListFileName(s("现金"), QDate(2026, 3, 20), s("../../etc/x")), s("现金_20260320_x.TXT"));
    EXPECT_EQ(bankListFileName(s("现金"), QDate(2026, 3, 20), s("a\\b:c|d\n")), s("现金_20260320_bcd.TXT"));
}

}  // namespace
