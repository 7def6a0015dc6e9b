#pragma once

#include "engine/PictureRequest.h"

#include <QString>

// The options of a benchmark scenario (1 to 4, and 6) as the conversion job would hand them to the
// pipeline, with the output going to `folder`. The same options bench/run stores for the
// program. False for an unknown scenario.
bool scenarioRequest(int scenario, const QString &folder, Engine::PictureRequest &request);
