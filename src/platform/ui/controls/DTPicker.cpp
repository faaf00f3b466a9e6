/*
 * Joins a date box and an optional tick box into one control whose value may be "no date". The
 * value is worked out from both parts whenever it is asked for. Signals from either part end in
 * changed, which compares the value with last_ and tells Change only when it differs.
 */
#include "platform/ui/controls/DTPicker.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>

DTPicker::DTPicker(QWidget *parent) : QWidget(parent) {
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    tick_ = new QCheckBox(this);
    tick_->setChecked(true);
    tick_->hide();
    edit_ = new QDateTimeEdit(QDate::currentDate(), this);
    edit_->setCalendarPopup(true);
    lay->addWidget(tick_);
    lay->addWidget(edit_, 1);
    setFocusProxy(edit_);
    applyFormat();
    // Taken before the signals are connected, so the starting date itself tells no Change.
    last_ = Value();
    connect(edit_, &QDateTimeEdit::dateChanged, this, [this] { changed(); });
    connect(tick_, &QCheckBox::toggled, this, [this](bool on) {
        edit_->setEnabled(on);
        changed();
    });
}

void DTPicker::changed() {
    const QDate now = Value();
    // With the tick off the value stays null, so a new date in the disabled box goes unannounced.
    if (now == last_)
        return;
    last_ = now;
    emit Change();
}

QDate DTPicker::Value() const {
    if (checkBox_ && !tick_->isChecked())
        return {};
    return edit_->date();
}

void DTPicker::setValue(const QDate &d) {
    if (!d.isValid()) {
        if (checkBox_)
            tick_->setChecked(false);
        return;
    }
    // The date goes in before the tick. If the tick was off, the value is still null during
    // setDate and only the tick tells Change, once and with the new date; the other order would
    // first announce the old date.
    edit_->setDate(d);
    tick_->setChecked(true);
}

void DTPicker::setCheckBox(bool on) {
    checkBox_ = on;
    tick_->setVisible(on);
    if (!on)
        tick_->setChecked(true);
    changed();
}

void DTPicker::setFormat(int f) {
    format_ = f;
    applyFormat();
}

void DTPicker::setCustomFormat(const QString &f) {
    customFormat_ = f;
    applyFormat();
}

void DTPicker::applyFormat() {
    switch (format_) {
    case dtpLongDate: edit_->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'")); break;
    case dtpShortDate: edit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd")); break;
    case dtpTime: edit_->setDisplayFormat(QStringLiteral("HH:mm:ss")); break;
    // The custom format is kept while another format is shown, and used again with dtpCustom.
    default: edit_->setDisplayFormat(customFormat_); break;
    }
}

QDate DTPicker::MinDate() const { return edit_->minimumDate(); }
void DTPicker::setMinDate(const QDate &d) { edit_->setMinimumDate(d); }
QDate DTPicker::MaxDate() const { return edit_->maximumDate(); }
void DTPicker::setMaxDate(const QDate &d) { edit_->setMaximumDate(d); }

void DTPicker::setYear(int y) {
    const QDate d = edit_->date();
    // The day is cut to the month's length: 2024-02-29 with year 2023 becomes 2023-02-28. The
    // box's date is the base even while the tick is off, and a valid result turns the tick on.
    setValue(QDate(y, d.month(), std::min(d.day(), QDate(y, d.month(), 1).daysInMonth())));
}
void DTPicker::setMonth(int m) {
    const QDate d = edit_->date();
    // Likewise 31 January with month 4 becomes 30 April.
    setValue(QDate(d.year(), m, std::min(d.day(), QDate(d.year(), m, 1).daysInMonth())));
}
void DTPicker::setDay(int day) {
    const QDate d = edit_->date();
    setValue(QDate(d.year(), d.month(), day));
}

QString DTPicker::Text() const { return Value().isValid() ? edit_->text() : QString(); }
