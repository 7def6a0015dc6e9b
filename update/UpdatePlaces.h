#pragma once
// The maker's addresses that the update check uses: where the version file is fetched from,
// and the pages that the update window's links open. They come from the build settings; tests
// point them at a server of their own.
#include <QString>
#include <QUrl>

struct UpdatePlaces {
    QUrl versionFile;   // "LumenCrafterVersion.txt" at the update location
    QUrl download;      // the newer version's download page
    QUrl news;          // what is new in it
    QUrl webSite;       // the maker's site

    static UpdatePlaces fromBuild();
};
