/*
 * Binds dez.Document and dez.Table for building documents through the library's document and table
 * types. A Document is a shared_ptr to a DocumentState; each Table holds that pointer and a raw
 * pointer to one TableState in the document's list, so a table keeps its whole document alive.
 * Every call that changes a document holds its busy flag through InUse for the call's whole
 * length. Cell values become UTF-8 text in cellText and reach the library through setText, which
 * also fits column widths; saves run with the GIL released.
 */
#include "write.h"

#include "layout/text_width.h"
#include "style_value.h"

#include <dez/document.h>
#include <dez/style.h>
#include <dez/table.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace py = pybind11;

namespace dez::python {
namespace {

// What the binding knows of a table: the library keeps no getters, so the
// sizes, the styles given and the fitted widths are kept here.
struct TableState {
    CZVTable* table = nullptr;  // owned by the document
    std::string name;
    // Row count as the binding has set it; only growRows and the rows setter change it.
    int rows = 0;
    int cols = 0;
    int headRows = 0;
    // Start values that the read-back properties report until a setter passes a new value to the
    // library.
    int rowHeight = 20;
    int headRowHeight = 22;
    int columnWidth = 100;
    // Fixed when the table is made; when true, setText measures every text it writes.
    bool fitWidths = false;
    // The last style set on the whole table and on the head, kept for the getters and for
    // isBoldRow; column, row and cell styles are not kept anywhere.
    std::optional<StyleValue> style;
    std::optional<StyleValue> headStyle;
    std::vector<int> widths;      // set by the caller, -1: none
    std::vector<int> textPixels;  // widest text seen while fitting, -1: none
};

// Shared by the Python Document and every Table taken from it. Tables point into `tables`, and its
// unique_ptrs keep each TableState at a fixed address while the vector grows.
struct DocumentState {
    CZVF document;
    // Set while a call works on the document, so that a second thread's call
    // fails instead of changing the document under the first.
    std::atomic<bool> busy {false};
    // Copies of the settings given to the library, kept for the properties and for repr.
    bool literalText = true;
    bool showGrid = true;
    std::vector<std::unique_ptr<TableState>> tables;
};

// Holds a document's busy flag for one call.
class InUse {
public:
    // exchange returns the old flag, and true means a call already holds it: one from another
    // thread, or Python code run during a call on this document, such as a file's write() during
    // save(). Throwing from the constructor skips the destructor, so the holder's flag stays set.
    explicit InUse(DocumentState& state) : m_state(state)
    {
        if (m_state.busy.exchange(true))
            throw std::runtime_error(
                "dez: the document is in use by another thread; a document may be used by one thread at a time");
    }
    // Clears the flag on every way out of the call, exceptions included.
    ~InUse() { m_state.busy.store(false); }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    DocumentState& m_state;
};

using Document = std::shared_ptr<DocumentState>;

// A table as Python sees it: it keeps its document alive.
struct Table {
    // Keeps the DocumentState, and with it the TableState behind `state`, alive while Python holds
    // the table.
    Document document;
    TableState* state;
};

// Sets a Python OSError and throws, so pybind11 passes that exact exception on to the caller.
[[noreturn]] void raiseOSError(const char* message)
{
    PyErr_SetString(PyExc_OSError, message);
    throw py::error_already_set();
}

// Checks a Python index against the C int range: -1 or 2**31 raise IndexError, 0 through INT_MAX
// pass unchanged.
int checkedIndex(long long value, const char* what)
{
    if (value < 0 || value > INT_MAX) throw py::index_error(std::string(what) + " out of range");
    return static_cast<int>(value);
}

// The UTF-8 text a cell gets from a Python value, or nothing for an empty
// cell (None, NaN). Strings are taken as they are; other values as str()
// gives them, floats in their shortest round-trip form, dates and times in
// ISO 8601. `scratch` holds converted texts.
std::optional<std::string_view> cellText(PyObject* value, py::object& scratch)
{
    // None and a float NaN are the only values that give no text; everything else gives some
    // string.
    if (value == Py_None) return std::nullopt;
    PyObject* text = value;
    if (!PyUnicode_Check(value)) {
        // repr gives the shortest text that reads back as the same float, e.g. 0.1 as "0.1".
        if (PyFloat_Check(value)) {
            if (std::isnan(PyFloat_AS_DOUBLE(value))) return std::nullopt;
            scratch = py::reinterpret_steal<py::object>(PyObject_Repr(value));
        } else if (PyLong_Check(value)) {
            scratch = py::reinterpret_steal<py::object>(PyObject_Str(value));
        } else if (PyObject_HasAttrString(value, "isoformat")) {
            scratch = py::reinterpret_steal<py::object>(PyObject_CallMethod(value, "isoformat", nullptr));
        } else {
            scratch = py::reinterpret_steal<py::object>(PyObject_Str(value));
        }
        // A failing repr(), str() or isoformat() leaves its Python error set, which is raised as
        // it is.
        if (!scratch) throw py::error_already_set();
        if (!PyUnicode_Check(scratch.ptr())) throw py::type_error("isoformat() did not return a str");
        // `scratch` owns the converted str and the returned view points into its UTF-8 buffer, so
        // a caller must use the view before `scratch` is assigned again, as the bulk loops do cell
        // by cell.
        text = scratch.ptr();
    }
    Py_ssize_t size = 0;
    // The UTF-8 buffer belongs to the str object and stays valid as long as that object lives.
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    if (!data) throw py::error_already_set();
    const std::string_view view(data, static_cast<std::size_t>(size));
    // The library ends a text at its first NUL, which the format cannot hold.
    if (view.find('\0') != std::string_view::npos)
        throw py::value_error("a cell text holds a NUL character, which a document cannot store");
    return view;
}

// Whether setText measures a row as bold: only head rows can be, taking the head style's bold when
// it is set, otherwise the table style's, otherwise not bold. Body rows are always measured as
// regular text.
bool isBoldRow(const TableState& state, int row)
{
    if (row >= state.headRows) return false;
    if (state.headStyle && state.headStyle->bold) return *state.headStyle->bold;
    return state.style && state.style->bold.value_or(false);
}

// Writes the text and, when fitting, keeps the widest pixel width seen per column: texts of 40 and
// then 30 pixels leave 40, and the column width changes only for the first.
void setText(TableState& state, int row, int col, std::string_view text)
{
    state.table->setCellText(row, col, CString(text));
    if (!state.fitWidths) return;
    // A fitted column widens as wider texts come; a width the caller set stays.
    const auto index = static_cast<std::size_t>(col);
    const int pixels = dez::layout::textWidth(text, isBoldRow(state, row));
    // textPixels starts at -1, so a column's first measured text always counts.
    if (pixels <= state.textPixels[index]) return;
    state.textPixels[index] = pixels;
    // widths stays -1 until set_column_width sets it; after that the caller's width stays, though
    // textPixels goes on tracking the widest text.
    if (state.widths[index] < 0) state.table->setColumnWidth(col, dez::layout::columnWidthFor(pixels));
}

// Makes the table at least `rows` rows long.
void growRows(TableState& state, int rows)
{
    // Never shrinks: a count at or below the current one leaves the table as it is.
    if (rows <= state.rows) return;
    state.rows = rows;
    state.table->SetRows(rows);
}

// Sets one cell; the row may lie past the end and lengthens the table, while a column past the end
// raises IndexError.
void setCell(const Table& table, long long row, long long col, py::handle value)
{
    InUse use(*table.document);
    TableState& state = *table.state;
    const int r = checkedIndex(row, "row");
    const int c = checkedIndex(col, "column");
    if (c >= state.cols)
        throw py::index_error("column " + std::to_string(c) + " is outside the table's " + std::to_string(state.cols)
                              + " columns");
    py::object scratch;
    // None and NaN write an empty text, so set() clears a cell, unlike fill(), which skips such
    // values.
    const auto text = cellText(value.ptr(), scratch);
    setText(state, r, c, text.value_or(std::string_view()));
    // Grows after the text is written, to cover row r: set(9, 0, ...) on a 3-row table leaves it
    // 10 rows long.
    growRows(state, r + 1);
}

// The values of one row or column of a bulk call; a string would pass as a
// sequence of one-character cells, so it is refused.
py::object bulkItems(py::handle item, const char* what)
{
    // str and bytes are sequences too, so "abc" would give three one-letter cells; both raise
    // TypeError instead.
    if (PyUnicode_Check(item.ptr()) || PyBytes_Check(item.ptr()))
        throw py::type_error(std::string("each ") + what + " must be a sequence of values, not a string");
    const std::string message = std::string("each ") + what + " must be a sequence of values";
    // PySequence_Fast returns a list or tuple as it is and copies any other iterable into a list,
    // raising TypeError with `message` when it cannot.
    PyObject* items = PySequence_Fast(item.ptr(), message.c_str());
    if (!items) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(items);
}

// Rows written so far by a bulk call, kept in the row count even when a
// later row fails.
class RowCount {
public:
    // Starts at the first row, so even a bulk call with no items makes the table at least that
    // many rows long.
    RowCount(TableState& state, int first) : m_state(state), m_end(first) {}
    // Runs on a normal return and when an exception leaves the call, so rows set before a failure
    // are counted.
    ~RowCount() { growRows(m_state, m_end); }
    RowCount(const RowCount&) = delete;
    RowCount& operator=(const RowCount&) = delete;
    // Keeps the largest end seen, so of columns of unequal length in fill_columns the longest
    // decides.
    void reached(int end) { m_end = std::max(m_end, end); }

private:
    TableState& m_state;
    int m_end;
};

// Writes rows of values from (firstRow, firstCol) downward; the length of each row is checked
// before any of its cells is set.
void fill(const Table& table, const py::iterable& rows, long long firstRow, long long firstCol)
{
    InUse use(*table.document);
    TableState& state = *table.state;
    const int row0 = checkedIndex(firstRow, "row");
    const int col0 = checkedIndex(firstCol, "column");
    // Columns left from col0: with 5 columns, col0 3 leaves 2; col0 9 is clamped to 5 and leaves
    // 0, so every non-empty row then fails.
    const int room = state.cols - std::min(col0, state.cols);
    RowCount count(state, row0);
    py::object scratch;
    long long row = row0;
    for (py::handle item : rows) {
        // `row` is a long long, so the count can pass INT_MAX and be caught here before the casts
        // below.
        if (row > INT_MAX) throw py::index_error("row out of range");
        const py::object cells = bulkItems(item, "row");
        const Py_ssize_t size = PySequence_Fast_GET_SIZE(cells.ptr());
        if (size > room)
            throw py::value_error("row " + std::to_string(row) + " has " + std::to_string(size)
                                  + " cells, more than the " + std::to_string(room) + " columns from column "
                                  + std::to_string(col0));
        PyObject** values = PySequence_Fast_ITEMS(cells.ptr());
        for (Py_ssize_t i = 0; i < size; ++i) {
            const auto text = cellText(values[i], scratch);
            // Empty values are skipped, so None keeps whatever text the cell already had.
            if (text) setText(state, static_cast<int>(row), col0 + static_cast<int>(i), *text);
        }
        // An empty row still counts, moving the table's end down by one.
        count.reached(static_cast<int>(row) + 1);
        ++row;
    }
}

// Like fill, but one column per item from col0 rightward, each starting at row0.
void fillColumns(const Table& table, const py::iterable& columns, long long firstRow, long long firstCol)
{
    InUse use(*table.document);
    TableState& state = *table.state;
    const int row0 = checkedIndex(firstRow, "row");
    const int col0 = checkedIndex(firstCol, "column");
    RowCount count(state, row0);
    py::object scratch;
    long long col = col0;
    for (py::handle item : columns) {
        // Checked before the item is read, so a col0 at or past the end fails on the first column.
        if (col >= state.cols)
            throw py::value_error("column " + std::to_string(col) + " is outside the table's "
                                  + std::to_string(state.cols) + " columns");
        const py::object cells = bulkItems(item, "column");
        const Py_ssize_t size = PySequence_Fast_GET_SIZE(cells.ptr());
        // A column that would reach past row INT_MAX is refused before any of its cells is
        // written.
        if (row0 + static_cast<long long>(size) > INT_MAX) throw py::index_error("row out of range");
        PyObject** values = PySequence_Fast_ITEMS(cells.ptr());
        for (Py_ssize_t i = 0; i < size; ++i) {
            const auto text = cellText(values[i], scratch);
            if (text) setText(state, row0 + static_cast<int>(i), static_cast<int>(col), *text);
        }
        // Columns of 3 and then 5 values from row 2 leave the table at least 7 rows long.
        count.reached(row0 + static_cast<int>(size));
        ++col;
    }
}

// Copies `style` into the document through `attach`; None attaches nothing.
template <class Attach>
void attachCopy(const StyleValue& style, Attach&& attach)
{
    // The set lives in a unique_ptr, so it is freed if attach returns false or throws; when attach
    // returns true it is released and no longer freed here.
    std::unique_ptr<CZVF_StyleAttributes> set = makeStyleAttributes(style);
    if (attach(set.get())) set.release();
}

// The same range check as checkedIndex, then the column must exist: with 4 columns, 4 raises
// IndexError.
int checkedColumn(const TableState& state, long long col)
{
    const int c = checkedIndex(col, "column");
    if (c >= state.cols)
        throw py::index_error("column " + std::to_string(c) + " is outside the table's " + std::to_string(state.cols)
                              + " columns");
    return c;
}

// e.g. name "t", 1 row, 3 columns and 1 head row give "<dez.Table 't': 1 row x 3 columns, 1 head
// row>"; the head part is left out when there are none.
std::string tableRepr(const Table& table)
{
    const TableState& s = *table.state;
    std::string text = "<dez.Table " + py::repr(py::str(s.name)).cast<std::string>() + ": " + std::to_string(s.rows)
                       + (s.rows == 1 ? " row" : " rows") + " x " + std::to_string(s.cols)
                       + (s.cols == 1 ? " column" : " columns");
    if (s.headRows > 0) text += ", " + std::to_string(s.headRows) + (s.headRows == 1 ? " head row" : " head rows");
    return text + ">";
}

// Checks the arguments, builds the library table and its TableState, hands the table to the
// document and returns a Table sharing the document.
Table addTable(const Document& document, long long rows, long long cols, const std::optional<std::string>& name,
               long long headRows, bool fitWidths)
{
    InUse use(*document);
    if (rows < 0 || rows > INT_MAX) throw py::value_error("rows must be between 0 and 2147483647");
    if (cols < 0 || cols > INT_MAX) throw py::value_error("cols must be between 0 and 2147483647");
    if (headRows < 0 || headRows > INT_MAX) throw py::value_error("head_rows must not be negative");
    auto state = std::make_unique<TableState>();
    // The unique_ptr frees the table if anything throws before the document takes it.
    auto table = std::make_unique<CZVTable>(static_cast<int>(rows), static_cast<int>(cols));
    state->table = table.get();
    state->rows = static_cast<int>(rows);
    state->cols = static_cast<int>(cols);
    state->fitWidths = fitWidths;
    // Every column starts at -1 in both lists: no width from the caller and no text measured yet.
    state->widths.assign(static_cast<std::size_t>(cols), -1);
    state->textPixels.assign(static_cast<std::size_t>(cols), -1);
    if (name) {
        table->setName(*name);
        state->name = *name;
    } else {
        // The library numbers tables as it makes them; the binding learns the name from a save.
        state->name = "";
    }
    if (headRows > 0) {
        table->setHeadRows(static_cast<int>(headRows));
        state->headRows = static_cast<int>(headRows);
    }
    // release() passes the pointer to addTable; state->table still points at the same table.
    document->document.addTable(table.release());
    // The TableState joins the list only after the library has the table, so `tables` never holds
    // a state for a table the document lacks.
    document->tables.push_back(std::move(state));
    // The returned Table points at the state just pushed, whose address the unique_ptr keeps
    // fixed.
    return Table {document, document->tables.back().get()};
}

// Runs a save with the interpreter free for other threads.
template <class Save>
void saveWithoutGil(DocumentState& state, Save&& save)
{
    // The GIL is released only around the library call; the error text is read and raised after it
    // has been taken back.
    bool saved = false;
    {
        py::gil_scoped_release release;
        saved = save(state.document);
    }
    if (!saved) raiseOSError(state.document.getLastError());
}

void saveToFile(DocumentState& state, const py::object& file)
{
    // write is looked up once, while the GIL is still held.
    py::object write = file.attr("write");
    std::optional<py::error_already_set> failure;
    bool saved = false;
    {
        py::gil_scoped_release release;
        // The library hands the bytes over in pieces through this callback; each piece takes the
        // GIL back, since write() is Python code.
        saved = state.document.saveTo([&](const char* data, std::size_t size) {
            py::gil_scoped_acquire acquire;
            try {
                while (size > 0) {
                    // py::bytes copies the piece, so no pointer into the library's buffer outlives
                    // the call.
                    const py::object written = write(py::bytes(data, size));
                    // A raw file may take part of the bytes; None means it took none.
                    const std::size_t taken = written.is_none() ? 0 : std::min(size, written.cast<std::size_t>());
                    // A return of 600 for 1000 bytes advances 600 and offers the other 400 on the
                    // next pass; a return above `size` counts as `size`.
                    if (taken == 0 && !written.is_none()) throw py::value_error("write() took no bytes");
                    if (written.is_none()) throw py::value_error("write() would block");
                    data += taken;
                    size -= taken;
                }
                return true;
            } catch (py::error_already_set& error) {
                // The error is stored instead of being thrown through the library, and false is
                // returned to stop the save; it is raised below once the GIL is back.
                failure.emplace(std::move(error));
            } catch (const std::exception& error) {
                // Any other C++ exception becomes an OSError carrying its message.
                failure.emplace([&] {
                    PyErr_SetString(PyExc_OSError, error.what());
                    return py::error_already_set();
                }());
            }
            return false;
        });
    }
    // A Python error from write() takes precedence over the library's own error text.
    if (failure) throw std::move(*failure);
    if (!saved) raiseOSError(state.document.getLastError());
}

// e.g. "<dez.Document: 1 table, literal texts, grid shown>".
std::string documentRepr(const DocumentState& state)
{
    const std::size_t count = state.tables.size();
    return "<dez.Document: " + std::to_string(count) + (count == 1 ? " table" : " tables")
           + (state.literalText ? ", literal texts" : ", texts with references") + ", grid "
           + (state.showGrid ? "shown" : "hidden") + ">";
}

}  // namespace

// Registers Document, held by shared_ptr so that Table objects can share it, and Table.
void bindWriting(py::module_& module)
{
    py::class_<DocumentState, std::shared_ptr<DocumentState>>(
        module, "Document", R"doc(A document being built: tables of texts with styles, saved as one UTF-8 XML file.

Document(*, literal_text=True, show_grid=True)

Texts are Python strings, so the code page is UTF-8. With literal_text (the
default) every text reads back exactly as given; turn it off to pass texts
that hold character references ("&amp;") of their own. A document may be
used by one thread at a time: a call while another thread's call is running
raises RuntimeError. Separate documents may be used on separate threads, and
saving lets other threads run.)doc")
        .def(py::init([](bool literalText, bool showGrid) {
                 auto state = std::make_shared<DocumentState>();
                 // cellText always yields UTF-8, so the code page is set to match before any text
                 // is written.
                 state->document.setCodePage("UTF-8");
                 state->document.setLiteralText(literalText);
                 state->literalText = literalText;
                 state->document.setZVTShowGrid(showGrid);
                 state->showGrid = showGrid;
                 return state;
             }),
             py::kw_only(), py::arg("literal_text") = true, py::arg("show_grid") = true)
        .def("add_table", &addTable, py::arg("rows"), py::arg("cols"), py::kw_only(), py::arg("name") = py::none(),
             py::arg("head_rows") = 0, py::arg("fit_widths") = false,
             R"doc(Adds a table of `rows` rows and `cols` columns and returns it.

name: the table's id (the library numbers tables "ID100000", ... otherwise).
head_rows: how many of the first rows form the head.
fit_widths: give each column the width of its widest text, measured as
texts are set (a width set with set_column_width wins).)doc")
        .def_property_readonly(
            "tables",
            [](const Document& document) {
                // Each access builds new Table objects that share the document, in the order of
                // `tables`.
                py::list tables;
                for (const auto& state : document->tables) tables.append(Table {document, state.get()});
                return tables;
            },
            "The tables, in the order they were added.")
        .def_property(
            "literal_text", [](const DocumentState& state) { return state.literalText; },
            [](DocumentState& state, bool on) {
                InUse use(state);
                state.document.setLiteralText(on);
                state.literalText = on;
            },
            "True (the default): every text is written to read back as given.")
        .def_property(
            "show_grid", [](const DocumentState& state) { return state.showGrid; },
            [](DocumentState& state, bool show) {
                InUse use(state);
                state.document.setZVTShowGrid(show);
                state.showGrid = show;
            },
            "Whether readers draw the grid lines of every table.")
        .def(
            "save",
            [](DocumentState& state, const py::object& target) {
                // The busy flag is held through the whole save, so the write() callback cannot
                // call into this document.
                InUse use(state);
                // Anything with a write attribute is taken as a file object, everything else as a
                // path.
                if (py::hasattr(target, "write")) return saveToFile(state, target);
                // os.fsencode turns a str, bytes or path-like object into bytes in the file
                // system's encoding, so SaveAsDEZ gets a byte path.
                const auto path = py::module_::import("os").attr("fsencode")(target).cast<std::string>();
                saveWithoutGil(state, [&path](CZVF& document) { return document.SaveAsDEZ(path.c_str()); });
            },
            py::arg("target"),
            R"doc(Saves the document to a path, or to a binary file object.

A path is written safely: the file is replaced only when every byte was
written, and keeps its owner, mode and access control list; on failure the
old file stays as it was and OSError says why. A file object gets the bytes
through its write() method in pieces of at most 1 MiB.)doc")
        .def(
            "to_bytes",
            [](DocumentState& state) {
                InUse use(state);
                std::string out;
                // The whole document is built in memory while the GIL is released.
                saveWithoutGil(state, [&out](CZVF& document) { return document.saveToString(out); });
                return py::bytes(out);
            },
            "The bytes save() would write.")
        .def("__repr__", &documentRepr);

    py::class_<Table>(module, "Table", R"doc(A table of a dez.Document, made with Document.add_table().

Rows and columns count from 0, head rows included. Setting a text in a row
past the end makes the table longer; a column past the end raises IndexError.)doc")
        .def_property_readonly(
            "document", [](const Table& table) { return table.document; }, "The document the table belongs to.")
        .def_property(
            "name", [](const Table& table) { return table.state->name; },
            [](const Table& table, const std::string& name) {
                InUse use(*table.document);
                table.state->table->setName(name);
                table.state->name = name;
            },
            "The table's id (empty: the library's serial name).")
        .def_property(
            "rows", [](const Table& table) { return table.state->rows; },
            [](const Table& table, long long rows) {
                InUse use(*table.document);
                // Unlike growRows, this setter can also shorten the table.
                if (rows < 0 || rows > INT_MAX) throw py::value_error("rows must be between 0 and 2147483647");
                table.state->rows = static_cast<int>(rows);
                table.state->table->SetRows(static_cast<int>(rows));
            },
            "The number of rows, head rows included.")
        .def_property_readonly(
            "cols", [](const Table& table) { return table.state->cols; }, "The number of columns.")
        .def_property(
            "head_rows", [](const Table& table) { return table.state->headRows; },
            [](const Table& table, long long count) {
                InUse use(*table.document);
                if (count < 0 || count > INT_MAX) throw py::value_error("head_rows must not be negative");
                table.state->headRows = static_cast<int>(count);
                table.state->table->setHeadRows(static_cast<int>(count));
            },
            "How many of the first rows form the head.")
        .def_property(
            "row_height", [](const Table& table) { return table.state->rowHeight; },
            [](const Table& table, int height) {
                InUse use(*table.document);
                table.state->rowHeight = height;
                table.state->table->setDefaultRowHeight(height);
            },
            "Height of every body row, in pixels (default 20).")
        .def_property(
            "head_row_height", [](const Table& table) { return table.state->headRowHeight; },
            [](const Table& table, int height) {
                InUse use(*table.document);
                table.state->headRowHeight = height;
                table.state->table->setDefaultHeadHeight(height);
            },
            "Height of every head row, in pixels (default 22).")
        .def_property(
            "column_width", [](const Table& table) { return table.state->columnWidth; },
            [](const Table& table, int width) {
                InUse use(*table.document);
                table.state->columnWidth = width;
                table.state->table->setDefaultColWidth(width);
            },
            "Width of a column that has none of its own, in pixels (default 100).")
        .def_property_readonly(
            "fit_widths", [](const Table& table) { return table.state->fitWidths; },
            "Whether columns take the width of their widest text.")
        .def("set", &setCell, py::arg("row"), py::arg("col"), py::arg("value"),
             "Sets one cell's text. None leaves the cell empty; a value that is no str is written as str() gives "
             "it (floats in their shortest round-trip form, dates and times in ISO 8601, NaN as empty).")
        .def("__setitem__", [](const Table& table, std::pair<long long, long long> cell,
                               py::handle value) { setCell(table, cell.first, cell.second, value); })
        .def("fill", &fill, py::arg("rows"), py::kw_only(), py::arg("row") = 0, py::arg("col") = 0,
             R"doc(Sets the texts of many rows in one call: rows is an iterable of sequences of
values, converted as set() converts them. The first goes to row `row`, its
first value to column `col`. The table grows to hold every row; a row longer
than the columns left raises ValueError, and the rows before it stay set.)doc")
        .def("fill_columns", &fillColumns, py::arg("columns"), py::kw_only(), py::arg("row") = 0, py::arg("col") = 0,
             "Like fill(), by columns: each item of `columns` is the sequence of one column's values from row `row`.")
        .def(
            "set_column_width",
            [](const Table& table, long long col, int width) {
                // Recording the width in `widths` stops fitting from changing this column
                // afterwards.
                InUse use(*table.document);
                const int c = checkedColumn(*table.state, col);
                table.state->widths[static_cast<std::size_t>(c)] = width;
                table.state->table->setColumnWidth(c, width);
            },
            py::arg("col"), py::arg("width"), "Sets a column's width in pixels.")
        .def(
            "merge",
            [](const Table& table, long long top, long long left, long long bottom, long long right, bool head) {
                InUse use(*table.document);
                const TableState& state = *table.state;
                // bottom is capped at INT_MAX, right by the column count, and top and left are at
                // most these two, so every cast below fits an int.
                if (top < 0 || left < 0 || bottom < top || right < left || bottom > INT_MAX)
                    throw py::value_error("a merge block needs 0 <= top <= bottom and 0 <= left <= right");
                if (right >= state.cols)
                    throw py::index_error("column " + std::to_string(right) + " is outside the table's "
                                          + std::to_string(state.cols) + " columns");
                const int t = static_cast<int>(top), l = static_cast<int>(left), b = static_cast<int>(bottom),
                          r = static_cast<int>(right);
                if (head)
                    state.table->addHeadMerge(t, l, b, r);
                else
                    state.table->addMerge(t, l, b, r);
            },
            py::arg("top"), py::arg("left"), py::arg("bottom"), py::arg("right"), py::kw_only(),
            py::arg("head") = false,
            "Merges the cells from (top, left) to (bottom, right), both included. Rows count from the top of the "
            "table, head rows included; head=True files the block with the head.")
        .def_property(
            "style", [](const Table& table) { return table.state->style; },
            [](const Table& table, const StyleValue& style) {
                // The style is attached first and recorded after, so an attach that throws leaves
                // the recorded style as it was.
                InUse use(*table.document);
                attachCopy(style, [&](CZVF_StyleAttributes* set) { return table.state->table->setSa(set); });
                // Kept for the getter and for isBoldRow, which reads its bold.
                table.state->style = style;
            },
            "The style of the whole table (a copy of the Style given).")
        .def_property(
            "head_style", [](const Table& table) { return table.state->headStyle; },
            [](const Table& table, const StyleValue& style) {
                InUse use(*table.document);
                attachCopy(style, [&](CZVF_StyleAttributes* set) { return table.state->table->set_HeadSa(set); });
                table.state->headStyle = style;
            },
            "The style of the head rows (a copy of the Style given).")
        .def(
            "set_column_style",
            [](const Table& table, long long col, const StyleValue& style) {
                InUse use(*table.document);
                const int c = checkedColumn(*table.state, col);
                // Column, row and cell styles are attached but not recorded, so they have no
                // getter and do not affect width fitting.
                attachCopy(style, [&](CZVF_StyleAttributes* set) { return table.state->table->SetColumnSa(c, set); });
            },
            py::arg("col"), py::arg("style"), "Gives a column a copy of `style`.")
        .def(
            "set_row_style",
            [](const Table& table, long long row, const StyleValue& style) {
                InUse use(*table.document);
                // Only the range is checked; a row past the current end is passed on as it is.
                const int r = checkedIndex(row, "row");
                attachCopy(style, [&](CZVF_StyleAttributes* set) { return table.state->table->SetRowSa(r, set); });
            },
            py::arg("row"), py::arg("style"), "Gives a body row a copy of `style` (head rows take the head style).")
        .def(
            "set_cell_style",
            [](const Table& table, long long row, long long col, const StyleValue& style) {
                InUse use(*table.document);
                const int r = checkedIndex(row, "row");
                const int c = checkedColumn(*table.state, col);
                attachCopy(style, [&](CZVF_StyleAttributes* set) { return table.state->table->SetCellSa(r, c, set); });
            },
            py::arg("row"), py::arg("col"), py::arg("style"),
            "Gives a body cell a copy of `style` (head cells take the head style).")
        .def("__repr__", &tableRepr);
}

}  // namespace dez::python
