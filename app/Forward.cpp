/*
 * Plays the Forward sound through one QSoundEffect kept under the app.
 */
#include "app/Forward.h"

#include "app/App.h"

#include <QSoundEffect>
#include <QUrl>

namespace Forward {

void Play(App &app)
{
    // The effect is found by its object name, so later calls reuse it.
    auto *sound = app.findChild<QSoundEffect *>(QStringLiteral("Forward"), Qt::FindDirectChildrenOnly);
    if (!sound) {
        sound = new QSoundEffect(&app);
        sound->setObjectName(QStringLiteral("Forward"));
        sound->setSource(QUrl(QStringLiteral("qrc:/forward.wav")));
    }
    sound->play();
}

} // namespace Forward
