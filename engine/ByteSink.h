#pragma once
// Where an encoder's output goes as it is made: each call takes the next bytes of the file and
// says whether they arrived.
#include <QtGlobal>

#include <functional>

namespace Engine {

using ByteSink = std::function<bool(const char *data, qint64 length)>;

} // namespace Engine
