#pragma once
#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateTimeEdit;

enum : int { dtpLongDate = 0, dtpShortDate = 1, dtpTime = 2, dtpCustom = 3 };

// The date picker: a date box with a drop-down calendar and, with CheckBox
// on, a tick box in front for "no date". Value is the date, or a null QDate
// while the tick is off. Shown as CustomFormat ("yyyy-MM-dd" unless set).
// Change fires whenever Value changes, by the user or by code.
class DTPicker : public QWidget {
    Q_OBJECT
public:
    explicit DTPicker(QWidget *parent = nullptr);

    QDate Value() const;
    // A null date clears the tick (with CheckBox on; without, it is ignored).
    void setValue(const QDate &d);
    bool CheckBox() const { return checkBox_; }
    void setCheckBox(bool on);
    int Format() const { return format_; }
    void setFormat(int f);
    QString CustomFormat() const { return customFormat_; }
    void setCustomFormat(const QString &f);
    QDate MinDate() const;
    void setMinDate(const QDate &d);
    QDate MaxDate() const;
    void setMaxDate(const QDate &d);
    int Year() const { return Value().year(); }
    void setYear(int y);
    int Month() const { return Value().month(); }
    void setMonth(int m);
    int Day() const { return Value().day(); }
    void setDay(int d);
    // The date as shown in the box ("" while the tick is off).
    QString Text() const;

    QDateTimeEdit *editor() const { return edit_; }
    QCheckBox *tick() const { return tick_; }

signals:
    void Change();

private:
    void applyFormat();
    void changed();
    QCheckBox *tick_;
    QDateTimeEdit *edit_;
    bool checkBox_ = false;
    int format_ = dtpCustom;
    QString customFormat_ = QStringLiteral("yyyy-MM-dd");
    QDate last_;
};
