#pragma once
// Layouts of the side panels. FlowLayout fills rows left to right and wraps;
// VFlowLayout stacks its items, each as wide as the owning widget. Neither
// uses the spacing property: items sit edge to edge.
#include <QLayout>
#include <QList>
#include <QVBoxLayout>
#include <QWidget>

class FlowLayout : public QLayout {
public:
    FlowLayout() = default;
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

    QList<QLayoutItem*> items;

private:
    // Places the items in rect (or only measures); returns the height used.
    int arrange(const QRect& rect, bool measureOnly) const;
};

// A vertical box whose own item list stays empty: every item goes into
// items, placed by arrange.
class VFlowLayout : public QVBoxLayout {
public:
    explicit VFlowLayout(bool useHeightForWidth);
    ~VFlowLayout() override;

    // The box layout's own adders bypass addItem; these do not.
    void addWidget(QWidget* widget);
    void addLayout(QLayout* layout);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

    QList<QLayoutItem*> items;
    const bool useHeightForWidth;

private:
    int parentWidth() const;
    int arrange(const QRect& rect, bool measureOnly) const;
};

// A widget that takes its size hint whenever it paints.
class AutoSizeWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override;
};

// The page inside a scroll area: a VFlowLayout without margins or spacing
// that resizes the page to its contents at every paint.
class ScrollWidget : public AutoSizeWidget {
public:
    explicit ScrollWidget(bool useHeightForWidth);
};
