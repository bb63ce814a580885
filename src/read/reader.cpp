// The pull reader: a first pass over the input checks the whole file and
// collects every table's grid flags, merge blocks and row counts, since the
// file writes them after the rows and callers need them before. The second
// pass runs on a thread of its own and hands what it completes (a table's
// head, rows, the end of a table) to the caller's thread in bounded batches.
#include "read/events.h"
#include "read/input.h"
#include "read/parser.h"
#include "read/style_store.h"

#include <dez/read.h>

#include <deque>
#include <functional>
#include <new>
#include <optional>
#include <thread>
#include <utility>

namespace dez {

using read_detail::Batch;
using read_detail::Channel;
using read_detail::Event;
using read_detail::Parser;

struct Reader::Impl {
    std::string name;
    bool converted = false;          // from a code page the caller named
    std::vector<Warning> recovered;  // written by the conversion during the first pass
    std::unique_ptr<read_detail::Source> source;
    std::vector<read_detail::TableOptions> tableOptions;
    std::unique_ptr<Parser> parser;
    Channel channel;
    std::thread worker;

    // What the second pass has handed over and the caller not yet taken.
    std::deque<Event> events;
    std::deque<Table> tables;
    std::vector<Warning> warnings;
    std::string lastModified;
    read_detail::StyleStore styles;
    bool stylesReceived = false;
    bool finished = false;
    std::optional<ReadError> pending;  // thrown once the events before it are taken
    std::optional<ReadError> failure;
    std::function<void(const ReadProgress&)> progress;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        channel.close();
        if (worker.joinable()) worker.join();
    }

    // Runs `step`, keeping the first error for every later call.
    template <class F>
    auto guarded(F step)
    {
        if (failure) throw *failure;
        try {
            return step();
        } catch (const ReadError& error) {
            failure = error;
            throw;
        }
    }

    // Takes the next batch; false when there is none.
    bool receive()
    {
        if (finished) {
            if (pending) throw *pending;
            return false;
        }
        Batch batch = channel.receive();
        // The second pass's progress is told on the caller's thread, as batches arrive.
        if (progress) progress(ReadProgress {2, 2, batch.bytesRead, source->size()});
        for (Event& event : batch.events) events.push_back(std::move(event));
        for (Table& table : batch.tables) tables.push_back(std::move(table));
        for (Warning& warning : batch.warnings) warnings.push_back(std::move(warning));
        if (batch.lastModified) lastModified = std::move(*batch.lastModified);
        if (batch.stylesComplete) stylesReceived = true;
        if (batch.error) pending = std::move(batch.error);
        if (batch.finished) finished = true;
        return true;
    }

    void start()
    {
        {
            Parser first(*source, name, true, converted);
            if (progress) first.onProgress([this](long long bytes) { progress({1, 2, bytes, source->size()}); });
            first.run();
            tableOptions = first.takeOptions();
            styles.reserve(first.styleCount());
        }
        source->rewind();
        parser = std::make_unique<Parser>(*source, name, false, converted);
        parser->connect(tableOptions, channel, styles, std::move(recovered));
        recovered.clear();
        worker = std::thread([this] {
            std::optional<ReadError> error;
            try {
                parser->run();
            } catch (const ReadError& failed) {
                error = failed;
            } catch (const std::bad_alloc&) {
                error.emplace(name, 0, 0, "out of memory");
            } catch (const std::exception& failed) {
                error.emplace(name, 0, 0, failed.what());
            }
            parser->sendLast(std::move(error));
        });
        while (!stylesReceived && receive()) {
        }
        if (!stylesReceived && pending) throw *pending;
    }

    static std::unique_ptr<Impl> make(std::unique_ptr<read_detail::Source> source, const ReadOptions& options,
                                      const std::string& name)
    {
        auto impl = std::make_unique<Impl>();
        impl->name = name;
        impl->progress = options.progress;
        impl->converted = !options.codePage.empty();
        if (!options.codePage.empty() || options.recover)
            source = read_detail::convertedSource(std::move(source), options, name, impl->recovered);
        if (!source->rewindable()) source = read_detail::spooledSource(std::move(source), name);
        impl->source = std::move(source);
        impl->start();
        return impl;
    }
};

Reader::Reader(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

Reader Reader::open(const std::string& path, const ReadOptions& options)
{
    const std::string name = path == "-" ? "<stdin>" : path;
    return Reader(Impl::make(read_detail::fileSource(path, name), options, name));
}

Reader Reader::fromMemory(std::string_view bytes, const ReadOptions& options, const std::string& name)
{
    return Reader(Impl::make(read_detail::memorySource(bytes), options, name));
}

const std::string& Reader::fileName() const
{
    return m_impl->name;
}
int Reader::tableCount() const
{
    return static_cast<int>(m_impl->tableOptions.size());
}
const std::string& Reader::lastModified() const
{
    return m_impl->lastModified;
}
std::size_t Reader::styleCount() const
{
    return m_impl->styles.size();
}
const Style* Reader::findStyle(std::string_view id) const
{
    return m_impl->styles.find(id);
}

std::vector<Style> Reader::styles() const
{
    return m_impl->styles.all();
}
const std::vector<Warning>& Reader::warnings() const
{
    return m_impl->warnings;
}

bool Reader::nextTable(Table& table)
{
    return m_impl->guarded([&] {
        Impl& impl = *m_impl;
        for (;;) {
            while (!impl.events.empty()) {
                Event& event = impl.events.front();
                if (event.type == Event::DocumentEnd) return false;
                if (event.type == Event::TableReady) {
                    table = std::move(impl.tables.front());
                    impl.tables.pop_front();
                    impl.events.pop_front();
                    return true;
                }
                impl.events.pop_front();
            }
            if (!impl.receive()) return false;
        }
    });
}

bool Reader::nextRow(Row& row, Section& section)
{
    return m_impl->guarded([&] {
        Impl& impl = *m_impl;
        for (;;) {
            if (!impl.events.empty()) {
                Event& event = impl.events.front();
                if (event.type != Event::RowReady) return false;
                row = std::move(event.row);
                section = event.section;
                impl.events.pop_front();
                return true;
            }
            if (!impl.receive()) return false;
        }
    });
}

}  // namespace dez
