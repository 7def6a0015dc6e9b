// Where the running program listens: only in a folder that no other user can enter, or nowhere.
#include "support/TempHome.h"

#include "RuntimeFolder.h"

#include "app/Endpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a folder named in the environment is, at the test's start.
enum class Folder {
    Good,        // a real folder of this user's with mode 0700
    Unset,       // the variable is not set (su, sudo, cron)
    Missing,     // it names nothing; the cache folder is then made
    OtherOwner,  // made first by another user
    OpenMode,    // this user's, but others may enter
    Link,        // a link to a good folder
    Relative,    // not an absolute path
    TooLong,     // a good folder, too deep for a socket path
    File,        // a file, not a folder
};

constexpr mode_t Private = 0700;

} // namespace

class EndpointTest : public TempHome {
protected:
    // Makes `kind` at `folder` (or near it) and returns what the variable is to hold; null for unset.
    static QString prepare(Folder kind, const QString &folder)
    {
        const QByteArray name = QFile::encodeName(folder);
        switch (kind) {
        case Folder::Unset:
            return {};
        case Folder::Missing:
            return folder;
        case Folder::Relative:
            QDir().mkpath(folder);
            chmod(name.constData(), Private);
            return QDir::current().relativeFilePath(folder);
        case Folder::File:
            QDir().mkpath(QFileInfo(folder).absolutePath());
            QFile(folder).open(QIODevice::WriteOnly);
            return folder;
        case Folder::Link:
            QDir().mkpath(folder + "-target");
            chmod(QFile::encodeName(folder + "-target").constData(), Private);
            QFile::link(folder + "-target", folder);
            return folder;
        case Folder::TooLong: {
            const QString deep = folder + "/" + QString(100, QLatin1Char('d'));
            QDir().mkpath(deep);
            chmod(QFile::encodeName(deep).constData(), Private);
            return deep;
        }
        case Folder::Good:
        case Folder::OtherOwner:
        case Folder::OpenMode:
            QDir().mkpath(folder);
            chmod(name.constData(), kind == Folder::OpenMode ? 0777 : Private);
            if (kind == Folder::OtherOwner) {
                EXPECT_EQ(chown(name.constData(), 65534, 65534), 0);
            }
            return folder;
        }
        return {};
    }

    RuntimeFolder runtime_;
};

TEST_F(EndpointTest, TheSocketIsOnlyEverInAFolderOfTheUsersOwn)
{
    enum class Chosen { Runtime, Cache, None };
    const struct {
        const char *name;
        Folder runtime;
        Folder cache; // the program's own folder in the cache folder
        Chosen chosen;
        const char *problem; // for None
    } cases[] = {
        {"a good runtime folder", Folder::Good, Folder::Missing, Chosen::Runtime, ""},
        {"no runtime folder", Folder::Unset, Folder::Missing, Chosen::Cache, ""},
        {"another user's runtime folder", Folder::OtherOwner, Folder::Missing, Chosen::Cache, ""},
        {"a runtime folder open to others", Folder::OpenMode, Folder::Good, Chosen::Cache, ""},
        {"a missing runtime folder", Folder::Missing, Folder::Good, Chosen::Cache, ""},
        {"a runtime folder through a link", Folder::Link, Folder::Missing, Chosen::Cache, ""},
        {"a relative runtime folder", Folder::Relative, Folder::Missing, Chosen::Cache, ""},
        {"a runtime folder too deep for a socket", Folder::TooLong, Folder::Missing, Chosen::Cache, ""},
        {"a runtime file", Folder::File, Folder::Missing, Chosen::Cache, ""},
        {"a cache folder made first by another user", Folder::Unset, Folder::OtherOwner, Chosen::None, "belongs to user 65534"},
        {"a cache folder open to others", Folder::OpenMode, Folder::OpenMode, Chosen::None, "has mode 0777, not 0700"},
        {"a cache folder through a link", Folder::Unset, Folder::Link, Chosen::None, "is not a folder"},
        {"a cache file", Folder::Unset, Folder::File, Chosen::None, "is not a folder"},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.runtime == Folder::OtherOwner || c.cache == Folder::OtherOwner) && geteuid() != 0) {
            std::cout << "skipped (not root): " << c.name << std::endl;
            continue;
        }
        const QString root = path(QStringLiteral("case%1").arg(index++));
        const QString runtime = prepare(c.runtime, root + "/run");
        if (runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
        const QString own = root + "/cache/lumencrafter2";
        prepare(c.cache, own);

        const Endpoint endpoint = Endpoint::locate(configDir());
        switch (c.chosen) {
        case Chosen::Runtime:
            EXPECT_EQ(QFileInfo(endpoint.path).absolutePath(), runtime);
            EXPECT_FALSE(QFileInfo::exists(own)); // made only when needed
            break;
        case Chosen::Cache:
            EXPECT_EQ(QFileInfo(endpoint.path).absolutePath(), own);
            EXPECT_EQ(QFile::permissions(own), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                   | QFile::WriteUser | QFile::ExeUser);
            break;
        case Chosen::None:
            EXPECT_TRUE(endpoint.path.isEmpty());
            EXPECT_TRUE(endpoint.problem.contains(own + " " + c.problem)) << endpoint.problem.toStdString();
            break;
        }
        if (!endpoint.path.isEmpty()) {
            EXPECT_LT(QFile::encodeName(endpoint.path).size(), 108);
        }
    }
}

TEST_F(EndpointTest, StartsThatShareAPreferencesFolderShareTheSocket)
{
    RuntimeFolder::use(path("run"));
    const QString config = Endpoint::locate(configDir()).path;
    EXPECT_FALSE(config.isEmpty());
    EXPECT_EQ(Endpoint::locate(configDir() + "/").path, config);
    EXPECT_EQ(Endpoint::locate(home() + "/other/../.config").path, config);
    EXPECT_NE(Endpoint::locate(home() + "/other").path, config);
}
