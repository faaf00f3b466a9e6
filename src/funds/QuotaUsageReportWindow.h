// frm定额经费使用情况: menu 统计报表 / 定额经费使用情况.
#pragma once
#include "funds/QuotaUsageData.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/Shape.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>

// Each employee's allowance under one started quota plan, what his quota
// reimbursements on the plan's subject used of it and what remains, with a
// total row; the detail cell of a row opens the counted lines behind it.
// Reads only.
class frm定额经费使用情况 : public Form {
public:
    frm定额经费使用情况();

    enum : int { colNo = 0, colEmployee, colPlanned, colUsed, colBalance, colDetail, colCount };
    enum : int { lineNo = 0, lineDate, lineReimburser, lineSummary, lineAmount, lineCount };

    PictureBox *Picture1;   // everything sits on it, kept centred
    Shape *Shape1[3] = {};
    QLabel *Label1[4] = {};  // 0 title, 1 prompt, 2 unit, 3 leader caption (stays empty)
    PictureBox *Picture2;   // 退出
    QLabel *Label5;
    ComboBox *Combo1;       // the started plans
    FlexGrid *MSFlexGrid1;  // the usage grid
    PictureBox *Picture3;   // the detail panel
    FlexGrid *MSFlexGrid2;  // the detail grid
    PictureBox *Picture4;   // 返回
    QLabel *Label2;

    void 课题列表();
    void 明细清单列表(const QString &planNumber, const QString &employeeId);
    void Combo1_Click();
    void MSFlexGrid1_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildDetailPanel();
    void appendUsageRow(const funds::QuotaUsageRow &r);
    void appendTotalRow(Money planned, Money used, Money balance);
    void placeDetailPanel();

    std::vector<funds::StartedQuotaPlan> plans_;
    std::vector<funds::QuotaUsageRow> rows_;
    QString shownPlan_;  // the plan rows_ belong to
};
