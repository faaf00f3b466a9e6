/*
 * Drives the window that keeps the accounting subjects and checks its tree, boxes and buttons
 * against the stored table. The fixture empties the subject table and the tables that can refer to
 * it, and starts a session whose acting user is kept for tests that call the data functions
 * directly. A usual test inserts a small set of subjects, opens the window, clicks a node by its
 * key, edits and saves, then reads single columns back. Dialogs are answered by a DialogScript
 * made beforehand, and a second connection, a commit hook or a database trigger plays another
 * workstation. The last test needs no window and checks the subject lists as of a given day.
 */
#include "core/CoreWindows.h"
#include "core/LogonContext.h"
#include "core/MainWindow.h"
#include "core/Program.h"
#include "masterdata/MasterdataWindows.h"
#include "masterdata/SubjectData.h"
#include "masterdata/SubjectsWindow.h"
#include "platform/db/TextLengths.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "support/AfterCommit.h"
#include "support/Keeper.h"
#include "support/LogIn.h"
#include "support/SuperuserMainWindow.h"
#include "support/TestDb.h"
#include "support/TreeLines.h"

#include <QSqlError>
#include <QMdiSubWindow>
#include <QtTest>
#include <functional>

namespace {

// Asking column() for this one tells whether the subject exists, by isValid() on the result.
const QString kCode = QStringLiteral("科目代号");

// The tree as indented lines, ended subjects marked "(red)".
QStringList render(TreeView *tree) {
    // Only pure red counts as ended; a node in another colour would be rendered without the mark.
    return test::treeLines(tree, [](Node *n) {
        return n->ForeColor() == RGB(255, 0, 0) ? QStringLiteral(" (red)") : QString();
    });
}

// Fixture for the subjects window: sets up the session, inserts subjects and gives short ways to
// read the table and the window's state.
class SubjectsWindowTest : public test::DbTest {
protected:
    // The tables other than 财务科目 itself whose rows can keep a subject from being deleted. They are
    // emptied in SetUp, so that a row left from elsewhere cannot block a delete.
    static QStringList referringTables() {
        return {QStringLiteral("预算详细"), QStringLiteral("KT课题经费计划"), QStringLiteral("ZX专项经费计划"),
                QStringLiteral("DG代管经费计划"), QStringLiteral("报销单明细"), QStringLiteral("票据科目转换")};
    }
    void SetUp() override {
        clearTables(referringTables() + QStringList{QStringLiteral("财务科目")});
        masterdata::registerMasterdataWindows();
        // The acting user is kept because the data functions take it as an argument; tests that
        // call them without the window pass *keeper.
        keeper = test::startKeeperSession(db(), kKeeper, {test::kSubjectsControl});
    }
    // Windows go first, then their pending deletions, then the session. No event loop runs between
    // tests, so without sendPostedEvents the widgets would stay alive into the next one.
    void TearDown() override {
        for (Form *f : Form::loadedForms())
            f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::endSession();
    }
    // 1002 at the head of finance's post, which grants this window.
    const test::Keeper kKeeper{QStringLiteral("1002"), QStringLiteral("002"), QStringLiteral("002001"),
                               QStringLiteral("财务处长"), QStringLiteral("财务处")};
    // Empty until SetUp has started the session, so it may be dereferenced in a test body but not
    // before.
    std::optional<core::ActingUser> keeper;
    // 501 with two children, one of them ended and holding a subject in use;
    // 401 on its own.
    static void insertFixture() {
        // Five subjects, the number the counts below start from. 401 is inserted last yet expected
        // first in the tree, so the order on screen is the window's own and not that of insertion.
        struct S { const char *code; const char *name; const char *parent; const char *remark; bool ended; };
        for (const S &s : {S{"501", "教育事业支出", "", "", false}, S{"50101", "工资福利支出", "501", "人员", false},
                           S{"50102", "旧商品服务", "501", "", true}, S{"5010201", "办公费", "50102", "", false},
                           S{"401", "事业收入", "", "", false}})
            insertSubject(s.code, s.name, s.parent, s.remark, s.ended);
    }
    static void insertSubject(const char *code, const char *name, const char *parent = "", const char *remark = "",
                              bool ended = false) {
        // Empty parent and remark are bound as NULL. An ended subject gets a fixed day in the
        // past, and the operator 'seed' shows later whether a write has stamped the row.
        db().exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号, 备注, 终止日期, CzyDH) "
                                 "VALUES (?, ?, ?, ?, ?, 'seed')"),
                  {QString::fromUtf8(code), QString::fromUtf8(name),
                   *parent ? QVariant(QString::fromUtf8(parent)) : QVariant(),
                   *remark ? QVariant(QString::fromUtf8(remark)) : QVariant(),
                   ended ? QVariant(QDate(2023, 12, 31)) : QVariant()});
    }
    // A missing subject gives an invalid value and an empty column a null one. isNull() is true
    // for both, so a check for NULL proves something only where the row is known to exist.
    static QVariant column(const QString &code, const QString &col) {
        // col is one of the test's own fixed names
        return db().scalar(QStringLiteral("SELECT ") + col + QStringLiteral(" FROM 财务科目 WHERE 科目代号 = ?"), {code});
    }
    static int subjectCount() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM 财务科目")).toInt(); }

    // Null when the name opens no window of this type; the callers assert on it.
    frm会计科目设置 *open() {
        auto *w = dynamic_cast<frm会计科目设置 *>(windows::open(QStringLiteral("frm会计科目设置")));
        if (w)
            w->Show();
        return w;
    }
    static void clickNode(frm会计科目设置 *w, const QString &code) {
        // Nodes are keyed by "$" and the code. A failed ASSERT returns from this helper only, not
        // from the test that called it.
        Node *n = w->TreeView1->Nodes().Item(QStringLiteral("$") + code);
        ASSERT_NE(n, nullptr) << code.toStdString();
        // A node scrolled out of sight has no rectangle the click could hit.
        n->EnsureVisible();
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(n->item()).center());
    }
    static void setBoxes(frm会计科目设置 *w, const QString &code, const QString &name, const QString &remark) {
        // setText goes round the filtering of typed keys, which lets a test put in a code such as
        // "6 01" as if it had been pasted.
        w->Text1[0]->setText(code);
        w->Text1[1]->setText(name);
        w->Text1_2->setPlainText(remark);
    }
    // Which of comAdd, comSave, comDel, Command1 are enabled, and which of
    // the three boxes are editable, e.g. "add save del end | code name remark".
    static QString state(frm会计科目设置 *w) {
        QStringList on, edit;
        if (w->comAdd->isEnabled()) on << "add";
        if (w->comSave->isEnabled()) on << "save";
        if (w->comDel->isEnabled()) on << "del";
        if (w->Command1->isEnabled()) on << "end";
        if (!w->Text1[0]->isReadOnly()) edit << "code";
        if (!w->Text1[1]->isReadOnly()) edit << "name";
        if (!w->Text1_2->isReadOnly()) edit << "remark";
        // An empty part leaves the separator standing: with only comAdd enabled and the boxes
        // locked, the result is "add | " with its trailing blank.
        return on.join(' ') + " | " + edit.join(' ');
    }
};

TEST_F(SubjectsWindowTest, ListsSubjectsAtOneLevelHidingEndedOnesUntilAskedThenRed) {
    insertFixture();
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), QStringLiteral("经费科目设置"));
    EXPECT_EQ(w->StatusBar1->Panels(1)->Text(), QStringLiteral("部门"));
    EXPECT_EQ(w->StatusBar1->Panels(2)->Text(), QStringLiteral(" 财务处"));
    EXPECT_EQ(w->StatusBar1->Panels(4)->Text(), QStringLiteral(" 财务处长"));
    // No subject hangs under its parent; the ended 50102 is hidden.
    EXPECT_EQ(render(w->TreeView1), (QStringList{"401 事业收入", "501 教育事业支出", "50101 工资福利支出",
                                                  "5010201 办公费"}));
    EXPECT_EQ(w->comAdd->text(), QStringLiteral("新增"));
    // No subject is chosen yet, so there is nothing to save, delete or end.
    EXPECT_EQ(state(w), "add | code name remark");
    // The node's Tag carries the subject's remark.
    EXPECT_EQ(w->TreeView1->Nodes().Item(QStringLiteral("$50101"))->Tag, QStringLiteral("人员"));

    // Ticking the box reads the list again at once, without the refresh button.
    w->Check1->click();
    EXPECT_EQ(render(w->TreeView1), (QStringList{"401 事业收入", "501 教育事业支出", "50101 工资福利支出",
                                                  "50102 旧商品服务 (red)", "5010201 办公费"}));

    // A red node: all boxes read-only, only add, refresh and close usable.
    clickNode(w, QStringLiteral("50102"));
    EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("50102"));
    EXPECT_EQ(state(w), "add | ");
    // Starting a new subject from there makes every box editable.
    QTest::mouseClick(w->comAdd, Qt::LeftButton);
    EXPECT_EQ(w->comAdd->text(), QStringLiteral("取消新增"));
    // Adding turns on saving but not deleting or ending, as there is no stored subject to act on
    // yet.
    EXPECT_EQ(state(w), "add save | code name remark");
    EXPECT_EQ(w->Text1[0]->text(), QString());
}

// With no subject to choose, the window starts in add mode by itself: comAdd already offers to
// cancel.
TEST_F(SubjectsWindowTest, EmptyTableOpensReadyForTheFirstSubject) {
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->comAdd->text(), QStringLiteral("取消新增"));
    EXPECT_EQ(state(w), "add save | code name remark");
}

TEST_F(SubjectsWindowTest, AddsASubjectAtTheEndThenInItsPlace) {
    insertFixture();
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->comAdd, Qt::LeftButton);
    // Letters and blanks are swallowed by the code box; the name takes all.
    QTest::keyClicks(w->Text1[0], QStringLiteral("4a0 2"));
    w->Text1[1]->setText(QStringLiteral("其他 收入x"));
    EXPECT_EQ(w->Text1[0]->text(), QStringLiteral("402"));
    dlg::DialogScript script;
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty());

    EXPECT_EQ(column("402", QStringLiteral("科目名称")).toString(), QStringLiteral("其他 收入x"));
    EXPECT_TRUE(column("402", QStringLiteral("备注")).isNull());  // empty remark stored as NULL
    EXPECT_EQ(column("402", QStringLiteral("CzyDH")).toString(), QStringLiteral("1002"));
    // Checks just that a time was stored, as its value depends on when the test runs.
    EXPECT_TRUE(dates::fromDb(column("402", QStringLiteral("updatedate"))).isValid());
    EXPECT_TRUE(column("402", QStringLiteral("上级科目代号")).isNull());

    // The new node is put at the end of the tree and chosen, without reading the list again; the
    // refresh further down moves it between 401 and 501.
    EXPECT_EQ(render(w->TreeView1).last(), QStringLiteral("402 其他 收入x"));
    EXPECT_EQ(w->TreeView1->SelectedItem()->Key(), QStringLiteral("$402"));
    EXPECT_EQ(w->comAdd->text(), QStringLiteral("新增"));
    // The window has left add mode: the new subject counts as stored, so its code is locked and it
    // can be deleted or ended.
    EXPECT_EQ(state(w), "add save del end | name remark");

    // Saving again at once changes the new subject.
    w->Text1_2->setPlainText(QStringLiteral("补记"));
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_EQ(column("402", QStringLiteral("备注")).toString(), QStringLiteral("补记"));
    // Five from the fixture and one added. A second save that inserted again would make seven.
    EXPECT_EQ(subjectCount(), 6);

    // Reading the list again sorts 402 into its place and leaves no subject chosen.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(render(w->TreeView1), (QStringList{"401 事业收入", "402 其他 收入x", "501 教育事业支出",
                                                  "50101 工资福利支出", "5010201 办公费"}));
    EXPECT_EQ(w->Text1[0]->text(), QString());
    EXPECT_EQ(state(w), "add | name remark");
}

TEST_F(SubjectsWindowTest, RefusesTakenEmptyAndMalformedCodes) {
    insertFixture();
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    struct Case { QString code, name, message; };
    // The case 50102 is ended and not in the tree, so the check for a taken code has to look in
    // the table and not at the nodes. "6 01" shows that a pasted code is checked again on saving,
    // after the key filter was passed by.
    const Case cases[] = {
        {"501", "重复", "科目代号重复,请重新输入!"},
        {"50102", "重复已终止", "科目代号重复,请重新输入!"},  // ended and hidden
        {"", "无代号", "科目代号不为空!"},
        {"601", "", "科目名称不能为空!"},
        {"6 01", "粘贴的代号", "科目代号只能由数字、小数点和减号组成,请重新输入!"},
    };
    // comAdd switches add mode on and off, so a round clicks it at its start and at its end.
    for (const Case &c : cases) {
        QTest::mouseClick(w->comAdd, Qt::LeftButton);
        ASSERT_EQ(w->comAdd->text(), QStringLiteral("取消新增"));
        setBoxes(w, c.code, c.name, QString());
        dlg::DialogScript script;
        QTest::mouseClick(w->comSave, Qt::LeftButton);
        // Exactly one message, so a value that fails one check is not reported by a second.
        ASSERT_EQ(script.asked().size(), 1u) << c.name.toStdString();
        EXPECT_EQ(script.last()->text, c.message);
        EXPECT_EQ(subjectCount(), 5);
        EXPECT_EQ(w->comAdd->text(), QStringLiteral("取消新增"));  // still adding
        QTest::mouseClick(w->comAdd, Qt::LeftButton);           // cancel
    }
    EXPECT_EQ(column("501", QStringLiteral("科目名称")).toString(), QStringLiteral("教育事业支出"));
}

// Every write is the acting user's act through this window, whoever calls
// it: once his post no longer grants the window, the window's saves, ends
// and deletes are refused and write nothing; the superuser, logged in as
// such, keeps subjects, and the operator stored is always the one logged in.
TEST_F(SubjectsWindowTest, OnlyAUserTheWindowIsGrantedToWritesAndTheOperatorIsHim) {
    insertFixture();
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    // The right is taken away while the window is open, so what refuses the writes below is a
    // check made at the time of writing, not the one on opening.
    db().exec(QStringLiteral("DELETE FROM 岗位权限设置 WHERE 岗位代号 = ?"), {kKeeper.post});
    const QString noRight = QStringLiteral("您现在的岗位没有“经费科目设置”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权");

    QTest::mouseClick(w->comAdd, Qt::LeftButton);
    setBoxes(w, QStringLiteral("402"), QStringLiteral("其他收入"), QString());
    {
        dlg::DialogScript script;
        QTest::mouseClick(w->comSave, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), noRight);
    }
    EXPECT_FALSE(column("402", kCode).isValid());

    clickNode(w, QStringLiteral("401"));
    w->Text1[1]->setText(QStringLiteral("改名"));
    {
        dlg::DialogScript script;
        QTest::mouseClick(w->comSave, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), noRight);
    }
    // Ending and deleting ask first. Yes is given so that the action goes ahead to the point of
    // writing, where the missing right stops it; the refusal is then the last text.
    for (QPushButton *button : {w->Command1, w->comDel}) {
        // The node is clicked again in each round, so that both buttons start from 401 being
        // chosen.
        clickNode(w, QStringLiteral("401"));
        dlg::DialogScript script;
        script.answer(dlg::vbYes);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), noRight) << button->text().toStdString();
    }
    EXPECT_EQ(column("401", QStringLiteral("科目名称")).toString(), QStringLiteral("事业收入"));
    EXPECT_TRUE(column("401", QStringLiteral("终止日期")).isNull());

    // The session changes under the window that is already open. The next save must go by the user
    // logged in now, not by the one who opened it.
    core::endSession();
    test::startSuperuserSession(db());
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QTest::mouseClick(w->comAdd, Qt::LeftButton);
    setBoxes(w, QStringLiteral("402"), QStringLiteral("其他收入"), QString());
    dlg::DialogScript script;
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(column("402", QStringLiteral("CzyDH")).toString(), core::kSuperuserId);
}

// Runs the test's own DDL directly: trigger bodies hold ';', which the
// layer's one-statement check refuses.
void runDdl(const QString &sql) {
    // Uses the shared connection, so the trigger is created in the database the tests work on.
    QSqlQuery q(db::Db::shared().database());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// Another workstation takes the code between the check and the insert (here
// a trigger plays it): the unique index refuses the row, and the insert
// answers "taken" instead of failing.
TEST_F(SubjectsWindowTest, CodeTakenMeanwhileIsRefusedByTheIndex) {
    // Inserting 777 as 'second' makes the trigger insert 777 as 'first' beforehand, so the row
    // itself then breaks the unique index. The WHEN condition keeps the trigger's own insert,
    // named 'first', from firing it again. PostgreSQL needs a function for the body, while the
    // other database takes the statements in the trigger itself.
    if (test::usingPostgres()) {
        runDdl(QStringLiteral("CREATE FUNCTION test_take_code() RETURNS trigger AS $$ BEGIN "
                              "INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (NEW.科目代号, 'first'); RETURN NEW; "
                              "END $$ LANGUAGE plpgsql"));
        runDdl(QStringLiteral("CREATE TRIGGER test_take_code BEFORE INSERT ON 财务科目 FOR EACH ROW "
                              "WHEN (NEW.科目名称 = 'second') EXECUTE FUNCTION test_take_code()"));
    } else {
        runDdl(QStringLiteral("CREATE TRIGGER test_take_code BEFORE INSERT ON 财务科目 WHEN NEW.科目名称 = 'second' "
                              "BEGIN INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (NEW.科目代号, 'first'); END"));
    }
    db::WriteResult inserted;
    // The data function is called directly and written with its namespace, because the fixture has
    // an insertSubject of its own.
    EXPECT_NO_THROW(inserted = masterdata::insertSubject(db(), *keeper, QStringLiteral("777"), QStringLiteral("second"),
                                                         QString()));
    // Dropped before the results are checked, so the trigger does not stay behind for later tests.
    // PostgreSQL wants the table named here, and the function can go only after the trigger that
    // depends on it.
    runDdl(test::usingPostgres() ? QStringLiteral("DROP TRIGGER test_take_code ON 财务科目")
                                 : QStringLiteral("DROP TRIGGER test_take_code"));
    if (test::usingPostgres())
        runDdl(QStringLiteral("DROP FUNCTION test_take_code()"));
    EXPECT_EQ(inserted.kind, db::WriteResult::Kind::Refused);
    // The refused statement takes the trigger's row with it.
    EXPECT_FALSE(column("777", kCode).isValid());
}

TEST_F(SubjectsWindowTest, RenamesAndChangesTheRemarkOnly) {
    insertFixture();
    // A known old time makes it visible below whether the rename touches the column.
    db().exec(QStringLiteral("UPDATE 财务科目 SET updatedate = ? WHERE 科目代号 = '50101'"), {QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))});
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    clickNode(w, QStringLiteral("50101"));
    EXPECT_EQ(w->Text1[1]->text(), QStringLiteral("工资福利支出"));
    EXPECT_EQ(w->Text1_2->toPlainText(), QStringLiteral("人员"));
    EXPECT_EQ(state(w), "add save del end | name remark");

    w->Text1[1]->setText(QStringLiteral("工资 福利 支出"));
    // An emptied remark goes back to the table as NULL, not as an empty string.
    w->Text1_2->clear();
    dlg::DialogScript script;
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(column("50101", QStringLiteral("科目名称")).toString(), QStringLiteral("工资 福利 支出"));
    EXPECT_TRUE(column("50101", QStringLiteral("备注")).isNull());
    // Operator and time stay as they were: renaming writes the name and remark alone, while adding
    // a subject stamps both.
    EXPECT_EQ(column("50101", QStringLiteral("CzyDH")).toString(), QStringLiteral("seed"));
    EXPECT_EQ(dates::fromDb(column("50101", QStringLiteral("updatedate"))), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    // The node's text and Tag are brought up to date in place, with no refresh in between.
    Node *n = w->TreeView1->Nodes().Item(QStringLiteral("$50101"));
    EXPECT_EQ(n->Text(), QStringLiteral("50101 工资 福利 支出"));
    EXPECT_EQ(n->Tag, QString());

    // Clicking it again shows the name with its blanks whole.
    clickNode(w, QStringLiteral("401"));
    clickNode(w, QStringLiteral("50101"));
    // The node reads "50101 工资 福利 支出", so taking what stands between the first two blanks would
    // give 工资 alone.
    EXPECT_EQ(w->Text1[1]->text(), QStringLiteral("工资 福利 支出"));
}

// The boxes take no more than their columns hold; a longer name from any
// other caller is refused on both databases, naming the box it is typed in.
TEST_F(SubjectsWindowTest, BoxesTakeWhatTheirColumnsHoldAndLongerTextsAreRefused) {
    insertFixture();
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Text1[0]->maxLength(), 30);
    EXPECT_EQ(w->Text1[1]->maxLength(), 200);
    clickNode(w, QStringLiteral("50101"));
    w->Text1[1]->selectAll();
    // insert() works like typing or pasting, so the box cuts the 250 characters to its limit of
    // 200. The selected old name is replaced, not added to.
    w->Text1[1]->insert(QString(250, QChar(0x5B57)));  // pasted
    EXPECT_EQ(w->Text1[1]->text().size(), 200);
    dlg::DialogScript script;
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    // The character is not ASCII and takes three bytes in UTF-8, so the 200 that fit are counted
    // in characters, not bytes.
    EXPECT_EQ(column("50101", QStringLiteral("科目名称")).toString(), QString(200, QChar(0x5B57)));

    // Past the box the length check has to be made by the function itself: 201 characters are
    // refused, one more than the column holds, and the name saved above stays. The subject as
    // stored is passed along, so it must exist for the dereference.
    const db::WriteResult renamed = masterdata::renameSubject(
        db(), *keeper, *masterdata::subjectAsStored(db(), QStringLiteral("50101")), QString(201, QChar(0x5B57)), QString());
    EXPECT_EQ(renamed.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(renamed.reason, QStringLiteral("“经费名称”最多只能有200个字，现在有201个字，请删减后再保存。"));
    EXPECT_EQ(column("50101", QStringLiteral("科目名称")).toString(), QString(200, QChar(0x5B57)));
}

TEST_F(SubjectsWindowTest, EndingAfterAskingRemovesTheNodeUntilTheNextLoadShowsItRed) {
    insertFixture();
    // Gives 50101 a subject beneath it, to show that ending the upper one leaves the lower one in
    // use and in the list.
    insertSubject("5010101", "基本工资", "50101");
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    clickNode(w, QStringLiteral("50101"));
    {
        dlg::DialogScript script;
        // With No nothing is written and no second dialog follows.
        script.answer(dlg::vbNo);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.last()->text, QStringLiteral("确认要终止 工资福利支出 这个科目?"));
        EXPECT_EQ(script.last()->buttons, dlg::vbYesNo);
        EXPECT_TRUE(column("50101", QStringLiteral("终止日期")).isNull());
    }
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(script.texts().last(), QStringLiteral("终止成功!"));
    // Today is asked of the database and not of the local clock, because the two may disagree,
    // above all around midnight.
    const QDate today = dates::dateFromDb(db().scalar(QStringLiteral("SELECT ") + db().dialect().now()));
    EXPECT_EQ(dates::dateFromDb(column("50101", QStringLiteral("终止日期"))), today);
    // Gone from the list; the subject under it stays.
    EXPECT_EQ(render(w->TreeView1), (QStringList{"401 事业收入", "501 教育事业支出", "5010101 基本工资",
                                                  "5010201 办公费"}));
    EXPECT_EQ(w->Text1[0]->text(), QString());
    // Takes the part before the separator, the buttons, and leaves open which boxes are editable.
    EXPECT_EQ(state(w).section(" | ", 0, 0), "add");

    w->Check1->click();
    // Shorter codes come first: 50102 stands before 5010101, which plain text order would put the
    // other way round.
    EXPECT_EQ(render(w->TreeView1), (QStringList{"401 事业收入", "501 教育事业支出", "50101 工资福利支出 (red)",
                                                  "50102 旧商品服务 (red)", "5010101 基本工资", "5010201 办公费"}));

    // With ended subjects shown, the subject ended now leaves the list too;
    // the next reading brings it back in red.
    clickNode(w, QStringLiteral("401"));
    // Empties the record, so that texts() holds just the two dialogs of this second ending.
    script.clear();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(script.texts(), (QStringList{"确认要终止 事业收入 这个科目?", "终止成功!"}));
    EXPECT_FALSE(w->TreeView1->Nodes().Exists(QStringLiteral("$401")));
    // Six nodes were listed and 401 has left, though ended subjects are being shown.
    EXPECT_EQ(w->TreeView1->Nodes().Count(), 5);
    EXPECT_EQ(state(w).section(" | ", 0, 0), "add");
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_EQ(render(w->TreeView1).first(), QStringLiteral("401 事业收入 (red)"));
}

TEST_F(SubjectsWindowTest, DeleteIsRefusedWhileAnythingRefersToTheSubject) {
    insertFixture();
    struct Ref { QString insert; QString told; };
    // Each case pairs a row that refers to 401 with the name the refusal must give it. The first
    // two go into the same table but are told apart by the column used: 经费编号 counts as the yearly
    // plan, 科目代码 as the department's. The last is a subject whose parent is 401.
    const Ref refs[] = {
        {"INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号) VALUES ('JH-2024', '01', '401')", "年度预算计划"},
        {"INSERT INTO 预算详细 (计划编号, 科目代码) VALUES ('BM-1', '401')", "部门预算计划"},
        {"INSERT INTO KT课题经费计划 (课题编号, 经费代号) VALUES ('KT1', '401')", "课题经费计划"},
        {"INSERT INTO ZX专项经费计划 (专项编号, 经费代号) VALUES ('ZX1', '401')", "专项经费计划"},
        {"INSERT INTO DG代管经费计划 (代管编号, 经费代号) VALUES ('DG1', '401')", "代管经费计划"},
        {"INSERT INTO 报销单明细 (报销单ID, 科目代号) VALUES (1, '401')", "报销单明细"},
        {"INSERT INTO 票据科目转换 (发票科目代号, 会计科目代号) VALUES ('01', '401')", "票据科目转换"},
        {"INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('40101', '科研收入', '401')", "下级科目"},
    };
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    for (const Ref &r : refs) {
        // Leaves one reference at a time; with several, the message could name another table than
        // the one under test.
        clearTables(referringTables());
        // The child subject lives in 财务科目 itself, which the line above does not empty. Where it is
        // absent the statement deletes nothing, so the cases do not depend on their order.
        db().exec(QStringLiteral("DELETE FROM 财务科目 WHERE 科目代号 = '40101'"));
        db().exec(r.insert);
        clickNode(w, QStringLiteral("401"));
        dlg::DialogScript script;
        script.answer(dlg::vbYes);
        QTest::mouseClick(w->comDel, Qt::LeftButton);
        // Two dialogs: the question, answered Yes, and then the refusal. The references are thus
        // looked for after the user has confirmed.
        ASSERT_EQ(script.asked().size(), 2u) << r.told.toStdString();
        EXPECT_EQ(script.texts().first(), QStringLiteral("确认要删除 事业收入 这个科目?\n\n(系统推荐使用终止处理)"));
        EXPECT_EQ(script.last()->text, QStringLiteral("该科目已被") + r.told + QStringLiteral("使用,不能删除!\n\n请使用终止处理。"));
        EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
        EXPECT_TRUE(column("401", kCode).isValid());
        EXPECT_TRUE(w->TreeView1->Nodes().Exists(QStringLiteral("$401")));
    }
}

TEST_F(SubjectsWindowTest, DeletesASubjectNothingRefersTo) {
    insertFixture();
    // A reference to 501 must not hold back 401, so the search has to go by the code and not by
    // whether the table has rows.
    db().exec(QStringLiteral("INSERT INTO 报销单明细 (报销单ID, 科目代号) VALUES (1, '501')"));  // another subject
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    clickNode(w, QStringLiteral("401"));
    {
        dlg::DialogScript script;
        script.answer(dlg::vbNo);
        QTest::mouseClick(w->comDel, Qt::LeftButton);
        EXPECT_EQ(script.asked().size(), 1u);
        EXPECT_TRUE(column("401", kCode).isValid());
    }
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    QTest::mouseClick(w->comDel, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("删除成功!"));
    EXPECT_FALSE(column("401", kCode).isValid());
    EXPECT_FALSE(w->TreeView1->Nodes().Exists(QStringLiteral("$401")));
    EXPECT_EQ(w->Text1[0]->text(), QString());
    EXPECT_EQ(state(w).section(" | ", 0, 0), "add");
}

TEST_F(SubjectsWindowTest, ChangesMadeMeanwhileByAnotherWorkstationAreNotOverwritten) {
    insertFixture();
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    // The second connection plays the other workstation. Its changes come after the window has
    // read the subject and before the window writes.
    const db::Db other = database()->openSecond(QStringLiteral("other"));

    clickNode(w, QStringLiteral("50101"));
    other.exec(QStringLiteral("UPDATE 财务科目 SET 终止日期 = ? WHERE 科目代号 = '50101'"), {QDate(2024, 1, 1)});
    w->Text1[1]->setText(QStringLiteral("改名"));
    {
        dlg::DialogScript script;
        QTest::mouseClick(w->comSave, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), QStringLiteral("科目“50101”已被其他用户修改或删除，数据将重新读取。"));
    }
    EXPECT_EQ(column("50101", QStringLiteral("科目名称")).toString(), QStringLiteral("工资福利支出"));
    // The list was read again after the refusal, and as ended subjects are hidden, 50101 is no
    // longer in it.
    EXPECT_FALSE(w->TreeView1->Nodes().Exists(QStringLiteral("$50101")));

    // A subject still in use whose remark another workstation changed is not
    // written over with the remark the window read; the list shows it anew.
    clickNode(w, QStringLiteral("401"));
    other.exec(QStringLiteral("UPDATE 财务科目 SET 备注 = '别处改的' WHERE 科目代号 = '401'"));
    w->Text1[1]->setText(QStringLiteral("改名"));
    {
        dlg::DialogScript script;
        QTest::mouseClick(w->comSave, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), QStringLiteral("科目“401”已被其他用户修改或删除，数据将重新读取。"));
    }
    EXPECT_EQ(column("401", QStringLiteral("备注")).toString(), QStringLiteral("别处改的"));
    EXPECT_NE(column("401", QStringLiteral("科目名称")).toString(), QStringLiteral("改名"));
    // The Tag now holds the other workstation's remark, which shows that the node was read anew
    // and not just kept.
    EXPECT_EQ(w->TreeView1->Nodes().Item(QStringLiteral("$401"))->Tag, QStringLiteral("别处改的"));

    clickNode(w, QStringLiteral("401"));
    other.exec(QStringLiteral("DELETE FROM 财务科目 WHERE 科目代号 = '401'"));
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    // Ending meets the same check as saving: the question is answered Yes, and the missing row is
    // reported last.
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("科目“401”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_FALSE(w->TreeView1->Nodes().Exists(QStringLiteral("$401")));
}

// Another workstation's change landing just after the window's own save is
// not taken for the window's: saving again with nothing typed meets it.
TEST_F(SubjectsWindowTest, ItsOwnSaveIsWhatTheWindowKeeps) {
    insertFixture();
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    const db::Db other = database()->openSecond(QStringLiteral("other"));
    clickNode(w, QStringLiteral("401"));
    w->Text1[1]->setText(QStringLiteral("本站的名称"));
    dlg::DialogScript script;
    {
        // Slips the other workstation's change in right after the window's COMMIT and before the
        // click returns. The count of 1 makes sure it did run, as the second save would otherwise
        // have nothing to meet.
        test::AfterNextCommit after(
            [&] { other.exec(QStringLiteral("UPDATE 财务科目 SET 备注 = '别处改的' WHERE 科目代号 = '401'")); });
        QTest::mouseClick(w->comSave, Qt::LeftButton);
        ASSERT_EQ(after.ran(), 1);
    }
    // The window still holds the empty remark it saved, while the table has 别处改的. The difference
    // is what refuses the save, and the result has the window's name beside the other's remark.
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("科目“401”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(column("401", QStringLiteral("备注")).toString(), QStringLiteral("别处改的"));
    EXPECT_EQ(column("401", QStringLiteral("科目名称")).toString(), QStringLiteral("本站的名称"));
}

// Subject A, then B that differs in every box, saved untouched: B stays as
// stored. After "changed meanwhile" a second 确定 with nothing typed writes
// nothing of what the boxes showed before.
TEST_F(SubjectsWindowTest, ASubjectSavedUntouchedOrAfterARefusalStaysAsStored) {
    insertFixture();
    frm会计科目设置 *w = open();
    ASSERT_NE(w, nullptr);
    dlg::DialogScript script;
    // 50101 has a remark and 401 has none, so a remark left in the box from the first would show
    // up in the second.
    clickNode(w, QStringLiteral("50101"));
    clickNode(w, QStringLiteral("401"));
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_EQ(column("401", QStringLiteral("科目名称")).toString(), QStringLiteral("事业收入"));
    EXPECT_EQ(column("401", QStringLiteral("备注")).toString(), QString());
    EXPECT_EQ(column("50101", QStringLiteral("备注")).toString(), QStringLiteral("人员"));

    const db::Db other = database()->openSecond(QStringLiteral("other"));
    clickNode(w, QStringLiteral("50101"));
    w->Text1[1]->setText(QStringLiteral("本站改名"));
    other.exec(QStringLiteral("UPDATE 财务科目 SET 科目名称 = '别处改名', 备注 = '别处' WHERE 科目代号 = '50101'"));
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_EQ(script.lastText(), QStringLiteral("科目“50101”已被其他用户修改或删除，数据将重新读取。"));
    // By now the boxes show what was read again, so the second save cannot bring back 本站改名.
    QTest::mouseClick(w->comSave, Qt::LeftButton);
    EXPECT_EQ(column("50101", QStringLiteral("科目名称")).toString(), QStringLiteral("别处改名"));
    EXPECT_EQ(column("50101", QStringLiteral("备注")).toString(), QStringLiteral("别处"));
    EXPECT_EQ(subjectCount(), 5);
}

// Typing in the boxes never goes with another subject, nor disappears
// without a word: a click or an arrow in the list asks first; kept, the list
// stays on the subject typed over and 确定 writes it there; dropped, the
// other subject is shown as stored and 确定 writes nothing of the typing.
TEST_F(SubjectsWindowTest, AMoveInTheListAsksBeforeTheTypingGoes) {
    const struct {
        const char *what;
        std::function<void(frm会计科目设置 *)> move;
    } moves[] = {
        {"click", [](frm会计科目设置 *w) { clickNode(w, QStringLiteral("5010201")); }},
        {"arrow down", [](frm会计科目设置 *w) {
             // The tree needs the focus for the key to move its selection. From 50101 the next
             // node is 5010201, because the ended 50102 is hidden, so both kinds of move lead to
             // the same subject.
             w->TreeView1->setFocus();
             QTest::keyClick(w->TreeView1, Qt::Key_Down);
         }},
    };
    for (const auto &m : moves)
        for (const bool drop : {false, true}) {
            SCOPED_TRACE(std::string(m.what) + (drop ? " dropped" : " kept"));
            // Empties the tables by hand between the four runs and keeps the session from SetUp
            // going.
            clearTables(referringTables() + QStringList{QStringLiteral("财务科目")});
            insertFixture();
            frm会计科目设置 *w = open();
            ASSERT_NE(w, nullptr);
            clickNode(w, QStringLiteral("50101"));
            w->Text1_2->setPlainText(QStringLiteral("只给50101"));
            dlg::DialogScript script;
            // Yes drops the typing, No keeps it.
            script.answer(drop ? dlg::vbYes : dlg::vbNo);
            m.move(w);
            // Lets whatever the move has queued run, so that a second question raised by putting
            // the selection back would be counted below.
            QApplication::processEvents();
            ASSERT_EQ(script.asked().size(), 1u);
            EXPECT_EQ(script.lastText(), QStringLiteral("科目“50101”的修改尚未保存，要放弃这些修改吗？"));
            EXPECT_EQ(w->Text1[0]->text(), drop ? QStringLiteral("5010201") : QStringLiteral("50101"));
            ASSERT_NE(w->TreeView1->SelectedItem(), nullptr);
            // The node chosen and the code in the box must agree, whichever way the question was
            // answered.
            EXPECT_EQ(w->TreeView1->SelectedItem()->Key(), QStringLiteral("$") + w->Text1[0]->text());
            QTest::mouseClick(w->comSave, Qt::LeftButton);
            EXPECT_EQ(column("50101", QStringLiteral("备注")).toString(),
                      drop ? QStringLiteral("人员") : QStringLiteral("只给50101"));
            EXPECT_EQ(column("5010201", QStringLiteral("备注")).toString(), QString());
            // Closes the window before the next round, which opens a new one on fresh subjects.
            for (Form *f : Form::loadedForms())
                f->Unload();
        }
}

TEST_F(SubjectsWindowTest, TheMenuItemOpensTheWindow) {
    test::SuperuserMainWindow main;
    // Goes through the main window's menu, which shows that the item of this name is tied to this
    // window type.
    auto *w = main.openFromMenu<frm会计科目设置>(QStringLiteral("经费科目设置"));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->subWindow(), nullptr);
    EXPECT_EQ(main->mdiArea->activeSubWindow(), w->subWindow());
    // The window is placed inside the main window's MDI area, without a maximize button.
    EXPECT_FALSE(w->subWindow()->windowFlags() & Qt::WindowMaximizeButtonHint);
}

}  // namespace

// The subject lists of the fund windows: as of a day, shorter codes first;
// a subject ending after that day is still in use.
TEST_F(SubjectsWindowTest, SubjectListsLeaveOutOrMarkSubjectsEndedByTheDay) {
    // The boundary is tried on both sides: with 30 June as the day, an end on 30 June counts as
    // ended and one on 1 July as still in use.
    const QDate day(2026, 6, 30);
    struct S { const char *code; const char *name; QDate end; };
    for (const S &s : {S{"5010201", "办公费", {}}, S{"501", "支出", {}}, S{"5010202", "印刷费", QDate(2026, 6, 30)},
                       S{"5010203", "差旅费", QDate(2026, 7, 1)}})
        db().exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 终止日期) VALUES (?, ?, ?)"),
                  {QString::fromUtf8(s.code), QString::fromUtf8(s.name), s.end.isValid() ? QVariant(s.end) : QVariant()});
    // An entry's text() adds the mark (已终止) by itself, so both ways of listing are compared as
    // plain strings.
    const auto texts = [&](masterdata::EndedSubjects ended) {
        QStringList out;
        for (const masterdata::SubjectEntry &s : masterdata::subjectList(db(), day, ended))
            out << s.text();
        return out;
    };
    // Left drops the ended 5010202, and Listed keeps it in its place with the mark. 501 comes
    // first although it was inserted second.
    EXPECT_EQ(texts(masterdata::EndedSubjects::Left),
              (QStringList{"501 支出", "5010201 办公费", "5010203 差旅费"}));
    EXPECT_EQ(texts(masterdata::EndedSubjects::Listed),
              (QStringList{"501 支出", "5010201 办公费", "5010202 印刷费 (已终止)", "5010203 差旅费"}));
}
