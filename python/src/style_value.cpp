/*
 * Converts between Python values and StyleValue or BorderValue, and registers both as the
 * immutable dez.Style and dez.Border. Each keyword goes through a to* checker that raises on a
 * wrong type and returns nullopt for None, so None always leaves or makes an attribute unset.
 * Going back, codeObject and colorObject give words and "#rrggbb" texts that the same checkers
 * accept again, which is why to_dict, repr, hash and pickle agree with each other and round trip
 * through applyKeywords or makeBorder. makeStyleAttributes is the one step from a value to the
 * library's attribute set, taken when a style is attached.
 */
#include "style_value.h"

#include <dez/style.h>

#include <pybind11/stl.h>

#include <cstdio>
#include <string_view>

namespace py = pybind11;

namespace dez::python {
namespace {

// The index of a word in each table is the library's code: "left" is 0, "center" 1, "right" 2.
// Both toCode and codeObject rely on this order.
constexpr const char* kAlignWords[] = {"left", "center", "right"};
constexpr const char* kValignWords[] = {"top", "middle", "bottom"};
// Line style words map to codes 0 through 4 in the same way, so "dashed" is written as 2.
constexpr const char* kLineStyleWords[] = {"none", "solid", "dashed", "dotted", "double"};
// Keyword and property names of the six border positions, indexed by BorderIndex, so their order
// has to follow the enum's.
constexpr const char* kBorderNames[kBorderCount] = {"border_top",   "border_left",          "border_bottom",
                                                    "border_right", "border_diagonal_left", "border_diagonal_right"};

// Raises TypeError in Python's own wording, e.g. "Style: size must be an int, not str", naming the
// type of the value rather than the value itself.
[[noreturn]] void typeError(const char* owner, std::string_view name, const char* wanted, py::handle value)
{
    throw py::type_error(std::string(owner) + ": " + std::string(name) + " must be " + wanted + ", not "
                         + std::string(py::str(py::type::handle_of(value).attr("__name__"))));
}

std::optional<bool> toBool(const char* owner, std::string_view name, py::handle value)
{
    if (value.is_none()) return std::nullopt;
    // Only a real bool passes; 1 or "yes" raise TypeError instead of being read as true.
    if (!py::isinstance<py::bool_>(value)) typeError(owner, name, "a bool", value);
    return value.cast<bool>();
}

std::optional<int> toInt(const char* owner, std::string_view name, py::handle value)
{
    if (value.is_none()) return std::nullopt;
    // bool is a subclass of int in Python, so it is refused here on purpose: size=True raises
    // TypeError instead of becoming 1.
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value)) typeError(owner, name, "an int", value);
    try {
        // An int that does not fit a C int, such as 2**40, fails the cast and is reported as
        // ValueError rather than TypeError.
        return value.cast<int>();
    } catch (const py::cast_error&) {
        throw py::value_error(std::string(owner) + ": " + std::string(name) + " is out of range");
    }
}

std::optional<std::string> toText(const char* owner, std::string_view name, py::handle value)
{
    if (value.is_none()) return std::nullopt;
    if (!py::isinstance<py::str>(value)) typeError(owner, name, "a str", value);
    return value.cast<std::string>();
}

std::optional<std::uint32_t> toColor(const char* owner, std::string_view name, py::handle value)
{
    if (value.is_none()) return std::nullopt;
    // Any non-str, including an int like 0xff0000, is refused; only the text form reaches
    // parseColor, which raises ValueError on a malformed text.
    if (!py::isinstance<py::str>(value)) typeError(owner, name, "a colour \"#rrggbb\"", value);
    return parseColor(value.cast<std::string>());
}

// A word of `words` or any int, as the library's code.
template <std::size_t N>
std::optional<int> toCode(const char* owner, std::string_view name, py::handle value, const char* const (&words)[N])
{
    // None stays unset, a known word becomes its index, and any int passes through as a raw code.
    if (value.is_none()) return std::nullopt;
    if (py::isinstance<py::str>(value)) {
        const auto word = value.cast<std::string>();
        // e.g. align="center" returns 1, while align="middle" matches nothing in kAlignWords and
        // falls through to the error below.
        for (std::size_t i = 0; i < N; ++i)
            if (word == words[i]) return static_cast<int>(i);
        // Joins the accepted words for the message, giving "must be one of left, center, right,
        // not 'middle'".
        std::string known;
        for (const char* w : words) known += (known.empty() ? "" : ", ") + std::string(w);
        throw py::value_error(std::string(owner) + ": " + std::string(name) + " must be one of " + known + ", not '"
                              + word + "'");
    }
    // An int such as 7 is kept as it is, so codes that the word table lacks stay reachable; bools
    // and other types raise inside toInt.
    return toInt(owner, name, value);
}

// Inverse of toCode: code 2 with kAlignWords gives "right", a code outside the table such as 7 or
// -1 gives that plain int, and unset gives None.
template <std::size_t N>
py::object codeObject(const std::optional<int>& code, const char* const (&words)[N])
{
    if (!code) return py::none();
    if (*code >= 0 && static_cast<std::size_t>(*code) < N) return py::str(words[*code]);
    return py::int_(*code);
}

// Gives "#rrggbb" or None, the two forms toColor accepts back.
py::object colorObject(const std::optional<std::uint32_t>& color)
{
    return color ? py::object(py::str(colorText(*color))) : py::object(py::none());
}

// Builds a Border from keyword arguments only; each one passes the same checkers Style uses, and
// None leaves that part unset.
BorderValue makeBorder(const py::kwargs& keywords)
{
    BorderValue border;
    for (auto item : keywords) {
        const auto name = item.first.cast<std::string>();
        // A name other than the three raises TypeError, as a Python function does for an
        // unexpected keyword.
        if (name == "width")
            border.width = toInt("Border", name, item.second);
        else if (name == "line_style")
            border.lineStyle = toCode("Border", name, item.second, kLineStyleWords);
        else if (name == "color")
            border.color = toColor("Border", name, item.second);
        else
            throw py::type_error("Border: unknown keyword argument '" + name + "'");
    }
    return border;
}

// Style's border keywords take only a dez.Border or None; a dict or tuple raises TypeError.
std::optional<BorderValue> toBorder(std::string_view name, py::handle value)
{
    if (value.is_none()) return std::nullopt;
    if (!py::isinstance<BorderValue>(value)) typeError("Style", name, "a dez.Border", value);
    return value.cast<BorderValue>();
}

// Sets each given keyword on `style` in the order the keywords arrive and leaves every other field
// untouched. Both the constructor and replace() use it, which is how None clears an attribute in
// replace().
void applyKeywords(StyleValue& style, const py::kwargs& keywords)
{
    const char* owner = "Style";
    for (auto item : keywords) {
        const auto name = item.first.cast<std::string>();
        const py::handle value = item.second;
        if (name == "font")
            style.font = toText(owner, name, value);
        else if (name == "size")
            style.size = toInt(owner, name, value);
        else if (name == "color")
            style.color = toColor(owner, name, value);
        else if (name == "bold")
            style.bold = toBool(owner, name, value);
        else if (name == "italic")
            style.italic = toBool(owner, name, value);
        else if (name == "underline")
            style.underline = toBool(owner, name, value);
        else if (name == "strikethrough")
            style.strikethrough = toBool(owner, name, value);
        else if (name == "background")
            style.background = toColor(owner, name, value);
        else if (name == "pattern")
            style.pattern = toInt(owner, name, value);
        else if (name == "pattern_color")
            style.patternColor = toColor(owner, name, value);
        else if (name == "align")
            style.align = toCode(owner, name, value, kAlignWords);
        else if (name == "valign")
            style.valign = toCode(owner, name, value, kValignWords);
        else if (name == "wrap")
            style.wrap = toBool(owner, name, value);
        else if (name == "shrink")
            style.shrink = toBool(owner, name, value);
        else if (name == "clip")
            style.clip = toBool(owner, name, value);
        else if (name == "rotation")
            style.rotation = toInt(owner, name, value);
        else if (name == "line_spacing")
            style.lineSpacing = toInt(owner, name, value);
        else if (name == "number_format")
            style.numberFormat = toText(owner, name, value);
        else if (name == "locked")
            style.locked = toBool(owner, name, value);
        else if (name == "hidden")
            style.hidden = toBool(owner, name, value);
        else if (name == "border") {
            // None gives an empty Border, so border=None clears all four outer sides.
            const BorderValue border = toBorder(name, value).value_or(BorderValue {});
            // Sets only the four outer sides; the diagonals keep what they had. Since keywords
            // apply in order, Style(border=b, border_top=t) ends with t on top, while
            // Style(border_top=t, border=b) ends with b there.
            for (int side : {kTop, kLeft, kBottom, kRight}) style.borders[side] = border;
        } else {
            bool known = false;
            // Looks the name up among the six per-position keywords; a match sets just that
            // position.
            for (int i = 0; i < kBorderCount && !known; ++i) {
                if (name != kBorderNames[i]) continue;
                style.borders[i] = toBorder(name, value).value_or(BorderValue {});
                known = true;
            }
            // A name that matched neither a plain attribute nor a border position is no Style
            // keyword at all.
            if (!known) throw py::type_error("Style: unknown keyword argument '" + name + "'");
        }
    }
}

// Shows only the parts that are set, in constructor order, e.g. Border(width=1, color='#ff0000');
// an empty border gives Border().
std::string borderRepr(const BorderValue& border)
{
    std::string text = "Border(";
    auto add = [&text](const char* name, const py::object& value) {
        if (value.is_none()) return;
        // A '(' at the end means nothing has been added yet, so no separator goes before the first
        // part.
        if (text.back() != '(') text += ", ";
        text += name;
        text += '=';
        text += py::repr(value).cast<std::string>();
    };
    add("width", border.width ? py::object(py::int_(*border.width)) : py::object(py::none()));
    add("line_style", codeObject(border.lineStyle, kLineStyleWords));
    add("color", colorObject(border.color));
    return text + ")";
}

// Returning NotImplemented from __eq__ lets Python try the other operand and then fall back to
// identity, so comparing with an unrelated object gives False instead of raising.
py::object notImplemented()
{
    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
}

py::object borderObject(const BorderValue& border)
{
    // An all-unset border is shown as None, so it reads the same as a position never given and is
    // left out of to_dict and repr.
    return border.empty() ? py::object(py::none()) : py::cast(border);
}

template <class T>
py::object optionalObject(const std::optional<T>& value)
{
    return value ? py::cast(*value) : py::object(py::none());
}

// The attributes that are set, as keyword arguments in the constructor's order.
std::vector<std::pair<const char*, py::object>> setAttributes(const StyleValue& s)
{
    // All twenty plain attributes are listed first and the six borders after them; entries that
    // came out None, meaning unset, are then dropped. Keys are constructor keywords and values are
    // forms the constructor accepts back, which keeps Style(**s.to_dict()) == s.
    std::vector<std::pair<const char*, py::object>> all = {
        {"font", optionalObject(s.font)},
        {"size", optionalObject(s.size)},
        {"color", colorObject(s.color)},
        {"bold", optionalObject(s.bold)},
        {"italic", optionalObject(s.italic)},
        {"underline", optionalObject(s.underline)},
        {"strikethrough", optionalObject(s.strikethrough)},
        {"background", colorObject(s.background)},
        {"pattern", optionalObject(s.pattern)},
        {"pattern_color", colorObject(s.patternColor)},
        {"align", codeObject(s.align, kAlignWords)},
        {"valign", codeObject(s.valign, kValignWords)},
        {"wrap", optionalObject(s.wrap)},
        {"shrink", optionalObject(s.shrink)},
        {"clip", optionalObject(s.clip)},
        {"rotation", optionalObject(s.rotation)},
        {"line_spacing", optionalObject(s.lineSpacing)},
        {"number_format", optionalObject(s.numberFormat)},
        {"locked", optionalObject(s.locked)},
        {"hidden", optionalObject(s.hidden)},
    };
    // Border entries follow the plain ones, in BorderIndex order, which is also the order of
    // kBorderNames.
    for (int i = 0; i < kBorderCount; ++i) all.emplace_back(kBorderNames[i], borderObject(s.borders[i]));
    std::vector<std::pair<const char*, py::object>> set;
    for (auto& entry : all)
        if (!entry.second.is_none()) set.push_back(std::move(entry));
    return set;
}

// Builds "Style(name=value, ...)" from setAttributes, so a style with nothing set reads Style().
std::string styleRepr(const StyleValue& style)
{
    std::string text = "Style(";
    for (const auto& [name, value] : setAttributes(style)) {
        if (text.back() != '(') text += ", ";
        text += name;
        text += '=';
        // Border values are written with borderRepr; every other value uses Python's repr, so
        // texts come out quoted, e.g. font='Arial'.
        text += py::isinstance<BorderValue>(value) ? borderRepr(value.cast<BorderValue>())
                                                   : py::repr(value).cast<std::string>();
    }
    return text + ")";
}

}  // namespace

// Field by field; an unset part differs from every set value, so Border() != Border(width=0).
bool BorderValue::operator==(const BorderValue& other) const
{
    return width == other.width && lineStyle == other.lineStyle && color == other.color;
}

// Compares every field, all six borders included, which are the same fields setAttributes lists;
// equal values therefore have equal reprs and so equal hashes.
bool StyleValue::operator==(const StyleValue& o) const
{
    return font == o.font && size == o.size && color == o.color && bold == o.bold && italic == o.italic
           && underline == o.underline && strikethrough == o.strikethrough && borders == o.borders
           && background == o.background && pattern == o.pattern && patternColor == o.patternColor && align == o.align
           && valign == o.valign && wrap == o.wrap && shrink == o.shrink && clip == o.clip && rotation == o.rotation
           && lineSpacing == o.lineSpacing && numberFormat == o.numberFormat && locked == o.locked
           && hidden == o.hidden;
}

std::string colorText(std::uint32_t color)
{
    char text[8];
    // Only the low 24 bits are printed, so 0xFF123456 gives "#123456"; the eight bytes hold '#',
    // six digits and the terminating NUL.
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(color & 0xFFFFFFu));
    return text;
}

std::uint32_t parseColor(const std::string& text)
{
    // Needs exactly '#' and six hex digits of either case: "#FFa500" gives 0xFFA500, while "#fff"
    // or "ff0000" raise ValueError.
    bool valid = text.size() == 7 && text[0] == '#';
    std::uint32_t color = 0;
    for (std::size_t i = 1; valid && i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        valid = digit >= 0;
        // Each digit shifts the value one hex place: "#1a2b3c" builds 0x1, 0x1a, 0x1a2 and so on
        // up to 0x1a2b3c.
        color = color * 16 + static_cast<std::uint32_t>(digit);
    }
    // The message quotes the text as it was given, so the caller sees what was refused.
    if (!valid) throw py::value_error("a colour is written \"#rrggbb\", not '" + text + "'");
    return color;
}

// Only attributes that are set call a setter, so an unset one gives the library nothing for it.
// The returned set belongs to the caller until an attach takes it.
std::unique_ptr<CZVF_StyleAttributes> makeStyleAttributes(const StyleValue& s)
{
    // The library takes colours as 0x00BBGGRR.
    auto swapped = [](std::uint32_t rgb) -> unsigned long {
        // Swaps the low and high bytes: 0x112233, with red 0x11, becomes 0x332211.
        return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    };
    auto set = std::make_unique<CZVF_StyleAttributes>();
    if (s.font) set->SetFont_Name(*s.font);
    if (s.size) set->SetFont_Size(*s.size);
    if (s.color) set->SetFont_Color(swapped(*s.color));
    if (s.bold) set->SetFont_Bold(*s.bold);
    if (s.italic) set->SetFont_Italic(*s.italic);
    if (s.underline) set->SetFont_UnderLine(*s.underline);
    if (s.strikethrough) set->SetFont_Strikethrough(*s.strikethrough);
    // Each position is passed as its BorderIndex number, which follows the library's numbering.
    for (int i = 0; i < kBorderCount; ++i) {
        const BorderValue& border = s.borders[i];
        if (border.width) set->SetBorder_Width(i, *border.width);
        if (border.lineStyle) set->SetBorder_Style(i, *border.lineStyle);
        if (border.color) set->SetBorder_Color(i, swapped(*border.color));
    }
    if (s.background) set->SetInterior_BackColor(swapped(*s.background));
    if (s.pattern) set->SetInterior_Pattern(*s.pattern);
    if (s.patternColor) set->SetInterior_PatternColor(swapped(*s.patternColor));
    if (s.align) set->SetAlign_Hori(*s.align);
    if (s.valign) set->SetAlign_Vert(*s.valign);
    if (s.wrap) set->SetAlign_Wrap(*s.wrap);
    if (s.shrink) set->SetAlign_Shrink(*s.shrink);
    if (s.clip) set->SetAlign_Clip(*s.clip);
    if (s.rotation) set->SetAlign_Rotaition(*s.rotation);
    if (s.lineSpacing) set->SetAlign_LineSpacing(*s.lineSpacing);
    if (s.numberFormat) set->SetNumberFormat(*s.numberFormat);
    if (s.locked) set->SetLocked(*s.locked);
    if (s.hidden) set->SetHidded(*s.hidden);
    return set;
}

// Neither type exposes setters, so a value never changes after it is made; replace() returns a
// changed copy instead.
void bindStyles(py::module_& module)
{
    // __hash__ hashes the repr text, which equal values always share, so the hash agrees with
    // __eq__ and a Border can serve as a dict key.
    py::class_<BorderValue>(module, "Border", R"doc(One border position of a style: a value, immutable.

Border(width=None, line_style=None, color=None)

width: int, in pixels. line_style: "none", "solid", "dashed", "dotted",
"double" or the number to write. color: "#rrggbb". An argument left out
(or None) is not set.)doc")
        .def(py::init([](const py::kwargs& keywords) { return makeBorder(keywords); }))
        .def_property_readonly(
            "width", [](const BorderValue& b) { return optionalObject(b.width); }, "Width in pixels, or None.")
        .def_property_readonly(
            "line_style", [](const BorderValue& b) { return codeObject(b.lineStyle, kLineStyleWords); },
            "\"none\", \"solid\", \"dashed\", \"dotted\", \"double\", another number, or None.")
        .def_property_readonly(
            "color", [](const BorderValue& b) { return colorObject(b.color); }, "\"#rrggbb\", or None.")
        .def("__eq__", [](const BorderValue& a, const BorderValue& b) { return a == b; })
        .def("__eq__", [](const BorderValue&, const py::object&) { return notImplemented(); })
        .def("__hash__", [](const BorderValue& b) { return py::hash(py::str(borderRepr(b))); })
        .def("__repr__", &borderRepr)
        .def(py::pickle(
            [](const BorderValue& b) {
                // Pickles as a tuple of the three readable forms that the properties give, so
                // unpickling validates them again.
                return py::make_tuple(optionalObject(b.width), codeObject(b.lineStyle, kLineStyleWords),
                                      colorObject(b.color));
            },
            [](const py::tuple& state) {
                // Restores through makeBorder, so a None entry stays unset and a malformed tuple
                // raises as the constructor would.
                py::kwargs keywords;
                keywords["width"] = state[0];
                keywords["line_style"] = state[1];
                keywords["color"] = state[2];
                return makeBorder(keywords);
            }));

    // As with Border, the hash comes from the repr and so agrees with ==; the constructor and
    // replace() share applyKeywords and accept the same keywords.
    py::class_<StyleValue>(module, "Style", R"doc(A cell style: a value, immutable, made from keyword arguments.

Style(bold=True, background="#dbe9f6", align="right", number_format="0.00")

Attaching a style copies it into the document, so one Style can serve many
tables and documents. Every argument is optional; one left out (or None) is
not set, and a cell takes it from the row, column or table instead.

Font: font (name), size (points), color ("#rrggbb"), bold, italic,
underline, strikethrough.
Fill: background ("#rrggbb"), pattern (0 none, 1 solid, 2 and above a
pattern), pattern_color.
Alignment: align ("left", "center", "right"), valign ("top", "middle",
"bottom"), wrap, shrink, clip, rotation (degrees), line_spacing (points).
Borders: border (a dez.Border for the four sides), border_top, border_left,
border_bottom, border_right, border_diagonal_left, border_diagonal_right.
Other: number_format (str), locked, hidden.)doc")
        .def(py::init([](const py::kwargs& keywords) {
            // Starts with nothing set; only the keywords given are applied.
            StyleValue style;
            applyKeywords(style, keywords);
            return style;
        }))
        .def(
            "replace",
            [](const StyleValue& style, const py::kwargs& keywords) {
                // Works on a copy, so the Style it is called on is never changed.
                StyleValue copy = style;
                applyKeywords(copy, keywords);
                return copy;
            },
            "A copy with the given attributes changed; None unsets one.")
        .def(
            "to_dict",
            [](const StyleValue& style) {
                // Only set attributes appear, with words for known codes and "#rrggbb" texts for
                // colours.
                py::dict attributes;
                for (const auto& [name, value] : setAttributes(style)) attributes[name] = value;
                return attributes;
            },
            "The attributes that are set, as keyword arguments: Style(**s.to_dict()) == s.")
        .def_property_readonly(
            "font", [](const StyleValue& s) { return optionalObject(s.font); }, "Font name.")
        .def_property_readonly(
            "size", [](const StyleValue& s) { return optionalObject(s.size); }, "Font size in points.")
        .def_property_readonly(
            "color", [](const StyleValue& s) { return colorObject(s.color); }, "Font colour, \"#rrggbb\".")
        .def_property_readonly("bold", [](const StyleValue& s) { return optionalObject(s.bold); })
        .def_property_readonly("italic", [](const StyleValue& s) { return optionalObject(s.italic); })
        .def_property_readonly("underline", [](const StyleValue& s) { return optionalObject(s.underline); })
        .def_property_readonly("strikethrough", [](const StyleValue& s) { return optionalObject(s.strikethrough); })
        .def_property_readonly(
            "background", [](const StyleValue& s) { return colorObject(s.background); }, "Fill colour, \"#rrggbb\".")
        .def_property_readonly("pattern", [](const StyleValue& s) { return optionalObject(s.pattern); })
        .def_property_readonly("pattern_color", [](const StyleValue& s) { return colorObject(s.patternColor); })
        .def_property_readonly(
            "align", [](const StyleValue& s) { return codeObject(s.align, kAlignWords); },
            "\"left\", \"center\", \"right\", another number, or None.")
        .def_property_readonly(
            "valign", [](const StyleValue& s) { return codeObject(s.valign, kValignWords); },
            "\"top\", \"middle\", \"bottom\", another number, or None.")
        .def_property_readonly("wrap", [](const StyleValue& s) { return optionalObject(s.wrap); })
        .def_property_readonly("shrink", [](const StyleValue& s) { return optionalObject(s.shrink); })
        .def_property_readonly("clip", [](const StyleValue& s) { return optionalObject(s.clip); })
        .def_property_readonly("rotation", [](const StyleValue& s) { return optionalObject(s.rotation); })
        .def_property_readonly("line_spacing", [](const StyleValue& s) { return optionalObject(s.lineSpacing); })
        .def_property_readonly("number_format", [](const StyleValue& s) { return optionalObject(s.numberFormat); })
        .def_property_readonly("locked", [](const StyleValue& s) { return optionalObject(s.locked); })
        .def_property_readonly("hidden", [](const StyleValue& s) { return optionalObject(s.hidden); })
        .def_property_readonly("border_top", [](const StyleValue& s) { return borderObject(s.borders[kTop]); })
        .def_property_readonly("border_left", [](const StyleValue& s) { return borderObject(s.borders[kLeft]); })
        .def_property_readonly("border_bottom", [](const StyleValue& s) { return borderObject(s.borders[kBottom]); })
        .def_property_readonly("border_right", [](const StyleValue& s) { return borderObject(s.borders[kRight]); })
        .def_property_readonly("border_diagonal_left",
                               [](const StyleValue& s) { return borderObject(s.borders[kDiagonalLeft]); })
        .def_property_readonly("border_diagonal_right",
                               [](const StyleValue& s) { return borderObject(s.borders[kDiagonalRight]); })
        .def("__eq__", [](const StyleValue& a, const StyleValue& b) { return a == b; })
        .def("__eq__", [](const StyleValue&, const py::object&) { return notImplemented(); })
        .def("__hash__", [](const StyleValue& s) { return py::hash(py::str(styleRepr(s))); })
        .def("__repr__", &styleRepr)
        .def(py::pickle(
            [](const StyleValue& style) {
                // Pickled as the dict of set attributes, the same dict to_dict() gives.
                py::dict attributes;
                for (const auto& [name, value] : setAttributes(style)) attributes[name] = value;
                return attributes;
            },
            [](const py::dict& attributes) {
                StyleValue style;
                // The dict is replayed as keyword arguments, so an unpickled Style passes the same
                // checks as one made by the constructor.
                applyKeywords(style, py::kwargs(attributes));
                return style;
            }));
}

}  // namespace dez::python
