/*
 * Builds the four update addresses from the build settings' UTF-8 texts, in the struct's field
 * order.
 */
#include "update/UpdatePlaces.h"

#include "BuildSettings.h"

UpdatePlaces UpdatePlaces::fromBuild()
{
    const auto url = [](const char *text) { return QUrl(QString::fromUtf8(text)); };
    return {url(BuildSettings::UpdateUrl), url(BuildSettings::DownloadUrl), url(BuildSettings::NewsUrl),
            url(BuildSettings::WebAddress)};
}
