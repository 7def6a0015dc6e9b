#include "renderer/RendererProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Renderer {

namespace {

// The renderer's end of the socket, as it finds it.
constexpr int kRendererSocket = 3;

// What posix_spawn is given, released whatever happens.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup(int socket)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, socket, kRendererSocket);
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

std::unique_ptr<RendererProcess> RendererProcess::start(const QByteArray &program)
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return nullptr;
    // The renderer checks that it still has this parent once it is sure to end with it.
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
    return std::unique_ptr<RendererProcess>(new RendererProcess(pid, sockets[0]));
}

RendererProcess::RendererProcess(pid_t pid, int socket)
    : pid_(pid)
    , socket_(socket)
{
}

RendererProcess::~RendererProcess()
{
    end(true);
    close(socket_);
}

RendererProcess::Outcome RendererProcess::end(bool kill)
{
    if (ended_)
        return Outcome::Died;
    ended_ = true;
    if (kill)
        ::kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == kOverBoundStatus ? Outcome::OverBound : Outcome::Died;
}

void RendererProcess::kill() const
{
    if (!ended_)
        ::kill(pid_, SIGKILL);
}

bool RendererProcess::ready() const
{
    // An idle renderer never speaks: anything to read, or a closed socket, means it has ended.
    pollfd idle{socket_, POLLIN, 0};
    return !ended_ && poll(&idle, 1, 0) == 0;
}

bool RendererProcess::ask(const PageRequest &request)
{
    asked_ = request.pixels;
    if (!ended_ && sendRequest(socket_, request))
        return true;
    end(true);
    return false;
}

std::optional<RendererProcess::Result> RendererProcess::answer(int milliseconds)
{
    if (ended_)
        return Result{Outcome::Died, {}};
    pollfd answer{socket_, POLLIN, 0};
    const int ready = poll(&answer, 1, milliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return std::nullopt;
    Received received = ready > 0 ? receivePage(socket_, asked_) : Received();
    switch (received.answer) {
    case Answer::Page:
        return Result{Outcome::Made, std::move(received.page)};
    case Answer::NoPage:
        return Result{Outcome::NoPage, {}};
    case Answer::Broken:
        break;
    }
    // It ended (its socket closed with it), or it said something else: ended either way.
    return Result{end(true), {}};
}

} // namespace Renderer
