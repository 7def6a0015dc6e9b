#pragma once
// The clipboard sound "Forward": a short tone of our own in the resources, made on first use
// as a child of the application object and kept. Silent without an audio device.
class App;

namespace Forward {

void Play(App &app);

} // namespace Forward
