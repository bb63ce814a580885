/*
 * Support code for the tests: a temporary directory removed with its contents, whole-file reads
 * and writes, and saving a document to a temporary file to get its bytes back. Golden-file
 * comparison first masks c:LastModified and then reports the first line where the output differs
 * from the expected file. Parsed output is queried with libxml2, walking every element in document
 * order with `walk` and matching elements by namespace and local name with `named`. Results owned
 * by libxml2 are copied into std::string and freed straight away.
 */
#include "support/test_support.h"
#include "support/xml_walk.h"

#include "document/format.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dez::test {

const char* const kCommonNs = dez::format::kCommonNamespace;
const char* const kTableNs = dez::format::kTableNamespace;

namespace {

// Deletes depth first. Failures are ignored, so a part that cannot be removed simply stays behind.
void removeTree(const std::string& path)
{
    struct stat st {};
    // lstat, not stat, so a symbolic link is unlinked as a link and never followed into its
    // target.
    if (::lstat(path.c_str(), &st) != 0) return;
    // Restoring owner permissions first lets a directory whose permissions were taken away still
    // be listed and emptied.
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.c_str(), 0700);
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") removeTree(path + "/" + name);
            }
            ::closedir(dir);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// getline splits on LF only, so in CR LF output each line keeps its trailing CR, and both sides of
// a comparison are split the same way.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dez-test-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so `pattern` holds the real name once the
    // call succeeds.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    removeTree(m_path);
}

CZVF_StyleAttributes* fontSize(int size)
{
    auto* style = new CZVF_StyleAttributes;
    style->SetFont_Size(size);
    return style;
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(m_path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir returns entries in no fixed order, so the names are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string saveToString(CZVF& document)
{
    TempDir dir;
    const std::string path = dir.file("out.xml");
    // The document's error text is attached to the failure message.
    const bool saved = document.SaveAsDEZ(path.c_str());
    EXPECT_TRUE(saved) << document.getLastError();
    // The file is read before `dir` is destroyed on return. A failed save yields an empty string.
    return saved ? readFile(path) : std::string();
}

std::string maskLastModified(std::string xml)
{
    const std::string open = "<c:LastModified>";
    const std::string close = "</c:LastModified>";
    const auto start = xml.find(open);
    // Only the first c:LastModified is masked. If either tag is missing the text is returned
    // unchanged; for example "<c:LastModified>x</c:LastModified>" becomes
    // "<c:LastModified>*</c:LastModified>".
    if (start == std::string::npos) return xml;
    const auto end = xml.find(close, start);
    if (end == std::string::npos) return xml;
    xml.replace(start + open.size(), end - start - open.size(), "*");
    return xml;
}

void expectMatchesFile(const std::string& actual, const std::string& name)
{
    const std::string expected = readFile(std::string(DEZ_EXPECTED_DIR) + "/" + name);
    // An unreadable and an empty expected file both read as empty, and both end this function
    // here.
    ASSERT_FALSE(expected.empty()) << "missing expected file " << name;
    const std::string masked = maskLastModified(actual);
    if (masked == expected) return;
    const auto want = splitLines(expected);
    const auto got = splitLines(masked);
    // Counts the leading lines that match; the report is 1-based, and a side that ran out shows
    // "<end of file>".
    std::size_t line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
    ADD_FAILURE() << name << " differs at line " << line + 1
                  << "\n  expected: " << (line < want.size() ? want[line] : "<end of file>")
                  << "\n  actual:   " << (line < got.size() ? got[line] : "<end of file>");
}

XmlDoc parseXml(const std::string& bytes)
{
    // NONET forbids network fetches, and the NOERROR and NOWARNING flags keep libxml2 from
    // printing diagnostics. A parse failure gives a null document.
    return XmlDoc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "saved.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

std::vector<std::string> elementTexts(xmlDoc* doc, const char* ns, const char* localName)
{
    std::vector<std::string> texts;
    walk(xmlDocGetRootElement(doc), [&](xmlNode* node) {
        if (!named(node, ns, localName)) return;
        // The content is the concatenated text of all descendants. A null result is kept as an
        // empty string so positions still line up with the elements.
        xmlChar* content = xmlNodeGetContent(node);
        texts.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
        xmlFree(content);
    });
    return texts;
}

std::vector<std::string> attributeValues(xmlDoc* doc, const char* elementNs, const char* localName, const char* ns,
                                         const char* name)
{
    std::vector<std::string> values;
    walk(xmlDocGetRootElement(doc), [&](xmlNode* node) {
        if (!named(node, elementNs, localName)) return;
        // With a null `ns` only an attribute without a namespace matches. A missing attribute
        // gives "", so the vector has one entry per matching element.
        xmlChar* value =
            ns ? xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(ns))
               : xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
        values.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
        xmlFree(value);
    });
    return values;
}

}  // namespace dez::test
