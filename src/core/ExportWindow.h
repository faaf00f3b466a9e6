// frmToExcel: the export dialog, opened by a window's export button with the grid to export.
#pragma once
#include "platform/print/GridContent.h"
#include "platform/ui/forms/Form.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <functional>
#include <optional>

namespace core {
// Opens a file the program has just written with the desktop's program for
// it; when none opens it, tells the user where the file was written.
void openWrittenFile(const QString &path);

// Whether a file may be written at `path`: yes when none is there, else when
// the user answers yes to `question` ("文件“…”已存在，是否替换？" when
// none is given; its %1 is the path).
bool mayWriteOver(const QString &path, const QString &question = QString());

// The name a file the user named is written under: a name typed without an
// ending gets `ending` (".pdf"), so that the desktop knows what opens it.
// A save dialog asked only about the name as typed, so the file of the
// completed name, when there, is asked about first (mayWriteOver). Nothing
// when the user says no, and nothing after "请确定输出的文件名" for a path
// that names a folder and no file ("…/share/", or only an ending: the file
// would be a hidden ".xlsx"); an empty name or one with an ending as it is.
std::optional<QString> withEnding(const QString &typed, const QString &ending, const QString &question = QString());
}  // namespace core

// The dialog through which windows export a result grid to a sheet of a
// workbook: the caller hands over its grid, a sheet name and a title with
// Config (and may set Tag to a subtitle line), the user picks the file, may
// change title and sheet name, chooses the columns and whether the workbook
// is opened afterwards; "确定" writes the sheet and closes the dialog.
class frmToExcel : public Form {
public:
    // The caller's grid, read again at every "确定" so that a modeless dialog
    // exports the grid as it is at that moment.
    using GridSource = std::function<print::GridContent()>;

    frmToExcel();

    QLabel *Label1[3];
    QLineEdit *Text1[3];      // path, title, sheet name
    QPushButton *Command1;    // file dialog
    QCheckBox *Check1;        // open the workbook after the export
    QFrame *Shape1;
    QTableWidget *Grid1;      // column chooser: headers in row 0, marks in row 1
    QPushButton *Command2;    // 确定
    QPushButton *Command3;    // 退出
    QStatusBar *StatusBar1;

    GridSource Grid;

    // Note the order: sheet name second, title third.
    void Config(const print::GridContent &MGrid, const QString &TableName, const QString &Title);
    void Config(GridSource MGrid, const QString &TableName, const QString &Title);

    // Writes the grid with the dialog's path (through the file door), marks
    // and subtitle; false when nothing was saved, with lastError() telling
    // why ("" when the user has already been told).
    bool To_Execl(const print::GridContent &grid, const QString &Caption, const QString &ExName);
    QString lastError() const { return lastError_; }

    // Whether grid column c is marked for export.
    bool isMarked(int c) const;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Grid1_Click();
    void Grid1_DblClick();

    static const QString kMark;

protected:
    void Form_Load() override;

private:
    void setHeader(int c, const QString &text, int alignment);
    void setMark(int c, bool on);
    void fitChooserColumns();
    static std::optional<QString> workbookPath(const QString &typed);

    QString lastError_;
    std::vector<int> headerAlignment_;  // the caller's heading alignment per column
};
