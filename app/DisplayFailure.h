#pragma once
// A start that becomes the program but can open no display. Qt finds out while the application
// object is made: it warns ("could not connect to display") and then ends the program with a fatal
// message, an abort and a core dump. For as long as an object of this class lives, Qt's messages
// are held: a fatal one becomes one line on standard error followed by Qt's own words (the
// messages held, then the fatal one, which names the plug-ins), the start lock is removed, and the
// start ends at once with status 1; the others go on to the handler that was there before, once
// the object goes. Make it just around the application object.
class HandOverLock;

class DisplayFailure {
public:
    explicit DisplayFailure(const HandOverLock &startLock);
    DisplayFailure(const DisplayFailure &) = delete;
    DisplayFailure &operator=(const DisplayFailure &) = delete;
    ~DisplayFailure();
};
