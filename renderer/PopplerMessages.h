#pragma once
// Poppler reports each damaged token of a page on a line of its own: a crafted page gives
// megabytes of lines a second, which a desktop session keeps in its log. Its messages come here
// instead of to standard error. Poppler has one handler per process, so each process that opens
// PDF documents chooses once, before it opens the first.
#include <algorithm>

class QString;

namespace Renderer {

// Drops every message of Poppler in this process (a process that only tries documents out, such
// as the fuzzer). Installed once, however often it is called.
void dropPopplerMessages();

// Passes the messages of each piece of work to standard error up to the lines it may still pass,
// and drops the rest (the renderer). The program counts the lines of each document of a job
// across its renderers and hands each piece of work what is left. Lives as long as the process
// opens documents.
class PopplerMessages {
public:
    static constexpr int kLinesPerDocument = 5;

    PopplerMessages();
    PopplerMessages(const PopplerMessages &) = delete;
    PopplerMessages &operator=(const PopplerMessages &) = delete;

    // The work that follows may pass `lines` lines.
    void allow(int lines)
    {
        left_ = std::max(lines, 0);
        passed_ = 0;
    }
    // The lines it passed since.
    int passed() const { return passed_; }

private:
    void pass(const QString &message);
    int left_ = 0;
    int passed_ = 0;
};

} // namespace Renderer
