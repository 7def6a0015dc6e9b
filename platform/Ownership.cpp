#include "platform/Ownership.h"

#include <fcntl.h>
#include <unistd.h>

namespace Ownership {

std::optional<Owner> ofNewIn(int folderFd)
{
    struct stat folder {};
    if (::geteuid() != 0 || ::fstat(folderFd, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid == 0)
        return std::nullopt;
    return Owner{folder.st_uid, folder.st_gid};
}

bool give(int fd, const Owner &owner)
{
    // The empty path names the descriptor itself, whatever kind it is.
    return ::fchownat(fd, "", owner.user, owner.group, AT_EMPTY_PATH) == 0;
}

} // namespace Ownership
