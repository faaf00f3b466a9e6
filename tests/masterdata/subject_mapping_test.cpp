/*
 * Drives the window that maps invoice codes to accounting subjects with real mouse and key events,
 * then compares its boxes, list and stored rows with what is expected. The fixture empties the
 * tables, starts a session for operator 1003 and seeds three subjects; a test inserts mappings as
 * another program would, opens the window, acts, and reads the table back. A DialogScript has to
 * exist before the click that raises a dialog, because it answers and records it. Several tests
 * open a second connection to play another workstation, since a save or delete must be refused
 * once the stored row differs from the one the window read.
 */
#include "core/CoreWindows.h"
#include "core/SubjectPickerWindow.h"
#include "masterdata/MasterdataWindows.h"
#include "masterdata/SubjectMappingWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/AfterCommit.h"
#include "support/Keeper.h"
#include "support/TestDb.h"

#include <QtTest>

namespace {

// One stored mapping, its fields in the column order that rows() selects. The defaulted comparison
// takes in the operator too, so an expected row also pins who wrote it last: "seed" for rows the
// test inserted, "1003" for rows the window saved.
struct Row {
    QString invoiceCode, invoiceName, subjectCode, subjectName, remark, operatorId;
    bool operator==(const Row &) const = default;
};
// Lets GoogleTest print the rows of a failed comparison as text instead of raw bytes. It is found
// by argument-dependent lookup, so it has to stay in the same namespace as Row.
std::ostream &operator<<(std::ostream &os, const Row &r) {
    return os << '{' << r.invoiceCode.toStdString() << '|' << r.invoiceName.toStdString() << '|'
              << r.subjectCode.toStdString() << '|' << r.subjectName.toStdString() << '|' << r.remark.toStdString()
              << '|' << r.operatorId.toStdString() << '}';
}

// Fixture for the mapping window: the session and the seeded subjects are made anew for each test,
// and the static helpers act on the window the way a user's mouse would.
class SubjectMappingTest : public test::DbTest {
protected:
    // The windows are registered before a test calls open(), which asks for the window by its
    // name. The session comes after the tables are emptied, and its post is granted the mapping
    // window through kMappingControl.
    void SetUp() override {
        clearTables({QStringLiteral("票据科目转换"), QStringLiteral("财务科目")});
        core::registerCoreWindows();
        masterdata::registerMasterdataWindows();
        // The status bar test expects this post and department, and rows saved by the window are
        // expected to carry the operator 1003.
        test::startKeeperSession(db(),
                                 {QStringLiteral("1003"), QStringLiteral("002"), QStringLiteral("002002"),
                                  QStringLiteral("会计"), QStringLiteral("财务处")},
                                 {test::kMappingControl});
        // An empty parent is stored as NULL, not as an empty string: for "501" the parent is "",
        // so *parent is the terminating zero and a null QVariant is bound, while "5010201" binds
        // "501". std::tuple decays the literals to const char*, which gives the three entries one
        // type.
        for (auto [code, name, parent] : {std::tuple{"501", "教育事业支出", ""}, std::tuple{"5010201", "办公费", "501"},
                                          std::tuple{"5010203", "差旅费", "501"}})
            db().exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES (?, ?, ?)"),
                      {QString::fromUtf8(code), QString::fromUtf8(name),
                       *parent ? QVariant(QString::fromUtf8(parent)) : QVariant()});
    }
    // Also called by hand from the last test, which restarts the fixture between its combinations.
    void TearDown() override {
        for (Form *f : Form::loadedForms())
            f->Unload();
        // No event loop runs between tests, so widgets handed to deleteLater would live on into
        // the next one. This delivers the pending deletions at once, for whatever object they were
        // posted to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::endSession();
    }
    // Marks the row with the operator 'seed', so a later comparison shows whether the window has
    // written it since.
    static void insertMapping(const char *code, const char *name, const char *subject, const char *subjectName,
                              const char *remark = "") {
        // As the other programs sharing the table store them.
        test::execAsAnotherProgram(db(), QStringLiteral("INSERT INTO 票据科目转换 (发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注, "
                                 "CzyDH) VALUES (?, ?, ?, ?, ?, 'seed')"),
                  {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(subject),
                   QString::fromUtf8(subjectName), QString::fromUtf8(remark)});
    }
    // Reads the mappings by ID, not by code, so expected lists follow the order of insertion while
    // the window's list has its own order. The value positions 0 to 5 must match the SELECT list.
    static std::vector<Row> rows() {
        std::vector<Row> out;
        for (const QSqlRecord &r : db().rows(QStringLiteral(
                 "SELECT 发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注, CzyDH FROM 票据科目转换 ORDER BY ID")))
            out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                           r.value(4).toString(), r.value(5).toString()});
        return out;
    }
    // Gives null when the name opens no window of this type, which is why the tests assert on the
    // result before using it. The window is shown because the clicks below need widgets that are
    // laid out.
    frm会计科目转换 *open() {
        auto *w = dynamic_cast<frm会计科目转换 *>(windows::open(QStringLiteral("frm会计科目转换")));
        if (w)
            w->Show();
        return w;
    }
    // The list texts in display order, each made of invoice code, a blank and the invoice name.
    static QStringList entries(frm会计科目转换 *w) {
        QStringList l;
        for (int i = 0; i < w->List1->ListCount(); ++i)
            l << w->List1->List(i);
        return l;
    }
    // visualItemRect is in viewport coordinates, so the click is sent to the viewport and not to
    // the list itself. The index must be that of an existing entry.
    static void clickEntry(frm会计科目转换 *w, int i) {
        QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {}, w->List1->visualItemRect(w->List1->item(i)).center());
    }
    // Chooses a subject through the picker as the user would.
    static void pickSubject(frm会计科目转换 *w, const QString &code) {
        // The click returns with the picker still open, so the picker is not a blocking dialog and
        // can be fetched and driven from here.
        QTest::mouseClick(w->Command5, Qt::LeftButton);
        auto *p = dynamic_cast<frm会计科目浏览 *>(Form::instanceOf(typeid(frm会计科目浏览)));
        // A failed ASSERT leaves this helper only; the calling test goes on, and its later checks
        // fail as well.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Tag, QStringLiteral("会计科目转换"));
        // The tree's nodes are keyed by "$" and the subject code, e.g. "$5010203".
        Node *n = p->TreeView1->Nodes().Item(QStringLiteral("$") + code);
        ASSERT_NE(n, nullptr);
        // A node under a collapsed parent or scrolled out of sight has no usable rectangle, and
        // the click on its centre would miss it.
        n->EnsureVisible();
        QTest::mouseClick(p->TreeView1->viewport(), Qt::LeftButton, {}, p->TreeView1->visualItemRect(n->item()).center());
        QTest::mouseClick(p->Command1, Qt::LeftButton);
        EXPECT_FALSE(isFormLoaded<frm会计科目浏览>());
        // Deletes the closed picker now, so a second pick in the same test starts without the
        // first one's widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The mappings are inserted as "10" then "2", and as plain text "10" would also sort first. The
// list is expected to put "2" on top, so entry 0 and the subject 5010203 in Text3 prove both the
// ordering and that the boxes follow the list.
TEST_F(SubjectMappingTest, OpensWithTheFirstMappingShown) {
    insertMapping("10", "十号", "5010201", "办公费", "备注十");
    insertMapping("2", "二号", "5010203", "差旅费");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), QStringLiteral("会计科目转换"));
    EXPECT_EQ(w->StatusBar1->Panels(2)->Text(), QStringLiteral(" 财务处"));
    EXPECT_EQ(w->StatusBar1->Panels(4)->Text(), QStringLiteral(" 会计"));
    EXPECT_EQ(entries(w), (QStringList{"2 二号", "10 十号"}));
    EXPECT_EQ(w->List1->ListIndex(), 0);
    EXPECT_EQ(w->Text3->text(), QStringLiteral("5010203 差旅费"));
    // Change mode: the invoice code is locked, and the subject box is filled by the picker, not
    // typed in. Command1 reads 新增 here and 取消 while a mapping is being added, so its text tells
    // the mode.
    EXPECT_TRUE(w->Text1->isReadOnly());
    EXPECT_TRUE(w->Text3->isReadOnly());
    EXPECT_EQ(w->Command1->text(), QStringLiteral("新增"));
}

TEST_F(SubjectMappingTest, NewMappingsTakeThePickersChoiceAndAreSavedTrimmed) {
    insertMapping("01", "办公用品", "5010201", "办公费");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(w->Command1->text(), QStringLiteral("取消"));
    EXPECT_FALSE(w->Text1->isReadOnly());
    EXPECT_EQ(w->List1->ListIndex(), -1);

    // Outer blanks are dropped on saving and inner ones kept: "  07 " is stored as "07", and " 出租车
    // 票 " as "出租车 票".
    QTest::keyClicks(w->Text1, QStringLiteral("  07 "));
    w->Text2->setText(QStringLiteral(" 出租车 票 "));
    pickSubject(w, QStringLiteral("5010203"));
    EXPECT_EQ(w->Text3->text(), QStringLiteral("5010203 差旅费"));
    w->Text4->setPlainText(QStringLiteral(" 市内交通 "));
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // An empty record means the save went through without a message.
    EXPECT_TRUE(script.asked().empty());
    // Ready for the next one.
    EXPECT_EQ(w->Command1->text(), QStringLiteral("取消"));
    // The four texts are joined so that one comparison shows them all empty.
    EXPECT_EQ(w->Text1->text() + w->Text2->text() + w->Text3->text() + w->Text4->toPlainText(), QString());
    EXPECT_FALSE(w->Text1->isReadOnly());
    EXPECT_EQ(w->List1->ListIndex(), -1);

    // The same invoice code again adds a second row.
    QTest::keyClicks(w->Text1, QStringLiteral("07"));
    w->Text2->setText(QStringLiteral("地铁票"));
    pickSubject(w, QStringLiteral("501"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // The seeded row keeps its operator, and the two new ones carry 1003. Both subject code and
    // subject name are stored with the mapping, as the picker gave them.
    EXPECT_EQ(rows(), (std::vector<Row>{{"01", "办公用品", "5010201", "办公费", "", "seed"},
                                        {"07", "出租车 票", "5010203", "差旅费", "市内交通", "1003"},
                                        {"07", "地铁票", "501", "教育事业支出", "", "1003"}}));
    EXPECT_EQ(entries(w), (QStringList{"01 办公用品", "07 出租车 票", "07 地铁票"}));
}

TEST_F(SubjectMappingTest, RequiredValuesAreAskedFor) {
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    // Each case leaves out one required value and fills the other two, so the message can only
    // come from the value left out.
    struct Case { QString code, name; bool subject; QString message; };
    const Case cases[] = {
        {"", "名", true, "发票科目代号不能为空!"},
        {"01", "", true, "发票科目名称不能为空!"},
        {"01", "名", false, "会计科目不能为空!"},
    };
    for (const Case &c : cases) {
        // Command1 switches between adding and changing, so it is clicked once on the way in and
        // once at the end of the round. The ASSERT catches a round that starts in the wrong mode.
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        ASSERT_EQ(w->Command1->text(), QStringLiteral("取消"));
        w->Text1->setText(c.code);
        w->Text2->setText(c.name);
        // Sets the subject directly; the route through the picker has its own test.
        if (c.subject)
            w->setSubject({QStringLiteral("501"), QStringLiteral("教育事业支出")});
        dlg::DialogScript script;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.last()->text, c.message);
        EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
        QTest::mouseClick(w->Command1, Qt::LeftButton);  // back to change mode
    }
    // Change mode with nothing selected.
    w->Text1->setText(QStringLiteral("01"));
    w->Text2->setText(QStringLiteral("名"));
    w->setSubject({QStringLiteral("501"), QStringLiteral("教育事业支出")});
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("没有可以修改的科目!"));
    EXPECT_TRUE(rows().empty());
}

// Two rows share an invoice code; each list entry reaches its own row.
TEST_F(SubjectMappingTest, ChangeAndDeleteReachExactlyTheClickedRow) {
    insertMapping("03", "交通票据", "5010203", "差旅费", "火车");
    insertMapping("03", "住宿票据", "5010203", "差旅费", "酒店");
    insertMapping("1 2", "带空格", "501", "教育事业支出");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(entries(w), (QStringList{"03 交通票据", "03 住宿票据", "1 2 带空格"}));

    clickEntry(w, 1);
    EXPECT_EQ(w->Text2->text(), QStringLiteral("住宿票据"));
    EXPECT_EQ(w->Text4->toPlainText(), QStringLiteral("酒店"));
    clickEntry(w, 2);
    EXPECT_EQ(w->Text1->text(), QStringLiteral("1 2"));  // a code with a blank is found too

    // Entry 1 shares its code "03" with entry 0, so a write that looked the row up by invoice code
    // would touch both. Only the second row may change.
    clickEntry(w, 1);
    w->Text2->setText(QStringLiteral("住宿费票据"));
    pickSubject(w, QStringLiteral("5010201"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(rows(), (std::vector<Row>{{"03", "交通票据", "5010203", "差旅费", "火车", "seed"},
                                        {"03", "住宿费票据", "5010201", "办公费", "酒店", "1003"},
                                        {"1 2", "带空格", "501", "教育事业支出", "", "seed"}}));
    EXPECT_EQ(w->List1->ListIndex(), 0);  // the first mapping is shown after a change
    EXPECT_EQ(w->Text2->text(), QStringLiteral("交通票据"));

    clickEntry(w, 1);
    {
        dlg::DialogScript script;
        // With No, the question is the last dialog and the three rows remain. The inner scope ends
        // this script before the next one is made.
        script.answer(dlg::vbNo);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), QStringLiteral("是否要删除  发票科目为= 03 住宿费票据的信息？"));
        EXPECT_EQ(script.last()->buttons, dlg::vbYesNo | dlg::vbInformation);
        EXPECT_EQ(rows().size(), 3u);
    }
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    // The question comes first and is answered Yes, so the last text is the report of success.
    EXPECT_EQ(script.lastText(), QStringLiteral("删除成功!"));
    EXPECT_EQ(rows(), (std::vector<Row>{{"03", "交通票据", "5010203", "差旅费", "火车", "seed"},
                                        {"1 2", "带空格", "501", "教育事业支出", "", "seed"}}));
    EXPECT_EQ(entries(w), (QStringList{"03 交通票据", "1 2 带空格"}));
    // After a deletion nothing is chosen and the boxes are empty, unlike after a change, where the
    // first mapping is shown.
    EXPECT_EQ(w->List1->ListIndex(), -1);
    EXPECT_EQ(w->Text1->text(), QString());

    script.clear();
    QTest::mouseClick(w->Command3, Qt::LeftButton);  // nothing selected
    EXPECT_EQ(script.lastText(), QStringLiteral("没有可以删除的信息!"));
    EXPECT_EQ(rows().size(), 2u);
}

// A new invoice code is a code: a blank or a quote inside it is refused
// (the list could not find it again), whoever calls the write; a stored row
// keeps the code it has, whatever an earlier program let into it.
TEST_F(SubjectMappingTest, NewInvoiceCodesHoldNoBlanksOrQuotesWhileStoredOnesKeepTheirs) {
    insertMapping("1 2", "带空格", "501", "教育事业支出");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    // A blank and a quote are tried in turn, set with setText so that the check on saving is what
    // meets them.
    for (const QString &code : {QStringLiteral("0 7"), QStringLiteral("0'7")}) {
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        w->Text1->setText(code);
        w->Text2->setText(QStringLiteral("新票据"));
        w->setSubject({QStringLiteral("501"), QStringLiteral("教育事业支出")});
        dlg::DialogScript script;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        // The message goes on after this part, so only its beginning, with the code filled in for
        // %1, is compared.
        EXPECT_TRUE(script.lastText().startsWith(QStringLiteral("发票科目代号“%1”中不能有空格、引号或符号").arg(code)))
            << script.lastText().toStdString();
        QTest::mouseClick(w->Command1, Qt::LeftButton);
    }
    EXPECT_EQ(rows().size(), 1u);

    // The same kind of code passes when it is already stored: just the name changes, and "1 2"
    // stays as it was.
    clickEntry(w, 0);
    w->Text2->setText(QStringLiteral("仍带空格"));
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(rows(), (std::vector<Row>{{"1 2", "仍带空格", "501", "教育事业支出", "", "1003"}}));
}

TEST_F(SubjectMappingTest, ARowDeletedMeanwhileIsNotRecreated) {
    insertMapping("01", "办公用品", "5010201", "办公费");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    // A second connection deletes the row after the window has read it. The save must then find no
    // row to change, insert none in its place, and read the now empty list again.
    const db::Db other = database()->openSecond(QStringLiteral("other"));
    other.exec(QStringLiteral("DELETE FROM 票据科目转换"));
    w->Text2->setText(QStringLiteral("改"));
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("发票科目“01 办公用品”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(w->List1->ListCount(), 0);
}

// A row another workstation changed since the window showed it is not
// written over (nor deleted) with what the window read.
TEST_F(SubjectMappingTest, ARowChangedMeanwhileIsNotOverwrittenNorDeleted) {
    // Save and delete are tried in turn, each after a fresh change from the other connection.
    insertMapping("01", "办公用品", "5010201", "办公费", "备注");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    const db::Db other = database()->openSecond(QStringLiteral("other"));
    other.exec(QStringLiteral("UPDATE 票据科目转换 SET 备注 = '别处改的'"));
    w->Text2->setText(QStringLiteral("改"));
    {
        dlg::DialogScript script;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), QStringLiteral("发票科目“01 办公用品”已被其他用户修改或删除，数据将重新读取。"));
    }
    EXPECT_EQ(rows().at(0).invoiceName, QStringLiteral("办公用品"));
    EXPECT_EQ(w->Text4->toPlainText(), QStringLiteral("别处改的"));  // reloaded

    // The refusal above has read the row again, so the window's copy is current; this second
    // change makes it stale once more before the delete.
    other.exec(QStringLiteral("UPDATE 票据科目转换 SET 备注 = '又改了'"));
    dlg::DialogScript script;
    // The delete is confirmed, so what stops it is the comparison with the stored row and not the
    // answer.
    script.answer(dlg::vbYes);
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("发票科目“01 办公用品”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(rows().size(), 1u);
}

// A refusal keeps the mapping the user was on chosen, by its key: not the
// first entry, and none when it is gone.
TEST_F(SubjectMappingTest, ARefusalKeepsTheMappingChosen) {
    insertMapping("01", "办公用品", "5010201", "办公费");
    insertMapping("02", "差旅", "5010203", "差旅费", "乙");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    clickEntry(w, 1);
    const db::Db other = database()->openSecond(QStringLiteral("other"));
    // Only "02" is touched, the mapping at index 1, so a reload that fell back to the first entry
    // would show up as index 0.
    other.exec(QStringLiteral("UPDATE 票据科目转换 SET 备注 = '别处改的' WHERE 发票科目代号 = '02'"));
    w->Text2->setText(QStringLiteral("改"));
    dlg::DialogScript script;
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(w->List1->ListIndex(), 1);
    EXPECT_EQ(w->Text1->text(), QStringLiteral("02"));
    EXPECT_EQ(w->Text4->toPlainText(), QStringLiteral("别处改的"));

    // Now the chosen mapping is gone altogether, and the reload leaves nothing chosen rather than
    // moving to "01".
    other.exec(QStringLiteral("DELETE FROM 票据科目转换 WHERE 发票科目代号 = '02'"));
    w->Text2->setText(QStringLiteral("再改"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(w->List1->ListIndex(), -1);
    EXPECT_TRUE(w->Text1->text().isEmpty());
    // With the boxes empty, the check for the invoice code answers before the one for a missing
    // selection, and "01" is left alone.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("发票科目代号不能为空!"));
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().at(0).invoiceName, QStringLiteral("办公用品"));
}

// A change of the first mapping shows it again as the save wrote it:
// another workstation's change landing just after its COMMIT is met by the
// next 确定 with nothing typed, not taken for the window's own.
TEST_F(SubjectMappingTest, ItsOwnSaveIsWhatItKeeps) {
    insertMapping("01", "办公用品", "5010201", "办公费", "甲");
    insertMapping("02", "差旅", "5010203", "差旅费", "乙");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    w->Text2->setText(QStringLiteral("办公耗材"));
    const db::Db other = database()->openSecond(QStringLiteral("other"));
    dlg::DialogScript script;
    {
        // The hook runs the other connection's update right after the window's COMMIT and before
        // the click returns. It covers just the next commit, and the count of 1 proves it ran;
        // without it the checks below would show nothing.
        test::AfterNextCommit after(
            [&] { other.exec(QStringLiteral("UPDATE 票据科目转换 SET 备注 = '另一工作站' WHERE 发票科目代号 = '01'")); });
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_EQ(w->List1->ListIndex(), 0);
    EXPECT_EQ(w->Text2->text(), QStringLiteral("办公耗材"));
    // The box still says 甲, the remark the window itself saved, although the table already holds
    // the other one. A window that read the row again after saving would show 另一工作站 and then
    // overwrite it unawares.
    EXPECT_EQ(w->Text4->toPlainText(), QStringLiteral("甲"));
    // The kept remark 甲 differs from the stored 另一工作站, so this save is refused although nothing
    // was typed.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("发票科目“01 办公耗材”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(rows().at(0).remark, QStringLiteral("另一工作站"));
    EXPECT_EQ(rows().at(1).remark, QStringLiteral("乙"));
}

// A refusal followed by a second 确定 with nothing typed writes nothing of
// the values the window had shown before.
TEST_F(SubjectMappingTest, ASecond确定AfterARefusalKeepsWhatIsStored) {
    insertMapping("01", "办公用品", "5010201", "办公费", "甲");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    const db::Db other = database()->openSecond(QStringLiteral("other"));
    other.exec(QStringLiteral("UPDATE 票据科目转换 SET 发票科目名称 = '办公耗材', 会计科目代号 = '5010203', "
                              "会计科目名称 = '差旅费', 备注 = '另一工作站'"));
    dlg::DialogScript script;
    // Refused though nothing was typed, because the stored row no longer matches what was read.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_TRUE(script.lastText().endsWith(QStringLiteral("已被其他用户修改或删除，数据将重新读取。")));
    // The boxes now hold the values read again, so saving them leaves the other workstation's
    // name, subject and remark in place.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    const Row stored = rows().at(0);
    EXPECT_EQ(stored.invoiceName + stored.subjectCode + stored.remark, QStringLiteral("办公耗材5010203另一工作站"));
}

// Mapping A shown, then B that differs in every box, saved untouched: B
// stays as stored, nothing of A in it.
TEST_F(SubjectMappingTest, TheNextMappingSavedUntouchedStaysAsStored) {
    insertMapping("01", "办公用品", "5010201", "办公费", "甲");
    insertMapping("02", "差旅", "5010203", "差旅费", "乙");
    frm会计科目转换 *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Text1->text(), QStringLiteral("01"));
    dlg::DialogScript script;
    clickEntry(w, 1);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    const std::vector<Row> stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    // The operator is left out of the comparison, so an untouched save may or may not stamp it.
    for (const Row &r : stored)
        EXPECT_EQ(QStringList({r.invoiceCode, r.invoiceName, r.subjectCode, r.subjectName, r.remark}).join('|'),
                  r.invoiceCode == QStringLiteral("01") ? QStringLiteral("01|办公用品|5010201|办公费|甲")
                                                        : QStringLiteral("02|差旅|5010203|差旅费|乙"));
}

// Typing in the boxes never goes with another mapping: a click or an arrow
// on the list asks first; kept, the list stays on the mapping typed over and
// 确定 writes it there; dropped, the other mapping is shown as stored and 确定
// writes nothing of the typing.
TEST_F(SubjectMappingTest, AMoveInTheListAsksBeforeTheTypingGoes) {
    const struct {
        const char *what;
        std::function<void(frm会计科目转换 *)> move;
    } moves[] = {
        {"click", [](frm会计科目转换 *w) { clickEntry(w, 1); }},
        {"arrow down", [](frm会计科目转换 *w) { QTest::keyClick(w->List1, Qt::Key_Down); }},
    };
    // Two kinds of move times two answers make four runs, each from freshly inserted rows.
    for (const auto &m : moves)
        for (const bool drop : {false, true}) {
            insertMapping("01", "办公用品", "5010201", "办公费");
            insertMapping("02", "差旅", "5010203", "差旅费", "乙");
            frm会计科目转换 *w = open();
            ASSERT_NE(w, nullptr);
            w->List1->setFocus();
            w->Text4->setPlainText(QStringLiteral("只给01"));
            dlg::DialogScript script;
            // Yes gives up the typing and No keeps it, since the question asks whether to drop the
            // changes.
            script.answer(drop ? dlg::vbYes : dlg::vbNo);
            m.move(w);
            // Lets anything the move has queued run before the checks. Putting the selection back
            // must not raise the question a second time, hence the count of exactly 1.
            QApplication::processEvents();
            EXPECT_EQ(script.asked().size(), 1u) << m.what;
            EXPECT_EQ(script.lastText(), QStringLiteral("发票科目“01 办公用品”的修改尚未保存，要放弃这些修改吗？"))
                << m.what;
            EXPECT_EQ(w->List1->ListIndex(), drop ? 1 : 0) << m.what;
            EXPECT_EQ(w->Text1->text(), drop ? QStringLiteral("02") : QStringLiteral("01")) << m.what;
            // When kept, the remark goes to "01"; when dropped, "02" is on show and saved as it
            // was stored, so "01" keeps its empty remark.
            QTest::mouseClick(w->Command2, Qt::LeftButton);
            EXPECT_EQ(rows().at(0).remark, drop ? QString() : QStringLiteral("只给01")) << m.what << drop;
            EXPECT_EQ(rows().at(1).remark, QStringLiteral("乙")) << m.what << drop;
            // Restarts the fixture by hand for the next run. SetUp has to follow even after the
            // last one, because the framework calls TearDown again at the end of the test.
            TearDown();
            SetUp();
        }
}

}  // namespace
