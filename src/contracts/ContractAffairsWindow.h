// Menu 合同管理 › 合同事务处理.
#pragma once
#include "contracts/ContractAffairsData.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/Shape.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

// The contracts that the user's posts handle, by category: in performance,
// payments due, receipts due, expired, expiring within some days,
// terminated within a date range. Each category shows its count; its 查看
// lists its contracts, and a chosen contract is paid (a payment contract in
// a category that may be paid) or shown in its filing window.
class frm合同事务处理 : public Form {
public:
    frm合同事务处理();

    QLabel *Label1[9] = {};   // captions
    QLabel *Label2[6] = {};   // counts
    QLabel *Label3[8] = {};   // 查看 ×6, 确定 ×2
    Shape *Shape1[8] = {};    // the boxes under Label3, by the label's index
    QLineEdit *Text1;         // days ahead
    QLineEdit *Text2[2] = {}; // date range
    PictureBox *Picture1[2] = {};  // calendar pictures
    MonthView *MonthView1;
    FlexGrid *MSFlexGrid1;
    PictureBox *Picture2;     // button bar
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7;
    StatusBar *StatusBar1;

    // The category the grid lists (none while nothing could be listed).
    std::optional<contracts::AffairsCategory> listed() const { return listed_; }
    const std::vector<contracts::AffairsRow> &rows() const { return rows_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildCategories();
    void buildBar();
    void Label3_Click(int index);
    void MSFlexGrid1_Click();
    void Command2_Click();
    void Command7_Click();
    void Picture1_Click(int index);
    void setRangeDate(int index, const QDate &d, const QString &text);

    std::optional<contracts::AffairsFilter> filter(bool needDays);
    void count(contracts::AffairsCategory category);
    void list(contracts::AffairsCategory category);
    void disableRowButtons();
    const contracts::AffairsRow *chosenRow() const;

    QStringList posts_;
    QDate range_[2];
    std::vector<contracts::AffairsRow> rows_;
    std::optional<contracts::AffairsCategory> listed_;
};
