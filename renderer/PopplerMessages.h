#pragma once
// Poppler reports each damaged token of a page on a line of its own: a crafted page gives
// megabytes of lines a second, which a desktop session keeps in its log. Its messages come here
// instead of to standard error. Poppler has one handler per process, so each process that opens
// PDF documents chooses once, before it opens the first.
class QString;

namespace Renderer {

// Drops every message of Poppler in this process (the program, which only reads page counts and
// sizes). Installed once, however often it is called.
void dropPopplerMessages();

// Passes the first few messages of each document to standard error and drops the rest (the
// renderer). Lives as long as the process opens documents.
class PopplerMessages {
public:
    static constexpr int kLinesPerDocument = 5;

    PopplerMessages();
    PopplerMessages(const PopplerMessages &) = delete;
    PopplerMessages &operator=(const PopplerMessages &) = delete;

    // A new document: its first lines pass again.
    void nextDocument() { left_ = kLinesPerDocument; }

private:
    void pass(const QString &message);
    int left_ = kLinesPerDocument;
};

} // namespace Renderer
