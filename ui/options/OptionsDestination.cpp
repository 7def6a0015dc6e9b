// Destination: the destination pop-up with its summary and note, the folder button and the
// path label, which opens the folder it shows.
#include "ui/options/WindowOptions.h"

#include "ui/hub/Hub.h"
#include "platform/SpecialFolders.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "desktop/Desktop.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace K = PreferenceKeys;

namespace {
bool same(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QString storedWhere(plistDict &root)
{
    return K::readString(root, K::Where);
}

// A stored path resolves while the folder above its last component exists; one that does
// not is treated as missing and the Desktop folder stands in.
QString resolvedWhere(plistDict &root)
{
    const QString path = storedWhere(root);
    const QFileInfo info(path);
    return info.isAbsolute() && info.dir().exists() ? path : SpecialFolders::Desktop();
}

QString folderName(const QString &path)
{
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    return name.isEmpty() ? QDir::cleanPath(path) : name;
}
} // namespace

void WindowOptions::PopupMenuWhere_Open()
{
    PopupMenuWhere->fill({QStringLiteral("Default"), QStringLiteral("Same as Original"), QStringLiteral("-"), QStringLiteral("Custom")});
    const QString folder = resolvedWhere(prefs());
    const QString mode = storedString(K::SWhere);
    if (same(mode, "Default")) {
        PopupMenuWhere->setListIndex(0);
        StaticTextWhere->setVisible(true);
        StaticTextWhere->setText(QStringLiteral("LumenCrafter Pictures"));
    } else if (same(mode, "Same as Original")) {
        PopupMenuWhere->setListIndex(1);
        StaticTextWhere->setVisible(false);
    } else if (same(mode, "Custom")) {
        PopupMenuWhere->setListIndex(3);
        StaticTextWhere->setVisible(true);
        StaticTextWhere->setText(folderName(folder));
    }
}

void WindowOptions::PopupMenuWhere_Change()
{
    prefs().SetString(QString::fromLatin1(K::SWhere), PopupMenuWhere->Text());
    const QString mode = storedString(K::SWhere);
    if (same(mode, "Default")) {
        StaticTextWhereNote->setText(QString());
        showWhereSummary(mode);
    } else if (same(mode, "Same as Original")) {
        StaticTextWhereNote->setText(QStringLiteral("'Save As…' only"));
        StaticTextWhere->setVisible(false);
    } else if (same(mode, "Custom")) {
        StaticTextWhereNote->setText(QString());
        showWhereSummary(mode);
    }
}

// The summary under the pop-up for "Default" and "Custom".
void WindowOptions::showWhereSummary(const QString &mode)
{
    StaticTextWhere->setVisible(true);
    StaticTextWhere->setText(same(mode, "Custom") ? folderName(resolvedWhere(prefs())) : QStringLiteral("LumenCrafter Pictures"));
}

void WindowOptions::PushButtonWhere_Action()
{
    const QString chosen = hub_.desktop().chooseFolder(this, QString());
    // Cancel stores the Desktop folder, as choosing it would.
    prefs().SetString(QString::fromLatin1(K::Where), chosen.isEmpty() ? SpecialFolders::Desktop() : QDir::cleanPath(chosen));
    StaticTextWhereValue->setText(storedWhere(prefs()));
    if (same(storedString(K::SWhere), "Custom"))
        showWhereSummary(QStringLiteral("Custom"));
}

void WindowOptions::StaticTextWhereValue_Open()
{
    const QString path = storedWhere(prefs());
    StaticTextWhereValue->setText(QFileInfo::exists(path) ? path : SpecialFolders::Desktop());
}

void WindowOptions::StaticTextWhereValue_MouseDown()
{
    // Opens a folder only: a file named there is never opened.
    const QString path = StaticTextWhereValue->text();
    if (QFileInfo(path).isDir())
        hub_.desktop().openUrl(QUrl::fromLocalFile(path));
}
