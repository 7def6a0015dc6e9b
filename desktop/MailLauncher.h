#pragma once
// How the converted pictures reach the mail program named by SendTo: the program and its
// arguments, started without a shell. "xdg-email" (the default here) gets one "--attach FILE"
// per file; any other name is a desktop application (its desktop-entry id or its Name, a ".app"
// ending ignored) or a program on PATH, given the files as arguments.
#include <QString>
#include <QStringList>
#include <optional>

namespace MailLauncher {

inline const QString kDefaultSendTo = QStringLiteral("xdg-email");

struct Launch {
    QString program;       // absolute path of the program
    QStringList arguments;
};

// None when no such application or program is found.
std::optional<Launch> launchFor(const QString &sendTo, const QStringList &files);

} // namespace MailLauncher
