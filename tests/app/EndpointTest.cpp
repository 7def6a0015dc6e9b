// Where the running program listens: only in a folder that no other user can enter, or nowhere;
// the same place for every start of the user on this machine, whatever its environment says.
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

// What a folder is, at the test's start.
enum class Folder {
    Good,        // a real folder of this user's with mode 0700
    Missing,     // nothing there: the runtime folder is then not used, the program's own is made
    OtherOwner,  // made first by another user
    OpenMode,    // this user's, but others may enter
    Link,        // a link to a good folder
    File,        // a file, not a folder
    Deep,        // a good folder, deeper than a socket's address could name
    Setgid,      // a good folder with the setgid bit, as an earlier start made it in a shared home
    SharedHome,  // nothing there, in a setgid folder: the folder made there gets the bit too
};

constexpr mode_t Private = 0700;
const QString LongName(100, QLatin1Char('d'));

// Makes `kind` at `folder`; for Deep, the caller puts `folder` deep enough.
void prepare(Folder kind, const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    switch (kind) {
    case Folder::Missing:
        return;
    case Folder::SharedHome:
        QDir().mkpath(QFileInfo(folder).absolutePath());
        chmod(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), 02775);
        return;
    case Folder::File:
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QFile(folder).open(QIODevice::WriteOnly);
        return;
    case Folder::Link:
        QDir().mkpath(folder + "-target");
        chmod(QFile::encodeName(folder + "-target").constData(), Private);
        QFile::link(folder + "-target", folder);
        return;
    case Folder::Good:
    case Folder::Deep:
    case Folder::OtherOwner:
    case Folder::OpenMode:
    case Folder::Setgid:
        QDir().mkpath(folder);
        chmod(name.constData(), kind == Folder::OpenMode ? 0777 : kind == Folder::Setgid ? 02000 | Private : Private);
        if (kind == Folder::OtherOwner) {
            EXPECT_EQ(chown(name.constData(), 65534, 65534), 0);
        }
        return;
    }
}

} // namespace

class EndpointTest : public TempHome {
protected:
    RuntimeFolder runtime_;
};

TEST_F(EndpointTest, TheSocketIsOnlyEverInAFolderOfTheUsersOwn)
{
    enum class Chosen { Runtime, Own, None };
    const struct {
        const char *name;
        Folder runtime; // /run/user/<uid>
        Folder own;     // the preferences folder's "lumencrafter2-run-<uid>"
        Chosen chosen;
        const char *problem; // for None: what the own folder is found to be
    } cases[] = {
        {"a good runtime folder", Folder::Good, Folder::Missing, Chosen::Runtime, ""},
        {"no runtime folder: no session of the user's yet", Folder::Missing, Folder::Missing, Chosen::Own, ""},
        {"another user's runtime folder", Folder::OtherOwner, Folder::Missing, Chosen::Own, ""},
        {"a runtime folder open to others", Folder::OpenMode, Folder::Good, Chosen::Own, ""},
        {"a runtime folder through a link", Folder::Link, Folder::Missing, Chosen::Own, ""},
        {"a runtime file", Folder::File, Folder::Missing, Chosen::Own, ""},
        {"a runtime folder deeper than a socket's address", Folder::Deep, Folder::Missing, Chosen::Runtime, ""},
        {"an own folder made first by another user", Folder::Missing, Folder::OtherOwner, Chosen::None, "belongs to user 65534"},
        {"an own folder open to others", Folder::OpenMode, Folder::OpenMode, Chosen::None, "has mode 0777, not 0700"},
        {"an own folder through a link", Folder::Missing, Folder::Link, Chosen::None, "is not a folder"},
        {"an own file", Folder::Missing, Folder::File, Chosen::None, "is not a folder"},
        {"an own folder deeper than a socket's address", Folder::Missing, Folder::Deep, Chosen::Own, ""},
        // Group-shared homes (chmod g+s) used to refuse the folder: "has mode 2700, not 0700".
        {"an own folder made in a setgid preferences folder", Folder::Missing, Folder::SharedHome, Chosen::Own, ""},
        {"an own setgid folder of an earlier start", Folder::Missing, Folder::Setgid, Chosen::Own, ""},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.runtime == Folder::OtherOwner || c.own == Folder::OtherOwner) && geteuid() != 0) {
            std::cout << "skipped (not root): " << c.name << std::endl;
            continue;
        }
        const QString root = path(QStringLiteral("case%1").arg(index++));
        // The session's variable names another private folder, as a second desktop's would: unread.
        QDir().mkpath(root + "/xdg");
        chmod(QFile::encodeName(root + "/xdg").constData(), Private);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/xdg"));
        const QString runtimeRoot = c.runtime == Folder::Deep ? root + "/" + LongName : root + "/run";
        RuntimeFolder::useNone(runtimeRoot);
        const QString runtime = runtimeRoot + "/" + QString::number(geteuid());
        prepare(c.runtime, runtime);
        const QString preferences = c.own == Folder::Deep ? root + "/" + LongName + "/config" : root + "/config";
        const QString own = preferences + "/lumencrafter2-run-" + QString::number(geteuid());
        prepare(c.own, own);

        const Endpoint endpoint = Endpoint::locate(preferences);
        switch (c.chosen) {
        case Chosen::Runtime:
            EXPECT_EQ(QFileInfo(endpoint.path).absolutePath(), runtime);
            EXPECT_FALSE(QFileInfo::exists(own)); // made only when needed
            break;
        case Chosen::Own:
            EXPECT_EQ(QFileInfo(endpoint.path).absolutePath(), own);
            EXPECT_EQ(QFile::permissions(own), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                   | QFile::WriteUser | QFile::ExeUser);
            break;
        case Chosen::None:
            EXPECT_TRUE(endpoint.path.isEmpty());
            EXPECT_TRUE(endpoint.problem.contains(own + " " + c.problem)) << endpoint.problem.toStdString();
            EXPECT_TRUE(endpoint.problem.contains(runtime + " ")) << endpoint.problem.toStdString();
            break;
        }
    }
}

// However the preferences folder is named, the folder it really is decides; in the program's own
// folder, which the home may share with other machines, so do this machine and its boot.
TEST_F(EndpointTest, StartsThatShareAPreferencesFolderOnOneMachineShareTheSocket)
{
    QFile::link(configDir(), home() + "/config-link");
    QFile::link(home(), home() + "/home-link");
    QDir().mkpath(home() + "/other");
    const Endpoint::Machine here{"here", "boot-1"};
    const struct {
        const char *name;
        QString preferences;
        Endpoint::Machine machine;
        bool same;
    } spellings[] = {
        {"with a trailing slash", configDir() + "/", here, true},
        {"through another folder and back", home() + "/other/../.config", here, true},
        {"through a link to it", home() + "/config-link", here, true},
        {"through a link to the home", home() + "/home-link/.config", here, true},
        {"another folder", home() + "/other", here, false},
        {"on another machine", configDir(), {"there", "boot-1"}, false},
        {"after a new boot", configDir(), {"here", "boot-2"}, false},
    };
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "in the runtime folder" : "in the program's own folder");
        if (runtimeFolder)
            RuntimeFolder::use(path("run"));
        else
            RuntimeFolder::useNone(path("none"));
        const QString socket = Endpoint::locate(configDir(), here).path;
        ASSERT_FALSE(socket.isEmpty());
        EXPECT_EQ(QFileInfo(socket).absolutePath(),
                  (runtimeFolder ? path("run") + "/" : configDir() + "/lumencrafter2-run-") + QString::number(geteuid()));
        for (const auto &c : spellings) {
            SCOPED_TRACE(c.name);
            // The runtime folder is this boot's own, on this machine alone.
            const bool same = c.same || (runtimeFolder && c.preferences == configDir());
            EXPECT_EQ(Endpoint::locate(c.preferences, c.machine).path == socket, same);
        }
    }
}

TEST_F(EndpointTest, APreferencesFolderNotMadeYetIsFoundThroughItsLinksToo)
{
    RuntimeFolder::use(path("run"));
    QDir().mkpath(home() + "/real");
    QFile::link(home() + "/real", home() + "/link");
    const QString socket = Endpoint::locate(home() + "/real/config").path;
    ASSERT_FALSE(socket.isEmpty());
    EXPECT_EQ(Endpoint::locate(home() + "/link/config").path, socket);
    EXPECT_EQ(Endpoint::locate(home() + "/link/new/../config/").path, socket);
    EXPECT_FALSE(QFileInfo::exists(home() + "/real/config"));
}
