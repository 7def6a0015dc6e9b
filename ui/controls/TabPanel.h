#pragma once
// A tab panel whose pages cover the whole panel, so that a control placed on a page at (x, y)
// sits at (x, y) of the panel: layouts give page controls in window coordinates, and the
// panel's own position is all that separates the two. The tab bar lies on top of the pages.
#include <QStyleOptionTabWidgetFrame>
#include <QWidget>

class QTabBar;

class TabPanel : public QWidget {
    Q_OBJECT
public:
    TabPanel(const QStringList &tabs, QWidget *parent = nullptr);

    int Value() const;            // the page shown, counted from 0
    void setValue(int value);     // shows that page
    QWidget *page(int index) const;
    QTabBar *tabBar() const { return bar_; }
    // The colour the style paints the pages' ground with (no palette role gives it: Fusion, for
    // one, paints it lighter than the window), measured from the style's own drawing.
    QColor paneColor() const;

signals:
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPage(int index);
    QStyleOptionTabWidgetFrame frameOption(const QRect &rect) const;
    QTabBar *bar_;
    QList<QWidget *> pages_;
};
