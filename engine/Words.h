#pragma once
// Option words, action words and kind texts are compared without regard to letter case.
#include <QString>

#include <cstddef>
#include <utility>

namespace Engine {

inline bool sameWord(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The kind a word names in a table of words and kinds; `other` when it names none.
template <typename Kind, std::size_t N>
Kind wordOf(const QString &word, const std::pair<const char *, Kind> (&table)[N], Kind other)
{
    for (const auto &[text, kind] : table) {
        if (sameWord(word, QLatin1String(text)))
            return kind;
    }
    return other;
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
    static constexpr std::pair<const char *, Action> table[] = {
        {"ConvertFiles", Action::ConvertFiles}, {"MailFiles", Action::MailFiles}, {"ShowPreview", Action::ShowPreview}};
    return wordOf(word, table, Action::Other);
}

} // namespace Engine
