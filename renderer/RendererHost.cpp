#include "renderer/RendererHost.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Renderer {

namespace {

// The host's end of its socket, as it finds it.
constexpr int kHostSocket = 3;

// What posix_spawn is given, released whatever happens.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    explicit SpawnSetup(int socket)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, socket, kHostSocket);
        posix_spawnattr_init(&attributes);
        // Default signal handling, nothing blocked, and a process group of its own: the terminal's
        // Ctrl+C reaches the program, which ends its renderers itself.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

} // namespace

std::unique_ptr<RendererHost> RendererHost::start(const QByteArray &program)
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return nullptr;
    // The host checks that it still has this parent once it is sure to end with it.
    QByteArray parent = QByteArray::number(qint64(getpid()));
    char *arguments[] = {const_cast<char *>(program.constData()), parent.data(), nullptr};
    pid_t pid = -1;
    const int failed = [&] {
        const SpawnSetup setup(sockets[1]);
        return posix_spawn(&pid, program.constData(), &setup.actions, &setup.attributes, arguments, environ);
    }();
    close(sockets[1]);
    if (failed != 0) {
        close(sockets[0]);
        errno = failed;
        return nullptr;
    }
    return std::unique_ptr<RendererHost>(new RendererHost(pid, sockets[0]));
}

RendererHost::RendererHost(int pid, int socket)
    : pid_(pid)
    , socket_(socket)
{
}

RendererHost::~RendererHost()
{
    close(socket_);
    const int pidfd = int(syscall(SYS_pidfd_open, pid_, 0));
    pollfd ended{pidfd, POLLIN, 0};
    if (pidfd < 0 || poll(&ended, 1, 1000) != 1)
        kill(pid_, SIGKILL);
    if (pidfd >= 0)
        close(pidfd);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::unique_ptr<RendererProcess> RendererHost::make()
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return nullptr;
    Forked forked;
    {
        const std::lock_guard lock(mutex_);
        if (askForRenderer(socket_, sockets[1]))
            forked = receiveRenderer(socket_);
    }
    close(sockets[1]);
    if (forked.pid < 0) {
        close(sockets[0]);
        return nullptr;
    }
    return std::make_unique<RendererProcess>(forked.pid, forked.pidfd, sockets[0]);
}

} // namespace Renderer
