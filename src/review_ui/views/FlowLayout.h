#pragma once
// A layout that wraps its widgets onto rows, each at its size hint (the tag chips, the flag pills). The
// geometry is review/FlowGeometry; this only feeds it the items' size hints.
#include <QLayout>

#include <vector>

namespace dorvik {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QLayoutItem*> visibleItems() const;
    double spacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace dorvik
