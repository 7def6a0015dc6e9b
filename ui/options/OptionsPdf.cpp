// PDF pages: all pages or a range; the two page fields keep the range in order when left.
#include "ui/options/WindowOptions.h"

#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/EditField.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"

namespace K = PreferenceKeys;
using Numbers::Str;

void WindowOptions::PopupMenuPDF_Open()
{
    PopupMenuPDF->fill({QStringLiteral("All Pages"), QStringLiteral("-"), QStringLiteral("Custom")});
    PopupMenuPDF->selectCaption(storedString(K::SPDF));
    StaticTextPDF->setVisible(PopupMenuPDF->Text().compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0);
}

void WindowOptions::PopupMenuPDF_Change()
{
    prefs().SetString(QString::fromLatin1(K::SPDF), PopupMenuPDF->Text());
    StaticTextPDF->setVisible(PopupMenuPDF->Text().compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0);
}

void WindowOptions::EditFieldPDFfrom_Open() { setNumber(EditFieldPDFfrom, storedInteger(K::CPDFfrom)); }
void WindowOptions::EditFieldPDFto_Open() { setNumber(EditFieldPDFto, storedInteger(K::CPDFto)); }

namespace {
// The label while the fields change: "page 2-5", from the stored keys.
QString changeText(int from, int to)
{
    return QStringLiteral("page ") + Str(std::int64_t(from)) + QLatin1Char('-') + Str(std::int64_t(to));
}
} // namespace

void WindowOptions::EditFieldPDFfrom_TextChange()
{
    prefs().SetInteger(QString::fromLatin1(K::CPDFfrom), Numbers::Val(EditFieldPDFfrom->text()));
    StaticTextPDF->setText(changeText(storedInteger(K::CPDFfrom), storedInteger(K::CPDFto)));
}

void WindowOptions::EditFieldPDFto_TextChange()
{
    prefs().SetInteger(QString::fromLatin1(K::CPDFto), Numbers::Val(EditFieldPDFto->text()));
    StaticTextPDF->setText(changeText(storedInteger(K::CPDFfrom), storedInteger(K::CPDFto)));
}

// The field that is left gives way: a first page above the last is lowered to it.
void WindowOptions::EditFieldPDFfrom_LostFocus()
{
    if (number(EditFieldPDFfrom) < 1)
        EditFieldPDFfrom->setText(QStringLiteral("1"));
    if (number(EditFieldPDFto) < number(EditFieldPDFfrom))
        EditFieldPDFfrom->setText(EditFieldPDFto->text());
}

// ... and a last page below the first is raised to it.
void WindowOptions::EditFieldPDFto_LostFocus()
{
    if (number(EditFieldPDFto) < number(EditFieldPDFfrom))
        EditFieldPDFto->setText(EditFieldPDFfrom->text());
}

void WindowOptions::StaticTextPDF_Open()
{
    StaticTextPDF->setText(QStringLiteral("page ") + Str(std::int64_t(storedInteger(K::CPDFfrom))) + QStringLiteral(" - ") +
                           Str(std::int64_t(storedInteger(K::CPDFto))));
}
