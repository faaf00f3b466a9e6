// The export dialog as a user meets it: Config fills the column chooser,
// clicks mark and unmark columns, "确定" writes the workbook or says why not.
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/SmallDisk.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using print::GridContent;

namespace {

// Two header rows over one data row, with a column for each way of joining headings: 0 has the
// same text twice, 1 has two different texts, 2 has none although its data cell holds "x", 3 has
// only the lower one, and 4 has texts that differ by blanks. Tests that pick columns by number
// rely on this order.
GridContent twoRowHeaderGrid() {
    GridContent g = GridContent::fromRows({
        {"名称", "金额", "", "", " 编号 "},
        {"名称", "本年", "", "备注", "编号"},
        {"办公费", "100", "x", "无", "1"},
    }, 2);
    g.colAlignment = {1, 7, 1, 1, 1};
    return g;
}

class ToExcelDialog : public ::testing::Test {
protected:
    // Shown modeless so that Show returns and the test itself can work the dialog.
    void SetUp() override {
        dlg = form<frmToExcel>();
        dlg->Show(vbModeless);
    }
    void TearDown() override {
        // A successful export has already closed the dialog. Calling form() then would load a new
        // one just to unload it, hence the check.
        if (isFormLoaded<frmToExcel>())
            form<frmToExcel>()->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The chooser's row 0 holds the headings and row 1 the marks, which is why clickColumn aims at
    // row 1.
    QString header(int c) const { return dlg->Grid1->item(0, c)->text(); }
    QPoint cellCentre(int row, int col) const {
        return dlg->Grid1->visualRect(dlg->Grid1->model()->index(row, col)).center();
    }
    void clickColumn(int col) { QTest::mouseClick(dlg->Grid1->viewport(), Qt::LeftButton, {}, cellCentre(1, col)); }
    // As the user's double-click arrives: a click, then the double-click.
    void doubleClickColumn(int col) {
        clickColumn(col);
        QTest::mouseDClick(dlg->Grid1->viewport(), Qt::LeftButton, {}, cellCentre(1, col));
    }
    // Command2 is the "确定" button here; Command1 opens the file dialog that fills the path box.
    void pressOK() { QTest::mouseClick(dlg->Command2, Qt::LeftButton); }

    // Points at the dialog now in use. After an export that closed it, a test must fetch a new one
    // with form() before touching it again.
    frmToExcel *dlg = nullptr;
    // Belongs to the fixture object, which is new for each test, so files do not carry over and
    // the folder goes away with it.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ToExcelDialog, ConfigOffersEveryColumnWithAHeading) {
    dlg->Config(twoRowHeaderGrid(), QStringLiteral("工作表"), QStringLiteral("标题"));
    EXPECT_EQ(dlg->Text1[1]->text(), QStringLiteral("标题"));
    EXPECT_EQ(dlg->Text1[2]->text(), QStringLiteral("工作表"));
    EXPECT_TRUE(dlg->Text1[0]->text().isEmpty());
    EXPECT_TRUE(dlg->Check1->isChecked());
    // The column without a heading still counts: it is hidden, not removed, so chooser columns
    // keep the grid's numbers.
    ASSERT_EQ(dlg->Grid1->columnCount(), 5);
    EXPECT_EQ(header(0), QStringLiteral("名称"));
    // Two different texts are joined with the lower one in brackets. With the upper one empty only
    // the brackets remain, as in column 3.
    EXPECT_EQ(header(1), QStringLiteral("金额(本年)"));
    EXPECT_EQ(header(3), QStringLiteral("(备注)"));
    EXPECT_EQ(header(4), QStringLiteral(" 编号 ")) << "equal but for blanks shows once";
    for (int c : {0, 1, 3, 4})
        EXPECT_TRUE(dlg->isMarked(c)) << c;
    // Hidden and unmarked go together: a user cannot click a hidden column, so a mark left on it
    // would export it unseen.
    EXPECT_FALSE(dlg->isMarked(2));
    EXPECT_TRUE(dlg->Grid1->isColumnHidden(2));
    EXPECT_GT(dlg->Grid1->columnWidth(1), dlg->Grid1->columnWidth(0)) << "columns fitted to their text";
    // Both rows show whole, the marks too, with room for a scroll bar.
    QTableWidget *g = dlg->Grid1;
    for (int row : {0, 1}) {
        const QRect cell = g->visualRect(g->model()->index(row, 0));
        EXPECT_TRUE(g->viewport()->rect().contains(cell)) << "row " << row;
        EXPECT_GE(cell.height(), g->fontMetrics().height()) << "row " << row;
    }
    const int scrollBar = g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g);
    // The height must hold both rows, a horizontal scroll bar and the frame at top and bottom. The
    // bar's size is asked of the style, as it differs between styles.
    EXPECT_LE(g->rowHeight(0) + g->rowHeight(1) + scrollBar + 2 * g->frameWidth(), g->height());
}

TEST_F(ToExcelDialog, DoubleClickUnmarksAndClickMarksAgainCentred) {
    dlg->Config(twoRowHeaderGrid(), QStringLiteral("S"), QStringLiteral("T"));
    doubleClickColumn(1);
    EXPECT_FALSE(dlg->isMarked(1));
    EXPECT_TRUE(dlg->isMarked(0));
    clickColumn(1);
    EXPECT_TRUE(dlg->isMarked(1));
    // Marking again writes to the mark cell, which must keep its centring. textAlignment returns
    // an int, hence the cast.
    EXPECT_EQ(dlg->Grid1->item(1, 1)->textAlignment(), static_cast<int>(Qt::AlignCenter));
}

TEST_F(ToExcelDialog, ExportWritesTheMarkedColumnsAndCloses) {
    GridContent g = twoRowHeaderGrid();
    dlg->Config(g, QStringLiteral("明细"), QStringLiteral("经费明细"));
    // The dialog's Tag is written under the title, in A2.
    dlg->Tag = QStringLiteral("2024年1月至3月");
    const QString chosen = dir.filePath(QStringLiteral("export"));
    // One script serves both boxes of this test: the file dialog, answered with a path without an
    // ending, and later the question of opening the workbook.
    dlg::DialogScript script;
    script.answerText(chosen);
    QTest::mouseClick(dlg->Command1, Qt::LeftButton);
    ASSERT_EQ(dlg->Text1[0]->text(), chosen + QStringLiteral(".xlsx"));
    EXPECT_EQ(script.asked().front().kind, QStringLiteral("Save"));
    // Unmarks 备注. With column 2 hidden, the grid's columns 0, 1 and 4 remain and move together
    // into A, B and C.
    doubleClickColumn(3);

    pressOK();
    const QString path = chosen + QStringLiteral(".xlsx");
    ASSERT_TRUE(QFileInfo::exists(path)) << script.texts().join(" | ").toStdString();
    EXPECT_FALSE(isFormLoaded<frmToExcel>()) << "closes itself after success";
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.last()->kind, QStringLiteral("OpenWith"));
    EXPECT_EQ(script.last()->text, QFileInfo(path).absoluteFilePath());

    // The title is in row 1, the Tag in row 2, the two header rows in 4 and 5 and the data from
    // row 6. The missing D4 shows that no fourth column was written.
    const test::XlsxBook book = test::readXlsx(path);
    const test::XlsxSheet &s = book.sheet(QStringLiteral("明细"));
    EXPECT_EQ(s.text("A1"), QStringLiteral("经费明细"));
    EXPECT_EQ(s.text("A2"), QStringLiteral("2024年1月至3月"));
    EXPECT_EQ(s.text("A4"), QStringLiteral("名称"));
    EXPECT_EQ(s.text("B5"), QStringLiteral("本年"));
    EXPECT_EQ(s.text("C4"), QStringLiteral(" 编号 ")) << "hidden and unmarked columns left out";
    EXPECT_EQ(s.text("C6"), QStringLiteral("1"));
    EXPECT_EQ(s.cells.count("D4"), 0u);
}

TEST_F(ToExcelDialog, UntickedCheckBoxOpensNothing) {
    dlg->Config(twoRowHeaderGrid(), QStringLiteral("S"), QStringLiteral("T"));
    dlg->Text1[0]->setText(dir.filePath(QStringLiteral("quiet.xlsx")));
    // Clicks near the left edge, where the box itself is. A check box reacts only on its box and
    // label, so the centre of a wide one could miss.
    QTest::mouseClick(dlg->Check1, Qt::LeftButton, {}, QPoint(5, dlg->Check1->height() / 2));
    ASSERT_FALSE(dlg->Check1->isChecked());
    dlg::DialogScript script;
    pressOK();
    EXPECT_TRUE(script.asked().empty());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("quiet.xlsx"))));
}

TEST_F(ToExcelDialog, RefusalsKeepTheDialogAsItWas) {
    dlg->Config(twoRowHeaderGrid(), QStringLiteral("S"), QStringLiteral("T"));
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    // The cases share one dialog and run in this order: a prepare step also puts back what the
    // case before it took away. Moving or dropping one changes what the next case meets.
    const struct {
        const char *name;
        std::function<void()> prepare;
        // The boxes expected, in order. An empty path brings two: the request for a file name,
        // then the failure message with nothing after its colon.
        QStringList messages;
        int lastButtons;
    } cases[] = {
        {"empty title", [&] { dlg->Text1[0]->setText(path); dlg->Text1[1]->clear(); },
         {QStringLiteral("请输入标题内容")}, dlg::vbOKOnly},
        {"empty sheet name", [&] { dlg->Text1[1]->setText(QStringLiteral("T")); dlg->Text1[2]->clear(); },
         {QStringLiteral("请输入标题内容")}, dlg::vbOKOnly},
        {"empty path", [&] { dlg->Text1[2]->setText(QStringLiteral("S")); dlg->Text1[0]->clear(); },
         {QStringLiteral("请确定输出的文件名"), QStringLiteral("输出到Excel失败: ")}, dlg::vbInformation},
        // A folder's path names no file: the workbook would be a hidden ".xlsx".
        {"a folder's path", [&] { dlg->Text1[0]->setText(dir.path() + QStringLiteral("/")); },
         {QStringLiteral("请确定输出的文件名")}, dlg::vbOKOnly},
        {"only an ending", [&] { dlg->Text1[0]->setText(dir.filePath(QStringLiteral(".xlsx"))); },
         {QStringLiteral("请确定输出的文件名")}, dlg::vbOKOnly},
        {"no column marked",
         [&] {
             dlg->Text1[0]->setText(path);
             // These four are all the marks there are, since column 2 is hidden and starts
             // unmarked.
             for (int c : {0, 1, 3, 4})
                 doubleClickColumn(c);
         },
         {QStringLiteral("输出到Excel失败: 没有选择要输出的列")}, dlg::vbInformation},
        // A file there that is no workbook is said to be none, in Chinese.
        {"a file that is no workbook",
         [&] {
             for (int c : {0, 1, 3, 4})
                 clickColumn(c);
             // The file is closed when f goes out of scope at the end of this step, so its bytes
             // are on disk before the export looks at it.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("plain text\n");
         },
         {QStringLiteral("输出到Excel失败: 文件“%1”不是Excel工作簿（不是zip格式的文件）").arg(path)}, dlg::vbInformation},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Taken after prepare, so the comparison below shows only what pressing OK changed.
        const QStringList before = {dlg->Text1[0]->text(), dlg->Text1[1]->text(), dlg->Text1[2]->text()};
        dlg::DialogScript script;
        pressOK();
        EXPECT_EQ(script.texts(), c.messages);
        EXPECT_EQ(script.last()->buttons, c.lastButtons);
        EXPECT_EQ(script.last()->title, dlg::kDefaultTitle);
        if (c.messages.size() == 2) {
            // The program's name is the system's, whatever its binary is called.
            EXPECT_EQ(script.asked().front().title, QStringLiteral("Tessaly"));
        }
        // Stops here if the dialog has closed, because the lines below and the next case go on
        // using dlg.
        ASSERT_TRUE(isFormLoaded<frmToExcel>());
        EXPECT_EQ((QStringList{dlg->Text1[0]->text(), dlg->Text1[1]->text(), dlg->Text1[2]->text()}), before);
        EXPECT_TRUE(dlg->Check1->isChecked());
        // A file that does not exist has size 0, so the earlier cases wrote nothing. In the last
        // case the text is 10 characters and a line end, 11 bytes, and must be untouched.
        EXPECT_EQ(QFile(path).size(), QByteArray(c.name) == "a file that is no workbook" ? 11 : 0);
    }
    // Hidden files are listed too, because a workbook named just ".xlsx" would not show up
    // otherwise.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.xlsx")});
}

// On a full disk the export says in Chinese what failed and where, leaves
// no file behind and an earlier workbook as it was, and the dialog stays
// with its entries.
TEST_F(ToExcelDialog, AFullDiskIsSaidWithThePathAndLeavesAnEarlierWorkbookAsItWas) {
    test::SmallDisk disk;
    TESSALY_NEED_SMALL_DISK(disk);
    dlg->Config(twoRowHeaderGrid(), QStringLiteral("S"), QStringLiteral("T"));
    const QString earlier = disk.filePath(QStringLiteral("earlier.xlsx")), fresh = disk.filePath(QStringLiteral("new.xlsx"));
    // The earlier workbook is written while there is still room. The check box is off, so this
    // export ends without a question about opening it.
    dlg->Text1[0]->setText(earlier);
    dlg->Check1->setChecked(false);
    pressOK();
    ASSERT_FALSE(isFormLoaded<frmToExcel>());
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept in memory to compare with after each failed export. The file is closed again because
    // the loop reopens it through the same f.
    const QByteArray before = f.readAll();
    f.close();
    disk.fill();
    // The two paths fail with different words: a new file cannot be written, while an existing
    // workbook cannot be saved.
    const struct {
        QString path, told;
    } cases[] = {
        {fresh, QStringLiteral("输出到Excel失败: 无法写入文件“%1”：磁盘空间不足").arg(fresh)},
        {earlier, QStringLiteral("输出到Excel失败: 无法保存工作簿“%1”：磁盘空间不足").arg(earlier)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Loads a new dialog: the first export closed the old one, and later passes unload theirs
        // at the end of the loop.
        dlg = form<frmToExcel>();
        dlg->Show(vbModeless);
        dlg->Config(twoRowHeaderGrid(), QStringLiteral("S"), QStringLiteral("T"));
        dlg->Text1[0]->setText(c.path);
        dlg::DialogScript script;
        pressOK();
        // The failure is the only box. The check box is ticked here, so an export wrongly taken
        // for a success would also ask about opening the file.
        EXPECT_EQ(script.texts(), QStringList{c.told});
        ASSERT_TRUE(isFormLoaded<frmToExcel>());
        EXPECT_EQ(dlg->Text1[0]->text(), c.path);
        // No part-written or temporary file may remain beside the earlier workbook, whichever path
        // was tried.
        EXPECT_EQ(disk.files(), QStringList{QStringLiteral("earlier.xlsx")});
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        dlg->Unload();
    }
}

// The file dialog is titled after the box it fills; cancelled, it leaves
// the path as it was.
TEST_F(ToExcelDialog, CancelledFileDialogKeepsThePath) {
    // Only text in the box: this test exports nothing, so no such file is made.
    dlg->Text1[0]->setText(QStringLiteral("/tmp/kept.xlsx"));
    dlg::DialogScript script;  // no answer: cancelled
    QTest::mouseClick(dlg->Command1, Qt::LeftButton);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->title, QStringLiteral("Excel文件路径和名称"));
    EXPECT_EQ(dlg->Text1[0]->text(), QStringLiteral("/tmp/kept.xlsx"));
}

TEST_F(ToExcelDialog, ModelessDialogReadsTheGridAgainAtExport) {
    GridContent live = GridContent::fromRows({{"甲", "乙", "丙"}, {"1", "2", "3"}});
    // Config is given a function instead of a grid. It captures live by reference, so the
    // assignments below reach the dialog, and live must outlast the last export.
    dlg->Config([&live] { return live; }, QStringLiteral("S"), QStringLiteral("T"));
    dlg->Check1->setChecked(false);
    const QString path = dir.filePath(QStringLiteral("live.xlsx"));
    dlg->Text1[0]->setText(path);

    // A column more than the marks know of: refused.
    live = GridContent::fromRows({{"甲", "乙", "丙", "丁"}, {"1", "2", "3", "4"}});
    {
        // The inner block ends this script before the next is made, so the refusal is not counted
        // among the boxes of the second export.
        dlg::DialogScript script;
        pressOK();
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_TRUE(script.lastText().startsWith(QStringLiteral("输出到Excel失败: ")));
        // The wording of the reason is left open, but there has to be one after the colon.
        EXPECT_GT(script.lastText().size(), QStringLiteral("输出到Excel失败: ").size());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // A column fewer: the marked columns that remain, with today's rows.
    live = GridContent::fromRows({{"甲", "乙"}, {"10", "20"}});
    dlg::DialogScript script;
    pressOK();
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    // With a single header row the headings stand in row 4 and the data in row 5. The mark for the
    // third column finds no column and is passed over, so C4 is missing.
    const test::XlsxSheet s = test::readXlsx(path).sheet(QStringLiteral("S"));
    EXPECT_EQ(s.text("B4"), QStringLiteral("乙"));
    EXPECT_DOUBLE_EQ(s.text("B5").toDouble(), 20);
    EXPECT_EQ(s.cells.count("C4"), 0u);
}

// Choosing a workbook that exists asks nothing about replacing it: the
// export adds its sheet and keeps the others.
TEST_F(ToExcelDialog, ChoosingAnExistingWorkbookKeepsItsOtherSheets) {
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    dlg->Config(GridContent::fromRows({{"甲"}, {"1"}}), QStringLiteral("早先"), QStringLiteral("T"));
    dlg->Check1->setChecked(false);
    dlg->Text1[0]->setText(path);
    pressOK();
    ASSERT_TRUE(QFileInfo::exists(path));

    // The first export closed its dialog, so a second is loaded and set up from the start, check
    // box included.
    dlg = form<frmToExcel>();
    dlg->Show(vbModeless);
    dlg->Config(GridContent::fromRows({{"乙"}, {"2"}}), QStringLiteral("今天"), QStringLiteral("T"));
    dlg->Check1->setChecked(false);
    dlg::DialogScript script;
    script.answerText(path);
    QTest::mouseClick(dlg->Command1, Qt::LeftButton);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->kind, QStringLiteral("Save"));
    EXPECT_FALSE(script.last()->asksToReplace);
    EXPECT_EQ(dlg->Text1[0]->text(), path);
    pressOK();
    // Still the one file dialog: a path taken from it is written without a further question, even
    // though the workbook exists.
    EXPECT_EQ(script.asked().size(), 1u) << script.lastText().toStdString();

    const test::XlsxBook book = test::readXlsx(path);
    // The new sheet goes in after the one already there.
    EXPECT_EQ(book.sheetNames, (QStringList{QStringLiteral("早先"), QStringLiteral("今天")}));
    EXPECT_EQ(book.sheet(QStringLiteral("早先")).text("A4"), QStringLiteral("甲"));
    EXPECT_EQ(book.sheet(QStringLiteral("今天")).text("A4"), QStringLiteral("乙"));
}

// A path typed without its ending names a workbook all the same, which the
// desktop then opens; when that workbook is already there, the user was
// asked about no file of that name, so he is asked before the sheet goes in.
TEST_F(ToExcelDialog, APathTypedWithoutItsEndingWritesAWorkbookAskingBeforeOneThere) {
    const QString typed = dir.filePath(QStringLiteral("typed"));
    const QString path = typed + QStringLiteral(".xlsx");
    dlg->Config(GridContent::fromRows({{"甲"}, {"1"}}), QStringLiteral("早先"), QStringLiteral("T"));
    dlg->Text1[0]->setText(typed);
    {
        dlg::DialogScript script;
        pressOK();
        // The ending is added before writing, so no file appears under the bare name as typed.
        EXPECT_FALSE(QFileInfo::exists(typed));
        ASSERT_TRUE(QFileInfo::exists(path)) << script.texts().join(" | ").toStdString();
        ASSERT_EQ(script.asked().size(), 1u) << script.texts().join(" | ").toStdString();
        EXPECT_EQ(script.last()->kind, QStringLiteral("OpenWith"));
        EXPECT_EQ(script.last()->text, QFileInfo(path).absoluteFilePath());
    }
    // The question shows the path with the ending added and in the system's own separators, so the
    // expected text is built the same way.
    const QString question =
        QStringLiteral("文件“%1”已存在，是否将工作表写入其中（同名的工作表将被替换）？").arg(QDir::toNativeSeparators(path));
    // The order matters: "no" must find and leave only 早先, and "yes" then adds 今天. The other way
    // round, 今天 would already be there when "no" is checked.
    for (const int answer : {int(dlg::vbNo), int(dlg::vbYes)}) {
        SCOPED_TRACE(answer);
        dlg = form<frmToExcel>();
        dlg->Show(vbModeless);
        dlg->Config(GridContent::fromRows({{"乙"}, {"2"}}), QStringLiteral("今天"), QStringLiteral("T"));
        // Off, so that after "yes" the question about the existing file stays the only box and the
        // exact list below holds.
        dlg->Check1->setChecked(false);
        dlg->Text1[0]->setText(typed);
        dlg::DialogScript script;
        script.answer(answer);
        pressOK();
        ASSERT_EQ(script.texts(), QStringList{question});
        EXPECT_EQ(script.last()->buttons, dlg::vbYesNo | dlg::vbQuestion);
        const QStringList sheets = test::readXlsx(path).sheetNames;
        if (answer == dlg::vbNo) {
            EXPECT_TRUE(isFormLoaded<frmToExcel>()) << "stays open with what the user typed";
            EXPECT_EQ(dlg->Text1[0]->text(), typed);
            EXPECT_EQ(sheets, QStringList{QStringLiteral("早先")});
            // Refusing keeps the dialog open, so it is unloaded by hand for the next pass to begin
            // with a new one.
            dlg->Unload();
        } else {
            EXPECT_FALSE(isFormLoaded<frmToExcel>());
            EXPECT_EQ(sheets, (QStringList{QStringLiteral("早先"), QStringLiteral("今天")}));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(typed));
}

// A long heading shows whole in the chooser, whatever its alignment.
TEST_F(ToExcelDialog, EveryHeadingShowsWhole) {
    GridContent g = GridContent::fromRows({{"科目代码及其全称说明", "金额"}, {"5010201 办公费", "100"}}, 1);
    // The two headings get different alignments, and both must come out wide enough.
    g.fixedAlignment = {9, 7};
    dlg->Config(g, QStringLiteral("工作表"), QStringLiteral("标题"));
    QTableWidget *grid = dlg->Grid1;
    for (int c : {0, 1}) {
        const QRect cell = grid->visualRect(grid->model()->index(0, c));
        // The cell needs the text's width in the grid's font plus 6 pixels, so that the first and
        // last characters are not cut at the edges.
        EXPECT_GE(cell.width(), grid->fontMetrics().horizontalAdvance(header(c)) + 6) << c;
    }
}
