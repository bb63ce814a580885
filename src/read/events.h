// What the second pass hands to the pull reader: tables, rows and the end of
// the document, in bounded batches from the parsing thread to the caller's.
#ifndef DEZ_READ_EVENTS_H
#define DEZ_READ_EVENTS_H

#include <dez/read.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dez::read_detail {

// What the pull calls hand out, in file order.
struct Event {
    enum Type {
        TableReady,
        RowReady,
        TableEnd,
        DocumentEnd
    } type;
    Section section = Section::Body;
    Row row;
};

// What the first pass keeps of a table.
struct TableOptions {
    std::vector<MergeBlock> headMerges, bodyMerges;
    bool headVertical = true, headHorizontal = true, bodyVertical = true, bodyHorizontal = true;
    long long headRowCount = 0, bodyRowCount = 0;
    long long widestRow = 0;
    std::vector<bool> decimalColumns;
    std::vector<bool> textColumns;  // body texts that are not plain decimals
};

// What the second pass hands to the caller's thread at a time.
struct Batch {
    std::deque<Event> events;
    std::deque<Table> tables;
    std::vector<Warning> warnings;
    std::optional<std::string> lastModified;
    bool stylesComplete = false;     // the style store is the caller's to read from now
    std::size_t bytes = 0;           // of the texts in `events`
    long long bytesRead = 0;         // of the input, so far
    bool finished = false;           // the last batch
    std::optional<ReadError> error;  // why the pass ended early
};

// One batch at a time from the parsing thread to the caller's.
class Channel {
public:
    // Waits until the previous batch was taken, then hands `batch` over and
    // leaves it empty. False when the reader was closed.
    bool send(Batch& batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_slot || m_closed; });
        if (m_closed) return false;
        m_slot.emplace(std::move(batch));
        batch = Batch {};
        m_changed.notify_all();
        return true;
    }

    Batch receive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_slot.has_value(); });
        Batch batch = std::move(*m_slot);
        m_slot.reset();
        m_changed.notify_all();
        return batch;
    }

    // The caller is done: the parsing thread stops at its next batch.
    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Batch> m_slot;
    bool m_closed = false;
};

}  // namespace dez::read_detail

#endif
