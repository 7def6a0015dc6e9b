#pragma once
// The version file: "LumenCrafterVersion.txt" in the Preferences folder, written by a finished
// download and taken (read, then deleted) by whichever poll finds it first. Its last six bytes
// are the available build number. It is read and deleted through the Preferences folder held
// open, and, as root with a user's home, only in a folder of that user's (UserSpace).
#include <QByteArray>
#include <QString>
#include <optional>

namespace VersionFile {

// The most that is read of the file for showing; the build comes from its last six bytes whatever
// its size.
inline constexpr qint64 MaximumShownSize = 16 * 1024;

QString path();                 // the file's place in the Preferences folder; empty where that
                                // folder is not the user's to use (nothing is downloaded there)
QString name();                 // "LumenCrafterVersion.txt"

struct Contents {
    QString text;               // shown as plain text, never interpreted beyond the build
    double build = 0;           // the number its last six bytes start with; 0 when none
};

// Reads the file and deletes it. None when there is no file, or when it cannot be read (it is
// then left for a later look). Only a regular file at the name (no link) is a version file:
// anything else is taken as no file yet and left as it is.
std::optional<Contents> take();

// Deletes a version file still lying at its place (the update window's Close); anything else
// there is left as it is.
void discard();

// The number that the last six bytes start with (the whole text when shorter), 0 when none.
double buildOf(const QByteArray &lastBytes);

// A newer build is offered exactly when the running one is smaller.
inline bool isNewer(double running, double available) { return running < available; }

} // namespace VersionFile
