/*
 * Builds a tab panel from a tab bar and one plain page widget for each caption. Every page fills
 * the panel, and showPage shows one page at a time. The bar is kept raised above the pages and
 * centred at the top on each resize. paintEvent and paneColor both draw the style's tab-widget
 * frame from the option that frameOption builds.
 */
#include "ui/controls/TabPanel.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TabPanel::TabPanel(const QStringList &tabs, QWidget *parent)
    : QWidget(parent)
    , bar_(new QTabBar(this))
{
    for (const QString &tab : tabs) {
        bar_->addTab(tab);
        auto *page = new QWidget(this);
        // The caption also serves as the page's object name.
        page->setObjectName(tab);
        pages_.append(page);
    }
    bar_->setExpanding(false);
    bar_->setDrawBase(false);
    // The pages were made after the bar and lie above it, so the bar is raised back on top.
    bar_->raise();
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        showPage(index);
        emit Change();
    });
    // Shows page 0, or no page when there are no tabs (index -1).
    showPage(bar_->currentIndex());
}

int TabPanel::Value() const { return bar_->currentIndex(); }

void TabPanel::setValue(int value)
{
    // A value out of range is ignored. Choosing the page already shown raises no Change, because
    // currentChanged fires only on a change.
    if (value >= 0 && value < pages_.size())
        bar_->setCurrentIndex(value);
}

QWidget *TabPanel::page(int index) const
{
    return index >= 0 && index < pages_.size() ? pages_[index] : nullptr;
}

void TabPanel::showPage(int index)
{
    for (int i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(i == index);
    // Raised again so that no page covers the tabs.
    bar_->raise();
}

void TabPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *page : std::as_const(pages_))
        page->setGeometry(rect());
    const QSize hint = bar_->sizeHint();
    // Centred: e.g. width 400 and a hint of 250 give x 75. A bar wider than the panel gets a
    // negative x and is cut to the panel's width.
    bar_->setGeometry((width() - hint.width()) / 2, 0, std::min(hint.width(), width()), hint.height());
}

QStyleOptionTabWidgetFrame TabPanel::frameOption(const QRect &rect) const
{
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.rect = rect;
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = bar_->size();
    option.tabBarRect = bar_->geometry();
    return option;
}

void TabPanel::paintEvent(QPaintEvent *)
{
    // The page frame starts half-way down the tab bar, as a tab panel is usually drawn.
    QPainter painter(this);
    // E.g. a bar hint 24 high makes the frame start at y 12.
    const QStyleOptionTabWidgetFrame option = frameOption(rect().adjusted(0, bar_->sizeHint().height() / 2, 0, 0));
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

QColor TabPanel::paneColor() const
{
    // A frame drawn over the window colour, looked at in its middle.
    constexpr int kProbe = 64;
    QImage probe(kProbe, kProbe, QImage::Format_ARGB32_Premultiplied);
    // Filled with the window colour first, so a pane the style draws translucent blends as it
    // would on screen.
    probe.fill(palette().color(QPalette::Window));
    QPainter painter(&probe);
    const QStyleOptionTabWidgetFrame option = frameOption(probe.rect());
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
    painter.end();
    // The centre, at (32, 32), lies away from the frame's border lines.
    return probe.pixelColor(kProbe / 2, kProbe / 2);
}
