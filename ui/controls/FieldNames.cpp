#include "ui/controls/FieldNames.h"

#include <QLabel>
#include <QLineEdit>
#include <climits>
#include <cstdlib>

namespace {
constexpr int kRowTolerance = 2;    // pixels a caption's top may differ from its field's
constexpr int kRightHand = 100000;  // a caption on the right counts after every one on the left
constexpr int kSign = 2 * kRightHand; // a one-character caption counts after every word

// How well the caption names the field: lower is better; INT_MAX when it is not on its row.
int rank(const QLabel *caption, const QLineEdit *field)
{
    const QRect c = caption->geometry(), f = field->geometry();
    if (std::abs(c.top() - f.top()) > kRowTolerance || caption->text().trimmed().isEmpty())
        return INT_MAX;
    const int sign = caption->text().trimmed().size() < 2 ? kSign : 0;
    if (c.right() < f.left())
        return sign + f.left() - c.right();
    if (c.left() > f.right())
        return sign + kRightHand + c.left() - f.right();
    return INT_MAX;
}
} // namespace

void nameFieldsByTheirCaptions(QWidget *page)
{
    const auto captions = page->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (QLineEdit *field : page->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
        const QLabel *best = nullptr;
        int bestRank = INT_MAX;
        for (const QLabel *caption : captions)
            if (const int r = rank(caption, field); r < bestRank) {
                best = caption;
                bestRank = r;
            }
        if (best)
            field->setAccessibleName(best->text());
    }
}
