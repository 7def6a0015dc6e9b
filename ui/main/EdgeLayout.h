#pragma once
// Places controls as the window layouts give them: a design rectangle in a design-sized area and
// the edges each control is locked to. A control locked to an edge keeps its distance to it; one
// locked to two opposite edges stretches; one locked to neither keeps its design position.
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

enum Edge : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };

class EdgeLayout {
public:
    explicit EdgeLayout(QSize design) : design_(design) {}

    void add(QWidget *control, QRect design, unsigned edges);
    // Places every control for an area of the given size.
    void apply(QSize area) const;
    // The control's rectangle for an area of the given size.
    static QRect place(QRect design, unsigned edges, QSize designArea, QSize area);

private:
    struct Entry {
        QWidget *control;
        QRect design;
        unsigned edges;
    };
    QSize design_;
    std::vector<Entry> entries_;
};
