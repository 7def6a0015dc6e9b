#pragma once
// Programs started on the user's behalf: the mail program, the file manager showing a folder, the
// browser for a web address. Each is started detached, without a shell.
//
// What such a program is comes from the user's own settings (the preferences' mail program, the
// desktop entries and default applications of the user's home). Root started with a user's home
// (`sudo -E`) therefore starts it as that home's owner, with that user's groups and a working
// folder of theirs, and hands it no descriptor of its own, so that it can do no more than the user
// could: where that cannot be done, it does not start, and standard error says why. Anyone else,
// and root with root's own home, starts it as itself, as any program would.
#include <QString>
#include <QStringList>

namespace UserProgram {

// True when programs started for the user do not run as this process: it runs as root and its
// home folder is not root's own (also when whose it is cannot be told; such a start refuses).
bool asHomeOwner();

// Starts `program` (an absolute path) with `arguments`, detached: as this process, or as the
// home's owner when asHomeOwner(). False, with a line on standard error saying why when the
// program was to run as the home's owner, when it did not start.
bool startDetached(const QString &program, const QStringList &arguments);

} // namespace UserProgram
