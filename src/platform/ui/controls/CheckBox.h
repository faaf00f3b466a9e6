#pragma once
#include "platform/ui/controls/GraphicalButton.h"

#include <QCheckBox>

enum : int { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };

// The check box with Value 0 (off), 1 (on) or 2 (grey). Click fires when
// the value changes, by the user or by setValue. Style vbButtonGraphical
// shows it as a push button that stays pressed while on.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString &caption = {}, QWidget *parent = nullptr);
    explicit CheckBox(QWidget *parent) : CheckBox(QString(), parent) {}

    int Value() const;
    void setValue(int v);
    int Style() const { return style_; }
    void setStyle(int s);
    QPixmap Picture() const { return picture_; }
    void setPicture(const QPixmap &p);
    QString Caption() const { return text(); }
    void setCaption(const QString &c) { setText(c); }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *e) override;
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;

private:
    int style_ = vbButtonStandard;
    QPixmap picture_;
};
