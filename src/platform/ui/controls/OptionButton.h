#pragma once
#include "platform/ui/controls/GraphicalButton.h"

#include <QRadioButton>

// The option button: one of a group (the buttons of one parent) is on.
// Click fires when it comes on, by the user or by setValue(true).
// Style vbButtonGraphical shows it as a push button that stays pressed.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(const QString &caption = {}, QWidget *parent = nullptr);
    explicit OptionButton(QWidget *parent) : OptionButton(QString(), parent) {}

    bool Value() const { return isChecked(); }
    void setValue(bool on);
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

private:
    int style_ = vbButtonStandard;
    QPixmap picture_;
};
