#pragma once
#include <QProgressBar>

// The progress bar; a Value outside Min..Max is brought into the range.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);
    int Min() const { return minimum(); }
    void setMin(int v) { setMinimum(v); }
    int Max() const { return maximum(); }
    void setMax(int v) { setMaximum(v); }
    int Value() const { return value(); }
    void setValue(int v) { QProgressBar::setValue(std::clamp(v, minimum(), maximum())); }
};
