#include "platform/Ownership.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace Ownership {

std::optional<Owner> ofNewIn(int folderFd)
{
    struct stat folder {};
    if (::geteuid() != 0 || ::fstat(folderFd, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid == 0)
        return std::nullopt;
    return Owner{folder.st_uid, folder.st_gid};
}

std::optional<uid_t> makeFolder(int folderFd, const char *name)
{
    const std::optional<Owner> owner = ofNewIn(folderFd);
    const auto madeBy = [&](uid_t user) { return ::mkdirat(folderFd, name, 0777) == 0 ? std::optional(user) : std::nullopt; };
    if (!owner)
        return madeBy(::geteuid());
    // The file-system ids belong to the calling thread alone and are set back before it returns.
    // Neither call reports an error: each answers the id it replaced, so an id is read back with
    // an invalid one (-1), which changes nothing. While the user id is not 0 root's overriding of
    // permissions is gone, so the user's own permissions decide.
    const auto userNow = [] { return uid_t(::setfsuid(uid_t(-1))); };
    const auto groupNow = [] { return gid_t(::setfsgid(gid_t(-1))); };
    const gid_t rootsGroup = gid_t(::setfsgid(owner->group));
    ::setfsuid(owner->user);
    const bool asOwner = userNow() == owner->user && groupNow() == owner->group;
    std::optional<uid_t> made = asOwner ? madeBy(owner->user) : std::nullopt;
    const int error = errno;
    ::setfsuid(0);
    ::setfsgid(rootsGroup);
    if (userNow() != 0 || groupNow() != rootsGroup)
        std::abort(); // a thread that cannot be root again must not go on as someone else
    // Ids the system cannot take (an owner outside a container's mapped ids) leave the folder
    // root's, as a folder that could not be given.
    if (!asOwner)
        return madeBy(0);
    errno = error;
    return made;
}

bool give(int fd, const Owner &owner)
{
    // The empty path names the descriptor itself, whatever kind it is.
    return ::fchownat(fd, "", owner.user, owner.group, AT_EMPTY_PATH) == 0;
}

} // namespace Ownership
