#pragma once
#include <QComboBox>

enum : int { vbComboDropdown = 0, vbComboSimple = 1, vbComboDropdownList = 2 };

// The combo box: texts with a number each (ItemData), indices from 0.
// Style vbComboDropdown (the default) has an edit box, vbComboDropdownList
// only the list. Adding items leaves ListIndex at -1 (no item is chosen by
// itself). Click fires when the chosen item changes, by the user or by
// setting ListIndex; Change when the edit box's text changes.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    void AddItem(const QString &text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    QString List(int i) const { return i >= 0 && i < count() ? itemText(i) : QString(); }
    void setList(int i, const QString &text) { setItemText(i, text); }
    using QComboBox::setItemData;
    qint64 ItemData(int i) const;
    void setItemData(int i, qint64 value);
    int NewIndex() const { return newIndex_; }

    int ListIndex() const { return currentIndex(); }
    void setListIndex(int i);
    // The edit box's text; in a list-only combo the chosen item's text, and
    // setting it chooses the item with that text (no item: nothing changes).
    QString Text() const;
    void setText(const QString &text);
    int Style() const { return style_; }
    void setStyle(int style);
    bool Locked() const { return locked_; }
    void setLocked(bool on);

signals:
    void Click();
    void Change();
    void DropDown();
    void KeyPress(int &keyAscii);

protected:
    void showPopup() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void watchEditor();
    int newIndex_ = -1;
    int style_ = vbComboDropdown;
    bool quiet_ = false;
    bool locked_ = false;
};
