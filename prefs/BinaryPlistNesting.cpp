// The nesting check of a binary property list, made on its object table before libplist builds
// any object: libplist's conversion of a deeply nested list costs memory and time far beyond the
// file's size, and recurses once per level.
#include "prefs/BinaryPlist.h"

#include <cstdint>
#include <vector>

namespace BinaryPlist {

namespace {

constexpr qsizetype HeaderSize = 8;   // "bplist00"
constexpr qsizetype TrailerSize = 32;

enum class Mark : std::uint8_t { New, Open, Done };

class ObjectTable {
public:
    explicit ObjectTable(const QByteArray &bytes) : bytes_(bytes) {}

    // Reads the trailer; false when it describes no table inside the file.
    bool readTrailer()
    {
        const qsizetype size = bytes_.size();
        if (size < HeaderSize + TrailerSize)
            return false;
        const qsizetype t = size - TrailerSize;
        offsetSize_ = int(byte(t + 6));
        refSize_ = int(byte(t + 7));
        count_ = number(t + 8, 8);
        top_ = number(t + 16, 8);
        tableAt_ = number(t + 24, 8);
        end_ = std::uint64_t(t);
        const bool sizes = offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8;
        return sizes && count_ >= 1 && top_ < count_ && tableAt_ >= std::uint64_t(HeaderSize) && tableAt_ <= end_
            && count_ <= (end_ - tableAt_) / std::uint64_t(offsetSize_);
    }

    std::uint64_t count() const { return count_; }
    std::uint64_t top() const { return top_; }

    // The references of object `i` and whether it is a dictionary, array or set: false when the
    // object lies outside the file or refers outside the table. Other values have no references.
    bool references(std::uint64_t i, std::vector<std::uint64_t> &out, bool &container) const
    {
        out.clear();
        container = false;
        const std::uint64_t at = number(tableAt_ + i * std::uint64_t(offsetSize_), offsetSize_);
        if (at < std::uint64_t(HeaderSize) || at >= tableAt_)
            return false;
        const int marker = byte(at);
        const int kind = marker >> 4;
        const bool dict = kind == 0xD;
        container = dict || kind == 0xA || kind == 0xC;
        if (!container)
            return true;
        std::uint64_t n = std::uint64_t(marker & 0xF);
        std::uint64_t pos = at + 1;
        if (n == 0xF) {  // the count follows as an integer object
            if (pos >= tableAt_ || (byte(pos) >> 4) != 0x1)
                return false;
            const int width = 1 << (byte(pos) & 0xF);
            if (width > 8 || pos + 1 + std::uint64_t(width) > tableAt_)
                return false;
            n = number(pos + 1, width);
            pos += 1 + std::uint64_t(width);
        }
        const std::uint64_t refs = dict ? 2 * n : n;
        if (n > tableAt_ || refs > (tableAt_ - pos) / std::uint64_t(refSize_))
            return false;
        out.reserve(std::size_t(refs));
        for (std::uint64_t k = 0; k < refs; ++k) {
            const std::uint64_t ref = number(pos + k * std::uint64_t(refSize_), refSize_);
            if (ref >= count_)
                return false;
            out.push_back(ref);
        }
        return true;
    }

private:
    int byte(std::uint64_t at) const { return std::uint8_t(bytes_.at(qsizetype(at))); }

    std::uint64_t number(std::uint64_t at, int width) const
    {
        std::uint64_t value = 0;
        for (int k = 0; k < width; ++k)
            value = (value << 8) | std::uint64_t(byte(at + std::uint64_t(k)));
        return value;
    }

    const QByteArray &bytes_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t tableAt_ = 0;
    std::uint64_t end_ = 0;
};

struct Frame {
    std::uint64_t object;
    std::vector<std::uint64_t> refs;
    std::size_t next = 0;
    int height = 1;  // the container's level and those of its deepest child seen so far
};

} // namespace

bool nestsWithin(const QByteArray &binary, int maxNesting)
{
    ObjectTable table(binary);
    if (maxNesting < 1 || !table.readTrailer())
        return false;
    // Depth-first over the object graph, each object visited once: an object reached again
    // brings the height found at its first visit; one reached while open is inside itself.
    // Heights count containers only: a plain value adds no level.
    std::vector<Mark> marks(std::size_t(table.count()), Mark::New);
    std::vector<int> heights(std::size_t(table.count()), 0);
    std::vector<Frame> path;
    bool container = false;
    path.push_back(Frame{table.top(), {}});
    if (!table.references(table.top(), path.back().refs, container))
        return false;
    marks[std::size_t(table.top())] = Mark::Open;
    while (!path.empty()) {
        Frame &frame = path.back();
        if (frame.next == frame.refs.size()) {
            marks[std::size_t(frame.object)] = Mark::Done;
            heights[std::size_t(frame.object)] = frame.height;
            const int height = frame.height;
            path.pop_back();
            if (!path.empty())
                path.back().height = std::max(path.back().height, height + 1);
            continue;
        }
        const std::uint64_t child = frame.refs[frame.next++];
        const std::size_t c = std::size_t(child);
        if (marks[c] == Mark::Open)
            return false;
        if (marks[c] == Mark::New) {
            Frame next{child, {}};
            if (!table.references(child, next.refs, container))
                return false;
            if (!next.refs.empty()) {
                if (int(path.size()) + 1 > maxNesting)
                    return false;
                marks[c] = Mark::Open;
                path.push_back(std::move(next));
                continue;
            }
            marks[c] = Mark::Done;
            heights[c] = container ? 1 : 0;
        }
        frame.height = std::max(frame.height, heights[c] + 1);
        if (int(path.size()) - 1 + frame.height > maxNesting)
            return false;
    }
    return true;
}

} // namespace BinaryPlist
