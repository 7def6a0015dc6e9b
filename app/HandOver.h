#pragma once
// What every start does first, before anything needs a display: when the program already runs for
// this user and preferences folder on this machine, the start hands its documents to it and ends,
// reading neither the store nor any folder; otherwise it is to become that program. A program
// that is starting or quitting holds the start lock without listening: the start waits until it
// listens, or until it has ended and this start can become the program.
#include "app/HandOverLock.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

struct HandOver {
    enum class Outcome {
        Taken,       // the running program has the documents: this start ends with status 0
        RunProgram,  // no program here: this start becomes the program and listens at `endpoint`
        Failed,      // this start ends with status 1 and `message`, having changed nothing
    };

    // How long a later start waits for the running program's answer, or for a program that is
    // quitting to end, from its first step.
    static constexpr std::chrono::milliseconds AnswerWait{15000};

    // Offers `documents`, made absolute, to the program running for `preferencesFolder`.
    static HandOver offer(const QString &preferencesFolder, const QStringList &documents,
                          std::chrono::milliseconds answerWait = AnswerWait);

    Outcome outcome = Outcome::Failed;
    QString message;  // for Failed: one line for standard error
    QString endpoint; // for RunProgram: where to listen; empty when this run takes no hand-over
    // For RunProgram: the start lock, held until the program ends (none taken without an endpoint).
    std::optional<HandOverLock> startLock;
};
