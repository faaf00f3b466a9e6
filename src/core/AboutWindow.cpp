/*
 * Builds the about window and shows it as a fixed, centred dialog inside the main window's
 * document area. The constructor lays out the controls in twips, Form_Load fills in the version
 * and title, and Form_Activate replaces the frame once there is an MDI sub-window to carry it. The
 * keys that close the window go through the OK button, so they end in the same handler as a click.
 */
#include "core/AboutWindow.h"

#include "core/Banner.h"
#include "core/Version.h"
#include "core/WindowHelpers.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr int kWidthTw = 8640;
constexpr int kHeightTw = 7080;

QLabel *transparentLabel(QWidget *parent, int left, int top, int width, int height) {
    auto *l = new QLabel(parent);
    l->setAttribute(Qt::WA_TranslucentBackground);
    placeTw(l, left, top, width, height);
    return l;
}

// An etched line: a horizontal line `heightPx` thick at `topTw`.
QFrame *line(QWidget *parent, int topTw, const QColor &colour) {
    auto *f = new QFrame(parent);
    f->setGeometry(tw(60), tw(topTw), tw(kWidthTw - 60), 1);
    // A plain child widget does not fill itself with its palette's Window colour; without this the
    // line would not show.
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, colour);
    f->setPalette(p);
    return f;
}

}  // namespace

frmAbout::frmAbout() {
    setCaption(QStringLiteral("关于Calvett"));

    Picture1 = new QLabel(this);
    Picture1->setPixmap(core::banner::bitmap());  // natural size, cut at the right
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTw(Picture1, 0, 0, kWidthTw, core::banner::kHeightTw);

    Label7 = transparentLabel(this, 240, 1080, 4935, 255);
    lblTitle = transparentLabel(this, 240, 1320, 4515, 255);
    lblTitle->setStyleSheet(QStringLiteral("color: black;"));

    Line1[0] = line(this, 5790, Qt::white);
    Line1[1] = line(this, 5760, QColor(0x80, 0x80, 0x80));

    Label2 = transparentLabel(this, 210, 6150, 7005, 255);
    Label2->setText(QStringLiteral("警告：本计算机程序受著作权法保护。"));
    Label3 = transparentLabel(this, 210, 6420, 7005, 255);
    Label3->setText(QStringLiteral("未经授权复制或传播本程序的全部或部分，将依法追究责任。"));

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    placeTw(cmdOK, 7395, 6075, 1140, 345);
    cmdSysInfo = new QPushButton(QStringLiteral("系统信息"), this);
    placeTw(cmdSysInfo, 7410, 6525, 1125, 345);
    // Outside a QDialog a push button is auto-default only when told so. An auto-default button
    // takes Enter itself while it has the focus, so Enter on cmdSysInfo shows its message and does
    // not reach keyPressEvent below.
    cmdOK->setAutoDefault(true);
    cmdOK->setDefault(true);
    cmdSysInfo->setAutoDefault(true);
    setTabOrder(cmdOK, cmdSysInfo);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });

    setFixedSize(tw(kWidthTw), tw(kHeightTw));
}

void frmAbout::Form_Load() {
    Label7->setText(QStringLiteral("Tessaly%1.%2.%3")
                        .arg(core::kVersionMajor)
                        .arg(core::kVersionMinor)
                        .arg(core::kVersionRevision));
    lblTitle->setText(QStringLiteral("Calvett的一部分"));
    cmdOK->setFocus();
}

void frmAbout::Form_Activate() {
    if (!framed_ && subWindow())
        frameAsDialog();
}

// A fixed dialog frame without control box, centred in the main window's
// document area; done once, when the window first comes up as a child.
void frmAbout::frameAsDialog() {
    // Set before show() below, so that an activation it may cause does not frame the window a
    // second time.
    framed_ = true;
    QMdiSubWindow *sub = subWindow();
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    CenterInMdi(this);
    // setWindowFlags hides the widget it changes, so the sub-window has to be shown again, and the
    // focus given in Form_Load is set anew.
    sub->show();
    cmdOK->setFocus();
}

void frmAbout::cmdOK_Click() { Unload(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::StartSysInfo() { dlg::MsgBox(QStringLiteral("此时系统信息不可用")); }

void frmAbout::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        cmdOK->click();
        return;
    default:
        Form::keyPressEvent(e);
    }
}
