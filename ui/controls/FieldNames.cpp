#include "ui/controls/FieldNames.h"

#include <QLabel>
#include <QLineEdit>
#include <climits>
#include <cstdlib>

namespace {
constexpr int kRowTolerance = 2; // pixels a caption's top may differ from its field's

// Distance of the caption from the field along the row: left-hand captions first.
int distance(const QLabel *caption, const QLineEdit *field)
{
    const QRect c = caption->geometry(), f = field->geometry();
    if (c.right() < f.left())
        return f.left() - c.right();
    if (c.left() > f.right())
        return 100000 + c.left() - f.right();
    return INT_MAX;
}
} // namespace

void nameFieldsByTheirCaptions(QWidget *page)
{
    const auto captions = page->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (QLineEdit *field : page->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
        QLabel *best = nullptr;
        int bestDistance = INT_MAX;
        for (QLabel *caption : captions) {
            if (std::abs(caption->y() - field->y()) > kRowTolerance)
                continue;
            if (const int d = distance(caption, field); d < bestDistance) {
                best = caption;
                bestDistance = d;
            }
        }
        if (best)
            best->setBuddy(field);
    }
}
