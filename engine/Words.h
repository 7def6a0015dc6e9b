#pragma once
// Option words, action words and kind texts are compared without regard to letter case.
#include <QString>

#include <utility>

namespace Engine {

inline bool sameWord(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// What a job was asked to do, read once from its action word.
enum class Action {
    ConvertFiles,   // the batch, its files shown when done
    MailFiles,      // the batch into the mail staging folder, then handed to the mail program
    ShowPreview,    // the selected row on the canvas
    Other,          // any other word: the job does nothing
};

inline Action actionOf(const QString &word)
{
    for (const auto &[text, action] : {std::pair{"ConvertFiles", Action::ConvertFiles},
                                       std::pair{"MailFiles", Action::MailFiles},
                                       std::pair{"ShowPreview", Action::ShowPreview}}) {
        if (sameWord(word, QLatin1String(text)))
            return action;
    }
    return Action::Other;
}

} // namespace Engine
