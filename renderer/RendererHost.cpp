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

// How long a host whose socket has closed has to end its renderers and itself.
constexpr int kEndMs = 250;

// Waits up to `milliseconds` for `fd` to be readable: a pidfd once its process has ended.
bool readableWithin(int fd, int milliseconds)
{
    pollfd readable{fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&readable, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready == 1 && (readable.revents & POLLIN);
}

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
    // Its pidfd reaches this very process, also once its id is free again.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        const int error = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(sockets[0]);
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<RendererHost>(new RendererHost(pid, pidfd, sockets[0]));
}

RendererHost::RendererHost(int pid, int pidfd, int socket)
    : pid_(pid)
    , pidfd_(pidfd)
    , socket_(socket)
{
}

RendererHost::~RendererHost()
{
    close(socket_);
    // A host that does not end by itself (stopped, frozen) is killed; its renderers end with it.
    if (!readableWithin(pidfd_, kEndMs)) {
        syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
        readableWithin(pidfd_, kEndMs);
    }
    // Its own child only: never waitpid(-1), which would take QProcess's children too. A host that
    // has not ended yet even now (in the kernel's hands) is left to end by itself.
    waitpid(pid_, nullptr, WNOHANG);
    close(pidfd_);
}

void RendererHost::interrupt()
{
    // Wakes a poll or recvmsg on the socket in another thread, as a close() would not.
    shutdown(socket_, SHUT_RDWR);
}

RendererHost::Made RendererHost::make()
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return {nullptr, false, errno};
    Forked forked;
    bool answered = false;
    {
        const std::lock_guard lock(mutex_);
        if (askForRenderer(socket_, sockets[1])) {
            answered = readableWithin(socket_, int(kAnswerTime.count()));
            if (answered)
                forked = receiveRenderer(socket_);
        }
    }
    close(sockets[1]);
    if (forked.pid < 0) {
        close(sockets[0]);
        // A refusal names its reason; a host that says nothing in time, or ended, is gone.
        return {nullptr, !answered || forked.error == 0, forked.error};
    }
    return {std::make_unique<RendererProcess>(forked.pid, forked.pidfd, sockets[0]), false, 0};
}

} // namespace Renderer
