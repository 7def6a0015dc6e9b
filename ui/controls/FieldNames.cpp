#include "ui/controls/FieldNames.h"

#include "ui/controls/ColorSwatch.h"
#include "ui/controls/ImageWell.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <climits>
#include <cstdlib>

namespace {
constexpr int kRightHand = 100000;  // a caption on the right counts after every one on the left
constexpr int kSign = 2 * kRightHand; // a one-character caption counts after every word

// The controls that show no text of their own to be named by.
bool needsCaption(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QComboBox *>(control)
           || qobject_cast<const QAbstractSlider *>(control) || qobject_cast<const ColorSwatch *>(control)
           || qobject_cast<const ImageWell *>(control);
}

// How well the caption names the control: lower is better; INT_MAX when it is not on its row.
int rank(const QLabel *caption, const QWidget *control)
{
    const QRect c = caption->geometry(), f = control->geometry();
    const int middle = c.top() + c.height() / 2;
    if (middle < f.top() || middle > f.bottom() || caption->text().trimmed().isEmpty())
        return INT_MAX;
    const int sign = caption->text().trimmed().size() < 2 ? kSign : 0;
    if (c.right() < f.left())
        return sign + f.left() - c.right();
    if (c.left() > f.right())
        return sign + kRightHand + c.left() - f.right();
    return INT_MAX;
}

QLabel *captionOf(const QWidget *control, const QList<QLabel *> &captions)
{
    QLabel *best = nullptr;
    int bestRank = INT_MAX;
    for (QLabel *caption : captions)
        if (const int r = rank(caption, control); r < bestRank) {
            best = caption;
            bestRank = r;
        }
    return best;
}
} // namespace

void nameControlsByTheirCaptions(QWidget *page)
{
    const auto captions = page->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!needsCaption(control) || !control->accessibleName().isEmpty())
            continue;
        QLabel *caption = captionOf(control, captions);
        if (!caption)
            continue;
        if (!caption->buddy())
            caption->setBuddy(control);
        else
            control->setAccessibleName(caption->text());
    }
}
