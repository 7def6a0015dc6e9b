// Renaming: the rename pop-up, the prefix and suffix fields and the rename summary.
#include "ui/options/WindowOptions.h"

#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/EditField.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"

namespace K = PreferenceKeys;

void WindowOptions::PopupMenuRename_Open()
{
    PopupMenuRename->fill({QStringLiteral("Same as Original"), QStringLiteral("-"), QStringLiteral("Prefix"),
                           QStringLiteral("Suffix"), QStringLiteral("Prefix and Suffix")});
    PopupMenuRename->selectCaption(storedString(K::SRename));
}

void WindowOptions::PopupMenuRename_Change()
{
    prefs().SetString(QString::fromLatin1(K::SRename), PopupMenuRename->Text());
    RenameSummary();
}

void WindowOptions::EditFieldPrefix_Open() { EditFieldPrefix->setText(storedString(K::CPrefix)); }

void WindowOptions::EditFieldPrefix_TextChange()
{
    prefs().SetString(QString::fromLatin1(K::CPrefix), EditFieldPrefix->text());
    RenameSummary();
}

void WindowOptions::EditFieldSuffix_Open() { EditFieldSuffix->setText(storedString(K::CSuffix)); }

void WindowOptions::EditFieldSuffix_TextChange()
{
    prefs().SetString(QString::fromLatin1(K::CSuffix), EditFieldSuffix->text());
    RenameSummary();
}

void WindowOptions::StaticTextRename_Open() { RenameSummary(); }

// Shows the prefix, the suffix or both as stored, or hides the label for "Same as Original";
// any other stored mode leaves the label as it is. Reads the keys, never the fields.
void WindowOptions::RenameSummary()
{
    const QString mode = storedString(K::SRename);
    const auto is = [&mode](const char *caption) { return mode.compare(QLatin1String(caption), Qt::CaseInsensitive) == 0; };
    const auto prefix = [this] { return prefs().GetString(QString::fromLatin1(K::CPrefix), QString::fromLatin1(K::RenameSummaryPrefix)); };
    const auto suffix = [this] { return prefs().GetString(QString::fromLatin1(K::CSuffix), QString::fromLatin1(K::RenameSummarySuffix)); };
    if (is("Same as Original")) {
        StaticTextRename->setVisible(false);
    } else if (is("Prefix")) {
        StaticTextRename->setVisible(true);
        StaticTextRename->setText(prefix());
    } else if (is("Suffix")) {
        StaticTextRename->setVisible(true);
        StaticTextRename->setText(suffix());
    } else if (is("Prefix and Suffix")) {
        StaticTextRename->setVisible(true);
        const QString first = prefix();
        StaticTextRename->setText(first + QStringLiteral(", ") + suffix());
    }
}
