// frm会计科目设置: menu 经费科目设置.
#pragma once
#include "core/FormKit.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "core/SubjectTree.h"
#include "platform/db/Image.h"
#include "platform/ui/forms/Form.h"

#include <map>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The finance subjects (funding items): the list of all subjects at one
// level, in which a subject is added, renamed, ended or deleted. Ended
// subjects are hidden unless "显示已终止科目" is ticked, and then shown in red.
// A subject that other rows still refer to cannot be deleted; ending it is
// the way out.
class frm会计科目设置 : public Form {
public:
    frm会计科目设置();

    QLabel *Label1[5] = {};  // 0 heading, 1 code, 2 name, 4 remark (3 unused)
    CheckBox *Check1;
    TreeView *TreeView1;
    QLineEdit *Text1[2];      // 0 code, 1 name
    QPlainTextEdit *Text1_2;  // the remark box, Text1(2)
    QPushButton *comAdd;      // 新增 / 取消新增
    QPushButton *comSave;     // 确定
    QPushButton *comDel;      // 删除科目
    QPushButton *Command1;    // 终止科目
    QPushButton *Command2;    // 刷新列表
    QPushButton *comClose;    // 退出
    StatusBar *StatusBar1;

    // The code box's key check: digits, Backspace, ".", Enter and "-" pass
    // unchanged; any other key becomes 0 after a beep.
    void KeyNum(int &keyAscii, QWidget *box);

    void Check1_Click();
    void TreeView1_NodeClick(Node *node);
    void comAdd_Click();
    void comSave_Click();
    void comDel_Click();
    void Command1_Click();
    void Command2_Click();
    void comClose_Click();

    bool inAddMode() const;

protected:
    void Form_Load() override;

private:
    void LoadSubjects();
    void saveNew(const QString &code, const QString &name, const QString &remark);
    void saveChange(const QString &code, const QString &name, const QString &remark);
    void setAddMode(bool on);
    void clearBoxes();
    void setBoxesEditable(bool on);
    void disableSubjectButtons();
    // The subject as this window's own write left it (read inside that
    // write) into its node, the boxes and the boxes' record.
    void showSaved(const core::SubjectRow &saved);
    // The subject in the boxes, as messages name it.
    QString subjectName() const;
    bool holdsTyping() const;

    // Each listed subject as the list read it, by code: what a click puts
    // into the boxes.
    std::map<QString, core::SubjectRow> listed_;
    // The subject the boxes were filled from, as read: what their writes
    // compare with the stored row, however often the list is read again.
    kit::EditedRow<core::SubjectRow> editedSubject_;
};
