// frm财务凭证打印: opened by the 财务凭证打印 buttons of frm报销支付确认, by
// 打印支付凭证 of frm报销支付确认单 and by 凭证打印 of frm报销单处理.
//
// A caller that reaches it through the window registry opens it on one form
// by its Tag, "报销单:" followed by the form's 报销单ID, and shows it modally:
//
//     Form *w = windows::open(QStringLiteral("frm财务凭证打印"));
//     w->Hide();  // it may be open modeless beside the payment window
//     w->Tag = QStringLiteral("报销单:") + QString::number(formId);
//     w->Show(vbModal);
//
// ("支付确认清单:" + ID is the same for the sheets browser.) A Tag of the mode
// alone ("报销单") with the form's ID in the window's property "报销单ID" is
// read the same way. The window then holds that one voucher, with the paging
// buttons disabled. Every showing builds the list afresh before the window
// appears, so a window shown again for another form never shows (or prints)
// the forms it held before.
#pragma once
#include "platform/ui/forms/Form.h"
#include "platform/util/CheckedPath.h"
#include "reimbursement/VoucherData.h"

#include <QLabel>
#include <QPageLayout>
#include <QPushButton>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <vector>

namespace print {
class PrintSurface;
}

// The accounting vouchers of a set of forms, one at a time on screen; the
// user pages through them, chooses the paper's orientation and prints all of
// them in one job to the printer or to a PDF file, which stamps each form's
// 凭证打印日期. It is a fixed dialog of its own, centred on the screen, above
// the main window, never a document child. Opened from the payment window it
// takes the forms marked 打印 there, afresh each time it becomes active;
// with none marked it says so and shows and prints nothing.
class frm财务凭证打印 : public Form {
public:
    frm财务凭证打印();

    using FormSource = std::function<std::vector<qint64>()>;

    // Opens the window modally on one form ("报销单" or "支付确认清单").
    static void showForm(qint64 formId, const QString &mode = QStringLiteral("报销单"));
    // Opens it on the forms a source gives (the payment window's marks),
    // read again at every activation.
    static void showMarked(FormSource source, int mode);

    QScrollArea *Picture1;    // the voucher on screen
    QLabel *preview;          // inside Picture1
    QPushButton *Command4[4] = {};  // "<", ">", "|<", ">|"
    QLabel *Label1;           // 第 k 张 共 n 张, or that nothing is marked
    QPushButton *Command2;    // 打印设置
    QPushButton *Command1;    // 打印
    QPushButton *Command5;    // 输出PDF
    QPushButton *Command3;    // 取消

    std::vector<qint64> CertificateIds;
    int current() const { return current_; }  // 1-based; 0 without vouchers
    const QPageLayout &pageLayout() const { return layout_; }

    void Command4_Click(int index);
    void Command1_Click();                     // 打印 to the printer
    void printToPdf(const files::CheckedPath &path);  // 输出PDF, and the print without a printer
    void Command2_Click();                     // 打印设置
    void Command5_Click();

protected:
    void Form_Activate() override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // Shows the window in the mode for the parameters just set.
    void open(int mode);
    // The forms the parameters name now (none when no payment row is
    // marked); nullopt when the Tag names no mode.
    std::optional<std::vector<qint64>> wantedForms() const;
    // Builds the list from the parameters and shows voucher 1; with
    // onlyWhenChanged it keeps the list and the voucher on screen while the
    // parameters name the same forms (a message box closing, say).
    void rebuild(bool onlyWhenChanged = false);
    double previewDpi() const;
    void ShowCertificate();
    void showPaging();
    // Draws every voucher of the list on the surface, stamping each form;
    // false after an error was shown.
    bool printAll(print::PrintSurface &surface);

    FormSource source_;
    int current_ = 0;
    bool placed_ = false;
    QPageLayout layout_;
};
