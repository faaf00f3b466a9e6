// frmLogin: the log-in window, shown at start-up before the main window.
#pragma once
#include "core/LoginData.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// The first window: establishes who works and in which post, from a logon
// handed over on the command line or from employee number and password.
class frmLogin : public Form {
public:
    frmLogin();

    QLineEdit *TxtUser;
    QLineEdit *txtPassword;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QLabel *Label1;
    QListWidget *List1;
    QLabel *Label2;

    void cmdOK_Click();
    void cmdCancel_Click();
    void List1_DblClick();

    // True once the main window has been opened from here.
    bool loggedOn() const { return loggedOn_; }

protected:
    void Form_Load() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool tryHandOver();
    void showPostChoice(bool visible);
    void openMainWindow();

    std::optional<core::login::Account> account_;  // whose password was typed
    std::vector<core::login::PostRecord> posts_;
    QPixmap background_;
    bool loggedOn_ = false;
};
