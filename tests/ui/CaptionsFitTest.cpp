// Every caption shows in full at the default face of a stock Debian desktop (DejaVu Sans); the
// scale-2 CTest entry runs this at scale 2 too.
#include "support/AppFixture.h"

#include "ui/windows/WindowAbout.h"
#include "ui/windows/WindowPreferences.h"
#include "ui/controls/TabPanel.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"
#include "ui/windows/WindowUpdate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {
// The widths (or for wrapped text the height) a caption lacks to show in full; empty when it fits.
QString cutOff(const QWidget *widget)
{
    // Builds the report for one widget: its object name and the pixels it lacks, e.g. 120 needed
    // against 100 given gives "name (20 px wide short)"; when needed is at most what it has, the
    // result is empty, so an exact fit passes.
    const auto lacks = [&](int needed, int has, const char *what) {
        return needed > has ? QStringLiteral("%1 (%2 px %3 short)").arg(widget->objectName()).arg(needed - has).arg(what)
                            : QString();
    };
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        // A label with no text, or one that shows a pixmap, has no caption that could be cut, so
        // it always passes.
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        // A wrapping label grows down rather than across, so the height its text needs at its
        // present width is weighed against its real height.
        if (label->wordWrap())
            return lacks(label->heightForWidth(label->width()), label->height(), "high");
        return lacks(label->sizeHint().width(), label->width(), "wide");
    }
    if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget)) {
        // Both checks above passed only for a check box or a radio button, and each derives from
        // QAbstractButton, so the cast reaches the shared text and sizeHint.
        const auto *box = static_cast<const QAbstractButton *>(widget);
        return box->text().isEmpty() ? QString() : lacks(box->sizeHint().width(), box->width(), "wide");
    }
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        // A push button is measured by its caption's advance plus the style's button margin on
        // each side, e.g. 60 px of text and a 6 px margin need 72 px.
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        return lacks(button->fontMetrics().horizontalAdvance(button->text()) + 2 * margin, button->width(), "wide");
    }
    return {};
}

QStringList cutOffCaptions(const QWidget &window)
{
    QStringList cut;
    // findChildren searches recursively by default, so captions nested in panels and tabs are
    // checked too, not only the window's direct children.
    for (const QWidget *widget : window.findChildren<QWidget *>())
        if (const QString lack = cutOff(widget); !lack.isEmpty())
            cut << lack;
    return cut;
}
} // namespace

class CaptionsFitTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The application font is saved before it is replaced so TearDown can restore it;
        // otherwise later tests in the same process would run at DejaVu Sans 10.
        saved_ = QApplication::font();
        QFont face(QStringLiteral("DejaVu Sans"));
        face.setPointSize(10);
        QApplication::setFont(face);
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        QApplication::setFont(saved_);
    }

private:
    QFont saved_;
};

TEST_F(CaptionsFitTest, EveryCaptionShowsInFull)
{
    startApp();
    app->FileAboutLumenCrafter_Action();
    const struct {
        const char *name;
        QWidget *window;
    } windows[] = {
        {"main", &app->mainWindow()},
        {"options", &app->optionsWindow()},
        {"about", &app->aboutWindow()},
        {"preferences", &app->preferencesWindow()},
        {"update", &app->updateWindow()},
    };
    // A failing window is reported by its name together with each cut caption, so one run lists
    // every shortfall in all five windows.
    for (const auto &w : windows)
        EXPECT_EQ(cutOffCaptions(*w.window), QStringList()) << w.name;
}
