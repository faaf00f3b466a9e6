// The window of the receipt records of research, special and managed funds
// and of the research-fund allocations; each is opened by its own menu item
// through its named class (ResearchReceiptsWindow.h and its siblings).
#pragma once
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "funds/FundRecordsData.h"
#include "plan/AnnualPlanData.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// What tells the windows of the family apart besides their tables.
struct RecordsWindowTexts {
    QString caption;         // caption and list title
    QString panelTitle;
    QString fundLabel;       // 课题选择
    QString fundWord;        // the fund in messages: 课题, 专项
    QString summaryHeading;  // 历次经费到款情况小结：
    QString listFundHeader;  // 课题名称
    QString summaryLabels[3];
    bool calendarAtDateBox = false;  // the calendar opens right-aligned under the date box
    bool treeUnderFundBox = false;   // the fund tree opens under the fund box
};

// A year's records of one family `F` (funds::families) in a list; one
// record at a time in the edit panel that floats over it: a new one, a
// saved one that may still be changed (its fund's latest), or one shown
// only. Allocations add the budget source: category and item of the budget
// year's started annual plan. Its writes are the session user's.
template <class F>
class FundRecordsForm : public Form {
public:
    using Row = funds::RecordListRow<F>;
    using Detail = funds::RecordDetail<F>;

    explicit FundRecordsForm(const RecordsWindowTexts &texts);

    // Receipt list and detail grid columns; allocations add three list
    // columns after the fund (see listColumn()).
    enum : int { dNo = 0, dSubject, dPlan, dBefore, dShare, dId, dCount };
    enum class ListCol { No, Number, Fund, Plan, Category, Item, Date, Amount, Rest, Id };
    int listColumn(ListCol c) const;

    QLabel *Label1[18] = {};
    FlexGrid *MSFlexGrid1;
    PictureBox *Picture1;  // button bar
    QLineEdit *Text10;     // year
    QPushButton *Command4; // 刷新
    QPushButton *Command1; // 新增
    QPushButton *Command2; // 修改
    QPushButton *Command3; // 删除
    QPushButton *Command5; // 退出
    StatusBar *StatusBar1;

    PictureBox *Picture2;  // edit panel
    QString panelTag;      // the panel's mode: empty, or kViewOnly
    QLineEdit *Text3;      // fund
    QPushButton *Command7;
    QLineEdit *Text4;      // number
    QLineEdit *Text1;      // date
    QPushButton *Command6;
    QLineEdit *Text2;      // amount
    QLineEdit *Text6[5] = {};
    FlexGrid *MSFlexGrid2;
    QPushButton *Command8; // 确定
    QPushButton *Command9; // 取消
    QLineEdit *Text5;      // cell editor
    TreeView *TreeView1;   // funds
    MonthView *MonthView1;
    // Allocations only.
    QLineEdit *Text8 = nullptr;  // category
    QPushButton *Command10 = nullptr;
    QLineEdit *Text9 = nullptr;  // item
    QPushButton *Command11 = nullptr;
    TreeView *TreeView2 = nullptr;
    TreeView *TreeView3 = nullptr;

    static inline const QString kUnsaved = QStringLiteral("<保存时自动生成>");
    static inline const QString kViewOnly = QStringLiteral("不能修改");

    const funds::RecordFamily &family() const { return family_; }
    const std::vector<Row> &listRows() const { return list_; }
    const std::vector<Detail> &details() const { return details_; }
    int budgetYear() const { return budgetYear_; }
    QString budgetPlanNumber() const { return budgetPlan_; }
    // The saved record the panel holds, as it was read; none for a new one.
    const Row *panelRecord() const { return editing_.holds() ? &editing_.row() : nullptr; }

    void 获取年度到款记录(int year);
    void 获取未终止课题();
    void 获取年度预算计划经费类别(int year);
    void 到位记录列表(const QString &number);
    void showRecordDetails(std::vector<funds::RecordDetail<F>> details);
    void showSaved(const funds::SavedRecord<F> &saved);
    Money 合计() const;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command10_Click();
    void Command11_Click();
    void MSFlexGrid1_Click();
    void MSFlexGrid2_Click();
    void Text5_KeyPress(int &keyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildList();
    void buildButtonBar();
    void buildPanel();
    void buildBudgetSource(int top);
    void connectEvents();

    void showList();
    void appendListRow(const Row &r);
    void fillListRow(int gridRow, const Row &r);
    void fitListColumns();
    int listRowOf(qint64 id) const;
    void showDetails();
    void showDetailTotals();
    void showSummary();
    void takeFund(Node *node);
    void takeCategory(Node *node);
    void resetPanel();
    void openEditor(bool useDefault);
    void setStatus(const QString &text);
    bool confirmInput(QDate &date, Money &amount);
    void saveNew(const QDate &date, Money amount);
    void saveChange(const QDate &date, Money amount);
    bool told(const db::WriteResult &result, const QString &what);
    void afterConflict();
    bool showStoredRecord();
    void showStoredDetails(std::vector<Detail> stored);
    bool sharesTyped() const;
    void showPanel(QWidget *focus);
    // What the panel holds as the user entered it, to tell unsaved input.
    QString panelInput() const;
    QString panelName() const;
    bool holdsUnsavedInput() const;
    // True when the panel is closed, holds nothing unsaved, or the user lets it go.
    bool mayLeavePanel() const;

    const funds::RecordFamily &family_;
    RecordsWindowTexts texts_;
    int currentYear_ = 0;
    int budgetYear_ = 0;
    QString budgetPlan_;
    std::vector<plan::AnnualPlanRow> budgetRows_;
    std::vector<funds::FundNode> funds_;
    std::vector<Row> list_;
    std::vector<Detail> details_;
    std::vector<bool> shareEntered_;
    std::vector<Money> sharesFilled_;  // a saved record's shares as the details were filled
    int shareRow_ = 0;  // the detail row the share box was opened over
    bool detailsStored_ = false;  // the details are a saved record's, not the fund's plan
    funds::FundRef fund_;
    funds::BudgetSource source_;
    // The saved record in the panel, by its key and as it was read, whatever
    // the list shows meanwhile; none while the panel holds a new record.
    kit::ShownRecord<Row> editing_;
    // Every box of the record in the panel, declared once.
    void declareRecord();
    QString shownInput_;  // panelInput() as the panel was opened or last saved
};
