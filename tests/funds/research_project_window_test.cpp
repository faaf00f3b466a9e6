// The research project window driven as a user meets it: clicks on the
// list, the toolbars and the grids, typed keys, the pickers, message boxes
// answered by a script, a real database and a second connection playing
// another workstation.
#include "funds/ResearchFixture.h"
#include "funds/WindowDriving.h"
#include "funds/ResearchProjectWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include "support/AfterCommit.h"
#include "support/GridMoves.h"

namespace {

using test::s;
using W = frm课题设置;

class ResearchWindow : public test::ResearchDbTest {
protected:
    void SetUp() override {
        test::ResearchDbTest::SetUp();
        test::startSessionAs(db(), s(kCreator), s("x"));
    }

    void TearDown() override {
        core::endSession();
        for (Form *f : Form::loadedForms())
            f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static W *openWindow() {
        W *f = form<W>();
        f->Show();
        f->resize(1400, 900);
        QApplication::processEvents();
        return f;
    }

    static void press(const funds::PictureButton &b) { QTest::mouseClick(b.picture, Qt::LeftButton); }
    static void press(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

    static void type(QLineEdit *box, const QString &text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        test::typeText(box, text);
    }

    static void clickCell(FlexGrid *g, int r, int c) {
        if (!g->RowIsVisible(r))
            g->setTopRow(r);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(tw(g->ColPos(c)) + 3, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2));
    }

    static void clickNode(TreeView *tree, const QString &key) {
        Node *n = tree->Nodes().Item(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        n->EnsureVisible();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(n->item()).center());
    }

    // Opens a listed project as its creator would.
    static void openProject(W *f, const QString &number) {
        for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r) {
            if (f->MSFlexGrid1->TextMatrix(r, W::listNumber) == number) {
                clickCell(f->MSFlexGrid1, r, W::listName);
                ASSERT_TRUE(f->Command6->isVisible());
                press(f->Command6);
                return;
            }
        }
        FAIL() << "not listed: " << number.toStdString();
    }

    // 添加, the fields typed, 保存.
    static void addThroughWindow(W *f, const QString &number, const QString &name, const QString &leader,
                                 const QString &amount, const QString &start = QString()) {
        press(f->Picture2[W::btnAdd]);
        type(f->Text1[0], number);
        type(f->Text1[1], name);
        type(f->Text1[6], leader);
        type(f->Text1[7], amount);
        if (!start.isNull())
            type(f->Text1[8], start);
        press(f->Picture2[W::btnSave]);
    }

    // Chooses a subject in the plan grid's row and types its amount.
    static void planLine(W *f, int row, const char *subject, const char *amountKeys) {
        clickCell(f->MSFlexGrid3, row, W::planSubject);
        ASSERT_TRUE(f->Command1->isVisible());
        press(f->Command1);
        clickNode(f->TreeView2, s("$") + s(subject));
        press(f->Command10);
        if (!f->Text4->isVisible())
            return;  // refused
        QTest::keyClicks(f->Text4, s(amountKeys));
        QTest::keyClick(f->Text4, Qt::Key_Return);
    }

    // Picks a post into the current row of the route grid (or member grid).
    static void pickPost(W *f, QAbstractButton *opener, const char *dept, const char *post) {
        press(opener);
        ASSERT_TRUE(f->Picture3->isVisible());
        clickNode(f->Picture3->TreeView1, s("$") + s(dept));
        clickNode(f->Picture3->TreeView1, s("Y") + s(post));
        press(f->Picture3->Command8[0]);
    }

    static QStringList column(FlexGrid *g, int c) { return drive::gridColumn(g, c); }

    static bool listShowsLock(W *f, int row) {
        FlexGrid *g = f->MSFlexGrid1;
        const int r = g->Row(), c = g->Col();
        g->setRow(row);
        g->setCol(W::listLock);
        const bool locked = !g->CellPicture().isNull();
        g->setRow(r);
        g->setCol(c);
        return locked;
    }
};

TEST_F(ResearchWindow, ANewProjectIsValidatedBeforeItIsStored) {
    addProject(s("KT-OLD"), "10", "1003");
    db().exec(s("UPDATE KT课题信息 SET 终止日期 = ? WHERE 课题编号 = 'KT-OLD'"), {QDate(2025, 12, 31)});
    W *f = openWindow();
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 1);  // the ended project is not listed

    struct Case { const char *number, *name, *leader, *amount, *start, *message; };
    const Case cases[] = {
        {"", "课题", "李四", "100", nullptr, "请输入课题编号"},
        {"   ", "课题", "李四", "100", nullptr, "请输入课题编号"},
        {"KT 1", "课题", "李四", "100", nullptr, "课题编号中不能有空格，请核对！"},
        {"KT-1", "", "李四", "100", nullptr, "请输入课题名称"},
        {"KT-1", "课题", "", "100", nullptr, "请输入负责人"},
        {"KT-1", "课题", "李四", "0.00", nullptr, "请输入课题经费金额"},
        {"KT-1", "课题", "李四", "", nullptr, "请输入课题经费金额"},
        {"KT-1", "课题", "李四", "5--", nullptr, "课题经费金额“5--”不是有效的金额，最多两位小数，请核对"},
        {"KT-1", "课题", "李四", "100", "", "请输入立项日期"},
        {"KT-1", "课题", "李四", "100", "2026-13-01", "立项日期“2026-13-01”无效，请按“YYYY-MM-DD”输入"},
        {"KT-OLD", "课题", "李四", "100", nullptr, "KT-OLD 课题编号已经存在，请核对！"},
        // What the number's column takes: no quote, no invisible character.
        {"KT'1", "课题", "李四", "100", nullptr, "课题编号“KT'1”中不能有空格、引号或符号（第 3 个字符 '）"},
        {"KT\u200B1", "课题", "李四", "100", nullptr, "课题编号“KT\u200B1”中不能有空格、引号或符号（第 3 个字符 U+200B）"},
    };
    for (const Case &c : cases) {
        dlg::DialogScript script;
        addThroughWindow(f, s(c.number), s(c.name), s(c.leader), s(c.amount), c.start ? s(c.start) : QString());
        EXPECT_EQ(script.texts(), QStringList{s(c.message)}) << c.message;
        EXPECT_EQ(f->mode(), s("ADD")) << c.message;
    }
    EXPECT_EQ(rowsOf("KT课题信息", s("KT-1")), 0);

    // A negative amount is a budget like any other; the number is trimmed.
    dlg::DialogScript script;
    addThroughWindow(f, s("  KT-1 "), s("课题 一"), s("李四"), s("-100"));
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(f->mode(), s("EDIT"));
    EXPECT_EQ(f->Text1[0]->text(), s("KT-1"));
    EXPECT_TRUE(f->Text1[0]->isReadOnly());
    EXPECT_TRUE(f->Picture2[W::btnLock].isOn());
    EXPECT_TRUE(f->Picture10[0].isOn());
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, W::listNo), s("1"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, W::listNumber), s("KT-1"));
    EXPECT_EQ(f->MSFlexGrid1->Row(), 1);
    EXPECT_TRUE(f->Label1_23->isVisible());  // -100 against no plan
    const auto saved = funds::research::loadProject(db(), s("KT-1"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->amount, Money::fromInt(-100));
    EXPECT_EQ(saved->creator, s(kCreator));
    EXPECT_EQ(saved->start, QDate::currentDate());
    EXPECT_EQ(saved->completion, s("发表论文"));
    EXPECT_FALSE(saved->locked);
    EXPECT_TRUE(stored(s("KT-1"), "锁定").isNull());

    // A following 保存 updates the new project.
    type(f->Text1[1], s("课题 二"));
    press(f->Picture2[W::btnSave]);
    EXPECT_EQ(funds::research::loadProject(db(), s("KT-1"))->name, s("课题 二"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, W::listName), s("课题 二"));
}

// A project number of the usual length shows whole in the list.
TEST_F(ResearchWindow, TheListShowsLongProjectNumbersWhole) {
    addProject(s("KT2026-00017"), "100");
    W *f = openWindow();
    FlexGrid *g = f->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 2);
    EXPECT_EQ(g->TextMatrix(1, 1), s("KT2026-00017"));
    EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(g->TextMatrix(1, 1)) + 6, tw(g->ColWidth(1)));
}

TEST_F(ResearchWindow, OnlyTheCreatorOpensAndChangesAProject) {
    addProject(s("KT-A"), "100", "1003");
    addProject(s("KT-B"), "100");
    W *f = openWindow();
    {
        dlg::DialogScript script;
        openProject(f, s("KT-A"));
        EXPECT_EQ(script.lastText(), s("课题KT-A 课题信息非您输入，您无法修改课题信息"));
        EXPECT_FALSE(f->Picture6->isVisible());
    }
    openProject(f, s("KT-B"));
    ASSERT_TRUE(f->Picture6->isVisible());
    EXPECT_EQ(f->field(7), s("100.00"));
    const QString injected = s("名称' WHERE 1=1; --");
    type(f->Text1[1], injected);
    type(f->Text1[2], s("其他 类别"));
    press(f->Picture2[W::btnSave]);
    EXPECT_EQ(stored(s("KT-B"), "课题名称").toString(), injected);
    EXPECT_EQ(stored(s("KT-A"), "课题名称").toString(), s("课题KT-A"));
    EXPECT_EQ(stored(s("KT-B"), "CZYDH").toString(), s(kCreator));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(f->MSFlexGrid1->Row(), W::listName), injected);

    // Another workstation deletes it meanwhile: the save says so.
    const db::Db other = database()->openSecond(s("ws2"));
    ASSERT_TRUE(funds::research::deleteProject(other, creator(other), imageOf(s("KT-B"))).isDone());
    dlg::DialogScript script;
    press(f->Picture2[W::btnSave]);
    EXPECT_EQ(script.lastText(), s("KT-B 课题编号不存在，请核对！"));
    EXPECT_EQ(rowsOf("KT课题信息", s("KT-B")), 0);
}

// The superuser's projects carry his mark as their creator; an employee
// whose 工号 the organisation's tables made that very mark is not him: the
// window does not open them to him, the writes refuse him (he acts under
// no mark of the superuser's), and the superuser keeps them.
TEST_F(ResearchWindow, TheSuperusersProjectsAreHisWhateverAnEmployeesNumber) {
    using funds::research::updateProject;
    ASSERT_TRUE(funds::research::insertProject(db(), test::logInSuperuser(db()), project(s("KT-S"), "100")).isDone());
    // The namesake leaves the suite's organisation as it was.
    struct Namesake {
        ~Namesake() {
            db().exec(s("DELETE FROM 岗位权限设置 WHERE 岗位代号 = '003077'"));
            db().exec(s("DELETE FROM 岗位员工new WHERE 岗位代号 = '003077'"));
            db().exec(s("DELETE FROM 岗位信息new WHERE 岗位代号 = '003077'"));
            db().exec(s("DELETE FROM 员工档案 WHERE 工号 = ?"), {core::kSuperuserId});
        }
    } leaves;
    test::OrgBuilder org(db());
    org.employee(core::kSuperuserId, s("冒名"), s("x"));
    org.post(s("003077"), s("院办秘书"), s("003"), core::kSuperuserId);
    org.assign(core::kSuperuserId, s("003077"), true);
    org.grant(s("GKT"), s("003077"));
    test::startSessionAs(db(), core::kSuperuserId, s("x"));
    W *f = openWindow();
    {
        dlg::DialogScript script;
        openProject(f, s("KT-S"));
        EXPECT_EQ(script.lastText(), s("课题KT-S 课题信息非您输入，您无法修改课题信息"));
        EXPECT_FALSE(f->Picture6->isVisible());
    }
    const core::ActingUser namesake = as("超级用户");
    Project p = project(s("KT-S"), "1");
    p.name = s("改名");
    const db::WriteResult refused = updateProject(db(), namesake, imageOf(s("KT-S")), p);
    EXPECT_EQ(refused.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(refused.reason, s("您的工号“超级用户”与超级用户的标记相同，不能以此工号办理。请系统管理员为您另设工号"));
    EXPECT_EQ(funds::research::insertProject(db(), namesake, project(s("KT-T"), "1")).kind,
              db::WriteResult::Kind::Refused);
    EXPECT_EQ(stored(s("KT-S"), "课题名称").toString(), s("课题KT-S"));
    EXPECT_EQ(rowsOf("KT课题信息", s("KT-T")), 0);
    ASSERT_TRUE(updateProject(db(), test::logInSuperuser(db()), imageOf(s("KT-S")), p).isDone());
    EXPECT_EQ(stored(s("KT-S"), "课题名称").toString(), s("改名"));
}

TEST_F(ResearchWindow, DeletingIsRefusedWithReceiptsAndCompleteWithout) {
    for (const char *n : {"KT-1", "KT-3", "KT-4"})
        addLockableProject(s(n));
    addLockableProjectOfAnotherProgram(s("x'OR'1'='1"));  // a number no window takes
    db().exec(s("INSERT INTO KT课题到款记录 (到款记录编号, 课题编号) VALUES ('DK-1', 'KT-1')"));
    W *f = openWindow();
    openProject(f, s("KT-1"));
    {
        dlg::DialogScript script;
        script.answer(dlg::vbYes);
        press(f->Picture2[W::btnDelete]);
        EXPECT_EQ(script.texts(), (QStringList{s("确认要删除编号 KT-1 课题KT-1 的课题信息"),
                                               s("KT-1 课题已有到款、划拨或报销记录，不能删除")}));
        EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-1")), 2);
    }
    openProject(f, s("x'OR'1'='1"));
    dlg::DialogScript script;
    script.answer(dlg::vbNo);
    press(f->Picture2[W::btnDelete]);
    EXPECT_EQ(rowsOf("KT课题信息", s("x'OR'1'='1")), 1);
    script.answer(dlg::vbYes);
    press(f->Picture2[W::btnDelete]);
    for (const char *table : {"KT课题信息", "KT课题经费计划", "KT课题小组成员", "KT课题报销审批路径"})
        EXPECT_EQ(rowsOf(table, s("x'OR'1'='1")), 0) << table;
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM KT课题信息")).toInt(), 3);
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM KT课题小组成员")).toInt(), 3);
    EXPECT_FALSE(f->Picture6->isVisible());
    EXPECT_FALSE(f->Picture2[W::btnDelete].isOn());
    EXPECT_EQ(column(f->MSFlexGrid1, W::listNo), (QStringList{s("1"), s("2"), s("3")}));
    EXPECT_EQ(column(f->MSFlexGrid1, W::listNumber), (QStringList{s("KT-1"), s("KT-3"), s("KT-4")}));
}

TEST_F(ResearchWindow, LockingChecksTheStoredProjectAndFreezesIt) {
    addProject(s("KT-1"), "300.3");
    addLine(s("KT-1"), "5010201", "100.1");
    addLine(s("KT-1"), "5010203", "200.2");
    addStep(s("KT-1"), 1, "001", "001001");
    addMember(s("KT-1"), 1, "1001", "张三", false);
    W *f = openWindow();
    openProject(f, s("KT-1"));
    EXPECT_FALSE(f->Label1_23->isVisible());  // 100.1 + 200.2 is 300.3 exactly
    {
        dlg::DialogScript script;
        press(f->Picture2[W::btnLock]);
        EXPECT_EQ(script.texts(), QStringList{s("没有设置报销初审人")});
    }
    // Marking the member: the 报销初审 cell, then Enter through the dates saves him.
    clickCell(f->MSFlexGrid2, 1, W::memberReviewer);
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(1, W::memberReviewer), s("是"));
    ASSERT_TRUE(f->Text2->isVisible());
    EXPECT_EQ(f->MSFlexGrid2->Col(), W::memberJoined);
    QTest::keyClick(f->Text2, Qt::Key_Return);
    QTest::keyClick(f->Text2, Qt::Key_Return);
    EXPECT_EQ(db().scalar(s("SELECT 报销 FROM KT课题小组成员 WHERE 课题编号 = 'KT-1'")).toInt(), 1);

    // An amount typed but not saved does not count: the lock reads what is stored.
    type(f->Text1[7], s("999"));
    // Another workstation removes the member meanwhile: the grid still shows him.
    const db::Db other = database()->openSecond(s("ws3"));
    other.exec(s("DELETE FROM KT课题小组成员 WHERE 课题编号 = 'KT-1'"));
    {
        dlg::DialogScript script;
        press(f->Picture2[W::btnLock]);
        EXPECT_EQ(script.texts(), QStringList{s("没有设置小组成员")});
        EXPECT_TRUE(stored(s("KT-1"), "锁定").isNull());
    }
    addMember(s("KT-1"), 1, "1001", "张三", true);
    dlg::DialogScript script;
    script.answer(dlg::vbNo);
    press(f->Picture2[W::btnLock]);
    EXPECT_TRUE(stored(s("KT-1"), "锁定").isNull());
    script.answer(dlg::vbYes);
    press(f->Picture2[W::btnLock]);
    EXPECT_EQ(script.lastText(), s("请确认要锁定课题信息？\r\n\r\n【提醒】一旦锁定，课题的任何信息都不能再修改了"));
    EXPECT_EQ(stored(s("KT-1"), "锁定").toInt(), 1);
    EXPECT_TRUE(listShowsLock(f, 1));
    EXPECT_EQ(f->Picture2[W::btnLock].label->text(), s("已锁定"));
    for (int b : {W::btnSave, W::btnDelete, W::btnLock})
        EXPECT_FALSE(f->Picture2[b].isOn()) << b;
    EXPECT_TRUE(f->Picture2[W::btnBack].isOn());
    EXPECT_FALSE(f->Picture10[0].isOn());

    // Opened again: the locked view, read-only, no picker button.
    press(f->Picture2[W::btnBack]);
    openProject(f, s("KT-1"));
    EXPECT_TRUE(f->Text1[1]->isReadOnly());
    f->Text1[2]->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(f->Command3->isVisible());
    clickCell(f->MSFlexGrid3, 1, W::planAmount);
    EXPECT_FALSE(f->Text4->isVisible());
}

// Another workstation renames the project right after the lock's COMMIT:
// the window shows the project as its lock left it, in the boxes and the list.
TEST_F(ResearchWindow, TheLockShowsTheProjectAsItLeftIt) {
    addLockableProject(s("KT-1"));
    W *f = openWindow();
    openProject(f, s("KT-1"));
    const QString ours = f->Text1[1]->text();
    const db::Db other = database()->openSecond(s("research-lock-after-commit"));
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    {
        test::AfterNextCommit after([&] { other.exec(s("UPDATE KT课题信息 SET 课题名称 = '另一工作站的名称'")); });
        press(f->Picture2[W::btnLock]);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_EQ(stored(s("KT-1"), "锁定").toInt(), 1);
    EXPECT_EQ(f->Text1[1]->text(), ours);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, W::listName), ours);
    EXPECT_TRUE(listShowsLock(f, 1));
}

TEST_F(ResearchWindow, ASecondWorkstationLockingMeanwhileStopsTheSections) {
    addLockableProject(s("KT-1"));
    W *f = openWindow();
    openProject(f, s("KT-1"));
    const db::Db other = database()->openSecond(s("ws4"));
    ASSERT_TRUE(funds::research::lockProject(other, creator(other), imageOf(s("KT-1"))).isDone());

    clickCell(f->MSFlexGrid3, 1, W::planAmount);
    ASSERT_TRUE(f->Text4->isVisible());
    f->Text4->selectAll();
    QTest::keyClicks(f->Text4, s("1"));
    dlg::DialogScript script;
    press(f->Picture10[0]);
    ASSERT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除")));
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 经费 FROM KT课题经费计划 WHERE 经费代号 = '5010201'"))),
              *Money::parse(s("100.1")));
    // The project stays open, as stored now: locked, nothing to save.
    EXPECT_TRUE(f->Picture6->isVisible());
    EXPECT_EQ(f->Text1[0]->text(), s("KT-1"));
    EXPECT_FALSE(f->Picture2[W::btnSave].isOn());
    EXPECT_TRUE(listShowsLock(f, 1));
}

// The window writes over what it read, and nothing else: a change another
// workstation made meanwhile, to the header or to a plan line, is told and
// kept, and the project is shown again as it is stored now.
TEST_F(ResearchWindow, AChangeMadeMeanwhileIsToldAndKept) {
    struct Case {
        const char *what, *change;
        std::function<void(W *)> save;
        std::function<void()> kept;
        std::function<void(W *)> shown;
    };
    const Case cases[] = {
        {"header", "UPDATE KT课题信息 SET 来源 = '别处'",
         [](W *f) {
             type(f->Text1[1], s("改名"));
             press(f->Picture2[W::btnSave]);
         },
         [] {
             EXPECT_EQ(stored(s("KT-1"), "课题名称").toString(), s("课题KT-1"));
             EXPECT_EQ(stored(s("KT-1"), "来源").toString(), s("别处"));
         },
         [](W *f) {
             EXPECT_EQ(f->Text1[1]->text(), s("改名"));  // typed on this project, stored name unchanged: kept
             EXPECT_EQ(f->Text1[4]->text(), s("别处"));
         }},
        {"plan line", "UPDATE KT课题经费计划 SET 经费 = 7 WHERE 经费代号 = '5010203'",
         [](W *f) {
             clickCell(f->MSFlexGrid3, 1, W::planAmount);
             f->Text4->selectAll();
             QTest::keyClicks(f->Text4, s("1"));
             press(f->Picture10[0]);
         },
         [] {
             EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 经费 FROM KT课题经费计划 WHERE 经费代号 = '5010201'"))),
                       *Money::parse(s("100.1")));
             EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 经费 FROM KT课题经费计划 WHERE 经费代号 = '5010203'"))),
                       Money::fromInt(7));
         },
         [](W *f) { EXPECT_TRUE(column(f->MSFlexGrid3, W::planAmount).contains(s("7.00"))); }},
    };
    const db::Db other = database()->openSecond(s("ws-meanwhile"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::ResearchDbTest::SetUp();
        addLockableProject(s("KT-1"));
        W *f = openWindow();
        openProject(f, s("KT-1"));
        other.exec(s(c.change));
        dlg::DialogScript script;
        c.save(f);
        EXPECT_EQ(script.lastText(), s("课题“KT-1”已被其他用户修改或删除，数据将重新读取。"));
        c.kept();
        ASSERT_TRUE(f->Picture6->isVisible());
        EXPECT_EQ(f->Text1[0]->text(), s("KT-1"));
        c.shown(f);
        // A click with nothing typed since writes nothing of what was shown
        // before: the other's change stays, the user's typing goes in.
        press(f->Picture2[W::btnSave]);
        if (c.what == std::string("header")) {
            EXPECT_EQ(stored(s("KT-1"), "课题名称").toString(), s("改名"));
            EXPECT_EQ(stored(s("KT-1"), "来源").toString(), s("别处"));
        } else {
            c.kept();
        }
    }
}

TEST_F(ResearchWindow, PlanLinesAreChosenTypedAndSavedStrictly) {
    addProject(s("KT-1"), "300.3");
    W *f = openWindow();
    openProject(f, s("KT-1"));
    planLine(f, 1, "5010201", "100.1");
    EXPECT_EQ(f->MSFlexGrid3->Rows(), 3);  // a new entry row
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(1, W::planSubject), s("5010201 办公费"));
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(1, W::planAmount), s("100.1"));
    EXPECT_TRUE(f->Command1->isVisible());  // Enter moved on to the entry row
    EXPECT_EQ(f->MSFlexGrid3->Row(), 2);
    {
        dlg::DialogScript script;
        planLine(f, 2, "5010201", "");
        EXPECT_EQ(script.texts(), QStringList{s("5010201 办公费这个科目已经存在，请核对")});
        f->Picture4->hide();
    }
    planLine(f, 2, "5010203", "5-3");
    {
        dlg::DialogScript script;
        press(f->Picture10[0]);
        EXPECT_EQ(script.texts(), QStringList{s("第2行的金额“5-3”不是有效的金额，最多两位小数，请核对")});
        EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-1")), 0);
    }
    f->Text4->selectAll();
    QTest::keyClicks(f->Text4, s("200.2"));
    // A letter never reaches the box.
    {
        dlg::DialogScript script;
        QTest::keyClicks(f->Text4, s("x"));
        EXPECT_EQ(script.texts(), QStringList{s("只能输入数字和小数点")});
    }
    press(f->Picture10[0]);
    EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-1")), 2);
    EXPECT_EQ(column(f->MSFlexGrid3, W::planAmount), (QStringList{s("100.10"), s("200.20"), QString()}));
    EXPECT_FALSE(f->Label1_23->isVisible());

    // A line chosen but never saved only leaves the grid; a stored one goes at once.
    planLine(f, 3, "5010301", "1");
    clickCell(f->MSFlexGrid3, 3, W::planSubject);
    press(f->Picture10[1]);
    EXPECT_EQ(column(f->MSFlexGrid3, W::planNo), (QStringList{s("1"), s("2"), QString()}));
    clickCell(f->MSFlexGrid3, 1, W::planSubject);
    press(f->Picture10[1]);
    EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-1")), 1);
    EXPECT_TRUE(f->Label1_23->isVisible());
}

// Amounts are kept to the cent: a third decimal is refused where it is typed,
// in the header and in the plan, whether the project is new or stored.
TEST_F(ResearchWindow, AThirdDecimalIsRefusedInEveryAmountBox) {
    W *f = openWindow();
    dlg::DialogScript script;
    addThroughWindow(f, s("KT-1"), s("课题"), s("李四"), s("10.005"));
    EXPECT_EQ(script.texts(), QStringList{s("课题经费金额“10.005”不是有效的金额，最多两位小数，请核对")});
    ASSERT_EQ(rowsOf("KT课题信息", s("KT-1")), 0);
    addThroughWindow(f, s("KT-1"), s("课题"), s("李四"), s("10.010"));
    ASSERT_EQ(f->mode(), s("EDIT"));
    script.clear();
    type(f->Text1[7], s("10.005"));
    press(f->Picture2[W::btnSave]);
    EXPECT_EQ(script.texts(), QStringList{s("课题经费金额“10.005”不是有效的金额，最多两位小数，请核对")});
    EXPECT_EQ(Money::fromVariant(stored(s("KT-1"), "经费")), *Money::parse(s("10.01")));
    type(f->Text1[7], s("10.01"));
    planLine(f, 1, "5010201", "10.005");
    script.clear();
    press(f->Picture10[0]);
    EXPECT_EQ(script.texts(), QStringList{s("第1行的金额“10.005”不是有效的金额，最多两位小数，请核对")});
    EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-1")), 0);
    clickCell(f->MSFlexGrid3, 1, W::planAmount);
    f->Text4->selectAll();
    QTest::keyClicks(f->Text4, s("10.01"));
    press(f->Picture10[0]);
    const auto lines = funds::research::listPlanLines(db(), s("KT-1"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].amount, *Money::parse(s("10.01")));
    EXPECT_FALSE(f->Label1_23->isVisible());
}

// Two lines trading their subjects (through a third, as the picker refuses a
// subject another row shows) save as one edit; each line keeps its row.
TEST_F(ResearchWindow, LinesTradingSubjectsSave) {
    addProject(s("KT-1"), "300");
    const qint64 first = addLine(s("KT-1"), "5010201", "100");
    const qint64 second = addLine(s("KT-1"), "5010203", "200");
    dlg::DialogScript script;
    W *f = openWindow();
    openProject(f, s("KT-1"));
    planLine(f, 1, "5010301", "");
    planLine(f, 2, "5010201", "");
    planLine(f, 1, "5010203", "");
    ASSERT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    press(f->Picture10[0]);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_TRUE(f->Picture6->isVisible());
    const auto lines = funds::research::listPlanLines(db(), s("KT-1"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id(), first);
    EXPECT_EQ(lines[0].subjectCode, s("5010203"));
    EXPECT_EQ(lines[0].amount, Money::fromInt(100));
    EXPECT_EQ(lines[1].id(), second);
    EXPECT_EQ(lines[1].subjectCode, s("5010201"));
    EXPECT_EQ(column(f->MSFlexGrid3, W::planSubject), (QStringList{s("5010203 差旅费"), s("5010201 办公费"), QString()}));
}

TEST_F(ResearchWindow, RouteStepsKeepTheOrderShown) {
    addProject(s("KT-1"), "100");
    W *f = openWindow();
    openProject(f, s("KT-1"));
    {
        dlg::DialogScript script;
        clickCell(f->MSFlexGrid4, 1, W::routePost);
        press(f->Picture11[2]);  // 插入 on the empty route
        EXPECT_EQ(script.texts(), QStringList{s("请确定审批人")});
    }
    const std::pair<const char *, const char *> posts[] = {{"001", "001001"}, {"002", "002001"}, {"003", "003001"}};
    for (int i = 0; i < 3; ++i) {
        clickCell(f->MSFlexGrid4, i + 1, W::routePost);
        pickPost(f, f->Command2, posts[i].first, posts[i].second);
        press(f->Picture11[0]);
    }
    EXPECT_EQ(column(f->MSFlexGrid4, W::routePost),
              (QStringList{s("科研处 科研处长 "), s("财务处 财务处长 "), s("信息学院 院长 "), QString()}));
    EXPECT_EQ(column(f->MSFlexGrid4, W::routeApprover), (QStringList{s("张三"), s("李四"), s("王五"), QString()}));
    // A step at a vacant post is refused: nobody could ever answer it.
    clickCell(f->MSFlexGrid4, 2, W::routePost);
    press(f->Picture11[2]);
    EXPECT_EQ(f->MSFlexGrid4->Row(), 2);
    pickPost(f, f->Command2, "001", "001002");
    {
        dlg::DialogScript script;
        press(f->Picture11[0]);
        EXPECT_EQ(script.lastText(), s("审批环节（科研处 科研秘书）现在没有在岗人员，请重新选择"));
    }
    EXPECT_EQ(rowsOf("KT课题报销审批路径", s("KT-1")), 3);
    // Once somebody holds the post, the step inserted above step 2 is stored.
    db().exec(s("UPDATE 岗位信息new SET 工号 = '1002' WHERE 岗位代号 = '001002'"));
    db().exec(s("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期) VALUES ('1002', '001002', 0, '2015-01-01')"));
    clickCell(f->MSFlexGrid4, 2, W::routePost);
    press(f->Picture11[0]);
    db().exec(s("UPDATE 岗位信息new SET 工号 = NULL WHERE 岗位代号 = '001002'"));
    db().exec(s("DELETE FROM 岗位员工new WHERE 员工代号 = '1002' AND 岗位代号 = '001002'"));
    const auto steps = funds::research::listRouteSteps(db(), s("KT-1"));
    QStringList seqs;
    for (const auto &st : steps)
        seqs << QString::number(st.seq) + st.postCode;
    EXPECT_EQ(seqs, (QStringList{s("1001001"), s("2001002"), s("3002001"), s("4003001")}));
    EXPECT_EQ(steps[1].approver, s("李四"));
    EXPECT_EQ(column(f->MSFlexGrid4, W::routeNo), (QStringList{s("1"), s("2"), s("3"), s("4"), QString()}));

    // Deleting the second of four leaves 1, 2, 3; the department's post gone
    // meanwhile still lists the step, marked.
    db().exec(s("UPDATE 岗位信息new SET 岗位代号 = 'GONE' WHERE 岗位代号 = '003001'"));
    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    clickCell(f->MSFlexGrid4, 2, W::routePost);
    press(f->Picture11[1]);
    EXPECT_EQ(script.lastText(), s("确认要删除科研处 科研秘书 这个审批人?"));
    EXPECT_EQ(seqsById("KT课题报销审批路径", s("KT-1")), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(column(f->MSFlexGrid4, W::routePost),
              (QStringList{s("科研处 科研处长"), s("财务处 财务处长"), s("信息学院 003001 (部门或岗位已不存在)"), QString()}));
    db().exec(s("UPDATE 岗位信息new SET 岗位代号 = '003001' WHERE 岗位代号 = 'GONE'"));
}

TEST_F(ResearchWindow, MembersArePickedTypedAndTheFirstReviewerMoves) {
    addProject(s("KT-1"), "100");
    addMember(s("KT-1"), 1, "1001", "张三", true);
    W *f = openWindow();
    openProject(f, s("KT-1"));

    // A member picked from a post, typed on through the row with Enter.
    clickCell(f->MSFlexGrid2, 2, W::memberRole);
    QTest::keyClicks(f->Text2, s("ab"));
    QTest::keyClick(f->Text2, Qt::Key_Return);  // on to 姓名: the "…" is shown
    ASSERT_TRUE(f->Command7->isVisible());
    pickPost(f, f->Command7, "003", "003001");
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, W::memberName), s("王五"));
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, W::memberEmployee), s("1003"));
    EXPECT_EQ(f->MSFlexGrid2->Col(), W::memberTitle);
    QTest::keyClick(f->Text2, Qt::Key_Return);  // 职称
    {
        dlg::DialogScript script;
        script.answer(dlg::vbNo);
        QTest::keyClick(f->Text2, Qt::Key_Return);  // 主要任务 -> the mark: asks, No keeps it
        EXPECT_EQ(script.texts(), QStringList{s("已经设置张三为报销初审人，是否要修改报销初审人？")});
        EXPECT_EQ(column(f->MSFlexGrid2, W::memberReviewer), (QStringList{s("是"), QString()}));
    }
    {
        dlg::DialogScript script;
        QTest::keyClicks(f->Text2, s("2026-13-01"));
        QTest::keyClick(f->Text2, Qt::Key_Return);  // 加入日期
        QTest::keyClick(f->Text2, Qt::Key_Return);  // 结束日期: save
        EXPECT_EQ(script.texts(), QStringList{s("加入日期非法")});
    }
    clickCell(f->MSFlexGrid2, 2, W::memberJoined);
    f->Text2->selectAll();
    QTest::keyClicks(f->Text2, s("2026-04-01"));
    {
        dlg::DialogScript script;
        script.answer(dlg::vbYes);
        clickCell(f->MSFlexGrid2, 2, W::memberReviewer);  // Yes: the mark moves
        QTest::keyClick(f->Text2, Qt::Key_Return);
        QTest::keyClick(f->Text2, Qt::Key_Return);
        EXPECT_EQ(script.texts().size(), 1);
    }
    const auto members = funds::research::listMembers(db(), s("KT-1"));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_FALSE(members[0].firstReviewer);  // cleared in the same save
    EXPECT_TRUE(members[1].firstReviewer);
    EXPECT_EQ(members[1].seq, 2);
    EXPECT_EQ(members[1].role, s("ab"));
    EXPECT_EQ(members[1].joined, QDate(2026, 4, 1));
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 4);

    // A name typed by hand drops the 工号: such a member cannot be marked.
    clickCell(f->MSFlexGrid2, 3, W::memberName);
    QTest::keyClicks(f->Text2, s("Li"));
    clickCell(f->MSFlexGrid2, 3, W::memberReviewer);
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(3, W::memberReviewer), QString());
    {
        dlg::DialogScript script;
        press(f->Picture12[0]);
        EXPECT_EQ(script.texts(), QStringList{s("请输入该成员在课题组中的职务")});
        press(f->Picture12[1]);  // 删除 on the entry row asks nothing
        EXPECT_EQ(script.texts().size(), 1);
    }
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 4);
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(3, W::memberName), s("Li"));

    dlg::DialogScript script;
    script.answer(dlg::vbYes);
    clickCell(f->MSFlexGrid2, 1, W::memberRole);
    press(f->Picture12[1]);
    EXPECT_EQ(script.lastText(), s("确认要删除张三这个小组成员?"));
    EXPECT_EQ(column(f->MSFlexGrid2, W::memberName), (QStringList{s("王五"), QString()}));
    EXPECT_EQ(seqsById("KT课题小组成员", s("KT-1")), (std::vector<int>{1}));
}

// Another workstation moves the first reviewer's mark while this window
// shows the old reviewer: saving that member's edited row would give the mark
// back unasked; it is told as changed meanwhile and writes nothing.
TEST_F(ResearchWindow, AFirstReviewerMovedMeanwhileIsNotMovedBack) {
    addProject(s("KT-1"), "100");
    const qint64 zhang = addMember(s("KT-1"), 1, "1001", "张三", true);
    const qint64 wang = addMember(s("KT-1"), 2, "1003", "王五", false);
    W *f = openWindow();
    openProject(f, s("KT-1"));
    ASSERT_EQ(f->MSFlexGrid2->TextMatrix(1, W::memberReviewer), s("是"));

    const db::Db other = database()->openSecond(s("ws-reviewer"));
    funds::research::Member moved = rowOf<funds::research::Member>(funds::research::listMembers(other, s("KT-1")), wang);
    moved.firstReviewer = true;
    ASSERT_TRUE(
        funds::research::saveMember(other, creator(other), imageOf(s("KT-1"), other), groupOf(s("KT-1"), other), moved)
            .isDone());

    clickCell(f->MSFlexGrid2, 1, W::memberRole);
    type(f->Text2, s("组长"));
    ASSERT_EQ(f->MSFlexGrid2->TextMatrix(1, W::memberRole), s("组长"));
    dlg::DialogScript script;
    press(f->Picture12[0]);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(db().scalar(s("SELECT 报销 FROM KT课题小组成员 WHERE ID = ?"), {zhang}).toInt(), 0);
    EXPECT_EQ(db().scalar(s("SELECT 职务 FROM KT课题小组成员 WHERE ID = ?"), {zhang}).toString(), s("成员"));
    EXPECT_EQ(db().scalar(s("SELECT 报销 FROM KT课题小组成员 WHERE ID = ?"), {wang}).toInt(), 1);
}

// Another workstation moves the first reviewer's mark; this window's own
// save of a third member reads the members again. The rows it shows keep
// their old marks beside their old images: the save of the member it shows
// as the first reviewer meets "changed meanwhile", and the mark stays where
// the other workstation put it.
TEST_F(ResearchWindow, AMarkMovedMeanwhileIsNotTakenBesideTheOldMarkShown) {
    addProject(s("KT-1"), "100");
    addMember(s("KT-1"), 1, "1001", "张三", true);
    addMember(s("KT-1"), 2, "1002", "李四", false);
    addMember(s("KT-1"), 3, "1003", "王五", false);
    W *f = openWindow();
    openProject(f, s("KT-1"));
    const db::Db other = database()->openSecond(s("ws-mark-moved"));
    funds::research::Member li = funds::research::listMembers(other, s("KT-1")).at(1);
    li.firstReviewer = true;
    ASSERT_TRUE(
        funds::research::saveMember(other, creator(other), imageOf(s("KT-1"), other), groupOf(s("KT-1"), other), li)
            .isDone());

    dlg::DialogScript script;
    clickCell(f->MSFlexGrid2, 3, W::memberRole);
    type(f->Text2, s("秘书"));
    press(f->Picture12[0]);
    ASSERT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    ASSERT_EQ(f->MSFlexGrid2->TextMatrix(1, W::memberReviewer), s("是"));
    clickCell(f->MSFlexGrid2, 1, W::memberRole);
    type(f->Text2, s("组长"));
    press(f->Picture12[0]);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    QStringList marks;
    for (const auto &m : funds::research::listMembers(db(), s("KT-1")))
        marks << m.employeeId + (m.firstReviewer ? s("*") : QString()) + m.role;
    EXPECT_EQ(marks, (QStringList{s("1001成员"), s("1002*成员"), s("1003秘书")}));
}

// Writes that change rows beside the one picked compare them as the window
// showed them: a step's save numbers the whole route, a first reviewer's
// save takes the mark from every other member. Another workstation changed
// those rows meanwhile (a step inserted first, the mark given to another
// member): the stale window is told, writes nothing, and the other's change
// stays whole.
TEST_F(ResearchWindow, RowsBesideThePickedOneChangedMeanwhileAreToldAndKept) {
    struct Case {
        const char *what;
        std::function<void(const db::Db &other)> change;
        std::function<void(W *)> save;
        std::function<void()> kept;
    };
    const Case cases[] = {
        {"a step inserted first",
         [](const db::Db &other) {
             funds::research::RouteStep first;
             first.departmentCode = s("003");
             first.postCode = s("003001");
             const auto route = funds::research::readRoute(other, s("KT-1"));
             std::vector<qint64> order{0};
             for (const auto &st : route.steps)
                 order.push_back(st.id());
             ASSERT_TRUE(funds::research::saveRouteStep(other, creator(other), imageOf(s("KT-1"), other), route.asRead,
                                                        first, order)
                             .isDone());
         },
         [](W *f) {
             clickCell(f->MSFlexGrid4, 2, W::routePost);
             press(f->Picture11[0]);
         },
         [] {
             QStringList posts;
             for (const auto &st : funds::research::listRouteSteps(db(), s("KT-1")))
                 posts << QString::number(st.seq) + st.postCode;
             EXPECT_EQ(posts, (QStringList{s("1003001"), s("2001001"), s("3002001")}));
         }},
        {"the first reviewer's mark given to another member",
         [](const db::Db &other) {
             funds::research::Member li = funds::research::listMembers(other, s("KT-1")).at(1);
             li.firstReviewer = true;
             ASSERT_TRUE(funds::research::saveMember(other, creator(other), imageOf(s("KT-1"), other),
                                                     groupOf(s("KT-1"), other), li)
                             .isDone());
         },
         [](W *f) {
             clickCell(f->MSFlexGrid2, 3, W::memberReviewer);  // "已经设置…为报销初审人，是否要修改…？" Yes
             ASSERT_EQ(f->MSFlexGrid2->TextMatrix(3, W::memberReviewer), s("是"));
             press(f->Picture12[0]);
         },
         [] {
             QStringList marks;
             for (const auto &m : funds::research::listMembers(db(), s("KT-1")))
                 marks << m.employeeId + (m.firstReviewer ? s("*") : QString());
             EXPECT_EQ(marks, (QStringList{s("1001"), s("1002*"), s("1003")}));
         }},
    };
    const db::Db other = database()->openSecond(s("ws-beside"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::ResearchDbTest::SetUp();
        addProject(s("KT-1"), "100");
        addStep(s("KT-1"), 1, "001", "001001");
        addStep(s("KT-1"), 2, "002", "002001");
        addMember(s("KT-1"), 1, "1001", "张三", true);
        addMember(s("KT-1"), 2, "1002", "李四", false);
        addMember(s("KT-1"), 3, "1003", "王五", false);
        W *f = openWindow();
        openProject(f, s("KT-1"));
        c.change(other);
        dlg::DialogScript script;
        c.save(f);
        EXPECT_EQ(script.lastText(), s("课题“KT-1”已被其他用户修改或删除，数据将重新读取。"));
        c.kept();
        // Shown again as stored, the project saves over what is stored.
        ASSERT_TRUE(f->Picture6->isVisible());
        script.clear();
        c.save(f);
        EXPECT_FALSE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    }
}

TEST_F(ResearchWindow, HeaderPickersTakeTheListsAndTheCalendar) {
    db().exec(s("INSERT INTO KT课题类别信息 (类别) VALUES ('纵向 课题')"));
    db().exec(s("INSERT INTO KT课题级别信息 (级别) VALUES ('国家级')"));
    W *f = openWindow();
    press(f->Picture2[W::btnAdd]);
    EXPECT_EQ(f->List1->ListCount(), 2);
    EXPECT_EQ(f->List1->List(1), s("其他"));
    EXPECT_EQ(f->List2->List(1), s("无"));
    f->Text1[2]->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(f->Command3->isVisible());
    press(f->Command3);
    ASSERT_TRUE(f->List1->isVisible());
    QTest::mouseClick(f->List1->viewport(), Qt::LeftButton, {}, f->List1->visualItemRect(f->List1->item(0)).center());
    EXPECT_EQ(f->Text1[2]->text(), s("纵向 课题"));
    EXPECT_FALSE(f->List1->isVisible());
    f->Text1[8]->setFocus();
    QApplication::processEvents();
    press(f->Command5);
    ASSERT_TRUE(f->MonthView1->isVisible());
    EXPECT_FALSE(f->Command3->isVisible());
    f->MonthView1->setValue(QDate(2026, 2, 3));
    emit f->MonthView1->DateClick(QDate(2026, 2, 3));
    EXPECT_EQ(f->Text1[8]->text(), dates::show(QDate(2026, 2, 3)));
    EXPECT_FALSE(f->MonthView1->isVisible());
}

// Another workstation's change of the member or step the window just saved,
// or of the one beside the row it just deleted, lands right after its
// COMMIT: the rows keep what the window's write left, so the next save with
// nothing typed meets that change and keeps it.
TEST_F(ResearchWindow, AnotherSaveJustAfterOursIsNeverWrittenOver) {
    struct Case {
        const char *what;
        void (*edit)(W *);
        funds::PictureButton *(*saveButton)(W *);
        const char *theirs;
        const char *stored;
        // A delete: the row beside the one deleted, the delete's button, and
        // the row kept, picked for the next save.
        void (*addBeside)() = nullptr;
        funds::PictureButton *(*deleteButton)(W *) = nullptr;
        void (*pickKept)(W *) = nullptr;
    };
    const Case cases[] = {
        {"header",
         [](W *f) {
             f->Text1[1]->setFocus();
             test::typeText(f->Text1[1], s("本站的名称"));
         },
         [](W *f) { return &f->Picture2[W::btnSave]; },
         "UPDATE KT课题信息 SET 课题名称 = '另一工作站的名称', 来源 = '另一来源'",
         "SELECT 课题名称 || '/' || 来源 FROM KT课题信息"},
        {"member",
         [](W *f) {
             clickCell(f->MSFlexGrid2, 1, W::memberTask);
             test::typeText(f->Text2, s("本站的任务"));
         },
         [](W *f) { return &f->Picture12[0]; },
         "UPDATE KT课题小组成员 SET 主要任务 = '另一工作站的任务', 单位 = '另一单位'",
         "SELECT 主要任务 || '/' || 单位 FROM KT课题小组成员"},
        {"route step",
         [](W *f) {
             clickCell(f->MSFlexGrid4, 1, W::routePost);
             pickPost(f, f->Command2, "002", "002001");
         },
         [](W *f) { return &f->Picture11[0]; }, "UPDATE KT课题报销审批路径 SET 部门 = '003', 岗位 = '003001'",
         "SELECT 部门 || '/' || 岗位 FROM KT课题报销审批路径"},
        {"plan line",
         [](W *f) {
             clickCell(f->MSFlexGrid3, 1, W::planAmount);
             f->Text4->selectAll();
             QTest::keyClicks(f->Text4, s("90"));
         },
         [](W *f) { return &f->Picture10[0]; }, "UPDATE KT课题经费计划 SET 经费 = 77",
         "SELECT 经费代号 || '/' || 经费 FROM KT课题经费计划"},
        {"plan line beside a deleted one", [](W *f) { clickCell(f->MSFlexGrid3, 2, W::planAmount); },
         [](W *f) { return &f->Picture10[0]; }, "UPDATE KT课题经费计划 SET 经费 = 77 WHERE 经费代号 = '5010201'",
         "SELECT 经费代号 || '/' || 经费 FROM KT课题经费计划",
         [] { addLine(s("KT-1"), "5010203", "50"); }, [](W *f) { return &f->Picture10[1]; },
         [](W *f) { clickCell(f->MSFlexGrid3, 1, W::planAmount); }},
        {"route step beside a deleted one", [](W *f) { clickCell(f->MSFlexGrid4, 2, W::routePost); },
         [](W *f) { return &f->Picture11[0]; },
         "UPDATE KT课题报销审批路径 SET 部门 = '003', 岗位 = '003001' WHERE 岗位 = '001001'",
         "SELECT 部门 || '/' || 岗位 FROM KT课题报销审批路径",
         [] { addStep(s("KT-1"), 2, "002", "002001"); }, [](W *f) { return &f->Picture11[1]; },
         [](W *f) { clickCell(f->MSFlexGrid4, 1, W::routePost); }},
        {"member beside a deleted one", [](W *f) { clickCell(f->MSFlexGrid2, 2, W::memberTask); },
         [](W *f) { return &f->Picture12[0]; },
         "UPDATE KT课题小组成员 SET 主要任务 = '另一工作站的任务' WHERE 工号 = '1001'",
         "SELECT 工号 || '/' || COALESCE(主要任务, '') FROM KT课题小组成员",
         [] { addMember(s("KT-1"), 2, "1002", "李四", false); }, [](W *f) { return &f->Picture12[1]; },
         [](W *f) { clickCell(f->MSFlexGrid2, 1, W::memberTask); }},
    };
    const db::Db other = database()->openSecond(s("research-after-commit"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::ResearchDbTest::SetUp();
        addProject(s("KT-1"), "100");
        addMember(s("KT-1"), 1, "1001", "张三", true);
        addStep(s("KT-1"), 1, "001", "001001");
        addLine(s("KT-1"), "5010201", "100");
        if (c.addBeside)
            c.addBeside();
        W *f = openWindow();
        openProject(f, s("KT-1"));
        dlg::DialogScript script;
        c.edit(f);
        {
            test::AfterNextCommit after([&] { other.exec(s(c.theirs)); });
            if (c.deleteButton) {
                script.answer(dlg::vbYes);
                press(*c.deleteButton(f));
            } else {
                press(*c.saveButton(f));
            }
            ASSERT_EQ(after.ran(), 1);
        }
        // Nothing said but a delete's question.
        EXPECT_EQ(script.texts().filter(s("确认要删除")).size(), script.texts().size()) << script.lastText().toStdString();
        const QStringList theirs = drive::column(c.stored);
        if (c.pickKept)
            c.pickKept(f);
        press(*c.saveButton(f));
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除")))
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(drive::column(c.stored), theirs);
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Project A, then project B differing in every box, its category and level
// set up after the window read their lists: B is shown whole, and 保存 with
// nothing typed leaves B as it was stored.
TEST_F(ResearchWindow, TheNextProjectIsShownWholeAndSavedUntouchedAsStored) {
    addProject(s("KT-1"), "100");
    Project b = project(s("KT-2"), "250.5");
    b.name = s("另一课题");
    b.category = s("横向合作");
    b.level = s("校级");
    b.source = s("企业");
    b.description = s("B的简介");
    b.leader = s("王五");
    b.start = QDate(2025, 7, 8);
    b.period = s("两年");
    b.completion = s("专利");
    ASSERT_TRUE(funds::research::insertProject(db(), creator(), b).isDone());
    W *f = openWindow();
    db().exec(s("INSERT INTO KT课题类别信息 (类别) VALUES ('横向合作')"));
    db().exec(s("INSERT INTO KT课题级别信息 (级别) VALUES ('校级')"));
    const auto storedB = [] {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 课题名称, 类别, 级别, 来源, 课题简介, 负责人, 经费, 开始时间, 周期, "
                                               "课题完成形式 FROM KT课题信息 WHERE 课题编号 = 'KT-2'")))
            for (int i = 0; i < r.count(); ++i)
                out << r.value(i).toString();
        return out;
    };
    const QStringList before = storedB();
    dlg::DialogScript script;
    openProject(f, s("KT-1"));
    openProject(f, s("KT-2"));
    EXPECT_EQ((QStringList{f->Text1[0]->text(), f->Text1[1]->text(), f->Text1[2]->text(), f->Text1[3]->text(),
                           f->Text1[4]->text(), f->Text1_5->toPlainText(), f->Text1[6]->text(), f->Text1[7]->text(),
                           f->Text1[8]->text(), f->Text1[9]->text(), f->Text1[10]->text()}),
              (QStringList{s("KT-2"), s("另一课题"), s("横向合作"), s("校级"), s("企业"), s("B的简介"), s("王五"),
                           s("250.50"), s("2025-07-08"), s("两年"), s("专利")}));
    press(f->Picture2[W::btnSave]);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedB(), before);
}

// The grid's current row moved by a press released outside or by an arrow
// key closes the editors and pickers open over the row it left: what is
// typed or picked next reaches no other row.
TEST_F(ResearchWindow, EditorsAndPickersCloseWhenTheirRowIsLeft) {
    addProject(s("KT-1"), "100");
    addMember(s("KT-1"), 1, "1001", "张三", true);
    addMember(s("KT-1"), 2, "1003", "王五", false);
    addLine(s("KT-1"), "5010201", "60");
    addLine(s("KT-1"), "5010203", "40");
    addStep(s("KT-1"), 1, "001", "001001");
    addStep(s("KT-1"), 2, "002", "002001");
    W *f = openWindow();
    openProject(f, s("KT-1"));
    dlg::DialogScript script;

    clickCell(f->MSFlexGrid2, 1, W::memberTask);
    ASSERT_TRUE(f->Text2->isVisible());
    test::pressCellReleaseOutside(f->MSFlexGrid2, 2, W::memberTask);
    EXPECT_FALSE(f->Text2->isVisible());
    test::typeText(f->Text2, s("组长的任务"));
    press(f->Picture12[0]);
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, W::memberTask), QString());
    EXPECT_EQ(drive::column("SELECT COALESCE(主要任务, '') FROM KT课题小组成员 ORDER BY 序"), (QStringList{QString(), QString()}));

    clickCell(f->MSFlexGrid3, 1, W::planAmount);
    ASSERT_TRUE(f->Text4->isVisible());
    test::arrowInGrid(f->MSFlexGrid3, Qt::Key_Down);
    EXPECT_FALSE(f->Text4->isVisible());
    clickCell(f->MSFlexGrid3, 1, W::planSubject);
    press(f->Command1);
    ASSERT_TRUE(f->Picture4->isVisible());
    test::pressCellReleaseOutside(f->MSFlexGrid3, 2, W::planSubject);
    EXPECT_FALSE(f->Picture4->isVisible());

    clickCell(f->MSFlexGrid4, 1, W::routePost);
    press(f->Command2);
    ASSERT_TRUE(f->Picture3->isVisible());
    test::arrowInGrid(f->MSFlexGrid4, Qt::Key_Down);
    EXPECT_FALSE(f->Picture3->isVisible());
    EXPECT_FALSE(f->Command2->isVisible());
}

// The subject picker over a plan line shows that line's subject: one added
// after the window read its tree is read with the tree again, one that is
// no finance subject leaves the picker empty; never the subject of the line
// or project shown before.
TEST_F(ResearchWindow, TheSubjectPickerShowsTheLinesOwnSubjectOrNone) {
    addProject(s("KT-1"), "100");
    addProject(s("KT-2"), "100");
    addProject(s("KT-3"), "100");
    addLine(s("KT-1"), "5010201", "100");
    addLine(s("KT-2"), "5010299", "100");
    addLine(s("KT-3"), "9999999", "100");
    W *f = openWindow();
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('5010299', '后加科目')"));
    const auto pickerOn = [&](const char *project) {
        openProject(f, s(project));
        clickCell(f->MSFlexGrid3, 1, W::planSubject);
        press(f->Command1);
        return f->Text5[0]->text();
    };
    EXPECT_EQ(pickerOn("KT-1"), s("5010201"));
    press(f->Command9);
    EXPECT_EQ(pickerOn("KT-2"), s("5010299"));
    press(f->Command10);
    EXPECT_EQ(f->MSFlexGrid3->TextMatrix(1, W::planSubject), s("5010299 后加科目"));
    EXPECT_EQ(pickerOn("KT-3"), QString());
    EXPECT_FALSE(f->Command10->isEnabled());
    db().exec(s("DELETE FROM 财务科目 WHERE 科目代号 = '5010299'"));
}

}  // namespace

// A project just added takes its first step and member at once, whether or
// not the window showed another project before: their writes hold the new
// project's own (empty) lists, never those of the project shown earlier.
TEST_F(ResearchWindow, ANewProjectTakesItsStepsAndMembersAtOnce) {
    for (const bool anotherShownBefore : {false, true}) {
        SCOPED_TRACE(anotherShownBefore);
        test::ResearchDbTest::SetUp();
        addProject(s("KT-1"), "100");
        addStep(s("KT-1"), 1, "001", "001001");
        addMember(s("KT-1"), 1, "1001", "张三", true);
        W *f = openWindow();
        if (anotherShownBefore)
            openProject(f, s("KT-1"));
        dlg::DialogScript script;
        addThroughWindow(f, s("KT-2"), s("新课题"), s("李四"), s("100"));
        clickCell(f->MSFlexGrid4, 1, W::routePost);
        pickPost(f, f->Command2, "002", "002001");
        press(f->Picture11[0]);
        for (const auto &[col, text] : {std::pair{W::memberRole, "组长"}, {W::memberName, "赵六"},
                                        {W::memberUnit, "外单位"}, {W::memberJoined, "2026-01-05"}}) {
            clickCell(f->MSFlexGrid2, 1, col);
            type(f->Text2, s(text));
        }
        press(f->Picture12[0]);
        EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(drive::column("SELECT 课题编号 || '/' || 岗位 FROM KT课题报销审批路径 ORDER BY 课题编号"),
                  (QStringList{s("KT-1/001001"), s("KT-2/002001")}));
        EXPECT_EQ(drive::column("SELECT 课题编号 || '/' || 姓名 FROM KT课题小组成员 ORDER BY 课题编号"),
                  (QStringList{s("KT-1/张三"), s("KT-2/赵六")}));
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
