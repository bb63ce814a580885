/*
 * Binds document reading to Python. dez.read loads a whole file into a ReadDocument, and
 * dez.stream hands out one ReadTable at a time through a dez::Reader. Both paths take their input
 * through sourceOf (a path, bytes or another buffer) and optionsOf, and release the GIL while the
 * C++ reader works. They wrap the file's styles in a StyleBook that every table read from that
 * file shares. A ReadTable keeps its dez::Table and builds its Python lists anew from it on each
 * property access, and a dez::ReadError is raised in Python as dez._errors.ReadError.
 */
#include "read.h"

#include "read_style.h"
#include "style_value.h"

#include <dez/read.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace py = pybind11;

namespace dez::python {
namespace {

// The styles of one file, found by id.
struct StyleBook {
    // Owns the styles that byId points into, so the vector must not change after construction, and
    // a StyleBook must not be copied or moved, or byId would point at another object's elements.
    std::vector<dez::Style> styles;
    std::unordered_map<std::string, const dez::Style*> byId;

    explicit StyleBook(std::vector<dez::Style> list) : styles(std::move(list))
    {
        // emplace keeps the first style of a repeated id, so find returns that one.
        for (const dez::Style& style : styles) byId.emplace(style.id, &style);
    }
    const dez::Style* find(const std::string& id) const
    {
        // An empty id means no style was set and gives null without a lookup, so combineStyles
        // treats that level as unset.
        if (id.empty()) return nullptr;
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    }
    py::dict toDict() const
    {
        py::dict dict;
        // Assigning by id means a repeated id leaves the last such style in the dict.
        for (const dez::Style& style : styles) dict[py::str(style.id)] = styleValueOf(style);
        return dict;
    }
};

// Holds the StyleBook by shared pointer, so a table's styles stay valid after the ReadDocument or
// Stream that read it is gone; cellStyles resolves its ids here.
struct ReadTable {
    std::shared_ptr<const StyleBook> book;
    dez::Table table;
};

// Each field is None where the file sets nothing: a negative width or an empty style id (see the
// columns property).
struct ReadColumn {
    std::optional<int> width;
    std::optional<std::string> styleId;
};

// Rows count from the table's top; head tells which list of the table the block came from.
struct ReadMerge {
    int top, left, bottom, right;
    bool head;
};

// Decodes strictly, so invalid UTF-8 raises Python's UnicodeDecodeError through error_already_set
// instead of yielding a str; reinterpret_steal takes over the new reference.
py::str text(const std::string& value)
{
    PyObject* object = PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "strict");
    if (!object) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(object);
}

py::list rowTexts(const std::vector<dez::Row>& rows)
{
    // The lists are made at full size and filled with PyList_SET_ITEM, which steals a reference,
    // so release() hands each owned object to its slot and every slot gets written exactly once.
    py::list list(rows.size());
    std::size_t i = 0;
    for (const dez::Row& row : rows) {
        py::list cells(row.cells.size());
        std::size_t j = 0;
        for (const dez::Cell& cell : row.cells) PyList_SET_ITEM(cells.ptr(), j++, text(cell.text).release().ptr());
        PyList_SET_ITEM(list.ptr(), i++, cells.release().ptr());
    }
    return list;
}

// The larger of the declared column count and the longest head or body row; 3 declared columns and
// a row of 5 cells give 5.
std::size_t widestRow(const dez::Table& table)
{
    std::size_t width = table.columns.size();
    for (const auto* rows : {&table.headRows, &table.bodyRows})
        for (const dez::Row& row : *rows) width = std::max(width, row.cells.size());
    return width;
}

// Every column's texts, head rows first, each column as long as the table
// is and as many columns as the widest row or the column list has; missing
// cells are "".
py::list columnTexts(const dez::Table& table)
{
    // Transposes the rows: each column list is made at full height, and r runs across head rows,
    // then body rows, giving the slot to fill.
    const std::size_t width = widestRow(table);
    const std::size_t height = table.headRows.size() + table.bodyRows.size();
    // One "" object serves every empty or missing cell, taken with inc_ref because each slot
    // steals a reference; with width 3, a row of 2 cells puts "" in column 2.
    const py::str empty("");
    std::vector<py::list> columns;
    columns.reserve(width);
    for (std::size_t c = 0; c < width; ++c) columns.emplace_back(height);
    std::size_t r = 0;
    for (const auto* rows : {&table.headRows, &table.bodyRows}) {
        for (const dez::Row& row : *rows) {
            for (std::size_t c = 0; c < width; ++c) {
                PyObject* value = c < row.cells.size() && !row.cells[c].text.empty()
                                      ? text(row.cells[c].text).release().ptr()
                                      : empty.inc_ref().ptr();
                PyList_SET_ITEM(columns[c].ptr(), r, value);
            }
            ++r;
        }
    }
    py::list list(width);
    for (std::size_t c = 0; c < width; ++c) PyList_SET_ITEM(list.ptr(), c, columns[c].release().ptr());
    return list;
}

// The combined style of every cell, head rows first; None where no style
// sets anything. Equal combinations share one dez.Style.
py::list cellStyles(const ReadTable& read)
{
    const dez::Table& table = read.table;
    const StyleBook& book = *read.book;
    const dez::Style* tableStyle = book.find(table.styleId);
    // Caches one Python object per combination, so equal combinations share it. The key joins the
    // column, row and cell style ids with '\n'; the table style is the same for every cell and
    // stays out of it. Example: column "c1", no row style, cell "b" gives "c1\n\nb".
    std::unordered_map<std::string, py::object> made;
    py::list list;
    for (const auto* rows : {&table.headRows, &table.bodyRows}) {
        for (const dez::Row& row : *rows) {
            const dez::Style* rowStyle = book.find(row.styleId);
            py::list cells(row.cells.size());
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                // A cell beyond the declared columns has no column style.
                const std::string& columnId = c < table.columns.size() ? table.columns[c].styleId : std::string();
                const std::string key = columnId + '\n' + row.styleId + '\n' + row.cells[c].styleId;
                auto found = made.find(key);
                if (found == made.end()) {
                    const StyleValue combined = styleValueOf(
                        dez::combineStyles(tableStyle, book.find(columnId), rowStyle, book.find(row.cells[c].styleId)));
                    // A combination equal to the default StyleValue sets nothing and becomes None.
                    py::object value = combined == StyleValue {} ? py::object(py::none()) : py::cast(combined);
                    found = made.emplace(key, std::move(value)).first;
                }
                // The cached object stays in made, so the slot gets a new reference of its own.
                PyList_SET_ITEM(cells.ptr(), c, found->second.inc_ref().ptr());
            }
            list.append(std::move(cells));
        }
    }
    return list;
}

// Gives, for example, "<dez.ReadTable 'T': 1 head row, 3 body rows, 4 columns>", with the column
// count from widestRow.
std::string tableRepr(const ReadTable& read)
{
    const dez::Table& t = read.table;
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    return "<dez.ReadTable " + py::repr(text(t.name)).cast<std::string>() + ": "
           + count(t.headRows.size(), "head row", "head rows") + ", "
           + count(t.bodyRows.size(), "body row", "body rows") + ", " + count(widestRow(t), "column", "columns") + ">";
}

// Where a document comes from: a path, or bytes held for as long as reading takes.
struct Source {
    // Used only when inMemory is false; it then holds the os.fsencode result.
    std::string path;
    bool inMemory = false;
    py::object held;   // bytes object whose buffer is read
    std::string copy;  // the bytes of any other buffer
    // Views either held's buffer or copy, whichever sourceOf filled.
    std::string_view bytes;
};

Source sourceOf(const py::object& input)
{
    Source source;
    // A bytes object is read in place; keeping a reference in held keeps its buffer alive while
    // reading.
    if (py::isinstance<py::bytes>(input)) {
        source.inMemory = true;
        source.held = input;
        char* data = nullptr;
        Py_ssize_t size = 0;
        if (PyBytes_AsStringAndSize(input.ptr(), &data, &size) != 0) throw py::error_already_set();
        source.bytes = std::string_view(data, static_cast<std::size_t>(size));
    } else if (PyObject_CheckBuffer(input.ptr())) {
        source.inMemory = true;
        const py::buffer_info info = py::reinterpret_borrow<py::buffer>(input).request();
        // The byte count is items times item size; four 4-byte items give 16 bytes.
        source.copy.assign(static_cast<const char*>(info.ptr), static_cast<std::size_t>(info.size * info.itemsize));
        source.bytes = source.copy;
    } else {
        // os.fsencode turns str and os.PathLike into bytes and raises TypeError for other types.
        source.path = py::module_::import("os").attr("fsencode")(input).cast<std::string>();
    }
    return source;
}

dez::ReadOptions optionsOf(const std::optional<std::string>& codePage, bool recover)
{
    dez::ReadOptions options;
    options.codePage = codePage.value_or("");
    options.recover = recover;
    return options;
}

struct ReadDocument {
    std::string file;
    std::string lastModified;
    std::shared_ptr<const StyleBook> book;
    std::vector<std::shared_ptr<ReadTable>> tables;
    std::vector<std::string> warnings;
};

std::shared_ptr<ReadDocument> readAll(const py::object& input, const std::optional<std::string>& codePage, bool recover)
{
    // Source and options touch Python objects, so they are built before the GIL is released.
    const Source source = sourceOf(input);
    const dez::ReadOptions options = optionsOf(codePage, recover);
    dez::Document document;
    {
        py::gil_scoped_release release;
        // The Source stays alive across this call, so the bytes view it holds stays backed.
        document = source.inMemory ? dez::readDocumentFromMemory(source.bytes, options, "<bytes>")
                                   : dez::readDocument(source.path, options);
    }
    // The fields below are filled after the GIL is back; the tables and warnings are moved out of
    // document, not copied.
    auto result = std::make_shared<ReadDocument>();
    result->file = source.inMemory ? "<bytes>" : source.path;
    result->lastModified = std::move(document.lastModified);
    // One StyleBook serves every table of the document.
    result->book = std::make_shared<const StyleBook>(std::move(document.styles));
    for (dez::Table& table : document.tables)
        result->tables.push_back(std::make_shared<ReadTable>(ReadTable {result->book, std::move(table)}));
    result->warnings = std::move(document.warnings);
    return result;
}

// dez.stream(): one table at a time.
class Stream {
public:
    // Opens the reader and reads the styles and time stamp at construction, without the GIL;
    // m_source is declared first, so it is built before the body and lives for the Stream's life,
    // backing the view passed to fromMemory.
    Stream(const py::object& input, const std::optional<std::string>& codePage, bool recover)
        : m_source(sourceOf(input))
    {
        const dez::ReadOptions options = optionsOf(codePage, recover);
        py::gil_scoped_release release;
        m_reader = std::make_unique<dez::Reader>(m_source.inMemory
                                                     ? dez::Reader::fromMemory(m_source.bytes, options, "<bytes>")
                                                     : dez::Reader::open(m_source.path, options));
        m_book = std::make_shared<const StyleBook>(m_reader->styles());
        m_file = m_source.inMemory ? "<bytes>" : m_source.path;
        m_lastModified = m_reader->lastModified();
    }

    // Reads the next table and all its rows into a new ReadTable, with the GIL released.
    std::shared_ptr<ReadTable> next()
    {
        // The GIL is released inside, so another Python thread could enter next or close at the
        // same time; Busy refuses that with RuntimeError.
        Busy busy(m_busy);
        // After the end or close, m_reader is null, and every later call raises StopIteration
        // again.
        if (!m_reader) throw py::stop_iteration();
        auto table = std::make_shared<ReadTable>();
        table->book = m_book;
        bool found = false;
        {
            py::gil_scoped_release release;
            found = m_reader->nextTable(table->table);
            if (found) {
                // The reader counts the rows before the first one comes.
                table->table.headRows.reserve(static_cast<std::size_t>(table->table.headRowCount));
                table->table.bodyRows.reserve(static_cast<std::size_t>(table->table.bodyRowCount));
                dez::Row row;
                dez::Section section;
                // Each row goes to the head or body list by its section, in file order.
                while (m_reader->nextRow(row, section))
                    (section == dez::Section::Head ? table->table.headRows : table->table.bodyRows)
                        .push_back(std::move(row));
            }
        }
        // The warnings are copied out before the reader is freed, so warnings() still answers
        // after the iteration ends; reset closes the file.
        if (!found) {
            m_warnings = warningTexts();
            m_reader.reset();
            throw py::stop_iteration();
        }
        return table;
    }

    // Live warnings while the reader is open, the saved copy afterwards.
    std::vector<std::string> warnings() const { return m_reader ? warningTexts() : m_warnings; }
    const std::string& file() const { return m_file; }
    std::string lastModified() const { return m_lastModified; }
    py::dict styles() const { return m_book->toDict(); }
    // Can be called again: with m_reader already null, the copy saved at first close or at the end
    // stays.
    void close()
    {
        Busy busy(m_busy);
        if (m_reader) m_warnings = warningTexts();
        m_reader.reset();
    }

private:
    // Marks a next or close call in progress for its scope.
    class Busy {
    public:
        explicit Busy(std::atomic<bool>& flag) : m_flag(flag)
        {
            // exchange returns the earlier value, so true means another call holds the flag; the
            // constructor then throws, no destructor runs, and the flag stays with that call.
            if (m_flag.exchange(true)) throw std::runtime_error("dez: the stream is in use by another thread");
        }
        // Clears the flag however the scope ends, the StopIteration thrown by next included.
        ~Busy() { m_flag.store(false); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        std::atomic<bool>& m_flag;
    };

    std::vector<std::string> warningTexts() const
    {
        std::vector<std::string> texts;
        for (const dez::Warning& warning : m_reader->warnings()) texts.push_back(warning.toString());
        return texts;
    }

    // Declared before m_reader, so it is built before the reader and outlives it.
    Source m_source;
    std::unique_ptr<dez::Reader> m_reader;
    std::shared_ptr<const StyleBook> m_book;
    std::vector<std::string> m_warnings;
    std::string m_file;
    std::string m_lastModified;
    std::atomic<bool> m_busy {false};
};

}  // namespace

void bindReading(py::module_& module)
{
    // Handles only dez::ReadError; any other exception leaves the lambda and goes to the
    // translators tried after this one.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const dez::ReadError& error) {
            // The Python class is looked up when an error is translated, not at import.
            const py::object type = py::module_::import("dez._errors").attr("ReadError");
            // Passes file, line, column and message to the Python exception and raises it as that
            // exception's value.
            const py::object value = type(error.file(), error.line(), error.column(), error.message());
            PyErr_SetObject(type.ptr(), value.ptr());
        }
    });

    py::class_<ReadColumn>(module, "Column", "A column of a table read back: its width and style id, or None.")
        .def_readonly("width", &ReadColumn::width, "Width in pixels, or None: the table's column_width.")
        .def_readonly("style_id", &ReadColumn::styleId, "Id of the column's style, or None.")
        .def("__repr__", [](const ReadColumn& c) {
            return "Column(width=" + py::repr(py::cast(c.width)).cast<std::string>()
                   + ", style_id=" + py::repr(py::cast(c.styleId)).cast<std::string>() + ")";
        });

    // The fields are copied as the file holds them; the view's checks for inverted, outside or
    // overlapping blocks are not applied.
    py::class_<ReadMerge>(module, "MergeBlock",
                          "A merge block as the file holds it, unchecked: rows count from the top of the table, "
                          "head rows included; bottom and right are included.")
        .def_readonly("top", &ReadMerge::top)
        .def_readonly("left", &ReadMerge::left)
        .def_readonly("bottom", &ReadMerge::bottom)
        .def_readonly("right", &ReadMerge::right)
        .def_readonly("head", &ReadMerge::head, "True for a block filed with the head.")
        .def("__eq__",
             [](const ReadMerge& a, const ReadMerge& b) {
                 // Equal only when all five fields match, head included.
                 return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right
                        && a.head == b.head;
             })
        .def("__repr__", [](const ReadMerge& m) {
            return "MergeBlock(top=" + std::to_string(m.top) + ", left=" + std::to_string(m.left)
                   + ", bottom=" + std::to_string(m.bottom) + ", right=" + std::to_string(m.right)
                   + ", head=" + (m.head ? "True" : "False") + ")";
        });

    // The shared_ptr holder lets ReadDocument.tables and Python references own a table together.
    py::class_<ReadTable, std::shared_ptr<ReadTable>>(module, "ReadTable",
                                                      "A table read back from a document. The lists are built anew on "
                                                      "every access, so keep one you use often.")
        .def_property_readonly("name", [](const ReadTable& t) { return text(t.table.name); })
        .def_property_readonly(
            "style_id",
            [](const ReadTable& t) {
                // An empty id gives None, not "".
                return t.table.styleId.empty() ? py::object(py::none()) : py::object(text(t.table.styleId));
            },
            "Id of the table's style, or None.")
        .def_property_readonly("row_height", [](const ReadTable& t) { return t.table.rowHeight; })
        .def_property_readonly("head_row_height", [](const ReadTable& t) { return t.table.headRowHeight; })
        .def_property_readonly("column_width", [](const ReadTable& t) { return t.table.columnWidth; })
        .def_property_readonly(
            "columns",
            [](const ReadTable& t) {
                std::vector<ReadColumn> columns;
                for (const dez::Column& c : t.table.columns)
                    columns.push_back({c.width < 0 ? std::nullopt : std::optional<int>(c.width),
                                       c.styleId.empty() ? std::nullopt : std::optional<std::string>(c.styleId)});
                return columns;
            },
            "The columns the file lists, with their widths and styles.")
        .def_property_readonly(
            "merges",
            [](const ReadTable& t) {
                std::vector<ReadMerge> merges;
                // Head blocks come first, then body blocks, each in file order.
                for (const auto& b : t.table.headMerges) merges.push_back({b.top, b.left, b.bottom, b.right, true});
                for (const auto& b : t.table.bodyMerges) merges.push_back({b.top, b.left, b.bottom, b.right, false});
                return merges;
            },
            "The merge blocks, the head's first.")
        .def_property_readonly(
            "grid",
            [](const ReadTable& t) {
                py::dict grid;
                grid["head_vertical"] = t.table.headVertical;
                grid["head_horizontal"] = t.table.headHorizontal;
                grid["body_vertical"] = t.table.bodyVertical;
                grid["body_horizontal"] = t.table.bodyHorizontal;
                return grid;
            },
            "Which grid lines are shown, in the head and in the body.")
        .def_property_readonly("head_row_count", [](const ReadTable& t) { return t.table.headRows.size(); })
        .def_property_readonly("body_row_count", [](const ReadTable& t) { return t.table.bodyRows.size(); })
        .def("__len__", [](const ReadTable& t) { return t.table.headRows.size() + t.table.bodyRows.size(); })
        .def_property_readonly(
            "head_rows", [](const ReadTable& t) { return rowTexts(t.table.headRows); },
            "The head rows' texts, a list of lists of str.")
        .def_property_readonly(
            "body_rows", [](const ReadTable& t) { return rowTexts(t.table.bodyRows); },
            "The body rows' texts, a list of lists of str.")
        .def_property_readonly(
            "rows",
            [](const ReadTable& t) {
                // Concatenates head rows and body rows into one list.
                py::list rows = rowTexts(t.table.headRows);
                for (auto row : rowTexts(t.table.bodyRows)) rows.append(row);
                return rows;
            },
            "Every row's texts, head rows first. Rows may differ in length.")
        .def_property_readonly("cell_styles", &cellStyles,
                               "The style each cell shows, shaped like rows: the table's, column's, row's and "
                               "cell's styles combined, or None where none sets anything.")
        .def(
            "column_texts", [](const ReadTable& t) { return columnTexts(t.table); },
            "Every column's texts, head rows first, each as long as the table; missing cells are \"\".")
        .def(
            "to_dataframe",
            [](const py::object& self, int headRows) {
                // Imports dez._pandas at each call, so that module loads only when a DataFrame is
                // asked for.
                return py::module_::import("dez._pandas").attr("to_dataframe")(self, headRows);
            },
            py::arg("head_rows") = 1,
            R"doc(The table as a pandas DataFrame of strings.

The first head_rows rows (of all rows, head rows first) name the columns;
several give a MultiIndex, none numbers them. Empty cells are "".)doc")
        .def("__repr__", &tableRepr);

    py::class_<ReadDocument, std::shared_ptr<ReadDocument>>(module, "ReadDocument",
                                                            "A whole document read back by dez.read().")
        .def_readonly("file", &ReadDocument::file, "The path read, or \"<bytes>\".")
        .def_readonly("last_modified", &ReadDocument::lastModified, "The time stamp the file holds.")
        .def_property_readonly(
            "styles", [](const ReadDocument& d) { return d.book->toDict(); },
            "The styles the file defines, by id, as dez.Style values.")
        .def_readonly("tables", &ReadDocument::tables, "The tables, in file order.")
        .def_readonly("warnings", &ReadDocument::warnings,
                      "What the reader passed over or could not resolve, as \"FILE:LINE:COLUMN: message\".")
        .def("__repr__", [](const ReadDocument& d) {
            // Counts tables and warnings with the singular for exactly one, as tableRepr does.
            const std::size_t n = d.tables.size(), w = d.warnings.size();
            return "<dez.ReadDocument " + py::repr(py::str(d.file)).cast<std::string>() + ": " + std::to_string(n)
                   + (n == 1 ? " table, " : " tables, ") + std::to_string(d.book->styles.size()) + " styles, "
                   + std::to_string(w) + (w == 1 ? " warning>" : " warnings>");
        });

    // The returned shared pointer becomes the Python object's holder.
    module.def("read", &readAll, py::arg("source"), py::arg("code_page") = py::none(), py::arg("recover") = false,
               R"doc(Reads a whole document into memory.

source: a path (str or os.PathLike) or the file's bytes.
code_page: the file's code page, an iconv name; None: the file is UTF-8.
recover: read texts with a bare '&' or '<' literally, as files from writers
that did not escape need.
Raises dez.ReadError, with file, line, column and message, when the input
is no such document. Other threads run while the file is read.)doc");

    // The iterator and context manager protocols both return the Stream itself; __exit__ closes it
    // and returns None, so exceptions pass through.
    py::class_<Stream>(module, "Stream",
                       R"doc(Reads a document one table at a time: iterate to get each table with its rows.

Only the styles and one table are held, so memory stays bounded by the
largest table. Use as a context manager to close the file early.)doc")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &Stream::next)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Stream& s, const py::args&) { s.close(); })
        .def("close", &Stream::close, "Closes the file; iteration ends.")
        .def_property_readonly("file", &Stream::file)
        .def_property_readonly("last_modified", &Stream::lastModified)
        .def_property_readonly("styles", &Stream::styles, "The styles the file defines, by id.")
        .def_property_readonly("warnings", &Stream::warnings, "The warnings so far.")
        .def("__repr__",
             [](const Stream& s) { return "<dez.Stream " + py::repr(py::str(s.file())).cast<std::string>() + ">"; });

    module.def(
        "stream",
        [](const py::object& source, const std::optional<std::string>& codePage, bool recover) {
            // Returning a unique_ptr gives the Python object sole ownership of the Stream.
            return std::make_unique<Stream>(source, codePage, recover);
        },
        py::arg("source"), py::arg("code_page") = py::none(), py::arg("recover") = false,
        "Opens a document for reading one table at a time; the arguments are read()'s. Returns a dez.Stream.");
}

}  // namespace dez::python
