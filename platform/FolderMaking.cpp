/*
 * Both calls walk the path with FolderWalk, making missing folders; makePath only checks that the
 * walk ended open.
 */
#include "platform/FolderMaking.h"

#include "platform/FolderWalk.h"

namespace FolderMaking {

Descriptor openPath(const QString &path) { return FolderWalk::open(path, FolderWalk::Missing::Make); }

bool makePath(const QString &path) { return openPath(path).isOpen(); }

} // namespace FolderMaking
