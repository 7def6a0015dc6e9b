// How long the preferences store takes to load and to save a file whose top dictionary holds
// many child dictionaries (presets or window records kept by other versions, lists written by
// other tools). Runs in a temporary folder; no windows.
//
//   bench_prefs [N]   N child dictionaries of three entries each under the top dictionary
//                     (8000 when no count is given)
//
// Prints "prefs with N child dictionaries (B bytes): load X ms, save Y ms".
#include "prefs/plist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The file as the store writes it: the default header lines, then `count` child dictionaries.
QByteArray storeText(int count)
{
    QByteArray text = plist::DefaultHeaders().join(QLatin1Char('\n')).toUtf8() + '\n';
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "\t<key>Preset" + n + "</key>\n\t<dict>\n"
                "\t\t<key>settingsString</key>\n\t\t<string>JPG\xE2\x80\xA2High\xE2\x80\xA2Original</string>\n"
                "\t\t<key>Number</key>\n\t\t<integer>" + n + "</integer>\n"
                "\t\t<key>Chosen</key>\n\t\t<true/>\n\t</dict>\n";
    }
    return text + "</dict>\n</plist>\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList words = application.arguments();
    const int count = words.size() > 1 ? words.at(1).toInt() : 8000;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("lumencrafter2.plist"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(storeText(count)) < 0)
        return 1;
    out.close();
    const qint64 bytes = QFileInfo(file).size();

    QElapsedTimer clock;
    clock.start();
    plist prefs(file);
    const qint64 loaded = clock.restart();
    prefs.Save();
    const qint64 saved = clock.elapsed();

    const bool failed = prefs.error() || prefs.root().count() != count || QFileInfo(file).size() != bytes;
    QTextStream(stdout) << "prefs with " << count << " child dictionaries (" << bytes << " bytes): load " << loaded
                        << " ms, save " << saved << " ms" << (failed ? ", failed" : "") << Qt::endl;
    return failed ? 1 : 0;
}
