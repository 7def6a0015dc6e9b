#pragma once
// The clipboard sound "Forward": a short tone of our own in the resources, made on first use
// as a child of `owner` (the application object) and kept. Silent without an audio device.
class QObject;

namespace Forward {

void Play(QObject &owner);

} // namespace Forward
