#pragma once
#include <QListWidget>

enum : int { vbListBoxStandard = 0, vbListBoxCheckbox = 1 };
enum : int { vbMultiSelectNone = 0, vbMultiSelectSimple = 1, vbMultiSelectExtended = 2 };

// The list box: texts with a number each (ItemData), indices from 0.
// ListIndex is the selected item (-1 none); Click fires when the selection
// changes, by the user or by setting ListIndex, but not while items are
// added or removed. With Style vbListBoxCheckbox every item has a check box
// and Selected(i) is its mark.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    void AddItem(const QString &text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    QString List(int i) const;
    void setList(int i, const QString &text);
    qint64 ItemData(int i) const;
    void setItemData(int i, qint64 value);
    int NewIndex() const { return newIndex_; }

    int ListIndex() const;
    void setListIndex(int i);
    // Text of the selected item; setting it selects the item with that text.
    QString Text() const;
    void setText(const QString &text);
    bool Selected(int i) const;
    void setSelected(int i, bool on);
    int SelCount() const;
    int MultiSelect() const { return multiSelect_; }
    void setMultiSelect(int mode);
    int Style() const { return style_; }
    void setStyle(int style);
    bool Sorted() const { return isSortingEnabled(); }
    void setSorted(bool on) { setSortingEnabled(on); }
    int TopIndex() const;
    void setTopIndex(int i);

signals:
    void Click();
    void DblClick();
    void ItemCheck(int index);
    void KeyPress(int &keyAscii);

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    int newIndex_ = -1;
    int multiSelect_ = vbMultiSelectNone;
    int style_ = vbListBoxStandard;
    bool quiet_ = false;  // set while the list itself changes
};
