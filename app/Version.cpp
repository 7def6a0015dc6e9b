/*
 * Joins four numbers into the version text, either given or read from the build settings.
 */
#include "app/Version.h"

#include "BuildSettings.h"

namespace Version {

QString text(int major, int minor, int bug, int build)
{
    // The build is padded to six digits but never cut: text(2, 0, 1, 70827) gives "2.0.1 build
    // 070827".
    return QStringLiteral("%1.%2.%3 build %4")
        .arg(major)
        .arg(minor)
        .arg(bug)
        .arg(build, 6, 10, QLatin1Char('0'));
}

QString current()
{
    return text(BuildSettings::MajorVersion, BuildSettings::MinorVersion, BuildSettings::BugVersion,
                BuildSettings::NonReleaseVersion);
}

} // namespace Version
