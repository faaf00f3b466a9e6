// frm会计科目转换: the invoice-subject mapping window (no menu item; opened by name).
#pragma once
#include "core/FormKit.h"
#include "core/SubjectTree.h"
#include "masterdata/SubjectMappingData.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

// The invoice-subject mapping: for each invoice subject (code and name) the
// finance subject it converts to, with a remark. The list keeps each row's ID,
// so that a click, a change and a deletion reach exactly that row, also when
// two rows share an invoice code. The finance subject comes from the subject
// picker.
class frm会计科目转换 : public Form {
public:
    frm会计科目转换();

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    ListBox *List1;          // the mappings; ItemData is the row's ID
    QLineEdit *Text1;        // invoice subject code
    QLineEdit *Text2;        // invoice subject name
    QLineEdit *Text3;        // the finance subject: code, blank, name (read-only)
    QPlainTextEdit *Text4;   // remark
    QPushButton *Command1;   // 新增 / 取消
    QPushButton *Command2;   // 确定
    QPushButton *Command3;   // 删除
    QPushButton *Command4;   // 退出
    QPushButton *Command5;   // opens the subject picker
    StatusBar *StatusBar1;

    void List1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    // Puts a finance subject into Text3 (the picker's choice arrives here).
    void setSubject(const core::Subject &s);
    bool inAddMode() const;

protected:
    void Form_Load() override;

private:
    // The list read again; `keep` names the mapping to show again, by its
    // key (none: the first one, as the window opens).
    void LoadMappings(std::optional<qint64> keep = std::nullopt);
    void clearBoxes();
    void enterAddMode();
    void saveNew();
    void saveChange();
    // The mapping chosen in the list, as messages name it.
    QString mappingName() const;
    void reloadAfterConflict();
    // The mapping of the list entry chosen, as it was read to fill the boxes.
    std::optional<masterdata::SubjectMapping> chosenAsRead() const;
    // The finance subject that Text3 shows.
    std::optional<core::Subject> subject_;
    // The mapping the boxes show, as read: what a change or deletion
    // compares with the stored row.
    kit::EditedRow<masterdata::SubjectMapping> shown_;
};
