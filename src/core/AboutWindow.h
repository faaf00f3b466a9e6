// frmAbout: the about window, from the main window's 帮助 menu (关于).
#pragma once
#include "platform/ui/forms/Form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

// The about window: the program's name and version under the banner, and a
// button for the system information tool.
class frmAbout : public Form {
public:
    frmAbout();

    QLabel *Picture1;
    QLabel *Label7;
    QLabel *lblTitle;
    QFrame *Line1[2];
    QLabel *Label2;
    QLabel *Label3;
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;

    void cmdOK_Click();
    void cmdSysInfo_Click();
    // There is no system information tool on this platform: the user is
    // told so.
    void StartSysInfo();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void frameAsDialog();
    bool framed_ = false;
};
