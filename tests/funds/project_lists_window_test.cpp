// The category and level list windows: typed in place, saved row by row.
#include "funds/ProjectCategoriesWindow.h"
#include "funds/ProjectLevelsWindow.h"
#include "funds/ResearchFixture.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QApplication>
#include <QTest>
#include "support/AfterCommit.h"
#include "support/GridMoves.h"

namespace {

using test::s;
namespace rp = funds::research;

class ProjectLists : public test::ResearchDbTest {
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

    template <class T>
    static T *openWindow() {
        T *f = form<T>();
        f->Show();
        QApplication::processEvents();
        return f;
    }

    static void clickRow(ProjectCodeListWindow *f, int r) {
        FlexGrid *g = f->MSFlexGrid1;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(tw(g->ColPos(1)) + 5, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2));
    }

    static void typeAndSave(ProjectCodeListWindow *f, const QString &text) {
        f->Text1->selectAll();
        QTest::keyClick(f->Text1, Qt::Key_Backspace);
        test::typeText(f->Text1, text);
        QTest::mouseClick(f->Picture2[ProjectCodeListWindow::btnSave].picture, Qt::LeftButton);
    }

    static QStringList column(ProjectCodeListWindow *f, int c) {
        QStringList out;
        for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r)
            out << f->MSFlexGrid1->TextMatrix(r, c);
        return out;
    }

    // Runs the same story on either window.
    template <rp::CodeList L>
    static void keepsItsList(ProjectCodeList<L> *f, const char *emptyMessage, const char *deleteWord) {
        using W = ProjectCodeListWindow;
        EXPECT_FALSE(f->Picture2[W::btnDelete].isOn());  // the entry row
        EXPECT_EQ(f->Text1->maxLength(), 100);  // what the list's column holds
        {
            dlg::DialogScript script;
            typeAndSave(f, QString());
            EXPECT_EQ(script.texts(), QStringList{s(emptyMessage)});
            EXPECT_TRUE(rp::listCodeEntries<L>(db()).empty());
        }
        const QString typed = s("纵向 课题' OR '1'='1");
        for (const QString &t : {s("甲"), typed, s("乙"), s("甲")})  // the same text may be stored twice
            typeAndSave(f, t);
        EXPECT_EQ(column(f, W::colText), (QStringList{s("甲"), typed, s("乙"), s("甲"), QString()}));
        EXPECT_EQ(f->MSFlexGrid1->Row(), 5);

        // A project keeps the text it carries when the entry changes.
        addProject(s("KT-1"), "1");
        db().exec(s("UPDATE KT课题信息 SET 类别 = '乙', 级别 = '乙'"));
        clickRow(f, 3);
        EXPECT_TRUE(f->Picture2[W::btnDelete].isOn());
        typeAndSave(f, QString());  // a stored entry may be emptied
        const auto entries = rp::listCodeEntries<L>(db());
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[1].text, typed);
        EXPECT_EQ(entries[2].text, QString());
        EXPECT_EQ(stored(s("KT-1"), "类别").toString(), s("乙"));

        dlg::DialogScript script;
        script.answer(dlg::vbYes);
        clickRow(f, 2);
        QTest::mouseClick(f->Picture2[W::btnDelete].picture, Qt::LeftButton);
        EXPECT_EQ(script.lastText(), s("确认要删除[") + typed + s("]这个") + s(deleteWord) + s("?"));
        EXPECT_EQ(column(f, W::colNo), (QStringList{s("1"), s("2"), s("3"), QString()}));
        EXPECT_EQ(rp::listCodeEntries<L>(db()).size(), 3u);
        EXPECT_EQ(f->MSFlexGrid1->Row(), 4);
    }

    // Another workstation renames the entry just after this window's own
    // save of it: the row keeps what the save wrote, so saving it again with
    // nothing typed meets the change and keeps it.
    template <rp::CodeList L>
    static void keepsAnotherSaveJustAfterOurs(ProjectCodeList<L> *f, const char *table, const char *column) {
        using W = ProjectCodeListWindow;
        const db::Db other = database()->openSecond(s("lists-after-commit"));
        typeAndSave(f, s("甲"));
        clickRow(f, 1);
        {
            test::AfterNextCommit after(
                [&] { other.exec(s("UPDATE %1 SET %2 = '另一工作站的文字'").arg(s(table), s(column))); });
            typeAndSave(f, s("乙"));
            ASSERT_EQ(after.ran(), 1);
        }
        dlg::DialogScript script;
        clickRow(f, 1);
        QTest::mouseClick(f->Picture2[W::btnSave].picture, Qt::LeftButton);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_EQ(rp::listCodeEntries<L>(db()).front().text, s("另一工作站的文字"));
        // The refusal leaves the entry selected, as stored; 保存 with nothing
        // typed writes nothing of the old text.
        EXPECT_EQ(f->MSFlexGrid1->Row(), 1);
        EXPECT_EQ(f->Text1->text(), s("另一工作站的文字"));
        script.clear();
        QTest::mouseClick(f->Picture2[W::btnSave].picture, Qt::LeftButton);
        EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
        EXPECT_EQ(rp::listCodeEntries<L>(db()).front().text, s("另一工作站的文字"));
    }

    // The editor over an entry closes when the grid's row leaves it, by a
    // press released outside or an arrow key: what is typed after the move
    // reaches no other entry.
    template <rp::CodeList L>
    static void editorStaysOnItsEntry(ProjectCodeList<L> *f) {
        using W = ProjectCodeListWindow;
        typeAndSave(f, s("甲"));
        typeAndSave(f, s("乙"));
        for (const bool arrow : {false, true}) {
            SCOPED_TRACE(arrow ? "arrow" : "press released outside");
            clickRow(f, 1);
            ASSERT_TRUE(f->Text1->isVisible());
            if (arrow)
                test::arrowInGrid(f->MSFlexGrid1, Qt::Key_Down);
            else
                test::pressCellReleaseOutside(f->MSFlexGrid1, 2, W::colText);
            EXPECT_FALSE(f->Text1->isVisible());
            test::typeText(f->Text1, s("改"));
            QTest::mouseClick(f->Picture2[W::btnSave].picture, Qt::LeftButton);
            EXPECT_EQ(column(f, W::colText), (QStringList{s("甲"), s("乙"), QString()}));
            const auto entries = rp::listCodeEntries<L>(db());
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_EQ(entries[0].text + entries[1].text, s("甲乙"));
        }
    }
};

TEST_F(ProjectLists, AnotherSaveJustAfterOursIsNeverWrittenOver) {
    keepsAnotherSaveJustAfterOurs(openWindow<frm课题类别设置>(), "KT课题类别信息", "类别");
    for (Form *f : Form::loadedForms())
        f->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    keepsAnotherSaveJustAfterOurs(openWindow<frm课题级别设置>(), "KT课题级别信息", "级别");
}

TEST_F(ProjectLists, TheEditorStaysOnItsEntryWhenTheRowMoves) {
    editorStaysOnItsEntry(openWindow<frm课题类别设置>());
    for (Form *f : Form::loadedForms())
        f->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clearTables({s("KT课题类别信息"), s("KT课题级别信息")});
    editorStaysOnItsEntry(openWindow<frm课题级别设置>());
}

TEST_F(ProjectLists, CategoriesAreKeptInPlace) {
    auto *f = openWindow<frm课题类别设置>();
    EXPECT_EQ(f->Caption(), s("课题类别设置"));
    keepsItsList(f, "请输入课题类别", "类别");
}

TEST_F(ProjectLists, LevelsAreKeptInPlace) {
    auto *f = openWindow<frm课题级别设置>();
    EXPECT_EQ(f->Caption(), s("课级别设置"));
    EXPECT_EQ(f->Label1_0->text(), s("课题级别设置"));
    keepsItsList(f, "请输入课题级别", "级别");
}

}  // namespace
